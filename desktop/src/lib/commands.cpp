/*
 * Answers requests through one table of the real device functions, built on the first call and
 * reused afterwards.
 */
#include "commands.hpp"

#include "dispatch.hpp"
#include "printers.hpp"
#include "scale.hpp"

namespace kelo {

bool dispatch_app_command(fw::InvokeRequest& request) {
  static const CommandBodies bodies{&list_printers, &print_raw, &read_scale};
  return dispatch_command(request, bodies);
}

}  // namespace kelo
