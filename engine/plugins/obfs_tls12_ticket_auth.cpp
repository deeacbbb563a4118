/*
 * Makes a proxied stream look like a TLS 1.2 session resumed with a ticket, without doing any TLS
 * encryption itself. The first encode sends a ClientHello and queues the payload as application
 * records. ClientDecode collects the server's reply, checks its HMACs and asks for an empty send,
 * which releases the Finished message and the queue. After that, encoding cuts data into records
 * and decoding strips their headers. handshakeState_ tracks both directions, and id_ links the
 * hello, the HMAC key and the check of the reply, so it must not change in mid-handshake.
 */
#include "plugins/obfs_tls12_ticket_auth.h"

#include <strings.h>

#include <algorithm>
#include <cstring>

#include "plugins/plugin_buffer.h"
#include "plugins/plugin_shared.h"

namespace {

// These 32 bytes are counted in the fixed lengths of BuildClientHello, which must be adjusted if
// the size changes.
constexpr uint8_t kCipherSuites[32] = {0x00, 0x1c, 0xc0, 0x2b, 0xc0, 0x2f, 0xcc, 0xa9, 0xcc, 0xa8, 0xcc,
                                       0x14, 0xcc, 0x13, 0xc0, 0x0a, 0xc0, 0x14, 0xc0, 0x09, 0xc0, 0x13,
                                       0x00, 0x9c, 0x00, 0x35, 0x00, 0x2f, 0x00, 0x0a, 0x01, 0x00};

// Signature algorithms, status request, signed certificate timestamp, channel id, EC
// point formats, supported groups, then the padding extension (00 15 00 66 + 102 zeros).
constexpr uint8_t kFixedExtensionsHead[] = {
    0x00, 0x0d, 0x00, 0x16, 0x00, 0x14, 0x06, 0x01, 0x06, 0x03, 0x05, 0x01, 0x05, 0x03, 0x04, 0x01,
    0x04, 0x03, 0x03, 0x01, 0x03, 0x03, 0x02, 0x01, 0x02, 0x03, 0x00, 0x05, 0x00, 0x05, 0x01, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x12, 0x00, 0x00, 0x75, 0x50, 0x00, 0x00, 0x00, 0x0b, 0x00, 0x02, 0x01,
    0x00, 0x00, 0x0a, 0x00, 0x06, 0x00, 0x04, 0x00, 0x17, 0x00, 0x18, 0x00, 0x15, 0x00, 0x66};
constexpr size_t kPaddingZeros = 102;
// BuildClientHello counts these 165 bytes in its length fields, so the assertion stops a table
// edit that would make them disagree.
static_assert(sizeof kFixedExtensionsHead + kPaddingZeros == 165);

constexpr size_t kHmacBytes = 10;
constexpr size_t kMaxRecordData = 65535;

void PushBigEndian16(std::vector<uint8_t>& to, size_t value) {
  to.push_back(static_cast<uint8_t>(value >> 8));
  to.push_back(static_cast<uint8_t>(value));
}

std::string TrimBlanks(const std::string& text) {
  size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

}  // namespace

CObfsTls12TickAuth::CObfsTls12TickAuth(const std::string& name, const std::string& parameter)
    : CObfsBase(name, parameter) {
  fast_ = strcasecmp(name.c_str(), "tls1.2_ticket_fastauth") == 0;
  overhead_ = kTlsOverhead;
  DrawId();
}

void CObfsTls12TickAuth::Reset(const uint8_t* iv, int ivLength, const uint8_t* key, int keyLength) {
  CObfsBase::Reset(iv, ivLength, key, keyLength);
  // The base Reset has just set overhead_ to 0, so it has to be restored after that call.
  overhead_ = kTlsOverhead;
  ResetTlsState();
  DrawId();
}

void CObfsTls12TickAuth::ResetTlsState() {
  handshakeState_ = 0;
  recordsSent_ = 0;
  sendBuffer_.clear();
  sendBuffer_.shrink_to_fit();
  receiveBuffer_.clear();
  receiveBuffer_.shrink_to_fit();
}

void CObfsTls12TickAuth::DrawId() {
  for (uint8_t& b : id_) b = static_cast<uint8_t>(RandomBelow(255));
}

// Signs with the server key followed by id_ and keeps the first 10 of SHA-1's 20 bytes. The local
// key array is large enough because keyLength is capped at 32 wherever CObfs stores it.
void CObfsTls12TickAuth::Hmac10(const uint8_t* data, size_t length, uint8_t out[10]) const {
  uint8_t key[32 + sizeof id_];
  std::memcpy(key, serverInfo_.key, static_cast<size_t>(serverInfo_.keyLength));
  std::memcpy(key + serverInfo_.keyLength, id_, sizeof id_);
  uint8_t mac[20];
  HmacSha1(key, static_cast<size_t>(serverInfo_.keyLength) + sizeof id_, data, length, mac);
  std::memcpy(out, mac, kHmacBytes);
}

// Names in the parameter take precedence over the server host, with a random pick among several.
std::string CObfsTls12TickAuth::ChooseServerName() {
  std::string host = serverInfo_.host;
  if (!serverInfo_.parameter.empty()) {
    std::vector<std::string> pieces;
    size_t start = 0;
    const std::string& text = serverInfo_.parameter;
    while (start <= text.size()) {
      size_t end = text.find(',', start);
      if (end == std::string::npos) end = text.size();
      if (end > start) pieces.push_back(text.substr(start, end - start));
      start = end + 1;
    }
    if (pieces.size() > 1) {
      host = pieces[RandomBelow(static_cast<uint32_t>(pieces.size()))];
    } else if (pieces.size() == 1) {
      host = pieces[0];
    }
  }
  host = TrimBlanks(host);
  // A final digit is taken as the sign of an IPv4 address, and the name is then left empty. A name
  // such as "web1" is dropped as well.
  if (!host.empty() && host.back() >= '0' && host.back() <= '9') host.clear();
  return host;
}

// The length fields nest and are computed up front, so any added or removed byte must be reflected
// in each enclosing one. With an 11-character host and a 100-byte ticket, the extensions take 11 +
// 187 + 100 = 298 bytes, the handshake body 399, the record 403 and the whole message 408.
std::vector<uint8_t> CObfsTls12TickAuth::BuildClientHello() {
  std::string host = ChooseServerName();
  size_t n = host.size();
  size_t ticketLength = RandomBelow(196) + 64;
  std::vector<uint8_t> out;
  out.reserve(n + 297 + ticketLength);
  out.insert(out.end(), {0x16, 0x03, 0x01});
  PushBigEndian16(out, n + 292 + ticketLength);
  out.push_back(0x01);
  out.push_back(0x00);
  PushBigEndian16(out, n + 288 + ticketLength);
  out.insert(out.end(), {0x03, 0x03});
  uint32_t now = PluginTimeNow();
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(now >> shift));
  size_t randomAt = out.size();
  out.resize(out.size() + 18);
  RandomBytes(18, out.data() + randomAt);
  uint8_t mac[kHmacBytes];
  // Offset 11 lies behind the 5-byte record header, the 4-byte handshake header and the version.
  // The 22 bytes are the time and 18 random bytes; the HMAC supplies the last 10 of the 32-byte
  // hello random.
  Hmac10(out.data() + 11, 22, mac);
  out.insert(out.end(), mac, mac + kHmacBytes);
  out.push_back(0x20);
  out.insert(out.end(), id_, id_ + sizeof id_);
  out.insert(out.end(), kCipherSuites, kCipherSuites + sizeof kCipherSuites);
  PushBigEndian16(out, n + 187 + ticketLength);
  // Extensions: renegotiation info, server name, extended master secret, session ticket.
  out.insert(out.end(), {0xff, 0x01, 0x00, 0x01, 0x00});
  out.insert(out.end(), {0x00, 0x00});
  // The outer length counts the list length, type and name length fields (2 + 1 + 2) plus the
  // name; the inner one leaves out its own two bytes. An empty name still gives a well-formed
  // layout.
  PushBigEndian16(out, n + 5);
  PushBigEndian16(out, n + 3);
  out.push_back(0x00);
  PushBigEndian16(out, n);
  out.insert(out.end(), host.begin(), host.end());
  out.insert(out.end(), {0x00, 0x17, 0x00, 0x00});
  out.insert(out.end(), {0x00, 0x23});
  PushBigEndian16(out, ticketLength);
  size_t ticketAt = out.size();
  out.resize(out.size() + ticketLength);
  RandomBytes(static_cast<int>(ticketLength), out.data() + ticketAt);
  out.insert(out.end(), kFixedExtensionsHead, kFixedExtensionsHead + sizeof kFixedExtensionsHead);
  out.resize(out.size() + kPaddingZeros, 0);
  return out;
}

// A 6-byte change-cipher-spec record is followed by a handshake record whose 32-byte body is 22
// random bytes and the HMAC. The HMAC covers all 33 bytes before it, headers included, for 43
// bytes in total.
std::vector<uint8_t> CObfsTls12TickAuth::BuildFinished() {
  std::vector<uint8_t> out = {0x14, 0x03, 0x03, 0x00, 0x01, 0x01, 0x16, 0x03, 0x03, 0x00, 0x20};
  out.resize(33);
  RandomBytes(22, out.data() + 11);
  uint8_t mac[kHmacBytes];
  Hmac10(out.data(), 33, mac);
  out.insert(out.end(), mac, mac + kHmacBytes);
  return out;
}

void CObfsTls12TickAuth::AppendRecord(std::vector<uint8_t>& to, const uint8_t* data, size_t length) {
  to.insert(to.end(), {0x17, 0x03, 0x03});
  PushBigEndian16(to, length);
  to.insert(to.end(), data, data + length);
}

// Until kSendingData is set, input is queued as records and the handshake decides what leaves;
// afterwards it is framed and returned at once. An empty call is the signal that moves from the
// first mode to the second.
bool CObfsTls12TickAuth::ClientEncode(uint8_t** buffer, int length, int capacity, int* outLength) {
  if (length < 0) length = 0;
  if (handshakeState_ & kSendingData) {
    size_t remaining = static_cast<size_t>(length);
    // Upper bound on the record count, used to reserve 5 header bytes for each. For 100000 bytes
    // it is 1007 records, or 5035 header bytes, which exceeds the flat 4096 reserve; for 10000
    // bytes the flat reserve is larger.
    size_t maxRecords = 5 + remaining / 100 + 2;
    uint8_t* out = sendOutput_.Take(std::max(remaining + 4096, remaining + 5 * maxRecords));
    if (!out) return false;
    const uint8_t* in = *buffer;
    size_t produced = 0;
    auto emit = [&](size_t size) {
      out[produced] = 0x17;
      out[produced + 1] = 0x03;
      out[produced + 2] = 0x03;
      PutBigEndian16(out + produced + 3, static_cast<uint32_t>(size));
      std::memcpy(out + produced + 5, in, size);
      produced += 5 + size;
      in += size;
      remaining -= size;
      ++recordsSent_;
    };
    while (recordsSent_ < 5 && remaining > 256) emit(std::min<size_t>(RandomBelow(512) + 64, remaining));
    while (remaining > 2048) emit(std::min<size_t>(RandomBelow(4096) + 100, remaining));
    // At most 2048 bytes are left by now, so the remainder fits one record.
    if (remaining > 0) emit(remaining);
    sendOutput_.Replace(buffer, out);
    *outLength = static_cast<int>(produced);
    return true;
  }
  if (length > 0) {
    // One record for the whole input, as the server reads it; an input beyond the record
    // length field's 65535 bytes is split, since a single record cannot carry it.
    for (size_t offset = 0; offset < static_cast<size_t>(length); offset += kMaxRecordData) {
      AppendRecord(sendBuffer_, *buffer + offset, std::min(kMaxRecordData, static_cast<size_t>(length) - offset));
    }
  }
  std::vector<uint8_t> output;
  if (handshakeState_ == 0) {
    // Only the hello leaves now; the payload of this first call waits in sendBuffer_.
    output = BuildClientHello();
    handshakeState_ |= kHelloSent;
  } else {
    if (!(handshakeState_ & kFinishedBuilt)) {
      std::vector<uint8_t> finished = BuildFinished();
      // Put in front of the queued records, since the server has to see the Finished message
      // before any data. The flag keeps it from being added twice.
      sendBuffer_.insert(sendBuffer_.begin(), finished.begin(), finished.end());
      handshakeState_ |= kFinishedBuilt;
    }
    // The normal variant holds everything until the empty send that follows a verified reply. The
    // fast one sends Finished and data from the second call on, without waiting for the server.
    if (length == 0 || fast_) {
      output.swap(sendBuffer_);
      sendBuffer_.clear();
    }
    // The queue was emptied just above, so switching to direct framing cannot let new data
    // overtake old.
    if (length == 0) handshakeState_ |= kSendingData;
  }
  if (output.empty()) {
    *outLength = 0;
    return true;
  }
  uint8_t* out = NewPluginBuffer(output.size());
  if (!out) return false;
  std::memcpy(out, output.data(), output.size());
  ReplacePluginBuffer(buffer, out);
  *outLength = static_cast<int>(output.size());
  return true;
}

bool CObfsTls12TickAuth::DecodeApplicationData(uint8_t** buffer, int length, int* outLength) {
  *outLength = 0;
  if (length < 0) length = 0;
  // The records are read where they lie, in the caller's buffer, each body moved to the
  // front over its own 5-byte head. Bytes of an incomplete record held back from the call
  // before go in front.
  const size_t available = receiveBuffer_.size() + static_cast<size_t>(length);
  if (!PrependHeldBytes(buffer, static_cast<size_t>(length), receiveBuffer_)) {
    receiveBuffer_.clear();
    return false;
  }
  uint8_t* data = *buffer;
  size_t produced = 0;
  size_t consumed = 0;
  // A bare 5-byte header is not enough to go on; it is held until more bytes arrive.
  while (available - consumed > 5) {
    const uint8_t* record = data + consumed;
    // A record that is not application data puts the stream out of step.
    if (record[0] != 0x17) return false;
    size_t size = GetBigEndian16(record + 3);
    if (available - consumed < size + 5) break;
    // Source and target may overlap, hence memmove. Output never passes input, because each record
    // drops 5 bytes: records of 100 and 50 bytes occupy 160 and leave 150 at the front, with any
    // incomplete tail still untouched behind them.
    std::memmove(data + produced, record + 5, size);
    produced += size;
    consumed += size + 5;
  }
  receiveBuffer_.assign(data + consumed, data + available);
  *outLength = static_cast<int>(produced);
  return true;
}

// False means a failed check. True means either verified or still incomplete, and only
// kServerVerified tells the two apart. An incomplete reply stays in receiveBuffer_ and is checked
// again from its start on the next read.
bool CObfsTls12TickAuth::VerifyServerHandshake(int* outLength, int* sendBack) {
  constexpr size_t kMinHandshake = 76;
  const std::vector<uint8_t>& data = receiveBuffer_;
  if (data.size() < kMinHandshake) return true;
  uint8_t mac[kHmacBytes];
  // The reply carries its HMAC at the same place as our hello: 22 bytes from offset 11 are signed
  // and the result sits at 33. It is keyed with our id_, so a reply to another hello does not
  // match.
  Hmac10(data.data() + 11, 22, mac);
  if (std::memcmp(mac, data.data() + 33, kHmacBytes) != 0) return false;
  size_t end = data.size();
  // Tries the simple case first, in which the buffer ends exactly with the handshake. If that
  // fails, the records are walked to find where the handshake types stop, since application data
  // may follow.
  Hmac10(data.data(), end - kHmacBytes, mac);
  if (std::memcmp(mac, data.data() + end - kHmacBytes, kHmacBytes) != 0) {
    size_t offset = 0;
    while (offset < data.size() && (data[offset] == 0x14 || data[offset] == 0x16)) {
      if (data.size() - offset < 5) return true;  // record header incomplete: wait
      size_t next = offset + 5 + GetBigEndian16(data.data() + offset + 3);
      if (next > data.size()) return true;  // record body incomplete: wait
      offset = next;
    }
    end = offset;
    // Keeps the subtraction below from wrapping around, for instance when the first byte is no
    // handshake type and end is 0.
    if (end < kHmacBytes) return false;
    Hmac10(data.data(), end - kHmacBytes, mac);
    if (std::memcmp(mac, data.data() + end - kHmacBytes, kHmacBytes) != 0) return false;
  }
  // Removes only the handshake; application records behind it stay for DecodeApplicationData.
  receiveBuffer_.erase(receiveBuffer_.begin(), receiveBuffer_.begin() + static_cast<std::ptrdiff_t>(end));
  handshakeState_ |= kServerVerified;
  *sendBack = 1;
  *outLength = 0;
  return true;
}

Received CObfsTls12TickAuth::ClientDecode(uint8_t** buffer, int length, int capacity, int* outLength, int* sendBack) {
  int ignored = 0;
  // VerifyServerHandshake writes through this pointer unconditionally, so a caller's null is
  // replaced by a local.
  if (!sendBack) sendBack = &ignored;
  *sendBack = 0;
  *outLength = 0;
  if (handshakeState_ & kServerVerified) {
    bool ok = DecodeApplicationData(buffer, length, outLength);
    return ReceivedOutcome(ok, *outLength);
  }
  if (length > 0) receiveBuffer_.insert(receiveBuffer_.end(), *buffer, *buffer + length);
  // Limits what is held while the handshake is unfinished.
  if (receiveBuffer_.size() > kMaxReceiveBuffer) {
    receiveBuffer_.clear();
    receiveBuffer_.shrink_to_fit();
    return Received::kFail;
  }
  if (!VerifyServerHandshake(outLength, sendBack)) return Received::kFail;
  // Records that arrived behind the handshake are decoded now. Left for the next call,
  // which comes only with the server's next bytes, a reply that arrived together with the
  // handshake (fastauth makes that likely) would wait indefinitely.
  if ((handshakeState_ & kServerVerified) && !receiveBuffer_.empty()) {
    // Length 0 means that all input comes from receiveBuffer_. sendBack remains 1, so the caller
    // is still asked for the empty send when data is returned as well.
    bool ok = DecodeApplicationData(buffer, 0, outLength);
    return ReceivedOutcome(ok, *outLength);
  }
  return Received::kNeedMore;
}
