// The browser's mixer and haptics: Web Audio from the same samples as the desktop's, and
// navigator.vibrate (backends/web/audio.js).
//
// Browsers sound only after a gesture: the clips are made and handed to the page's buffers
// ahead, a few milliseconds between frames (MakeAhead), and the music the game asked for
// starts at the first touch (Pump, once a frame, hands over any clip still missing then).
// Effects asked for before that touch are not heard.
// Each haptic preset is one short vibration pattern; the plain buzz is a short pulse, so that
// asking for it every frame makes one continuous buzz.
// Lacks: no haptic engine of its own (navigator.vibrate is all a page has); iOS has neither.
// Clips are kept by address and must outlive the device (the game's set lives as long as
// the process).
#pragma once

#include <cstdint>
#include <vector>

#include "platform/audio.h"
#include "platform/haptics.h"

namespace tp {

class WebAudio : public AudioDevice {
 public:
  void Load(const AudioClip& clip) override;
  void PlayOneShot(const AudioClip& clip, float volume) override;
  void PlayMusic(const AudioClip& clip, bool loop, float volume) override;
  void StopMusic() override;
  bool MusicPlaying() const override;
  // Once a frame: hands the clips over once the page may sound.
  void Pump();
  // Makes the samples of the clips the game has loaded, in steps, and hands each made one to
  // the page's buffers, until `ms` have passed (always at least one step); true while some
  // are left. Run between frames from the start, so that the first touch, which lets the
  // page sound, finds them ready: all at that touch took a sixth of a second, in the middle
  // of the player's first shot.
  bool MakeAhead(double ms);
  // The clips loaded so far, and those of them whose samples are not made yet.
  int Loaded() const { return static_cast<int>(known_.size()); }
  int ToMake() const;

 private:
  struct Known {
    const AudioClip* clip;
    bool sent;
  };
  // The clip's entry, added if new; sent to the page at once when it may sound.
  Known& Find(const AudioClip& clip);
  void Send(Known& k);
  std::vector<Known> known_;
  bool running_ = false;
};

class WebHaptics : public Haptics {
 protected:
  void Feel(HapticPreset preset) override;
  void Buzz() override;
};

}  // namespace tp
