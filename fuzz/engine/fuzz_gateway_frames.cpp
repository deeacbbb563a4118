// UDP gateway frames from arbitrary bytes: the input is read as the gateway's TCP stream
// (length field, body, next frame...), each body is parsed and turned into the packet for
// the server; the same bytes are also taken as a decoded server reply and framed.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "net/gateway_frame.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Exact-size copies, so that AddressSanitizer sees any read past the announced length.
  size_t offset = 0;
  while (offset + kGatewayLengthField <= size) {
    const size_t length = data[offset] | (data[offset + 1] << 8);
    offset += kGatewayLengthField;
    if (length > size - offset) break;  // the stream ends mid-frame
    std::vector<uint8_t> body(data + offset, data + offset + length);
    offset += length;
    GatewayFrame frame;
    if (!ParseGatewayFrame(body.data(), static_cast<int>(body.size()), &frame)) continue;
    if (frame.dataLength < 0 || frame.data + frame.dataLength != body.data() + body.size()) __builtin_trap();
    std::vector<uint8_t> payload(body.size() - 2);
    const int payloadLength =
        BuildShadowsocksPayload(body.data(), static_cast<int>(body.size()), frame, payload.data());
    if (payloadLength != static_cast<int>(payload.size())) __builtin_trap();
  }

  std::vector<uint8_t> decoded(data, data + size);
  std::vector<uint8_t> reply(size + 4);
  const int replyLength = BuildReplyFrame(decoded.data(), static_cast<int>(decoded.size()), 0x1234, reply.data());
  if (replyLength != 0 && replyLength != static_cast<int>(size) + 4) __builtin_trap();
  if (replyLength > 0) {
    GatewayFrame frame;
    // A reply frame is itself a valid frame for the same connection id.
    if (!ParseGatewayFrame(reply.data() + 2, replyLength - 2, &frame) || frame.connectionId != 0x1234) __builtin_trap();
  }
  return 0;
}
