// From NAL units with length prefixes (ISO/IEC 14496-15) to the byte stream of H.264 Annex B.
#pragma once

#include <cstdint>

// One step of the conversion, over a piece of a sample that begins at a prefix. It takes whole
// units and leaves the rest for a later step, except that:
//  - a first prefix that claims more than the rest of the sample makes the whole piece one unit;
//  - bytes at the sample's end that are too few for a prefix go out as they are.
struct MP4NalConversion {
  uint8_t lengthSize = 4;  // 1 to 4
  uint8_t* input = nullptr;
  uint32_t inputSize = 0;
  uint32_t inputUsed = 0;        // out
  uint32_t sampleRemaining = 0;  // from the piece's first byte on
  uint8_t* output = nullptr;
  uint64_t outputSize = 0;  // out
};

// Without an `output` it only finds the sizes.
void ConvertLengthPrefixes(MP4NalConversion* conversion);

// For prefixes of 4 bytes, which a start code can overwrite in the input.
void ConvertLengthPrefixesInPlace(MP4NalConversion* conversion);
