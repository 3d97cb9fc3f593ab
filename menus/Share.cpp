#include "menus/Share.h"

#include "menus/ReplayLink.h"
#include "platform/config.h"
#include "platform/services.h"
#include "platform/ui.h"
#include "services/AnalyticsController.h"

namespace tp {

void Share::ClickShare() {
  scene().routines().Start(gameObject().Ref(), TakeScreenshotAndShare());
}

std::string Share::ShareText() const {
  const Text* shown = score.Get<Text>();
  const AppConfig* config = scene().services.config;
  const auto& link = config ? config->Get(ConfigKey::ShareLink) : std::nullopt;
  std::string text = "I scored ";
  if (shown) text += shown->text;
  text += " points in Tumbleplink! ";
  if (link) text += *link;
  return text;
}

std::string Share::ShareLink() const {
  return replayCode ? ReplayLink(scene().services, replayCode()) : std::string();
}

Routine Share::TakeScreenshotAndShare() {
  if (!scene().services.share) co_return;
  // The frame in which the button was pressed, once the backend has drawn it.
  const Shared<const FrameCapture::Frame> frame =
      scene().services.share->capture.Request();
  while (!frame->done) co_await NextFrame{};
  ShareSheet* sheet = scene().services.share;
  if (!sheet) co_return;
  const std::string path = sheet->CachePath(kFileName);
  // Only a picture written now goes with the request: the file of an earlier share would
  // show another moment. A backend that draws no pixels (the headless one) leaves none to
  // write, and a cache that cannot take it has said so in its line. The sheet makes the PNG
  // (the page's has the browser make it).
  const Bitmap& picture = frame->pixels;
  const bool written =
      picture.width > 0 && picture.height > 0 && sheet->WritePicture(path, picture);
  ShareRequest request;
  if (written) request.AddFile(path);
  request.SetSubject(kSubject).SetText(ShareText()).SetLink(ShareLink());
  request.SetCallback([alive = Weak<int>(alive_), self = this](ShareResult result,
                                                                        const std::string& target) {
    if (alive.lock()) self->OnShareResult(result, target);
  });
  sheet->Open(std::move(request));
}

void Share::OnShareResult(ShareResult result, const std::string& shareTarget) {
  if (auto* a = analytics.Get<AnalyticsController>())
    a->SendShare(std::string(ShareResultName(result)), shareTarget);
}

}  // namespace tp
