// The localStorage preference store and its JSON; see LocalStore.h.
#include "backends/web/LocalStore.h"

#include <cstdint>
#include <cstdlib>

#include "platform/json.h"

extern "C" {
// From glue.js. Get: a malloc'd UTF-8 copy of the item, or null when there is none; *status
// is 0 when storage answered, 1 when it is disabled. Set and remove: 1 when done.
char* tp_storage_get(const char* key, int* status);
int tp_storage_set(const char* key, const char* value);
int tp_storage_remove(const char* key);
void tp_console_log(const char* line);
}

namespace tp {

namespace prefjson {

// Fails only when the text does not parse as an object. A member of an unusable kind is left out
// and the others are kept, so one odd value does not cost the player the rest.
std::optional<std::map<std::string, PrefValue, std::less<>>> Parse(std::string_view text) {
  auto members = json::ParseObject(text);
  if (!members) return std::nullopt;
  std::map<std::string, PrefValue, std::less<>> values;
  for (json::Member& m : *members) {
    const json::Value& v = m.value;
    // Numbers must be whole and fit int32_t: 2147483648 or 1.5 is dropped. For a repeated name the
    // last member decides, so a 1 followed by true leaves no value at all.
    if (v.IsText())
      values.insert_or_assign(std::move(m.name), std::move(m.value.text));
    else if (v.kind == json::Value::Kind::Number && v.integral && v.number >= INT32_MIN &&
             v.number <= INT32_MAX)
      values.insert_or_assign(std::move(m.name), static_cast<int32_t>(v.number));
    else
      values.erase(m.name);  // a later value of another kind hides an earlier one
  }
  return values;
}

std::string Write(const std::map<std::string, PrefValue, std::less<>>& values) {
  std::string out;
  json::AppendObject(out, values);
  return out;
}

}  // namespace prefjson

// Returns a store on every path: empty when storage is disabled, holds no item or holds text that
// does not parse, and otherwise filled from the item.
std::unique_ptr<LocalStoragePreferenceStore> LocalStoragePreferenceStore::Open(std::string key,
                                                                               std::string* log) {
  std::unique_ptr<LocalStoragePreferenceStore> store(new LocalStoragePreferenceStore(key));
  int status = 0;
  char* raw = tp_storage_get(key.c_str(), &status);
  if (status != 0) {
    store->durable_ = false;
    // The caller's log already carries this news, so Commit must not print it a second time.
    store->told_ = true;
    if (log) *log = "preferences: browser storage is disabled; playing on without saving";
    return store;
  }
  // Null with status 0 means nothing was saved yet, which is an ordinary first start and logs
  // nothing.
  if (!raw) return store;
  const std::string text(raw);
  // The copy from the glue code belongs to the caller, so it is freed as soon as text holds the
  // bytes.
  std::free(raw);
  if (auto values = prefjson::Parse(text)) {
    store->values_ = std::move(*values);
    return store;
  }
  // Kept for a look, never thrown away; the game starts on a fresh store.
  const std::string aside = key + ".damaged";
  // The copy is written before the original key is removed, since the reverse order would leave a
  // moment with neither in storage.
  tp_storage_set(aside.c_str(), text.c_str());
  tp_storage_remove(key.c_str());
  if (log) *log = "preferences: the saved item was damaged; kept as " + aside + ", starting anew";
  return store;
}

bool LocalStoragePreferenceStore::HasKey(std::string_view key) const {
  return values_.find(key) != values_.end();
}

int32_t LocalStoragePreferenceStore::GetInt(std::string_view key, int32_t fallback) const {
  auto it = values_.find(key);
  if (it == values_.end()) return fallback;
  // A value held as text is not converted; the caller gets the fallback, as for a missing key.
  if (const auto* v = std::get_if<int32_t>(&it->second)) return *v;
  return fallback;
}

std::string LocalStoragePreferenceStore::GetString(std::string_view key,
                                                   std::string_view fallback) const {
  auto it = values_.find(key);
  if (it == values_.end()) return std::string(fallback);
  if (const auto* v = std::get_if<std::string>(&it->second)) return *v;
  return std::string(fallback);
}

void LocalStoragePreferenceStore::SetInt(std::string_view key, int32_t value) {
  values_.insert_or_assign(std::string(key), value);
  Changed();
}

void LocalStoragePreferenceStore::SetString(std::string_view key, std::string_view value) {
  values_.insert_or_assign(std::string(key), std::string(value));
  Changed();
}

std::vector<std::pair<std::string, PrefValue>> LocalStoragePreferenceStore::All() const {
  // The map keeps its keys sorted, so the list comes out in key order.
  return {values_.begin(), values_.end()};
}

void LocalStoragePreferenceStore::Save() {
  if (dirty_ && depth_ == 0) Commit();
}

void LocalStoragePreferenceStore::EndBatch() {
  // Only the outermost end writes: with depth_ 2 the first call just lowers it to 1. An end
  // without a begin is ignored, and a batch that changed nothing writes nothing.
  if (depth_ > 0 && --depth_ == 0 && dirty_) Commit();
}

void LocalStoragePreferenceStore::Changed() {
  dirty_ = true;
  // Inside a batch the change only marks the store dirty, and EndBatch writes it.
  if (depth_ == 0) Commit();
}

// Writes the whole map as one item, so a commit that succeeds also stores values an earlier failed
// one could not.
void LocalStoragePreferenceStore::Commit() {
  dirty_ = false;
  const std::string json = prefjson::Write(values_);
  if (tp_storage_set(key_.c_str(), json.c_str())) {
    durable_ = true;
    return;
  }
  durable_ = false;
  // Later failures stay silent, so a full storage does not log a line for every change.
  if (!told_) {
    told_ = true;
    tp_console_log("preferences: browser storage is full or disabled; playing on without saving");
  }
}

}  // namespace tp
