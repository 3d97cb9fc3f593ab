// The score client against the real tumbleplink-server on loopback (SQLite): a daily round of
// today played by the runner is sent by the desktop's client, ranked, and found in the top
// list with its code, which plays back to the same score.
#ifdef TP_SERVER_PATH
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "backends/desktop/CurlScoreClient.h"
#include "board/Replay.h"
#include "game_fixture.h"
#include "platform/ui.h"
#include "progress/ScoreSender.h"

namespace tp::testing {
namespace {

constexpr int kPort = 18711;

class Server {
 public:
  Server() {
    dir_ = ::testing::TempDir() + "/tp_score_e2e_" + std::to_string(::getpid());
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    const std::string listen = "127.0.0.1:" + std::to_string(kPort);
    const std::string db = "sqlite:" + dir_ + "/scores.db";
    pid_ = ::fork();
    if (pid_ == 0) {
      ::execl(TP_SERVER_PATH, TP_SERVER_PATH, "--listen", listen.c_str(), "--db", db.c_str(),
              static_cast<char*>(nullptr));
      ::_exit(127);
    }
  }
  ~Server() {
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      int status = 0;
      ::waitpid(pid_, &status, 0);
    }
    std::filesystem::remove_all(dir_);
  }
  // Waits until /healthz answers 200 (at most 10 s).
  bool Up() {
    CurlScoreClient probe(Base());
    for (int i = 0; i < 200; ++i) {
      const uint64_t id = probe.Send({0, "GET", "/healthz", "", ""});
      for (int k = 0; k < 100; ++k) {
        for (const ScoreAnswer& a : probe.Poll())
          if (a.id == id && a.status == 200) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
    }
    return false;
  }
  static std::string Base() { return "http://127.0.0.1:" + std::to_string(kPort); }

 private:
  std::string dir_;
  pid_t pid_ = -1;
};

std::string ShownText(ScriptRunner& r, const char* name) {
  const GameObject* o = r.game()->scene().Find(name);
  const auto* t = o ? o->GetComponent<tp::Text>() : nullptr;
  return t ? t->text : "(not shown)";
}

TEST(ScoreServerEndToEnd, TodaysRoundIsRankedAndListedWithItsCode) {
  Server server;
  ASSERT_TRUE(server.Up()) << "the server did not come up on " << Server::Base();
  // The server takes rounds of today and yesterday on its own clock.
  const std::string today = replay::DateText(replay::DayOf(static_cast<double>(std::time(nullptr))));
  CurlScoreClient client(Server::Base());
  MemoryPreferenceStore prefs;
  std::ostringstream out;
  ScriptRunner r(prefs, 2, out);
  r.UseScoreClient(&client);
  ASSERT_TRUE(RunAll(r, {"daily " + today, "start", "settle"}));
  UserController& board = *r.game()->board();
  unsigned pick = 4;
  for (int n = 0; n < 400 && !board.DailyPanelShown(); ++n) {
    pick = pick * 1103515245u + 12345u;
    int c = static_cast<int>((pick >> 16) % 5);
    for (int k = 0; k < 5 && board.ShotRefused(c); ++k) c = (c + 1) % 5;
    ASSERT_TRUE(RunAll(r, {"shoot " + std::to_string(c), "settle"})) << r.Error();
  }
  ASSERT_TRUE(board.DailyPanelShown());
  const std::string code = board.ReplayCode();
  const int score = r.game()->data()->GetCount();
  // The name the first round asks for, typed and given.
  ASSERT_TRUE(RunAll(r, {"type Ann Lee", "enter", "settle", "score wait", "step 0.5"})) << r.Error();
  const ScoreSender& sender = *r.game()->scene().Find("Main")->GetComponent<ScoreSender>();
  const scores::State st = sender.Load();
  EXPECT_TRUE(st.queue.empty()) << "answered: " << r.StateJson();
  ASSERT_TRUE(st.answer);
  EXPECT_EQ(*st.answer, (scores::Answer{200, today, 1, 1}));
  EXPECT_EQ(ShownText(r, "DailyRank"), "1st of 1 today");

  ASSERT_TRUE(RunAll(r, {"score top " + today, "score wait"})) << r.Error();
  ASSERT_EQ(sender.Top().size(), 1u);
  EXPECT_EQ(sender.Top()[0], (scores::TopEntry{1, "Ann Lee", score, code}));
}

}  // namespace
}  // namespace tp::testing
#endif
