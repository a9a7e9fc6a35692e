// Draws the game's pictures: zorvel-make-images <folder> [--preview <file>] writes the four images;
// zorvel-make-images --icons <folder> writes the icons as <folder>/<N>x<N>/apps/zorvel.png.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "tools/images/art.h"

namespace {

bool MakeFolder(const std::filesystem::path& folder) {
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec) std::fprintf(stderr, "%s: %s\n", folder.c_str(), ec.message().c_str());
  return !ec;
}

bool Write(const std::filesystem::path& file, const zorvel::images::Picture& picture) {
  std::string error;
  if (zorvel::images::WritePng(file.string(), picture, error)) return true;
  std::fprintf(stderr, "%s\n", error.c_str());
  return false;
}

int WriteIcons(const std::filesystem::path& folder) {
  for (const int size : zorvel::images::kIconSizes) {
    const std::string name = std::to_string(size) + "x" + std::to_string(size);
    const std::filesystem::path apps = folder / name / "apps";
    if (!MakeFolder(apps) || !Write(apps / "zorvel.png", zorvel::images::MakeIcon(size))) return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "--icons") == 0) return WriteIcons(argv[2]);
  if (argc != 2 && !(argc == 4 && std::strcmp(argv[2], "--preview") == 0)) {
    std::fprintf(stderr,
                 "usage: %s <output folder> [--preview <file.png>]\n       %s --icons <output folder>\n",
                 argv[0], argv[0]);
    return 2;
  }
  const std::filesystem::path folder = argv[1];
  if (!MakeFolder(folder)) return 1;
  for (const zorvel::images::NamedPicture& named : zorvel::images::kPictures) {
    if (!Write(folder / named.FileName, named.Make())) return 1;
  }
  if (argc == 4) {
    const auto preview =
        zorvel::images::MakePlayPreview(zorvel::images::MakeBlockSheet(), zorvel::images::MakePlayWall());
    if (!Write(argv[3], preview)) return 1;
  }
  return 0;
}
