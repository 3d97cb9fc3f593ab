#include "backends/store/SqlitePreferenceStore.h"

#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <thread>

namespace tp {

namespace {

// How long a read may wait for a lock another copy holds (reads come at start-up), and how
// long the last commit may wait when the store closes. A write during play never waits.
constexpr int kReadWaitMs = 2000;
constexpr int kCloseWaitMs = 2000;

std::string Stamp() {
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  gmtime_r(&now, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y%m%d-%H%M%S", &tm);
  return buf;
}

// Renames the damaged file (and its journal files) to a free name with a timestamp.
std::string MoveAside(const std::string& path) {
  namespace fs = std::filesystem;
  std::string target = path + ".damaged-" + Stamp();
  for (int n = 1; fs::exists(target); ++n)
    target = path + ".damaged-" + Stamp() + "-" + std::to_string(n);
  std::error_code ec;
  fs::rename(path, target, ec);
  if (ec) return {};
  for (const char* suffix : {"-wal", "-shm", "-journal"}) {
    std::error_code ignored;
    if (fs::exists(path + suffix)) fs::rename(path + suffix, target + suffix, ignored);
  }
  return target;
}

}  // namespace

std::unique_ptr<PreferenceStore> SqlitePreferenceStore::Open(const std::string& path,
                                                             std::string* log, Log later) {
  std::unique_ptr<SqlitePreferenceStore> store(new SqlitePreferenceStore());
  store->path_ = path;
  store->log_ = later ? std::move(later)
                      : [](const std::string& line) { std::fprintf(stderr, "%s\n", line.c_str()); };
  // Another copy of the game may be making the file or holding its lock this very moment:
  // that is a reason to wait, never to take the file for damaged.
  auto init = [&] {
    Failure f = Failure::Busy;
    for (int attempt = 0; attempt < 100 && f == Failure::Busy; ++attempt) {
      store->Close();
      f = store->Init(path);
      if (f == Failure::Busy) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return f;
  };
  Failure f = init();
  if (f == Failure::None) return store;
  store->Close();
  if (f == Failure::Damaged) {
    const std::string moved = MoveAside(path);
    if (log) {
      *log = moved.empty()
                 ? "preferences: " + path +
                       " is not a valid store and could not be moved; playing without saving"
                 : "preferences: " + path + " was not a valid store; kept it as " + moved +
                       " and started anew";
    }
    if (!moved.empty() && init() == Failure::None) return store;
    store->Close();
  } else if (log) {
    *log = "preferences: cannot open " + path + "; playing without saving";
  }
  return std::make_unique<MemoryPreferenceStore>();
}

SqlitePreferenceStore::~SqlitePreferenceStore() {
  batchDepth_ = 0;
  // Leaving, the game may wait a little for a lock held elsewhere: no frame waits for it.
  if (db_ && !pending_.empty() && !Commit(kCloseWaitMs))
    log_("preferences: " + std::to_string(pending_.size()) + " changes could not be written to " +
         path_ + " and are lost");
  Close();
}

void SqlitePreferenceStore::Close() {
  sqlite3_finalize(get_);
  sqlite3_finalize(put_);
  get_ = put_ = nullptr;
  if (db_) sqlite3_close(db_);
  db_ = nullptr;
}

SqlitePreferenceStore::Failure SqlitePreferenceStore::Init(const std::string& path) {
  // What a failed step means: a file that is not a store (or not ours) is damaged; a lock
  // held by another copy is busy; anything else (no folder, no permission) is unavailable.
  auto failure = [&] {
    switch (sqlite3_errcode(db_) & 0xff) {
      case SQLITE_NOTADB:
      case SQLITE_CORRUPT:
      case SQLITE_ERROR:  // a database of another shape: no such table or column
        return Failure::Damaged;
      case SQLITE_BUSY:
      case SQLITE_LOCKED:
        return Failure::Busy;
      default:
        return Failure::Unavailable;
    }
  };
  if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
      SQLITE_OK)
    return Failure::Unavailable;
  // Another copy of the game may hold the lock for a moment; wait for it rather than fail.
  sqlite3_busy_timeout(db_, 5000);
  auto ok = [&](const char* sql) {
    return sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
  };
  // A file that is not a database fails here; so does one whose pages are damaged, or whose
  // key index no longer matches its table (which the quick check does not see: the game
  // would read one key's value under another). On a store of a few pages the full check
  // costs no more than the quick one.
  sqlite3_stmt* check = nullptr;
  if (sqlite3_prepare_v2(db_, "PRAGMA integrity_check", -1, &check, nullptr) != SQLITE_OK)
    return failure();
  const int stepped = sqlite3_step(check);
  const bool healthy =
      stepped == SQLITE_ROW &&
      std::string(reinterpret_cast<const char*>(sqlite3_column_text(check, 0))) == "ok";
  sqlite3_finalize(check);
  if (!healthy) return stepped == SQLITE_ROW ? Failure::Damaged : failure();
  // A database that is not ours (tables, but no prefs table of keys and values) is left as
  // it is, byte for byte, to be moved aside: nothing is changed in it before this test.
  if (!OursOrEmpty()) return Failure::Damaged;
  // A file the library reads but will not write (its header names a newer format) would take
  // every write and keep none: it is no store to play on. A file the system will not let us
  // write is another matter: it is not ours to move, and the game plays without saving.
  // The probe takes the write lock for a moment; a lock another copy holds already shows the
  // file takes writes, and is not waited for.
  if (::access(path.c_str(), F_OK) == 0 && ::access(path.c_str(), W_OK) != 0)
    return Failure::Unavailable;
  if (sqlite3_db_readonly(db_, "main") == 1) return Failure::Damaged;
  sqlite3_busy_timeout(db_, 0);
  if (ok("BEGIN IMMEDIATE"))
    ok("ROLLBACK");
  else if ((sqlite3_errcode(db_) & 0xff) == SQLITE_READONLY)
    return Failure::Damaged;
  sqlite3_busy_timeout(db_, 5000);
  // The write-ahead log keeps readers and the writer out of each other's way, and a commit
  // is one append to it, synced to the disk before the write returns: neither a killed
  // process nor a lost battery takes back a value once written.
  if (!ok("PRAGMA journal_mode=WAL") || !ok("PRAGMA synchronous=FULL")) return failure();
  if (!ok("CREATE TABLE IF NOT EXISTS prefs (key TEXT PRIMARY KEY NOT NULL, value NOT NULL)"))
    return failure();
  if (sqlite3_prepare_v2(db_, "SELECT value FROM prefs WHERE key = ?1", -1, &get_, nullptr) !=
      SQLITE_OK)
    return failure();
  if (sqlite3_prepare_v2(db_,
                         "INSERT INTO prefs (key, value) VALUES (?1, ?2) ON CONFLICT(key) DO "
                         "UPDATE SET value = ?2",
                         -1, &put_, nullptr) != SQLITE_OK)
    return failure();
  return Failure::None;
}

bool SqlitePreferenceStore::OursOrEmpty() const {
  sqlite3_stmt* q = nullptr;
  int tables = 0;
  if (sqlite3_prepare_v2(db_, "SELECT count(*) FROM sqlite_master WHERE type = 'table'", -1, &q,
                         nullptr) == SQLITE_OK &&
      sqlite3_step(q) == SQLITE_ROW)
    tables = sqlite3_column_int(q, 0);
  sqlite3_finalize(q);
  if (tables == 0) return true;
  bool key = false, value = false;
  if (sqlite3_prepare_v2(db_, "PRAGMA table_info(prefs)", -1, &q, nullptr) == SQLITE_OK)
    while (sqlite3_step(q) == SQLITE_ROW) {
      const auto* name = reinterpret_cast<const char*>(sqlite3_column_text(q, 1));
      key |= name && std::string_view(name) == "key";
      value |= name && std::string_view(name) == "value";
    }
  sqlite3_finalize(q);
  return key && value;
}

bool SqlitePreferenceStore::Read(std::string_view key) const {
  sqlite3_busy_timeout(db_, kReadWaitMs);
  sqlite3_reset(get_);
  sqlite3_bind_text(get_, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
  return sqlite3_step(get_) == SQLITE_ROW;
}

bool SqlitePreferenceStore::HasKey(std::string_view key) const {
  if (pending_.find(key) != pending_.end()) return true;
  const bool found = Read(key);
  sqlite3_reset(get_);
  return found;
}

int32_t SqlitePreferenceStore::GetInt(std::string_view key, int32_t fallback) const {
  if (auto it = pending_.find(key); it != pending_.end()) {
    const auto* v = std::get_if<int32_t>(&it->second);
    return v ? *v : fallback;
  }
  int32_t v = fallback;
  if (Read(key) && sqlite3_column_type(get_, 0) == SQLITE_INTEGER) {
    const sqlite3_int64 raw = sqlite3_column_int64(get_, 0);
    if (raw >= INT32_MIN && raw <= INT32_MAX) v = static_cast<int32_t>(raw);
  }
  sqlite3_reset(get_);
  return v;
}

std::string SqlitePreferenceStore::GetString(std::string_view key,
                                             std::string_view fallback) const {
  if (auto it = pending_.find(key); it != pending_.end()) {
    const auto* v = std::get_if<std::string>(&it->second);
    return v ? *v : std::string(fallback);
  }
  std::string v(fallback);
  if (Read(key) && sqlite3_column_type(get_, 0) == SQLITE_TEXT) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(get_, 0));
    v.assign(text, static_cast<size_t>(sqlite3_column_bytes(get_, 0)));
  }
  sqlite3_reset(get_);
  return v;
}

void SqlitePreferenceStore::SetInt(std::string_view key, int32_t value) {
  pending_.insert_or_assign(std::string(key), value);
  if (batchDepth_ == 0) Commit(0);
}

void SqlitePreferenceStore::SetString(std::string_view key, std::string_view value) {
  pending_.insert_or_assign(std::string(key), std::string(value));
  if (batchDepth_ == 0) Commit(0);
}

void SqlitePreferenceStore::Save() {
  if (batchDepth_ == 0) Commit(0);
}

void SqlitePreferenceStore::BeginBatch() {
  ++batchDepth_;
}

void SqlitePreferenceStore::EndBatch() {
  if (batchDepth_ == 0) return;
  if (--batchDepth_ == 0) Commit(0);
}

bool SqlitePreferenceStore::Commit(int waitMs) {
  if (pending_.empty()) return true;
  sqlite3_busy_timeout(db_, waitMs);
  // Everything pending goes in one transaction: whole batches, never a part of one.
  const char* failedAt = nullptr;
  if (sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK) {
    failedAt = "begin";
  } else {
    for (const auto& [key, value] : pending_) {
      sqlite3_reset(put_);
      sqlite3_bind_text(put_, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
      if (const auto* i = std::get_if<int32_t>(&value)) {
        sqlite3_bind_int64(put_, 2, *i);
      } else {
        const std::string& text = std::get<std::string>(value);
        sqlite3_bind_text(put_, 2, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
      }
      const int rc = sqlite3_step(put_);
      sqlite3_reset(put_);
      if (rc != SQLITE_DONE) {
        failedAt = "write";
        break;
      }
    }
    if (!failedAt && sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK)
      failedAt = "commit";
  }
  if (failedAt) {
    const std::string why = sqlite3_errmsg(db_);
    if (!sqlite3_get_autocommit(db_)) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    if (!failing_)
      log_("preferences: cannot write to " + path_ + " (" + failedAt + ": " + why +
           "); keeping the changes to write with the next save");
    failing_ = true;
    return false;
  }
  pending_.clear();
  if (failing_) log_("preferences: " + path_ + " is written again");
  failing_ = false;
  return true;
}

std::vector<std::pair<std::string, PrefValue>> SqlitePreferenceStore::All() const {
  std::vector<std::pair<std::string, PrefValue>> out;
  sqlite3_busy_timeout(db_, kReadWaitMs);
  sqlite3_stmt* all = nullptr;
  if (sqlite3_prepare_v2(db_, "SELECT key, value FROM prefs ORDER BY key", -1, &all, nullptr) !=
      SQLITE_OK)
    return out;
  while (sqlite3_step(all) == SQLITE_ROW) {
    std::string key(reinterpret_cast<const char*>(sqlite3_column_text(all, 0)),
                    static_cast<size_t>(sqlite3_column_bytes(all, 0)));
    if (sqlite3_column_type(all, 1) == SQLITE_INTEGER) {
      out.emplace_back(std::move(key), static_cast<int32_t>(sqlite3_column_int64(all, 1)));
    } else {
      const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(all, 1));
      out.emplace_back(
          std::move(key),
          std::string(text ? text : "", static_cast<size_t>(sqlite3_column_bytes(all, 1))));
    }
  }
  sqlite3_finalize(all);
  // What a held lock kept back reads as written, in key order with the rest.
  for (const auto& [key, value] : pending_) {
    auto at = std::lower_bound(out.begin(), out.end(), key,
                               [](const auto& row, const std::string& k) { return row.first < k; });
    if (at != out.end() && at->first == key)
      at->second = value;
    else
      out.emplace(at, key, value);
  }
  return out;
}

}  // namespace tp
