// JSON as the game writes and reads it: a text quoted as a JSON string, and one object read
// member by member. The writers are the runner's state lines, the browser's preference item
// and the analytics outbox; the readers are the configuration file, that item and the
// outbox's own lines. Both sides take any bytes: nothing that comes in makes a line that
// another JSON reader refuses, and nothing malformed is half read.
// Dependencies: the standard library only.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

namespace tp::json {

// s as a JSON string, quotes included. A byte that is not part of well-formed UTF-8 is
// written as the code point of the same number (\u00XX), so the result always parses and
// no byte is lost from sight; control characters are escaped.
std::string Quote(std::string_view s);
void AppendQuoted(std::string& out, std::string_view s);

// Appends {"name":value,...} for (name, value) pairs, in their order, whose values are
// variants of an integer and a text: the preferences and the user properties.
template <class Pairs>
void AppendObject(std::string& out, const Pairs& pairs) {
  out += '{';
  bool first = true;
  for (const auto& [name, value] : pairs) {
    if (!first) out += ',';
    first = false;
    AppendQuoted(out, name);
    out += ':';
    std::visit(
        [&out](const auto& v) {
          if constexpr (std::is_integral_v<std::decay_t<decltype(v)>>)
            out += std::to_string(v);
          else
            AppendQuoted(out, v);
        },
        value);
  }
  out += '}';
}

// One member's value. Arrays and objects inside the object are checked and only marked.
struct Value {
  enum class Kind { Null, Bool, Number, Text, Nested };
  Kind kind = Kind::Null;
  bool boolean = false;
  double number = 0;
  bool integral = false;  // a number written without fraction or exponent
  std::string text;
  std::string raw;  // a nested value's own text, as written

  bool IsText() const { return kind == Kind::Text; }
};

struct Member {
  std::string name;
  Value value;
};

// The members of a text that is exactly one JSON object (whitespace around it allowed), in
// the order written, a repeated name as often as it comes. Nothing when the text is not one
// object by JSON's grammar: a lone surrogate escape, a control character inside a string, a
// trailing comma, nesting deeper than 64. A string's escapes come back as UTF-8.
std::optional<std::vector<Member>> ParseObject(std::string_view text);
// The text of each value of a text that is exactly one JSON array, by the same grammar.
std::optional<std::vector<std::string_view>> ParseArray(std::string_view text);

}  // namespace tp::json
