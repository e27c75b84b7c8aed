// Start-up measurement shared by the app's test build and the benchmark's bare window: prints
// "first-paint <milliseconds since the epoch>" on standard output once the web view's first page
// has finished loading and painted a frame (two animation frames later).
#pragma once

#include <webkit2/webkit2.h>

namespace voltwise::host {

void reportFirstPaint(WebKitWebView* view);

}  // namespace voltwise::host
