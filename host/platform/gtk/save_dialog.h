// The save dialog as GTK offers it: the desktop's own file chooser (a portal where there is one).
#pragma once

#include <gtk/gtk.h>

#include "platform/desktop.h"

namespace voltwise::host {

// Shows the dialog modal over `parent`; `onDone` gets the chosen path, or nothing on cancel.
void showNativeSaveDialog(GtkWindow* parent, const SaveDialogOptions& options,
                          HostFacilities::PathChosen onDone);

}  // namespace voltwise::host
