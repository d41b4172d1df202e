// The headers of a movie fragment and of a track fragment, and the decode time of the latter
// (ISO/IEC 14496-12 8.8.5, 8.8.7 and 8.8.12).
#pragma once

#include <cstdint>

#include "mp4box/base_atom.h"

// 'mfhd'.
class CMovieFragmentHeaderAtom : public CMP4FullAtom {
 public:
  static constexpr bool kLeavesTailUnread = true;

  CMovieFragmentHeaderAtom() : CMP4FullAtom("mfhd"_4cc) {}
  explicit CMovieFragmentHeaderAtom(const CMP4BaseAtom& header) : CMP4FullAtom(header) {}

  Status Read(CMP4BaseStream* stream) override;

  uint32_t sequenceNumber = 0;

 protected:
  void WriteBody(BodyWriter& body) override;
};

// 'tfhd': names the track, and overrides for one fragment those 'trex' defaults that it has. Flags
// that announce a field that the box has no room for make it overrun.
class CTrackFragmentHeaderAtom : public CMP4FullAtom {
 public:
  static constexpr bool kLeavesTailUnread = true;

  static constexpr uint32_t kBaseDataOffsetPresent = 0x000001;
  static constexpr uint32_t kSampleDescriptionIndexPresent = 0x000002;
  static constexpr uint32_t kDefaultSampleDurationPresent = 0x000008;
  static constexpr uint32_t kDefaultSampleSizePresent = 0x000010;
  static constexpr uint32_t kDefaultSampleFlagsPresent = 0x000020;
  static constexpr uint32_t kDefaultBaseIsMoof = 0x020000;  // announces no field

  CTrackFragmentHeaderAtom() : CMP4FullAtom("tfhd"_4cc) {}
  explicit CTrackFragmentHeaderAtom(const CMP4BaseAtom& header) : CMP4FullAtom(header) {}

  Status Read(CMP4BaseStream* stream) override;

  bool HasBaseDataOffset() const { return (flags & kBaseDataOffsetPresent) != 0; }
  bool HasSampleDescriptionIndex() const { return (flags & kSampleDescriptionIndexPresent) != 0; }
  bool HasDefaultSampleDuration() const { return (flags & kDefaultSampleDurationPresent) != 0; }
  bool HasDefaultSampleSize() const { return (flags & kDefaultSampleSizePresent) != 0; }
  bool HasDefaultSampleFlags() const { return (flags & kDefaultSampleFlagsPresent) != 0; }

  uint64_t GetBaseDataOffset() const { return baseDataOffset; }
  uint32_t GetSampleDescriptionIndex() const { return sampleDescriptionIndex; }
  uint32_t GetDefaultSampleDuration() const { return defaultSampleDuration; }
  uint32_t GetDefaultSampleSize() const { return defaultSampleSize; }
  uint32_t GetDefaultSampleFlags() const { return defaultSampleFlags; }

  uint32_t trackId = 0;
  uint64_t baseDataOffset = 0;
  uint32_t sampleDescriptionIndex = 0;
  uint32_t defaultSampleDuration = 0;
  uint32_t defaultSampleSize = 0;
  uint32_t defaultSampleFlags = 0;

 protected:
  void WriteBody(BodyWriter& body) override;
};

// 'tfdt': the decode time of the fragment's first sample, in the media's timescale. Only read.
class CTrackFragmentDecodeTimeAtom : public CMP4FullAtom {
 public:
  explicit CTrackFragmentDecodeTimeAtom(const CMP4BaseAtom& header) : CMP4FullAtom(header) {}

  Status Read(CMP4BaseStream* stream) override;

  uint64_t baseMediaDecodeTime = 0;  // 32 bits in version 0
};
