#pragma once
// Matches a request to a device command, decodes its arguments and runs its body.

#include <framework/invoke.hpp>

#include "bodies.hpp"

namespace kelo {

// True, after answering, for one of the three names; false, unanswered, for any other.
// The body runs synchronously on the calling thread, only when every argument decoded.
bool dispatch_command(fw::InvokeRequest& request, const CommandBodies& bodies);

}  // namespace kelo
