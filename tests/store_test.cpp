// The durable preference store: values, damaged files, two copies at once, batches, and
// processes killed at random moments of play.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <sstream>
#include <tuple>

#include "apps/sim/Script.h"
#include "backends/store/SqlitePreferenceStore.h"
#include "board/UserController.h"

namespace tp::testing {
namespace {

namespace fs = std::filesystem;

class StoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::path(::testing::TempDir()) /
          ("store-" + std::to_string(::getpid()) + "-" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
    path = (dir / "prefs.db").string();
  }
  void TearDown() override { fs::remove_all(dir); }
  std::vector<std::string> Aside() const {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(dir))
      if (e.path().filename().string().find(".damaged-") != std::string::npos &&
          e.path().filename().string().find("-wal") == std::string::npos &&
          e.path().filename().string().find("-shm") == std::string::npos)
        out.push_back(e.path().string());
    return out;
  }
  fs::path dir;
  std::string path;
};

TEST_F(StoreTest, ValuesSurviveReopeningAndZeroIsAValue) {
  {
    auto s = SqlitePreferenceStore::Open(path);
    EXPECT_FALSE(s->HasKey("HummerCount"));
    EXPECT_EQ(s->GetInt("HummerCount", 2), 2);
    s->SetInt("HummerCount", 0);
    s->SetInt("CoinCount", -40);
    s->SetString("currentLevelData", "3;1;|0;|2;4;1;||4;|");
    s->SetString("empty", "");
    s->SetInt("CoinCount", 250);  // overwritten
  }
  auto s = SqlitePreferenceStore::Open(path);
  EXPECT_TRUE(s->HasKey("HummerCount"));
  EXPECT_EQ(s->GetInt("HummerCount", 2), 0);
  EXPECT_EQ(s->GetInt("CoinCount", 200), 250);
  EXPECT_EQ(s->GetString("currentLevelData", ""), "3;1;|0;|2;4;1;||4;|");
  EXPECT_TRUE(s->HasKey("empty"));
  // A key of the other kind reads as the default.
  EXPECT_EQ(s->GetInt("currentLevelData", 7), 7);
  EXPECT_EQ(s->GetString("CoinCount", "x"), "x");
  EXPECT_EQ(s->All().size(), 4u);
}

TEST_F(StoreTest, ADamagedFileIsKeptAsideAndTheGameStartsAnew) {
  struct Case {
    const char* name;
    std::string bytes;
  } cases[] = {{"garbage", std::string(5000, '\x5a')},
               {"header only", std::string("SQLite format 3\0", 16) + std::string(200, '\x01')},
               {"truncated", ""}};
  for (Case& c : cases) {
    if (std::string(c.name) == "truncated") {
      // A real store cut in half.
      {
        auto s = SqlitePreferenceStore::Open(path);
        for (int i = 0; i < 300; ++i) s->SetString("k" + std::to_string(i), std::string(100, 'v'));
      }
      fs::remove(path + "-wal");
      fs::remove(path + "-shm");
      std::ifstream in(path, std::ios::binary);
      std::string all((std::istreambuf_iterator<char>(in)), {});
      c.bytes = all.substr(0, all.size() / 2);
      for (size_t i = 100; i < c.bytes.size(); i += 997) c.bytes[i] ^= 0x5a;
    }
    fs::remove(path);
    std::ofstream(path, std::ios::binary) << c.bytes;
    std::string log;
    auto s = SqlitePreferenceStore::Open(path, &log);
    EXPECT_NE(log.find("kept it as"), std::string::npos) << c.name << ": " << log;
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 0) << "one line";
    EXPECT_FALSE(s->HasKey("levelId"));
    s->SetInt("levelId", 3);
    EXPECT_EQ(s->GetInt("levelId", 1), 3) << c.name << ": the fresh store works";
    const auto aside = Aside();
    ASSERT_FALSE(aside.empty()) << c.name;
    bool kept = false;
    for (const auto& a : aside) {
      std::ifstream in(a, std::ios::binary);
      kept |= std::string((std::istreambuf_iterator<char>(in)), {}) == c.bytes;
    }
    EXPECT_TRUE(kept) << c.name << ": the player's file is kept byte for byte";
    s.reset();
    for (const auto& a : aside) fs::remove(a);
  }
}

TEST_F(StoreTest, AStoreOfAnotherShapeIsKeptAsideToo) {
  { std::ofstream(path) << ""; }
  // A database, but not ours: a prefs table without the value column.
  ASSERT_EQ(
      std::system(
          ("sqlite3 " + path + " 'CREATE TABLE prefs (key TEXT)' 2>/dev/null || true").c_str()),
      0);
  if (fs::file_size(path) == 0) GTEST_SKIP() << "no sqlite3 shell to make the fixture";
  std::string log;
  auto s = SqlitePreferenceStore::Open(path, &log);
  EXPECT_NE(log.find("kept it as"), std::string::npos) << log;
  s->SetInt("count", 5);
  EXPECT_EQ(s->GetInt("count", 0), 5);
}

TEST_F(StoreTest, TwoCopiesShareOneFile) {
  auto a = SqlitePreferenceStore::Open(path);
  auto b = SqlitePreferenceStore::Open(path);
  a->SetInt("CoinCount", 10);
  EXPECT_EQ(b->GetInt("CoinCount", 0), 10);
  b->SetInt("CoinCount", 20);
  EXPECT_EQ(a->GetInt("CoinCount", 0), 20);
  // Both writing in turn, many times: every write lands and the file stays a store.
  for (int i = 0; i < 200; ++i) (i % 2 ? a : b)->SetInt("k" + std::to_string(i % 10), i);
  a.reset();
  b.reset();
  std::string log;
  auto c = SqlitePreferenceStore::Open(path, &log);
  EXPECT_TRUE(log.empty()) << log;
  EXPECT_EQ(c->GetInt("k9", -1), 199);
}

TEST_F(StoreTest, TwoRunningGamesOnOneStoreLeaveItSound) {
  const std::string scriptPath = (dir / "two.txt").string();
  std::string script = "start\n";
  for (int i = 0; i < 60; ++i) script += "shoot " + std::to_string(i % 5) + "\nsettle\n";
  std::ofstream(scriptPath) << script;
  pid_t children[2];
  for (int k = 0; k < 2; ++k) {
    children[k] = fork();
    if (children[k] == 0) {
      const std::string seed = std::to_string(11 + k);
      int devnull = ::open("/dev/null", O_WRONLY);
      dup2(devnull, 1);
      execl(TP_SIM_PATH, TP_SIM_PATH, "--seed", seed.c_str(), "--prefs", path.c_str(), "--script",
            scriptPath.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
  }
  for (pid_t c : children) {
    int status = 0;
    waitpid(c, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a copy failed: " << status;
  }
  std::string log;
  auto s = SqlitePreferenceStore::Open(path, &log);
  EXPECT_TRUE(log.empty()) << log;
  EXPECT_TRUE(Aside().empty());
  // What the store holds is a whole board the game can resume.
  std::ostringstream out;
  ScriptRunner r(*s, 1, out);
  ASSERT_TRUE(r.RunLine("start")) << r.Error();
  EXPECT_EQ(r.game()->board()->BoardText(), s->GetString("currentLevelData", ""));
  EXPECT_NE(s->GetString("currentLevelData", ""), "");
}

TEST_F(StoreTest, ABatchLandsWholeOrNotAtAll) {
  {
    auto s = SqlitePreferenceStore::Open(path);
    s->SetInt("CoinCount", 300);
    s->SetInt("HummerCount", 2);
  }
  // A process that dies in the middle of a batch leaves the old values.
  const pid_t child = fork();
  if (child == 0) {
    auto s = SqlitePreferenceStore::Open(path);
    s->BeginBatch();
    s->SetInt("CoinCount", 200);
    ::kill(::getpid(), SIGKILL);
    _exit(0);
  }
  int status = 0;
  waitpid(child, &status, 0);
  auto s = SqlitePreferenceStore::Open(path);
  EXPECT_EQ(s->GetInt("CoinCount", 0), 300);
  s->BeginBatch();
  s->SetInt("CoinCount", 200);
  s->SetInt("HummerCount", 3);
  s->EndBatch();
  auto again = SqlitePreferenceStore::Open(path);
  EXPECT_EQ(again->GetInt("CoinCount", 0), 200);
  EXPECT_EQ(again->GetInt("HummerCount", 0), 3);
}

// Another process holding the write lock (a second copy of the game, a backup tool) must
// neither stall the game nor cost it a write: the writes are kept, read back, and written
// whole by the next commit once the lock is free.
TEST_F(StoreTest, AWriteLockHeldElsewhereKeepsEveryWriteForTheNextCommit) {
  std::vector<std::string> logged;
  auto s = SqlitePreferenceStore::Open(path, nullptr,
                                       [&](const std::string& line) { logged.push_back(line); });
  s->SetInt("CoinCount", 300);
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &other), SQLITE_OK);
  auto onDisk = [&](const char* key) {
    sqlite3_stmt* q = nullptr;
    sqlite3_prepare_v2(other, "SELECT value FROM prefs WHERE key = ?1", -1, &q, nullptr);
    sqlite3_bind_text(q, 1, key, -1, SQLITE_TRANSIENT);
    std::string v = sqlite3_step(q) == SQLITE_ROW
                        ? reinterpret_cast<const char*>(sqlite3_column_text(q, 0))
                        : "<none>";
    sqlite3_finalize(q);
    return v;
  };
  ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);

  s->BeginBatch();
  s->SetString("currentLevelData", "1;|2;|3;|4;|0;|");
  s->SetInt("currentBallValue", 2);
  s->SetInt("count", 40);
  s->EndBatch();
  s->SetInt("CoinCount", 50);
  s->Save();
  // The game reads what it wrote; the file still holds what it held.
  EXPECT_EQ(s->GetInt("CoinCount", 0), 50);
  EXPECT_EQ(s->GetString("currentLevelData", ""), "1;|2;|3;|4;|0;|");
  EXPECT_TRUE(s->HasKey("count"));
  EXPECT_EQ(s->GetString("count", "text"), "text")
      << "a key of the other kind reads as the default";
  EXPECT_EQ(s->All().size(), 4u);
  EXPECT_EQ(onDisk("CoinCount"), "300");
  EXPECT_EQ(onDisk("currentLevelData"), "<none>");
  ASSERT_EQ(logged.size(), 1u) << "one line says what failed";
  EXPECT_NE(logged[0].find("cannot write"), std::string::npos) << logged[0];

  ASSERT_EQ(sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
  s->SetInt("HummerCount", 1);  // the next commit takes everything kept back with it
  EXPECT_EQ(onDisk("CoinCount"), "50");
  EXPECT_EQ(onDisk("currentLevelData"), "1;|2;|3;|4;|0;|");
  EXPECT_EQ(onDisk("count"), "40");
  EXPECT_EQ(onDisk("HummerCount"), "1");
  EXPECT_EQ(logged.size(), 2u) << "and one that it is written again";

  // Closing while the lock is held elsewhere waits a little, then says what is lost.
  ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
  s->SetInt("levelId", 7);
  s.reset();
  EXPECT_EQ(logged.size(), 4u);
  EXPECT_NE(logged.back().find("lost"), std::string::npos) << logged.back();
  ASSERT_EQ(sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(other);
  auto again = SqlitePreferenceStore::Open(path);
  EXPECT_EQ(again->GetInt("CoinCount", 0), 50);
  EXPECT_EQ(again->GetInt("currentBallValue", -1), 2);
  EXPECT_FALSE(again->HasKey("levelId"));
}

// A batch kept back by a held lock and then killed leaves the file as it was: never a half.
TEST_F(StoreTest, AKeptBackBatchIsNeverWrittenInPart) {
  {
    auto s = SqlitePreferenceStore::Open(path);
    s->SetInt("CoinCount", 300);
    s->SetInt("HummerCount", 2);
  }
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &other), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
  const pid_t child = fork();
  if (child == 0) {
    auto s = SqlitePreferenceStore::Open(path, nullptr, [](const std::string&) {});
    s->BeginBatch();
    s->SetInt("CoinCount", 200);
    s->SetInt("HummerCount", 3);
    s->EndBatch();  // kept back: the lock is held
    ::kill(::getpid(), SIGKILL);
    _exit(0);
  }
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_EQ(sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(other);
  auto s = SqlitePreferenceStore::Open(path);
  EXPECT_EQ(s->GetInt("CoinCount", 0), 300);
  EXPECT_EQ(s->GetInt("HummerCount", 0), 2);
}

// The saved game as the store holds it: the board, its shooter ball and its score.
using Saved = std::tuple<std::string, int, int>;

Saved SavedOf(const PreferenceStore& s) {
  return {s.GetString("currentLevelData", ""), s.GetInt("currentBallValue", -1),
          s.GetInt("count", 0)};
}

// Wraps a store and remembers every whole saved game it held.
class WatchingStore final : public PreferenceStore {
 public:
  explicit WatchingStore(PreferenceStore& s) : inner(s) { seen.insert(SavedOf(inner)); }
  bool HasKey(std::string_view k) const override { return inner.HasKey(k); }
  int32_t GetInt(std::string_view k, int32_t f) const override { return inner.GetInt(k, f); }
  std::string GetString(std::string_view k, std::string_view f) const override {
    return inner.GetString(k, f);
  }
  // A saved game is whole once its score, the last of its three values, is written.
  void SetInt(std::string_view k, int32_t v) override {
    inner.SetInt(k, v);
    if (k == "count" || k == "currentBallValue") unbatched += depth == 0;
    if (k == "count") Settled();
  }
  void SetString(std::string_view k, std::string_view v) override {
    inner.SetString(k, v);
    if (k == "currentLevelData") unbatched += depth == 0;
  }
  void Save() override {}
  std::vector<std::pair<std::string, PrefValue>> All() const override { return inner.All(); }
  void BeginBatch() override {
    ++depth;
    inner.BeginBatch();
  }
  void EndBatch() override {
    --depth;
    inner.EndBatch();
    Settled();
  }
  void Settled() {
    if (depth == 0) seen.insert(SavedOf(inner));
  }
  PreferenceStore& inner;
  int depth = 0;
  int unbatched = 0;  // writes of a saved game's values outside a batch
  std::set<Saved> seen;
};

TEST(SaveLevel, TheBoardItsBallAndItsScoreAreWrittenAsOneBatch) {
  MemoryPreferenceStore memory;
  WatchingStore watching(memory);
  std::ostringstream out;
  ScriptRunner r(watching, 3, out);
  for (const char* l :
       {"start", "shoot 0", "settle", "shoot 2", "settle", "tap RestartGame", "settle", "reload"})
    ASSERT_TRUE(r.RunLine(l)) << l << ": " << r.Error();
  EXPECT_EQ(watching.unbatched, 0);
  EXPECT_GE(watching.seen.size(), 4u);
}

// A long game that prints a line after every shot, so the test can tell how far it got.
std::string KillScript() {
  std::string s = "start\n";
  for (int i = 0; i < 400; ++i)
    s += "shoot " + std::to_string((i * 3 + i / 7) % 5) + "\nsettle\nstate\n";
  return s;
}

TEST_F(StoreTest, KilledAtRandomMomentsTheStoreAlwaysHoldsAGameItWrote) {
  const std::string script = KillScript();
  const std::string scriptPath = (dir / "play.txt").string();
  std::ofstream(scriptPath) << script;
  std::mt19937 rng(2024);
  // Killed after a random number of shots and then a random moment within the next one, so
  // the kills fall in the middle of play on a fast machine and on a slow one alike.
  std::uniform_int_distribution<int> shotsBeforeKill(0, 12);
  std::uniform_int_distribution<int> delayUs(0, 6000);
  int resumedBoards = 0;
  for (int run = 0; run < 30; ++run) {
    // Keep a copy of the store as this run finds it, to replay the run afterwards.
    const fs::path snap = dir / "snapshot.db";
    fs::remove(snap);
    fs::remove(snap.string() + "-wal");
    if (fs::exists(path)) {
      {
        auto checkpoint = SqlitePreferenceStore::Open(path);  // folds the log into the file
      }
      fs::copy_file(path, snap);
      if (fs::exists(path + "-wal")) fs::copy_file(path + "-wal", snap.string() + "-wal");
    }
    const uint64_t seed = 100 + static_cast<uint64_t>(run);
    int lines[2];
    ASSERT_EQ(::pipe(lines), 0);
    const pid_t child = fork();
    if (child == 0) {
      const std::string seedText = std::to_string(seed);
      dup2(lines[1], 1);
      ::close(lines[0]);
      execl(TP_SIM_PATH, TP_SIM_PATH, "--seed", seedText.c_str(), "--prefs", path.c_str(),
            "--script", scriptPath.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    ::close(lines[1]);
    const int waitShots = shotsBeforeKill(rng);
    int seen = 0;
    char c;
    while (seen < waitShots && ::read(lines[0], &c, 1) == 1) seen += c == '\n';
    ::usleep(static_cast<useconds_t>(delayUs(rng)));
    ::kill(child, SIGKILL);
    ::close(lines[0]);
    int status = 0;
    waitpid(child, &status, 0);

    std::string log;
    auto store = SqlitePreferenceStore::Open(path, &log);
    ASSERT_TRUE(log.empty()) << "run " << run << ": " << log;
    const Saved stored = SavedOf(*store);
    store.reset();

    // Replay the same run from the copy: the store must hold one of the games it wrote.
    std::set<Saved> valid;
    {
      auto replayStore = fs::exists(snap)
                             ? SqlitePreferenceStore::Open(snap.string())
                             : std::unique_ptr<PreferenceStore>(new MemoryPreferenceStore());
      WatchingStore watching(*replayStore);
      std::ostringstream out;
      ScriptRunner replay(watching, seed, out);
      std::istringstream in(script);
      std::ostringstream err;
      ASSERT_EQ(replay.Run(in, err), 0) << err.str();
      valid = watching.seen;
    }
    EXPECT_TRUE(valid.count(stored))
        << "run " << run << ": the store holds a game the run never wrote: " << std::get<0>(stored)
        << " ball " << std::get<1>(stored) << " score " << std::get<2>(stored);
    if (!std::get<0>(stored).empty()) ++resumedBoards;
  }
  EXPECT_GT(resumedBoards, 20) << "most runs should have saved a game before the kill";
}

}  // namespace
}  // namespace tp::testing
