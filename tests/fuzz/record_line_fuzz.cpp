// libFuzzer target for the record line parser: any text parses or is refused with a reason, and a
// line of a known kind formats back to text that parses to the same line.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "record/record_lines.h"
#include "tests/fuzz/fuzz_input.h"

namespace {

using zorvel::fuzz::Check;

// The line as its formatter writes it; empty for kinds with no formatter.
std::string Formatted(const zorvel::RecordLine& line) {
  zorvel::RecordLineBuffer buffer;
  std::size_t length = 0;
  switch (line.Kind) {
    case zorvel::RecordLineKind::Run:
      length = zorvel::FormatRunLine(line.Run, buffer);
      break;
    case zorvel::RecordLineKind::Start:
      length = zorvel::FormatStartLine(line.Start, buffer);
      break;
    case zorvel::RecordLineKind::Change:
      length = zorvel::FormatChangeLine(line.Change, buffer);
      break;
    case zorvel::RecordLineKind::Piece:
      length = zorvel::FormatPieceLine(line.Piece, buffer);
      break;
    case zorvel::RecordLineKind::End:
      length = zorvel::FormatEndLine(line.End, buffer);
      break;
    case zorvel::RecordLineKind::Other:
      break;
  }
  Check(length < sizeof buffer, "a formatted line fills its buffer");
  return std::string(buffer, length);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  zorvel::RecordLine line{};
  std::string error;
  if (!zorvel::ParseRecordLine(text, line, error)) {
    Check(!error.empty(), "a refused line without a reason");
    Check(error.find('\n') == std::string::npos, "a reason of more than one line");
    return 0;
  }
  const std::string once = Formatted(line);
  if (once.empty()) return 0;
  Check(once.back() == '\n', "a formatted line without its newline");
  zorvel::RecordLine again{};
  Check(zorvel::ParseRecordLine(std::string_view(once).substr(0, once.size() - 1), again, error),
        "a formatted line does not parse");
  Check(again.Kind == line.Kind, "a formatted line parses as another kind");
  Check(Formatted(again) == once, "a formatted line parses to another line");
  return 0;
}
