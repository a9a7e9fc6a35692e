#include "editor/map_file.h"

#include <climits>
#include <cstdio>

#include "base/translation.h"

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

// White space, a sign and digits, then white space only (the line break); or white space alone,
// as the last field of a line ending in a separator and a blank line are.
bool IsNumberOrBlank(std::string_view field) {
  std::size_t at = 0;
  while (at < field.size() && IsFieldSpace(field[at])) ++at;
  if (at == field.size()) return true;
  if (field[at] == '+' || field[at] == '-') ++at;
  const std::size_t digits = at;
  while (at < field.size() && IsDigit(field[at])) ++at;
  if (at == digits) return false;
  while (at < field.size() && IsFieldSpace(field[at])) ++at;
  return at == field.size();
}

// One line (or one 255-character piece of a longer line) into row `row`; gives the number of
// fields that were not numbers.
// The line break is no separator: after a last separator it is a field of its own, which reads 0,
// and so is a blank line.
std::int32_t ReadMapLine(std::string_view line, std::int32_t row, MapCellFn set, void* context) {
  std::int32_t column = 0;
  std::int32_t notNumbers = 0;
  std::size_t at = 0;
  while (column < kMapLineFields) {
    while (at < line.size() && IsSeparator(line[at])) ++at;
    if (at == line.size()) break;
    const std::size_t start = at;
    while (at < line.size() && !IsSeparator(line[at])) ++at;
    ++column;
    const std::string_view field = line.substr(start, at - start);
    if (!IsNumberOrBlank(field)) ++notNumbers;
    set(context, column, row, ParseMapField(field));
  }
  return notNumbers;
}

// The text of a map or board file, refused when it holds a NUL byte: no text file does.
bool ReadMapFileText(const std::string& path, std::int32_t rows, std::string& text, FileId* id,
                     std::string& error) {
  if (!ReadInputFile(path, static_cast<std::size_t>(rows) * kMapLinePiece, text, id, error)) return false;
  if (text.find('\0') != std::string::npos) {
    error = Formatted(Tr("%s: not a text file (it holds NUL bytes)"), path.c_str());
    return false;
  }
  return true;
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

std::int32_t ReadMapText(std::string_view text, std::int32_t rowCount, MapCellFn set, void* context) {
  std::int32_t notNumbers = 0;
  std::int32_t row = 0;
  while (!text.empty() && row < rowCount) {
    // A piece ends after its line feed or after 255 characters, whichever comes first.
    const std::size_t feed = text.find('\n');
    std::size_t length = feed == std::string_view::npos ? text.size() : feed + 1;
    if (length > static_cast<std::size_t>(kMapLinePiece)) length = kMapLinePiece;
    ++row;
    notNumbers += ReadMapLine(text.substr(0, length), row, set, context);
    text.remove_prefix(length);
  }
  return notNumbers;
}

bool ReadMapFile(const std::string& path, EditMap& map, std::string& error, FileId* id, MapFileNotes* notes) {
  std::string text;
  if (!ReadMapFileText(path, kEditMapRows, text, id, error)) return false;
  const std::int32_t notNumbers = ReadMapText(
      text, kEditMapRows,
      [&map](std::int32_t column, std::int32_t row, std::int32_t value) { map.Cells[column][row] = value; });
  if (notes != nullptr) notes->NotNumbers = notNumbers;
  return true;
}

bool ReadBoardFile(const std::string& path, Playfield& field, std::string& error, FileId* id) {
  std::string text;
  if (!ReadMapFileText(path, kBoardFileRows, text, id, error)) return false;
  field = Playfield{};
  ReadMapText(text, kBoardFileRows, [&field](std::int32_t column, std::int32_t row, std::int32_t value) {
    field.Cells[column][row] = value;
  });
  return true;
}

std::string NotNumbersNote(const std::string& path, const MapFileNotes& notes) {
  if (notes.NotNumbers == 0) return std::string();
  return Formatted(
      TrN("%s: %d field is not a number; read as 0, or as the number it begins with",
          "%s: %d fields are not numbers; read as 0, or as the number they begin with", notes.NotNumbers),
      path.c_str(), notes.NotNumbers);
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
