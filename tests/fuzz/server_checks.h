// What must hold for any body the score server is sent, through the readers it goes through
// before anything is stored: the body reader (server/Request.h) and the replay reader that
// plays the code. Returns what broke, or an empty string; the fuzz target submit_body aborts
// on a non-empty answer and the server's tests replay tests/fuzz/corpus/submit_body/.
#pragma once

#include <string>
#include <string_view>

#include "board/Replay.h"
#include "platform/json.h"
#include "server/Request.h"

namespace tp::fuzz {

inline std::string CheckSubmitBody(std::string_view input) {
  std::string error;
  const auto body = server::ReadSubmitBody(input, error);
  if (!body) {
    if (error.empty()) return "refused without saying why";
    return {};
  }
  if (!error.empty()) return "read, yet with an error: " + error;
  // Taken only from one JSON object of exactly the two fields.
  const auto members = json::ParseObject(input);
  if (!members || members->size() != 2) return "taken from something other than two fields";
  // The name kept is a clean name, as the list shows it: cleaning it again changes nothing.
  const auto again = server::CleanName(body->name);
  if (!again || *again != body->name) return "a name kept that is not clean: " + body->name;
  // The same values written back read the same.
  const std::string rewritten =
      "{\"name\":" + json::Quote(body->name) + ",\"replay\":" + json::Quote(body->replay) + "}";
  const auto back = server::ReadSubmitBody(rewritten, error);
  if (!back || back->name != body->name || back->replay != body->replay)
    return "the values written back read differently";
  // The code as the server plays it: a code read is one the writer gives back, and that
  // text is read to the same round and score (the copy check compares those texts).
  const auto read = replay::Read(body->replay);
  if (!read) {
    if (read.error.empty()) return "a code refused without saying why";
    return {};
  }
  const std::string canonical = replay::Write(*read.round);
  const auto reread = replay::Read(canonical);
  if (!reread || !(*reread.round == *read.round) || reread.end.score != read.end.score)
    return "the code written back reads to another round";
  return {};
}

}  // namespace tp::fuzz
