// The process environment's lookup (platform/config.h), in a file of its own: a program that
// never reads its environment (the page) links none of it, nor the C library's copy of the
// environment made at start-up.
#include <cstdlib>

#include "platform/config.h"

namespace tp {

std::optional<std::string> ProcessEnvironment(std::string_view name) {
  const char* v = std::getenv(std::string(name).c_str());
  if (!v) return std::nullopt;
  return std::string(v);
}

}  // namespace tp
