// The players' page's game: a GameHost on the page's services, and nothing of the runner's.
#include <memory>

#include "apps/web/PageGame.h"
#include "platform/ads.h"

namespace tp::web {

namespace {

struct Kept {
  std::unique_ptr<GameHost> host;
  std::optional<std::string> replay;
  HostServices services;
  ScriptedAdClient quietAds;  // ?ads=scripted: no video ever becomes available
};

Kept* kept = nullptr;

bool StepOnce() {
  if (Game* g = kept->host->game()) StepPageFrame(*g);
  return true;
}

}  // namespace

void MakePageGame(PageSetup setup) {
  kept = new Kept{};  // lives as long as the page
  kept->host = std::make_unique<GameHost>(*setup.prefs, setup.seed);
  kept->services = std::move(setup.services);
  if (!kept->services.ads) kept->services.ads = &kept->quietAds;
  kept->replay = std::move(setup.replay);
  kept->host->UseServices([] { return kept->services; });
  kept->host->UseLog(std::move(setup.log));
  kept->host->UseDateClock(std::move(setup.dateClock));
  kept->host->UseStep(StepOnce);
}

Game* PageGame() { return kept ? kept->host->game() : nullptr; }

void OpenPageGame() {
  const GameHost::Opened opened = kept->host->Open(kept->replay);
  kept->replay.reset();
  Game& g = *kept->host->game();
  if (opened == GameHost::Opened::Player) g.OpenMainMenu();
  g.Start();
  StepPageFrame(g);
  kept->host->SwitchIfAsked();
}

bool SwitchPageGame() { return kept->host->SwitchIfAsked(); }

bool ScriptSteps() { return false; }
double ScriptClock() { return 0; }

}  // namespace tp::web
