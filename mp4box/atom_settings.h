#pragma once

#include <cstdint>

// The options that all boxes of the process share (CMP4BaseAtom::SetSettings). The layout options
// select the variants that particular consumers of written files expect; they are 0 while files
// are demultiplexed.
struct MP4AtomSettings {
  uint32_t avcFullFrameRate = 0;  // 0 halves the frame rate derived from an H.264 SPS
  uint32_t avcStartCodes = 0;     // converted AVC configurations use start codes, not lengths
  uint32_t reserved2 = 0;
  uint32_t layoutOption3 = 0;
  uint32_t layoutOption4 = 0;
  uint32_t reserved5 = 0;
  uint32_t layoutOption6 = 0;
  uint32_t layoutOption7 = 0;
  uint32_t layoutOption8 = 0;
  uint32_t layoutOption9 = 0;
  uint32_t reserved10[11] = {};
  uint32_t layoutOption21 = 0;
  uint32_t reserved22[10] = {};
  uint32_t layoutOption32 = 0;  // only its low byte counts
  uint32_t reserved33 = 0;
  uint32_t layoutOption34 = 0;
  uint32_t reserved35[3] = {};
};
static_assert(sizeof(MP4AtomSettings) == 152);
