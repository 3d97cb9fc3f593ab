// Audio in the engine: clips of PCM samples made by code, the audio source component that
// plays them, and the narrow interface of a backend's mixer.
//
// A clip is mono, 16-bit, at its own rate (the game's are 44.1 kHz). Its samples are made
// on first use, at most once per clip, so a game that has no mixer (tests, the runner)
// never pays for synthesis; a mixer loads every clip at start-up. A long clip (the music)
// may be made in steps, which a single-threaded backend spreads over frames (MakeStep).
// An AudioSource plays one-shots that overlap whatever sounds already, and its own clip
// (the music) on the mixer's one music voice, looped or not. With no mixer in the scene's
// services every call does nothing.
// Dependencies: the engine's scene.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <vector>

#include "platform/callback.h"
#include "platform/scene.h"
#include "platform/shared.h"

namespace tp {

class AudioClip {
 public:
  using Maker = Callback<std::vector<int16_t>()>;
  AudioClip(std::string name, int sampleRate, Maker make);
  // A maker that works in steps: each call does one more and returns true once `out` holds
  // the whole clip.
  using StepMaker = Callback<bool(std::vector<int16_t>& out)>;
  static Shared<AudioClip> Stepwise(std::string name, int sampleRate, StepMaker step);
  // A clip of samples already made.
  AudioClip(std::string name, int sampleRate, std::vector<int16_t> samples);
  AudioClip(const AudioClip&) = delete;
  AudioClip& operator=(const AudioClip&) = delete;

  const std::string& name() const { return name_; }
  int sampleRate() const { return sampleRate_; }
  // Unique in the process: what a mixer keys its loaded copies by.
  uint64_t serial() const { return serial_; }
  // The samples, made on the first call (safe from any thread).
  std::span<const int16_t> Samples() const;
  bool Made() const { return made_; }
  // One more step of the making (a clip made in one go: all of it); true once it is made.
  // For a single-threaded caller (the page), before any other thread asks for Samples.
  bool MakeStep() const;
  double Seconds() const {
    return static_cast<double>(Samples().size()) / static_cast<double>(sampleRate_);
  }

 private:
  std::string name_;
  int sampleRate_;
  uint64_t serial_;
  Maker make_;
  mutable StepMaker step_;
  mutable std::once_flag once_;
  mutable std::vector<int16_t> samples_;
  mutable bool made_ = false;
};
using AudioClipPtr = Shared<const AudioClip>;

// What a backend's mixer does. Volumes are 0..1. Calls come from the main thread.
class AudioDevice {
 public:
  virtual ~AudioDevice() = default;
  // Makes the clip ready to play (a copy in the mixer's own format); again does nothing.
  virtual void Load(const AudioClip& clip) = 0;
  // Plays the clip once beside everything sounding already (loads it first if needed).
  virtual void PlayOneShot(const AudioClip& clip, float volume) = 0;
  // The music voice: starts the clip from its beginning, replacing what it played.
  virtual void PlayMusic(const AudioClip& clip, bool loop, float volume) = 0;
  // Silences the music voice at once.
  virtual void StopMusic() = 0;
  virtual bool MusicPlaying() const = 0;
};

// A mixer that only remembers what it was asked (the tests' and the runner's): every
// request in order, and the music voice's state.
class RecordingAudio : public AudioDevice {
 public:
  struct Request {
    enum class Kind : uint8_t { OneShot, Music, StopMusic } kind;
    std::string clip;  // empty for StopMusic
    float volume = 0;
    bool loop = false;
  };
  void Load(const AudioClip& clip) override;
  void PlayOneShot(const AudioClip& clip, float volume) override;
  void PlayMusic(const AudioClip& clip, bool loop, float volume) override;
  void StopMusic() override;
  bool MusicPlaying() const override { return !music_.empty(); }

  // The clip on the music voice, empty when none plays.
  const std::string& Music() const { return music_; }
  const std::vector<Request>& Requests() const { return requests_; }
  // The one-shots' clip names since the last call, in order.
  std::vector<std::string> TakeOneShots();
  size_t LoadedCount() const { return loaded_.size(); }
  // A bound keeps a long session from growing the record without end.
  size_t limit = 10000;

 private:
  void Add(Request r);
  std::vector<Request> requests_;
  std::vector<uint64_t> loaded_;
  std::string music_;
  size_t firstUntaken_ = 0;
};

class AudioSource : public ComponentOf<AudioSource> {
 public:
  AudioClipPtr clip;  // the source's own clip, which Play starts
  bool loop = false;
  float volume = 1;

  // Plays the clip once at volume * volumeScale; effects already sounding go on.
  void PlayOneShot(const AudioClipPtr& oneShot, float volumeScale = 1.f);
  // Starts the own clip from its beginning.
  void Play();
  void Stop();
  bool isPlaying() const;

 private:
  bool playing_ = false;
};

}  // namespace tp
