#include "scene/GameScene.h"

#include <utility>

#include "board/UserController.h"
#include "effects/BonusTextManager.h"
#include "effects/WinAnimationManager.h"
#include "menus/MainMenuController.h"
#include "menus/NotifyManager.h"
#include "menus/Share.h"
#include "menus/TodaysBestController.h"
#include "platform/audio.h"
#include "platform/clip.h"
#include "platform/physics.h"
#include "platform/routine.h"
#include "platform/skeleton.h"
#include "platform/tween.h"
#include "platform/ui.h"
#include "progress/DataManagerController.h"
#include "saves/SaveProgressController.h"
#include "scene/ArtToggles.h"
#include "scene/SceneKit.h"
#include "scene/SceneParts.h"
#include "scene/Sounds.h"
#include "scene/Watch.h"
#include "services/AdPlacements.h"
#include "services/AnalyticsController.h"
#include "services/MusicController.h"
#include "services/SoundController.h"
#include "services/Vibration.h"
#include "services/VibrationManager.h"

namespace tp {

using namespace scenekit;

Game::Game(PreferenceStore& prefs, uint64_t seed) : Game(nullptr, prefs, seed, nullptr) {}

std::unique_ptr<Game> Game::Watch(const replay::Round& round, uint64_t seed) {
  auto store = std::make_unique<MemoryPreferenceStore>();
  PreferenceStore& prefs = *store;
  return std::unique_ptr<Game>(new Game(std::move(store), prefs, seed, &round));
}

Game::Game(std::unique_ptr<PreferenceStore> own, PreferenceStore& prefs, uint64_t seed,
           const replay::Round* watch)
    : ownStore_(std::move(own)), savePoint_(prefs) {
  scene_.services.prefs = &savePoint_;
  scene_.services.savePoint = &savePoint_;
  scene_.services.calls = &calls_;
  scene_.random.Seed(seed);
  art_ = RegisterArt(scene_.sprites());
  hud_ = RegisterHudArt(scene_.sprites());
  Build(watch);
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
  // Input given but not yet delivered (a touch between two frames) is play still to come.
  return !scene_.HasQueuedInput() && !scene_.physics().AnyBodyMoving() &&
         !scene_.clips().AnyBusy() && !scene_.tweens().AnyBusy() && !scene_.routines().AnyBusy() &&
         !scene_.skeletons().AnyBusy();
}

void Game::Build(const replay::Round* watch) {
  Scene& s = scene_;
  s.camera.position = {0, 0};
  s.camera.orthographicSize = 6.f;
  SceneParts p{s, art_, hud_};

  BuildTopBar(p);

  // --- Services the progress reports to.
  // A watch has none of them: it measures nothing and keeps no reminder.
  GameObject& analytics = s.CreateObject("AnalyticsObject");
  if (!watch) {
    analytics.AddComponent<AnalyticsController>();
    s.CreateObject("NotifyManager").AddComponent<NotifyManager>();
    s.CreateObject("AttributionObject").AddComponent<AttributionObject>();
  }
  GameObject& winAnimation = s.CreateObject("WinAnimationManager");
  winAnimation.AddComponent<WinAnimationManager>();

  // --- Managers. The data manager starts before the board, which reads the records.
  GameObject& dataManager = s.CreateObject("DataManager");
  auto& dm = dataManager.AddComponent<DataManagerController>();
  dataManager.AddComponent<SaveProgressController>();
  Wire(dm.resultCount, p.score);
  Wire(dm.bestCount, p.best);
  Wire(dm.currentLevelText, p.currentLevel);
  Wire(dm.nextLevelText, p.nextLevel);
  Wire(dm.coinCountText, p.coins);
  Wire(dm.progressBar, p.levelBar);
  dm.winAnimationStart = [w = winAnimation.Ref()] {
    if (auto* c = w.Get<WinAnimationManager>()) c->WinAnimationStart();
  };
  winAnimation.GetComponent<WinAnimationManager>()->dataManager = dataManager.Ref();
  Wire(dataManager_, dataManager);

  // --- Sound, music and haptics. The clips are the process's one set, made when a mixer
  // first loads them; the toggles' icons go to the controllers for the menu's buttons.
  const GameSounds& sounds = SharedGameSounds();
  const ToggleArt toggles = RegisterToggleArt(s.sprites());
  GameObject& soundManager = s.CreateObject("SoundManager");
  // Effects at 0.7: six of the loudest at once still stay below full scale.
  soundManager.AddComponent<AudioSource>().volume = 0.7f;
  auto& sound = soundManager.AddComponent<SoundController>();
  soundManager.AddComponent<SaveProgressController>();
  // The controller's clips, each from the set's clip of the same sound.
  static constexpr std::pair<AudioClipPtr SoundController::*, AudioClipPtr GameSounds::*> kClips[] =
      {{&SoundController::loose, &GameSounds::loose},
       {&SoundController::shoot, &GameSounds::shoot},
       {&SoundController::touch, &GameSounds::touch},
       {&SoundController::kick, &GameSounds::kick},
       {&SoundController::merge, &GameSounds::merge},
       {&SoundController::maxBall, &GameSounds::maxBall},
       {&SoundController::changeValue, &GameSounds::changeValue},
       {&SoundController::AddCoins, &GameSounds::addCoins},
       {&SoundController::wOW, &GameSounds::wOW},
       {&SoundController::buttonClicked, &GameSounds::buttonClicked},
       {&SoundController::buyItem, &GameSounds::buyItem},
       {&SoundController::hummerCrash, &GameSounds::hummerCrash},
       {&SoundController::refuse, &GameSounds::refuse}};
  for (const auto& [to, from] : kClips) sound.*to = sounds.*from;
  sound.onSoundImage = toggles.soundOn;
  sound.offSoundImage = toggles.soundOff;
  Wire(dm.soundManager, soundManager);
  GameObject& musicManager = s.CreateObject("MusicManager");
  auto& musicSource = musicManager.AddComponent<AudioSource>();
  musicSource.clip = sounds.music;
  musicSource.loop = true;
  musicSource.volume = 0.6f;
  auto& music = musicManager.AddComponent<MusicController>();
  musicManager.AddComponent<SaveProgressController>();
  music.onMusicImage = toggles.musicOn;
  music.offMusicImage = toggles.musicOff;
  GameObject& vibrationManager = s.CreateObject("VibrationManager");
  auto& vibration = vibrationManager.AddComponent<VibrationManager>();
  Wire(vibration.dataManager, dataManager);
  vibration.onVibroImage = toggles.vibroOn;
  vibration.offVibroImage = toggles.vibroOff;
  vibrationManager.AddComponent<Vibration>();

  GameObject& bonusTextManager = s.CreateObject("BonusTextManager");
  auto& bonus = bonusTextManager.AddComponent<BonusTextManager>();
  GameObject& bonusHit =
      Ui(s, "BonusHit", p.canvas, {0, 0}, {0, 0}, {300, 80}, /*isTemplate=*/true);
  Label(bonusHit, "+0", 58, Color::Rgb(0xfff3a0));
  bonus.canvas = p.canvas->Ref();
  Wire(bonus._bonusHit, bonusHit);

  GameObject& ads = s.CreateObject("AdsManager");
  if (!watch) {  // no advert or video comes from a watch
    ads.AddComponent<AdMediationController>();
    ads.AddComponent<ShowInterstitialVideoScript>();
    ads.AddComponent<ShowRewardedVideoScript>();
  }
  Wire(p.analytics, analytics);
  Wire(p.winAnimation, winAnimation);
  Wire(p.dataManager, dataManager);
  Wire(p.soundManager, soundManager);
  Wire(p.musicManager, musicManager);
  Wire(p.vibrationManager, vibrationManager);
  Wire(p.ads, ads);
  GameObject& menus = s.CreateObject("MainMenuController");
  menus.AddComponent<MainMenuController>();
  Wire(p.mainMenuController, menus);

  BuildBoard(p);
  Wire(main_, p.main);
  // A share hands over the replay link of the round on the board.
  if (auto* share = p.share.Get<Share>())
    share->replayCode = [board = p.main] {
      const auto* u = board.Get<UserController>();
      return u ? u->ReplayCode() : std::string();
    };
  if (watch) {
    BuildWatch(p, *watch);
    watch_ = ObjectRef(s.Find("Watch"));
    if (auto* w = watch_.Get<WatchController>()) w->settled = [this] { return Settled(); };
    // No celebration, and so no rating prompt or advert after one, comes from a watch.
    dm.winAnimationStart = {};
  }
  // The panels, over everything else. Each covers the board and takes every press it covers
  // while it is shown.
  BuildLossPanel(p);
  BuildDailyPanel(p);
  BuildHammerShop(p);
  BuildRateUsPanel(p);
  BuildCelebration(p);
  BuildMainMenu(p);
  Wire(mainMenu_, p.mainMenu);
  if (auto* mm = p.mainMenuController.Get<MainMenuController>()) {
    mm->openEndless = [board = p.main] {
      if (auto* u = board.Get<UserController>()) u->OpenEndless();
    };
    mm->openDaily = [board = p.main] {
      if (auto* u = board.Get<UserController>()) u->OpenTodaysDaily();
    };
  }
  // Nothing pays during a daily round: a celebration owed from before waits for the endless.
  winAnimation.GetComponent<WinAnimationManager>()->holdCelebrations = [board = p.main] {
    const auto* u = board.Get<UserController>();
    // Before the board's start, the round it is to open on counts.
    return u && (u->DailyDay().has_value() || u->openOnStart.has_value());
  };
  Wire(menuNotice_, p.menuNotice);
  // A celebration due from an earlier run waits for the board to show.
  winAnimation.GetComponent<WinAnimationManager>()->mainMenu = p.mainMenu;
  BuildSharePanel(p);
}

void Game::OpenMainMenu() {
  if (GameObject* menu = mainMenu_.Get()) menu->SetActive(true);
}

void Game::OpenMainMenuSaying(std::string_view notice) {
  OpenMainMenu();
  if (GameObject* line = menuNotice_.Get()) {
    if (auto* t = line->GetComponent<Text>()) t->text = notice;
    line->SetActive(true);
  }
}

WatchController* Game::watch() const {
  return watch_.Get<WatchController>();
}

std::optional<replay::Round> Game::LeaveAsked() const {
  const WatchController* w = watch();
  if (!w || !w->LeaveAsked()) return std::nullopt;
  return w->round;
}

std::optional<std::string> Game::WatchAsked() const {
  if (watch()) return std::nullopt;
  const GameObject* keeper = scene_.Find("TodaysBestKeeper");
  const auto* top = keeper ? keeper->GetComponent<TodaysBestController>() : nullptr;
  return top ? top->WatchAsked() : std::nullopt;
}

void Game::ForgetWatchAsked() {
  GameObject* keeper = scene_.Find("TodaysBestKeeper");
  if (auto* top = keeper ? keeper->GetComponent<TodaysBestController>() : nullptr)
    top->ForgetWatchAsked();
}

void Game::PlayBoardOf(const replay::Round& round, int today) {
  UserController* u = board();
  if (!u) return;
  if (round.kind == replay::Kind::Daily && round.day == today)
    u->OpenRound(round.day);
  else
    u->StartRoundOn(round.first, round.firstShooter);
}

}  // namespace tp
