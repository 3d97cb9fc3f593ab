// The browser's share sheet: the Web Share API with the picture, the subject and the text
// (and the request's link as its url, where the browser takes one with the picture) where
// the browser can share files (navigator.canShare), else the picture offered as a
// download with the text put on the clipboard where the page may (backends/web/share.js).
// Answers: "Shared" to "webshare" when the Web Share resolves, "NotShared" to "webshare"
// when the player cancels it; a Web Share the browser refuses (no touch left to allow it, a
// policy) falls back to the download; the download is "Shared" to "download". What the
// fallback kept (the picture downloaded, the text copied) is reported apart, once the
// clipboard has answered, and the game says so on screen. The browser
// does not say which app the player chose. The page has no file system (its build leaves
// emscripten's out): the picture the game writes to the cache folder is kept in memory by the
// sheet, as pixels, and lives only as long as the page; the browser makes the PNG from them
// when the sheet is shown (a canvas' encoder: no PNG code in the download).
// Limits: one sheet a page. Dependencies: emscripten, -lGL, platform/share, share.js.
#pragma once

#include <cstdint>
#include <string>

#include "platform/share.h"
#include "platform/view.h"

namespace tp {

class WebShareSheet : public ShareSheet {
 public:
  explicit WebShareSheet(LogSink log = {});
  ~WebShareSheet() override;
  std::string CacheFolder() const override { return "/cache"; }
  // Keeps the picture as the file of that path (the last one written; a page shares one
  // picture at a time).
  bool WritePicture(const std::string& path, const Bitmap& picture) override;
  // share.js: the fallback downloaded the picture and put the text on the clipboard (either
  // may have failed), for the game to tell the player.
  void KeptByPage(bool picture, bool text) { Keep({picture, "", text}); }

 protected:
  void Present(uint64_t id, const ShareRequest& request) override;

 private:
  std::string keptPath_;
  Bitmap kept_;
};

// When the game asks for the frame, hands it the pixels of `view` (the whole canvas: what
// the player sees) of what was just drawn on the canvas (the GL context current, before the
// browser shows it); an empty frame when there is no picture to read.
void DeliverCanvasView(FrameCapture& capture, const ViewRect& view, int canvasH, bool drawn);

}  // namespace tp
