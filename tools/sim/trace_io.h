// Reading and writing traces, plain or gzip-compressed (a name ending in ".gz").
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "files/safe_file.h"
#include "tools/sim/sim_play.h"

namespace zorvel::sim {

// True for a name ending in ".gz".
bool IsGzipName(std::string_view path);

// Writes trace bytes into a stream, as they are or through a gzip stream (zlib's deflate).
class TraceWriter {
 public:
  // `file` stays the caller's; a null one is allowed when nothing is written.
  TraceWriter(std::FILE* file, bool gzip);
  ~TraceWriter();
  TraceWriter(const TraceWriter&) = delete;
  TraceWriter& operator=(const TraceWriter&) = delete;

  // False on a write error (errno tells why); nothing more is written after one.
  bool Write(const char* data, std::size_t size);
  // Ends a gzip stream with its trailer and flushes; false on a write error.
  bool Finish();

 private:
  struct Deflate;
  bool Pump(int flush);
  std::FILE* file_;
  std::unique_ptr<Deflate> deflate_;
  bool ok_ = true;
};

// A trace output written whole or not at all: a temporary file beside the target, buffered, and
// gzip-compressed when the name ends in ".gz"; Commit ends the stream and puts the file in place.
class TraceFile {
 public:
  bool Open(const std::string& path, std::string& error);
  TraceWriter& Writer() { return *writer_; }
  // False with the reason, "cannot write PATH: ...", and the target as it was.
  bool Commit(std::string& error);

 private:
  std::string path_;
  AtomicFile file_;
  std::optional<TraceWriter> writer_;
};

// Reads a trace line by line, a gzip one as well (told by its first bytes, not its name).
// A last line without its newline, a gzip stream cut short or corrupt, and a line that is not
// a JSON object are errors naming the file and line.
class TraceReader {
 public:
  TraceReader();
  ~TraceReader();
  TraceReader(const TraceReader&) = delete;
  TraceReader& operator=(const TraceReader&) = delete;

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
  void* file_ = nullptr;  // gzFile
  std::string path_;
  FileId id_;
  std::vector<char> buffer_;
  std::size_t begin_ = 0;
  std::size_t end_ = 0;
  bool eof_ = false;
  std::int64_t lineNumber_ = 0;
  std::string error_;
  bool cutOff_ = false;
  bool streamFailed_ = false;
};

// One whole game read from a trace: its lines, and its result from the end line.
struct TraceGame {
  std::int32_t Game = 0;
  std::vector<std::string> Lines;      // every line of the game without newlines, the end line last
  std::vector<nlohmann::json> Parsed;  // its piece lines and its end line, parsed
  std::vector<std::int64_t> ParsedAt;  // the line number of each of them
  GameResult Result;
};

// Reads games one at a time, checking that pieces count up from 1 and each game ends with its
// end line whose counts match the pieces; games must come in increasing order. Lines of other
// kinds (a window's record has start and change lines) are kept in Lines and otherwise skipped.
class TraceGameReader {
 public:
  bool Open(const std::string& path, std::string& error) { return reader_.Open(path, error); }
  // False at the end of the file (Error() empty) or on an error. A game cut off by the end of
  // the file is an error too; Truncated() then tells it apart from a wrong line.
  bool Next(TraceGame& game);
  const std::string& Error() const { return error_; }
  bool Truncated() const { return truncated_; }
  const std::string& Path() const { return reader_.Path(); }
  const FileId& Id() const { return reader_.Id(); }
  std::int64_t LineNumber() const { return reader_.LineNumber(); }

 private:
  bool Fail(const std::string& message);
  TraceReader reader_;
  std::string error_;
  bool truncated_ = false;
  std::int32_t lastGame_ = 0;
};

// The result of an end line, or false when `line` is not a well-formed end line.
bool ParseEndLine(const nlohmann::json& line, GameResult& result);

}  // namespace zorvel::sim
