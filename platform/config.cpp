// Reading and checking the configuration values. The file is a JSON object whose members
// named below are texts; other members are ignored. The reader (platform/json.h) takes JSON
// as written by hand or by tools (whitespace, escapes, nesting) and refuses anything else
// whole.
#include "platform/config.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>

#include "platform/json.h"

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

// The score server's root: an http or https address with no query or fragment, since the
// client adds the API's paths to it.
bool ScoreServerValid(std::string_view v) {
  return ShareLinkValid(v) && v.find_first_of("?#") == std::string_view::npos;
}

constexpr ConfigValueInfo kValues[] = {
    {ConfigKey::AnalyticsKey, "analyticsKey", "TUMBLEPLINK_ANALYTICS_KEY", "the analytics key",
     "analytics key", AnalyticsKeyValid},
    {ConfigKey::AttributionKey, "attributionKey", "TUMBLEPLINK_ATTRIBUTION_KEY",
     "the attribution key", "attribution key", AttributionKeyValid},
    {ConfigKey::AttributionCallback, "attributionCallback", "TUMBLEPLINK_ATTRIBUTION_CALLBACK",
     "the attribution callback object's name", "attribution callback", ObjectNameValid},
    {ConfigKey::AdAppKey, "adAppKey", "TUMBLEPLINK_AD_APP_KEY", "the ad application key", "ad key",
     AdAppKeyValid},
    {ConfigKey::StoreId, "storeId", "TUMBLEPLINK_STORE_ID", "the store identifier", "store id",
     StoreIdValid},
    {ConfigKey::ShareLink, "shareLink", "TUMBLEPLINK_SHARE_LINK", "the share link", "share link",
     ShareLinkValid},
    {ConfigKey::ScoreServer, "scoreServer", "TUMBLEPLINK_SCORE_SERVER", "the score server's address",
     "score server", ScoreServerValid},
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

AppConfig ParseConfig(const std::optional<std::string>& fileText, const EnvLookup& env,
                      std::string_view source) {
  AppConfig config;
  // A repeated member: the last one holds.
  std::map<std::string, json::Value> file;
  if (fileText) {
    if (auto members = json::ParseObject(*fileText)) {
      for (json::Member& m : *members) file[m.name] = std::move(m.value);
    } else {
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
      isText = it->second.IsText();
      from = std::string(source) + " " + std::string(info.field);
      value = it->second.text;
    }
    if (isText && info.valid(value)) {
      config.Set(info.key, std::move(value));
    } else if (given) {
      config.problems.push_back("config: " + std::string(info.what) + " (" + from +
                                ") is malformed; its client is not started");
    } else {
      config.missing.push_back(info.key);
    }
  }
  if (!config.missing.empty()) {
    std::string line = "config: no ";
    for (size_t i = 0; i < config.missing.size(); ++i)
      line += std::string(i ? ", " : "") + std::string(ConfigValue(config.missing[i]).shortName);
    line += " (" + std::string(source) + " or TUMBLEPLINK_* variables): " +
            (config.missing.size() == 1 ? "that service stays off" : "those services stay off");
    config.problems.push_back(std::move(line));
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
