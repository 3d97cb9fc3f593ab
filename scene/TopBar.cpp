// The top bar: the coins, the score with the best score and the share button, and the level
// bar between the current and the next level number.
#include "menus/Share.h"
#include "platform/ui.h"
#include "scene/SceneKit.h"
#include "scene/SceneParts.h"

namespace tp {

using namespace scenekit;

void BuildTopBar(SceneParts& p) {
  Scene& s = p.s;
  const Art& art_ = p.art;
  const HudArt& hud_ = p.hud;
  // The canvas: the 1080 x 1920 reference rect, laid out on the play view whatever the
  // screen's shape.
  GameObject& canvas = Ui(s, "Canvas", nullptr, {0.5f, 0.5f}, {0, 0}, {1080, 1920});
  canvas.GetComponent<RectTransform>()->frame = RectTransform::Frame::Play;
  // The bar's strip, the play view's width at the top of the safe area: on a screen taller
  // than 9:16 it stands above the play view, at the top edge (under the notch, its backing
  // runs on to the screen's edges).
  GameObject& bar = Ui(s, "TopBarArea", &canvas, {0.5f, 1.f}, {0, -120}, {1080, 240});
  bar.GetComponent<RectTransform>()->frame = RectTransform::Frame::Safe;
  GameObject& topBar = Ui(s, "TopBar", &bar, {0.5f, 0.5f}, {0, 0}, {1080, 240});
  topBar.AddComponent<Image>().sprite = art_.barBack;
  topBar.GetComponent<RectTransform>()->bleed =
      RectTransform::kBleedTop | RectTransform::kBleedLeft | RectTransform::kBleedRight;
  // The coins, top left.
  GameObject& coinIcon = Ui(s, "CoinIcon", &bar, {0.f, 1.f}, {70, -62}, {72, 72});
  coinIcon.AddComponent<Image>().sprite = hud_.coin;
  GameObject& coins = Ui(s, "CoinCount", &bar, {0.f, 1.f}, {230, -62}, {220, 70});
  Label(coins, "0", 52, Color::Rgb(0xffe27a), TextAlign::Left);
  // The score, centre, with the best score under it.
  GameObject& score = Ui(s, "ResultCount", &bar, {0.5f, 1.f}, {0, -66}, {520, 110});
  Label(score, "0", 92, Color::Rgb(0xffffff));
  GameObject& bestLabel = Ui(s, "BestLabel", &bar, {1.f, 1.f}, {-140, -44}, {220, 44});
  Label(bestLabel, "BEST", 34, Color::Rgb(0xffd66b));
  GameObject& best = Ui(s, "BestCount", &bar, {1.f, 1.f}, {-150, -92}, {290, 56});
  Label(best, "-", 42, Color::Rgb(0xffffff));
  // The level bar: the current level at its left end, the next at its right.
  GameObject& track = Ui(s, "LevelBarTrack", &bar, {0.5f, 1.f}, {0, -178}, {700, 40});
  track.AddComponent<Image>().sprite = hud_.barTrack;
  GameObject& fill = Ui(s, "LevelProgressBar", &bar, {0.5f, 1.f}, {0, -178}, {700, 40});
  auto& fillImage = fill.AddComponent<Image>();
  fillImage.sprite = hud_.barFill;
  fillImage.fillAmount = 0;
  fillImage.raycastTarget = false;
  GameObject& currentBadge = Ui(s, "CurrentLevelBadge", &bar, {0.5f, 1.f}, {-395, -178}, {96, 96});
  currentBadge.AddComponent<Image>().sprite = hud_.levelBadge;
  GameObject& currentLevel = Ui(s, "CurrentLevel", &bar, {0.5f, 1.f}, {-395, -178}, {96, 60});
  Label(currentLevel, "1", 44, Color::Rgb(0xffffff));
  GameObject& nextBadge = Ui(s, "NextLevelBadge", &bar, {0.5f, 1.f}, {395, -178}, {96, 96});
  nextBadge.AddComponent<Image>().sprite = hud_.levelBadge;
  GameObject& nextLevel = Ui(s, "NextLevel", &bar, {0.5f, 1.f}, {395, -178}, {96, 60});
  Label(nextLevel, "2", 44, Color::Rgb(0xffffff));

  // Sharing the score: at the right end of the level bar, where no number grows into it.
  GameObject& shareObject = s.CreateObject("Share");
  auto& share = shareObject.AddComponent<Share>();
  share.score = score.Ref();
  const ObjectRef shareRef = shareObject.Ref();
  GameObject& shareButton = Ui(s, "ShareButton", &bar, {1.f, 1.f}, {-46, -178}, {84, 84});
  auto& shareFace = shareButton.AddComponent<Image>();
  shareFace.sprite = art_.buttonRound;
  shareFace.color = Color::Rgb(0x6a4fe0);
  auto& shareClick = shareButton.AddComponent<Button>();
  shareClick.handler = "ClickShare";
  shareClick.onClick = [shareRef] {
    if (auto* sh = shareRef.Get<Share>()) sh->ClickShare();
  };
  GameObject& shareIcon = Ui(s, "Icon", &shareButton, {0.5f, 0.5f}, {0, 0}, {56, 56});
  shareIcon.AddComponent<Image>().sprite = hud_.iconShare;
  shareIcon.GetComponent<Image>()->raycastTarget = false;

  // In a daily round, which has no coins, the coins' place names the round and its date.
  GameObject& dailyTag = Ui(s, "DailyTag", &bar, {0.f, 1.f}, {150, -44}, {260, 44});
  Label(dailyTag, "DAILY", 34, Color::Rgb(0xff8a3d));
  dailyTag.SetActive(false);
  GameObject& dailyTagDate = Ui(s, "DailyTagDate", &bar, {0.f, 1.f}, {150, -92}, {260, 56});
  Label(dailyTagDate, "", 38, Color::Rgb(0xffffff));
  dailyTagDate.SetActive(false);
  p.dailyTag = dailyTag.Ref();
  p.dailyTagDate = dailyTagDate.Ref();
  p.endlessOnly = {coinIcon.Ref(),     coins.Ref(),     track.Ref(),     fill.Ref(),
                   currentBadge.Ref(), currentLevel.Ref(), nextBadge.Ref(), nextLevel.Ref()};
  p.canvas = &canvas;
  p.share = shareRef;
  p.coinIcon = coinIcon.Ref();
  p.coins = coins.Ref();
  p.score = score.Ref();
  p.best = best.Ref();
  p.levelBar = fill.Ref();
  p.currentLevel = currentLevel.Ref();
  p.nextLevel = nextLevel.Ref();
}

}  // namespace tp
