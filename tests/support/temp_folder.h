// A scratch folder of the test's own, made empty before each test and removed after it. Tests run
// in processes of their own at the same time, so its name holds the process and the test.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace zorvel::testing {

// The whole of a file, byte for byte; empty when it cannot be read.
inline std::string Slurp(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

class TempFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string("zorvel-") + std::to_string(::getpid()) + "-" + test->test_suite_name() +
                       "-" + test->name();
    std::replace(name.begin(), name.end(), '/', '-');  // parameterised tests are named "Case/0"
    dir_ = std::filesystem::temp_directory_path() / name;
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  std::string Path(const std::string& name) const { return (dir_ / name).string(); }
  // Writes the file and gives its path.
  std::string Put(const std::string& name, const std::string& text) const {
    std::ofstream(dir_ / name, std::ios::binary) << text;
    return Path(name);
  }
  std::string Read(const std::string& name) const { return Slurp(dir_ / name); }

  std::filesystem::path dir_;
};

}  // namespace zorvel::testing
