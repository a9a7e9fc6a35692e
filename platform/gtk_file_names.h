// Name handling for the map-file dialogs, free of GTK so it can be checked on its own.
#pragma once

#include <string>
#include <string_view>

namespace zorvel {

inline constexpr std::string_view kMapFileExtension = "zvl";

struct FolderAndName {
  std::string Folder;  // empty for a bare name; "/" for a name in the root folder
  std::string Name;    // the last path component; empty when the path ends in '/'
};

// Splits a path at its last '/'.
inline FolderAndName SplitFolderAndName(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string_view::npos) return {std::string(), std::string(path)};
  const std::size_t folderLength = slash == 0 ? 1 : slash;
  return {std::string(path.substr(0, folderLength)), std::string(path.substr(slash + 1))};
}

// True when the last path component contains a dot, in any place: "name." counts, so a trailing
// dot keeps a name as typed, and so do hidden names like ".zvlrc".
inline bool NameHasExtension(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  return name.find('.') != std::string_view::npos;
}

// The name the save dialog hands on: `extension` added when the last component has no dot. A path
// without a name (empty, or ending in '/') is left alone; it names no file.
inline std::string WithDefaultExtension(std::string_view path,
                                        std::string_view extension = kMapFileExtension) {
  std::string result(path);
  if (path.empty() || path.back() == '/' || NameHasExtension(path)) return result;
  result += '.';
  result += extension;
  return result;
}

}  // namespace zorvel
