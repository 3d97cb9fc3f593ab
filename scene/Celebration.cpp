// The level-complete celebration: a blocker that dims the board and takes its presses, the
// level-up caption, the hero and the gift box in front of the panels, the reward's coins,
// the choice panel (collect, or triple for a video) and the triple-reward caption.
#include "effects/CoinFlightManager.h"
#include "effects/LevelUpTextController.h"
#include "effects/WinAnimationManager.h"
#include "platform/clip.h"
#include "platform/skeleton.h"
#include "platform/ui.h"
#include "scene/Clips.h"
#include "scene/SceneKit.h"
#include "scene/SceneParts.h"
#include "scene/Skeletons.h"
#include "services/AdPlacements.h"

namespace tp {

using namespace scenekit;

namespace {

constexpr ShadeRow kWinBlockerShade{"WinBlocker", {0.02f, 0.01f, 0.08f, 0.55f}};
// The celebration's figures stand in front of its panels, the coins in front of them.
constexpr int kFiguresOrder = kSortingOverUi + 10;
static_assert(kFiguresOrder >= scenekit::kOverControlsEnd,
              "the figures are drawn at their own mark");
constexpr int kCoins = kSortingOverUi + 20;

constexpr LabelRow kCaption{
    {"LevelUpText", {0.5f, 1.f}, {0, -400}, {1000, 160}}, "LEVEL UP!", 120, Color::Rgb(0xffd66b)};
constexpr UiRow kChoice{"RewardChoice", kMiddle, {0, 0}, {1080, 1920}};
constexpr ButtonRow kCollect{"CollectButton",      {0, -520},    {640, 130},
                             Color::Rgb(0x2fc65b), "Collect 10", "CoinUpAnimation"};
constexpr UiRow kCollectCoin{"CollectCoin", kMiddle, {190, 0}, {60, 60}};
constexpr ButtonRow kTriple{"TripleRewardButton", {0, -690},
                            {640, 130},           Color::Rgb(0x2f8cff),
                            "30 for a video",     "ShowRewardedVideoGetX3RewardButtonClicked"};
constexpr UiRow kTripleCoin{"TripleCoin", kMiddle, {250, 0}, {60, 60}};
constexpr LabelRow kX3{
    {"X3Text", {0.5f, 0.3f}, {0, -60}, {600, 140}}, "x3!", 110, Color::Rgb(0xffe27a)};
constexpr UiRow kFigures{"CelebrationFigures", kMiddle, {0, 0}, {0, 0}};

}  // namespace

void BuildCelebration(SceneParts& p) {
  Scene& s = p.s;
  const HudArt& hud_ = p.hud;
  GameObject& canvas = *p.canvas;
  auto& win = *p.winAnimation.Get<WinAnimationManager>();
  const ObjectRef winRef = p.winAnimation;

  GameObject& blocker = Shade(s, &canvas, kWinBlockerShade);
  blocker.SetActive(false);

  GameObject& caption = Label(s, &canvas, kCaption);
  caption.AddComponent<Animation>().clips = LevelUpTextClips();
  caption.AddComponent<LevelUpTextController>().winAnimationManager = winRef;
  caption.SetActive(false);

  // The choice: collect the reward, or triple it with a video.
  GameObject& choice = Ui(s, &canvas, kChoice);
  GameObject& collect = TextButton(s, &choice, kCollect, [winRef] {
    if (auto* w = winRef.Get<WinAnimationManager>()) w->CoinUpAnimation();
  });
  Picture(s, &collect, kCollectCoin, hud_.coin, /*raycastTarget=*/false);
  const ObjectRef adsRef = p.ads;
  GameObject& triple = TextButton(s, &choice, kTriple, [adsRef] {
    if (auto* a = adsRef.Get<ShowRewardedVideoScript>())
      a->ShowRewardedVideoGetX3RewardButtonClicked();
  });
  // The triple button follows the videos' availability, as the other video buttons do.
  if (auto* rewarded = adsRef.Get<ShowRewardedVideoScript>())
    rewarded->adButtonX3Reward = triple.Ref();
  Picture(s, &triple, kTripleCoin, hud_.coin, /*raycastTarget=*/false);
  choice.SetActive(false);

  GameObject& x3 = Label(s, &canvas, kX3);
  x3.SetActive(false);
  // The figures and the coins are drawn here, over the celebration's panels and under what
  // comes after it (the menu, the pause, a video).
  Ui(s, &canvas, kFigures).AddComponent<WorldOverUi>();

  // The figures, in the world in front of the panels: the hero jumps beside the box, whose
  // lid bursts up into the free space over it.
  GameObject& hero = MakeHero(s);
  hero.GetComponent<SkeletonAnimation>()->sortingOrder = kFiguresOrder;
  hero.localPosition = {-2.0f, -1.3f, 0};
  hero.SetActive(false);
  GameObject& gift = MakeGiftBox(s);
  gift.GetComponent<SkeletonAnimation>()->sortingOrder = kFiguresOrder;
  gift.localPosition = {0.35f, -1.3f, 0};
  gift.SetActive(false);

  // The reward's coins wait at the world's origin, in front of the open box, each in its
  // own place of a small heap, and fly at their own pace; the slowest ends the flight.
  GameObject& coinsUp = s.CreateObject("CoinsUp");
  auto& flight = coinsUp.AddComponent<CoinFlightManager>();
  Wire(flight.bankCoinButton, p.coinIcon);
  struct CoinSpot {
    float x, y, duration;
  };
  constexpr CoinSpot kCoinSpots[] = {{-0.45f, 0.05f, 0.55f}, {0.4f, 0.1f, 0.62f},
                                     {0.f, 0.35f, 0.68f},    {-0.2f, -0.3f, 0.74f},
                                     {0.3f, -0.25f, 0.8f},   {0.05f, 0.f, 0.86f}};
  for (const CoinSpot& c : kCoinSpots) {
    GameObject& coin = s.CreateObject("RewardCoin");
    auto& cf = coin.AddComponent<CoinFlightController>();
    cf.duration = c.duration;
    cf.onCompleteEvent = &c == &kCoinSpots[std::size(kCoinSpots) - 1];
    Wire(cf.vibrationManager, p.vibrationManager);
    Wire(cf.soundManager, p.soundManager);
    Wire(cf.coinFlightManager, coinsUp);
    GameObject& picture = Sprite(s, "CoinImage", hud_.coin, {c.x, c.y, 0}, kCoins, &coin);
    picture.localScale = {0.6f, 0.6f, 1};
    coin.SetActive(false);
    flight.coins.push_back(coin.Ref());
  }

  Wire(win.levelUp, caption);
  Wire(win.blockerPanel, blocker);
  Wire(win.unBlockerPanel, choice);
  Wire(win.LevelProgressBarImage, p.levelBar);
  Wire(win.dataManager, p.dataManager);
  Wire(win.rateUsManager, p.rateUsManager);
  Wire(win.soundManager, p.soundManager);
  Wire(win.coinsUp, coinsUp);
  Wire(win.x3Text, x3);
  Wire(win.heroJumpAnimation, hero);
  Wire(win.giftBoxSkeletonAnimation, gift);
  Wire(win.giftBoxAnimationObject, gift);
  Wire(win.interstitialVideo, p.ads);
  if (GameObject* bar = p.levelBar.Get()) {
    bar->AddComponent<Animation>().clips = {NextLevelClip()};
    bar->AddComponent<LevelProgressBarrImageController>().winAnimationManager = winRef;
  }
}

}  // namespace tp
