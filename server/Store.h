// The scores' storage: every verified round of a day and each player's best of it, behind
// one interface with two engines. SQLite keeps them in one file for one server; PostgreSQL
// lets several servers, each a stateless process, share one database. Both create and
// migrate their schema themselves (the schema_version table holds its number) and commit a
// submission before it is answered. Every statement is prepared, its values bound.
// Dependencies: the standard library.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace tp::server {

// The schema this server writes; a database of a later one is refused at start.
inline constexpr int kSchemaVersion = 1;

// The database cannot be reached or failed a statement: the request is answered 503.
struct StoreUnavailable : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The schema's steps, in an engine's own SQL: step i takes a database of version i-1 to
// version i, in up to three statements (nullptr after the last).
using Migrations = const char* const[kSchemaVersion][4];
// Runs each statement of the steps that take a database of `version` to kSchemaVersion
// through run (inside the engine's transaction); a database of a later schema is refused.
inline void MigrateSchema(int version, const Migrations& steps,
                          const std::function<void(const char* sql)>& run) {
  if (version > kSchemaVersion)
    throw StoreUnavailable("the database's schema is version " + std::to_string(version) +
                           ", newer than this server's " + std::to_string(kSchemaVersion));
  for (int v = version + 1; v <= kSchemaVersion; ++v)
    for (const char* sql : steps[v - 1]) {
      if (!sql) break;
      run(sql);
    }
}

// One verified round as the server records it.
struct Submission {
  int day = 0;
  std::string tokenHash;  // SHA-256 of the player's token, in hexadecimal
  std::string name;
  std::string code;      // the code as written back from the round read (one text a round)
  std::string codeHash;  // SHA-256 of code, in hexadecimal
  int64_t score = 0;
  int64_t receivedMs = 0;  // the server's clock, milliseconds since 1970
};

// A player's best of a day and where it stands among every player's best.
struct Standing {
  int64_t best = 0;
  int64_t rank = 0;  // 1 for the highest score; equal scores by who reached them first
  int64_t total = 0;
};

struct SubmitResult {
  bool copy = false;  // the round was sent for that day by another player: nothing recorded
  Standing standing;
};

struct Entry {
  std::string name;
  int64_t score = 0;
  std::string code;
};

class ScoreStore {
 public:
  virtual ~ScoreStore() = default;
  // Records the round (once: the same player sending it again records nothing new) and
  // keeps it as the player's best of its day when it scores more; committed on return.
  virtual SubmitResult Submit(const Submission& s) = 0;
  // The day's bests from the highest, at most limit of them, and how many players there are.
  virtual std::vector<Entry> Top(int day, int limit, int64_t& total) = 0;
  virtual std::optional<Standing> Best(int day, const std::string& tokenHash) = 0;
  // Rows in the two tables (for the tests: that a refused request changed nothing).
  virtual int64_t Rows() = 0;
};

// "sqlite:PATH" or "postgresql://..." (also "postgres://..."); throws StoreUnavailable with
// what is wrong when the database cannot be opened or its schema is of a later version.
std::unique_ptr<ScoreStore> OpenStore(const std::string& url);
std::unique_ptr<ScoreStore> OpenSqliteStore(const std::string& path);
std::unique_ptr<ScoreStore> OpenPostgresStore(const std::string& url);

}  // namespace tp::server
