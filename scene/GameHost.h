// The one who keeps the player's game: makes it with the outside services it is given, opens
// a replay code's watch in its place, and after a frame ends a game that asked to go for
// another (a watch of "Today's best", or "Play this board" in a watch). The desktop, the
// runner and the browser page all make their games here, so that they make them alike; each
// plays the frames its own way (the host steps one only inside a switch, through the owner's
// step).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "board/Replay.h"
#include "platform/callback.h"
#include "platform/wallclock.h"
#include "scene/GameScene.h"

namespace tp {

class AnalyticsClient;
class AttributionClient;
class AppConfig;
class Clipboard;
class NotifyScheduler;
class PreferenceStore;
class ScoreClient;
class ShareSheet;
class TextInput;
class VideoAdClient;

// What the player's games are given of the outside world; each client outlives them. Null:
// none (a game without a share sheet, a score server...).
struct HostServices {
  VideoAdClient* ads = nullptr;
  ShareSheet* share = nullptr;
  Clipboard* clipboard = nullptr;
  TextInput* textInput = nullptr;
  std::string linkBase;  // where replay links start where no share link is configured
  NotifyScheduler* notify = nullptr;
  WallClock clock;  // the wall clock of the game's day
  AnalyticsClient* analytics = nullptr;
  AttributionClient* attribution = nullptr;
  const AppConfig* config = nullptr;
  ScoreClient* scores = nullptr;
};

class GameHost {
 public:
  // The store outlives the host's games; the watches play on stores of their own.
  GameHost(PreferenceStore& prefs, uint64_t seed) : prefs_(prefs), seed_(seed) {}
  ~GameHost();

  Game* game() const { return game_.get(); }
  uint64_t seed() const { return seed_; }

  // Asked each time a player's game is made: what it is given.
  void UseServices(Callback<HostServices()> services) { services_ = std::move(services); }
  // Told of each game made (not started yet) and of each game before it goes: the runner's
  // headless backend attaches to the one and lets go of the other.
  void OnMade(Callback<void(Game&)> made) { made_ = std::move(made); }
  void OnEnding(Callback<void()> ending) { ending_ = std::move(ending); }
  // One frame of the game as the owner plays it; false when the owner stops (an error).
  // A switch plays the new game's first frames through it.
  void UseStep(Callback<bool()> step) { step_ = std::move(step); }
  // The debug log (a damaged code's message; a watch's game's lines); none: nothing.
  void UseLog(Callback<void(const std::string&)> log) { log_ = std::move(log); }
  // The wall clock whose date tells whether a daily code is today's at "Play this board".
  void UseDateClock(Callback<double()> now) { dateClock_ = std::move(now); }
  // The back key's name as the game's texts give it ("Esc" on a keyboard, "back" on a phone).
  void UseBackKeyName(std::string_view name) { backKeyName_ = name; }

  // Ends the game there is (none after it).
  void End();
  // Makes the player's own game on the store, with the services, not started.
  Game& NewGame(uint64_t seed);
  // Makes the watch of a round: no share sheet, analytics, attribution, reminder or video
  // client. Not started.
  Game& NewWatch(const replay::Round& round);

  // How Open made the first game.
  enum class Opened { Watch, Player, Damaged };
  // Makes the first game, not started: the watch of a replay code's round when one is given
  // and the strict reader takes it (the code reaches nothing but the reader), else the
  // player's game. A refused code's message goes to the log and its game opens on the main
  // menu with "This replay link is damaged" (Damaged).
  Opened Open(const std::optional<std::string>& code);

  // After a frame: a watch whose "Play this board" was pressed ends and the player's own game
  // comes on its board (started, a frame played, the board laid, a frame played); a player's
  // game that asked for a watch of "Today's best" ends and the watch comes (started, a frame
  // played; a code the reader refuses is forgotten, to the log, and the menu stays). True
  // when the game changed.
  bool SwitchIfAsked();

 private:
  PreferenceStore& prefs_;
  uint64_t seed_;
  Callback<HostServices()> services_;
  Callback<void(Game&)> made_;
  Callback<void()> ending_;
  Callback<bool()> step_;
  Callback<void(const std::string&)> log_;
  Callback<double()> dateClock_;
  std::string backKeyName_ = "Esc";
  std::unique_ptr<Game> game_;
};

}  // namespace tp
