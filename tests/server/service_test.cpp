// The score server's parts that the API tests do not reach by their requests alone: the
// verification queue's bound, a database that stops answering, and the command line.
#include <gtest/gtest.h>

#include <condition_variable>
#include <cstdio>
#include <future>
#include <mutex>

#include "server/Options.h"
#include "tests/server/support.h"

namespace tp::server::test {
namespace {

// A gate the verification workers wait at until the test opens it.
struct Gate {
  // Guards waiting and open; both sides of the gate sleep on the one condition variable below.
  std::mutex mutex;
  std::condition_variable changed;
  // Counts arrivals and never goes down, so it tells how many rounds have reached the gate, not
  // how many stand at it now.
  int waiting = 0;
  bool open = false;
  // Counts itself before it sleeps, so that AwaitWaiting can see it. The predicate is tested
  // first, so once the gate is open a caller passes straight through.
  void Wait() {
    std::unique_lock lock(mutex);
    ++waiting;
    changed.notify_all();
    changed.wait(lock, [this] { return open; });
  }
  // Returns once n calls of Wait have begun, which lets a test know a worker is held without
  // guessing at a delay.
  void AwaitWaiting(int n) {
    std::unique_lock lock(mutex);
    changed.wait(lock, [&] { return waiting >= n; });
  }
  // There is no closing again: those waiting are let go, and so is whoever comes later.
  void Open() {
    std::lock_guard lock(mutex);
    open = true;
    changed.notify_all();
  }
};

// Gives each test a temporary folder of its own for its SQLite files, and a server clock that
// stands still.
class ScoreServer : public ::testing::Test {
 protected:
  void SetUp() override {
    // A writable array, because mkdtemp puts the folder's real name over the X's in place.
    char dir[] = "/tmp/tp-server-test-XXXXXX";
    ASSERT_TRUE(mkdtemp(dir));
    dir_ = dir;
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  // The clock is fixed at the noon Today() is computed from, so rounds played for Today() are of
  // the server's current day whenever the tests run.
  ServiceOptions Options() {
    ServiceOptions o;
    o.clockMs = [] { return kNoonMs; };
    return o;
  }
  std::string dir_;
};

TEST_F(ScoreServer, AFullVerificationQueueAnswers503) {
  auto store = OpenStore("sqlite:" + dir_ + "/scores.db");
  Gate gate;
  ServiceOptions options = Options();
  options.workers = 1;
  // The limit counts the round a worker holds as well as those waiting: with one worker, 1 held +
  // 1 waiting = 2, and the third is refused.
  options.queueLimit = 2;
  options.beforeVerify = [&gate] { gate.Wait(); };
  RunningServer server(*store, options);
  // Posts on a thread of its own, since the answer comes only after the gate opens. The future
  // yields the status, or -1 when there was no answer.
  auto send = [&](int player, uint32_t seed) {
    return std::async(std::launch::async, [&server, player, seed] {
      auto r = server.Client().Post("/v1/scores", {{"X-Player-Token", MakePlayer(player).token}},
                                    Body("P", PlayDaily(Today(), seed).Code()),
                                    "application/json");
      return r ? r->status : -1;
    });
  };
  // One round on the worker, one waiting: the queue is full.
  auto first = send(1, 1);
  // The first round must be on the worker before the second is sent.
  gate.AwaitWaiting(1);
  auto second = send(2, 2);
  // The second round never reaches the gate while the only worker is held, so the depth in the
  // metrics is the sign that it was queued. Polls for about 5 seconds at most (1000 times 5 ms).
  for (int i = 0; i < 1000 && server.service().Metrics().find("queue_depth 2") == std::string::npos; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  ASSERT_NE(server.service().Metrics().find("tumbleplink_verification_queue_depth 2"),
            std::string::npos);
  auto full = server.Client().Post("/v1/scores", {{"X-Player-Token", MakePlayer(3).token}},
                                   Body("P", PlayDaily(Today(), 3).Code()), "application/json");
  ASSERT_TRUE(full);
  EXPECT_EQ(full->status, 503);
  EXPECT_EQ(full->get_header_value("Retry-After"), "1");
  gate.Open();
  EXPECT_EQ(first.get(), 200);
  EXPECT_EQ(second.get(), 200);
  // Rows counts rounds and bests together: two players with one round each make 2 + 2 = 4.
  EXPECT_EQ(store->Rows(), 4);  // the two rounds let through, never the third
}

// A PostgreSQL database that stops taking connections: 503, nothing half written; once
// it takes them again the same server answers as before.
TEST_F(ScoreServer, AnUnreachableDatabaseAnswers503UntilItIsBack) {
  TP_NEED_POSTGRES();
  auto& pg = PgCluster::Get();
  const std::string url = pg.NewDatabase();
  // The name after the last slash: an address ending in ":18690/t1" gives "t1".
  const std::string db = url.substr(url.rfind('/') + 1);
  auto store = OpenStore(url);
  RunningServer server(*store, Options());
  // Every round is from player 1, so the second adds a round but no second best.
  auto submit = [&](uint32_t seed) {
    auto r = server.Client().Post("/v1/scores", {{"X-Player-Token", MakePlayer(1).token}},
                                  Body("Ann", PlayDaily(Today(), seed).Code()),
                                  "application/json");
    return r ? r->status : -1;
  };
  ASSERT_EQ(submit(1), 200);
  // New connections are refused before the open ones are ended; the other way round, the server
  // could reconnect in between. Admin itself connects to the postgres database, which stays open.
  pg.Admin("ALTER DATABASE " + db + " ALLOW_CONNECTIONS false");
  pg.Admin("SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE datname = '" + db + "'");
  EXPECT_EQ(submit(2), 503);
  auto top = server.Client().Get("/v1/daily/" + replay::DateText(Today()) + "/top");
  EXPECT_EQ(top->status, 503);
  EXPECT_EQ(Fields(top->body)["error"], "the database is unavailable");
  pg.Admin("ALTER DATABASE " + db + " ALLOW_CONNECTIONS true");
  // The very round that got 503 is sent again, so the row count below would show anything left
  // over from the refused try.
  EXPECT_EQ(submit(2), 200);
  EXPECT_EQ(store->Rows(), 3);  // two rounds, one best
}

TEST(ServerCommandLine, ReadsEveryOption) {
  std::string error;
  auto cmd = ParseCommandLine({"--listen", "0.0.0.0:9000", "--db", "postgresql://u@h:5432/scores",
                               "--workers=8", "--origin", "https://a.example",
                               "--origin=http://localhost:8760"},
                              error);
  ASSERT_TRUE(cmd) << error;
  EXPECT_EQ(cmd->host, "0.0.0.0");
  EXPECT_EQ(cmd->port, 9000);
  EXPECT_EQ(cmd->db, "postgresql://u@h:5432/scores");
  EXPECT_EQ(cmd->workers, 8);
  EXPECT_EQ(cmd->origins, (std::vector<std::string>{"https://a.example", "http://localhost:8760"}));
  cmd = ParseCommandLine({}, error);
  ASSERT_TRUE(cmd);
  EXPECT_EQ(cmd->host, "127.0.0.1");
  EXPECT_EQ(cmd->port, 8770);
  EXPECT_TRUE(cmd->db.empty());
  EXPECT_TRUE(cmd->origins.empty());
  // The brackets keep the colons of an IPv6 address apart from the one before the port, and are
  // not part of the host.
  cmd = ParseCommandLine({"--listen", "[::1]:8771"}, error);
  ASSERT_TRUE(cmd) << error;
  EXPECT_EQ(cmd->host, "::1");
}

TEST(ServerCommandLine, RefusesBadArgumentsWithUsageAndStatus2) {
  // Several cases sit just outside a range: port 0, and 0 or 65 workers.
  const std::vector<std::vector<std::string>> bad = {
      {"--listen"},       {"--listen", "8770"},        {"--listen", "h:0"},
      {"--listen", "h:70000"}, {"--listen", ":80"},     {"--listen", "h:80x"},
      {"--db", "mysql://x"}, {"--db", "sqlite:"},       {"--workers", "0"},
      {"--workers", "x"}, {"--workers", "-1"},         {"--workers", "65"},
      {"--origin", "*"},  {"--origin", "https://a.example/path"},
      {"--origin", "ftp://a.example"}, {"--verbose"},    {"extra"},
  };
  for (const auto& args : bad) {
    std::string error;
    EXPECT_FALSE(ParseCommandLine(args, error)) << args[0];
    EXPECT_FALSE(error.empty()) << args[0];
  }
  // The program itself: the usage on standard error and status 2, before it opens anything.
  const std::string command = std::string(TP_SERVER_PATH) + " --workers 0 2>&1";
  // popen reads standard output only, hence the 2>&1 in the command.
  FILE* out = popen(command.c_str(), "r");
  ASSERT_TRUE(out);
  std::string text;
  char buf[256];
  while (size_t n = fread(buf, 1, sizeof buf, out)) text.append(buf, n);
  const int status = pclose(out);
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 2);
  EXPECT_NE(text.find("usage: tumbleplink-server"), std::string::npos) << text;
}

// The server as started: on SQLite in the data folder, stopped by SIGTERM.
TEST_F(ScoreServer, TheProgramServesAndStopsOnSigterm) {
  // A port no test server holds: another server on it fails to bind (no SO_REUSEPORT).
  int port = 0;
  {
    auto store = OpenStore("sqlite:" + dir_ + "/probe.db");
    RunningServer holder(*store, Options());
    // The port after the holder's, so 18651 when the holder got 18650. The holder is gone by the
    // end of this block, before the program starts.
    port = holder.port() + 1;
    Service service(*store, Options());
    HttpServer second(service, {});
    EXPECT_FALSE(second.Bind("127.0.0.1", holder.port()));
  }
  // The shell puts the program in the background and prints its process id, the one thing read
  // from the pipe. No --db is given, so the database's place follows from XDG_DATA_HOME.
  const std::string command = "XDG_DATA_HOME=" + dir_ + " " + TP_SERVER_PATH +
                              " --listen 127.0.0.1:" + std::to_string(port) + " 2>" + dir_ +
                              "/log & echo $!";
  FILE* out = popen(command.c_str(), "r");
  ASSERT_TRUE(out);
  int pid = 0;
  ASSERT_EQ(fscanf(out, "%d", &pid), 1);
  pclose(out);
  httplib::Client client("127.0.0.1", port);
  int health = 0;
  for (int i = 0; i < 200 && health == 0; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
    if (auto h = client.Get("/healthz")) health = h->status;
  }
  // Killed before the assertion, which leaves the test at once and would let the program run on.
  if (health != 200) kill(pid, SIGKILL);
  ASSERT_EQ(health, 200);
  // The program runs on the real clock, so the round is of the machine's day, not of Today().
  auto r = client.Post("/v1/scores", {{"X-Player-Token", MakePlayer(1).token}},
                       Body("Ann", PlayDaily(replay::DayOf(std::time(nullptr)), 1).Code()),
                       "application/json");
  ASSERT_TRUE(r) << httplib::to_string(r.error());
  EXPECT_EQ(r->status, 200) << r->body;
  EXPECT_EQ(kill(pid, SIGTERM), 0);
  bool gone = false;
  for (int i = 0; i < 200 && !gone; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
    // Signal 0 delivers nothing and only asks whether the process exists. The shell started it, so
    // it is not this test's child and waitpid could not be used.
    gone = kill(pid, 0) != 0;
  }
  EXPECT_TRUE(gone);
  if (!gone) kill(pid, SIGKILL);
  EXPECT_TRUE(std::filesystem::exists(dir_ + "/tumbleplink/scores.db"));
}

}  // namespace
}  // namespace tp::server::test
