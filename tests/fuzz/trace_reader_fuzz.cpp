// libFuzzer target for the record file reader, plain and gzip-compressed: the first byte chooses
// how the rest is stored (as it is, compressed, or compressed and cut short). What is read is the
// stored text line by line, and a text or stream cut short is an error, never lines made up.
#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "record/record_io.h"
#include "tests/fuzz/fuzz_input.h"

namespace {

using zorvel::fuzz::Check;

std::string Gzip(std::string_view text) {
  z_stream stream{};
  Check(deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) == Z_OK,
        "deflateInit2");
  std::string out(deflateBound(&stream, static_cast<uLong>(text.size())) + 32, '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
  stream.avail_in = static_cast<uInt>(text.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  Check(deflate(&stream, Z_FINISH) == Z_STREAM_END, "deflate");
  out.resize(stream.total_out);
  deflateEnd(&stream);
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::uint8_t how = data[0];
  const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
  const bool compressed = (how & 1) != 0;
  std::size_t cut = 0;  // bytes taken off the end of the compressed stream
  std::string stored(text);
  if (compressed) {
    stored = Gzip(text);
    // The 10 bytes of the gzip header stay: without them the file is no gzip stream at all.
    if ((how & 2) != 0) cut = std::min<std::size_t>(stored.size() - 10, 1 + (how >> 2));
    stored.resize(stored.size() - cut);
  }
  // Stored as it is, a text that starts like a gzip stream is read as one.
  const bool looksCompressed = !compressed && text.size() >= 2 && text[0] == '\x1f' && text[1] == '\x8b';

  zorvel::RecordReader reader;
  std::string error;
  Check(reader.Open(zorvel::fuzz::InputFile(stored), error), "a readable file does not open");
  std::vector<std::string> lines;
  std::string_view line;
  while (reader.Next(line)) {
    lines.emplace_back(line);
    Check(line.find('\n') == std::string_view::npos, "a line holds a newline");
  }
  if (looksCompressed) return 0;
  // The lines read are the text's, in order, as far as they go.
  std::size_t at = 0;
  for (const std::string& read : lines) {
    Check(text.substr(at, read.size()) == read && at + read.size() < text.size() &&
              text[at + read.size()] == '\n',
          "a line read is not the text's");
    at += read.size() + 1;
  }
  const bool whole = text.empty() || text.back() == '\n';
  if (reader.Error().empty()) {
    Check(at == text.size(), "the reader stops before the end without an error");
    Check(cut == 0, "a compressed stream cut short reads without an error");
    Check(whole, "a last line without its newline reads without an error");
  } else {
    Check(reader.Error().find('\n') == std::string::npos, "an error of more than one line");
    Check(!whole || cut > 0, "a whole text, stored whole, is refused");
  }
  return 0;
}
