// The headers of a movie, a track and a media (ISO/IEC 14496-12 8.2.2, 8.3.2 and 8.4.2).
#pragma once

#include <array>

#include "mp4box/base_atom.h"

class BodyReader;

// What the three have in common. Version 0 uses the 32-bit members and every other version the
// 64-bit ones; reading leaves the unused ones 0. Times are seconds since 1904-01-01.
class TimedHeaderAtom : public CMP4FullAtom {
 public:
  uint32_t creationTime32 = 0;
  uint64_t creationTime64 = 0;
  uint32_t modificationTime32 = 0;
  uint64_t modificationTime64 = 0;
  uint32_t duration32 = 0;
  uint64_t duration64 = 0;

 protected:
  explicit TimedHeaderAtom(FourCC boxType);  // created and modified now
  explicit TimedHeaderAtom(const CMP4BaseAtom& header) : CMP4FullAtom(header) {}

  void ReadTimes(BodyReader& body);
  void ReadDuration(BodyReader& body);
  void WriteTimes(BodyWriter& body) const;
  void WriteDuration(BodyWriter& body) const;
};

using TransformationMatrix = std::array<uint32_t, 9>;

// 'mvhd'.
class CMP4MovieHeaderAtom : public TimedHeaderAtom {
 public:
  CMP4MovieHeaderAtom();
  explicit CMP4MovieHeaderAtom(const CMP4BaseAtom& header) : TimedHeaderAtom(header) {}

  Status Read(CMP4BaseStream* stream) override;

  uint32_t timescale = 0;
  float rate = 0;
  float volume = 0;
  TransformationMatrix matrix{};  // written, but not read
  std::array<uint32_t, 6> preDefined{};
  uint32_t nextTrackID = 0;

 protected:
  void WriteBody(BodyWriter& body) override;
};

// 'tkhd'. Its duration is in the movie's time scale.
class CMP4TrackHeaderAtom : public TimedHeaderAtom {
 public:
  CMP4TrackHeaderAtom();
  explicit CMP4TrackHeaderAtom(const CMP4BaseAtom& header) : TimedHeaderAtom(header) {}

  Status Read(CMP4BaseStream* stream) override;

  uint32_t trackID = 0;
  uint16_t layer = 0;
  uint16_t alternateGroup = 0;
  float volume = 0;
  TransformationMatrix matrix{};  // written, but not read

  // Reading leaves the stored 16.16 words here, whereas writing expects whole pixels.
  uint32_t width = 0;
  uint32_t height = 0;

 protected:
  void WriteBody(BodyWriter& body) override;
};

// 'mdhd'.
class CMP4MediaHeaderAtom : public TimedHeaderAtom {
 public:
  CMP4MediaHeaderAtom();
  explicit CMP4MediaHeaderAtom(const CMP4BaseAtom& header) : TimedHeaderAtom(header) {}

  Status Read(CMP4BaseStream* stream) override;

  uint32_t timescale = 0;
  uint16_t language = 0;  // a pad bit, then an ISO 639-2/T code as three letters of 5 bits
  uint16_t preDefined = 0;

 protected:
  void WriteBody(BodyWriter& body) override;
};
