// The runner's script language: one command a line, '#' starts a comment. The runner plays
// the real scene on the headless backend and prints the game's state as one line of JSON.
// See the README for the commands and the state keys; both are a public interface.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "backends/headless/Headless.h"
#include "platform/prefs.h"
#include "scene/GameScene.h"

namespace tp {

class ScriptRunner {
 public:
  // The store outlives the runner's games (a reload plays on the same store).
  ScriptRunner(PreferenceStore& prefs, uint64_t seed, std::ostream& out);
  ~ScriptRunner();

  // Runs one line. On a bad line returns false and Error() tells what is wrong.
  bool RunLine(std::string_view line);
  // Runs a whole script; returns the exit status (0, or 2 on a bad line, reported on err).
  int Run(std::istream& in, std::ostream& err);
  const std::string& Error() const { return error_; }

  Game* game() { return game_.get(); }
  HeadlessBackend* backend() { return backend_.get(); }
  // The state line, and what a `state` command prints.
  std::string StateJson();
  // Steps frames until the game waits only for the player; false after 120 s of game time.
  bool Settle();
  void StepSeconds(double seconds);

 private:
  bool Fail(std::string message);
  bool NeedStarted();
  bool Frame();
  bool Tap(Vec2 world);

  PreferenceStore& prefs_;
  uint64_t seed_;
  std::ostream& out_;
  std::unique_ptr<Game> game_;
  std::unique_ptr<HeadlessBackend> backend_;
  std::vector<int> queuedRandom_;
  Vec2 lastPointer_{};
  uint64_t reloads_ = 0;
  std::string error_;
};

}  // namespace tp
