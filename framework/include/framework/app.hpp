#pragma once
// The built application: it owns the context and runs the window event loop.

#include <functional>

namespace fw {

enum class RunEvent { ready, exit_requested, exit };

class App {
 public:
  using RunCallback = std::function<void(App&, RunEvent)>;

  virtual ~App() = default;
  App() = default;
  App(const App&) = delete;
  App& operator=(const App&) = delete;

  // Runs the event loop until the last window closes, then ends the process.
  [[noreturn]] virtual void run(RunCallback callback) = 0;
};

}  // namespace fw
