// The SQLite engine: one file in WAL mode, for one server. One connection, one statement at
// a time (the lock), every statement prepared once and its values bound. synchronous=FULL
// so that a commit answered 200 survives a power cut, not only a crash of the server.
#include <sqlite3.h>

#include <mutex>

#include "server/Store.h"

namespace tp::server {
namespace {

// Owns one prepared statement for reuse. Bind starts it anew, Step moves through its rows, and
// Reset ends a read that stops before the last row. Failures to prepare or step become
// StoreUnavailable. It must be destroyed before the connection closes.
class Statement {
 public:
  Statement(sqlite3* db, const char* sql) : db_(db) {
    if (sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &stmt_, nullptr) != SQLITE_OK)
      throw StoreUnavailable(std::string("sqlite: ") + sqlite3_errmsg(db));
  }
  ~Statement() { sqlite3_finalize(stmt_); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  // Binds the values in order (?1, ?2, ...), from a fresh start.
  template <class... Values>
  Statement& Bind(const Values&... values) {
    // SQLite refuses new values on a statement that is still in the middle of its rows.
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
    int i = 0;
    (BindOne(++i, values), ...);
    return *this;
  }
  // True while a row comes; throws on an error.
  bool Step() {
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    // Copied before the reset, as later calls on the connection may replace the message.
    const std::string what = sqlite3_errmsg(db_);
    sqlite3_reset(stmt_);
    throw StoreUnavailable("sqlite: " + what);
  }
  void Run() {
    while (Step()) {
    }
    sqlite3_reset(stmt_);
  }
  int64_t Int(int column) const { return sqlite3_column_int64(stmt_, column); }
  std::string Text(int column) const {
    // The text is fetched before its length, since fetching may convert the value and change the
    // byte count. NULL becomes an empty string.
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
    return p ? std::string(p, static_cast<size_t>(sqlite3_column_bytes(stmt_, column))) : "";
  }
  void Reset() { sqlite3_reset(stmt_); }

 private:
  void BindOne(int i, int64_t v) { sqlite3_bind_int64(stmt_, i, v); }
  void BindOne(int i, int v) { sqlite3_bind_int64(stmt_, i, v); }
  void BindOne(int i, const std::string& v) {
    // SQLITE_TRANSIENT makes SQLite copy the text, so the caller's string need not outlive the
    // call.
    sqlite3_bind_text(stmt_, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
  }
  sqlite3* db_;
  sqlite3_stmt* stmt_ = nullptr;
};

// The schema's steps: step i takes a database of version i-1 to version i.
const Migrations kMigrations = {
    {
        "CREATE TABLE submissions (id INTEGER PRIMARY KEY AUTOINCREMENT,"
        " day INTEGER NOT NULL, token_hash TEXT NOT NULL, name TEXT NOT NULL,"
        " code TEXT NOT NULL, code_hash TEXT NOT NULL, score INTEGER NOT NULL,"
        " received_ms INTEGER NOT NULL, UNIQUE (day, code_hash))",
        "CREATE TABLE bests (day INTEGER NOT NULL, token_hash TEXT NOT NULL,"
        " name TEXT NOT NULL, score INTEGER NOT NULL, code TEXT NOT NULL,"
        " submission INTEGER NOT NULL, PRIMARY KEY (day, token_hash))",
        "CREATE INDEX bests_rank ON bests (day, score DESC, submission)",
        nullptr,
    },
};

// Keeps all accepted rounds in submissions and one row per player and day in bests, from which
// ranks and lists are read. Submit, Top and Best take the mutex and then open a Transaction; in
// that order the transaction ends before the lock is let go. StandingOf and Total take no lock
// themselves and expect the caller to hold it.
class SqliteStore final : public ScoreStore {
 public:
  explicit SqliteStore(const std::string& path) {
    if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
        SQLITE_OK) {
      // A failed open usually still leaves a handle, which holds the message and must be closed;
      // it is null only when memory ran out.
      const std::string what = db_ ? sqlite3_errmsg(db_) : "out of memory";
      sqlite3_close(db_);
      throw StoreUnavailable("sqlite: " + path + ": " + what);
    }
    try {
      // Set first, so that the statements below wait up to 5 seconds for a lock held by another
      // process instead of failing at once.
      sqlite3_busy_timeout(db_, 5000);
      Statement(db_, "PRAGMA journal_mode=WAL").Run();
      Statement(db_, "PRAGMA synchronous=FULL").Run();
      Migrate();
      // Must follow Migrate: preparing fails when the tables named do not exist yet.
      Prepare();
    } catch (...) {
      // The destructor does not run when a constructor throws, so the connection is closed here.
      Close();
      throw;
    }
  }
  ~SqliteStore() override { Close(); }

  SubmitResult Submit(const Submission& s) override {
    std::lock_guard lock(mutex_);
    Transaction tx(*this);
    SubmitResult result;
    insert_->Bind(s.day, s.tokenHash, s.name, s.code, s.codeHash, s.score, s.receivedMs).Run();
    // Read straight after the insert, because the count belongs to the latest write. Zero means ON
    // CONFLICT skipped the row.
    if (sqlite3_changes(db_) == 0) {
      // That day already has this round: the player's own again, or another player's copy.
      std::string owner;
      if (owner_->Bind(s.day, s.codeHash).Step()) owner = owner_->Text(0);
      owner_->Reset();
      // The player's own round sent again falls through and gets the current standing, with
      // nothing written.
      if (owner != s.tokenHash) {
        result.copy = true;
        return result;  // rolled back: nothing changed
      }
    } else {
      // Taken only after a real insert, as a skipped one would leave an older id, and before
      // keepBest_, whose own insert may change it.
      const int64_t id = sqlite3_last_insert_rowid(db_);
      keepBest_->Bind(s.day, s.tokenHash, s.name, s.score, s.code, id).Run();
    }
    // The value is there: the player's first accepted round of the day made a bests row in the
    // same transaction as its submission.
    result.standing = StandingOf(s.day, s.tokenHash).value();
    tx.Commit();
    return result;
  }

  std::vector<Entry> Top(int day, int limit, int64_t& total) override {
    std::lock_guard lock(mutex_);
    // One transaction around both queries keeps the list and the total in step, even if another
    // process writes.
    Transaction tx(*this);
    std::vector<Entry> out;
    top_->Bind(day, limit);
    while (top_->Step()) out.push_back({top_->Text(0), top_->Int(1), top_->Text(2)});
    total = Total(day);
    tx.Commit();
    return out;
  }

  std::optional<Standing> Best(int day, const std::string& tokenHash) override {
    std::lock_guard lock(mutex_);
    Transaction tx(*this);
    auto standing = StandingOf(day, tokenHash);
    tx.Commit();
    return standing;
  }

  int64_t Rows() override {
    std::lock_guard lock(mutex_);
    // One statement counts both tables, so both numbers come from the same state.
    Statement count(db_, "SELECT (SELECT COUNT(*) FROM submissions) + (SELECT COUNT(*) FROM bests)");
    count.Step();
    return count.Int(0);
  }

 private:
  // BEGIN IMMEDIATE takes the write lock at once, so a reader never has to upgrade.
  class Transaction {
   public:
    explicit Transaction(SqliteStore& store) : store_(store) { store_.begin_->Bind().Run(); }
    void Commit() {
      store_.commit_->Bind().Run();
      // Set only after COMMIT succeeds; if it throws, the destructor rolls back.
      done_ = true;
    }
    ~Transaction() {
      if (!done_) {
        // An exception leaving a destructor would end the program, and the one that led here would
        // be lost.
        try {
          store_.rollback_->Bind().Run();
        } catch (const StoreUnavailable&) {
        }
      }
    }

   private:
    SqliteStore& store_;
    bool done_ = false;
  };

  // The rank is one more than the number of rows ahead. With a best of 700 from submission 12,
  // against 900, 700 from submission 5 and 700 from submission 20, two are ahead and the rank is
  // 3. Gives nullopt when the player has no round that day.
  std::optional<Standing> StandingOf(int day, const std::string& tokenHash) {
    Standing st;
    int64_t submission = 0;
    if (!mine_->Bind(day, tokenHash).Step()) {
      mine_->Reset();
      return std::nullopt;
    }
    st.best = mine_->Int(0);
    submission = mine_->Int(1);
    // Columns are readable only until the reset, so both are copied first. Without the reset the
    // read would stay open past the commit.
    mine_->Reset();
    rank_->Bind(day, st.best, submission).Step();
    st.rank = rank_->Int(0) + 1;
    rank_->Reset();
    st.total = Total(day);
    return st;
  }

  // Counts players, not rounds sent, since bests has one row per player and day.
  int64_t Total(int day) {
    total_->Bind(day).Step();
    const int64_t n = total_->Int(0);
    total_->Reset();
    return n;
  }

  // Schema changes and the version number commit together, so a failed step leaves the database at
  // its earlier version. The write lock is taken before the version is read, so a second server
  // starting at the same time waits and then sees the finished schema.
  void Migrate() {
    Statement(db_, "BEGIN IMMEDIATE").Run();
    try {
      Statement(db_, "CREATE TABLE IF NOT EXISTS schema_version (version INTEGER NOT NULL)").Run();
      int version = 0;
      {
        // MAX over an empty table gives one row holding NULL, which reads as 0, the version of a
        // new database. The inner block finalizes this read before the schema is changed.
        Statement read(db_, "SELECT MAX(version) FROM schema_version");
        if (read.Step()) version = static_cast<int>(read.Int(0));
      }
      MigrateSchema(version, kMigrations, [&](const char* sql) { Statement(db_, sql).Run(); });
      if (version < kSchemaVersion) {
        // Deleting first keeps the table at a single row.
        Statement(db_, "DELETE FROM schema_version").Run();
        Statement(db_, "INSERT INTO schema_version (version) VALUES (?1)").Bind(kSchemaVersion).Run();
      }
      Statement(db_, "COMMIT").Run();
    } catch (...) {
      // Uses sqlite3_exec because a Statement could throw here and replace the error being passed
      // on.
      sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
      throw;
    }
  }

  void Prepare() {
    begin_ = std::make_unique<Statement>(db_, "BEGIN IMMEDIATE");
    commit_ = std::make_unique<Statement>(db_, "COMMIT");
    rollback_ = std::make_unique<Statement>(db_, "ROLLBACK");
    insert_ = std::make_unique<Statement>(
        db_,
        "INSERT INTO submissions (day, token_hash, name, code, code_hash, score, received_ms)"
        " VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7) ON CONFLICT (day, code_hash) DO NOTHING");
    owner_ = std::make_unique<Statement>(
        db_, "SELECT token_hash FROM submissions WHERE day = ?1 AND code_hash = ?2");
    // Only a strictly higher score replaces the row. An equal one keeps the earlier submission,
    // and with it the better place, and the name also stays as it was.
    keepBest_ = std::make_unique<Statement>(
        db_,
        "INSERT INTO bests (day, token_hash, name, score, code, submission)"
        " VALUES (?1, ?2, ?3, ?4, ?5, ?6) ON CONFLICT (day, token_hash) DO UPDATE SET"
        " name = excluded.name, score = excluded.score, code = excluded.code,"
        " submission = excluded.submission WHERE excluded.score > bests.score");
    mine_ = std::make_unique<Statement>(
        db_, "SELECT score, submission FROM bests WHERE day = ?1 AND token_hash = ?2");
    // The tie rule must match the ORDER BY of top_, or a player's rank would disagree with the
    // list.
    rank_ = std::make_unique<Statement>(
        db_,
        "SELECT COUNT(*) FROM bests WHERE day = ?1 AND"
        " (score > ?2 OR (score = ?2 AND submission < ?3))");
    total_ = std::make_unique<Statement>(db_, "SELECT COUNT(*) FROM bests WHERE day = ?1");
    top_ = std::make_unique<Statement>(
        db_,
        "SELECT name, score, code FROM bests WHERE day = ?1"
        " ORDER BY score DESC, submission ASC LIMIT ?2");
  }

  // Statements go first, because sqlite3_close refuses while any remain. This also works after a
  // constructor that stopped halfway, when some or all of the pointers are still null.
  void Close() {
    begin_.reset(); commit_.reset(); rollback_.reset(); insert_.reset(); owner_.reset();
    keepBest_.reset(); mine_.reset(); rank_.reset(); total_.reset(); top_.reset();
    if (db_) sqlite3_close(db_);
    db_ = nullptr;
  }

  // Guards the connection and the shared statements, whose bindings and current row belong to one
  // caller at a time.
  std::mutex mutex_;
  sqlite3* db_ = nullptr;
  std::unique_ptr<Statement> begin_, commit_, rollback_, insert_, owner_, keepBest_, mine_,
      rank_, total_, top_;
};

}  // namespace

std::unique_ptr<ScoreStore> OpenSqliteStore(const std::string& path) {
  return std::make_unique<SqliteStore>(path);
}

// Chooses the engine by the prefix of the address: "sqlite:scores.db" opens the file scores.db,
// while a PostgreSQL address is passed on whole. Anything else throws StoreUnavailable.
std::unique_ptr<ScoreStore> OpenStore(const std::string& url) {
  if (url.rfind("sqlite:", 0) == 0) {
    const std::string path = url.substr(7);
    if (path.empty()) throw StoreUnavailable("sqlite: takes a file's path");
    return OpenSqliteStore(path);
  }
  if (url.rfind("postgresql://", 0) == 0 || url.rfind("postgres://", 0) == 0)
    return OpenPostgresStore(url);
  throw StoreUnavailable("a database is sqlite:PATH or postgresql://...");
}

}  // namespace tp::server
