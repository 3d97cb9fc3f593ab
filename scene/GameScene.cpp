#include "scene/GameScene.h"

#include "board/UserController.h"
#include "effects/BonusTextManager.h"
#include "effects/WinAnimationManager.h"
#include "menus/MainMenuController.h"
#include "platform/clip.h"
#include "platform/physics.h"
#include "platform/routine.h"
#include "platform/skeleton.h"
#include "platform/tween.h"
#include "platform/ui.h"
#include "progress/DataManagerController.h"
#include "progress/SaveProgressController.h"
#include "scene/SceneKit.h"
#include "scene/SceneParts.h"
#include "services/AdPlacements.h"
#include "services/AnalyticsController.h"
#include "services/SoundController.h"
#include "services/VibrationManager.h"

namespace tp {

using namespace scenekit;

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
         !scene_.tweens().AnyBusy() && !scene_.routines().AnyBusy() &&
         !scene_.skeletons().AnyBusy();
}

void Game::Build() {
  Scene& s = scene_;
  s.camera.position = {0, 0};
  s.camera.orthographicSize = 6.f;
  SceneParts p{s, art_, hud_};

  BuildTopBar(p);

  // --- Services the progress reports to.
  GameObject& analytics = s.CreateObject("AnalyticsObject");
  analytics.AddComponent<AnalyticsController>();
  GameObject& winAnimation = s.CreateObject("WinAnimationManager");
  winAnimation.AddComponent<WinAnimationManager>();

  // --- Managers. The data manager starts before the board, which reads the records.
  GameObject& dataManager = s.CreateObject("DataManager");
  auto& dm = dataManager.AddComponent<DataManagerController>();
  dataManager.AddComponent<SaveProgressController>();
  dm.resultCount = p.score;
  dm.bestCount = p.best;
  dm.currentLevelText = p.currentLevel;
  dm.nextLevelText = p.nextLevel;
  dm.coinCountText = p.coins;
  dm.progressBar = p.levelBar;
  dm.winAnimationStart = [w = winAnimation.Ref()] {
    if (auto* c = w.Get<WinAnimationManager>()) c->WinAnimationStart();
  };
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
  GameObject& bonusHit =
      Ui(s, "BonusHit", p.canvas, {0, 0}, {0, 0}, {300, 80}, /*isTemplate=*/true);
  Label(bonusHit, "+0", 58, Color::Rgb(0xfff3a0));
  bonus.canvas = p.canvas->Ref();
  bonus._bonusHit = bonusHit.Ref();

  GameObject& ads = s.CreateObject("AdsManager");
  ads.AddComponent<AdMediationController>();
  ads.AddComponent<ShowInterstitialVideoScript>();
  ads.AddComponent<ShowRewardedVideoScript>();
  p.analytics = analytics.Ref();
  p.winAnimation = winAnimation.Ref();
  p.dataManager = dataManager.Ref();
  p.soundManager = soundManager.Ref();
  p.vibrationManager = vibrationManager.Ref();
  p.ads = ads.Ref();
  GameObject& menus = s.CreateObject("MainMenuController");
  menus.AddComponent<MainMenuController>();
  p.mainMenuController = menus.Ref();

  BuildBoard(p);
  main_ = p.main;
  // The panels, over everything else. Each covers the board and takes every press it covers
  // while it is shown.
  BuildLossPanel(p);
  BuildHammerShop(p);
  BuildRateUsPanel(p);
  BuildCelebration(p);
  BuildMainMenu(p);
  mainMenu_ = p.mainMenu;
}

void Game::OpenMainMenu() {
  if (GameObject* menu = mainMenu_.Get()) menu->SetActive(true);
}

}  // namespace tp
