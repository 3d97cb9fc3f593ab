// What the score server's tests share: daily codes played by the rules, a PostgreSQL
// cluster of their own, and a server on one of the tests' ports with a clock they set.
#pragma once

#include <httplib.h>
#include <gtest/gtest.h>
#include <libpq-fe.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "board/Replay.h"
#include "platform/json.h"
#include "server/Http.h"
#include "server/Service.h"
#include "server/Store.h"

namespace tp::server::test {

// 2026-12-25 at noon (UTC), the tests' today.
inline constexpr int64_t kNoonMs = (int64_t{20812} * 86400 + 12 * 3600) * 1000;
inline int Today() { return replay::DayOf(static_cast<double>(kNoonMs) / 1000.0); }

// A daily round of at most `shots` shots (every shot when none is given), its columns drawn
// from seed; it stops when lost.
inline replay::Tape PlayDailyShots(int day, uint32_t seed, std::optional<int> shots) {
  replay::DailyDeal deal(day);
  replay::Tape tape(deal.Start());
  std::mt19937 random(seed);
  for (int k = 0; (!shots || k < *shots) && !tape.standing().lost; ++k) {
    const int next = deal.Next(tape.standing().shots);
    // A column at random; a full one refuses, and the next one along is tried.
    const int first = static_cast<int>(random() % 5);
    bool shot = false;
    for (int along = 0; along < 5 && !shot; ++along)
      shot = tape.Apply(replay::Action::Shot((first + along) % 5, next)).empty();
    if (!shot) break;
  }
  return tape;
}

// A daily round played to its end (the server takes finished rounds only), its columns drawn
// from seed.
inline replay::Tape PlayDaily(int day, uint32_t seed) {
  return PlayDailyShots(day, seed, std::nullopt);
}

struct Code {
  std::string code;
  int score;
};

// Distinct daily codes of a day, by score: many rounds played at random, one code kept for
// each score (and every code of a score for Ties).
inline std::map<int, std::vector<std::string>> CodesByScore(int day, int rounds) {
  std::map<int, std::vector<std::string>> out;
  for (int i = 0; i < rounds; ++i) {
    replay::Tape tape = PlayDaily(day, static_cast<uint32_t>(i + 1));
    auto& codes = out[tape.standing().score];
    const std::string code = tape.Code();
    if (std::find(codes.begin(), codes.end(), code) == codes.end()) codes.push_back(code);
  }
  return out;
}

// The cluster the PostgreSQL half runs on: initdb in a temporary folder (as the postgres
// user when the tests run as root), listening on 127.0.0.1 on one of 18690-18699, stopped
// when the tests end. Each test takes a fresh database of it.
class PgCluster {
 public:
  static PgCluster& Get() {
    static PgCluster cluster(18690, 18699);
    return cluster;
  }
  // A cluster of the fault tests alone (on one of 18790-18799), which they stop and start.
  static PgCluster& Faults() {
    static PgCluster cluster(18790, 18799);
    return cluster;
  }
  // pg_ctl stop -m fast: the clients are disconnected and the port refuses.
  bool Stop() {
    return Run(asUser_ + bin_ + "/pg_ctl -D " + dir_ + "/data -m fast -w stop >/dev/null 2>&1") == 0;
  }
  // Starts it again on its port.
  bool Start() { return StartOn(port_); }
  // Why the PostgreSQL half cannot run (the binaries are missing); empty when it can.
  const std::string& missing() const { return missing_; }
  const std::string& failure() const { return failure_; }
  // A new, empty database's address.
  std::string NewDatabase() {
    const std::string name = "t" + std::to_string(++databases_);
    Admin("CREATE DATABASE " + name);
    return Url(name);
  }
  std::string Url(const std::string& db) const {
    return "postgresql://postgres@127.0.0.1:" + std::to_string(port_) + "/" + db;
  }
  // A statement of the test's own as the superuser, on the postgres database.
  void Admin(const std::string& sql) {
    PGconn* c = PQconnectdb(Url("postgres").c_str());
    ASSERT_EQ(PQstatus(c), CONNECTION_OK) << PQerrorMessage(c);
    PGresult* r = PQexec(c, sql.c_str());
    const auto status = PQresultStatus(r);
    EXPECT_TRUE(status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK)
        << sql << ": " << PQerrorMessage(c);
    PQclear(r);
    PQfinish(c);
  }
  ~PgCluster() {
    if (!started_) return;
    Run(asUser_ + bin_ + "/pg_ctl -D " + dir_ + "/data -m immediate -w stop >/dev/null 2>&1");
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }

 private:
  PgCluster(int firstPort, int lastPort) {
    for (const char* v : {"17", "16", "15", "14", "13"}) {
      const std::string bin = std::string("/usr/lib/postgresql/") + v + "/bin";
      if (std::filesystem::exists(bin + "/initdb") && std::filesystem::exists(bin + "/pg_ctl")) {
        bin_ = bin;
        break;
      }
    }
    if (bin_.empty()) {
      missing_ = "no initdb and pg_ctl in /usr/lib/postgresql/*/bin (install postgresql)";
      return;
    }
    char dir[] = "/tmp/tp-server-pg-XXXXXX";
    if (!mkdtemp(dir)) {
      failure_ = "mkdtemp failed";
      return;
    }
    dir_ = dir;
    if (getuid() == 0) {
      if (Run("chown postgres: " + dir_) != 0) {
        failure_ = "cannot give " + dir_ + " to the postgres user";
        return;
      }
      asUser_ = "runuser -u postgres -- ";
    }
    if (Run(asUser_ + bin_ + "/initdb -D " + dir_ + "/data -U postgres --auth=trust -E UTF8" +
            " --no-sync >" + dir_ + "/initdb.log 2>&1") != 0) {
      failure_ = "initdb failed: see " + dir_ + "/initdb.log";
      return;
    }
    for (int port = firstPort; port <= lastPort && !started_; ++port) {
      if (StartOn(port)) {
        port_ = port;
        started_ = true;
      }
    }
    if (!started_) {
      failure_ = "PostgreSQL did not start on " + std::to_string(firstPort) + "-" +
                 std::to_string(lastPort) + ": see " + dir_ + "/log";
      return;
    }
    // Should the tests die before they stop it, a watcher stops the cluster after them.
    Run("( while kill -0 " + std::to_string(getpid()) + "; do sleep 1; done; " + asUser_ + bin_ +
        "/pg_ctl -D " + dir_ + "/data -m immediate stop; rm -rf " + dir_ +
        " ) >/dev/null 2>&1 &");
  }
  int Run(const std::string& command) { return std::system(command.c_str()); }
  bool StartOn(int port) {
    const std::string options = "-c listen_addresses=127.0.0.1 -p " + std::to_string(port) +
                                " -k " + dir_ + " -c fsync=off";
    return Run(asUser_ + bin_ + "/pg_ctl -D " + dir_ + "/data -l " + dir_ + "/log -w -t 30 -o '" +
               options + "' start >/dev/null 2>&1") == 0;
  }

  std::string bin_, dir_, asUser_, missing_, failure_;
  int port_ = 0;
  bool started_ = false;
  std::atomic<int> databases_{0};
};

// Skips a test of the PostgreSQL half where the binaries are missing; fails it where they are
// there and the cluster did not start.
#define TP_NEED_POSTGRES()                                                          \
  do {                                                                              \
    auto& pg = ::tp::server::test::PgCluster::Get();                                \
    if (!pg.missing().empty()) GTEST_SKIP() << "PostgreSQL half skipped: " << pg.missing(); \
    ASSERT_TRUE(pg.failure().empty()) << pg.failure();                              \
  } while (0)

// A server on the first free port of 18650-18689, serving on its own thread.
class RunningServer {
 public:
  RunningServer(ScoreStore& store, ServiceOptions options, HttpOptions http = {}) {
    service_ = std::make_unique<Service>(store, std::move(options));
    http.threads = 8;
    http_ = std::make_unique<HttpServer>(*service_, std::move(http));
    for (int port = 18650; port < 18690; ++port) {
      if (http_->Bind("127.0.0.1", port)) {
        port_ = port;
        break;
      }
    }
    if (port_ == 0) throw std::runtime_error("no free port in 18650-18689");
    thread_ = std::thread([this] { http_->Run(); });
    // Serving before the constructor returns: a stop before that would be lost, and the
    // destructor would wait for ever.
    for (int i = 0; i < 5000 && !http_->Serving(); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ~RunningServer() {
    http_->Stop();
    thread_.join();
  }
  int port() const { return port_; }
  Service& service() { return *service_; }
  httplib::Client Client() const {
    httplib::Client c("127.0.0.1", port_);
    c.set_read_timeout(30, 0);
    return c;
  }

 private:
  std::unique_ptr<Service> service_;
  std::unique_ptr<HttpServer> http_;
  std::thread thread_;
  int port_ = 0;
};

// A player: a token and a name.
struct Player {
  std::string token;
  std::string name;
};

inline Player MakePlayer(int i, std::string name = "") {
  char token[33];
  std::snprintf(token, sizeof token, "%032x", 0x5eed0000 + i);
  return {token, name.empty() ? "Player " + std::to_string(i) : name};
}

inline std::string Body(const std::string& name, const std::string& code) {
  return "{\"name\":" + json::Quote(name) + ",\"replay\":" + json::Quote(code) + "}";
}

// A response's top-level numbers and texts.
inline std::map<std::string, std::string> Fields(const std::string& body) {
  std::map<std::string, std::string> out;
  const auto members = json::ParseObject(body);
  if (!members) return out;
  for (const json::Member& m : *members) {
    if (m.value.kind == json::Value::Kind::Text)
      out[m.name] = m.value.text;
    else if (m.value.kind == json::Value::Kind::Number)
      out[m.name] = std::to_string(static_cast<int64_t>(m.value.number));
  }
  return out;
}

struct TopEntry {
  int rank;
  std::string name;
  int score;
  std::string replay;
};

inline std::vector<TopEntry> Entries(const std::string& body) {
  std::vector<TopEntry> out;
  static const std::regex entry(
      R"re(\{"rank":([0-9]+),"name":"([^"]*)","score":([0-9]+),"replay":"([^"]*)"\})re");
  for (std::sregex_iterator it(body.begin(), body.end(), entry), end; it != end; ++it)
    out.push_back({std::stoi((*it)[1]), (*it)[2], std::stoi((*it)[3]), (*it)[4]});
  return out;
}

}  // namespace tp::server::test
