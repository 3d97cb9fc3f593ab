// Fuzz target: the score server's submission body and the code in it (server_checks.h).
#include "tests/fuzz/entry.h"
#include "tests/fuzz/server_checks.h"

TP_FUZZ_TARGET(tp::fuzz::CheckSubmitBody)
