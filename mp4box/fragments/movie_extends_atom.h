// The boxes by which a movie announces fragments (ISO/IEC 14496-12 8.8.1 to 8.8.3).
#pragma once

#include "mp4box/container_atom.h"

// 'trex': what a track's fragment samples are like unless their fragment says otherwise.
class CTrackExtendsAtom : public CMP4FullAtom {
 public:
  // MakeChild needs this constructor to build a box while no header is pending; during a read it
  // uses the one below.
  CTrackExtendsAtom() : CMP4FullAtom("trex"_4cc) {}
  explicit CTrackExtendsAtom(const CMP4BaseAtom& header) : CMP4FullAtom(header) {}

  Status Read(CMP4BaseStream* stream) override;

  uint32_t GetTrackID() const { return trackId; }
  uint32_t GetDefaultSampleDescriptionIndex() const { return defaultSampleDescriptionIndex; }
  uint32_t GetDefaultSampleDuration() const { return defaultSampleDuration; }
  uint32_t GetDefaultSampleSize() const { return defaultSampleSize; }
  uint32_t GetDefaultSampleFlags() const { return defaultSampleFlags; }

  uint32_t trackId = 0;
  // Sample descriptions count from 1, so a box built without setting this names the first.
  uint32_t defaultSampleDescriptionIndex = 1;
  uint32_t defaultSampleDuration = 0;
  uint32_t defaultSampleSize = 0;
  uint32_t defaultSampleFlags = 0;

 protected:
  void WriteBody(BodyWriter& body) override;
};

// 'mehd': the duration of the whole fragmented movie.
class CMovieExtendsHeaderAtom : public CMP4FullAtom {
 public:
  static constexpr bool kLeavesTailUnread = true;

  CMovieExtendsHeaderAtom() : CMP4FullAtom("mehd"_4cc) {}
  explicit CMovieExtendsHeaderAtom(const CMP4BaseAtom& header) : CMP4FullAtom(header) {}

  Status Read(CMP4BaseStream* stream) override;

  // In the timescale of the movie header; 32 bits in version 0 and 64 in version 1.
  uint64_t fragmentDuration = 0;

 protected:
  void WriteBody(BodyWriter& body) override;
};

// 'mvex'.
class CMovieExtendsAtom : public CMP4ContainerAtom {
 public:
  CMovieExtendsAtom() : CMP4ContainerAtom("mvex"_4cc) {}
  explicit CMovieExtendsAtom(const CMP4BaseAtom& header) : CMP4ContainerAtom(header) {}

  Status CreateChild(FourCC childType) override;
  // Listed rather than single because each track has its own: all that are read successfully stay
  // in `childList`, in file order.
  Status CreateTrackExtends() { return CreateListed<CTrackExtendsAtom>(); }
  // No typed member points at it, so it is found through `childList`. A second one joins the first
  // instead of replacing it, and FindChild gives the first.
  Status CreateMovieExtendsHeader() { return CreateListed<CMovieExtendsHeaderAtom>(); }
};
