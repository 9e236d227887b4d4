#pragma once
// A broken property stops the run with its description, so libFuzzer keeps the input.

#include <cstdio>
#include <cstdlib>

namespace kelo::fuzz {

inline void require(bool holds, const char* what) {
  if (holds) return;
  std::fprintf(stderr, "property broken: %s\n", what);
  std::abort();
}

}  // namespace kelo::fuzz
