// What must hold of the game after every frame, shared by the random-input test and the soak
// driver: the columns and their slots, the wallet and the counts, and the stored game against
// the game at rest. Each check returns a description of the first fault it finds, or empty.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "platform/prefs.h"
#include "scene/GameScene.h"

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

// Wraps a store and checks the stored game right after every commit that wrote part of it
// (the outermost batch, or a single write outside any batch). The first fault is kept.
class CheckingStore final : public PreferenceStore {
 public:
  // game() gives the game now playing on this store, or null while none is built.
  CheckingStore(PreferenceStore& inner, std::function<Game*()> game)
      : inner_(inner), game_(std::move(game)) {}

  bool HasKey(std::string_view k) const override { return inner_.HasKey(k); }
  int32_t GetInt(std::string_view k, int32_t f) const override { return inner_.GetInt(k, f); }
  std::string GetString(std::string_view k, std::string_view f) const override {
    return inner_.GetString(k, f);
  }
  void SetInt(std::string_view k, int32_t v) override;
  void SetString(std::string_view k, std::string_view v) override;
  void Save() override { inner_.Save(); }
  std::vector<std::pair<std::string, PrefValue>> All() const override { return inner_.All(); }
  void BeginBatch() override;
  void EndBatch() override;

  // The first fault seen at a commit, or empty; taking it clears it.
  std::string TakeFault();
  long commits() const { return commits_; }

 private:
  void Wrote(std::string_view key);
  void Committed();

  PreferenceStore& inner_;
  std::function<Game*()> game_;
  int depth_ = 0;
  bool savedGameWritten_ = false;
  long commits_ = 0;
  std::string fault_;
};

}  // namespace tp::testing
