// The key-value preference store: 32-bit integers and texts under text keys.
// Backends: MemoryPreferenceStore here (headless default); a durable store per platform.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace tp {

using PrefValue = std::variant<int32_t, std::string>;

class PreferenceStore {
 public:
  virtual ~PreferenceStore() = default;
  virtual bool HasKey(std::string_view key) const = 0;
  // A key of the other kind reads as the default.
  virtual int32_t GetInt(std::string_view key, int32_t fallback) const = 0;
  virtual std::string GetString(std::string_view key, std::string_view fallback) const = 0;
  virtual void SetInt(std::string_view key, int32_t value) = 0;
  virtual void SetString(std::string_view key, std::string_view value) = 0;
  // Makes every write so far durable.
  virtual void Save() = 0;
  // Every key with its value, in key order (for the runner's state and for tests).
  virtual std::vector<std::pair<std::string, PrefValue>> All() const = 0;
  // Writes between BeginBatch and EndBatch land together or not at all: values that only
  // make sense side by side (a board and its score, coins spent and what they bought).
  // Batches nest; the outermost EndBatch commits.
  virtual void BeginBatch() {}
  virtual void EndBatch() {}
};

// The game's one save point, in front of the store it was given. While a player action
// plays out over frames (a shot's chain, a hammer strike's), everything written is held
// here, and reads see it; Commit lands all of it in one batch once the action has played
// out. A game that ends before then (a restart, a crash, the app killed) has written none of
// it, so the store always holds the game as it stood before an action or after it. Batches
// opened meanwhile join the held writes; a Commit asked for inside such a batch waits for it
// to close, so what the batch writes after the Commit lands with the rest.
class SavePoint final : public PreferenceStore {
 public:
  explicit SavePoint(PreferenceStore& store) : store_(store) {}
  // Held writes die with the save point: they belong to an action that never ended.
  ~SavePoint() override = default;

  // An action starts: writes from now on wait for Commit.
  void Hold();
  // The action has played out: everything held lands in one batch (at once, or when the
  // batch open now closes) and writes go straight through again. Nothing held: nothing.
  void Commit();
  bool Holding() const { return held_; }

  bool HasKey(std::string_view key) const override;
  int32_t GetInt(std::string_view key, int32_t fallback) const override;
  std::string GetString(std::string_view key, std::string_view fallback) const override;
  void SetInt(std::string_view key, int32_t value) override;
  void SetString(std::string_view key, std::string_view value) override;
  void Save() override;
  std::vector<std::pair<std::string, PrefValue>> All() const override;
  void BeginBatch() override;
  void EndBatch() override;

 private:
  void Land();

  PreferenceStore& store_;
  std::map<std::string, PrefValue, std::less<>> heldValues_;
  bool held_ = false;
  bool commitDue_ = false;
  // One character per open batch: '1' when it was handed on to the store (opened while
  // nothing was held), so that its close is handed on too, else '0'. A string, whose code
  // the page holds already: a vector<bool> made the page's wasm 1.0 KB larger.
  std::string batches_;
};

// Holds a batch open for its scope.
class PrefBatch {
 public:
  explicit PrefBatch(PreferenceStore* store) : store_(store) {
    if (store_) store_->BeginBatch();
  }
  ~PrefBatch() {
    if (store_) store_->EndBatch();
  }
  PrefBatch(const PrefBatch&) = delete;
  PrefBatch& operator=(const PrefBatch&) = delete;

 private:
  PreferenceStore* store_;
};

class MemoryPreferenceStore final : public PreferenceStore {
 public:
  bool HasKey(std::string_view key) const override;
  int32_t GetInt(std::string_view key, int32_t fallback) const override;
  std::string GetString(std::string_view key, std::string_view fallback) const override;
  void SetInt(std::string_view key, int32_t value) override;
  void SetString(std::string_view key, std::string_view value) override;
  void Save() override { ++saves_; }
  std::vector<std::pair<std::string, PrefValue>> All() const override;
  int Saves() const { return saves_; }

 private:
  std::map<std::string, PrefValue, std::less<>> values_;
  int saves_ = 0;
};

}  // namespace tp
