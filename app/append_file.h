// An output that grows by whole lines while the program runs (the record and the results): each
// line is appended whole or not at all, and a failure is told once while the program goes on.
#pragma once

#include <cstddef>
#include <string>

#include "record/recorder.h"

namespace zorvel {

class AppendFile {
 public:
  AppendFile() = default;
  AppendFile(const AppendFile&) = delete;
  AppendFile& operator=(const AppendFile&) = delete;
  ~AppendFile();

  // Opens `path` for appending, creating it when missing. Refuses anything but a regular file.
  // False with `error` (one phrase naming the file) when it cannot be opened.
  bool Open(const std::string& path, std::string& error);
  bool IsOpen() const { return fd_ >= 0; }

  // Appends one line. On a failure the file is cut back to its length before the line, the
  // reason is kept in Error(), and this and every later call return false without writing.
  bool Append(const char* line, std::size_t length);
  // Flushes what has been appended to the disk; false after a failure.
  bool Sync();

  bool Failed() const { return failed_; }
  // The first failure, naming the file; "" before any.
  const char* Error() const { return error_; }

  void Close();

 private:
  void Fail(int errorNumber);

  int fd_ = -1;
  bool failed_ = false;
  char path_[512] = {};
  char error_[768] = {};
};

// A recorder's lines appended to `file`.
LineSink AppendingTo(AppendFile& file);

}  // namespace zorvel
