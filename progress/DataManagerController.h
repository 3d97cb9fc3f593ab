// The player's numbers and their displays: the score of the round with its count-up, the
// best score and the best ball, the level and its progress bar, and the wallet of coins and
// hammers. Starts before the board, which reads these at once.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/callback.h"
#include "platform/routine.h"
#include "platform/scene.h"

namespace tp {

class DataManagerController : public Component {
 public:
  ObjectRef resultCount;       // UI text: the score of the round
  ObjectRef bestCount;         // UI text: the best score
  ObjectRef currentLevelText;  // UI text: the current level, left of the bar
  ObjectRef nextLevelText;     // UI text: the next level, right of the bar
  ObjectRef hummerButtonPlus;  // shown in place of a hammer count of 0
  ObjectRef hummerCountText;
  ObjectRef hummerCountText1;
  ObjectRef coinCountText;
  ObjectRef coinCountText1;
  // The level-complete celebration, connected by the scene: progress knows nothing of it.
  Callback<void()> winAnimationStart;
  // Told whenever the coins held change (the priced buttons follow the wallet).
  std::vector<Callback<void()>> walletWatchers;
  ObjectRef soundManager;
  ObjectRef progressBar;  // UI image: its fill shows the level progress

  static constexpr int kLevelSize = 1000;

  // The board reads the records when it starts, so this starts first.
  int ExecutionOrder() const override { return -100; }
  void Start() override;

  // Score and records.
  void SetCount(int val);
  int GetCount() const { return currentCount; }
  int GetBestCount() const { return currentBestCount; }
  int GetBestValue() const { return currentBestValue; }
  void AddResultCount(int count);
  void ResetResultCount();
  void UpdateMaxBestValue(int val);
  void LoadBestCount();
  void LoadBestValue();

  // The daily round keeps its score and nothing else: no level progress, and none of the
  // endless round's records (best score, best ball). Switching starts the score at 0 (a
  // resumed round sets its own); a count-up of the round left stops without writing.
  void SetDailyRound(bool daily);
  bool DailyRound() const { return daily_; }
  // The number the top bar shows beside BEST: the endless best, or the day's in a daily round.
  void ShowBest(int val);

  // Level progress. Two levels: the one reached, which the points fill and the store keeps,
  // and the one shown, which stays behind it while a completed level waits for its
  // celebration to move the numbers on.
  int GetLevelId() const;  // the level shown
  int LevelReached() const { return levelId_; }
  // Moves both level numbers on by one and shows the progress carried into the new level.
  void SetDisplayLevelUpParam();
  bool GetTuttorStatus();
  int LevelProgress() const { return currentLevelProgress; }
  // The progress a saved round had, when it is one the level reached can hold (0 to the
  // level's size); anything else leaves the progress that the score gave.
  void RestoreLevelProgress(int points);
  float BarFill() const;
  // Levels completed whose reward is still to be collected, oldest first: each has its
  // celebration, at once or at the next start.
  int LevelRewardsDue() const { return rewardsDue_; }
  // The oldest due reward is collected: its coins and the count of rewards due are stored
  // together.
  void PayLevelReward(int coins);
  // Counted up at each new round of this run.
  int Round() const { return round_; }

  // Wallet.
  void LoadCoinCount();
  void LoadHummerCount();
  bool SpendCoin(int val);
  void ByCoin(int val, bool isSound);
  void AddHummerCount(int count);
  int GetHummerCount() const { return currentHummerCount; }
  int GetCoinCount() const { return currentCoinCount; }
  void ByX1Hummer(int count);
  void ByX3Hummer(int count);
  bool ByContinue(int count);

  // Digits in groups of three separated by one space: 1234567 -> "1 234 567".
  static std::string IntFormat(int val);

 private:
  void SetBestCount(int val);
  Routine ChangeVal(int from, int to, float timer);
  void LoadLevelNumber();
  void SaveLevelNumber(int levelId);
  void SetLevelProgress();
  Routine ChangeCoinsVal(int from, int to, float timer, bool isSound);
  void SetHummerImage();
  void ShowLevel(int level);
  // Fills the bar with the progress towards the level reached (full while a completed level
  // waits for its celebration) and returns that share, past 1 when the level is complete.
  float ShowBar();
  void ShowCoins(int val);
  void TellWalletWatchers();
  static void SetText(const ObjectRef& text, const std::string& value);

  int currentCount = 0;
  int currentBestCount = 0;
  int currentBestValue = 0;
  int currentHummerCount = 0;
  int currentCoinCount = 0;
  ObjectRef analytics;
  int levelSize = kLevelSize;
  int currentLevelProgress = 0;
  int levelId_ = 1;     // the level reached, as stored
  int rewardsDue_ = 0;  // as stored; the shown level is levelId_ - rewardsDue_ at start
  // Counted up at each new round: a count-up of an ended round stops without writing.
  int round_ = 0;
  bool daily_ = false;
};

}  // namespace tp
