// Haptics in the engine: the preset pulses of a phone's haptic engine, one global switch,
// and the device's plain short vibration.
//
// A backend derives from Haptics and says how a pulse and a buzz are felt; the switch is
// kept here, so that every backend drops pulses alike while it is off. The plain vibration
// is not gated by the switch: it is the device's vibrator, not the haptic engine.
// Dependencies: the standard library only.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

namespace tp {

enum class HapticPreset : uint8_t {
  Selection,
  Success,
  Warning,
  Failure,
  LightImpact,
  MediumImpact,
  HeavyImpact,
};
inline constexpr int kHapticPresetCount = 7;
std::string_view HapticPresetName(HapticPreset preset);

class Haptics {
 public:
  virtual ~Haptics() = default;
  // One pulse of the preset; true when it went to the device (the switch was on).
  bool Pulse(HapticPreset preset);
  // The haptic engine's global switch, on at first.
  void SetHapticsActive(bool on) { active_ = on; }
  bool HapticsActive() const { return active_; }
  // The device's plain vibration, one short buzz.
  void Vibrate() { Buzz(); }

 protected:
  virtual void Feel(HapticPreset preset) = 0;
  virtual void Buzz() = 0;

 private:
  bool active_ = true;
};

// Haptics that only count what would be felt: the desktop's (which has no haptic engine,
// and asks for no rumble in its place), the tests' and the runner's.
class RecordingHaptics : public Haptics {
 public:
  int Felt(HapticPreset preset) const { return felt_[static_cast<size_t>(preset)]; }
  int FeltTotal() const;
  // Plain buzzes asked for.
  int Buzzes() const { return buzzes_; }
  // The pulses felt since the last call, in order.
  std::vector<HapticPreset> TakePulses();

 protected:
  void Feel(HapticPreset preset) override;
  void Buzz() override { ++buzzes_; }

 private:
  std::array<int, kHapticPresetCount> felt_{};
  std::vector<HapticPreset> recent_;
  int buzzes_ = 0;
};

}  // namespace tp
