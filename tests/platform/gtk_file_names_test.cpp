#include "platform/gtk_file_names.h"

#include <gtest/gtest.h>

namespace zorvel {
namespace {

struct ExtensionCase {
  const char* Typed;
  const char* Saved;
};

TEST(GtkFileNames, DefaultExtensionOnlyForNamesWithoutDot) {
  const ExtensionCase cases[] = {
      {"name", "name.zvl"},
      {"/home/u/maps/name", "/home/u/maps/name.zvl"},
      {"name.zvl", "name.zvl"},
      {"name.ZVL", "name.ZVL"},            // any letter case is already the extension
      {"name.txt", "name.txt"},            // another extension is the user's choice
      {"dir.v2/name", "dir.v2/name.zvl"},  // a dot in a folder is no extension
      {"/a.b/c.d/name", "/a.b/c.d/name.zvl"},
      {"name.", "name."},  // a trailing dot keeps the name as typed
      {".hidden", ".hidden"},
      {"", ""},  // no name at all
      {"/home/u/maps/", "/home/u/maps/"},
  };
  for (const ExtensionCase& c : cases) {
    EXPECT_EQ(WithDefaultExtension(c.Typed), c.Saved) << "typed: " << c.Typed;
  }
}

TEST(GtkFileNames, SplitsAtTheLastSlash) {
  struct SplitCase {
    const char* Path;
    const char* Folder;
    const char* Name;
  };
  const SplitCase cases[] = {
      {"/home/u/map.zvl", "/home/u", "map.zvl"}, {"/map.zvl", "/", "map.zvl"}, {"map.zvl", "", "map.zvl"},
      {"maps/v1.2/map", "maps/v1.2", "map"},     {"/home/u/", "/home/u", ""},  {"", "", ""},
  };
  for (const SplitCase& c : cases) {
    const FolderAndName parts = SplitFolderAndName(c.Path);
    EXPECT_EQ(parts.Folder, c.Folder) << "path: " << c.Path;
    EXPECT_EQ(parts.Name, c.Name) << "path: " << c.Path;
  }
}

}  // namespace
}  // namespace zorvel
