// The save dialog and the restart, as GTK offers them.
#pragma once

#include <gtk/gtk.h>

#include "app/bridge/host_facilities.h"

namespace voltwise::host {

class GtkHostFacilities final : public HostFacilities {
 public:
  void setWindow(GtkWindow* window) { window_ = window; }

  void showSaveDialog(const SaveDialogOptions& options, PathChosen onDone) override;
  std::optional<std::string> restart() override;

 private:
  GtkWindow* window_ = nullptr;  // parent of the dialog; closed by a restart
};

}  // namespace voltwise::host
