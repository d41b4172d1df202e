/*
 * Parses the fields of three descriptive boxes, taking version and flags first. Two of them take
 * the rest of the box as a flat table, while the subsample box is nested: its outer loop finds the
 * sample and ReadSubsamples fills that sample's list.
 */
#include "mp4box/fragments/auxiliary_atoms.h"

Status CSubSampleInformationAtom::Read(CMP4BaseStream* stream) {
  constexpr uint64_t kEmptyEntrySize = 6;
  BodyReader body(*this, *stream);
  body.StayWithinBox();
  body.VersionAndFlags();
  uint32_t entriesLeft = 0;
  body.U32(entriesLeft);
  return GuardAllocation([&] {
    // Entries store the distance from the previous one, so deltas 5 and 3 give keys 5 and 8. A
    // delta of 0 adds to the list of the same key. 64 bits hold the sum of any 32-bit number of
    // deltas.
    uint64_t sampleNumber = 0;
    for (; entriesLeft > 0 && body.Ok() && !body.Overran(); --entriesLeft) {
      uint32_t sampleDelta = 0;
      body.U32(sampleDelta);
      sampleNumber += sampleDelta;
      ReadSubsamples(body, entries[sampleNumber]);
    }
    // The least an entry takes is a 4-byte delta and a 2-byte count.
    body.Discard(entriesLeft * kEmptyEntrySize);  // those not reached count toward an overrun
    return body.Finish();
  });
}

void CSubSampleInformationAtom::ReadSubsamples(BodyReader& body,
                                               std::vector<MP4SubsampleEntry>& subsamples) const {
  const uint64_t recordSize = version == 1 ? 10 : 8;
  uint32_t subsamplesLeft = 0;
  body.U16(subsamplesLeft);
  for (; subsamplesLeft > 0 && body.Ok(); --subsamplesLeft) {
    MP4SubsampleEntry& subsample = subsamples.emplace_back();
    if (version == 1) {
      body.U32(subsample.subsampleSize);
    } else {
      body.U16(subsample.subsampleSize);
    }
    body.U8(subsample.priority);
    body.U8(subsample.discardable);
    body.U32(subsample.codecSpecificParameters);
  }
  // Stopping with 2 version 0 records to go discards 16 bytes.
  body.Discard(subsamplesLeft * recordSize);
}

Status CProgressiveDownloadInfAtom::Read(CMP4BaseStream* stream) {
  BodyReader body(*this, *stream);
  body.VersionAndFlags();
  // Only whole 8-byte pairs count: 20 bytes give 2 entries.
  body.Table<uint32_t>(entries, body.Left() / sizeof(Entry));
  return body.FinishFields();
}

Status CTrickPlayBox::Read(CMP4BaseStream* stream) {
  BodyReader body(*this, *stream);
  body.StayWithinBox();
  body.VersionAndFlags();
  body.Bytes(entries, body.Left());
  return body.FinishFields();
}
