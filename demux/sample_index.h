#pragma once

#include <cstdint>
#include <span>

#include "demux/host_block.h"

// One sample, or one chunk of PCM audio. It has no initialisers so that a new index of millions is
// written only once.
struct MP4SampleIndexEntry {
  uint32_t trackId;
  uint32_t decodeNumber;  // both count from 0 within the track
  uint32_t presentationNumber;
  uint32_t size;
  uint64_t fileOffset;
  uint64_t syncOffset;  // of the sample at which decoding of this one starts; 0 when unknown
  double duration;      // seconds
  double time;          // of presentation
  // The same time, exact, in units of 100 ns cut toward 0. While a track that moves to its first
  // picture is indexed, its entries hold their media times here until its start is known.
  int64_t stamp;
  uint32_t frameCount;  // of a PCM chunk
  bool isSync;
};
static_assert(sizeof(MP4SampleIndexEntry) == 64);

// An entry reserved for a sample that never came. It has an ID that no track has, so that no stream
// takes it, and is otherwise all zero.
inline MP4SampleIndexEntry VacantEntry(uint32_t vacantTrackId) {
  MP4SampleIndexEntry entry{};
  entry.trackId = vacantTrackId;
  return entry;
}

// The order of the index. An empty sample goes first at its offset: once another has been
// delivered, it would lie behind.
inline constexpr auto LiesBefore = [](const MP4SampleIndexEntry& a, const MP4SampleIndexEntry& b) {
  return a.fileOffset != b.fileOffset ? a.fileOffset < b.fileOffset : a.size == 0 && b.size != 0;
};

// All samples of a file in the order in which they lie there.
using MP4SampleIndex = HostBlock<MP4SampleIndexEntry>;
using SampleIndexView = std::span<const MP4SampleIndexEntry>;

// The first entry of a track, or its next after `previous`; null when there is none.
inline const MP4SampleIndexEntry* FindNextEntryOfTrack(
    SampleIndexView index, uint32_t trackId, const MP4SampleIndexEntry* previous = nullptr) {
  if (previous != nullptr) index = index.subspan(static_cast<size_t>(previous - index.data()) + 1);
  for (const MP4SampleIndexEntry& entry : index) {
    if (entry.trackId == trackId) return &entry;
  }
  return nullptr;
}
