// The PostgreSQL engine: several servers may share one database, each holding a few
// connections of its own and nothing else. Every statement is prepared on each connection
// (PQprepare) and run with its values bound; a connection that breaks is dropped and a new
// one made for the next request, so a database back from a restart serves again.
#include <libpq-fe.h>

#include <condition_variable>
#include <mutex>

#include "server/Store.h"

namespace tp::server {
namespace {

using Result = std::unique_ptr<PGresult, decltype(&PQclear)>;

struct Prepared {
  const char* name;
  const char* sql;
  int params;
};

// Submit relies on "insert" returning no row when the day already has that code_hash. "keep_best"
// replaces a row only for a strictly higher score, so an equal one keeps its earlier submission
// and its place. "rank" and "top" must order alike, by higher score and then lower submission, or
// a player's rank would disagree with the list.
const Prepared kStatements[] = {
    {"begin", "BEGIN", 0},
    {"commit", "COMMIT", 0},
    {"rollback", "ROLLBACK", 0},
    {"insert",
     "INSERT INTO submissions (day, token_hash, name, code, code_hash, score, received_ms)"
     " VALUES ($1, $2, $3, $4, $5, $6, $7) ON CONFLICT (day, code_hash) DO NOTHING RETURNING id",
     7},
    {"owner", "SELECT token_hash FROM submissions WHERE day = $1 AND code_hash = $2", 2},
    {"keep_best",
     "INSERT INTO bests (day, token_hash, name, score, code, submission)"
     " VALUES ($1, $2, $3, $4, $5, $6) ON CONFLICT (day, token_hash) DO UPDATE SET"
     " name = excluded.name, score = excluded.score, code = excluded.code,"
     " submission = excluded.submission WHERE excluded.score > bests.score",
     6},
    {"mine", "SELECT score, submission FROM bests WHERE day = $1 AND token_hash = $2", 2},
    {"rank",
     "SELECT COUNT(*) FROM bests WHERE day = $1 AND"
     " (score > $2 OR (score = $2 AND submission < $3))",
     3},
    {"total", "SELECT COUNT(*) FROM bests WHERE day = $1", 1},
    {"top",
     "SELECT name, score, code FROM bests WHERE day = $1"
     " ORDER BY score DESC, submission ASC LIMIT $2",
     2},
    {"rows", "SELECT (SELECT COUNT(*) FROM submissions) + (SELECT COUNT(*) FROM bests)", 0},
};

// The schema's steps: step i takes a database of version i-1 to version i. Servers that
// start together take turns through the advisory lock.
const Migrations kMigrations = {
    {
        "CREATE TABLE submissions (id BIGSERIAL PRIMARY KEY, day INTEGER NOT NULL,"
        " token_hash TEXT NOT NULL, name TEXT NOT NULL, code TEXT NOT NULL,"
        " code_hash TEXT NOT NULL, score BIGINT NOT NULL, received_ms BIGINT NOT NULL,"
        " UNIQUE (day, code_hash))",
        "CREATE TABLE bests (day INTEGER NOT NULL, token_hash TEXT NOT NULL,"
        " name TEXT NOT NULL, score BIGINT NOT NULL, code TEXT NOT NULL,"
        " submission BIGINT NOT NULL, PRIMARY KEY (day, token_hash))",
        "CREATE INDEX bests_rank ON bests (day, score DESC, submission)",
        nullptr,
    },
};
// The lock belongs to the transaction and goes with its COMMIT or ROLLBACK, so it must be taken
// after BEGIN and needs no unlock.
constexpr const char* kMigrationLock = "SELECT pg_advisory_xact_lock(72110305)";

// Owns one PGconn and turns each failed connect or statement into StoreUnavailable, SQL errors
// included. PrepareAll must come before the first Run.
class Connection {
 public:
  explicit Connection(const std::string& url) {
    // The address's own options first; a database that does not answer fails in seconds.
    const char* keys[] = {"dbname", "connect_timeout", nullptr};
    const char* values[] = {url.c_str(), "5", nullptr};
    // The 1 lets dbname hold a whole connection URL. Later keywords win in libpq, so the 5 seconds
    // apply even over a timeout in the address.
    conn_ = PQconnectdbParams(keys, values, 1);
    if (!conn_ || PQstatus(conn_) != CONNECTION_OK) {
      // The message is copied first because PQfinish frees it. The destructor does not run when a
      // constructor throws, so the connection is closed here.
      const std::string what = conn_ ? PQerrorMessage(conn_) : "out of memory";
      PQfinish(conn_);
      throw StoreUnavailable("postgresql: " + Trim(what));
    }
    // The schema's IF NOT EXISTS notices say nothing worth a line on standard error.
    PQsetNoticeProcessor(conn_, [](void*, const char*) {}, nullptr);
  }
  ~Connection() { PQfinish(conn_); }
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  // This is the last state libpq saw, not a probe: a connection the server closed while idle still
  // looks whole until a statement fails on it.
  bool Broken() const { return PQstatus(conn_) != CONNECTION_OK; }

  // Prepared statements live in one database session, so each new connection needs them. The
  // tables must exist by then, since the server checks the SQL against them.
  void PrepareAll() {
    for (const Prepared& p : kStatements)
      Check(Result(PQprepare(conn_, p.name, p.sql, p.params, nullptr), &PQclear));
  }

  // A statement run once (the schema's), its values bound all the same.
  Result Direct(const char* sql, std::initializer_list<std::string> params = {}) {
    std::vector<const char*> values;
    for (const std::string& p : params) values.push_back(p.c_str());
    // The values go as text and the server infers their types. This call takes a single SQL
    // command, which is why the schema's steps are separate strings.
    return Check(Result(PQexecParams(conn_, sql, static_cast<int>(values.size()), nullptr,
                                     values.data(), nullptr, nullptr, 0),
                        &PQclear));
  }

  Result Run(const char* name, std::initializer_list<std::string> params) {
    std::vector<const char*> values;
    for (const std::string& p : params) values.push_back(p.c_str());
    return Check(Result(PQexecPrepared(conn_, name, static_cast<int>(values.size()), values.data(),
                                       nullptr, nullptr, 0),
                        &PQclear));
  }

 private:
  static std::string Trim(std::string s) {
    while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
    return s;
  }
  // Takes the result over and hands it back if good; when it throws, the result is freed on the
  // way out. A null result counts as a failure.
  Result Check(Result r) {
    const auto status = r ? PQresultStatus(r.get()) : PGRES_FATAL_ERROR;
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
      throw StoreUnavailable("postgresql: " + Trim(PQerrorMessage(conn_)));
    return r;
  }
  PGconn* conn_ = nullptr;
};

// A NULL column would read as "" and make stoll throw, so the queries read here select only
// counts, NOT NULL columns or a COALESCE.
int64_t IntAt(const Result& r, int row, int column) {
  return std::stoll(PQgetvalue(r.get(), row, column));
}

class PostgresStore final : public ScoreStore {
 public:
  explicit PostgresStore(std::string url) : url_(std::move(url)) {
    // Migration comes before preparing, and the connection joins the idle ones only when both have
    // worked.
    auto conn = std::make_unique<Connection>(url_);
    Migrate(*conn);
    conn->PrepareAll();
    idle_.push_back(std::move(conn));
  }

  SubmitResult Submit(const Submission& s) override {
    return WithConnection([&](Connection& c) {
      SubmitResult result;
      const std::string day = std::to_string(s.day);
      Result inserted = c.Run("insert", {day, s.tokenHash, s.name, s.code, s.codeHash,
                                         std::to_string(s.score), std::to_string(s.receivedMs)});
      if (PQntuples(inserted.get()) == 0) {
        // That day already has this round: the player's own again, or another player's copy.
        Result owner = c.Run("owner", {day, s.codeHash});
        // The same token means a player sending a round again, who simply gets the current
        // standing. Another token makes it a copy, and the transaction is rolled back.
        if (PQntuples(owner.get()) != 1 || PQgetvalue(owner.get(), 0, 0) != s.tokenHash) {
          result.copy = true;
          return std::make_pair(result, false);
        }
      } else {
        c.Run("keep_best", {day, s.tokenHash, s.name, std::to_string(s.score), s.code,
                            PQgetvalue(inserted.get(), 0, 0)});
      }
      // A bests row must exist here: keep_best has just written or kept one, or the earlier
      // submission did in its own transaction. A score of 700 after a best of 900 still reports
      // 900.
      result.standing = StandingOf(c, s.day, s.tokenHash).value();
      return std::make_pair(result, true);
    });
  }

  std::vector<Entry> Top(int day, int limit, int64_t& total) override {
    return WithConnection([&](Connection& c) {
      std::vector<Entry> out;
      Result r = c.Run("top", {std::to_string(day), std::to_string(limit)});
      for (int i = 0; i < PQntuples(r.get()); ++i)
        out.push_back({PQgetvalue(r.get(), i, 0), IntAt(r, i, 1), PQgetvalue(r.get(), i, 2)});
      total = IntAt(c.Run("total", {std::to_string(day)}), 0, 0);
      return std::make_pair(out, true);
    });
  }

  std::optional<Standing> Best(int day, const std::string& tokenHash) override {
    return WithConnection(
        [&](Connection& c) { return std::make_pair(StandingOf(c, day, tokenHash), true); });
  }

  int64_t Rows() override {
    return WithConnection(
        [&](Connection& c) { return std::make_pair(IntAt(c.Run("rows", {}), 0, 0), true); });
  }

 private:
  static std::optional<Standing> StandingOf(Connection& c, int day, const std::string& token) {
    const std::string d = std::to_string(day);
    Result mine = c.Run("mine", {d, token});
    if (PQntuples(mine.get()) == 0) return std::nullopt;
    Standing st;
    st.best = IntAt(mine, 0, 0);
    // Rank is the number of players ahead plus one. With 900 (submission 4), 700 (submission 2)
    // and 700 (submission 9), the last has two ahead and ranks 3.
    st.rank = IntAt(c.Run("rank", {d, std::to_string(st.best), PQgetvalue(mine.get(), 0, 1)}),
                    0, 0) + 1;
    st.total = IntAt(c.Run("total", {d}), 0, 0);
    return st;
  }

  static void Migrate(Connection& c) {
    c.Direct("BEGIN");
    try {
      // The version is read only under the lock, so a server that waited sees the schema the first
      // one made. All steps share one transaction, so a failure leaves none of them behind.
      c.Direct(kMigrationLock);
      c.Direct("CREATE TABLE IF NOT EXISTS schema_version (version INTEGER NOT NULL)");
      Result read = c.Direct("SELECT COALESCE(MAX(version), 0) FROM schema_version");
      const int version = static_cast<int>(IntAt(read, 0, 0));
      MigrateSchema(version, kMigrations, [&](const char* sql) { c.Direct(sql); });
      if (version < kSchemaVersion) {
        c.Direct("DELETE FROM schema_version");
        c.Direct("INSERT INTO schema_version (version) VALUES ($1)",
                 {std::to_string(kSchemaVersion)});
      }
      c.Direct("COMMIT");
    } catch (...) {
      // A failed ROLLBACK is swallowed so that the error that stopped the migration is the one
      // rethrown.
      if (!c.Broken()) {
        try {
          c.Direct("ROLLBACK");
        } catch (const StoreUnavailable&) {
        }
      }
      throw;
    }
  }

  // Runs body in one transaction on an idle connection (a new one when none is idle); body
  // returns its value and whether to commit. A connection that broke is not kept.
  template <class Body>
  auto WithConnection(Body body) -> decltype(body(std::declval<Connection&>()).first) {
    std::unique_ptr<Connection> conn;
    {
      // The mutex covers only the taking from idle_; connecting and queries run outside it, so a
      // slow database does not block other threads here.
      std::lock_guard lock(mutex_);
      if (!idle_.empty()) {
        conn = std::move(idle_.back());
        idle_.pop_back();
      }
    }
    if (!conn || conn->Broken()) {
      conn = std::make_unique<Connection>(url_);
      conn->PrepareAll();
    }
    try {
      conn->Run("begin", {});
      auto [value, commit] = body(*conn);
      // The value is returned only after this succeeds, so a failed commit reaches the caller as
      // StoreUnavailable.
      conn->Run(commit ? "commit" : "rollback", {});
      Release(std::move(conn));
      return value;
    } catch (const StoreUnavailable&) {
      // The transaction must be closed before the connection is lent again. If the rollback fails,
      // or another kind of exception passes through, the unique_ptr closes the connection instead.
      if (!conn->Broken()) {
        try {
          conn->Run("rollback", {});
          Release(std::move(conn));
        } catch (const StoreUnavailable&) {
        }
      }
      throw;
    }
  }

  void Release(std::unique_ptr<Connection> conn) {
    std::lock_guard lock(mutex_);
    // This limits the connections kept, not those open: twelve requests at once may open twelve,
    // of which eight stay and four are closed.
    if (idle_.size() < kIdleKept) idle_.push_back(std::move(conn));
  }

  static constexpr size_t kIdleKept = 8;
  const std::string url_;
  std::mutex mutex_;
  std::vector<std::unique_ptr<Connection>> idle_;
};

}  // namespace

// Connects and migrates at once, so an unreachable database throws StoreUnavailable here.
std::unique_ptr<ScoreStore> OpenPostgresStore(const std::string& url) {
  return std::make_unique<PostgresStore>(url);
}

}  // namespace tp::server
