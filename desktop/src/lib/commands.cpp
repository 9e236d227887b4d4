#include "commands.hpp"

#include "dispatch.hpp"
#include "printers.hpp"
#ifdef KELO_HAVE_SCALE
#include "scale.hpp"
#endif

namespace kelo {

bool dispatch_app_command(fw::InvokeRequest& request) {
  static const CommandBodies bodies{
      &list_printers,
      &print_raw,
#ifdef KELO_HAVE_SCALE
      &read_scale,
#else
      nullptr,
#endif
  };
  return dispatch_command(request, bodies);
}

}  // namespace kelo
