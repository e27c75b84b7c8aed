// The app's web context: the page's own scheme, the page's data folders and the sandbox; and its
// end, which must not lose what the page stored last.
#pragma once

#include <webkit2/webkit2.h>

#include "platform/desktop.h"

namespace voltwise::host {

// A context whose `settings.pageScheme` serves the page's files; `settings` must outlive it. The
// page's storage lives in the user's data folder and WebKit's caches in the user's cache folder,
// both under `settings.appIdentifier`.
WebKitWebContext* createWebContext(const WindowSettings& settings);

// Drops the app's last reference to `web` and waits, at most `deadlineMs`, until WebKit's network
// process has ended. That process keeps the page's local storage and writes it to disk on a
// timer; once the context is gone it writes what is pending and exits, so the app must not end
// before it: an edit saved just before the window closed would be lost.
void shutDownWebContext(WebKitWebContext* web, guint deadlineMs);

}  // namespace voltwise::host
