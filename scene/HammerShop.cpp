// The hammer shop: the hammers and coins held, one hammer for 100 coins, three for 250, one
// for a video, and the close button. Opening it shows the panel, and the end of its closing
// clip hides that same panel, so the animated group inside it is found by name at every
// opening.
#include "board/UserController.h"
#include "menus/HummerBankMenuButtonGroupController.h"
#include "menus/PricedButton.h"
#include "platform/clip.h"
#include "platform/ui.h"
#include "progress/DataManagerController.h"
#include "scene/Clips.h"
#include "scene/SceneKit.h"
#include "scene/SceneParts.h"
#include "services/AdPlacements.h"

namespace tp {

using namespace scenekit;

void BuildHammerShop(SceneParts& p) {
  Scene& s = p.s;
  const Art& art_ = p.art;
  const HudArt& hud_ = p.hud;
  GameObject& canvas = *p.canvas;
  const ObjectRef mainRef = p.main;
  const ObjectRef adsRef = p.ads;
  const ObjectRef dmRef = p.dataManager;
  auto& dm = *p.dataManager.Get<DataManagerController>();
  auto& board = *p.main.Get<UserController>();

  GameObject& shop = Shade(s, "HummerBankMenu", &canvas, {0.02f, 0.01f, 0.08f, 0.72f});
  GameObject& shopGroup =
      Ui(s, "HummerBankMenuButtonGroup", &shop, {0.5f, 0.5f}, {0, 40}, {880, 1100});
  auto& shopImage = shopGroup.AddComponent<Image>();
  shopImage.sprite = art_.panel;
  shopImage.color = Color::Rgb(0x3a2a8c);
  shopGroup.AddComponent<Animation>().clips = MenuClips();
  shopGroup.AddComponent<HummerBankMenuButtonGroupController>().hummerBankMenu = shop.Ref();
  Label(Ui(s, "ShopTitle", &shopGroup, {0.5f, 0.5f}, {0, 450}, {800, 100}), "Hammers", 72,
        Color::Rgb(0xffffff));
  GameObject& shopIcon = Ui(s, "ShopHummerIcon", &shopGroup, {0.5f, 0.5f}, {-90, 310}, {120, 120});
  shopIcon.AddComponent<Image>().sprite = art_.iconHammer;
  GameObject& shopHammers =
      Ui(s, "ShopHummerCount", &shopGroup, {0.5f, 0.5f}, {140, 310}, {160, 90});
  Label(shopHammers, "0", 70, Color::Rgb(0xffffff), TextAlign::Left);
  GameObject& shopCoinIcon = Ui(s, "ShopCoinIcon", &shopGroup, {0.5f, 0.5f}, {-90, 190}, {80, 80});
  shopCoinIcon.AddComponent<Image>().sprite = hud_.coin;
  GameObject& shopCoins = Ui(s, "ShopCoinCount", &shopGroup, {0.5f, 0.5f}, {180, 190}, {260, 80});
  Label(shopCoins, "0", 56, Color::Rgb(0xffe27a), TextAlign::Left);
  GameObject& buyOne =
      TextButton(s, "BuyOneHammer", &shopGroup, {0, 30}, {640, 130}, Color::Rgb(0x2fc65b),
                 "1 hammer   100 coins", "ByX1Hummer", [dmRef] {
                   if (auto* d = dmRef.Get<DataManagerController>()) d->ByX1Hummer(1);
                 });
  PricedButton::Attach(buyOne, 100, dmRef);
  GameObject& buyThree =
      TextButton(s, "BuyThreeHammers", &shopGroup, {0, -130}, {640, 130}, Color::Rgb(0x2fc65b),
                 "3 hammers   250 coins", "ByX3Hummer", [dmRef] {
                   if (auto* d = dmRef.Get<DataManagerController>()) d->ByX3Hummer(3);
                 });
  PricedButton::Attach(buyThree, 250, dmRef);
  GameObject& videoHammer =
      TextButton(s, "HammerVideoButton", &shopGroup, {0, -290}, {640, 130}, Color::Rgb(0x2f8cff),
                 "1 hammer for a video", "ShowRewardedVideoPowerupHammerButtonClicked", [adsRef] {
                   if (auto* a = adsRef.Get<ShowRewardedVideoScript>())
                     a->ShowRewardedVideoPowerupHammerButtonClicked();
                 });
  if (auto* rewarded = adsRef.Get<ShowRewardedVideoScript>())
    rewarded->adButtonByHummer = videoHammer.Ref();
  GameObject& close = TextButton(s, "ShopCloseButton", &shopGroup, {0, -440}, {640, 120},
                                 Color::Rgb(0x8a84a8), "Close", "HummerBankMenuOff", [mainRef] {
                                   if (auto* u = mainRef.Get<UserController>())
                                     u->HummerBankMenuOff();
                                 });
  // The video button comes and goes with the videos; the close button moves up into its place.
  shopGroup.AddComponent<StackLayout>().items = {buyOne.Ref(), buyThree.Ref(), videoHammer.Ref(),
                                                 close.Ref()};
  shopGroup.GetComponent<StackLayout>()->Arrange();
  shop.SetActive(false);
  dm.hummerCountText1 = shopHammers.Ref();
  dm.coinCountText1 = shopCoins.Ref();
  board.bankMenu = shop.Ref();
}

}  // namespace tp
