// The panel's modal dialogs, answered from inside their own loops. Needs an X display (Xvfb will
// do); skipped without one.
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "platform/gtk_control_panel.h"

namespace zorvel {
namespace {

namespace fs = std::filesystem;

// Each step waits until its dialog is on screen and `Ready`, then acts once. A message dialog on
// top (a question) hides the chooser beneath it from chooser steps.
struct Step {
  // When true the step acts on the mapped message dialog; when false it acts on the mapped file
  // chooser, and only while no message dialog is mapped.
  bool WantsMessage;
  // May be null, in which case the step acts as soon as its target window exists. If it returns
  // false, the driver looks again on the next tick.
  std::function<bool(GtkWindow*)> Ready;
  // Runs exactly once, with the target window. By then the step has already been taken off the
  // queue.
  std::function<void(GtkWindow*)> Act;
};

// Answers modal dialogs by polling on a GLib timeout. It is built before the blocking Show* call,
// so its ticks are dispatched while that call's dialog iterates the default main context. It works
// through the steps in order and gives up after a stretch with no progress.
class DialogDriver {
 public:
  explicit DialogDriver(std::deque<Step> steps) : steps_(std::move(steps)) {
    // `this` is handed to GLib raw. The destructor must remove the source, or a later main-loop
    // iteration would call Tick on a freed driver.
    source_ = g_timeout_add(20, &DialogDriver::Tick, this);
  }
  ~DialogDriver() {
    // Tick always returns G_SOURCE_CONTINUE, so the source stays registered until this removal.
    if (source_ != 0) g_source_remove(source_);
  }
  // This is also true after a give-up, because giving up clears the steps. GaveUp tells the two
  // cases apart.
  bool Finished() const { return steps_.empty(); }
  bool GaveUp() const { return gaveUp_; }

 private:
  // Each tick scans the mapped toplevel windows and keeps the last message dialog and the last
  // file chooser found in list order. It then either runs the front step or counts towards giving
  // up.
  static gboolean Tick(gpointer data) {
    auto* self = static_cast<DialogDriver*>(data);
    GtkWindow* message = nullptr;
    GtkWindow* chooser = nullptr;
    GList* windows = gtk_window_list_toplevels();
    for (GList* item = windows; item != nullptr; item = item->next) {
      GtkWindow* window = GTK_WINDOW(item->data);
      // Unmapped toplevels, such as dialogs that are hidden or closing, are ignored. This keeps a
      // step from acting on a window that is no longer shown.
      if (!gtk_widget_get_mapped(GTK_WIDGET(window))) continue;
      if (GTK_IS_MESSAGE_DIALOG(window)) message = window;
      if (GTK_IS_FILE_CHOOSER_DIALOG(window)) chooser = window;
    }
    g_list_free(windows);
    if (!self->steps_.empty()) {
      const Step& step = self->steps_.front();
      // Example: while the overwrite question is up, a chooser step gets a null target and waits
      // until the question is gone.
      GtkWindow* target = step.WantsMessage ? message : (message == nullptr ? chooser : nullptr);
      if (target != nullptr && (!step.Ready || step.Ready(target))) {
        // The copy keeps Ready and Act alive, because pop_front destroys the element that `step`
        // refers to.
        const Step current = step;
        self->steps_.pop_front();
        current.Act(target);
        // The give-up count restarts after every action, so the limit applies to each wait and not
        // to the whole script.
        self->ticks_ = 0;
        return G_SOURCE_CONTINUE;
      }
    }
    // A step that never comes true must not hang the test: close whatever is open.
    if (++self->ticks_ > 500) {
      // A driver whose steps all ran and that only keeps ticking never reports giving up.
      self->gaveUp_ = !self->steps_.empty();
      self->steps_.clear();
      GtkWindow* open = message != nullptr ? message : chooser;
      // A DELETE_EVENT response ends the dialog as closing its window would, so the blocked call
      // under test returns. The message dialog is chosen first because it sits on top.
      if (open != nullptr) gtk_dialog_response(GTK_DIALOG(open), GTK_RESPONSE_DELETE_EVENT);
    }
    return G_SOURCE_CONTINUE;
  }

  std::deque<Step> steps_;
  // 0 means no source is registered.
  guint source_ = 0;
  int ticks_ = 0;
  bool gaveUp_ = false;
};

// Presses a dialog's button, so GTK's own checks (the overwrite question) run as for a user.
void Press(GtkWindow* dialog, int response) {
  GtkWidget* button = gtk_dialog_get_widget_for_response(GTK_DIALOG(dialog), response);
  // The ASSERT failure returns only from Press, but it still marks the test as failed.
  ASSERT_NE(button, nullptr);
  gtk_button_clicked(GTK_BUTTON(button));
}

// GTK answers a press of an insensitive accept button with nothing, and it turns sensitive only
// after a name has been entered.
Step Accept() {
  // This is a chooser step, because WantsMessage is false. Its readiness check holds off the press
  // until GTK has made the accept button sensitive.
  return {false,
          [](GtkWindow* dialog) {
            GtkWidget* button = gtk_dialog_get_widget_for_response(GTK_DIALOG(dialog), GTK_RESPONSE_ACCEPT);
            return button != nullptr && gtk_widget_is_sensitive(button);
          },
          [](GtkWindow* dialog) { Press(dialog, GTK_RESPONSE_ACCEPT); }};
}

std::string Folder(GtkWindow* dialog) {
  // GTK returns a newly allocated string or null. The empty string on null simply fails any
  // comparison with dir_.
  gchar* folder = gtk_file_chooser_get_current_folder(GTK_FILE_CHOOSER(dialog));
  std::string result = folder != nullptr ? folder : "";
  g_free(folder);
  return result;
}

std::string MessageText(GtkWindow* dialog) {
  gchar* text = nullptr;
  // Reading a string property through g_object_get gives a copy that the caller must free.
  g_object_get(dialog, "text", &text, nullptr);
  std::string result = text != nullptr ? text : "";
  g_free(text);
  return result;
}

// Each test gets a fresh temporary folder and a shown panel, which is the parent for the dialogs
// that follow.
class GtkDialogs : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr || *display == '\0') GTEST_SKIP() << "no X display";
    // Without a session bus GTK's settings backend floods stderr with warnings.
    setenv("GSETTINGS_BACKEND", "memory", 0);
    // When the display cannot be opened, the test is skipped before any folder is made. dir_ then
    // stays empty, so TearDown removes nothing.
    if (!InitialiseGtk()) GTEST_SKIP() << "X display cannot be opened";
    char pattern[] = "/tmp/zorvel-gtk-XXXXXX";
    // mkdtemp overwrites the XXXXXX in `pattern` with the name of the folder it created.
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    ASSERT_TRUE(panel_.Create([](int) {}));
    panel_.Show();
  }
  void TearDown() override {
    if (!dir_.empty()) fs::remove_all(dir_);
  }
  std::string Path(const std::string& name) const { return dir_ + "/" + name; }
  // The temporary stream creates or truncates the file. Only the file's existence matters to the
  // tests.
  void Touch(const std::string& name) const { std::ofstream(Path(name)) << "0\n"; }
  std::function<bool(GtkWindow*)> InOurFolder() const {
    // The chooser may show before it has moved to the requested folder. Waiting for dir_ keeps a
    // step from acting too early.
    return [this](GtkWindow* dialog) { return Folder(dialog) == dir_; };
  }

  GtkControlPanel panel_;
  std::string dir_;
};

TEST_F(GtkDialogs, SaveDialogHasItsTitleFiltersAndAddsTheExtension) {
  std::string title;
  gboolean asksBeforeReplacing = FALSE;
  std::vector<std::string> filterNames;
  // shown[i][j] records whether filter i accepts names[j].
  std::vector<std::vector<bool>> shown;  // per filter, per name below
  const char* const names[] = {"a.zvl", "B.ZVL", "c.Zvl", "d.txt", "noext"};

  // The trailing slash gives a folder with no file name, so the dialog opens in dir_ with nothing
  // proposed.
  std::string path = dir_ + "/";
  {
    DialogDriver driver({{false, InOurFolder(),
                          [&](GtkWindow* dialog) {
                            title = gtk_window_get_title(dialog);
                            GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
                            asksBeforeReplacing = gtk_file_chooser_get_do_overwrite_confirmation(chooser);
                            GSList* filters = gtk_file_chooser_list_filters(chooser);
                            for (GSList* f = filters; f != nullptr; f = f->next) {
                              GtkFileFilter* filter = GTK_FILE_FILTER(f->data);
                              filterNames.push_back(gtk_file_filter_get_name(filter));
                              shown.emplace_back();
                              for (const char* name : names) {
                                // Only the display name is filled in, and the other fields stay
                                // zeroed. The pattern filters match on that name alone.
                                GtkFileFilterInfo info{};
                                info.contains = GTK_FILE_FILTER_DISPLAY_NAME;
                                info.display_name = name;
                                shown.back().push_back(gtk_file_filter_filter(filter, &info) != FALSE);
                              }
                            }
                            g_slist_free(filters);
                            // The typed name has no dot, so the expected result "fresh.zvl" shows
                            // that the extension was added after GTK returned.
                            gtk_file_chooser_set_current_name(chooser, "fresh");
                          }},
                         Accept()});
    // The call blocks inside the dialog, and the driver's ticks run there. On accept it returns
    // true and writes the chosen file into `path`.
    EXPECT_TRUE(panel_.ShowSaveDialog(path));
    EXPECT_FALSE(driver.GaveUp());
  }
  EXPECT_EQ(path, Path("fresh.zvl"));
  EXPECT_EQ(title, "Save As");
  EXPECT_TRUE(asksBeforeReplacing);
  EXPECT_EQ(filterNames, (std::vector<std::string>{"zvlfile(*.zvl)", "All files(*.*)"}));
  // The first filter accepts ".zvl" in any letter case and rejects "d.txt" and "noext"; the second
  // accepts everything.
  EXPECT_EQ(shown, (std::vector<std::vector<bool>>{{true, true, true, false, false},
                                                   {true, true, true, true, true}}));

  // The next save proposes the name just returned; a cancel leaves it as it was.
  std::string proposed;
  {
    DialogDriver driver({{false, InOurFolder(), [&](GtkWindow* dialog) {
                            // The name proposed is the file part of the path left by the previous
                            // save.
                            gchar* name = gtk_file_chooser_get_current_name(GTK_FILE_CHOOSER(dialog));
                            proposed = name != nullptr ? name : "";
                            g_free(name);
                            Press(dialog, GTK_RESPONSE_CANCEL);
                          }}});
    // A cancel returns false and leaves `path` as it was.
    EXPECT_FALSE(panel_.ShowSaveDialog(path));
    EXPECT_FALSE(driver.GaveUp());
  }
  EXPECT_EQ(proposed, "fresh.zvl");
  EXPECT_EQ(path, Path("fresh.zvl"));
}

TEST_F(GtkDialogs, SaveAsksBeforeReplacingTheFileThatGetsTheExtension) {
  Touch("taken.zvl");
  Touch("taken");  // GTK alone would ask about this one, which is not the file written
  std::vector<std::string> questions;
  // "taken" itself exists too, so an overwrite question names whichever file the check actually
  // looked at.
  auto typeTaken = [](GtkWindow* dialog) {
    gtk_file_chooser_set_current_name(GTK_FILE_CHOOSER(dialog), "taken");
  };
  // Builds a message step for a given response: it records the question's text and then presses
  // that button.
  auto answer = [&questions](int response) {
    return [&questions, response](GtkWindow* box) {
      questions.push_back(MessageText(box));
      Press(box, response);
    };
  };
  std::string path = dir_ + "/";
  // The script types "taken" and accepts, cancels the question (which returns to the chooser),
  // accepts again and confirms. Both questions must come up for all five steps to run.
  DialogDriver driver({{false, InOurFolder(), typeTaken},
                       Accept(),
                       {true, nullptr, answer(GTK_RESPONSE_CANCEL)},  // back to the dialog
                       Accept(),
                       {true, nullptr, answer(GTK_RESPONSE_ACCEPT)}});
  EXPECT_TRUE(panel_.ShowSaveDialog(path));
  // Finished confirms that every step ran, including both questions.
  EXPECT_TRUE(driver.Finished());
  EXPECT_EQ(path, Path("taken.zvl"));
  ASSERT_EQ(questions.size(), 2u);
  // The question names the file with its extension, which is the file actually written, not the
  // "taken" that GTK alone would have asked about.
  EXPECT_NE(questions[0].find("“taken.zvl”"), std::string::npos) << questions[0];
}

TEST_F(GtkDialogs, OpenDialogProposesTheLastFileAndCancelKeepsIt) {
  Touch("map.ZVL");
  Touch("other.zvl");
  std::string title;
  // `path` holds an existing file, which the open dialog should have selected when it appears.
  std::string path = Path("map.ZVL");
  auto selected = [](GtkWindow* dialog) {
    gchar* file = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog));
    std::string result = file != nullptr ? file : "";
    g_free(file);
    return result;
  };
  {
    // The step waits until map.ZVL is selected, and only then switches to other.zvl. If the last
    // file were never proposed, the driver would give up.
    DialogDriver driver({{false, [&](GtkWindow* dialog) { return selected(dialog) == Path("map.ZVL"); },
                          [&](GtkWindow* dialog) {
                            title = gtk_window_get_title(dialog);
                            gtk_file_chooser_select_filename(GTK_FILE_CHOOSER(dialog),
                                                             Path("other.zvl").c_str());
                          }},
                         Accept()});
    EXPECT_TRUE(panel_.ShowOpenDialog(path));
    EXPECT_FALSE(driver.GaveUp());
  }
  EXPECT_EQ(title, "Open File");
  EXPECT_EQ(path, Path("other.zvl"));

  // This driver lives to the end of the test and answers the second dialog with a cancel.
  DialogDriver driver({{false, nullptr, [](GtkWindow* dialog) { Press(dialog, GTK_RESPONSE_CANCEL); }}});
  EXPECT_FALSE(panel_.ShowOpenDialog(path));
  EXPECT_EQ(path, Path("other.zvl"));
}

TEST_F(GtkDialogs, MessageBoxIsOwnedByThePanelAndShowsTheTextAsIs) {
  // The '%' and the tags would be changed if the text were used as a format string or as markup.
  const std::string text = "100% <b>not markup</b>";
  std::string title;
  std::string shown;
  std::string owner;
  // Starts as TRUE, so the check below passes only if FALSE is read back from the box.
  gboolean markup = TRUE;
  DialogDriver driver({{true, nullptr, [&](GtkWindow* box) {
                          title = gtk_window_get_title(box);
                          shown = MessageText(box);
                          g_object_get(box, "use-markup", &markup, nullptr);
                          GtkWindow* parent = gtk_window_get_transient_for(box);
                          owner = parent != nullptr ? gtk_window_get_title(parent) : "";
                          Press(box, GTK_RESPONSE_OK);
                        }}});
  // ShowMessage also writes "title: text" and a newline to stderr, and that output is checked as
  // well.
  testing::internal::CaptureStderr();
  panel_.ShowMessage(text, "エラー");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "エラー: " + text + "\n");
  EXPECT_TRUE(driver.Finished());
  EXPECT_EQ(title, "エラー");
  EXPECT_EQ(shown, text);
  EXPECT_FALSE(markup);
  // "Control" is the panel's title, so this shows the box is transient for the panel.
  EXPECT_EQ(owner, "Control");
}

}  // namespace
}  // namespace zorvel
