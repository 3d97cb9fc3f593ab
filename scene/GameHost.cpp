#include "scene/GameHost.h"

#include "platform/ads.h"
#include "platform/analytics.h"

namespace tp {

GameHost::~GameHost() { End(); }

void GameHost::End() {
  if (!game_) return;
  if (ending_) ending_();
  game_.reset();
}

Game& GameHost::NewGame(uint64_t seed) {
  End();
  game_ = std::make_unique<Game>(prefs_, seed);
  Services& s = game_->scene().services;
  const HostServices given = services_ ? services_() : HostServices{};
  if (given.ads) given.ads->Attach(game_->scene());
  s.share = given.share;
  s.clipboard = given.clipboard;
  s.textInput = given.textInput;
  s.linkBase = given.linkBase;
  s.notify = given.notify;
  if (given.clock) s.clock = given.clock;
  if (given.analytics) given.analytics->Attach(game_->scene());
  s.attribution = given.attribution;
  if (given.config) s.config = given.config;
  s.scores = given.scores;
  s.backKeyName = backKeyName_;
  if (made_) made_(*game_);
  return *game_;
}

Game& GameHost::NewWatch(const replay::Round& round) {
  End();
  game_ = Game::Watch(round, seed_);
  if (log_) game_->scene().services.log = log_;
  game_->scene().services.backKeyName = backKeyName_;
  if (made_) made_(*game_);
  return *game_;
}

GameHost::Opened GameHost::Open(const std::optional<std::string>& code) {
  if (code) {
    const replay::ReadResult read = replay::Read(*code);
    if (read) {
      NewWatch(*read.round);
      return Opened::Watch;
    }
    // The player's own game, on the main menu, saying why no watch opened.
    if (log_) log_("replay: " + read.error);
    NewGame(seed_).OpenMainMenuSaying("This replay link is damaged");
    return Opened::Damaged;
  }
  NewGame(seed_);
  return Opened::Player;
}

bool GameHost::SwitchIfAsked() {
  if (!game_) return false;
  if (game_->watch()) {
    const std::optional<replay::Round> round = game_->LeaveAsked();
    if (!round) return false;
    // The watch's frame has ended: its game goes, and the player's own comes on the store.
    NewGame(seed_).Start();
    if (!step_()) return true;
    game_->PlayBoardOf(*round, replay::DayOf(dateClock_ ? dateClock_() : SystemWallSeconds()));
    step_();
    return true;
  }
  const std::optional<std::string> code = game_->WatchAsked();
  if (!code) return false;
  // A round of "Today's best": the player's game goes after its frame and the watch comes.
  const replay::ReadResult read = replay::Read(*code);
  if (!read) {
    if (log_) log_("replay: " + read.error);
    game_->ForgetWatchAsked();
    return false;
  }
  NewWatch(*read.round).Start();
  step_();
  return true;
}

}  // namespace tp
