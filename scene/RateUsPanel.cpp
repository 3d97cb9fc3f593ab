// The rate-us prompt: rate now, later, or no.
#include "menus/RateUsManager.h"
#include "platform/clip.h"
#include "platform/ui.h"
#include "scene/Clips.h"
#include "scene/SceneKit.h"
#include "scene/SceneParts.h"

namespace tp {

using namespace scenekit;

void BuildRateUsPanel(SceneParts& p) {
  Scene& s = p.s;
  const Art& art_ = p.art;
  GameObject& canvas = *p.canvas;

  GameObject& panel = Shade(s, "RateUsMenu", &canvas, {0.02f, 0.01f, 0.08f, 0.72f});
  GameObject& group = Ui(s, "RateUsMenuButtonGroup", &panel, {0.5f, 0.5f}, {0, 40}, {880, 900});
  auto& groupImage = group.AddComponent<Image>();
  groupImage.sprite = art_.panel;
  groupImage.color = Color::Rgb(0x3a2a8c);
  group.AddComponent<Animation>().clips = MenuClips();
  group.AddComponent<RateUsButtonGroupController>().rateUsMenu = panel.Ref();
  Label(Ui(s, "RateUsTitle", &group, {0.5f, 0.5f}, {0, 330}, {800, 100}), "Enjoying the game?", 66,
        Color::Rgb(0xffffff));
  Label(Ui(s, "RateUsText", &group, {0.5f, 0.5f}, {0, 220}, {800, 70}),
        "Tell us with a rating in the store", 40, Color::Rgb(0xffd66b));

  GameObject& manager = s.CreateObject("RateUsManager");
  auto& rm = manager.AddComponent<RateUsManager>();
  rm.rateUsMenuButtonGroup = group.Ref();
  rm.dataManager = p.dataManager;
  const ObjectRef rmRef = manager.Ref();
  TextButton(s, "RateButton", &group, {0, 40}, {640, 130}, Color::Rgb(0x2fc65b), "Rate now",
             "RateUs", [rmRef] {
               if (auto* r = rmRef.Get<RateUsManager>()) r->RateUs();
             });
  TextButton(s, "LaterButton", &group, {0, -130}, {640, 130}, Color::Rgb(0x2f8cff), "Later",
             "Later", [rmRef] {
               if (auto* r = rmRef.Get<RateUsManager>()) r->Later();
             });
  TextButton(s, "NoRateButton", &group, {0, -300}, {640, 130}, Color::Rgb(0x8a84a8), "No, thanks",
             "NoRate", [rmRef] {
               if (auto* r = rmRef.Get<RateUsManager>()) r->NoRate();
             });
  panel.SetActive(false);
  p.rateUsManager = manager.Ref();
}

}  // namespace tp
