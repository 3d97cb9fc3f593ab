// tumbleplink-sim: plays the game's scene on the headless backend from a script.
//   tumbleplink-sim [--seed N] [--script FILE] [--prefs PATH] [--config PATH] < script
//   tumbleplink-sim --replay CODE
// --score-server URL: the games send their daily rounds to the score server at URL (the
// desktop's client, on a worker thread); `score wait` waits for its answers.
// --link-base URL: the address replay links start from where no share link is configured,
// as the page's own address is in the page.
// --replay CODE: plays a replay code's round to its end on a store in memory and prints the
// final state line; a code that is refused prints "replay: what is wrong" (status 2).
// --config PATH: the configuration values from a file of config.json's kind (the
// environment is not read, so that a run is the same everywhere).
// Exit status: 0 when the script ran to its end, 2 on a bad line or bad arguments.
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "apps/sim/Script.h"
#include "backends/desktop/CurlScoreClient.h"
#include "backends/store/SqlitePreferenceStore.h"
#include "platform/config.h"
#include "platform/score.h"
#include "platform/prefs.h"

int main(int argc, char** argv) {
  uint64_t seed = 1;
  std::string scriptPath;
  std::string prefsPath;
  std::string configPath;
  std::optional<std::string> replayCode;
  std::string linkBase;
  std::optional<std::string> scoreServer;
  for (int i = 1; i < argc; ++i) {
    const std::string_view a = argv[i];
    auto value = [&]() -> const char* {
      if (i + 1 >= argc) {
        std::cerr << "tumbleplink-sim: " << a << " needs a value\n";
        std::exit(2);
      }
      return argv[++i];
    };
    if (a == "--seed") {
      char* end = nullptr;
      const char* v = value();
      seed = std::strtoull(v, &end, 10);
      if (!*v || *end) {
        std::cerr << "tumbleplink-sim: --seed takes a non-negative integer\n";
        return 2;
      }
    } else if (a == "--script") {
      scriptPath = value();
    } else if (a == "--prefs") {
      prefsPath = value();
    } else if (a == "--config") {
      configPath = value();
    } else if (a == "--link-base") {
      linkBase = value();
    } else if (a == "--score-server") {
      scoreServer = value();
    } else if (a == "--replay") {
      replayCode = value();
    } else if (a == "--help" || a == "-h") {
      std::cout
          << "usage: tumbleplink-sim [--seed N] [--script FILE] [--prefs PATH] [--config PATH]\n"
             "                       [--link-base URL] [--score-server URL]\n"
             "       tumbleplink-sim --replay CODE\n"
             "Reads a script from FILE or standard input; see the README.\n";
      return 0;
    } else {
      std::cerr << "tumbleplink-sim: unknown argument " << a << '\n';
      return 2;
    }
  }
  if (replayCode) {
    // Watching touches no store: the round plays on one in memory.
    tp::MemoryPreferenceStore store;
    tp::ScriptRunner runner(store, seed, std::cout);
    if (!runner.RunLine("start") || !runner.PlayReplay(*replayCode) || !runner.RunLine("state")) {
      std::cerr << runner.Error() << '\n';
      return 2;
    }
    return 0;
  }
  // In memory by default; --prefs plays on the desktop game's durable store at PATH.
  std::unique_ptr<tp::PreferenceStore> prefs;
  if (prefsPath.empty()) {
    prefs = std::make_unique<tp::MemoryPreferenceStore>();
  } else {
    std::string log;
    prefs = tp::SqlitePreferenceStore::Open(prefsPath, &log);
    if (!log.empty()) std::cerr << log << '\n';
  }
  tp::AppConfig config;
  if (!configPath.empty()) {
    config = tp::LoadConfig(configPath, {});
    for (const std::string& line : config.problems) std::cerr << line << '\n';
  }
  tp::ScriptRunner runner(*prefs, seed, std::cout);
  runner.UseLog([](const std::string& line) { std::cerr << line << '\n'; });
  if (!configPath.empty()) runner.UseConfig(&config);
  runner.UseLinkBase(linkBase);
  // --score-server URL: the games send to a real server (the desktop's client) in place of
  // the scripted one.
  std::unique_ptr<tp::CurlScoreClient> scoreClient;
  if (scoreServer) {
    const auto base = tp::ScoreServerBase(*scoreServer);
    if (!base) {
      std::cerr << "tumbleplink-sim: --score-server takes an http or https address\n";
      return 2;
    }
    scoreClient = std::make_unique<tp::CurlScoreClient>(*base);
    runner.UseScoreClient(scoreClient.get());
  }
  if (!scriptPath.empty()) {
    std::ifstream in(scriptPath);
    if (!in) {
      std::cerr << "tumbleplink-sim: cannot read " << scriptPath << '\n';
      return 2;
    }
    return runner.Run(in, std::cerr);
  }
  return runner.Run(std::cin, std::cerr);
}
