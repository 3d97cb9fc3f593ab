// Texts in localStorage items; see StorageKeep.h.
#include "backends/web/StorageKeep.h"

#include <cstdlib>

extern "C" {
// From glue.js; see LocalStore.cpp.
char* tp_storage_get(const char* key, int* status);
int tp_storage_set(const char* key, const char* value);
}

namespace tp {

bool StorageKeep::Available() {
  int status = 0;
  // Only the status matters here; the text is dropped, and free accepts the null of an absent
  // item.
  std::free(tp_storage_get("tumbleplink.outbox", &status));
  return status == 0;
}

TextKeep::ReadResult StorageKeep::Read(size_t maxBytes) {
  ReadResult r;
  int status = 0;
  char* raw = tp_storage_get(key_.c_str(), &status);
  if (status != 0) {
    r.error = "browser storage is disabled";
    return r;
  }
  if (!raw) return r;
  // The whole item is kept even when the caller gets just its tail, so a later Append writes the
  // front back too.
  text_ = raw;
  std::free(raw);
  r.exists = true;
  r.size = text_.size();
  const size_t from = text_.size() > maxBytes ? text_.size() - maxBytes : 0;
  // With "ab\ncd\n" and maxBytes 3, from is 3: one line is cut and "cd\n" returned. A line cut
  // midway leaves its end in the text, uncounted.
  for (size_t i = 0; i < from; ++i) r.cutLines += text_[i] == '\n';
  r.text = text_.substr(from);
  return r;
}

bool StorageKeep::Append(std::string_view text, std::string& error) {
  // Builds on text_, not the stored item, so Read must come first; text_ changes only once the
  // write succeeds.
  std::string next = text_;
  next += text;
  if (!tp_storage_set(key_.c_str(), next.c_str())) {
    error = "the browser's storage refused it";
    return false;
  }
  text_ = std::move(next);
  return true;
}

bool StorageKeep::Replace(std::string_view text, std::string& error) {
  std::string next(text);
  if (!tp_storage_set(key_.c_str(), next.c_str())) {
    error = "the browser's storage refused it";
    return false;
  }
  text_ = std::move(next);
  return true;
}

void StorageKeep::KeepAside(std::string_view text) {
  tp_storage_set((key_ + ".damaged").c_str(), std::string(text).c_str());
}

}  // namespace tp
