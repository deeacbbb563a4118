/*
 * Answers an account API over HTTP from a JSON data file read into memory. Load has to run first,
 * then Install binds the routes to handlers that keep a pointer to the service, so it must outlive
 * their use. A POST body goes through Answer, which decrypts and checks it, passes it to SignIn,
 * SignUp, Forget or Connect, and has Seal encrypt the resulting document. Accounts and
 * verification codes sit in maps under one mutex. New accounts and passwords are not written back
 * to the data file, so they last only as long as the service object.
 */
#include "demo_service.h"

#include <httplib.h>
#include <json/reader.h>
#include <json/writer.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <random>
#include <sstream>

#include "common/md5.h"
#include "common/payload.h"
#include "common/token.h"

namespace demo {
namespace {

namespace fs = std::filesystem;

// These values go into the "status" member of the JSON document. The HTTP status is separate and
// stays 200 unless a test hook changes it.
constexpr int kStatusFailure = 0;
constexpr int kStatusSuccess = 1;
constexpr int kStatusRefused = 2;  // sign-in: success with a note; others: failure
constexpr size_t kMinimumPasswordLength = 6;

// Seconds since the Unix epoch, the scale ParseTime also uses, so the two can be compared and
// subtracted directly.
long long Now() { return static_cast<long long>(std::time(nullptr)); }

// Reads a member without failing on its type: a number 7 gives "7", while an absent key, null, an
// array or an object gives "". Callers therefore cannot tell a missing member from an empty one.
// The first test is needed because JsonCpp does not allow looking up a name in an array or a
// string.
std::string Text(const Json::Value& object, const char* key) {
  if (!object.isObject()) return {};
  const Json::Value& value = object[key];
  return value.isString() ? value.asString() : (value.isNumeric() ? value.asString() : std::string());
}

// True only for a JSON object; valid arrays and scalars are refused too. `out` should be used only
// after true. The catch is needed because the JsonCpp reader throws on some input, such as nesting
// beyond its limit, instead of returning false.
bool ParseObject(const std::string& text, Json::Value& out) {
  Json::CharReaderBuilder builder;
  std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
  std::string errors;
  try {
    return reader->parse(text.data(), text.data() + text.size(), &out, &errors) && out.isObject();
  } catch (const std::exception&) {
    return false;
  }
}

std::string Styled(const Json::Value& value) {
  Json::StreamWriterBuilder builder;
  builder["indentation"] = "   ";
  return Json::writeString(builder, value);
}

// "YYYY-MM-DD HH:MM:SS" in UTC to seconds; 0 when it does not parse.
long long ParseTime(const std::string& text) {
  // Zeroed first because strptime sets only the fields named in the format.
  std::tm parts{};
  if (strptime(text.c_str(), "%Y-%m-%d %H:%M:%S", &parts) == nullptr) return 0;
  // timegm reads the fields as UTC; mktime would shift the result by the machine's time zone.
  return static_cast<long long>(timegm(&parts));
}

bool ValidEmail(const std::string& email) {
  const size_t at = email.find('@');
  return at != std::string::npos && at > 0 && email.find('.', at) != std::string::npos && email.size() <= 254;
}

// Works character by character from the input, so the ampersands it writes are not escaped a
// second time.
std::string HtmlEscape(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '<')
      out += "&lt;";
    else if (c == '>')
      out += "&gt;";
    else if (c == '&')
      out += "&amp;";
    else if (c == '"')
      out += "&quot;";
    else
      out += c;
  }
  return out;
}

}  // namespace

DemoService::DemoService(Options options) : options_(std::move(options)) {}

bool DemoService::Load(std::string& error) {
  std::ifstream in(options_.data_path, std::ios::binary);
  if (!in) {
    error = "cannot open " + options_.data_path;
    return false;
  }
  std::stringstream text;
  text << in.rdbuf();
  if (!ParseObject(text.str(), data_)) {
    error = options_.data_path + " is not a JSON object";
    return false;
  }
  // The default folders depend on the data file's location, so they are filled in here. Install
  // mounts both folders and therefore relies on this having run.
  const fs::path folder = fs::path(options_.data_path).parent_path();
  if (options_.update_dir.empty()) options_.update_dir = (folder / "update").string();
  if (options_.images_dir.empty()) options_.images_dir = (folder / "images").string();
  // Without an "accounts" member the loop does nothing and the service starts with no accounts. If
  // an email occurs twice, the later entry replaces the earlier one.
  for (const Json::Value& account : data_["accounts"]) {
    // Only hooks that are objects are kept; one of another type is dropped and the account answers
    // normally.
    Json::Value hooks(Json::objectValue);
    for (const char* hook : {"connect_answer", "disconnect"})
      if (account[hook].isObject()) hooks[hook] = account[hook];
    accounts_[Text(account, "email")] = {Text(account, "password"), Text(account, "group"), Text(account, "expires"),
                                         account["reply"], hooks};
  }
  return true;
}

// Takes no lock, and must not: SignUp and Forget call it while holding mutex_, which is not
// recursive.
void DemoService::Log(const std::string& line) const { std::cout << line << std::endl; }

// Locks mutex_ itself, so it must be called without it. The lock also keeps lines from concurrent
// requests apart. The opened body is stored as a JSON string, so its line breaks are escaped and
// each request stays on one line.
void DemoService::LogRequest(const std::string& route, const std::string& body) const {
  if (options_.request_log.empty()) return;
  Json::Value entry(Json::objectValue);
  entry["route"] = route;
  entry["body"] = body;
  Json::StreamWriterBuilder builder;
  builder["indentation"] = "";
  std::lock_guard<std::mutex> lock(mutex_);
  std::ofstream(options_.request_log, std::ios::app) << Json::writeString(builder, entry) << "\n";
}

std::string DemoService::Substitute(const std::string& text) const {
  std::string out = text;
  for (size_t at = out.find("{base}"); at != std::string::npos; at = out.find("{base}", at + base_url_.size()))
    out.replace(at, 6, base_url_);
  return out;
}

// Recurses through arrays and objects and rewrites string values only. Member names, numbers,
// booleans and null are copied as they are.
Json::Value DemoService::SubstituteAll(const Json::Value& value) const {
  if (value.isString()) return Substitute(value.asString());
  Json::Value out = value;
  if (value.isArray()) {
    for (Json::ArrayIndex i = 0; i < value.size(); ++i) out[i] = SubstituteAll(value[i]);
  } else if (value.isObject()) {
    for (const std::string& name : value.getMemberNames()) out[name] = SubstituteAll(value[name]);
  }
  return out;
}

// Hashes the files anew on each call, so a changed update folder shows in the next answer without
// a restart. A missing folder gives an empty object, not an error.
Json::Value DemoService::UpdateHashes() const {
  Json::Value hashes(Json::objectValue);
  std::error_code ec;
  if (!fs::is_directory(options_.update_dir, ec)) return hashes;
  for (const auto& entry : fs::recursive_directory_iterator(options_.update_dir, ec)) {
    if (!entry.is_regular_file()) continue;
    // generic_string uses "/" on every platform, so a key such as "sub/a.bin" is also the path of
    // the file below /download.
    const std::string relative = fs::relative(entry.path(), options_.update_dir).generic_string();
    hashes[relative] = quorvex::Md5FileHex(entry.path().string());
  }
  return hashes;
}

std::string DemoService::SealedRemoteConfig() const {
  Json::Value config = SubstituteAll(data_["config"]);
  // Replaces any "windows" member of the data file. It is set after the substitution, so file
  // names are never rewritten.
  config["windows"] = UpdateHashes();
  return quorvex::EncryptPayload(Styled(config));
}

// Builds a document with just a status and a message. Forget and Connect also use it with
// kStatusSuccess for answers that need no more than that.
Json::Value DemoService::Failure(int status, const std::string& message) {
  Json::Value document(Json::objectValue);
  document["status"] = status;
  document["message"] = message;
  return document;
}

Json::Value DemoService::ServerList(bool premium) const {
  // Free accounts see every server too (the client marks premium ones); the service only
  // refuses to connect them. "premium" is kept for a future split.
  (void)premium;
  Json::Value list(Json::objectValue);
  for (const Json::Value& server : data_["servers"]) {
    Json::Value item(Json::objectValue);
    // Only these members are published. "connect", which holds the server's access data, is left
    // out and reaches a client through ConnectAnswer alone.
    for (const char* key :
         {"serverid", "servername", "serverip", "country", "sort", "recommend", "video", "protocol", "group"}) {
      if (server.isMember(key)) item[key] = server[key];
    }
    // Groups the servers as region, then country name, then an array. Missing levels are created
    // on first use, so two servers of the same country end up in one array in data file order.
    list[Text(server, "region")][Text(server, "countryname")].append(item);
  }
  return list;
}

// SignIn, SignUp and Forget call this with mutex_ held, because `account` refers to an entry of
// accounts_.
Json::Value DemoService::AccountDocument(const std::string& email, const Account& account, int status,
                                         bool with_share) {
  // Read once, so that the premium decision, "remainingtime" and "servertime" agree with each
  // other.
  const long long now = Now();
  const long long ends = ParseTime(account.expires);
  // Premium needs a group other than "free" and an end still ahead. A "vip" account ending in 60
  // seconds reports "vip" and 60; one that ended a second ago reports "free" and 0, though
  // "expires" still shows its date.
  const bool premium = account.group != "free" && ends > now;
  Json::Value document(Json::objectValue);
  document["status"] = status;
  document["email"] = email;
  document["group"] = premium ? account.group : "free";
  document["expires"] = account.expires.empty() ? "-" : account.expires;
  document["remainingtime"] = static_cast<Json::Int64>(premium ? ends - now : 0);
  document["servertime"] = static_cast<Json::Int64>(now);
  if (with_share) document["share"] = Substitute(Text(data_, "share"));
  document["serverlist"] = ServerList(premium);
  const Json::Value notice = SubstituteAll(data_["notice"]);
  // The client gets either an object or null here, and below always an array for "adimg", whatever
  // type the data file holds.
  document["notice"] = notice.isObject() ? notice : Json::Value();
  document["adimg"] = SubstituteAll(data_["adimg"]);
  if (!document["adimg"].isArray()) document["adimg"] = Json::Value(Json::arrayValue);
  return document;
}

Json::Value DemoService::SignIn(const Json::Value& request, const std::string& email) {
  const std::string password = Text(request, "password");
  std::lock_guard<std::mutex> lock(mutex_);
  const auto it = accounts_.find(email);
  // An unknown address and a wrong password get the same message, so the answer does not reveal
  // which one it was.
  if (it == accounts_.end() || it->second.password != password)
    return Failure(kStatusFailure, "Incorrect email or password.");
  const Account& account = it->second;
  // An empty or unreadable date parses as 0, so an account outside "free" without a usable date
  // counts as expired. Such a sign-in still gets the full document, only with status 2 and a note.
  const bool expired = account.group != "free" && ParseTime(account.expires) <= Now();
  Json::Value document = AccountDocument(email, account, expired ? kStatusRefused : kStatusSuccess, true);
  if (expired) document["message"] = "Your premium plan has ended; free servers remain available.";
  return document;
}

Json::Value DemoService::SignUp(const Json::Value& request, const std::string& email) {
  const std::string password = Text(request, "password");
  if (!ValidEmail(email)) return Failure(kStatusFailure, "Please enter a valid email address.");
  if (password.size() < kMinimumPasswordLength)
    return Failure(kStatusFailure, "The password must have at least 6 characters.");
  // The lookup and the insertion share one lock, so of two simultaneous sign-ups for the same
  // address just one succeeds.
  std::lock_guard<std::mutex> lock(mutex_);
  if (accounts_.count(email) != 0) return Failure(kStatusRefused, "This email address is already registered.");
  Account& account = accounts_[email];
  account = {password, "free", "", Json::Value(), Json::Value()};
  Log("signed up " + email);
  return AccountDocument(email, account, kStatusSuccess, true);
}

// Resets a password in two requests: type 1 issues a code, type 2 redeems it together with the new
// password. A "type" that is not an integer counts as 0 and ends in the failure at the bottom.
Json::Value DemoService::Forget(const Json::Value& request, const std::string& email) {
  const int type = request["type"].isInt() ? request["type"].asInt() : 0;
  std::lock_guard<std::mutex> lock(mutex_);
  const auto it = accounts_.find(email);
  if (it == accounts_.end()) return Failure(kStatusRefused, "No account uses this email address.");
  if (type == 1) {
    std::random_device random;
    // The remainder lies between 0 and 899999, so the code lies between 100000 and 999999 and
    // always has six digits.
    const std::string code = std::to_string(100000 + random() % 900000);
    // A new request overwrites the earlier code, so only the latest one works.
    codes_[email] = code;
    // The service sends no mail: the code goes to its log and to the codes file.
    Log("verification code for " + email + ": " + code);
    if (!options_.codes_path.empty()) {
      std::ofstream(options_.codes_path, std::ios::app) << email << " " << code << "\n";
    }
    Json::Value document = Failure(kStatusSuccess, "The verification code has been sent to your email.");
    return document;
  }
  if (type == 2) {
    const auto code = codes_.find(email);
    if (code == codes_.end() || code->second != Text(request, "vcode"))
      return Failure(kStatusRefused, "The verification code is incorrect.");
    const std::string password = Text(request, "password");
    if (password.size() < kMinimumPasswordLength)
      return Failure(kStatusFailure, "The password must have at least 6 characters.");
    // A code is used up only by a successful reset. A password that is too short returns before
    // this line, so the user can try again with the same code.
    codes_.erase(code);
    it->second.password = password;
    Log("password reset for " + email);
    return AccountDocument(email, it->second, kStatusSuccess, false);
  }
  return Failure(kStatusFailure, "Unknown request type.");
}

// `index` is the server's position in the data file. It selects a command line server by
// remainder: with two of them, position 5 gets entry 1, so the same list entry always leads to the
// same one.
Json::Value DemoService::ConnectAnswer(const Json::Value& server, size_t index) const {
  Json::Value answer(Json::objectValue);
  answer["status"] = kStatusSuccess;
  const Json::Value& connect = server["connect"];
  const std::string protocol = Text(server, "protocol");
  if (protocol == "vmess") {
    answer["ctype"] = "vmess";
    Json::Value link(Json::objectValue);
    for (const std::string& name : connect.getMemberNames()) link[name] = connect[name];
    if (!options_.vmess_servers.empty()) {
      // A loopback VMess server given on the command line stands in for the fleet.
      const VmessServer& vmess = options_.vmess_servers[index % options_.vmess_servers.size()];
      link["add"] = vmess.host;
      // The port is text inside the VMess link, whereas the Shadowsocks answer below carries it as
      // a number.
      link["port"] = std::to_string(vmess.port);
      link["id"] = vmess.id;
    }
    Json::StreamWriterBuilder builder;
    builder["indentation"] = "";
    // The link is the Base64 form of the JSON text, written without indentation.
    answer["vmess"] = "vmess://" + quorvex::Base64Encode(Json::writeString(builder, link));
    return answer;
  }
  // Each protocol other than "vmess" is answered in this form. Missing text becomes "", and a port
  // that is not an integer becomes 0.
  answer["ctype"] = "ss";
  answer["ip"] = Text(connect, "ip");
  answer["port"] = connect["port"].isInt() ? connect["port"].asInt() : 0;
  answer["password"] = Text(connect, "password");
  answer["method"] = Text(connect, "method");
  answer["protocol"] = Text(connect, "protocol").empty() ? "origin" : Text(connect, "protocol");
  answer["protocol_param"] = Text(connect, "protocol_param");
  answer["obfs"] = Text(connect, "obfs").empty() ? "plain" : Text(connect, "obfs");
  answer["obfsparam"] = Text(connect, "obfsparam");
  if (!options_.ss_servers.empty()) {
    // Loopback Shadowsocks servers given on the command line stand in for the fleet.
    const SsServer& ss = options_.ss_servers[index % options_.ss_servers.size()];
    answer["ip"] = ss.host;
    answer["port"] = ss.port;
    answer["method"] = ss.method;
    answer["password"] = ss.password;
    answer["protocol"] = "origin";
    answer["protocol_param"] = "";
    answer["obfs"] = "plain";
    answer["obfsparam"] = "";
  }
  return answer;
}

Json::Value DemoService::Connect(const Json::Value& request, const std::string& email) {
  const int type = request["type"].isInt() ? request["type"].asInt() : 0;
  std::string group;
  Json::Value hooks;
  {
    // The group and hooks are copied out, so the rest of the method runs without the lock and does
    // not touch the account entry.
    std::lock_guard<std::mutex> lock(mutex_);
    const auto it = accounts_.find(email);
    if (it == accounts_.end() || it->second.password != Text(request, "password"))
      return Failure(kStatusFailure, "Please sign in again.");
    const bool premium = it->second.group != "free" && ParseTime(it->second.expires) > Now();
    group = premium ? it->second.group : "free";
    hooks = it->second.hooks;
  }
  // Test hooks of the data file: a disconnect answered as given, a connection answer of any
  // shape.
  if (type == 2 && hooks["disconnect"].isObject()) {
    Log("disconnect refused for " + email);
    return hooks["disconnect"];
  }
  // This hook comes before the md5 and server checks, so it answers even a request those would
  // refuse.
  if (type == 1 && hooks["connect_answer"].isObject()) {
    Log("connect " + email + " answered by the test hook");
    return hooks["connect_answer"];
  }
  if (type == 2 || type == 3) {
    Log((type == 2 ? "disconnect " : "unusable server reported ") + email + " " + Text(request, "serverid"));
    return Failure(kStatusSuccess, "ok");
  }
  if (type != 1) return Failure(kStatusFailure, "Unknown request type.");
  if (Text(request, "md5") != quorvex::Md5Hex(email + Text(request, "timestamp")))
    return Failure(kStatusFailure, "Invalid connection session.");
  const std::string serverid = Text(request, "serverid");
  const Json::Value& servers = data_["servers"];
  for (Json::ArrayIndex i = 0; i < servers.size(); ++i) {
    const Json::Value& server = servers[i];
    const bool free_server = Text(server, "group") == "free";
    // "vip" and "free" ask for an automatic choice instead of naming a server. "free" takes the
    // first recommended server of the free group, "vip" the first recommended one of any group.
    const bool automatic = serverid == "vip" || serverid == "free";
    if (automatic ? !(server["recommend"].asBool() && (serverid == "vip" || free_server))
                  : Text(server, "serverid") != serverid)
      continue;
    // The search ends at the first match. A free account asking for "vip" is refused if that match
    // is a premium server, even when a free one follows.
    if (!free_server && group == "free")
      return Failure(kStatusFailure, "This server is for premium accounts. Upgrade to use it.");
    Log("connect " + email + " to " + Text(server, "serverid"));
    return ConnectAnswer(server, i);
  }
  return Failure(kStatusFailure, "The server is not available.");
}

DemoService::Reply DemoService::Seal(const Json::Value& document, const Account* account) const {
  Reply reply;
  reply.body = quorvex::EncryptPayload(Styled(document));
  // Answers without a known account are never altered; that covers requests refused before the
  // account lookup.
  if (account == nullptr || !account->reply.isObject()) return reply;
  // Test hooks of the data file: how this account's answers are damaged.
  const Json::Value& hook = account->reply;
  if (hook["http"].isInt()) reply.http = hook["http"].asInt();
  const std::string body = Text(hook, "body");
  // The three values break the answer at different stages: no body at all, readable JSON that was
  // never encrypted, and a body that decrypts to something other than JSON.
  if (body == "empty") reply.body.clear();
  if (body == "plain") reply.body = Styled(document);
  if (body == "garbage") reply.body = quorvex::EncryptPayload("this is not JSON {");
  // Comes last and builds the body again from the document, so a "status" hook overrides a "body"
  // hook on the same account. The HTTP status set above stays.
  if (hook["status"].isInt()) {
    Json::Value changed = document;
    changed["status"] = hook["status"];
    reply.body = quorvex::EncryptPayload(Styled(changed));
  }
  return reply;
}

// The members each request must carry.
std::vector<const char*> RequiredMembers(const std::string& route, int type) {
  std::vector<const char*> members = {"email", "timestamp", "os", "version", "token", "deviceid", "uuid"};
  if (route == "login" || route == "register") members.push_back("password");
  if (route == "forget") members.push_back("type");
  // Only the second step has a code and a new password to send, so the first is not asked for
  // them.
  if (route == "forget" && type == 2) members.insert(members.end(), {"vcode", "password"});
  if (route == "connect") members.insert(members.end(), {"type", "password", "serverid", "md5"});
  return members;
}

DemoService::Reply DemoService::Answer(const std::string& sealed_body, const char* route) {
  Json::Value request;
  const std::string opened = quorvex::DecryptPayload(sealed_body);
  const std::string name = route;
  if (!ParseObject(opened, request)) {
    Log(name + ": refused an unsealed or unreadable body");
    return Seal(Failure(kStatusFailure, "Invalid request."), nullptr);
  }
  // Written before the member, token and time checks, so requests refused by those are in the log
  // too.
  LogRequest(name, opened);
  const int type = request["type"].isInt() ? request["type"].asInt() : 0;
  for (const char* member : RequiredMembers(name, type)) {
    if (!request.isMember(member)) {
      Log(name + ": refused a request without \"" + member + "\"");
      return Seal(Failure(kStatusFailure, "Invalid request."), nullptr);
    }
  }
  if (Text(request, "os") != "pc" || Text(request, "deviceid").size() != 32) {
    Log(name + ": refused a request from an unknown client");
    return Seal(Failure(kStatusFailure, "Invalid request."), nullptr);
  }
  const std::string email = Text(request, "email");
  const std::string timestamp = Text(request, "timestamp");
  // The token is built from different values per route, and their order matters: the password is
  // included for login and register, the server id for connect, and neither for forget.
  std::string expected;
  if (name == "login" || name == "register") {
    expected = quorvex::MakeToken({email, Text(request, "password"), timestamp});
  } else if (name == "forget") {
    expected = quorvex::MakeToken({email, timestamp});
  } else {
    expected = quorvex::MakeToken({email, Text(request, "serverid"), timestamp});
  }
  if (Text(request, "token") != expected) {
    Log(name + ": refused a bad token from " + email);
    return Seal(Failure(kStatusFailure, "Invalid request signature."), nullptr);
  }
  char* end = nullptr;
  const long long sent = std::strtoll(timestamp.c_str(), &end, 10);
  // The empty test is needed because strtoll turns "" into 0 with `end` at the terminator; the
  // `end` test refuses trailing text as in "123abc". The difference counts in both directions:
  // with the default limit, 300 seconds pass and 301 do not.
  if (timestamp.empty() || *end != '\0' || std::llabs(Now() - sent) > options_.max_clock_skew_seconds) {
    Log(name + ": refused a stale timestamp from " + email);
    return Seal(Failure(kStatusFailure, "The request has expired. Please check your computer's clock."), nullptr);
  }
  Json::Value document;
  if (name == "login")
    document = SignIn(request, email);
  else if (name == "register")
    document = SignUp(request, email);
  else if (name == "forget")
    document = Forget(request, email);
  else
    document = Connect(request, email);
  Log(name + " " + email + " -> status " + document["status"].asString());
  // A copy, so that Seal can use the hooks after the lock is released. The lookup follows the
  // action, so it also finds an account just created, and it goes by email alone: hooks apply even
  // after a wrong password.
  Account hook;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    const auto it = accounts_.find(email);
    if (it == accounts_.end()) return Seal(document, nullptr);
    hook = it->second;
  }
  return Seal(document, &hook);
}

void DemoService::Install(httplib::Server& server, const std::string& base_url) {
  base_url_ = base_url;
  // The handlers copy the `route` pointer. That stays valid after the loop because it points to a
  // string literal.
  for (const char* route : {"login", "register", "forget", "connect"}) {
    server.Post(std::string("/api/") + route,
                [this, route](const httplib::Request& request, httplib::Response& response) {
                  const Reply reply = Answer(request.body, route);
                  response.status = reply.http;
                  response.set_content(reply.body, "text/plain");
                });
  }
  // Bootstrap and mirrors. Mirror names "missing" (404) and "broken" (unparsable) exist for
  // the refresh tests; every other name serves the good file.
  server.Get("/update/main.dat", [this](const httplib::Request&, httplib::Response& response) {
    response.set_content(SealedRemoteConfig(), "application/octet-stream");
  });
  server.Get(R"(/mirror/([A-Za-z0-9_-]+)/main\.dat)",
             [this](const httplib::Request& request, httplib::Response& response) {
               const std::string name = request.matches[1];
               if (name == "missing") {
                 response.status = 404;
                 response.set_content("not found", "text/plain");
               } else if (name == "broken") {
                 response.set_content("<html>maintenance page, not a configuration</html>", "text/html");
               } else {
                 response.set_content(SealedRemoteConfig(), "application/octet-stream");
               }
             });
  // The web pages of the remote configuration; they show who the hand-off names.
  server.Get(R"(/(pay|help|chat|notice|promo))", [](const httplib::Request& request, httplib::Response& response) {
    // Stays empty when the parameter is absent, cannot be opened or names no email; the page then
    // says "not signed in". The name comes from the request, so it is escaped before it goes into
    // the HTML.
    std::string who;
    if (request.has_param("e")) {
      Json::Value hand_off;
      if (ParseObject(quorvex::DecryptPayload(request.get_param_value("e")), hand_off)) who = Text(hand_off, "email");
    }
    const std::string page = request.matches[1];
    response.set_content("<html><body><h1>Quorvex demo: " + page + "</h1><p>" +
                             (who.empty() ? std::string("not signed in") : "signed in as " + HtmlEscape(who)) +
                             "</p></body></html>",
                         "text/html");
  });
  server.set_mount_point("/ads", options_.images_dir);
  // Serves the folder that UpdateHashes walks, so the announced hashes and the downloadable files
  // come from the same place.
  server.set_mount_point("/download", options_.update_dir);
}

}  // namespace demo
