// The analytics and attribution clients and their outbox; see analytics.h.
#include "platform/analytics.h"

#include <cmath>
#include <cstdlib>
#include <limits>

#include "platform/config.h"
#include "platform/json.h"
#include "platform/scene.h"

namespace tp {

namespace {

// Cuts a text to at most n bytes, never inside a character.
std::string_view Cut(std::string_view s, size_t n) {
  if (s.size() <= n) return s;
  // s[end] is the first byte left out. In UTF-8 a byte of the form 10xxxxxx continues a character,
  // so the cut steps back to that character's lead byte. With n = 1000 and a two-byte character at
  // bytes 999 and 1000, end goes from 1000 to 999 and the whole character is left out.
  size_t end = n;
  while (end > 0 && (static_cast<unsigned char>(s[end]) & 0xc0) == 0x80) --end;
  return s.substr(0, end);
}

// Tells the client when the app is left and comes back, and when its scene ends.
class AnalyticsSessionWatcher : public Component {
 public:
  AnalyticsClient* client = nullptr;
  ~AnalyticsSessionWatcher() override {
    if (client) client->SceneEnded(this);
  }
  void OnApplicationPause(bool paused) override {
    if (client) client->ApplicationPaused(paused);
  }
  // It waits for the app's lifecycle only, never for a frame.
  double SecondsUntilChange() const override { return std::numeric_limits<double>::infinity(); }
};

}  // namespace

// --- MemoryKeep

TextKeep::ReadResult MemoryKeep::Read(size_t maxBytes) {
  ReadResult r;
  if (!text) return r;
  r.exists = true;
  r.size = text->size();
  // Only the tail is returned. A line that straddles the cut is not in cutLines, because its end
  // lies in the part kept; Outbox::ReadBack adds it.
  const size_t from = text->size() > maxBytes ? text->size() - maxBytes : 0;
  for (size_t i = 0; i < from; ++i) r.cutLines += (*text)[i] == '\n';
  r.text = text->substr(from);
  return r;
}

bool MemoryKeep::Append(std::string_view t, std::string&) {
  if (!text) text.emplace();
  text->append(t);
  return true;
}

bool MemoryKeep::Replace(std::string_view t, std::string&) {
  text = std::string(t);
  return true;
}

// --- Outbox

Outbox::Outbox(TextKeep& keep, WallClock clock, LogSink log, size_t limit)
    : keep_(keep),
      clock_(std::move(clock)),
      log_(std::move(log)),
      limit_(std::max<size_t>(limit, 4)) {
  // The limit is at least 4, so the quarter that Write drops is at least one line.
  ReadBack();
}

// WellFormed checks the four members by position, so their order and spelling here must change
// together with it. Only name, keys and text values are cut; kind is written as given.
std::string Outbox::Line(double time, std::string_view kind, std::string_view name,
                         const Properties& properties) {
  std::string out = "{\"time\":";
  // Rounds down to whole milliseconds: 1.2345 seconds becomes 1234.
  out += std::to_string(static_cast<int64_t>(std::floor(time * 1000.0)));
  out += ",\"kind\":";
  json::AppendQuoted(out, kind);
  out += ",\"name\":";
  json::AppendQuoted(out, Cut(name, kMaxText));
  out += ",\"properties\":{";
  bool first = true;
  for (const auto& [key, value] : properties) {
    if (!first) out += ',';
    first = false;
    json::AppendQuoted(out, Cut(key, kMaxText));
    out += ':';
    if (const auto* i = std::get_if<int64_t>(&value))
      out += std::to_string(*i);
    else
      json::AppendQuoted(out, Cut(std::get<std::string>(value), kMaxText));
  }
  return out + "}}";
}

bool Outbox::WellFormed(std::string_view line) {
  if (line.size() > kMaxLineBytes) return false;
  const auto members = json::ParseObject(line);
  if (!members || members->size() != 4) return false;
  using K = json::Value::Kind;
  const std::pair<std::string_view, K> shape[] = {
      {"time", K::Number}, {"kind", K::Text}, {"name", K::Text}, {"properties", K::Nested}};
  for (size_t i = 0; i < 4; ++i)
    if ((*members)[i].name != shape[i].first || (*members)[i].value.kind != shape[i].second)
      return false;
  // The time must be a whole number, and the line must hold "properties":{ without a space, just
  // as Line writes it.
  return (*members)[0].value.integral && line.find("\"properties\":{") != std::string_view::npos;
}

void Outbox::ReadBack() {
  const TextKeep::ReadResult r = keep_.Read(kMaxReadBytes);
  if (!r.error.empty()) {
    // The next write then replaces the whole text instead of appending to one that could not be
    // read.
    dirty_ = true;
    Failed(" cannot be read", r.error);
    return;
  }
  if (!r.exists) return;
  std::vector<std::string> good;
  size_t damaged = 0;
  size_t start = 0;
  // In a text that was cut, the part before the first line end belongs to a line cut away.
  const bool cut = r.size > r.text.size();
  if (cut) {
    const size_t end = r.text.find('\n');
    start = end == std::string::npos ? r.text.size() : end + 1;
    // The extra one is the line skipped just above. For "a\nbb\nccc\n" read with 5 bytes at most,
    // the tail is "\nccc\n" and cutLines is 1; the skip passes the end of bb, so 2 lines count as
    // dropped and ccc is kept.
    dropped_ += r.cutLines + 1;
  }
  while (start < r.text.size()) {
    size_t end = r.text.find('\n', start);
    const bool torn = end == std::string::npos;  // a last line without its end
    if (torn) end = r.text.size();
    const std::string_view line(r.text.data() + start, end - start);
    start = end + 1;
    // A torn line counts as damaged even if it would parse, since its end was never written.
    // Damaged lines are not added to dropped_.
    if (torn || !WellFormed(line)) {
      ++damaged;
      continue;
    }
    // The dropped line leads the text; its count goes on.
    if (good.empty() && dropped_ == 0 && line.find("\"kind\":\"dropped\"") != std::string::npos) {
      // The 8 is the length of "count": with its quotes and colon. strtoull stops at the closing
      // brace, so "count":250}} gives 250. The line itself stays out of lines_, because WholeText
      // makes it anew.
      const size_t at = line.find("\"count\":");
      if (at != std::string_view::npos)
        dropped_ = std::strtoull(std::string(line.substr(at + 8)).c_str(), nullptr, 10);
      continue;
    }
    good.emplace_back(line);
  }
  // This happens when the text was kept under a larger limit. Only the excess goes, and the keep
  // is not rewritten for it alone: lines_ is now full, so the next Write passes the limit and
  // replaces the whole text.
  if (good.size() > limit_) {
    dropped_ += good.size() - limit_;
    good.erase(good.begin(), good.end() - static_cast<long>(limit_));
  }
  lines_ = std::move(good);
  if (damaged == 0 && !cut) return;
  // Must come before Replace, which overwrites the damaged text. A text that was only too long is
  // not set aside.
  if (damaged > 0) keep_.KeepAside(r.text);
  std::string error;
  // Without this rewrite the next Append would join its line to a torn last one. If it fails,
  // dirty_ makes the next write try again.
  if (!keep_.Replace(WholeText(Now()), error)) dirty_ = true;
  std::string what = keep_.Name() + " ";
  if (cut) what += "was " + std::to_string(r.size) + " bytes; its oldest lines were dropped";
  if (cut && damaged) what += ", and ";
  if (damaged)
    what += "held " + std::to_string(damaged) + " damaged line" + (damaged == 1 ? "" : "s") +
            ", dropped (the text is kept aside)";
  told_ = true;
  Log("analytics: " + what + (dirty_ ? "; it cannot be written again (" + error + ")" : ""));
}

// The dropped line is built from dropped_ each time and takes the time of this rewrite, not of the
// loss. It is not in lines_, so it does not count towards the limit.
std::string Outbox::WholeText(double time) const {
  std::string text;
  if (dropped_ > 0)
    text = Line(time, "dropped", "", {{"count", static_cast<int64_t>(dropped_)}}) + "\n";
  for (const std::string& l : lines_) text += l + "\n";
  return text;
}

void Outbox::Failed(const char* what, const std::string& error) {
  // told_ is never reset, so an outbox reports trouble with its keep once, be it reading, writing
  // or the damage ReadBack found.
  if (told_) return;
  told_ = true;
  std::string line = "analytics: ";
  line += keep_.Name();
  line += what;
  line += " (";
  line += error;
  line += "); the lines are kept in memory and play goes on";
  Log(line);
}

void Outbox::Write(std::string_view kind, std::string_view name, const Properties& properties) {
  const double now = Now();
  std::string line = Line(now, kind, name, properties);
  // written_ serves TakeWritten only and is trimmed one line at a time, so dropping old lines from
  // lines_ does not take them from a caller who has yet to collect them.
  written_.push_back(line);
  if (written_.size() > limit_) written_.erase(written_.begin());
  lines_.push_back(std::move(line));
  if (lines_.size() > limit_) {
    // With a limit of 1000, the 1001st line drops 250 and leaves 751, so the costly whole rewrite
    // comes once in 250 lines, not with each line past the limit.
    const size_t drop = limit_ / 4;
    lines_.erase(lines_.begin(), lines_.begin() + static_cast<long>(drop));
    dropped_ += drop;
    // Append cannot take lines off the front of the keep, so Persist has to replace the text.
    dirty_ = true;
  }
  // line was moved from above, so the stored copy is passed. The drop takes lines from the front
  // only and leaves the newest.
  Persist(lines_.back());
}

void Outbox::Persist(const std::string& line) {
  std::string error;
  // The whole text already holds the new line, as Write adds it to lines_ first; appending it as
  // well would write it twice.
  if (dirty_) {
    if (keep_.Replace(WholeText(Now()), error)) {
      dirty_ = false;
      return;
    }
    Failed(" cannot be written", error);
    return;
  }
  if (!keep_.Append(line + "\n", error)) {
    // The missed line is still in lines_, so the next write brings it to the keep with the rest.
    dirty_ = true;
    Failed(" cannot be written", error);
  }
}

std::vector<std::string> Outbox::TakeWritten() {
  return std::exchange(written_, {});
}

// --- AnalyticsClient

AnalyticsClient::AnalyticsClient(Outbox& outbox, TextKeep& user, LogSink log)
    : outbox_(outbox), user_(user), log_(std::move(log)) {
  const TextKeep::ReadResult r = user_.Read(Outbox::kMaxLineBytes);
  if (!r.error.empty()) {
    toldUser_ = true;
    if (log_) log_("analytics: " + user_.Name() + " cannot be read (" + r.error + ")");
    return;
  }
  if (!r.exists) return;
  // A text longer than kMaxLineBytes comes back without its start, so it is treated as damaged
  // rather than parsed.
  const auto members = r.size == r.text.size() ? json::ParseObject(r.text) : std::nullopt;
  if (!members) {
    user_.KeepAside(r.text);
    std::string error;
    user_.Replace("{}", error);
    if (log_)
      log_("analytics: " + user_.Name() +
           " was damaged; kept aside, the user properties start anew");
    return;
  }
  // Values that are neither text nor whole numbers are skipped, and the next SaveUser writes the
  // object without them.
  for (const json::Member& m : *members) {
    if (m.value.IsText())
      userProperties_.insert_or_assign(m.name, m.value.text);
    else if (m.value.kind == json::Value::Kind::Number && m.value.integral)
      userProperties_.insert_or_assign(m.name, static_cast<int64_t>(m.value.number));
  }
}

AnalyticsClient::~AnalyticsClient() {
  // The scene may have been given another client since, and that one must stay. SceneEnded clears
  // scene_, so a scene that ended first is not touched here.
  if (scene_ && scene_->services.analytics == this) scene_->services.analytics = nullptr;
}

void AnalyticsClient::Attach(Scene& scene) {
  if (scene_ && scene_ != &scene && scene_->services.analytics == this)
    scene_->services.analytics = nullptr;
  scene_ = &scene;
  scene.services.analytics = this;
  auto& w = scene.CreateObject("AnalyticsClient").AddComponent<AnalyticsSessionWatcher>();
  w.client = this;
  // Attaching again replaces this, and SceneEnded from an earlier watcher is then ignored.
  watcher_ = &w;
}

void AnalyticsClient::Init(std::string_view apiKey) {
  if (!ConfigValue(ConfigKey::AnalyticsKey).valid(apiKey)) {
    if (log_) log_("analytics: the key is not one; the client stays off");
    return;
  }
  initialized_ = true;
  // TrackSessionEvents has to come before Init for the start to be written here; set later, the
  // first session starts when the app next comes back. The inSession_ test keeps a repeated Init
  // from writing a second start.
  if (trackSessions_ && !inSession_) {
    inSession_ = true;
    Write("session", "start", {});
  }
}

bool AnalyticsClient::On(std::string_view what) {
  if (initialized_) return true;
  if (!toldOff_ && log_) log_("analytics: not initialised; " + std::string(what) + " goes nowhere");
  // One flag serves all the calls, so only the first one made while the client is off is named in
  // the log.
  toldOff_ = true;
  return false;
}

void AnalyticsClient::Write(std::string_view kind, std::string_view name,
                            const Properties& properties) {
  outbox_.Write(kind, name, properties);
  // The newest line is the last in Lines(), even when this write made the outbox drop old ones.
  if (debug_ && log_) log_("analytics: " + outbox_.Lines().back());
}

// Writes the whole map each time, so a save that failed is made good by the next one that
// succeeds.
void AnalyticsClient::SaveUser() {
  std::string text;
  json::AppendObject(text, userProperties_);
  std::string error;
  if (!user_.Replace(text, error) && !toldUser_) {
    toldUser_ = true;
    if (log_)
      log_("analytics: " + user_.Name() + " cannot be written (" + error +
           "); the user properties are kept in memory");
  }
}

void AnalyticsClient::SetUserProperty(std::string_view name, int64_t value) {
  if (!On(name)) return;
  userProperties_.insert_or_assign(std::string(name), value);
  SaveUser();
  // A line is written even when the value is unchanged.
  Write("set", name, {{"value", value}});
}

void AnalyticsClient::SetOnceUserProperty(std::string_view name, std::string_view value) {
  if (!On(name)) return;
  // The constructor loaded the properties of earlier runs, so a value set then also blocks this
  // one.
  if (userProperties_.find(name) != userProperties_.end()) {
    if (debug_ && log_) log_("analytics: " + std::string(name) + " keeps its first value");
    return;
  }
  // Cut before it is stored, so that the map and the outbox line hold the same text.
  const std::string v(Cut(value, Outbox::kMaxText));
  userProperties_.emplace(std::string(name), v);
  SaveUser();
  Write("set_once", name, {{"value", v}});
}

void AnalyticsClient::LogEvent(std::string_view name, const Properties& properties) {
  if (!On(name)) return;
  Write("event", name, properties);
}

std::optional<PropertyValue> AnalyticsClient::UserProperty(std::string_view name) const {
  auto it = userProperties_.find(name);
  if (it == userProperties_.end()) return std::nullopt;
  return it->second;
}

void AnalyticsClient::ApplicationPaused(bool paused) {
  // Goes on only when a running session is paused or the app returns with none running. A second
  // pause in a row finds paused true and inSession_ false, and writes nothing.
  if (!initialized_ || !trackSessions_ || paused != inSession_) return;
  inSession_ = !paused;
  Write("session", paused ? "end" : "start", {});
}

void AnalyticsClient::SceneEnded(const void* watcher) {
  if (watcher != watcher_) return;
  // The scene is going: nothing of it is touched.
  watcher_ = nullptr;
  scene_ = nullptr;
  if (initialized_ && inSession_) {
    inSession_ = false;
    Write("session", "end", {});
  }
  // A new scene is a new run of the app: the client starts over with it.
  initialized_ = false;
}

// --- AttributionClient

AttributionClient::AttributionClient(Outbox& outbox, LogSink log)
    : outbox_(outbox), log_(std::move(log)) {}

void AttributionClient::SetDevKey(std::string_view devKey) {
  devKey_ = std::string(devKey);
}

void AttributionClient::InitSDK(std::string_view devKey, std::string_view callbackObject) {
  // SetDevKey must have been called with the same key first. A refused call leaves started_ as it
  // was, and each accepted call writes a start line.
  if (!ConfigValue(ConfigKey::AttributionKey).valid(devKey) || devKey != devKey_) {
    if (log_) log_("attribution: the key is not one, or not the one set; the client stays off");
    return;
  }
  started_ = true;
  outbox_.Write("attribution", "start", {{"callbackObject", std::string(callbackObject)}});
  if (log_) log_("attribution: started; its callbacks go to " + std::string(callbackObject));
}

}  // namespace tp
