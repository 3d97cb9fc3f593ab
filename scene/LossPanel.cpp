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

// The copy row's height, and with the gap under it what it adds: the panel is that much
// taller while the row shows, and closes up to its old shape where the round has no link.
constexpr float kCopyButtonH = 100.f;
constexpr float kCopyRow = kCopyButtonH + 30.f;
// What stands above the row keeps its place from the panel's top, what stands under it from
// its bottom.
constexpr float kAbove = kCopyRow / 2, kBelow = -kCopyRow / 2;

}  // namespace

void BuildLossPanel(SceneParts& p) {
  Scene& s = p.s;
  const Art& art_ = p.art;
  const HudArt& hud_ = p.hud;
  GameObject& canvas = *p.canvas;
  const ObjectRef mainRef = p.main;
  const ObjectRef adsRef = p.ads;
  auto& board = *p.main.Get<UserController>();

  // The loss panel.
  GameObject& loose = Shade(s, "LooseMenu", &canvas, {0.02f, 0.01f, 0.08f, 0.72f});
  GameObject& group =
      Ui(s, "LooseMenuButtonGroup", &loose, {0.5f, 0.5f}, {0, 40}, {880, 1180 + kCopyRow});
  auto& groupImage = group.AddComponent<Image>();
  groupImage.sprite = art_.panel;
  groupImage.color = Color::Rgb(0x3a2a8c);
  group.AddComponent<Animation>().clips = MenuClips();
  auto& lg = group.AddComponent<LooseMenuButtonGroupController>();
  lg.looseMenuUI = loose.Ref();
  lg.looseMenuButtonGroup = group.Ref();
  Label(Ui(s, "LooseTitle", &group, {0.5f, 0.5f}, {0, 480 + kAbove}, {800, 100}), "No more moves",
        72, Color::Rgb(0xffffff));
  // Sharing the round's score, between the score and the best score.
  const ObjectRef shareRef = p.share;
  GameObject& share = RoundButton(s, "LooseShareButton", &group, {0.5f, 0.5f}, {0, 285 + kAbove},
                                  art_.buttonRound, hud_.iconShare, "ClickShare", [shareRef] {
                                    if (auto* sh = shareRef.Get<Share>()) sh->ClickShare();
                                  });
  share.GetComponent<RectTransform>()->sizeDelta = {120, 120};
  share.FindChild("Icon")->GetComponent<RectTransform>()->sizeDelta = {74, 74};
  struct Stat {
    const char* label;
    const char* name;
    Vec2 at;
    ObjectRef* field;
  } stats[] = {{"SCORE", "LooseScore", {-200, 320 + kAbove}, &lg._score},
               {"BEST", "LooseBestScore", {200, 320 + kAbove}, &lg._bestScore},
               {"BALL", "LooseMaxBall", {-200, 110 + kAbove}, &lg._maxBallValue},
               {"BEST BALL", "LooseBestMaxBall", {200, 110 + kAbove}, &lg._bestMaxBallValue}};
  for (const Stat& st : stats) {
    Label(Ui(s, std::string(st.name) + "Label", &group, {0.5f, 0.5f}, st.at, {380, 50}), st.label,
          38, Color::Rgb(0xffd66b));
    GameObject& value = Ui(s, st.name, &group, {0.5f, 0.5f}, st.at + Vec2{0, -75}, {420, 90});
    Label(value, "0", 60, Color::Rgb(0xffffff));
    *st.field = value.Ref();
  }
  // Under the score, shown only when this round beat the best.
  GameObject& newBest =
      Ui(s, "LooseNewBest", &group, {0.5f, 0.5f}, {-200, 182 + kAbove}, {420, 56});
  Label(newBest, "New best!", 44, Color::Rgb(0xff9ad5));
  newBest.SetActive(false);
  lg._newBest = newBest.Ref();
  // The lost round's replay link, under the numbers: the row's top stands where the
  // continue's top would stand without it (-120 + 130 / 2), and a copy's answer takes the
  // button's place for a few seconds.
  lg.replayCode = [mainRef] {
    const auto* u = mainRef.Get<UserController>();
    return u ? u->ReplayCode() : std::string();
  };
  GameObject& copyRow = Ui(s, "CopyReplayLinkRow", &group, {0.5f, 0.5f},
                           {0, -55 + kAbove - kCopyButtonH / 2}, {640, kCopyButtonH});
  const ObjectRef groupRef = group.Ref();
  GameObject& copyButton =
      TextButton(s, "CopyReplayLinkButton", &copyRow, {0, 0}, {640, kCopyButtonH},
                 Color::Rgb(0x6a4fe0), "Copy replay link", "CopyReplayLink", [groupRef] {
                   if (auto* g = groupRef.Get<LooseMenuButtonGroupController>()) g->CopyLink();
                 });
  GameObject& copyNotice =
      Ui(s, "CopyReplayLinkNotice", &copyRow, {0.5f, 0.5f}, {0, 0}, {800, kCopyButtonH});
  Label(copyNotice, "", 40, Color::Rgb(0xffd66b));
  copyNotice.SetActive(false);
  lg._copyLinkRow = copyRow.Ref();
  lg._copyLinkButton = copyButton.Ref();
  lg._copyLinkNotice = copyNotice.Ref();
  GameObject& cont = TextButton(s, "ContinueButton", &group, {0, -120 + kBelow}, {640, 130},
                                Color::Rgb(0x2fc65b), "Continue for 250", "ByContinue", [mainRef] {
                                  if (auto* u = mainRef.Get<UserController>()) u->ByContinue();
                                });
  GameObject& contCoin = Ui(s, "ContinueCoin", &cont, {0.5f, 0.5f}, {262, 0}, {60, 60});
  contCoin.AddComponent<Image>().sprite = hud_.coin;
  contCoin.GetComponent<Image>()->raycastTarget = false;
  PricedButton::Attach(cont, UserController::kContinuePrice, p.dataManager);
  GameObject& videoContinue = TextButton(s, "VideoContinueButton", &group, {0, -280 + kBelow},
                                         {640, 130}, Color::Rgb(0x2f8cff), "Continue for a video",
                                         "ShowRewardedVideoGameOverButtonClicked", [adsRef] {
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
  GameObject& giveUp = TextButton(s, "GiveUpButton", &group, {0, -440 + kBelow}, {640, 130},
                                  Color::Rgb(0x8a84a8), "New game", "LooseGame", [mainRef] {
                                    if (auto* u = mainRef.Get<UserController>()) u->LooseGame();
                                  });
  // The video continue comes and goes with the videos; the new game moves up into its place.
  group.AddComponent<StackLayout>().items = {copyRow.Ref(), cont.Ref(), videoContinue.Ref(),
                                             giveUp.Ref()};
  group.GetComponent<StackLayout>()->Arrange();
  loose.SetActive(false);
  board.looseMenuUI = loose.Ref();
}

}  // namespace tp
