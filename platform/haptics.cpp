/*
 * Passes pulses on to the backend's Feel only while the switch is on, and names presets as text.
 * The recording backend turns each pulse into a count and an entry in a list.
 */
#include "platform/haptics.h"

namespace tp {

std::string_view HapticPresetName(HapticPreset preset) {
  switch (preset) {
    case HapticPreset::Selection:
      return "Selection";
    case HapticPreset::Success:
      return "Success";
    case HapticPreset::Warning:
      return "Warning";
    case HapticPreset::Failure:
      return "Failure";
    case HapticPreset::LightImpact:
      return "LightImpact";
    case HapticPreset::MediumImpact:
      return "MediumImpact";
    case HapticPreset::HeavyImpact:
      return "HeavyImpact";
  }
  return "?";
}

bool Haptics::Pulse(HapticPreset preset) {
  if (!active_) return false;
  Feel(preset);
  return true;
}

int RecordingHaptics::FeltTotal() const {
  int n = 0;
  for (int f : felt_) n += f;
  return n;
}

void RecordingHaptics::Feel(HapticPreset preset) {
  // The preset's value is the index; these counts keep the pulses that the trimming below drops
  // from recent_.
  ++felt_[static_cast<size_t>(preset)];
  // A bound: a long desktop session keeps only the latest.
  if (recent_.size() >= 4096) recent_.erase(recent_.begin(), recent_.begin() + 2048);
  recent_.push_back(preset);
}

std::vector<HapticPreset> RecordingHaptics::TakePulses() {
  std::vector<HapticPreset> out;
  // The swap leaves recent_ empty, so no pulse is handed out twice.
  out.swap(recent_);
  return out;
}

}  // namespace tp
