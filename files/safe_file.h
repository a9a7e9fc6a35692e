// Files read only when they are regular files, and files written whole or not at all.
//
// Writing goes to a temporary file beside the target, named after it (".NAME.zorvel-XXXXXXXX", the
// name cut to fit), which gets the target's mode (and owner and group where the process may set
// them) before any content, is flushed and synced, and is renamed over the target only when
// everything went well; the folder is synced after the rename. On any failure the old file is
// untouched and the temporary file is gone. A writer holds a lock on its temporary file, so one
// left by a killed process is told apart and removed by the next writer of that name. A symbolic
// link is followed, also when its target does not exist yet, so the file it names is written
// rather than the link replaced. An existing target that is not a regular file, or that the
// process may not write, is refused.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdio>
#include <span>
#include <string>
#include <string_view>

namespace zorvel {

// A file's identity: two names with the same device and inode are the same file.
struct FileId {
  dev_t Device = 0;
  ino_t Inode = 0;
  bool operator==(const FileId&) const = default;
};

// Opens `path` for reading, refusing anything but a regular file. The open does not block, so a
// named pipe without a writer cannot hang the caller. Returns the descriptor, or -1 with
// "cannot read PATH: why" in `error`. `id` (may be null) receives the file's identity.
int OpenInputFile(const std::string& path, FileId* id, std::string& error);

// Reads at most `limit` bytes of the regular file `path` into `text`.
bool ReadInputFile(const std::string& path, std::size_t limit, std::string& text, FileId* id,
                   std::string& error);

// Checks, before anything is written, that `output` may be written: false with the reason when
// it names one of `inputs` (by identity, after following links) or an existing file that is not
// a regular file.
bool CheckOutputPath(const std::string& output, std::span<const FileId> inputs, std::string& error);

// One output written through a buffered stream and put in place by Commit.
class AtomicFile {
 public:
  AtomicFile() = default;
  ~AtomicFile() { Discard(); }
  AtomicFile(const AtomicFile&) = delete;
  AtomicFile& operator=(const AtomicFile&) = delete;

  // Creates the temporary file for `path`, first removing any that a killed writer of `path` left.
  // False with the reason in `error`.
  bool Open(const std::string& path, std::string& error);
  // The stream into the temporary file; null unless open.
  std::FILE* Stream() const { return stream_; }
  // Flushes, syncs and renames over the target, then syncs the folder. On failure the
  // temporary file is removed and the target untouched.
  bool Commit(std::string& error);
  // Removes the temporary file; the target stays as it was.
  void Discard();

 private:
  std::string path_;    // as given, for messages
  std::string target_;  // the file meant, links followed
  std::string temp_;
  std::FILE* stream_ = nullptr;
};

// Writes `content` to `path` whole or not at all, as AtomicFile does.
bool WriteFileAtomically(const std::string& path, std::string_view content, std::string& error);

// Saves `content` to `path` keeping the file the user had: as WriteFileAtomically, except where
// a rename would change the file (it has several hard links, or its folder may not be written):
// there the file is rewritten in place after its new size has been reserved, so a full disk fails
// before the old content is touched.
bool SaveFileKeepingIdentity(const std::string& path, std::string_view content, std::string& error);

}  // namespace zorvel
