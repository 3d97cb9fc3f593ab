// What must hold of the game after every frame, shared by the random-input test and the soak
// driver: the columns and their slots, the wallet and the counts, and the stored game against
// the game at rest. Each check returns a description of the first fault it finds, or empty.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/prefs.h"
#include "scene/GameScene.h"
#include "tests/watched_store.h"

namespace tp::testing {

// The columns, the shooter, the ball objects, the slots of balls at rest, and the counts.
std::string BrokenInvariant(Game& game);

// True when the play waits for the player and nothing of a shot or a strike is under way:
// then the store must hold the game as it stands.
bool AtRest(Game& game);

// The store's saved game (board, shooter ball, score) against the game as it stands.
std::string StoredGameDiffers(Game& game, const PreferenceStore& store);

// Both of the above that apply now: the frame's invariants, and the stored game at rest.
std::string BrokenAfterFrame(Game& game, const PreferenceStore& store);

// What a player sees of their game and expects to find again after a restart: the board,
// the ball at the shooter, the score, the wallet, the level with its bar, the records and
// the rewards earned and not yet collected. Read from the game's own numbers, not the texts.
struct Figures {
  std::string board;
  int shooter = -1;
  int score = 0;
  int coins = 0;
  int hammers = 0;
  int level = 0;  // the level reached
  int progress = 0;
  int bestScore = 0;
  int bestBall = 0;
  int rewardsDue = 0;
  bool operator==(const Figures&) const = default;
};
Figures FiguresOf(Game& game);
// The figures as the store holds them, as a restart would read them (a missing key reads as
// its default; the shooter as stored, -1 for none).
Figures StoredFigures(const PreferenceStore& store);
// One line naming every figure, for a failure's message.
std::string Describe(const Figures& f);
// The figures that differ, "coins 210 against 200, ...", or empty when none does.
std::string Differences(const Figures& got, const Figures& want);

// Every ball of the columns and the one at the shooter holds a value the game draws, 0 to 29.
std::string BrokenBallValues(Game& game);

// What a player would check of their own game from one line of play to the next (a frame, a
// settle, a reload of the app), from the figures and the line's call-log events:
// - the score rises by exactly the points its merges scored ("score:+N"), never falls within
//   a round, and a new round (DataManagerController::Round) starts it again from 0;
// - the level reached never falls, and across a reload never below the level of the last line
//   that ended with nothing held;
// - the coins and hammers change only by a listed price or reward, each paid once: 100 coins
//   for a hammer, 250 for three or for a continue (only under the loss panel), 10 coins for a
//   level's reward and 30 for one tripled by a video, each reward with the count of rewards
//   due falling by one; the rewards due rise only with the level reached; a hammer goes with
//   each strike and comes with each video paid for one;
// - while the save point holds nothing, the store holds every figure (Figures) as the game
//   has it: the board changes only within a held action or with a save of its own (a new
//   round, a continue), and the wallet, the level and the records go through as they change;
// - a reload finds every figure as the game had it just before, or as it stood at the last
//   line that ended with nothing held (an action under way when the app went is undone
//   whole). That line, not the last one at rest (AtRest): a player's next press often comes
//   before every tween of the last one has ended, so a rest can lie many actions back, while
//   the store holds the game whole whenever nothing is held (the check above).
class PlayerChecks {
 public:
  // After each line. line numbers it for the messages; restarted: the line ended the run and
  // started the game anew on the same store (the runner's reload); events: the call-log
  // events the line recorded. store is the durable store, behind the save point. Returns the
  // first fault, naming the figure, its values and the lines involved, or empty.
  std::string After(Game& game, const PreferenceStore& store,
                    const std::vector<std::string>& events, bool restarted, long line);

 private:
  std::string Changes(Game& game, const Figures& now, const std::vector<std::string>& events) const;
  std::string Reloaded(const Figures& now) const;

  std::optional<Figures> last_;  // the game at the end of the line before
  int lastRound_ = 0;
  bool lastLossPanel_ = false;
  bool lastStrikeRunning_ = false;
  bool lastSoundOn_ = false;
  long lastLine_ = 0;
  // The game at the last line that ended with nothing held, which the store then held whole.
  std::optional<Figures> committed_;
  long committedLine_ = 0;
};

// Wraps a store and checks the stored game right after every commit that wrote part of it
// (the outermost batch, or a single write outside any batch). The first fault is kept.
class CheckingStore final : public WatchedStore {
 public:
  // game() gives the game now playing on this store, or null while none is built.
  CheckingStore(PreferenceStore& inner, std::function<Game*()> game)
      : WatchedStore(inner), game_(std::move(game)) {}

  // The first fault seen at a commit, or empty; taking it clears it.
  std::string TakeFault();
  long commits() const { return commits_; }

 protected:
  void Wrote(std::string_view key) override;
  void Committed() override;

 private:
  std::function<Game*()> game_;
  bool savedGameWritten_ = false;
  long commits_ = 0;
  std::string fault_;
};

}  // namespace tp::testing
