// The daily board's panels over the main menu: "Today's best" (the top 10 of today, each row
// a button that opens the round's watch) and the name panel (the player's name, typed into a
// field the game draws). Built as the daily result panel is: the same shade, panel, clips
// and colours. Every row and button is at least a finger's size on a phone: 124 canvas
// units, 45 points on a phone 390 points wide.
#include <string>

#include "board/UserController.h"
#include "menus/DailyResultController.h"
#include "menus/NameEntryController.h"
#include "menus/Panel.h"
#include "menus/TodaysBestController.h"
#include "platform/clip.h"
#include "platform/ui.h"
#include "scene/Clips.h"
#include "scene/SceneKit.h"
#include "scene/SceneParts.h"

namespace tp {

using namespace scenekit;

namespace {

constexpr float kRow = 124;    // a row's and a button's height, canvas units
constexpr float kPitch = 132;  // from a row to the next

// A panel's shade and its animated group, with a title band in the daily button's orange.
GameObject& Panel(SceneParts& p, const std::string& name, float height, const char* title,
                  ObjectRef& rootOut) {
  Scene& s = p.s;
  GameObject& root = Shade(s, name, p.canvas, {0.02f, 0.01f, 0.08f, 0.78f});
  rootOut = root.Ref();
  GameObject& group = Ui(s, name + "Group", &root, {0.5f, 0.5f}, {0, 0}, {940, height});
  auto& image = group.AddComponent<Image>();
  image.sprite = p.art.panel;
  image.color = Color::Rgb(0x3a2a8c);
  group.AddComponent<Animation>().clips = MenuClips();
  GameObject& band =
      Ui(s, name + "TitleBand", &group, {0.5f, 0.5f}, {0, height * 0.5f - 85}, {940, 170});
  auto& bandImage = band.AddComponent<Image>();
  bandImage.sprite = p.art.panel;
  bandImage.color = Color::Rgb(0xff8a3d);
  bandImage.raycastTarget = false;
  Label(Ui(s, name + "Title", &band, {0.5f, 0.5f}, {0, 22}, {700, 90}), title, 66,
        Color::Rgb(0xffffff));
  root.SetActive(false);
  return group;
}

}  // namespace

TodaysBestController& BuildScorePanels(SceneParts& p) {
  Scene& s = p.s;

  // Today's best: the band with the date and the close button, the status line or the ten
  // rows, and the player's name with "Change".
  constexpr float kHeight = 1790;
  ObjectRef topRoot;
  GameObject& group = Panel(p, "TodaysBestPanel", kHeight, "Today's best", topRoot);
  // The controller stays awake with the panel hidden: it shows the menu's button.
  auto& top = s.CreateObject("TodaysBestKeeper").AddComponent<TodaysBestController>();
  group.AddComponent<HideOnClipEnd>().root = topRoot;
  top.root = topRoot;
  top.group = group.Ref();
  top.scores = p.main;
  GameObject& band = *group.FindChild("TodaysBestPanelTitleBand");
  GameObject& date = Ui(s, "TodaysBestDate", &band, {0.5f, 0.5f}, {0, -46}, {600, 50});
  Label(date, "", 38, Color::Rgb(0x3a2a8c));
  top.date = date.Ref();
  const ObjectRef topRef = top.gameObject().Ref();
  GameObject& close = RoundButton(s, "TodaysBestClose", &group, {0.5f, 0.5f},
                                  {470 - 85, kHeight * 0.5f - 85}, p.art.buttonRound,
                                  p.hud.iconHome, "TodaysBestClose", [topRef] {
                                    if (auto* t = topRef.Get<TodaysBestController>()) t->Close();
                                  });
  close.GetComponent<RectTransform>()->sizeDelta = {kRow, kRow};
  close.FindChild("Icon")->GetComponent<RectTransform>()->sizeDelta = {76, 76};
  const float firstRow = kHeight * 0.5f - 170 - 30 - kRow * 0.5f;
  GameObject& status = Ui(s, "TodaysBestStatus", &group, {0.5f, 0.5f}, {0, firstRow - kPitch},
                          {860, 60});
  Label(status, "", 40, Color::Rgb(0xc9c0ff));
  top.status = status.Ref();
  for (size_t i = 0; i < top.rows.size(); ++i) {
    const std::string n = std::to_string(i + 1);
    const float y = firstRow - kPitch * static_cast<float>(i);
    // The whole row is the watch button; rows alternate in shade to be read across.
    GameObject& row = Ui(s, "TodaysBestRow" + n, &group, {0.5f, 0.5f}, {0, y}, {880, kRow});
    auto& rowImage = row.AddComponent<Image>();
    rowImage.sprite = p.art.panel;
    rowImage.color = i % 2 ? Color::Rgb(0x4a3aa6) : Color::Rgb(0x5443b8);
    auto& button = row.AddComponent<Button>();
    button.handler = "TodaysBestWatch" + n;
    button.onClick = [topRef, i] {
      if (auto* t = topRef.Get<TodaysBestController>()) t->WatchRow(i);
    };
    TodaysBestController::Row& r = top.rows[i];
    r.root = row.Ref();
    GameObject& rank = Ui(s, "TodaysBestRank" + n, &row, {0.5f, 0.5f}, {-360, 0}, {100, 60});
    Label(rank, "", 40, Color::Rgb(0xffd66b), TextAlign::Right);
    GameObject& name = Ui(s, "TodaysBestName" + n, &row, {0.5f, 0.5f}, {-80, 0}, {420, 60});
    Label(name, "", TodaysBestController::kNameSize, Color::Rgb(0xffffff), TextAlign::Left);
    GameObject& score = Ui(s, "TodaysBestScore" + n, &row, {0.5f, 0.5f}, {210, 0}, {180, 60});
    Label(score, "", 42, Color::Rgb(0xffffff), TextAlign::Right);
    // The play sign says the row opens a watch.
    GameObject& watch = Ui(s, "TodaysBestWatch" + n, &row, {0.5f, 0.5f}, {370, 0}, {64, 64});
    auto& watchImage = watch.AddComponent<Image>();
    watchImage.sprite = p.hud.iconPlay;
    watchImage.raycastTarget = false;
    r.rank = rank.Ref();
    r.name = name.Ref();
    r.score = score.Ref();
    r.watch = watch.Ref();
    row.SetActive(false);
  }
  const float foot = -kHeight * 0.5f + 30 + kRow * 0.5f;
  GameObject& you = Ui(s, "TodaysBestYou", &group, {0.5f, 0.5f}, {-130, foot}, {560, 60});
  Label(you, "", 38, Color::Rgb(0xc9c0ff), TextAlign::Left);
  top.nameLine = you.Ref();
  TextButton(s, "TodaysBestChangeName", &group, {300, foot}, {240, kRow}, Color::Rgb(0x6a4fd8),
             "Change", "TodaysBestChangeName", [topRef] {
               if (auto* t = topRef.Get<TodaysBestController>()) t->ChangeName();
             });

  // The name panel: a line of what it is for, the field, what a name may hold, and OK.
  ObjectRef nameRoot;
  GameObject& nameGroup = Panel(p, "NamePanel", 760, "Your name", nameRoot);
  auto& entry = nameGroup.AddComponent<NameEntryController>();
  entry.root = nameRoot;
  entry.group = nameGroup.Ref();
  entry.scores = p.main;
  Label(Ui(s, "NamePanelLine", &nameGroup, {0.5f, 0.5f}, {0, 160}, {860, 60}),
        "Shown beside your score on Today's best", 36, Color::Rgb(0xffffff));
  GameObject& field = Ui(s, "NameField", &nameGroup, {0.5f, 0.5f}, {0, 40}, {760, 130});
  auto& fieldImage = field.AddComponent<Image>();
  fieldImage.sprite = p.art.panel;
  fieldImage.color = Color::Rgb(0x1c1450);
  entry.field = field.Ref();
  // The text from the field's left edge (NameEntryController keeps its caret there too).
  GameObject& text = Ui(s, "NameFieldText", &field, {0.5f, 0.5f}, {36, 0}, {688, 90});
  Label(text, "", 56, Color::Rgb(0xffffff), TextAlign::Left);
  entry.text = text.Ref();
  GameObject& caret = Ui(s, "NameFieldCaret", &field, {0.5f, 0.5f}, {-344, 0}, {6, 70});
  auto& caretImage = caret.AddComponent<Image>();
  caretImage.sprite = p.art.shade;
  caretImage.color = Color::Rgb(0xffd66b);
  caretImage.raycastTarget = false;
  entry.caret = caret.Ref();
  Label(Ui(s, "NamePanelRule", &nameGroup, {0.5f, 0.5f}, {0, -70}, {860, 50}),
        "Up to 16 letters, digits, spaces, - and _", 32, Color::Rgb(0xc9c0ff));
  const ObjectRef entryRef = nameGroup.Ref();
  GameObject& ok = TextButton(s, "NameOk", &nameGroup, {0, -230}, {400, 150},
                              Color::Rgb(0x2fc65b), "OK", "NameOk", [entryRef] {
                                if (auto* e = entryRef.Get<NameEntryController>()) e->Confirm();
                              });
  entry.ok = ok.Ref();
  top.nameEntry = entryRef;
  // The daily result panel asks for the name before its round is first sent.
  if (auto* board = p.main.Get<UserController>())
    if (auto* daily = board->dailyPanel.Get<DailyResultController>()) daily->nameEntry = entryRef;
  return top;
}

}  // namespace tp
