// A game of the soak on its own store, with every check after every line it plays; shared by
// the random-input test, its replay and the restart test.
#pragma once

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "apps/sim/Script.h"
#include "platform/prefs.h"
#include "tests/invariants.h"

namespace tp::soak {

// A game on its own store, checked at every commit and after every line: the invariants of
// the board and of the stored game, and what a player would check from line to line.
struct Checked {
  explicit Checked(uint64_t seed)
      : store(memory, [this] { return runner.game(); }), runner(store, seed, out) {}
  // Runs the line, the number-th of the script, and returns the first fault it shows, or
  // empty; a line the runner refuses is a fault too, and refused tells it apart.
  std::string Play(const std::string& line, long number) {
    refused = false;
    events.clear();
    if (!runner.RunLine(line)) {
      refused = true;
      return "the runner refused the line: " + runner.Error();
    }
    Game* game = runner.game();
    if (!game) return {};
    events = game->calls().Take();
    if (std::string fault = store.TakeFault(); !fault.empty()) return fault;
    if (std::string broken = testing::BrokenAfterFrame(*game, memory); !broken.empty())
      return broken;
    const bool restarted = line.rfind("reload", 0) == 0;
    return player.After(*game, memory, events, restarted, number);
  }
  MemoryPreferenceStore memory;
  testing::CheckingStore store;
  std::ostringstream out;
  ScriptRunner runner;
  testing::PlayerChecks player;
  std::vector<std::string> events;  // the call-log events of the last line played
  bool refused = false;
};

}  // namespace tp::soak
