/*
 * Turns a picture size and a sample aspect ratio into the display aspect that a stream description
 * stores. Exact matches in a table come first; other input is multiplied out, reduced and fitted
 * into 16 bits. SetDisplayAspect works from the description's own width and height, so these must
 * be filled in before it is called.
 */
#include "demux/probes/display_aspect.h"

#include <algorithm>
#include <array>
#include <numeric>

namespace {

struct TelevisionFormat {
  uint32_t width, height, sarX, sarY;
  DisplayAspect aspect;
};

constexpr std::array<TelevisionFormat, 12> kTelevisionFormats = {{
    {720, 576, 12, 11, {4, 3}},
    {704, 576, 12, 11, {4, 3}},
    {352, 288, 12, 11, {4, 3}},
    {720, 576, 16, 11, {16, 9}},
    {704, 576, 16, 11, {16, 9}},
    {352, 288, 16, 11, {16, 9}},
    {720, 480, 10, 11, {4, 3}},
    {704, 480, 10, 11, {4, 3}},
    {352, 240, 10, 11, {4, 3}},
    {720, 480, 40, 33, {16, 9}},
    {704, 480, 40, 33, {16, 9}},
    {352, 240, 40, 33, {16, 9}},
}};

}  // namespace

DisplayAspect ComputeDisplayAspect(uint32_t width, uint32_t height, uint32_t sarX, uint32_t sarY) {
  if (sarX == 0 || sarY == 0) return {};
  if (sarX == 1 && sarY == 1) return {1, 1};
  // Has to come before the arithmetic, which would make 720x576 at 12:11 into 15:11 instead of
  // 4:3.
  for (const TelevisionFormat& tv : kTelevisionFormats) {
    if (tv.width == width && tv.height == height && tv.sarX == sarX && tv.sarY == sarY) {
      return tv.aspect;
    }
  }

  // 1920x1080 at 4:3 gives 7680 and 3240, whose divisor 120 leaves 64:27.
  uint64_t x = uint64_t{width} * sarX;
  uint64_t y = uint64_t{height} * sarY;
  if (const uint64_t divisor = std::gcd(x, y); divisor > 1) {
    x /= divisor;
    y /= divisor;
  }
  // Terms too large for their fields lose their low bits, which hardly changes the ratio. Neither
  // may become 0, which would make the ratio unknown.
  while (std::max(x, y) > UINT16_MAX) {
    x = std::max<uint64_t>(x / 2, 1);
    y = std::max<uint64_t>(y / 2, 1);
  }
  return {static_cast<uint16_t>(x), static_cast<uint16_t>(y)};
}

void SetDisplayAspect(MP4StreamDescription& description, uint32_t sarX, uint32_t sarY) {
  const auto [x, y] = ComputeDisplayAspect(description.width, description.height, sarX, sarY);
  description.aspectX = x;
  description.aspectY = y;
}
