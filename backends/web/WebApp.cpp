// The page's canvas, input, lifecycle and frame loop; see WebApp.h.
#include "backends/web/WebApp.h"

#include <emscripten.h>
#include <emscripten/eventloop.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>

#include "backends/web/WebRenderer.h"
#include "backends/web/WebShare.h"
#include "platform/frameclock.h"

extern "C" {
double tp_web_fit(int* size);  // glue.js: width, height, then the insets top, right, bottom, left
void tp_web_setup();
void tp_web_no_game(const char* why);
int tp_gl_start();  // gl.js: the canvas's WebGL 2 context, 1 when there is one
void tp_web_first_frame(double drafts);  // glue.js: window.tumbleplinkFirstFrame
}

namespace tp {

namespace {

constexpr size_t kKeptFrameTimes = 600;
// The first picture's sprites and texts are drafts at three eighths of the page's CSS pixel
// density (never below an eighth of its own): a sixty-fourth of the painting at a phone's 3x.
// The frames after it paint them whole, this much of each.
constexpr float kDraftDensity = 0.375f;
constexpr float kDraftAtLeast = 1.f / 8;
constexpr double kRefineSeconds = 0.024;

struct WebApp {
  WebAppConfig config;
  std::unique_ptr<WebRenderer> renderer;
  DrawList list;
  Scene* scene = nullptr;  // the router's scene
  std::unique_ptr<PointerRouter> pointer;
  ViewLayout layout;
  float dpr = 1;
  double last = -1;  // ms of the last frame
  FrameClock clock;
  bool looping = false;  // a frame is asked for; false while the page rests
  long timer = 0;        // the wake-up at the scene's next timed event, while resting
  bool paused = false;
  bool contextLost = false;
  uint64_t frames = 0;
  bool drawnOnce = false;  // the first picture, with drafts, is drawn
  std::vector<double> frameTimes;
};

WebApp* app = nullptr;

// The scene of the moment, with a router bound to it.
Scene* CurrentScene() {
  Scene* s = app->config.scene ? app->config.scene() : nullptr;
  if (s != app->scene) {
    app->scene = s;
    app->pointer = s ? std::make_unique<PointerRouter>(*s) : nullptr;
  }
  return s;
}

void Layout() {
  int size[6] = {};
  const double dpr = tp_web_fit(size);
  const ViewLayout now = LayOutView(size[0], size[1], {size[2], size[3], size[4], size[5]});
  if (now.width != app->layout.width || now.height != app->layout.height ||
      now.safe != app->layout.safe)
    app->clock.Invalidate();
  app->layout = now;
  app->dpr = static_cast<float>(dpr);
  if (Scene* s = CurrentScene()) ApplyWebView(*s);
}

// Draws the list when it differs from the picture shown, or when the game asks for this
// frame's pixels (the shared picture), and hands those over.
void DrawNow(Scene* scene) {
  FrameCapture* capture = app->config.capture;
  const bool asked = capture && capture->Wanted();
  bool drawn = false;
  const ViewLayout& l = app->layout;
  // Nothing to draw on: a canvas of no size, or a hidden page (whose picture nobody sees; it
  // is drawn anew when the page is shown).
  if (scene && !app->contextLost && !l.Empty() && !app->paused) {
    app->config.draw(app->list);
    // The picture the game takes is its whole art, never drafts.
    if (asked) app->renderer->Refine(scene->sprites(), std::numeric_limits<double>::infinity());
    if (app->clock.Changed(app->list) || asked) {
      const bool drafts = !app->drawnOnce && !asked && app->config.drafts;
      if (drafts)
        app->renderer->PaintDrafts(std::clamp(kDraftDensity / app->dpr, kDraftAtLeast, 1.f));
      app->renderer->Draw(app->list, scene->sprites(), l.width, l.height);
      if (drafts) app->renderer->PaintDrafts(1);
      app->drawnOnce = true;
      drawn = true;
    }
  }
  if (asked) DeliverCanvasView(*capture, {0, 0, l.width, l.height}, l.height, drawn);
}

void WakeAtTimer(void*) {
  app->timer = 0;
  WakeWebApp();
}

EM_BOOL Frame(double now, void*) {
  const double start = emscripten_get_now();
  Layout();
  Scene* scene = CurrentScene();
  if (app->last < 0) app->last = now;
  const double elapsed = std::max(0.0, (now - app->last) / 1000.0);
  app->last = now;
  const bool clock = !app->config.clockSteps || app->config.clockSteps();
  // A canvas of no size shows nothing: the game waits, as for a hidden page, until a resize
  // gives it pixels (the page's resize observer wakes it).
  const bool stepping = scene && clock && !app->paused && !app->layout.Empty();
  if (stepping) {
    app->clock.Advance(*scene, elapsed, app->config.tick);
  } else {
    app->clock.Forget();
  }
  DrawNow(scene);
  if (app->config.afterFrame && app->config.afterFrame()) {
    // Another game now: the router and the picture go with the old one.
    app->scene = nullptr;
    app->pointer.reset();
    app->clock.Invalidate();
    scene = CurrentScene();
    if (scene) ApplyWebView(*scene);
    ++app->frames;
    return EM_TRUE;
  }
  // The first picture reaches the screen only once the task that drew it is over: the work
  // that follows a frame waits for the next one then.
  const bool first = app->frames++ == 0;
  if (first) tp_web_first_frame(static_cast<double>(app->renderer->Drafts()));
  // Drafts get a part of each frame until all are painted whole, each frame showing the
  // ones painted before it.
  bool refining = false;
  if (scene && app->renderer && app->renderer->Drafts() > 0 && !app->contextLost &&
      !app->paused && !app->layout.Empty()) {
    if (!first && app->renderer->Refine(scene->sprites(), kRefineSeconds))
      app->clock.Invalidate();
    refining = true;
  }
  const bool working = app->config.workAhead && !app->layout.Empty() &&
                       (first || app->config.workAhead());
  app->frameTimes.push_back(emscripten_get_now() - start);
  if (app->frameTimes.size() > kKeptFrameTimes)
    app->frameTimes.erase(app->frameTimes.begin(), app->frameTimes.begin() + (kKeptFrameTimes / 2));
  // Rest: with nothing moving (or nothing stepping the game), ask for no frame until input,
  // a resize, a script line or the scene's next timed event wakes the page.
  const double idle = stepping ? app->clock.Idle(*scene) : std::numeric_limits<double>::infinity();
  if (idle <= 0 || working || refining) return EM_TRUE;
  app->looping = false;
  if (std::isfinite(idle)) app->timer = emscripten_set_timeout(WakeAtTimer, idle * 1000.0, nullptr);
  return EM_FALSE;
}

}  // namespace

bool RunWebApp(WebAppConfig config) {
  app = new WebApp{};  // lives as long as the page
  app->config = std::move(config);
  // WebGL 2 itself, with no extension (the renderer needs none; each costs start-up time).
  if (!tp_gl_start()) {
    tp_web_no_game("This browser cannot run the game: it has no WebGL 2.");
    return false;
  }
  // The GPU compiles the shaders while the game is made.
  app->renderer = std::make_unique<WebRenderer>();
  app->renderer->Start();
  Layout();
  if (app->config.onReady) app->config.onReady();
  if (!app->renderer->Ready()) {
    tp_web_no_game("This browser cannot run the game: its WebGL 2 does not draw.");
    return false;
  }
  // The first frame is drawn now rather than at the next animation frame; the loop goes on
  // from there when it has more to do.
  app->looping = true;
  const bool more = Frame(emscripten_get_now(), nullptr);
  // The page's input, lifecycle and test hook are set up after the first frame: no event can
  // come before main returns, and the first frame does not wait for them.
  tp_web_setup();
  if (more) {
    app->looping = false;
    WakeWebApp();
  }
  return true;
}

void WakeWebApp() {
  if (!app || app->looping) return;
  if (app->timer) emscripten_clear_timeout(app->timer);
  app->timer = 0;
  app->looping = true;
  emscripten_request_animation_frame_loop(Frame, nullptr);
}

bool WebAppResting() {
  return app && !app->looping;
}

void DrawWebFrame() {
  if (!app) return;
  Layout();
  DrawNow(CurrentScene());
}

void ApplyWebView(Scene& scene) {
  if (!app || app->layout.Empty()) return;  // no pixels: keep the last screen
  scene.SetScreen(app->layout.Screen(app->dpr));
}

const ViewLayout& WebLayout() {
  static const ViewLayout none;
  return app ? app->layout : none;
}

float WebPixelRatio() {
  return app ? app->dpr : 1.f;
}

const std::vector<double>& WebFrameTimes() {
  static const std::vector<double> none;
  return app ? app->frameTimes : none;
}

uint64_t WebFrames() {
  return app ? app->frames : 0;
}

size_t WebDrafts() {
  return app && app->renderer ? app->renderer->Drafts() : 0;
}

}  // namespace tp

// Called by glue.js.
extern "C" {

// kind: 0 down, 1 move, 2 up, 3 cancel; source: 1 mouse, 2 touch or pen; x, y canvas pixels.
EMSCRIPTEN_KEEPALIVE void tp_web_pointer(int kind, int source, double id, double x, double y) {
  using tp::app;
  if (!app || !tp::CurrentScene() || !app->pointer) return;
  const auto src =
      source == 1 ? tp::PointerRouter::Source::Mouse : tp::PointerRouter::Source::Finger;
  const auto pid = static_cast<int64_t>(id);
  const tp::Vec2 s = tp::AreaToScreen(app->layout, static_cast<float>(x), static_cast<float>(y));
  tp::WakeWebApp();
  switch (kind) {
    case 0:
      app->pointer->Down(src, pid, s, app->layout);
      break;
    case 1:
      app->pointer->Move(src, pid, s);
      break;
    case 2:
      app->pointer->Up(src, pid, s);
      break;
    default:
      app->pointer->Cancel();
  }
}

EMSCRIPTEN_KEEPALIVE void tp_web_back() {
  if (tp::app && tp::app->config.onBack) tp::app->config.onBack();
  tp::WakeWebApp();
}

// A resize, a rotation or a new pixel ratio: the picture is laid out and drawn anew.
EMSCRIPTEN_KEEPALIVE void tp_web_wake() {
  if (!tp::app) return;
  tp::app->clock.Invalidate();
  // A hidden page lays out again when it is shown (its pause hook wakes it then).
  if (!tp::app->paused) tp::WakeWebApp();
}

// A phone may take the GPU context away (the tab in the background); the game plays on and
// draws again once it is back, with every texture made anew in the new context (gl.js sends
// both).
EMSCRIPTEN_KEEPALIVE void tp_web_context_lost() {
  if (!tp::app) return;
  tp::app->contextLost = true;
  tp::app->clock.Invalidate();
}

EMSCRIPTEN_KEEPALIVE void tp_web_context_restored() {
  using tp::app;
  if (!app) return;
  // The old renderer's names mean nothing in the new context: forget them, never delete them.
  (void)app->renderer.release();
  auto fresh = std::make_unique<tp::WebRenderer>();
  if (fresh->Init()) {
    app->renderer = std::move(fresh);
    app->contextLost = false;
  }
  app->clock.Invalidate();
  tp::WakeWebApp();
}

EMSCRIPTEN_KEEPALIVE void tp_web_pause(int paused) {
  using tp::app;
  if (!app || app->paused == (paused != 0)) return;
  app->paused = paused != 0;
  if (app->pointer) app->pointer->Cancel();
  app->last = -1;  // the time away is not played
  // Shown again: laid out and drawn anew.
  if (!app->paused) app->clock.Invalidate();
  if (app->config.onPause) app->config.onPause(app->paused);
  tp::WakeWebApp();
}

// The page has no environment. Nothing it runs asks for a variable (the C++ library's named
// locales could, and the page names none); the C library's getenv would copy a made-up one
// from the browser at every start, through two imports of the loader's script.
char* getenv(const char*) {
  return nullptr;
}

}  // extern "C"
