// The runner as a program: exit status, error lines, the state line, determinism.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Runs the command-line runner as a child process on small scripts and checks what a caller can
// observe: exit status, standard output and standard error. RunSim writes the script to a
// temporary file, starts the runner through a shell and returns a Result, which the SimCli tests
// compare with expected text. The garbage-store test adds a store file that two runs share in
// turn, so its second run depends on what the first left. The Shots test, built only when
// TP_SHOTS_PATH is defined, starts its own program and reads its output itself.
struct Result {
  int status;
  std::string out;
  std::string err;
};

// Runs the runner on a script; standard error goes to a file beside the script.
Result RunSim(const std::string& script, const std::string& args = "") {
  // Tests run in parallel processes: every call has files of its own.
  static int calls = 0;
  const std::string dir = ::testing::TempDir();
  // The process id separates parallel test processes, and the counter separates calls within one
  // process.
  const std::string tag = std::to_string(::getpid()) + "-" + std::to_string(++calls);
  const std::string in = dir + "/sim_in-" + tag + ".txt", err = dir + "/sim_err-" + tag + ".txt";
  // The temporary stream is closed at the end of this statement, so the whole script is on disk
  // before the runner opens it.
  std::ofstream(in) << script;
  const std::string cmd = std::string(TP_SIM_PATH) + " " + args + " --script " + in + " 2>" + err;
  Result r{};
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return {-1, "", "popen failed"};
  std::array<char, 4096> buf{};
  size_t n;
  while ((n = fread(buf.data(), 1, buf.size(), p)) > 0) r.out.append(buf.data(), n);
  // pclose waits for the child to end, so it must come before the error file is read; otherwise
  // the text could be incomplete.
  const int status = pclose(p);
  // A run that did not exit normally gives -1, which matches neither the 0 nor the 2 that the
  // tests expect.
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  std::ifstream e(err);
  r.err.assign(std::istreambuf_iterator<char>(e), {});
  std::remove(in.c_str());
  std::remove(err.c_str());
  return r;
}

TEST(SimCli, BadLinesStopTheScriptWithTheirNumberAndStatus2) {
  struct Case {
    const char* script;
    const char* message;  // part of what the runner says
    int line;
  } cases[] = {
      {"start\nbogus 1\nstate\n", "unknown command", 2},
      {"start\nshoot 9\nstate\n", "column", 2},
      {"start\npress 1\nstate\n", "takes 2 arguments", 2},
      {"start\npref levelId 3\nstate\n", "before start", 2},
      {"# comment\n\nrandom 7\nstart\nstate\n", "outside the range", 4},
      {"start\ntap NoSuchHandler\nstate\n", "no control bound to NoSuchHandler", 2},
      {"start\nball 3 5\nstate\n", "no ball at column 3, row 5", 2},
      {"start\nstep -1\nstate\n", "step takes seconds", 2},
      {"state\n", "has not started", 1},
      {"pref count abc\nstart\nstate\n", "neither", 1},
      {"start\nstart\nstate\n", "already started", 2},
      {"start\nshare result Shared pictures\nstate\n", "no share sheet is open", 2},
      {"start\ntap ClickShare\nshare result Sent pictures\nstate\n", "share takes result", 3},
      {"daily 2026-02-30\nstart\nstate\n", "daily takes a date", 1},
      {"daily 2026-6-1\nstart\nstate\n", "daily takes a date", 1},
      {"daily 1969-12-31\nstart\nstate\n", "daily takes a date", 1},
      {"daily\nstart\nstate\n", "takes 1 argument", 1},
  };
  for (const Case& c : cases) {
    const Result r = RunSim(c.script);
    EXPECT_EQ(r.status, 2) << c.script;
    EXPECT_NE(r.err.find("line " + std::to_string(c.line) + ":"), std::string::npos)
        << c.script << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << c.script << " said: " << r.err;
    // Each script ends with state, so a runner that went on past the bad line would leave text
    // here.
    EXPECT_TRUE(r.out.empty()) << "nothing after a bad line runs: " << r.out;
  }
}

TEST(SimCli, StateLineHasTheDocumentedKeys) {
  const Result r = RunSim("start\nstate\n");
  ASSERT_EQ(r.status, 0) << r.err;
  // An entry ending in a colon or bracket checks only that the key is there; the others also pin
  // the value a fresh game starts with.
  for (const char* key : {"\"columns\":[", "\"balls\":[", "\"shooter\":", "\"shooterX\":",
                          "\"inputOpen\":true", "\"line\":{\"shown\":false", "\"score\":0",
                          "\"maxBallValue\":4", "\"finger\":true", "\"hammerButton\":false",
                          "\"events\":[", "\"texts\":{", "\"prefs\":{", "\"shareSheet\":null"})
    EXPECT_NE(r.out.find(key), std::string::npos) << key << " in " << r.out;
  EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 1) << "one line";
}

TEST(SimCli, TheSameScriptAndSeedPlayTheSameGame) {
  const std::string script =
      "start\nshoot 0\nsettle\nshoot 1\nsettle\nshoot 2\nsettle\nshoot 2\nsettle\nstate\n";
  const Result a = RunSim(script, "--seed 42");
  const Result b = RunSim(script, "--seed 42");
  const Result c = RunSim(script, "--seed 43");
  // Checked first because two runs that failed alike would also have equal output.
  ASSERT_EQ(a.status, 0) << a.err;
  EXPECT_EQ(a.out, b.out);
  // A different seed must change the game; without this, a runner that ignored --seed would pass.
  EXPECT_NE(a.out, c.out);
}

TEST(SimCli, QueuedValuesMakeTheSameBoardOnEverySeed) {
  // The first five values fill the five columns with one ball each, and the sixth becomes the
  // shooter's ball.
  const std::string script = "random 0 1 2 3 4 0\nstart\nstate\n";
  const Result a = RunSim(script, "--seed 1");
  const Result b = RunSim(script, "--seed 99");
  ASSERT_EQ(a.status, 0) << a.err;
  EXPECT_NE(a.out.find("\"columns\":[[0],[1],[2],[3],[4]]"), std::string::npos) << a.out;
  EXPECT_NE(a.out.find("\"shooter\":0"), std::string::npos) << a.out;
  EXPECT_EQ(a.out, b.out);
}

}  // namespace

namespace {

TEST(SimCli, AGarbageStoreFileIsKeptAsideAndTheGamePlaysOn) {
  const std::string dir = ::testing::TempDir() + "/garbage-store-" + std::to_string(::getpid());
  std::system(("rm -rf " + dir + " && mkdir -p " + dir).c_str());
  const std::string db = dir + "/prefs.db";
  std::ofstream(db) << std::string(3000, '\x7f');
  const Result r =
      RunSim("start\nshoot 0\nsettle\nshoot 3\nsettle\nreload\nstate\n", "--prefs " + db);
  EXPECT_EQ(r.status, 0) << r.err;
  // The notice goes to standard error although the status is 0: a replaced store is reported but
  // does not fail the run.
  EXPECT_NE(r.err.find("kept it as"), std::string::npos) << r.err;
  EXPECT_NE(r.out.find("\"inputOpen\":true"), std::string::npos) << r.out;
  // The next run finds the new store sound and resumes from it.
  const Result again = RunSim("start\nstate\n", "--prefs " + db);
  EXPECT_TRUE(again.err.empty()) << again.err;
  // Only the part before the event log is compared, since the first run logged shots and a reload
  // that the second never played.
  EXPECT_EQ(again.out.substr(0, again.out.find("\"events\"")),
            r.out.substr(0, r.out.find("\"events\"")));
}

}  // namespace

namespace {

// Whether every byte of s belongs to a well-formed UTF-8 sequence (what JSON text must be).
bool WellFormedUtf8(const std::string& s) {
  for (size_t i = 0; i < s.size();) {
    const auto c = static_cast<unsigned char>(s[i]);
    // The lead byte gives the length. 0x80 to 0xc1 and 0xf5 upwards get 0, as no well-formed
    // sequence starts with them.
    const int n = c < 0x80                 ? 1
                  : c >= 0xc2 && c <= 0xdf ? 2
                  : c >= 0xe0 && c <= 0xef ? 3
                  : c >= 0xf0 && c <= 0xf4 ? 4
                                           : 0;
    if (n == 0 || i + n > s.size()) return false;
    // The mask keeps the payload bits of the lead byte: 0x1f for two bytes, 0x0f for three, 0x07
    // for four. For c3 a9, c3 gives 3, and 3 << 6 | 0x29 is 0xe9.
    uint32_t cp = n == 1 ? c : c & (0x7f >> n);
    for (int k = 1; k < n; ++k) {
      const auto d = static_cast<unsigned char>(s[i + k]);
      if ((d & 0xc0) != 0x80) return false;
      cp = cp << 6 | (d & 0x3f);
    }
    // The smallest code point that needs n bytes, indexed by n. e0 80 af decodes to 0x2f, below
    // 0x800, so it is overlong and refused.
    static constexpr uint32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < kLeast[n] || cp > 0x10ffff || (cp >= 0xd800 && cp <= 0xdfff)) return false;
    i += static_cast<size_t>(n);
  }
  return true;
}

TEST(SimCli, StoredTextsOfAnyBytesPrintAsValidJson) {
  struct Case {
    // Raw bytes, placed between quotes in a pref line. The literal with \xff is split before its b
    // because a hex escape would take the b as another digit.
    std::string stored;
    std::string printed;  // as the state line writes it
  } cases[] = {
      {"plain", "\"plain\""},
      {"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x8e\xb1",
       "\"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x8e\xb1\""},
      {"a\xff"
       "b",
       "\"a\\u00ffb\""},                              // a byte that is never UTF-8
      {"\xc3(", "\"\\u00c3(\""},                      // a lead byte without its continuation
      {"\x80\xbf", "\"\\u0080\\u00bf\""},             // stray continuation bytes
      {"\xc0\xaf", "\"\\u00c0\\u00af\""},             // an overlong '/'
      {"\xed\xa0\x80", "\"\\u00ed\\u00a0\\u0080\""},  // a surrogate
      {"\xe2\x82", "\"\\u00e2\\u0082\""},             // a sequence cut short at the end
      {"tab\there", "\"tab\\there\""},
  };
  for (const Case& c : cases) {
    const Result r = RunSim("pref note \"" + c.stored + "\"\nstart\nstate\n");
    ASSERT_EQ(r.status, 0) << r.err;
    // Checks the whole output, so a raw bad byte anywhere in the state line fails, not just one in
    // the note.
    EXPECT_TRUE(WellFormedUtf8(r.out)) << c.printed;
    EXPECT_NE(r.out.find("\"note\":" + c.printed), std::string::npos)
        << c.printed << " in " << r.out;
  }
}

#ifdef TP_SHOTS_PATH
TEST(Shots, PrintsEachStateLineAndEachPicturesPathInTheScriptsOrder) {
  const std::string dir = ::testing::TempDir() + "/shots-" + std::to_string(::getpid());
  const std::string script = dir + "/script.txt";
  std::system(("rm -rf '" + dir + "' && mkdir -p '" + dir + "'").c_str());
  std::ofstream(script) << "pref currentBallValue 3\nstart\nstate\nshot first\nshoot 0\n"
                           "settle\nstate\n";
  // Under the sanitizers the offscreen renderer's driver (loaded at run time) leaves
  // allocations at exit that the leak checker reports; what is checked here is the output.
  const std::string cmd = "ASAN_OPTIONS=detect_leaks=0 " + std::string(TP_SHOTS_PATH) + " '" +
                          script + "' '" + dir + "' 2>&1";
  std::string out;
  FILE* p = popen(cmd.c_str(), "r");
  ASSERT_NE(p, nullptr);
  std::array<char, 4096> buf{};
  size_t n;
  while ((n = fread(buf.data(), 1, buf.size(), p)) > 0) out.append(buf.data(), n);
  const int status = pclose(p);
  // Skips only on status 1 together with this message; other failures reach the assertion after
  // it.
  if (WIFEXITED(status) && WEXITSTATUS(status) == 1 && out.find("no renderer") != std::string::npos)
    GTEST_SKIP() << out;
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << out;
  std::vector<std::string> lines;
  size_t at = 0;
  for (size_t nl; (nl = out.find('\n', at)) != std::string::npos; at = nl + 1)
    lines.push_back(out.substr(at, nl - at));
  // Two state lines with the path of one picture between them.
  ASSERT_EQ(lines.size(), 3u) << out;
  // rfind with position 0 can match only at the start, so this tests a prefix.
  EXPECT_EQ(lines[0].rfind("{\"columns\":", 0), 0u) << lines[0];
  // The pref line before start sets the ball value to 3, and the first state must show it as the
  // shooter.
  EXPECT_NE(lines[0].find("\"shooter\":3"), std::string::npos) << lines[0];
  EXPECT_EQ(lines[1], dir + "/first.png");
  EXPECT_EQ(lines[2].rfind("{\"columns\":", 0), 0u) << lines[2];
  EXPECT_NE(lines[0], lines[2]) << "the shot between them";
  std::ifstream png(dir + "/first.png", std::ios::binary);
  EXPECT_TRUE(png.good());
  std::system(("rm -rf '" + dir + "'").c_str());
}
#endif

}  // namespace
