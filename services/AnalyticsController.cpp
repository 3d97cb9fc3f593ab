/*
 * Sends each measurement along two paths: a line in the scene's call log, written whether or not a
 * client is running, and then the call to the analytics client, made only while Live() holds.
 * Awake takes the client pointer that the later sends rely on, so a send made before it reaches
 * the log alone. AttributionObject shares none of this state and starts its own client from two
 * configuration values.
 */
#include "services/AnalyticsController.h"

#include <ctime>
#include <string>

#include "platform/analytics.h"
#include "platform/config.h"

namespace tp {

namespace {

void Debug(const Component& c, const std::string& line) {
  if (const auto& log = c.scene().services.log) log(line);
}

// There are two kinds of absence: a null pointer means the scene has no configuration, an empty
// optional that the value is not there. Callers test both before they dereference twice.
const std::optional<std::string>* ConfigValueOf(const Component& c, ConfigKey key) {
  const AppConfig* config = c.scene().services.config;
  return config ? &config->Get(key) : nullptr;
}

// The local date of a wall-clock time, as four-digit year, month and day joined by hyphens.
std::string LocalDate(double seconds) {
  const std::time_t t = static_cast<std::time_t>(seconds);
  std::tm local{};
  localtime_r(&t, &local);
  // By hand rather than with strftime, whose browser form brings 8 KB of script for one date.
  auto two = [](int v) { return (v < 10 ? "0" : "") + std::to_string(v); };
  // tm_year counts from 1900 and tm_mon from 0, so 124, 2 and a day of 5 give "2024-03-05".
  return std::to_string(local.tm_year + 1900) + "-" + two(local.tm_mon + 1) + "-" +
         two(local.tm_mday);
}

}  // namespace

void AnalyticsController::Awake() {
  client_ = scene().services.analytics;
  if (!client_) {
    Debug(*this, "analytics: no client on this platform; nothing is measured");
    return;
  }
  // Both switches are set ahead of the key check, so they reach the client even when it is then
  // left uninitialised.
  client_->EnableDebugLogging(true);
  client_->TrackSessionEvents(true);
  // Without a well-formed key the client stays off; the configuration has said which value
  // is missing.
  const std::optional<std::string>* key = ConfigValueOf(*this, ConfigKey::AnalyticsKey);
  if (!key || !*key) return;
  client_->Init(**key);
  if (client_->Initialized()) Debug(*this, "analytics: the client is initialised");
}

bool AnalyticsController::Live() const {
  return client_ && client_->Initialized();
}

void AnalyticsController::Start() {
  SetUserProperties();
}

void AnalyticsController::Record(const std::string& call) {
  if (CallLog* log = scene().services.calls) log->Record("analytics:" + call);
}

void AnalyticsController::SetUserProperties() {
  // Without a client the system clock supplies the date, so the log line is still written. The
  // date is worked out anew at each start; keeping the first one is left to the client's set-once
  // property.
  const std::string date = LocalDate(client_ ? client_->Now() : SystemWallSeconds());
  Record("sign_up_date:" + date);
  if (Live()) client_->SetOnceUserProperty("sign_up_date", date);
}

void AnalyticsController::SetUserCurrentLevel(int levelID) {
  Record("CurrentLevel:" + std::to_string(levelID));
  if (Live()) client_->SetUserProperty("CurrentLevel", levelID);
}

void AnalyticsController::SetUserConversionData(const std::string& data) {
  Record("AF_Source:" + data);
  if (Live()) client_->SetOnceUserProperty("AF_Source", data);
}

void AnalyticsController::SendLevelEvent(const char* name, int levelId) {
  Record(std::string(name) + ":" + std::to_string(levelId));
  if (Live()) client_->LogEvent(name, {{"Level", int64_t{levelId}}});
}

void AnalyticsController::SendLevelStart(int levelId) {
  SendLevelEvent("LevelStart", levelId);
}

void AnalyticsController::SendLevelEnd(int levelId) {
  SendLevelEvent("LevelEnd", levelId);
}

void AnalyticsController::SendLevelComplete(int levelId) {
  SendLevelEvent("LevelComplete", levelId);
}

void AnalyticsController::SendShare(const std::string& result, const std::string& shareTarget) {
  Record("Share:" + result + ":" + shareTarget);
  if (Live())
    client_->LogEvent("Share", {{"Share result", result}, {"selected app:", shareTarget}});
}

void AttributionObject::Start() {
  AttributionClient* client = scene().services.attribution;
  if (!client) {
    Debug(*this, "attribution: no client on this platform");
    return;
  }
  const std::optional<std::string>* key = ConfigValueOf(*this, ConfigKey::AttributionKey);
  const std::optional<std::string>* callback = ConfigValueOf(*this, ConfigKey::AttributionCallback);
  // Both values are required: with either one absent the client is not touched and no start is
  // recorded.
  if (!key || !*key || !callback || !*callback) return;
  client->SetDevKey(**key);
  client->InitSDK(**key, **callback);
  if (CallLog* log = scene().services.calls) log->Record("attribution:start");
}

}  // namespace tp
