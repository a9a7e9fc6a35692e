#include "editor/map_file.h"

#include <climits>
#include <cstdio>

namespace zorvel {
namespace {

constexpr bool IsSeparator(char c) {
  return c == ' ' || c == ',';
}
// What a C decimal conversion skips before the number.
constexpr bool IsFieldSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}
constexpr bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// One line (or one 255-character piece of a longer line) into row `row`.
// The line break is no separator: after a last separator it is a field of its own, which reads 0,
// and so is a blank line.
void ReadMapLine(std::string_view line, std::int32_t row, MapCellFn set, void* context) {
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

void AppendValue(std::string& out, std::int32_t value) {
  char digits[16];
  const int length = std::snprintf(digits, sizeof digits, "%d", static_cast<int>(value));
  out.append(digits, static_cast<std::size_t>(length));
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

bool ReadMapFile(const std::string& path, EditMap& map, std::string& error, FileId* id) {
  std::string text;
  if (!ReadInputFile(path, static_cast<std::size_t>(kEditMapRows) * kMapLinePiece, text, id, error)) {
    return false;
  }
  ReadMapText(text, kEditMapRows, [&map](std::int32_t column, std::int32_t row, std::int32_t value) {
    map.Cells[column][row] = value;
  });
  return true;
}

bool ReadBoardFile(const std::string& path, Playfield& field, std::string& error, FileId* id) {
  std::string text;
  if (!ReadInputFile(path, static_cast<std::size_t>(kBoardFileRows) * kMapLinePiece, text, id, error)) {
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
  return SaveFileKeepingIdentity(path, WriteMapText(map), error);
}

}  // namespace zorvel
