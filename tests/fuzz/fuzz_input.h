// What the fuzz targets share: the input as a file for the readers that open one by name, and as
// a command line.
#pragma once

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace zorvel::fuzz {

// Stops the run with a message: libFuzzer keeps the input that led here.
[[noreturn]] inline void Fault(const char* what) {
  std::fprintf(stderr, "fuzz check failed: %s\n", what);
  std::abort();
}

inline void Check(bool holds, const char* what) {
  if (!holds) Fault(what);
}

// One file per process in the temporary folder, written anew for each input.
inline const std::string& InputFile(std::string_view bytes, const char* suffix = ".jsonl") {
  static const std::string path = [suffix] {
    const char* folder = std::getenv("TMPDIR");
    return std::string(folder != nullptr && *folder != '\0' ? folder : "/tmp") + "/zorvel-fuzz-" +
           std::to_string(::getpid()) + suffix;
  }();
  std::FILE* file = std::fopen(path.c_str(), "wb");
  Check(file != nullptr, "cannot write the input file");
  Check(std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size(), "cannot write the input file");
  Check(std::fclose(file) == 0, "cannot write the input file");
  return path;
}

// The input as a command line: one argument a line, after the program's name.
struct CommandLine {
  std::vector<std::string> Arguments;
  std::vector<const char*> Argv;

  CommandLine(const char* program, std::string_view text) {
    Arguments.emplace_back(program);
    while (!text.empty()) {
      const std::size_t end = text.find('\n');
      Arguments.emplace_back(text.substr(0, end));
      text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    }
    for (const std::string& argument : Arguments) Argv.push_back(argument.c_str());
    Argv.push_back(nullptr);
  }
  int Argc() const { return static_cast<int>(Arguments.size()); }
};

// A message meant as one line: text, then its only newline.
inline bool OneLine(const std::string& text) {
  return !text.empty() && text.find('\n') == text.size() - 1;
}

}  // namespace zorvel::fuzz
