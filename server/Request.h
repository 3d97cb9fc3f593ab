// What a request brings, read strictly: the body of a submission, the player's name and
// token, a date and a limit from the address. Each reader takes any bytes and either gives
// the value or says what is wrong; nothing half read goes on.
// Dependencies: platform/json.h and the standard library.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tp::server {

inline constexpr size_t kMaxNameLength = 16;

struct SubmitBody {
  std::string name;    // trimmed and checked (CleanName)
  std::string replay;  // as sent: the replay reader checks it
};

// {"name": TEXT, "replay": TEXT} and nothing else, each once. Empty error when read.
std::optional<SubmitBody> ReadSubmitBody(std::string_view body, std::string& error);

// The name without spaces around it: 1 to 16 of A-Z a-z 0-9, space, '-' and '_'.
std::optional<std::string> CleanName(std::string_view raw);

// 32 hexadecimal characters, either case; the token in lowercase, the form it is hashed in.
std::optional<std::string> CleanToken(std::string_view raw);

// ?limit=N of the top list: 1 to 100 in plain digits; absent, 10.
std::optional<int> ReadLimit(const std::optional<std::string>& raw);

}  // namespace tp::server
