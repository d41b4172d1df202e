#pragma once

#include <cstdint>

#include "demux/records.h"

// The width of a whole picture to its height; 0:0 when it is unknown.
struct DisplayAspect {
  uint16_t x = 0;
  uint16_t y = 0;

  bool operator==(const DisplayAspect&) const = default;
};

// In lowest terms, from the picture's size and its sample aspect ratio. Square samples give 1:1
// whatever the size, and the formats of 525- and 625-line television their nominal 4:3 or 16:9.
DisplayAspect ComputeDisplayAspect(uint32_t width, uint32_t height, uint32_t sarX, uint32_t sarY);

// Sets the stream's `aspectX` and `aspectY` from its picture size and a sample aspect ratio.
void SetDisplayAspect(MP4StreamDescription& description, uint32_t sarX, uint32_t sarY);

inline bool HasDisplayAspect(const MP4StreamDescription& description) {
  return description.aspectX != 0 && description.aspectY != 0;
}
