/*
 * Writes record files, plain or gzip, and reads them back by line and by game. RecordWriter sends
 * bytes either straight to the stream or through deflate via Pump. RecordFile pairs it with an
 * AtomicFile, so Commit either places the whole file or leaves the target as it was. RecordReader
 * fills a growing buffer through zlib's gz reader, or through read() where there is no zlib. It
 * checks a whole gzip stream before it gives out any line. RecordGameReader parses those lines and
 * groups them into games, strictly or leniently, and ReadRecordGame uses it to pick out one game.
 */
#include "record/record_io.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>

#include "files/safe_file.h"

#if ZORVEL_HAVE_ZLIB
#include <zlib.h>
#endif

namespace zorvel {
namespace {

// 1 << 18 is 262144 bytes. It is the deflate output buffer, the reader's starting buffer, and
// zlib's read buffer size.
constexpr std::size_t kChunk = 1 << 18;

}  // namespace

bool IsGzipName(std::string_view path) {
  // The comparison is case-sensitive: "a.GZ" is false, while a name that is just ".gz" is true.
  return path.size() >= 3 && path.substr(path.size() - 3) == ".gz";
}

#if ZORVEL_HAVE_ZLIB
// Finished stops a second Finish from writing a second gzip trailer.
struct RecordWriter::Deflate {
  z_stream Stream{};
  std::vector<char> Out = std::vector<char>(kChunk);
  bool Finished = false;
};
#else
// Without zlib this is an empty type, so unique_ptr<Deflate> still has a complete type for the
// destructor.
struct RecordWriter::Deflate {};
#endif

RecordWriter::RecordWriter(std::FILE* file, bool gzip) : file_(file) {
  // A plain writer keeps deflate_ null, and Write then goes straight to fwrite.
  if (!gzip) return;
#if ZORVEL_HAVE_ZLIB
  deflate_ = std::make_unique<Deflate>();
  // 15 + 16: a gzip header and trailer rather than a bare zlib stream.
  if (deflateInit2(&deflate_->Stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) !=
      Z_OK) {
    // Resetting before the throw keeps the destructor from calling deflateEnd on a stream that was
    // never initialised.
    deflate_.reset();
    throw std::bad_alloc();
  }
#else
  // Without zlib a gzip writer fails from the start: with ok_ false, every Write and Finish
  // returns false, and errno tells why.
  errno = ENOTSUP;
  ok_ = false;
#endif
}

RecordWriter::~RecordWriter() {
#if ZORVEL_HAVE_ZLIB
  if (deflate_ != nullptr) deflateEnd(&deflate_->Stream);
#endif
}

bool RecordWriter::Write(const char* data, std::size_t size) {
  if (!ok_) return false;
  // ok_ records whether every byte was written; once it is false, the check above stops all later
  // writes.
  if (deflate_ == nullptr) return ok_ = std::fwrite(data, 1, size, file_) == size;
#if ZORVEL_HAVE_ZLIB
  // deflate only reads its input; the cast is there only because next_in is not a const pointer.
  deflate_->Stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data));
  deflate_->Stream.avail_in = static_cast<uInt>(size);
  // With Z_NO_FLUSH, zlib may keep input back, so some bytes reach the file only when Finish pumps
  // Z_FINISH.
  return Pump(Z_NO_FLUSH);
#else
  return false;
#endif
}

bool RecordWriter::Finish() {
  if (!ok_) return false;
#if ZORVEL_HAVE_ZLIB
  if (deflate_ != nullptr && !deflate_->Finished) {
    // With no input left, Z_FINISH makes deflate emit the data it holds and the gzip trailer.
    deflate_->Stream.next_in = nullptr;
    deflate_->Stream.avail_in = 0;
    if (!Pump(Z_FINISH)) return false;
    deflate_->Finished = true;
  }
#endif
  // Data still in the stdio buffer is written now, so a full disk shows up as a false here.
  return ok_ = std::fflush(file_) == 0;
}

// Each pass hands deflate the whole output buffer and writes whatever it produced. With Z_FINISH
// the loop ends only at Z_STREAM_END. Otherwise it ends when deflate left room in the buffer,
// which means it took all the input. For example, 600 KiB of output takes passes of 256, 256 and
// 88 KiB.
bool RecordWriter::Pump([[maybe_unused]] int flush) {
#if ZORVEL_HAVE_ZLIB
  z_stream& stream = deflate_->Stream;
  std::vector<char>& out = deflate_->Out;
  for (;;) {
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    const int status = deflate(&stream, flush);
    if (status == Z_STREAM_ERROR) {
      // EINVAL gives Commit's strerror message a reason, since fwrite did not set errno here.
      errno = EINVAL;
      return ok_ = false;
    }
    const std::size_t produced = out.size() - stream.avail_out;
    if (std::fwrite(out.data(), 1, produced, file_) != produced) return ok_ = false;
    if (flush == Z_FINISH ? status == Z_STREAM_END : stream.avail_out != 0) return true;
  }
#else
  return false;
#endif
}

bool RecordFile::Open(const std::string& path, std::string& error) {
  // The path is kept first, so Commit's message can name it.
  path_ = path;
#if !ZORVEL_HAVE_ZLIB
  // The refusal comes before the temporary file is created, so nothing is left behind.
  if (IsGzipName(path)) {
    error = "cannot write " + path + ": this build cannot compress";
    return false;
  }
#endif
  if (!file_.Open(path, error)) return false;
  // setvbuf must come before any other operation on the stream, so it runs before the writer is
  // made.
  std::setvbuf(file_.Stream(), nullptr, _IOFBF, 1 << 20);
  writer_.emplace(file_.Stream(), IsGzipName(path));
  return true;
}

bool RecordFile::Commit(std::string& error) {
  // Commit needs a successful Open first, because writer_ is only set there. errno is read right
  // after Finish fails, before Discard can change it.
  if (!writer_->Finish()) {
    error = "cannot write " + path_ + ": " + std::strerror(errno);
    // Discarding the temporary file leaves the target as it was.
    file_.Discard();
    return false;
  }
  return file_.Commit(error);
}

// The buffer starts at kChunk and doubles in Fill when a line does not fit.
RecordReader::RecordReader() : buffer_(kChunk) {}

RecordReader::~RecordReader() {
#if ZORVEL_HAVE_ZLIB
  // gzclose also closes the descriptor that gzdopen took. In zlib builds fd_ stays -1, so that
  // descriptor is closed only once.
  if (gz_ != nullptr) gzclose(static_cast<gzFile>(gz_));
#endif
  if (fd_ >= 0) ::close(fd_);
}

bool RecordReader::Open(const std::string& path, std::string& error) {
  path_ = path;
  // OpenInputFile also fills id_ with the file's identity.
  const int fd = OpenInputFile(path, &id_, error);
  if (fd < 0) return false;
#if ZORVEL_HAVE_ZLIB
  // zlib reads a file that is not gzip as it is.
  gz_ = gzdopen(fd, "rb");
  if (gz_ == nullptr) {
    ::close(fd);
    error = "cannot read " + path + ": out of memory";
    return false;
  }
  // zlib requires gzbuffer before the first read, and CheckStream reads next.
  gzbuffer(static_cast<gzFile>(gz_), kChunk);
  // The whole stream is read once here, before Next hands out any line.
  CheckStream();
#else
  fd_ = fd;
#endif
  return true;
}

#if ZORVEL_HAVE_ZLIB
namespace {

// zlib's message for the stream's error, without the descriptor it names the stream by ("<fd:3>: "),
// which means nothing to the user.
std::string StreamReason(gzFile file, const std::string& path, int& code) {
  // For Z_ERRNO the system's message is used instead of zlib's. The prefixes are then stripped:
  // "<fd:3>: reason" becomes "reason", and so does "PATH: reason".
  const char* message = gzerror(file, &code);
  std::string reason = code == Z_ERRNO ? std::strerror(errno) : message;
  if (reason.rfind("<fd:", 0) == 0 && reason.find(">: ") != std::string::npos)
    reason.erase(0, reason.find(">: ") + 3);
  if (reason.rfind(path + ": ", 0) == 0) reason.erase(0, path.size() + 2);
  return reason;
}

std::string StreamError(const std::string& path, std::int64_t line, bool cutOff, const std::string& reason) {
  return path + ": after line " + std::to_string(line) + ": the compressed stream is " +
         (cutOff ? "cut off" : "damaged") + " (" + reason + ")";
}

}  // namespace

// A gzip stream's check comes only at its end, and a changed byte decodes to lines that may look
// sound; so the whole stream is checked before any of its lines is given out. A damaged stream
// gives none; a cut one gives its whole lines, then its error, as a file cut short does.
void RecordReader::CheckStream() {
  auto* file = static_cast<gzFile>(gz_);
  // A file that is not gzip is read as it is, with no check and no rewind.
  if (gzdirect(file) != 0) return;
  std::int64_t lines = 0;
  int got = 0;
  // Newlines are counted so that a damage message can say after which line the stream went wrong.
  while ((got = gzread(file, buffer_.data(), static_cast<unsigned>(buffer_.size()))) > 0)
    lines += std::count(buffer_.data(), buffer_.data() + got, '\n');
  int code = Z_OK;
  const std::string reason = StreamReason(file, path_, code);
  // Z_BUF_ERROR, which the code takes to mean a cut stream, is passed over here. Next still gives
  // out the cut stream's whole lines, and Fill reports the cut after them. Any other error sets
  // error_, so Next gives no line at all.
  if (code != Z_OK && code != Z_BUF_ERROR) {
    error_ =
        code == Z_ERRNO ? "cannot read " + path_ + ": " + reason : StreamError(path_, lines, false, reason);
    // LineNumber() then reports how far the stream decoded, and ReadRecordGame relies on that.
    lineNumber_ = lines;
    return;
  }
  // Rewinding returns the stream to its start for Next's reads.
  if (gzrewind(file) != 0) error_ = "cannot read " + path_ + ": it cannot be read twice";
}
#endif

std::string RecordReader::Where() const {
  // For example "a.txt:7: ".
  return path_ + ":" + std::to_string(lineNumber_) + ": ";
}

bool RecordReader::Fill() {
  // Unread bytes are moved to the front. The buffer doubles only when it is full of one unfinished
  // line, so a line longer than the buffer still fits; for example, 262144 bytes with no newline
  // grows the buffer to 524288.
  if (begin_ > 0) {
    std::memmove(buffer_.data(), buffer_.data() + begin_, end_ - begin_);
    end_ -= begin_;
    begin_ = 0;
  }
  if (end_ == buffer_.size()) buffer_.resize(buffer_.size() * 2);
#if ZORVEL_HAVE_ZLIB
  auto* file = static_cast<gzFile>(gz_);
  int code = Z_OK;
  int got = 0;
  // After a failure there are no more reads; got stays 0 and the failure branch below reports the
  // error.
  if (!streamFailed_) {
    got = gzread(file, buffer_.data() + end_, static_cast<unsigned>(buffer_.size() - end_));
    gzerror(file, &code);
  }
  if (got > 0 && code != Z_OK) {
    // The lines decoded before a cut or damage come first; the error follows them.
    streamFailed_ = true;
  } else if (got <= 0 && (code != Z_OK || streamFailed_)) {
    // StreamReason takes the code again from gzerror, since code is still Z_OK when the read was
    // skipped.
    const std::string reason = StreamReason(file, path_, code);
    // A read error before any line is a plain read error. Later errors name the last whole line.
    if (code == Z_ERRNO && lineNumber_ == 0) {
      error_ = "cannot read " + path_ + ": " + reason;
    } else {
      error_ = StreamError(path_, lineNumber_, code == Z_BUF_ERROR, reason);
    }
    cutOff_ = code == Z_BUF_ERROR;
    return false;
  }
#else
  ssize_t got = 0;
  // A read cut short by a signal is retried.
  do {
    got = ::read(fd_, buffer_.data() + end_, buffer_.size() - end_);
  } while (got < 0 && errno == EINTR);
  if (got < 0) {
    error_ = "cannot read " + path_ + ": " + std::strerror(errno);
    return false;
  }
  // 0x1f 0x8b are gzip's first two bytes. They are checked only on the file's first read.
  if (lineNumber_ == 0 && end_ == 0 && got >= 2 && static_cast<unsigned char>(buffer_[0]) == 0x1f &&
      static_cast<unsigned char>(buffer_[1]) == 0x8b) {
    error_ = "cannot read " + path_ + ": it is compressed, and this build cannot uncompress";
    return false;
  }
#endif
  // A read of 0 bytes sets eof_, so Next stops calling Fill.
  if (got == 0) eof_ = true;
  end_ += static_cast<std::size_t>(got);
  return true;
}

// line points into buffer_ and stays valid only until the next call, which may move or reallocate
// it. For example, "ab\ncd" gives "ab" and then an error that the last line is cut off.
bool RecordReader::Next(std::string_view& line) {
  if (!error_.empty()) return false;
  for (;;) {
    const char* start = buffer_.data() + begin_;
    const void* newline = std::memchr(start, '\n', end_ - begin_);
    if (newline != nullptr) {
      const std::size_t length = static_cast<std::size_t>(static_cast<const char*>(newline) - start);
      line = std::string_view(start, length);
      begin_ += length + 1;
      ++lineNumber_;
      return true;
    }
    if (eof_) {
      // If nothing is left at the end of the file, this is a clean end with Error() empty.
      if (end_ == begin_) return false;
      ++lineNumber_;
      error_ = Where() + "the last line is cut off (no newline at the end of the file)";
      cutOff_ = true;
      return false;
    }
    if (!Fill()) return false;
  }
}

bool RecordGameReader::Fail(const std::string& message) {
  // The message is prefixed with the reader's position, as in "a:5: message".
  error_ = reader_.Where() + message;
  return false;
}

// A game without its end line (lenient mode): its result as far as its pieces tell.
bool RecordGameReader::Finish(RecordGame& game) {
  // The result is rebuilt from the start position's clears plus each piece's Cleared. For example,
  // a continued game that started with two single clears and whose pieces cleared 1 and 4 rows
  // gets Clears[1] = 3, one more Clears[4], and Rows = the starting rows + 5.
  game.HasEnd = false;
  game.Result = GameResult{};
  game.Result.Game = game.Game;
  // LastPiece counts on from a continued game's position, so Pieces is a piece number, not a count
  // of lines.
  game.Result.Pieces = game.LastPiece();
  game.Result.End = GameEnd::Stopped;
  if (game.PiecesBefore() > 0) {
    for (std::int32_t n = 1; n <= 4; ++n) game.Result.Clears[n] = game.Start->From.Clears.Counts[n];
    game.Result.Rows = ClearedRows(game.Start->From.Clears);
  }
  for (const PieceRecord& piece : game.Pieces) {
    if (piece.Cleared >= 1 && piece.Cleared <= 4) ++game.Result.Clears[piece.Cleared];
    game.Result.Rows += piece.Cleared;
  }
  lastGame_ = game.Game;
  return true;
}

void RecordGameReader::Take(RecordGame& game, std::string_view text) {
  // A copy is kept because text points into a buffer that the next read may overwrite.
  if (keepLines_) game.Lines.emplace_back(text);
}

bool RecordGameReader::Next(RecordGame& game) {
  // cleared holds the per-piece clear counts that the strict end-line check compares.
  game = RecordGame{};
  std::int32_t cleared[5] = {};
  const bool lenient = mode_ == Mode::Lenient;
  for (;;) {
    std::string_view text;
    // The held line is not parsed again: line_ still holds its parse, because no other line has
    // been parsed since it was held back.
    if (pending_) {
      pending_ = false;
      text = pendingText_;
    } else {
      if (!reader_.Next(text)) {
        if (!reader_.Error().empty()) {
          // A reader error passes through, and CutOff tells a truncated file apart from a damaged
          // one.
          truncated_ = reader_.CutOff();
          error_ = reader_.Error();
          return false;
        }
        // The end of the file between games is a plain end.
        if (game.Game == 0) return false;
        if (lenient) return Finish(game);
        truncated_ = true;
        return Fail("game " + std::to_string(game.Game) + " has no end line: the trace is cut off");
      }
      std::string why;
      if (!ParseRecordLine(text, line_, why)) return Fail(why);
    }
    // The first run line is kept. Strict mode rejects a second one, and lenient mode ignores it.
    if (line_.Kind == RecordLineKind::Run) {
      if (!run_.has_value()) {
        run_ = line_.Run;
      } else if (!lenient) {
        return Fail("a second run line");
      }
      continue;
    }
    const std::int32_t g = line_.Game;
    if (g == 0) continue;  // a line of another kind that names no game belongs to none
    // A line opens another game if it names a different game, or, in lenient mode, if it is a
    // start line even with the same number. For example, a start line for game 3 while game 3 is
    // open finishes that game and holds the line for the next call.
    const bool startsAnother =
        game.Game != 0 && (g != game.Game || (lenient && line_.Kind == RecordLineKind::Start));
    if (startsAnother) {
      if (!lenient)
        return Fail("game " + std::to_string(game.Game) + " has no end line before game " +
                    std::to_string(g));
      pending_ = true;
      // The text is copied, because the view points into the reader's buffer.
      pendingText_.assign(text);
      return Finish(game);
    }
    if (game.Game == 0) {
      // Strict games must increase: after game 5, a game 5 or a game 4 fails.
      if (!lenient && g <= lastGame_)
        return Fail("game " + std::to_string(g) + " comes after game " + std::to_string(lastGame_));
      game.Game = g;
    }
    const std::int32_t piece = game.LastPiece();
    switch (line_.Kind) {
      case RecordLineKind::Start:
        // A start line is accepted only as a game's first line.
        if (game.Start.has_value() || piece > 0) return Fail("a start line inside game " + std::to_string(g));
        game.Start = line_.Start;
        break;
      case RecordLineKind::Change:
        game.Changes.push_back(line_.Change);
        break;
      case RecordLineKind::Piece:
        // Pieces are consecutive. A game continued from piece 40 must begin with piece 41.
        if (line_.Piece.Piece != static_cast<std::int64_t>(piece) + 1)
          return Fail("piece " + std::to_string(line_.Piece.Piece) + " where piece " +
                      std::to_string(piece + 1) + " of game " + std::to_string(g) + " was due");
        // The parser limits Cleared to 0..4, so the index stays within cleared.
        if (line_.Piece.Cleared >= 1) ++cleared[line_.Piece.Cleared];
        game.Pieces.push_back(line_.Piece);
        // The line number is kept so later messages can point to a piece's line.
        game.PieceLineNumbers.push_back(reader_.LineNumber());
        break;
      case RecordLineKind::End: {
        const GameResult& result = line_.End;
        // The program's records are checked piece by piece as they replay; traces are checked here.
        if (!lenient && PlacedPieces(result, piece) != piece) {
          std::string lines = std::to_string(game.Pieces.size()) + " piece lines";
          if (game.PiecesBefore() > 0) lines += " from piece " + std::to_string(game.PiecesBefore() + 1);
          return Fail("the end line counts " + std::to_string(result.Pieces) + " pieces after " + lines);
        }
        for (std::int32_t n = 1; n <= 4 && !lenient; ++n) {
          // For a continued game, the clears at the start position count toward the end line's
          // totals.
          const std::int32_t before = game.PiecesBefore() > 0 ? game.Start->From.Clears.Counts[n] : 0;
          if (static_cast<std::int64_t>(before) + cleared[n] != result.Clears[n])
            return Fail("the end line's clears do not match the pieces");
        }
        Take(game, text);
        game.Result = result;
        game.HasEnd = true;
        lastGame_ = g;
        return true;
      }
      case RecordLineKind::Run:
      case RecordLineKind::Other:
        break;
    }
    Take(game, text);
  }
}

// The lenient reader returns the first game that matches, or the first game of all when game is 0.
// Otherwise it tracks the numbers it saw for the message: games 2 to 9 with game 12 asked for
// gives "no game 12 (it holds games 2 to 9)".
bool ReadRecordGame(const std::string& path, std::int32_t game, RecordGame& recorded, FileId& id,
                    std::optional<RunRecord>& run, std::string& error) {
  RecordGameReader reader(RecordGameReader::Mode::Lenient);
  if (!reader.Open(path, error)) return false;
  id = reader.Id();
  std::int32_t lowest = 0, highest = 0;
  while (reader.Next(recorded)) {
    // Run is copied for each game, because the run line is known only once the first game has been
    // read.
    run = reader.Run();
    if (game == 0 || recorded.Game == game) return true;
    lowest = lowest == 0 ? recorded.Game : std::min(lowest, recorded.Game);
    highest = std::max(highest, recorded.Game);
  }
  if (!reader.Error().empty()) {
    error = reader.Error();
    if (reader.LineNumber() == 1 && lowest == 0) error += " (not a game record)";
    return false;
  }
  if (lowest == 0) {
    error = path + ": not a game record (it holds no game)";
  } else {
    error = path + ": no game " + std::to_string(game) + " (it holds games " + std::to_string(lowest) +
            " to " + std::to_string(highest) + ")";
  }
  return false;
}

}  // namespace zorvel
