// The localStorage preference store and its JSON; see LocalStore.h.
#include "backends/web/LocalStore.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

extern "C" {
// From glue.js. Get: a malloc'd UTF-8 copy of the item, or null when there is none; *status
// is 0 when storage answered, 1 when it is disabled. Set and remove: 1 when done.
char* tp_storage_get(const char* key, int* status);
int tp_storage_set(const char* key, const char* value);
int tp_storage_remove(const char* key);
void tp_console_log(const char* line);
}

namespace tp {

namespace prefjson {

namespace {

struct Reader {
  std::string_view s;
  size_t i = 0;
  void Space() {
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t' || s[i] == '\n' || s[i] == '\r')) ++i;
  }
  bool Eat(char c) {
    Space();
    if (i < s.size() && s[i] == c) {
      ++i;
      return true;
    }
    return false;
  }
  static void Utf8(std::string& out, uint32_t cp) {
    if (cp < 0x80) {
      out += static_cast<char>(cp);
    } else if (cp < 0x800) {
      out += static_cast<char>(0xC0 | (cp >> 6));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
      out += static_cast<char>(0xE0 | (cp >> 12));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (cp >> 18));
      out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    }
  }
  bool Hex4(uint32_t& v) {
    if (i + 4 > s.size()) return false;
    v = 0;
    for (int k = 0; k < 4; ++k) {
      const char c = s[i++];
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
    while (i < s.size()) {
      const char c = s[i++];
      if (c == '"') return true;
      if (static_cast<unsigned char>(c) < 0x20) return false;
      if (c != '\\') {
        out += c;
        continue;
      }
      if (i >= s.size()) return false;
      const char e = s[i++];
      switch (e) {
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
          if (cp >= 0xD800 && cp < 0xDC00 && i + 6 <= s.size() && s[i] == '\\' && s[i + 1] == 'u') {
            const size_t at = i;
            i += 2;
            uint32_t lo = 0;
            if (Hex4(lo) && lo >= 0xDC00 && lo < 0xE000)
              cp = 0x10000 + ((cp - 0xD800) << 10) + (lo - 0xDC00);
            else
              i = at;
          }
          Utf8(out, cp);
          break;
        }
        default:
          return false;
      }
    }
    return false;
  }
  // Any JSON value; an integer in 32 bits or a string is handed back, others only skipped.
  bool Value(std::optional<PrefValue>& out, int depth) {
    Space();
    if (i >= s.size() || depth > 64) return false;
    const char c = s[i];
    if (c == '"') {
      std::string text;
      if (!String(text)) return false;
      out = std::move(text);
      return true;
    }
    if (c == '{' || c == '[') {
      const char close = c == '{' ? '}' : ']';
      ++i;
      if (Eat(close)) return true;
      do {
        if (c == '{') {
          std::string key;
          if (!String(key) || !Eat(':')) return false;
        }
        std::optional<PrefValue> skipped;
        if (!Value(skipped, depth + 1)) return false;
      } while (Eat(','));
      return Eat(close);
    }
    for (const std::string_view word : {"true", "false", "null"})
      if (s.substr(i, word.size()) == word) {
        i += word.size();
        return true;
      }
    // A number, by JSON's grammar.
    const size_t start = i;
    if (i < s.size() && s[i] == '-') ++i;
    const size_t digits = i;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i;
    if (i == digits || (s[digits] == '0' && i - digits > 1)) return false;
    bool integral = true;
    if (i < s.size() && s[i] == '.') {
      integral = false;
      const size_t f = ++i;
      while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i;
      if (i == f) return false;
    }
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
      integral = false;
      ++i;
      if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
      const size_t e = i;
      while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i;
      if (i == e) return false;
    }
    if (integral && i - digits <= 10) {
      const long long v =
          std::strtoll(std::string(s.substr(start, i - start)).c_str(), nullptr, 10);
      if (v >= INT32_MIN && v <= INT32_MAX) out = static_cast<int32_t>(v);
    }
    return true;
  }
};

void Quote(std::string& out, std::string_view s) {
  out += '"';
  for (const char c : s) {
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
      default:
        if (static_cast<unsigned char>(c) < 0x20) {
          char buf[8];
          std::snprintf(buf, sizeof buf, "\\u%04x", static_cast<unsigned char>(c));
          out += buf;
        } else {
          out += c;
        }
    }
  }
  out += '"';
}

}  // namespace

std::optional<std::map<std::string, PrefValue, std::less<>>> Parse(std::string_view text) {
  Reader r{text};
  std::map<std::string, PrefValue, std::less<>> values;
  if (!r.Eat('{')) return std::nullopt;
  if (!r.Eat('}')) {
    do {
      std::string key;
      std::optional<PrefValue> v;
      if (!r.String(key) || !r.Eat(':') || !r.Value(v, 0)) return std::nullopt;
      if (v)
        values.insert_or_assign(std::move(key), std::move(*v));
      else
        values.erase(key);  // a later value of another kind hides an earlier one
    } while (r.Eat(','));
    if (!r.Eat('}')) return std::nullopt;
  }
  r.Space();
  if (r.i != text.size()) return std::nullopt;
  return values;
}

std::string Write(const std::map<std::string, PrefValue, std::less<>>& values) {
  std::string out = "{";
  bool first = true;
  for (const auto& [key, value] : values) {
    if (!first) out += ',';
    first = false;
    Quote(out, key);
    out += ':';
    if (const auto* i = std::get_if<int32_t>(&value))
      out += std::to_string(*i);
    else
      Quote(out, std::get<std::string>(value));
  }
  return out + "}";
}

}  // namespace prefjson

std::unique_ptr<LocalStoragePreferenceStore> LocalStoragePreferenceStore::Open(std::string key,
                                                                               std::string* log) {
  std::unique_ptr<LocalStoragePreferenceStore> store(new LocalStoragePreferenceStore(key));
  int status = 0;
  char* raw = tp_storage_get(key.c_str(), &status);
  if (status != 0) {
    store->durable_ = false;
    store->told_ = true;
    if (log) *log = "preferences: browser storage is disabled; playing on without saving";
    return store;
  }
  if (!raw) return store;
  const std::string text(raw);
  std::free(raw);
  if (auto values = prefjson::Parse(text)) {
    store->values_ = std::move(*values);
    return store;
  }
  // Kept for a look, never thrown away; the game starts on a fresh store.
  const std::string aside = key + ".damaged";
  tp_storage_set(aside.c_str(), text.c_str());
  tp_storage_remove(key.c_str());
  if (log) *log = "preferences: the saved item was damaged; kept as " + aside + ", starting anew";
  return store;
}

bool LocalStoragePreferenceStore::HasKey(std::string_view key) const {
  return values_.find(key) != values_.end();
}

int32_t LocalStoragePreferenceStore::GetInt(std::string_view key, int32_t fallback) const {
  auto it = values_.find(key);
  if (it == values_.end()) return fallback;
  if (const auto* v = std::get_if<int32_t>(&it->second)) return *v;
  return fallback;
}

std::string LocalStoragePreferenceStore::GetString(std::string_view key,
                                                   std::string_view fallback) const {
  auto it = values_.find(key);
  if (it == values_.end()) return std::string(fallback);
  if (const auto* v = std::get_if<std::string>(&it->second)) return *v;
  return std::string(fallback);
}

void LocalStoragePreferenceStore::SetInt(std::string_view key, int32_t value) {
  values_.insert_or_assign(std::string(key), value);
  Changed();
}

void LocalStoragePreferenceStore::SetString(std::string_view key, std::string_view value) {
  values_.insert_or_assign(std::string(key), std::string(value));
  Changed();
}

std::vector<std::pair<std::string, PrefValue>> LocalStoragePreferenceStore::All() const {
  return {values_.begin(), values_.end()};
}

void LocalStoragePreferenceStore::Save() {
  if (dirty_ && depth_ == 0) Commit();
}

void LocalStoragePreferenceStore::EndBatch() {
  if (depth_ > 0 && --depth_ == 0 && dirty_) Commit();
}

void LocalStoragePreferenceStore::Changed() {
  dirty_ = true;
  if (depth_ == 0) Commit();
}

void LocalStoragePreferenceStore::Commit() {
  dirty_ = false;
  const std::string json = prefjson::Write(values_);
  if (tp_storage_set(key_.c_str(), json.c_str())) {
    durable_ = true;
    return;
  }
  durable_ = false;
  if (!told_) {
    told_ = true;
    tp_console_log("preferences: browser storage is full or disabled; playing on without saving");
  }
}

}  // namespace tp
