// Draws through the SDL platform's software renderer and reads the pixels back.
#include <gtest/gtest.h>
#include <png.h>

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "platform/sdl_platform.h"
#include "tests/support/alloc_counter.h"

namespace zorvel {
namespace {

constexpr std::uint32_t kBlack = 0x000000;
constexpr std::uint32_t kGrey = 0x404040;

// The field order matches PNG_FORMAT_RGBA, so a vector of these can be written directly as pixel
// rows.
struct Rgba {
  std::uint8_t R, G, B, A;
};

std::string TempPath(const std::string& name) {
  // gtest's TempDir ends with a path separator, so the name can be appended directly.
  return ::testing::TempDir() + "zorvel_platform_" + name;
}

// Writes a PNG of `width` x `height` pixels, row by row.
std::string WritePng(const std::string& name, int width, int height, const std::vector<Rgba>& pixels) {
  const std::string path = TempPath(name);
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(width);
  image.height = static_cast<png_uint_32>(height);
  image.format = PNG_FORMAT_RGBA;
  // A row stride of 0 tells libpng the rows are packed at width * 4 bytes. On failure
  // image.message holds libpng's reason.
  EXPECT_NE(png_image_write_to_file(&image, path.c_str(), 0, pixels.data(), 0, nullptr), 0) << image.message;
  return path;
}

::testing::AssertionResult Near(std::uint32_t actual, std::uint32_t expected, int tolerance = 2) {
  // Compares red, green and blue separately and ignores the top byte. The tolerance absorbs
  // rounding in blending and scaling.
  for (int shift : {16, 8, 0}) {
    const int a = static_cast<int>((actual >> shift) & 0xFF);
    const int e = static_cast<int>((expected >> shift) & 0xFF);
    if (std::abs(a - e) > tolerance) {
      return ::testing::AssertionFailure() << std::hex << "got 0x" << actual << ", expected 0x" << expected;
    }
  }
  return ::testing::AssertionSuccess();
}

// Each test gets its own offscreen platform, created by the member initialiser before SetUp. SetUp
// starts it and clears its back buffer to black.
class OffscreenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(platform_->Initialise(), 0);
    platform_->DrawToBackBuffer();
    ASSERT_EQ(platform_->ClearBackBuffer(), 0);
  }

  // Counts the pixels in [left, right) x [top, bottom) for which `test` holds.
  template <class Test>
  int CountPixels(int left, int top, int right, int bottom, Test test) {
    // Each call reads the whole picture, so counts taken after further drawing see the new state.
    std::vector<std::uint32_t> pixels(OffscreenPlatform::kWidth * OffscreenPlatform::kHeight);
    EXPECT_TRUE(platform_->ReadPixels(pixels.data()));
    int count = 0;
    for (int y = top; y < bottom; ++y) {
      for (int x = left; x < right; ++x) count += test(pixels[y * OffscreenPlatform::kWidth + x]) ? 1 : 0;
    }
    return count;
  }

  std::unique_ptr<OffscreenPlatform> platform_ = CreateOffscreenPlatform();
};

struct PixelCase {
  int X, Y;
  std::uint32_t Expected;
};

void ExpectPixels(OffscreenPlatform& platform, std::initializer_list<PixelCase> cases, const char* what) {
  for (const PixelCase& c : cases) {
    EXPECT_TRUE(Near(platform.ReadPixel(c.X, c.Y), c.Expected))
        << what << " at (" << c.X << ", " << c.Y << ")";
  }
}

TEST_F(OffscreenTest, BoxesCoverLeftTopUpToRightBottom) {
  const Color red = platform_->ColorFromRgb(255, 0, 0);
  const Color green = platform_->ColorFromRgb(0, 255, 0);
  EXPECT_EQ(red, 0xFF0000u);
  // Each channel is clamped separately: 300 becomes 0xFF, -4 becomes 0x00 and 18 becomes 0x12.
  EXPECT_EQ(platform_->ColorFromRgb(300, -4, 18), 0xFF0012u) << "channels are clamped";

  // Boxes are half-open: this one covers x 10 to 29 and y 20 to 39, so (30, 39) and (29, 40) stay
  // black.
  platform_->DrawBox(10, 20, 30, 40, red, true);
  // An outline box draws the edge pixels of the same half-open rectangle. The corners (109, 104)
  // and (100, 104) are lit, while the inside (105, 102) stays black.
  platform_->DrawBox(100, 100, 110, 105, green, false);
  // right equals left, so the box is zero pixels wide.
  platform_->DrawBox(200, 200, 200, 250, red, true);  // empty: nothing
  ExpectPixels(*platform_,
               {{10, 20, red}, {29, 39, red}, {30, 39, kBlack}, {29, 40, kBlack}, {9, 20, kBlack}},
               "filled box");
  ExpectPixels(*platform_,
               {{100, 100, green},
                {109, 100, green},
                {100, 104, green},
                {109, 104, green},
                {105, 102, kBlack},
                {110, 100, kBlack},
                {100, 105, kBlack}},
               "outline");
  EXPECT_EQ(CountPixels(195, 195, 205, 255, [](std::uint32_t p) { return p != kBlack; }), 0) << "empty box";

  // Extreme corners neither overflow nor miss the screen.
  platform_->DrawBox(INT_MIN, INT_MIN, INT_MAX, INT_MAX, green, true);
  // The box from INT_MIN to INT_MAX is clipped to the 640 x 480 screen and fills every pixel of
  // it.
  EXPECT_EQ(CountPixels(0, 0, 640, 480, [](std::uint32_t p) { return p == 0x00FF00; }), 640 * 480);
  ASSERT_EQ(platform_->ClearBackBuffer(), 0);
  EXPECT_EQ(CountPixels(0, 0, 640, 480, [](std::uint32_t p) { return p != kBlack; }), 0)
      << "cleared to black";
}

TEST_F(OffscreenTest, ImagesDrawWholeAndInPartWithAlpha) {
  // Row 0: opaque red, green, blue, fully transparent white. Row 1: half-transparent white.
  const Rgba w50{255, 255, 255, 128};
  const std::string path = WritePng(
      "rgba.png", 4, 2,
      {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {255, 255, 255, 0}, w50, w50, w50, w50});
  const ImageHandle image = platform_->LoadImage(path.c_str());
  ASSERT_NE(image, kImageLoadFailed);
  platform_->DrawBox(0, 0, 640, 480, kGrey, true);
  // 64 + 191 * 128 / 255 is about 159.9, and Near's tolerance accepts the 0xA0 that results from
  // rounding.
  const std::uint32_t whiteOverGrey = 0xA0A0A0;  // 64 + (255 - 64) * 128 / 255

  platform_->DrawImage(100, 100, image, true);
  ExpectPixels(*platform_,
               {{100, 100, 0xFF0000},
                {101, 100, 0x00FF00},
                {102, 100, 0x0000FF},
                {103, 100, kGrey},
                {100, 101, whiteOverGrey},
                {103, 101, whiteOverGrey},
                {99, 100, kGrey},
                {104, 100, kGrey},
                {100, 102, kGrey}},
               "whole, transparent");

  // With false the alpha is ignored, so the fully transparent white pixel is drawn as plain white.
  platform_->DrawImage(100, 150, image, false);
  ExpectPixels(*platform_, {{103, 150, 0xFFFFFF}, {100, 151, 0xFFFFFF}}, "whole, alpha ignored");

  // The arguments are the destination x and y, then the source x, y, width and height. Here that
  // is the 2 x 1 strip holding green and blue.
  platform_->DrawImagePart(200, 200, 1, 0, 2, 1, image, true);
  ExpectPixels(
      *platform_,
      {{200, 200, 0x00FF00}, {201, 200, 0x0000FF}, {199, 200, kGrey}, {202, 200, kGrey}, {200, 201, kGrey}},
      "part");

  // A source rectangle reaching outside the image is cut, never stretched.
  platform_->DrawImagePart(300, 300, -1, 0, 3, 1, image, true);
  // Only the pixel at (3, 1) lies inside the image, so exactly one blended pixel is drawn at (300,
  // 310).
  platform_->DrawImagePart(300, 310, 3, 1, 5, 5, image, true);
  ExpectPixels(*platform_,
               {{300, 300, kGrey},
                {301, 300, 0xFF0000},
                {302, 300, 0x00FF00},
                {303, 300, kGrey},
                {300, 310, whiteOverGrey},
                {301, 310, kGrey},
                {300, 311, kGrey}},
               "clipped part");

  // Arguments at the ends of the int range draw nothing and do not overflow.
  for (int big : {INT_MIN, INT_MAX}) {
    platform_->DrawImage(big, big, image, true);
    platform_->DrawImagePart(big, 0, 0, 0, 4, 2, image, true);
    // With a source start of INT_MIN or INT_MAX, adding the width naively would overflow.
    platform_->DrawImagePart(0, 400, big, big, INT_MAX, INT_MAX, image, true);
    platform_->DrawText(big, big, 0xFFFFFF, "far away");
  }
  // The source starts at INT_MIN + 1 and is INT_MAX wide, so it ends at x = 0, before the image:
  // an empty strip.
  platform_->DrawImagePart(0, 400, INT_MIN + 1, 0, INT_MAX, 2, image, true);
  // The band from y 380 to 480 covers every draw aimed at y = 400 above, and none of them may
  // change a pixel.
  EXPECT_EQ(CountPixels(0, 380, 640, 480, [](std::uint32_t p) { return p != kGrey; }), 0);
}

TEST_F(OffscreenTest, BrightnessScalesLaterImageDraws) {
  const std::string path = WritePng("solid.png", 2, 2, std::vector<Rgba>(4, Rgba{200, 100, 50, 255}));
  const ImageHandle image = platform_->LoadImage(path.c_str());
  ASSERT_NE(image, kImageLoadFailed);
  const struct {
    int R, G, B;
    std::uint32_t Expected;
  } cases[] = {
      {255, 255, 255, 0xC86432},  // unchanged
      {127, 127, 127, 0x643219},  // halved
      {255, 0, 127, 0xC80019},    // per channel
      {300, -5, 255, 0xC80032},   // clamped to 0..255
      {0, 0, 0, 0x000000},
  };
  int y = 0;
  for (const auto& c : cases) {
    platform_->SetDrawBrightness(c.R, c.G, c.B);
    platform_->DrawImage(0, y, image, true);
    // The same brightness has to apply to partial draws as well.
    platform_->DrawImagePart(10, y, 0, 0, 1, 1, image, true);
    EXPECT_TRUE(Near(platform_->ReadPixel(0, y), c.Expected))
        << "whole at " << c.R << "," << c.G << "," << c.B;
    EXPECT_TRUE(Near(platform_->ReadPixel(10, y), c.Expected))
        << "part at " << c.R << "," << c.G << "," << c.B;
    // The rows are 4 pixels apart, so the 2-pixel-tall draws never overlap.
    y += 4;
  }
  platform_->SetDrawBrightness(127, 127, 127);
  platform_->DrawBox(100, 100, 101, 101, 0xFFFFFF, true);
  // The box is read back exactly white, even though the brightness is still at half.
  EXPECT_EQ(platform_->ReadPixel(100, 100), 0xFFFFFFu) << "boxes ignore the brightness";
}

TEST_F(OffscreenTest, FailedImagesGiveMinusOneAndDrawNothing) {
  const std::string garbage = TempPath("garbage.png");
  std::ofstream(garbage) << "not a PNG at all";
  const std::string truncated = TempPath("truncated.png");
  {
    std::vector<Rgba> noise(64 * 64);
    for (std::size_t i = 0; i < noise.size(); ++i)
      noise[i] = Rgba{std::uint8_t(i * 7), std::uint8_t(i * 13), 0, 255};
    const std::string whole = WritePng("whole.png", 64, 64, noise);
    std::ifstream in(whole, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The file keeps only its first half, so its header is valid but its data ends early.
    std::ofstream(truncated, std::ios::binary) << bytes.substr(0, bytes.size() / 2);
  }
  // TempDir is a folder, not a file, and loading it must fail as well.
  for (const std::string& path : {TempPath("missing.png"), garbage, truncated, ::testing::TempDir()}) {
    EXPECT_EQ(platform_->LoadImage(path.c_str()), kImageLoadFailed) << path;
  }
  EXPECT_EQ(platform_->LoadImage(nullptr), kImageLoadFailed);

  // No image has loaded successfully in this test, so none of these handles refers to a loaded
  // image.
  for (ImageHandle handle : {kImageLoadFailed, 7, 64, 1 << 30}) {
    platform_->DrawImage(0, 0, handle, true);
    platform_->DrawImagePart(0, 0, 0, 0, 20, 20, handle, true);
  }
  EXPECT_EQ(CountPixels(0, 0, 640, 480, [](std::uint32_t p) { return p != kBlack; }), 0);

  // The handle table is fixed: once full, loads fail instead of overrunning it.
  const std::string small = WritePng("small.png", 1, 1, {{1, 2, 3, 255}});
  int loaded = 0;
  // The same file is loaded a hundred times. The bounds require more than 10 loads to succeed and
  // at least one to fail.
  for (int i = 0; i < 100; ++i) loaded += platform_->LoadImage(small.c_str()) != kImageLoadFailed ? 1 : 0;
  EXPECT_GT(loaded, 10);
  EXPECT_LT(loaded, 100);
}

TEST_F(OffscreenTest, TextDrawsInItsColourNearItsPosition) {
  const Color white = platform_->ColorFromRgb(255, 255, 255);
  platform_->DrawText(50, 60, white, "Speed");
  auto isWhite = [](std::uint32_t p) { return p == 0xFFFFFF; };
  auto isLit = [](std::uint32_t p) { return p != kBlack; };
  // Text drawn at (50, 60) is expected inside a 60 x 24 box that starts there.
  EXPECT_GT(CountPixels(50, 60, 110, 84, isWhite), 20) << "white pixels in the text's box";
  // The counts are equal only if every lit pixel falls inside the text's box.
  EXPECT_EQ(CountPixels(0, 0, 640, 480, isLit), CountPixels(50, 60, 110, 84, isLit)) << "nothing outside it";

  ASSERT_EQ(platform_->ClearBackBuffer(), 0);
  platform_->DrawText(300, 400, platform_->ColorFromRgb(255, 0, 0), "Speed");
  EXPECT_GT(CountPixels(300, 400, 360, 424, [](std::uint32_t p) { return p == 0xFF0000; }), 20);
  // The mask keeps only the green and blue bytes.
  EXPECT_EQ(CountPixels(0, 0, 640, 480, [](std::uint32_t p) { return (p & 0x00FFFF) != 0; }), 0)
      << "a red text has no green or blue: the cached white one was not reused";

  // Empty and null texts are accepted and draw nothing.
  platform_->DrawText(0, 0, white, "");
  platform_->DrawText(0, 0, white, nullptr);
}

// The play screen draws about 18 texts a frame, most of them unchanged from the frame before.
TEST_F(OffscreenTest, RepeatedFrameDoesNotAllocate) {
  const std::string path = WritePng("frame.png", 20, 20, std::vector<Rgba>(400, Rgba{50, 60, 70, 255}));
  const ImageHandle image = platform_->LoadImage(path.c_str());
  const char* texts[] = {"zorvel", "triple", "double",     "single", "Speed", "10",
                         "Press",  "OFF",    "see Next 1", "0",      "Ready", "123"};
  // A frame goes through the same calls as the play screen: a box, an image, a dimmed partial
  // image and twelve texts, then Present.
  auto frame = [&] {
    platform_->ProcessMessages();
    platform_->ClearBackBuffer();
    platform_->DrawBox(0, 0, 640, 480, 0, true);
    platform_->DrawImage(100, 50, image, true);
    platform_->SetDrawBrightness(127, 127, 127);
    platform_->DrawImagePart(110, 60, 0, 0, 20, 20, image, true);
    platform_->SetDrawBrightness(255, 255, 255);
    int y = 0;
    for (const char* text : texts) platform_->DrawText(0, y += 30, 0xFFFFFF, text);
    platform_->Present();
  };
  // The first frame runs before counting, so the zero-allocation rule applies only to repeated
  // frames.
  frame();
  const std::uint64_t before = testing::AllocationCount();
  for (int i = 0; i < 5; ++i) frame();
  EXPECT_EQ(testing::AllocationCount(), before);
}

// The picture in a larger output: whole-number scale, centred, black around, and the mouse mapped
// back onto exactly the picture pixels drawn under it.
TEST(ScaledOutput, PictureIsScaledCentredAndTheMouseMapsBackExactly) {
  struct Case {
    int Width, Height, Scale, Left, Top;
  };
  // The scale is the whole number that fits both ways. For 1301 x 1000 it is min(2, 2) = 2, giving
  // a 1280 x 960 picture with left (1301 - 1280) / 2 = 10 and top (1000 - 960) / 2 = 20. For 2000
  // x 1500 it is 3, with a 40 and 30 margin.
  for (const Case c : {Case{640, 480, 1, 0, 0}, Case{1280, 960, 2, 0, 0}, Case{1301, 1000, 2, 10, 20},
                       Case{1000, 700, 1, 180, 110}, Case{2000, 1500, 3, 40, 30}}) {
    auto platform = CreateOffscreenPlatform(c.Width, c.Height);
    ASSERT_EQ(platform->Initialise(), 0);
    ASSERT_EQ(platform->ClearBackBuffer(), 0);
    // The 3 x 2 white box covers 6 picture pixels, which become 6 * Scale * Scale output pixels.
    platform->DrawBox(200, 100, 203, 102, 0xFFFFFF, true);
    // The picture's pixel (0, 0) must land at output (Left, Top).
    platform->DrawBox(0, 0, 1, 1, 0xFF0000, true);
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(c.Width) * c.Height);
    ASSERT_TRUE(platform->ReadPixels(pixels.data()));
    const std::string name = std::to_string(c.Width) + "x" + std::to_string(c.Height);
    EXPECT_EQ(pixels[static_cast<std::size_t>(c.Top) * c.Width + c.Left], 0xFF0000u) << name << ": corner";
    int white = 0;
    for (int y = 0; y < c.Height; ++y) {
      for (int x = 0; x < c.Width; ++x) {
        platform->SetMouseState(0, x, y);
        int px = 0;
        int py = 0;
        // ReadMousePosition reports picture coordinates for an output position set by
        // SetMouseState.
        platform->ReadMousePosition(&px, &py);
        const bool inBox = px >= 200 && px < 203 && py >= 100 && py < 102;
        const bool isWhite = pixels[static_cast<std::size_t>(y) * c.Width + x] == 0xFFFFFFu;
        white += isWhite ? 1 : 0;
        // An output pixel is white exactly when its mapped picture position lies inside the box,
        // so the mapping and the drawing agree pixel for pixel.
        if (inBox != isWhite) {
          ADD_FAILURE() << name << ": output (" << x << ", " << y << ") maps to (" << px << ", " << py << ")";
          // Stops at the first mismatch rather than reporting one failure for each of up to
          // millions of pixels.
          return;
        }
      }
    }
    EXPECT_EQ(white, 6 * c.Scale * c.Scale) << name;
    // One pixel above and to the left of the picture must map to negative picture coordinates.
    platform->SetMouseState(0, c.Left - 1, c.Top - 1);
    int px = 0;
    int py = 0;
    platform->ReadMousePosition(&px, &py);
    EXPECT_LT(px, 0) << name << ": the black around is outside the picture";
    EXPECT_LT(py, 0) << name;
  }
}

// Texts are rendered at the scaled size rather than blown up: a scaled text has the full-size
// font's fine detail, so its pixels are not all in 2 x 2 blocks.
TEST(ScaledOutput, TextIsRenderedAtTheScaledSize) {
  // At 1280 x 960 the scale is 2, so a text that was blown up would consist only of uniform 2 x 2
  // blocks.
  auto platform = CreateOffscreenPlatform(1280, 960);
  ASSERT_EQ(platform->Initialise(), 0);
  ASSERT_EQ(platform->ClearBackBuffer(), 0);
  platform->DrawText(50, 60, 0xFFFFFF, "Speed");
  std::vector<std::uint32_t> pixels(1280 * 960);
  ASSERT_TRUE(platform->ReadPixels(pixels.data()));
  int lit = 0;
  int blocksNotUniform = 0;
  for (int y = 0; y < 960; y += 2) {
    for (int x = 0; x < 1280; x += 2) {
      const std::uint32_t a = pixels[y * 1280 + x];
      const bool uniform = a == pixels[y * 1280 + x + 1] && a == pixels[(y + 1) * 1280 + x] &&
                           a == pixels[(y + 1) * 1280 + x + 1];
      lit += a != kBlack ? 1 : 0;
      blocksNotUniform += uniform ? 0 : 1;
      if (a != kBlack) {
        // The text at picture (50, 60), doubled, starts at output (100, 120). The bounds allow a
        // 70 x 30 picture-pixel area.
        EXPECT_GE(x, 100);
        EXPECT_GE(y, 120);
        EXPECT_LT(x, 240);
        EXPECT_LT(y, 180);
      }
    }
  }
  EXPECT_GT(lit, 40);
  // Non-uniform blocks show detail finer than one picture pixel.
  EXPECT_GT(blocksNotUniform, 20);
}

TEST(OffscreenPlatformTest, QuitFromTheHookSticks) {
  auto platform = CreateOffscreenPlatform();
  // Present returns nonzero when the platform has not been initialised.
  EXPECT_NE(platform->Present(), 0) << "not initialised";
  ASSERT_EQ(platform->Initialise(), 0);
  int calls = 0;
  // The hook returns 1 only on its second call and 0 on every call after that.
  platform->SetMessageHook([&calls] { return ++calls == 2 ? 1 : 0; });
  EXPECT_EQ(platform->ProcessMessages(), 0);
  EXPECT_EQ(platform->Present(), 0);
  EXPECT_NE(platform->ProcessMessages(), 0);
  // This later call to the hook returns 0, yet the quit already seen is still reported.
  EXPECT_NE(platform->ProcessMessages(), 0) << "a quit is kept";
  EXPECT_NE(platform->Present(), 0);
  // Only the one Present that succeeded is counted.
  EXPECT_EQ(platform->PresentCount(), 1);
  platform->ShutDown();
  // After ShutDown, clearing returns nonzero like any other drawing call.
  EXPECT_NE(platform->ClearBackBuffer(), 0) << "shut down";
}

}  // namespace
}  // namespace zorvel
