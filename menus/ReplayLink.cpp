#include "menus/ReplayLink.h"

#include "platform/shared.h"

#include <memory>
#include <optional>

#include "platform/clipboard.h"
#include "platform/config.h"

namespace tp {

namespace {

// The query's parameters but "replay" (a bare "replay" or "replay=..."), in their order.
std::string WithoutReplay(std::string_view query) {
  std::string kept;
  while (!query.empty()) {
    const size_t amp = query.find('&');
    const std::string_view part = query.substr(0, amp);
    query = amp == std::string_view::npos ? std::string_view() : query.substr(amp + 1);
    if (part.empty() || part == "replay" || part.starts_with("replay=")) continue;
    if (!kept.empty()) kept += '&';
    kept += part;
  }
  return kept;
}

// A code's characters are those of its alphabet (board/Replay.h), which an address carries
// as they stand; anything else is no code.
bool CodeAlphabet(std::string_view code) {
  for (const char c : code)
    if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
          c == '_'))
      return false;
  return true;
}

}  // namespace

std::string ReplayLink(const Services& services, std::string_view code) {
  if (code.empty() || !CodeAlphabet(code)) return {};
  std::string base;
  if (services.config)
    if (const auto& link = services.config->Get(ConfigKey::ShareLink)) base = *link;
  if (base.empty()) base = services.linkBase;
  // Only an address the share link's own check takes: http or https, no space or control
  // character. The page's address comes from outside the game.
  if (base.empty() || !ConfigValue(ConfigKey::ShareLink).valid(base)) return {};
  const std::string_view whole = base;
  const size_t hash = whole.find('#');
  const std::string_view fragment = hash == std::string_view::npos ? "" : whole.substr(hash);
  const std::string_view beforeFragment = whole.substr(0, hash);
  const size_t mark = beforeFragment.find('?');
  const std::string_view path = beforeFragment.substr(0, mark);
  const std::string query = mark == std::string_view::npos
                                ? std::string()
                                : WithoutReplay(beforeFragment.substr(mark + 1));
  std::string link(path);
  link += '?';
  if (!query.empty()) link += query + '&';
  link += "replay=";
  link += code;
  link += fragment;
  return link;
}

bool CopyReplayLink(Scene& scene, std::string_view code) {
  return CopyReplayLink(scene, code, {});
}

bool CopyReplayLink(Scene& scene, std::string_view code,
                    Callback<void(bool copied)> answered) {
  const std::string link = ReplayLink(scene.services, code);
  Clipboard* clipboard = scene.services.clipboard;
  if (link.empty() || !clipboard) {
    if (answered) answered(false);
    return false;
  }
  if (CallLog* log = scene.services.calls) log->Record("copy:replayLink");
  // What the clipboard said within the call, if it said anything yet.
  auto said = MakeShared<std::optional<bool>>();
  clipboard->SetText(link, [said, answered = std::move(answered)](bool copied) {
    *said = copied;
    if (answered) answered(copied);
  });
  return said->value_or(true);
}

}  // namespace tp
