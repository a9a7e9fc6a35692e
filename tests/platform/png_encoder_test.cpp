// The PNG encoder: a plain PNG for one picture; for several, an APNG whose every frame, put
// together from its changed rectangle as a player does, is the picture given.
#include "platform/png_encoder.h"

#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

namespace zorvel {
namespace {

// Reads a big-endian 32-bit value at `at`, the byte order PNG uses for lengths, sizes and sequence
// numbers. For example, the bytes 00 00 01 02 give 258.
std::uint32_t U32(const std::string& s, std::size_t at) {
  return std::uint32_t{static_cast<unsigned char>(s[at])} << 24 |
         std::uint32_t{static_cast<unsigned char>(s[at + 1])} << 16 |
         std::uint32_t{static_cast<unsigned char>(s[at + 2])} << 8 | static_cast<unsigned char>(s[at + 3]);
}

// Type holds the four type letters. Data is the payload without its length or CRC.
struct Chunk {
  std::string Type;
  std::string Data;
};

// Every chunk after the signature, each with its CRC checked.
std::vector<Chunk> Chunks(const std::string& file) {
  std::vector<Chunk> chunks;
  EXPECT_EQ(file.substr(0, 8), std::string("\x89PNG\r\n\x1a\n"));
  // Every chunk is a 4-byte length, a 4-byte type, its data and a 4-byte CRC, so at least 12 bytes
  // must remain for another chunk.
  for (std::size_t at = 8; at + 12 <= file.size();) {
    const std::uint32_t length = U32(file, at);
    // The CRC covers the type and the data but not the length, so this slice is exactly what crc32
    // is given.
    const std::string typed = file.substr(at + 4, 4 + length);
    EXPECT_EQ(U32(file, at + 8 + length),
              crc32(0L, reinterpret_cast<const Bytef*>(typed.data()), static_cast<uInt>(typed.size())));
    chunks.push_back({typed.substr(0, 4), typed.substr(4)});
    at += 12 + length;
  }
  return chunks;
}

// The frames as an APNG player shows them: each rectangle (no filter) replaces what was there.
std::vector<std::vector<std::uint32_t>> Play(const std::vector<Chunk>& chunks, int width, int height) {
  std::vector<std::vector<std::uint32_t>> frames;
  std::vector<std::uint32_t> canvas(static_cast<std::size_t>(width) * height);
  std::uint32_t x0 = 0, y0 = 0, w = 0, h = 0;
  for (const Chunk& c : chunks) {
    // Offsets in fcTL are: sequence number 0, width 4, height 8, x 12, y 16. The rectangle applies
    // to the data chunks that follow.
    if (c.Type == "fcTL") x0 = U32(c.Data, 12), y0 = U32(c.Data, 16), w = U32(c.Data, 4), h = U32(c.Data, 8);
    if (c.Type != "IDAT" && c.Type != "fdAT") continue;
    // An fdAT begins with a 4-byte sequence number before its zlib data; an IDAT has none.
    const std::string packed = c.Type == "IDAT" ? c.Data : c.Data.substr(4);
    // Each row is one filter byte followed by 3 bytes per RGB pixel. A 4 x 3 rectangle therefore
    // inflates to 3 * 13 = 39 bytes.
    std::string raw(h * (1 + 3 * w), '\0');
    uLongf size = raw.size();
    EXPECT_EQ(uncompress(reinterpret_cast<Bytef*>(raw.data()), &size,
                         reinterpret_cast<const Bytef*>(packed.data()), packed.size()),
              Z_OK);
    for (std::uint32_t y = 0; y < h; ++y) {
      EXPECT_EQ(raw[y * (1 + 3 * w)], '\0');
      for (std::uint32_t x = 0; x < w; ++x) {
        const auto* p = reinterpret_cast<const unsigned char*>(&raw[y * (1 + 3 * w) + 1 + 3 * x]);
        // Only the rectangle is written. Pixels outside it keep the values from earlier frames.
        canvas[(y0 + y) * width + x0 + x] = std::uint32_t{p[0]} << 16 | std::uint32_t{p[1]} << 8 | p[2];
      }
    }
    // A snapshot is taken after each data chunk. Comparing the result with the four pictures
    // therefore also checks that each frame has exactly one data chunk.
    frames.push_back(canvas);
  }
  return frames;
}

TEST(PngEncoder, AnAnimationShowsEveryFrameAndAPlainReaderTheFirst) {
  constexpr int kWidth = 7, kHeight = 5;
  std::vector<std::vector<std::uint32_t>> pictures(4, std::vector<std::uint32_t>(kWidth * kHeight));
  for (int i = 0; i < kWidth * kHeight; ++i)
    pictures[0][i] = (0x102030u * static_cast<std::uint32_t>(i)) & 0xFFFFFFu;
  pictures[1] = pictures[0];
  pictures[1][2 * kWidth + 3] = 0xFF0000u;  // one pixel
  // The changes are at (3, 2) and (6, 4), so their bounding rectangle spans x 3 to 6 and y 2 to 4,
  // which is 4 x 3.
  pictures[1][4 * kWidth + 6] = 0x00FF00u;  // and the far corner: a 4 x 3 rectangle
  pictures[2] = pictures[1];                // nothing changed
  pictures[3].assign(kWidth * kHeight, 0xABCDEFu);

  // Four frames are announced. The last two arguments show up in every fcTL as a delay of 1/5
  // second.
  PngEncoder encoder(kWidth, kHeight, 4, 1, 5);
  for (const auto& picture : pictures) ASSERT_TRUE(encoder.AddFrame(picture.data()));
  EXPECT_FALSE(encoder.AddFrame(pictures[0].data())) << "more frames than announced";
  const std::string file = encoder.Finish();
  const std::vector<Chunk> chunks = Chunks(file);
  ASSERT_GE(chunks.size(), 3u);
  EXPECT_EQ(chunks[0].Type, "IHDR");
  EXPECT_EQ(chunks[1].Type, "acTL");
  // acTL holds the frame count and then the play count, where 0 means playing forever.
  EXPECT_EQ(U32(chunks[1].Data, 0), 4u);
  EXPECT_EQ(U32(chunks[1].Data, 4), 0u) << "loops forever";
  EXPECT_EQ(chunks.back().Type, "IEND");
  std::uint32_t sequence = 0;
  int controls = 0;
  for (const Chunk& c : chunks) {
    if (c.Type != "fcTL" && c.Type != "fdAT") continue;
    // A single counter runs across both fcTL and fdAT chunks, starting from 0.
    EXPECT_EQ(U32(c.Data, 0), sequence++) << "sequence numbers count every chunk of the animation";
    if (c.Type != "fcTL") continue;
    ++controls;
    // Bytes 20 to 23 hold the delay as a 16-bit numerator and a 16-bit denominator: 1 and 5.
    EXPECT_EQ(c.Data.substr(20, 4), std::string("\0\1\0\5", 4)) << "1/5 second";
  }
  EXPECT_EQ(controls, 4);
  EXPECT_EQ(Play(chunks, kWidth, kHeight), pictures);

  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  // The APNG chunks are ancillary, so libpng's simplified reader skips them and decodes the
  // default image, which is the first picture.
  ASSERT_NE(png_image_begin_read_from_memory(&image, file.data(), file.size()), 0);
  image.format = PNG_FORMAT_RGB;
  // PNG_IMAGE_SIZE sizes the buffer for the format set just above, 3 bytes per pixel.
  std::vector<std::uint8_t> rgb(PNG_IMAGE_SIZE(image));
  ASSERT_NE(png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr), 0);
  for (int i = 0; i < kWidth * kHeight; ++i) {
    EXPECT_EQ(std::uint32_t{rgb[3 * i]} << 16 | std::uint32_t{rgb[3 * i + 1]} << 8 | rgb[3 * i + 2],
              pictures[0][i]);
  }
}

TEST(PngEncoder, OnePictureIsAPlainPngAndTooFewFramesNone) {
  const std::vector<std::uint32_t> picture(6, 0x336699u);
  PngEncoder one(3, 2, 1);
  ASSERT_TRUE(one.AddFrame(picture.data()));
  std::vector<std::string> types;
  for (const Chunk& c : Chunks(one.Finish())) types.push_back(c.Type);
  EXPECT_EQ(types, (std::vector<std::string>{"IHDR", "IDAT", "IEND"}));

  PngEncoder two(3, 2, 2);
  ASSERT_TRUE(two.AddFrame(picture.data()));
  // Two frames were announced but only one was added, so Finish gives an empty string.
  EXPECT_TRUE(two.Finish().empty());
}

}  // namespace
}  // namespace zorvel
