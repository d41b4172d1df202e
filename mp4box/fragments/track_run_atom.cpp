#include "mp4box/fragments/track_run_atom.h"

#include <algorithm>
#include <bit>
#include <span>

#include "spl/big_endian.h"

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
    body.Discard(body.Left());
    body.Fail(MP4_STATUS_INVALID_DATA);
  }
  return body.FinishFields();
}

uint64_t CTrackFragmentRunAtom::GetRecordSize() const {
  constexpr uint32_t kPerSample = kSampleDurationPresent | kSampleSizePresent |
                                  kSampleFlagsPresent | kSampleCompositionOffsetPresent;
  return sizeof(uint32_t) * static_cast<uint64_t>(std::popcount(flags & kPerSample));
}

// Of a count that runs past the box, as some writers leave one too high, the records that lie
// wholly within it are read, as the rows of a table are.
//
// The records, as stored, fill the front of the samples' room and are spread out from the back, so
// that each is read before a sample takes its place: a record is at most as long as a sample.
void CTrackFragmentRunAtom::ReadRecords(BodyReader& body, uint64_t bytesInSource) {
  const uint64_t recordSize = GetRecordSize();
  const uint64_t withinBox = body.RowCountWithinBox(sampleCount, recordSize) * recordSize;

  sampleCount = static_cast<uint32_t>(std::min(withinBox, bytesInSource) / recordSize);
  body.Fail(GuardAllocation([this] {
    samples.resize(sampleCount);
    return MP4_STATUS_OK;
  }));
  static_assert(sizeof(MP4TrunSample) == 16);
  auto* const room = reinterpret_cast<uint8_t*>(samples.data());
  body.Bytes(std::span(room, samples.size() * recordSize));
  body.Discard(withinBox - sampleCount * recordSize);
  if (body.Failed()) return samples.clear();

  const auto field = [](const uint8_t*& record) {
    const uint32_t value = SPL::LoadBigEndian<uint32_t>(record);
    record += sizeof value;
    return value;
  };
  for (size_t i = samples.size(); i-- > 0;) {
    const uint8_t* record = room + i * recordSize;
    MP4TrunSample sample;
    if (Has(kSampleDurationPresent)) sample.duration = field(record);
    if (Has(kSampleSizePresent)) sample.size = field(record);
    if (Has(kSampleFlagsPresent)) sample.flags = field(record);
    if (Has(kSampleCompositionOffsetPresent)) {
      sample.compositionOffset = static_cast<int32_t>(field(record));
    }
    samples[i] = sample;
  }
}
