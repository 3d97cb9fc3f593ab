// The watch: its pacing (see Watch.h), its bar at the bottom and its end panel.
#include "scene/Watch.h"

#include <string>

#include "board/UserController.h"
#include "platform/clip.h"
#include "platform/ui.h"
#include "progress/DataManagerController.h"
#include "scene/Clips.h"
#include "scene/SceneKit.h"
#include "scene/SceneParts.h"

namespace tp {

using namespace scenekit;

void WatchController::Update() {
  auto* u = board.Get<UserController>();
  if (!u) return;
  if (!opened_) {
    // The board laid out its own new round as the game started; the watch's round replaces
    // it, and the tutorial hand a new store shows has no place in a watch.
    opened_ = true;
    if (u->currentFinger) scene().Destroy(u->currentFinger);
    u->currentFinger = {};
    u->OpenReplay(round);
    Show();
    return;
  }
  // Double speed is the scene's time scale; the pause panel stops it (0) and gives back 1.
  const float scale = fast_ ? kFastScale : 1.f;
  if (scene().time.timeScale != 0 && scene().time.timeScale != scale)
    scene().time.timeScale = scale;
  if (ended_) return;
  const bool rest = u->AtRest() && (!settled || settled());
  if (!rest) {
    restSince_ = -1;
    return;
  }
  if (restSince_ < 0) restSince_ = scene().time.time;
  if (index_ >= Total()) {
    End();
    return;
  }
  if (stepAsked_) {
    stepAsked_ = false;
    Act();
    return;
  }
  if (!playing_ || scene().time.time - restSince_ < kBeat) return;
  Act();
}

double WatchController::SecondsUntilChange() const {
  // The beat is short: while the watch plays it does not rest; paused or ended, only a press
  // changes it.
  if (!opened_ || stepAsked_ || (playing_ && !ended_)) return 0;
  return std::numeric_limits<double>::infinity();
}

void WatchController::Act() {
  auto* u = board.Get<UserController>();
  if (!u || index_ >= Total()) return;
  const replay::Action& a = round.actions[index_];
  if (!u->Perform(a)) {
    // A code the reader took always plays; should the board refuse, the watch ends there
    // rather than stand waiting.
    if (const auto& log = scene().services.log)
      log("watch: action " + std::to_string(index_ + 1) + " could not be made on the board");
    End();
    return;
  }
  ++index_;
  restSince_ = -1;
  Show();
}

void WatchController::End() {
  if (ended_) return;
  ended_ = true;
  playing_ = false;
  Show();
  if (auto* t = endScore.Get<Text>()) {
    const auto* dm = dataManager.Get<DataManagerController>();
    t->text = std::to_string(dm ? dm->GetCount() : 0);
  }
  if (GameObject* panel = endPanel.Get()) panel->SetActive(true);
  if (auto* a = endGroup.Get<Animation>()) a->Play("MenuOnAnimation");
}

void WatchController::Show() {
  if (auto* t = progress.Get<Text>())
    t->text = "Replay: " + std::to_string(index_) + " of " + std::to_string(Total());
  if (auto* icon = playIcon.Get<Image>()) icon->sprite = playing_ ? pauseSprite : playSprite;
  if (auto* face = fastButton.Get<Image>())
    face->color = fast_ ? Color::Rgb(0xff8a3d) : Color::Rgb(0x6a4fe0);
}

void WatchController::PlayPause() {
  if (ended_) return;
  playing_ = !playing_;
  stepAsked_ = false;
  Show();
}

void WatchController::Step() {
  if (ended_ || playing_) return;
  stepAsked_ = true;
}

void WatchController::ToggleFast() {
  fast_ = !fast_;
  if (scene().time.timeScale != 0) scene().time.timeScale = fast_ ? kFastScale : 1.f;
  Show();
}

void WatchController::PlayThisBoard() {
  leave_ = true;
}

namespace {

constexpr ShadeRow kWatchEndShade{"WatchEnd", {0.02f, 0.01f, 0.08f, 0.55f}};
constexpr UiRow kBarBack{"WatchBarBack", {0, 0}, {215, 132}, {390, 236}};
constexpr LabelRow kProgress{
    {"WatchProgress", {0, 0}, {215, 212}, {370, 56}}, "Replay: 0 of 0", 38, Color::Rgb(0xffd66b)};
constexpr RoundRow kPlay{"WatchPlayButton", {0, 0}, {120, 100}, "WatchPlayPause", 130, 80};
constexpr RoundRow kStep{"WatchStepButton", {0, 0}, {310, 100}, "WatchStep", 130, 80};
constexpr RoundRow kFast{"WatchFastButton", {1, 0}, {-110, 110}, "WatchFast"};
constexpr LabelRow kFastLabel{
    {"WatchFastLabel", kMiddle, {0, 0}, {130, 80}}, "2\u00d7", 60, Color::Rgb(0xffffff)};
constexpr UiRow kEndGroup{"WatchEndGroup", kMiddle, {0, 0}, {880, 620}};
constexpr LabelRow kEndTitle{
    {"WatchEndTitle", kMiddle, {0, 215}, {800, 100}}, "Replay over", 72, Color::Rgb(0xffffff)};
constexpr LabelRow kEndScoreLabel{
    {"WatchEndScoreLabel", kMiddle, {0, 105}, {380, 50}}, "SCORE", 38, Color::Rgb(0xffd66b)};
constexpr LabelRow kEndScore{
    {"WatchEndScore", kMiddle, {0, 30}, {600, 90}}, "0", 72, Color::Rgb(0xffffff)};
constexpr ButtonRow kPlayThisBoard{"PlayThisBoardButton", {0, -170},         {640, 130},
                                   Color::Rgb(0x2fc65b),  "Play this board", "PlayThisBoard"};

}  // namespace

void BuildWatch(SceneParts& p, const replay::Round& round) {
  Scene& s = p.s;
  GameObject& canvas = *p.canvas;
  auto* u = p.main.Get<UserController>();

  // What a watch does not use: the wallet, the level bar and its share button, the best
  // score of the watch's own store, and the round buttons and the hammer.
  for (const ObjectRef* r :
       {&p.coinIcon, &p.coins, &p.levelBar, &p.currentLevel, &p.nextLevel, &p.best})
    if (GameObject* o = r->Get()) o->SetActive(false);
  for (const char* name : {"LevelBarTrack", "CurrentLevelBadge", "NextLevelBadge", "ShareButton",
                           "BestLabel", "BottomBarArea"})
    if (GameObject* o = s.Find(name)) o->SetActive(false);
  if (u) {
    u->showsLossPanel = false;
    // Nothing to tap in a watch: the hammer's banner stays up out of sight.
    u->hummerPanel = {};
  }

  GameObject& watch = s.CreateObject("Watch");
  auto& w = watch.AddComponent<WatchController>();
  w.round = round;
  Wire(w.board, p.main);
  Wire(w.dataManager, p.dataManager);
  w.playSprite = p.hud.iconPlay;
  w.pauseSprite = p.hud.iconPause;
  const ObjectRef ref = watch.Ref();
  auto call = [ref](void (WatchController::*f)()) {
    return [ref, f] {
      if (auto* c = ref.Get<WatchController>()) (c->*f)();
    };
  };

  // The bar: at the foot of the safe area where the round buttons stand in a game, a backing
  // under play and step with the line over them, and double speed at the right.
  GameObject& bar = Ui(s, "WatchBar", &canvas, {0.5f, 0.f}, {0, 120}, {1080, 240});
  bar.GetComponent<RectTransform>()->frame = RectTransform::Frame::Safe;
  GameObject& back = Picture(s, &bar, kBarBack, p.art.panel, /*raycastTarget=*/false);
  back.GetComponent<Image>()->color = Color::Rgb(0x1b1640, 0.78f);
  GameObject& line = Label(s, &bar, kProgress);
  GameObject& play =
      RoundButton(s, &bar, kPlay, p.hud.iconPause, call(&WatchController::PlayPause));
  RoundButton(s, &bar, kStep, p.hud.iconStep, call(&WatchController::Step));
  GameObject& fast = RoundButton(s, &bar, kFast, kNoSprite, call(&WatchController::ToggleFast));
  fast.FindChild("Icon")->SetActive(false);
  Label(s, &fast, kFastLabel);
  Wire(w.progress, line);
  w.playIcon = ObjectRef(play.FindChild("Icon"));
  Wire(w.fastButton, fast);

  // The end: the round's score and the way into the player's own game, over a lighter
  // shade than the loss panel's so that the board's end shows through.
  GameObject& end = Shade(s, &canvas, kWatchEndShade);
  GameObject& group = PanelGroup(s, &end, kEndGroup);
  Label(s, &group, kEndTitle);
  Label(s, &group, kEndScoreLabel);
  GameObject& score = Label(s, &group, kEndScore);
  TextButton(s, &group, kPlayThisBoard, call(&WatchController::PlayThisBoard));
  end.SetActive(false);
  Wire(w.endPanel, end);
  Wire(w.endGroup, group);
  Wire(w.endScore, score);
}

}  // namespace tp
