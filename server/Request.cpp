/*
 * Turns the untrusted parts of a request into checked values. ReadSubmitBody walks the JSON
 * members, fills one optional per field and passes the name through CleanName. Failures come back
 * as nullopt, and the body reader also sets an error text, which Submit sends as its 400 answer.
 */
#include "server/Request.h"

#include "platform/json.h"

namespace tp::server {

std::optional<SubmitBody> ReadSubmitBody(std::string_view body, std::string& error) {
  const auto members = json::ParseObject(body);
  if (!members) {
    error = "the body is not one JSON object";
    return std::nullopt;
  }
  std::optional<std::string> name, replay;
  for (const json::Member& m : *members) {
    // The slot points at the local for this field, so the duplicate and type checks below serve
    // both fields.
    std::optional<std::string>* slot = m.name == "name"     ? &name
                                       : m.name == "replay" ? &replay
                                                            : nullptr;
    if (!slot) {
      error = "unknown field " + json::Quote(m.name);
      return std::nullopt;
    }
    if (slot->has_value()) {
      error = "the field " + json::Quote(m.name) + " is given twice";
      return std::nullopt;
    }
    if (!m.value.IsText()) {
      error = "the field " + json::Quote(m.name) + " is not a text";
      return std::nullopt;
    }
    *slot = m.value.text;
  }
  if (!name || !replay) {
    // With both fields missing, the name is reported first.
    error = name ? "no replay" : "no name";
    return std::nullopt;
  }
  auto clean = CleanName(*name);
  if (!clean) {
    error = "a name is 1 to 16 letters, digits, spaces, '-' or '_'";
    return std::nullopt;
  }
  error.clear();
  return SubmitBody{std::move(*clean), std::move(*replay)};
}

std::optional<std::string> CleanName(std::string_view raw) {
  while (!raw.empty() && raw.front() == ' ') raw.remove_prefix(1);
  while (!raw.empty() && raw.back() == ' ') raw.remove_suffix(1);
  // Measured after trimming, so outer spaces don't count towards the 16 and a name of spaces alone
  // is refused.
  if (raw.empty() || raw.size() > kMaxNameLength) return std::nullopt;
  for (char c : raw) {
    const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                    c == ' ' || c == '-' || c == '_';
    if (!ok) return std::nullopt;
  }
  return std::string(raw);
}

std::optional<std::string> CleanToken(std::string_view raw) {
  if (raw.size() != 32) return std::nullopt;
  std::string out(raw);
  for (char& c : out) {
    // Lowered before the check, so both spellings of a token give the same rate-limit key and the
    // same hash.
    if (c >= 'A' && c <= 'F') c = static_cast<char>(c - 'A' + 'a');
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return std::nullopt;
  }
  return out;
}

std::optional<int> ReadLimit(const std::optional<std::string>& raw) {
  if (!raw) return 10;
  // Three digits at most keep n at or below 999, so the sum cannot overflow; "007" reads as 7.
  if (raw->empty() || raw->size() > 3) return std::nullopt;
  int n = 0;
  for (char c : *raw) {
    if (c < '0' || c > '9') return std::nullopt;
    n = n * 10 + (c - '0');
  }
  if (n < 1 || n > 100) return std::nullopt;
  return n;
}

}  // namespace tp::server
