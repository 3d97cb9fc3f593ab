// Fuzz target: a request through the score server's service, apart from the socket
// (request_checks.h).
#include "tests/fuzz/entry.h"
#include "tests/fuzz/request_checks.h"

TP_FUZZ_TARGET(tp::fuzz::CheckRequestPath)
