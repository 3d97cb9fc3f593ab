// The desktop's reminders as timers of the user's service manager; see DesktopNotify.h.
#include "backends/desktop/DesktopNotify.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>
#include <thread>

extern char** environ;

namespace tp {

namespace {

struct ProgramResult {
  bool started = false;
  bool finished = false;
  int exitStatus = -1;  // when finished by exiting
  std::string error;    // why it did not start or finish
};

// Runs args[0], found on PATH, with the arguments as given: no shell sees them. Its input is
// empty and its output dropped; it is killed if it has not finished within waitSeconds.
ProgramResult RunProgram(const std::vector<std::string>& args, double waitSeconds) {
  ProgramResult result;
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t files;
  posix_spawn_file_actions_init(&files);
  posix_spawn_file_actions_addopen(&files, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&files, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&files, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int err = posix_spawnp(&pid, argv[0], &files, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&files);
  if (err != 0) {
    result.error = err == ENOENT ? "not found on PATH" : std::strerror(err);
    return result;
  }
  result.started = true;
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::duration<double>(std::max(0.0, waitSeconds));
  int status = 0;
  for (;;) {
    const pid_t done = waitpid(pid, &status, WNOHANG);
    if (done == pid) break;
    if (done < 0 && errno != EINTR) {
      result.error = std::strerror(errno);
      return result;
    }
    if (std::chrono::steady_clock::now() >= deadline) {
      kill(pid, SIGKILL);
      while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
      }
      result.error = "gave no answer within " + std::to_string(std::lround(waitSeconds)) + " s";
      return result;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  if (WIFEXITED(status)) {
    result.finished = true;
    result.exitStatus = WEXITSTATUS(status);
  } else {
    result.error = "ended by signal " + std::to_string(WTERMSIG(status));
  }
  return result;
}

// The service manager expands ${NAME} and $NAME in a service's command line and reads $$
// as one $: the texts reach notify-send as written only with each $ doubled.
std::string CommandArgument(std::string_view text) {
  std::string out;
  for (const char c : text) {
    out += c;
    if (c == '$') out += '$';
  }
  return out;
}

// Why a program did not do its part, for the one line.
std::string Why(const std::string& program, const ProgramResult& r, const std::string& refusal) {
  if (!r.started) return program + ": " + r.error;
  if (!r.finished) return program + " " + r.error;
  return refusal + " (" + program + " exited with " + std::to_string(r.exitStatus) + ")";
}

}  // namespace

DesktopNotifier::DesktopNotifier(DesktopNotifyOptions options, WallClock clock, LogSink log)
    : NotifyScheduler(std::move(clock), std::move(log)), options_(std::move(options)) {}

std::vector<std::string> DesktopNotifier::ScheduleArguments(const DesktopNotifyOptions& options,
                                                            const Notification& n,
                                                            double delaySeconds) {
  const long seconds = std::max(1L, std::lround(std::ceil(delaySeconds)));
  return {
      "systemd-run",
      "--user",
      "--quiet",
      "--collect",  // a failed run leaves no unit behind to block the next one
      "--unit=" + options.unit,
      "--description=" + options.appName + " reminder",
      "--on-active=" + std::to_string(seconds) + "s",
      "--timer-property=AccuracySec=1s",
      "--timer-property=RemainAfterElapse=no",  // the timer goes once it has fired
      "--",
      "notify-send",
      "--app-name=" + CommandArgument(options.appName),
      "--icon=" + CommandArgument(options.icon),
      "--",
      CommandArgument(n.title),
      CommandArgument(n.message),
  };
}

std::vector<std::string> DesktopNotifier::CancelArguments(const DesktopNotifyOptions& options) {
  return {
      "systemctl", "--user", "--quiet", "stop", options.unit + ".timer", options.unit + ".service"};
}

void DesktopNotifier::NoScheduler(const std::string& why) {
  timerSet_ = false;
  if (told_) return;
  told_ = true;
  Log("reminder: " + why + "; reminders are only recorded");
}

void DesktopNotifier::Schedule(const Notification& n) {
  const ProgramResult r =
      RunProgram(ScheduleArguments(options_, n, n.dueAt - Now()), options_.waitSeconds);
  if (r.finished && r.exitStatus == 0) {
    timerSet_ = true;
    return;
  }
  NoScheduler(Why("systemd-run", r, "the user's service manager did not take the timer"));
}

void DesktopNotifier::Withdraw() {
  timerSet_ = false;
  const ProgramResult r = RunProgram(CancelArguments(options_), options_.waitSeconds);
  // 5: the units are not loaded, so nothing was pending.
  if (r.finished && (r.exitStatus == 0 || r.exitStatus == 5)) return;
  NoScheduler(Why("systemctl", r, "the user's service manager did not stop the timer"));
}

}  // namespace tp
