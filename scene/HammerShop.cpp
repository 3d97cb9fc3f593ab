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

namespace {

// Lays the shop out as constant rows, then builds its objects once, hidden, while the scene is
// being made. The purchases go to the data manager, the video to the advert script and the close
// to the board, each looked up through its reference at the press, so a press whose target is gone
// does nothing. The board and the data manager must already stand when the build runs, as it
// writes its references into both.
constexpr ShadeRow kHummerBankMenuShade{"HummerBankMenu", {0.02f, 0.01f, 0.08f, 0.72f}};
// The panel is 1100 tall, so its edges lie 550 from its middle: the title's top at 450 + 50 = 500
// and the close button's foot at -440 - 60 = -500 each leave 50 free.
constexpr UiRow kGroup{"HummerBankMenuButtonGroup", kMiddle, {0, 40}, {880, 1100}};
constexpr LabelRow kTitle{
    {"ShopTitle", kMiddle, {0, 450}, {800, 100}}, "Hammers", 72, Color::Rgb(0xffffff)};
constexpr UiRow kHammerIcon{"ShopHummerIcon", kMiddle, {-90, 310}, {120, 120}};
// Left-aligned, so a longer number grows away from the icon: the box starts at 140 - 80 = 60, and
// the icon ends at -90 + 60 = -30.
constexpr LabelRow kHammers{{"ShopHummerCount", kMiddle, {140, 310}, {160, 90}},
                            "0",
                            70,
                            Color::Rgb(0xffffff),
                            TextAlign::Left};
constexpr UiRow kCoinIcon{"ShopCoinIcon", kMiddle, {-90, 190}, {80, 80}};
constexpr LabelRow kCoins{{"ShopCoinCount", kMiddle, {180, 190}, {260, 80}},
                          "0",
                          56,
                          Color::Rgb(0xffe27a),
                          TextAlign::Left};
// The price in this text is typed by hand; keep it equal to the one given to PricedButton in the
// build.
constexpr ButtonRow kBuyOne{"BuyOneHammer",         {0, 30},     {640, 130}, Color::Rgb(0x2fc65b),
                            "1 hammer   100 coins", "ByX1Hummer"};
constexpr ButtonRow kBuyThree{
    "BuyThreeHammers",       {0, -130},   {640, 130}, Color::Rgb(0x2fc65b),
    "3 hammers   250 coins", "ByX3Hummer"};
constexpr ButtonRow kVideo{"HammerVideoButton",
                           {0, -290},
                           {640, 130},
                           Color::Rgb(0x2f8cff),
                           "1 hammer for a video",
                           "ShowRewardedVideoPowerupHammerButtonClicked"};
constexpr ButtonRow kClose{"ShopCloseButton",    {0, -440}, {640, 120},
                           Color::Rgb(0x8a84a8), "Close",   "HummerBankMenuOff"};

}  // namespace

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

  GameObject& shop = Shade(s, &canvas, kHummerBankMenuShade);
  GameObject& shopGroup = PanelGroup(s, &shop, kGroup);
  shopGroup.AddComponent<HummerBankMenuButtonGroupController>().hummerBankMenu = shop.Ref();
  Label(s, &shopGroup, kTitle);
  Picture(s, &shopGroup, kHammerIcon, art_.iconHammer);
  GameObject& shopHammers = Label(s, &shopGroup, kHammers);
  Picture(s, &shopGroup, kCoinIcon, hud_.coin);
  GameObject& shopCoins = Label(s, &shopGroup, kCoins);
  GameObject& buyOne = TextButton(s, &shopGroup, kBuyOne, [dmRef] {
    if (auto* d = dmRef.Get<DataManagerController>()) d->ByX1Hummer(1);
  });
  PricedButton::Attach(buyOne, 100, dmRef);
  GameObject& buyThree = TextButton(s, &shopGroup, kBuyThree, [dmRef] {
    if (auto* d = dmRef.Get<DataManagerController>()) d->ByX3Hummer(3);
  });
  PricedButton::Attach(buyThree, 250, dmRef);
  // In a watch the adverts object carries no video script, so the lookup gives null and the press
  // does nothing. The hammer itself is paid by the reward callback that the loss panel sets on the
  // same script.
  GameObject& videoHammer = TextButton(s, &shopGroup, kVideo, [adsRef] {
    if (auto* a = adsRef.Get<ShowRewardedVideoScript>())
      a->ShowRewardedVideoPowerupHammerButtonClicked();
  });
  if (auto* rewarded = adsRef.Get<ShowRewardedVideoScript>())
    rewarded->adButtonByHummer = videoHammer.Ref();
  GameObject& close = TextButton(s, &shopGroup, kClose, [mainRef] {
    if (auto* u = mainRef.Get<UserController>()) u->HummerBankMenuOff();
  });
  // The video button comes and goes with the videos; the close button moves up into its place.
  shopGroup.AddComponent<StackLayout>().items = {buyOne.Ref(), buyThree.Ref(), videoHammer.Ref(),
                                                 close.Ref()};
  shopGroup.GetComponent<StackLayout>()->Arrange();
  shop.SetActive(false);
  // The data manager holds the top bar's coin text in another field, so this one must be wired as
  // well.
  Wire(dm.hummerCountText1, shopHammers);
  Wire(dm.coinCountText1, shopCoins);
  // The board gets the whole shade, not the group inside it, so showing or hiding it takes the
  // dimming and the buttons together.
  Wire(board.bankMenu, shop);
}

}  // namespace tp
