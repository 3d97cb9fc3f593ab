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

// Today's best.
constexpr float kHeight = 1790;
constexpr LabelRow kDate{
    {"TodaysBestDate", kMiddle, {0, -46}, {600, 50}}, "", 38, Color::Rgb(0x3a2a8c)};
constexpr RoundRow kClose{"TodaysBestClose", kMiddle, {470 - 85, kHeight * 0.5f - 85},
                          "TodaysBestClose", kRow,    76};
constexpr float kFirstRow = kHeight * 0.5f - 170 - 30 - kRow * 0.5f;
constexpr LabelRow kStatus{{"TodaysBestStatus", kMiddle, {0, kFirstRow - kPitch}, {860, 60}},
                           "",
                           40,
                           Color::Rgb(0xc9c0ff)};
constexpr float kFoot = -kHeight * 0.5f + 30 + kRow * 0.5f;
constexpr LabelRow kYou{{"TodaysBestYou", kMiddle, {-130, kFoot}, {560, 60}},
                        "",
                        38,
                        Color::Rgb(0xc9c0ff),
                        TextAlign::Left};
constexpr ButtonRow kChangeName{"TodaysBestChangeName", {300, kFoot}, {240, kRow},
                                Color::Rgb(0x6a4fd8),   "Change",     "TodaysBestChangeName"};
// The name panel.
constexpr LabelRow kNameLine{{"NamePanelLine", kMiddle, {0, 160}, {860, 60}},
                             "Shown beside your score on Today's best",
                             36,
                             Color::Rgb(0xffffff)};
constexpr UiRow kField{"NameField", kMiddle, {0, 40}, {760, 130}};
constexpr LabelRow kFieldText{
    {"NameFieldText", kMiddle, {36, 0}, {688, 90}}, "", 56, Color::Rgb(0xffffff), TextAlign::Left};
constexpr UiRow kCaret{"NameFieldCaret", kMiddle, {-344, 0}, {6, 70}};
constexpr LabelRow kNameRule{{"NamePanelRule", kMiddle, {0, -70}, {860, 50}},
                             "Up to 16 letters, digits, spaces, - and _",
                             32,
                             Color::Rgb(0xc9c0ff)};
constexpr ButtonRow kOk{"NameOk", {0, -230}, {400, 150}, Color::Rgb(0x2fc65b), "OK", "NameOk"};

// A panel's shade and its animated group, with a title band in the daily button's orange.
GameObject& Panel(SceneParts& p, std::string_view name, float height, std::string_view title,
                  ObjectRef& rootOut) {
  Scene& s = p.s;
  const std::string n(name);
  GameObject& root = Shade(s, name, p.canvas, {0.02f, 0.01f, 0.08f, 0.78f});
  Wire(rootOut, root);
  GameObject& group = PanelGroup(s, &root, {n + "Group", kMiddle, {0, 0}, {940, height}});
  GameObject& band =
      Picture(s, &group, {n + "TitleBand", kMiddle, {0, height * 0.5f - 85}, {940, 170}},
              p.art.panel, /*raycastTarget=*/false);
  band.GetComponent<Image>()->color = Color::Rgb(0xff8a3d);
  Label(s, &band, {{n + "Title", kMiddle, {0, 22}, {700, 90}}, title, 66, Color::Rgb(0xffffff)});
  root.SetActive(false);
  return group;
}

}  // namespace

TodaysBestController& BuildScorePanels(SceneParts& p) {
  Scene& s = p.s;

  // Today's best: the band with the date and the close button, the status line or the ten
  // rows, and the player's name with "Change".
  ObjectRef topRoot;
  GameObject& group = Panel(p, "TodaysBestPanel", kHeight, "Today's best", topRoot);
  // The controller stays awake with the panel hidden: it shows the menu's button.
  auto& top = s.CreateObject("TodaysBestKeeper").AddComponent<TodaysBestController>();
  group.AddComponent<HideOnClipEnd>().root = topRoot;
  Wire(top.root, topRoot);
  Wire(top.group, group);
  Wire(top.scores, p.main);
  GameObject& band = *group.FindChild("TodaysBestPanelTitleBand");
  Wire(top.date, Label(s, &band, kDate));
  const ObjectRef topRef = top.gameObject().Ref();
  RoundButton(s, &group, kClose, p.hud.iconHome, [topRef] {
    if (auto* t = topRef.Get<TodaysBestController>()) t->Close();
  });
  Wire(top.status, Label(s, &group, kStatus));
  for (size_t i = 0; i < top.rows.size(); ++i) {
    const std::string n = std::to_string(i + 1);
    const float y = kFirstRow - kPitch * static_cast<float>(i);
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
    Wire(r.root, row);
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
    Wire(r.rank, rank);
    Wire(r.name, name);
    Wire(r.score, score);
    Wire(r.watch, watch);
    row.SetActive(false);
  }
  Wire(top.nameLine, Label(s, &group, kYou));
  TextButton(s, &group, kChangeName, [topRef] {
    if (auto* t = topRef.Get<TodaysBestController>()) t->ChangeName();
  });

  // The name panel: a line of what it is for, the field, what a name may hold, and OK.
  ObjectRef nameRoot;
  GameObject& nameGroup = Panel(p, "NamePanel", 760, "Your name", nameRoot);
  auto& entry = nameGroup.AddComponent<NameEntryController>();
  Wire(entry.root, nameRoot);
  Wire(entry.group, nameGroup);
  Wire(entry.scores, p.main);
  Label(s, &nameGroup, kNameLine);
  GameObject& field = Picture(s, &nameGroup, kField, p.art.panel);
  field.GetComponent<Image>()->color = Color::Rgb(0x1c1450);
  Wire(entry.field, field);
  // The text from the field's left edge (NameEntryController keeps its caret there too).
  Wire(entry.text, Label(s, &field, kFieldText));
  GameObject& caret = Picture(s, &field, kCaret, p.art.shade, /*raycastTarget=*/false);
  caret.GetComponent<Image>()->color = Color::Rgb(0xffd66b);
  Wire(entry.caret, caret);
  Label(s, &nameGroup, kNameRule);
  const ObjectRef entryRef = nameGroup.Ref();
  GameObject& ok = TextButton(s, &nameGroup, kOk, [entryRef] {
    if (auto* e = entryRef.Get<NameEntryController>()) e->Confirm();
  });
  Wire(entry.ok, ok);
  Wire(top.nameEntry, entryRef);
  // The daily result panel asks for the name before its round is first sent.
  if (auto* board = p.main.Get<UserController>())
    if (auto* daily = board->dailyPanel.Get<DailyResultController>()) daily->nameEntry = entryRef;
  return top;
}

}  // namespace tp
