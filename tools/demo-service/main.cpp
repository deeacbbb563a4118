// quorvex-demo-service: the demo subscription service over HTTPS on loopback.
//
// usage: quorvex-demo-service --cert FILE --key FILE [--data FILE] [--host 127.0.0.1]
//          [--port N] [--port-file FILE] [--codes-file FILE] [--update-dir DIR]
//          [--images-dir DIR] [--request-log FILE] [--ss-server HOST:PORT:METHOD:PASSWORD]...
//          [--vmess-server HOST:PORT:UUID]...
//
// Port 0 (the default) takes a free port; the chosen one is printed and written to
// --port-file. SIGTERM or SIGINT stops it. PayloadKey and TokenSalt are the client's build
// settings, overridden by QUORVEX_PAYLOAD_KEY and QUORVEX_TOKEN_SALT as in the client.

#include <httplib.h>
#include <signal.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <string>
#include <thread>

#include "demo_service.h"

#ifndef DEMO_DEFAULT_DATA
// Used as data_path until --data replaces it, so a build can supply its own path here.
#define DEMO_DEFAULT_DATA ""
#endif

namespace {

bool ParseSsServer(const std::string& text, demo::SsServer& out) {
  // HOST:PORT:METHOD:PASSWORD; the password may itself hold ":".
  const size_t a = text.find(':');
  // A missing colon is carried on as npos, so the single test of c covers all three searches.
  // Without the guard, npos + 1 would wrap to 0 and search again from the start.
  const size_t b = a == std::string::npos ? a : text.find(':', a + 1);
  const size_t c = b == std::string::npos ? b : text.find(':', b + 1);
  if (c == std::string::npos) return false;
  out.host = text.substr(0, a);
  try {
    // std::stoi throws when there are no digits or the number does not fit an int; both exceptions
    // derive from std::exception and become a plain false.
    out.port = std::stoi(text.substr(a + 1, b - a - 1));
  } catch (const std::exception&) {
    return false;
  }
  out.method = text.substr(b + 1, c - b - 1);
  out.password = text.substr(c + 1);
  return out.port > 0 && out.port < 65536;
}

// Works like ParseSsServer with two colons; everything after the second one is the id, which must
// not be empty.
bool ParseVmessServer(const std::string& text, demo::VmessServer& out) {
  // HOST:PORT:UUID
  const size_t a = text.find(':');
  const size_t b = a == std::string::npos ? a : text.find(':', a + 1);
  if (b == std::string::npos) return false;
  out.host = text.substr(0, a);
  try {
    out.port = std::stoi(text.substr(a + 1, b - a - 1));
  } catch (const std::exception&) {
    return false;
  }
  out.id = text.substr(b + 1);
  return out.port > 0 && out.port < 65536 && !out.id.empty();
}

// Returns 2 so that main can write "return Usage()"; failures after option parsing return 1
// instead.
int Usage() {
  std::cerr << "usage: quorvex-demo-service --cert FILE --key FILE [--data FILE] [--host H] [--port N]\n"
               "         [--port-file FILE] [--codes-file FILE] [--update-dir DIR] [--images-dir DIR]\n"
               "         [--request-log FILE]\n"
               "         [--ss-server HOST:PORT:METHOD:PASSWORD]... [--vmess-server HOST:PORT:UUID]...\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  demo::Options options;
  options.data_path = DEMO_DEFAULT_DATA;
  std::string cert, key, host = "127.0.0.1", port_file;
  int port = 0;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const bool has_value = i + 1 < argc;
    // Advances i past the value it returns, so a branch may call it once only, and only after
    // has_value has shown that argv[i + 1] exists. An option whose value is missing matches no
    // branch and ends in Usage.
    auto value = [&]() { return std::string(argv[++i]); };
    if (arg == "--cert" && has_value)
      cert = value();
    else if (arg == "--key" && has_value)
      key = value();
    else if (arg == "--data" && has_value)
      options.data_path = value();
    else if (arg == "--host" && has_value)
      host = value();
    else if (arg == "--port" && has_value) {
      try {
        port = std::stoi(value());
      } catch (const std::exception&) {
        return Usage();
      }
    } else if (arg == "--port-file" && has_value)
      port_file = value();
    else if (arg == "--codes-file" && has_value)
      options.codes_path = value();
    else if (arg == "--update-dir" && has_value)
      options.update_dir = value();
    else if (arg == "--images-dir" && has_value)
      options.images_dir = value();
    else if (arg == "--request-log" && has_value)
      options.request_log = value();
    else if (arg == "--ss-server" && has_value) {
      demo::SsServer ss;
      if (!ParseSsServer(value(), ss)) return Usage();
      options.ss_servers.push_back(ss);
    } else if (arg == "--vmess-server" && has_value) {
      demo::VmessServer vmess;
      if (!ParseVmessServer(value(), vmess)) return Usage();
      options.vmess_servers.push_back(vmess);
    } else {
      return Usage();
    }
  }
  if (cert.empty() || key.empty() || options.data_path.empty()) return Usage();

  demo::DemoService service(options);
  std::string error;
  // Loading comes before the socket is opened, so bad data ends the program without a port ever
  // being announced.
  if (!service.Load(error)) {
    std::cerr << "quorvex-demo-service: " << error << "\n";
    return 1;
  }
  httplib::SSLServer server(cert.c_str(), key.c_str());
  if (!server.is_valid()) {
    std::cerr << "quorvex-demo-service: cannot use the certificate " << cert << " and key " << key << "\n";
    return 1;
  }
  // Both ways of binding report failure through port: bind_to_any_port returns a negative number,
  // and a failed bind_to_port is turned into -1, so one test below serves both.
  if (port == 0) {
    port = server.bind_to_any_port(host);
  } else if (!server.bind_to_port(host, port)) {
    port = -1;
  }
  if (port <= 0) {
    std::cerr << "quorvex-demo-service: cannot listen on " << host << "\n";
    return 1;
  }
  const std::string base_url = "https://" + host + ":" + std::to_string(port);
  // Runs after binding because base_url must hold the real port, which is unknown until then when
  // --port is 0.
  service.Install(server, base_url);

  // Stop on SIGTERM/SIGINT from a thread that waits for them (httplib's stop is not
  // async-signal-safe).
  sigset_t stop_signals;
  sigemptyset(&stop_signals);
  sigaddset(&stop_signals, SIGTERM);
  sigaddset(&stop_signals, SIGINT);
  // Must come before the threads below are started, since they inherit this mask. A thread with
  // the signals unblocked could receive one and end the process by the default action.
  pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);
  std::thread stopper([&] {
    int received = 0;
    // A signal that arrives before this call stays pending and is picked up here, so it is not
    // lost.
    sigwait(&stop_signals, &received);
    server.stop();
  });

  if (!port_file.empty()) {
    const std::string temp = port_file + ".tmp";
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before the rename. A reader waiting for port_file therefore never sees it empty or half
    // written.
    std::ofstream(temp) << port << "\n";
    std::rename(temp.c_str(), port_file.c_str());
  }
  std::cout << "quorvex-demo-service: listening on " << base_url << " (bootstrap " << base_url << "/update/main.dat)"
            << std::endl;
  // Blocks here until the server stops.
  server.listen_after_bind();
  // The stopper uses stop_signals and server by reference, so it must end before main returns;
  // destroying a joinable std::thread would also call std::terminate.
  stopper.join();
  std::cout << "quorvex-demo-service: stopped" << std::endl;
  return 0;
}
