// Boxes whose payload is passed over, not read: however large, it costs nothing. When the payload
// runs past the end of the data, Read gives MP4_STATUS_END_OF_DATA and the stream does not move.
#pragma once

#include <vector>

#include "mp4box/base_atom.h"

class SkippedAtom : public CMP4AtomWithData {
 public:
  explicit SkippedAtom(const CMP4BaseAtom& header) : CMP4AtomWithData(header) {}

  Status Read(CMP4BaseStream* stream) override { return stream->Read(nullptr, dataSize); }
};

// Any box that its parent does not take. It writes nothing, so a box that has one for a child
// fails to write with MP4_STATUS_WRITE_SIZE_MISMATCH.
class CMP4UnknownAtom : public SkippedAtom {
 public:
  using SkippedAtom::SkippedAtom;

  Status Write(CMP4BaseStream* stream) override;
};

// 'free' and 'skip'. It writes `dataSize` zeros.
class CMP4FreeSpaceAtom : public SkippedAtom {
 public:
  using SkippedAtom::SkippedAtom;

  Status Write(CMP4BaseStream* stream) override;
};

// 'mdat'. It writes `chunks`, whose total size the builder gives to SetDataSize.
class CMP4MediaDataAtom : public SkippedAtom {
 public:
  using SkippedAtom::SkippedAtom;

  Status Write(CMP4BaseStream* stream) override;

  std::vector<std::vector<uint8_t>> chunks;
};
