// A store in front of another, for the tests that watch what the game writes: every call goes
// on to the inner store, and the two hooks hear each write (Wrote) and each commit
// (Committed: the end of the outermost batch, or a write outside any batch, which the durable
// store commits by itself). Shared by the unit tests and the soak driver.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/prefs.h"

namespace tp::testing {

class WatchedStore : public PreferenceStore {
 public:
  explicit WatchedStore(PreferenceStore& inner) : inner_(inner) {}

  bool HasKey(std::string_view k) const override { return inner_.HasKey(k); }
  int32_t GetInt(std::string_view k, int32_t f) const override { return inner_.GetInt(k, f); }
  std::string GetString(std::string_view k, std::string_view f) const override {
    return inner_.GetString(k, f);
  }
  void SetInt(std::string_view k, int32_t v) override {
    inner_.SetInt(k, v);
    Written(k);
  }
  void SetString(std::string_view k, std::string_view v) override {
    inner_.SetString(k, v);
    Written(k);
  }
  void Save() override { inner_.Save(); }
  std::vector<std::pair<std::string, PrefValue>> All() const override { return inner_.All(); }
  void BeginBatch() override {
    ++depth_;
    inner_.BeginBatch();
  }
  void EndBatch() override {
    if (depth_ == 0) return;
    --depth_;
    inner_.EndBatch();
    if (depth_ == 0) Committed();
  }

  PreferenceStore& inner() const { return inner_; }

 protected:
  virtual void Wrote(std::string_view /*key*/) {}
  virtual void Committed() {}

 private:
  void Written(std::string_view k) {
    Wrote(k);
    if (depth_ == 0) Committed();
  }
  PreferenceStore& inner_;
  int depth_ = 0;
};

}  // namespace tp::testing
