// The page's clipboard; see WebClipboard.h.
#include "backends/web/WebClipboard.h"

#include <emscripten.h>

#include <cstdlib>

#include "backends/web/WebApp.h"

extern "C" {
// clipboard.js: answers through tp_web_copy_done, never from inside the call.
void tp_web_copy(double id, const char* text);
char* tp_web_address();
}

namespace tp {

namespace {

WebClipboard* clipboard = nullptr;  // the page's one

}  // namespace

WebClipboard::WebClipboard() {
  clipboard = this;
}

WebClipboard::~WebClipboard() {
  if (clipboard == this) clipboard = nullptr;
}

void WebClipboard::Write(const std::string& text, Answer done) {
  const uint64_t id = next_++;
  waiting_.emplace(id, std::move(done));
  tp_web_copy(static_cast<double>(id), text.c_str());
}

void WebClipboard::Answered(uint64_t id, bool copied) {
  const auto it = waiting_.find(id);
  if (it == waiting_.end()) return;
  const Answer done = std::move(it->second);
  waiting_.erase(it);
  done(copied);
}

std::string PageAddress() {
  char* v = tp_web_address();
  std::string address = v ? v : "";
  std::free(v);
  return address;
}

}  // namespace tp

extern "C" {

// copied: 1 when the text is on the clipboard, else 0.
EMSCRIPTEN_KEEPALIVE void tp_web_copy_done(double id, int copied) {
  if (!tp::clipboard) return;
  tp::clipboard->Answered(static_cast<uint64_t>(id), copied != 0);
  tp::WakeWebApp();  // the page may rest: the line that tells the answer needs a frame
}

}  // extern "C"
