#include "files/safe_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstring>

#include "base/translation.h"

namespace zorvel {
namespace {

// `format` names the path, then the system's reason: "cannot read %s: %s".
std::string Reason(const char* format, const std::string& path, int code) {
  return Formatted(format, path.c_str(), std::strerror(code != 0 ? code : EIO));
}

const char* KindName(mode_t mode) {
  if (S_ISDIR(mode)) return Tr("a folder, not a regular file");
  if (S_ISFIFO(mode)) return Tr("a named pipe, not a regular file");
  if (S_ISCHR(mode)) return Tr("a character device, not a regular file");
  if (S_ISBLK(mode)) return Tr("a block device, not a regular file");
  if (S_ISSOCK(mode)) return Tr("a socket, not a regular file");
  return Tr("not a regular file");
}

std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// Follows symbolic links one by one, so that a link whose target does not exist yet still
// leads to the name to create. A relative link is read from the link's own folder.
bool FollowLinks(const std::string& path, std::string& target, int& code) {
  target = path;
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st {};
    if (::lstat(target.c_str(), &st) != 0) {
      code = errno;
      return code == ENOENT;  // a name still to be made
    }
    if (!S_ISLNK(st.st_mode)) return true;
    char link[PATH_MAX];
    const ssize_t length = ::readlink(target.c_str(), link, sizeof link);
    if (length < 0 || static_cast<std::size_t>(length) >= sizeof link) {
      code = length < 0 ? errno : ENAMETOOLONG;
      return false;
    }
    const std::string next(link, static_cast<std::size_t>(length));
    if (next.empty() || next[0] == '/' || target.find('/') == std::string::npos) {
      target = next;
    } else {
      target = FolderOf(target) + "/" + next;
    }
  }
  code = ELOOP;
  return false;
}

bool MayWrite(const std::string& path) {
  return ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0;
}

bool WriteAll(int fd, std::string_view data, off_t offset) {
  while (!data.empty()) {
    const ssize_t written = ::pwrite(fd, data.data(), data.size(), offset);
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data.remove_prefix(static_cast<std::size_t>(written));
    offset += written;
  }
  return true;
}

constexpr std::string_view kTempMark = ".zorvel-";
constexpr std::size_t kTempTagLength = 8;
// Room for the dot, the mark and the tag within a file name's 255 bytes.
constexpr std::size_t kTempBaseLength = 255 - 1 - kTempMark.size() - kTempTagLength;

std::string BaseOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// ".NAME.zorvel-": the start of every temporary name for the target NAME (cut to fit), so the next
// writer of NAME finds what a killed one left behind.
std::string TempPrefix(const std::string& target) {
  // Appended step by step: GCC 12 at -O3 warns wrongly (-Wrestrict) about "." + a temporary.
  std::string prefix = ".";
  prefix.append(BaseOf(target), 0, kTempBaseLength);
  prefix.append(kTempMark);
  return prefix;
}

// A name beside the target that no other writer picks: the process, a counter and the clock, in
// base 36.
std::string TempName(const std::string& target) {
  static std::atomic<std::uint64_t> counter{0};
  std::uint64_t x = static_cast<std::uint64_t>(::getpid()) * 0x9E3779B97F4A7C15ull ^
                    counter.fetch_add(1) * 0xBF58476D1CE4E5B9ull ^
                    static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
  x ^= x >> 31;
  std::string name = FolderOf(target) + "/" + TempPrefix(target);
  for (std::size_t i = 0; i < kTempTagLength; ++i, x /= 36)
    name += "0123456789abcdefghijklmnopqrstuvwxyz"[x % 36];
  return name;
}

// Removes the temporary files of `target` that no writer holds: a live writer keeps a lock on its
// file until it commits or discards it, so an unlocked one was left by a process that died.
void RemoveLeftovers(const std::string& target) {
  const std::string folder = FolderOf(target);
  const std::string prefix = TempPrefix(target);
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string_view name = entry->d_name;
    if (name.size() != prefix.size() + kTempTagLength || name.substr(0, prefix.size()) != prefix) continue;
    const std::string path = folder + "/" + std::string(name);
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) continue;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0) {
      ::unlink(path.c_str());
    }
    ::close(fd);
  }
  ::closedir(dir);
}

// Syncs the folder so that a rename in it survives a power cut. Folders that cannot be synced
// (some file systems refuse) are not an error.
int SyncFolder(const std::string& file) {
  const int fd = ::open(FolderOf(file).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return 0;
  const int code = ::fsync(fd) == 0 || errno == EINVAL || errno == EROFS ? 0 : errno;
  ::close(fd);
  return code;
}

bool RewriteInPlace(const std::string& path, const std::string& target, std::string_view content,
                    std::string& error) {
  const int fd = ::open(target.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    error = Reason(Tr("cannot create %s: %s"), path, errno);
    return false;
  }
  struct stat st {};
  int code = ::fstat(fd, &st) != 0 ? errno : 0;
  if (code == 0 && !S_ISREG(st.st_mode)) code = EINVAL;
  const off_t size = static_cast<off_t>(content.size());
  // Reserve the new size first: a full disk fails here, before any old byte is overwritten.
  if (code == 0 && size > 0) {
    code = ::posix_fallocate(fd, 0, size);
    struct stat now {};
    if (code != 0 && ::fstat(fd, &now) == 0 && now.st_size != st.st_size) {
      [[maybe_unused]] const int ignored = ::ftruncate(fd, st.st_size);
    }
  }
  if (code == 0 && !WriteAll(fd, content, 0)) code = errno;
  if (code == 0 && ::ftruncate(fd, size) != 0) code = errno;
  if (code == 0 && ::fsync(fd) != 0) code = errno;
  if (::close(fd) != 0 && code == 0) code = errno;
  if (code != 0) {
    error = Reason(Tr("cannot write %s: %s"), path, code);
    return false;
  }
  return true;
}

}  // namespace

int OpenInputFile(const std::string& path, FileId* id, std::string& error) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    error = Reason(Tr("cannot read %s: %s"), path, errno);
    return -1;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    error = Reason(Tr("cannot read %s: %s"), path, errno);
    ::close(fd);
    return -1;
  }
  if (!S_ISREG(st.st_mode)) {
    error = Formatted(Tr("cannot read %s: %s"), path.c_str(), KindName(st.st_mode));
    ::close(fd);
    return -1;
  }
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  if (id != nullptr) *id = FileId{st.st_dev, st.st_ino};
  return fd;
}

bool ReadInputFile(const std::string& path, std::size_t limit, std::string& text, FileId* id,
                   std::string& error) {
  const int fd = OpenInputFile(path, id, error);
  if (fd < 0) return false;
  text.resize(limit);
  std::size_t got = 0;
  while (got < limit) {
    const ssize_t n = ::read(fd, text.data() + got, limit - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      error = Reason(Tr("cannot read %s: %s"), path, errno);
      ::close(fd);
      return false;
    }
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  ::close(fd);
  text.resize(got);
  return true;
}

bool CheckOutputPath(const std::string& output, std::span<const FileId> inputs, std::string& error) {
  struct stat st {};
  if (::stat(output.c_str(), &st) != 0) return true;  // nothing there yet; creating it tells the rest
  if (!S_ISREG(st.st_mode)) {
    error = Formatted(Tr("cannot write %s: %s"), output.c_str(), KindName(st.st_mode));
    return false;
  }
  for (const FileId& input : inputs) {
    if (input == FileId{st.st_dev, st.st_ino}) {
      error = Formatted(Tr("cannot write %s: it is one of the input files"), output.c_str());
      return false;
    }
  }
  return true;
}

bool AtomicFile::Open(const std::string& path, std::string& error) {
  Discard();
  path_ = path;
  int code = 0;
  if (path.empty()) {
    error = Reason(Tr("cannot create %s: %s"), path, ENOENT);
    return false;
  }
  if (!FollowLinks(path, target_, code)) {
    error = Reason(Tr("cannot create %s: %s"), path, code);
    return false;
  }
  code = 0;
  struct stat old {};
  const bool replacing = ::stat(target_.c_str(), &old) == 0;
  if (replacing && !S_ISREG(old.st_mode)) {
    error = Formatted(Tr("cannot create %s: %s"), path.c_str(), KindName(old.st_mode));
    return false;
  }
  if (replacing && !MayWrite(target_)) {
    error = Reason(Tr("cannot create %s: %s"), path, EACCES);  // a read-only file is not replaced
    return false;
  }

  // A file that replaces another starts private and takes the old one's owner and mode before
  // any content; a new file gets the usual mode less the umask.
  RemoveLeftovers(target_);
  int fd = -1;
  for (int attempt = 0; fd < 0; ++attempt) {
    temp_ = TempName(target_);
    fd = ::open(temp_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, replacing ? 0600 : 0666);
    if (fd < 0 && (errno != EEXIST || attempt >= 100)) {
      error = Reason(Tr("cannot create %s: %s"), path, errno);
      temp_.clear();
      return false;
    }
    // Held until the file is committed or discarded. Another writer's sweep may have taken the
    // file for a leftover between its creation and the lock: then it is gone, and another is made.
    struct stat made {};
    struct stat named {};
    if (fd >= 0 && (::flock(fd, LOCK_EX | LOCK_NB) != 0 || ::fstat(fd, &made) != 0 ||
                    ::stat(temp_.c_str(), &named) != 0 || made.st_ino != named.st_ino)) {
      ::close(fd);
      fd = -1;
      if (attempt >= 100) {
        error = Reason(Tr("cannot create %s: %s"), path, EEXIST);
        temp_.clear();
        return false;
      }
    }
  }
  if (replacing) {
    mode_t mode = old.st_mode & 07777;
    struct stat now {};
    if (::fstat(fd, &now) == 0 && (now.st_uid != old.st_uid || now.st_gid != old.st_gid)) {
      // Where the owner cannot be given, at least the group may be; set-id bits only with both.
      if (::fchown(fd, old.st_uid, old.st_gid) != 0) {
        mode &= 0777;
        [[maybe_unused]] const int ignored = ::fchown(fd, static_cast<uid_t>(-1), old.st_gid);
      }
    }
    if (::fchmod(fd, mode) != 0) code = errno;
  }
  if (code == 0) {
    stream_ = ::fdopen(fd, "wb");
    if (stream_ == nullptr) code = errno;
  }
  if (code != 0) {
    ::close(fd);
    Discard();
    error = Reason(Tr("cannot create %s: %s"), path, code);
    return false;
  }
  return true;
}

bool AtomicFile::Commit(std::string& error) {
  if (stream_ == nullptr) {
    error = Reason(Tr("cannot write %s: %s"), path_, EBADF);
    return false;
  }
  int code = 0;
  if (std::fflush(stream_) != 0 || std::ferror(stream_) != 0) code = errno != 0 ? errno : EIO;
  if (code == 0 && ::fsync(::fileno(stream_)) != 0) code = errno;
  if (std::fclose(stream_) != 0 && code == 0) code = errno;
  stream_ = nullptr;
  if (code == 0 && ::rename(temp_.c_str(), target_.c_str()) != 0) code = errno;
  if (code != 0) {
    Discard();
    error = Reason(Tr("cannot write %s: %s"), path_, code);
    return false;
  }
  temp_.clear();
  code = SyncFolder(target_);
  if (code != 0) {
    error = Reason(Tr("cannot sync the folder of %s: %s"), path_, code);
    return false;
  }
  return true;
}

void AtomicFile::Discard() {
  if (stream_ != nullptr) {
    std::fclose(stream_);
    stream_ = nullptr;
  }
  if (!temp_.empty()) {
    ::unlink(temp_.c_str());
    temp_.clear();
  }
}

bool WriteFileAtomically(const std::string& path, std::string_view content, std::string& error) {
  AtomicFile file;
  if (!file.Open(path, error)) return false;
  if (std::fwrite(content.data(), 1, content.size(), file.Stream()) != content.size()) {
    error = Reason(Tr("cannot write %s: %s"), path, errno);
    return false;  // the destructor removes the temporary file
  }
  return file.Commit(error);
}

bool SaveFileKeepingIdentity(const std::string& path, std::string_view content, std::string& error) {
  std::string target;
  int code = 0;
  if (!path.empty() && FollowLinks(path, target, code)) {
    struct stat st {};
    const bool inPlace =
        ::stat(target.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
        (st.st_nlink > 1 || ::faccessat(AT_FDCWD, FolderOf(target).c_str(), W_OK | X_OK, AT_EACCESS) != 0);
    if (inPlace) {
      if (!MayWrite(target)) {
        error = Reason(Tr("cannot create %s: %s"), path, EACCES);
        return false;
      }
      return RewriteInPlace(path, target, content, error);
    }
  }
  return WriteFileAtomically(path, content, error);
}

}  // namespace zorvel
