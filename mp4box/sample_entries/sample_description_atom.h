#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "mp4box/base_atom.h"
#include "mp4box/codecs/audio_atoms.h"
#include "mp4box/codecs/avc_configuration_atom.h"
#include "mp4box/codecs/es_descriptor_atom.h"
#include "mp4box/codecs/h263_atom.h"
#include "mp4box/codecs/jpeg2000_atoms.h"
#include "mp4box/sample_entries/sample_entry_info.h"

// 'stsd' (ISO/IEC 14496-12 8.5.2): the coding formats of a track.
//
// The layout of an entry depends on the kind of media, which the box does not state. So Read only
// keeps the payload, and ParseEntries interprets it once the kind is known.
class CMP4SampleDescriptionAtom : public CMP4FullAtom {
 public:
  CMP4SampleDescriptionAtom() : CMP4FullAtom("stsd"_4cc) {}
  explicit CMP4SampleDescriptionAtom(const CMP4BaseAtom& header) : CMP4FullAtom(header) {}

  Status Read(CMP4BaseStream* stream) override;

  // MP4_STATUS_UNSUPPORTED for a handler other than 'vide', 'soun', 'subt' and 'tmcd'. What was
  // read before a failure stays.
  Status ParseEntries(FourCC handler);

  // Entries of unknown formats are not kept, and not counted by `index`, which starts at 1.
  MP4SampleEntryInfo* GetEntry(uint32_t index) const;
  static bool IsKnownSampleEntryType(FourCC format);

  // The size of the decoder configuration, whose bytes stay the box's; 0, with `*data` untouched,
  // if there is none. The raw form has 'avcC' as stored, and leaves 'dac3' out.
  uint32_t GetDecoderConfig(const uint8_t** data) const;
  uint32_t GetRawDecoderConfig(const uint8_t** data) const;

  uint32_t entryCount = 0;
  std::optional<std::vector<uint8_t>> payload;  // what follows version and flags
  FourCC handlerType = 0;
  std::vector<std::unique_ptr<MP4SampleEntryInfo>> entries;

  // The last configuration of each kind, whichever entry it came from.
  std::unique_ptr<CMP4ESDAtom> esds;
  std::unique_ptr<CH263SpecificBoxAtom> d263;
  std::unique_ptr<CAMRSpecificBoxAtom> damr;
  std::unique_ptr<CH264SpecificBoxAtom> avcC;
  std::unique_ptr<CMJ2SpecificBoxAtom> jp2h;
  std::unique_ptr<CAC3SpecificBoxAtom> dac3;
  std::unique_ptr<CDTSSpecificBoxAtom> ddts;

  // For writing only. One configuration is written, between these two boxes and after the last
  // entry, whose `size` the builder must make cover all three. `entryCount` is the builder's too.
  std::unique_ptr<CMP4BaseAtom> preConfigBox;
  std::unique_ptr<CMP4BaseAtom> postConfigBox;
  uint32_t subtitleKind = 3;  // 1 and 2 come with PNG images
  std::string subtitleNamespace;
  std::string subtitleSchemaLocation;

 protected:
  void WriteBody(BodyWriter& body) override;
};
