#include "menus/ReplayLink.h"

#include "platform/clipboard.h"
#include "platform/config.h"

namespace tp {

std::string ReplayLink(const Services& services, std::string_view code) {
  if (code.empty()) return {};
  std::string base;
  if (services.config)
    if (const auto& link = services.config->Get(ConfigKey::ShareLink)) base = *link;
  if (base.empty()) base = services.linkBase;
  if (base.empty()) return {};
  // The code's alphabet is safe in an address as it stands.
  base += base.find('?') == std::string::npos ? "?replay=" : "&replay=";
  base += code;
  return base;
}

bool CopyReplayLink(Scene& scene, std::string_view code) {
  const std::string link = ReplayLink(scene.services, code);
  if (link.empty() || !scene.services.clipboard) return false;
  const bool copied = scene.services.clipboard->SetText(link);
  if (CallLog* log = scene.services.calls) log->Record(copied ? "copy:replayLink" : "copy:refused");
  return copied;
}

}  // namespace tp
