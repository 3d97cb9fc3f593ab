// The daily round's result panel: the round's score, the day's best and the streak, the
// replay link, the share, another attempt at the day's board, and home. Built as the loss
// panel is (the same shade, panel, clips and colours), in the daily button's orange.
#include "board/UserController.h"
#include "menus/DailyResultController.h"
#include "menus/MainMenuController.h"
#include "menus/ReplayLink.h"
#include "menus/Share.h"
#include "platform/clip.h"
#include "platform/ui.h"
#include "scene/Clips.h"
#include "scene/SceneKit.h"
#include "scene/SceneParts.h"

namespace tp {

using namespace scenekit;

namespace {

constexpr ShadeRow kDailyMenuShade{"DailyMenu", {0.02f, 0.01f, 0.08f, 0.72f}};
constexpr UiRow kGroup{"DailyMenuButtonGroup", kMiddle, {0, 40}, {880, 1180}};
constexpr UiRow kBand{"DailyTitleBand", kMiddle, {0, 470}, {880, 170}};
constexpr LabelRow kTitle{
    {"DailyTitle", kMiddle, {0, 22}, {800, 90}}, "Daily", 72, Color::Rgb(0xffffff)};
constexpr LabelRow kDate{{"DailyDate", kMiddle, {0, -46}, {800, 50}}, "", 38, Color::Rgb(0x3a2a8c)};
// The round's numbers: each a caption over its value.
constexpr StatRow kStats[] = {Stat("SCORE", "DailyScoreLabel", "DailyScore", {-200, 300}),
                              Stat("TODAY'S BEST", "DailyBestLabel", "DailyBest", {200, 300}),
                              Stat("STREAK", "DailyStreakLabel", "DailyStreak", {0, 110})};
constexpr LabelRow kStreakDays{
    {"DailyStreakDays", kMiddle, {0, -20}, {600, 44}}, "days in a row", 34, Color::Rgb(0xc9c0ff)};
constexpr LabelRow kRank{{"DailyRank", kMiddle, {0, -62}, {760, 42}}, "", 32, Color::Rgb(0xffffff)};
constexpr RoundRow kShare{"DailyShareButton", kMiddle, {0, 265}, "ClickShare", 120, 74};
constexpr UiRow kCopyRow{"DailyCopyReplayLinkRow", kMiddle, {0, -150}, {640, 130}};
constexpr ButtonRow kPlayAgain{"DailyPlayAgainButton", {0, -310},    {640, 130},
                               Color::Rgb(0x2fc65b),   "Play again", "DailyPlayAgain"};
constexpr RoundRow kHome{"DailyHomeButton", kMiddle, {0, -470}, "DailyHome", 130, 80};

}  // namespace

void BuildDailyPanel(SceneParts& p) {
  Scene& s = p.s;
  const Art& art_ = p.art;
  const HudArt& hud_ = p.hud;
  GameObject& canvas = *p.canvas;
  const ObjectRef mainRef = p.main;
  auto& board = *p.main.Get<UserController>();

  GameObject& root = Shade(s, &canvas, kDailyMenuShade);
  GameObject& group = PanelGroup(s, &root, kGroup);
  auto& panel = group.AddComponent<DailyResultController>();
  Wire(panel.root, root);
  Wire(panel.group, group);
  // The title's band, in the daily button's orange.
  GameObject& band = Picture(s, &group, kBand, art_.panel, /*raycastTarget=*/false);
  band.GetComponent<Image>()->color = Color::Rgb(0xff8a3d);
  Label(s, &band, kTitle);
  Wire(panel._day, Label(s, &band, kDate));

  ObjectRef* const fields[] = {&panel._score, &panel._best, &panel._streak};
  for (size_t i = 0; i < std::size(kStats); ++i) {
    Label(s, &group, kStats[i].label);
    *fields[i] = Label(s, &group, kStats[i].value).Ref();
  }
  Label(s, &group, kStreakDays);
  Wire(panel._rank, Label(s, &group, kRank));
  Wire(panel.scores, p.main);
  // The share, between the score and the best, as on the loss panel.
  const ObjectRef shareRef = p.share;
  RoundButton(s, &group, kShare, hud_.iconShare, [shareRef] {
    if (auto* sh = shareRef.Get<Share>()) sh->ClickShare();
  });
  GameObject& copyRow = Ui(s, &group, kCopyRow);
  BuildCopyLinkRow(s, copyRow, "DailyCopyReplayLink", Color::Rgb(0x2f8cff));
  Wire(panel.copyLinkRow, copyRow);
  TextButton(s, &group, kPlayAgain, [mainRef] {
    if (auto* u = mainRef.Get<UserController>()) u->PlayDailyAgain();
  });
  const ObjectRef menuRef = p.mainMenuController;
  RoundButton(s, &group, kHome, hud_.iconHome, [panelRef = group.Ref(), menuRef] {
    if (auto* d = panelRef.Get<DailyResultController>()) d->Hide();
    if (auto* m = menuRef.Get<MainMenuController>()) m->HomeButtonClick();
  });
  root.SetActive(false);
  Wire(board.dailyPanel, group);
  board.endlessOnly = p.endlessOnly;
  Wire(board.dailyTag, p.dailyTag);
  Wire(board.dailyTagDate, p.dailyTagDate);
}

}  // namespace tp
