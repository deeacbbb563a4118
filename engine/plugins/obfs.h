#pragma once
// Protocol and obfuscation plug-ins of a ShadowsocksR connection. The protocol plug-in
// sits inside the stream cipher (framing, authentication, padding), the obfuscator outside
// it (disguising the ciphertext on the wire). Both kinds share this class tree and are
// built by name through CreatePlugin.
//
// Buffer contract of the Client* operations: *buffer holds `length` bytes allocated with
// EngineAlloc (ClientEncode/ClientDecode: with `capacity` bytes of room). A plug-in may
// replace the buffer (EngineAlloc/EngineRealloc the new one, EngineFree the old one, store
// the new address through `buffer`); the caller then owns and EngineFrees whatever
// *buffer points to. *outLength is the number of valid bytes.
//
// The receive steps (ClientDecode, ClientPostDecrypt, ClientUdpPostDecrypt) say what they
// made of the bytes with a Received outcome; the send steps return false when they could
// not build their output (no memory), and the connection then ends.

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

// The outcome of a receive step.
enum class Received {
  kData,      // *outLength > 0 bytes to pass on
  kNeedMore,  // nothing to pass on yet: the plug-in holds an incomplete packet or record,
              // or the bytes were a handshake
  kFail,      // rejected (failed checksum or HMAC, malformed packet, no memory): the
              // stream is out of step and the connection must end; *outLength is 0
};

// The outcome for a step that succeeded (ok) with `length` bytes out, or failed.
inline Received ReceivedOutcome(bool ok, int length) {
  if (!ok) return Received::kFail;
  return length > 0 ? Received::kData : Received::kNeedMore;
}

class CVerifyData {
 public:
  virtual ~CVerifyData() = default;
  virtual void Regenerate() {}
};

// The client identity shared by every auth protocol connection of the process. It is
// created and regenerated under PluginSharedDataLock(); the connection id is advanced
// atomically by the protocols.
class CAuthData : public CVerifyData {
 public:
  CAuthData();
  // Draws 8 client-id bytes and a connection id, keeping its low 24 bits. The caller
  // holds PluginSharedDataLock().
  void Regenerate() override;
  // Regenerates when the connection id is above 0xFF000000. Takes the lock itself, which
  // keeps concurrent connections from a data race on the client id.
  void RegenerateIfExhausted();
  // Atomic increment of the connection id; returns the new value.
  uint32_t NextConnectionId();
  // The first 4 client-id bytes, read under the lock.
  void CopyClientId(uint8_t out[4]);
  uint8_t clientId[8] = {};
  uint32_t connectionId = 0;
};

// The shared-data lock: guards creation and regeneration of CAuthData.
std::mutex& PluginSharedDataLock();

struct PluginServerInfo {
  std::string host;
  uint16_t port = 0;
  std::string parameter;
  CAuthData* sharedData = nullptr;
  uint8_t iv[32] = {};
  int ivLength = 0;
  uint8_t receiveIV[32] = {};
  int receiveIVLength = 0;
  uint8_t key[32] = {};
  int keyLength = 0;
  uint16_t tcpMss = 1452;
  int headLength = 0;
  uint16_t overhead = 0;
  uint32_t bufferSize = 0;
};

class CObfs {
 public:
  CObfs(const std::string& name, const std::string& parameter);
  virtual ~CObfs() = default;
  CObfs(const CObfs&) = delete;
  CObfs& operator=(const CObfs&) = delete;

  virtual const char* GetName() const { return name_.c_str(); }
  virtual CAuthData* GetSharedData() { return nullptr; }
  virtual bool IsProtocol() const { return false; }
  virtual bool IsAuthProtocol() const { return false; }
  virtual void Reset(const uint8_t* iv, int ivLength, const uint8_t* key, int keyLength);

  virtual bool ClientPreEncrypt(uint8_t** buffer, int length, int* outLength);
  virtual bool ClientEncode(uint8_t** buffer, int length, int capacity, int* outLength);
  virtual Received ClientDecode(uint8_t** buffer, int length, int capacity, int* outLength, int* sendBack);
  virtual Received ClientPostDecrypt(uint8_t** buffer, int length, int* outLength);
  virtual bool ClientUdpPreEncrypt(uint8_t** buffer, int length, int* outLength);
  virtual Received ClientUdpPostDecrypt(uint8_t** buffer, int length, int* outLength);
  virtual CAuthData* InitSharedData() { return nullptr; }

  // Copies the connection's server description in (done once by the relay at set-up).
  void SetServerInfo(const PluginServerInfo& info);
  PluginServerInfo& ServerInfo() { return serverInfo_; }
  void SetHeadLength(int headLength) { serverInfo_.headLength = headLength; }
  int Overhead() const { return overhead_; }
  const std::string& Parameter() const { return parameter_; }
  uint32_t InstanceNumber() const { return instanceNumber_; }

 protected:
  uint32_t instanceNumber_;
  std::string name_;
  std::string parameter_;
  int overhead_ = 0;
  PluginServerInfo serverInfo_;
};

// Base of the plug-ins that use the process-wide CAuthData.
class CObfsBase : public CObfs {
 public:
  CObfsBase(const std::string& name, const std::string& parameter);
  CAuthData* GetSharedData() override;
  CAuthData* InitSharedData() override;
  void Reset(const uint8_t* iv, int ivLength, const uint8_t* key, int keyLength) override;
};

class CObfsPlain : public CObfs {
 public:
  CObfsPlain() : CObfs("plain", "") {}
};

class CProtocolOrigin : public CObfs {
 public:
  CProtocolOrigin() : CObfs("origin", "") {}
};

// nullptr for an unknown name; the name is compared case-insensitively.
std::unique_ptr<CObfs> CreatePlugin(const std::string& name, const std::string& parameter);
