// The browser platform: the page's canvas filling the viewport at devicePixelRatio and the
// game filling the canvas, its 9:16 play view in the safe area that CSS's
// env(safe-area-inset-*) leaves (web/index.html; the layout is platform/view.h's), pointer
// events routed as on the desktop,
// the back key (Escape, the phone's back gesture), the pause hook from page hide and show,
// and a requestAnimationFrame loop that steps the game in fixed 1/60 s steps from real
// elapsed time through the frame clock (platform/frameclock.h): while something moves, at
// most five a frame and never more than a quarter second's worth, so a tab shown again after
// minutes goes on where it was instead of racing to catch up; at rest the page asks for no
// frame at all until input, a resize, a script line or the scene's next timed event.
// The first picture is drawn with its sprites painted as drafts at a fraction of their size,
// which the frames after it paint whole a few at a time (a shared picture is always whole).
// The app knows the engine only: the game reaches it through a tick and a draw call.
// A canvas of no size (a page laid out to nothing) draws nothing and asks for no frame until
// a resize gives it pixels; a hidden page rests until it is shown.
// Limits: one app per page. Without WebGL 2 the page shows one plain line saying so.
// Dependencies: emscripten's html5.h and -lGL, backends/web/glue.js, WebRenderer.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/callback.h"
#include "platform/render.h"
#include "platform/scene.h"
#include "platform/share.h"
#include "platform/view.h"

namespace tp {

struct WebAppConfig {
  // The scene being played now; a script's reload makes a new one.
  Callback<Scene*()> scene;
  Callback<void(float)> tick;  // one fixed step
  Callback<void(DrawList&)> draw;
  // Whether real time steps the game now (a test script steps it itself).
  Callback<bool()> clockSteps;
  Callback<void(bool)> onPause;  // true when the page is hidden or left, false on return
  Callback<void()> onBack;
  // Runs once the canvas has its size and scene.screen the layout's, before the first step.
  Callback<void()> onReady;
  // Where the game asks for a drawn frame's pixels (platform/share.h): the view of each
  // frame asked for, read right after it is drawn. None: nothing is read.
  FrameCapture* capture = nullptr;
  // Work done ahead between frames, after each frame is drawn: a few milliseconds at a time,
  // true while some is left (the page keeps its frames coming until it is done).
  Callback<bool()> workAhead;
  // After each frame: true when the app swapped the scene for another (a watch left for the
  // player's game), which the next frame binds to. The scene is never swapped inside a step.
  Callback<bool()> afterFrame;
  // The first picture drawn from drafts (false: painted whole from the start, the picture a
  // test compares the refined one with).
  bool drafts = true;
};

// Starts the frame loop and returns; the browser runs the frames from then on. False (the
// page then shows why) when the canvas has no WebGL 2.
bool RunWebApp(WebAppConfig config);

// Gives the scene the screen as the page last laid it out (for frames a script steps
// outside the loop, so they see the same screen as the loop's).
void ApplyWebView(Scene& scene);
// The layout the page last made (empty before the first, or while the canvas has no size),
// and the pixel ratio it was made at.
const ViewLayout& WebLayout();
float WebPixelRatio();
// Draws the scene as it stands now (for a frame a script stepped outside the loop that the
// game wants the pixels of).
void DrawWebFrame();

// Asks for frames again after a rest (the loop stops itself when nothing moves).
void WakeWebApp();
// True while the page rests: no frame is asked for, the picture on screen is current.
bool WebAppResting();

// Recent frames' CPU time (step and draw) in milliseconds, newest last; for the benchmark.
const std::vector<double>& WebFrameTimes();
uint64_t WebFrames();
// How many sprites are still drafts: the first picture's, painted whole in the frames after
// it (the page rests only once none is left).
size_t WebDrafts();

}  // namespace tp
