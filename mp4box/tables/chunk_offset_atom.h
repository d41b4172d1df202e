#pragma once

#include <vector>

#include "mp4box/base_atom.h"

// 'stco' and, by its type, 'co64' (ISO/IEC 14496-12 8.7.5): where each chunk starts in the file.
class CMP4ChunkOffsetAtom : public CMP4FullAtom {
 public:
  CMP4ChunkOffsetAtom() : CMP4FullAtom("stco"_4cc) {}
  explicit CMP4ChunkOffsetAtom(const CMP4BaseAtom& header) : CMP4FullAtom(header) {}

  Status Read(CMP4BaseStream* stream) override;

  // The offset, or MP4_STATUS_NOT_FOUND in its place.
  int64_t GetChunkOffset(uint32_t chunk) const {
    const uint32_t index = chunk - 1;
    if (index < offsets32.size()) return offsets32[index];
    if (index < offsets64.size()) return static_cast<int64_t>(offsets64[index]);
    return MP4_STATUS_NOT_FOUND;
  }

  // The chunks that it has an offset for, which a table that its box cuts short has for only some
  // of `entryCount`.
  uint32_t GetPlacedChunkCount() const {
    return static_cast<uint32_t>(offsets32.size() + offsets64.size());
  }

  uint32_t entryCount = 0;
  std::vector<uint32_t> offsets32;  // the type decides which of the two is filled
  std::vector<uint64_t> offsets64;

  // Write takes `entryCount` of these, and zeros if there are fewer. One that is too large for an
  // 'stco' is MP4_STATUS_INVALID_DATA.
  std::vector<uint64_t> writerOffsets;

 protected:
  void WriteBody(BodyWriter& body) override;
};
