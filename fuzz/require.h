#pragma once

#include <cstdio>
#include <cstdlib>

namespace fuzz {

// A broken promise becomes a crash, for which the fuzzer keeps the input.
inline void Require(bool kept, const char* promise) {
  if (kept) return;
  std::fprintf(stderr, "Broken promise: %s\n", promise);
  std::abort();
}

}  // namespace fuzz
