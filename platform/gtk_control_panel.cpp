#include "platform/gtk_control_panel.h"

#include <glib-unix.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <clocale>
#include <csignal>
#include <cstdio>

#include "base/translation.h"
#include "field/screen_geometry.h"
#include "platform/gtk_file_names.h"

namespace zorvel {
namespace {

constexpr int kGap = 16;
// Insurance against a flood of events starving the frame loop.
constexpr int kMaxEventsPerPump = 1000;
// Show() waits this long at most for the first paint (a window manager may delay the map).
constexpr guint kFirstPaintWaitMs = 500;

constexpr const char* kOpenTitle = TrNoop("Open File");
constexpr const char* kSaveTitle = TrNoop("Save As");
constexpr const char* kMapFilterName = "zvlfile(*.zvl)";
constexpr const char* kMapFilterPattern = "*.[zZ][vV][lL]";  // GTK patterns are case-sensitive
constexpr const char* kAllFilterName = "All files(*.*)";
constexpr const char* kAllFilterPattern = "*";  // "*.*" would hide names without a dot

// The table's sizes were made for a small button font: slim padding and 9 pt keep every label
// whole; labels that still do not fit (large fonts) are shortened rather than widening a button.
constexpr const char* kPanelCss =
    "window.zorvel-panel { background-color: #ffffff; }"
    "button.zorvel-panel { padding: 0 2px; min-width: 0; min-height: 0; font-size: 9pt; }";

bool gtkTried = false;
bool gtkReady = false;
int terminationSignal = 0;

void PumpPending() {
  for (int n = 0; n < kMaxEventsPerPump && gtk_events_pending(); ++n) gtk_main_iteration_do(FALSE);
}

// GTK wants UTF-8 in its labels; a foreign byte must not turn into a warning or a lost text.
std::string ValidUtf8(const std::string& text) {
  gchar* valid = g_utf8_make_valid(text.c_str(), static_cast<gssize>(text.size()));
  std::string result(valid);
  g_free(valid);
  return result;
}

std::string DisplayName(const std::string& fileName) {
  gchar* name = g_filename_display_name(fileName.c_str());
  std::string result(name);
  g_free(name);
  return result;
}

bool IsRegularFile(const std::string& path) {
  return g_file_test(path.c_str(), G_FILE_TEST_IS_REGULAR);
}

// Every dialog waits here: none once the run is ending.
gint RunDialog(GtkWidget* dialog) {
  return terminationSignal != 0 ? GTK_RESPONSE_DELETE_EVENT : gtk_dialog_run(GTK_DIALOG(dialog));
}

// Called from whatever GLib loop runs, nested dialog loops included.
gboolean OnTerminationSignal(gpointer signalNumber) {
  if (terminationSignal == 0) terminationSignal = GPOINTER_TO_INT(signalNumber);
  GList* windows = gtk_window_list_toplevels();
  for (GList* window = windows; window != nullptr; window = window->next) {
    if (GTK_IS_DIALOG(window->data)) gtk_dialog_response(GTK_DIALOG(window->data), GTK_RESPONSE_DELETE_EVENT);
  }
  g_list_free(windows);
  return G_SOURCE_CONTINUE;
}

void AddFilter(GtkFileChooser* chooser, const char* name, const char* pattern) {
  GtkFileFilter* filter = gtk_file_filter_new();
  gtk_file_filter_set_name(filter, name);
  gtk_file_filter_add_pattern(filter, pattern);
  gtk_file_chooser_add_filter(chooser, filter);
}

GtkWidget* NewChooser(GtkWindow* owner, const char* title, GtkFileChooserAction action, const char* accept) {
  GtkWidget* dialog = gtk_file_chooser_dialog_new(
      Tr(title), owner, action, Tr("_Cancel"), GTK_RESPONSE_CANCEL, Tr(accept), GTK_RESPONSE_ACCEPT, nullptr);
  gtk_window_set_modal(GTK_WINDOW(dialog), TRUE);
  gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_ACCEPT);
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
  gtk_file_chooser_set_local_only(chooser, TRUE);
  AddFilter(chooser, kMapFilterName, kMapFilterPattern);
  AddFilter(chooser, kAllFilterName, kAllFilterPattern);
  return dialog;
}

// Shows the name (or the folder) proposed; a relative name counts from the working folder. A
// dialog with nothing proposed starts in the user's home folder, never among the program's files.
void ProposeName(GtkFileChooser* chooser, const std::string& path, bool saving) {
  const gchar* home = g_get_home_dir();
  if (path.empty()) {
    gtk_file_chooser_set_current_folder(chooser, home);
    return;
  }
  gchar* cwd = g_get_current_dir();
  gchar* absolute = g_canonicalize_filename(path.c_str(), cwd);
  const std::string full(absolute);
  g_free(absolute);
  if (IsRegularFile(full)) {
    gtk_file_chooser_set_filename(chooser, full.c_str());
  } else if (g_file_test(full.c_str(), G_FILE_TEST_IS_DIR)) {
    gtk_file_chooser_set_current_folder(chooser, full.c_str());
  } else {
    const FolderAndName parts = SplitFolderAndName(full);
    const bool folderExists = g_file_test(parts.Folder.c_str(), G_FILE_TEST_IS_DIR);
    gtk_file_chooser_set_current_folder(chooser, folderExists ? parts.Folder.c_str() : home);
    if (saving && !parts.Name.empty()) {
      gchar* name = g_filename_to_utf8(parts.Name.c_str(), -1, nullptr, nullptr, nullptr);
      if (name == nullptr) name = g_filename_display_name(parts.Name.c_str());
      gtk_file_chooser_set_current_name(chooser, name);
      g_free(name);
    }
  }
  g_free(cwd);
}

std::string ChosenFile(GtkWidget* dialog) {
  gchar* file = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog));
  if (file == nullptr) return std::string();
  std::string result(file);
  g_free(file);
  return result;
}

void Notify(GtkWidget* owner, const std::string& text) {
  GtkWidget* box = gtk_message_dialog_new(GTK_WINDOW(owner), GTK_DIALOG_MODAL, GTK_MESSAGE_WARNING,
                                          GTK_BUTTONS_OK, "%s", ValidUtf8(text).c_str());
  RunDialog(box);
  gtk_widget_destroy(box);
}

bool AskReplace(GtkWidget* owner, const std::string& file) {
  const FolderAndName parts = SplitFolderAndName(file);
  const std::string name = DisplayName(parts.Name);
  const std::string folderName = SplitFolderAndName(parts.Folder).Name;
  const std::string folder = DisplayName(folderName.empty() ? parts.Folder : folderName);
  GtkWidget* box = gtk_message_dialog_new(
      GTK_WINDOW(owner), GTK_DIALOG_MODAL, GTK_MESSAGE_QUESTION, GTK_BUTTONS_NONE,
      Tr("A file named “%s” already exists.  Do you want to replace it?"), name.c_str());
  gtk_message_dialog_format_secondary_text(
      GTK_MESSAGE_DIALOG(box),
      Tr("The file already exists in “%s”.  Replacing it will overwrite its contents."), folder.c_str());
  gtk_dialog_add_buttons(GTK_DIALOG(box), Tr("_Cancel"), GTK_RESPONSE_CANCEL, Tr("_Replace"),
                         GTK_RESPONSE_ACCEPT, nullptr);
  gtk_dialog_set_default_response(GTK_DIALOG(box), GTK_RESPONSE_CANCEL);
  const bool replace = RunDialog(box) == GTK_RESPONSE_ACCEPT;
  gtk_widget_destroy(box);
  return replace;
}

// GTK asks about the name as typed; when ".zvl" is still to be added that is not the file that will
// be written, so the question waits until the final name is known.
GtkFileChooserConfirmation OnConfirmOverwrite(GtkFileChooser* chooser, gpointer) {
  gchar* file = gtk_file_chooser_get_filename(chooser);
  const bool extended = file != nullptr && WithDefaultExtension(file) != file;
  g_free(file);
  return extended ? GTK_FILE_CHOOSER_CONFIRMATION_ACCEPT_FILENAME : GTK_FILE_CHOOSER_CONFIRMATION_CONFIRM;
}

void OnButtonClicked(GtkButton*, gpointer data) {
  const auto* slot = static_cast<const GtkControlPanel::ButtonSlot*>(data);
  slot->Panel->OnButton(slot->CommandId);
}

void OnWindowDestroyed(GtkWidget*, gpointer data) {
  static_cast<GtkControlPanel*>(data)->OnClosed();
}

gboolean OnWindowDrawn(GtkWidget*, cairo_t*, gpointer data) {
  static_cast<GtkControlPanel*>(data)->OnDrawn();
  return FALSE;
}

gboolean OnWaitOver(gpointer data) {
  *static_cast<bool*>(data) = true;
  return G_SOURCE_REMOVE;
}

void AddPanelStyle(GtkWidget* widget, GtkCssProvider* css) {
  GtkStyleContext* style = gtk_widget_get_style_context(widget);
  gtk_style_context_add_class(style, "zorvel-panel");
  gtk_style_context_add_provider(style, GTK_STYLE_PROVIDER(css), GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
}

// To the right of the main window (`mainScale` times 640 x 480) centred on the first monitor, top
// edges level; pushed back inside the monitor on small screens.
void PlaceBesideMainWindow(GtkWindow* window, int mainScale) {
  GdkDisplay* display = gdk_display_get_default();
  GdkMonitor* monitor = gdk_display_get_primary_monitor(display);
  if (monitor == nullptr) monitor = gdk_display_get_monitor(display, 0);
  if (monitor == nullptr) return;
  GdkRectangle area;
  gdk_monitor_get_workarea(monitor, &area);
  int x = area.x + (area.width + kScreenWidth * mainScale) / 2 + kGap;
  int y = area.y + std::max(0, (area.height - kScreenHeight * mainScale) / 2);
  x = std::max(area.x, std::min(x, area.x + area.width - kPanelWidth));
  y = std::max(area.y, std::min(y, area.y + area.height - kPanelHeight));
  gtk_window_move(window, x, y);
}

// The pixbuf gets its own copy of the pixels, so the window keeps its icon however long it lives.
void SetIcon(GtkWindow* window, const WindowIcon& icon) {
  if (!icon.Usable()) return;
  GBytes* bytes = g_bytes_new(icon.Rgba.data(), icon.Rgba.size());
  GdkPixbuf* pixbuf =
      gdk_pixbuf_new_from_bytes(bytes, GDK_COLORSPACE_RGB, TRUE, 8, icon.Size, icon.Size, icon.Size * 4);
  g_bytes_unref(bytes);
  if (pixbuf == nullptr) return;
  gtk_window_set_icon(window, pixbuf);
  g_object_unref(pixbuf);
}

}  // namespace

bool InitialiseGtk() {
  if (!gtkTried) {
    gtkTried = true;
    gdk_set_allowed_backends("x11");
    gtkReady = gtk_init_check(nullptr, nullptr);
    // GTK takes the user's locale whole; numbers in files stay as in the C locale.
    std::setlocale(LC_NUMERIC, "C");
  }
  return gtkReady;
}

void EndRunOnTerminationSignals() {
  for (const int signalNumber : {SIGINT, SIGTERM, SIGHUP})
    g_unix_signal_add(signalNumber, OnTerminationSignal, GINT_TO_POINTER(signalNumber));
}

int TerminationSignal() {
  return terminationSignal;
}

std::unique_ptr<ControlPanel> CreateGtkControlPanel(int mainScale, WindowIcon icon) {
  return std::make_unique<GtkControlPanel>(mainScale, std::move(icon));
}

GtkControlPanel::~GtkControlPanel() {
  if (window_ == nullptr) return;
  // Our own teardown is no close by the user.
  g_signal_handlers_disconnect_by_data(window_, this);
  gtk_widget_destroy(window_);
  window_ = nullptr;
  PumpPending();
}

bool GtkControlPanel::Create(std::function<void(int commandId)> onCommand) {
  if (window_ != nullptr) return false;
  if (!InitialiseGtk()) return false;
  onCommand_ = std::move(onCommand);
  closed_ = false;

  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  if (window == nullptr) return false;
  window_ = window;
  GtkWindow* gtkWindow = GTK_WINDOW(window);
  gtk_window_set_title(gtkWindow, "Control");
  gtk_window_set_default_size(gtkWindow, kPanelWidth, kPanelHeight);
  // Resizable like an ordinary window; the buttons' extent keeps it from shrinking over them.
  gtk_window_set_resizable(gtkWindow, TRUE);
  // Clicks must not pull keyboard focus away from the game's window.
  gtk_window_set_accept_focus(gtkWindow, FALSE);
  PlaceBesideMainWindow(gtkWindow, mainScale_);
  SetIcon(gtkWindow, icon_);

  GtkCssProvider* css = gtk_css_provider_new();
  gtk_css_provider_load_from_data(css, kPanelCss, -1, nullptr);
  AddPanelStyle(window, css);

  GtkWidget* fixed = gtk_fixed_new();
  gtk_container_add(GTK_CONTAINER(window), fixed);
  for (std::size_t i = 0; i < buttons_.size(); ++i) {
    const PanelButton& layout = kPanelButtons[i];
    GtkWidget* button = gtk_button_new_with_label(layout.Label);
    gtk_widget_set_size_request(button, layout.Width, layout.Height);
    gtk_widget_set_can_focus(button, FALSE);
    GtkWidget* label = gtk_bin_get_child(GTK_BIN(button));
    if (GTK_IS_LABEL(label)) gtk_label_set_ellipsize(GTK_LABEL(label), PANGO_ELLIPSIZE_END);
    AddPanelStyle(button, css);
    gtk_fixed_put(GTK_FIXED(fixed), button, layout.X, layout.Y);
    slots_[i] = ButtonSlot{this, layout.CommandId};
    g_signal_connect(button, "clicked", G_CALLBACK(OnButtonClicked), &slots_[i]);
    buttons_[i] = button;
  }
  g_object_unref(css);

  // The default delete-event handler destroys the window, as closing any window does.
  g_signal_connect(window, "destroy", G_CALLBACK(OnWindowDestroyed), this);
  g_signal_connect_after(window, "draw", G_CALLBACK(OnWindowDrawn), this);
  return true;
}

void GtkControlPanel::Show() {
  if (window_ == nullptr) return;
  gtk_widget_show_all(window_);
  // Paint at once: wait for the first draw, bounded in case no window manager maps the window.
  bool waitOver = false;
  const guint timer = g_timeout_add(kFirstPaintWaitMs, OnWaitOver, &waitOver);
  while (!drawn_ && !waitOver && window_ != nullptr && terminationSignal == 0) gtk_main_iteration_do(TRUE);
  if (!waitOver) g_source_remove(timer);
  PumpPending();
}

void GtkControlPanel::MarkForRepaint() {
  if (window_ != nullptr) gtk_widget_queue_draw(window_);
}

int GtkControlPanel::PumpMessages() {
  if (gtkReady) PumpPending();
  return closed_ || terminationSignal != 0 ? 1 : 0;
}

bool GtkControlPanel::ShowOpenDialog(std::string& path) {
  if (!InitialiseGtk()) return false;
  GtkWidget* dialog =
      NewChooser(GTK_WINDOW(window_), kOpenTitle, GTK_FILE_CHOOSER_ACTION_OPEN, TrNoop("_Open"));
  ProposeName(GTK_FILE_CHOOSER(dialog), path, false);
  bool chosen = false;
  while (RunDialog(dialog) == GTK_RESPONSE_ACCEPT) {
    std::string file = ChosenFile(dialog);
    if (file.empty()) continue;
    // A typed name without extension may mean the map file of that name.
    if (!IsRegularFile(file) && IsRegularFile(WithDefaultExtension(file))) file = WithDefaultExtension(file);
    if (!IsRegularFile(file)) {
      Notify(dialog, Formatted(Tr("%s\nFile not found. Check the file name and try again."),
                               DisplayName(file).c_str()));
      continue;
    }
    path = file;
    chosen = true;
    break;
  }
  gtk_widget_destroy(dialog);
  PumpPending();
  return chosen;
}

bool GtkControlPanel::ShowSaveDialog(std::string& path) {
  if (!InitialiseGtk()) return false;
  GtkWidget* dialog =
      NewChooser(GTK_WINDOW(window_), kSaveTitle, GTK_FILE_CHOOSER_ACTION_SAVE, TrNoop("_Save"));
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
  gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
  g_signal_connect(chooser, "confirm-overwrite", G_CALLBACK(OnConfirmOverwrite), nullptr);
  ProposeName(chooser, path, true);
  bool chosen = false;
  while (RunDialog(dialog) == GTK_RESPONSE_ACCEPT) {
    const std::string typed = ChosenFile(dialog);
    if (typed.empty()) continue;
    const std::string file = WithDefaultExtension(typed);
    if (file != typed) {
      if (g_file_test(file.c_str(), G_FILE_TEST_IS_DIR)) {
        Notify(dialog,
               Formatted(Tr("%s\nThis is a folder. Choose another name."), DisplayName(file).c_str()));
        continue;
      }
      if (g_file_test(file.c_str(), G_FILE_TEST_EXISTS) && !AskReplace(dialog, file)) continue;
    }
    path = file;
    chosen = true;
    break;
  }
  gtk_widget_destroy(dialog);
  PumpPending();
  return chosen;
}

void GtkControlPanel::ShowMessage(const std::string& text, const std::string& caption) {
  std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
  std::fflush(stderr);
  if (!InitialiseGtk()) return;
  // Plain text, never markup: the text may carry file names and system messages.
  GtkWidget* box = gtk_message_dialog_new(GTK_WINDOW(window_), GTK_DIALOG_MODAL, GTK_MESSAGE_OTHER,
                                          GTK_BUTTONS_OK, "%s", ValidUtf8(text).c_str());
  gtk_window_set_title(GTK_WINDOW(box), ValidUtf8(caption).c_str());
  RunDialog(box);
  gtk_widget_destroy(box);
  PumpPending();
}

std::string GtkControlPanel::Title() const {
  if (window_ == nullptr) return std::string();
  const gchar* title = gtk_window_get_title(GTK_WINDOW(window_));
  return title != nullptr ? title : "";
}

bool GtkControlPanel::AcceptsFocus() const {
  return window_ != nullptr && gtk_window_get_accept_focus(GTK_WINDOW(window_));
}

int GtkControlPanel::IconSize() const {
  GdkPixbuf* icon = window_ != nullptr ? gtk_window_get_icon(GTK_WINDOW(window_)) : nullptr;
  return icon != nullptr ? gdk_pixbuf_get_width(icon) : 0;
}

std::vector<GtkButtonLayout> GtkControlPanel::ButtonLayouts() const {
  std::vector<GtkButtonLayout> layouts;
  if (window_ == nullptr) return layouts;
  for (GtkWidget* button : buttons_) {
    GtkAllocation box;
    gtk_widget_get_allocation(button, &box);
    int x = 0;
    int y = 0;
    gtk_widget_translate_coordinates(button, window_, 0, 0, &x, &y);
    layouts.push_back({gtk_button_get_label(GTK_BUTTON(button)), x, y, box.width, box.height,
                       gtk_widget_get_can_focus(button) != FALSE});
  }
  return layouts;
}

void GtkControlPanel::ClickButton(int index) {
  if (window_ != nullptr && index >= 0 && index < static_cast<int>(buttons_.size())) {
    gtk_button_clicked(GTK_BUTTON(buttons_[static_cast<std::size_t>(index)]));
  }
}

void GtkControlPanel::RequestClose() {
  if (window_ != nullptr) gtk_window_close(GTK_WINDOW(window_));
}

void GtkControlPanel::OnButton(int commandId) {
  if (onCommand_) onCommand_(commandId);
}

void GtkControlPanel::OnClosed() {
  closed_ = true;
  window_ = nullptr;
  buttons_.fill(nullptr);
}

}  // namespace zorvel
