#pragma once
// Start-up of the shell.

#include <cstddef>
#include <framework/context.hpp>
#include <functional>

namespace kelo {

inline constexpr std::size_t kStartupStack = 0x800000;            // 8 MiB
inline constexpr const char* kStartupThread = "gen-app-context";  // at most 15 bytes

// Assembles the application, builds the context on the start-up thread, builds the
// application and runs its event loop. Never returns; every failure ends the process with 101.
[[noreturn]] void run();

// Runs `make` on the start-up thread and hands back its context. When the thread cannot be
// created: a fatal error on the calling thread. When `make` fails fatally: one line after the
// join, then the process ends at once with 101, without unwinding.
fw::Context create_context(const std::function<fw::Context()>& make,
                           std::size_t stack = kStartupStack);

}  // namespace kelo
