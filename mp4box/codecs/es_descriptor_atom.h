#pragma once

#include <optional>
#include <vector>

#include "mp4box/base_atom.h"
#include "mp4box/codecs/config_bytes.h"

class BodyReader;

// The values of an 'esds' box that assignment carries over as they are.
struct EsDescriptorFields {
  FourCC handlerType = 0;  // for writing only: that of the track

  // ES_Descriptor, ISO/IEC 14496-1 7.2.6.5
  uint16_t esId = 0;
  uint16_t ocrEsId = 0;
  uint32_t streamPriority = 0;
  uint16_t dependsOnEsId = 0;

  // DecoderConfigDescriptor, 7.2.6.6
  uint8_t objectTypeIndication = 0;
  uint32_t streamType = 0;
  uint32_t upStream = 0;
  uint32_t bufferSizeDB = 0;
  uint32_t maxBitrate = 0;
  uint32_t avgBitrate = 0;

  // Derived from the decoder-specific information of MPEG-4 Visual or AAC.
  uint8_t visualProfileLevel = 0;
  uint32_t videoWidth = 0;
  uint32_t videoHeight = 0;
  uint16_t parWidth = 0;
  uint16_t parHeight = 0;
  uint8_t interlaced = 0;
  uint32_t rate = 0;  // video: frames per 1000 seconds; audio: Hz; 0 when none is stated
  uint32_t channelConfiguration = 0;
  std::optional<uint8_t> audioObjectType{};  // of AAC's core, where a configuration states one
};

// 'esds' (ISO/IEC 14496-14 5.6): the object type, bit rates and decoder configuration of an MPEG-4
// elementary stream.
class CMP4ESDAtom : public CMP4FullAtom, public EsDescriptorFields {
 public:
  CMP4ESDAtom() : CMP4FullAtom("esds"_4cc) {}
  explicit CMP4ESDAtom(const CMP4BaseAtom& header) : CMP4FullAtom(header) {}
  CMP4ESDAtom(const CMP4ESDAtom& source) = default;

  // Keeps its own tags, and its own decoder-specific information when the source has none. Like the
  // copy constructor it may raise std::bad_alloc.
  CMP4ESDAtom& operator=(const CMP4ESDAtom& source);

  Status Read(CMP4BaseStream* stream) override;

  uint32_t GetDecoderSpecificInfo(const uint8_t** data) const {
    return LendConfigBytes(decoderSpecificInfo, data);
  }

  // Both derive fields from `decoderSpecificInfo`. A visual configuration with neither a sequence
  // nor a layer header is MP4_STATUS_BOX_OVERRUN.
  Status ParseAudioSpecificConfig();
  Status ParseVisualConfig();

  std::vector<uint8_t> decoderSpecificInfo;
  uint8_t esDescriptorTag = 0;  // the tags as they were read
  uint8_t decoderConfigTag = 0;
  uint8_t decoderSpecificInfoTag = 0;

 protected:
  void WriteBody(BodyWriter& body) override;

 private:
  static constexpr uint8_t kEsDescriptorTag = 3;
  static constexpr uint8_t kDecoderConfigTag = 4;
  static constexpr uint8_t kDecoderSpecificInfoTag = 5;
  static constexpr uint8_t kSlConfigTag = 6;

  void ReadEsDescriptor(BodyReader& body);
  void ReadDecoderConfig(BodyReader& body);
  void WriteEsDescriptor(BodyWriter& body, const MP4AtomSettings& settings) const;
  void WriteDecoderConfig(BodyWriter& body, const MP4AtomSettings& settings);
};
