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
#include "platform/view.h"

extern "C" {
double tp_web_fit(int* w, int* h);  // glue.js
void tp_web_setup();
void tp_web_no_game(const char* why);
}

namespace tp {

namespace {

constexpr size_t kKeptFrameTimes = 600;

struct WebApp {
  WebAppConfig config;
  EMSCRIPTEN_WEBGL_CONTEXT_HANDLE context = 0;
  std::unique_ptr<WebRenderer> renderer;
  DrawList list;
  Scene* scene = nullptr;  // the router's scene
  std::unique_ptr<PointerRouter> pointer;
  ViewRect view;
  int canvasW = 0, canvasH = 0;
  float dpr = 1;
  double last = -1;  // ms of the last frame
  FrameClock clock;
  bool looping = false;  // a frame is asked for; false while the page rests
  long timer = 0;        // the wake-up at the scene's next timed event, while resting
  bool paused = false;
  bool contextLost = false;
  uint64_t frames = 0;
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
  int w = 1, h = 1;
  const double dpr = tp_web_fit(&w, &h);
  if (w != app->canvasW || h != app->canvasH) app->clock.Invalidate();
  app->canvasW = w;
  app->canvasH = h;
  app->view = LetterboxView(w, h);
  app->dpr = static_cast<float>(dpr);
  if (Scene* s = CurrentScene()) ApplyWebView(*s);
}

// Draws the list when it differs from the picture shown, or when the game asks for this
// frame's pixels (the shared picture), and hands those over.
void DrawNow(Scene* scene) {
  FrameCapture* capture = app->config.capture;
  const bool asked = capture && capture->Wanted();
  bool drawn = false;
  if (scene && !app->contextLost) {
    app->config.draw(app->list);
    if (app->clock.Changed(app->list) || asked) {
      app->renderer->Draw(app->list, scene->sprites(), app->view, app->canvasW, app->canvasH,
                          app->config.barColor);
      drawn = true;
    }
  }
  if (asked) DeliverCanvasView(*capture, app->view, app->canvasH, drawn);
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
  const bool stepping = scene && clock && !app->paused;
  if (stepping) {
    app->clock.Advance(*scene, elapsed, app->config.tick);
  } else {
    app->clock.Forget();
  }
  DrawNow(scene);
  if (app->frames++ == 0) EM_ASM(window.tumbleplinkFirstFrame = performance.now(););
  const bool working = app->config.workAhead && app->config.workAhead();
  app->frameTimes.push_back(emscripten_get_now() - start);
  if (app->frameTimes.size() > kKeptFrameTimes)
    app->frameTimes.erase(app->frameTimes.begin(), app->frameTimes.begin() + (kKeptFrameTimes / 2));
  // Rest: with nothing moving (or nothing stepping the game), ask for no frame until input,
  // a resize, a script line or the scene's next timed event wakes the page.
  const double idle = stepping ? app->clock.Idle(*scene) : std::numeric_limits<double>::infinity();
  if (idle <= 0 || working) return EM_TRUE;
  app->looping = false;
  if (std::isfinite(idle)) app->timer = emscripten_set_timeout(WakeAtTimer, idle * 1000.0, nullptr);
  return EM_FALSE;
}

// A phone may take the GPU context away (the tab in the background); the game plays on and
// draws again once it is back, with every texture made anew in the new context.
EM_BOOL ContextLost(int, const void*, void*) {
  app->contextLost = true;
  app->clock.Invalidate();
  return EM_TRUE;
}

EM_BOOL ContextRestored(int, const void*, void*) {
  // The old renderer's names mean nothing in the new context: forget them, never delete them.
  (void)app->renderer.release();
  auto fresh = std::make_unique<WebRenderer>();
  if (fresh->Init()) {
    app->renderer = std::move(fresh);
    app->contextLost = false;
  }
  app->clock.Invalidate();
  WakeWebApp();
  return EM_TRUE;
}

}  // namespace

bool RunWebApp(WebAppConfig config) {
  app = new WebApp{};  // lives as long as the page
  app->config = std::move(config);
  EmscriptenWebGLContextAttributes attrs;
  emscripten_webgl_init_context_attributes(&attrs);
  attrs.majorVersion = 2;
  attrs.minorVersion = 0;
  attrs.alpha = EM_FALSE;
  attrs.depth = EM_FALSE;
  attrs.stencil = EM_FALSE;
  attrs.antialias = EM_FALSE;
  attrs.premultipliedAlpha = EM_FALSE;
  // The renderer needs only WebGL 2 itself; asking for every extension costs start-up time.
  attrs.enableExtensionsByDefault = EM_FALSE;
  app->context = emscripten_webgl_create_context("#canvas", &attrs);
  if (app->context <= 0 ||
      emscripten_webgl_make_context_current(app->context) != EMSCRIPTEN_RESULT_SUCCESS) {
    tp_web_no_game("This browser cannot run the game: it has no WebGL 2.");
    return false;
  }
  app->renderer = std::make_unique<WebRenderer>();
  if (!app->renderer->Init()) {
    tp_web_no_game("This browser cannot run the game: its WebGL 2 does not draw.");
    return false;
  }
  emscripten_set_webglcontextlost_callback("#canvas", nullptr, EM_FALSE, ContextLost);
  emscripten_set_webglcontextrestored_callback("#canvas", nullptr, EM_FALSE, ContextRestored);
  tp_web_setup();
  Layout();
  if (app->config.onReady) app->config.onReady();
  WakeWebApp();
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
  if (!app || app->view.w <= 1 || app->view.h <= 1) return;
  scene.screen.width = app->view.w;
  scene.screen.height = app->view.h;
  scene.screen.dpiScale = app->dpr;
}

const std::vector<double>& WebFrameTimes() {
  static const std::vector<double> none;
  return app ? app->frameTimes : none;
}

uint64_t WebFrames() {
  return app ? app->frames : 0;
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
  const tp::Vec2 s = tp::AreaToScreen(app->view, static_cast<float>(x), static_cast<float>(y));
  tp::WakeWebApp();
  switch (kind) {
    case 0:
      app->pointer->Down(src, pid, s, app->view);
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
  tp::WakeWebApp();
}

EMSCRIPTEN_KEEPALIVE void tp_web_pause(int paused) {
  using tp::app;
  if (!app || app->paused == (paused != 0)) return;
  app->paused = paused != 0;
  if (app->pointer) app->pointer->Cancel();
  app->last = -1;  // the time away is not played
  if (app->config.onPause) app->config.onPause(app->paused);
  tp::WakeWebApp();
}

}  // extern "C"
