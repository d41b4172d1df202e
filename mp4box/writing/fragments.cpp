#include <span>

#include "mp4box/fragments/auxiliary_atoms.h"
#include "mp4box/fragments/fragment_header_atoms.h"
#include "mp4box/fragments/movie_extends_atom.h"
#include "mp4box/fragments/protection_atoms.h"
#include "mp4box/fragments/track_run_atom.h"
#include "mp4box/writing/body_writer.h"

namespace {

// For counts and sizes that are kept wider than they are stored.
void CheckedU16(BodyWriter& body, uint64_t value) {
  if (value > UINT16_MAX) body.Fail(MP4_STATUS_INVALID_ARGUMENT);
  body.U16(static_cast<uint16_t>(value));
}

void CheckedU32(BodyWriter& body, uint64_t value) {
  if (value > UINT32_MAX) body.Fail(MP4_STATUS_INVALID_ARGUMENT);
  body.U32(static_cast<uint32_t>(value));
}

}  // namespace

void CTrackExtendsAtom::WriteBody(BodyWriter& body) {
  body.VersionAndFlags(*this);
  body.U32(trackId);
  body.U32(defaultSampleDescriptionIndex);
  body.U32(defaultSampleDuration);
  body.U32(defaultSampleSize);
  body.U32(defaultSampleFlags);
}

void CMovieExtendsHeaderAtom::WriteBody(BodyWriter& body) {
  body.VersionAndFlags(*this);
  if (version == 1) {
    body.U64(fragmentDuration);
  } else {
    body.U32(static_cast<uint32_t>(fragmentDuration));
  }
}

void CMovieFragmentHeaderAtom::WriteBody(BodyWriter& body) {
  body.VersionAndFlags(*this);
  body.U32(sequenceNumber);
}

void CTrackFragmentHeaderAtom::WriteBody(BodyWriter& body) {
  body.VersionAndFlags(*this);
  body.U32(trackId);
  if (HasBaseDataOffset()) body.U64(baseDataOffset);
  if (HasSampleDescriptionIndex()) body.U32(sampleDescriptionIndex);
  if (HasDefaultSampleDuration()) body.U32(defaultSampleDuration);
  if (HasDefaultSampleSize()) body.U32(defaultSampleSize);
  if (HasDefaultSampleFlags()) body.U32(defaultSampleFlags);
}

void CTrackFragmentRunAtom::WriteBody(BodyWriter& body) {
  body.VersionAndFlags(*this);
  body.U32(sampleCount);
  if (Has(kDataOffsetPresent)) body.U32(static_cast<uint32_t>(dataOffset));
  if (Has(kFirstSampleFlagsPresent)) body.U32(firstSampleFlags);
  body.Declared(sampleCount * GetRecordSize(), [&] {
    for (const MP4TrunSample& sample : FirstRows(samples, sampleCount)) {
      if (Has(kSampleDurationPresent)) body.U32(sample.duration);
      if (Has(kSampleSizePresent)) body.U32(sample.size);
      if (Has(kSampleFlagsPresent)) body.U32(sample.flags);
      if (Has(kSampleCompositionOffsetPresent)) {
        body.U32(static_cast<uint32_t>(sample.compositionOffset));
      }
    }
  });
}

void CProtectionSysSpecHeaderAtom::WriteBody(BodyWriter& body) {
  body.VersionAndFlags(*this);
  body.Bytes(systemId);
  CheckedU32(body, data.size());
  body.Bytes(data);
}

void CSampleEncryptionAtom::WriteBody(BodyWriter& body) {
  sampleCount = static_cast<uint32_t>(samples.size());
  body.VersionAndFlags(*this);
  body.U32(sampleCount);
  for (const MP4SencSample& sample : samples) {
    body.Bytes(std::span(sample.iv).first(ivSize));
    if ((flags & kSubsamplesPresent) == 0) continue;
    CheckedU16(body, sample.subsamples.size());
    for (const MP4SencSample::Subsample& subsample : sample.subsamples) {
      body.U16(subsample.clearBytes);
      body.U32(subsample.protectedBytes);
    }
  }
}

void CSubSampleInformationAtom::WriteBody(BodyWriter& body) {
  body.VersionAndFlags(*this);
  CheckedU32(body, entries.size());
  uint64_t previous = 0;
  for (const auto& [sampleNumber, subsamples] : entries) {
    CheckedU32(body, sampleNumber - previous);
    previous = sampleNumber;
    if (subsamples.size() == 1) {
      body.U16(0);  // a sample of one part is not divided
      continue;
    }
    CheckedU16(body, subsamples.size());
    for (const MP4SubsampleEntry& subsample : subsamples) {
      if (version == 1) {
        body.U32(subsample.subsampleSize);
      } else {
        CheckedU16(body, subsample.subsampleSize);
      }
      body.U8(subsample.priority);
      body.U8(subsample.discardable);
      body.U32(subsample.codecSpecificParameters);
    }
  }
}

void CProgressiveDownloadInfAtom::WriteBody(BodyWriter& body) {
  body.VersionAndFlags(*this);
  for (const Entry& entry : entries) {
    body.U32(entry.rate);
    body.U32(entry.initialDelay);
  }
}

void CTrickPlayBox::WriteBody(BodyWriter& body) {
  body.VersionAndFlags(*this);
  body.Bytes(entries);
}
