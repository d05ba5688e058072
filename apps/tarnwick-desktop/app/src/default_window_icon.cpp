#include <array>
#include <cstdint>

#include "tarnwick/desktop/app_context.hpp"

// The icon is drawn by the compiler: the pixels are static data, and the artwork stays readable
// as the few shapes it is made of.
namespace tarnwick::desktop {

namespace {

constexpr int kSize = 32;
constexpr int kSamples = 4;  // per axis and pixel, for smooth edges

struct Colour {
  double r, g, b;
};
constexpr Colour kTile{0x12, 0x16, 0x1c};
constexpr Colour kDisc{0x38, 0xd3, 0x9f};
constexpr Colour kBand{0x72, 0xa7, 0xff};

constexpr double square(double v) { return v * v; }

// A square of the full size with rounded corners, radius 7.
constexpr bool in_tile(double x, double y) {
  constexpr double radius = 7;
  const double cx = x < radius ? radius : (x > kSize - radius ? kSize - radius : x);
  const double cy = y < radius ? radius : (y > kSize - radius ? kSize - radius : y);
  return square(x - cx) + square(y - cy) <= square(radius);
}

constexpr bool in_disc(double x, double y) {
  return square(x - 16) + square(y - 16) <= square(8.5);
}

// A narrow band rising to the right through the middle, longer than the disc is wide.
constexpr bool in_band(double x, double y) {
  const double across = (y - 16) + 0.45 * (x - 16);  // zero on the band's middle line
  return x >= 3.5 && x <= 28.5 && square(across) <= square(1.6);
}

// What one sample point shows; alpha 0 outside the tile.
constexpr std::pair<Colour, double> sample(double x, double y) {
  if (!in_tile(x, y)) return {kTile, 0};
  if (in_band(x, y)) return {in_disc(x, y) ? kTile : kBand, 1};
  if (in_disc(x, y)) return {kDisc, 1};
  return {kTile, 1};
}

constexpr std::uint8_t to_byte(double v) { return static_cast<std::uint8_t>(v + 0.5); }

constexpr std::array<std::uint8_t, kSize * kSize * 4> draw() {
  std::array<std::uint8_t, kSize * kSize * 4> pixels{};
  for (int py = 0; py < kSize; ++py) {
    for (int px = 0; px < kSize; ++px) {
      double r = 0, g = 0, b = 0, alpha = 0;
      for (int sy = 0; sy < kSamples; ++sy) {
        for (int sx = 0; sx < kSamples; ++sx) {
          const auto [colour, a] = sample(px + (sx + 0.5) / kSamples, py + (sy + 0.5) / kSamples);
          r += colour.r * a;
          g += colour.g * a;
          b += colour.b * a;
          alpha += a;
        }
      }
      const auto at = static_cast<std::size_t>((py * kSize + px) * 4);
      if (alpha > 0) {
        pixels[at] = to_byte(r / alpha);
        pixels[at + 1] = to_byte(g / alpha);
        pixels[at + 2] = to_byte(b / alpha);
      }
      pixels[at + 3] = to_byte(255 * alpha / (kSamples * kSamples));
    }
  }
  return pixels;
}

constexpr std::array<std::uint8_t, kSize* kSize* 4> kPixels = draw();

}  // namespace

shell::DefaultWindowIcon default_window_icon() {
  return {.rgba = kPixels, .width = kSize, .height = kSize};
}

}  // namespace tarnwick::desktop
