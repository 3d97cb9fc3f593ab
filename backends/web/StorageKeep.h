// A text kept in one localStorage item (the analytics outbox, tumbleplink.outbox, and the
// user properties, tumbleplink.analytics). Storage takes a whole item or nothing, so an
// append rewrites the item with the line added: the item is the old text or the new one.
// Where storage is full, the write fails and the outbox keeps its lines in memory (one
// console line says so); where it is disabled the page keeps them in memory from the start,
// and the preference store's line has said so. A damaged text is kept aside under <key>.damaged.
// Dependencies: the page's glue (backends/web/glue.js); platform/analytics.h.
#pragma once

#include <string>

#include "platform/analytics.h"

namespace tp {

class StorageKeep final : public TextKeep {
 public:
  explicit StorageKeep(std::string key) : key_(std::move(key)) {}
  // Storage answers at all (it is not disabled, as some private modes have it).
  static bool Available();

  std::string Name() const override { return "localStorage " + key_; }
  ReadResult Read(size_t maxBytes) override;
  bool Append(std::string_view text, std::string& error) override;
  bool Replace(std::string_view text, std::string& error) override;
  void KeepAside(std::string_view text) override;

 private:
  std::string key_;
  std::string text_;  // the item as last read or written
};

}  // namespace tp
