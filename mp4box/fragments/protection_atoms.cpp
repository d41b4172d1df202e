/*
 * Parses the protection system header and the per-sample encryption records. The first has a
 * stated data size; the second is read record by record until the declared count is reached or
 * ReadSample reports that one does not fit.
 */
#include "mp4box/fragments/protection_atoms.h"

#include <span>

Status CProtectionSysSpecHeaderAtom::Read(CMP4BaseStream* stream) {
  // This has to come before the reader is made, which takes the stream by reference.
  if (stream == nullptr) return MP4_STATUS_INVALID_ARGUMENT;
  BodyReader body(*this, *stream);
  body.StayWithinBox();
  body.VersionAndFlags();
  body.Bytes(systemId);
  uint32_t dataSize = 0;
  body.U32(dataSize);
  body.Table<uint8_t>(data, dataSize);
  return body.Finish();
}

Status CSampleEncryptionAtom::Read(CMP4BaseStream* stream) {
  BodyReader body(*this, *stream);
  if (body.Left() >= 4) body.VersionAndFlags();
  // If the body is too short for the count, it stays 0 and no record is read.
  if (body.Left() >= 4) body.U32(sampleCount);
  return GuardAllocation([&] {
    for (uint32_t i = 0; i < sampleCount; ++i) {
      MP4SencSample sample;
      // The partial sample is dropped, so `samples` can hold fewer than `sampleCount`.
      if (!ReadSample(body, sample)) break;
      samples.push_back(std::move(sample));
    }
    return body.Result();
  });
}

// False when the box or the data ends before the record does.
bool CSampleEncryptionAtom::ReadSample(BodyReader& body, MP4SencSample& sample) const {
  constexpr uint64_t kSubsampleSize = 6;
  if (body.Left() < ivSize) return false;
  // Fills the first 8 of the 16 bytes; the rest stay zero.
  body.Bytes(std::span(sample.iv).first(ivSize));
  if ((flags & kSubsamplesPresent) == 0) return body.Ok();

  if (body.Left() < 2) return false;
  uint32_t subsampleCount = 0;
  body.U16(subsampleCount);
  // Checked before the list grows: a count of 3 needs 18 bytes.
  if (body.Left() < subsampleCount * kSubsampleSize) return false;
  while (sample.subsamples.size() < subsampleCount && body.Ok()) {
    MP4SencSample::Subsample& subsample = sample.subsamples.emplace_back();
    body.U16(subsample.clearBytes);
    body.U32(subsample.protectedBytes);
  }
  return body.Ok();
}
