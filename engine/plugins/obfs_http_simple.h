#pragma once
// "http_simple", "http_post" and "random_head": the first encrypted packet goes
// out inside an HTTP request (or behind a random preamble), the response head is
// stripped from the first received data, and then the stream passes through unchanged.

#include <string>
#include <vector>

#include "plugins/obfs.h"

class CObfsHttpSimple : public CObfs {
 public:
  CObfsHttpSimple(const std::string& name, const std::string& parameter);
  void Reset(const uint8_t* iv, int ivLength, const uint8_t* key, int keyLength) override;
  bool ClientEncode(uint8_t** buffer, int length, int capacity, int* outLength) override;
  Received ClientDecode(uint8_t** buffer, int length, int capacity, int* outLength, int* sendBack) override;

  // Received bytes of an incomplete response head are kept up to this many; beyond it
  // the read fails and they are dropped (dropping them at once would lose the
  // start of the stream when the head is split inside "\r\n\r\n").
  static constexpr size_t kMaxResponseHead = 64 * 1024;
  // Host used when neither the obfuscation parameter nor the server host gives one.
  static constexpr const char* kDefaultHost = "www.bing.com";

  int UserAgentIndex() const { return userAgentIndex_; }
  // The request head that ClientEncode writes for the first `headBytes` bytes of `data`.
  std::string BuildRequestHead(const uint8_t* data, int headBytes);

 protected:
  bool headerSent_ = false;
  bool responseReceived_ = false;
  int userAgentIndex_ = 0;

 private:
  void ResetHttpState();
  std::vector<uint8_t> partialHead_;
};

class CObfsRandomHead : public CObfsHttpSimple {
 public:
  CObfsRandomHead(const std::string& name, const std::string& parameter);
  ~CObfsRandomHead() override;
  void Reset(const uint8_t* iv, int ivLength, const uint8_t* key, int keyLength) override;
  bool ClientEncode(uint8_t** buffer, int length, int capacity, int* outLength) override;
  Received ClientDecode(uint8_t** buffer, int length, int capacity, int* outLength, int* sendBack) override;

 private:
  void ReleasePending();
  uint8_t* pending_ = nullptr;
  int pendingLength_ = 0;
};
