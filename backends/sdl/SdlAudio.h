// The desktop's mixer: SDL2_mixer at 44.1 kHz, 16-bit stereo. Effects are one-shots on
// sixteen channels, so that they overlap; when all sixteen sound, the oldest gives way. The
// music is a looping clip on a channel of its own, which loops without a gap.
// Clips are converted once, on Load, from the game's mono samples to the device's format.
// No audio device (none present, none that opens, SDL_AUDIODRIVER naming none) makes a
// silent game and one log line; every call then does nothing.
// Lacks: no streaming (clips are held whole), no resampling of clips at other rates than the
// device's (they are skipped with a log line).
// Dependencies: SDL2, SDL2_mixer, the engine's audio interface.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/audio.h"

struct Mix_Chunk;

namespace tp {

class SdlAudio : public AudioDevice {
 public:
  using LogSink = std::function<void(const std::string& line)>;
  static constexpr int kRate = 44100;
  static constexpr int kEffectChannels = 16;

  explicit SdlAudio(LogSink log = {});
  ~SdlAudio() override;
  SdlAudio(const SdlAudio&) = delete;
  SdlAudio& operator=(const SdlAudio&) = delete;

  // Whether a device opened; false means a silent game.
  bool Open() const { return open_; }

  void Load(const AudioClip& clip) override;
  void PlayOneShot(const AudioClip& clip, float volume) override;
  void PlayMusic(const AudioClip& clip, bool loop, float volume) override;
  void StopMusic() override;
  bool MusicPlaying() const override;

 private:
  struct Loaded {
    std::vector<int16_t> frames;  // interleaved stereo
    Mix_Chunk* chunk = nullptr;
  };
  Mix_Chunk* ChunkOf(const AudioClip& clip);
  void Log(const std::string& line) const;

  LogSink log_;
  bool open_ = false;
  bool initedSubsystem_ = false;
  std::unordered_map<uint64_t, std::unique_ptr<Loaded>> loaded_;
};

}  // namespace tp
