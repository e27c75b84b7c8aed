// Ending the app's web context without losing what the page stored last.
#pragma once

#include <webkit2/webkit2.h>

namespace voltwise::host {

// Drops the app's last reference to `web` and waits, at most `deadlineMs`, until WebKit's network
// process has ended. That process keeps the page's local storage and writes it to disk on a
// timer; once the context is gone it writes what is pending and exits, so the app must not end
// before it: an edit saved just before the window closed would be lost.
void shutDownWebContext(WebKitWebContext* web, guint deadlineMs);

}  // namespace voltwise::host
