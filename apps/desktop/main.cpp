// The desktop game `tumbleplink`: the game's one scene run in an SDL2 window.
//
// Options: --frames N (quit after N frames), --screenshot PATH (a PNG of the last frame at
// exit), --size WxH (window size in points, default 540x960), --seed N (a fixed game seed,
// for tests; by default the seed comes from the clock).
// Preferences live in memory for now, so progress is lost when the window closes.
// Dependencies: the SDL backend (backends/sdl) and the game (scene/GameScene.h).
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "backends/sdl/SdlApp.h"
#include "platform/prefs.h"
#include "scene/GameScene.h"

namespace {

int Usage(const char* self) {
  std::fprintf(stderr, "usage: %s [--frames N] [--screenshot PATH] [--size WxH] [--seed N]\n",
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
    } else {
      return Usage(argv[0]);
    }
    ++i;
  }

  tp::MemoryPreferenceStore prefs;
  tp::Game game(prefs, seed);
  config.onReady = [&] { game.Start(); };
  return tp::RunSdlApp(
      config, game.scene(), [&](float dt) { game.Tick(dt); },
      [&](tp::DrawList& list) { game.Draw(list); });
}
