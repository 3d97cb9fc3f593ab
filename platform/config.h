// The game's configuration values: the keys and names its outside clients start with.
// They come from a JSON file (config.json in the player's data folder on the desktop, beside
// the page in the browser) and from the environment, whose variables win over the file.
// None is built into the code. Each value is checked for its format; a value that is
// malformed is left out with one line naming it (never its content), and the values not
// given at all are named together in one line, so that the clients needing them stay
// unstarted while the game plays on.
// Dependencies: the standard library only.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/callback.h"

namespace tp {

enum class ConfigKey {
  AnalyticsKey,         // 32 lowercase hexadecimal characters
  AttributionKey,       // 22 letters and digits
  AttributionCallback,  // the name of the scene object that receives attribution callbacks
  AdAppKey,             // 8 lowercase hexadecimal characters
  StoreId,              // the application's store identifier
  ShareLink,            // an http or https address
  ScoreServer,          // the daily board's server: an http or https address, no query
};

struct ConfigValueInfo {
  ConfigKey key;
  std::string_view field;      // its name in config.json
  std::string_view env;        // its environment variable
  std::string_view what;       // its name in log lines
  std::string_view shortName;  // its name in the one line that lists the values not given
  bool (*valid)(std::string_view value);
};

// The seven values, in the order above.
std::span<const ConfigValueInfo> ConfigValues();
const ConfigValueInfo& ConfigValue(ConfigKey key);

class AppConfig {
 public:
  // The value if it was given and well formed.
  const std::optional<std::string>& Get(ConfigKey key) const;
  void Set(ConfigKey key, std::optional<std::string> value);
  // What was wrong, one line each: a file that could not be read as a JSON object, each
  // value that is malformed, and last one line listing every value not given at all (a
  // build or a machine without the services' keys is no fault of each). No line holds a value.
  std::vector<std::string> problems;
  // The values given neither in the file nor in the environment, in the order of ConfigKey.
  std::vector<ConfigKey> missing;

 private:
  std::optional<std::string> values_[7];
};

// The environment: a variable's value, or nothing when it is unset.
using EnvLookup = Callback<std::optional<std::string>(std::string_view name)>;
std::optional<std::string> ProcessEnvironment(std::string_view name);

// The values from the text of a config file (none: no file) and the environment. source
// names the file in the problem lines.
AppConfig ParseConfig(const std::optional<std::string>& fileText, const EnvLookup& env,
                      std::string_view source = "config.json");
// The same from the file at path; a file that does not exist is no file, and no problem.
AppConfig LoadConfig(const std::string& path, const EnvLookup& env);

}  // namespace tp
