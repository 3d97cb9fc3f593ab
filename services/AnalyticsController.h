// The game's only way to send product analytics, through the platform's analytics client
// (platform/analytics.h): the first-run date and the current level as user properties, and
// the level and share events. It starts the client when it is created, so the client is
// ready before any component starts. Every send is also recorded in the scene's call log.
// AttributionObject starts the install-attribution client once, when it starts.
#pragma once

#include <string>

#include "platform/scene.h"

namespace tp {

class AnalyticsClient;

class AnalyticsController : public Component {
 public:
  void Awake() override;
  void Start() override;

  // "sign_up_date", set once: the local date now as yyyy-MM-dd.
  void SetUserProperties();
  void SetUserCurrentLevel(int levelID);
  void SetUserConversionData(const std::string& data);
  void SendLevelStart(int levelId);
  void SendLevelEnd(int levelId);
  void SendLevelComplete(int levelId);
  // The "Share" event: the share sheet's result and the target the player chose, unchanged.
  void SendShare(const std::string& result, const std::string& shareTarget);

 private:
  void Record(const std::string& call);
  void SendLevelEvent(const char* name, int levelId);

  AnalyticsClient* client_ = nullptr;  // the client's shared instance, taken on creation
  // Sends go only to a client that started: one left off for want of its key (which the
  // configuration's line has named) is not asked, and so has nothing more to say about it.
  bool Live() const;
};

class AttributionObject : public Component {
 public:
  void Start() override;
};

}  // namespace tp
