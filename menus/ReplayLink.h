// Replay links: the address that opens a round's replay (the configured share link, or
// where none is configured the page's own address, with "?replay=" and the code), and the
// "Copy replay link" buttons' press, which puts it on the clipboard.
#pragma once

#include <string>
#include <string_view>

#include "platform/scene.h"

namespace tp {

// The link of a code; empty when the game knows no address to start it from.
std::string ReplayLink(const Services& services, std::string_view code);
// Copies the code's link to the clipboard; false when there is no code, no address or no
// clipboard, or the platform refused it.
bool CopyReplayLink(Scene& scene, std::string_view code);

}  // namespace tp
