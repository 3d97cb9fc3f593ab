// Quoting and reading JSON; see json.h. The reader is strict, by JSON's grammar, and bounds
// its nesting so that a hostile text cannot exhaust the stack.
#include "platform/json.h"

#include <cstdint>

#include "platform/numtext.h"

namespace tp::json {

namespace {

// The length of the well-formed UTF-8 sequence at the start of s, or 0 when it is none
// (a stray continuation byte, a cut or overlong sequence, a surrogate, past U+10FFFF).
size_t Utf8Sequence(std::string_view s) {
  const auto b = [&](size_t i) { return static_cast<unsigned char>(s[i]); };
  const unsigned char c = b(0);
  if (c < 0x80) return 1;
  size_t n = 0;
  unsigned char lo = 0x80, hi = 0xbf;  // the range of the second byte
  // The leads 0xc0 and 0xc1 are left out, as they could only spell code points below 0x80, which
  // take one byte.
  if (c >= 0xc2 && c <= 0xdf) {
    n = 2;
  } else if (c >= 0xe0 && c <= 0xef) {
    n = 3;
    // The narrowed second byte does the finer checks: after 0xe0 a lower one would be overlong,
    // and after 0xed a higher one gives a surrogate (ed a0 80 would be U+D800).
    if (c == 0xe0) lo = 0xa0;
    if (c == 0xed) hi = 0x9f;
  } else if (c >= 0xf0 && c <= 0xf4) {
    n = 4;
    if (c == 0xf0) lo = 0x90;
    if (c == 0xf4) hi = 0x8f;
  } else {
    return 0;
  }
  // The size is tested first, so a cut sequence is refused before b(1) could read past the end.
  if (s.size() < n || b(1) < lo || b(1) > hi) return 0;
  for (size_t i = 2; i < n; ++i)
    if (b(i) < 0x80 || b(i) > 0xbf) return 0;
  return n;
}

void AppendUtf8(std::string& out, uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xc0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3f));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xe0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3f));
    out += static_cast<char>(0x80 | (cp & 0x3f));
  } else {
    out += static_cast<char>(0xf0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3f));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3f));
    out += static_cast<char>(0x80 | (cp & 0x3f));
  }
}

// A recursive descent over s_ in one forward pass, with i_ as the shared cursor. ReadValue picks
// the reader by the first byte, and Object and Array call it again for what they hold. A failed
// value leaves the cursor where it stopped: nothing backs up, so the failure has to end the whole
// read.
class Reader {
 public:
  explicit Reader(std::string_view s) : s_(s) {}

  std::optional<std::vector<Member>> TopObject() {
    std::vector<Member> members;
    if (!Object(&members, 0)) return std::nullopt;
    Space();
    // Anything but whitespace after the closing brace makes the whole text invalid.
    if (i_ != s_.size()) return std::nullopt;
    return members;
  }

  // The text of each value of a text that is exactly one array.
  std::optional<std::vector<std::string_view>> TopArray() {
    std::vector<std::string_view> items;
    Space();
    if (!Eat('[')) return std::nullopt;
    // The empty array is settled here, so that after a comma a value must follow: "[1,]" fails, as
    // ']' starts no value.
    if (!Eat(']')) {
      do {
        // Whitespace is skipped before start is taken, and ReadValue stops right behind the value,
        // so " 12 ," yields the item "12".
        Space();
        const size_t start = i_;
        if (!ReadValue(nullptr, 1)) return std::nullopt;
        items.push_back(s_.substr(start, i_ - start));
      } while (Eat(','));
      if (!Eat(']')) return std::nullopt;
    }
    Space();
    if (i_ != s_.size()) return std::nullopt;
    return items;
  }

 private:
  // Members of a top object are read at depth 0 and items of a top array at 1; each container
  // inside adds one. A value at depth 64 is still read, one at 65 fails the text.
  static constexpr int kMaxDepth = 64;

  void Space() {
    while (i_ < s_.size() && (s_[i_] == ' ' || s_[i_] == '\t' || s_[i_] == '\n' || s_[i_] == '\r'))
      ++i_;
  }
  // Unlike Eat, this skips no whitespace, so Number cannot run across a blank: in "1 .5" it ends
  // after the 1.
  bool Peek(char c) const { return i_ < s_.size() && s_[i_] == c; }
  bool Eat(char c) {
    Space();
    if (!Peek(c)) return false;
    ++i_;
    return true;
  }

  bool Hex4(uint32_t& v) {
    if (i_ + 4 > s_.size()) return false;
    v = 0;
    for (int k = 0; k < 4; ++k) {
      const char c = s_[i_++];
      v <<= 4;
      if (c >= '0' && c <= '9')
        v |= static_cast<uint32_t>(c - '0');
      else if (c >= 'a' && c <= 'f')
        v |= static_cast<uint32_t>(c - 'a' + 10);
      else if (c >= 'A' && c <= 'F')
        v |= static_cast<uint32_t>(c - 'A' + 10);
      else
        return false;
    }
    return true;
  }

  bool String(std::string& out) {
    if (!Eat('"')) return false;
    while (i_ < s_.size()) {
      const char c = s_[i_++];
      if (c == '"') return true;
      // Without the cast, a platform with signed char would see the bytes of UTF-8 text from 0x80
      // up as negative and refuse them here.
      if (static_cast<unsigned char>(c) < 0x20) return false;
      if (c != '\\') {
        out += c;
        continue;
      }
      if (i_ >= s_.size()) return false;
      switch (s_[i_++]) {
        case '"':
          out += '"';
          break;
        case '\\':
          out += '\\';
          break;
        case '/':
          out += '/';
          break;
        case 'b':
          out += '\b';
          break;
        case 'f':
          out += '\f';
          break;
        case 'n':
          out += '\n';
          break;
        case 'r':
          out += '\r';
          break;
        case 't':
          out += '\t';
          break;
        case 'u': {
          uint32_t cp = 0;
          if (!Hex4(cp)) return false;
          // A surrogate escape must be a whole pair: half of one is no character.
          if (cp >= 0xd800 && cp <= 0xdbff) {
            uint32_t lo = 0;
            if (i_ + 2 > s_.size() || s_[i_] != '\\' || s_[i_ + 1] != 'u') return false;
            i_ += 2;
            if (!Hex4(lo) || lo < 0xdc00 || lo > 0xdfff) return false;
            // Each half carries ten bits: d83d and de00 give 0x10000 + (0x3d << 10) + 0x200 =
            // 0x1f600.
            cp = 0x10000 + ((cp - 0xd800) << 10) + (lo - 0xdc00);
          } else if (cp >= 0xdc00 && cp <= 0xdfff) {
            return false;
          }
          AppendUtf8(out, cp);
          break;
        }
        default:
          return false;
      }
    }
    return false;
  }

  // Also the default for a byte that starts no value: with no digit found it returns false.
  bool Number(Value* value) {
    const size_t start = i_;
    if (Peek('-')) ++i_;
    auto digits = [&] {
      const size_t from = i_;
      while (i_ < s_.size() && s_[i_] >= '0' && s_[i_] <= '9') ++i_;
      return i_ - from;
    };
    const size_t first = i_;
    const size_t intDigits = digits();
    // A leading zero must stand alone: "0" and "-0.5" pass, "01" does not. The test looks at
    // first, which lies behind the minus.
    if (intDigits == 0 || (intDigits > 1 && s_[first] == '0')) return false;
    bool integral = true;
    if (Peek('.')) {
      ++i_;
      integral = false;
      if (digits() == 0) return false;
    }
    if (Peek('e') || Peek('E')) {
      ++i_;
      // integral follows the spelling, not the amount: "1e3" and "1.0" both count as not integral.
      integral = false;
      if (Peek('+') || Peek('-')) ++i_;
      if (digits() == 0) return false;
    }
    if (value) {
      value->kind = Value::Kind::Number;
      value->integral = integral;
      value->number = numtext::Parse(s_.substr(start, i_ - start)).value_or(0);
    }
    return true;
  }

  bool Literal(std::string_view word) {
    // What follows the word is left to the caller: "truex" passes here and fails when a comma, a
    // closing bracket or the end is due.
    if (s_.substr(i_, word.size()) != word) return false;
    i_ += word.size();
    return true;
  }

  // value is null for the values inside a nested member, which are checked only.
  bool ReadValue(Value* value, int depth) {
    if (depth > kMaxDepth) return false;
    Space();
    if (i_ >= s_.size()) return false;
    // Built aside and moved out at the end only on success, so a failed read leaves the caller's
    // value as it was.
    Value v;
    bool ok = false;
    switch (s_[i_]) {
      case '"':
        v.kind = Value::Kind::Text;
        ok = String(v.text);
        break;
      case '{':
      case '[': {
        const size_t start = i_;
        v.kind = Value::Kind::Nested;
        ok = s_[i_] == '{' ? Object(nullptr, depth + 1) : Array(depth + 1);
        // Keeps the container's own text, brackets included, so a caller can hand it to
        // ParseObject or ParseArray to go one level deeper.
        if (ok && value) v.raw = std::string(s_.substr(start, i_ - start));
        break;
      }
      case 't':
        v.kind = Value::Kind::Bool;
        v.boolean = true;
        ok = Literal("true");
        break;
      case 'f':
        v.kind = Value::Kind::Bool;
        ok = Literal("false");
        break;
      case 'n':
        // No kind is set for null, so it is told by the kind a fresh Value starts with.
        ok = Literal("null");
        break;
      default:
        ok = Number(&v);
    }
    if (ok && value) *value = std::move(v);
    return ok;
  }

  bool Array(int depth) {
    if (!Eat('[')) return false;
    if (Eat(']')) return true;
    do {
      if (!ReadValue(nullptr, depth)) return false;
    } while (Eat(','));
    return Eat(']');
  }

  // With out null the members are only checked. Otherwise they are added in the order of the text,
  // and a repeated name gives a second entry.
  bool Object(std::vector<Member>* out, int depth) {
    if (!Eat('{')) return false;
    if (Eat('}')) return true;
    do {
      Member m;
      Space();
      if (!String(m.name) || !Eat(':')) return false;
      if (!ReadValue(out ? &m.value : nullptr, depth)) return false;
      if (out) out->push_back(std::move(m));
    } while (Eat(','));
    return Eat('}');
  }

  std::string_view s_;
  size_t i_ = 0;
};

}  // namespace

void AppendQuoted(std::string& out, std::string_view s) {
  out += '"';
  for (size_t i = 0; i < s.size();) {
    const char c = s[i];
    const size_t n = Utf8Sequence(s.substr(i));
    // Only longer sequences are copied whole; a single ASCII byte (1) and a malformed byte (0) go
    // on to the switch.
    if (n > 1) {
      out.append(s.substr(i, n));
      i += n;
      continue;
    }
    ++i;
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (n == 0 || static_cast<unsigned char>(c) < 0x20) {
          const unsigned char u = static_cast<unsigned char>(c);
          out += "\\u00";
          out += "0123456789abcdef"[u >> 4];
          out += "0123456789abcdef"[u & 15];
        } else {
          out += c;
        }
    }
  }
  out += '"';
}

std::string Quote(std::string_view s) {
  std::string out;
  // Room for the text and its two quotes; escapes make the string grow further.
  out.reserve(s.size() + 2);
  AppendQuoted(out, s);
  return out;
}

std::optional<std::vector<Member>> ParseObject(std::string_view text) {
  return Reader(text).TopObject();
}

// The items are views into text, so the caller must keep its characters alive while using them.
std::optional<std::vector<std::string_view>> ParseArray(std::string_view text) {
  return Reader(text).TopArray();
}

}  // namespace tp::json
