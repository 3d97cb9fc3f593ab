// The game's sounds: making every clip (the twelve effects and the 36 s music loop) from
// nothing, as the desktop game does at start-up, and the music alone.
// With TP_SOUND_DUMP=DIR set, the first benchmark first writes each clip as raw 16-bit mono
// 44.1 kHz samples to DIR/<name>.raw, to listen to and to measure with sox.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "scene/Sounds.h"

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
