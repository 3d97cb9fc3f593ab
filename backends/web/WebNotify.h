// The browser's notification scheduler. A page cannot have a notification shown a day after
// it was left without a server to push it (and this game has none), so a reminder is only
// recorded, as the runner records it, and one console line says so.
// Dependencies: platform/notify.h.
#pragma once

#include "platform/notify.h"

namespace tp {

class WebNotifier final : public NotifyScheduler {
 public:
  using NotifyScheduler::NotifyScheduler;

 protected:
  void Schedule(const Notification&) override {
    if (told_) return;
    told_ = true;
    Log("reminder: a page cannot show a notification a day later without a server; the "
        "reminder is only recorded");
  }

 private:
  bool told_ = false;
};

}  // namespace tp
