#include "menus/NotifyManager.h"

#include <chrono>

#include "platform/notify.h"

namespace tp {

void NotifyManager::OnApplicationPause(bool isPause) {
  NotifyScheduler* scheduler = scene().services.notify;
  CallLog* log = scene().services.calls;
  if (log) log->Record("notify:cancelAll");
  if (scheduler) scheduler->CancelAll();
  if (!isPause) return;
  // The local time a day from now less the local time now: one day.
  const double delay = std::chrono::duration<double>(std::chrono::days(1)).count();
  if (log) log->Record("notify:send:" + std::to_string(static_cast<long>(delay)) + ":" + title);
  if (scheduler)
    scheduler->SendWithAppIcon(delay, title, content, Color{1, 0, 0, 1}, NotificationIcon::Heart);
}

}  // namespace tp
