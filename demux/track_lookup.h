#pragma once

#include <cstdint>
#include <vector>

#include "demux/sample_index.h"

// Seconds by which a requested time may miss a sample's own and still find it. The index holds
// times in seconds in floating point, so a sample meant for 0.4 s may stand a little before or
// after that. A host that seeks to the time it was given has it cut to 100 ns and then to a 27 MHz
// tick: up to 137 ns before the sample's. Any sample, even one frame of PCM, lasts far longer than
// this.
inline constexpr double kTimeTolerance = 150e-9;

// Finds the entries of one track in the sample index by binary search. Each kind of search has its
// own table, which its first use builds: a host that never seeks pays for none. A search gives null
// when nothing matches.
class TrackLookup {
 public:
  using Entry = MP4SampleIndexEntry;

  TrackLookup(SampleIndexView entries, uint32_t track) : index(entries), trackId(track) {}

  const Entry* FindByPresentationNumber(uint64_t number);

  // The first entry, in the order of the file, that lasts beyond `time` by more than the tolerance.
  const Entry* FindLastingBeyond(double time);

  // The earliest frame at or after `time`, less the tolerance, or else the latest of all. A frame
  // is represented by the last of its `samplesPerFrame` entries, a number that must be the same in
  // every call; the track's last entry ends a frame, also without the others.
  const Entry* FindFrameNear(double time, uint32_t samplesPerFrame);

  const Entry* FindSyncAfter(const Entry& entry);
  const Entry* FindSyncBefore(const Entry& entry);

  // The entry that holds a frame of PCM: one of the movie box's `chunkCount` chunks, or else the
  // sample of a fragment, whose numbers run on from the frames of those.
  struct Chunk {
    uint64_t number;
    uint64_t firstFrame;
  };
  Chunk FindChunk(uint64_t frame, uint64_t chunkCount);

 private:
  template <typename Key>
  struct Row {
    Key key;
    uint32_t position;  // in the index
  };

  template <typename Key>
  struct Table {
    std::vector<Row<Key>> rows;  // by key, and then by position
    bool built = false;
  };

  template <typename Key, typename KeyOf>
  const std::vector<Row<Key>>& Rows(Table<Key>& table, KeyOf keyOf);
  const std::vector<Row<uint64_t>>& SyncRows();

  SampleIndexView index;
  uint32_t trackId;
  Table<uint32_t> presentationNumbers;
  Table<double> latestEnds;
  Table<double> frameTimes;
  Table<uint64_t> syncOffsets;
  Table<uint64_t> chunkEnds;
};
