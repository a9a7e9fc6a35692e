// Map files: the starting layout as plain text, one line per row, row 1 first.
//
//   Writing: rows 1..15, each the ten values of columns 1..10 in decimal, joined by single commas,
//            every line ended by "\n". Values are written in full, however long.
//   Reading: lenient. A line is read up to its line feed, at most 255 characters at a time; each
//            255-character piece of a longer line counts as a line of its own. Fields are the
//            stretches between runs of spaces and commas; the first ten are used, field j going to
//            column j. A field reads like a C decimal: white space skipped, optional sign, digits up
//            to the first non-digit, 0 when there is no digit, saturated to the 32-bit range; the
//            white space skipped is what a C decimal conversion skips (space, \t \n \v \f \r).
//            The line break is no separator, so after a trailing comma it is a last field that
//            reads 0, and a blank line is one empty field (column 1 reads 0).
//            Rows without a line keep their values.
//            A field that is more than white space but not wholly a number ("x", "5x", "-") is
//            read as above all the same and counted, so the user can be told. A file with a NUL
//            byte is no text at all and is refused.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

#include "field/edit_map.h"
#include "field/playfield.h"
#include "files/safe_file.h"

namespace zorvel {

inline constexpr std::int32_t kMapLinePiece = 255;     // characters read at a time
inline constexpr std::int32_t kMapLineFields = 10;     // fields used per line
inline constexpr std::int32_t kBoardFileRows = kRows;  // rows a board file may hold

// Reads one field's text the way the map reader does.
std::int32_t ParseMapField(std::string_view field);

// Receives one value read from the text; column 1..10, row 1..rowCount.
using MapCellFn = void (*)(void* context, std::int32_t column, std::int32_t row, std::int32_t value);

// Applies map text to rows 1..rowCount: `set(context, column, row, value)` for each field read.
// Gives the number of fields read that were not wholly numbers.
std::int32_t ReadMapText(std::string_view text, std::int32_t rowCount, MapCellFn set, void* context);

// The same with any callable `set(column, row, value)`.
template <typename SetCell>
requires std::is_invocable_v<SetCell&, std::int32_t, std::int32_t, std::int32_t> std::int32_t ReadMapText(
    std::string_view text, std::int32_t rowCount, SetCell&& set) {
  return ReadMapText(
      text, rowCount,
      [](void* context, std::int32_t column, std::int32_t row, std::int32_t value) {
        (*static_cast<std::remove_reference_t<SetCell>*>(context))(column, row, value);
      },
      const_cast<void*>(static_cast<const void*>(&set)));
}

// What reading a file found besides its values.
struct MapFileNotes {
  std::int32_t NotNumbers = 0;  // fields read that were not wholly numbers
};

// Reads a map file into the EditMap. False, with the reason in `error` and the map unchanged,
// when the file cannot be opened or read, is not a regular file (a named pipe never blocks) or is
// no text (a NUL byte). `id` and `notes` (each may be null) receive the file's identity and what
// the reading found.
bool ReadMapFile(const std::string& path, EditMap& map, std::string& error, FileId* id = nullptr,
                 MapFileNotes* notes = nullptr);

// Reads a board of up to 20 lines (line k is row k) into an otherwise empty Playfield.
bool ReadBoardFile(const std::string& path, Playfield& field, std::string& error, FileId* id = nullptr);

// What the user is told about a file read with fields that were not numbers ("" when there were
// none): the file's name and how many.
std::string NotNumbersNote(const std::string& path, const MapFileNotes& notes);

// The 15 lines of the EditMap, "\n" after each.
std::string WriteMapText(const EditMap& map);

// Saves the EditMap to `path` whole or not at all, keeping the file the user had (its mode and
// owner, its links, a read-only file refused): see SaveFileKeepingIdentity. False with the
// system's reason in `error`; the old file is then untouched.
bool WriteMapFile(const std::string& path, const EditMap& map, std::string& error);

}  // namespace zorvel
