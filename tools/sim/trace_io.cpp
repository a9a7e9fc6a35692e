/*
 * Reads and writes simulator traces as line-oriented text, plain or gzip. TraceWriter deflates
 * through zlib when asked. TraceFile chooses gzip by the ".gz" name and must finish the writer
 * before committing the file. TraceReader reads either form through gzdopen, hands out lines from
 * a growing buffer, and keeps its first error. TraceGameReader groups those lines into games and
 * checks each game's piece lines against its end line.
 */
#include "tools/sim/trace_io.h"

#include <unistd.h>
#include <zlib.h>

#include <cerrno>
#include <cstring>
#include <new>

#include "files/safe_file.h"

namespace zorvel::sim {
namespace {

// This chunk size serves as the deflate output buffer, the reader's first buffer size and zlib's
// read buffer.
constexpr std::size_t kChunk = 1 << 18;

}  // namespace

// Example: "t.gz" and ".gz" match, while "gz" is too short to.
bool IsGzipName(std::string_view path) {
  return path.size() >= 3 && path.substr(path.size() - 3) == ".gz";
}

// The Finished flag keeps a second Finish from running Z_FINISH again.
struct TraceWriter::Deflate {
  z_stream Stream{};
  std::vector<char> Out = std::vector<char>(kChunk);
  bool Finished = false;
};

// Without gzip, deflate_ stays null and Write goes straight to fwrite. A failed init leaves
// deflate_ empty, so the destructor never ends an uninitialised stream.
TraceWriter::TraceWriter(std::FILE* file, bool gzip) : file_(file) {
  if (!gzip) return;
  deflate_ = std::make_unique<Deflate>();
  // 15 + 16: a gzip header and trailer rather than a bare zlib stream.
  if (deflateInit2(&deflate_->Stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) !=
      Z_OK) {
    deflate_.reset();
    throw std::bad_alloc();
  }
}

TraceWriter::~TraceWriter() {
  if (deflate_ != nullptr) deflateEnd(&deflate_->Stream);
}

bool TraceWriter::Write(const char* data, std::size_t size) {
  // ok_ is sticky: after the first failure, nothing more touches the file, so errno still reflects
  // that failure when Commit reports it.
  if (!ok_) return false;
  if (deflate_ == nullptr) return ok_ = std::fwrite(data, 1, size, file_) == size;
  // Pump with Z_NO_FLUSH returns only once deflate leaves output room, which means all of this
  // input has been consumed.
  deflate_->Stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data));
  deflate_->Stream.avail_in = static_cast<uInt>(size);
  return Pump(Z_NO_FLUSH);
}

bool TraceWriter::Finish() {
  if (!ok_) return false;
  // A second Finish only flushes the file.
  if (deflate_ != nullptr && !deflate_->Finished) {
    deflate_->Stream.next_in = nullptr;
    deflate_->Stream.avail_in = 0;
    if (!Pump(Z_FINISH)) return false;
    deflate_->Finished = true;
  }
  return ok_ = std::fflush(file_) == 0;
}

bool TraceWriter::Pump(int flush) {
  z_stream& stream = deflate_->Stream;
  std::vector<char>& out = deflate_->Out;
  for (;;) {
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    // Each pass gives deflate a fresh, full output buffer and writes whatever it produced.
    const int status = deflate(&stream, flush);
    if (status == Z_STREAM_ERROR) {
      // EINVAL gives Commit's strerror message a reason for a zlib stream error.
      errno = EINVAL;
      return ok_ = false;
    }
    const std::size_t produced = out.size() - stream.avail_out;
    if (std::fwrite(out.data(), 1, produced, file_) != produced) return ok_ = false;
    // Z_FINISH repeats until the stream ends. Otherwise the loop stops once deflate left room,
    // which means it had nothing more to emit.
    if (flush == Z_FINISH ? status == Z_STREAM_END : stream.avail_out != 0) return true;
  }
}

bool TraceFile::Open(const std::string& path, std::string& error) {
  path_ = path;
  if (!file_.Open(path, error)) return false;
  // setvbuf must come before any I/O on the stream, so it precedes the writer.
  std::setvbuf(file_.Stream(), nullptr, _IOFBF, 1 << 20);
  writer_.emplace(file_.Stream(), IsGzipName(path));
  return true;
}

bool TraceFile::Commit(std::string& error) {
  // The gzip trailer and buffered bytes must reach the file before it is committed; Open must have
  // succeeded.
  if (!writer_->Finish()) {
    error = "cannot write " + path_ + ": " + std::strerror(errno);
    return false;
  }
  return file_.Commit(error);
}

// The buffer starts at kChunk and doubles whenever one line fills it.
TraceReader::TraceReader() : buffer_(kChunk) {}

TraceReader::~TraceReader() {
  if (file_ != nullptr) gzclose(static_cast<gzFile>(file_));
}

bool TraceReader::Open(const std::string& path, std::string& error) {
  path_ = path;
  const int fd = OpenInputFile(path, &id_, error);
  if (fd < 0) return false;
  // zlib reads a file that is not gzip as it is.
  file_ = gzdopen(fd, "rb");
  if (file_ == nullptr) {
    ::close(fd);
    error = "cannot read " + path + ": out of memory";
    return false;
  }
  // gzbuffer has to be set before the first read.
  gzbuffer(static_cast<gzFile>(file_), kChunk);
  return true;
}

// Example: "t.jsonl:12: ".
std::string TraceReader::Where() const {
  return path_ + ":" + std::to_string(lineNumber_) + ": ";
}

bool TraceReader::Fill() {
  // Unread bytes [begin_, end_) move to the front. Example: begin 200000, end 262144 moves 62144
  // bytes and frees room for 200000 more.
  if (begin_ > 0) {
    std::memmove(buffer_.data(), buffer_.data() + begin_, end_ - begin_);
    end_ -= begin_;
    begin_ = 0;
  }
  // A buffer still full after compaction holds one unfinished line, so it doubles.
  if (end_ == buffer_.size()) buffer_.resize(buffer_.size() * 2);
  auto* file = static_cast<gzFile>(file_);
  int code = Z_OK;
  int got = 0;
  if (!streamFailed_) {
    got = gzread(file, buffer_.data() + end_, static_cast<unsigned>(buffer_.size() - end_));
    gzerror(file, &code);
  }
  // Bytes decoded before an error are returned first. The error is reported on the next Fill,
  // which no longer reads.
  if (got > 0 && code != Z_OK) {
    // The lines decoded before a cut or damage come first; the error follows them.
    streamFailed_ = true;
  } else if (got <= 0 && (code != Z_OK || streamFailed_)) {
    const char* message = gzerror(file, &code);
    std::string reason = code == Z_ERRNO ? std::strerror(errno) : message;
    // A "path: " prefix in zlib's message is dropped because the error text names the path itself.
    if (reason.rfind(path_ + ": ", 0) == 0) reason.erase(0, path_.size() + 2);
    // A system read error before any line counts as the file being unreadable; other failures
    // become cut-off or damaged-stream errors.
    if (code == Z_ERRNO && lineNumber_ == 0) {
      error_ = "cannot read " + path_ + ": " + reason;
    } else {
      error_ = path_ + ": after line " + std::to_string(lineNumber_) + ": the compressed stream is " +
               (code == Z_BUF_ERROR ? "cut off" : "damaged") + " (" + reason + ")";
    }
    cutOff_ = code == Z_BUF_ERROR;
    return false;
  }
  // A read of zero bytes without an error marks the end of the data.
  if (got == 0) eof_ = true;
  end_ += static_cast<std::size_t>(got);
  return true;
}

// The returned view points into buffer_ and excludes the newline; it is only valid until the next
// call, which may move or grow the buffer.
bool TraceReader::Next(std::string_view& line) {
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
    // At the end of data, an empty remainder ends cleanly, while leftover bytes without a newline
    // are a cut-off line.
    if (eof_) {
      if (end_ == begin_) return false;
      ++lineNumber_;
      error_ = Where() + "the last line is cut off (no newline at the end of the file)";
      cutOff_ = true;
      return false;
    }
    if (!Fill()) return false;
  }
}

bool ParseEndLine(const nlohmann::json& line, GameResult& result) {
  const auto game = line.find("game");
  const auto end = line.find("end");
  const auto pieces = line.find("pieces");
  const auto clears = line.find("clears");
  // All four keys must be present; "clears" holds counts of pieces clearing 1 to 4 rows.
  if (game == line.end() || end == line.end() || pieces == line.end() || clears == line.end()) return false;
  if (!game->is_number_integer() || !end->is_string() || !pieces->is_number_integer() ||
      !clears->is_array() || clears->size() != 4)
    return false;
  bool known = false;
  for (const GameEnd e : {GameEnd::TopOut, GameEnd::MaxPieces, GameEnd::Stopped}) {
    if (*end == GameEndName(e)) {
      result.End = e;
      known = true;
    }
  }
  if (!known) return false;
  result.Game = game->get<std::int32_t>();
  result.Pieces = pieces->get<std::int32_t>();
  result.Lines = 0;
  for (std::int32_t n = 1; n <= 4; ++n) {
    const nlohmann::json& count = (*clears)[static_cast<std::size_t>(n - 1)];
    if (!count.is_number_integer() || count.get<std::int64_t>() < 0) return false;
    result.Clears[n] = count.get<std::int32_t>();
    // Lines weight each count by its row number. Example: clears [3,1,0,1] give 3 + 2 + 0 + 4 = 9.
    result.Lines += n * result.Clears[n];
  }
  return result.Game >= 1 && result.Pieces >= 0;
}

// This always returns false, so callers can write return Fail(...).
bool TraceGameReader::Fail(const std::string& message) {
  error_ = reader_.Where() + message;
  return false;
}

bool TraceGameReader::Next(TraceGame& game) {
  // `piece` counts piece lines so far, and `cleared` tallies them by rows cleared, indexed 1 to 4.
  game.Game = 0;
  game.Lines.clear();
  game.Parsed.clear();
  game.ParsedAt.clear();
  std::int32_t piece = 0;
  std::int32_t cleared[5] = {};
  std::string_view text;
  for (;;) {
    if (!reader_.Next(text)) {
      if (!reader_.Error().empty()) {
        truncated_ = reader_.CutOff();
        error_ = reader_.Error();
        return false;
      }
      // Running out of lines between games ends cleanly; running out inside a game means the trace
      // was cut.
      if (game.Game == 0) return false;
      truncated_ = true;
      return Fail("game " + std::to_string(game.Game) + " has no end line: the trace is cut off");
    }
    nlohmann::json line = nlohmann::json::parse(text, nullptr, false);
    if (line.is_discarded() || !line.is_object()) return Fail("not a JSON object");
    // A line with "end" is an end line even if it also has "piece".
    const bool isEnd = line.contains("end");
    const bool isPiece = !isEnd && line.contains("piece");
    // A line of another kind that names no game belongs to none: skipped.
    if (!isEnd && !isPiece && !line.contains("game")) continue;
    const auto number = line.find("game");
    if (number == line.end() || !number->is_number_integer() || number->get<std::int64_t>() < 1 ||
        number->get<std::int64_t>() > INT32_MAX)
      return Fail("no game number");
    const std::int32_t g = number->get<std::int32_t>();
    // Game numbers must rise from game to game; lastGame_ holds the previous game's number.
    if (game.Game == 0) {
      if (g <= lastGame_)
        return Fail("game " + std::to_string(g) + " comes after game " + std::to_string(lastGame_));
      game.Game = g;
    } else if (g != game.Game) {
      return Fail("game " + std::to_string(game.Game) + " has no end line before game " + std::to_string(g));
    }
    // Every line of the game is kept as text, but only piece and end lines enter Parsed and
    // ParsedAt.
    game.Lines.emplace_back(text);
    if (isEnd) {
      if (!ParseEndLine(line, game.Result)) return Fail("malformed end line");
      // A top-out counts the spawn that found no room; a game left from the window may have
      // counted the piece in play.
      const std::int32_t placed =
          game.Result.End == GameEnd::TopOut ||
                  (game.Result.End == GameEnd::Stopped && game.Result.Pieces == piece + 1)
              ? game.Result.Pieces - 1
              : game.Result.Pieces;
      // Example: a top-out with Pieces 37 after 36 piece lines passes, and so does Stopped with 37
      // or 36.
      if (placed != piece)
        return Fail("the end line counts " + std::to_string(game.Result.Pieces) + " pieces after " +
                    std::to_string(piece) + " piece lines");
      for (std::int32_t n = 1; n <= 4; ++n)
        if (cleared[n] != game.Result.Clears[n]) return Fail("the end line's clears do not match the pieces");
      game.Parsed.push_back(std::move(line));
      game.ParsedAt.push_back(reader_.LineNumber());
      lastGame_ = g;
      return true;
    }
    if (!isPiece) continue;
    const auto p = line.find("piece");
    const auto c = line.find("cleared");
    // Piece numbers must run 1, 2, 3… without gaps.
    if (p == line.end() || !p->is_number_integer() || p->get<std::int64_t>() != piece + 1)
      return Fail("expected piece " + std::to_string(piece + 1) + " of game " + std::to_string(g));
    if (c == line.end() || !c->is_number_integer() || c->get<std::int64_t>() < 0 ||
        c->get<std::int64_t>() > kRows)
      return Fail("no rows-cleared count");
    ++piece;
    // Only counts 1 to 4 feed the tallies that are compared against the end line's clears.
    if (const std::int32_t n = c->get<std::int32_t>(); n >= 1 && n <= 4) ++cleared[n];
    game.Parsed.push_back(std::move(line));
    game.ParsedAt.push_back(reader_.LineNumber());
  }
}

}  // namespace zorvel::sim
