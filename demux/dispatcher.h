#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "demux/sample_index.h"
#include "demux/stream_info.h"

// Cuts pushed bytes into samples by walking the index in step with them, and hands each piece to
// its stream's deliverer, converted and with a header in front where the options ask for it.
class CMP4SendDataDispatcher {
 public:
  CMP4SendDataDispatcher(SampleIndexView index, const demux_mp4::CStreamInfoCollector& targets,
                         MP4ParserOptions parserOptions)
      : options(parserOptions), streams(targets), indexEntries(index) {}

  // See IMP4Demuxer::PushData.
  Status Push(uint64_t filePosition, uint8_t* data, uint32_t size, uint32_t* consumed);

  void SetIndexPosition(uint32_t position) { currentEntry = position; }
  void ResetIndexPosition() { currentEntry = 0; }

 private:
  // The part of a sample that one push holds.
  struct Piece {
    const MP4SampleIndexEntry& entry;
    demux_mp4::CStreamInfoBase& stream;
    uint8_t* data;
    uint32_t size;
    uint32_t sampleRemaining;  // from `data` on
  };

  struct SampleTimes {
    int64_t start = -1;
    int64_t end = -1;
  };

  Status DeliverPiece(const Piece& piece, uint32_t* used);
  Status ConvertPiece(const Piece& piece, std::span<const uint8_t>* output, uint32_t* used);
  bool SendHeader(const Piece& piece, SampleTimes times) const;
  static SampleTimes GetSampleTimes(const MP4SampleIndexEntry& entry);

  MP4ParserOptions options;
  const demux_mp4::CStreamInfoCollector& streams;
  SampleIndexView indexEntries;
  uint32_t currentEntry = 0;
  std::vector<uint8_t> conversionBuffer;
};
