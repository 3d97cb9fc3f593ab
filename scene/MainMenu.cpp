// The main menu (the game's name and its start button, over the board) and the pause panel
// that the back key opens. The home button that brings the menu back is the board's.
#include <limits>
#include <string>

#include "board/Replay.h"
#include "menus/MainMenuController.h"
#include "menus/TodaysBestController.h"
#include "platform/callback.h"
#include "platform/ui.h"
#include "platform/wallclock.h"
#include "scene/SceneKit.h"
#include "scene/SceneParts.h"
#include "services/MusicController.h"
#include "services/SoundController.h"
#include "services/VibrationManager.h"

namespace tp {

using namespace scenekit;

namespace {

constexpr ShadeRow kMainMenuShade{"MainMenu", {0.05f, 0.03f, 0.16f, 0.93f}};
constexpr ShadeRow kPauseMenuShade{"PauseMenu", {0.02f, 0.01f, 0.08f, 0.78f}};
constexpr LabelRow kTitle{
    {"GameTitle", kMiddle, {0, 430}, {1000, 170}}, "Tumbleplink", 140, Color::Rgb(0xffd66b)};
constexpr LabelRow kTagline{{"GameTagline", kMiddle, {0, 300}, {1000, 70}},
                            "Shoot, match and merge the numbers",
                            44,
                            Color::Rgb(0xffffff)};
constexpr ButtonRow kPlay{"StartButton",        {-215, -40}, {400, 170},
                          Color::Rgb(0x2fc65b), "Play",      "StartButtonClick"};
constexpr ButtonRow kDaily{"DailyButton",        {215, -40}, {400, 170},
                           Color::Rgb(0xff8a3d), "Daily",    "DailyButtonClick"};
constexpr LabelRow kNotice{
    {"MenuNotice", kMiddle, {0, 170}, {1000, 70}}, "", 44, Color::Rgb(0xff9ad5)};
// The switches of sound, music and vibration, each with its name under it.
struct Toggle {
  RoundRow button;
  LabelRow label;
};
constexpr Toggle Switch(std::string_view name, std::string_view labelName, std::string_view label,
                        float x, std::string_view handler) {
  return {{name, kMiddle, {x, -330}, handler},
          {{labelName, kMiddle, {x, -450}, {220, 50}}, label, 36, Color::Rgb(0xffffff)}};
}
constexpr Toggle kToggles[] = {
    Switch("SoundToggle", "SoundToggleLabel", "Sound", -230, "SoundChangeStatus"),
    Switch("MusicToggle", "MusicToggleLabel", "Music", 0, "MusicChangeStatus"),
    Switch("VibrationToggle", "VibrationToggleLabel", "Vibration", 230, "VibroChangeStatus")};
constexpr ButtonRow kTodaysBest{"TodaysBestButton",   {0, -640},      {560, 130},
                                Color::Rgb(0x6a4fd8), "Today's best", "TodaysBestOpen"};
constexpr LabelRow kPauseTitle{
    {"PauseTitle", kMiddle, {0, 300}, {900, 150}}, "Paused", 120, Color::Rgb(0xffffff)};
constexpr LabelRow kPauseHint{{"PauseHint", kMiddle, {0, 160}, {1000, 70}},
                              "Press back to play on",
                              46,
                              Color::Rgb(0xffd66b)};

}  // namespace

void BuildMainMenu(SceneParts& p) {
  Scene& s = p.s;
  GameObject& canvas = *p.canvas;

  auto& mm = *p.mainMenuController.Get<MainMenuController>();
  const ObjectRef mmRef = p.mainMenuController;

  GameObject& menu = Shade(s, &canvas, kMainMenuShade);
  Label(s, &menu, kTitle);
  Label(s, &menu, kTagline);
  // Play (the endless round) and, beside it, Daily (today's daily board).
  TextButton(s, &menu, kPlay, [mmRef] {
    if (auto* m = mmRef.Get<MainMenuController>()) m->StartButtonClick();
  });
  TextButton(s, &menu, kDaily, [mmRef] {
    if (auto* m = mmRef.Get<MainMenuController>()) m->DailyButtonClick();
  });
  // A line for what the player is told as the menu opens (a damaged replay link); it goes
  // with the menu.
  GameObject& notice = Label(s, &menu, kNotice);
  notice.SetActive(false);
  struct NoticeGoesWithMenu : Component {
    ObjectRef menu, notice;
    void Update() override {
      const GameObject* m = menu.Get();
      GameObject* n = notice.Get();
      if (n && n->activeSelf() && !(m && m->activeInHierarchy())) n->SetActive(false);
    }
    // It changes only when the menu closes, which a press does.
    double SecondsUntilChange() const override { return std::numeric_limits<double>::infinity(); }
  };
  auto& follows = s.CreateObject("MenuNoticeKeeper").AddComponent<NoticeGoesWithMenu>();
  Wire(follows.menu, menu);
  Wire(follows.notice, notice);
  Wire(p.menuNotice, notice);
  // The switches of sound, music and vibration.
  // Each switch is pressed through its controller and shows its state on its button.
  auto toggle = [&](const Toggle& row, Callback<void()> press, ObjectRef& buttonImage) {
    Wire(buttonImage, RoundButton(s, &menu, row.button, kNoSprite, std::move(press)));
    Label(s, &menu, row.label);
  };
  const ObjectRef sound = p.soundManager, music = p.musicManager, vibro = p.vibrationManager;
  toggle(
      kToggles[0],
      [sound] {
        if (auto* c = sound.Get<SoundController>()) c->SoundChangeStatus();
      },
      sound.Get<SoundController>()->soundButtonImage);
  toggle(
      kToggles[1],
      [music] {
        if (auto* c = music.Get<MusicController>()) c->MusicChangeStatus();
      },
      music.Get<MusicController>()->musicButtonImage);
  toggle(
      kToggles[2],
      [vibro] {
        if (auto* c = vibro.Get<VibrationManager>()) c->VibroChangeStatus();
      },
      vibro.Get<VibrationManager>()->vibroButtonImage);
  // "Today's best": the daily board's top 10 in a panel of its own, over the menu.
  TodaysBestController& top = BuildScorePanels(p);
  top.today = [&s] {
    const double now = s.services.clock ? s.services.clock() : SystemWallSeconds();
    return replay::DateText(replay::DayOf(now));
  };
  GameObject& best = TextButton(s, &menu, kTodaysBest, [topRef = top.gameObject().Ref()] {
    if (auto* t = topRef.Get<TodaysBestController>()) t->Open();
  });
  Wire(top.button, best);
  best.SetActive(false);  // until the controller knows there is a score server
  menu.SetActive(false);
  Wire(mm.mainMenu, menu);
  Wire(mm.soundManager, p.soundManager);
  Wire(mm.interstitialVideo, p.ads);
  Wire(mm.dataManager, p.dataManager);
  Wire(p.mainMenu, menu);

  // The pause: the back key opens it and closes it; no button resumes.
  GameObject& pause = Shade(s, &canvas, kPauseMenuShade);
  Label(s, &pause, kPauseTitle);
  // FailMenu names the platform's own back key here when the game starts.
  GameObject& hint = Label(s, &pause, kPauseHint);
  pause.SetActive(false);
  GameObject& failMenu = s.CreateObject("FailMenu");
  auto& fail = failMenu.AddComponent<FailMenu>();
  Wire(fail.pauseMenuUI, pause);
  Wire(fail.pauseHint, hint);
  Wire(p.pauseMenu, pause);
}

}  // namespace tp
