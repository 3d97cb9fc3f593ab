// The libFuzzer entry point of one target: runs its check over the input and aborts with
// the broken contract, so the fuzzer keeps the input as a finding.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#define TP_FUZZ_TARGET(check)                                                                      \
  extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {                        \
    const std::string broken = check(std::string_view(reinterpret_cast<const char*>(data), size)); \
    if (!broken.empty()) {                                                                         \
      std::fprintf(stderr, "broken contract (%s): %s\n", #check, broken.c_str());                  \
      std::abort();                                                                                \
    }                                                                                              \
    return 0;                                                                                      \
  }
