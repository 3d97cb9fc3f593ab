// The top bar: the coins, the score with the best score and the share button, and the level
// bar between the current and the next level number.
#include "menus/Share.h"
#include "platform/ui.h"
#include "scene/SceneKit.h"
#include "scene/SceneParts.h"

namespace tp {

using namespace scenekit;

namespace {

constexpr Vec2 kTopLeft{0.f, 1.f}, kTop{0.5f, 1.f}, kTopRight{1.f, 1.f};
constexpr UiRow kCanvas{"Canvas", kMiddle, {0, 0}, {1080, 1920}};
constexpr UiRow kBarArea{"TopBarArea", kTop, {0, -120}, {1080, 240}};
constexpr UiRow kBar{"TopBar", kMiddle, {0, 0}, {1080, 240}};
constexpr UiRow kCoinIcon{"CoinIcon", kTopLeft, {70, -62}, {72, 72}};
constexpr LabelRow kCoins{
    {"CoinCount", kTopLeft, {230, -62}, {220, 70}}, "0", 52, Color::Rgb(0xffe27a), TextAlign::Left};
constexpr LabelRow kScore{
    {"ResultCount", kTop, {0, -66}, {520, 110}}, "0", 92, Color::Rgb(0xffffff)};
constexpr LabelRow kBestLabel{
    {"BestLabel", kTopRight, {-140, -44}, {220, 44}}, "BEST", 34, Color::Rgb(0xffd66b)};
constexpr LabelRow kBest{
    {"BestCount", kTopRight, {-150, -92}, {290, 56}}, "-", 42, Color::Rgb(0xffffff)};
constexpr UiRow kTrack{"LevelBarTrack", kTop, {0, -178}, {700, 40}};
constexpr UiRow kFill{"LevelProgressBar", kTop, {0, -178}, {700, 40}};
constexpr UiRow kCurrentBadge{"CurrentLevelBadge", kTop, {-395, -178}, {96, 96}};
constexpr LabelRow kCurrentLevel{
    {"CurrentLevel", kTop, {-395, -178}, {96, 60}}, "1", 44, Color::Rgb(0xffffff)};
constexpr UiRow kNextBadge{"NextLevelBadge", kTop, {395, -178}, {96, 96}};
constexpr LabelRow kNextLevel{
    {"NextLevel", kTop, {395, -178}, {96, 60}}, "2", 44, Color::Rgb(0xffffff)};
constexpr RoundRow kShare{"ShareButton", kTopRight, {-46, -178}, "ClickShare", 84, 56};
constexpr LabelRow kDailyTag{
    {"DailyTag", kTopLeft, {150, -44}, {260, 44}}, "DAILY", 34, Color::Rgb(0xff8a3d)};
constexpr LabelRow kDailyTagDate{
    {"DailyTagDate", kTopLeft, {150, -92}, {260, 56}}, "", 38, Color::Rgb(0xffffff)};

}  // namespace

void BuildTopBar(SceneParts& p) {
  Scene& s = p.s;
  const Art& art_ = p.art;
  const HudArt& hud_ = p.hud;
  // The canvas: the 1080 x 1920 reference rect, laid out on the play view whatever the
  // screen's shape.
  GameObject& canvas = Ui(s, nullptr, kCanvas);
  canvas.GetComponent<RectTransform>()->frame = RectTransform::Frame::Play;
  // The bar's strip, the play view's width at the top of the safe area: on a screen taller
  // than 9:16 it stands above the play view, at the top edge (under the notch, its backing
  // runs on to the screen's edges).
  GameObject& bar = Ui(s, &canvas, kBarArea);
  bar.GetComponent<RectTransform>()->frame = RectTransform::Frame::Safe;
  GameObject& topBar = Picture(s, &bar, kBar, art_.barBack);
  topBar.GetComponent<RectTransform>()->bleed =
      RectTransform::kBleedTop | RectTransform::kBleedLeft | RectTransform::kBleedRight;
  // The coins, top left.
  GameObject& coinIcon = Picture(s, &bar, kCoinIcon, hud_.coin);
  GameObject& coins = Label(s, &bar, kCoins);
  // The score, centre, with the best score under it.
  GameObject& score = Label(s, &bar, kScore);
  Label(s, &bar, kBestLabel);
  GameObject& best = Label(s, &bar, kBest);
  // The level bar: the current level at its left end, the next at its right.
  GameObject& track = Picture(s, &bar, kTrack, hud_.barTrack);
  GameObject& fill = Picture(s, &bar, kFill, hud_.barFill, /*raycastTarget=*/false);
  fill.GetComponent<Image>()->fillAmount = 0;
  GameObject& currentBadge = Picture(s, &bar, kCurrentBadge, hud_.levelBadge);
  GameObject& currentLevel = Label(s, &bar, kCurrentLevel);
  GameObject& nextBadge = Picture(s, &bar, kNextBadge, hud_.levelBadge);
  GameObject& nextLevel = Label(s, &bar, kNextLevel);

  // Sharing the score: at the right end of the level bar, where no number grows into it.
  GameObject& shareObject = s.CreateObject("Share");
  auto& share = shareObject.AddComponent<Share>();
  Wire(share.score, score);
  const ObjectRef shareRef = shareObject.Ref();
  RoundButton(s, &bar, kShare, hud_.iconShare, [shareRef] {
    if (auto* sh = shareRef.Get<Share>()) sh->ClickShare();
  });

  // In a daily round, which has no coins, the coins' place names the round and its date.
  GameObject& dailyTag = Label(s, &bar, kDailyTag);
  dailyTag.SetActive(false);
  GameObject& dailyTagDate = Label(s, &bar, kDailyTagDate);
  dailyTagDate.SetActive(false);
  Wire(p.dailyTag, dailyTag);
  Wire(p.dailyTagDate, dailyTagDate);
  p.endlessOnly = {coinIcon.Ref(),     coins.Ref(),        track.Ref(),     fill.Ref(),
                   currentBadge.Ref(), currentLevel.Ref(), nextBadge.Ref(), nextLevel.Ref()};
  p.canvas = &canvas;
  Wire(p.share, shareRef);
  Wire(p.coinIcon, coinIcon);
  Wire(p.coins, coins);
  Wire(p.score, score);
  Wire(p.best, best);
  Wire(p.levelBar, fill);
  Wire(p.currentLevel, currentLevel);
  Wire(p.nextLevel, nextLevel);
}

}  // namespace tp
