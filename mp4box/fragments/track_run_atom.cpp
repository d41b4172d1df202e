#include "mp4box/fragments/track_run_atom.h"

#include <algorithm>
#include <bit>

Status CTrackFragmentRunAtom::Read(CMP4BaseStream* stream) {
  BodyReader body(*this, *stream);
  body.StayWithinBox();
  body.VersionAndFlags();
  body.U32(sampleCount);
  if (Has(kDataOffsetPresent)) body.U32(dataOffset);
  if (Has(kFirstSampleFlagsPresent)) body.U32(firstSampleFlags);
  if (body.FinishFields() < 0) return body.Result();

  if (GetRecordSize() != 0) {
    ReadRecords(body, stream->GetRemaining());
  } else if (sampleCount > stream->GetPosition() + stream->GetRemaining()) {
    body.Fail(MP4_STATUS_INVALID_DATA);
  }
  return body.FinishFields();
}

uint64_t CTrackFragmentRunAtom::GetRecordSize() const {
  constexpr uint32_t kPerSample = kSampleDurationPresent | kSampleSizePresent |
                                  kSampleFlagsPresent | kSampleCompositionOffsetPresent;
  return sizeof(uint32_t) * static_cast<uint64_t>(std::popcount(flags & kPerSample));
}

void CTrackFragmentRunAtom::ReadRecords(BodyReader& body, uint64_t bytesInSource) {
  const uint64_t recordSize = GetRecordSize();
  const uint64_t declared = sampleCount * recordSize;
  if (declared > body.Left()) return body.Discard(declared);  // an overrun

  sampleCount = static_cast<uint32_t>(std::min(declared, bytesInSource) / recordSize);
  std::vector<uint32_t> words;
  body.Table<uint32_t>(words, sampleCount * recordSize / sizeof(uint32_t));
  body.Discard(declared - sampleCount * recordSize);
  if (body.Failed()) return;

  body.Fail(GuardAllocation([this] {
    samples.resize(sampleCount);
    return MP4_STATUS_OK;
  }));
  const uint32_t* word = words.data();
  for (MP4TrunSample& sample : samples) {
    if (Has(kSampleDurationPresent)) sample.duration = *word++;
    if (Has(kSampleSizePresent)) sample.size = *word++;
    if (Has(kSampleFlagsPresent)) sample.flags = *word++;
    if (Has(kSampleCompositionOffsetPresent)) {
      sample.compositionOffset = static_cast<int32_t>(*word++);
    }
  }
}
