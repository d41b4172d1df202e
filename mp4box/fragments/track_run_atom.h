#pragma once

#include <cstdint>
#include <vector>

#include "mp4box/body_reader.h"

// One sample of a run. A field that the run's flags do not announce is 0.
struct MP4TrunSample {
  uint32_t duration = 0;
  uint32_t size = 0;
  uint32_t flags = 0;
  int32_t compositionOffset = 0;  // signed in either version of the box

  bool operator==(const MP4TrunSample&) const = default;
};

// 'trun' (ISO/IEC 14496-12 8.8.8): samples of one track that follow each other in the file.
class CTrackFragmentRunAtom : public CMP4FullAtom {
 public:
  static constexpr bool kLeavesTailUnread = true;

  static constexpr uint32_t kDataOffsetPresent = 0x001;
  static constexpr uint32_t kFirstSampleFlagsPresent = 0x004;
  static constexpr uint32_t kSampleDurationPresent = 0x100;
  static constexpr uint32_t kSampleSizePresent = 0x200;
  static constexpr uint32_t kSampleFlagsPresent = 0x400;
  static constexpr uint32_t kSampleCompositionOffsetPresent = 0x800;

  CTrackFragmentRunAtom() : CMP4FullAtom("trun"_4cc) {}
  explicit CTrackFragmentRunAtom(const CMP4BaseAtom& header) : CMP4FullAtom(header) {}

  // A run that its box or the end of the data cuts short counts only the samples whose records are
  // whole. One whose fields would reach past its box is overrun, and one without records that
  // claims more samples than the source has bytes is MP4_STATUS_INVALID_DATA: both stop at its end.
  Status Read(CMP4BaseStream* stream) override;

  bool Has(uint32_t field) const { return (flags & field) != 0; }

  // Samples count from 0. First-sample flags other than 0 stand in for those of sample 0.
  MP4TrunSample GetSample(uint32_t i) const {
    MP4TrunSample sample = i < samples.size() ? samples[i] : MP4TrunSample{};
    if (i == 0 && firstSampleFlags != 0) sample.flags = firstSampleFlags;
    return sample;
  }

  uint32_t sampleCount = 0;
  int32_t dataOffset = 0;
  uint32_t firstSampleFlags = 0;
  std::vector<MP4TrunSample> samples;  // as stored; none in a run without per-sample fields

 protected:
  void WriteBody(BodyWriter& body) override;

 private:
  uint64_t GetRecordSize() const;
  void ReadRecords(BodyReader& body, uint64_t bytesInSource);
};
