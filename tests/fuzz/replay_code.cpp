// Fuzz target: the replay code (the contract is in checks.h).
#include "tests/fuzz/checks.h"
#include "tests/fuzz/entry.h"

TP_FUZZ_TARGET(tp::fuzz::CheckReplayCode)
