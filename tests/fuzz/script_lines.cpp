// Fuzz target: the runner's script lines (the contract is in checks.h).
#include "tests/fuzz/checks.h"
#include "tests/fuzz/entry.h"

TP_FUZZ_TARGET(tp::fuzz::CheckScriptLines)
