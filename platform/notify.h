// Local notifications: the scheduler the game's return reminder calls (cancel all; send one,
// after a delay, with the app's icon and a stock small icon in a colour).
//
// NotifyScheduler keeps the record of what is pending on every platform, so the runner and
// the tests can read it, and says through two hooks what a backend does besides:
//   the headless runner and the tests: nothing; the record is all there is.
//   the browser: nothing either. A page cannot have a notification shown a day later
//     without a server to push it, so the request is recorded and one console line says so.
//   the desktop (backends/desktop/DesktopNotify.h): a transient timer of the user's service
//     manager that shows the notification through the desktop's notification service.
// A notification whose time has come while it was pending counts as shown (Shown()).
// Dependencies: the standard library; platform/math.h for the colour.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/callback.h"
#include "platform/math.h"
#include "platform/wallclock.h"

namespace tp {

// The stock small icons a notification may carry.
enum class NotificationIcon { Heart };
std::string_view NotificationIconName(NotificationIcon icon);

struct Notification {
  int id = 0;
  double dueAt = 0;  // wall-clock seconds
  std::string title;
  std::string message;
  Color smallIconColor;
  NotificationIcon smallIcon = NotificationIcon::Heart;
};

class NotifyScheduler {
 public:
  using LogSink = Callback<void(const std::string& line)>;
  // clock: the wall clock (none: the system's); log: the scheduler's debug lines.
  explicit NotifyScheduler(WallClock clock = {}, LogSink log = {});
  virtual ~NotifyScheduler() = default;
  NotifyScheduler(const NotifyScheduler&) = delete;
  NotifyScheduler& operator=(const NotifyScheduler&) = delete;

  // Withdraws every notification pending for the app.
  void CancelAll();
  // Posts, delaySeconds from now, a notification with the app's own icon and the stock small
  // icon in the colour; answers its number.
  int SendWithAppIcon(double delaySeconds, std::string_view title, std::string_view message,
                      Color smallIconColor, NotificationIcon smallIcon);

  // What is pending now, soonest first (those whose time came are shown, not pending).
  std::vector<Notification> Pending();
  // Seconds from now until the soonest pending one is due.
  std::optional<double> NextDueIn();
  // The notifications shown so far, in the order they came due.
  const std::vector<Notification>& Shown();
  double Now() const;

 protected:
  // What the platform does besides keeping the record.
  virtual void Schedule(const Notification&) {}
  virtual void Withdraw() {}
  void Log(const std::string& line) const;

 private:
  void ShowDue();

  WallClock clock_;
  LogSink log_;
  std::vector<Notification> pending_;
  std::vector<Notification> shown_;
  int nextId_ = 1;
};

}  // namespace tp
