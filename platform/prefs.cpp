/*
 * Keeps preferences in a map for the memory store, and puts a holding layer in front of another
 * store. While a hold is on, SavePoint gathers writes in its own map and looks there first when
 * reading; landing replays them into the store as one batch. Hold has to come before the writes it
 * should delay, since without it they go straight through.
 */
#include "platform/prefs.h"

namespace tp {

bool MemoryPreferenceStore::HasKey(std::string_view key) const {
  return values_.find(key) != values_.end();
}

int32_t MemoryPreferenceStore::GetInt(std::string_view key, int32_t fallback) const {
  auto it = values_.find(key);
  if (it == values_.end()) return fallback;
  // The stored kind must match: a text under this key gives the fallback, with no conversion.
  if (auto* v = std::get_if<int32_t>(&it->second)) return *v;
  return fallback;
}

std::string MemoryPreferenceStore::GetString(std::string_view key,
                                             std::string_view fallback) const {
  auto it = values_.find(key);
  if (it == values_.end()) return std::string(fallback);
  if (auto* v = std::get_if<std::string>(&it->second)) return *v;
  return std::string(fallback);
}

void MemoryPreferenceStore::SetInt(std::string_view key, int32_t value) {
  values_.insert_or_assign(std::string(key), value);
}

void MemoryPreferenceStore::SetString(std::string_view key, std::string_view value) {
  values_.insert_or_assign(std::string(key), std::string(value));
}

std::vector<std::pair<std::string, PrefValue>> MemoryPreferenceStore::All() const {
  return {values_.begin(), values_.end()};
}

}  // namespace tp

namespace tp {

// Cancels a Commit still waiting for its batch to close. Values already held stay and land with
// the new ones.
void SavePoint::Hold() {
  held_ = true;
  commitDue_ = false;
}

void SavePoint::Commit() {
  if (!held_) return;
  // A batch opened while writes were held is part of the action: the action lands with its
  // close. One that the store holds open takes the held writes into it now.
  if (!batches_.empty() && batches_.front() == '0') {
    // held_ stays true, so the batch's later writes are held too. Hold, BeginBatch, Commit,
    // SetInt, EndBatch: the SetInt is still held, and EndBatch then lands it with the rest.
    commitDue_ = true;
    return;
  }
  Land();
}

void SavePoint::Land() {
  held_ = false;
  commitDue_ = false;
  if (heldValues_.empty()) return;
  store_.BeginBatch();
  for (const auto& [key, value] : heldValues_) {
    if (const auto* i = std::get_if<int32_t>(&value))
      store_.SetInt(key, *i);
    else
      store_.SetString(key, std::get<std::string>(value));
  }
  // Save does nothing during a hold, so the one Save for all the held writes is made here, inside
  // the batch.
  store_.Save();
  store_.EndBatch();
  heldValues_.clear();
}

bool SavePoint::HasKey(std::string_view key) const {
  return heldValues_.count(key) > 0 || store_.HasKey(key);
}

int32_t SavePoint::GetInt(std::string_view key, int32_t fallback) const {
  auto it = heldValues_.find(key);
  if (it == heldValues_.end()) return store_.GetInt(key, fallback);
  // A held value hides the store's even when its kind differs: a held text makes GetInt return the
  // fallback, not the store's older integer.
  if (const auto* v = std::get_if<int32_t>(&it->second)) return *v;
  return fallback;
}

std::string SavePoint::GetString(std::string_view key, std::string_view fallback) const {
  auto it = heldValues_.find(key);
  if (it == heldValues_.end()) return store_.GetString(key, fallback);
  if (const auto* v = std::get_if<std::string>(&it->second)) return *v;
  return std::string(fallback);
}

void SavePoint::SetInt(std::string_view key, int32_t value) {
  if (held_)
    heldValues_.insert_or_assign(std::string(key), value);
  else
    store_.SetInt(key, value);
}

void SavePoint::SetString(std::string_view key, std::string_view value) {
  if (held_)
    heldValues_.insert_or_assign(std::string(key), std::string(value));
  else
    store_.SetString(key, value);
}

void SavePoint::Save() {
  if (!held_) store_.Save();
}

std::vector<std::pair<std::string, PrefValue>> SavePoint::All() const {
  std::map<std::string, PrefValue, std::less<>> all;
  for (auto& [key, value] : store_.All()) all.insert_or_assign(std::move(key), std::move(value));
  // Held values go in second so that they replace the store's under the same key; the map restores
  // key order.
  for (const auto& [key, value] : heldValues_) all.insert_or_assign(key, value);
  return {all.begin(), all.end()};
}

void SavePoint::BeginBatch() {
  batches_ += held_ ? '0' : '1';
  if (!held_) store_.BeginBatch();
}

void SavePoint::EndBatch() {
  if (batches_.empty()) return;
  // The batch's own mark decides, not held_, which may have changed since it was opened: a batch
  // opened before Hold must still be closed in the store.
  const bool handedOn = batches_.back() == '1';
  batches_.pop_back();
  if (handedOn) store_.EndBatch();
  if (batches_.empty() && commitDue_) Land();
}

}  // namespace tp
