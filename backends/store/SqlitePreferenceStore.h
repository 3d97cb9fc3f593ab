// The durable preference store: one SQLite database file, one row per key.
//
// Every write is committed before it returns (a batch commits when it closes), so killing
// the process at any moment leaves every key at its old or its new value. SQLite's own
// locking lets two running copies of the game share one file without corrupting it. A write
// never waits for a lock another process holds: while the file cannot be written, what the
// game wrote is kept in memory (and read back from there), written whole with the next
// commit that succeeds, and one log line says what failed. A file
// that cannot be opened or is not a valid store is never deleted: it is moved aside, renamed
// with a timestamp, one log line says so, and the game starts on a fresh store.
// Used by the desktop game (in the user's data folder) and by the runner's --prefs PATH.
// Dependencies: SQLite 3.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "platform/prefs.h"

struct sqlite3;
struct sqlite3_stmt;

namespace tp {

class SqlitePreferenceStore final : public PreferenceStore {
 public:
  using Log = std::function<void(const std::string&)>;
  // Opens or creates the store at path. On a damaged file, moves it aside and starts anew;
  // when no file can be made at all, answers an in-memory store. log receives at most a line
  // about the opening; later receives what goes wrong afterwards (standard error when empty).
  static std::unique_ptr<PreferenceStore> Open(const std::string& path, std::string* log = nullptr,
                                               Log later = {});
  ~SqlitePreferenceStore() override;

  bool HasKey(std::string_view key) const override;
  int32_t GetInt(std::string_view key, int32_t fallback) const override;
  std::string GetString(std::string_view key, std::string_view fallback) const override;
  void SetInt(std::string_view key, int32_t value) override;
  void SetString(std::string_view key, std::string_view value) override;
  void Save() override;  // tries again to write what a held lock kept back
  std::vector<std::pair<std::string, PrefValue>> All() const override;
  void BeginBatch() override;
  void EndBatch() override;

 private:
  enum class Failure { None, Damaged, Busy, Unavailable };
  SqlitePreferenceStore() = default;
  Failure Init(const std::string& path);
  void Close();
  // Writes every pending value in one transaction; keeps them all when that fails. wait is
  // how long a lock held elsewhere may be waited for (none while the game runs).
  bool Commit(int waitMs);
  // Whether the open database is empty or holds our table of keys and values.
  bool OursOrEmpty() const;
  // Steps the read statement for key; true when the store holds a row for it.
  bool Read(std::string_view key) const;

  sqlite3* db_ = nullptr;
  sqlite3_stmt* get_ = nullptr;
  sqlite3_stmt* put_ = nullptr;
  int batchDepth_ = 0;
  std::string path_;
  Log log_;
  std::map<std::string, PrefValue, std::less<>> pending_;  // written, not yet on disk
  bool failing_ = false;  // the last commit failed, and the log said so
};

}  // namespace tp
