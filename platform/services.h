// Narrow interfaces through which the game reaches what lies outside the scene: the
// preference store and the log of outside calls. A backend supplies each; a missing one
// makes the calls that need it do nothing.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/callback.h"
#include "platform/wallclock.h"

namespace tp {

class PreferenceStore;
class SavePoint;
class AdClient;
class AppConfig;
class AudioDevice;
class Haptics;
class NotifyScheduler;
class AnalyticsClient;
class AttributionClient;
class ShareSheet;
class Clipboard;
class ScoreClient;
class TextInput;

// Every call the game makes to the outside world (sounds, haptics, scores, ...), as short
// strings such as "sound:KickPlay". The headless runner prints them; tests read them.
class CallLog {
 public:
  void Record(std::string call);
  // Everything recorded since the last Take, in order.
  std::vector<std::string> Take();
  const std::vector<std::string>& Pending() const { return calls_; }
  // A bound keeps a long desktop session from growing the log without end.
  size_t limit = 100000;

 private:
  std::vector<std::string> calls_;
};

struct Services {
  PreferenceStore* prefs = nullptr;
  // The save point in front of prefs (platform/prefs.h), where the game holds what a player
  // action writes until the action has played out; none: every write goes through at once.
  SavePoint* savePoint = nullptr;
  CallLog* calls = nullptr;
  // Opens an address with what the platform has for it (the store's app, a browser); false
  // when nothing handles it. A backend opens it directly, never through a shell.
  Callback<bool(const std::string& address)> openUrl;
  // Debug lines of the game's services (standard error on the desktop, the console in the
  // browser); none when empty. Never a key or a secret.
  Callback<void(const std::string& line)> log;
  // The ad-mediation client (platform/ads.h); none: no video shows, the game plays on.
  AdClient* ads = nullptr;
  // The configuration values (platform/config.h); none: every client needing one stays off.
  const AppConfig* config = nullptr;
  // The mixer (platform/audio.h); none: the game is silent.
  AudioDevice* audio = nullptr;
  // The haptic engine and the vibrator (platform/haptics.h); none: nothing is felt.
  Haptics* haptics = nullptr;
  // The share sheet with the cache folder and the frame capture (platform/share.h); none:
  // the share button does nothing.
  ShareSheet* share = nullptr;
  // The local-notification scheduler (platform/notify.h); none: no reminder is kept.
  NotifyScheduler* notify = nullptr;
  // The product-analytics and install-attribution clients (platform/analytics.h); none:
  // nothing is measured.
  AnalyticsClient* analytics = nullptr;
  AttributionClient* attribution = nullptr;
  // The player's wall clock, seconds since 1970 (platform/wallclock.h): what day it is for
  // the daily round. The desktop and the page give the system's, the runner its own; none:
  // the system's.
  WallClock clock;
  // The clipboard (platform/clipboard.h); none: nothing can be copied.
  Clipboard* clipboard = nullptr;
  // The daily board's server (platform/score.h); none: no round is sent and no board shown.
  ScoreClient* scores = nullptr;
  // The keyboard's text for a field the game shows (platform/textinput.h); none: a field
  // keeps the text it was opened with, which its button confirms.
  TextInput* textInput = nullptr;
  // The address a replay link starts from where no share link is configured (the page's
  // own address); none: the share link alone.
  std::string linkBase;
  // What the player calls the back key where the game runs, as the pause panel names it
  // ("Press Esc to play on"): "Esc" on the desktop, "back" in a phone's browser; none: "back".
  std::string backKeyName;
};

}  // namespace tp
