// The game's sounds: making every clip (the twelve effects and the 36 s music loop) from
// nothing, as the desktop game does at start-up, and the music alone.
// With TP_SOUND_DUMP=DIR set, the first benchmark first writes each clip as raw 16-bit mono
// 44.1 kHz samples to DIR/<name>.raw, to listen to and to measure with sox.
// With SDL (the desktop build), the desktop's mixing of the effects and the music, too.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "scene/Sounds.h"

#if TP_HAVE_SDL
#include <SDL.h>
#include <SDL_mixer.h>
#include <dlfcn.h>

#include <algorithm>
#include <vector>

#include "backends/sdl/SdlAudio.h"
#endif

namespace {

void DumpClips(const char* dir) {
  for (const tp::AudioClipPtr& c : tp::SharedGameSounds().All()) {
    const std::string path = std::string(dir) + "/" + c->name() + ".raw";
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
      const auto s = c->Samples();
      std::fwrite(s.data(), sizeof(s[0]), s.size(), f);
      std::fclose(f);
    }
  }
}

void BM_SynthesizeAllClips(benchmark::State& state) {
  static const bool dumped = [] {
    if (const char* dir = std::getenv("TP_SOUND_DUMP")) DumpClips(dir);
    return true;
  }();
  benchmark::DoNotOptimize(dumped);
  size_t samples = 0;
  for (auto _ : state) {
    const tp::GameSounds sounds = tp::MakeGameSounds();
    samples = 0;
    for (const tp::AudioClipPtr& c : sounds.All()) samples += c->Samples().size();
    benchmark::DoNotOptimize(samples);
  }
  state.counters["samples"] = static_cast<double>(samples);
  state.counters["seconds_of_audio"] = static_cast<double>(samples) / 44100.0;
}
BENCHMARK(BM_SynthesizeAllClips)->Unit(benchmark::kMillisecond);

void BM_SynthesizeMusic(benchmark::State& state) {
  for (auto _ : state) {
    const tp::GameSounds sounds = tp::MakeGameSounds();
    benchmark::DoNotOptimize(sounds.music->Samples().data());
  }
}
BENCHMARK(BM_SynthesizeMusic)->Unit(benchmark::kMillisecond);

}  // namespace

#if TP_HAVE_SDL
// Mixing on the desktop: SDL2_mixer mixes the game's effects and its music in its device
// callback, and that callback is the code measured. The desktop's mixer (SdlAudio, as the
// game sets it up: 44.1 kHz 16-bit stereo, the music looping on its channel at 0.6, the
// effects as one-shots at 0.7) opens SDL's dummy audio driver, whose thread is then paused,
// and the benchmark calls the mixer's callback itself with six effects sounding over the
// music. The callback is not public: it is taken from the mixer's own SDL_OpenAudioDevice
// call, which this file stands in for and passes on to SDL's.

namespace {
SDL_AudioCallback mixerCallback = nullptr;
void* mixerUserdata = nullptr;
SDL_AudioDeviceID mixerDevice = 0;
}  // namespace

extern "C" SDL_AudioDeviceID SDL_OpenAudioDevice(const char* device, int iscapture,
                                                 const SDL_AudioSpec* desired,
                                                 SDL_AudioSpec* obtained, int allowed_changes) {
  using Open = SDL_AudioDeviceID (*)(const char*, int, const SDL_AudioSpec*, SDL_AudioSpec*, int);
  static const auto real = reinterpret_cast<Open>(dlsym(RTLD_NEXT, "SDL_OpenAudioDevice"));
  const SDL_AudioDeviceID id = real(device, iscapture, desired, obtained, allowed_changes);
  if (id != 0 && desired && !iscapture) {
    mixerCallback = desired->callback;
    mixerUserdata = desired->userdata;
    mixerDevice = id;
  }
  return id;
}

namespace {

// The six effects that ring longest, so that the six overlap for as long as possible.
std::vector<tp::AudioClipPtr> LongestEffects(const tp::GameSounds& sounds) {
  std::vector<tp::AudioClipPtr> effects = sounds.All();
  effects.pop_back();  // the music
  std::sort(effects.begin(), effects.end(),
            [](const auto& a, const auto& b) { return a->Samples().size() > b->Samples().size(); });
  effects.resize(6);
  return effects;
}

// Arg: the frames of one callback (441: 10 ms; 1024: the desktop's device buffer). The
// per_10ms counter is the CPU time of 10 ms of output either way; voices, the channels
// sounding on average (7: the six effects and the music).
void BM_MixSixEffectsAndMusic(benchmark::State& state) {
  const int frames = static_cast<int>(state.range(0));
  SDL_setenv("SDL_AUDIODRIVER", "dummy", 1);
  mixerCallback = nullptr;
  const tp::GameSounds& sounds = tp::SharedGameSounds();
  const std::vector<tp::AudioClipPtr> effects = LongestEffects(sounds);
  tp::SdlAudio audio;
  if (!audio.Open() || !mixerCallback) {
    state.SkipWithError("the mixer did not open SDL's dummy driver");
    return;
  }
  SDL_PauseAudioDevice(mixerDevice, 1);  // from here only this thread mixes
  for (const tp::AudioClipPtr& c : sounds.All()) audio.Load(*c);
  audio.PlayMusic(*sounds.music, true, 0.6f);
  const auto playEffects = [&] {
    Mix_HaltGroup(1);  // SdlAudio's effect channels
    for (const tp::AudioClipPtr& c : effects) audio.PlayOneShot(*c, 0.7f);
  };
  playEffects();
  std::vector<Uint8> out(static_cast<size_t>(frames) * 4);
  double voices = 0;
  for (auto _ : state) {
    // Once the shortest of the six has ended, the six start again.
    int sounding = Mix_Playing(-1);
    if (sounding < 7) {
      state.PauseTiming();
      playEffects();
      sounding = Mix_Playing(-1);
      state.ResumeTiming();
    }
    voices += sounding;
    mixerCallback(mixerUserdata, out.data(), static_cast<int>(out.size()));
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  int peak = 0;
  for (size_t i = 0; i + 1 < out.size(); i += 2)
    peak = std::max(peak, std::abs(out[i] | (static_cast<int8_t>(out[i + 1]) * 256)));
  if (peak == 0) state.SkipWithError("the mix was silent");
  state.counters["per_10ms"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * frames / 441.0,
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["voices"] = voices / static_cast<double>(state.iterations());
}
BENCHMARK(BM_MixSixEffectsAndMusic)->Arg(441)->Arg(1024)->Unit(benchmark::kMicrosecond);

}  // namespace
#endif  // TP_HAVE_SDL
