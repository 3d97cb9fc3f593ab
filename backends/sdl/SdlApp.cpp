// The desktop window, input and loop; see SdlApp.h.
#include "backends/sdl/SdlApp.h"

#include "backends/sdl/SdlTextInput.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "backends/sdl/SdlRenderer.h"
#include "backends/sdl/SdlShare.h"
#include "platform/font.h"
#include "platform/frameclock.h"

namespace tp {

namespace {

constexpr double kStep = FrameClock::kStep;

// Where the window's drawable pixels are, and how the game lies on them.
struct Layout {
  int drawableW = 0, drawableH = 0;
  int windowW = 1, windowH = 1;  // points, which mouse events use
  ViewLayout view;
};

Layout CurrentLayout(SDL_Window* window, SDL_Renderer* renderer) {
  Layout l;
  SDL_GetWindowSize(window, &l.windowW, &l.windowH);
  if (SDL_GetRendererOutputSize(renderer, &l.drawableW, &l.drawableH) != 0) {
    l.drawableW = l.windowW;
    l.drawableH = l.windowH;
  }
  l.windowW = std::max(1, l.windowW);
  l.windowH = std::max(1, l.windowH);
  l.view = LayOutView(l.drawableW, l.drawableH);
  return l;
}

// Mouse positions come in window points; the view is in drawable pixels.
Vec2 MouseToScreen(const Layout& l, int x, int y) {
  const float kx = static_cast<float>(l.drawableW) / static_cast<float>(l.windowW);
  const float ky = static_cast<float>(l.drawableH) / static_cast<float>(l.windowH);
  return AreaToScreen(l.view, (static_cast<float>(x) + 0.5f) * kx,
                      (static_cast<float>(y) + 0.5f) * ky);
}

// Touch positions come normalised over the window.
Vec2 TouchToScreen(const Layout& l, float x, float y) {
  return AreaToScreen(l.view, x * static_cast<float>(l.drawableW),
                      y * static_cast<float>(l.drawableH));
}

int EnvInt(const char* name, int fallback) {
  const char* v = std::getenv(name);
  return v && *v ? std::atoi(v) : fallback;
}

}  // namespace

int RunSdlApp(const SdlAppConfig& config, Scene& scene, std::function<void(float)> tick,
              std::function<void(DrawList&)> draw) {
  return RunSdlApp(
      config, [&scene] { return &scene; }, std::move(tick), std::move(draw));
}

int RunSdlApp(const SdlAppConfig& config, std::function<Scene*()> currentScene,
              std::function<void(float)> tick, std::function<void(DrawList&)> draw) {
  const int quitAfter =
      config.quitAfterFrames > 0 ? config.quitAfterFrames : EnvInt("TP_FRAMES", 0);
  std::string screenshot = config.screenshotPath;
  if (const char* env = std::getenv("TP_SCREENSHOT"); screenshot.empty() && env) screenshot = env;

  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    std::fprintf(stderr, "tumbleplink: cannot start SDL video: %s\n", SDL_GetError());
    return 1;
  }
  // With no display SDL falls back to a driver that shows nothing; a game nobody can see
  // would only burn the processor. Asked for by name (SDL_VIDEODRIVER), it is meant.
  const std::string driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
  if ((driver == "offscreen" || driver == "dummy") && !std::getenv("SDL_VIDEODRIVER")) {
    std::fprintf(stderr, "tumbleplink: no display to show the game on (is DISPLAY or "
                         "WAYLAND_DISPLAY set?)\n");
    SDL_Quit();
    return 1;
  }
  if (char* base = SDL_GetBasePath()) {
    Font::AddSearchDir(std::string(base) + "fonts");
    SDL_free(base);
  }
  SDL_Window* window = SDL_CreateWindow(
      config.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, config.windowWidth,
      config.windowHeight, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_SHOWN);
  if (!window) {
    std::fprintf(stderr, "tumbleplink: cannot open a window: %s\n", SDL_GetError());
    SDL_Quit();
    return 1;
  }
  if (!config.icon.pixels.empty()) {
    // SDL copies the pixels into the window system's own icon.
    if (SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormatFrom(
            const_cast<uint8_t*>(config.icon.pixels.data()), config.icon.width, config.icon.height,
            32, config.icon.width * 4, SDL_PIXELFORMAT_RGBA32)) {
      SDL_SetWindowIcon(window, icon);
      SDL_FreeSurface(icon);
    }
  }
  SDL_Renderer* renderer = SDL_CreateRenderer(
      window, -1, SDL_RENDERER_ACCELERATED | (config.vsync ? SDL_RENDERER_PRESENTVSYNC : 0));
  if (!renderer) renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
  if (!renderer) {
    std::fprintf(stderr, "tumbleplink: cannot create a renderer: %s\n", SDL_GetError());
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 1;
  }

  int exitCode = 0;
  {
    SdlRenderer drawer(renderer);
    DrawList list;
    // The scene of the moment and a router bound to it; both change only between frames.
    Scene* bound = currentScene();
    auto router = std::make_unique<PointerRouter>(*bound);
    using Source = PointerRouter::Source;
    Layout layout = CurrentLayout(window, renderer);
    bool minimised = false;  // the window has no pixels now
    const auto applyLayout = [&] {
      const Layout now = CurrentLayout(window, renderer);
      minimised = now.view.Empty();
      if (minimised) return;  // keep the last layout
      layout = now;
      const float pixelsPerPoint =
          static_cast<float>(layout.drawableW) / static_cast<float>(layout.windowW);
      bound->SetScreen(layout.view.Screen(pixelsPerPoint));
      if (config.textInput) config.textInput->SetLayout(layout.view, pixelsPerPoint);
    };
    applyLayout();
    if (config.onReady) config.onReady();

    FrameClock clock;
    // Draws the frame when it differs from the one on screen (always for a screenshot).
    const auto present = [&](bool capture) {
      if (minimised) {  // nothing to draw into
        if (capture) {
          std::fprintf(stderr, "tumbleplink: no screenshot, the window has no pixels\n");
          exitCode = 1;
        }
        if (config.capture && config.capture->Wanted()) config.capture->Deliver(Bitmap{});
        return;
      }
      draw(list);
      // A frame the game asks for (the shared picture) is drawn even when unchanged.
      const bool asked = config.capture && config.capture->Wanted();
      if (!clock.Changed(list) && !capture && !asked) return;
      // The game covers the whole window: its backdrop and shades run to every edge.
      SDL_RenderSetViewport(renderer, nullptr);
      const SDL_Rect whole{0, 0, layout.view.width, layout.view.height};
      drawer.Draw(list, bound->sprites(), whole);
      if (asked) DeliverDrawnFrame(drawer, *config.capture, &whole);
      if (capture) {  // read before presenting: the back buffer is undefined after
        Bitmap shot;
        if (!drawer.ReadPixels(shot) || !SavePng(screenshot, shot)) exitCode = 1;
      }
      SDL_RenderPresent(renderer);
    };

    const double ticksPerSecond = static_cast<double>(SDL_GetPerformanceFrequency());
    Uint64 last = SDL_GetPerformanceCounter();
    int frames = 0;
    bool running = true;
    bool paused = false;  // minimised or hidden, as the pause hook was last told
    double idle = 0;      // how long nothing will change, as the last frame left the scene
    while (running) {
      // At rest: sleep until input or the scene's next timed event. A run of a fixed number
      // of frames (tests) runs them at the display's rate instead.
      if (idle > 0 && quitAfter <= 0) {
        const double ms = std::ceil(idle * 1000.0);
        if (ms >= 1e7)
          SDL_WaitEvent(nullptr);
        else
          SDL_WaitEventTimeout(nullptr, static_cast<int>(ms));
      }
      const Uint64 frameStart = SDL_GetPerformanceCounter();
      SDL_Event e;
      while (SDL_PollEvent(&e)) {
        if (config.textInput && config.textInput->Handle(e)) continue;
        switch (e.type) {
          case SDL_QUIT:
            // Closing the window is how a desktop player leaves: the game hears it as the
            // app going away (its reminder, its last save), as a phone's game would.
            if (config.onPause && !paused) {
              paused = true;
              config.onPause(true);
            }
            running = false;
            break;
          case SDL_KEYDOWN:
            if (e.key.keysym.sym == SDLK_ESCAPE && !e.key.repeat) {
              if (config.onBack)
                config.onBack();
              else
                running = false;
            }
            if (e.key.keysym.sym == SDLK_r && !e.key.repeat && config.onRestartKey)
              config.onRestartKey();
            break;
          case SDL_WINDOWEVENT:
            clock.Invalidate();  // exposed, resized, shown: the picture is drawn anew
            if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) applyLayout();
            if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) router->Cancel();
            if (config.onPause) {
              const bool away = e.window.event == SDL_WINDOWEVENT_MINIMIZED ||
                                e.window.event == SDL_WINDOWEVENT_HIDDEN;
              const bool back = e.window.event == SDL_WINDOWEVENT_RESTORED ||
                                e.window.event == SDL_WINDOWEVENT_SHOWN;
              if (away != paused && (away || back)) {
                paused = away;
                config.onPause(paused);
              }
            }
            break;
          case SDL_MOUSEBUTTONDOWN:
            // Touches also arrive as synthetic mouse events; the finger events handle them.
            if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) break;
            router->Down(Source::Mouse, 0, MouseToScreen(layout, e.button.x, e.button.y),
                         layout.view);
            break;
          case SDL_MOUSEMOTION:
            if (e.motion.which == SDL_TOUCH_MOUSEID) break;
            router->Move(Source::Mouse, 0, MouseToScreen(layout, e.motion.x, e.motion.y));
            break;
          case SDL_MOUSEBUTTONUP:
            if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) break;
            router->Up(Source::Mouse, 0, MouseToScreen(layout, e.button.x, e.button.y));
            break;
          case SDL_FINGERDOWN:
            router->Down(Source::Finger, e.tfinger.fingerId,
                         TouchToScreen(layout, e.tfinger.x, e.tfinger.y), layout.view);
            break;
          case SDL_FINGERMOTION:
            router->Move(Source::Finger, e.tfinger.fingerId,
                         TouchToScreen(layout, e.tfinger.x, e.tfinger.y));
            break;
          case SDL_FINGERUP:
            router->Up(Source::Finger, e.tfinger.fingerId,
                       TouchToScreen(layout, e.tfinger.x, e.tfinger.y));
            break;
          default:
            break;
        }
      }
      if (!running) break;
      applyLayout();  // cheap, and catches display changes that send no size event

      const Uint64 now = SDL_GetPerformanceCounter();
      clock.Advance(*bound, static_cast<double>(now - last) / ticksPerSecond, tick);
      last = now;

      present(false);
      ++frames;
      if (quitAfter > 0 && frames >= quitAfter) running = false;
      if (config.afterFrame && config.afterFrame()) {
        bound = currentScene();
        router = std::make_unique<PointerRouter>(*bound);
        clock.Invalidate();
        applyLayout();
      }
      idle = clock.Idle(*bound);

      // Frames past the tick rate would only repeat themselves; rest instead.
      const double spent =
          static_cast<double>(SDL_GetPerformanceCounter() - frameStart) / ticksPerSecond;
      if (spent < kStep - 0.001) SDL_Delay(static_cast<Uint32>((kStep - spent) * 1000.0));
    }
    if (!screenshot.empty()) present(true);
  }
  SDL_DestroyRenderer(renderer);
  SDL_DestroyWindow(window);
  SDL_Quit();
  return exitCode;
}

}  // namespace tp
