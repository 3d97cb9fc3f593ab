#include "scene/GameScene.h"

#include "board/BallController.h"
#include "board/HummerController.h"
#include "board/UserController.h"
#include "effects/BackGroundBabblesController.h"
#include "effects/BonusTextManager.h"
#include "effects/WinAnimationManager.h"
#include "menus/HummerBankMenuButtonGroupController.h"
#include "menus/LooseMenuButtonGroupController.h"
#include "platform/clip.h"
#include "platform/physics.h"
#include "platform/routine.h"
#include "platform/tween.h"
#include "platform/ui.h"
#include "progress/DataManagerController.h"
#include "progress/SaveProgressController.h"
#include "scene/Clips.h"
#include "services/AdPlacements.h"
#include "services/AnalyticsController.h"
#include "services/SoundController.h"
#include "services/VibrationManager.h"

namespace tp {

namespace {

constexpr float kBallSize = 1.2f;
constexpr float kColumnX[] = {-2.4f, -1.2f, 0.f, 1.2f, 2.4f};

// Sorting orders of the world, back to front.
enum Layer : int {
  kBackdrop = -10,
  kGuides = -9,
  kBubbles = -8,
  kAimLine = -1,
  kShooter = 0,
  kRings = 2,
  kBalls = 3,
  kHints = 10,
};

GameObject& Sprite(Scene& s, std::string name, SpriteId sprite, Vec3 at, int order,
                   GameObject* parent = nullptr, Color color = {}) {
  GameObject& o = s.CreateObject(std::move(name), parent);
  o.localPosition = at;
  auto& r = o.AddComponent<SpriteRenderer>();
  r.sprite = sprite;
  r.sortingOrder = order;
  r.color = color;
  return o;
}

GameObject& Ui(Scene& s, std::string name, GameObject* parent, Vec2 anchor, Vec2 pos, Vec2 size,
               bool isTemplate = false) {
  GameObject& o = isTemplate ? s.CreateTemplate(std::move(name), parent)
                             : s.CreateObject(std::move(name), parent);
  auto& rt = o.AddComponent<RectTransform>();
  rt.anchor = anchor;
  rt.pivot = {0.5f, 0.5f};
  rt.anchoredPosition = pos;
  rt.sizeDelta = size;
  return o;
}

Text& Label(GameObject& o, std::string text, float size, Color color,
            TextAlign align = TextAlign::Center) {
  auto& t = o.AddComponent<Text>();
  t.text = std::move(text);
  t.fontSize = size;
  t.color = color;
  t.align = align;
  return t;
}

GameObject& RoundButton(Scene& s, std::string name, GameObject* canvas, Vec2 anchor, Vec2 pos,
                        SpriteId face, SpriteId icon, std::string handler,
                        std::function<void()> onClick) {
  GameObject& b = Ui(s, std::move(name), canvas, anchor, pos, {150, 150});
  auto& img = b.AddComponent<Image>();
  img.sprite = face;
  img.color = Color::Rgb(0x6a4fe0);
  auto& button = b.AddComponent<Button>();
  button.handler = std::move(handler);
  button.onClick = std::move(onClick);
  GameObject& i = Ui(s, "Icon", &b, {0.5f, 0.5f}, {0, 0}, {92, 92});
  auto& iconImg = i.AddComponent<Image>();
  iconImg.sprite = icon;
  iconImg.raycastTarget = false;
  return b;
}

GameObject& TextButton(Scene& s, std::string name, GameObject* parent, Vec2 pos, Vec2 size,
                       Color color, std::string label, std::string handler,
                       std::function<void()> onClick) {
  GameObject& b = Ui(s, std::move(name), parent, {0.5f, 0.5f}, pos, size);
  auto& img = b.AddComponent<Image>();
  img.sprite = s.sprites().Find("panel");
  img.color = color;
  auto& button = b.AddComponent<Button>();
  button.handler = std::move(handler);
  button.onClick = std::move(onClick);
  GameObject& text = Ui(s, "Label", &b, {0.5f, 0.5f}, {0, 0}, {size.x - 40, size.y - 30});
  Label(text, std::move(label), size.y * 0.36f, Color::Rgb(0xffffff));
  return b;
}

}  // namespace

Game::Game(PreferenceStore& prefs, uint64_t seed) : prefs_(prefs) {
  scene_.services.prefs = &prefs_;
  scene_.services.calls = &calls_;
  scene_.random.Seed(seed);
  art_ = RegisterArt(scene_.sprites());
  hud_ = RegisterHudArt(scene_.sprites());
  Build();
}

Game::~Game() = default;

void Game::Start() {
  scene_.Begin();
}

UserController* Game::board() const {
  return main_.Get<UserController>();
}
DataManagerController* Game::data() const {
  return dataManager_.Get<DataManagerController>();
}

bool Game::Settled() const {
  return !scene_.physics().AnyBodyMoving() && !scene_.clips().AnyBusy() &&
         !scene_.tweens().AnyBusy() && !scene_.routines().AnyBusy();
}

void Game::Build() {
  Scene& s = scene_;
  s.camera.position = {0, 0};
  s.camera.orthographicSize = 6.f;

  // --- User interface: the canvas and the top bar.
  GameObject& canvas = Ui(s, "Canvas", nullptr, {0.5f, 0.5f}, {0, 0}, {1080, 1920});
  GameObject& topBar = Ui(s, "TopBar", &canvas, {0.5f, 1.f}, {0, -120}, {1080, 240});
  topBar.AddComponent<Image>().sprite = art_.barBack;
  // The coins, top left.
  GameObject& coinIcon = Ui(s, "CoinIcon", &canvas, {0.f, 1.f}, {70, -62}, {72, 72});
  coinIcon.AddComponent<Image>().sprite = hud_.coin;
  GameObject& coins = Ui(s, "CoinCount", &canvas, {0.f, 1.f}, {230, -62}, {220, 70});
  Label(coins, "0", 52, Color::Rgb(0xffe27a), TextAlign::Left);
  // The score, centre, with the best score under it.
  GameObject& score = Ui(s, "ResultCount", &canvas, {0.5f, 1.f}, {0, -66}, {520, 110});
  Label(score, "0", 92, Color::Rgb(0xffffff));
  GameObject& bestLabel = Ui(s, "BestLabel", &canvas, {1.f, 1.f}, {-140, -44}, {220, 44});
  Label(bestLabel, "BEST", 34, Color::Rgb(0xffd66b));
  GameObject& best = Ui(s, "BestCount", &canvas, {1.f, 1.f}, {-150, -92}, {290, 56});
  Label(best, "-", 42, Color::Rgb(0xffffff));
  // The level bar: the current level at its left end, the next at its right.
  GameObject& track = Ui(s, "LevelBarTrack", &canvas, {0.5f, 1.f}, {0, -178}, {700, 40});
  track.AddComponent<Image>().sprite = hud_.barTrack;
  GameObject& fill = Ui(s, "LevelProgressBar", &canvas, {0.5f, 1.f}, {0, -178}, {700, 40});
  auto& fillImage = fill.AddComponent<Image>();
  fillImage.sprite = hud_.barFill;
  fillImage.fillAmount = 0;
  fillImage.raycastTarget = false;
  GameObject& currentBadge =
      Ui(s, "CurrentLevelBadge", &canvas, {0.5f, 1.f}, {-395, -178}, {96, 96});
  currentBadge.AddComponent<Image>().sprite = hud_.levelBadge;
  GameObject& currentLevel = Ui(s, "CurrentLevel", &canvas, {0.5f, 1.f}, {-395, -178}, {96, 60});
  Label(currentLevel, "1", 44, Color::Rgb(0xffffff));
  GameObject& nextBadge = Ui(s, "NextLevelBadge", &canvas, {0.5f, 1.f}, {395, -178}, {96, 96});
  nextBadge.AddComponent<Image>().sprite = hud_.levelBadge;
  GameObject& nextLevel = Ui(s, "NextLevel", &canvas, {0.5f, 1.f}, {395, -178}, {96, 60});
  Label(nextLevel, "2", 44, Color::Rgb(0xffffff));

  // --- Services the progress reports to.
  GameObject& analytics = s.CreateObject("AnalyticsObject");
  analytics.AddComponent<AnalyticsController>();
  GameObject& winAnimation = s.CreateObject("WinAnimationManager");
  winAnimation.AddComponent<WinAnimationManager>();

  // --- Managers. The data manager starts before the board, which reads the records.
  GameObject& dataManager = s.CreateObject("DataManager");
  auto& dm = dataManager.AddComponent<DataManagerController>();
  dataManager.AddComponent<SaveProgressController>();
  dm.resultCount = score.Ref();
  dm.bestCount = best.Ref();
  dm.currentLevelText = currentLevel.Ref();
  dm.nextLevelText = nextLevel.Ref();
  dm.coinCountText = coins.Ref();
  dm.progressBar = fill.Ref();
  dm.winAnimationManager = winAnimation.Ref();
  winAnimation.GetComponent<WinAnimationManager>()->dataManager = dataManager.Ref();
  dataManager_ = dataManager.Ref();

  GameObject& soundManager = s.CreateObject("SoundManager");
  soundManager.AddComponent<SoundController>();
  soundManager.AddComponent<SaveProgressController>();
  dm.soundManager = soundManager.Ref();
  GameObject& vibrationManager = s.CreateObject("VibrationManager");
  vibrationManager.AddComponent<VibrationManager>();

  GameObject& bonusTextManager = s.CreateObject("BonusTextManager");
  auto& bonus = bonusTextManager.AddComponent<BonusTextManager>();
  GameObject& bonusHit = Ui(s, "BonusHit", &canvas, {0, 0}, {0, 0}, {300, 80}, /*isTemplate=*/true);
  Label(bonusHit, "+0", 58, Color::Rgb(0xfff3a0));
  bonus.canvas = canvas.Ref();
  bonus._bonusHit = bonusHit.Ref();

  // --- The world behind the board.
  GameObject& backGround = Sprite(s, "BackGround", art_.background, {0, 0, 10}, kBackdrop);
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
  fr.sortingOrder = kHints;
  finger.AddComponent<Animation>().clips = {FingerClip()};
  struct FingerStart : ComponentOf<FingerStart> {
    void Awake() override {
      if (auto* a = gameObject().GetComponent<Animation>()) a->Play("FingerAnimation");
    }
  };
  finger.AddComponent<FingerStart>();

  // --- The board, in front of the balls so that it takes the presses on the play area.
  GameObject& main = s.CreateObject("Main");
  main.localPosition = {0, 0, layout::kTouchSurfaceZ};
  auto& surface = main.AddComponent<BoxCollider2D>();
  surface.size = {6.75f, 12.f};
  auto& board = main.AddComponent<UserController>();
  main.AddComponent<SaveProgressController>();
  main_ = main.Ref();

  // --- Controls.
  const ObjectRef mainRef = main.Ref();
  RoundButton(s, "RestartButton", &canvas, {0, 0}, {110, 110}, art_.buttonRound, art_.iconRestart,
              "RestartGame", [mainRef] {
                if (auto* u = mainRef.Get<UserController>()) u->RestartGame();
              });
  GameObject& hammer = RoundButton(s, "HummerButton", &canvas, {1, 0}, {-110, 110},
                                   art_.buttonRound, art_.iconHammer, "PowerUpSelect", [mainRef] {
                                     if (auto* u = mainRef.Get<UserController>())
                                       u->PowerUpSelect();
                                   });
  hammer.AddComponent<Animation>().clips = HummerClips();
  hammer.AddComponent<HummerController>();
  hammer.SetActive(false);  // a returning player sees it from the start; a new one after a press
  // Its count sits in a badge at its top right; at 0 a plus takes the count's place.
  GameObject& badge = Ui(s, "HummerCountBadge", &hammer, {1, 1}, {-18, -18}, {62, 62});
  badge.AddComponent<Image>().sprite = hud_.countBadge;
  badge.GetComponent<Image>()->raycastTarget = false;
  GameObject& hammerCount = Ui(s, "HummerCount", &badge, {0.5f, 0.5f}, {0, 0}, {62, 50});
  Label(hammerCount, "0", 36, Color::Rgb(0xffffff));
  GameObject& plus = Ui(s, "HummerButtonPlus", &hammer, {1, 1}, {-18, -18}, {62, 62});
  plus.AddComponent<Image>().sprite = hud_.plus;
  plus.GetComponent<Image>()->raycastTarget = false;
  plus.SetActive(false);

  // --- Panels. Each covers the board and takes every press it covers while it is shown.
  const ObjectRef dmRef = dataManager.Ref();
  GameObject& ads = s.CreateObject("AdsManager");
  ads.AddComponent<ShowInterstitialVideoScript>();
  ads.AddComponent<ShowRewardedVideoScript>();
  const ObjectRef adsRef = ads.Ref();
  board.interstitialVideo = ads.Ref();

  // The hammer mode's banner, slid in from above the top edge.
  GameObject& hummerPanel = Ui(s, "HummerPanel", &canvas, {0.5f, 1.f}, {0, 250}, {1000, 140});
  auto& hpImage = hummerPanel.AddComponent<Image>();
  hpImage.sprite = art_.panel;
  hpImage.color = Color::Rgb(0xff8a3d);
  GameObject& hpText = Ui(s, "HummerPanelText", &hummerPanel, {0.5f, 0.5f}, {0, 0}, {960, 90});
  Label(hpText, "Tap a ball to smash it", 54, Color::Rgb(0xffffff));
  board.hummerPanel = hummerPanel.Ref();

  // The loss panel.
  GameObject& loose = Ui(s, "LooseMenu", &canvas, {0.5f, 0.5f}, {0, 0}, {1080, 1920});
  auto& dim = loose.AddComponent<Image>();
  dim.sprite = art_.panel;
  dim.color = {0.02f, 0.01f, 0.08f, 0.72f};
  GameObject& group = Ui(s, "LooseMenuButtonGroup", &loose, {0.5f, 0.5f}, {0, 40}, {880, 1180});
  auto& groupImage = group.AddComponent<Image>();
  groupImage.sprite = art_.panel;
  groupImage.color = Color::Rgb(0x3a2a8c);
  group.AddComponent<Animation>().clips = MenuClips();
  auto& lg = group.AddComponent<LooseMenuButtonGroupController>();
  lg.looseMenuUI = loose.Ref();
  lg.looseMenuButtonGroup = group.Ref();
  Label(Ui(s, "LooseTitle", &group, {0.5f, 0.5f}, {0, 480}, {800, 100}), "No more moves", 72,
        Color::Rgb(0xffffff));
  struct Stat {
    const char* label;
    const char* name;
    Vec2 at;
    ObjectRef* field;
  } stats[] = {{"SCORE", "LooseScore", {-200, 320}, &lg._score},
               {"BEST", "LooseBestScore", {200, 320}, &lg._bestScore},
               {"BALL", "LooseMaxBall", {-200, 110}, &lg._maxBallValue},
               {"BEST BALL", "LooseBestMaxBall", {200, 110}, &lg._bestMaxBallValue}};
  for (const Stat& st : stats) {
    Label(Ui(s, std::string(st.name) + "Label", &group, {0.5f, 0.5f}, st.at, {380, 50}), st.label,
          38, Color::Rgb(0xffd66b));
    GameObject& value = Ui(s, st.name, &group, {0.5f, 0.5f}, st.at + Vec2{0, -75}, {420, 90});
    Label(value, "0", 60, Color::Rgb(0xffffff));
    *st.field = value.Ref();
  }
  GameObject& cont = TextButton(s, "ContinueButton", &group, {0, -120}, {640, 130},
                                Color::Rgb(0x2fc65b), "Continue for 250", "ByContinue", [mainRef] {
                                  if (auto* u = mainRef.Get<UserController>()) u->ByContinue();
                                });
  GameObject& contCoin = Ui(s, "ContinueCoin", &cont, {0.5f, 0.5f}, {262, 0}, {60, 60});
  contCoin.AddComponent<Image>().sprite = hud_.coin;
  contCoin.GetComponent<Image>()->raycastTarget = false;
  TextButton(s, "VideoContinueButton", &group, {0, -280}, {640, 130}, Color::Rgb(0x2f8cff),
             "Continue for a video", "ShowRewardedVideoGameOverButtonClicked", [adsRef] {
               if (auto* a = adsRef.Get<ShowRewardedVideoScript>())
                 a->ShowRewardedVideoGameOverButtonClicked();
             });
  TextButton(s, "GiveUpButton", &group, {0, -440}, {640, 130}, Color::Rgb(0x8a84a8), "New game",
             "LooseGame", [mainRef] {
               if (auto* u = mainRef.Get<UserController>()) u->LooseGame();
             });
  loose.SetActive(false);
  board.looseMenuUI = loose.Ref();

  // The hammer shop. Opening it shows the panel, and the end of its closing clip hides that
  // same panel, so the animated group inside it is found by name at every opening.
  GameObject& shop = Ui(s, "HummerBankMenu", &canvas, {0.5f, 0.5f}, {0, 0}, {1080, 1920});
  auto& shopDim = shop.AddComponent<Image>();
  shopDim.sprite = art_.panel;
  shopDim.color = {0.02f, 0.01f, 0.08f, 0.72f};
  GameObject& shopGroup =
      Ui(s, "HummerBankMenuButtonGroup", &shop, {0.5f, 0.5f}, {0, 40}, {880, 1100});
  auto& shopImage = shopGroup.AddComponent<Image>();
  shopImage.sprite = art_.panel;
  shopImage.color = Color::Rgb(0x3a2a8c);
  shopGroup.AddComponent<Animation>().clips = MenuClips();
  shopGroup.AddComponent<HummerBankMenuButtonGroupController>().hummerBankMenu = shop.Ref();
  Label(Ui(s, "ShopTitle", &shopGroup, {0.5f, 0.5f}, {0, 450}, {800, 100}), "Hammers", 72,
        Color::Rgb(0xffffff));
  GameObject& shopIcon = Ui(s, "ShopHummerIcon", &shopGroup, {0.5f, 0.5f}, {-90, 310}, {120, 120});
  shopIcon.AddComponent<Image>().sprite = art_.iconHammer;
  GameObject& shopHammers =
      Ui(s, "ShopHummerCount", &shopGroup, {0.5f, 0.5f}, {140, 310}, {160, 90});
  Label(shopHammers, "0", 70, Color::Rgb(0xffffff), TextAlign::Left);
  GameObject& shopCoinIcon = Ui(s, "ShopCoinIcon", &shopGroup, {0.5f, 0.5f}, {-90, 190}, {80, 80});
  shopCoinIcon.AddComponent<Image>().sprite = hud_.coin;
  GameObject& shopCoins = Ui(s, "ShopCoinCount", &shopGroup, {0.5f, 0.5f}, {180, 190}, {260, 80});
  Label(shopCoins, "0", 56, Color::Rgb(0xffe27a), TextAlign::Left);
  TextButton(s, "BuyOneHammer", &shopGroup, {0, 30}, {640, 130}, Color::Rgb(0x2fc65b),
             "1 hammer   100 coins", "ByX1Hummer", [dmRef] {
               if (auto* d = dmRef.Get<DataManagerController>()) d->ByX1Hummer(1);
             });
  TextButton(s, "BuyThreeHammers", &shopGroup, {0, -130}, {640, 130}, Color::Rgb(0x2fc65b),
             "3 hammers   250 coins", "ByX3Hummer", [dmRef] {
               if (auto* d = dmRef.Get<DataManagerController>()) d->ByX3Hummer(3);
             });
  TextButton(s, "HammerVideoButton", &shopGroup, {0, -290}, {640, 130}, Color::Rgb(0x2f8cff),
             "1 hammer for a video", "ShowRewardedVideoPowerupHammerButtonClicked", [adsRef] {
               if (auto* a = adsRef.Get<ShowRewardedVideoScript>())
                 a->ShowRewardedVideoPowerupHammerButtonClicked();
             });
  TextButton(s, "ShopCloseButton", &shopGroup, {0, -440}, {640, 120}, Color::Rgb(0x8a84a8), "Close",
             "HummerBankMenuOff", [mainRef] {
               if (auto* u = mainRef.Get<UserController>()) u->HummerBankMenuOff();
             });
  shop.SetActive(false);
  dm.hummerCountText = hammerCount.Ref();
  dm.hummerCountText1 = shopHammers.Ref();
  dm.coinCountText1 = shopCoins.Ref();
  dm.hummerButtonPlus = plus.Ref();
  board.bankMenu = shop.Ref();

  board.ballsObject = ball.Ref();
  board.line = line.Ref();
  board.finger = finger.Ref();
  board.hummerPowerupButton = hammer.Ref();
  board.vibrationManager = vibrationManager.Ref();
  board.soundManager = soundManager.Ref();
}

}  // namespace tp
