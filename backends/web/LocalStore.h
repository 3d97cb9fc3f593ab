// The browser's preference store: every preference as one JSON object in one localStorage
// item, rewritten whole at each commit (each write outside a batch, each outermost batch
// end), so a save batch lands whole by construction and a write is committed when it returns.
// Two tabs on the same game each hold their own copy; the last one to save wins, whole.
//
// Reading: an integer within 32 bits reads as an integer, a string as a text; any other
// value (a fraction, a list, true) is left out, so the key reads as its default. An item
// that is not a JSON object is kept aside under the key with ".damaged" appended and the
// game starts anew. Where storage is disabled or full, play goes on in memory and one line
// goes to the console.
// Dependencies: the page's glue (backends/web/glue.js) for localStorage; platform/json.h.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "platform/prefs.h"

namespace tp {

// The store's JSON, apart from the browser so it can be checked anywhere.
namespace prefjson {
// The preferences of an item, or nothing when it is not a JSON object.
std::optional<std::map<std::string, PrefValue, std::less<>>> Parse(std::string_view text);
std::string Write(const std::map<std::string, PrefValue, std::less<>>& values);
}  // namespace prefjson

class LocalStoragePreferenceStore final : public PreferenceStore {
 public:
  // Reads the item under key; log receives at most one line (a damaged item, no storage).
  static std::unique_ptr<LocalStoragePreferenceStore> Open(std::string key, std::string* log);

  bool HasKey(std::string_view key) const override;
  int32_t GetInt(std::string_view key, int32_t fallback) const override;
  std::string GetString(std::string_view key, std::string_view fallback) const override;
  void SetInt(std::string_view key, int32_t value) override;
  void SetString(std::string_view key, std::string_view value) override;
  void Save() override;
  std::vector<std::pair<std::string, PrefValue>> All() const override;
  void BeginBatch() override { ++depth_; }
  void EndBatch() override;

  // False once a write failed (storage full or taken away); play goes on in memory.
  bool Durable() const { return durable_; }

 private:
  explicit LocalStoragePreferenceStore(std::string key) : key_(std::move(key)) {}
  void Changed();
  void Commit();

  std::string key_;
  std::map<std::string, PrefValue, std::less<>> values_;
  int depth_ = 0;
  bool dirty_ = false;
  bool durable_ = true;
  bool told_ = false;
};

}  // namespace tp
