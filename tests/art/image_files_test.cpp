/*
 * Checks that the PNG files kept in the source tree match, pixel for pixel, what the generator
 * functions make now, and that the block sheet, walls and tool image have the sizes and tile
 * layout the screens use. Each check reads a file with images::ReadPng, builds the same picture in
 * memory, asserts the sizes and compares the pixels; a failed read must name the file.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <tuple>

#include "art/art.h"
#include "tools/images/png_file.h"

namespace zorvel::art {
namespace {

// Paths start at ZORVEL_SOURCE_DIR, so the files are found from whatever folder the test runs in.
std::string Committed(const char* fileName) {
  return std::string(ZORVEL_SOURCE_DIR) + "/png/" + fileName;
}

TEST(ImageFiles, CommittedPicturesAreTheGeneratorsOutput) {
  for (const NamedPicture& named : kPictures) {
    SCOPED_TRACE(named.FileName);
    Picture committed;
    std::string error;
    ASSERT_TRUE(images::ReadPng(Committed(named.FileName), committed, error)) << error;
    const Picture made = named.Make();
    ASSERT_EQ(committed.Width, made.Width);
    ASSERT_EQ(committed.Height, made.Height);
    EXPECT_TRUE(committed.Pixels == made.Pixels) << "regenerate png/ with zorvel-make-images";
  }
}

TEST(ImageFiles, CommittedPageIconsAreTheGeneratorsOutput) {
  for (const int size : kPageIconSizes) {
    const std::string name = "zorvel-" + std::to_string(size) + ".png";
    SCOPED_TRACE(name);
    Picture committed;
    std::string error;
    ASSERT_TRUE(images::ReadPng(std::string(ZORVEL_SOURCE_DIR) + "/web/page/icons/" + name, committed, error))
        << error;
    ASSERT_EQ(committed.Width, size);
    ASSERT_EQ(committed.Height, size);
    EXPECT_TRUE(committed.Pixels == MakeIcon(size).Pixels)
        << "regenerate web/page/icons with zorvel-make-images --page-icons";
  }
}

TEST(ImageFiles, PicturesCoverWhatTheScreensCut) {
  const Picture sheet = MakeBlockSheet();
  ASSERT_GE(sheet.Width, 80);
  ASSERT_GE(sheet.Height, 40);
  // Tiles are solid, and each kind has a colour of its own (compared at the tile's centre).
  std::set<std::tuple<int, int, int>> centres;
  for (int k = 1; k <= 8; ++k) {
    // Tiles lie four to a row, 20 pixels square: for k = 6, left = 20 * 1 = 20 and top = 20 * 1 =
    // 20, which is the second tile of the second row.
    const int left = 20 * ((k - 1) % 4), top = 20 * ((k - 1) / 4);
    for (int y = top; y < top + 20; ++y) {
      for (int x = left; x < left + 20; ++x) ASSERT_EQ(sheet.At(x, y).A, 255) << "tile " << k;
    }
    const Rgba c = sheet.At(left + 10, top + 12);
    centres.insert({c.R, c.G, c.B});
  }
  // Eight entries in the set means no two of the eight tiles share a centre colour.
  EXPECT_EQ(centres.size(), 8u);

  for (const Picture& wall : {MakePlayWall(), MakeEditWall()}) {
    EXPECT_EQ(wall.Width, 220);
    EXPECT_EQ(wall.Height, 420);
  }
  EXPECT_FALSE(MakePlayWall().Pixels == MakeEditWall().Pixels);

  const Picture tools = MakeToolImage();
  EXPECT_GE(tools.Width, 60);
  EXPECT_GE(tools.Height, 20);
}

TEST(ImageFiles, ReadingAMissingFileFailsWithItsName) {
  Picture picture;
  std::string error;
  // The folder does not exist, so the read fails, and the message must still carry the file name.
  EXPECT_FALSE(images::ReadPng("no-such-folder/none.png", picture, error));
  EXPECT_NE(error.find("none.png"), std::string::npos);
}

}  // namespace
}  // namespace zorvel::art
