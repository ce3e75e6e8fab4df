// Finds flat squares in a frame: screen-aligned rectangles of one colour that float over the stage, as a
// placeholder quad of one colour shows (a square standing for a flag, a pillar or a sun). For the app
// tests that check the stage holds none. Such a square is
// - a block of at least kFlatSide x kFlatSide pixels of one colour (each channel within kFlatSpread),
//   grown to the largest rectangle whose rows and columns all keep that colour;
// - with a sharp edge on each of its four sides: just outside, the picture differs from it;
// - and no surface seen around an occluder: its colour does not come back on any side within a few
//   pixels (a lit floor tile cut by a pole goes on past the pole, a square ends where it ends).
// Lit and textured surfaces vary from pixel to pixel or fade into what is beside them; the interface's
// panels hold letters and frames, so no side of their flat parts is one clean edge.
#pragma once

#include <png.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace app_test {

struct FlatSquare {
  int left, top, right, bottom;  // inclusive
  png_byte rgb[3];
};

constexpr int kFlatSide = 12, kFlatSpread = 6, kFlatEdge = 24, kFlatReach = 20;

// `pixels` holds `channels` bytes a pixel (3 or 4), red first, row after row.
inline std::vector<FlatSquare> FlatSquares(const std::vector<png_byte>& pixels, int width, int height,
                                           int channels) {
  std::vector<FlatSquare> squares;
  if (width <= 0 || height <= 0 || channels < 3 ||
      pixels.size() !=
          static_cast<size_t>(width) * static_cast<size_t>(height) * static_cast<size_t>(channels))
    return squares;
  const auto at = [&](int x, int y) {
    return &pixels[(static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) *
                   static_cast<size_t>(channels)];
  };
  const auto apart = [](const png_byte* p, const png_byte* c) {
    return std::max({std::abs(p[0] - c[0]), std::abs(p[1] - c[1]), std::abs(p[2] - c[2])});
  };
  struct Box {
    int x0, y0, x1, y1;
  };
  std::vector<Box> regions;  // every rectangle grown so far, so that no seed grows one twice
  // The share of a side's line at distance d out of the box that is near (or far from) colour c; -1 when
  // the line lies off the screen.
  const auto share = [&](const Box& b, int side, int d, const png_byte* c, bool near) {
    int n = 0, hits = 0;
    const auto count = [&](int x, int y) {
      ++n;
      const int a = apart(at(x, y), c);
      hits += (near ? a <= kFlatSpread : a > kFlatEdge) ? 1 : 0;
    };
    if (side == 0 || side == 1) {
      const int x = side == 0 ? b.x0 - d : b.x1 + d;
      if (x < 0 || x >= width) return -1.0;
      for (int y = b.y0; y <= b.y1; ++y) count(x, y);
    } else {
      const int y = side == 2 ? b.y0 - d : b.y1 + d;
      if (y < 0 || y >= height) return -1.0;
      for (int x = b.x0; x <= b.x1; ++x) count(x, y);
    }
    return static_cast<double>(hits) / n;
  };
  for (int y = 0; y + kFlatSide <= height; y += kFlatSide / 2)
    for (int x = 0; x + kFlatSide <= width; x += kFlatSide / 2) {
      if (std::any_of(regions.begin(), regions.end(),
                      [&](const Box& b) { return x >= b.x0 && x <= b.x1 && y >= b.y0 && y <= b.y1; }))
        continue;
      const png_byte* c = at(x, y);
      bool flat = true;
      for (int yy = y; yy < y + kFlatSide && flat; ++yy)
        for (int xx = x; xx < x + kFlatSide && flat; ++xx) flat = apart(at(xx, yy), c) <= kFlatSpread;
      if (!flat) continue;
      Box b{x, y, x + kFlatSide - 1, y + kFlatSide - 1};
      // Grow while the next row or column keeps the colour (all but a twentieth of it).
      for (bool grew = true; grew;) {
        grew = false;
        for (int side = 0; side < 4; ++side)
          if (share(b, side, 1, c, true) >= 0.95) {
            (side == 0 ? b.x0 : side == 1 ? b.x1 : side == 2 ? b.y0 : b.y1) += side % 2 == 0 ? -1 : 1;
            grew = true;
          }
      }
      regions.push_back(b);
      bool square = true;
      for (int side = 0; side < 4 && square; ++side) {
        const double edge = share(b, side, 2, c, false);
        if (edge < 0) continue;  // the screen's edge cuts it
        square = edge >= 0.8;
        for (int d = 3; d <= kFlatReach && square; ++d) square = share(b, side, d, c, true) < 0.5;
      }
      if (square) squares.push_back({b.x0, b.y0, b.x1, b.y1, {c[0], c[1], c[2]}});
    }
  return squares;
}

}  // namespace app_test
