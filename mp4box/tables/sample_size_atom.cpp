/*
 * Reads the sample sizes and keeps a running byte total at every 64th, so that an offset within a
 * chunk needs no long sum.
 */
#include "mp4box/tables/sample_size_atom.h"

#include <numeric>

#include "mp4box/body_reader.h"

namespace {

constexpr size_t kSamplesPerBlock = 64;

uint64_t Sum(std::span<const uint32_t> sizes) {
  return std::accumulate(sizes.begin(), sizes.end(), uint64_t{0});
}

}  // namespace

Status CMP4SampleSizeAtom::Read(CMP4BaseStream* stream) {
  BodyReader body(*this, *stream);
  body.StayWithinBox();
  body.VersionAndFlags();
  body.U32(sampleSize);
  body.U32(sampleCount);
  if (sampleSize == 0) {
    body.RowsWithinBox<uint32_t>(sizes, sampleCount);
    body.Fail(SumBlocks());
  }
  return body.Finish();
}

Status CMP4SampleSizeAtom::SumBlocks() {
  return GuardAllocation([this] {
    blockStarts.assign(sizes.size() / kSamplesPerBlock + 1, 0);
    for (size_t i = 0; i + 1 < blockStarts.size(); ++i) {
      blockStarts[i + 1] = blockStarts[i] + Sum({&sizes[i * kSamplesPerBlock], kSamplesPerBlock});
    }
    return MP4_STATUS_OK;
  });
}

// `sample` runs from 1 to the size of `sizes`. For 130, `block` is 2 and `before` is 1, so the
// result is `blockStarts[2]`, the bytes of samples 1 to 128, plus `sizes[128]`.
uint64_t CMP4SampleSizeAtom::BytesBefore(uint32_t sample) const {
  const size_t block = (sample - 1) / kSamplesPerBlock;
  const size_t before = (sample - 1) % kSamplesPerBlock;
  return blockStarts[block] + Sum({&sizes[block * kSamplesPerBlock], before});
}
