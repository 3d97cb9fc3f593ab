// The scene's builder, split by area: each area makes its objects and leaves in SceneParts
// what the areas after it wire to. Game::Build (scene/GameScene.cpp) calls them in order;
// the order is the UI's drawing order, back to front.
#pragma once

#include <vector>

#include "platform/scene.h"
#include "scene/Art.h"
#include "scene/ArtHud.h"

namespace tp {

struct SceneParts {
  SceneParts(Scene& scene, const Art& a, const HudArt& h) : s(scene), art(a), hud(h) {}
  Scene& s;
  const Art& art;
  const HudArt& hud;

  // The top bar (BuildTopBar).
  GameObject* canvas = nullptr;
  ObjectRef coinIcon, coins, score, best, levelBar, currentLevel, nextLevel;
  // The managers (Game::Build).
  ObjectRef analytics, winAnimation, dataManager, soundManager, vibrationManager, ads,
      mainMenuController;
  // The music's manager (Game::Build), whose MusicController the music toggle calls.
  ObjectRef musicManager;
  // The board and its controls (BuildBoard).
  ObjectRef main, hammerButton;
  // The rate-us prompt (BuildRateUsPanel).
  ObjectRef rateUsManager;
  // The main menu and the pause (BuildMainMenu).
  ObjectRef mainMenu, pauseMenu;
  // The main menu's line under the game's name, hidden until there is something to say.
  ObjectRef menuNotice;
  // The score sharing (BuildTopBar), whose press the share buttons call.
  ObjectRef share;
  // What only the endless round shows (the coins, the level bar, the round arrow), hidden
  // while a daily round plays (BuildTopBar, BuildBoard).
  std::vector<ObjectRef> endlessOnly;
  // In the coins' place during a daily round: "DAILY" over the round's date (BuildTopBar).
  ObjectRef dailyTag, dailyTagDate;
};

void BuildTopBar(SceneParts& p);
// The world behind the board, the ball template, the board, its two round buttons and the
// hammer mode's banner.
void BuildBoard(SceneParts& p);
void BuildLossPanel(SceneParts& p);
// The daily round's result panel, and the main menu's two rounds wired to the board.
void BuildDailyPanel(SceneParts& p);
void BuildHammerShop(SceneParts& p);
// The level-complete celebration: the blocker, the caption, the hero, the gift box, the
// reward's coins, the choice panel and the triple-reward caption.
void BuildCelebration(SceneParts& p);
void BuildRateUsPanel(SceneParts& p);
// The main menu and the pause panel, over everything the game shows.
void BuildMainMenu(SceneParts& p);
// The daily board's panels, "Today's best" (returned) and the name panel, over the main menu.
class TodaysBestController;
TodaysBestController& BuildScorePanels(SceneParts& p);
// The share sheet the game draws itself (the desktop's), over everything else.
void BuildSharePanel(SceneParts& p);

}  // namespace tp
