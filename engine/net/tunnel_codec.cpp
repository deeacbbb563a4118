#include "net/tunnel_codec.h"

#include <algorithm>
#include <cstring>


namespace {
// The TCP MSS the plug-ins assume until a server announces its own, and the head length
// they assume until the relay knows the address header's.
constexpr uint16_t kPluginTcpMss = 1452;
constexpr int kUnknownHeadLength = 30;
}  // namespace

void DescribeServerToPlugins(const NodeSettings& node, const CCryptor& cipher, CObfs* obfs, CObfs* protocol,
                             uint32_t bufferSize) {
  PluginServerInfo info;
  info.host = node.host;
  info.port = node.port;
  info.parameter = node.obfsParam;
  info.ivLength = cipher.IVLength();
  std::memcpy(info.iv, cipher.EncryptionIV(), std::min<size_t>(info.ivLength, sizeof(info.iv)));
  info.keyLength = cipher.KeyLength();
  std::memcpy(info.key, cipher.Key(), std::min<size_t>(info.keyLength, sizeof(info.key)));
  info.tcpMss = kPluginTcpMss;
  info.headLength = kUnknownHeadLength;
  info.bufferSize = bufferSize;
  if (obfs) {
    info.sharedData = obfs->GetSharedData();
    info.overhead = 0;
    obfs->SetServerInfo(info);
  }
  if (protocol) {
    info.sharedData = protocol->GetSharedData();
    info.overhead = static_cast<uint16_t>((obfs ? obfs->Overhead() : 0) + protocol->Overhead());
    protocol->SetServerInfo(info);
  }
}

bool EncodeUdpPacket(CCryptor& cipher, CObfs& protocol, uint8_t** plain, int length, uint8_t* packet, int capacity,
                     int* packetLength) {
  *packetLength = 0;
  int preparedLength = 0;
  if (!protocol.ClientUdpPreEncrypt(plain, length, &preparedLength)) return false;
  // Checked before encrypting because Encrypt is given no capacity; with 65507 + kMaxIVLength
  // bytes of room, 65507 prepared bytes still pass and 65508 fail.
  if (preparedLength < 0 || preparedLength > capacity - kMaxIVLength) return false;
  cipher.ResetIV();
  cipher.Encrypt(*plain, preparedLength, packet, packetLength);
  return true;
}

Received DecodeUdpPacket(CCryptor& cipher, CObfs& protocol, const uint8_t* packet, int length, uint8_t** plain,
                         int* plainLength) {
  *plainLength = 0;
  cipher.ResetIV();
  int decrypted = 0;
  cipher.Decrypt(packet, length, *plain, &decrypted);
  if (decrypted <= 0) return Received::kFail;  // nothing behind the IV: malformed
  return protocol.ClientUdpPostDecrypt(plain, decrypted, plainLength);
}
