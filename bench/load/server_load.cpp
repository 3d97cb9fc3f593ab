// tp-server-load: the score server under load on loopback. It plays many different daily
// rounds of today (the server's clock is this machine's) by the rules, then sends each once,
// with a token of its own, over many kept-alive connections, and reports the verified
// submissions a second (answered 200) and the answers' latency (p50, p99). The connections
// come from many loopback addresses (127.x.y.z), as players would, so that the server's
// per-address limit is met by no more rounds than a player's address sends. Every answer
// of 200 must carry the score the round really makes: a wrong one fails the run.
//
//   tp-server-load --port P [--port P2 ...] [--rounds N] [--connections C] [--seconds S]
//                  [--shots MIN-MAX] [--seed N]
//
// Bounded in count (N rounds) and in time (S seconds of sending, 10 s for an answer). Exits
// 1 when a score is wrong, when nothing was verified or when a server could not be reached.
#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <mutex>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "board/Replay.h"
#include "platform/json.h"

namespace {

using namespace tp;
using Clock = std::chrono::steady_clock;

// Rounds sent from one address: under the server's per-address burst of 120.
constexpr int kPerAddress = 100;

struct Options {
  std::string host = "127.0.0.1";
  std::vector<int> ports;
  int rounds = 3000;
  int connections = 48;
  double seconds = 60;
  int minShots = 30, maxShots = 100;
  uint64_t seed = 0;
};

[[noreturn]] void Usage(const char* what) {
  std::fprintf(stderr,
               "tp-server-load: %s\nusage: tp-server-load --port P [--port P2 ...] [--rounds N]"
               " [--connections C] [--seconds S] [--shots MIN-MAX] [--seed N]\n",
               what);
  std::exit(2);
}

long Whole(const char* text, long lo, long hi) {
  char* end = nullptr;
  const long v = std::strtol(text, &end, 10);
  if (!*text || *end || v < lo || v > hi) Usage("a number is out of its range");
  return v;
}

Options Parse(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (i + 1 >= argc) Usage("an option without its value");
    const char* v = argv[++i];
    if (a == "--port") o.ports.push_back(static_cast<int>(Whole(v, 1, 65535)));
    else if (a == "--rounds") o.rounds = static_cast<int>(Whole(v, 1, 1000000));
    else if (a == "--connections") o.connections = static_cast<int>(Whole(v, 1, 1024));
    else if (a == "--seconds") o.seconds = static_cast<double>(Whole(v, 1, 3600));
    else if (a == "--seed") o.seed = static_cast<uint64_t>(Whole(v, 0, 2000000000));
    else if (a == "--shots") {
      const std::string s = v;
      const size_t dash = s.find('-');
      if (dash == std::string::npos) Usage("--shots takes MIN-MAX");
      o.minShots = static_cast<int>(Whole(s.substr(0, dash).c_str(), 1, 400));
      o.maxShots = static_cast<int>(Whole(s.substr(dash + 1).c_str(), o.minShots, 400));
    } else {
      Usage("an unknown option");
    }
  }
  if (o.ports.empty()) Usage("no --port");
  if (o.seed == 0) o.seed = std::random_device{}();
  return o;
}

struct Round {
  std::string token;
  std::string body;
  int64_t score = 0;
};

// Shots at random columns (a full one refuses and the next along is tried) until the round
// is lost.
void PlayToLoss(replay::DailyDeal& deal, replay::Tape& tape, std::mt19937_64& random) {
  while (!tape.standing().lost) {
    const int next = deal.Next(tape.standing().shots);
    const int first = static_cast<int>(random() % rules::kColumns);
    bool shot = false;
    for (int k = 0; k < rules::kColumns && !shot; ++k)
      shot = tape.Apply(replay::Action::Shot((first + k) % rules::kColumns, next)).empty();
    if (!shot) return;
  }
}

// A round of today as a fair player plays it: mostly where the shot leaves the fewest balls
// (one shot ahead), now and then anywhere, for `shots` shots, then on at random to its end.
replay::Tape Play(replay::DailyDeal& deal, int shots, std::mt19937_64& random) {
  replay::Tape tape(deal.Start());
  while (static_cast<int>(tape.standing().shots) < shots && !tape.standing().lost) {
    const int next = deal.Next(tape.standing().shots);
    int pick = -1;
    if (random() % 5 == 0) {
      pick = static_cast<int>(random() % rules::kColumns);
    } else {
      size_t fewest = SIZE_MAX;
      const int first = static_cast<int>(random() % rules::kColumns);
      for (int k = 0; k < rules::kColumns; ++k) {
        const int c = (first + k) % rules::kColumns;
        replay::Tape trial = tape;
        if (!trial.Apply(replay::Action::Shot(c, next)).empty() || trial.standing().lost) continue;
        size_t balls = 0;
        for (const auto& column : trial.standing().columns) balls += column.size();
        if (balls < fewest) fewest = balls, pick = c;
      }
    }
    if (pick < 0 || !tape.Apply(replay::Action::Shot(pick, next)).empty()) break;
  }
  // Then on at random to its end: the server takes finished rounds only.
  PlayToLoss(deal, tape, random);
  return tape;
}

// N distinct rounds of today, made on every core before the clock starts.
std::vector<Round> MakeRounds(const Options& o, int day) {
  std::vector<Round> rounds(static_cast<size_t>(o.rounds));
  std::atomic<int> nextIndex{0};
  std::vector<std::thread> makers;
  const unsigned cores = std::max(1u, std::thread::hardware_concurrency() / 2);
  for (unsigned t = 0; t < cores; ++t)
    makers.emplace_back([&] {
      replay::DailyDeal deal(day);
      for (int i; (i = nextIndex.fetch_add(1)) < o.rounds;) {
        std::mt19937_64 random(o.seed * 1000003 + static_cast<uint64_t>(i));
        const int shots = o.minShots + static_cast<int>(random() % (o.maxShots - o.minShots + 1));
        const replay::Tape tape = Play(deal, shots, random);
        char token[33];
        std::snprintf(token, sizeof token, "%016llx%016llx",
                      static_cast<unsigned long long>(o.seed),
                      static_cast<unsigned long long>(i));
        Round& r = rounds[static_cast<size_t>(i)];
        r.token = token;
        r.score = static_cast<int64_t>(tape.standing().score);
        r.body = "{\"name\":\"Load " + std::to_string(i % 100000) + "\",\"replay\":" +
                 json::Quote(tape.Code()) + "}";
      }
    });
  for (auto& m : makers) m.join();
  return rounds;
}

int64_t ScoreOf(const std::string& body) {
  const auto members = json::ParseObject(body);
  if (members)
    for (const json::Member& m : *members)
      if (m.name == "score" && m.value.kind == json::Value::Kind::Number)
        return static_cast<int64_t>(m.value.number);
  return -1;
}

}  // namespace

int main(int argc, char** argv) {
  const Options o = Parse(argc, argv);
  const int day = replay::DayOf(static_cast<double>(std::time(nullptr)));
  const auto made0 = Clock::now();
  std::vector<Round> rounds = MakeRounds(o, day);
  {
    std::set<std::string> bodies;
    for (const Round& r : rounds) bodies.insert(r.body);
    std::printf("%zu rounds of %s (%zu distinct, %d-%d shots) made in %.1f s\n", rounds.size(),
                replay::DateText(day).c_str(), bodies.size(), o.minShots, o.maxShots,
                std::chrono::duration<double>(Clock::now() - made0).count());
  }

  std::atomic<int> nextIndex{0}, addressesUsed{0};
  std::atomic<int> verified{0}, refused{0}, busy{0}, limited{0}, failed{0}, wrongScore{0},
      other{0};
  std::mutex latencyMutex;
  std::vector<double> latencies;  // milliseconds, every answered request
  latencies.reserve(rounds.size());
  const auto start = Clock::now();
  const auto deadline = start + std::chrono::duration<double>(o.seconds);
  std::vector<std::thread> connections;
  for (int c = 0; c < o.connections; ++c)
    connections.emplace_back([&, c] {
      // A connection of its own address, a new one (and a new address) every kPerAddress
      // rounds, so that no address sends more than a player's address may.
      std::unique_ptr<httplib::Client> client;
      int sent = 0;
      std::vector<double> mine;
      for (int i; Clock::now() < deadline && (i = nextIndex.fetch_add(1)) < o.rounds; ++sent) {
        if (sent % kPerAddress == 0) {
          const int a = c + o.connections * (sent / kPerAddress);
          const std::string from = "127." + std::to_string(1 + a / 62500) + "." +
                                   std::to_string(a / 250 % 250) + "." +
                                   std::to_string(2 + a % 250);
          client = std::make_unique<httplib::Client>(
              o.host, o.ports[static_cast<size_t>(c) % o.ports.size()]);
          client->set_keep_alive(true);
          client->set_tcp_nodelay(true);  // the body is its own write: no wait for an ACK
          client->set_connection_timeout(5, 0);
          client->set_read_timeout(10, 0);
          client->set_interface(from);
          ++addressesUsed;
        }
        const Round& r = rounds[static_cast<size_t>(i)];
        const auto t0 = Clock::now();
        auto res = client->Post("/v1/scores", {{"X-Player-Token", r.token}}, r.body,
                                "application/json");
        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
        if (!res) {
          ++failed;
          continue;
        }
        mine.push_back(ms);
        switch (res->status) {
          case 200:
            ++verified;
            if (ScoreOf(res->body) != r.score) ++wrongScore;
            break;
          case 422: ++refused; break;
          case 429:
            if (++limited <= 3) std::fprintf(stderr, "answered 429: %s\n", res->body.c_str());
            break;
          case 503: ++busy; break;
          default:
            if (++other <= 3)
              std::fprintf(stderr, "answered %d: %s\n", res->status, res->body.c_str());
        }
      }
      std::lock_guard lock(latencyMutex);
      latencies.insert(latencies.end(), mine.begin(), mine.end());
    });
  for (auto& t : connections) t.join();
  const double wall = std::chrono::duration<double>(Clock::now() - start).count();

  std::sort(latencies.begin(), latencies.end());
  auto at = [&](double q) {
    if (latencies.empty()) return 0.0;
    return latencies[std::min(latencies.size() - 1, static_cast<size_t>(q * latencies.size()))];
  };
  std::printf(
      "sent %d over %d connections from %d addresses in %.2f s: %d verified (200), %d refused "
      "(422), %d limited (429), %d busy (503), %d other, %d unanswered\n",
      static_cast<int>(latencies.size()) + failed.load(), o.connections, addressesUsed.load(), wall, verified.load(), refused.load(), limited.load(),
      busy.load(), other.load(), failed.load());
  std::printf("verified/s %.0f  p50 %.1f ms  p99 %.1f ms  max %.1f ms\n", verified / wall, at(0.50),
              at(0.99), latencies.empty() ? 0.0 : latencies.back());
  if (wrongScore > 0) {
    std::printf("%d answers of 200 carried a score other than the round's\n", wrongScore.load());
    return 1;
  }
  if (verified == 0 || failed == static_cast<int>(latencies.size()) + failed) return 1;
  return 0;
}
