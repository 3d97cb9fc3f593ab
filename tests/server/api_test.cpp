// The score server through HTTP, on both engines: submissions ranked by their verified
// scores, the top list and a player's standing, the dates taken, copies refused, and the
// requests a hostile caller sends, each answered with its status and leaving the database
// as it was.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <future>

#include "tests/server/support.h"

namespace tp::server::test {
namespace {

class ScoreApi : public ::testing::TestWithParam<std::string> {
 protected:
  void SetUp() override {
    if (GetParam() == "postgresql") {
      TP_NEED_POSTGRES();
      url_ = PgCluster::Get().NewDatabase();
    } else {
      char dir[] = "/tmp/tp-server-test-XXXXXX";
      ASSERT_TRUE(mkdtemp(dir));
      dir_ = dir;
      url_ = "sqlite:" + dir_ + "/scores.db";
    }
    store_ = OpenStore(url_);
    options_.clockMs = [this] { return now_.load(); };
    options_.perToken = {1000, 1000};
    options_.perAddress = {10000, 10000};
  }
  void TearDown() override {
    server_.reset();
    store_.reset();
    if (!dir_.empty()) std::filesystem::remove_all(dir_);
  }
  RunningServer& Server() {
    if (!server_) server_ = std::make_unique<RunningServer>(*store_, options_, http_);
    return *server_;
  }
  httplib::Result Submit(const Player& p, const std::string& code) {
    return Post(Body(p.name, code), p.token);
  }
  httplib::Result Post(const std::string& body, std::optional<std::string> token) {
    httplib::Headers headers;
    if (token) headers.emplace("X-Player-Token", *token);
    return Server().Client().Post("/v1/scores", headers, body, "application/json");
  }
  httplib::Result Get(const std::string& path, std::optional<std::string> token = {}) {
    httplib::Headers headers;
    if (token) headers.emplace("X-Player-Token", *token);
    return Server().Client().Get(path, headers);
  }
  static std::string Day(int day) { return replay::DateText(day); }

  std::string dir_, url_;
  std::unique_ptr<ScoreStore> store_;
  ServiceOptions options_;
  HttpOptions http_;
  std::atomic<int64_t> now_{kNoonMs};
  std::unique_ptr<RunningServer> server_;
};

// Three scores of today, lowest first, and two different codes of one score.
struct Rounds {
  std::vector<Code> rising;
  std::vector<std::string> tied;
  int tiedScore = 0;
};

Rounds TodaysRounds() {
  const auto byScore = CodesByScore(Today(), 300);
  Rounds r;
  for (const auto& [score, codes] : byScore)
    if (codes.size() >= 3 && score > 0 && r.tied.empty()) {
      r.tied = codes;
      r.tiedScore = score;
    }
  for (const auto& [score, codes] : byScore)
    if (score > r.tiedScore && r.rising.size() < 3) r.rising.push_back({codes[0], score});
  return r;
}

TEST_P(ScoreApi, RanksEachPlayersBestWithTiesBySendingOrder) {
  const Rounds rounds = TodaysRounds();
  ASSERT_GE(rounds.tied.size(), 3u);
  ASSERT_EQ(rounds.rising.size(), 3u);
  const Player ann = MakePlayer(1, "  Ann  "), bob = MakePlayer(2, "Bob"), cy = MakePlayer(3, "Cy");

  // Ann's first round, then a better one: her best is the better, its rank first of one.
  auto r = Submit(ann, rounds.tied[0]);
  ASSERT_TRUE(r);
  ASSERT_EQ(r->status, 200) << r->body;
  auto f = Fields(r->body);
  EXPECT_EQ(f["date"], Day(Today()));
  EXPECT_EQ(f["score"], std::to_string(rounds.tiedScore));
  EXPECT_EQ(f["best"], std::to_string(rounds.tiedScore));
  EXPECT_EQ(f["rank"], "1");
  EXPECT_EQ(f["total"], "1");

  // Bob ties Ann's score later: he stands after her.
  r = Submit(bob, rounds.tied[1]);
  ASSERT_EQ(r->status, 200) << r->body;
  f = Fields(r->body);
  EXPECT_EQ(f["rank"], "2");
  EXPECT_EQ(f["total"], "2");

  // Cy's tie comes third; Ann then passes everyone with a better round, and a worse one
  // after it keeps her best.
  ASSERT_EQ(Submit(cy, rounds.tied[2])->status, 200);
  r = Submit(ann, rounds.rising[1].code);
  ASSERT_EQ(r->status, 200) << r->body;
  f = Fields(r->body);
  EXPECT_EQ(f["best"], std::to_string(rounds.rising[1].score));
  EXPECT_EQ(f["rank"], "1");
  EXPECT_EQ(f["total"], "3");
  r = Submit(ann, rounds.rising[0].code);
  ASSERT_EQ(r->status, 200) << r->body;
  f = Fields(r->body);
  EXPECT_EQ(f["score"], std::to_string(rounds.rising[0].score));
  EXPECT_EQ(f["best"], std::to_string(rounds.rising[1].score));
  EXPECT_EQ(f["rank"], "1");

  // Cy's best round beats Ann's: he is first, Ann second, Bob third (his tie came first).
  r = Submit(cy, rounds.rising[2].code);
  ASSERT_EQ(r->status, 200) << r->body;
  EXPECT_EQ(Fields(r->body)["rank"], "1");

  r = Get("/v1/daily/" + Day(Today()) + "/top");
  ASSERT_EQ(r->status, 200) << r->body;
  f = Fields(r->body);
  EXPECT_EQ(f["date"], Day(Today()));
  EXPECT_EQ(f["total"], "3");
  const auto top = Entries(r->body);
  ASSERT_EQ(top.size(), 3u) << r->body;
  EXPECT_EQ(top[0].name, "Cy");
  EXPECT_EQ(top[0].score, rounds.rising[2].score);
  EXPECT_EQ(top[1].name, "Ann");  // trimmed
  EXPECT_EQ(top[1].score, rounds.rising[1].score);
  EXPECT_EQ(top[1].replay, rounds.rising[1].code);
  EXPECT_EQ(top[2].name, "Bob");
  for (size_t i = 0; i < top.size(); ++i) {
    EXPECT_EQ(top[i].rank, static_cast<int>(i + 1));
    // Every listed code plays to the score listed beside it.
    const auto read = replay::Read(top[i].replay);
    ASSERT_TRUE(read) << read.error;
    EXPECT_EQ(read.end.score, top[i].score);
  }

  // Each player's own standing.
  for (const auto& [player, rank, best] :
       {std::tuple{ann, "2", rounds.rising[1].score}, std::tuple{bob, "3", rounds.tiedScore},
        std::tuple{cy, "1", rounds.rising[2].score}}) {
    r = Get("/v1/daily/" + Day(Today()) + "/me", player.token);
    ASSERT_EQ(r->status, 200) << r->body;
    f = Fields(r->body);
    EXPECT_EQ(f["rank"], rank) << player.name;
    EXPECT_EQ(f["best"], std::to_string(best)) << player.name;
    EXPECT_EQ(f["total"], "3");
  }
  // No round of Dee's, and none of Ann's yesterday.
  EXPECT_EQ(Get("/v1/daily/" + Day(Today()) + "/me", MakePlayer(4).token)->status, 404);
  EXPECT_EQ(Get("/v1/daily/" + Day(Today() - 1) + "/me", ann.token)->status, 404);
}

TEST_P(ScoreApi, TopTakesALimitFromOneToAHundred) {
  const auto byScore = CodesByScore(Today(), 200);
  ASSERT_GE(byScore.size(), 12u);
  int i = 0;
  for (auto it = byScore.rbegin(); it != byScore.rend() && i < 12; ++it, ++i)
    ASSERT_EQ(Submit(MakePlayer(i), it->second[0])->status, 200);
  const std::string top = "/v1/daily/" + Day(Today()) + "/top";
  for (const auto& [query, count] : std::vector<std::pair<std::string, size_t>>{
           {"", 10}, {"?limit=1", 1}, {"?limit=3", 3}, {"?limit=100", 12}}) {
    auto r = Get(top + query);
    ASSERT_EQ(r->status, 200) << query << ": " << r->body;
    EXPECT_EQ(Fields(r->body)["total"], "12");
    const auto entries = Entries(r->body);
    ASSERT_EQ(entries.size(), count) << query;
    EXPECT_EQ(entries[0].name, "Player 0");
    for (size_t k = 1; k < entries.size(); ++k)
      EXPECT_GT(entries[k - 1].score, entries[k].score) << query;
  }
  for (const std::string query :
       {"?limit=0", "?limit=101", "?limit=-1", "?limit=abc", "?limit=", "?limit=1e1",
        "?limit=3&limit=4", "?limit=%2B3"}) {
    auto r = Get(top + query);
    EXPECT_EQ(r->status, 400) << query;
    EXPECT_TRUE(Fields(r->body).count("error")) << query;
  }
  // A date that is no date, and a day with no rounds.
  for (const std::string date : {"2026-13-01", "2026-02-30", "1969-12-31"})
    EXPECT_EQ(Get("/v1/daily/" + date + "/top")->status, 400) << date;
  EXPECT_EQ(Get("/v1/daily/12-25-2026/top")->status, 404);
  auto empty = Get("/v1/daily/2026-01-01/top");
  ASSERT_EQ(empty->status, 200);
  EXPECT_EQ(empty->body, "{\"date\":\"2026-01-01\",\"total\":0,\"entries\":[]}");
}

TEST_P(ScoreApi, TakesTodaysAndYesterdaysRoundsOnly) {
  const Player p = MakePlayer(1);
  // Just after midnight: yesterday is the day before the clock's, not before the code's.
  now_ = (int64_t{Today()} * 86400 + 5) * 1000;
  for (const auto& [day, status] : std::vector<std::pair<int, int>>{
           {Today(), 200}, {Today() - 1, 200}, {Today() - 2, 422}, {Today() + 1, 422},
           {Today() - 400, 422}}) {
    auto r = Submit(p, PlayDaily(day, 7).Code());
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, status) << Day(day) << ": " << r->body;
    if (status == 200) {
      EXPECT_EQ(Fields(r->body)["date"], Day(day));
    }
  }
  // The clock moves on a day: yesterday's round is now two days old.
  now_ = now_ + int64_t{86400} * 1000;
  EXPECT_EQ(Submit(p, PlayDaily(Today() - 1, 7).Code())->status, 422);
  EXPECT_EQ(Submit(p, PlayDaily(Today() + 1, 7).Code())->status, 200);
  EXPECT_EQ(store_->Rows(), 6);  // three rounds, three bests (one a day)
}

TEST_P(ScoreApi, RefusesAnotherPlayersRoundButTakesHisOwnAgain) {
  const std::string code = PlayDaily(Today(), 3).Code();
  const Player ann = MakePlayer(1, "Ann"), bob = MakePlayer(2, "Bob");
  auto first = Submit(ann, code);
  ASSERT_EQ(first->status, 200) << first->body;
  const int64_t rows = store_->Rows();
  auto copy = Submit(bob, code);
  EXPECT_EQ(copy->status, 422);
  EXPECT_EQ(Fields(copy->body)["error"], "another player sent this round first");
  auto again = Submit(ann, code);
  EXPECT_EQ(again->status, 200);
  EXPECT_EQ(again->body, first->body);
  EXPECT_EQ(store_->Rows(), rows);
  EXPECT_EQ(Get("/v1/daily/" + Day(Today()) + "/me", bob.token)->status, 404);
  // The same token in capitals is the same player.
  std::string upper = ann.token;
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  EXPECT_EQ(Submit({upper, "Ann"}, code)->status, 200);
  // The same shots on another day are another round.
  EXPECT_EQ(Submit(bob, PlayDaily(Today() - 1, 3).Code())->status, 200);
}

// Every hostile request gets its status, says what is wrong in JSON, and changes nothing.
TEST_P(ScoreApi, HostileRequestsChangeNothing) {
  const Player ann = MakePlayer(1, "Ann");
  const std::string taken = PlayDaily(Today(), 3).Code();
  // Its first half, sent as a round of one's own: a code of its own that scores nearly as
  // much, had it been taken.
  replay::Round half = *replay::Read(taken).round;
  half.actions.resize(half.actions.size() / 2);
  const std::string start = replay::Write(half);
  ASSERT_TRUE(replay::Read(start));
  ASSERT_EQ(Submit(MakePlayer(9), taken)->status, 200);
  const std::string good = PlayDaily(Today(), 4).Code();
  ASSERT_NE(good, taken);
  const std::string deep(20000, '[');  // well under the body limit, far past the depth limit
  const std::string endless = replay::Write(replay::Round{});

  struct Case {
    const char* what;
    std::string body;
    std::optional<std::string> token;
    int status;
  };
  const std::vector<Case> cases = {
      {"not JSON", "hello", ann.token, 400},
      {"empty body", "", ann.token, 400},
      {"an array", "[" + json::Quote(good) + "]", ann.token, 400},
      {"deeply nested", deep, ann.token, 400},
      {"deeply nested member", "{\"name\":" + deep + "}", ann.token, 400},
      {"nested name", "{\"name\":{\"a\":1},\"replay\":" + json::Quote(good) + "}", ann.token, 400},
      {"number name", "{\"name\":7,\"replay\":" + json::Quote(good) + "}", ann.token, 400},
      {"null replay", "{\"name\":\"Ann\",\"replay\":null}", ann.token, 400},
      {"array replay", "{\"name\":\"Ann\",\"replay\":[" + json::Quote(good) + "]}", ann.token, 400},
      {"no replay", "{\"name\":\"Ann\"}", ann.token, 400},
      {"no name", "{\"replay\":" + json::Quote(good) + "}", ann.token, 400},
      {"unknown field", "{\"name\":\"Ann\",\"replay\":" + json::Quote(good) + ",\"score\":9}",
       ann.token, 400},
      {"field twice", "{\"name\":\"Ann\",\"name\":\"Bob\",\"replay\":" + json::Quote(good) + "}",
       ann.token, 400},
      {"trailing comma", "{\"name\":\"Ann\",\"replay\":" + json::Quote(good) + ",}", ann.token,
       400},
      {"trailing text", Body("Ann", good) + "x", ann.token, 400},
      {"huge body", Body("Ann", good + std::string(70000, 'A')), ann.token, 413},
      {"huge name", Body(std::string(kMaxBody, 'a'), good), ann.token, 413},
      {"markup in the name", Body("<b>Ann</b>", good), ann.token, 400},
      {"script in the name", Body("<script>x</script>", good), ann.token, 400},
      {"quote in the name", Body("Ann\"", good), ann.token, 400},
      {"escaped control character", "{\"name\":\"A\\u0007nn\",\"replay\":" + json::Quote(good) + "}",
       ann.token, 400},
      {"raw control character", "{\"name\":\"A\x01nn\",\"replay\":" + json::Quote(good) + "}",
       ann.token, 400},
      {"newline in the name", Body("Ann\nBob", good), ann.token, 400},
      {"invalid UTF-8", "{\"name\":\"A\xff\xfenn\",\"replay\":" + json::Quote(good) + "}",
       ann.token, 400},
      {"letters outside ASCII", Body("Zo\xc3\xab", good), ann.token, 400},
      {"lone surrogate", "{\"name\":\"\\ud800\",\"replay\":" + json::Quote(good) + "}", ann.token,
       400},
      {"name of spaces", Body("   ", good), ann.token, 400},
      {"empty name", Body("", good), ann.token, 400},
      {"name of 17", Body(std::string(17, 'a'), good), ann.token, 400},
      {"no token", Body("Ann", good), std::nullopt, 400},
      {"short token", Body("Ann", good), ann.token.substr(1), 400},
      {"long token", Body("Ann", good), ann.token + "0", 400},
      {"token not hexadecimal", Body("Ann", good), "g" + ann.token.substr(1), 400},
      {"token with a space", Body("Ann", good), " " + ann.token.substr(1), 400},
      {"damaged code", Body("Ann", good.substr(0, good.size() - 1) + "!"), ann.token, 422},
      {"cut code", Body("Ann", good.substr(0, 3)), ann.token, 422},
      {"empty code", Body("Ann", ""), ann.token, 422},
      {"an endless round", Body("Ann", endless), ann.token, 422},
      {"a round not finished", Body("Ann", PlayDailyShots(Today(), 4, 12).Code()), ann.token, 422},
      {"the start of another player's round", Body("Ann", start), ann.token, 422},
      {"a round of another date", Body("Ann", PlayDaily(Today() - 3, 4).Code()), ann.token,
       422},
      {"a copied code", Body("Ann", taken), ann.token, 422},
  };
  const int64_t rows = store_->Rows();
  for (const Case& c : cases) {
    auto r = Post(c.body, c.token);
    ASSERT_TRUE(r) << c.what << ": " << httplib::to_string(r.error());
    EXPECT_EQ(r->status, c.status) << c.what << ": " << r->body;
    EXPECT_FALSE(Fields(r->body)["error"].empty()) << c.what << ": " << r->body;
    EXPECT_EQ(r->get_header_value("Content-Type"), "application/json") << c.what;
  }
  EXPECT_EQ(store_->Rows(), rows);
  // The good round itself is taken: each case above was refused for its fault alone.
  EXPECT_EQ(Submit(ann, good)->status, 200);
  EXPECT_EQ(Get("/v1/daily/" + Day(Today()) + "/me", "x")->status, 400);
  EXPECT_EQ(Get("/v1/daily/" + Day(Today()) + "/me")->status, 400);
  EXPECT_EQ(Get("/v1/nothing")->status, 404);
}

TEST_P(ScoreApi, AFloodPastTheLimitsIsAnsweredWithRetryAfter) {
  options_.perToken = {3, 6};       // a round every 10 s after the first three
  options_.perAddress = {20, 60};   // a request a second after the first twenty
  const Player ann = MakePlayer(1, "Ann");
  std::vector<std::string> codes;
  for (uint32_t seed = 1; codes.size() < 5; ++seed) {
    std::string code = PlayDaily(Today(), seed).Code();
    if (std::find(codes.begin(), codes.end(), code) == codes.end()) codes.push_back(code);
  }
  for (int i = 0; i < 3; ++i) ASSERT_EQ(Submit(ann, codes[static_cast<size_t>(i)])->status, 200);
  const int64_t rows = store_->Rows();
  auto r = Submit(ann, codes[3]);
  EXPECT_EQ(r->status, 429);
  EXPECT_EQ(r->get_header_value("Retry-After"), "10");
  EXPECT_FALSE(Fields(r->body)["error"].empty());
  EXPECT_EQ(store_->Rows(), rows);
  // Another token from the same address goes on; Ann's next round after the wait.
  EXPECT_EQ(Submit(MakePlayer(2), codes[4])->status, 200);
  now_ = now_ + 10000;
  EXPECT_EQ(Submit(ann, codes[3])->status, 200);

  // The address's limit holds for every token and every route of /v1.
  int status = 0;
  std::string retry;
  for (int i = 0; i < 30 && status != 429; ++i) {
    auto g = Get("/v1/daily/" + Day(Today()) + "/top");
    status = g->status;
    retry = g->get_header_value("Retry-After");
  }
  EXPECT_EQ(status, 429);
  EXPECT_EQ(retry, "1");
  const int64_t before = store_->Rows();
  EXPECT_EQ(Submit(MakePlayer(3), PlayDaily(Today(), 99).Code())->status, 429);
  EXPECT_EQ(store_->Rows(), before);
  EXPECT_EQ(Get("/healthz")->status, 200);  // the health check is not limited
}

TEST_P(ScoreApi, AnswersCorsForTheAllowedOriginsOnly) {
  http_.origins = {"https://play.example"};
  const std::string top = "/v1/daily/" + Day(Today()) + "/top";
  auto client = Server().Client();
  auto allowed = client.Get(top, {{"Origin", "https://play.example"}});
  EXPECT_EQ(allowed->get_header_value("Access-Control-Allow-Origin"), "https://play.example");
  auto other = client.Get(top, {{"Origin", "https://elsewhere.example"}});
  EXPECT_EQ(other->status, 200);
  EXPECT_FALSE(other->has_header("Access-Control-Allow-Origin"));

  const httplib::Headers ask = {{"Origin", "https://play.example"},
                                {"Access-Control-Request-Method", "POST"},
                                {"Access-Control-Request-Headers", "content-type,x-player-token"}};
  auto preflight = client.Options("/v1/scores", ask);
  EXPECT_EQ(preflight->status, 204);
  EXPECT_EQ(preflight->get_header_value("Access-Control-Allow-Origin"), "https://play.example");
  EXPECT_NE(preflight->get_header_value("Access-Control-Allow-Headers").find("X-Player-Token"),
            std::string::npos);
  auto refused = client.Options("/v1/scores", {{"Origin", "https://elsewhere.example"}});
  EXPECT_EQ(refused->status, 403);
  EXPECT_FALSE(refused->has_header("Access-Control-Allow-Origin"));
  // An error still carries the header, so that the page can read what is wrong.
  auto bad = client.Post("/v1/scores", {{"Origin", "https://play.example"}}, "{}", "application/json");
  EXPECT_EQ(bad->status, 400);
  EXPECT_EQ(bad->get_header_value("Access-Control-Allow-Origin"), "https://play.example");
}

TEST_P(ScoreApi, MetricsCountRequestsAndVerifications) {
  ASSERT_EQ(Submit(MakePlayer(1), PlayDaily(Today(), 3).Code())->status, 200);
  ASSERT_EQ(Submit(MakePlayer(1), "not a code")->status, 422);
  ASSERT_EQ(Post("{", MakePlayer(1).token)->status, 400);
  ASSERT_EQ(Get("/healthz")->status, 200);
  auto m = Get("/metrics");
  ASSERT_EQ(m->status, 200);
  for (const char* line : {"tumbleplink_requests_total{route=\"/v1/scores\",status=\"200\"} 1\n",
                           "tumbleplink_requests_total{route=\"/v1/scores\",status=\"422\"} 1\n",
                           "tumbleplink_requests_total{route=\"/v1/scores\",status=\"400\"} 1\n",
                           "tumbleplink_requests_total{route=\"/healthz\",status=\"200\"} 1\n",
                           "tumbleplink_verifications_total{outcome=\"accepted\"} 1\n",
                           "tumbleplink_verifications_total{outcome=\"refused\"} 1\n",
                           "tumbleplink_verification_seconds_bucket{le=\"+Inf\"} 2\n",
                           "tumbleplink_verification_seconds_count 2\n",
                           "tumbleplink_verification_queue_depth 0\n"})
    EXPECT_NE(m->body.find(line), std::string::npos) << line << m->body;
  // A path of the caller's own never becomes a label.
  Get("/v1/daily/%22%7D/top");
  EXPECT_EQ(Get("/metrics")->body.find("%22"), std::string::npos);
}

// A 200 is committed: a store opened afresh on the same database has the round, and a
// second server on it (the PostgreSQL case: several servers, one database) refuses its copy.
TEST_P(ScoreApi, AnsweredRoundsAreKeptAndSharedByEveryServer) {
  const std::string code = PlayDaily(Today(), 3).Code();
  ASSERT_EQ(Submit(MakePlayer(1, "Ann"), code)->status, 200);
  auto second = OpenStore(url_);
  RunningServer other(*second, options_);
  auto client = other.Client();
  auto top = client.Get("/v1/daily/" + Day(Today()) + "/top");
  ASSERT_EQ(top->status, 200);
  const auto entries = Entries(top->body);
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].name, "Ann");
  auto copy = client.Post("/v1/scores", {{"X-Player-Token", MakePlayer(2).token}},
                          Body("Bob", code), "application/json");
  EXPECT_EQ(copy->status, 422);
  server_.reset();
  store_.reset();
  store_ = OpenStore(url_);  // the schema is there already: opened, not made again
  EXPECT_EQ(store_->Rows(), 2);
}

// Two players sending the same rounds at the same moment, each through a server of his own
// on the one database: every round goes to exactly one of them, the other is told it is a
// copy, and the database holds each round once. The burst of 48 connections at once is
// also what httplib's listen backlog of 5 dropped before the server deepened it.
TEST_P(ScoreApi, SimultaneousCopiesOnTwoServersKeepEachRoundOnce) {
  std::vector<std::string> codes;
  for (const auto& [score, list] : CodesByScore(Today(), 120))
    for (const std::string& code : list)
      if (codes.size() < 24) codes.push_back(code);
  ASSERT_GE(codes.size(), 12u);
  auto second = OpenStore(url_);
  RunningServer other(*second, options_);
  const Player ann = MakePlayer(1, "Ann"), bob = MakePlayer(2, "Bob");
  std::vector<std::future<int>> anns, bobs;
  auto send = [](int port, Player p, std::string code) {
    httplib::Client c("127.0.0.1", port);
    auto r = c.Post("/v1/scores", {{"X-Player-Token", p.token}}, Body(p.name, code),
                    "application/json");
    return r ? r->status : -1;
  };
  const int port = Server().port();
  for (const std::string& code : codes) {
    anns.push_back(std::async(std::launch::async, send, port, ann, code));
    bobs.push_back(std::async(std::launch::async, send, other.port(), bob, code));
  }
  for (size_t i = 0; i < codes.size(); ++i) {
    const int a = anns[i].get(), b = bobs[i].get();
    EXPECT_TRUE((a == 200 && b == 422) || (a == 422 && b == 200)) << i << ": " << a << " " << b;
  }
  int64_t players = 0;
  for (const Player& p : {ann, bob})
    if (Get("/v1/daily/" + Day(Today()) + "/me", p.token)->status == 200) ++players;
  EXPECT_EQ(store_->Rows(), static_cast<int64_t>(codes.size()) + players);
}

// The schema's version is kept in the database; one newer than the server's is refused.
TEST_P(ScoreApi, RefusesADatabaseOfANewerSchema) {
  store_.reset();
  if (GetParam() == "postgresql") {
    PGconn* c = PQconnectdb(url_.c_str());
    ASSERT_EQ(PQstatus(c), CONNECTION_OK);
    PGresult* r = PQexec(c, "SELECT version FROM schema_version");
    ASSERT_EQ(PQntuples(r), 1);
    EXPECT_EQ(std::string(PQgetvalue(r, 0, 0)), std::to_string(kSchemaVersion));
    PQclear(r);
    PQclear(PQexec(c, "UPDATE schema_version SET version = 99"));
    PQfinish(c);
  } else {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((dir_ + "/scores.db").c_str(), &db), SQLITE_OK);
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(db, "SELECT version FROM schema_version", -1, &s, nullptr);
    ASSERT_EQ(sqlite3_step(s), SQLITE_ROW);
    EXPECT_EQ(sqlite3_column_int(s, 0), kSchemaVersion);
    sqlite3_finalize(s);
    sqlite3_exec(db, "UPDATE schema_version SET version = 99", nullptr, nullptr, nullptr);
    sqlite3_close(db);
  }
  try {
    OpenStore(url_);
    ADD_FAILURE() << "a database of schema 99 was opened";
  } catch (const StoreUnavailable& e) {
    EXPECT_NE(std::string(e.what()).find("99"), std::string::npos) << e.what();
  }
}

INSTANTIATE_TEST_SUITE_P(Engines, ScoreApi, ::testing::Values("sqlite", "postgresql"),
                         [](const ::testing::TestParamInfo<std::string>& engine) {
                           return engine.param;
                         });

}  // namespace
}  // namespace tp::server::test
