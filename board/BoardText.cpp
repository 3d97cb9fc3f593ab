#include "board/BoardText.h"

#include <charconv>
#include <climits>

namespace tp {

namespace {

// A board text part as an integer; what does not read as one is 0.
int ParseValue(std::string_view part) {
  while (!part.empty() && (part.front() == ' ' || part.front() == '\t')) part.remove_prefix(1);
  while (!part.empty() && (part.back() == ' ' || part.back() == '\t')) part.remove_suffix(1);
  if (!part.empty() && part.front() == '+') part.remove_prefix(1);
  long long v = 0;  // read as the program's other integers are: one from_chars in its code
  auto [end, ec] = std::from_chars(part.data(), part.data() + part.size(), v);
  if (ec != std::errc{} || end != part.data() + part.size()) return 0;
  return v >= INT_MIN && v <= INT_MAX ? static_cast<int>(v) : 0;
}

std::vector<std::string_view> Split(std::string_view text, char sep) {
  std::vector<std::string_view> out;
  size_t start = 0;
  for (size_t i = 0; i <= text.size(); ++i) {
    if (i == text.size() || text[i] == sep) {
      out.push_back(text.substr(start, i - start));
      start = i + 1;
    }
  }
  return out;
}

}  // namespace

std::optional<BoardColumns> ParseBoardText(std::string_view text, int maxRows, int valueLimit) {
  const std::vector<std::string_view> pieces = Split(text, '|');
  if (pieces.size() < static_cast<size_t>(kBoardColumns)) return std::nullopt;
  BoardColumns columns;
  for (int c = 0; c < kBoardColumns; ++c) {
    std::vector<std::string_view> parts = Split(pieces[static_cast<size_t>(c)], ';');
    parts.pop_back();  // what follows the last ';' is not a value
    if (static_cast<int>(parts.size()) > maxRows) return std::nullopt;
    for (std::string_view part : parts) {
      const int v = ParseValue(part);
      if (v < 0 || v >= valueLimit) return std::nullopt;
      columns[static_cast<size_t>(c)].push_back(v);
    }
  }
  return columns;
}

}  // namespace tp
