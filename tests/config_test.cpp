// The configuration values: each one's format, the file and the environment (which wins),
// files that are missing, broken or of the wrong shape, and problem lines that name a value
// but never hold one.
#include "platform/config.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace tp {
namespace {

using Env = std::map<std::string, std::string>;

// The map is copied into the closure, so the lookup stays valid after the argument is gone; calls
// such as Lookup({}) pass a temporary. An unset name gives nullopt while a name set to "" gives an
// empty string, and the cases below need that difference.
EnvLookup Lookup(const Env& env) {
  return [env](std::string_view name) -> std::optional<std::string> {
    auto it = env.find(std::string(name));
    if (it == env.end()) return std::nullopt;
    return it->second;
  };
}

// Well-formed values of every key, made up for the tests.
const std::map<ConfigKey, std::string> kGood = {
    {ConfigKey::AnalyticsKey, "0123456789abcdef0123456789abcdef"},
    {ConfigKey::AttributionKey, "Ab3dEf6hIj9lMn2pQr5tUv"},
    {ConfigKey::AttributionCallback, "AppsFlyerObject_1"},
    {ConfigKey::AdAppKey, "0a1b2c3d"},
    {ConfigKey::StoreId, "com.example.tumbleplink"},
    {ConfigKey::ShareLink, "https://example.com/tumbleplink?ref=share"},
    {ConfigKey::ScoreServer, "https://scores.example.com:8443/"},
};

// Builds one flat object from the field names in the config table. Values go in unescaped, so they
// must hold no quote, backslash or control character; cases that need those write their JSON by
// hand.
std::string Json(const std::map<ConfigKey, std::string>& values) {
  std::string out = "{";
  for (const auto& [key, value] : values) {
    // Before the first member the text is just "{", of length 1, so the comma starts with the
    // second member and none trails after the last.
    if (out.size() > 1) out += ",";
    out += "\n  \"" + std::string(ConfigValue(key).field) + "\": \"" + value + "\"";
  }
  return out + "\n}";
}

// Matches on the table's descriptive text for the key, not on its JSON field or variable name, so
// a reworded problem line must keep that text.
bool Names(const std::string& line, ConfigKey key) {
  return line.find(ConfigValue(key).what) != std::string::npos;
}

// Each case is judged twice: by the key's own check, then through ParseConfig with the other six
// values good. That way one bad value must cost exactly itself, with one problem line and no
// effect on its neighbours.
TEST(Config, EachValueIsCheckedForItsFormat) {
  struct Case {
    ConfigKey key;
    std::string value;
    bool good;
  } cases[] = {
      {ConfigKey::AnalyticsKey, "0123456789abcdef0123456789abcdef", true},
      {ConfigKey::AnalyticsKey, "0123456789ABCDEF0123456789ABCDEF", false},
      {ConfigKey::AnalyticsKey, "0123456789abcdef0123456789abcde", false},
      {ConfigKey::AnalyticsKey, "0123456789abcdef0123456789abcdef0", false},
      {ConfigKey::AnalyticsKey, "0123456789abcdeg0123456789abcdef", false},
      {ConfigKey::AttributionKey, "Ab3dEf6hIj9lMn2pQr5tUv", true},
      {ConfigKey::AttributionKey, "0000000000000000000000", true},
      {ConfigKey::AttributionKey, "Ab3dEf6hIj9lMn2pQr5tU", false},
      {ConfigKey::AttributionKey, "Ab3dEf6hIj9lMn2pQr5tUvW", false},
      {ConfigKey::AttributionKey, "Ab3dEf6hIj9lMn2pQr5t-v", false},
      {ConfigKey::AttributionKey, "Ab3dEf6hIj9lMn2pQr5t v", false},
      {ConfigKey::AttributionCallback, "AppsFlyerObject_1", true},
      {ConfigKey::AttributionCallback, "", false},
      {ConfigKey::AttributionCallback, "Attribution Object", false},
      {ConfigKey::AttributionCallback, std::string(65, 'a'), false},
      {ConfigKey::AdAppKey, "0a1b2c3d", true},
      {ConfigKey::AdAppKey, "0A1B2C3D", false},
      {ConfigKey::AdAppKey, "0a1b2c3", false},
      {ConfigKey::AdAppKey, "0a1b2c3d4", false},
      {ConfigKey::AdAppKey, "0a1b2c3z", false},
      {ConfigKey::StoreId, "com.example.tumbleplink", true},
      {ConfigKey::StoreId, "1234567890", true},
      {ConfigKey::StoreId, "com.example game", false},
      {ConfigKey::StoreId, ".com.example", false},
      {ConfigKey::StoreId, "com/example", false},
      {ConfigKey::ShareLink, "https://example.com/game", true},
      {ConfigKey::ShareLink, "http://example.com", true},
      {ConfigKey::ShareLink, "https://", false},
      {ConfigKey::ShareLink, "ftp://example.com", false},
      {ConfigKey::ShareLink, "example.com", false},
      {ConfigKey::ShareLink, "https://example.com/a game", false},
      {ConfigKey::ShareLink, "https://example.com/\x01", false},
      {ConfigKey::ScoreServer, "http://127.0.0.1:8770", true},
      {ConfigKey::ScoreServer, "https://scores.example.com/base/", true},
      {ConfigKey::ScoreServer, "https://scores.example.com/?x=1", false},
      {ConfigKey::ScoreServer, "https://scores.example.com/#top", false},
      {ConfigKey::ScoreServer, "ftp://scores.example.com", false},
      {ConfigKey::ScoreServer, "scores.example.com", false},
      {ConfigKey::ShareLink, "javascript:alert(1)", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(ConfigValue(c.key).field) + " = \"" + c.value + "\"");
    EXPECT_EQ(ConfigValue(c.key).valid(c.value), c.good);
    // Through the environment, as a whole configuration would be read.
    Env env;
    // Fill in the good values first and overwrite the case's own afterwards. In the other order
    // the good value would replace the one under test.
    for (const auto& [key, value] : kGood) env[std::string(ConfigValue(key).env)] = value;
    env[std::string(ConfigValue(c.key).env)] = c.value;
    const AppConfig config = ParseConfig(std::nullopt, Lookup(env));
    // A bad value that is empty takes neither branch. As a variable, empty text counts as not
    // given rather than malformed, so the key would be reported as missing and the checks for a
    // malformed line would not fit.
    if (c.good) {
      EXPECT_EQ(config.Get(c.key), c.value);
      EXPECT_TRUE(config.problems.empty());
    } else if (!c.value.empty()) {
      EXPECT_FALSE(config.Get(c.key));
      // With the other six values present there is no line about missing ones, so the one line
      // must be the malformed value's. The assert also guards the indexing that follows.
      ASSERT_EQ(config.problems.size(), 1u);
      EXPECT_TRUE(Names(config.problems[0], c.key)) << config.problems[0];
      EXPECT_NE(config.problems[0].find("malformed"), std::string::npos);
      // Searching for an empty text succeeds at position 0, so this check depends on the non-empty
      // condition of its branch.
      EXPECT_EQ(config.problems[0].find(c.value), std::string::npos) << "a value was logged";
    }
    for (const auto& [key, value] : kGood) {
      if (key != c.key) {
        EXPECT_EQ(config.Get(key), value) << "the others are untouched";
      }
    }
  }
}

// Each case splits the seven keys three ways: those with an expected value, those named as
// malformed, and the rest, which the loop works out as missing. The problem lines are then counted
// and read against that split.
TEST(Config, FilesAndTheEnvironment) {
  const std::string good = Json(kGood);
  struct Case {
    const char* name;
    std::optional<std::string> file;
    Env env;
    // ParseConfig has to return exactly these, whether they came from the file or from the
    // environment.
    std::map<ConfigKey, std::string> expected;  // every other value is absent
    // A key listed here has no value and is also kept out of the missing list, so it is reported
    // once.
    std::vector<ConfigKey> malformed;           // named by a malformed line
    // True when the text as a whole is not one JSON object. Nothing is then taken from the file,
    // not even a member that reads well before the break. A wrong type inside a sound object is a
    // malformed value instead.
    bool fileProblem;
  } cases[] = {
      {"a whole good file", good, {}, kGood, {}, false},
      {"no file and no environment", std::nullopt, {}, {}, {}, false},
      {"the environment alone",
       std::nullopt,
       {{"TUMBLEPLINK_AD_APP_KEY", "ffff0000"}, {"TUMBLEPLINK_STORE_ID", "com.a.b"}},
       {{ConfigKey::AdAppKey, "ffff0000"}, {ConfigKey::StoreId, "com.a.b"}},
       {},
       false},
      {"the environment wins over the file",
       good,
       {{"TUMBLEPLINK_AD_APP_KEY", "ffff0000"}},
       [] {
         auto m = kGood;
         m[ConfigKey::AdAppKey] = "ffff0000";
         return m;
       }(),
       {},
       false},
      {"a malformed variable wins over a good file too",
       good,
       {{"TUMBLEPLINK_AD_APP_KEY", "FFFF0000"}},
       [] {
         auto m = kGood;
         // The upper-case FFFF0000 is refused, and the file's good value does not step in for it,
         // so the key ends up with no value at all.
         m.erase(ConfigKey::AdAppKey);
         return m;
       }(),
       {ConfigKey::AdAppKey},
       false},
      {"an empty variable leaves the file's value",
       good,
       {{"TUMBLEPLINK_AD_APP_KEY", ""}},
       kGood,
       {},
       false},
      {"not JSON", std::string("{\"adAppKey\": \"0a1b2c3d\""), {}, {}, {}, true},
      {"trailing text", good + " x", {}, {}, {}, true},
      {"an array at the top", std::string("[\"0a1b2c3d\"]"), {}, {}, {}, true},
      {"an empty file", std::string(""), {}, {}, {}, true},
      {"a broken file leaves the environment",
       std::string("{{"),
       {{"TUMBLEPLINK_SHARE_LINK", "https://example.com"}},
       {{ConfigKey::ShareLink, "https://example.com"}},
       {},
       true},
      {"wrong types",
       std::string("{\"adAppKey\": 12345678, \"storeId\": [\"com.a.b\"], \"shareLink\": null, "
                   "\"analyticsKey\": {\"k\": \"0123456789abcdef0123456789abcdef\"}, "
                   "\"attributionKey\": true}"),
       {},
       {},
       {ConfigKey::AdAppKey, ConfigKey::StoreId, ConfigKey::ShareLink, ConfigKey::AnalyticsKey,
        ConfigKey::AttributionKey},
       false},
      {"escapes, other members and nesting are read",
       std::string("{\"comment\": {\"a\": [1, 2.5e3, -0, true, null]}, "
                   "\"shareLink\": \"https:\\/\\/example.com\\u002fx\", "
                   "\"attributionCallback\": \"Obj\\u0065ct\"}"),
       {},
       {{ConfigKey::ShareLink, "https://example.com/x"},
        {ConfigKey::AttributionCallback, "Object"}},
       {},
       false},
      {"a repeated member: the last holds",
       std::string("{\"adAppKey\": \"00000000\", \"adAppKey\": \"11111111\"}"),
       {},
       {{ConfigKey::AdAppKey, "11111111"}},
       {},
       false},
      {"a control character inside a text",
       std::string("{\"storeId\": \"com.a\tb\"}"),
       {},
       {},
       {},
       true},
      {"deep nesting", std::string(100000, '[') + std::string(100000, ']'), {}, {}, {}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const AppConfig config = ParseConfig(c.file, Lookup(c.env), "config.json");
    for (const ConfigValueInfo& info : ConfigValues()) {
      auto it = c.expected.find(info.key);
      if (it == c.expected.end()) {
        EXPECT_FALSE(config.Get(info.key)) << info.field;
      } else {
        EXPECT_EQ(config.Get(info.key), it->second) << info.field;
      }
    }
    // One line for each malformed value, naming it; one for a file that is no object; and
    // one, the last, naming together every value not given at all.
    std::vector<ConfigKey> missing;
    // Collected in the table's order, since the comparison with config.missing is of vectors and a
    // different order would fail.
    for (const ConfigValueInfo& info : ConfigValues())
      if (!c.expected.count(info.key) &&
          std::find(c.malformed.begin(), c.malformed.end(), info.key) == c.malformed.end())
        missing.push_back(info.key);
    EXPECT_EQ(config.missing, missing);
    // The missing keys share one line however many they are. For "wrong types" that is 5 malformed
    // + 0 for the file + 1 for the callback and score server together = 6; for "a broken file
    // leaves the environment" it is 0 + 1 + 1 = 2.
    const size_t expectedLines = c.malformed.size() + (c.fileProblem ? 1 : 0) + !missing.empty();
    ASSERT_EQ(config.problems.size(), expectedLines) << ::testing::PrintToString(config.problems);
    for (ConfigKey key : c.malformed) {
      // Both the key's text and the word must be in the same line, so a line about the file or the
      // missing values cannot stand in for it.
      const auto named =
          std::count_if(config.problems.begin(), config.problems.end(), [&](const std::string& l) {
            return Names(l, key) && l.find("malformed") != std::string::npos;
          });
      EXPECT_EQ(named, 1) << ConfigValue(key).field;
    }
    if (!missing.empty()) {
      // The count asserted above is at least 1 when something is missing, so there is a last line
      // to take.
      const std::string& last = config.problems.back();
      EXPECT_TRUE(last.starts_with("config: no ")) << last;
      EXPECT_NE(last.find("stay"), std::string::npos) << last;
      for (const ConfigValueInfo& info : ConfigValues()) {
        const bool isMissing = std::find(missing.begin(), missing.end(), info.key) != missing.end();
        // Checked both ways: a missing value's short name must appear, and that of a given or
        // malformed one must not. This needs short names that are not part of one another or of
        // the line's fixed words.
        EXPECT_EQ(last.find(info.shortName) != std::string::npos, isMissing)
            << info.field << ": " << last;
      }
    }
    // Several broken files hold a good value, such as 0a1b2c3d in the cut-off object and in the
    // array, so a parse error that quoted the text around it would fail here.
    for (const std::string& line : config.problems)
      for (const auto& [key, value] : kGood) EXPECT_EQ(line.find(value), std::string::npos);
  }
}

// Takes one path through three states: no file, a good file, and one that is not JSON. The steps
// share the path, so their order matters.
TEST(Config, TheFileIsReadFromItsPathAndAMissingOneIsNoProblem) {
  // The process id keeps test processes that run at the same time from writing each other's file.
  const std::string path =
      ::testing::TempDir() + "/tp_config_test_" + std::to_string(::getpid()) + ".json";
  // A file left behind by an earlier run with the same process id would spoil the first load,
  // which has to find nothing.
  std::remove(path.c_str());
  AppConfig none = LoadConfig(path, Lookup({}));
  EXPECT_EQ(none.missing.size(), ConfigValues().size());
  ASSERT_EQ(none.problems.size(), 1u) << "no file is no fault: one line for the seven values";
  EXPECT_EQ(none.problems[0],
            "config: no analytics key, attribution key, attribution callback, ad key, store id, "
            "share link, score server (" +
                path + " or TUMBLEPLINK_* variables): those services stay off");
  {
    // The inner block closes the stream, which flushes it; without that the load below could read
    // an empty or partial file.
    std::ofstream out(path);
    out << Json(kGood);
  }
  // StoreId is in both places, so getting "123" shows that the environment also wins when the file
  // comes from disk.
  const AppConfig read = LoadConfig(path, Lookup({{"TUMBLEPLINK_STORE_ID", "123"}}));
  EXPECT_TRUE(read.problems.empty());
  EXPECT_EQ(read.Get(ConfigKey::AdAppKey), kGood.at(ConfigKey::AdAppKey));
  EXPECT_EQ(read.Get(ConfigKey::StoreId), "123");
  {
    // Opening the stream again truncates the file, so nothing of the good JSON is left ahead of
    // this text.
    std::ofstream out(path);
    out << "adSalQdl=9y8q3y4v\n";
  }
  const AppConfig broken = LoadConfig(path, Lookup({}));
  ASSERT_FALSE(broken.problems.empty());
  // The line about the file comes first, ahead of the one about missing values, and the path tells
  // the user which file to mend.
  EXPECT_NE(broken.problems[0].find(path), std::string::npos) << "names the file";
  EXPECT_FALSE(broken.Get(ConfigKey::AdAppKey));
  std::remove(path.c_str());
}

}  // namespace
}  // namespace tp
