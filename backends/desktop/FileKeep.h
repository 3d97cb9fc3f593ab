// A text kept in a file of the game's data folder (the analytics outbox, outbox.jsonl, and
// the user properties, analytics-user.json, beside prefs.db).
//
// An append is one write() at the file's end under an advisory lock (flock, never waited
// for: a file another copy of the game holds locked fails the write, which the outbox
// writes whole later); a write that lands in part is cut back, so the file never ends in a
// half line, and goes to the file the name holds now (another copy may have replaced it). A
// replace takes the same lock, writes a temporary file beside it and renames it over the old
// one, so the file is the old text or the new one, never a mix; a file its owner made
// read-only is never replaced. A damaged text is kept aside as <file>.damaged.
// Dependencies: POSIX file calls; platform/analytics.h.
#pragma once

#include <string>

#include "platform/analytics.h"

namespace tp {

class FileKeep final : public TextKeep {
 public:
  explicit FileKeep(std::string path) : path_(std::move(path)) {}
  ~FileKeep() override;
  FileKeep(const FileKeep&) = delete;
  FileKeep& operator=(const FileKeep&) = delete;

  std::string Name() const override;
  ReadResult Read(size_t maxBytes) override;
  bool Append(std::string_view text, std::string& error) override;
  bool Replace(std::string_view text, std::string& error) override;
  void KeepAside(std::string_view text) override;

  const std::string& path() const { return path_; }

 private:
  void Close();

  std::string path_;
  int fd_ = -1;  // open for appending
};

}  // namespace tp
