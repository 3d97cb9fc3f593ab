/*
 * Keeps recorded calls in order, dropping the oldest half at the limit, and empties itself when
 * they are taken.
 */
#include "platform/services.h"

namespace tp {

void CallLog::Record(std::string call) {
  if (calls_.size() >= limit)
    calls_.erase(calls_.begin(), calls_.begin() + static_cast<long>(limit / 2));
  calls_.push_back(std::move(call));
}

std::vector<std::string> CallLog::Take() {
  std::vector<std::string> out;
  out.swap(calls_);
  return out;
}

}  // namespace tp
