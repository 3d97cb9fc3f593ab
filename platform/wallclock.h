// The wall clock that outside clients stamp their records with (a reminder's due time, an
// analytics line's time): seconds since 1970. A backend hands each client its clock; the
// runner hands them its own, which moves only with the frames it plays, so a script's
// output is the same on every run.
// Dependencies: the standard library only.
#pragma once

#include <chrono>

#include "platform/callback.h"

namespace tp {

using WallClock = Callback<double()>;

inline double SystemWallSeconds() {
  using namespace std::chrono;
  return duration<double>(system_clock::now().time_since_epoch()).count();
}

}  // namespace tp
