#include "progress/DataManagerController.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdlib>

#include "platform/prefs.h"
#include "platform/ui.h"
#include "saves/SaveProgressController.h"
#include "services/AnalyticsController.h"
#include "services/SoundController.h"

namespace tp {

namespace {

// A sum that stays inside 32 bits: a score or a wallet at the top of the range stops there.
int SaturatingAdd(int a, int b) {
  const long long s = static_cast<long long>(a) + b;
  return s > INT_MAX ? INT_MAX : (s < INT_MIN ? INT_MIN : static_cast<int>(s));
}

// A level number as shown: below 1 it reads as 1, so no level divides by zero.
int ReadLevel(const ObjectRef& text) {
  const auto* t = text.Get<Text>();
  if (!t) return 1;
  long long v = 0;
  const std::string& s = t->text;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec == std::errc::result_out_of_range) return INT_MAX;
  if (ec != std::errc{} || end != s.data() + s.size() || v < 1) return 1;
  return v > INT_MAX ? INT_MAX : static_cast<int>(v);
}

}  // namespace

std::string DataManagerController::IntFormat(int val) {
  const bool negative = val < 0;
  // Through 64 bits so the lowest int has a magnitude too.
  std::string digits = std::to_string(std::llabs(static_cast<long long>(val)));
  std::string out;
  const size_t n = digits.size();
  for (size_t i = 0; i < n; ++i) {
    if (i > 0 && (n - i) % 3 == 0) out += ' ';
    out += digits[i];
  }
  return negative ? "-" + out : out;
}

void DataManagerController::SetText(const ObjectRef& text, const std::string& value) {
  if (auto* t = text.Get<Text>()) t->text = value;
}

void DataManagerController::Start() {
  analytics = ObjectRef(scene().Find("AnalyticsObject"));
  LoadLevelNumber();
  SetLevelProgress();
  LoadBestCount();
  LoadBestValue();
  LoadHummerCount();
  LoadCoinCount();
}

// --- Score and records -------------------------------------------------------------------

void DataManagerController::LoadBestCount() {
  auto* store = gameObject().GetComponent<SaveProgressController>();
  SetBestCount(store ? store->GetBestCount() : 0);
}

void DataManagerController::LoadBestValue() {
  auto* store = gameObject().GetComponent<SaveProgressController>();
  currentBestValue = store ? store->GetBestValue() : 0;
}

void DataManagerController::ShowBest(int val) {
  SetText(bestCount, val == 0 ? "-" : IntFormat(val));
}

void DataManagerController::SetDailyRound(bool daily) {
  ++round_;
  daily_ = daily;
  SetCount(0);
  if (!daily_) ShowBest(currentBestCount);
}

void DataManagerController::SetBestCount(int val) {
  currentBestCount = val;
  ShowBest(val);
  if (auto* store = gameObject().GetComponent<SaveProgressController>()) store->SaveBestCount(val);
}

void DataManagerController::SetCount(int val) {
  currentCount = val;
  SetText(resultCount, IntFormat(val));
  if (daily_) return;
  const long long span = static_cast<long long>(levelId_) * levelSize;
  currentLevelProgress = static_cast<int>(val % span);
  SetLevelProgress();
}

void DataManagerController::AddResultCount(int count) {
  const int from = currentCount;
  currentCount = SaturatingAdd(from, count);
  if (CallLog* log = scene().services.calls) log->Record("score:+" + std::to_string(count));
  scene().routines().Start(gameObject().Ref(), ChangeVal(from, currentCount, 0.5f));
  if (daily_) return;
  currentLevelProgress = SaturatingAdd(currentLevelProgress, count);
  SetLevelProgress();
}

void DataManagerController::RestoreLevelProgress(int points) {
  if (daily_) return;
  const long long span = static_cast<long long>(levelId_) * levelSize;
  if (points < 0 || points > span) return;
  currentLevelProgress = points;
  SetLevelProgress();
}

Routine DataManagerController::ChangeVal(int from, int to, float timer) {
  const int round = round_;
  float t = 0;
  while (true) {
    // A new round shows its own score from 0: what is left of the last round's count-up
    // must not write over it.
    if (t >= 1.f || round != round_) co_return;
    t += scene().time.deltaTime * (1.f / timer);
    const double v = static_cast<double>(from) + (static_cast<double>(to) - from) * Clamp01(t);
    SetText(resultCount, IntFormat(static_cast<int>(std::trunc(v))));
    co_await NextFrame{};
  }
}

void DataManagerController::ResetResultCount() {
  ++round_;
  if (!daily_ && currentCount > currentBestCount) SetBestCount(currentCount);
  SetCount(0);
}

void DataManagerController::UpdateMaxBestValue(int val) {
  if (daily_ || val <= currentBestValue) return;
  currentBestValue = val;
  if (auto* store = gameObject().GetComponent<SaveProgressController>()) store->SaveBestValue(val);
}

// --- Level progress ----------------------------------------------------------------------

void DataManagerController::LoadLevelNumber() {
  auto* store = gameObject().GetComponent<SaveProgressController>();
  levelId_ = std::max(store ? store->GetLevelNumber() : 1, 1);
  // The levels whose rewards are due have not been celebrated yet: the numbers shown are
  // those from before them, and each celebration moves them on again.
  rewardsDue_ = std::clamp(store ? store->GetLevelRewardsDue() : 0, 0, levelId_ - 1);
  ShowLevel(levelId_ - rewardsDue_);
}

void DataManagerController::ShowLevel(int level) {
  SetText(currentLevelText, std::to_string(level));
  SetText(nextLevelText, std::to_string(static_cast<long long>(level) + 1));
}

void DataManagerController::SaveLevelNumber(int levelId) {
  if (auto* store = gameObject().GetComponent<SaveProgressController>())
    store->SaveLevelNumber(levelId);
}

int DataManagerController::GetLevelId() const {
  return ReadLevel(currentLevelText);
}

float DataManagerController::BarFill() const {
  const auto* bar = progressBar.Get<Image>();
  return bar ? bar->fillAmount : 0.f;
}

void DataManagerController::SetLevelProgress() {
  // The points fill the level reached. The numbers shown may still be those of a level
  // completed a moment ago, whose celebration has not moved them on: measured against them,
  // the points of the same chain would complete that level a second time.
  const int L = levelId_;
  const long long span = static_cast<long long>(L) * levelSize;
  const float f = ShowBar();
  if (!(f > 1.f) || L == INT_MAX) return;
  currentLevelProgress = static_cast<int>(currentLevelProgress % span);
  levelId_ = L + 1;
  ++rewardsDue_;
  {
    // The level and the reward it earned are stored together.
    PrefBatch batch(scene().services.prefs);
    SaveLevelNumber(levelId_);
    if (auto* store = gameObject().GetComponent<SaveProgressController>())
      store->SaveLevelRewardsDue(rewardsDue_);
  }
  if (auto* a = analytics.Get<AnalyticsController>()) {
    a->SetUserCurrentLevel(levelId_);
    a->SendLevelComplete(L);
  }
  if (winAnimationStart) winAnimationStart();
}

void DataManagerController::SetDisplayLevelUpParam() {
  // The shown numbers catch up with the level reached, one celebration at a time.
  const int shown = ReadLevel(currentLevelText);
  ShowLevel(shown < levelId_ ? shown + 1 : levelId_);
  // The bar stood full since the level was completed: it now shows what was carried over,
  // unless another completed level still waits for its celebration.
  ShowBar();
}

float DataManagerController::ShowBar() {
  const long long span = static_cast<long long>(levelId_) * levelSize;
  const float f = static_cast<float>(currentLevelProgress) / static_cast<float>(span);
  // A completed level's bar stands full until its celebration shows what was carried over.
  const bool celebrationDue = ReadLevel(currentLevelText) < levelId_;
  if (auto* bar = progressBar.Get<Image>()) bar->fillAmount = celebrationDue ? 1.f : f;
  return f;
}

void DataManagerController::PayLevelReward(int coins) {
  PrefBatch batch(scene().services.prefs);
  if (rewardsDue_ > 0) --rewardsDue_;
  if (auto* store = gameObject().GetComponent<SaveProgressController>())
    store->SaveLevelRewardsDue(rewardsDue_);
  ByCoin(coins, false);
}

bool DataManagerController::GetTuttorStatus() {
  if (static_cast<long long>(currentCount) + currentBestCount != 0) return false;
  if (auto* a = analytics.Get<AnalyticsController>()) a->SetUserCurrentLevel(1);
  return true;
}

// --- Wallet ------------------------------------------------------------------------------

void DataManagerController::ShowCoins(int val) {
  SetText(coinCountText, IntFormat(val));
  SetText(coinCountText1, IntFormat(val));
}

void DataManagerController::TellWalletWatchers() {
  for (const auto& watcher : walletWatchers)
    if (watcher) watcher();
}

void DataManagerController::LoadCoinCount() {
  auto* store = gameObject().GetComponent<SaveProgressController>();
  currentCoinCount = store ? store->GetCoinCount() : 200;
  ShowCoins(currentCoinCount);
  TellWalletWatchers();
}

void DataManagerController::LoadHummerCount() {
  auto* store = gameObject().GetComponent<SaveProgressController>();
  currentHummerCount = store ? store->GetHummerCount() : 2;
  SetText(hummerCountText, std::to_string(currentHummerCount));
  SetText(hummerCountText1, std::to_string(currentHummerCount));
  SetHummerImage();
}

bool DataManagerController::SpendCoin(int val) {
  if (currentCoinCount < val) return false;
  if (auto* s = soundManager.Get<SoundController>()) s->BuyItemSoundPlay();
  currentCoinCount -= val;
  ShowCoins(currentCoinCount);
  if (auto* store = gameObject().GetComponent<SaveProgressController>())
    store->SaveCoinCount(currentCoinCount);
  TellWalletWatchers();
  return true;
}

void DataManagerController::ByCoin(int val, bool isSound) {
  const int from = currentCoinCount;
  currentCoinCount = SaturatingAdd(from, val);
  if (auto* store = gameObject().GetComponent<SaveProgressController>())
    store->SaveCoinCount(currentCoinCount);
  TellWalletWatchers();
  scene().routines().Start(gameObject().Ref(),
                           ChangeCoinsVal(from, currentCoinCount, 0.5f, isSound));
}

Routine DataManagerController::ChangeCoinsVal(int from, int to, float timer, bool isSound) {
  float t = 0;
  int k = 0;
  while (true) {
    if (t >= 1.f) co_return;
    t += scene().time.deltaTime * (1.f / timer);
    const double v = static_cast<double>(from) + (static_cast<double>(to) - from) * Clamp01(t);
    ShowCoins(static_cast<int>(std::trunc(v)));
    ++k;
    if (isSound && k % 10 == 0)
      if (auto* s = soundManager.Get<SoundController>()) s->ChangeCoinsValuePlay();
    co_await NextFrame{};
  }
}

void DataManagerController::AddHummerCount(int count) {
  currentHummerCount = SaturatingAdd(currentHummerCount, count);
  if (auto* store = gameObject().GetComponent<SaveProgressController>())
    store->SaveHummerCount(currentHummerCount);
  SetText(hummerCountText, std::to_string(currentHummerCount));
  SetText(hummerCountText1, std::to_string(currentHummerCount));
  SetHummerImage();
}

void DataManagerController::SetHummerImage() {
  GameObject* plus = hummerButtonPlus.Get();
  if (currentHummerCount != 0) {
    if (plus) plus->SetActive(false);
    return;
  }
  if (plus) plus->SetActive(true);
  SetText(hummerCountText, "");
}

void DataManagerController::ByX1Hummer(int) {
  // Coins and the hammers they bought are stored together, or neither is.
  PrefBatch batch(scene().services.prefs);
  if (SpendCoin(100)) AddHummerCount(1);
}

void DataManagerController::ByX3Hummer(int) {
  PrefBatch batch(scene().services.prefs);
  if (SpendCoin(250)) AddHummerCount(3);
}

bool DataManagerController::ByContinue(int count) {
  return SpendCoin(count);
}

}  // namespace tp
