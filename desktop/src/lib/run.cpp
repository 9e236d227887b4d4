/*
 * Starts the desktop shell: the plugins and the command handler go onto a builder, the context is
 * made on a separate thread that is joined before the build, and the event loop then runs on the
 * calling thread. Fatal errors raised on that calling thread unwind to the catch in run, while a
 * failure inside the context thread ends the process within create_context.
 */
#include "run.hpp"

#include <unistd.h>

#include <cstdlib>
#include <framework/builder.hpp>
#include <framework/fatal.hpp>
#include <framework/thread.hpp>
#include <optional>

#include "commands.hpp"
#include "context.hpp"

namespace generated {
extern const fw::AssetTable kelo_vivid_assets;  // the embedded web build
}

namespace kelo {

fw::Context create_context(const std::function<fw::Context()>& make, std::size_t stack) {
  std::optional<fw::Context> context;
  fw::JoinResult j = fw::run_on_thread(kStartupThread, stack, [&] { context.emplace(make()); });
  if (!j.started) fw::fatal("unable to create thread with 8MiB stack: " + j.start_error);
  if (j.failed || !context) {
    static const char line[] = "the generated application context failed during its creation\n";
    (void)!write(STDERR_FILENO, line, sizeof line - 1);
    // Unlike std::exit below, this runs no atexit handlers or static destructors.
    _exit(101);
  }
  return std::move(*context);
}

void run() {
  fw::install_out_of_memory_handler();
  try {
    fw::Builder builder;
    builder.plugin(fw::plugins::process());
    builder.plugin(fw::plugins::UpdaterBuilder{}.build());
    builder.invoke_handler(dispatch_app_command);
    fw::Context context =
        create_context([] { return build_context(generated::kelo_vivid_assets); });
    fw::BuildResult built = std::move(builder).build(std::move(context));
    if (!built.app) fw::fatal("اجرای کلو ناموفق بود: " + built.error.debug());
    built.app->run([](fw::App&, fw::RunEvent) {});
  } catch (const fw::FatalError&) {
    // The report is written; the main thread has unwound to here and ends with 101.
  }
  std::exit(101);
}

}  // namespace kelo
