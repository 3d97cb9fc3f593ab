// The test page's game: the runner's script language on the page's own game, and the test
// hook's side of it (hook.js adds run, stateJson, state, resume and commands to
// window.tumbleplink). Once a line has run through the hook, real time no longer steps the
// game: only the script's lines do, in fixed 1/60 s steps, so a script plays as it does in
// the runner (window.tumbleplink.resume() hands the stepping back to real time).
#include <emscripten.h>

#include <memory>
#include <string>
#include <string_view>

#include "apps/sim/Script.h"
#include "apps/web/PageGame.h"
#include "backends/web/WebApp.h"
#include "backends/web/WebAudio.h"
#include "platform/numtext.h"
#include "platform/ui.h"
#include "platform/view.h"

extern "C" {
void tp_console_log(const char* line);  // glue.js
void tp_web_script_hook();              // hook.js
}

namespace tp::web {

namespace {

struct Scripted {
  std::unique_ptr<ScriptRunner> runner;
  std::string printed;  // what script lines print, handed to the console after each
  std::string answer;   // what a hook call hands back
  bool scripted = false;
  bool watching = false;  // the address holds ?replay=
};

Scripted* kept = nullptr;

}  // namespace

void MakePageGame(PageSetup setup) {
  kept = new Scripted{};  // lives as long as the page
  kept->runner = std::make_unique<ScriptRunner>(
      *setup.prefs, setup.seed, [](std::string_view text) { kept->printed += text; },
      [](Game& g) { StepPageFrame(g); });
  ScriptRunner& r = *kept->runner;
  r.UseLog(std::move(setup.log));
  r.UseDateClock(std::move(setup.dateClock));
  if (setup.replay) {
    kept->watching = true;
    r.WatchNext(*setup.replay);
  }
  const HostServices& s = setup.services;
  r.UseNotifier(s.notify);
  r.UseShareSheet(s.share);
  r.UseClipboard(s.clipboard);
  r.UseTextInput(s.textInput);
  r.UseLinkBase(s.linkBase);
  r.UseAnalytics(s.analytics, s.attribution);
  r.UseConfig(s.config);
  if (s.scores) r.UseScoreClient(s.scores);
  if (s.ads) r.UseAdClient(s.ads);  // else the runner's scripted one, which `ad` drives
  tp_web_script_hook();
}

Game* PageGame() { return kept ? kept->runner->game() : nullptr; }

void OpenPageGame() {
  // The page opens on the main menu, as the desktop game does; a script's reload starts on
  // the board, as the runner's does. A watch opens on its board (a damaged link on the main
  // menu, saying so).
  for (const char* line : {"menu", "start"})
    if ((!kept->watching || std::string_view(line) == "start") && !kept->runner->RunLine(line))
      tp_console_log(kept->runner->Error().c_str());
}

bool SwitchPageGame() { return kept->runner->SwitchIfAsked(); }

bool ScriptSteps() { return kept && kept->scripted; }
double ScriptClock() { return kept->runner->ClockNow(); }

}  // namespace tp::web

using tp::web::kept;

namespace {

// A rect as a named JSON member of the hook's answers.
void JsonRect(std::string& j, const char* name, float x, float y, float w, float h) {
  j += '"';
  j += name;
  j += "\":{\"x\":" + tp::numtext::Fixed(x, 3) + ",\"y\":" + tp::numtext::Fixed(y, 3) +
       ",\"w\":" + tp::numtext::Fixed(w, 3) + ",\"h\":" + tp::numtext::Fixed(h, 3) + "}";
}

}  // namespace

extern "C" {

// Runs one script line; "" when it ran, else what is wrong. What the line prints goes to the
// console.
EMSCRIPTEN_KEEPALIVE const char* tp_web_run(const char* line) {
  kept->scripted = true;
  kept->answer = kept->runner->RunLine(line ? line : "") ? "" : kept->runner->Error();
  tp::WakeWebApp();  // the line may have changed the picture
  std::string& printed = kept->printed;
  if (!printed.empty()) {
    if (printed.back() == '\n') printed.pop_back();
    tp_console_log(printed.c_str());
    printed.clear();
  }
  return kept->answer.c_str();
}

// Hands the stepping back to real time after script lines (for tests that press the page
// as a player would once a line set the game up).
EMSCRIPTEN_KEEPALIVE void tp_web_clock() {
  kept->scripted = false;
  tp::WakeWebApp();
}

EMSCRIPTEN_KEEPALIVE const char* tp_web_state() {
  kept->answer = kept->runner->game() ? kept->runner->StateJson() : "null";
  return kept->answer.c_str();
}

EMSCRIPTEN_KEEPALIVE const char* tp_web_commands() {
  std::string& j = kept->answer;
  j = "[";
  for (const tp::ScriptCommand& c : tp::ScriptRunner::Commands()) {
    if (j.size() > 1) j += ',';
    j += "{\"verb\":\"" + std::string(c.verb) + "\",\"args\":\"";
    for (const char ch : c.args) j += ch == '"' ? std::string("\\\"") : std::string(1, ch);
    j += "\",\"help\":\"" + std::string(c.help) + "\"}";
  }
  j += "]";
  return j.c_str();
}

// The test page's probes of the page: its sounds, its layout, its controls and its frame
// times.
EMSCRIPTEN_KEEPALIVE const char* tp_web_sounds() {
  kept->answer = "{\"loaded\":" + std::to_string(tp::web::PageAudio().Loaded()) +
                 ",\"toMake\":" + std::to_string(tp::web::PageAudio().ToMake()) + "}";
  return kept->answer.c_str();
}

// The layout the page made, in canvas pixels (origin top left): the canvas, the safe area
// and the play view, and the pixel ratio.
EMSCRIPTEN_KEEPALIVE const char* tp_web_layout() {
  const tp::ViewLayout& l = tp::WebLayout();
  std::string& j = kept->answer;
  j = "{\"width\":" + std::to_string(l.width) + ",\"height\":" + std::to_string(l.height) +
      ",\"dpr\":" + tp::numtext::Fixed(tp::WebPixelRatio(), 3) + ",";
  const auto box = [&](const char* name, const tp::ViewRect& r) {
    JsonRect(j, name, static_cast<float>(r.x), static_cast<float>(r.y), static_cast<float>(r.w),
             static_cast<float>(r.h));
  };
  box("safe", l.safe);
  j += ',';
  box("play", l.play);
  j += '}';
  return j.c_str();
}

// Every shown control: its handler, its rect in canvas pixels (origin top left) and whether a
// press at its centre reaches it.
EMSCRIPTEN_KEEPALIVE const char* tp_web_controls() {
  std::string& j = kept->answer;
  j = "[";
  if (tp::Game* g = tp::web::PageGame()) {
    const tp::ViewLayout& l = tp::WebLayout();
    for (const tp::ShownControl& c : tp::ShownControls(g->scene())) {
      if (j.size() > 1) j += ',';
      const tp::Rect r = l.ToArea(c.rect);
      j += "{\"handler\":\"" + c.button->handler + "\",";
      JsonRect(j, "rect", r.x, r.y, r.w, r.h);
      j += std::string(",\"pressable\":") + (c.pressable ? "true" : "false") + "}";
    }
  }
  j += "]";
  return j.c_str();
}

// Recent frames' CPU time in ms, as a JSON array.
EMSCRIPTEN_KEEPALIVE const char* tp_web_frame_times() {
  std::string& j = kept->answer;
  j = "[";
  for (const double t : tp::WebFrameTimes()) {
    if (j.size() > 1) j += ',';
    j += tp::numtext::Fixed(t, 4);
  }
  j += "]";
  return j.c_str();
}

}  // extern "C"
