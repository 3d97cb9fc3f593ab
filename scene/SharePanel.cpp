// The desktop's share sheet, drawn by the game over the board: save the picture, copy the
// text, or cancel; then the saved picture's path for a few seconds. It shows whatever
// request the platform's own sheet (platform/share.h, OwnShareSheet) holds open; with any
// other sheet (the browser's, the runner's) it never shows. Whatever sheet it is, a share
// the sheet kept by itself (a picture saved or downloaded, the text copied) is told for the
// same few seconds.
#include <limits>
#include <memory>

#include "menus/Share.h"
#include "platform/clip.h"
#include "platform/routine.h"
#include "platform/services.h"
#include "platform/share.h"
#include "platform/ui.h"
#include "scene/Clips.h"
#include "scene/SceneKit.h"
#include "scene/SceneParts.h"

namespace tp {

using namespace scenekit;

namespace {

constexpr ShadeRow kShareMenuShade{"ShareMenu", {0.02f, 0.01f, 0.08f, 0.72f}};
constexpr float kSavedSeconds = 4.f;  // the saved path's time on screen, in real seconds

constexpr UiRow kGroup{"ShareMenuButtonGroup", kMiddle, {0, 40}, {880, 900}};
constexpr LabelRow kTitle{
    {"ShareTitle", kMiddle, {0, 355}, {800, 100}}, "Share your score", 66, Color::Rgb(0xffffff)};
constexpr LabelRow kText{
    {"ShareText", kMiddle, {0, 215}, {760, 160}}, "", 40, Color::Rgb(0xffd66b)};
constexpr ButtonRow kSave{"SavePictureButton",  {0, 35},        {640, 130},
                          Color::Rgb(0x2fc65b), "Save picture", "SavePicture"};
constexpr ButtonRow kCopy{"CopyTextButton",     {0, -130},   {640, 130},
                          Color::Rgb(0x2f8cff), "Copy text", "CopyText"};
constexpr ButtonRow kCancel{"CancelShareButton",  {0, -295}, {640, 130},
                            Color::Rgb(0x8a84a8), "Cancel",  "CancelShare"};
constexpr LabelRow kSaved{
    {"SharePictureSaved", {0.5f, 0.f}, {0, 330}, {1040, 60}}, "", 32, Color::Rgb(0xffffff)};

// The panel's animated group: brings the panel in and takes it out, hiding it at the end of
// its closing clip.
class SharePanelGroup : public Component {
 public:
  ObjectRef panel;

  void On() {
    if (GameObject* p = panel.Get()) p->SetActive(true);
    SetButtonsInteractable(gameObject(), true);
    if (auto* a = gameObject().GetComponent<Animation>()) a->Play("MenuOnAnimation");
  }
  void Off() {
    SetButtonsInteractable(gameObject(), false);
    if (auto* a = gameObject().GetComponent<Animation>()) a->Play("MenuOffAnimation");
  }
  void OnAnimationEvent(std::string_view name) override {
    if (name == "OnEndTriggered")
      if (GameObject* p = panel.Get()) p->SetActive(false);
  }
};

// What the player is told of a share the sheet kept by itself.
std::string KeptWords(const ShareSheet::Kept& k) {
  if (k.picture && !k.where.empty()) return "Picture saved: " + k.where;
  if (k.picture && k.text) return "Picture saved, text copied";
  if (k.picture) return "Picture saved";
  return k.text ? "Text copied" : std::string();
}

// Follows the sheet: shows the panel while it holds a request open, and the saved path after
// each save.
class SharePanelController : public Component {
 public:
  ObjectRef group;  // carries SharePanelGroup
  ObjectRef text;   // the share text, as the request holds it
  ObjectRef saved;  // what a share kept: the saved picture's path, the text copied

  void Start() override {
    // The sheet outlives the game: a change after the game has gone finds the token gone.
    if (OwnShareSheet* sheet = Sheet())
      sheet->onChange = [alive = Weak<int>(alive_), self = this] {
        if (alive.lock()) self->Sync();
      };
    // Any sheet that keeps a share itself (ours, the page's download and clipboard) has the
    // player told where it went.
    if (ShareSheet* any = scene().services.share) {
      kept_ = any->KeptCount();
      any->onKept = [alive = Weak<int>(alive_), self = this] {
        if (alive.lock()) self->ShowKept();
      };
    }
    Sync();
  }
  void Sync() {
    OwnShareSheet* sheet = Sheet();
    const uint64_t showing = sheet ? sheet->ShowingId() : 0;
    if (showing == shown_) return;
    auto* g = group.Get<SharePanelGroup>();
    if (shown_ != 0 && g) g->Off();
    shown_ = showing;
    if (showing == 0 || !g) return;
    if (Text* t = text.Get<Text>()) t->text = sheet->Showing()->text;
    g->On();
  }
  // The back key closes the sheet as its Cancel does (the pause stays shut meanwhile: see
  // FailMenu).
  void Update() override {
    if (scene().BackKeyDown() && shown_ != 0) CancelShare();
  }
  double SecondsUntilChange() const override { return std::numeric_limits<double>::infinity(); }
  // The three buttons: each answers the request shown once.
  void SavePicture() { Answer(&OwnShareSheet::SavePicture); }
  void CopyText() { Answer(&OwnShareSheet::CopyText); }
  void CancelShare() { Answer(&OwnShareSheet::Cancel); }

 private:
  OwnShareSheet* Sheet() const {
    ShareSheet* sheet = scene().services.share;
    return sheet ? sheet->Own() : nullptr;
  }
  void Answer(void (OwnShareSheet::*answer)()) {
    OwnShareSheet* sheet = Sheet();
    if (!sheet || sheet->ShowingId() != shown_ || shown_ == 0) return;
    if (GameObject* g = group.Get()) SetButtonsInteractable(*g, false);
    (sheet->*answer)();
  }
  void ShowKept() {
    ShareSheet* sheet = scene().services.share;
    GameObject* o = saved.Get();
    if (!sheet || !o || sheet->KeptCount() == kept_) return;
    kept_ = sheet->KeptCount();
    const std::string said = KeptWords(sheet->LastKept());
    if (said.empty()) return;
    if (Text* t = o->GetComponent<Text>()) t->text = said;
    o->SetActive(true);
    scene().routines().Start(gameObject().Ref(), HideKept(kept_), /*ambient=*/true);
  }
  Routine HideKept(uint64_t kept) {
    co_await WaitForSecondsRealtime{kSavedSeconds};
    // A later one keeps the line up for its own time.
    if (kept == kept_)
      if (GameObject* o = saved.Get()) o->SetActive(false);
  }
  uint64_t shown_ = 0;
  uint64_t kept_ = 0;
  Shared<int> alive_ = MakeShared<int>(0);
};

}  // namespace

void BuildSharePanel(SceneParts& p) {
  Scene& s = p.s;
  GameObject& canvas = *p.canvas;
  if (auto* share = p.share.Get<Share>()) share->analytics = p.analytics;

  GameObject& panel = Shade(s, &canvas, kShareMenuShade);
  GameObject& group = PanelGroup(s, &panel, kGroup);
  group.AddComponent<SharePanelGroup>().panel = panel.Ref();
  Label(s, &group, kTitle);
  GameObject& text = Label(s, &group, kText);

  GameObject& manager = s.CreateObject("SharePanelManager");
  auto& controller = manager.AddComponent<SharePanelController>();
  Wire(controller.group, group);
  Wire(controller.text, text);
  const ObjectRef c = manager.Ref();
  TextButton(s, &group, kSave, [c] {
    if (auto* m = c.Get<SharePanelController>()) m->SavePicture();
  });
  TextButton(s, &group, kCopy, [c] {
    if (auto* m = c.Get<SharePanelController>()) m->CopyText();
  });
  TextButton(s, &group, kCancel, [c] {
    if (auto* m = c.Get<SharePanelController>()) m->CancelShare();
  });
  panel.SetActive(false);

  // What a share kept (the saved picture's path, "Text copied"), over the board near the
  // bottom, for a few seconds.
  GameObject& saved = Label(s, &canvas, kSaved);
  saved.SetActive(false);
  Wire(controller.saved, saved);
}

}  // namespace tp
