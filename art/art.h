// The game's own pictures, drawn pixel by pixel in memory: the four images of png/, the program's
// icon and a preview of a play screen. Writing them to files is the image generator's part.
#pragma once

#include <cstdint>
#include <vector>

namespace zorvel::art {

struct Rgba {
  std::uint8_t R;
  std::uint8_t G;
  std::uint8_t B;
  std::uint8_t A;
  bool operator==(const Rgba&) const = default;
};
static_assert(sizeof(Rgba) == 4, "pixels are handed on as packed RGBA bytes (PNG files, the window's icon)");

struct Picture {
  int Width = 0;
  int Height = 0;
  std::vector<Rgba> Pixels;  // row by row from the top

  Picture() = default;
  Picture(int width, int height) : Width(width), Height(height), Pixels(std::size_t(width) * height) {}
  Rgba& At(int x, int y) { return Pixels[std::size_t(y) * Width + x]; }
  const Rgba& At(int x, int y) const { return Pixels[std::size_t(y) * Width + x]; }
};

Picture MakeBlockSheet();  // block.png: 80 x 40, tiles 1..7 for the kinds, 8 grey
Picture MakePlayWall();    // wall.png: 220 x 420, frame around the 200 x 400 cell area
Picture MakeEditWall();    // wall2.png: same geometry, the editor's look
Picture MakeToolImage();   // e.png: 60 x 20, eraser tile and "CLEAR" button

struct NamedPicture {
  const char* FileName;
  Picture (*Make)();
};

inline constexpr NamedPicture kPictures[] = {
    {"block.png", MakeBlockSheet},
    {"wall.png", MakePlayWall},
    {"wall2.png", MakeEditWall},
    {"e.png", MakeToolImage},
};

// The program's icon, `size` pixels square: the desktop's icons, the main window's and the page's.
Picture MakeIcon(int size);
inline constexpr int kIconSizes[] = {16, 24, 32, 48, 64, 128, 256};
// The web page's icons (its manifest names them), committed in web/page/icons/zorvel-<N>.png.
inline constexpr int kPageIconSizes[] = {192, 512};

// A mock play screen from the sheet and the wall, for looking at the pictures together.
Picture MakePlayPreview(const Picture& sheet, const Picture& wall);

}  // namespace zorvel::art
