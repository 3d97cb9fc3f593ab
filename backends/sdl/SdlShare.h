// The desktop's share sheet: the game's own sheet over the board (OwnShareSheet,
// platform/share.h; drawn by scene/SharePanel.cpp) with the desktop's folders and clipboard,
// and that clipboard as the game's (platform/clipboard.h) for the texts it copies itself.
//   cache folder:    $XDG_CACHE_HOME/tumbleplink, else ~/.cache/tumbleplink
//   pictures folder: XDG_PICTURES_DIR from $XDG_CONFIG_HOME/user-dirs.dirs (else
//                    ~/.config/user-dirs.dirs), as xdg-user-dir reads it, else ~/Pictures
//   clipboard:       SDL_SetClipboardText (the window's video subsystem must be running)
// Limits: the user-dirs file's two forms of value only ("$HOME/..." and an absolute path),
// which is all that xdg-user-dirs-update writes.
// Dependencies: SDL2, platform/share, platform/config (the environment lookup).
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "backends/sdl/SdlRenderer.h"
#include "platform/clipboard.h"
#include "platform/config.h"
#include "platform/share.h"

namespace tp {

// When the game asks for the frame, hands it the pixels of the view just drawn into the
// renderer's current target (before it is presented, while they are still there); an empty
// frame when they cannot be read. view null: the whole target.
void DeliverDrawnFrame(SdlRenderer& drawer, FrameCapture& capture, const SDL_Rect* view);

// The folder, or empty when neither variable names one.
std::string DesktopCacheFolder(const EnvLookup& env);
// readFile gives a file's text, or nothing when it cannot be read.
using ReadText = std::function<std::optional<std::string>(const std::string& path)>;
std::string DesktopPicturesFolder(const EnvLookup& env, const ReadText& readFile);
std::optional<std::string> ReadTextFile(const std::string& path);

// Puts the text on the desktop's clipboard; false when SDL refused it. The one write of both
// the share sheet's Copy text and the game's clipboard.
bool SetDesktopClipboard(const std::string& text);

// The game's clipboard on the desktop: SDL answers within the call.
class SdlClipboard : public Clipboard {
 protected:
  void Write(const std::string& text, Answer done) override { done(SetDesktopClipboard(text)); }
};

class SdlShareSheet : public OwnShareSheet {
 public:
  explicit SdlShareSheet(LogSink log = {}, EnvLookup env = ProcessEnvironment,
                         ReadText readFile = ReadTextFile)
      : OwnShareSheet(std::move(log)), env_(std::move(env)), readFile_(std::move(readFile)) {}
  std::string CacheFolder() const override { return DesktopCacheFolder(env_); }

 protected:
  std::string PicturesFolder() const override { return DesktopPicturesFolder(env_, readFile_); }
  bool SetClipboard(const std::string& text) override { return SetDesktopClipboard(text); }

 private:
  EnvLookup env_;
  ReadText readFile_;
};

}  // namespace tp
