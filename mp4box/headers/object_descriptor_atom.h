#pragma once

#include <vector>

#include "mp4box/base_atom.h"

// 'iods' (ISO/IEC 14496-14): the initial object descriptor. Reading keeps the audio and visual
// profiles only.
class CMP4ObjectDescriptorAtom : public CMP4FullAtom {
 public:
  static constexpr uint8_t kNoCapabilityRequired = 0xFF;

  CMP4ObjectDescriptorAtom() : CMP4FullAtom("iods"_4cc) {}
  explicit CMP4ObjectDescriptorAtom(const CMP4BaseAtom& header) : CMP4FullAtom(header) {}

  Status Read(CMP4BaseStream* stream) override;

  uint8_t odProfileLevel = kNoCapabilityRequired;
  uint8_t sceneProfileLevel = kNoCapabilityRequired;
  uint8_t audioProfileLevel = kNoCapabilityRequired;
  uint8_t visualProfileLevel = kNoCapabilityRequired;
  uint8_t graphicsProfileLevel = kNoCapabilityRequired;

  // Track IDs, which writing sorts. More than 20 are MP4_STATUS_INVALID_ARGUMENT.
  std::vector<uint32_t> esIDs;

 protected:
  void WriteBody(BodyWriter& body) override;
};
