// The five image handles and the rectangles the screens cut out of the images.
#pragma once

#include <cstdint>

#include "platform/canvas.h"

namespace zorvel {

// Set once before the first frame; a handle that failed to load stays kImageLoadFailed and
// simply draws nothing.
struct ImageHandles {
  ImageHandle PlayWallImage;   // "png/wall.png": play screen background at (100, 50)
  ImageHandle PlayBlockImage;  // "png/block.png": cells and previews of the play screen
  ImageHandle EditWallImage;   // "png/wall2.png": editor background at (100, 50)
  ImageHandle EditBlockImage;  // "png/block.png" again: editor cells, palette, brush display
  ImageHandle EditToolImage;   // "png/e.png": eraser tile and clear button
};

// A source rectangle of an image, in pixels.
struct ImageRect {
  std::int32_t X;
  std::int32_t Y;
  std::int32_t Width;
  std::int32_t Height;
};

inline constexpr std::int32_t kTileSize = 20;

// The tile of CellCode k (1..8) in the block sheet: two rows of four.
constexpr ImageRect TileRect(std::int32_t k) {
  return ImageRect{kTileSize * ((k - 1) % 4), kTileSize * ((k - 1) / 4), kTileSize, kTileSize};
}

// The two parts of the tool image.
inline constexpr ImageRect kEraserRect{0, 0, 20, 20};
inline constexpr ImageRect kClearButtonRect{20, 0, 40, 20};

// Loads "png/wall.png", then "png/block.png". Results are not checked: a missing file only leaves
// its pictures out.
void LoadPlayImages(Canvas& canvas, ImageHandles& images);

// Loads "png/wall2.png", "png/block.png", then "png/e.png".
void LoadEditorImages(Canvas& canvas, ImageHandles& images);

}  // namespace zorvel
