// Server side of "tls1.2_ticket_auth"/"tls1.2_ticket_fastauth": checks the
// ClientHello field by field (record and handshake lengths, time, HMAC of the random part,
// session id, cipher suites, every extension, the SNI rules), answers with ServerHello,
// sometimes a NewSessionTicket, ChangeCipherSpec and Finished under the HMAC the client
// verifies, then checks the client's ChangeCipherSpec/Finished and unwraps its
// application-data records.
#include <sodium.h>

#include <cstring>
#include <ctime>
#include <vector>

#include "plugins/plugin_shared.h"
#include "replay_guard.h"
#include "server_codecs_internal.h"

using namespace ssrts;

namespace {

// Compared as one block at offset 76 of the ClientHello, so order matters as well as content; its
// 32 bytes end at offset 108, where the extensions length is read.
constexpr uint8_t kCipherSuites[32] = {0x00, 0x1c, 0xc0, 0x2b, 0xc0, 0x2f, 0xcc, 0xa9, 0xcc, 0xa8, 0xcc,
                                       0x14, 0xcc, 0x13, 0xc0, 0x0a, 0xc0, 0x14, 0xc0, 0x09, 0xc0, 0x13,
                                       0x00, 0x9c, 0x00, 0x35, 0x00, 0x2f, 0x00, 0x0a, 0x01, 0x00};
// The bytes expected right after the session ticket, matched as one block. The block is 63 bytes
// long and its last two, 0x0066, are the 102 zero bytes that CheckHello requires after it.
constexpr uint8_t kFixedTail[] = {0x00, 0x0d, 0x00, 0x16, 0x00, 0x14, 0x06, 0x01, 0x06, 0x03, 0x05, 0x01, 0x05,
                                  0x03, 0x04, 0x01, 0x04, 0x03, 0x03, 0x01, 0x03, 0x03, 0x02, 0x01, 0x02, 0x03,
                                  0x00, 0x05, 0x00, 0x05, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x12, 0x00, 0x00,
                                  0x75, 0x50, 0x00, 0x00, 0x00, 0x0b, 0x00, 0x02, 0x01, 0x00, 0x00, 0x0a, 0x00,
                                  0x06, 0x00, 0x04, 0x00, 0x17, 0x00, 0x18, 0x00, 0x15, 0x00, 0x66};
constexpr uint8_t kClientFinishedHead[11] = {0x14, 0x03, 0x03, 0x00, 0x01, 0x01, 0x16, 0x03, 0x03, 0x00, 0x20};
constexpr size_t kMaxHello = 16384;

// Empty pieces are dropped: "a,,b" gives "a" and "b", and an empty text gives no pieces. When no
// separator is left, end becomes text.size(), so start moves past the end and stops the loop.
std::vector<std::string> SplitNonEmpty(const std::string& text, char separator) {
  std::vector<std::string> pieces;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find(separator, start);
    if (end == std::string::npos) end = text.size();
    if (end > start) pieces.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return pieces;
}

std::string Trim(const std::string& text) {
  size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// Takes one connection through Hello, Finished and Data, in that order. id_, saved from the
// ClientHello, is part of the key of every HMAC in both directions, so nothing can be verified or
// signed before CheckHello has stored it. Encode touches no member, which lets a second thread
// call it while Decode runs.
class TlsTicketServer : public ServerObfs {
 public:
  TlsTicketServer(const ServerSettings& settings, CipherView cipher)
      : obfsParam_(settings.obfsParam), cipher_(cipher) {}

  // Input may arrive cut at any point: it is queued in buffer_, and true with an empty out means
  // that more bytes are needed. The stages are consecutive ifs, so one call can run from the hello
  // to application data if all of it is already buffered.
  bool Decode(const uint8_t* data, size_t length, Bytes& out, Bytes& reply, std::string& why) override {
    Append(buffer_, data, length);
    if (stage_ == Stage::Hello) {
      if (buffer_.size() < 5) return true;
      if (buffer_[0] != 0x16 || buffer_[1] != 0x03 || buffer_[2] != 0x01) {
        why = "first record is not a handshake record 16 03 01";
        return false;
      }
      // The length leaves out the 5-byte record header, hence the + 5 below. The limit is tested
      // before waiting for the body, so an oversized hello is refused from its first five bytes.
      size_t recordLength = ReadBE16(buffer_.data() + 3);
      if (recordLength > kMaxHello) {
        why = "ClientHello record length " + std::to_string(recordLength) + " too long";
        return false;
      }
      if (buffer_.size() < recordLength + 5) return true;
      if (!CheckHello(recordLength, why)) return false;
      Consume(buffer_, recordLength + 5);
      BuildServerHandshake(reply);
      stage_ = Stage::Finished;
    }
    if (stage_ == Stage::Finished) {
      // The 43 bytes are 11 fixed ones, 22 that only the HMAC covers, and the 10-byte HMAC itself.
      // The HMAC is taken over the first 33 bytes, fixed ones included.
      if (buffer_.size() < 43) return true;
      if (std::memcmp(buffer_.data(), kClientFinishedHead, sizeof kClientFinishedHead) != 0) {
        why = "client ChangeCipherSpec/Finished bytes wrong";
        return false;
      }
      uint8_t mac[10];
      Hmac10(buffer_.data(), 33, mac);
      if (std::memcmp(mac, buffer_.data() + 33, 10) != 0) {
        why = "client Finished HMAC mismatch";
        return false;
      }
      Consume(buffer_, 43);
      stage_ = Stage::Data;
    }
    // Unwraps every complete record and leaves a partial one queued. If 600 bytes of a record with
    // size 1000 are here, the test against 1005 breaks the loop and none of it is passed on yet.
    while (buffer_.size() >= 5) {
      if (buffer_[0] != 0x17 || buffer_[1] != 0x03 || buffer_[2] != 0x03) {
        why = "record " + std::to_string(records_ + 1) + " is not application data 17 03 03";
        return false;
      }
      size_t size = ReadBE16(buffer_.data() + 3);
      if (size == 0) {
        why = "empty application-data record";
        return false;
      }
      if (buffer_.size() < size + 5) break;
      out.insert(out.end(), buffer_.data() + 5, buffer_.data() + 5 + size);
      Consume(buffer_, size + 5);
      ++records_;
    }
    return true;
  }

  void Encode(const uint8_t* data, size_t length, Bytes& out) override {
    while (length > 0) {
      // Long data is cut into records of random size, 100 to 4195 bytes, until 2048 or fewer
      // remain, which go out as one record. For 5000 bytes the cuts could be 1000, 3000 and 1000.
      // A size is never 0, so the loop always advances and no empty record is written.
      size_t size = length > 2048 ? std::min<size_t>(randombytes_uniform(4096) + 100, length) : length;
      out.insert(out.end(), {0x17, 0x03, 0x03, static_cast<uint8_t>(size >> 8), static_cast<uint8_t>(size)});
      Append(out, data, size);
      data += size;
      length -= size;
    }
  }

 private:
  enum class Stage { Hello, Finished, Data };

  // The key is the cipher key followed by the 32-byte session id, which ties the result to this
  // connection. Only the first 10 of the 20 HMAC-SHA1 bytes are used.
  void Hmac10(const uint8_t* data, size_t length, uint8_t out[10]) const {
    Bytes key(cipher_.key, cipher_.key + cipher_.keyLength);
    Append(key, id_, 32);
    uint8_t mac[20];
    HmacSha1(key.data(), key.size(), data, length, mac);
    std::memcpy(out, mac, 10);
  }

  // Offsets in p count from the record header: the 32-byte random field starts at 11, the session
  // id at 44 and the extensions at 110. The whole record must be in buffer_, and may be consumed
  // only after this returns.
  bool CheckHello(size_t recordLength, std::string& why) {
    const uint8_t* p = buffer_.data();
    // 356 is the length with an empty server name and the shortest ticket, 64 bytes. Testing it
    // first also keeps the reads at fixed offsets below inside the record.
    if (recordLength < 292 + 64) {
      why = "ClientHello record length " + std::to_string(recordLength) + " too short";
      return false;
    }
    if (p[5] != 0x01 || p[6] != 0x00 || ReadBE16(p + 7) != recordLength - 4) {
      why = "ClientHello handshake type or length wrong";
      return false;
    }
    if (p[9] != 0x03 || p[10] != 0x03) {
      why = "ClientHello client version is not 03 03";
      return false;
    }
    if (!CheckTimestamp(ReadBE32(p + 11), why)) return false;
    if (p[43] != 0x20) {
      why = "session id length is not 32";
      return false;
    }
    // Must come before Hmac10, which takes id_ as part of its key. The HMAC covers the first 22
    // bytes of the random field, time included, and is compared with the last 10.
    std::memcpy(id_, p + 44, 32);
    uint8_t mac[10];
    Hmac10(p + 11, 22, mac);
    if (std::memcmp(mac, p + 33, 10) != 0) {
      why = "ClientHello HMAC of the random field mismatch";
      return false;
    }
    if (std::memcmp(p + 76, kCipherSuites, sizeof kCipherSuites) != 0) {
      why = "cipher suites or compression methods differ";
      return false;
    }
    size_t extensions = ReadBE16(p + 108);
    // The extensions must fill the record exactly: recordLength + 5 bytes in all, less the 110
    // before the first extension.
    if (extensions != recordLength - 105) {
      why = "extensions length " + std::to_string(extensions) + " does not fit the record length";
      return false;
    }
    const uint8_t* e = p + 110;
    const uint8_t* end = e + extensions;
    static const uint8_t kRenegotiation[5] = {0xff, 0x01, 0x00, 0x01, 0x00};
    if (std::memcmp(e, kRenegotiation, 5) != 0) {
      why = "first extension is not an empty renegotiation info";
      return false;
    }
    e += 5;
    if (ReadBE16(e) != 0x0000) {
      why = "second extension is not server name";
      return false;
    }
    // Three nested lengths have to agree: an 11-byte name needs 16, 14 and 11. With a value below
    // 5 the subtraction wraps around, but the first test of the condition then rejects it before n
    // is used.
    size_t n = ReadBE16(e + 2) - 5;
    if (ReadBE16(e + 2) < 5 || ReadBE16(e + 4) != n + 3 || e[6] != 0 || ReadBE16(e + 7) != n || e + 9 + n > end) {
      why = "server name extension lengths inconsistent";
      return false;
    }
    std::string host(reinterpret_cast<const char*>(e + 9), n);
    if (!CheckServerName(host, why)) return false;
    e += 9 + n;
    static const uint8_t kExtendedMasterSecret[4] = {0x00, 0x17, 0x00, 0x00};
    // The 8 bytes cover this extension and the type and length of the ticket that follows, so the
    // reads up to the ticket length stay inside the record.
    if (end - e < 8 || std::memcmp(e, kExtendedMasterSecret, 4) != 0) {
      why = "third extension is not an empty extended master secret";
      return false;
    }
    e += 4;
    if (ReadBE16(e) != 0x0023) {
      why = "fourth extension is not a session ticket";
      return false;
    }
    size_t ticket = ReadBE16(e + 2);
    if (ticket < 64 || ticket > 259) {
      why = "session ticket length " + std::to_string(ticket) + " outside 64-259";
      return false;
    }
    e += 4 + ticket;
    // The remaining size must match exactly. This also catches a ticket length that runs past the
    // end, and memcmp is not reached in that case.
    if (static_cast<size_t>(end - e) != sizeof kFixedTail + 102 || std::memcmp(e, kFixedTail, sizeof kFixedTail) != 0) {
      why = "fixed extensions (signature algorithms ... padding) differ";
      return false;
    }
    for (const uint8_t* z = e + sizeof kFixedTail; z < end; ++z) {
      if (*z != 0) {
        why = "padding extension not zero";
        return false;
      }
    }
    return true;
  }

  // With a parameter the name is one of its hosts; a host ending in a digit (an address)
  // gives an empty name.
  bool CheckServerName(const std::string& host, std::string& why) {
    if (obfsParam_.empty()) {
      if (!host.empty() && host.back() >= '0' && host.back() <= '9') {
        why = "server name \"" + host + "\" ends in a digit";
        return false;
      }
      return true;
    }
    for (const std::string& piece : SplitNonEmpty(obfsParam_, ',')) {
      std::string expected = Trim(piece);
      if (!expected.empty() && expected.back() >= '0' && expected.back() <= '9') expected.clear();
      if (expected == host) return true;
    }
    why = "server name \"" + host + "\" is not one of the obfs parameter's hosts";
    return false;
  }

  // Needs id_ from CheckHello, which it sends back as the session id. out must be empty on entry,
  // because the closing HMAC covers all it holds.
  void BuildServerHandshake(Bytes& out) {
    Bytes hello = {0x03, 0x03};
    uint8_t random[22];
    PutBE32(random, static_cast<uint32_t>(std::time(nullptr)));
    randombytes_buf(random + 4, 18);
    Append(hello, random, 22);
    uint8_t mac[10];
    Hmac10(random, 22, mac);
    Append(hello, mac, 10);
    hello.push_back(0x20);
    Append(hello, id_, 32);
    hello.insert(hello.end(), {0xc0, 0x2f, 0x00, 0x00, 0x05, 0xff, 0x01, 0x00, 0x01, 0x00});
    Bytes handshake = {0x02, 0x00, static_cast<uint8_t>(hello.size() >> 8), static_cast<uint8_t>(hello.size())};
    Append(handshake, hello);
    out.insert(out.end(),
               {0x16, 0x03, 0x03, static_cast<uint8_t>(handshake.size() >> 8), static_cast<uint8_t>(handshake.size())});
    Append(out, handshake);
    if (randombytes_uniform(2) == 0) {  // NewSessionTicket now and then, as a real server does
      // Gives an even length from 64 to 390 bytes; the record body is 4 bytes longer for the
      // handshake header.
      Bytes ticket(2 * (randombytes_uniform(164)) + 64);
      randombytes_buf(ticket.data(), ticket.size());
      size_t body = ticket.size() + 4;
      out.insert(out.end(), {0x16, 0x03, 0x03, static_cast<uint8_t>(body >> 8), static_cast<uint8_t>(body), 0x04, 0x00,
                             static_cast<uint8_t>(ticket.size() >> 8), static_cast<uint8_t>(ticket.size())});
      Append(out, ticket);
    }
    out.insert(out.end(), {0x14, 0x03, 0x03, 0x00, 0x01, 0x01});
    size_t finished = randombytes_uniform(2) ? 32 : 40;
    out.insert(out.end(), {0x16, 0x03, 0x03, 0x00, static_cast<uint8_t>(finished)});
    size_t at = out.size();
    out.resize(at + finished - 10);
    randombytes_buf(out.data() + at, finished - 10);
    // Signs everything from the first ServerHello byte to the random part of Finished, so it has
    // to come last. The 10 bytes appended complete the 32 or 40 announced in the record header.
    Hmac10(out.data(), out.size(), mac);
    Append(out, mac, 10);
  }

  std::string obfsParam_;
  CipherView cipher_;
  ByteQueue buffer_;
  Stage stage_ = Stage::Hello;
  uint8_t id_[32] = {};
  unsigned long records_ = 0;
};

}  // namespace

std::unique_ptr<ServerObfs> MakeServerTlsTicket(const ServerSettings& settings, CipherView cipher) {
  return std::make_unique<TlsTicketServer>(settings, cipher);
}
