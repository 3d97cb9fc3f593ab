// The product-analytics and install-attribution clients of our own, and the outbox they keep.
//
// Nothing is sent anywhere: every event, every user property that changes, every session's
// start and end and the attribution client's start becomes one line of JSON in an outbox,
// in the order sent:
//   {"time":1780315200000,"kind":"event","name":"LevelComplete","properties":{"Level":4}}
// time is wall-clock milliseconds since 1970; kind is "event", "set" (a user property),
// "set_once" (a user property that keeps its first value), "session" (name "start" or
// "end"), "attribution" (name "start") or "dropped" (see below); properties holds integers
// and texts, in the order given. Texts longer than kMaxText bytes are cut.
// The outbox holds at most its limit of lines: past it the oldest quarter goes at once, and
// the first line, {"kind":"dropped",...,"properties":{"count":N}}, counts every line
// dropped so far. The analytics client's user properties live apart from the outbox, so
// that a property set once keeps its first value across runs however long the outbox grows.
//
// Where the texts live is a TextKeep: a file of the data folder on the desktop
// (backends/desktop/FileKeep.h), a localStorage item in the browser
// (backends/web/StorageKeep.h), memory in the runner and the tests (MemoryKeep). A keep that
// fails never stops the game: the lines stay in memory, one log line says what failed, and
// the next write that succeeds writes the whole outbox again. What is kept is read back at
// start: lines cut short or not of the outbox's shape are dropped (the keep's text is set
// aside for a look) and one log line says so, so a line is always whole.
// Dependencies: the engine's scene (for the session watcher), platform/json.h.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "platform/callback.h"
#include "platform/wallclock.h"

namespace tp {

class Scene;

using PropertyValue = std::variant<int64_t, std::string>;
// Text keys to integer or text values, in the order they go out.
using Properties = std::vector<std::pair<std::string, PropertyValue>>;
using LogSink = Callback<void(const std::string& line)>;

// Where a client keeps one text.
class TextKeep {
 public:
  virtual ~TextKeep() = default;
  // How log lines name it ("outbox.jsonl", "localStorage tumbleplink.outbox").
  virtual std::string Name() const = 0;

  struct ReadResult {
    bool exists = false;
    std::string text;     // the whole text, or its last maxBytes
    uint64_t size = 0;    // the whole text's size in bytes
    size_t cutLines = 0;  // the lines ended in the part left out
    std::string error;    // why it could not be read; empty when it was
  };
  virtual ReadResult Read(size_t maxBytes) = 0;
  // Adds text at the end, whole or not at all; on failure error says why.
  virtual bool Append(std::string_view text, std::string& error) = 0;
  // Puts text in place of what is kept, at once.
  virtual bool Replace(std::string_view text, std::string& error) = 0;
  // Keeps a damaged text aside for a look, as well as it can.
  virtual void KeepAside(std::string_view text) = 0;
};

class MemoryKeep final : public TextKeep {
 public:
  std::string Name() const override { return "memory"; }
  ReadResult Read(size_t maxBytes) override;
  bool Append(std::string_view text, std::string& error) override;
  bool Replace(std::string_view text, std::string& error) override;
  void KeepAside(std::string_view text) override { aside = std::string(text); }

  std::optional<std::string> text;  // none: nothing kept yet
  std::string aside;
};

class Outbox {
 public:
  static constexpr size_t kDefaultLimit = 1000;
  static constexpr size_t kMaxText = 1000;
  // A kept line longer than this is no line of ours.
  static constexpr size_t kMaxLineBytes = 16384;
  // What is read back at start, at most: the newest lines of a bigger text.
  static constexpr size_t kMaxReadBytes = 4 << 20;

  // Reads back what keep holds. keep must outlive the outbox.
  Outbox(TextKeep& keep, WallClock clock = {}, LogSink log = {}, size_t limit = kDefaultLimit);

  // Writes one line.
  void Write(std::string_view kind, std::string_view name, const Properties& properties = {});
  // The lines written since the last call (at most the limit), in order.
  std::vector<std::string> TakeWritten();
  // The lines the outbox holds now, oldest first, without the dropped line.
  const std::vector<std::string>& Lines() const { return lines_; }
  uint64_t Dropped() const { return dropped_; }
  // Every write since the last failure reached the keep.
  bool Durable() const { return !dirty_; }
  double Now() const { return clock_ ? clock_() : SystemWallSeconds(); }
  void Log(const std::string& line) const {
    if (log_) log_(line);
  }

  // One line as the outbox writes it.
  static std::string Line(double time, std::string_view kind, std::string_view name,
                          const Properties& properties);
  // A kept line of the outbox's shape (time, kind, name, properties).
  static bool WellFormed(std::string_view line);

 private:
  void ReadBack();
  std::string WholeText(double time) const;
  void Persist(const std::string& line);
  // what follows the keep's name (" cannot be read").
  void Failed(const char* what, const std::string& error);

  TextKeep& keep_;
  WallClock clock_;
  LogSink log_;
  size_t limit_;
  // Vectors, not deques: a thousand lines at most, and the page holds vectors' code.
  std::vector<std::string> lines_;
  std::vector<std::string> written_;
  uint64_t dropped_ = 0;
  bool dirty_ = false;  // the keep missed a write: the next one writes the whole text
  bool told_ = false;   // a failure has been said
};

// The product-analytics client. Before Init, and without a key, it is off: what it is
// given goes nowhere (one debug line says so, once).
class AnalyticsClient {
 public:
  // user keeps the user properties; both must outlive the client.
  AnalyticsClient(Outbox& outbox, TextKeep& user, LogSink log = {});
  ~AnalyticsClient();
  AnalyticsClient(const AnalyticsClient&) = delete;
  AnalyticsClient& operator=(const AnalyticsClient&) = delete;

  // The client of this scene from now on: the scene's shared instance
  // (services.analytics), with a watcher that tells it when the app is left and comes back
  // and when the scene ends (a quit, a reload).
  void Attach(Scene& scene);

  // Its own debug lines: each line it writes, also to the log.
  void EnableDebugLogging(bool on) { debug_ = on; }
  // A session starts when the client starts and when the app comes back, and ends when the
  // app is left or the run ends.
  void TrackSessionEvents(bool on) { trackSessions_ = on; }
  // Starts the client; a key that is not 32 lowercase hexadecimal characters leaves it off.
  void Init(std::string_view apiKey);
  bool Initialized() const { return initialized_; }

  void SetUserProperty(std::string_view name, int64_t value);
  // Takes the value only when the property holds none yet, in this run or an earlier one.
  void SetOnceUserProperty(std::string_view name, std::string_view value);
  void LogEvent(std::string_view name, const Properties& properties);

  // The user properties as the service holds them.
  std::optional<PropertyValue> UserProperty(std::string_view name) const;
  bool InSession() const { return inSession_; }
  double Now() const { return outbox_.Now(); }
  Outbox& outbox() { return outbox_; }

  // From the watcher.
  void ApplicationPaused(bool paused);
  void SceneEnded(const void* watcher);

 private:
  bool On(std::string_view what);
  void Write(std::string_view kind, std::string_view name, const Properties& properties);
  void SaveUser();

  Outbox& outbox_;
  TextKeep& user_;
  LogSink log_;
  std::map<std::string, PropertyValue, std::less<>> userProperties_;
  const void* watcher_ = nullptr;
  Scene* scene_ = nullptr;
  bool debug_ = false;
  bool trackSessions_ = false;
  bool initialized_ = false;
  bool inSession_ = false;
  bool toldOff_ = false;
  bool toldUser_ = false;
};

// The install-attribution client. It looks nothing up, so no conversion data ever reaches
// the callback object; it records that it started and for which object.
class AttributionClient {
 public:
  explicit AttributionClient(Outbox& outbox, LogSink log = {});

  void SetDevKey(std::string_view devKey);
  // Starts with the key given to SetDevKey; a key that is not 22 letters and digits, or
  // not the one set, leaves it off.
  void InitSDK(std::string_view devKey, std::string_view callbackObject);
  bool Started() const { return started_; }

 private:
  Outbox& outbox_;
  LogSink log_;
  std::string devKey_;
  bool started_ = false;
};

}  // namespace tp
