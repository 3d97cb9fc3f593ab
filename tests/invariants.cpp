// The game's invariants, checked after every frame by the random-input test and the soak.
#include "tests/invariants.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <set>
#include <utility>
#include <vector>

#include "board/BallController.h"
#include "board/UserController.h"
#include "platform/prefs.h"
#include "progress/DataManagerController.h"
#include "services/SoundController.h"

namespace tp::testing {
namespace {

std::string At(int i, int j) {
  return std::to_string(i) + "," + std::to_string(j);
}

bool IsSavedGameKey(std::string_view key) {
  for (const RoundKeys& k : {kEndlessRoundKeys, kDailyRoundKeys})
    if (key == k.board || key == k.ball || key == k.count) return true;
  return false;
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
  // The round in play is stored under its own keys: the endless round's or the daily one's.
  const RoundKeys& keys = b->DailyDay() ? kDailyRoundKeys : kEndlessRoundKeys;
  const std::string board = b->BoardText();
  const std::string stored = store.GetString(keys.board, "(none)");
  if (stored != board) return "the stored board " + stored + " is not the board " + board;
  const BallController* shooter = b->CurrentBall();
  const int ball = shooter ? shooter->_ballValue : -1;
  const int storedBall = store.GetInt(keys.ball, -2);
  if (storedBall != ball)
    return "the stored shooter ball " + std::to_string(storedBall) + " is not the shooter ball " +
           std::to_string(ball);
  const int storedScore = store.GetInt(keys.count, -1);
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

std::string BrokenBallValues(Game& game) {
  // The balls the game draws: 0 (the 2) to 29; a merge stops at the last.
  constexpr int kLastValue = 29;
  const UserController* b = game.board();
  if (!b) return {};
  const auto broken = [](int v) { return v < 0 || v > kLastValue; };
  for (int i = 0; i < UserController::kColumns; ++i)
    for (int j = 0; j < static_cast<int>(b->balls[i].size()); ++j)
      if (const BallController* ball = b->Ball(i, j); ball && broken(ball->_ballValue))
        return "the ball at " + At(i, j) + " holds the value " + std::to_string(ball->_ballValue);
  if (const BallController* shooter = b->CurrentBall(); shooter && broken(shooter->_ballValue))
    return "the shooter ball holds the value " + std::to_string(shooter->_ballValue);
  return {};
}

namespace {

// What one line's call-log events say the player did and got.
struct LineEvents {
  std::vector<int> points;  // each merge's "score:+N", in order
  long long pointsSum = 0;
  int strikes = 0;
  int purchases = 0;
  int hammerVideos = 0;
  int tripleVideos = 0;
  std::string shown;  // the events above, for a message

  // heard: the sound was on all through the line. The sound events are the record of what
  // plays, so with the sound off a strike and a purchase leave none; then a strike is told by
  // the board (began tells that one began in the line), and a purchase may have happened
  // unheard, one a line at most (a line is one press).
  bool purchasesUnheard = false;

  LineEvents(const std::vector<std::string>& events, bool heard, bool began) {
    if (!heard) {
      strikes = began ? 1 : 0;
      purchasesUnheard = true;
    }
    for (const std::string& e : events) {
      bool listed = true;
      if (e.rfind("score:+", 0) == 0) {
        const int n = std::atoi(e.c_str() + 7);
        points.push_back(n);
        pointsSum += n;
      } else if (e == "sound:HummerCrashSoundPlay") {
        if (heard) ++strikes;
      } else if (e == "sound:BuyItemSoundPlay") {
        // Every price the coins pay sounds it (DataManagerController::SpendCoin).
        if (heard) ++purchases;
      } else if (e == "ads:reward:Powerup_Hammer") {
        ++hammerVideos;
      } else if (e == "ads:reward:X3_Reward") {
        ++tripleVideos;
      } else {
        listed = false;
      }
      if (listed) shown += (shown.empty() ? "" : " ") + e;
    }
    if (shown.empty()) shown = "none";
  }
};

// A price the coins pay and what it buys.
struct Price {
  int coins;
  int hammers;
  bool isContinue;
};
constexpr Price kPrices[] = {{100, 1, false}, {250, 3, false}, {250, 0, true}};
constexpr int kReward = 10;
constexpr int kTripledReward = 30;

bool SoundOn(Game& game) {
  const GameObject* o = game.scene().Find("SoundManager");
  const auto* sound = o ? o->GetComponent<SoundController>() : nullptr;
  return sound && sound->SoundParam();
}

std::string Arrow(long long from, long long to) {
  return std::to_string(from) + " to " + std::to_string(to);
}

}  // namespace

std::string PlayerChecks::Changes(Game& game, const Figures& now,
                                  const std::vector<std::string>& events) const {
  const Figures& was = *last_;
  const DataManagerController& d = *game.data();
  const bool began = game.board()->StrikeRunning() && !lastStrikeRunning_;
  const LineEvents ev(events, lastSoundOn_ && SoundOn(game), began);

  if (d.Round() == lastRound_) {
    if (now.score < was.score)
      return "the score fell within a round, from " + Arrow(was.score, now.score);
    // The game's sums stop at the top of 32 bits.
    const long long want = std::min<long long>(was.score + ev.pointsSum, INT_MAX);
    if (now.score != want)
      return "the score went from " + Arrow(was.score, now.score) +
             ", but the line's merges scored " + std::to_string(ev.pointsSum) +
             " (events: " + ev.shown + ")";
  } else {
    // A new round began in the line and its score started from 0: only the merges after it
    // count, the last ones of the line.
    bool explained = now.score == 0;
    long long tail = 0;
    for (auto p = ev.points.rbegin(); p != ev.points.rend() && !explained; ++p)
      explained = now.score == (tail += *p);
    if (!explained)
      return "a new round began (round " + Arrow(lastRound_, d.Round()) + ") and its score is " +
             std::to_string(now.score) +
             ", which is not 0 plus the line's last merges (events: " + ev.shown + ")";
  }

  if (now.level < was.level) return "the level reached fell from " + Arrow(was.level, now.level);

  const int gained = now.level - was.level;
  const int collected = gained - (now.rewardsDue - was.rewardsDue);
  const std::string levels = "the level reached " + Arrow(was.level, now.level) + ", rewards due " +
                             Arrow(was.rewardsDue, now.rewardsDue);
  if (collected < 0) return "rewards due rose by more than the levels reached: " + levels;
  if (ev.purchases > 4) return std::to_string(ev.purchases) + " purchases in one line";
  const bool lossPanel = lastLossPanel_ || game.board()->LossPanelShown();
  const long long dc = static_cast<long long>(now.coins) - was.coins;
  const long long dh = static_cast<long long>(now.hammers) - was.hammers;
  // Every way the line's purchases can be priced, with every share of the rewards tripled.
  int ways = 1;
  for (int k = 0; k < ev.purchases; ++k) ways *= static_cast<int>(std::size(kPrices));
  if (ev.purchasesUnheard) ways = 1 + static_cast<int>(std::size(kPrices));  // none, or one
  for (int w = 0; w < ways; ++w) {
    long long coins = 0, hammers = ev.hammerVideos - ev.strikes;
    int continues = 0;
    const int bought = ev.purchasesUnheard ? (w > 0 ? 1 : 0) : ev.purchases;
    for (int k = 0, code = ev.purchasesUnheard ? w - 1 : w; k < bought; ++k, code /= 3) {
      const Price& p = kPrices[code % 3];
      coins -= p.coins;
      hammers += p.hammers;
      continues += p.isContinue;
    }
    // A continue is sold once, under the loss panel.
    if (continues > 1 || (continues == 1 && !lossPanel)) continue;
    for (int tripled = 0; tripled <= std::min(collected, ev.tripleVideos); ++tripled) {
      const long long paid = coins + static_cast<long long>(kReward) * (collected - tripled) +
                             static_cast<long long>(kTripledReward) * tripled;
      if (paid == dc && hammers == dh) return {};
    }
  }
  // The two ways a reward goes wrong, named for what the player sees.
  const bool rewardSized = dc == kReward || dc == kTripledReward;
  if (collected == 0 && rewardSized && ev.purchases == 0 && dh == ev.hammerVideos - ev.strikes)
    return "a level's reward of " + std::to_string(dc) + " coins was paid (coins " +
           Arrow(was.coins, now.coins) + "), but no reward due was collected: " + levels;
  if (collected > 0 && dc == 0 && ev.purchases == 0)
    return std::to_string(collected) + " rewards due were collected, but no coins paid: " + levels;
  return "coins " + Arrow(was.coins, now.coins) + " and hammers " +
         Arrow(was.hammers, now.hammers) + ": no listed price or reward gives them (" +
         (ev.purchasesUnheard ? std::string("the sound off, purchases unheard")
                              : std::to_string(ev.purchases) + " purchases") +
         ", " + std::to_string(ev.strikes) + " strikes, " + std::to_string(ev.hammerVideos) +
         " hammer videos, " + std::to_string(ev.tripleVideos) + " tripled-reward videos, " +
         std::to_string(collected) + " rewards collected: " + levels +
         (lossPanel ? "; the loss panel was up" : "") + "; events: " + ev.shown + ")";
}

std::string PlayerChecks::Reloaded(const Figures& now) const {
  // An action under way when the app went is undone whole, so the level reached may fall back
  // to the one the game had when it last held nothing back; never below it.
  if (committed_ && now.level < committed_->level)
    return "the reload fell back to the level " + std::to_string(now.level) + " below the level " +
           std::to_string(committed_->level) + " of line " + std::to_string(committedLine_) +
           ", the last with nothing held";
  if (now == *last_ || (committed_ && now == *committed_)) return {};
  std::string out = "the reload found " + Describe(now) +
                    "; against the game just before it (line " + std::to_string(lastLine_) +
                    "): " + Differences(now, *last_);
  if (committed_)
    out += "; against the game at the last line with nothing held (line " +
           std::to_string(committedLine_) + "): " + Differences(now, *committed_);
  else
    out += "; no line before it ended with nothing held";
  return out;
}

std::string PlayerChecks::After(Game& game, const PreferenceStore& store,
                                const std::vector<std::string>& events, bool restarted, long line) {
  const Figures now = FiguresOf(game);
  std::string fault = BrokenBallValues(game);
  if (fault.empty() && last_) fault = restarted ? Reloaded(now) : Changes(game, now, events);
  const SavePoint* save = game.scene().services.savePoint;
  const bool holding = save && save->Holding();
  if (fault.empty() && !holding) {
    // Nothing held: what the store has is what a restart now would find.
    const Figures stored = StoredFigures(store);
    if (const std::string differs = Differences(stored, now); !differs.empty())
      fault = std::string(AtRest(game) ? "at rest" : "with nothing held") +
              ", the store differs from the game (stored against the game): " + differs;
  }
  last_ = now;
  lastRound_ = game.data() ? game.data()->Round() : 0;
  lastLossPanel_ = game.board() && game.board()->LossPanelShown();
  lastStrikeRunning_ = game.board() && game.board()->StrikeRunning();
  lastSoundOn_ = SoundOn(game);
  lastLine_ = line;
  if (!holding) {
    committed_ = now;
    committedLine_ = line;
  }
  return fault;
}

void CheckingStore::Wrote(std::string_view key) {
  savedGameWritten_ |= IsSavedGameKey(key);
}

void CheckingStore::Committed() {
  ++commits_;
  if (!savedGameWritten_) return;
  savedGameWritten_ = false;
  Game* game = game_ ? game_() : nullptr;
  if (!game || !fault_.empty()) return;
  if (std::string differs = StoredGameDiffers(*game, inner()); !differs.empty())
    fault_ = "right after a save, " + differs;
}

std::string CheckingStore::TakeFault() {
  return std::exchange(fault_, {});
}

}  // namespace tp::testing
