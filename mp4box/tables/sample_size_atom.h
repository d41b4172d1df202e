#pragma once

#include <vector>

#include "mp4box/base_atom.h"

// 'stsz' (ISO/IEC 14496-12 8.7.3): the size of each sample, and so its place within its chunk.
class CMP4SampleSizeAtom : public CMP4FullAtom {
 public:
  CMP4SampleSizeAtom() : CMP4FullAtom("stsz"_4cc) {}
  explicit CMP4SampleSizeAtom(const CMP4BaseAtom& header) : CMP4FullAtom(header) {}

  Status Read(CMP4BaseStream* stream) override;

  // MP4_STATUS_INVALID_ARGUMENT for a sample beyond the table, MP4_STATUS_NOT_FOUND for one that
  // cannot lie in a chunk which starts at `firstSampleOfChunk`.
  Status GetSampleOffsetInChunk(uint32_t sample, uint32_t firstSampleOfChunk,
                                uint64_t* offsetInChunk, uint32_t* sizeOfSample);

  // The samples that it places: those of `sampleCount` that have a size, which a table that its
  // box cuts short has for only some.
  uint32_t GetPlacedSampleCount() const {
    return sampleSize != 0 ? sampleCount : static_cast<uint32_t>(sizes.size());
  }

  uint32_t sampleSize = 0;  // of every sample; 0: see `sizes`
  uint32_t sampleCount = 0;
  std::vector<uint32_t> sizes;

  bool unitSizeMode = false;  // writes a `sampleSize` of 1, as uncompressed sound has it
  std::vector<uint32_t> writerSizes;

 protected:
  void WriteBody(BodyWriter& body) override;

 private:
  Status SumBlocks();
  uint64_t BytesBefore(uint32_t sample) const;

  // The latest answer, from which that for the next sample of the chunk follows.
  uint32_t cacheFirstSample = 0;
  uint32_t cacheSample = 0;
  uint64_t cacheEnd = 0;

  // The bytes before each block of samples. They bound the cost of every other answer, which a
  // disordered 'stsc' can make the rule.
  std::vector<uint64_t> blockStarts;
};

inline Status CMP4SampleSizeAtom::GetSampleOffsetInChunk(uint32_t sample,
                                                         uint32_t firstSampleOfChunk,
                                                         uint64_t* offsetInChunk,
                                                         uint32_t* sizeOfSample) {
  *offsetInChunk = 0;
  if (sample > GetPlacedSampleCount()) return MP4_STATUS_INVALID_ARGUMENT;
  if (firstSampleOfChunk == 0 || firstSampleOfChunk > sample) return MP4_STATUS_NOT_FOUND;
  if (sampleSize != 0) {
    *offsetInChunk = uint64_t{sample - firstSampleOfChunk} * sampleSize;
    *sizeOfSample = sampleSize;
    return MP4_STATUS_OK;
  }

  uint64_t offset = 0;
  if (sample != firstSampleOfChunk) {
    const bool follows = firstSampleOfChunk == cacheFirstSample && sample == cacheSample + 1;
    offset = follows ? cacheEnd : BytesBefore(sample) - BytesBefore(firstSampleOfChunk);
  }
  const uint32_t bytes = sizes[sample - 1];
  cacheFirstSample = firstSampleOfChunk;
  cacheSample = sample;
  cacheEnd = offset + bytes;
  *offsetInChunk = offset;
  *sizeOfSample = bytes;
  return MP4_STATUS_OK;
}
