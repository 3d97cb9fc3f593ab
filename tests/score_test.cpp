// The daily board's client: the submission queue kept with the round's end in one batch,
// its tries and their waits, the kept answer and the panel's rank line, the top list read
// strictly (hostile names included), and a restart at every frame of the shot that ends a
// daily round finding the code queued or not, never half.
#include <sstream>
#include <string>
#include <vector>

#include "board/Replay.h"
#include "game_fixture.h"
#include "platform/score.h"
#include "platform/ui.h"
#include "menus/TodaysBestController.h"
#include "platform/font.h"
#include "platform/textinput.h"
#include "progress/ScoreSender.h"
#include "scene/Watch.h"

namespace tp::testing {
namespace {

// Gives two different results for two cases. A shown label with empty text gives "", while an
// object that Find does not return, or one without a Text component, gives "(not shown)". Several
// checks below depend on telling the two apart.
std::string ShownText(ScriptRunner& r, const char* name) {
  const GameObject* o = r.game()->scene().Find(name);
  const auto* t = o ? o->GetComponent<tp::Text>() : nullptr;
  return t ? t->text : "(not shown)";
}

// Reads the four submission keys straight from the store, not from the running sender, so the
// tests see what has landed there and would outlive a restart. The values go through the strict
// State::From, so an absent key, read as "", counts as none, and so does a malformed one.
scores::State Stored(const PreferenceStore& prefs) {
  using namespace prefkeys;
  return scores::State::From({prefs.GetString(kScoreQueue, ""), prefs.GetString(kScoreToken, ""),
                              prefs.GetString(kScoreName, ""), prefs.GetString(kScoreAnswer, "")});
}

// Answers the round of 2026-06-01 that the tests play. Of its fields only the date, rank and total
// come back in the kept Answer, as {200, "2026-06-01", 3, 3401}; the score and best are not in it.
const char* kAnswer200 = R"({"date":"2026-06-01","score":412,"rank":3,"total":3401,"best":530})";

// --- Plain rules --------------------------------------------------------------------------

TEST(ScoreRules, RankLinesNamesAndWaits) {
  // The ending follows the last two digits before the last one: 11, 12, 112 and 1013 take "th",
  // while 21 takes "st". Both numbers get thousands separators, so rank 1013 is shown as
  // "1,013th".
  const struct {
    int rank, total;
    const char* line;
  } lines[] = {{1, 1, "1st of 1 today"},         {2, 9, "2nd of 9 today"},
               {3, 57, "3rd of 57 today"},        {11, 20, "11th of 20 today"},
               {12, 3401, "12th of 3,401 today"}, {112, 1000, "112th of 1,000 today"},
               {21, 1234567, "21st of 1,234,567 today"}, {1013, 2000, "1,013th of 2,000 today"}};
  for (const auto& l : lines) EXPECT_EQ(scores::RankLine(l.rank, l.total), l.line);

  // The length limit is 16: "sixteen chars ok" has exactly 16 characters and passes. Spaces inside
  // a name are allowed, but a name of nothing else is refused, as are angle brackets, control
  // characters and letters outside ASCII.
  const struct {
    const char* name;
    bool valid;
  } names[] = {{"Player0042", true}, {"Ann-Marie_2", true}, {"a b", true},
               {"sixteen chars ok", true}, {"seventeen chars!!", false}, {"", false},
               {"   ", false}, {"<b>", false}, {"tab\there", false}, {"Zo\xc3\xab", false}};
  for (const auto& n : names) EXPECT_EQ(scores::NameValid(n.name), n.valid) << n.name;
  // What a name field keeps of what is typed, and the name it gives.
  struct Typed {
    // The raw keys pass through two steps. NameTyped drops characters that are not allowed and
    // cuts to 16 but keeps the outer spaces, so a player can still type a space between two words.
    // NameOf then trims the ends, which can leave nothing.
    const char* typed;
    const char* kept;
    const char* name;
  } typed[] = {{"Ann Lee", "Ann Lee", "Ann Lee"},
               {"  Ann  ", "  Ann  ", "Ann"},
               {"<script>", "script", "script"},
               {"Zo\xc3\xab\x01\x7f", "Zo", "Zo"},
               {"12345678901234567890", "1234567890123456", "1234567890123456"},
               {"   ", "   ", ""}};
  for (const Typed& t : typed) {
    EXPECT_EQ(scores::NameTyped(t.typed), t.kept) << t.typed;
    EXPECT_EQ(scores::NameOf(scores::NameTyped(t.typed)), t.name) << t.typed;
  }
  // The number is cut to its last four digits and padded with zeros: 42 gives 0042, and 123456
  // gives 3456.
  EXPECT_EQ(scores::MadeName(42), "Player0042");
  EXPECT_EQ(scores::MadeName(123456), "Player3456");

  // 2 s doubling to 5 min; a longer Retry-After wins, up to an hour.
  const double waits[] = {2, 4, 8, 16, 32, 64, 128, 256, 300, 300};
  // Tries count from 1, hence the index tries - 1. The wait is 2 to the power of tries until the
  // cap: the 8th try gives 256, and the 9th would give 512 but is held at 300.
  for (int tries = 1; tries <= 10; ++tries)
    EXPECT_EQ(scores::WaitAfter(tries, std::nullopt), waits[tries - 1]) << tries;
  EXPECT_EQ(scores::WaitAfter(1, 30), 30);
  // The fifth try already waits 32 s on its own, so a Retry-After of 3 cannot shorten it.
  EXPECT_EQ(scores::WaitAfter(5, 3), 32);
  EXPECT_EQ(scores::WaitAfter(1, 999999), 3600);

  // Status 0 stands for no answer at all. Together with 408, 429 and the listed 5xx codes it keeps
  // the submission queued; the other 4xx codes below are final, because sending the same body
  // again would not change them.
  for (int status : {0, 408, 429, 500, 502, 503, 504})
    EXPECT_EQ(scores::OutcomeOf(status), scores::Outcome::Retry) << status;
  for (int status : {200, 400, 401, 404, 409, 413, 422})
    EXPECT_EQ(scores::OutcomeOf(status), scores::Outcome::Done) << status;

  // Only the form in whole seconds is read. The date form gives no value, so the wait falls back
  // to the doubling one.
  EXPECT_EQ(ParseRetryAfter("120"), 120);
  EXPECT_EQ(ParseRetryAfter(" 7 "), 7);
  EXPECT_EQ(ParseRetryAfter("Fri, 25 Dec 2026 04:00:00 GMT"), std::nullopt);
  EXPECT_EQ(ParseRetryAfter("-1"), std::nullopt);
}

TEST(ScoreRules, TheStoreIsReadStrictly) {
  // The token's hex digits come in both cases here, so the round trip also shows that their case
  // is kept.
  const scores::State good{{"BBAAQ", "CCx-_"}, "0123456789abcdef0123456789ABCDEF", "Player0001",
                           scores::Answer{200, "2026-06-01", 3, 57}};
  EXPECT_EQ(scores::State::From(good.Stored()), good) << "what the game writes reads back";
  // A refusal has no date or rank. It must still read back as an answer, although a 200 without
  // those fields does not.
  const scores::State refused{{}, good.token, good.name, scores::Answer{400, "", 0, 0}};
  EXPECT_EQ(scores::State::From(refused.Stored()), refused);
  // Values the game would never write count as none; a bad line leaves the others.
  const scores::State junk = scores::State::From(
      {"BBAAQ\n<script>\n\nCC CC\nDDD", "0123", "<b>Bold</b>", "200 2026-06-01 9 3"});
  // Each queue line is judged by itself: the markup, the empty line and the code with a space go,
  // and the two whole codes stay in their order.
  EXPECT_EQ(junk.queue, (std::vector<std::string>{"BBAAQ", "DDD"}));
  EXPECT_EQ(junk.token, "");
  EXPECT_EQ(junk.name, "");
  EXPECT_EQ(junk.answer, std::nullopt) << "a rank past the total";
  // Each string breaks the format in its own way: missing fields, a month and day without leading
  // zeros, a rank written 01, or a field too many. 429 and 0 are read as none because those
  // statuses mean another try, so they are never a kept answer.
  for (const char* answer : {"", "200", "200 2026-6-1 1 2", "429", "0", "abc", "200 x 1 1",
                             "200 2026-06-01 01 2", "200 2026-06-01 1 2 3"})
    EXPECT_EQ(scores::State::From({"", "", "", answer}).answer, std::nullopt) << answer;
}

TEST(ScoreRules, HostileNamesFromTheServerAreShownAsPlainText) {
  // Names from the server follow a looser rule than names typed here: angle brackets and whole
  // letters outside ASCII stay, since the result is only drawn as text. Control characters go, but
  // the printable rest of an escape sequence stays, so ESC[31m leaves "[31m". An empty result
  // becomes "?", so a row is not left without a name.
  const struct {
    std::string sent, shown;
  } cases[] = {
      {"Ann", "Ann"},
      {"<img src=x onerror=alert(1)>", "<img src=x onerr"},  // text, cut to 16: never markup
      {"a\x01\x1b[31mb\x7f", "a[31mb"},
      {"line\nbreak\ttab\r", "linebreaktab"},
      {std::string(200, 'W'), std::string(16, 'W')},
      {"Zo\xc3\xab", "Zo\xc3\xab"},                 // a whole letter stays
      {"x\xc3", "x"},                               // half a letter goes
      {"\xe2\x80\xae" "evil", "evil"},              // a direction mark goes
      {"\xc2\x85" "next", "next"},                  // a C1 control goes
      {"\xf0\x9f\x98\x80", "?"},                    // nothing left to show
      {"   ", "?"},
      {"", "?"},
  };
  for (const auto& c : cases) EXPECT_EQ(scores::CleanName(c.sent), c.shown) << c.sent;

  const std::string body =
      R"({"date":"2026-06-01","total":4,"entries":[)"
      R"({"rank":1,"name":"<script>alert(1)</script>","score":980,"replay":"BBAA"},)"
      R"({"rank":2,"name":"A\u0000B\u001bC","score":900,"replay":"not a code!"},)"
      R"({"rank":"3","name":"Str","score":1,"replay":"CC"},)"
      R"({"rank":4,"name":"Dee","score":800}]})";
  const auto top = scores::ReadTop(body, "2026-06-01");
  ASSERT_TRUE(top);
  ASSERT_EQ(top->size(), 3u) << "the entry whose rank is text is left out";
  // "<script>" and "alert(1)" are 8 characters each, so the cut at 16 falls exactly before the
  // closing tag.
  EXPECT_EQ((*top)[0], (scores::TopEntry{1, "<script>alert(1)", 980, "BBAA"}));
  // A bad replay costs the entry only its code, not its place: the row is kept with an empty
  // replay. The entry without the field, below, ends up the same way.
  EXPECT_EQ((*top)[1], (scores::TopEntry{2, "ABC", 900, ""}));
  EXPECT_EQ((*top)[2], (scores::TopEntry{4, "Dee", 800, ""}));
  EXPECT_FALSE(scores::ReadTop(body, "2026-06-02")) << "another date's list";
  // An object in place of the entries array makes the whole answer unreadable. That is different
  // from an empty array, which is a valid list with no rounds in it.
  EXPECT_FALSE(scores::ReadTop(R"({"date":"2026-06-01","entries":{}})", "2026-06-01"));
  EXPECT_FALSE(scores::ReadTop("<html>busy</html>", "2026-06-01"));
  // Builds 50 well-formed entries, so that only the limit of ten can shorten the list.
  std::string many = R"({"date":"2026-06-01","total":50,"entries":[)";
  for (int i = 1; i <= 50; ++i)
    many += std::string(i > 1 ? "," : "") + R"({"rank":)" + std::to_string(i) +
            R"(,"name":"P","score":1,"replay":"AA"})";
  many += "]}";
  EXPECT_EQ(scores::ReadTop(many, "2026-06-01")->size(), 10u);
}

// --- The queue in the game ----------------------------------------------------------------

class ScoreQueue : public GameTest {
 protected:
  ScriptedScoreClient& Client() { return runner.scriptedScores(); }
  // Looks the component up again on each call, so the reference comes from the scene as it is at
  // that moment.
  const ScoreSender& Sender() {
    return *runner.game()->scene().Find("Main")->GetComponent<ScoreSender>();
  }
  double RetryIn() { return Sender().NextTry() - runner.game()->scene().time.realTime; }
  // The first finished round asks for the name: the player takes the one offered.
  void GiveOfferedName() {
    // Needs a round that has just ended with no name in the store; once a name is kept, a round's
    // end does not open the panel. A failed ASSERT in here returns from this helper only, and the
    // calling test goes on.
    ASSERT_TRUE(runner.scriptedKeys().Active()) << "the name is asked for";
    const std::string offered = runner.scriptedKeys().Text();
    Run({"enter", "settle"});
    ASSERT_EQ(Stored(prefs).name, offered);
  }
  // Steps until the waiting requests grow; the seconds it took.
  double SecondsUntilNextTry(double limit) {
    // Counts the requests ever sent, not the waiting ones, and moves game time on in steps of 0.25
    // s. The result can therefore be up to one step late, which the callers' tolerance of 0.3
    // covers. When nothing is sent it returns the limit.
    const size_t sent = Client().Sent().size();
    double t = 0;
    while (Client().Sent().size() == sent && t < limit) {
      Run({"step 0.25"});
      t += 0.25;
    }
    return t;
  }
};

TEST_F(ScoreQueue, AFinishedRoundIsSentTriedAgainWithGrowingWaitsAndItsAnswerKept) {
  Run({"score on", "daily 2026-06-01", "start", "settle"});
  EXPECT_TRUE(Client().Sent().empty()) << "nothing to send before a round ends";
  PlayToEnd(runner, 4);
  const std::string code = Board().ReplayCode();
  ASSERT_TRUE(replay::Read(code));
  // The code is in the store as soon as the round ends, before the name is given. Only the sending
  // waits for the name.
  EXPECT_EQ(Stored(prefs).queue, std::vector<std::string>{code});
  GiveOfferedName();
  // Read after the name is given, because the body checked below must carry both the stored name
  // and the stored token's request.
  const scores::State queued = Stored(prefs);
  EXPECT_TRUE(scores::TokenValid(queued.token));
  ASSERT_EQ(Client().Waiting().size(), 1u);
  const ScoreRequest& r = Client().Waiting().front();
  EXPECT_EQ(r.method, "POST");
  EXPECT_EQ(r.path, "/v1/scores");
  EXPECT_EQ(r.token, queued.token);
  EXPECT_EQ(r.body, R"({"name":")" + queued.name + R"(","replay":")" + code + R"("})");
  EXPECT_EQ(ShownText(runner, "DailyRank"), "Not sent yet");

  // No answer, 503, 429 with its Retry-After, 500: each tried again, after a longer wait.
  Run({"score answer 0"});
  // The limit lies well above the expected wait, so a request that never comes gives 10 here and
  // fails, instead of looping for ever.
  EXPECT_NEAR(SecondsUntilNextTry(10), 2, 0.3);
  Run({"score answer 503"});
  EXPECT_NEAR(SecondsUntilNextTry(10), 4, 0.3);
  Run({"score answer 429 retry=30"});
  // The third try would wait 8 s by itself; the longer Retry-After of 30 replaces it.
  EXPECT_NEAR(SecondsUntilNextTry(40), 30, 0.3);
  Run({"score answer 500 {\"error\":\"busy\"}"});
  // The 429 counted as a try although its wait came from the server, so this fourth failure waits
  // 16 s, not 8.
  EXPECT_NEAR(SecondsUntilNextTry(20), 16, 0.3);
  EXPECT_EQ(Stored(prefs).queue, std::vector<std::string>{code}) << "kept until answered";
  EXPECT_EQ(ShownText(runner, "DailyRank"), "Not sent yet");
  // A 200 that cannot be read is no answer.
  Run({"score answer 200 <html>proxy</html>"});
  EXPECT_EQ(Stored(prefs).queue, std::vector<std::string>{code});
  // The unreadable 200 counts as the fifth failed try, hence 32 s.
  EXPECT_NEAR(SecondsUntilNextTry(70), 32, 0.3);

  Run({std::string("score answer 200 ") + kAnswer200, "step 0.5"});
  EXPECT_TRUE(Stored(prefs).queue.empty());
  EXPECT_EQ(Stored(prefs).answer, (scores::Answer{200, "2026-06-01", 3, 3401}));
  EXPECT_EQ(ShownText(runner, "DailyRank"), "3rd of 3,401 today");
  EXPECT_TRUE(Client().Waiting().empty());
  // 400 s is longer than the longest doubled wait of 300 s, so a retry still pending would have
  // gone out within it.
  EXPECT_EQ(SecondsUntilNextTry(400), 400) << "nothing more is sent";
}

TEST_F(ScoreQueue, AFinalRefusalDropsTheCodeAndKeepsItsAnswer) {
  Run({"score on", "daily 2026-06-01", "start", "settle"});
  PlayToEnd(runner, 9);
  GiveOfferedName();
  Run({"score answer 400 {\"error\":\"the code is damaged\"}", "step 1"});
  EXPECT_TRUE(Stored(prefs).queue.empty());
  EXPECT_EQ(Stored(prefs).answer, (scores::Answer{400, "", 0, 0}));
  // The label itself is still shown, with empty text; a hidden one would give "(not shown)".
  EXPECT_EQ(ShownText(runner, "DailyRank"), "") << "no rank to show, and nothing waits";
  EXPECT_TRUE(Client().Waiting().empty());
}

TEST_F(ScoreQueue, TheQueueOutlivesARestartAndNothingIsSentWithoutAServer) {
  Run({"daily 2026-06-01", "start", "settle"});
  PlayToEnd(runner, 4);
  // This runner was never given "score on", so the round ends with no client to send to.
  EXPECT_TRUE(Stored(prefs).queue.empty()) << "no server: nothing is queued";
  EXPECT_EQ(ShownText(runner, "DailyRank"), "");

  // A separate store shared by two runners stands for the restart: the inner scope destroys the
  // first runner before the second one opens the same store.
  MemoryPreferenceStore store;
  std::string code;
  {
    std::ostringstream out;
    ScriptRunner a(store, 3, out);
    ASSERT_TRUE(RunAll(a, {"score on", "daily 2026-06-01", "start", "settle"}));
    PlayToEnd(a, 4);
    code = a.game()->board()->ReplayCode();
    // Status 0 leaves the submission unanswered, so the code, token and name are all still stored
    // when this runner goes away.
    ASSERT_TRUE(RunAll(a, {"type Ann", "enter", "step 0.1", "score answer 0"})) << a.Error();
  }
  // The next run sends it again at once, with the same token and name.
  const scores::State kept = Stored(store);
  ASSERT_EQ(kept.queue, std::vector<std::string>{code});
  std::ostringstream out;
  ScriptRunner b(store, 4, out);
  // No daily round is opened here: what goes out comes from the stored queue alone.
  ASSERT_TRUE(RunAll(b, {"score on", "start", "settle"}));
  ASSERT_EQ(b.scriptedScores().Waiting().size(), 1u);
  // The token has to survive the restart with the code, so that both runs send under the same one.
  EXPECT_EQ(b.scriptedScores().Waiting().front().token, kept.token);
  EXPECT_NE(b.scriptedScores().Waiting().front().body.find(code), std::string::npos);
  ASSERT_TRUE(b.RunLine(std::string("score answer 200 ") + kAnswer200)) << b.Error();
  EXPECT_TRUE(Stored(store).queue.empty());
}

TEST_F(ScoreQueue, AnEarlierDaysRoundLeftUnfinishedIsNotSent) {
  // The server takes only rounds played to their end: the round finished as it stands when
  // the next day's opens stays the player's own.
  Run({"score on", "daily 2026-05-31", "start", "settle", "shoot 0", "settle", "shoot 1",
       "settle", "daily 2026-06-01", "settle"});
  // Shows that the round of 31 May did end and count as that day's best. Without this the empty
  // queue below could simply mean that no round had ended.
  EXPECT_EQ(prefs.GetInt(prefkeys::kDailyBestDay, -1), *replay::DayFromDate("2026-05-31"));
  EXPECT_TRUE(Stored(prefs).queue.empty());
  EXPECT_TRUE(Client().Waiting().empty());
}

TEST_F(ScoreQueue, AnAnswerDuringAShotWaitsForTheShotsEndToLand) {
  Run({"score on", "daily 2026-06-01", "start", "settle"});
  PlayToEnd(runner, 4);
  GiveOfferedName();
  // Leaves the daily result with its submission still unanswered and opens the ordinary game, so
  // that the answer can arrive in the middle of a shot there.
  Run({"tap DailyHome", "settle", "tap StartButtonClick", "settle"});
  // Taken before the shot, to compare with the store while the shot's changes are held back.
  const std::string board = prefs.GetString(prefkeys::kCurrentLevelData, "");
  Run({"shoot 2"});
  SavePoint& save = *runner.game()->scene().services.savePoint;
  ASSERT_TRUE(save.Holding()) << "the shot plays out";
  Run({std::string("score answer 200 ") + kAnswer200});
  EXPECT_TRUE(save.Holding()) << "the answer must not end the shot's batch";
  // Had the answer written through on its own, it would have ended the hold and put a board from
  // the middle of the shot into the store.
  EXPECT_EQ(prefs.GetString(prefkeys::kCurrentLevelData, ""), board);
  EXPECT_EQ(Stored(prefs).queue.size(), 1u) << "held with the shot";
  Run({"settle"});
  EXPECT_TRUE(Stored(prefs).queue.empty()) << "landed with the shot's end";
  EXPECT_EQ(Stored(prefs).answer, (scores::Answer{200, "2026-06-01", 3, 3401}));
}

TEST_F(ScoreQueue, TheNameCanBeChangedToAValidOneOnly) {
  Run({"score on", "daily 2026-06-01", "start", "settle"});
  PlayToEnd(runner, 4);
  GiveOfferedName();
  EXPECT_FALSE(runner.RunLine("score name <b>x</b>"));
  EXPECT_FALSE(runner.RunLine("score name seventeen chars!!"));
  // The request already waiting was built with the old name. Failing it forces another try after 2
  // s, which the 3 s step covers, and that try builds its body anew from the changed name. The
  // quotes keep the two words together as one name.
  Run({"score name \"Ann Lee\"", std::string("score answer 0"), "step 3"});
  ASSERT_EQ(Client().Waiting().size(), 1u);
  // rfind with position 0 matches only at the start, so this checks that the body begins with the
  // new name.
  EXPECT_EQ(Client().Waiting().front().body.rfind(R"({"name":"Ann Lee",)", 0), 0u)
      << Client().Waiting().front().body;
}

// --- A restart at every frame of the shot that ends a daily round -------------------------

TEST_F(ScoreQueue, ARestartAtEveryFrameOfTheLastShotFindsTheCodeQueuedOrNotNeverHalf) {
  // The last shot must be known before it is played, so a first run on its own store plays the
  // whole round and records its shots. The same shots on the same date's board then lead the
  // runner under test to the same end.
  std::vector<std::string> shots;
  {
    MemoryPreferenceStore store;
    std::ostringstream ignored;
    ScriptRunner a(store, 1, ignored);
    ASSERT_TRUE(RunAll(a, {"score on", "daily 2026-06-01", "start"}));
    for (const std::string& l : PlayToEnd(a, 21))
      if (l != "settle") shots.push_back(l);
  }
  Run({"score on", "daily 2026-06-01", "start", "settle"});
  // Plays every shot but the last to rest. The last one is started below without "settle", so the
  // loop can stop at each of its frames.
  for (size_t k = 0; k + 1 < shots.size(); ++k) Run({shots[k], "settle"});
  Run({shots.back()});
  bool queued = false;
  // Frame 0 looks at the store right after the shot is fired, before any time passes. The 150
  // steps of 0.0167 s then cover about 2.5 s of game time.
  for (int frame = 0; frame <= 150; ++frame) {
    if (frame > 0) Run({"step 0.0167"});
    MemoryPreferenceStore copy = prefs;  // the store as a restart at this frame finds it
    const scores::State st = Stored(copy);
    const bool finished = copy.GetInt(prefkeys::kDailyFinished, 0) == 1;
    SCOPED_TRACE("frame " + std::to_string(frame));
    // Checked in both directions: a finished round without its code would lose the submission at a
    // restart, and a code without a finished round would send one that has not ended.
    EXPECT_EQ(st.queue.size(), finished ? 1u : 0u) << "queued with the round's end, not apart";
    if (!st.queue.empty()) {
      // Remembers that the queued branch ran at least once; otherwise a round that never ended
      // would pass the loop without testing anything.
      queued = true;
      EXPECT_TRUE(scores::TokenValid(st.token));
      const replay::ReadResult read = replay::Read(st.queue.front());
      ASSERT_TRUE(read) << "a whole code: " << read.error;
      EXPECT_TRUE(read.end.lost);
      // The store started empty, so this round's score is also the day's best. A missing best
      // reads as -1 and would not match.
      EXPECT_EQ(read.end.score, copy.GetInt(prefkeys::kDailyBest, -1));
    } else {
      EXPECT_TRUE(st.token.empty()) << "nothing of the submission before the round's end";
    }
  }
  EXPECT_TRUE(queued) << "the round's end reached the store within 150 frames";
}

}  // namespace
}  // namespace tp::testing

namespace tp::testing {
namespace {

// --- The main menu's "Today's best" -------------------------------------------------------

TEST_F(ScoreQueue, TodaysBestListsTheTopTenAsTextAndItsRowsOpenTheirRounds) {
  // A real round of the day, for a row to open.
  std::string code;
  {
    // Plays on its own store with no server, so the code is real but the runner under test has
    // nothing queued and its first request is the list itself.
    MemoryPreferenceStore store;
    std::ostringstream ignored;
    ScriptRunner a(store, 1, ignored);
    ASSERT_TRUE(RunAll(a, {"daily 2026-06-01", "start", "settle"}));
    PlayToEnd(a, 4);
    code = a.game()->board()->ReplayCode();
  }
  Run({"score on", "menu", "start", "settle"});
  EXPECT_TRUE(Client().Waiting().empty()) << "nothing is asked for before the panel opens";
  Run({"tap TodaysBestOpen", "settle"});
  ASSERT_EQ(Client().Waiting().size(), 1u) << "the list is asked for as the panel opens";
  EXPECT_EQ(Client().Waiting().front().method, "GET");
  EXPECT_EQ(Client().Waiting().front().path, "/v1/daily/2026-06-01/top?limit=10");
  EXPECT_EQ(ShownText(runner, "TodaysBestPanelTitle"), "Today's best");
  EXPECT_EQ(ShownText(runner, "TodaysBestDate"), "2026-06-01");
  EXPECT_EQ(ShownText(runner, "TodaysBestStatus"), "Loading…");
  EXPECT_EQ(ShownText(runner, "TodaysBestName1"), "(not shown)") << "no rows before the answer";

  // The answer has twelve entries, two more than the panel has rows. The first has a code that
  // cannot be read, and the others carry the real one, so the rows differ in whether they can be
  // opened.
  std::string body = R"({"date":"2026-06-01","total":12,"entries":[)";
  body += R"({"rank":1,"name":"<img src=x onerror=alert(1)>","score":980,"replay":"BAD!"},)";
  body += R"({"rank":2,"name":"Line\nBreak\u0000\u001b[2J","score":900,"replay":")" + code + R"("})";
  // Forty wide letters test both limits: the name is cut to 16, and even those need a smaller size
  // to fit.
  for (int i = 3; i <= 12; ++i)
    body += R"(,{"rank":)" + std::to_string(i) + R"(,"name":")" + std::string(40, 'W') +
            R"(","score":)" + std::to_string(1000 - i) + R"(,"replay":")" + code + R"("})";
  body += "]}";
  Run({"score answer 200 " + body, "settle"});
  EXPECT_EQ(ShownText(runner, "TodaysBestStatus"), "(not shown)");
  EXPECT_EQ(ShownText(runner, "TodaysBestName1"), "<img src=x onerr") << "markup as text, cut";
  EXPECT_EQ(ShownText(runner, "TodaysBestScore1"), "980");
  // The line break, NUL and ESC are gone, while "[2J" stays as harmless printable text.
  EXPECT_EQ(ShownText(runner, "TodaysBestName2"), "LineBreak[2J");
  EXPECT_EQ(ShownText(runner, "TodaysBestName10"), std::string(16, 'W'));
  EXPECT_EQ(ShownText(runner, "TodaysBestRank10"), "10.");
  EXPECT_EQ(ShownText(runner, "TodaysBestName11"), "(not shown)") << "ten rows, no more";
  // A long name is drawn smaller, within its column; a short one at the full size.
  const Scene& scene = runner.game()->scene();
  const float longSize = scene.Find("TodaysBestName10")->GetComponent<Text>()->fontSize;
  EXPECT_LT(longSize, TodaysBestController::kNameSize);
  EXPECT_LE(Font::Default().Width(std::string(16, 'W'), longSize), 420.5f);
  EXPECT_EQ(scene.Find("TodaysBestName2")->GetComponent<Text>()->fontSize,
            TodaysBestController::kNameSize);
  // A code the reader cannot take: the row shows, without its play sign, and opens nothing.
  EXPECT_EQ(scene.Find("TodaysBestWatch1"), nullptr);  // finds shown objects only
  EXPECT_NE(scene.Find("TodaysBestWatch2"), nullptr);
  Run({"tap TodaysBestWatch1", "step 0.1"});
  EXPECT_EQ(runner.game()->watch(), nullptr);

  Run({"tap TodaysBestWatch2"});
  ASSERT_NE(runner.game()->watch(), nullptr) << "the watch of the second round opened";
  // Writing the opened round back as a code gives the sent one, so the row opened its own round
  // and nothing was lost in reading it.
  EXPECT_EQ(replay::Write(runner.game()->watch()->round), code);
}

TEST_F(ScoreQueue, TheFirstRoundAsksForTheNameAndNothingIsSentUntilItIsGiven) {
  Run({"score on", "daily 2026-06-01", "start", "settle"});
  PlayToEnd(runner, 4);
  ScriptedTextInput& keys = runner.scriptedKeys();
  ASSERT_TRUE(keys.Active()) << "the name panel takes keys over the result panel";
  const std::string offered = keys.Text();
  EXPECT_EQ(offered.substr(0, 6), "Player");
  EXPECT_TRUE(scores::NameValid(offered));
  EXPECT_EQ(ShownText(runner, "NameFieldText"), offered);
  EXPECT_EQ(ShownText(runner, "DailyRank"), "Not sent yet");
  // 30 s is far beyond the first retry waits, so it is the missing name that holds the request
  // back, not a timer.
  Run({"step 30"});
  EXPECT_TRUE(Client().Waiting().empty()) << "nothing goes before the player answers";
  // Where the keys are taken is where the field is drawn.
  const Rect field = runner.game()->scene().Find("NameField")->GetComponent<RectTransform>()->ScreenRect();
  EXPECT_EQ(keys.Where(), field);

  // What is typed, what the field keeps and whether OK takes it.
  struct Case {
    // OK follows the trimmed name, not the field's text: four spaces are kept in the field but
    // cannot be taken, while "Zo " can. The last case types 21 letters, of which the field keeps
    // 16.
    const char* typed;
    const char* kept;
    bool taken;
  } cases[] = {{"", "", false},
               {"    ", "    ", false},
               {"<b>x</b>", "bxb", true},
               {"Zoë Ö\t\n", "Zo ", true},
               {"ABCDEFGHIJKLMNOPQRSTU", "ABCDEFGHIJKLMNOP", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    // "type" replaces the field's whole text, so each case starts fresh and does not add to the
    // one before.
    Run({std::string("type ") + c.typed, "step 0.1"});
    EXPECT_EQ(ShownText(runner, "NameFieldText"), c.kept[0] ? c.kept : "");
    const Button* ok = runner.game()->scene().Find("NameOk")->GetComponent<Button>();
    EXPECT_EQ(ok->interactable, c.taken);
  }
  // "type" with nothing after it empties the field, so Enter now meets a name that cannot be
  // taken.
  Run({"type", "enter", "step 0.1"});
  EXPECT_TRUE(keys.Active()) << "Enter on no name changes nothing";
  EXPECT_EQ(Stored(prefs).name, "");
  Run({"type   Ann Lee ", "tap NameOk", "settle"});
  EXPECT_FALSE(keys.Active());
  EXPECT_EQ(ShownText(runner, "NameFieldText"), "(not shown)") << "the panel closed";
  EXPECT_EQ(Stored(prefs).name, "Ann Lee") << "without the spaces at its ends";
  ASSERT_EQ(Client().Waiting().size(), 1u);
  EXPECT_EQ(Client().Waiting().front().body.rfind(R"({"name":"Ann Lee",)", 0), 0u);
  // The next round's end asks nothing more.
  Run({"tap DailyPlayAgain", "settle"});
  PlayToEnd(runner, 5);
  EXPECT_FALSE(keys.Active());
}

TEST_F(ScoreQueue, ARoundLeftWaitingForItsNameAsksAgainAfterARestart) {
  MemoryPreferenceStore store;
  {
    std::ostringstream out;
    ScriptRunner a(store, 3, out);
    ASSERT_TRUE(RunAll(a, {"score on", "daily 2026-06-01", "start", "settle"}));
    PlayToEnd(a, 4);
    ASSERT_TRUE(a.scriptedKeys().Active());
  }
  // The round's code is stored although no name was given, which is what lets the next run pick it
  // up.
  ASSERT_EQ(Stored(store).queue.size(), 1u);
  std::ostringstream out;
  ScriptRunner b(store, 4, out);
  ASSERT_TRUE(RunAll(b, {"score on", "daily 2026-06-01", "start", "settle"}));
  ASSERT_TRUE(b.scriptedKeys().Active()) << "the finished round's panel asks again";
  EXPECT_TRUE(b.scriptedScores().Waiting().empty());
  // Enter takes the name the field offers, and that alone releases the stored code.
  ASSERT_TRUE(RunAll(b, {"enter", "step 0.1"})) << b.Error();
  ASSERT_EQ(b.scriptedScores().Waiting().size(), 1u);
}

TEST_F(ScoreQueue, ChangeOpensTheNamePanelAndTheNextSubmissionCarriesTheNewName) {
  Run({"score on", "daily 2026-06-01", "start", "settle"});
  PlayToEnd(runner, 4);
  GiveOfferedName();
  const std::string given = Stored(prefs).name;
  Run({"tap DailyHome", "settle", "tap TodaysBestOpen", "settle"});
  EXPECT_EQ(ShownText(runner, "TodaysBestYou"), "You: " + given);
  Run({"tap TodaysBestChangeName", "settle"});
  ASSERT_TRUE(runner.scriptedKeys().Active());
  EXPECT_EQ(runner.scriptedKeys().Text(), given) << "the field starts from the name";
  Run({"type Swift Otter", "enter", "settle"});
  EXPECT_EQ(Stored(prefs).name, "Swift Otter");
  EXPECT_EQ(ShownText(runner, "TodaysBestYou"), "You: Swift Otter");
  // The round's code still waits (its first try is unanswered): the next try carries it.
  bool carried = false;
  // Opening the panel asked for the list too, so its GET can wait beside the POST, and several
  // turns allow for either one taking the failed answer. Each 3 s step outlasts the 2 s wait after
  // a first failure. The method check keeps the GET from being taken for the submission.
  for (int i = 0; i < 3 && !carried; ++i) {
    if (!Client().Waiting().empty()) Run({"score answer 0"});
    Run({"step 3"});
    for (const ScoreRequest& r : Client().Waiting())
      carried |= r.method == "POST" && r.body.rfind(R"({"name":"Swift Otter",)", 0) == 0;
  }
  EXPECT_TRUE(carried);
  Run({"tap TodaysBestClose", "settle"});
  EXPECT_EQ(ShownText(runner, "TodaysBestPanelTitle"), "(not shown)");
}

TEST_F(ScoreQueue, TodaysBestStaysHiddenWithoutAServerAndSaysWhenNoListCame) {
  {
    MemoryPreferenceStore store;
    std::ostringstream ignored;
    ScriptRunner off(store, 1, ignored);
    ASSERT_TRUE(RunAll(off, {"menu", "start", "settle"}));
    EXPECT_FALSE(off.RunLine("tap TodaysBestOpen")) << "no button without a server";
  }
  Run({"score on", "menu", "start", "settle"});
  // The first three answers fail for different reasons: an error status, a body that is not JSON,
  // and a valid list for another date. The last is a good list with no entries, which must read as
  // an empty day and not as a failure.
  struct Case {
    std::string answer;
    const char* status;
  } cases[] = {
      {"503", "Could not reach the daily board"},
      {"200 <html>busy</html>", "Could not reach the daily board"},
      {R"(200 {"date":"2026-05-31","entries":[{"rank":1,"name":"Old","score":1,"replay":"AA"}]})",
       "Could not reach the daily board"},
      {R"(200 {"date":"2026-06-01","total":0,"entries":[]})", "No rounds yet today"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    // Closing and opening the panel again makes a new request for each case. Exactly one waiting
    // request also shows that the case before left none behind.
    Run({"tap TodaysBestOpen", "settle"});
    ASSERT_EQ(Client().Waiting().size(), 1u) << "asked again as the panel opens again";
    Run({"score answer " + c.answer, "settle"});
    EXPECT_EQ(ShownText(runner, "TodaysBestName1"), "(not shown)");
    EXPECT_EQ(ShownText(runner, "TodaysBestStatus"), c.status);
    Run({"tap TodaysBestClose", "settle"});
  }
}

}  // namespace
}  // namespace tp::testing
