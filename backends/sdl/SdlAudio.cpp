#include "backends/sdl/SdlAudio.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>

namespace tp {

namespace {
constexpr int kMusicChannel = 0;  // reserved: one-shots never land on it
constexpr int kEffectGroup = 1;

int MixVolume(float volume) {
  return static_cast<int>(std::lround(std::clamp(volume, 0.f, 1.f) * MIX_MAX_VOLUME));
}
}  // namespace

SdlAudio::SdlAudio(LogSink log) : log_(std::move(log)) {
  if (!SDL_WasInit(SDL_INIT_AUDIO)) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
      Log(std::string("audio: no audio device (") + SDL_GetError() + "); playing silent");
      return;
    }
    initedSubsystem_ = true;
  }
  // No format changes allowed: SDL converts for the device, so chunks are in this format.
  if (Mix_OpenAudioDevice(kRate, AUDIO_S16SYS, 2, 1024, nullptr, 0) != 0) {
    Log(std::string("audio: the audio device did not open (") + Mix_GetError() +
        "); playing silent");
    return;
  }
  open_ = true;
  Mix_AllocateChannels(1 + kEffectChannels);
  Mix_ReserveChannels(1);
  Mix_GroupChannels(1, kEffectChannels, kEffectGroup);
}

SdlAudio::~SdlAudio() {
  if (open_) {
    // The app may have shut SDL down already; the mixer's device then went with it.
    if (SDL_WasInit(SDL_INIT_AUDIO)) Mix_HaltChannel(-1);
    Mix_CloseAudio();
  }
  // Chunks point into our own frames (loaded with Mix_QuickLoad_RAW); free them after the
  // device has stopped reading.
  for (auto& [serial, l] : loaded_) Mix_FreeChunk(l->chunk);
  if (initedSubsystem_ && SDL_WasInit(SDL_INIT_AUDIO)) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void SdlAudio::Log(const std::string& line) const {
  if (log_) log_(line);
}

Mix_Chunk* SdlAudio::ChunkOf(const AudioClip& clip) {
  if (!open_) return nullptr;
  if (auto it = loaded_.find(clip.serial()); it != loaded_.end()) return it->second->chunk;
  auto l = std::make_unique<Loaded>();
  if (clip.sampleRate() != kRate) {
    Log("audio: clip " + clip.name() + " is not at 44.1 kHz; left silent");
  } else {
    const auto mono = clip.Samples();
    l->frames.resize(mono.size() * 2);
    for (size_t i = 0; i < mono.size(); ++i) l->frames[2 * i] = l->frames[2 * i + 1] = mono[i];
    if (!l->frames.empty())
      l->chunk = Mix_QuickLoad_RAW(reinterpret_cast<Uint8*>(l->frames.data()),
                                   static_cast<Uint32>(l->frames.size() * sizeof(int16_t)));
  }
  Mix_Chunk* chunk = l->chunk;
  loaded_.emplace(clip.serial(), std::move(l));
  return chunk;
}

void SdlAudio::Load(const AudioClip& clip) {
  ChunkOf(clip);
}

void SdlAudio::PlayOneShot(const AudioClip& clip, float volume) {
  Mix_Chunk* chunk = ChunkOf(clip);
  if (!chunk) return;
  int channel = Mix_GroupAvailable(kEffectGroup);
  if (channel < 0) {
    channel = Mix_GroupOldest(kEffectGroup);
    if (channel < 0) return;
    Mix_HaltChannel(channel);
  }
  // The volume is set before the chunk starts, so the mixer never plays it at another.
  Mix_Volume(channel, MixVolume(volume));
  Mix_PlayChannel(channel, chunk, 0);
}

void SdlAudio::PlayMusic(const AudioClip& clip, bool loop, float volume) {
  Mix_Chunk* chunk = ChunkOf(clip);
  if (!chunk) return;
  Mix_HaltChannel(kMusicChannel);
  Mix_Volume(kMusicChannel, MixVolume(volume));
  Mix_PlayChannel(kMusicChannel, chunk, loop ? -1 : 0);
}

void SdlAudio::StopMusic() {
  if (open_) Mix_HaltChannel(kMusicChannel);
}

bool SdlAudio::MusicPlaying() const {
  return open_ && Mix_Playing(kMusicChannel) != 0;
}

}  // namespace tp
