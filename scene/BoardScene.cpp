// The board: the world behind it (backdrop, bubbles, column guides, the shooter's base), the
// ball template, the column tops, the aim line and the tutorial hand, the board's touch
// surface, the round arrow and the hammer button, and the hammer mode's banner.
#include <limits>

#include "board/BallController.h"
#include "board/HummerController.h"
#include "board/UserController.h"
#include "effects/BackGroundBabblesController.h"
#include "menus/MainMenuController.h"
#include "platform/clip.h"
#include "platform/physics.h"
#include "platform/ui.h"
#include "progress/DataManagerController.h"
#include "progress/ScoreSender.h"
#include "saves/SaveProgressController.h"
#include "scene/Clips.h"
#include "scene/GameScene.h"
#include "scene/SceneKit.h"
#include "scene/SceneParts.h"

namespace tp {

using namespace scenekit;

namespace {

constexpr UiRow kControls{"BottomBarArea", {0.5f, 0.f}, {0, 120}, {1080, 240}};
constexpr RoundRow kRestart{"RestartButton", {0, 0}, {110, 110}, "RestartGame"};
constexpr RoundRow kHome{"HomeButton", {0, 0}, {280, 110}, "HomeButtonClick"};
constexpr RoundRow kHammer{"HummerButton", {1, 0}, {-110, 110}, "PowerUpSelect"};
constexpr UiRow kBadge{"HummerCountBadge", {1, 1}, {-18, -18}, {62, 62}};
constexpr LabelRow kHammerCount{
    {"HummerCount", kMiddle, {0, 0}, {62, 50}}, "0", 36, Color::Rgb(0xffffff)};
constexpr UiRow kPlus{"HummerButtonPlus", {1, 1}, {-18, -18}, {62, 62}};
constexpr UiRow kOverControls{"ShooterOverControls", kMiddle, {0, 0}, {0, 0}};
constexpr UiRow kHammerBanner{"HummerPanel", {0.5f, 1.f}, {0, 250}, {1000, 140}};
constexpr LabelRow kHammerBannerText{{"HummerPanelText", kMiddle, {0, 0}, {960, 90}},
                                     "Tap a ball to smash it",
                                     54,
                                     Color::Rgb(0xffffff)};

}  // namespace

void BuildBoard(SceneParts& p) {
  Scene& s = p.s;
  const Art& art_ = p.art;
  const HudArt& hud_ = p.hud;
  GameObject& canvas = *p.canvas;
  auto& dm = *p.dataManager.Get<DataManagerController>();

  // --- The world behind the board.
  GameObject& backGround = Sprite(s, "BackGround", art_.background, {0, 0, 10}, kBackdrop);
  // To every edge of the screen, whatever its shape; the board keeps its place in the middle.
  backGround.GetComponent<SpriteRenderer>()->fillScreen = true;
  auto& bubbles = backGround.AddComponent<BackGroundBabblesController>();
  struct BubbleSpot {
    float y, tilt, scale;
  };
  constexpr BubbleSpot kBubbleSpots[] = {{-9.f, -18.f, 1.3f},
                                         {-3.f, 12.f, 0.8f},
                                         {2.f, -7.f, 1.6f},
                                         {6.f, 22.f, 1.f},
                                         {11.f, -27.f, 0.7f}};
  for (const BubbleSpot& b : kBubbleSpots) {
    GameObject& o = s.CreateObject("Bubble");
    o.localPosition = {0, b.y, 9};
    o.localRotation = b.tilt;
    o.localScale = {b.scale, b.scale, 1};
    auto& r = o.AddComponent<SpriteRenderer>();
    r.sprite = art_.bubble;
    r.sortingOrder = kBubbles;
    r.color = {1, 1, 1, 0.55f};
    bubbles.backGroundBubbles.push_back(o.Ref());
  }
  for (float x : kColumnX) Sprite(s, "ColumnGuide", art_.columnGuide, {x, -0.1f, 8}, kGuides);
  Sprite(s, "ShooterBase", art_.shooterBase, {0, layout::kShooterY - 0.5f, 1}, kShooter);

  // --- The ball template: its own position is the shooter.
  GameObject& ball = s.CreateTemplate("Ball");
  ball.localPosition = {0, layout::kShooterY, 0};
  auto& bc = ball.AddComponent<BallController>();
  bc.overControlsOrder = kShooterOverControls;
  for (int v = 0; v < kBallSpriteCount && v < static_cast<int>(art_.balls.size()); ++v)
    bc.ballsType.push_back(art_.balls[static_cast<size_t>(v)]);
  auto& collider = ball.AddComponent<CircleCollider2D>();
  collider.radius = layout::kBallRadius;
  auto& body = ball.AddComponent<Rigidbody2D>();
  body.mass = 0.5f;  // an impulse of 15 sends a shot up at 30 units a second
  body.gravityScale = 0;
  ball.AddComponent<Animation>().clips = BallClips(kBallSize);
  Sprite(s, "BallImage", kNoSprite, {0, 0, 0}, kBalls, &ball);
  GameObject& ring = Sprite(s, "Circle", art_.ring, {0, 0, 0.01f}, kRings, &ball);
  ring.localScale = {0.12f, 0.12f, 1};

  // --- Column tops: a ball flying up an empty column stops here, in row 0.
  for (int i = 0; i < UserController::kColumns; ++i) {
    GameObject& top = s.CreateObject("UpLine");
    top.SetTag(std::to_string(i));
    top.localPosition = {kColumnX[i], layout::kUpLineY, 0};
    top.AddComponent<CircleCollider2D>().radius = layout::kBallRadius;
  }

  // --- The aim line and the tutorial hand.
  GameObject& line = s.CreateObject("Line");
  auto& lr = line.AddComponent<LineRenderer>();
  lr.width = 0.07f;
  lr.color = {1, 1, 1, 0.45f};
  lr.sortingOrder = kAimLine;
  line.SetActive(false);

  GameObject& finger = s.CreateTemplate("Finger");
  finger.localPosition = {0, layout::kShooterY - 0.75f, -0.5f};
  auto& fr = finger.AddComponent<SpriteRenderer>();
  fr.sprite = art_.finger;
  fr.sortingOrder = kHintsOverControls;
  finger.AddComponent<Animation>().clips = {FingerClip()};
  // The hand shows the drag from its start, except while the main menu covers the board:
  // there it would move unseen under the menu's shade and keep the game from resting.
  struct FingerHint : ComponentOf<FingerHint> {
    void Awake() override {
      if (GameObject* canvas = scene().Find("Canvas"))
        menu_ = ObjectRef(canvas->FindChild("MainMenu"));
      Follow();
    }
    void Update() override { Follow(); }
    // It changes only when the menu does, which a press or a script line does.
    double SecondsUntilChange() const override { return std::numeric_limits<double>::infinity(); }

   private:
    void Follow() {
      auto* a = gameObject().GetComponent<Animation>();
      if (!a) return;
      const GameObject* menu = menu_.Get();
      const bool show = !(menu && menu->activeInHierarchy());
      if (show == a->IsPlaying()) return;
      if (show)
        a->Play("FingerAnimation");
      else
        a->Stop();
    }
    ObjectRef menu_;
  };
  finger.AddComponent<FingerHint>();

  // --- The board, in front of the balls so that it takes the presses on the play area.
  GameObject& main = s.CreateObject("Main");
  main.localPosition = {0, 0, layout::kTouchSurfaceZ};
  auto& surface = main.AddComponent<BoxCollider2D>();
  surface.size = {6.75f, 12.f};
  auto& board = main.AddComponent<UserController>();
  main.AddComponent<SaveProgressController>();
  main.AddComponent<ScoreSender>();

  // --- Controls, in a strip the play view's width at the foot of the safe area: on a screen
  // taller than 9:16 they stand below the play view, at the bottom edge (the shooter and its
  // base keep their place with the board).
  const ObjectRef mainRef = main.Ref();
  GameObject& controls = Ui(s, &canvas, kControls);
  controls.GetComponent<RectTransform>()->frame = RectTransform::Frame::Safe;
  GameObject& restart = RoundButton(s, &controls, kRestart, art_.iconRestart, [mainRef] {
    if (auto* u = mainRef.Get<UserController>()) u->RestartGame();
  });
  p.endlessOnly.push_back(restart.Ref());
  const ObjectRef menuRef = p.mainMenuController;
  RoundButton(s, &controls, kHome, hud_.iconHome, [menuRef] {
    if (auto* m = menuRef.Get<MainMenuController>()) m->HomeButtonClick();
  });
  GameObject& hammer = RoundButton(s, &controls, kHammer, art_.iconHammer, [mainRef] {
    if (auto* u = mainRef.Get<UserController>()) u->PowerUpSelect();
  });
  hammer.AddComponent<Animation>().clips = HummerClips();
  hammer.AddComponent<HummerController>();
  hammer.SetActive(false);  // a returning player sees it from the start; a new one after a press
  // Its count sits in a badge at its top right; at 0 a plus takes the count's place.
  GameObject& badge = Picture(s, &hammer, kBadge, hud_.countBadge, /*raycastTarget=*/false);
  GameObject& hammerCount = Label(s, &badge, kHammerCount);
  GameObject& plus = Picture(s, &hammer, kPlus, hud_.plus, /*raycastTarget=*/false);
  plus.SetActive(false);
  // The ball at the shooter and the tutorial hand are drawn here: in front of the three
  // buttons, which a ball aimed at a side column passes over, and under every panel.
  Ui(s, &canvas, kOverControls).AddComponent<WorldOverUi>().upTo = kOverControlsEnd;

  // The hammer mode's banner, slid in from above the top edge over the top bar (anchored, as
  // the bar is, to the top of the safe area).
  GameObject& hummerPanel = Picture(s, &canvas, kHammerBanner, art_.panel);
  hummerPanel.GetComponent<RectTransform>()->frame = RectTransform::Frame::Safe;
  hummerPanel.GetComponent<Image>()->color = Color::Rgb(0xff8a3d);
  Label(s, &hummerPanel, kHammerBannerText);
  Wire(board.hummerPanel, hummerPanel);

  Wire(board.ballsObject, ball);
  Wire(board.line, line);
  Wire(board.finger, finger);
  Wire(board.hummerPowerupButton, hammer);
  Wire(board.vibrationManager, p.vibrationManager);
  Wire(board.soundManager, p.soundManager);
  Wire(board.interstitialVideo, p.ads);
  Wire(dm.hummerCountText, hammerCount);
  Wire(dm.hummerButtonPlus, plus);
  Wire(p.main, main);
  Wire(p.hammerButton, hammer);
}

}  // namespace tp
