// Fuzz target: the desktop store over a damaged write-ahead log (the contract is in checks.h).
#include "tests/fuzz/checks.h"
#include "tests/fuzz/entry.h"

TP_FUZZ_TARGET(tp::fuzz::CheckStoreWal)
