// SHA-256 in lowercase hexadecimal (OpenSSL's EVP): how the server keeps a player's token
// and tells one round's code from another's.
// Dependencies: OpenSSL and the standard library.
#pragma once

#include <string>
#include <string_view>

namespace tp::server {

std::string Sha256Hex(std::string_view data);

}  // namespace tp::server
