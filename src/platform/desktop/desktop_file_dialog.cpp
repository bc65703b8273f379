// The file open and save dialogs of the desktop backend: a GTK file chooser
// on the file system, started in the program's directory through the drive
// table, with the program's filters matched by its own pattern rules. What
// the user picks is checked the way the system's dialog checks it (default
// extension, existing path, overwrite prompt) and handed back as the
// program's drive path; a place no drive reaches is refused in the chooser.
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <memory>

#include "platform/desktop/desktop_dialogs.h"

namespace kesto::platform::desktop {
namespace {

// One filter's patterns ("*.txt;*.doc"), matched against the names shown.
struct FilterPatterns {
    std::vector<std::string> patterns;  // UTF-8
    std::function<bool(std::string_view, std::string_view)> matches;
};

gboolean filterAccepts(const GtkFileFilterInfo* info, gpointer data) {
    const auto* f = static_cast<const FilterPatterns*>(data);
    if (!info->display_name || !f->matches) return TRUE;
    for (const std::string& p : f->patterns)
        if (f->matches(p, info->display_name)) return TRUE;
    return FALSE;
}

void freePatterns(gpointer data) { delete static_cast<FilterPatterns*>(data); }

GtkFileFilter* makeFilter(const FileFilter& filter, const FileDialogRequest& r) {
    GtkFileFilter* f = gtk_file_filter_new();
    gtk_file_filter_set_name(f, widgetText(filter.description).c_str());
    auto patterns = std::make_unique<FilterPatterns>();
    patterns->matches = r.patternMatches;
    const std::string all = widgetText(filter.pattern);
    for (size_t start = 0; start <= all.size();) {
        const size_t end = std::min(all.find(';', start), all.size());
        if (end > start) patterns->patterns.push_back(all.substr(start, end - start));
        start = end + 1;
    }
    gtk_file_filter_add_custom(f, GTK_FILE_FILTER_DISPLAY_NAME, filterAccepts, patterns.release(), freePatterns);
    return f;
}

bool exists(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

bool isDirectory(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string directoryOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string currentDirectory() {
    char buffer[PATH_MAX];
    return ::getcwd(buffer, sizeof buffer) ? buffer : "/";
}

// The system's dialog adds the default extension to a name typed without
// one; an existing file picked as it is keeps its name when opening.
std::string withDefaultExtension(const std::string& path, const FileDialogRequest& r) {
    if (r.defaultExtension.empty()) return path;
    const std::string name = path.substr(path.rfind('/') + 1);
    if (name.find('.') != std::string::npos) return path;
    if (!r.save && exists(path) && !isDirectory(path)) return path;
    return path + "." + widgetText(r.defaultExtension);
}

std::string displayName(const std::string& path) {
    gchar* name = g_filename_display_basename(path.c_str());
    std::string out = name ? name : path;
    g_free(name);
    return out;
}

// What the chooser's answer becomes: the program's path, or a refusal said
// in the chooser (empty result; the chooser stays open).
bool acceptPick(GtkWindow* chooser, const FileDialogRequest& r, const std::string& picked, std::string& out) {
    const std::string path = withDefaultExtension(picked, r);
    if (!isDirectory(directoryOf(path))) {
        noticeBox(chooser, "The path of \xE2\x80\x9C" + displayName(path) + "\xE2\x80\x9D does not exist.", false);
        return false;
    }
    if (!r.save && !exists(path)) {
        noticeBox(chooser, "\xE2\x80\x9C" + displayName(path) + "\xE2\x80\x9D was not found.", false);
        return false;
    }
    std::string program;
    if (!r.programName || !r.programName(path, program)) {
        noticeBox(chooser,
                  "\xE2\x80\x9C" + displayName(path) +
                      "\xE2\x80\x9D lies on none of the program's drives (or has a name the program cannot spell). "
                      "Choose a place on one of its drives.",
                  false);
        return false;
    }
    if (r.save && exists(path) &&
        !noticeBox(chooser, "\xE2\x80\x9C" + displayName(path) + "\xE2\x80\x9D already exists.\nDo you want to replace it?",
                   true))
        return false;
    out = program;
    return true;
}

GtkWidget* makeChooser(GtkWindow* owner, const FileDialogRequest& r) {
    const std::string title = r.title.empty() ? (r.save ? "Save As" : "Open") : widgetText(r.title);
    GtkWidget* chooser = gtk_file_chooser_dialog_new(
        title.c_str(), owner, r.save ? GTK_FILE_CHOOSER_ACTION_SAVE : GTK_FILE_CHOOSER_ACTION_OPEN, "_Cancel",
        GTK_RESPONSE_CANCEL, r.save ? "_Save" : "_Open", GTK_RESPONSE_ACCEPT, nullptr);
    gtk_window_set_modal(GTK_WINDOW(chooser), TRUE);
    gtk_dialog_set_default_response(GTK_DIALOG(chooser), GTK_RESPONSE_ACCEPT);
    GtkFileChooser* fc = GTK_FILE_CHOOSER(chooser);
    gtk_file_chooser_set_local_only(fc, TRUE);
    gtk_file_chooser_set_do_overwrite_confirmation(fc, FALSE);  // asked once the extension is added
    for (size_t i = 0; i < r.filters.size(); ++i) {
        GtkFileFilter* f = makeFilter(r.filters[i], r);
        gtk_file_chooser_add_filter(fc, f);
        if (int32_t(i) + 1 == r.filterIndex) gtk_file_chooser_set_filter(fc, f);
    }
    const std::string start = r.systemDirectory ? r.systemDirectory() : std::string();
    const std::string folder = start.empty() ? currentDirectory() : start;
    gtk_file_chooser_set_current_folder(fc, folder.c_str());
    const std::string name = widgetText(r.fileName);
    if (r.save && !name.empty()) {
        gtk_file_chooser_set_current_name(fc, name.c_str());
    } else if (const std::string file = r.systemFile ? r.systemFile() : std::string(); !file.empty()) {
        gtk_file_chooser_select_filename(fc, file.c_str());
    }
    return chooser;
}

}  // namespace

std::string DesktopDialogs::chooseFile(const FileDialogRequest& r) {
    GtkWidget* chooser = makeChooser(ownerOf(r.owner), r);
    std::string answer;
    for (;;) {
        if (gtk_dialog_run(GTK_DIALOG(chooser)) != GTK_RESPONSE_ACCEPT) break;  // cancelled or closed
        gchar* picked = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(chooser));
        const std::string path = picked ? picked : "";
        g_free(picked);
        if (!path.empty() && acceptPick(GTK_WINDOW(chooser), r, path, answer)) break;
    }
    gtk_widget_destroy(chooser);
    return answer;
}

}  // namespace kesto::platform::desktop
