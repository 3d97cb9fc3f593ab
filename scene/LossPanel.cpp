// The loss panel: the round's numbers, the round's replay link to copy, continue for coins
// or for a video, and a new game.
#include "board/BallController.h"
#include "board/UserController.h"
#include "effects/WinAnimationManager.h"
#include "menus/LooseMenuButtonGroupController.h"
#include "menus/PricedButton.h"
#include "menus/Share.h"
#include "platform/clip.h"
#include "platform/ui.h"
#include "progress/DataManagerController.h"
#include "scene/Clips.h"
#include "scene/SceneKit.h"
#include "scene/SceneParts.h"
#include "services/AdPlacements.h"

namespace tp {

using namespace scenekit;

namespace {

constexpr ShadeRow kLooseMenuShade{"LooseMenu", {0.02f, 0.01f, 0.08f, 0.72f}};
// The copy row's height, and with the gap under it what it adds: the panel is that much
// taller while the row shows, and closes up to its old shape where the round has no link.
constexpr float kCopyButtonH = 100.f;
constexpr float kCopyRow = kCopyButtonH + 30.f;
// What stands above the row keeps its place from the panel's top, what stands under it from
// its bottom.
constexpr float kAbove = kCopyRow / 2, kBelow = -kCopyRow / 2;

constexpr UiRow kGroup{"LooseMenuButtonGroup", kMiddle, {0, 40}, {880, 1180 + kCopyRow}};
constexpr LabelRow kTitle{{"LooseTitle", kMiddle, {0, 480 + kAbove}, {800, 100}},
                          "No more moves",
                          72,
                          Color::Rgb(0xffffff)};
constexpr RoundRow kShare{"LooseShareButton", kMiddle, {0, 285 + kAbove}, "ClickShare", 120, 74};
// The round's numbers: each a caption over its value.
constexpr StatRow kStats[] = {
    Stat("SCORE", "LooseScoreLabel", "LooseScore", {-200, 320 + kAbove}),
    Stat("BEST", "LooseBestScoreLabel", "LooseBestScore", {200, 320 + kAbove}),
    Stat("BALL", "LooseMaxBallLabel", "LooseMaxBall", {-200, 110 + kAbove}),
    Stat("BEST BALL", "LooseBestMaxBallLabel", "LooseBestMaxBall", {200, 110 + kAbove})};
constexpr LabelRow kNewBest{{"LooseNewBest", kMiddle, {-200, 182 + kAbove}, {420, 56}},
                            "New best!",
                            44,
                            Color::Rgb(0xff9ad5)};
constexpr UiRow kCopyRowRect{
    "CopyReplayLinkRow", kMiddle, {0, -55 + kAbove - kCopyButtonH / 2}, {640, kCopyButtonH}};
constexpr ButtonRow kContinue{"ContinueButton",     {0, -120 + kBelow}, {640, 130},
                              Color::Rgb(0x2fc65b), "Continue for 250", "ByContinue"};
constexpr UiRow kContinueCoin{"ContinueCoin", kMiddle, {262, 0}, {60, 60}};
constexpr ButtonRow kVideo{
    "VideoContinueButton", {0, -280 + kBelow},     {640, 130},
    Color::Rgb(0x2f8cff),  "Continue for a video", "ShowRewardedVideoGameOverButtonClicked"};
constexpr ButtonRow kGiveUp{"GiveUpButton",       {0, -440 + kBelow}, {640, 130},
                            Color::Rgb(0x8a84a8), "New game",         "LooseGame"};

}  // namespace

void BuildLossPanel(SceneParts& p) {
  Scene& s = p.s;
  const HudArt& hud_ = p.hud;
  GameObject& canvas = *p.canvas;
  const ObjectRef mainRef = p.main;
  const ObjectRef adsRef = p.ads;
  auto& board = *p.main.Get<UserController>();

  // The loss panel.
  GameObject& loose = Shade(s, &canvas, kLooseMenuShade);
  GameObject& group = PanelGroup(s, &loose, kGroup);
  auto& lg = group.AddComponent<LooseMenuButtonGroupController>();
  Wire(lg.looseMenuUI, loose);
  Wire(lg.looseMenuButtonGroup, group);
  Label(s, &group, kTitle);
  // Sharing the round's score, between the score and the best score.
  const ObjectRef shareRef = p.share;
  RoundButton(s, &group, kShare, hud_.iconShare, [shareRef] {
    if (auto* sh = shareRef.Get<Share>()) sh->ClickShare();
  });
  ObjectRef* const fields[] = {&lg._score, &lg._bestScore, &lg._maxBallValue,
                               &lg._bestMaxBallValue};
  for (size_t i = 0; i < std::size(kStats); ++i) {
    Label(s, &group, kStats[i].label);
    *fields[i] = Label(s, &group, kStats[i].value).Ref();
  }
  // Under the score, shown only when this round beat the best.
  GameObject& newBest = Label(s, &group, kNewBest);
  newBest.SetActive(false);
  Wire(lg._newBest, newBest);
  // The lost round's replay link, under the numbers: the row's top stands where the
  // continue's top would stand without it (-120 + 130 / 2), and a copy's answer takes the
  // button's place for a few seconds.
  lg.replayCode = [mainRef] {
    const auto* u = mainRef.Get<UserController>();
    return u ? u->ReplayCode() : std::string();
  };
  GameObject& copyRow = Ui(s, &group, kCopyRowRect);
  BuildCopyLinkRow(s, copyRow, "CopyReplayLink", Color::Rgb(0x6a4fe0));
  Wire(lg._copyLinkRow, copyRow);
  GameObject& cont = TextButton(s, &group, kContinue, [mainRef] {
    if (auto* u = mainRef.Get<UserController>()) u->ByContinue();
  });
  Picture(s, &cont, kContinueCoin, hud_.coin, /*raycastTarget=*/false);
  PricedButton::Attach(cont, UserController::kContinuePrice, p.dataManager);
  GameObject& videoContinue = TextButton(s, &group, kVideo, [adsRef] {
    if (auto* a = adsRef.Get<ShowRewardedVideoScript>())
      a->ShowRewardedVideoGameOverButtonClicked();
  });
  // The video placements pay into the board, the wallet and the celebration.
  if (auto* rewarded = adsRef.Get<ShowRewardedVideoScript>()) {
    rewarded->adButtonContinue = videoContinue.Ref();
    rewarded->rewards.roundAwaitsContinue = [mainRef] {
      const auto* u = mainRef.Get<UserController>();
      if (!u || !u->LossPanelShown() || u->isActiveBall || u->StrikeRunning()) return false;
      const BallController* ball = u->CurrentBall();
      return ball && u->GetLooseStatus(ball->_ballValue);
    };
    rewarded->rewards.continueRound = [mainRef] {
      if (auto* u = mainRef.Get<UserController>()) u->AdContinue();
    };
    rewarded->rewards.hammer = [dm = p.dataManager] {
      if (auto* d = dm.Get<DataManagerController>()) d->AddHummerCount(1);
    };
    rewarded->rewards.tripleReward = [win = p.winAnimation] {
      if (auto* w = win.Get<WinAnimationManager>()) w->X3Reward();
    };
  }
  GameObject& giveUp = TextButton(s, &group, kGiveUp, [mainRef] {
    if (auto* u = mainRef.Get<UserController>()) u->LooseGame();
  });
  // The video continue comes and goes with the videos; the new game moves up into its place.
  group.AddComponent<StackLayout>().items = {copyRow.Ref(), cont.Ref(), videoContinue.Ref(),
                                             giveUp.Ref()};
  group.GetComponent<StackLayout>()->Arrange();
  loose.SetActive(false);
  Wire(board.looseMenuUI, loose);
}

}  // namespace tp
