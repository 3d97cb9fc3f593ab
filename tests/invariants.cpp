// The game's invariants, checked after every frame by the random-input test and the soak.
#include "tests/invariants.h"

#include <cmath>
#include <set>
#include <utility>
#include <vector>

#include "board/BallController.h"
#include "board/UserController.h"
#include "progress/DataManagerController.h"

namespace tp::testing {
namespace {

std::string At(int i, int j) {
  return std::to_string(i) + "," + std::to_string(j);
}

bool IsSavedGameKey(std::string_view key) {
  return key == "currentLevelData" || key == "currentBallValue" || key == "count";
}

std::string BrokenCounts(const DataManagerController& d) {
  const std::pair<const char*, long long> counts[] = {
      {"coins", d.GetCoinCount()},     {"hammers", d.GetHummerCount()},
      {"score", d.GetCount()},         {"best score", d.GetBestCount()},
      {"best ball", d.GetBestValue()}, {"level progress", d.LevelProgress()},
  };
  for (const auto& [name, value] : counts)
    if (value < 0) return std::string(name) + " is negative: " + std::to_string(value);
  return {};
}

// Balls at rest: each stands at its own slot, knows its column and row, and no two share one.
std::string BrokenRestingSlots(Game& game, const UserController& b) {
  for (int i = 0; i < UserController::kColumns; ++i) {
    if (b.balls[i].size() > 6) return "a column of seven at rest";
    for (int j = 0; j < static_cast<int>(b.balls[i].size()); ++j) {
      const BallController* ball = b.Ball(i, j);
      if (ball->_xIndex != i || ball->_yIndex != j)
        return "ball at " + At(i, j) + " records " + At(ball->_xIndex, ball->_yIndex);
      const Vec3 p = ball->gameObject().Position();
      if (std::fabs(p.x - b.ballPos[i][j].x) > 1e-3f || std::fabs(p.y - b.ballPos[i][j].y) > 1e-3f)
        return "ball at " + At(i, j) + " rests off its slot";
    }
  }
  // Every ball object but the one waiting at the shooter, whether the columns hold it or not.
  std::set<std::pair<int, int>> recorded;
  std::vector<Vec3> positions;
  std::string fault;
  const GameObject* shooter = b.currentBall.Get();
  game.scene().ForEachObject([&](GameObject& o) {
    const auto* ball = o.GetComponent<BallController>();
    if (!ball || !fault.empty() || &o == shooter) return;
    if (!recorded.insert({ball->_xIndex, ball->_yIndex}).second)
      fault = "two balls at rest record the slot " + At(ball->_xIndex, ball->_yIndex);
    const Vec3 p = o.Position();
    for (const Vec3& q : positions)
      if (fault.empty() && std::fabs(p.x - q.x) < 1e-3f && std::fabs(p.y - q.y) < 1e-3f)
        fault = "two balls at rest stand at one place (" + At(ball->_xIndex, ball->_yIndex) + ")";
    positions.push_back(p);
  });
  return fault;
}

}  // namespace

std::string BrokenInvariant(Game& game) {
  UserController& b = *game.board();
  size_t onBoard = 0;
  std::set<const GameObject*> inColumns;
  for (int i = 0; i < UserController::kColumns; ++i) {
    const auto& column = b.balls[i];
    if (column.size() > 7) return "column " + std::to_string(i) + " holds more than seven balls";
    for (size_t j = 0; j < column.size(); ++j) {
      if (!column[j])
        return "column " + std::to_string(i) + " has a gap at row " + std::to_string(j);
      if (column[j] == b.currentBall && b.isActiveBall == false)
        return "the waiting shooter ball is also in a column";
      if (!inColumns.insert(column[j].Get()).second)
        return "one ball stands in two slots of the columns (" + At(i, static_cast<int>(j)) + ")";
    }
    onBoard += column.size();
  }
  // During a chain the shot ball may already have merged away; a waiting board has a ball.
  if (!b.isActiveBall && !b.currentBall) return "no ball at the shooter";
  if (!b.isActivePowerUp && b.StrikeRunning()) return "a strike runs outside hammer mode";
  // Every ball object belongs to the board: nothing is leaked or orphaned.
  size_t objects = 0;
  game.scene().ForEachObject(
      [&](GameObject& o) { objects += o.GetComponent<BallController>() != nullptr; });
  const bool shooterInColumn = inColumns.count(b.currentBall.Get()) > 0;
  const size_t expected = onBoard + (b.currentBall && !shooterInColumn ? 1 : 0);
  if (objects != expected)
    return std::to_string(objects) + " ball objects but the board owns " + std::to_string(expected);

  if (const DataManagerController* d = game.data())
    if (std::string broken = BrokenCounts(*d); !broken.empty()) return broken;

  if (game.Settled() && !b.isActiveBall) return BrokenRestingSlots(game, b);
  return {};
}

bool AtRest(Game& game) {
  const UserController* b = game.board();
  return b && game.Settled() && !b->isActiveBall && !b->StrikeRunning();
}

std::string StoredGameDiffers(Game& game, const PreferenceStore& store) {
  const UserController* b = game.board();
  const DataManagerController* d = game.data();
  if (!b || !d) return {};
  const std::string board = b->BoardText();
  const std::string stored = store.GetString("currentLevelData", "(none)");
  if (stored != board) return "the stored board " + stored + " is not the board " + board;
  const BallController* shooter = b->CurrentBall();
  const int ball = shooter ? shooter->_ballValue : -1;
  const int storedBall = store.GetInt("currentBallValue", -2);
  if (storedBall != ball)
    return "the stored shooter ball " + std::to_string(storedBall) + " is not the shooter ball " +
           std::to_string(ball);
  const int storedScore = store.GetInt("count", -1);
  if (storedScore != d->GetCount())
    return "the stored score " + std::to_string(storedScore) + " is not the score " +
           std::to_string(d->GetCount());
  return {};
}

std::string BrokenAfterFrame(Game& game, const PreferenceStore& store) {
  if (std::string broken = BrokenInvariant(game); !broken.empty()) return broken;
  if (AtRest(game))
    if (std::string differs = StoredGameDiffers(game, store); !differs.empty())
      return "at rest, " + differs;
  return {};
}

Figures FiguresOf(Game& game) {
  Figures f;
  if (const UserController* b = game.board()) {
    f.board = b->BoardText();
    const BallController* shooter = b->CurrentBall();
    f.shooter = shooter ? shooter->_ballValue : -1;
  }
  if (const DataManagerController* d = game.data()) {
    f.score = d->GetCount();
    f.coins = d->GetCoinCount();
    f.hammers = d->GetHummerCount();
    f.level = d->LevelReached();
    f.progress = d->LevelProgress();
    f.bestScore = d->GetBestCount();
    f.bestBall = d->GetBestValue();
    f.rewardsDue = d->LevelRewardsDue();
  }
  return f;
}

Figures StoredFigures(const PreferenceStore& store) {
  Figures f;
  f.board = store.GetString("currentLevelData", "");
  f.shooter = store.GetInt("currentBallValue", -1);
  f.score = store.GetInt("count", 0);
  f.coins = store.GetInt("CoinCount", 200);
  f.hammers = store.GetInt("HummerCount", 2);
  f.level = store.GetInt("levelId", 1);
  f.progress = store.GetInt("levelProgress", -1);
  f.bestScore = store.GetInt("bestCount", 0);
  f.bestBall = store.GetInt("bestValue", 0);
  f.rewardsDue = store.GetInt("levelRewardsDue", 0);
  return f;
}

namespace {

std::vector<std::pair<const char*, std::string>> Fields(const Figures& f) {
  auto n = [](int v) { return std::to_string(v); };
  return {{"board", f.board},           {"shooter", n(f.shooter)},
          {"score", n(f.score)},        {"coins", n(f.coins)},
          {"hammers", n(f.hammers)},    {"level", n(f.level)},
          {"progress", n(f.progress)},  {"best score", n(f.bestScore)},
          {"best ball", n(f.bestBall)}, {"rewards due", n(f.rewardsDue)}};
}

}  // namespace

std::string Describe(const Figures& f) {
  std::string out;
  for (const auto& [name, value] : Fields(f))
    out += (out.empty() ? "" : ", ") + std::string(name) + " " + value;
  return out;
}

std::string Differences(const Figures& got, const Figures& want) {
  const auto g = Fields(got), w = Fields(want);
  std::string out;
  for (size_t i = 0; i < g.size(); ++i)
    if (g[i].second != w[i].second)
      out += (out.empty() ? "" : ", ") + std::string(g[i].first) + " " + g[i].second + " against " +
             w[i].second;
  return out;
}

void CheckingStore::SetInt(std::string_view k, int32_t v) {
  inner_.SetInt(k, v);
  Wrote(k);
}

void CheckingStore::SetString(std::string_view k, std::string_view v) {
  inner_.SetString(k, v);
  Wrote(k);
}

void CheckingStore::BeginBatch() {
  ++depth_;
  inner_.BeginBatch();
}

void CheckingStore::EndBatch() {
  --depth_;
  inner_.EndBatch();
  if (depth_ == 0) Committed();
}

void CheckingStore::Wrote(std::string_view key) {
  savedGameWritten_ |= IsSavedGameKey(key);
  if (depth_ == 0) Committed();
}

void CheckingStore::Committed() {
  ++commits_;
  if (!savedGameWritten_) return;
  savedGameWritten_ = false;
  Game* game = game_ ? game_() : nullptr;
  if (!game || !fault_.empty()) return;
  if (std::string differs = StoredGameDiffers(*game, inner_); !differs.empty())
    fault_ = "right after a save, " + differs;
}

std::string CheckingStore::TakeFault() {
  return std::exchange(fault_, {});
}

}  // namespace tp::testing
