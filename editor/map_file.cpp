#include "editor/map_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace zorvel {
namespace {

constexpr bool IsSeparator(char c) {
  return c == ' ' || c == ',';
}
constexpr bool IsFieldSpace(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}
constexpr bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// One line (or one 255-character piece of a longer line) into row `row`.
void ReadMapLine(std::string_view line, std::int32_t row, MapCellFn set, void* context) {
  // The line break ends the line; it is not a field of its own.
  if (!line.empty() && line.back() == '\n') line.remove_suffix(1);
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);

  std::int32_t column = 0;
  std::size_t at = 0;
  while (column < kMapLineFields) {
    while (at < line.size() && IsSeparator(line[at])) ++at;
    if (at == line.size()) break;
    const std::size_t start = at;
    while (at < line.size() && !IsSeparator(line[at])) ++at;
    ++column;
    set(context, column, row, ParseMapField(line.substr(start, at - start)));
  }
}

std::string SystemError(const std::string& what, const std::string& path, int code) {
  return what + " " + path + ": " + std::strerror(code);
}

// Reads at most `limit` bytes: all that the reader can use of `rowCount` lines.
bool ReadFileHead(const std::string& path, std::size_t limit, std::string& text, std::string& error) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) {
    error = SystemError("cannot open", path, errno);
    return false;
  }
  text.resize(limit);
  const std::size_t got = std::fread(text.data(), 1, limit, file);
  const bool failed = std::ferror(file) != 0;
  const int code = errno;
  std::fclose(file);
  if (failed) {
    error = SystemError("cannot read", path, code);
    return false;
  }
  text.resize(got);
  return true;
}

void AppendValue(std::string& out, std::int32_t value) {
  char digits[16];
  const int length = std::snprintf(digits, sizeof digits, "%d", static_cast<int>(value));
  out.append(digits, static_cast<std::size_t>(length));
}

bool WriteAll(int fd, std::string_view data) {
  while (!data.empty()) {
    const ssize_t written = ::write(fd, data.data(), data.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

}  // namespace

std::int32_t ParseMapField(std::string_view field) {
  std::size_t at = 0;
  while (at < field.size() && IsFieldSpace(field[at])) ++at;
  bool negative = false;
  if (at < field.size() && (field[at] == '+' || field[at] == '-')) {
    negative = field[at] == '-';
    ++at;
  }
  // Accumulate toward the sign so that INT32_MIN itself is reachable, and stop at the bound.
  const std::int64_t limit = negative ? -static_cast<std::int64_t>(INT32_MIN) : INT32_MAX;
  std::int64_t magnitude = 0;
  for (; at < field.size() && IsDigit(field[at]); ++at) {
    magnitude = magnitude * 10 + (field[at] - '0');
    if (magnitude >= limit) {
      magnitude = limit;
      break;
    }
  }
  return static_cast<std::int32_t>(negative ? -magnitude : magnitude);
}

void ReadMapText(std::string_view text, std::int32_t rowCount, MapCellFn set, void* context) {
  std::int32_t row = 0;
  while (!text.empty() && row < rowCount) {
    // A piece ends after its line feed or after 255 characters, whichever comes first.
    const std::size_t feed = text.find('\n');
    std::size_t length = feed == std::string_view::npos ? text.size() : feed + 1;
    if (length > static_cast<std::size_t>(kMapLinePiece)) length = kMapLinePiece;
    ++row;
    ReadMapLine(text.substr(0, length), row, set, context);
    text.remove_prefix(length);
  }
}

bool ReadMapFile(const std::string& path, EditMap& map, std::string& error) {
  std::string text;
  if (!ReadFileHead(path, static_cast<std::size_t>(kEditMapRows) * kMapLinePiece, text, error)) return false;
  ReadMapText(text, kEditMapRows, [&map](std::int32_t column, std::int32_t row, std::int32_t value) {
    map.Cells[column][row] = value;
  });
  return true;
}

bool ReadBoardFile(const std::string& path, Playfield& field, std::string& error) {
  std::string text;
  if (!ReadFileHead(path, static_cast<std::size_t>(kBoardFileRows) * kMapLinePiece, text, error)) {
    return false;
  }
  field = Playfield{};
  ReadMapText(text, kBoardFileRows, [&field](std::int32_t column, std::int32_t row, std::int32_t value) {
    field.Cells[column][row] = value;
  });
  return true;
}

std::string WriteMapText(const EditMap& map) {
  std::string out;
  out.reserve(static_cast<std::size_t>(kEditMapRows) * 20);
  for (std::int32_t row = 1; row <= kEditMapRows; ++row) {
    for (std::int32_t column = 1; column <= kColumns; ++column) {
      if (column > 1) out.push_back(',');
      AppendValue(out, map.Cells[column][row]);
    }
    out.push_back('\n');
  }
  return out;
}

bool WriteMapFile(const std::string& path, const EditMap& map, std::string& error) {
  // Write beside the file that is really meant, so the rename stays within one file system and
  // replaces the file a link points to rather than the link.
  std::string target = path;
  if (char* resolved = ::realpath(path.c_str(), nullptr)) {
    target = resolved;
    std::free(resolved);
  }
  struct stat old {};
  const bool replacing = ::stat(target.c_str(), &old) == 0;

  std::string temp;
  int fd = -1;
  for (int attempt = 0; fd < 0; ++attempt) {
    temp = target + ".tmp" + std::to_string(::getpid()) + "-" + std::to_string(attempt);
    fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && (errno != EEXIST || attempt >= 100)) {
      error = SystemError("cannot create", path, errno);
      return false;
    }
  }

  const std::string text = WriteMapText(map);
  bool ok = WriteAll(fd, text);
  if (ok && replacing) ok = ::fchmod(fd, old.st_mode & 07777) == 0;
  if (ok) ok = ::fsync(fd) == 0;
  int code = errno;
  if (::close(fd) != 0 && ok) {
    ok = false;
    code = errno;
  }
  if (ok && ::rename(temp.c_str(), target.c_str()) != 0) {
    ok = false;
    code = errno;
  }
  if (!ok) {
    ::unlink(temp.c_str());
    error = SystemError("cannot save", path, code);
    return false;
  }
  return true;
}

}  // namespace zorvel
