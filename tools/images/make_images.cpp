// Draws the game's pictures: zorvel-make-images FOLDER [--preview FILE] writes the four images;
// zorvel-make-images --icons FOLDER writes the icons as FOLDER/<N>x<N>/apps/zorvel.png;
// zorvel-make-images --page-icons FOLDER writes the web page's icons as FOLDER/zorvel-<N>.png.
#include <CLI/CLI.hpp>
#include <cstdio>
#include <filesystem>
#include <string>

#include "art/art.h"
#include "base/exit_status.h"
#include "tools/images/png_file.h"

namespace {

// An existing folder is not an error for create_directories. Any real failure is printed with the
// folder's name, and false comes back.
bool MakeFolder(const std::filesystem::path& folder) {
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec) std::fprintf(stderr, "%s: %s\n", folder.c_str(), ec.message().c_str());
  return !ec;
}

// WritePng's message already names the file, so it is printed alone.
bool Write(const std::filesystem::path& file, const zorvel::art::Picture& picture) {
  std::string error;
  if (zorvel::images::WritePng(file.string(), picture, error)) return true;
  std::fprintf(stderr, "%s\n", error.c_str());
  return false;
}

// For each size, makes <N>x<N>/apps and writes zorvel.png there. The first failure ends with
// status 1, leaving the earlier sizes written.
int WriteIcons(const std::filesystem::path& folder) {
  for (const int size : zorvel::art::kIconSizes) {
    const std::string name = std::to_string(size) + "x" + std::to_string(size);
    const std::filesystem::path apps = folder / name / "apps";
    if (!MakeFolder(apps) || !Write(apps / "zorvel.png", zorvel::art::MakeIcon(size))) return 1;
  }
  return 0;
}

// All sizes share one flat folder, so it is made once before the loop.
int WritePageIcons(const std::filesystem::path& folder) {
  if (!MakeFolder(folder)) return 1;
  for (const int size : zorvel::art::kPageIconSizes) {
    const std::string name = "zorvel-" + std::to_string(size) + ".png";
    if (!Write(folder / name, zorvel::art::MakeIcon(size))) return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"Draws zorvel's images (the four pictures of png/, or the icons)", "zorvel-make-images"};
  std::string folder;
  std::string preview;
  bool icons = false;
  app.add_option("folder", folder, "Where the images go (made if missing)")->required()->type_name("FOLDER");
  app.add_option("--preview", preview, "Also write a picture of a game in progress to this file")
      ->type_name("FILE");
  app.add_flag("--icons", icons, "Write the icons as FOLDER/<N>x<N>/apps/zorvel.png instead");
  bool pageIcons = false;
  app.add_flag("--page-icons", pageIcons, "Write the web page's icons as FOLDER/zorvel-<N>.png instead")
      ->excludes("--icons");
  try {
    app.parse(argc, argv);
    // An empty argument such as "" would otherwise write into the working folder.
    if (folder.empty()) throw CLI::ValidationError("folder", "an empty name");
    // The preview belongs only to the picture run, not to either icon run.
    if ((icons || pageIcons) && !preview.empty()) throw CLI::ValidationError("--preview", "not with icons");
  } catch (const CLI::ParseError& e) {
    // Only help gives exit code 0, and app.exit prints it. Every other parse error is one line and
    // kExitBadUsage.
    if (e.get_exit_code() == 0) return app.exit(e);  // --help
    std::fprintf(stderr, "zorvel-make-images: %s\n", e.what());
    return zorvel::kExitBadUsage;
  }
  if (icons) return WriteIcons(folder);
  if (pageIcons) return WritePageIcons(folder);
  if (!MakeFolder(folder)) return 1;
  // Stops at the first picture that fails, with status 1.
  for (const zorvel::art::NamedPicture& named : zorvel::art::kPictures) {
    if (!Write(std::filesystem::path(folder) / named.FileName, named.Make())) return 1;
  }
  if (!preview.empty()) {
    // The preview is drawn from the block sheet and the play wall, both made afresh here.
    const auto picture =
        zorvel::art::MakePlayPreview(zorvel::art::MakeBlockSheet(), zorvel::art::MakePlayWall());
    if (!Write(preview, picture)) return 1;
  }
  return 0;
}
