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

void BuildDailyPanel(SceneParts& p) {
  Scene& s = p.s;
  const Art& art_ = p.art;
  const HudArt& hud_ = p.hud;
  GameObject& canvas = *p.canvas;
  const ObjectRef mainRef = p.main;
  auto& board = *p.main.Get<UserController>();

  GameObject& root = Shade(s, "DailyMenu", &canvas, {0.02f, 0.01f, 0.08f, 0.72f});
  GameObject& group = Ui(s, "DailyMenuButtonGroup", &root, {0.5f, 0.5f}, {0, 40}, {880, 1180});
  auto& groupImage = group.AddComponent<Image>();
  groupImage.sprite = art_.panel;
  groupImage.color = Color::Rgb(0x3a2a8c);
  group.AddComponent<Animation>().clips = MenuClips();
  auto& panel = group.AddComponent<DailyResultController>();
  panel.root = root.Ref();
  panel.group = group.Ref();
  // The title's band, in the daily button's orange.
  GameObject& band = Ui(s, "DailyTitleBand", &group, {0.5f, 0.5f}, {0, 470}, {880, 170});
  auto& bandImage = band.AddComponent<Image>();
  bandImage.sprite = art_.panel;
  bandImage.color = Color::Rgb(0xff8a3d);
  bandImage.raycastTarget = false;
  Label(Ui(s, "DailyTitle", &band, {0.5f, 0.5f}, {0, 22}, {800, 90}), "Daily", 72,
        Color::Rgb(0xffffff));
  GameObject& day = Ui(s, "DailyDate", &band, {0.5f, 0.5f}, {0, -46}, {800, 50});
  Label(day, "", 38, Color::Rgb(0x3a2a8c));
  panel._day = day.Ref();

  struct Stat {
    const char* label;
    const char* name;
    Vec2 at;
    ObjectRef* field;
  } stats[] = {{"SCORE", "DailyScore", {-200, 300}, &panel._score},
               {"TODAY'S BEST", "DailyBest", {200, 300}, &panel._best},
               {"STREAK", "DailyStreak", {0, 110}, &panel._streak}};
  for (const Stat& st : stats) {
    Label(Ui(s, std::string(st.name) + "Label", &group, {0.5f, 0.5f}, st.at, {380, 50}), st.label,
          38, Color::Rgb(0xffd66b));
    GameObject& value = Ui(s, st.name, &group, {0.5f, 0.5f}, st.at + Vec2{0, -75}, {420, 90});
    Label(value, "0", 60, Color::Rgb(0xffffff));
    *st.field = value.Ref();
  }
  Label(Ui(s, "DailyStreakDays", &group, {0.5f, 0.5f}, {0, -20}, {600, 44}), "days in a row", 34,
        Color::Rgb(0xc9c0ff));
  GameObject& rank = Ui(s, "DailyRank", &group, {0.5f, 0.5f}, {0, -62}, {760, 42});
  Label(rank, "", 32, Color::Rgb(0xffffff));
  panel._rank = rank.Ref();
  panel.scores = p.main;
  // The share, between the score and the best, as on the loss panel.
  const ObjectRef shareRef = p.share;
  GameObject& share = RoundButton(s, "DailyShareButton", &group, {0.5f, 0.5f}, {0, 265},
                                  art_.buttonRound, hud_.iconShare, "ClickShare", [shareRef] {
                                    if (auto* sh = shareRef.Get<Share>()) sh->ClickShare();
                                  });
  share.GetComponent<RectTransform>()->sizeDelta = {120, 120};
  share.FindChild("Icon")->GetComponent<RectTransform>()->sizeDelta = {74, 74};
  GameObject& copyRow =
      Ui(s, "DailyCopyReplayLinkRow", &group, {0.5f, 0.5f}, {0, -150}, {640, 130});
  BuildCopyLinkRow(s, copyRow, "DailyCopyReplayLink", Color::Rgb(0x2f8cff));
  panel.copyLinkRow = copyRow.Ref();
  TextButton(s, "DailyPlayAgainButton", &group, {0, -310}, {640, 130}, Color::Rgb(0x2fc65b),
             "Play again", "DailyPlayAgain", [mainRef] {
               if (auto* u = mainRef.Get<UserController>()) u->PlayDailyAgain();
             });
  const ObjectRef menuRef = p.mainMenuController;
  GameObject& home = RoundButton(s, "DailyHomeButton", &group, {0.5f, 0.5f}, {0, -470},
                                 art_.buttonRound, hud_.iconHome, "DailyHome", [panelRef = group.Ref(), menuRef] {
                                   if (auto* d = panelRef.Get<DailyResultController>()) d->Hide();
                                   if (auto* m = menuRef.Get<MainMenuController>())
                                     m->HomeButtonClick();
                                 });
  home.GetComponent<RectTransform>()->sizeDelta = {130, 130};
  home.FindChild("Icon")->GetComponent<RectTransform>()->sizeDelta = {80, 80};
  root.SetActive(false);
  board.dailyPanel = group.Ref();
  board.endlessOnly = p.endlessOnly;
  board.dailyTag = p.dailyTag;
  board.dailyTagDate = p.dailyTagDate;
}

}  // namespace tp
