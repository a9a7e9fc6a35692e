#include "files/safe_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/file_size_limit.h"
#include "tests/support/temp_folder.h"

// The link-time seam: the test binary is linked with --wrap=fsync, so the file code's fsync comes
// here and fails with the error number set, or goes on to the system's.
namespace {
int fsyncFailure = 0;
}  // namespace
extern "C" int __real_fsync(int fd);
extern "C" int __wrap_fsync(int fd) {
  if (fsyncFailure != 0) {
    errno = fsyncFailure;
    return -1;
  }
  return __real_fsync(fd);
}

namespace zorvel {
namespace {

namespace fs = std::filesystem;

// Makes every fsync fail with `code` while it lives.
class FailingFsync {
 public:
  explicit FailingFsync(int code) { fsyncFailure = code; }
  ~FailingFsync() { fsyncFailure = 0; }
  FailingFsync(const FailingFsync&) = delete;
  FailingFsync& operator=(const FailingFsync&) = delete;
};

class SafeFile : public testing::TempFolder {
 protected:
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir_)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
};

using testing::FileSizeLimit;

TEST_F(SafeFile, CommitReplacesWholeAndDiscardKeepsTheOld) {
  Put("out", "old");
  {
    AtomicFile file;
    std::string error;
    ASSERT_TRUE(file.Open(Path("out"), error)) << error;
    std::fputs("half", file.Stream());
    EXPECT_EQ(Names().size(), 2u);  // the temporary file beside the target
  }                                 // never committed
  EXPECT_EQ(Read("out"), "old");
  EXPECT_EQ(Names(), std::vector<std::string>{"out"});

  std::string error;
  ASSERT_TRUE(WriteFileAtomically(Path("out"), "new content\n", error)) << error;
  EXPECT_EQ(Read("out"), "new content\n");
  ASSERT_TRUE(WriteFileAtomically(Path("fresh"), "x", error)) << error;
  EXPECT_EQ(Names(), (std::vector<std::string>{"fresh", "out"}));
}

TEST_F(SafeFile, FailedWriteLeavesTheOldFileByteIdenticalAndNoTemporaryFile) {
  const std::string old = "line one\nline two, cut nowhere\n";
  Put("trace", old);
  std::string error;
  bool ok;
  {
    FileSizeLimit limit(16);
    ok = WriteFileAtomically(Path("trace"), std::string(100000, 'x'), error);
  }
  EXPECT_FALSE(ok);
  EXPECT_NE(error.find("cannot write " + Path("trace") + ": File too large"), std::string::npos) << error;
  EXPECT_EQ(Read("trace"), old);
  EXPECT_EQ(Names(), std::vector<std::string>{"trace"});
}

// A disk that fails to sync: the failure is told with the file's name, the old file is kept byte for
// byte, and the temporary file is gone as soon as the commit has failed, not only when the writer
// goes.
TEST_F(SafeFile, FailedSyncIsToldKeepsTheOldFileAndRemovesTheTemporaryFileAtOnce) {
  const std::string old = "the old content\n";
  Put("map", old);
  std::string error;
  {
    FailingFsync eio(EIO);
    EXPECT_FALSE(WriteFileAtomically(Path("map"), "new content\n", error));
  }
  EXPECT_EQ(error, "cannot write " + Path("map") + ": Input/output error");
  EXPECT_EQ(Read("map"), old);
  EXPECT_EQ(Names(), std::vector<std::string>{"map"});

  AtomicFile file;
  ASSERT_TRUE(file.Open(Path("map"), error)) << error;
  std::fputs("new content\n", file.Stream());
  {
    FailingFsync eio(EIO);
    EXPECT_FALSE(file.Commit(error));
  }
  EXPECT_EQ(Names(), std::vector<std::string>{"map"}) << "the writer still lives";
  EXPECT_EQ(Read("map"), old);
}

TEST_F(SafeFile, LongNamesAndLinksAreWrittenWhereTheyPoint) {
  std::string error;
  const std::string longest(255, 'n');
  ASSERT_TRUE(WriteFileAtomically(Path(longest), "a", error)) << error;
  EXPECT_EQ(Read(longest), "a");

  fs::create_directories(dir_ / "sub");
  Put("sub/target", "old");
  fs::create_symlink("sub/target", dir_ / "link");
  fs::create_symlink("sub/missing", dir_ / "dangling");
  ASSERT_TRUE(WriteFileAtomically(Path("link"), "through the link", error)) << error;
  ASSERT_TRUE(WriteFileAtomically(Path("dangling"), "made", error)) << error;
  EXPECT_TRUE(fs::is_symlink(dir_ / "link"));
  EXPECT_TRUE(fs::is_symlink(dir_ / "dangling"));
  EXPECT_EQ(Read("sub/target"), "through the link");
  EXPECT_EQ(Read("sub/missing"), "made");
}

// A writer killed before its commit leaves its temporary file, named after the target. The next
// writer of that name removes it; a live writer's file (locked), another target's and a long
// name's own stay.
TEST_F(SafeFile, ATemporaryFileLeftByAKilledWriterGoesWithTheNextWriteOfItsName) {
  std::string error;
  AtomicFile live;
  ASSERT_TRUE(live.Open(Path("trace.jsonl"), error)) << error;
  const std::vector<std::string> liveNames = Names();
  ASSERT_EQ(liveNames.size(), 1u);
  EXPECT_EQ(liveNames[0].rfind(".trace.jsonl.zorvel-", 0), 0u) << liveNames[0];
  EXPECT_EQ(liveNames[0].size(), std::string(".trace.jsonl.zorvel-").size() + 8);

  Put(".trace.jsonl.zorvel-dead0001", "half a game");
  Put(".other.jsonl.zorvel-dead0002", "another target's");
  Put(".trace.jsonl.zorvel-dead0003.keep", "not a temporary name");
  ASSERT_TRUE(WriteFileAtomically(Path("trace.jsonl"), "whole\n", error)) << error;
  std::vector<std::string> expected{".other.jsonl.zorvel-dead0002", ".trace.jsonl.zorvel-dead0003.keep",
                                    liveNames[0], "trace.jsonl"};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(Names(), expected);
  live.Discard();

  // The name is cut so that the temporary name fits; the cut name still finds its leftovers.
  const std::string longest(255, 'n');
  const std::string left = "." + longest.substr(0, 255 - 1 - 8 - 8) + ".zorvel-dead0004";
  Put(left, "x");
  ASSERT_TRUE(WriteFileAtomically(Path(longest), "a", error)) << error;
  EXPECT_FALSE(fs::exists(dir_ / left));
  EXPECT_EQ(Read(longest), "a");
}

TEST_F(SafeFile, ReplacingKeepsTheMode) {
  for (const fs::perms mode : {fs::perms::owner_read | fs::perms::owner_write,
                               fs::perms::owner_all | fs::perms::group_read | fs::perms::others_read}) {
    Put("private", "old");
    fs::permissions(Path("private"), mode);
    std::string error;
    ASSERT_TRUE(WriteFileAtomically(Path("private"), "new", error)) << error;
    EXPECT_EQ(fs::status(Path("private")).permissions(), mode);
  }
}

TEST_F(SafeFile, AnExistingTargetThatIsNoRegularFileIsRefused) {
  ASSERT_EQ(::mkfifo(Path("pipe").c_str(), 0600), 0);
  fs::create_directories(dir_ / "folder");
  for (const char* name : {"pipe", "folder"}) {
    AtomicFile file;
    std::string error;
    EXPECT_FALSE(file.Open(Path(name), error)) << name;
    EXPECT_NE(error.find("not a regular file"), std::string::npos) << error;
  }
  EXPECT_EQ(Names(), (std::vector<std::string>{"folder", "pipe"}));
  EXPECT_EQ(fs::status(Path("pipe")).type(), fs::file_type::fifo);
}

TEST_F(SafeFile, InputsMustBeRegularFilesAndOpenWithoutBlocking) {
  Put("map.zvl", "1,2\n");
  ASSERT_EQ(::mkfifo(Path("pipe").c_str(), 0600), 0);
  fs::create_directories(dir_ / "folder");
  struct Case {
    std::string path;
    const char* why;  // empty: readable
  };
  const Case cases[] = {
      {Path("map.zvl"), ""},
      {Path("pipe"), "a named pipe, not a regular file"},
      {Path("folder"), "a folder, not a regular file"},
      {"/dev/null", "a character device, not a regular file"},
      {Path("missing"), "No such file or directory"},
      {"", "No such file or directory"},
  };
  for (const Case& c : cases) {
    // A blocking open of the pipe would wait for a writer for ever: fail instead of hanging.
    auto read = std::async(std::launch::async, [&c] {
      std::string text;
      std::string error;
      const bool ok = ReadInputFile(c.path, 100, text, nullptr, error);
      return ok ? text : error;
    });
    if (read.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
      const int writer = ::open(Path("pipe").c_str(), O_WRONLY);  // lets the reader go
      ::close(writer);
      FAIL() << c.path << " blocked";
    }
    const std::string got = read.get();
    if (*c.why == '\0') {
      EXPECT_EQ(got, "1,2\n");
    } else {
      EXPECT_EQ(got, "cannot read " + c.path + ": " + c.why);
    }
  }
}

TEST_F(SafeFile, AnOutputThatIsAnInputIsRefusedWhateverItsName) {
  Put("map.zvl", "1\n");
  Put("other", "2\n");
  fs::create_hard_link(dir_ / "map.zvl", dir_ / "hard");
  fs::create_symlink("map.zvl", dir_ / "soft");
  FileId input;
  std::string error;
  const int fd = OpenInputFile(Path("map.zvl"), &input, error);
  ASSERT_GE(fd, 0) << error;
  ::close(fd);
  const FileId inputs[] = {input};
  fs::create_directories(dir_ / "sub");
  for (const char* same : {"map.zvl", "hard", "soft", "sub/../map.zvl"}) {
    const std::string path = Path(same);
    error.clear();
    EXPECT_FALSE(CheckOutputPath(path, inputs, error)) << path;
    EXPECT_EQ(error, "cannot write " + path + ": it is one of the input files");
  }
  EXPECT_TRUE(CheckOutputPath(Path("other"), inputs, error));
  EXPECT_TRUE(CheckOutputPath(Path("new"), inputs, error));
  EXPECT_FALSE(CheckOutputPath(dir_.string(), inputs, error));
  EXPECT_EQ(Read("map.zvl"), "1\n");
}

}  // namespace
}  // namespace zorvel
