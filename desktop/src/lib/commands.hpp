#pragma once
// The application's command handler: "list_printers", "print_raw" and "read_scale".

#include <framework/invoke.hpp>

namespace kelo {

// True when the name is one of the three (the request has then been answered); false,
// unanswered, for any other name.
bool dispatch_app_command(fw::InvokeRequest& request);

}  // namespace kelo
