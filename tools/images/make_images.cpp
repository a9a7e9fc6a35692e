// Writes the game's four pictures into a folder: zorvel-make-images <folder> [--preview <file>]
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "tools/images/art.h"

int main(int argc, char** argv) {
  if (argc != 2 && !(argc == 4 && std::strcmp(argv[2], "--preview") == 0)) {
    std::fprintf(stderr, "usage: %s <output folder> [--preview <file.png>]\n", argv[0]);
    return 2;
  }
  const std::filesystem::path folder = argv[1];
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec) {
    std::fprintf(stderr, "%s: %s\n", folder.c_str(), ec.message().c_str());
    return 1;
  }
  std::string error;
  for (const zorvel::images::NamedPicture& named : zorvel::images::kPictures) {
    if (!zorvel::images::WritePng((folder / named.FileName).string(), named.Make(), error)) {
      std::fprintf(stderr, "%s\n", error.c_str());
      return 1;
    }
  }
  if (argc == 4) {
    const auto preview =
        zorvel::images::MakePlayPreview(zorvel::images::MakeBlockSheet(), zorvel::images::MakePlayWall());
    if (!zorvel::images::WritePng(argv[3], preview, error)) {
      std::fprintf(stderr, "%s\n", error.c_str());
      return 1;
    }
  }
  return 0;
}
