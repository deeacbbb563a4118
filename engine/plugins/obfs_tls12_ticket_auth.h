#pragma once
// "tls1.2_ticket_auth" and "tls1.2_ticket_fastauth": the connection looks like
// a TLS 1.2 session resumed with a ticket. A ClientHello authenticated by HMAC-SHA1 (key =
// cipher key ‖ 32-byte id) opens it; the server's handshake is verified; ChangeCipherSpec
// and Finished follow; then the stream travels in application-data records. The fast
// variant sends Finished and held-back data without waiting for the server.

#include <string>
#include <vector>

#include "plugins/obfs.h"
#include "plugins/plugin_buffer.h"

class CObfsTls12TickAuth : public CObfsBase {
 public:
  CObfsTls12TickAuth(const std::string& name, const std::string& parameter);
  void Reset(const uint8_t* iv, int ivLength, const uint8_t* key, int keyLength) override;
  bool ClientEncode(uint8_t** buffer, int length, int capacity, int* outLength) override;
  Received ClientDecode(uint8_t** buffer, int length, int capacity, int* outLength, int* sendBack) override;

  enum HandshakeBits : int {
    kHelloSent = 1,
    kFinishedBuilt = 2,
    kSendingData = 4,
    kServerVerified = 8,
  };
  static constexpr int kTlsOverhead = 5;
  static constexpr int kFinishedLength = 43;
  // Received bytes held (waiting for a record, or rejected) are capped; beyond this the
  // read fails and they are dropped, so a peer cannot make them grow without bound.
  static constexpr size_t kMaxReceiveBuffer = 256 * 1024;

  // For tests.
  int HandshakeState() const { return handshakeState_; }
  const uint8_t* Id() const { return id_; }
  int RecordsSent() const { return recordsSent_; }
  // The host name the ClientHello carries (drawn anew on every call when the parameter
  // lists several).
  std::string ChooseServerName();

 private:
  void ResetTlsState();
  void DrawId();
  void Hmac10(const uint8_t* data, size_t length, uint8_t out[10]) const;
  std::vector<uint8_t> BuildClientHello();
  std::vector<uint8_t> BuildFinished();
  void AppendRecord(std::vector<uint8_t>& to, const uint8_t* data, size_t length);
  // The application-data records in the receive buffer's held bytes followed by the
  // `length` bytes at *buffer, decoded into *buffer; false when a record is not
  // application data or memory ran out.
  bool DecodeApplicationData(uint8_t** buffer, int length, int* outLength);
  bool VerifyServerHandshake(int* outLength, int* sendBack);

  int handshakeState_ = 0;
  std::vector<uint8_t> sendBuffer_;
  std::vector<uint8_t> receiveBuffer_;
  // The records of the data phase go here (every byte of them is written).
  PluginSpareBuffer sendOutput_;
  int recordsSent_ = 0;
  bool fast_ = false;
  uint8_t id_[32] = {};
};
