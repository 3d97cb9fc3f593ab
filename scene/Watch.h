// Watching a round: a replay code's round played move by move on a game of its own (its own
// store in memory), at the game's speed, with a bar at the bottom (play and pause, one step,
// double speed, "Replay: N of M") and an end panel with the round's score and "Play this
// board". The watch never leaves by itself: "Play this board" asks to leave (LeaveAsked), and
// the app makes the player's game after the frame.
#pragma once

#include <cstddef>
#include <limits>

#include "board/Replay.h"
#include "platform/callback.h"
#include "platform/render.h"
#include "platform/scene.h"

namespace tp {

struct SceneParts;

class WatchController : public Component {
 public:
  // The wait after the board comes to rest before the next action, in game seconds, so that
  // a watcher can follow each one.
  static constexpr double kBeat = 0.45;
  static constexpr float kFastScale = 2.f;

  replay::Round round;
  ObjectRef board;     // the UserController
  ObjectRef progress;  // the "Replay: N of M" text
  ObjectRef playIcon;  // the play-and-pause button's icon
  ObjectRef fastButton;
  ObjectRef endPanel, endGroup, endScore;
  ObjectRef dataManager;
  SpriteId playSprite = kNoSprite, pauseSprite = kNoSprite;
  // The game waits only for the player (Game::Settled): the watch acts only then.
  Callback<bool()> settled;

  void Update() override;
  double SecondsUntilChange() const override;

  // Actions made so far, and in all.
  size_t Index() const { return index_; }
  size_t Total() const { return round.actions.size(); }
  bool Playing() const { return playing_; }
  bool Fast() const { return fast_; }
  // Every action made and the end panel up.
  bool Ended() const { return ended_; }
  bool LeaveAsked() const { return leave_; }

  // The bar's buttons and the end panel's.
  void PlayPause();
  // The next action alone, while paused (once the board is at rest).
  void Step();
  void ToggleFast();
  void PlayThisBoard();

 private:
  void Act();
  void End();
  void Show();

  bool opened_ = false;
  bool playing_ = true;
  bool fast_ = false;
  bool stepAsked_ = false;
  bool ended_ = false;
  bool leave_ = false;
  size_t index_ = 0;
  double restSince_ = -1;  // game time the board came to rest, or -1 while it moves
};

// Builds the watch's bar and end panel and hides what a watch does not use (the hammer, the
// round buttons, the coins, the level bar, the best score).
void BuildWatch(SceneParts& p, const replay::Round& round);

}  // namespace tp
