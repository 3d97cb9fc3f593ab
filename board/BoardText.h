// The stored board's text: the five columns in order, each ball's value from the top row
// down followed by ';', each column closed by '|' ("3;1;|0;|2;4;1;||4;|"). The reader takes
// only what the game itself writes: a text with too few columns, a column longer than a
// resting column or a value without a ball sprite is no board at all, never half of one.
#pragma once

#include <array>
#include <optional>
#include <string_view>
#include <vector>

namespace tp {

inline constexpr int kBoardColumns = 5;
using BoardColumns = std::array<std::vector<int>, kBoardColumns>;

// The columns of a stored board, or nothing when the text is no board the game would write.
// maxRows is how many balls a column may hold at rest; values run from 0 to valueLimit - 1.
// A part that does not read as an integer is the value 0, and what follows a column's last
// ';' is not a value.
std::optional<BoardColumns> ParseBoardText(std::string_view text, int maxRows, int valueLimit);

}  // namespace tp
