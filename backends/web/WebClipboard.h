// The page's clipboard (platform/clipboard.h): the asynchronous clipboard, with the older
// copy command where that is refused (backends/web/clipboard.js). Its answer comes after the
// call, once the browser has given it; a refusal is answered as one. And the page's own
// address, which a replay link starts from where no share link is configured.
// Limits: one clipboard a page. Dependencies: emscripten, platform/clipboard, clipboard.js.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "platform/clipboard.h"

namespace tp {

class WebClipboard : public Clipboard {
 public:
  WebClipboard();
  ~WebClipboard() override;
  // clipboard.js: the copy of that id was answered.
  void Answered(uint64_t id, bool copied);

 protected:
  void Write(const std::string& text, Answer done) override;

 private:
  std::map<uint64_t, Answer> waiting_;
  uint64_t next_ = 1;
};

// The page's origin and path (no query, no fragment); empty where it has no origin (a file).
std::string PageAddress();

}  // namespace tp
