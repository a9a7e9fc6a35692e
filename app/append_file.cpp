/*
 * Appends whole lines to a POSIX file descriptor. Open must succeed before Append or Sync do
 * anything. The first write or sync failure sets failed_ and keeps a message in a fixed buffer,
 * and every later call then refuses until the next Open. Close, also run by the destructor, syncs
 * unless a failure came first.
 */
#include "app/append_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "base/translation.h"

namespace zorvel {

AppendFile::~AppendFile() {
  Close();
}

bool AppendFile::Open(const std::string& path, std::string& error) {
  Close();
  // O_NONBLOCK keeps opening a FIFO from waiting for a reader; the fstat check below then refuses
  // it.
  const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NONBLOCK, 0644);
  if (fd < 0) {
    error = Formatted(Tr("cannot write %s: %s"), path.c_str(), std::strerror(errno));
    return false;
  }
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    error = Formatted(Tr("cannot write %s: not a regular file"), path.c_str());
    return false;
  }
  fd_ = fd;
  failed_ = false;
  error_[0] = '\0';
  // The path is kept in fixed storage so Fail can format its message without allocating; a path
  // over 511 bytes is cut short.
  std::snprintf(path_, sizeof path_, "%s", path.c_str());
  return true;
}

void AppendFile::Fail(int errorNumber) {
  failed_ = true;
  std::snprintf(error_, sizeof error_, Tr("cannot write %s: %s"), path_, std::strerror(errorNumber));
}

bool AppendFile::Append(const char* line, std::size_t length) {
  if (fd_ < 0 || failed_) return false;
  // The length before the line, or -1 if lseek fails, in which case a partial line is not cut
  // back.
  const off_t before = ::lseek(fd_, 0, SEEK_END);
  std::size_t written = 0;
  while (written < length) {
    const ssize_t n = ::write(fd_, line + written, length - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // A write of zero bytes with bytes still left is taken as the disk being full.
      const int errorNumber = n < 0 ? errno : ENOSPC;
      // A part of a line would leave a record no reader can trust: take it back.
      if (written > 0 && before >= 0) (void)::ftruncate(fd_, before);
      Fail(errorNumber);
      return false;
    }
    written += static_cast<std::size_t>(n);
  }
  return true;
}

bool AppendFile::Sync() {
  if (fd_ < 0 || failed_) return false;
  if (::fdatasync(fd_) != 0) {
    Fail(errno);
    return false;
  }
  return true;
}

void AppendFile::Close() {
  if (fd_ < 0) return;
  if (!failed_ && ::fdatasync(fd_) != 0) Fail(errno);
  ::close(fd_);
  fd_ = -1;
}

LineSink AppendingTo(AppendFile& file) {
  const auto append = [](void* context, const char* line, std::size_t length) {
    // The result is dropped; a failure stays visible through Failed() and Error().
    static_cast<AppendFile*>(context)->Append(line, length);
  };
  return LineSink{append, &file};
}

}  // namespace zorvel
