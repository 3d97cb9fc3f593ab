// The desktop game `tumbleplink`: the game's one scene run in an SDL2 window.
//
// Options: --frames N (quit after N frames), --screenshot PATH (a PNG of the last frame at
// exit), --size WxH (window size in points, default 540x960), --seed N (a fixed game seed,
// for tests; by default the seed comes from the clock).
// --prefs PATH (the preference store file; by default prefs.db in the user's data folder).
// --replay CODE: opens a watch of the code's round instead of the player's game (read by the
// strict reader alone; a damaged code opens the main menu saying so); its "Play this board"
// opens the player's own game on the code's board.
// Progress lives in a SQLite store, so a round closed half-way resumes where it was.
// Dependencies: the SDL backend (backends/sdl) and the game (scene/GameScene.h).
#include <SDL.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "backends/desktop/CurlScoreClient.h"
#include "backends/desktop/DesktopNotify.h"
#include "backends/desktop/FileKeep.h"
#include "backends/sdl/SdlApp.h"
#include "backends/sdl/SdlTextInput.h"
#include "backends/sdl/SdlAudio.h"
#include "backends/sdl/SdlShare.h"
#include "backends/store/SqlitePreferenceStore.h"
#include "platform/ads.h"
#include "platform/analytics.h"
#include "platform/config.h"
#include "platform/score.h"
#include "platform/haptics.h"
#include "platform/prefs.h"
#include "platform/wallclock.h"
#include "board/Replay.h"
#include "scene/GameHost.h"
#include "scene/GameScene.h"
#include "scene/Icon.h"

namespace {

int Usage(const char* self) {
  std::fprintf(
      stderr, "usage: %s [--frames N] [--screenshot PATH] [--size WxH] [--seed N] [--prefs PATH]\n",
      self);
  return 2;
}

bool ParseInt(const char* text, long long min, long long max, long long& out) {
  char* end = nullptr;
  const long long v = std::strtoll(text, &end, 10);
  if (!end || *end != '\0' || end == text || v < min || v > max) return false;
  out = v;
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  tp::SdlAppConfig config;
  // The installed icons' picture; 128 pixels stay sharp in docks and task switchers.
  config.icon = tp::PaintAppIcon(128, tp::IconShape::Rounded);
  std::string prefsPath;
  std::optional<std::string> replayCode;
  uint64_t seed =
      static_cast<uint64_t>(std::chrono::high_resolution_clock::now().time_since_epoch().count());
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
    long long n = 0;
    if (arg == "--frames" && value && ParseInt(value, 1, 1LL << 30, n)) {
      config.quitAfterFrames = static_cast<int>(n);
    } else if (arg == "--screenshot" && value && *value) {
      config.screenshotPath = value;
    } else if (arg == "--size" && value) {
      int w = 0, h = 0;
      char tail = 0;
      if (std::sscanf(value, "%dx%d%c", &w, &h, &tail) != 2 || w < 90 || h < 160 || w > 16384 ||
          h > 16384)
        return Usage(argv[0]);
      config.windowWidth = w;
      config.windowHeight = h;
    } else if (arg == "--seed" && value && ParseInt(value, 0, INT64_MAX, n)) {
      seed = static_cast<uint64_t>(n);
    } else if (arg == "--prefs" && value && *value) {
      prefsPath = value;
    } else if (arg == "--replay" && value) {
      replayCode = value;
    } else {
      return Usage(argv[0]);
    }
    ++i;
  }

  std::string dataDir;
  if (char* dir = SDL_GetPrefPath("Tumbleplink", "tumbleplink")) {
    dataDir = dir;
    SDL_free(dir);
  }
  if (prefsPath.empty() && !dataDir.empty()) prefsPath = dataDir + "prefs.db";
  std::string log;
  std::unique_ptr<tp::PreferenceStore> prefs =
      prefsPath.empty() ? std::make_unique<tp::MemoryPreferenceStore>()
                        : tp::SqlitePreferenceStore::Open(prefsPath, &log);
  if (prefsPath.empty()) log = "preferences: no data folder; playing without saving";
  if (!log.empty()) std::fprintf(stderr, "%s\n", log.c_str());
  auto debugLog = [](const std::string& line) { std::fprintf(stderr, "%s\n", line.c_str()); };
  // config.json beside prefs.db, and the environment, which wins; each value missing or
  // malformed is named in one line and leaves its client unstarted.
  const tp::AppConfig appConfig = tp::LoadConfig(
      dataDir.empty() ? std::string() : dataDir + "config.json", tp::ProcessEnvironment);
  for (const std::string& line : appConfig.problems) debugLog(line);
  tp::SimulatedAdClient ads(debugLog);  // outlives the game's scene
  // The mixer (no device: a silent game and one line), and haptics that are only counted:
  // the desktop has no haptic engine and asks for no rumble in its place.
  tp::SdlAudio audio(debugLog);
  tp::RecordingHaptics haptics;
  // The game's own share sheet, with the desktop's cache and pictures folders and clipboard.
  tp::SdlShareSheet share(debugLog);
  // The same clipboard for what the game copies itself (a replay link, which starts from the
  // share link: the desktop has no address of its own).
  tp::SdlClipboard clipboard;
  // The keyboard for the name the daily board shows.
  tp::SdlTextInput keys;
  // The return reminder as a timer of the user's service manager (none: only recorded). A
  // start is a return too: a reminder left by the last run is withdrawn.
  tp::DesktopNotifier reminders({}, {}, debugLog);
  reminders.CancelAll();
  // The analytics and attribution clients' outbox and user properties, beside the store
  // (in memory when there is no data folder).
  const std::string keepDir = prefsPath.substr(0, prefsPath.rfind('/') + 1);
  std::unique_ptr<tp::TextKeep> outboxKeep, userKeep;
  if (prefsPath.empty()) {
    outboxKeep = std::make_unique<tp::MemoryKeep>();
    userKeep = std::make_unique<tp::MemoryKeep>();
  } else {
    outboxKeep = std::make_unique<tp::FileKeep>(keepDir + "outbox.jsonl");
    userKeep = std::make_unique<tp::FileKeep>(keepDir + "analytics-user.json");
  }
  tp::Outbox outbox(*outboxKeep, {}, debugLog);
  tp::AnalyticsClient analytics(outbox, *userKeep, debugLog);
  tp::AttributionClient attribution(outbox, debugLog);
  // The daily board's server, when the setting names one: requests on a worker thread.
  std::unique_ptr<tp::CurlScoreClient> scoreClient;
  if (const auto& server = appConfig.Get(tp::ConfigKey::ScoreServer))
    if (const auto base = tp::ScoreServerBase(*server))
      scoreClient = std::make_unique<tp::CurlScoreClient>(*base);
  // The window's games are kept by a GameHost, as the runner's and the page's are: the
  // player's own with every outside client, a replay code's watch on a store of its own
  // (no share sheet, analytics, reminder or video client; the code reaches the reader alone).
  std::optional<tp::ScreenInfo> lastScreen;  // outlives the host, which ends its game last
  tp::GameHost host(*prefs, seed);
  host.UseLog(debugLog);
  host.UseServices([&] {
    tp::HostServices s;
    s.ads = &ads;
    s.share = &share;
    s.clipboard = &clipboard;
    s.textInput = &keys;
    s.notify = &reminders;
    s.analytics = &analytics;
    s.attribution = &attribution;
    s.scores = scoreClient.get();
    return s;
  });
  // What every game of the window gets besides: the log, the configuration, the mixer and the
  // haptics; the player's own the desktop's opener, to which SDL hands the address as an
  // argument, never to a shell. A game that takes the window from another starts on its screen.
  host.OnEnding([&] { lastScreen = host.game()->scene().screen; });
  host.OnMade([&](tp::Game& g) {
    g.scene().services.log = debugLog;
    g.scene().services.config = &appConfig;
    g.scene().services.audio = &audio;
    g.scene().services.haptics = &haptics;
    g.scene().services.clock = tp::SystemWallSeconds;  // the player's day for the daily round
    if (!g.watch())
      g.scene().services.openUrl = [](const std::string& address) {
        return SDL_OpenURL(address.c_str()) == 0;
      };
    if (lastScreen) g.scene().SetScreen(*lastScreen);
  });
  // The frames a switch plays itself (the new game's first, and after "Play this board" lays
  // the code's board, the next).
  host.UseStep([&] {
    host.game()->Tick(1.f / 60.f);
    return true;
  });
  const tp::GameHost::Opened opened = host.Open(replayCode);
  config.onReady = [&] {
    if (opened == tp::GameHost::Opened::Player) host.game()->OpenMainMenu();
    host.game()->Start();
  };
  // "Play this board": the watch's frame is over; the player's game takes the window.
  // A watch button of "Today's best": the player's game goes after its frame, the watch comes.
  config.afterFrame = [&] { return host.SwitchIfAsked(); };
  // Escape is the back key: it opens and closes the pause; closing the window quits.
  config.onBack = [&] { host.game()->scene().BackKey(); };
  config.onPause = [&](bool paused) { host.game()->scene().ApplicationPause(paused); };
  config.capture = &share.capture;  // the frame in which the share button was pressed
  config.textInput = &keys;
  return tp::RunSdlApp(
      config, [&] { return &host.game()->scene(); }, [&](float dt) { host.game()->Tick(dt); },
      [&](tp::DrawList& list) { host.game()->Draw(list); });
}
