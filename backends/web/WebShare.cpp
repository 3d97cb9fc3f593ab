// The browser's share sheet and the canvas read-back; see WebShare.h.
#include "backends/web/WebShare.h"

#include <GLES3/gl3.h>
#include <emscripten.h>

#include <cstring>
#include <vector>

#include "backends/web/WebApp.h"

extern "C" {
// share.js: makes the PNG of the RGBA pixels (none when width is 0), shares or downloads it;
// answers through tp_web_share_done, never from inside the call.
void tp_web_share(double id, const uint8_t* pixels, int width, int height, const char* name,
                  const char* subject, const char* text, const char* link);
}

namespace tp {

namespace {

WebShareSheet* sheet = nullptr;  // the page's one

}  // namespace

WebShareSheet::WebShareSheet(LogSink log) : ShareSheet(std::move(log)) {
  sheet = this;
}

WebShareSheet::~WebShareSheet() {
  if (sheet == this) sheet = nullptr;
}

bool WebShareSheet::WritePicture(const std::string& path, const Bitmap& picture) {
  keptPath_ = path;
  kept_ = picture;
  return true;
}

void WebShareSheet::Present(uint64_t id, const ShareRequest& request) {
  static const Bitmap none;
  std::string name = "shared.png";
  const Bitmap* picture = &none;
  if (!request.files.empty()) {
    const std::string& path = request.files.front();
    if (path == keptPath_) picture = &kept_;
    name = path.substr(path.rfind('/') + 1);
  }
  // The press's activation still holds: share.js makes the PNG and calls the Web Share in
  // this same call, as the browser asks.
  tp_web_share(static_cast<double>(id), picture->pixels.data(), picture->width, picture->height,
               name.c_str(), request.subject.c_str(), request.text.c_str(), request.link.c_str());
}

void DeliverCanvasView(FrameCapture& capture, const ViewRect& view, int canvasH, bool drawn) {
  if (!capture.Wanted()) return;
  Bitmap frame;
  if (drawn && view.w > 0 && view.h > 0) {
    Bitmap upside(view.w, view.h);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // GL's rows run from the bottom.
    glReadPixels(view.x, canvasH - view.y - view.h, view.w, view.h, GL_RGBA, GL_UNSIGNED_BYTE,
                 upside.pixels.data());
    if (glGetError() == GL_NO_ERROR) {
      frame = Bitmap(view.w, view.h);
      const size_t row = static_cast<size_t>(view.w) * 4;
      for (int y = 0; y < view.h; ++y)
        std::memcpy(&frame.pixels[static_cast<size_t>(y) * row],
                    &upside.pixels[static_cast<size_t>(view.h - 1 - y) * row], row);
      for (size_t i = 3; i < frame.pixels.size(); i += 4) frame.pixels[i] = 255;
    }
  }
  capture.Deliver(frame);
}

}  // namespace tp

extern "C" {

// result: 0 Unknown, 1 Shared, 2 NotShared.
EMSCRIPTEN_KEEPALIVE void tp_web_share_done(double id, int result, const char* target) {
  if (!tp::sheet) return;
  const tp::ShareResult r = result == 1   ? tp::ShareResult::Shared
                            : result == 2 ? tp::ShareResult::NotShared
                                          : tp::ShareResult::Unknown;
  tp::sheet->Answer(r, target ? target : "", static_cast<uint64_t>(id));
}

// picture, text: 1 when the fallback kept it (downloaded, on the clipboard), else 0.
EMSCRIPTEN_KEEPALIVE void tp_web_share_kept(int picture, int text) {
  if (!tp::sheet || (!picture && !text)) return;
  tp::sheet->KeptByPage(picture != 0, text != 0);
  tp::WakeWebApp();  // the page may rest: the notice needs a frame
}

}  // extern "C"
