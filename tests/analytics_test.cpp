// Analytics and attribution: what AnalyticsController and AttributionObject send, the
// client's sessions and set-once properties, and the outbox that keeps every line: bounded,
// read back whole from a damaged or huge file, and no stop to the game when it cannot be
// written. No configuration value ever reaches a log line or an outbox line.
#include "platform/analytics.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "backends/desktop/FileKeep.h"
#include "game_fixture.h"
#include "platform/ads.h"
#include "platform/config.h"
#include "platform/json.h"
#include "services/AnalyticsController.h"

namespace tp::testing {
namespace {

namespace fs = std::filesystem;

// Made-up values of the right shapes: the configuration of a test, not of the game.
constexpr const char* kAnalyticsKey = "5f0c2e9a7b31d4c8e6a09f1b2d3c4e5f";
constexpr const char* kAttributionKey = "Qx7pL2mN9vR4tY6wZ8bC1d";
constexpr const char* kCallbackObject = "AttributionCallbacks";

// Sets the analytics and attribution values and leaves the other keys unset. It returns a copy,
// and the callers keep that copy alive because the runner and Services are given its address.
AppConfig TestConfig() {
  AppConfig c;
  c.Set(ConfigKey::AnalyticsKey, kAnalyticsKey);
  c.Set(ConfigKey::AttributionKey, kAttributionKey);
  c.Set(ConfigKey::AttributionCallback, kCallbackObject);
  return c;
}

// Reads the bytes untranslated, so sizes and damaged bytes compare exactly. A file that cannot be
// opened gives an empty string, the same as an empty file.
std::string ReadFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// getline drops the line ends, so "a\nb" and "a\nb\n" both give two lines. A missing last newline
// cannot be seen in the result, and callers that care must look at the text itself.
std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) out.push_back(l);
  return out;
}

// A line's kind and name, "kind name".
std::string KindName(const std::string& line) {
  // Reads the members by position: time, kind, name, properties, so index 1 is the kind and 2 the
  // name. Text of another shape comes back as a message that equals no expected pair and shows the
  // line in the failure.
  const auto m = json::ParseObject(line);
  if (!m || m->size() != 4) return "not a line: " + line;
  return (*m)[1].value.text + " " + (*m)[2].value.text;
}

// Every line of a kept text is whole and of the outbox's shape, and the text ends a line.
::testing::AssertionResult WholeLines(const std::string& text) {
  // Tested before the split, because SplitLines would hide a missing newline. An empty text
  // passes.
  if (!text.empty() && text.back() != '\n') return ::testing::AssertionFailure() << "a torn end";
  for (const std::string& l : SplitLines(text))
    if (!Outbox::WellFormed(l)) return ::testing::AssertionFailure() << "not a line: " << l;
  return ::testing::AssertionSuccess();
}

// The clients of one run of the game, on a clock and a log the test holds.
struct Clients {
  // The clock and the log list are captured by reference: a test that changes its now moves the
  // outbox's time too. The keeps, now and logs must therefore outlive this object.
  Clients(TextKeep& outboxKeep, TextKeep& userKeep, const double& now,
          std::vector<std::string>& logs)
      : log([&logs](const std::string& l) { logs.push_back(l); }),
        outbox(
            outboxKeep, [&now] { return now; }, log),
        analytics(outbox, userKeep, log),
        attribution(outbox, log) {}
  // Members are built in the order declared here: the outbox takes the log, and both clients take
  // the outbox and the log. Moving one up would hand out an object that is not built yet.
  LogSink log;
  Outbox outbox;
  AnalyticsClient analytics;
  AttributionClient attribution;
};

// One run of the real scene with those clients, as an app's main() wires them.
struct OneRun {
  // The services are filled in and the analytics client attached before game.Start(), so that what
  // the start itself sends finds its clients. The config is held by pointer and has to outlive the
  // run.
  OneRun(Clients& c, const AppConfig& config, std::vector<std::string>& logs) : game(prefs, 1) {
    Services& s = game.scene().services;
    s.config = &config;
    s.log = [&logs](const std::string& l) { logs.push_back(l); };
    c.analytics.Attach(game.scene());
    s.attribution = &c.attribution;
    game.Start();
    for (int i = 0; i < 3; ++i) game.Tick(1.f / 60.f);
  }
  // Declared before game, whose constructor takes it. It is new for each OneRun, so stored
  // preferences do not pass from one run to the next; what does pass goes through the keeps given
  // to Clients.
  MemoryPreferenceStore prefs;
  Game game;
};

// --- What the controllers send.

class Sends : public GameTest {
 protected:
  // The constructor body runs after the members are initialised, so config is already filled in
  // when its address is passed on.
  Sends() { runner.UseConfig(&config); }
  // The lines written since the last call, as "kind name" with their properties' text.
  std::vector<std::string> Sent() { return runner.analytics().outbox().TakeWritten(); }
  AppConfig config = TestConfig();
};

// 3998 + 4 = 4002 passes 4000, so the level goes from 4 to 5. The property carries the level
// reached and the event the level finished, and the property's line comes first.
TEST_F(Sends, CompletingLevelFourSetsCurrentLevelFiveThenSendsLevelCompleteWithLevelFour) {
  // 3998 points gathered towards level 4 (which needs more than 4000); two 2s merging add 4.
  Run({"pref levelId 4", "pref count 3998", "pref currentLevelData \"1;|2;|3;|4;|0;|\"",
       "pref currentBallValue 0", "start"});
  // Empties the written list, so that the lines of the start are not mixed with those of the shot.
  Sent();
  Run({"shoot 4", "settle"});
  const std::vector<std::string> lines = Sent();
  std::vector<std::string> levels;
  // Keeps the lines of the two names and cuts off the time in front of the kind, so the comparison
  // covers order, kind, name and properties but does not depend on the clock.
  for (const std::string& l : lines)
    if (l.find("\"CurrentLevel\"") != std::string::npos ||
        l.find("\"LevelComplete\"") != std::string::npos)
      levels.push_back(l.substr(l.find(",\"kind\"")));
  const std::vector<std::string> expected = {
      R"(,"kind":"set","name":"CurrentLevel","properties":{"value":5}})",
      R"(,"kind":"event","name":"LevelComplete","properties":{"Level":4}})",
  };
  EXPECT_EQ(levels, expected);
}

// Each case gets its own preferences and runner, plays its before lines, empties the written list
// and then counts what the new board alone sends.
TEST(SendsCurrentLevelOne, OnlyForABoardLaidOutBeforeThePlayerHasEverScored) {
  // Two 2s merging on the shooter's column: 4 points.
  const std::string scoringBoard = "pref currentLevelData \"1;|2;|3;|4;|0;|\"";
  struct Case {
    const char* what;
    std::vector<std::string> before;  // lines before the new board
    std::vector<std::string> layOut;  // the lines that lay out a new board
    int sent;                         // "CurrentLevel" 1 lines they send
  } cases[] = {
      {"a new player's first board", {}, {"start"}, 1},
      {"a new round before any point", {"start"}, {"tap RestartGame", "settle"}, 1},
      {"a new round after a merge has scored",
       {scoringBoard, "pref currentBallValue 0", "start", "shoot 4", "settle"},
       {"tap RestartGame", "settle"},
       0},
      {"a player with a best score", {"pref bestCount 10"}, {"start"}, 0},
      {"a new round of a player with a best score",
       {"pref bestCount 10", "start"},
       {"tap RestartGame", "settle"},
       0},
  };
  const AppConfig config = TestConfig();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MemoryPreferenceStore prefs;
    std::ostringstream out;
    ScriptRunner r(prefs, 1, out);
    r.UseConfig(&config);
    for (const std::string& l : c.before) ASSERT_TRUE(r.RunLine(l)) << l << ": " << r.Error();
    // A before list that ends in "settle" is taken as one that played a scoring shot. Without a
    // point scored, that case would be the same as a new round before any point and would prove
    // nothing. A new case ending that way has to score too.
    if (!c.before.empty() && c.before.back() == "settle") {
      ASSERT_GT(r.game()->data()->GetCount(), 0) << "the merge scored";
    }
    // The first board of the before lines may have sent its own CurrentLevel 1; it must not be
    // counted for the board laid out next.
    r.analytics().outbox().TakeWritten();
    for (const std::string& l : c.layOut) ASSERT_TRUE(r.RunLine(l)) << l << ": " << r.Error();
    int sent = 0, otherLevels = 0;
    for (const std::string& l : r.analytics().outbox().TakeWritten()) {
      // The brace after the 1 is part of the match, so a value of 10 or 12 is not taken for 1.
      // Such a line falls to the second test and counts as another level, of which there must be
      // none.
      if (l.find(R"("kind":"set","name":"CurrentLevel","properties":{"value":1})") !=
          std::string::npos)
        ++sent;
      else if (l.find(R"("name":"CurrentLevel")") != std::string::npos)
        ++otherLevels;
    }
    EXPECT_EQ(sent, c.sent);
    EXPECT_EQ(otherLevels, 0);
  }
}

// Calls the controller directly, without playing. Five calls give four lines, since the second
// conversion value adds none. Numbers go out bare and texts quoted, and the share's two properties
// keep their order.
TEST_F(Sends, EachSendGoesOutWithItsTypedPropertiesInOrder) {
  Run({"start"});
  Sent();
  // The scene and its controller are looked up after "start" has run, and both are dereferenced
  // without a check.
  auto& a = *runner.game()->scene().Find("AnalyticsObject")->GetComponent<AnalyticsController>();
  a.SendLevelStart(3);
  a.SendLevelEnd(3);
  a.SendShare("Shared", "com.example.chat");
  a.SetUserConversionData("organic");
  a.SetUserConversionData("paid");  // once: the first value holds
  std::vector<std::string> tails;
  for (const std::string& l : Sent()) tails.push_back(l.substr(l.find(",\"kind\"")));
  const std::vector<std::string> expected = {
      R"(,"kind":"event","name":"LevelStart","properties":{"Level":3}})",
      R"(,"kind":"event","name":"LevelEnd","properties":{"Level":3}})",
      R"(,"kind":"event","name":"Share","properties":{"Share result":"Shared","selected app:":"com.example.chat"}})",
      R"(,"kind":"set_once","name":"AF_Source","properties":{"value":"organic"}})",
  };
  EXPECT_EQ(tails, expected);
}

TEST_F(Sends, ASessionStartsWithTheGameAndWhenItComesBackAndEndsWhenItIsLeft) {
  // Traced: start opens a session, pause true ends it, the first pause false opens the second, the
  // repeated pause false adds nothing, and reload ends that one and opens a third. That makes five
  // lines.
  Run({"start", "pause true", "step 1", "pause false", "pause false", "reload"});
  std::vector<std::string> sessions;
  for (const std::string& l : Sent())
    if (KindName(l).starts_with("session")) sessions.push_back(KindName(l));
  const std::vector<std::string> expected = {"session start", "session end", "session start",
                                             "session end", "session start"};
  EXPECT_EQ(sessions, expected);
}

TEST_F(Sends, TheRunnersStateCarriesTheLinesWrittenSinceTheLastState) {
  Run({"start"});
  // Reading the state also empties the written list, so all three checks below look in this one
  // copy. A second StateJson() has nothing left to show, which the last check of the test relies
  // on.
  const std::string first = runner.StateJson();
  // The time is written in milliseconds, while Outbox::Line and the test clocks here take seconds.
  // The session start has to be the first line in the array, ahead of the sign-up day and the
  // attribution start.
  EXPECT_NE(first.find("\"outbox\":[{\"time\":1780315200000,\"kind\":\"session\",\"name\":"
                       "\"start\",\"properties\":{}},"),
            std::string::npos)
      << first;
  EXPECT_NE(first.find(R"("name":"sign_up_date","properties":{"value":"2026-06-01"})"),
            std::string::npos);
  EXPECT_NE(first.find(R"("kind":"attribution","name":"start","properties":{"callbackObject":")"
                       "AttributionCallbacks\"}"),
            std::string::npos);
  EXPECT_NE(runner.StateJson().find("\"outbox\":[]"), std::string::npos);
}

// A start without the key: the configuration's one line names it, and neither the client
// nor the game's sends add another about the service left off.
TEST(AnalyticsOff, WithoutAKeyNothingGoesOutAndOnlyTheConfigurationSaysSo) {
  // The keeps start without text. After the run, the outbox keep must still have none at all: an
  // empty text would already mean that something was written.
  MemoryKeep outboxKeep, userKeep;
  const AppConfig none = ParseConfig(std::nullopt, {});
  // The list begins with the configuration's own problem lines, as main() would print them, and
  // the clients add theirs behind. The count below therefore covers both.
  std::vector<std::string> logs(none.problems);
  const double now = 1780315200;
  Clients c(outboxKeep, userKeep, now, logs);
  {
    OneRun run(c, none, logs);
    auto& a = *run.game.scene().Find("AnalyticsObject")->GetComponent<AnalyticsController>();
    // The sends and the pause go through the same controller and scene as in a configured game;
    // with no key they have to pass without a line and without a complaint in the log.
    a.SendLevelComplete(4);
    a.SendShare("Shared", "target");
    run.game.scene().ApplicationPause(true);
  }
  EXPECT_TRUE(c.outbox.Lines().empty());
  EXPECT_FALSE(outboxKeep.text);
  int said = 0;
  // Adds 1 for each log line that mentions analytics anywhere. The configuration's line does so
  // once, by naming the key, and that accounts for the whole count.
  for (const std::string& l : logs) said += l.find("analytics") != std::string::npos;
  EXPECT_EQ(said, 1) << ::testing::PrintToString(logs);
  EXPECT_FALSE(c.analytics.Initialized());
}

// A start, wired as the desktop's main() wires it (the configuration's lines first, then
// every service's), prints one line for the services left off for want of their keys and
// one for each value that is there but malformed, and nothing more about either.
TEST(StartLines, OneLineForTheKeysNotGivenAndOneForEachMalformedValue) {
  // The expected list is compared whole and in order, so an extra line, a missing one or a swapped
  // pair fails the case.
  struct Case {
    const char* name;
    std::optional<std::string> file;
    std::vector<std::string> expected;  // every line the start prints, in order
  } cases[] = {
      {"no configuration at all",
       std::nullopt,
       {"config: no analytics key, attribution key, attribution callback, ad key, store id, "
        "share link, score server (config.json or TUMBLEPLINK_* variables): those services stay "
        "off"}},
      {"a malformed ad key, the rest not given",
       std::string(R"({"adAppKey": "NOT-A-KEY"})"),
       {"config: the ad application key (config.json adAppKey) is malformed; its client is not "
        "started",
        "config: no analytics key, attribution key, attribution callback, store id, share link, "
        "score server (config.json or TUMBLEPLINK_* variables): those services stay off"}},
      {"only the store id missing",
       std::string(R"({"analyticsKey": "0123456789abcdef0123456789abcdef", )"
                   R"("attributionKey": "Ab3dEf6hIj9lMn2pQr5tUv", )"
                   R"("attributionCallback": "AttributionCallbacks", "adAppKey": "0a1b2c3d", )"
                   R"("shareLink": "https://example.com/t", )"
                   R"("scoreServer": "https://scores.example.com"})"),
       {"config: no store id (config.json or TUMBLEPLINK_* variables): that service stays off"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const AppConfig config = ParseConfig(c.file, {});
    std::vector<std::string> logs(config.problems);
    MemoryKeep outboxKeep, userKeep;
    const double now = 1780315200;
    Clients clients(outboxKeep, userKeep, now, logs);
    // Logs through the same sink as the other clients, so its lines land in the list that is
    // checked. It is attached below before game.Start(), like the analytics client.
    SimulatedAdClient ads(clients.log);
    MemoryPreferenceStore prefs;
    Game game(prefs, 1);
    Services& s = game.scene().services;
    s.config = &config;
    s.log = clients.log;
    clients.analytics.Attach(game.scene());
    s.attribution = &clients.attribution;
    ads.Attach(game.scene());
    game.Start();
    // Ten frames are played before the log is looked at, so a line that a service adds shortly
    // after the start is caught as well.
    for (int i = 0; i < 10; ++i) game.Tick(1.f / 60.f);
    // A started service writes its debug lines; only the configuration's lines are problems.
    std::vector<std::string> problems;
    // Picks out problems by their wording. A service's debug line that contains " not " or " off"
    // would be taken for one too and fail the comparison, so new log texts have to keep clear of
    // those words.
    for (const std::string& l : logs)
      if (l.starts_with("config:") || l.find(" not ") != std::string::npos ||
          l.find(" off") != std::string::npos || l.find("nowhere") != std::string::npos)
        problems.push_back(l);
    EXPECT_EQ(problems, c.expected) << ::testing::PrintToString(logs);
    // Stricter than the filter above: where the configuration yields no ad key, no line at all may
    // begin with "ads", whatever it says. The same holds below for analytics.
    if (!config.Get(ConfigKey::AdAppKey)) {
      for (const std::string& l : logs) EXPECT_FALSE(l.starts_with("ads")) << l;
    }
    if (!config.Get(ConfigKey::AnalyticsKey)) {
      for (const std::string& l : logs) EXPECT_FALSE(l.starts_with("analytics")) << l;
    }
  }
}

// --- Across runs, on the desktop's files.

class DataFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test's name keep tests that run at the same time out of each other's
    // folder. What an earlier process with the same id may have left is removed first.
    dir = fs::path(::testing::TempDir()) /
          ("tp_analytics_" + std::to_string(::getpid()) + "_" +
           std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override {
    // The read-only test can leave the outbox file immutable, and then even root could not delete
    // it and remove_all would throw. For the other tests the command changes nothing, so its
    // result and its messages are ignored.
    std::system(("chattr -i '" + outboxPath().string() + "' 2>/dev/null").c_str());
    fs::remove_all(dir);
  }
  fs::path outboxPath() const { return dir / "outbox.jsonl"; }
  fs::path userPath() const { return dir / "analytics-user.json"; }

  // One run of the game on the files, at the given time.
  void PlayARun(double at) {
    // New keeps, clients and game on each call, as when the program is started again. What one run
    // knows of another comes from the two files.
    FileKeep outboxKeep(outboxPath().string()), userKeep(userPath().string());
    // Set before the clients are built, because they read the clock through a reference to this
    // member while they start.
    now = at;
    Clients c(outboxKeep, userKeep, now, logs);
    OneRun run(c, config, logs);
    // Copied out while the client still exists; c is gone when the function returns.
    lastUserValue = c.analytics.UserProperty("sign_up_date");
  }

  fs::path dir;
  double now = 0;
  std::vector<std::string> logs;
  AppConfig config = TestConfig();
  std::optional<PropertyValue> lastUserValue;
};

TEST_F(DataFolder, SignUpDateKeepsItsFirstValueAcrossRuns) {
  PlayARun(1780315200);               // 2026-06-01, noon UTC
  // 40 × 86400 = 3456000 seconds on, so the second run falls on another day and a date set again
  // would show. The test searches the outbox for that later day and must not find it.
  PlayARun(1780315200 + 40 * 86400);  // forty days later
  ASSERT_TRUE(lastUserValue);
  EXPECT_EQ(std::get<std::string>(*lastUserValue), "2026-06-01");
  const std::string text = ReadFile(outboxPath());
  EXPECT_TRUE(WholeLines(text));
  int setOnce = 0, sessions = 0;
  for (const std::string& l : SplitLines(text)) {
    setOnce += KindName(l) == "set_once sign_up_date";
    sessions += KindName(l) == "session start";
  }
  // Two starts but a single set_once line: the second run finds the value in the user file and
  // sends nothing for it.
  EXPECT_EQ(setOnce, 1) << text;
  EXPECT_EQ(sessions, 2) << "both runs went out";
  EXPECT_NE(text.find(R"("value":"2026-06-01")"), std::string::npos);
  EXPECT_EQ(text.find("2026-07-11"), std::string::npos);
  // Compares the whole user file, so another property, another order or a changed date fails here.
  // CurrentLevel is 1 because both runs begin with empty preferences.
  EXPECT_EQ(ReadFile(userPath()), R"({"CurrentLevel":1,"sign_up_date":"2026-06-01"})");
}

TEST_F(DataFolder, ADamagedOutboxKeepsItsWholeLinesAndSaysSoOnce) {
  const std::string good =
      Outbox::Line(1780315200, "event", "LevelComplete", {{"Level", int64_t{4}}});
  const struct {
    const char* what;
    // The last case passes its length, 7, and splits its literal behind \x7f, because an E
    // directly after it would be read as one more hex digit.
    std::string text;
    // In the second case both the garbage and {"time":1} count, which makes 2: the latter is valid
    // JSON but does not have the four members of a line.
    size_t damaged;
  } cases[] = {
      {"torn last line", good + "\n" + good.substr(0, 30), 1},
      {"garbage between", good + "\n\x01\xff garbage\n{\"time\":1}\n" + good + "\n", 2},
      {"not JSON at all",
       std::string("\x7f"
                   "ELF\x02\x01\x01",
                   7),
       1},
  };
  for (const auto& c : cases) {
    { std::ofstream(outboxPath(), std::ios::binary) << c.text; }
    // The log list belongs to the fixture and would otherwise still hold the line of the case
    // before.
    logs.clear();
    FileKeep keep(outboxPath().string());
    Outbox outbox(
        keep, [] { return 1780400000.0; }, [this](const std::string& l) { logs.push_back(l); });
    // A write after the repair shows that the new line stands on its own and is not glued to the
    // torn end. The log must still hold one line afterwards.
    outbox.Write("event", "LevelStart", {{"Level", int64_t{5}}});
    const std::string text = ReadFile(outboxPath());
    EXPECT_TRUE(WholeLines(text)) << c.what;
    ASSERT_EQ(logs.size(), 1u) << c.what;
    EXPECT_NE(logs[0].find("outbox.jsonl held " + std::to_string(c.damaged) + " damaged line"),
              std::string::npos)
        << logs[0];
    // The copy set aside has to match the damaged file byte for byte, and each case replaces the
    // copy of the one before.
    EXPECT_EQ(ReadFile(dir / "outbox.jsonl.damaged"), c.text) << "kept aside for a look";
    EXPECT_EQ(KindName(SplitLines(text).back()), "event LevelStart") << c.what;
  }
}

TEST_F(DataFolder, AHugeOutboxKeepsItsNewestLinesAndCountsTheDropped) {
  std::string text;
  size_t n = 0;
  // The shift binds tighter than the comparison, so the loop runs until the text reaches 12 ×
  // 1048576 bytes. Each line carries its own index as the level, which lets the newest one be
  // recognised as n - 1.
  while (text.size() < 12u << 20) {  // 12 MB, three times what is read back
    text += Outbox::Line(1780315200 + static_cast<double>(n), "event", "LevelStart",
                         {{"Level", static_cast<int64_t>(n)}}) +
            "\n";
    ++n;
  }
  { std::ofstream(outboxPath(), std::ios::binary) << text; }
  FileKeep keep(outboxPath().string());
  Outbox outbox(
      keep, [] { return 1780400000.0; }, [this](const std::string& l) { logs.push_back(l); });
  // Building the outbox is enough to read, shorten and report; nothing has been written through it
  // yet.
  ASSERT_EQ(logs.size(), 1u);
  EXPECT_NE(logs[0].find("was " + std::to_string(text.size()) + " bytes"), std::string::npos)
      << logs[0];
  EXPECT_EQ(outbox.Lines().size(), Outbox::kDefaultLimit);
  // n counts all lines of the file, also those in the part that is not read back, so the dropped
  // count has to include lines that were skipped unread.
  EXPECT_EQ(outbox.Dropped(), n - Outbox::kDefaultLimit);
  EXPECT_NE(outbox.Lines().back().find("\"Level\":" + std::to_string(n - 1) + "}"),
            std::string::npos);
  const std::string kept = ReadFile(outboxPath());
  EXPECT_TRUE(WholeLines(kept));
  const std::vector<std::string> lines = SplitLines(kept);
  // One more than the limit: the line with the dropped count stands first in the file but is not
  // among Lines().
  ASSERT_EQ(lines.size(), Outbox::kDefaultLimit + 1);
  EXPECT_NE(lines[0].find("\"kind\":\"dropped\",\"name\":\"\",\"properties\":{\"count\":" +
                          std::to_string(n - Outbox::kDefaultLimit) + "}"),
            std::string::npos)
      << lines[0];
  // Read back again, the count goes on from where it was.
  FileKeep again(outboxPath().string());
  // Opened on the shortened file without a clock or a log. The first line must come back as the
  // count and not as an ordinary line, or Lines() would be one longer than before.
  Outbox reopened(again);
  EXPECT_EQ(reopened.Dropped(), n - Outbox::kDefaultLimit);
  EXPECT_EQ(reopened.Lines(), outbox.Lines());
}

TEST_F(DataFolder, AReadOnlyOutboxLeavesTheGamePlayingWithOneLineAndTheFileUntouched) {
  // The file's whole content, kept to show at the end that not a byte was changed or added.
  const std::string before = Outbox::Line(1780315200, "session", "start", {}) + "\n";
  { std::ofstream(outboxPath(), std::ios::binary) << before; }
  // Root writes through permissions; the immutable attribute holds even for root.
  if (geteuid() == 0) {
    // The command fails where the file system or the account does not allow the attribute. The
    // file would then still be writable for root, so the test is skipped instead of passing or
    // failing for the wrong reason.
    if (std::system(("chattr +i '" + outboxPath().string() + "' 2>/dev/null").c_str()) != 0)
      GTEST_SKIP() << "no immutable files here, and root writes through read-only ones";
  } else {
    fs::permissions(outboxPath(), fs::perms::owner_read | fs::perms::group_read);
  }
  FileKeep outboxKeep(outboxPath().string()), userKeep(userPath().string());
  now = 1780315200;
  Clients c(outboxKeep, userKeep, now, logs);
  {
    OneRun run(c, config, logs);
    // Leaving and coming back adds a session end and a start, so several writes fail during the
    // run while the log may mention it once.
    run.game.scene().ApplicationPause(true);
    run.game.scene().ApplicationPause(false);
    for (int i = 0; i < 30; ++i) run.game.Tick(1.f / 60.f);
    ASSERT_NE(run.game.board(), nullptr);
    EXPECT_EQ(run.game.board()->balls[0].size(), 1u) << "the first row is laid out";
  }
  EXPECT_EQ(ReadFile(outboxPath()), before);
  // The run's session start, end and second start and the sign-up day already make four.
  EXPECT_GE(c.outbox.Lines().size(), 4u) << "kept in memory";
  EXPECT_FALSE(c.outbox.Durable());
  int said = 0;
  for (const std::string& l : logs)
    said += l.find("outbox.jsonl cannot be written") != std::string::npos;
  EXPECT_EQ(said, 1);
}

TEST_F(DataFolder, ALockHeldByAnotherCopyIsNeverWaitedForAndTheLinesComeLaterWhole) {
  FileKeep keep(outboxPath().string());
  Outbox outbox(
      keep, [] { return 1780315200.0; }, [this](const std::string& l) { logs.push_back(l); });
  outbox.Write("event", "LevelStart", {{"Level", int64_t{1}}});
  {
    // Another copy of the game in the middle of its own write.
    const int other = ::open(outboxPath().c_str(), O_RDWR);
    ASSERT_GE(other, 0);
    ASSERT_EQ(flock(other, LOCK_EX), 0);
    // Were the lock waited for, the test would hang here, since it is released further down by
    // this same thread. Both writes have to return and leave their lines in memory.
    outbox.Write("event", "LevelStart", {{"Level", int64_t{2}}});
    outbox.Write("event", "LevelStart", {{"Level", int64_t{3}}});
    EXPECT_FALSE(outbox.Durable());
    EXPECT_EQ(SplitLines(ReadFile(outboxPath())).size(), 1u) << "nothing written under the lock";
    ::close(other);
  }
  // Two writes met the lock, but the log has one line for both.
  ASSERT_EQ(logs.size(), 1u);
  EXPECT_NE(logs[0].find("another copy of the game holds it"), std::string::npos) << logs[0];
  // With the lock gone, this write first brings the two lines held back and then its own, so the
  // file reads 1, 2, 3, 4 with no gap and no repeat.
  outbox.Write("event", "LevelStart", {{"Level", int64_t{4}}});
  EXPECT_TRUE(outbox.Durable());
  const std::string text = ReadFile(outboxPath());
  EXPECT_TRUE(WholeLines(text));
  std::vector<std::string> levels;
  for (const std::string& l : SplitLines(text)) levels.push_back(l.substr(l.find("\"Level\"")));
  EXPECT_EQ(levels, (std::vector<std::string>{"\"Level\":1}}", "\"Level\":2}}", "\"Level\":3}}",
                                              "\"Level\":4}}"}));
}

TEST_F(DataFolder, AnAppendAfterAnotherCopysRewriteLandsInTheFileThatIsThere) {
  FileKeep a(outboxPath().string()), b(outboxPath().string());
  std::string error;
  ASSERT_TRUE(a.Append("a1\n", error)) << error;
  ASSERT_TRUE(b.Append("b1\n", error)) << error;
  // b has already used the file when a rewrites it. If the rewrite puts a new file in place and b
  // went on with the one it had open, b2 would be lost; the text expected below is the rewritten
  // one followed by b2.
  ASSERT_TRUE(a.Replace("r\n", error)) << error;
  ASSERT_TRUE(b.Append("b2\n", error)) << error;
  EXPECT_EQ(ReadFile(outboxPath()), "r\nb2\n");
}

TEST(OutboxBound, PastItsLimitTheOldestQuarterGoesAndTheFirstLineCountsThem) {
  MemoryKeep keep;
  double now = 1000;
  Outbox outbox(
      keep, [&now] { return now; }, {}, 8);
  for (int i = 0; i < 17; ++i) {
    now += 1;
    outbox.Write("event", "LevelStart", {{"Level", int64_t{i}}});
  }
  // Each time a ninth line comes, the oldest two go: five times in seventeen lines.
  EXPECT_EQ(outbox.Dropped(), 10u);
  EXPECT_EQ(outbox.Lines().size(), 7u);
  EXPECT_NE(outbox.Lines().back().find("\"Level\":16}"), std::string::npos);
  ASSERT_TRUE(keep.text);
  EXPECT_TRUE(WholeLines(*keep.text));
  const std::vector<std::string> lines = SplitLines(*keep.text);
  EXPECT_NE(lines.front().find("\"kind\":\"dropped\""), std::string::npos);
  EXPECT_NE(lines.front().find("\"count\":10}"), std::string::npos);
  // The counting line is extra in the kept text: 7 lines and the count make 8.
  EXPECT_EQ(lines.size(), outbox.Lines().size() + 1);
  // Every line written is in the written list in order, the dropped ones too.
  const std::vector<std::string> written = outbox.TakeWritten();
  EXPECT_EQ(written.size(), 8u) << "the written list is bounded as the outbox is";
}

// --- No configuration value in any log line or outbox line.

TEST(Secrets, NoConfigurationValueReachesALogLineOrAnOutboxLine) {
  // Unusual spellings, so that finding one of them in a line means the value itself got there and
  // not a common word.
  const std::string shareLink = "https://example.com/s3cr3t-l1nk";
  const std::string storeId = "com.example.s3cr3tstore";
  const std::string adKey = "9e8d7c6b";
  std::ostringstream file;
  file << "{\"analyticsKey\":\"" << kAnalyticsKey << "\",\"attributionKey\":\"" << kAttributionKey
       << "\",\"attributionCallback\":\"" << kCallbackObject << "\",\"adAppKey\":\"" << adKey
       << "\",\"storeId\":\"" << storeId << "\",\"shareLink\":\"" << shareLink << "\"}";
  // Also malformed ones, from the environment: their lines name them, never show them.
  const AppConfig config = ParseConfig(file.str(), [](std::string_view name) {
    return name == "TUMBLEPLINK_AD_APP_KEY" ? std::optional<std::string>("XYZZY-bad-ad-key")
                                            : std::nullopt;
  });
  // Starts with the configuration's lines, so the message about the malformed key is searched as
  // well.
  std::vector<std::string> logs(config.problems);
  MemoryKeep outboxKeep, userKeep;
  const double now = 1780315200;
  Clients c(outboxKeep, userKeep, now, logs);
  {
    OneRun run(c, config, logs);
    auto& a = *run.game.scene().Find("AnalyticsObject")->GetComponent<AnalyticsController>();
    a.SendLevelComplete(4);
    a.SendShare("Shared", "target");
    run.game.scene().ApplicationPause(true);
    run.game.scene().ApplicationPause(false);
  }
  // These three checks make sure that both clients really ran and wrote. With nothing sent, the
  // search below would pass without having looked at anything.
  ASSERT_FALSE(c.outbox.Lines().empty());
  ASSERT_TRUE(c.attribution.Started());
  ASSERT_TRUE(outboxKeep.text);
  std::vector<std::string> everything = logs;
  for (const std::string& l : SplitLines(*outboxKeep.text)) everything.push_back(l);
  // Searches for the ad key of the file and for the malformed one of the environment, whichever of
  // the two the configuration went by.
  for (const std::string& secret : {std::string(kAnalyticsKey), std::string(kAttributionKey), adKey,
                                    storeId, shareLink, std::string("XYZZY-bad-ad-key")})
    for (const std::string& line : everything)
      EXPECT_EQ(line.find(secret), std::string::npos) << secret << " in: " << line;
  EXPECT_GE(everything.size(), 8u) << "there were lines to look through";
}

}  // namespace
}  // namespace tp::testing
