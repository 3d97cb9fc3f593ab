// The desktop's folders and clipboard for the share sheet; see SdlShare.h.
#include "backends/sdl/SdlShare.h"

#include <SDL.h>

#include <fstream>
#include <sstream>
#include <string_view>

namespace tp {

namespace {

// A variable's value when it is an absolute path (the XDG rule: a relative one is ignored).
std::optional<std::string> AbsoluteVar(const EnvLookup& env, std::string_view name) {
  std::optional<std::string> v = env(name);
  if (!v || v->empty() || v->front() != '/') return std::nullopt;
  return v;
}

std::string Trimmed(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
    s.remove_suffix(1);
  return std::string(s);
}

// XDG_PICTURES_DIR's value in a user-dirs.dirs text: "$HOME/..." or an absolute path, in
// double quotes; the last line that sets it wins, as the shell that sources it would have it.
std::optional<std::string> PicturesLine(const std::string& text, const std::string& home) {
  std::optional<std::string> found;
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    const std::string l = Trimmed(line);
    constexpr std::string_view key = "XDG_PICTURES_DIR=";
    if (l.rfind(key, 0) != 0) continue;
    std::string v = Trimmed(std::string_view(l).substr(key.size()));
    if (v.size() < 2 || v.front() != '"' || v.back() != '"') continue;
    v = v.substr(1, v.size() - 2);
    if (v.rfind("$HOME", 0) == 0) {
      const std::string rest = v.substr(5);
      if (!rest.empty() && rest.front() != '/') continue;
      v = home + rest;
    } else if (v.empty() || v.front() != '/') {
      continue;
    }
    while (v.size() > 1 && v.back() == '/') v.pop_back();
    found = v;
  }
  return found;
}

}  // namespace

std::string DesktopCacheFolder(const EnvLookup& env) {
  if (auto cache = AbsoluteVar(env, "XDG_CACHE_HOME")) return *cache + "/tumbleplink";
  if (auto home = AbsoluteVar(env, "HOME")) return *home + "/.cache/tumbleplink";
  return {};
}

std::string DesktopPicturesFolder(const EnvLookup& env, const ReadText& readFile) {
  const std::optional<std::string> home = AbsoluteVar(env, "HOME");
  const auto configHome = AbsoluteVar(env, "XDG_CONFIG_HOME");
  const std::optional<std::string> dirsFile =
      configHome ? *configHome + "/user-dirs.dirs"
      : home     ? std::optional<std::string>(*home + "/.config/user-dirs.dirs")
                 : std::nullopt;
  std::string homeDir = home.value_or("");
  while (homeDir.size() > 1 && homeDir.back() == '/') homeDir.pop_back();
  if (dirsFile)
    if (const auto text = readFile(*dirsFile))
      // The home folder itself means the pictures folder is switched off.
      if (const auto dir = PicturesLine(*text, homeDir); dir && *dir != homeDir) return *dir;
  return homeDir.empty() ? std::string() : homeDir + "/Pictures";
}

std::optional<std::string> ReadTextFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void DeliverDrawnFrame(SdlRenderer& drawer, FrameCapture& capture, const SDL_Rect* view) {
  if (!capture.Wanted()) return;
  Bitmap frame;
  if (!drawer.ReadPixels(frame, view)) frame = Bitmap{};
  capture.Deliver(frame);
}

bool SetDesktopClipboard(const std::string& text) {
  return SDL_SetClipboardText(text.c_str()) == 0;
}

}  // namespace tp
