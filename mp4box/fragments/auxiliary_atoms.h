// Boxes that tell a player more about a file than it needs to play it.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "mp4box/body_reader.h"

struct MP4SubsampleEntry {
  uint32_t subsampleSize = 0;
  uint8_t priority = 0;
  uint8_t discardable = 0;
  uint32_t codecSpecificParameters = 0;

  bool operator==(const MP4SubsampleEntry&) const = default;
};

// 'subs' (ISO/IEC 14496-12 8.7.7): how samples divide into parts.
class CSubSampleInformationAtom : public CMP4FullAtom {
 public:
  CSubSampleInformationAtom() : CMP4FullAtom("subs"_4cc) {}
  explicit CSubSampleInformationAtom(const CMP4BaseAtom& header) : CMP4FullAtom(header) {}

  Status Read(CMP4BaseStream* stream) override;

  std::map<uint64_t, std::vector<MP4SubsampleEntry>> entries;  // by sample number

 protected:
  void WriteBody(BodyWriter& body) override;

 private:
  void ReadSubsamples(BodyReader& body, std::vector<MP4SubsampleEntry>& subsamples) const;
};

// 'pdin' (ISO/IEC 14496-12 8.1.3): how long to wait before playing a file that is still arriving.
class CProgressiveDownloadInfAtom : public CMP4FullAtom {
 public:
  static constexpr bool kLeavesTailUnread = true;

  struct Entry {
    uint32_t rate = 0;          // bytes per second
    uint32_t initialDelay = 0;  // milliseconds
  };

  explicit CProgressiveDownloadInfAtom(const CMP4BaseAtom& header) : CMP4FullAtom(header) {}

  Status Read(CMP4BaseStream* stream) override;

  std::vector<Entry> entries;

 protected:
  void WriteBody(BodyWriter& body) override;
};

// 'trik': which pictures fast playback can leave out.
class CTrickPlayBox : public CMP4FullAtom {
 public:
  explicit CTrickPlayBox(const CMP4BaseAtom& header) : CMP4FullAtom(header) {}

  Status Read(CMP4BaseStream* stream) override;

  std::vector<uint8_t> entries;  // per sample: pic_type (2 bits), dependency_level (6 bits)

 protected:
  void WriteBody(BodyWriter& body) override;
};
