/*
 * Paints the game's pictures pixel by pixel from a few shading helpers. Colours are mixed as
 * doubles in Rgb and rounded into Rgba bytes only when written. BevelPixel shades a raised box by
 * each pixel's distance to its nearest edge. Supersample smooths curved shapes by averaging 16
 * alpha-weighted samples, and Over lays one pixel on another. The Make functions build each
 * picture from these; the preview is then composed from an already made sheet and wall.
 */
#include "art/art.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "field/screen_geometry.h"

namespace zorvel::art {
namespace {

struct Rgb {
  double R;
  double G;
  double B;
};

constexpr Rgb kWhite{255, 255, 255};
constexpr Rgb kBlack{0, 0, 0};

// t = 0 gives a and t = 1 gives b; Shade keeps `factor` of each channel (0.42 keeps 42%), and Tint
// moves `t` of the way to white.
Rgb Mix(const Rgb& a, const Rgb& b, double t) {
  return {a.R + (b.R - a.R) * t, a.G + (b.G - a.G) * t, a.B + (b.B - a.B) * t};
}
Rgb Shade(const Rgb& c, double factor) {
  return Mix(kBlack, c, factor);
}
Rgb Tint(const Rgb& c, double t) {
  return Mix(c, kWhite, t);
}

// Rounds before clamping, so 255.6 becomes 256 and then 255, and never wraps round a byte.
std::uint8_t Channel(double v) {
  return static_cast<std::uint8_t>(std::clamp(std::lround(v), 0L, 255L));
}
Rgba Opaque(const Rgb& c) {
  return {Channel(c.R), Channel(c.G), Channel(c.B), 255};
}
constexpr Rgba kClear{0, 0, 0, 0};

// Which edge of a w x h box a pixel is closest to; ties go to top/left, which keeps bevel
// corners on the diagonal.
enum class Edge { Top, Left, Bottom, Right };
Edge NearestEdge(int x, int y, int w, int h) {
  const int top = y, left = x, bottom = h - 1 - y, right = w - 1 - x;
  const int best = std::min({top, left, bottom, right});
  if (best == top) return top <= right ? Edge::Top : Edge::Right;
  if (best == left) return left <= bottom ? Edge::Left : Edge::Bottom;
  return best == bottom ? Edge::Bottom : Edge::Right;
}
int EdgeDistance(int x, int y, int w, int h) {
  return std::min({x, y, w - 1 - x, h - 1 - y});
}
bool LitEdge(Edge e) {
  return e == Edge::Top || e == Edge::Left;
}

// A raised tile: dark outline, light top/left bevel, dark bottom/right bevel, softly lit face.
Rgb BevelPixel(const Rgb& base, int x, int y, int w, int h, int bevel) {
  // The outermost ring (d = 0) is the dark outline. Rings 1..bevel fade with depth: with a bevel
  // of 3, a lit ring at d = 1 is tinted 0.55 and one at d = 3 is tinted about 0.38. Past the bevel
  // lies the face.
  const int d = EdgeDistance(x, y, w, h);
  if (d == 0) return Shade(base, 0.42);
  if (d <= bevel) {
    const double depth = double(d - 1) / bevel;
    return LitEdge(NearestEdge(x, y, w, h)) ? Tint(base, 0.55 - 0.25 * depth)
                                            : Shade(base, 0.62 + 0.12 * depth);
  }
  // fy runs from 0 at the face's top towards 1 at its bottom, so the face's tint fades from 0.14
  // to nearly none.
  const double fy = double(y - bevel) / (h - 2 * bevel);
  return Tint(base, 0.14 * (1.0 - fy));
}

// Average of 4 x 4 samples of `colour(fx, fy)` over the pixel.
template <typename F>
Rgba Supersample(int x, int y, F colour) {
  double r = 0, g = 0, b = 0, a = 0;
  for (int sy = 0; sy < 4; ++sy) {
    for (int sx = 0; sx < 4; ++sx) {
      // Samples sit at quarter-pixel centres: 0.125, 0.375, 0.625 and 0.875 across the pixel.
      const Rgba c = colour(x + (sx + 0.5) / 4.0, y + (sy + 0.5) / 4.0);
      // Colours are weighted by alpha so that clear samples don't darken the average, and the
      // summed alpha over 16 samples gives coverage. Example: 8 white samples at alpha 70 give an
      // alpha of about 35 and a colour of 255.
      const double alpha = c.A / 255.0;
      r += c.R * alpha;
      g += c.G * alpha;
      b += c.B * alpha;
      a += alpha;
    }
  }
  // With no covered sample the pixel is clear, which also keeps the divisions below away from
  // zero.
  if (a == 0) return kClear;
  return {Channel(r / a), Channel(g / a), Channel(b / a), Channel(a / 16.0 * 255.0)};
}

// Blends the colour by the top pixel's alpha and keeps the larger alpha, rather than doing full
// alpha compositing.
Rgba Over(const Rgba& top, const Rgba& below) {
  const double t = top.A / 255.0;
  return {Channel(below.R + (top.R - below.R) * t), Channel(below.G + (top.G - below.G) * t),
          Channel(below.B + (top.B - below.B) * t), std::max(top.A, below.A)};
}

// Tiles 1..7 are the kinds Z J S T O I L; 8 is the grey block.
constexpr Rgb kTileColours[8] = {
    {226, 66, 72},    // Z red
    {58, 108, 226},   // J blue
    {76, 186, 92},    // S green
    {160, 86, 214},   // T purple
    {240, 200, 56},   // O yellow
    {56, 196, 226},   // I cyan
    {244, 142, 52},   // L orange
    {132, 136, 146},  // grey
};

void DrawTile(Picture& picture, int left, int top, const Rgb& base) {
  for (int y = 0; y < 20; ++y) {
    for (int x = 0; x < 20; ++x) {
      // Each tile is 20 x 20 with a 3-pixel bevel. The gloss is an ellipse centred at (8, 6.5)
      // with radii 3.5 and 1.5, white at alpha 70.
      const Rgba face = Opaque(BevelPixel(base, x, y, 20, 20, 3));
      // A soft gloss near the lit corner.
      const Rgba gloss = Supersample(x, y, [&](double fx, double fy) {
        const double gx = (fx - 8.0) / 3.5, gy = (fy - 6.5) / 1.5;
        return gx * gx + gy * gy <= 1.0 ? Rgba{255, 255, 255, 70} : kClear;
      });
      picture.At(left + x, top + y) = Over(gloss, face);
    }
  }
}

// Frame around the 200 x 400 cell area that starts 10 pixels in; `band(x, y)` colours the flat
// middle of the frame. Outer corners are rounded off to transparent.
template <typename Band>
void DrawFrame(Picture& picture, const Rgb& base, Band band) {
  const int w = picture.Width, h = picture.Height;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      // Only the outer 10 pixels belong to the frame; the pixels inside are skipped and left for
      // DrawWell.
      const int d = EdgeDistance(x, y, w, h);
      if (d >= 10) continue;
      const Edge edge = NearestEdge(x, y, w, h);
      Rgb c = band(x, y);
      // Rings 0 and 9 are dark outlines. Rings 1..3 form the outer bevel, lit at the top and left.
      // Rings 7..8 reverse the light so the well looks sunk. Rings 4..6 keep the band's colour.
      if (d == 0 || d == 9)
        c = Shade(base, 0.3);
      else if (d <= 3)
        c = LitEdge(edge) ? Tint(base, 0.5 - 0.12 * (d - 1)) : Shade(base, 0.55 + 0.1 * (d - 1));
      else if (d >= 7)
        c = LitEdge(edge) ? Shade(base, 0.5 + 0.1 * (d - 7)) : Tint(base, 0.35 - 0.1 * (d - 7));
      picture.At(x, y) = Opaque(c);
    }
  }
  // Rounded outer corners and a rivet in each corner of the band.
  const int cornerX[2] = {0, w - 1}, cornerY[2] = {0, h - 1};
  for (int cy : cornerY) {
    for (int cx : cornerX) {
      for (int y = 0; y < 10; ++y) {
        for (int x = 0; x < 10; ++x) {
          // px and py mirror x and y for the right and bottom corners, so one 10 x 10 loop serves
          // all four corners.
          const int px = cx == 0 ? x : w - 1 - x, py = cy == 0 ? y : h - 1 - y;
          // The frame pixel is read before it is overwritten, so Supersample blends it only with
          // clear.
          const Rgba frame = picture.At(px, py);
          const double ox = cx == 0 ? 4.0 : w - 4.0, oy = cy == 0 ? 4.0 : h - 4.0;
          picture.At(px, py) = Supersample(px, py, [&](double fx, double fy) {
            // A sample is cut away only when it lies beyond the corner centre on both axes and
            // more than 4 pixels from it, which rounds the corner with a radius of 4.
            const bool outside = (cx == 0 ? fx < ox : fx > ox) && (cy == 0 ? fy < oy : fy > oy) &&
                                 std::hypot(fx - ox, fy - oy) > 4.0;
            return outside ? kClear : frame;
          });
        }
      }
      const double rx = cx == 0 ? 5.0 : w - 5.0, ry = cy == 0 ? 5.0 : h - 5.0;
      for (int y = int(ry) - 3; y <= int(ry) + 3; ++y) {
        for (int x = int(rx) - 3; x <= int(rx) + 3; ++x) {
          const Rgba below = picture.At(x, y);
          const Rgba rivet = Supersample(x, y, [&](double fx, double fy) {
            const double dx = fx - rx, dy = fy - ry, r = std::hypot(dx, dy);
            if (r > 2.2) return kClear;
            // The rivet has a radius of 2.2 around a point 5 pixels in from the corner. Its tint
            // rises towards the upper left: at dx = dy = -1.5 it is 0.9, and at +1.5 it is 0.2.
            return Opaque(Tint(base, 0.55 - 0.35 * (dx + dy) / 3.0));
          });
          picture.At(x, y) = Over(rivet, below);
        }
      }
    }
  }
}

// The empty well behind the cells, with faint lines on the cells' edges.
void DrawWell(Picture& picture, const Rgb& top, const Rgb& bottom, const Rgb& line) {
  for (int y = 10; y < 410; ++y) {
    for (int x = 10; x < 210; ++x) {
      // The gradient covers the 400 rows of the cell area, y 10 to 409, from `top` to `bottom`.
      const Rgb back = Mix(top, bottom, (y - 10) / 399.0);
      // A line runs on each cell's top and left edge every 20 pixels; the last right and bottom
      // edges fall on the frame.
      const bool onLine = (x - 10) % 20 == 0 || (y - 10) % 20 == 0;
      picture.At(x, y) = Opaque(onLine ? line : back);
    }
  }
}

// 5 x 7 capitals for the clear button.
struct Glyph {
  char Letter;
  const char* Rows[7];
};
constexpr Glyph kFont[] = {
    {'A', {".###.", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"}},
    {'C', {".###.", "#...#", "#....", "#....", "#....", "#...#", ".###."}},
    {'E', {"#####", "#....", "#....", "####.", "#....", "#....", "#####"}},
    {'L', {"#....", "#....", "#....", "#....", "#....", "#....", "#####"}},
    {'R', {"####.", "#...#", "#...#", "####.", "#.#..", "#..#.", "#...#"}},
};

void DrawWord(Picture& picture, int left, int top, const char* word, const Rgb& ink, const Rgb& shadow) {
  for (int i = 0; word[i] != '\0'; ++i) {
    const Glyph* glyph =
        std::find_if(std::begin(kFont), std::end(kFont), [&](const Glyph& g) { return g.Letter == word[i]; });
    // Letters missing from kFont, such as a space, leave a blank 6-pixel step.
    if (glyph == std::end(kFont)) continue;
    for (int y = 0; y < 7; ++y) {
      for (int x = 0; x < 5; ++x) {
        if (glyph->Rows[y][x] != '#') continue;
        const int px = left + 6 * i + x, py = top + y;
        // The shadow lies one pixel down and to the right. That pixel falls in a later row of the
        // glyph, so ink drawn there later still covers the shadow.
        picture.At(px + 1, py + 1) = Opaque(shadow);
        picture.At(px, py) = Opaque(ink);
      }
    }
  }
}

}  // namespace

Picture MakeBlockSheet() {
  Picture sheet(80, 40);
  // Four tiles go in each row of the sheet: tile 5 lands at (0, 20) and tile 8 at (60, 20).
  for (int k = 1; k <= 8; ++k) DrawTile(sheet, 20 * ((k - 1) % 4), 20 * ((k - 1) / 4), kTileColours[k - 1]);
  return sheet;
}

Picture MakePlayWall() {
  Picture wall(220, 420);
  const Rgb steel{66, 88, 132};
  // The band's tint fades from 12% at the top to none at the bottom.
  DrawFrame(wall, steel, [&](int, int y) { return Tint(steel, 0.12 * (1.0 - y / 419.0)); });
  DrawWell(wall, {12, 16, 28}, {20, 26, 44}, {30, 38, 60});
  return wall;
}

Picture MakeEditWall() {
  Picture wall(220, 420);
  const Rgb copper{170, 104, 54};
  // Diagonal stripes in the band say "workshop" at a glance.
  DrawFrame(wall, copper,
            [&](int x, int y) { return ((x + y) / 5) % 2 == 0 ? copper : Shade(copper, 0.78); });
  DrawWell(wall, {28, 22, 18}, {34, 26, 20}, {52, 40, 30});
  // Rows 16..20 take no paint: hatch them and mark their lower edge with a dashed line.
  for (int y = 10; y < 110; ++y) {
    for (int x = 10; x < 210; ++x) {
      if ((x - y + 400) % 6 == 0) wall.At(x, y) = Opaque({46, 36, 28});
    }
  }
  for (int x = 10; x < 210; ++x) {
    // Dashes are 6 pixels on and 4 off, along the top edge of row 15.
    if ((x - 10) % 10 < 6) wall.At(x, 110) = Opaque({214, 160, 70});
  }
  return wall;
}

Picture MakeToolImage() {
  Picture tools(60, 20);
  // Eraser tile: a light panel with a tilted two-tone eraser.
  const Rgb panel{204, 208, 216};
  // u runs along the eraser and v across it, after a turn of -0.6 radians. A band one unit wide on
  // the outside is the dark outline. The part where u < -1 is pink and the rest blue, and v < -1
  // gives a lighter stripe.
  const double angle = -0.6, ca = std::cos(angle), sa = std::sin(angle);
  for (int y = 0; y < 20; ++y) {
    for (int x = 0; x < 20; ++x) {
      const Rgba back = Opaque(BevelPixel(panel, x, y, 20, 20, 2));
      tools.At(x, y) = Over(Supersample(x, y,
                                        [&](double fx, double fy) {
                                          const double dx = fx - 10.0, dy = fy - 10.5;
                                          const double u = dx * ca + dy * sa, v = -dx * sa + dy * ca;
                                          if (std::abs(u) > 7.0 || std::abs(v) > 3.6) return kClear;
                                          if (std::abs(u) > 6.0 || std::abs(v) > 2.6)
                                            return Opaque({44, 40, 52});
                                          const Rgb body = u < -1.0 ? Rgb{238, 120, 150} : Rgb{86, 120, 200};
                                          return Opaque(v < -1.0 ? Tint(body, 0.3) : body);
                                        }),
                            back);
    }
  }
  // Clear button: a raised red button with its word.
  const Rgb red{180, 50, 54};
  for (int y = 0; y < 20; ++y) {
    // The button fills x 20 to 59; BevelPixel is given local coordinates.
    for (int x = 0; x < 40; ++x) tools.At(20 + x, y) = Opaque(BevelPixel(red, x, y, 40, 20, 2));
  }
  // Five glyphs take 29 pixels, plus 1 for the shadow; starting at 25, this leaves 5 pixels on
  // each side of the 40-pixel button.
  DrawWord(tools, 25, 6, "CLEAR", {250, 246, 236}, Shade(red, 0.45));
  return tools;
}

Picture MakeIcon(int size) {
  Picture icon(size, size);
  // A well in the play screen's colours with a few bevelled blocks: a T falling onto a stack.
  const int kinds[4][4] = {{0, 4, 0, 0}, {4, 4, 4, 0}, {0, 0, 6, 7}, {2, 2, 6, 7}};
  // Example: at size 16, margin 1, cell 3, offset 2, bevel 1 and radius about 2.67; at size 256,
  // margin 25, cell 51, offset 26 and bevel 7.
  const int margin = std::max(1, size / 10);
  const int cell = (size - 2 * margin) / 4;
  const int offset = (size - 4 * cell) / 2;
  const int bevel = std::max(1, cell / 7);
  const double radius = size / 6.0;
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      const Rgba back = Supersample(x, y, [&](double fx, double fy) {
        // dx and dy measure how far a sample lies outside the square shrunk by `radius`. Samples
        // farther than `radius` from it are clear, which gives a rounded square.
        const double dx = std::max({radius - fx, fx - (size - radius), 0.0});
        const double dy = std::max({radius - fy, fy - (size - radius), 0.0});
        if (std::hypot(dx, dy) > radius) return kClear;
        return Opaque(Mix(Rgb{30, 40, 66}, Rgb{12, 16, 28}, fy / size));
      });
      const int column = (x - offset) / cell, row = (y - offset) / cell;
      // Division rounds towards zero, so x just below `offset` would give column 0; the x >=
      // offset check keeps such pixels out of the grid.
      const bool inGrid = x >= offset && y >= offset && column < 4 && row < 4;
      const int kind = inGrid ? kinds[row][column] : 0;
      // Grid values index kTileColours as kind - 1, and 0 shows the background.
      icon.At(x, y) = kind == 0 ? back
                                : Opaque(BevelPixel(kTileColours[kind - 1], x - offset - column * cell,
                                                    y - offset - row * cell, cell, cell, bevel));
    }
  }
  return icon;
}

Picture MakePlayPreview(const Picture& sheet, const Picture& wall) {
  Picture screen(kScreenWidth, kScreenHeight);
  // An opaque black start lets Over show black through the wall's clear corners.
  for (Rgba& p : screen.Pixels) p = {0, 0, 0, 255};
  auto blit = [&](const Picture& from, int sx, int sy, int w, int h, int dx, int dy) {
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x)
        screen.At(dx + x, dy + y) = Over(from.At(sx + x, sy + y), screen.At(dx + x, dy + y));
    }
  };
  auto tile = [&](int k, int x, int y) { blit(sheet, 20 * ((k - 1) % 4), 20 * ((k - 1) / 4), 20, 20, x, y); };
  blit(wall, 0, 0, wall.Width, wall.Height, kWallX, kWallY);
  // A few rows of play and a grey garbage row in rows 1..4.
  const char* rows[] = {"8888 88888", "1122 33 44", "5 66667 7 ", "  2 1  77 "};
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 10; ++c) {
      // rows[0] is drawn as row 1, the bottom row. Its digits are tile numbers, and a space leaves
      // the cell empty.
      if (rows[r][c] != ' ') tile(rows[r][c] - '0', CellX(c + 1), CellY(r + 1));
    }
  }
  // Each kind's four cells are given as (column, row) offsets in cells from the preview slot's
  // corner.
  const int previews[7][4][2] = {{{0, 0}, {1, 0}, {1, 1}, {2, 1}}, {{0, 0}, {0, 1}, {1, 1}, {2, 1}},
                                 {{1, 0}, {2, 0}, {0, 1}, {1, 1}}, {{1, 0}, {0, 1}, {1, 1}, {2, 1}},
                                 {{1, 0}, {2, 0}, {1, 1}, {2, 1}}, {{0, 1}, {1, 1}, {2, 1}, {3, 1}},
                                 {{2, 0}, {0, 1}, {1, 1}, {2, 1}}};
  for (int k = 1; k <= 7; ++k) {
    // Slot k shows kind k; slot 15 - k of the next bag shows it too.
    for (const auto& cell : previews[k - 1]) {
      // Kind 1 goes to slot 14 and kind 7 to slot 8, so slots 8 to 14 hold the kinds in reverse
      // order.
      tile(k, PreviewX(15 - k) + kCellSize * cell[0], PreviewY(15 - k) + kCellSize * cell[1]);
    }
    for (const auto& cell : previews[k - 1]) {
      tile(k, PreviewX(k) + kCellSize * cell[0], PreviewY(k) + kCellSize * cell[1]);
    }
  }
  return screen;
}

}  // namespace zorvel::art
