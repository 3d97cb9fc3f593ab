// The browser game: the game's one scene on the browser backend, its progress in
// localStorage, and the page's probes on window.tumbleplink (backends/web/glue.js). The game
// is kept by PlayerGame.cpp on the players' page and by ScriptGame.cpp, the runner's script
// lines behind the test hook, on the test page (apps/web/PageGame.h).
//
// Address parameters, for tests and bug reports: ?seed=N (the game's random seed, as the
// runner's --seed; by default the clock's) and ?store=memory (a fresh store in memory,
// nothing read from or written to localStorage). ?replay=CODE opens a watch of the code's
// round (the runner's `watch CODE`): the code is handed to the strict reader alone, never
// into a script line, and a damaged one opens the main menu saying so. ?paint=whole paints
// the first picture's art whole instead of as drafts (the picture a test compares with).
// ?ads=scripted plays no video: the scripted client, which the test page's `ad` lines drive.
// Dependencies: backends/web, the game, and one keeper of it (PageGame.h).
#include <emscripten.h>
#include <emscripten/html5.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "apps/web/PageGame.h"
#include "backends/web/LocalStore.h"
#include "backends/web/StorageKeep.h"
#include "backends/web/WebApp.h"
#include "backends/web/WebAudio.h"
#include "backends/web/WebClipboard.h"
#include "backends/web/WebTextInput.h"
#include "backends/web/WebScoreClient.h"
#include "backends/web/WebNotify.h"
#include "backends/web/WebShare.h"
#include "platform/ads.h"
#include "platform/analytics.h"
#include "platform/config.h"
#include "platform/score.h"
#include "platform/prefs.h"

extern "C" {
char* tp_web_query(const char* name);  // glue.js
char* tp_web_config();
void tp_console_log(const char* line);
int tp_web_open_url(const char* address);
}

namespace {

struct Page {
  std::unique_ptr<tp::PreferenceStore> prefs;
  std::string lifecycle = "[";  // JSON array, closed when read
  std::string answer;           // what a hook call hands back
  tp::AppConfig config;         // config.json beside the page
  // The videos a player watches; a script that plays the video client's events itself asks
  // for the runner's scripted one with ?ads=scripted.
  std::unique_ptr<tp::SimulatedAdClient> ads;
  std::unique_ptr<tp::WebNotifier> reminders;  // only recorded: a page cannot schedule
  // Web Share, or the download; its lines go to the console.
  tp::WebShareSheet share{[](const std::string& line) { tp_console_log(line.c_str()); }};
  // The asynchronous clipboard, or the copy command; and the page's own address, which a
  // replay link starts from where no share link is configured.
  tp::WebClipboard clipboard;
  // A text input over the game's text field (the player's name).
  tp::WebTextInput keys;
  // The score server's client (fetch), when config.json names a server.
  std::unique_ptr<tp::WebScoreClient> scores;
  std::string address;
  // The analytics and attribution clients: their outbox and user properties in localStorage
  // (tumbleplink.outbox, tumbleplink.analytics), in memory with ?store=memory or where
  // storage is disabled.
  std::unique_ptr<tp::TextKeep> outboxKeep, userKeep;
  std::unique_ptr<tp::Outbox> outbox;
  std::unique_ptr<tp::AnalyticsClient> analytics;
  std::unique_ptr<tp::AttributionClient> attribution;
};

Page* page = nullptr;

std::string Query(const char* name, bool& present) {
  char* v = tp_web_query(name);
  present = v != nullptr;
  std::string s = v ? v : "";
  std::free(v);
  return s;
}

void Lifecycle(const char* event) {
  if (page->lifecycle.size() > 1) page->lifecycle += ',';
  page->lifecycle += '"';
  page->lifecycle += event;
  page->lifecycle += '"';
}

// The outside clients' wall clock: the runner's while script lines step the game, so that
// the hook's state lines are the runner's; else the browser's.
double PageClock() {
  return tp::web::ScriptSteps() ? tp::web::ScriptClock() : tp::SystemWallSeconds();
}

void ConsoleLine(const std::string& line) {
  tp_console_log(line.c_str());
}

}  // namespace

// Web Audio (backends/web/WebAudio.h), one for the page.
tp::WebAudio& tp::web::PageAudio() {
  static tp::WebAudio audio;
  return audio;
}

// What the page offers the game's services: the console for their debug lines, a new tab
// for an address. A game made by a script's reload gets them before its first frame.
void tp::web::GivePageServices(tp::Game& g) {
  tp::Services& s = g.scene().services;
  tp::WebAudio& audio = tp::web::PageAudio();
  static tp::WebHaptics haptics;  // navigator.vibrate
  audio.Pump();
  if (!s.audio) s.audio = &audio;
  if (!s.haptics) s.haptics = &haptics;
  if (!s.log) s.log = [](const std::string& line) { tp_console_log(line.c_str()); };
  if (!s.config) s.config = &page->config;
  if (!s.clipboard) s.clipboard = &page->clipboard;
  if (!s.textInput) s.textInput = &page->keys;
  if (s.linkBase.empty()) s.linkBase = page->address;
  s.backKeyName = "back";  // the phone's back gesture, or Escape at a keyboard
  // The player's day: the runner's clock while script lines step the game, else the system's.
  s.clock = PageClock;
  if (!s.openUrl)
    s.openUrl = [](const std::string& address) { return tp_web_open_url(address.c_str()) != 0; };
}

void tp::web::StepPageFrame(tp::Game& g) {
  GivePageServices(g);
  tp::ApplyWebView(g.scene());
  g.Tick(1.f / 60.f);
  // A frame played outside the loop is drawn when the game wants its picture.
  if (page->share.capture.Wanted()) tp::DrawWebFrame();
}

int main() {
  page = new Page{};  // lives as long as the page

  bool present = false;
  uint64_t seed = static_cast<uint64_t>(emscripten_date_now());
  const std::string seedText = Query("seed", present);
  if (present) {
    char* end = nullptr;
    const unsigned long long v = std::strtoull(seedText.c_str(), &end, 10);
    if (!seedText.empty() && *end == '\0' && seedText[0] != '-')
      seed = v;
    else
      tp_console_log("tumbleplink: ?seed takes a non-negative integer; using the clock");
  }
  const bool memory = Query("store", present) == "memory" && present;
  if (memory) {
    page->prefs = std::make_unique<tp::MemoryPreferenceStore>();
  } else {
    std::string log;
    page->prefs = tp::LocalStoragePreferenceStore::Open("tumbleplink.prefs", &log);
    if (!log.empty()) tp_console_log(log.c_str());
  }
  // The configuration values from config.json beside the page (the browser has no
  // environment); each missing or malformed value is named in one console line.
  std::optional<std::string> configText;
  if (char* text = tp_web_config()) {
    configText = text;
    std::free(text);
  }
  page->config = tp::ParseConfig(configText, {}, "config.json");
  for (const std::string& line : page->config.problems) tp_console_log(line.c_str());
  tp::web::PageSetup setup;
  setup.prefs = page->prefs.get();
  setup.seed = seed;
  setup.log = ConsoleLine;
  setup.dateClock = PageClock;
  // A replay link: the start opens its watch. Outside input: only replay::Read sees it.
  const std::string replayCode = Query("replay", present);
  if (present) setup.replay = replayCode;

  tp::HostServices& services = setup.services;
  page->reminders = std::make_unique<tp::WebNotifier>(PageClock, ConsoleLine);
  services.notify = page->reminders.get();
  services.share = &page->share;
  page->address = tp::PageAddress();
  services.clipboard = &page->clipboard;
  services.textInput = &page->keys;
  services.linkBase = page->address;
  services.clock = PageClock;
  if (memory || !tp::StorageKeep::Available()) {
    page->outboxKeep = std::make_unique<tp::MemoryKeep>();
    page->userKeep = std::make_unique<tp::MemoryKeep>();
  } else {
    page->outboxKeep = std::make_unique<tp::StorageKeep>("tumbleplink.outbox");
    page->userKeep = std::make_unique<tp::StorageKeep>("tumbleplink.analytics");
  }
  page->outbox = std::make_unique<tp::Outbox>(*page->outboxKeep, PageClock, ConsoleLine);
  page->analytics =
      std::make_unique<tp::AnalyticsClient>(*page->outbox, *page->userKeep, ConsoleLine);
  page->attribution = std::make_unique<tp::AttributionClient>(*page->outbox, ConsoleLine);
  // The analytics client starts as its game is made, before the game's first frame.
  services.analytics = page->analytics.get();
  services.attribution = page->attribution.get();
  services.config = &page->config;
  // The daily board's server, when config.json names one: fetch.
  if (const auto& server = page->config.Get(tp::ConfigKey::ScoreServer))
    if (const auto base = tp::ScoreServerBase(*server)) {
      page->scores = std::make_unique<tp::WebScoreClient>(*base);
      services.scores = page->scores.get();
    }
  const bool scriptedAds = Query("ads", present) == "scripted" && present;
  if (!scriptedAds) {
    page->ads = std::make_unique<tp::SimulatedAdClient>(
        [](const std::string& line) { tp_console_log(line.c_str()); });
    services.ads = page->ads.get();
  }
  tp::web::MakePageGame(std::move(setup));

  tp::WebAppConfig config;
  config.scene = [] {
    tp::Game* g = tp::web::PageGame();
    return g ? &g->scene() : nullptr;
  };
  config.tick = [](float dt) {
    if (tp::Game* g = tp::web::PageGame()) {
      tp::web::GivePageServices(*g);
      g->Tick(dt);
    }
  };
  config.draw = [](tp::DrawList& list) {
    if (tp::Game* g = tp::web::PageGame()) g->Draw(list);
  };
  config.clockSteps = [] { return !tp::web::ScriptSteps(); };
  config.capture = &page->share.capture;  // the frame in which the share button was pressed
  // The sounds' samples, made a few milliseconds a frame from the first frame on.
  config.workAhead = [] { return tp::web::PageAudio().MakeAhead(4); };
  config.onPause = [](bool paused) {
    Lifecycle(paused ? "pause:true" : "pause:false");
    if (tp::Game* g = tp::web::PageGame()) g->scene().ApplicationPause(paused);
  };
  config.onBack = [] {
    Lifecycle("back");
    if (tp::Game* g = tp::web::PageGame()) g->scene().BackKey();
  };
  config.onReady = tp::web::OpenPageGame;
  // A game that asked for another ("Play this board" in a watch, a watch of "Today's best"):
  // the new one is made once the frame is over.
  config.afterFrame = tp::web::SwitchPageGame;
  config.drafts = !(Query("paint", present) == "whole" && present);
  tp::RunWebApp(std::move(config));
  return 0;
}

// The page's probes of its own loop (glue.js makes window.tumbleplink of these; the test page
// adds the script lines and its probes of the layout, the controls, the sounds and the frame
// times, ScriptGame.cpp).
extern "C" {

EMSCRIPTEN_KEEPALIVE const char* tp_web_lifecycle() {
  page->answer = page->lifecycle + "]";
  return page->answer.c_str();
}

EMSCRIPTEN_KEEPALIVE double tp_web_frames() {
  return static_cast<double>(tp::WebFrames());
}

EMSCRIPTEN_KEEPALIVE double tp_web_drafts() {
  return static_cast<double>(tp::WebDrafts());
}

EMSCRIPTEN_KEEPALIVE int tp_web_resting() {
  return tp::WebAppResting() ? 1 : 0;
}

}  // extern "C"
