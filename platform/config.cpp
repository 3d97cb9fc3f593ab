// Reading and checking the configuration values. The file is a JSON object whose members
// named below are texts; other members are ignored. The reader takes JSON as written by
// hand or by tools (whitespace, escapes, nesting) and refuses anything else whole.
#include "platform/config.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>

namespace tp {

namespace {

bool IsLowerHex(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
}
bool IsAlnum(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool LowerHexOf(std::string_view v, size_t n) {
  return v.size() == n && std::all_of(v.begin(), v.end(), IsLowerHex);
}
bool AnalyticsKeyValid(std::string_view v) {
  return LowerHexOf(v, 32);
}
bool AdAppKeyValid(std::string_view v) {
  return LowerHexOf(v, 8);
}
bool AttributionKeyValid(std::string_view v) {
  return v.size() == 22 && std::all_of(v.begin(), v.end(), IsAlnum);
}
// A scene object's name: what the scene's own names are made of.
bool ObjectNameValid(std::string_view v) {
  return !v.empty() && v.size() <= 64 && std::all_of(v.begin(), v.end(), [](char c) {
    return IsAlnum(c) || c == '_' || c == '-' || c == '.';
  });
}
// Store identifiers are reverse domain names (com.example.game) or plain numbers.
bool StoreIdValid(std::string_view v) {
  if (v.empty() || v.size() > 128 || v.front() == '.' || v.back() == '.') return false;
  return std::all_of(v.begin(), v.end(),
                     [](char c) { return IsAlnum(c) || c == '_' || c == '-' || c == '.'; });
}
bool ShareLinkValid(std::string_view v) {
  size_t scheme = 0;
  if (v.starts_with("https://"))
    scheme = 8;
  else if (v.starts_with("http://"))
    scheme = 7;
  else
    return false;
  if (v.size() > 2048 || v.size() == scheme) return false;
  const char host = v[scheme];
  if (!IsAlnum(host)) return false;
  // No spaces or control characters: the link goes into a text the player shares.
  return std::all_of(v.begin(), v.end(), [](char c) {
    const auto u = static_cast<unsigned char>(c);
    return u > 0x20 && u != 0x7f;
  });
}

constexpr ConfigValueInfo kValues[] = {
    {ConfigKey::AnalyticsKey, "analyticsKey", "TUMBLEPLINK_ANALYTICS_KEY", "the analytics key",
     AnalyticsKeyValid},
    {ConfigKey::AttributionKey, "attributionKey", "TUMBLEPLINK_ATTRIBUTION_KEY",
     "the attribution key", AttributionKeyValid},
    {ConfigKey::AttributionCallback, "attributionCallback", "TUMBLEPLINK_ATTRIBUTION_CALLBACK",
     "the attribution callback object's name", ObjectNameValid},
    {ConfigKey::AdAppKey, "adAppKey", "TUMBLEPLINK_AD_APP_KEY", "the ad application key",
     AdAppKeyValid},
    {ConfigKey::StoreId, "storeId", "TUMBLEPLINK_STORE_ID", "the store identifier", StoreIdValid},
    {ConfigKey::ShareLink, "shareLink", "TUMBLEPLINK_SHARE_LINK", "the share link", ShareLinkValid},
};

// A JSON member value as far as the configuration cares: a text, or something else.
struct Member {
  bool isText = false;
  std::string text;
};

// A strict reader of one JSON document whose top is an object. Nested values are checked
// and skipped; the depth bound keeps a hostile file from exhausting the stack.
class JsonReader {
 public:
  explicit JsonReader(std::string_view s) : s_(s) {}

  bool ReadTopObject(std::map<std::string, Member>& out) {
    Space();
    if (!Peek('{')) return false;
    if (!Object(&out, 0)) return false;
    Space();
    return i_ == s_.size();
  }

 private:
  static constexpr int kMaxDepth = 64;

  void Space() {
    while (i_ < s_.size() && (s_[i_] == ' ' || s_[i_] == '\t' || s_[i_] == '\n' || s_[i_] == '\r'))
      ++i_;
  }
  bool Peek(char c) const { return i_ < s_.size() && s_[i_] == c; }
  bool Eat(char c) {
    Space();
    if (!Peek(c)) return false;
    ++i_;
    return true;
  }

  static void Utf8(uint32_t cp, std::string& out) {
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
          if (cp >= 0xd800 && cp <= 0xdbff) {
            uint32_t lo = 0;
            if (i_ + 2 > s_.size() || s_[i_] != '\\' || s_[i_ + 1] != 'u') return false;
            i_ += 2;
            if (!Hex4(lo) || lo < 0xdc00 || lo > 0xdfff) return false;
            cp = 0x10000 + ((cp - 0xd800) << 10) + (lo - 0xdc00);
          } else if (cp >= 0xdc00 && cp <= 0xdfff) {
            return false;
          }
          Utf8(cp, out);
          break;
        }
        default:
          return false;
      }
    }
    return false;
  }

  bool Number() {
    const size_t start = i_;
    if (Peek('-')) ++i_;
    auto digits = [&] {
      const size_t from = i_;
      while (i_ < s_.size() && s_[i_] >= '0' && s_[i_] <= '9') ++i_;
      return i_ - from;
    };
    const size_t first = i_;
    const size_t intDigits = digits();
    if (intDigits == 0 || (intDigits > 1 && s_[first] == '0')) return false;
    if (Peek('.')) {
      ++i_;
      if (digits() == 0) return false;
    }
    if (Peek('e') || Peek('E')) {
      ++i_;
      if (Peek('+') || Peek('-')) ++i_;
      if (digits() == 0) return false;
    }
    return i_ > start;
  }

  bool Literal(std::string_view word) {
    if (s_.substr(i_, word.size()) != word) return false;
    i_ += word.size();
    return true;
  }

  bool Value(Member* member, int depth) {
    if (depth > kMaxDepth) return false;
    Space();
    if (i_ >= s_.size()) return false;
    switch (s_[i_]) {
      case '"': {
        std::string text;
        if (!String(text)) return false;
        if (member) *member = {true, std::move(text)};
        return true;
      }
      case '{':
        return Object(nullptr, depth + 1);
      case '[':
        return Array(depth + 1);
      case 't':
        return Literal("true");
      case 'f':
        return Literal("false");
      case 'n':
        return Literal("null");
      default:
        return Number();
    }
  }

  bool Array(int depth) {
    if (!Eat('[')) return false;
    if (Eat(']')) return true;
    do {
      if (!Value(nullptr, depth)) return false;
    } while (Eat(','));
    return Eat(']');
  }

  bool Object(std::map<std::string, Member>* out, int depth) {
    if (!Eat('{')) return false;
    if (Eat('}')) return true;
    do {
      std::string name;
      Space();
      if (!String(name) || !Eat(':')) return false;
      Member m;
      if (!Value(&m, depth)) return false;
      if (out) (*out)[name] = std::move(m);  // a repeated member: the last one holds
    } while (Eat(','));
    return Eat('}');
  }

  std::string_view s_;
  size_t i_ = 0;
};

size_t IndexOf(ConfigKey key) {
  return static_cast<size_t>(key);
}

}  // namespace

std::span<const ConfigValueInfo> ConfigValues() {
  return kValues;
}

const ConfigValueInfo& ConfigValue(ConfigKey key) {
  return kValues[IndexOf(key)];
}

const std::optional<std::string>& AppConfig::Get(ConfigKey key) const {
  return values_[IndexOf(key)];
}

void AppConfig::Set(ConfigKey key, std::optional<std::string> value) {
  values_[IndexOf(key)] = std::move(value);
}

std::optional<std::string> ProcessEnvironment(std::string_view name) {
  const char* v = std::getenv(std::string(name).c_str());
  if (!v) return std::nullopt;
  return std::string(v);
}

AppConfig ParseConfig(const std::optional<std::string>& fileText, const EnvLookup& env,
                      std::string_view source) {
  AppConfig config;
  std::map<std::string, Member> file;
  if (fileText) {
    JsonReader reader(*fileText);
    if (!reader.ReadTopObject(file)) {
      file.clear();
      config.problems.push_back("config: " + std::string(source) +
                                " is not a JSON object; it is ignored");
    }
  }
  for (const ConfigValueInfo& info : kValues) {
    std::string value;
    bool given = false;  // the variable or the member is there
    bool isText = false;
    std::string from;
    // An empty variable counts as unset, as shells make it easy to leave one so.
    const std::optional<std::string> e = env ? env(info.env) : std::nullopt;
    if (e && !e->empty()) {
      given = isText = true;
      from = std::string(info.env);
      value = *e;
    } else if (auto it = file.find(std::string(info.field)); it != file.end()) {
      given = true;
      isText = it->second.isText;
      from = std::string(source) + " " + std::string(info.field);
      value = it->second.text;
    }
    if (isText && info.valid(value)) {
      config.Set(info.key, std::move(value));
    } else if (given) {
      config.problems.push_back("config: " + std::string(info.what) + " (" + from +
                                ") is malformed; its client is not started");
    } else {
      config.problems.push_back("config: " + std::string(info.what) + " is missing (" +
                                std::string(info.env) + " or " + std::string(source) + " " +
                                std::string(info.field) + "); its client is not started");
    }
  }
  return config;
}

AppConfig LoadConfig(const std::string& path, const EnvLookup& env) {
  std::optional<std::string> text;
  std::ifstream in(path, std::ios::binary);
  if (in) {
    std::ostringstream s;
    s << in.rdbuf();
    if (in.bad()) {
      AppConfig config = ParseConfig(std::nullopt, env, path);
      config.problems.insert(config.problems.begin(), "config: " + path + " cannot be read");
      return config;
    }
    text = s.str();
  }
  return ParseConfig(text, env, path);
}

}  // namespace tp
