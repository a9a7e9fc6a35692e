// Record files: written whole or not at all, plain or gzip-compressed (a name ending in ".gz");
// read line by line, a gzip one as well (told by its first bytes), and game by game. Compression
// needs zlib; where the build has none (the page), a compressed file is refused with a message.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "files/safe_file.h"
#include "record/record_lines.h"

namespace zorvel {

// True for a name ending in ".gz".
bool IsGzipName(std::string_view path);

// Writes record bytes into a stream, as they are or through a gzip stream.
class RecordWriter {
 public:
  // `file` stays the caller's; a null one is allowed when nothing is written.
  RecordWriter(std::FILE* file, bool gzip);
  ~RecordWriter();
  RecordWriter(const RecordWriter&) = delete;
  RecordWriter& operator=(const RecordWriter&) = delete;

  // False on a write error (errno tells why); nothing more is written after one.
  bool Write(const char* data, std::size_t size);
  bool Write(std::string_view text) { return Write(text.data(), text.size()); }
  // Ends a gzip stream with its trailer and flushes; false on a write error.
  bool Finish();

 private:
  struct Deflate;
  bool Pump(int flush);
  std::FILE* file_;
  std::unique_ptr<Deflate> deflate_;
  bool ok_ = true;
};

// A record output written whole or not at all: a temporary file beside the target, buffered, and
// gzip-compressed when the name ends in ".gz"; Commit ends the stream and puts the file in place.
class RecordFile {
 public:
  bool Open(const std::string& path, std::string& error);
  RecordWriter& Writer() { return *writer_; }
  // False with the reason, "cannot write PATH: ...", and the target as it was.
  bool Commit(std::string& error);

 private:
  std::string path_;
  AtomicFile file_;
  std::optional<RecordWriter> writer_;
};

// Reads a record line by line. A last line without its newline and a gzip stream cut short or
// corrupt are errors naming the file and line; a corrupt stream gives no line at all.
class RecordReader {
 public:
  RecordReader();
  ~RecordReader();
  RecordReader(const RecordReader&) = delete;
  RecordReader& operator=(const RecordReader&) = delete;

  bool Open(const std::string& path, std::string& error);
  // The next line without its newline; false at the end (Error() empty) or on an error.
  bool Next(std::string_view& line);
  const std::string& Error() const { return error_; }
  const std::string& Path() const { return path_; }
  const FileId& Id() const { return id_; }
  std::int64_t LineNumber() const { return lineNumber_; }
  // "FILE:LINE: " for messages about the line last read.
  std::string Where() const;
  // The error is a file cut short: a last line without its newline or a cut compressed stream.
  bool CutOff() const { return cutOff_; }

 private:
  bool Fill();
  void CheckStream();
  [[maybe_unused]] void* gz_ = nullptr;  // gzFile, where the build has zlib
  int fd_ = -1;                          // without zlib
  std::string path_;
  FileId id_;
  std::vector<char> buffer_;
  std::size_t begin_ = 0;
  std::size_t end_ = 0;
  bool eof_ = false;
  std::int64_t lineNumber_ = 0;
  std::string error_;
  bool cutOff_ = false;
  [[maybe_unused]] bool streamFailed_ = false;
};

// One game of a record, its lines parsed.
struct RecordGame {
  std::int32_t Game = 0;
  std::optional<StartRecord> Start;
  std::vector<ChangeRecord> Changes;
  std::vector<PieceRecord> Pieces;  // [0] is piece 1
  std::vector<std::int64_t> PieceLineNumbers;
  bool HasEnd = false;
  GameResult Result;               // from the end line; without one, what the pieces tell
  std::vector<std::string> Lines;  // every line of the game as read, without newlines, when kept

  // Pieces[k] is piece PiecesBefore() + k + 1: a game continued from another's position counts on.
  std::int32_t PiecesBefore() const { return Start.has_value() ? PiecesAtStart(*Start) : 0; }
  std::int32_t LastPiece() const { return PiecesBefore() + static_cast<std::int32_t>(Pieces.size()); }
};

// Reads a record game by game. Strict (the simulator's traces): games in increasing order, each
// complete with its end line whose counts match the pieces. Lenient (the program's records, which
// runs append to and a crash may cut, and which a replay checks piece by piece): a start line
// begins a new game, game numbers may repeat, a game without an end line ends where the next one
// starts or the file ends, and the end line's counts are taken as they are.
// Pieces count up from 1 in both, or on from a continued game's position. Lines of kinds not known here are
// skipped.
class RecordGameReader {
 public:
  enum class Mode { Strict, Lenient };
  explicit RecordGameReader(Mode mode = Mode::Strict, bool keepLines = false)
      : mode_(mode), keepLines_(keepLines) {}
  bool Open(const std::string& path, std::string& error) { return reader_.Open(path, error); }
  // False at the end of the file (Error() empty) or on an error. In strict mode a game cut off by
  // the end of the file is an error too; Truncated() then tells it apart from a wrong line.
  bool Next(RecordGame& game);
  const std::string& Error() const { return error_; }
  bool Truncated() const { return truncated_; }
  // The trace's run line, once the first game has been read; none in the program's records and in
  // traces older than run lines.
  const std::optional<RunRecord>& Run() const { return run_; }
  const std::string& Path() const { return reader_.Path(); }
  const FileId& Id() const { return reader_.Id(); }
  std::int64_t LineNumber() const { return reader_.LineNumber(); }
  std::string Where() const { return reader_.Where(); }

 private:
  bool Fail(const std::string& message);
  bool Finish(RecordGame& game);
  void Take(RecordGame& game, std::string_view text);
  Mode mode_;
  bool keepLines_;
  RecordReader reader_;
  std::optional<RunRecord> run_;
  std::string error_;
  bool truncated_ = false;
  std::int32_t lastGame_ = 0;
  // A line read ahead: the first line of the next game in lenient mode.
  bool pending_ = false;
  std::string pendingText_;
  RecordLine line_{};
};

// Reads game `game` of the record at `path` (0: the first game in it), leniently. False with a
// one-line `error` when the file cannot be read, is not a record, or holds no such game.
bool ReadRecordGame(const std::string& path, std::int32_t game, RecordGame& recorded, FileId& id,
                    std::optional<RunRecord>& run, std::string& error);

}  // namespace zorvel
