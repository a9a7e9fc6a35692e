// F12 saves the frame as drawn, through the real SDL drawing into memory, to a new file each time.
#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <vector>

#include "app/panel_commands.h"
#include "app/program.h"
#include "app/screenshot.h"
#include "platform/sdl_platform.h"
#include "tests/app/fakes.h"
#include "tests/support/temp_folder.h"

namespace zorvel {
namespace {

namespace fs = std::filesystem;

// Reads the whole file into memory, decodes it with libpng's simplified API and packs each pixel
// as 0xRRGGBB, so it can be compared with what ReadPixels returns. A failed read gives an empty
// vector, which never equals a full frame.
std::vector<std::uint32_t> DecodePng(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  const std::string file = bytes.str();
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_memory(&image, file.data(), file.size()) == 0) return {};
  image.format = PNG_FORMAT_RGB;
  // The format must be set before PNG_IMAGE_SIZE, which sizes the buffer at three bytes per pixel
  // for RGB.
  std::vector<std::uint8_t> rgb(PNG_IMAGE_SIZE(image));
  if (png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr) == 0) return {};
  std::vector<std::uint32_t> pixels(rgb.size() / 3);
  // Bytes 0x12, 0x34, 0x56 pack to 0x123456.
  for (std::size_t i = 0; i < pixels.size(); ++i)
    pixels[i] = std::uint32_t{rgb[3 * i]} << 16 | std::uint32_t{rgb[3 * i + 1]} << 8 | rgb[3 * i + 2];
  return pixels;
}

// Screenshots go to the working folder: the test's own.
class Screenshot : public testing::TempFolder {
 protected:
  // The working directory moves into the test's temporary folder only after the base class has set
  // it up, and the old one is kept for TearDown.
  void SetUp() override {
    TempFolder::SetUp();
    home_ = fs::current_path();
    fs::current_path(dir_);
  }
  // The old directory comes back before the base class tears down the folder, so the folder is no
  // longer the working directory when it goes.
  void TearDown() override {
    fs::current_path(home_);
    TempFolder::TearDown();
  }
  fs::path home_;
};

TEST_F(Screenshot, F12SavesTheFrameAsDrawnUnderANewName) {
  std::unique_ptr<OffscreenPlatform> screen = CreateOffscreenPlatform();
  testing::FakePanel panel;
  auto program = std::make_unique<Program>();
  ASSERT_EQ(StartProgram(*program, *screen, panel, 7), StartUpResult::Running);
  panel.Press(kCommandStartReset);
  std::uint8_t keys[256] = {};
  const auto frame = [&](bool f12) {
    keys[kKeyF12] = f12 ? 1 : 0;
    screen->SetKeyboardState(keys);
    return RunFrame(*program, *screen, panel);
  };
  for (int i = 0; i < 150; ++i) ASSERT_TRUE(frame(false));
  // A file of the user's already holds the first name, so the screenshot must take the next one
  // and leave this file as it was.
  std::ofstream("zorvel-0001.png") << "a file of the user's";

  ASSERT_TRUE(frame(true));
  std::vector<std::uint32_t> shown(OffscreenPlatform::kWidth * OffscreenPlatform::kHeight);
  ASSERT_TRUE(screen->ReadPixels(shown.data()));
  EXPECT_EQ(DecodePng("zorvel-0002.png"), shown);
  // F12 still held in the next frame adds no file; only a fresh press after a release saves again.
  ASSERT_TRUE(frame(true));  // held: one picture
  ASSERT_TRUE(frame(false));
  EXPECT_FALSE(fs::exists("zorvel-0003.png"));
  ASSERT_TRUE(frame(true));
  EXPECT_TRUE(fs::exists("zorvel-0003.png"));
  std::ifstream kept("zorvel-0001.png");
  std::string text;
  std::getline(kept, text);
  EXPECT_EQ(text, "a file of the user's");
  EXPECT_TRUE(panel.Messages.empty());
}

TEST_F(Screenshot, NamesSkipEveryNameInUse) {
  // With an empty folder the name is relative to the working directory; the dangling symlink also
  // counts as a name in use.
  EXPECT_EQ(FreeScreenshotName(""), "zorvel-0001.png");
  std::ofstream("zorvel-0001.png");
  fs::create_symlink("nowhere", "zorvel-0002.png");
  EXPECT_EQ(FreeScreenshotName(""), "zorvel-0003.png");
  EXPECT_EQ(FreeScreenshotName(dir_.string()), (dir_ / "zorvel-0003.png").string());
}

}  // namespace
}  // namespace zorvel
