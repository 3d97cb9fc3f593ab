// The rate-us prompt: rate now, later, or no.
#include "menus/RateUsManager.h"
#include "platform/clip.h"
#include "platform/ui.h"
#include "scene/Clips.h"
#include "scene/SceneKit.h"
#include "scene/SceneParts.h"

namespace tp {

using namespace scenekit;

namespace {

constexpr ShadeRow kRateUsMenuShade{"RateUsMenu", {0.02f, 0.01f, 0.08f, 0.72f}};
// The rows below are placed from this group's centre, not the screen's: the lowest button, at -300
// and 130 high, ends at -365, inside the group's lower edge at -450.
constexpr UiRow kGroup{"RateUsMenuButtonGroup", kMiddle, {0, 40}, {880, 900}};
constexpr LabelRow kTitle{
    {"RateUsTitle", kMiddle, {0, 330}, {800, 100}}, "Enjoying the game?", 66, Color::Rgb(0xffffff)};
constexpr LabelRow kText{{"RateUsText", kMiddle, {0, 220}, {800, 70}},
                         "Tell us with a rating in the store",
                         40,
                         Color::Rgb(0xffd66b)};
constexpr ButtonRow kRate{"RateButton",         {0, 40},    {640, 130},
                          Color::Rgb(0x2fc65b), "Rate now", "RateUs"};
constexpr ButtonRow kLater{"LaterButton",        {0, -130}, {640, 130},
                           Color::Rgb(0x2f8cff), "Later",   "Later"};
constexpr ButtonRow kNo{"NoRateButton",       {0, -300},    {640, 130},
                        Color::Rgb(0x8a84a8), "No, thanks", "NoRate"};

}  // namespace

void BuildRateUsPanel(SceneParts& p) {
  Scene& s = p.s;
  GameObject& canvas = *p.canvas;

  GameObject& panel = Shade(s, &canvas, kRateUsMenuShade);
  GameObject& group = PanelGroup(s, &panel, kGroup);
  // The reference is to the shade, the prompt's root, though the component sits on the group
  // inside it.
  group.AddComponent<RateUsButtonGroupController>().rateUsMenu = panel.Ref();
  Label(s, &group, kTitle);
  Label(s, &group, kText);

  // Made outside the panel, so hiding the panel below does not deactivate the manager.
  GameObject& manager = s.CreateObject("RateUsManager");
  auto& rm = manager.AddComponent<RateUsManager>();
  Wire(rm.rateUsMenuButtonGroup, group);
  Wire(rm.dataManager, p.dataManager);
  // The handlers hold this reference by value and look the manager up at each press; when the
  // lookup gives null, the press does nothing.
  const ObjectRef rmRef = manager.Ref();
  TextButton(s, &group, kRate, [rmRef] {
    if (auto* r = rmRef.Get<RateUsManager>()) r->RateUs();
  });
  TextButton(s, &group, kLater, [rmRef] {
    if (auto* r = rmRef.Get<RateUsManager>()) r->Later();
  });
  TextButton(s, &group, kNo, [rmRef] {
    if (auto* r = rmRef.Get<RateUsManager>()) r->NoRate();
  });
  // Hiding the shade takes the group, its texts and its buttons with it, so the prompt starts out
  // of sight.
  panel.SetActive(false);
  Wire(p.rateUsManager, manager);
}

}  // namespace tp
