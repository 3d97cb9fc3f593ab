// The runner's script language: one command a line, '#' starts a comment. The runner plays
// the real scene on the headless backend and prints the game's state as one line of JSON.
// See the README for the commands and the state keys; both are a public interface.
// The commands are a table (Commands()), one entry per verb with its arguments and help line;
// the runner plays on its own headless backend, the test page (apps/web/ScriptGame.cpp) on
// its own game loop. The games themselves are made by a GameHost (scene/GameHost.h), as the
// players' page makes its own.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "backends/headless/Headless.h"
#include "platform/callback.h"
#include "platform/score.h"
#include "progress/ScoreSender.h"
#include "platform/ads.h"
#include "platform/analytics.h"
#include "platform/clipboard.h"
#include "platform/textinput.h"
#include "platform/config.h"
#include "platform/notify.h"
#include "platform/prefs.h"
#include "platform/share.h"
#include "board/Replay.h"
#include "scene/GameHost.h"
#include "scene/GameScene.h"

namespace tp {

class ScriptRunner;

// One verb of the script language.
struct ScriptCommand {
  std::string_view verb;
  std::string_view args;  // as the help shows them, e.g. "X Y"
  std::string_view help;
  int arity;       // the number of arguments, or -1 when the command checks them itself
  bool needsGame;  // an error before start
  bool (ScriptRunner::*run)(std::string_view line, std::span<const std::string_view> words);
};

class ScriptRunner {
 public:
  // Plays one frame of 1/60 s on the game; by default the runner's own headless backend does.
  using FrameHook = Callback<void(Game&)>;
  // What the runner prints (a `state` line with its newline) goes to print.
  using Print = Callback<void(std::string_view)>;
  // The store outlives the runner's games (a reload plays on the same store).
  ScriptRunner(PreferenceStore& prefs, uint64_t seed, Print print, FrameHook frame = {});
  // The same, printing to a stream (the runner's standard output, a test's string).
  ScriptRunner(PreferenceStore& prefs, uint64_t seed, std::ostream& out, FrameHook frame = {})
      : ScriptRunner(
            prefs, seed,
            [&out](std::string_view text) {
              out.write(text.data(), static_cast<std::streamsize>(text.size()));
              out.flush();
            },
            std::move(frame)) {}
  ~ScriptRunner();

  // Every command, in the order the help lists them.
  static std::span<const ScriptCommand> Commands();

  // Runs one line. On a bad line returns false and Error() tells what is wrong.
  bool RunLine(std::string_view line);
  // Runs a whole script; returns the exit status (0, or 2 on a bad line, reported on err).
  int Run(std::istream& in, std::ostream& err);
  const std::string& Error() const { return error_; }

  Game* game() const { return host_.game(); }
  // Null when a frame hook plays the frames.
  HeadlessBackend* backend() { return backend_.get(); }
  // The ad client the scripts drive (`ad ...`); it plays in each game the runner starts.
  ScriptedAdClient& ads() { return ads_; }
  // Plays the games on another client from the next start or reload (a page's simulated
  // one, which must outlive the runner's games), or on the scripted one again with null.
  // `ad` commands drive only the scripted one.
  void UseAdClient(VideoAdClient* client) { adClient_ = client; }
  // The share sheet of the runner's games: the recorded one (`share result` answers it), or
  // from the next start or reload another that outlives them (the page's), or again the
  // recorded one with null.
  RecordingShareSheet& recordedShare() { return share_; }
  void UseShareSheet(ShareSheet* sheet) { shareSheet_ = sheet; }
  ShareSheet& shareSheet() { return shareSheet_ ? *shareSheet_ : share_; }
  // The clipboard of the runner's games: the recorded one (`clipboard ...` sets how it
  // answers), or from the next start or reload another that outlives them (the page's), or
  // again the recorded one with null.
  RecordingClipboard& recordedClipboard() { return clipboard_; }
  void UseClipboard(Clipboard* clipboard) { clipboardIn_ = clipboard; }
  Clipboard& clipboard() { return clipboardIn_ ? *clipboardIn_ : clipboard_; }
  // The keyboard of the runner's games: the scripted one (`type`, `enter`), or from the next
  // start or reload another that outlives them (the page's), or again the scripted one with
  // null.
  ScriptedTextInput& scriptedKeys() { return keys_; }
  void UseTextInput(TextInput* keys) { keysIn_ = keys; }
  TextInput& textInput() { return keysIn_ ? *keysIn_ : keys_; }
  // The address the games' replay links start from where no share link is configured (the
  // page's own), from the next start or reload; empty (the runner's): none.
  void UseLinkBase(std::string base) { linkBase_ = std::move(base); }
  // The wall clock of the runner's outside clients (the reminder's due time, the analytics
  // lines' times): a fixed start, moved on 1/60 s by each frame the runner plays.
  static constexpr double kClockStart = 1780315200;  // 2026-06-01 12:00 UTC
  double ClockNow() const { return kClockStart + static_cast<double>(frames_) / 60.0; }
  // The reminder's scheduler of the runner's games: its own record, unless one is given
  // (the page's, which must outlive the runner's games), from the next start or reload.
  NotifyScheduler& notifier() { return notify_ ? *notify_ : ownNotify_; }
  void UseNotifier(NotifyScheduler* scheduler) { notify_ = scheduler; }
  // The analytics and attribution clients of the runner's games: its own, whose outbox is in
  // memory, unless others are given (the page's), from the next start or reload.
  AnalyticsClient& analytics() { return analytics_ ? *analytics_ : ownAnalytics_; }
  AttributionClient& attribution() { return attribution_ ? *attribution_ : ownAttribution_; }
  void UseAnalytics(AnalyticsClient* analytics, AttributionClient* attribution) {
    analytics_ = analytics;
    attribution_ = attribution;
  }
  // The configuration values of the runner's games (none: every client needing one stays
  // off), from the next start or reload; it must outlive them.
  void UseConfig(const AppConfig* config) { config_ = config; }
  // The score server's client of the runner's games, from the next start or reload: the
  // scripted one (`score on`, or a config with scoreServer), whose requests `score answer`
  // answers, or another that outlives them (the desktop's, for a real server); none: off.
  ScriptedScoreClient& scriptedScores() { return scores_; }
  void UseScoreClient(ScoreClient* client) { scoresIn_ = client; }
  ScoreClient* scoreClient();
  // The state line, and what a `state` command prints.
  std::string StateJson();
  // Plays a replay code's round on the game from its first board to its end, each action
  // once the game has settled; false (with Error()) when the code is refused or an action
  // could not be made. The code's board must come out: the rules' end and the board's agree.
  bool PlayReplay(std::string_view code);
  // The next start opens a watch of a replay code's round (scene/Watch.h) instead of the
  // player's game, on a store of its own. The code is read strictly at the start and reaches
  // nothing but the reader: a code the reader refuses opens the player's game on the main
  // menu with "This replay link is damaged", and the reader's message goes to the log.
  // (`watch CODE`; the page's ?replay=CODE.)
  void WatchNext(std::string_view code) { watchCode_ = std::string(code); }
  // The runner's debug log (the runner's standard error, the page's console), where a
  // damaged watch code's message goes, and the watch's game's; none: nothing is written.
  void UseLog(Callback<void(const std::string&)> log) { host_.UseLog(std::move(log)); }
  // After a frame: when the watch's "Play this board" was pressed, ends the watch and opens
  // the player's own game on its board (Game::PlayBoardOf); when the player's game asked for
  // a watch of "Today's best", opens it in its place (GameHost::SwitchIfAsked). True when
  // the game changed. (Each frame the runner plays does this itself.)
  bool SwitchIfAsked();
  // The wall clock whose date tells whether a daily code is today's at "Play this board"
  // (the page's own while real time steps it); none: the runner's clock.
  void UseDateClock(Callback<double()> now) { dateClock_ = std::move(now); }
  // Steps frames until the game waits only for the player; false after 120 s of game time.
  bool Settle();
  void StepSeconds(double seconds);

 private:
  using Args = std::span<const std::string_view>;
  bool Random(std::string_view line, Args w);
  bool Pref(std::string_view line, Args w);
  bool Menu(std::string_view line, Args w);
  bool Daily(std::string_view line, Args w);
  bool Start(std::string_view line, Args w);
  bool Reload(std::string_view line, Args w);
  bool Pointer(std::string_view line, Args w);
  bool Release(std::string_view line, Args w);
  bool Shoot(std::string_view line, Args w);
  bool TapControl(std::string_view line, Args w);
  bool TapBall(std::string_view line, Args w);
  bool Step(std::string_view line, Args w);
  bool SettleCommand(std::string_view line, Args w);
  bool State(std::string_view line, Args w);
  bool Ad(std::string_view line, Args w);
  bool Back(std::string_view line, Args w);
  bool ShareCommand(std::string_view line, Args w);
  bool ClipboardCommand(std::string_view line, Args w);
  bool TypeCommand(std::string_view line, Args w);
  bool EnterCommand(std::string_view line, Args w);
  bool Pause(std::string_view line, Args w);
  bool ReplayCommand(std::string_view line, Args w);
  bool WatchCommand(std::string_view line, Args w);
  bool ScoreCommand(std::string_view line, Args w);
  ScoreSender* Sender() const;

  bool Fail(std::string_view message);
  bool Fail(std::initializer_list<std::string_view> parts);  // the parts one after another
  bool NeedStarted();
  // What the runner's player's games are given, as the runner's choices stand.
  HostServices Outside();
  bool Frame();
  bool Tap(Vec2 world);
  Vec2 WorldToScreen(Vec2 world) const;

  PreferenceStore& prefs_;
  uint64_t seed_;
  Print print_;
  FrameHook frame_;
  ScriptedAdClient ads_;  // outlives the games it plays in
  VideoAdClient* adClient_ = nullptr;
  RecordingShareSheet share_;  // outlives the games it plays in
  ShareSheet* shareSheet_ = nullptr;
  RecordingClipboard clipboard_;  // outlives the games it plays in
  Clipboard* clipboardIn_ = nullptr;
  ScriptedTextInput keys_;  // outlives the games it plays in
  TextInput* keysIn_ = nullptr;
  std::string linkBase_;
  // The runner's own outside clients, on its clock; they outlive the games they play in.
  NotifyScheduler ownNotify_{[this] { return ClockNow(); }};
  NotifyScheduler* notify_ = nullptr;
  MemoryKeep outboxKeep_, userKeep_;
  Outbox ownOutbox_{outboxKeep_, [this] { return ClockNow(); }};
  AnalyticsClient ownAnalytics_{ownOutbox_, userKeep_};
  AttributionClient ownAttribution_{ownOutbox_};
  AnalyticsClient* analytics_ = nullptr;
  AttributionClient* attribution_ = nullptr;
  const AppConfig* config_ = nullptr;
  ScriptedScoreClient scores_;  // outlives the games it plays in
  ScoreClient* scoresIn_ = nullptr;
  bool scoresOn_ = false;  // `score on`
  // The backend of the host's game, let go of before the game goes.
  std::unique_ptr<HeadlessBackend> backend_;
  GameHost host_;  // its games go before every client above, which they use
  std::vector<int> queuedRandom_;
  Vec2 lastPointer_{};
  uint64_t reloads_ = 0;
  bool openMenu_ = false;  // `menu`: the first scene opens on the main menu
  std::optional<int> daily_;  // `daily DATE`: the day whose daily round the scene opens on
  std::optional<std::string> watchCode_;  // `watch CODE`: the first scene is its watch
  Callback<double()> dateClock_;
  uint64_t frames_ = 0;    // played by the runner, for its clock
  std::string error_;
};

}  // namespace tp
