#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>

#include "tarnwick/desktop/app_context.hpp"

namespace tarnwick::desktop {
namespace {

struct Pixel {
  int r, g, b, a;
};

Pixel pixel_at(const shell::DefaultWindowIcon& icon, int x, int y) {
  const auto at = static_cast<std::size_t>((y * icon.width + x) * 4);
  return {icon.rgba[at], icon.rgba[at + 1], icon.rgba[at + 2], icon.rgba[at + 3]};
}

// Opaque and within a few steps of the colour (edges are smoothed, centres are exact).
void expect_colour(Pixel p, int r, int g, int b) {
  EXPECT_EQ(p.a, 255);
  EXPECT_LE(std::abs(p.r - r) + std::abs(p.g - g) + std::abs(p.b - b), 6)
      << p.r << "," << p.g << "," << p.b;
}

TEST(DefaultWindowIcon, Is32By32Rgba) {
  const shell::DefaultWindowIcon icon = default_window_icon();
  EXPECT_EQ(icon.width, 32);
  EXPECT_EQ(icon.height, 32);
  EXPECT_EQ(icon.rgba.size(), 4096u);
}

TEST(DefaultWindowIcon, ShowsADarkRoundedTileAGreenDiscAndABlueBand) {
  const shell::DefaultWindowIcon icon = default_window_icon();
  for (auto [x, y] : {std::pair{0, 0}, {31, 0}, {0, 31}, {31, 31}}) {
    EXPECT_EQ(pixel_at(icon, x, y).a, 0) << x << "," << y;  // rounded corners
  }
  expect_colour(pixel_at(icon, 16, 3), 0x12, 0x16, 0x1c);   // tile above the disc
  expect_colour(pixel_at(icon, 16, 10), 0x38, 0xd3, 0x9f);  // disc
  expect_colour(pixel_at(icon, 4, 21), 0x72, 0xa7, 0xff);   // band's left end, outside the disc
  expect_colour(pixel_at(icon, 27, 11), 0x72, 0xa7, 0xff);  // band's right end
}

}  // namespace
}  // namespace tarnwick::desktop
