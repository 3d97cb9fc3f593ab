/*
 * Hashes bytes with OpenSSL's one-call digest and spells the result in hexadecimal.
 */
#include "server/Sha256.h"

#include <openssl/evp.h>

#include <memory>
#include <stdexcept>

namespace tp::server {

std::string Sha256Hex(std::string_view data) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  if (EVP_Digest(data.data(), data.size(), digest, &size, EVP_sha256(), nullptr) != 1)
    throw std::runtime_error("SHA-256 failed");
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  // Two characters a byte, so the 32-byte digest gives 64.
  out.reserve(size * 2);
  for (unsigned int i = 0; i < size; ++i) {
    // High half first: 0xAF becomes "af".
    out += kHex[digest[i] >> 4];
    out += kHex[digest[i] & 15];
  }
  return out;
}

}  // namespace tp::server
