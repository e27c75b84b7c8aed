/*
 * Opens the desktop's save chooser without blocking and hands the result to a callback.
 * showNativeSaveDialog fills in the folder, file name and filters, shows the dialog and returns;
 * onSaveDialogResponse runs later from the main loop. The dialog and a heap copy of the callback
 * live until that response, which frees both.
 */
#include "platform/gtk/save_dialog.h"

#include <memory>
#include <utility>

namespace voltwise::host {

namespace {

// Splits the suggested path into the folder to open (only when it exists) and the file name.
void applyDefaultPath(GtkFileChooser* chooser, const std::string& defaultPath) {
  if (defaultPath.empty()) return;
  g_autofree char* name = g_path_get_basename(defaultPath.c_str());
  // "/home/ana/plan.pdf" opens /home/ana and suggests plan.pdf. A bare "plan.pdf" or a relative
  // "docs/plan.pdf" sets the name alone and leaves the folder to GTK.
  if (defaultPath.find('/') != std::string::npos) {
    g_autofree char* folder = g_path_get_dirname(defaultPath.c_str());
    if (g_path_is_absolute(folder) && g_file_test(folder, G_FILE_TEST_IS_DIR)) {
      gtk_file_chooser_set_current_folder(chooser, folder);
    }
  }
  gtk_file_chooser_set_current_name(chooser, name);
}

void addFilters(GtkFileChooser* chooser, const std::vector<FileFilter>& filters) {
  for (const FileFilter& filter : filters) {
    GtkFileFilter* gtkFilter = gtk_file_filter_new();
    gtk_file_filter_set_name(gtkFilter, filter.name.c_str());
    for (const std::string& extension : filter.extensions) {
      gtk_file_filter_add_pattern(gtkFilter, ("*." + extension).c_str());
    }
    gtk_file_chooser_add_filter(chooser, gtkFilter);  // takes the floating reference
  }
}

void onSaveDialogResponse(GtkNativeDialog* dialog, gint response, gpointer data) {
  // Takes over the copy allocated in showNativeSaveDialog, so this handler may run just once per
  // dialog.
  std::unique_ptr<HostFacilities::PathChosen> onDone(
      static_cast<HostFacilities::PathChosen*>(data));
  std::optional<std::string> path;
  if (response == GTK_RESPONSE_ACCEPT) {
    g_autofree char* chosen = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog));
    // A null name, as for a choice without a local path, reaches the callback like a cancel.
    if (chosen != nullptr) path = chosen;
  }
  g_object_unref(dialog);
  (*onDone)(std::move(path));
}

}  // namespace

void showNativeSaveDialog(GtkWindow* parent, const SaveDialogOptions& options,
                          HostFacilities::PathChosen onDone) {
  // No parent container owns a native dialog: this reference keeps it alive until the response
  // handler drops it.
  GtkFileChooserNative* dialog =
      gtk_file_chooser_native_new(nullptr, parent, GTK_FILE_CHOOSER_ACTION_SAVE, nullptr, nullptr);
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
  gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(dialog), TRUE);
  applyDefaultPath(chooser, options.defaultPath);
  addFilters(chooser, options.filters);
  g_signal_connect(dialog, "response", G_CALLBACK(onSaveDialogResponse),
                   new HostFacilities::PathChosen(std::move(onDone)));
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog));
}

}  // namespace voltwise::host
