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
