/*
 * Makes the samples of clips on demand, records playback requests in place of a real mixer, and
 * passes a scene object's sounds to the scene's mixer. A clip is filled by one maker, by repeated
 * steps or from ready samples, and all three end in the same once-flag, so the making is finished
 * once. Sources reach the mixer through the scene's services at each call and work without one.
 */
#include "platform/audio.h"

#include <atomic>

namespace tp {

namespace {
// Atomic, so clips built on different threads still get different serials.
std::atomic<uint64_t> nextSerial{1};
}

AudioClip::AudioClip(std::string name, int sampleRate, Maker make)
    : name_(std::move(name)),
      sampleRate_(sampleRate),
      serial_(nextSerial++),
      make_(std::move(make)) {}

AudioClip::AudioClip(std::string name, int sampleRate, std::vector<int16_t> samples)
    : name_(std::move(name)), sampleRate_(sampleRate), serial_(nextSerial++) {
  // Uses up the once-flag, so a later Samples call finds the work done and leaves these samples
  // alone.
  std::call_once(once_, [&] {
    samples_ = std::move(samples);
    made_ = true;
  });
}

Shared<AudioClip> AudioClip::Stepwise(std::string name, int sampleRate, StepMaker step) {
  auto clip = MakeShared<AudioClip>(std::move(name), sampleRate, Maker{});
  clip->step_ = std::move(step);
  return clip;
}

std::span<const int16_t> AudioClip::Samples() const {
  std::call_once(once_, [this] {
    if (make_) samples_ = make_();
    // Goes on from whatever MakeStep has already put into samples_.
    if (step_)
      while (!step_(samples_)) {
      }
    step_ = nullptr;
    made_ = true;
  });
  return samples_;
}

bool AudioClip::MakeStep() const {
  if (made_) return true;
  if (!step_) {
    Samples();
    return true;
  }
  if (step_(samples_)) {
    // Cleared before Samples runs, or its loop would call the finished maker again.
    step_ = nullptr;
    Samples();  // marks it made, under the same once as every other path
  }
  return made_;
}

void RecordingAudio::Add(Request r) {
  if (requests_.size() >= limit) {
    const size_t drop = limit / 2;
    requests_.erase(requests_.begin(), requests_.begin() + static_cast<long>(drop));
    // The index moves with the erased front: with 5000 dropped, 7000 becomes 2000, while 3000
    // becomes 0 and the untaken requests among those dropped are lost to TakeOneShots.
    firstUntaken_ = firstUntaken_ > drop ? firstUntaken_ - drop : 0;
  }
  requests_.push_back(std::move(r));
}

void RecordingAudio::Load(const AudioClip& clip) {
  for (uint64_t s : loaded_)
    if (s == clip.serial()) return;
  loaded_.push_back(clip.serial());
}

void RecordingAudio::PlayOneShot(const AudioClip& clip, float volume) {
  Load(clip);
  Add({Request::Kind::OneShot, clip.name(), volume, false});
}

void RecordingAudio::PlayMusic(const AudioClip& clip, bool loop, float volume) {
  Load(clip);
  music_ = clip.name();
  Add({Request::Kind::Music, clip.name(), volume, loop});
}

void RecordingAudio::StopMusic() {
  music_.clear();
  Add({Request::Kind::StopMusic, {}, 0, false});
}

std::vector<std::string> RecordingAudio::TakeOneShots() {
  std::vector<std::string> out;
  for (size_t i = firstUntaken_; i < requests_.size(); ++i)
    if (requests_[i].kind == Request::Kind::OneShot) out.push_back(requests_[i].clip);
  firstUntaken_ = requests_.size();
  return out;
}

void AudioSource::PlayOneShot(const AudioClipPtr& oneShot, float volumeScale) {
  AudioDevice* audio = scene().services.audio;
  if (!oneShot) {
    if (scene().services.log)
      scene().services.log("audio: " + gameObject().name() + " was asked to play no clip");
    return;
  }
  if (audio) audio->PlayOneShot(*oneShot, volume * volumeScale);
}

void AudioSource::Play() {
  // Set even without a mixer, so isPlaying then answers true until Stop.
  playing_ = clip != nullptr;
  if (AudioDevice* audio = scene().services.audio; audio && clip)
    audio->PlayMusic(*clip, loop, volume);
}

void AudioSource::Stop() {
  const bool was = playing_;
  playing_ = false;
  // The music voice is shared, so a source that was not playing must not silence it.
  if (AudioDevice* audio = scene().services.audio; audio && was) audio->StopMusic();
}

bool AudioSource::isPlaying() const {
  if (!playing_) return false;
  const AudioDevice* audio = scene().services.audio;
  // Only a clip played once through a mixer can end by itself, so only then is the mixer asked.
  return !audio || loop || audio->MusicPlaying();
}

}  // namespace tp
