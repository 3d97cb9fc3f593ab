// The desktop platform: a resizable portrait window that the game fills whatever its shape,
// mouse and touch input turned into the engine's pointer calls, and a fixed-step loop. The
// app knows the engine only: the game reaches it through a tick and a draw call.
//
// Screen mapping: the screen is the window's drawable pixels (sharp on high-DPI displays),
// with the 9:16 play view the largest rect centred in it (platform/view.h; a window has no
// insets, so its safe area is all of it); scene.screen is set from the layout every frame,
// and pointer positions are given in its pixels with the origin at the bottom left, y up.
// A minimised window (no pixels) keeps the last layout and draws nothing.
// Timing: the frame clock (platform/frameclock.h) runs tick(1/60) once per 1/60 s while
// something moves, and draws only frames that differ from the one shown; at rest the loop
// sleeps in SDL_WaitEventTimeout until input or the scene's next timed event.
// For tests: quit after N frames (run at the display's rate, never resting) and save a PNG
// of the window at exit; the environment
// variables TP_FRAMES and TP_SCREENSHOT set these when the config leaves them unset.
// The layout and the pointer routing are the backends' shared ones (platform/view.h).
// Dependencies: SDL2, SdlRenderer, the engine's Scene and DrawList.
#pragma once

#include <functional>
#include <string>

#include "platform/render.h"
#include "platform/scene.h"
#include "platform/share.h"
#include "platform/view.h"

namespace tp {

class SdlTextInput;

struct SdlAppConfig {
  std::string title = "Tumbleplink";
  Bitmap icon;            // the window's icon, straight RGBA; empty: the system's default
  int windowWidth = 540;  // logical points
  int windowHeight = 960;
  int quitAfterFrames = 0;     // 0: run until closed
  std::string screenshotPath;  // a PNG of the window's last frame, written at exit
  bool vsync = true;
  // Runs once the window exists and scene.screen has the view's size, before the first tick.
  std::function<void()> onReady;
  // Optional: the R key.
  std::function<void()> onRestartKey;
  // The back key (Escape); without a handler it closes the window.
  std::function<void()> onBack;
  // The window was minimised or hidden (true), or came back (false).
  std::function<void(bool paused)> onPause;
  // Where the game asks for a drawn frame's pixels (platform/share.h): the view of each
  // frame asked for, read right after it is drawn. None: nothing is read.
  FrameCapture* capture = nullptr;
  // The keyboard of the game's text field (backends/sdl/SdlTextInput.h), which sees every
  // event first; none: keys reach only the game's own.
  SdlTextInput* textInput = nullptr;
  // After each frame: true when the app swapped the scene for another (a watch left for the
  // player's game), which the loop binds to from the next frame on. Never inside a tick.
  std::function<bool()> afterFrame;
};

// Runs until the window closes, Escape is pressed or the frame limit is reached.
// Returns a process exit code: 0, or 1 if the window could not be made or the
// screenshot could not be written.
int RunSdlApp(const SdlAppConfig& config, Scene& scene, std::function<void(float)> tick,
              std::function<void(DrawList&)> draw);
// The same for a scene that may change between frames (see afterFrame): scene() gives the one
// being played now, never null.
int RunSdlApp(const SdlAppConfig& config, std::function<Scene*()> scene,
              std::function<void(float)> tick, std::function<void(DrawList&)> draw);

}  // namespace tp
