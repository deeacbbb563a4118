// CreateCryptor: the method table, matched in a fixed order.
#include <atomic>
#include <iterator>
#include <new>

#include "crypto/crypto_support.h"
#include "crypto/stream_cryptors.h"
#include "links/wire_names.h"

namespace {

std::atomic<bool> chaCha20Available{true};

enum class Family { None, AesCfb, AesCtr, CamelliaCfb, Rc4, Salsa20, ChaCha20, ChaCha20Ietf };

struct MethodRow {
  const char* name;
  Family family;
  int keyLength;
  int ivLength;
};

// The order in which names are compared; the first match wins.
constexpr MethodRow kMethods[] = {
    {"none", Family::None, 16, 0},
    {"aes-256-cfb", Family::AesCfb, 32, 16},
    {"aes-192-cfb", Family::AesCfb, 24, 16},
    {"aes-128-cfb", Family::AesCfb, 16, 16},
    {"aes-128-ctr", Family::AesCtr, 16, 16},
    {"aes-192-ctr", Family::AesCtr, 24, 16},
    {"aes-256-ctr", Family::AesCtr, 32, 16},
    {"camellia-128-cfb", Family::CamelliaCfb, 16, 16},
    {"camellia-192-cfb", Family::CamelliaCfb, 24, 16},
    {"camellia-256-cfb", Family::CamelliaCfb, 32, 16},
    {"rc4-md5", Family::Rc4, 16, 16},
    {"rc4-md5-6", Family::Rc4, 16, 6},
    {"rc4", Family::Rc4, 16, 0},
    {"salsa20", Family::Salsa20, 32, 8},
    {"chacha20", Family::ChaCha20, 32, 8},
    {"chacha20-ietf", Family::ChaCha20Ietf, 32, 12},
};

// The rows are exactly the methods of the wire-name list, so the engine accepts what that
// list promises and nothing else.
constexpr bool RowsMatchTheWireNames() {
  if (std::size(kMethods) != std::size(links::kCipherMethods)) return false;
  for (const MethodRow& row : kMethods)
    if (!links::ListsName(links::kCipherMethods, row.name)) return false;
  return true;
}
static_assert(RowsMatchTheWireNames(), "the method table and links::kCipherMethods differ");

std::string LowerCase(const std::string& text) {
  std::string lower(text);
  for (char& c : lower)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return lower;
}

std::unique_ptr<CCryptor> Build(const MethodRow& row, const std::string& method, const std::string& password) {
  switch (row.family) {
    case Family::None:
      return std::make_unique<CNoneCryptor>(method, password);
    case Family::AesCfb:
      return std::make_unique<CAESCfbCryptor>(method, password, row.keyLength);
    case Family::AesCtr:
      return std::make_unique<CAESCtrCryptor>(method, password, row.keyLength);
    case Family::CamelliaCfb:
      return std::make_unique<CCamelliaCfbCryptor>(method, password, row.keyLength);
    case Family::Rc4:
      return std::make_unique<CRC4Cryptor>(method, password, row.ivLength);
    case Family::Salsa20:
      return std::make_unique<CSalsa20Criptor>(method, password);
    case Family::ChaCha20:
      return std::make_unique<CChaCha20Cryptor>(method, password);
    case Family::ChaCha20Ietf:
      return std::make_unique<CChaCha20IetfCryptor>(method, password);
  }
  return nullptr;
}

}  // namespace

std::unique_ptr<CCryptor> CreateCryptor(const std::string& method, const std::string& password) {
  const std::string name = LowerCase(method);
  for (const MethodRow& row : kMethods) {
    if (name != row.name) continue;
    bool chaCha = row.family == Family::ChaCha20 || row.family == Family::ChaCha20Ietf;
    if (chaCha && !IsChaCha20Available()) return nullptr;
    crypto_support::EnsureSodium();
    try {
      // The object stores the lower-case name: it is the method's canonical name, and the
      // key cache is shared by every spelling of it.
      return Build(row, name, password);
    } catch (const std::bad_alloc&) {  // an engine's own allocation failed
      return nullptr;
    }
  }
  return nullptr;
}

void SetChaCha20Available(bool available) { chaCha20Available.store(available); }

bool IsChaCha20Available() { return chaCha20Available.load(); }
