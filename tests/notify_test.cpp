// The return reminder: NotifyManager on the app's pause hook, the scheduler's record, and the
// desktop's scheduler, whose programs are stand-ins on PATH that record their arguments.
#include "platform/notify.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "backends/desktop/DesktopNotify.h"
#include "game_fixture.h"

namespace tp::testing {
namespace {

constexpr double kDay = 86400;

// The real scene with a scheduler on a clock the test moves by hand.
class Reminder : public GameTest {
 protected:
  void SetUp() override {
    Run({"start"});
    runner.game()->scene().services.notify = &scheduler;
  }
  void Leave() { runner.game()->scene().ApplicationPause(true); }
  void Return() { runner.game()->scene().ApplicationPause(false); }

  double now = 1'000'000;
  NotifyScheduler scheduler{[this] { return now; }};
};

TEST_F(Reminder, LeavingTwiceWithinAnHourLeavesOneReminderADayAfterTheSecondLeave) {
  Leave();
  now += 600;
  Return();
  now += 2400;
  Leave();
  const std::vector<Notification> pending = scheduler.Pending();
  ASSERT_EQ(pending.size(), 1u);
  EXPECT_EQ(pending[0].dueAt, now + kDay);
  EXPECT_EQ(pending[0].title, "Tumbleplink");
  EXPECT_EQ(pending[0].message, "You did great! Come back");
  EXPECT_EQ(pending[0].smallIcon, NotificationIcon::Heart);
  EXPECT_EQ(pending[0].smallIconColor.r, 1.f);
  EXPECT_EQ(pending[0].smallIconColor.g, 0.f);
  EXPECT_EQ(pending[0].smallIconColor.b, 0.f);
  EXPECT_EQ(pending[0].smallIconColor.a, 1.f);
  // Two leaves with no return between them replace the first, too.
  now += 60;
  Leave();
  ASSERT_EQ(scheduler.Pending().size(), 1u);
  EXPECT_EQ(scheduler.Pending()[0].dueAt, now + kDay);
}

TEST_F(Reminder, ComingBackBeforeTheDayIsOverWithdrawsItAndItNeverShows) {
  Leave();
  now += kDay - 1;
  Return();
  EXPECT_TRUE(scheduler.Pending().empty());
  now += 2 * kDay;
  EXPECT_TRUE(scheduler.Shown().empty());
}

TEST_F(Reminder, StayingAwayMoreThanADayShowsOneReminder) {
  Leave();
  now += kDay + 3600;
  Return();
  ASSERT_EQ(scheduler.Shown().size(), 1u);
  EXPECT_EQ(scheduler.Shown()[0].title, "Tumbleplink");
  EXPECT_EQ(scheduler.Shown()[0].message, "You did great! Come back");
  EXPECT_TRUE(scheduler.Pending().empty());
}

TEST_F(Reminder, TheRunnersStateGivesTheDueTimeInSecondsFromNow) {
  // The runner's own scheduler, on the runner's clock: a frame is 1/60 s.
  Run({"reload"});
  EXPECT_NE(runner.StateJson().find("\"reminder\":null"), std::string::npos);
  Run({"pause true", "step 1"});
  EXPECT_NE(runner.StateJson().find("\"reminder\":86399,"), std::string::npos);
  Run({"pause false"});
  EXPECT_NE(runner.StateJson().find("\"reminder\":null"), std::string::npos);
  EXPECT_FALSE(runner.RunLine("pause maybe"));
  EXPECT_EQ(runner.Error(), "pause takes true or false");
}

// --- The desktop's scheduler against stand-in programs.

// A folder on PATH alone, holding stand-ins of systemd-run and systemctl that append their
// arguments, each ended by a NUL, to a file, and exit with the status the test sets.
class StandIns : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = ::testing::TempDir() + "tp_notify_" + std::to_string(::getpid()) + "_" +
          ::testing::UnitTest::GetInstance()->current_test_info()->name();
    std::system(("rm -rf '" + dir + "' && mkdir -p '" + dir + "'").c_str());
    for (const char* name : {"systemd-run", "systemctl"}) Program(name, 0);
    const char* path = std::getenv("PATH");
    oldPath = path ? path : "";
    setenv("PATH", dir.c_str(), 1);
  }
  void TearDown() override { setenv("PATH", oldPath.c_str(), 1); }

  void Program(const std::string& name, int status, const std::string& before = "") {
    const std::string file = dir + "/" + name;
    std::ofstream(file) << "#!/bin/sh\n"
                        << before << "printf '%s\\0' " << name << " \"$@\" >> '" << dir
                        << "/calls'\nprintf '\\n' >> '" << dir << "/calls'\nexit " << status
                        << "\n";
    chmod(file.c_str(), 0755);
  }
  // Each call's argument list, the program's name first.
  std::vector<std::vector<std::string>> Calls() {
    std::ifstream in(dir + "/calls", std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    const std::string text = s.str();
    std::vector<std::vector<std::string>> calls(1);
    std::string arg;
    for (const char c : text) {
      if (c == '\0') {
        calls.back().push_back(arg);
        arg.clear();
      } else if (c == '\n' && arg.empty()) {
        calls.emplace_back();
      } else {
        arg += c;
      }
    }
    calls.pop_back();
    return calls;
  }

  DesktopNotifier Notifier(double waitSeconds = 5) {
    DesktopNotifyOptions options;
    options.waitSeconds = waitSeconds;
    return DesktopNotifier(
        options, [this] { return now; }, [this](const std::string& line) { logs.push_back(line); });
  }

  std::string dir, oldPath;
  double now = 5'000'000;
  std::vector<std::string> logs;
};

TEST_F(StandIns, ATimerOfTheUserManagerShowsTheNotificationADayLaterAndCancelStopsIt) {
  DesktopNotifier n = Notifier();
  n.CancelAll();
  n.SendWithAppIcon(kDay, "Tumbleplink", "You did great! Come back", {1, 0, 0, 1},
                    NotificationIcon::Heart);
  EXPECT_TRUE(n.TimerSet());
  n.CancelAll();
  const std::vector<std::string> stop = {"systemctl",
                                         "--user",
                                         "--quiet",
                                         "stop",
                                         "tumbleplink-reminder.timer",
                                         "tumbleplink-reminder.service"};
  const std::vector<std::vector<std::string>> expected = {
      stop,
      {"systemd-run", "--user", "--quiet", "--collect", "--unit=tumbleplink-reminder",
       "--description=Tumbleplink reminder", "--on-active=86400s",
       "--timer-property=AccuracySec=1s", "--timer-property=RemainAfterElapse=no", "--",
       "notify-send", "--app-name=Tumbleplink", "--icon=tumbleplink", "--", "Tumbleplink",
       "You did great! Come back"},
      stop,
  };
  EXPECT_EQ(Calls(), expected);
  EXPECT_TRUE(logs.empty());
  EXPECT_FALSE(n.TimerSet());
}

TEST_F(StandIns, TextsReachTheProgramAsOneArgumentEach) {
  // What a shell would split or run; the service manager reads $$ as $, so each $ doubles.
  const struct {
    std::string text, argument;
  } cases[] = {
      {"say \"hi\" 'there'", "say \"hi\" 'there'"},
      {"a; rm -rf ~", "a; rm -rf ~"},
      {"$(touch pwned) `id` ${HOME} $HOME", "$$(touch pwned) `id` $${HOME} $$HOME"},
      {"two\nlines", "two\nlines"},
      {"-n --help", "-n --help"},
  };
  DesktopNotifier n = Notifier();
  for (const auto& c : cases) {
    n.SendWithAppIcon(60, c.text, c.text, {1, 0, 0, 1}, NotificationIcon::Heart);
    const auto calls = Calls();
    ASSERT_FALSE(calls.empty());
    const std::vector<std::string>& run = calls.back();
    ASSERT_EQ(run.size(), 16u) << c.text;
    EXPECT_EQ(run[14], c.argument);
    EXPECT_EQ(run[15], c.argument);
  }
  EXPECT_FALSE(std::ifstream(dir + "/pwned").good());
}

TEST_F(StandIns, WithoutAUserManagerTheReminderIsRecordedAndOneLineSaysSo) {
  const struct {
    const char* what;
    int runStatus;     // the stand-in systemd-run's exit status; -1: none on PATH
    bool hang;         // it never answers
    const char* said;  // in the one line
  } cases[] = {
      {"refused", 1, false, "systemd-run exited with 1"},
      {"missing", -1, false, "systemd-run: not found on PATH"},
      {"hung", 0, true, "gave no answer within"},
  };
  for (const auto& c : cases) {
    logs.clear();
    std::remove((dir + "/systemd-run").c_str());
    if (c.runStatus >= 0) Program("systemd-run", c.runStatus, c.hang ? "exec /bin/sleep 30\n" : "");
    DesktopNotifier n = Notifier(c.hang ? 0.3 : 5);
    for (int leave = 0; leave < 2; ++leave) {
      n.CancelAll();
      n.SendWithAppIcon(kDay, "Tumbleplink", "You did great! Come back", {1, 0, 0, 1},
                        NotificationIcon::Heart);
    }
    EXPECT_FALSE(n.TimerSet()) << c.what;
    ASSERT_EQ(n.Pending().size(), 1u) << c.what;
    EXPECT_EQ(n.Pending()[0].dueAt, now + kDay) << c.what;
    ASSERT_EQ(logs.size(), 1u) << c.what;
    EXPECT_NE(logs[0].find(c.said), std::string::npos) << logs[0];
    EXPECT_NE(logs[0].find("only recorded"), std::string::npos) << logs[0];
  }
}

TEST_F(StandIns, StoppingATimerThatIsNotThereIsNoFault) {
  Program("systemctl", 5);  // systemctl's status for units that are not loaded
  DesktopNotifier n = Notifier();
  n.CancelAll();
  EXPECT_TRUE(logs.empty());
  Program("systemctl", 1);
  n.CancelAll();
  ASSERT_EQ(logs.size(), 1u);
  EXPECT_NE(logs[0].find("systemctl exited with 1"), std::string::npos) << logs[0];
}

#ifdef TP_DESKTOP_PATH
TEST_F(StandIns, TheDesktopGamesStartWithdrawsTheReminderTheLastRunLeft) {
  // A run that left: its timer waits with the service manager.
  {
    DesktopNotifier last = Notifier();
    last.SendWithAppIcon(kDay, "Tumbleplink", "You did great! Come back", {1, 0, 0, 1},
                         NotificationIcon::Heart);
    ASSERT_TRUE(last.TimerSet());
  }
  std::remove((dir + "/calls").c_str());
  // The game, started with no display: it starts and says it cannot open a window; the
  // store and its folders are the test's own.
  const std::string command =
      "/usr/bin/env -u DISPLAY -u WAYLAND_DISPLAY SDL_VIDEODRIVER=x11 ASAN_OPTIONS=detect_leaks=0 "
      "HOME='" +
      dir + "' XDG_DATA_HOME='" + dir + "/data' XDG_CACHE_HOME='" + dir +
      "/cache' '" TP_DESKTOP_PATH "' --frames 1 --prefs '" + dir + "/prefs.db' >'" + dir +
      "/game.log' 2>&1";
  const int status = std::system(command.c_str());
  std::ifstream in(dir + "/game.log");
  std::stringstream said;
  said << in.rdbuf();
  EXPECT_NE(status, 0) << "no display: " << said.str();
  const std::vector<std::vector<std::string>> calls = Calls();
  ASSERT_FALSE(calls.empty()) << "the start withdrew nothing: " << said.str();
  EXPECT_EQ(calls[0], DesktopNotifier::CancelArguments(DesktopNotifyOptions{}));
}
#endif

}  // namespace
}  // namespace tp::testing
