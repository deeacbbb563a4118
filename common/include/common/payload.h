#pragma once
// Payload sealing: AES-ECB with PKCS#7 padding, standard base64 without line
// breaks. It protects request and response bodies, "main.dat", the stored password and
// "update.json". Both functions return an empty text for an empty input and never throw.

#include <string>
#include <string_view>

namespace quorvex {

// Seals `plain` with the configured PayloadKey (settings.h).
std::string EncryptPayload(std::string_view plain);
// Opens a sealed text with the configured PayloadKey. Decoding follows the service's rules: base64 in
// groups of four characters up to the end or the first "=", every whole 16-byte block is
// decrypted, then as many trailing bytes as the last byte says are dropped (a 0 drops
// nothing). Fewer than 16 decoded bytes give an empty text. Characters outside the base64
// alphabet (line breaks of hand-made files, say) are skipped.
std::string DecryptPayload(std::string_view sealed);

// The same with an explicit key text: at most 16 characters select AES-128 over the key
// zero-padded to 16 bytes, a longer one AES-192 over its first 24 bytes (zero-padded).
std::string EncryptPayloadWithKey(std::string_view plain, std::string_view key);
std::string DecryptPayloadWithKey(std::string_view sealed, std::string_view key);

// Standard base64 (with "=" padding, no line breaks) and the lenient decoder used above.
std::string Base64Encode(std::string_view bytes);
std::string Base64Decode(std::string_view text);

}  // namespace quorvex
