// Replay links: the address that opens a round's replay (the configured share link, or
// where none is configured the page's own address, with the parameter "replay" set to the
// code), and the "Copy replay link" buttons' press, which puts it on the clipboard.
#pragma once

#include <string>
#include <string_view>

#include "platform/callback.h"
#include "platform/scene.h"

namespace tp {

// The link of a code; empty when there is no code (or one with a character outside the
// codes' alphabet) or the game knows no address to start it from (no share link and no page
// address, or one that is no http or https address). The address keeps its own query and
// fragment: "replay" is set in its query (a "replay" it held already is dropped), before
// the fragment.
std::string ReplayLink(const Services& services, std::string_view code);
// Copies the code's link to the clipboard. False when there is no link, no clipboard, or
// the clipboard refused it within the call; true when it took it or has still to answer.
bool CopyReplayLink(Scene& scene, std::string_view code);
// The same, and `answered` learns once whether the link is on the clipboard: at once when
// there is nothing to copy or the clipboard answers at once, else when the clipboard
// answers (the page's answers later). Its caller keeps it safe to call that late.
bool CopyReplayLink(Scene& scene, std::string_view code, Callback<void(bool copied)> answered);

}  // namespace tp
