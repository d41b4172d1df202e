#pragma once

#include <vector>

#include "mp4box/base_atom.h"

// One edit. A box of version 0 uses the 32-bit members and any other the 64-bit ones.
struct MP4EditListEntry {
  uint32_t segmentDuration32 = 0;  // in the movie's time scale
  uint64_t segmentDuration64 = 0;
  int32_t mediaTime32 = 0;  // in the media's time scale; -1 is an empty edit
  int64_t mediaTime64 = 0;
  uint16_t mediaRateInteger = 0;
  uint16_t mediaRateFraction = 0;
};

// 'elst' (ISO/IEC 14496-12 8.6.6).
class CMP4EditListAtom : public CMP4FullAtom {
 public:
  CMP4EditListAtom() : CMP4FullAtom("elst"_4cc) {}
  explicit CMP4EditListAtom(const CMP4BaseAtom& header) : CMP4FullAtom(header) {}

  Status Read(CMP4BaseStream* stream) override;

  uint32_t GetEntryCount() const { return static_cast<uint32_t>(entries.size()); }

  // Counted from 0; null past the last.
  const MP4EditListEntry* GetEntry(uint32_t index) const {
    return index < entries.size() ? &entries[index] : nullptr;
  }

  uint32_t entryCount = 0;  // as stored, with `entries` the edits within the box; a builder keeps
                            // the two equal
  std::vector<MP4EditListEntry> entries;

 protected:
  void WriteBody(BodyWriter& body) override;

 private:
  uint64_t EditSize() const { return version == 0 ? 12 : 20; }
  uint64_t DeclaredEntriesSize() const { return entryCount * EditSize(); }
};
