// The save dialog and the restart, as GTK offers them.
#pragma once

#include <gtk/gtk.h>

#include <string>
#include <utility>

#include "app/bridge/host_facilities.h"

namespace voltwise::host {

class GtkHostFacilities final : public HostFacilities {
 public:
  // `executable`: what a restart starts, the path the app was started from (after an update,
  // the new version is there).
  explicit GtkHostFacilities(std::string executable) : executable_(std::move(executable)) {}
  void setWindow(GtkWindow* window) { window_ = window; }

  void showSaveDialog(const SaveDialogOptions& options, PathChosen onDone) override;
  Result<void> restart() override;

 private:
  std::string executable_;
  GtkWindow* window_ = nullptr;  // parent of the dialog; closed by a restart
};

}  // namespace voltwise::host
