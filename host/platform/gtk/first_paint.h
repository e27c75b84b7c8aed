// Start-up measurement shared by the app's test build and the benchmark's bare window: prints
// "first-paint <milliseconds since the epoch>" on standard output once the web view's first
// document has painted its first frame. The wait for two animation frames starts when the
// document is committed, so scripts that hold up the first frame are counted.
#pragma once

#include <webkit2/webkit2.h>

namespace voltwise::host {

void reportFirstPaint(WebKitWebView* view);

}  // namespace voltwise::host
