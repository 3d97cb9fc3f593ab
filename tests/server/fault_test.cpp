// The score server's faults, on the real program (tumbleplink-server in a process of its
// own, on one of 18720-18789, with today's rounds by this machine's clock): killed with
// SIGKILL under load and started again, every round it answered 200 is in the database, on
// both engines; its PostgreSQL stopped (pg_ctl stop -m fast) and started under load, it
// answers 503 meanwhile, never dies, and serves again without a restart.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <ctime>
#include <fstream>
#include <iterator>
#include <mutex>
#include <set>

#include "server/Sha256.h"
#include "support.h"

namespace tp::server::test {
namespace {

using namespace std::chrono_literals;

int RealToday() { return replay::DayOf(static_cast<double>(std::time(nullptr))); }

// A round of today with a player of its own.
struct Sent {
  std::string token;
  std::string body;
  int64_t score;
};

std::vector<Sent> TodaysRounds(size_t count) {
  std::vector<Sent> out;
  std::set<std::string> seen;
  for (uint32_t seed = 1; out.size() < count && seed < count * 4; ++seed) {
    const replay::Tape tape = PlayDaily(RealToday(), seed);
    if (!seen.insert(tape.Code()).second) continue;
    char token[33];
    std::snprintf(token, sizeof token, "%08xfa017000%016zx", static_cast<unsigned>(getpid()),
                  out.size());
    out.push_back({token, Body("Fault " + std::to_string(out.size()), tape.Code()),
                   static_cast<int64_t>(tape.standing().score)});
  }
  return out;
}

// tumbleplink-server as a child process on the first port of 18720-18789 it can take.
class ServerProcess {
 public:
  ServerProcess(const std::string& db, const std::string& log) {
    for (int port = 18720; port < 18790 && port_ == 0; ++port) {
      pid_ = fork();
      if (pid_ == 0) {
        const int fd = open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
        if (fd >= 0) dup2(fd, 2), dup2(fd, 1);
        const std::string listen = "127.0.0.1:" + std::to_string(port);
        execl(TP_SERVER_PATH, TP_SERVER_PATH, "--listen", listen.c_str(), "--db", db.c_str(),
              "--workers", "2", static_cast<char*>(nullptr));
        _exit(127);
      }
      for (int tries = 0; tries < 100 && pid_ > 0; ++tries) {
        if (!Alive()) break;  // the port was taken: the next one
        httplib::Client c("127.0.0.1", port);
        c.set_connection_timeout(0, 200000);
        if (auto r = c.Get("/healthz"); r && r->status == 200) {
          std::this_thread::sleep_for(50ms);  // not another program's answer on the port
          if (Alive()) port_ = port;
          break;
        }
        std::this_thread::sleep_for(100ms);
      }
      if (port_ == 0 && pid_ > 0) Kill9();
    }
  }
  ~ServerProcess() {
    if (pid_ > 0) Kill9();
  }
  int port() const { return port_; }
  bool Alive() {
    if (pid_ <= 0) return false;
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == 0) return true;
    pid_ = -1;
    return false;
  }
  void Kill9() {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
  int port_ = 0;
};

// A submission from one of 64 loopback addresses (so that no address meets its limit);
// the status, or -1 when there was no answer.
int Send(int port, const Sent& r, int from, std::string* answer = nullptr) {
  httplib::Client c("127.0.0.1", port);
  c.set_connection_timeout(2, 0);
  c.set_read_timeout(10, 0);
  c.set_interface("127.0.1." + std::to_string(2 + from % 64));
  auto res = c.Post("/v1/scores", {{"X-Player-Token", r.token}}, r.body, "application/json");
  if (!res) return -1;
  if (answer) *answer = res->body;
  return res->status;
}

class ServerFaults : public ::testing::TestWithParam<std::string> {
 protected:
  void SetUp() override {
    char dir[] = "/tmp/tp-server-faults-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    dir_ = dir;
    log_ = dir_ + "/server.log";
    if (GetParam() == "postgresql") {
      auto& pg = PgCluster::Faults();
      if (!pg.missing().empty()) GTEST_SKIP() << "PostgreSQL half skipped: " << pg.missing();
      ASSERT_TRUE(pg.failure().empty()) << pg.failure();
      url_ = pg.NewDatabase();
    } else {
      url_ = "sqlite:" + dir_ + "/scores.db";
    }
  }
  void TearDown() override {
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  std::string Log() const {
    std::ifstream in(log_);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  std::string dir_, log_, url_;
};

// SIGKILL in the middle of a stream of submissions; started again on the same database,
// the server holds every round it answered 200 (as each player's best, with its score), and
// takes rounds again.
TEST_P(ServerFaults, KillNineKeepsEveryAnsweredRound) {
  const std::vector<Sent> rounds = TodaysRounds(600);
  ASSERT_GE(rounds.size(), 400u);
  std::vector<size_t> answered;
  {
    ServerProcess server(url_, log_);
    ASSERT_NE(server.port(), 0) << Log();
    std::atomic<size_t> next{0};
    std::atomic<int> ok{0}, wrong{0};
    std::mutex mutex;
    std::vector<std::thread> senders;
    for (int t = 0; t < 8; ++t)
      senders.emplace_back([&, t] {
        for (size_t i; (i = next.fetch_add(1)) < rounds.size();) {
          std::string body;
          const int status = Send(server.port(), rounds[i], t * 8 + static_cast<int>(i % 8), &body);
          if (status == -1) break;  // the server is gone
          if (status != 200) continue;
          if (Fields(body)["score"] != std::to_string(rounds[i].score)) ++wrong;
          std::lock_guard lock(mutex);
          answered.push_back(i);
          ++ok;
        }
      });
    const auto until = std::chrono::steady_clock::now() + 30s;
    while (ok < 120 && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(1ms);
    server.Kill9();
    for (auto& s : senders) s.join();
    EXPECT_EQ(wrong, 0);
    ASSERT_GE(answered.size(), 120u) << Log();
    ASSERT_LT(next.load(), rounds.size() + 8) << "the rounds ran out before the kill";
  }
  ServerProcess again(url_, log_);
  ASSERT_NE(again.port(), 0) << "the server did not start again after SIGKILL\n" << Log();
  const Sent& fresh = rounds.back();
  EXPECT_EQ(Send(again.port(), fresh, 0), 200);
  auto store = OpenStore(url_);
  size_t kept = 0;
  for (size_t i : answered) {
    const auto best = store->Best(RealToday(), Sha256Hex(rounds[i].token));
    if (best && best->best == rounds[i].score) ++kept;
    else ADD_FAILURE() << "round " << i << " was answered 200 and is not kept";
  }
  EXPECT_EQ(kept, answered.size());
}

// PostgreSQL stopped under a stream of submissions: every request sent while it is down is
// answered 503 (none unanswered, the process alive, /healthz still 200), and once it is
// started again the same process takes rounds again.
class PostgresFaults : public ServerFaults {};

TEST_P(PostgresFaults, ADatabaseStoppedAndStartedUnderLoadIsServedAgain) {
  auto& pg = PgCluster::Faults();
  const std::vector<Sent> rounds = TodaysRounds(300);
  ServerProcess server(url_, log_);
  ASSERT_NE(server.port(), 0) << Log();
  // 0 up, 1 stopped, 2 starting, 3 started again.
  std::atomic<int> phase{0};
  std::atomic<bool> done{false};
  std::atomic<size_t> next{0};
  struct Answer {
    int sentIn, answeredIn, status;
  };
  std::mutex mutex;
  std::vector<Answer> answers;
  std::atomic<int> upOk{0}, againOk{0};
  std::vector<std::thread> senders;
  for (int t = 0; t < 4; ++t)
    senders.emplace_back([&, t] {
      while (!done) {
        const size_t i = next.fetch_add(1);
        if (i > 6000) break;  // bounded: ten passes at most
        const int before = phase.load();
        const int status = Send(server.port(), rounds[i % rounds.size()], t * 16 + int(i % 16));
        const int after = phase.load();
        if (status == 200 && before == 0) ++upOk;
        if (status == 200 && before == 3) ++againOk;
        {
          std::lock_guard lock(mutex);
          answers.push_back({before, after, status});
        }
        std::this_thread::sleep_for(5ms);
      }
    });
  auto wait = [](const std::atomic<int>& count, int atLeast) {
    const auto until = std::chrono::steady_clock::now() + 30s;
    while (count < atLeast && std::chrono::steady_clock::now() < until)
      std::this_thread::sleep_for(5ms);
    return count >= atLeast;
  };
  EXPECT_TRUE(wait(upOk, 40)) << Log();
  ASSERT_TRUE(pg.Stop());
  phase = 1;
  std::this_thread::sleep_for(1500ms);
  EXPECT_TRUE(server.Alive()) << Log();
  {
    httplib::Client c("127.0.0.1", server.port());
    auto health = c.Get("/healthz");
    ASSERT_TRUE(health);
    EXPECT_EQ(health->status, 200);
  }
  phase = 2;
  ASSERT_TRUE(pg.Start());
  phase = 3;
  const bool servedAgain = wait(againOk, 20);
  done = true;
  for (auto& s : senders) s.join();
  EXPECT_TRUE(servedAgain) << "no round was taken after PostgreSQL came back\n" << Log();
  EXPECT_TRUE(server.Alive()) << Log();

  int whileDown = 0;
  for (const Answer& a : answers) {
    EXPECT_NE(a.status, -1) << "a request went unanswered (sent in phase " << a.sentIn << ")";
    if (a.sentIn == 1 && a.answeredIn == 1) {
      ++whileDown;
      EXPECT_EQ(a.status, 503) << "answered while PostgreSQL was down";
    }
  }
  EXPECT_GE(whileDown, 20) << "too few requests while PostgreSQL was down to tell";
}

INSTANTIATE_TEST_SUITE_P(Engines, ServerFaults, ::testing::Values("sqlite", "postgresql"),
                         [](const ::testing::TestParamInfo<std::string>& engine) {
                           return engine.param;
                         });
INSTANTIATE_TEST_SUITE_P(Engines, PostgresFaults, ::testing::Values("postgresql"),
                         [](const ::testing::TestParamInfo<std::string>& engine) {
                           return engine.param;
                         });

}  // namespace
}  // namespace tp::server::test
