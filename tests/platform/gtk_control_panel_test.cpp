// Needs an X display (Xvfb will do); skipped without one.
#include "platform/gtk_control_panel.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace zorvel {
namespace {

bool HaveDisplay() {
  const char* display = std::getenv("DISPLAY");
  if (display == nullptr || *display == '\0') return false;
  // Without a session bus GTK's settings backend floods stderr with warnings.
  setenv("GSETTINGS_BACKEND", "memory", 0);
  return InitialiseGtk();
}

TEST(GtkControlPanel, ShowsNineButtonsAtTheirPlaces) {
  if (!HaveDisplay()) GTEST_SKIP() << "no X display";
  GtkControlPanel panel;
  ASSERT_TRUE(panel.Create([](int) {}));
  panel.Show();

  EXPECT_EQ(panel.Title(), "Control");
  EXPECT_FALSE(panel.AcceptsFocus());
  // Written out here rather than read from the panel's own table, so that a changed label or
  // rectangle there shows.
  const GtkButtonLayout want[] = {
      {"Start, Reset", 0, 0, 120, 30, false},   {"speedUp", 0, 40, 80, 30, false},
      {"speedDown", 100, 40, 80, 30, false},    {"Hard", 0, 80, 90, 30, false},
      {"Easy", 100, 80, 80, 30, false},         {"Change AI Depth", 0, 120, 160, 30, false},
      {"Load Editmap", 0, 160, 160, 30, false}, {"Edit", 0, 200, 80, 30, false},
      {"Save Editmap", 0, 240, 160, 30, false},
  };
  const std::vector<GtkButtonLayout> buttons = panel.ButtonLayouts();
  ASSERT_EQ(buttons.size(), std::size(want));
  for (std::size_t i = 0; i < buttons.size(); ++i) {
    const GtkButtonLayout& got = buttons[i];
    EXPECT_EQ(got.Label, want[i].Label);
    EXPECT_EQ(got.X, want[i].X) << want[i].Label;
    EXPECT_EQ(got.Y, want[i].Y) << want[i].Label;
    EXPECT_EQ(got.Width, want[i].Width) << want[i].Label;
    EXPECT_EQ(got.Height, want[i].Height) << want[i].Label;
    EXPECT_FALSE(got.CanFocus) << want[i].Label;
  }
}

TEST(GtkControlPanel, CarriesTheIconItIsGiven) {
  if (!HaveDisplay()) GTEST_SKIP() << "no X display";
  WindowIcon icon;
  icon.Size = 16;
  icon.Rgba.assign(16 * 16 * 4, 0x80);
  GtkControlPanel withIcon(1, icon);
  ASSERT_TRUE(withIcon.Create([](int) {}));
  EXPECT_EQ(withIcon.IconSize(), 16);
  // A picture whose bytes do not make its size is left out rather than read past its end.
  icon.Rgba.pop_back();
  GtkControlPanel badIcon(1, icon);
  ASSERT_TRUE(badIcon.Create([](int) {}));
  EXPECT_EQ(badIcon.IconSize(), 0);
}

TEST(GtkControlPanel, ClicksDeliverCommandIdsAndClosingEndsThePump) {
  if (!HaveDisplay()) GTEST_SKIP() << "no X display";
  GtkControlPanel panel;
  std::vector<int> commands;
  ASSERT_TRUE(panel.Create([&commands](int id) { commands.push_back(id); }));
  panel.Show();
  EXPECT_EQ(panel.PumpMessages(), 0);

  for (int i = 8; i >= 0; --i) panel.ClickButton(i);
  EXPECT_EQ(commands, (std::vector<int>{8, 7, 6, 5, 4, 3, 2, 1, 0}));

  panel.RequestClose();
  EXPECT_NE(panel.PumpMessages(), 0);
  EXPECT_NE(panel.PumpMessages(), 0) << "a closed panel stays closed";
  panel.MarkForRepaint();  // harmless once the window is gone
  panel.ClickButton(0);
  EXPECT_EQ(commands.size(), 9u);
}

}  // namespace
}  // namespace zorvel
