#include "backends/web/WebAudio.h"

#include <emscripten.h>

extern "C" {
int tp_audio_running();
int tp_audio_load(uint32_t id, const int16_t* samples, int count, int rate);
void tp_audio_play(uint32_t id, float volume);
void tp_audio_music(uint32_t id, int loop, float volume);
void tp_audio_stop_music();
int tp_audio_music_on();
void tp_vibrate(int on, int off, int again);
}

namespace tp {

namespace {
uint32_t IdOf(const AudioClip& clip) {
  return static_cast<uint32_t>(clip.serial());
}
}  // namespace

WebAudio::Known& WebAudio::Find(const AudioClip& clip) {
  for (Known& k : known_)
    if (k.clip == &clip) return k;
  known_.push_back({&clip, false});
  Known& k = known_.back();
  if (running_) Send(k);
  return k;
}

void WebAudio::Send(Known& k) {
  const auto s = k.clip->Samples();
  k.sent = true;
  tp_audio_load(IdOf(*k.clip), s.data(), static_cast<int>(s.size()), k.clip->sampleRate());
}

void WebAudio::Pump() {
  if (running_) return;
  running_ = tp_audio_running() != 0;
  if (running_)
    for (Known& k : known_)
      if (!k.sent) Send(k);
}

bool WebAudio::MakeAhead(double ms) {
  const double until = emscripten_get_now() + ms;
  for (Known& k : known_) {
    // Made, it goes to the page's buffers at once: the context exists from the first frame
    // (suspended until the first touch), and a buffer needs no sound to be made.
    while (!k.sent) {
      if (k.clip->MakeStep()) Send(k);
      if (emscripten_get_now() >= until) return true;
    }
  }
  return false;
}

int WebAudio::ToMake() const {
  int n = 0;
  for (const Known& k : known_) n += k.clip->Made() ? 0 : 1;
  return n;
}

void WebAudio::Load(const AudioClip& clip) {
  Find(clip);
}

void WebAudio::PlayOneShot(const AudioClip& clip, float volume) {
  if (Find(clip).sent) tp_audio_play(IdOf(clip), volume);
}

void WebAudio::PlayMusic(const AudioClip& clip, bool loop, float volume) {
  Find(clip);
  tp_audio_music(IdOf(clip), loop ? 1 : 0, volume);
}

void WebAudio::StopMusic() {
  tp_audio_stop_music();
}

bool WebAudio::MusicPlaying() const {
  return tp_audio_music_on() != 0;
}

void WebHaptics::Feel(HapticPreset preset) {
  // Short patterns in the manner of a phone's haptic presets: a tick, a double tap, a
  // triple for failure, and impacts that grow with their weight.
  switch (preset) {
    case HapticPreset::Selection:
      return tp_vibrate(8, 0, 0);
    case HapticPreset::Success:
      return tp_vibrate(12, 60, 18);
    case HapticPreset::Warning:
      return tp_vibrate(20, 80, 20);
    case HapticPreset::Failure:
      return tp_vibrate(30, 60, 40);
    case HapticPreset::LightImpact:
      return tp_vibrate(10, 0, 0);
    case HapticPreset::MediumImpact:
      return tp_vibrate(18, 0, 0);
    case HapticPreset::HeavyImpact:
      return tp_vibrate(30, 0, 0);
  }
}

void WebHaptics::Buzz() {
  // A little longer than a frame, so that a buzz asked for every frame never lapses.
  tp_vibrate(40, 0, 0);
}

}  // namespace tp
