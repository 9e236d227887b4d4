// Building the application on Windows: everything below the window host exists and works, the
// host itself does not, so the build fails with a text that says so.

#include "framework/builder.hpp"

namespace fw {

BuildResult Builder::build(Context) && {
  BuildResult result;
  result.error.kind = BuildError::Kind::runtime;
  result.error.message = "the Windows window and webview host (WebView2) is not part of this build";
  return result;
}

}  // namespace fw
