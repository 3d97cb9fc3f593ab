// The page's game and who keeps it. main.cpp sets the page up (its store, its outside
// clients, its loop) and plays the frames of the game kept by one of two: the players' page
// links PlayerGame.cpp, a GameHost and nothing more; the test page links ScriptGame.cpp, the
// runner's script language on the same host behind the test hook (window.tumbleplink.run,
// .stateJson, .commands). Both make the game the same way from the same services.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/callback.h"
#include "platform/prefs.h"
#include "scene/GameHost.h"
#include "scene/GameScene.h"

namespace tp {
class WebAudio;
}

namespace tp::web {

struct PageSetup {
  PreferenceStore* prefs = nullptr;  // lives as long as the page
  uint64_t seed = 0;
  // The page's clients; ads null: the scripted video client (?ads=scripted), which no video
  // becomes available in unless a script line says so.
  HostServices services;
  // ?replay=CODE: the first game is its watch (outside input: only the strict reader sees it).
  std::optional<std::string> replay;
  Callback<void(const std::string&)> log;  // the console
  Callback<double()> dateClock;            // the player's clock (PageClock)
};

// Made once, in main, before the page's loop starts.
void MakePageGame(PageSetup setup);
// The game now; null before the first is made.
Game* PageGame();
// The first game, started, and its first frame of 1/60 s: on the main menu, as the desktop
// game opens, or the replay link's watch (a damaged link: the main menu, saying so).
void OpenPageGame();
// After a frame of the page's loop: a game that asked to go for another gave way to it.
bool SwitchPageGame();
// True while script lines step the game (the test hook), not real time; their clock.
bool ScriptSteps();
double ScriptClock();

// main.cpp's: the page's Web Audio (backends/web/WebAudio.h); what the page offers every
// game, given before each frame.
WebAudio& PageAudio();
void GivePageServices(Game& g);
// One frame of 1/60 s played outside the page's loop (a first frame, a switch's frames, a
// script's), drawn when the game wants its picture.
void StepPageFrame(Game& g);

}  // namespace tp::web
