// The desktop's notification scheduler: where a user service manager runs, a reminder is a
// transient timer of it (`systemd-run --user`, under a unit name of ours) whose service runs
// `notify-send` with the game's name, icon, title and text when the timer elapses; cancel
// all stops that timer (`systemctl --user stop`). Both programs are started with an
// argument list (posix_spawnp), never through a shell, with no input and their output
// dropped, and are waited for a few seconds at most.
//
// Where there is no `systemd-run` on PATH, or it refuses (no user manager, no session bus),
// the reminder is only recorded, as the runner records it, and one line says so. A desktop
// notification has one icon, the game's (the icon theme's `tumbleplink`, which the install
// puts in place); the stock small icon and its colour have no place in it.
// What it lacks: a notification that shows while the game itself still runs (the game has
// been left by then, so it never does).
// Dependencies: POSIX (posix_spawnp, waitpid) and platform/notify.h.
#pragma once

#include <string>
#include <vector>

#include "platform/notify.h"

namespace tp {

struct DesktopNotifyOptions {
  std::string unit =
      "tumbleplink-reminder";  // the timer is <unit>.timer, its service <unit>.service
  std::string appName = "Tumbleplink";
  std::string icon = "tumbleplink";  // an icon theme's name, or a path to a picture
  double waitSeconds = 5;            // how long a program is waited for
};

class DesktopNotifier final : public NotifyScheduler {
 public:
  DesktopNotifier(DesktopNotifyOptions options, WallClock clock = {}, LogSink log = {});

  // The argument lists run to schedule a notification delaySeconds from now and to cancel.
  static std::vector<std::string> ScheduleArguments(const DesktopNotifyOptions& options,
                                                    const Notification& n, double delaySeconds);
  static std::vector<std::string> CancelArguments(const DesktopNotifyOptions& options);

  // The last schedule reached the service manager (false: the reminder is only recorded).
  bool TimerSet() const { return timerSet_; }

 protected:
  void Schedule(const Notification& n) override;
  void Withdraw() override;

 private:
  // Says once why the desktop keeps no timer; the record goes on regardless.
  void NoScheduler(const std::string& why);

  DesktopNotifyOptions options_;
  bool timerSet_ = false;
  bool told_ = false;
};

}  // namespace tp
