#include "mp4box/codecs/audio_atoms.h"
#include "mp4box/codecs/avc_configuration_atom.h"
#include "mp4box/codecs/es_descriptor_atom.h"
#include "mp4box/codecs/jpeg2000_atoms.h"
#include "mp4box/writing/body_writer.h"

namespace {

// The lengths of the two outer descriptors, less the decoder-specific information. The short form
// has none, and lengths of one byte.
constexpr uint8_t kEsDescriptorLength = 29;
constexpr uint8_t kDecoderConfigLength = 18;
constexpr uint8_t kShortEsDescriptorLength = 21;
constexpr uint8_t kShortDecoderConfigLength = 13;

bool HasShortDescriptors(const MP4AtomSettings& settings) { return settings.layoutOption6 != 0; }

// Always as four groups of seven bits.
void WriteDescriptorLength(BodyWriter& body, uint64_t length) {
  if (length >> 28 != 0) return body.Fail(MP4_STATUS_WRITE_SIZE_MISMATCH);
  for (const int shift : {21, 14, 7}) body.U8(static_cast<uint8_t>(length >> shift | 0x80));
  body.U8(length & 0x7F);
}

// streamType, upStream (0), a reserved 1 and bufferSizeDB.
void WriteStreamType(BodyWriter& body, uint8_t streamType, uint32_t bufferSize) {
  body.U8(static_cast<uint8_t>(streamType << 2 | 1));
  body.U24(bufferSize);
}

uint32_t DefaultBitrate(FourCC handlerType) {
  switch (handlerType) {
    case "vide"_4cc: return 192'000;
    case "soun"_4cc: return 128'000;
    default: return 0;
  }
}

// The low `width` bits of a field, placed with its last bit at `shift`.
constexpr uint32_t BitField(uint32_t value, int width, int shift) {
  return (value & ((1U << width) - 1)) << shift;
}

}  // namespace

// A handler that has no stream type leaves fields out, so that the box fails its size check.
void CMP4ESDAtom::WriteBody(BodyWriter& body) {
  const MP4AtomSettings settings = GetSettings();
  const uint64_t descriptorBytes = HasShortDescriptors(settings)
                                       ? 2 + kShortEsDescriptorLength
                                       : 5 + kEsDescriptorLength + decoderSpecificInfo.size();
  body.VersionAndFlags(*this);
  body.Declared(descriptorBytes, [&] {
    WriteEsDescriptor(body, settings);
    WriteDecoderConfig(body, settings);
    body.U8(kSlConfigTag);
    body.U8(1);  // length
    body.U8(2);  // the configuration predefined for MP4 files
  });
}

void CMP4ESDAtom::WriteEsDescriptor(BodyWriter& body, const MP4AtomSettings& settings) const {
  const bool isShort = HasShortDescriptors(settings);
  // These layouts have no stream priority, and no ID for sound.
  const bool zeroed =
      settings.layoutOption3 != 0 || settings.layoutOption34 == 9 || settings.layoutOption34 == 10;
  body.U8(kEsDescriptorTag);
  if (isShort) {
    body.U8(kShortEsDescriptorLength);
  } else {
    WriteDescriptorLength(body, kEsDescriptorLength + decoderSpecificInfo.size());
  }
  switch (handlerType) {  // ES_ID
    case "vide"_4cc: body.U16(settings.layoutOption3 != 0 || isShort ? 0 : 32); break;
    case "soun"_4cc: body.U16(zeroed ? 0 : 64); break;
    case "odsm"_4cc: body.U16(2); break;
    case "sdsm"_4cc: body.U16(1); break;
    default: break;
  }
  const uint8_t priority = isShort ? 31 : 16;
  body.U8(zeroed ? 0 : priority);
}

void CMP4ESDAtom::WriteDecoderConfig(BodyWriter& body, const MP4AtomSettings& settings) {
  const bool isShort = HasShortDescriptors(settings);
  if (maxBitrate == 0) maxBitrate = DefaultBitrate(handlerType);
  if (avgBitrate == 0 && !isShort) avgBitrate = DefaultBitrate(handlerType);

  body.U8(kDecoderConfigTag);
  if (isShort) {
    body.U8(kShortDecoderConfigLength);
  } else {
    WriteDescriptorLength(body, kDecoderConfigLength + decoderSpecificInfo.size());
  }
  body.U8(objectTypeIndication);
  switch (handlerType) {
    case "odsm"_4cc: WriteStreamType(body, 1, bufferSizeDB); break;
    case "sdsm"_4cc: WriteStreamType(body, 3, 3); break;
    case "vide"_4cc: WriteStreamType(body, 4, isShort ? bufferSizeDB : 81'920); break;
    case "soun"_4cc: WriteStreamType(body, 5, 1536); break;
    default: break;
  }
  body.U32(maxBitrate);
  body.U32(avgBitrate);
  if (isShort) return;

  body.U8(kDecoderSpecificInfoTag);
  WriteDescriptorLength(body, decoderSpecificInfo.size());
  body.Bytes(decoderSpecificInfo);
}

void CH264SpecificBoxAtom::WriteBody(BodyWriter& body) { body.Bytes(raw.empty() ? config : raw); }

void RawBodyAtom::WriteBody(BodyWriter& out) { out.Bytes(body); }

void CDTSSpecificBoxAtom::WriteBody(BodyWriter& out) {
  out.U32(samplingFrequency);
  out.U32(maxBitrate);
  out.U32(avgBitrate);
  out.U8(pcmSampleDepth);
  out.U32(BitField(frameDurationCode, 2, 30) | BitField(streamConstruction, 5, 25) |
          BitField(coreLfePresent, 1, 24) | BitField(coreLayout, 6, 18) |
          BitField(coreSize, 14, 4) | BitField(stereoDownmix, 1, 3) |
          BitField(representationType, 3, 0));
  out.U16(channelLayout);
  out.U8(0);  // three flags and reserved bits
}

void CFormatAtom::WriteBody(BodyWriter& body) { body.U32(dataFormat); }

void CEndianAtom::WriteBody(BodyWriter& body) { body.U16(littleEndian); }

// The members get their sizes, but they do not count toward this one.
Status CWaveAtom::ComputeSize() {
  BodyWriter members;
  members.Box(format);
  members.Box(esds);
  members.Box(terminator);
  return members.Failed() ? members.Result() : CMP4BaseAtom::ComputeSize();
}

Status CWaveAtom::Write(CMP4BaseStream* /*stream*/) { return MP4_STATUS_UNSUPPORTED; }

void CMJ2ImageHeaderAtom::WriteBody(BodyWriter& body) {
  body.U32(height);
  body.U32(width);
  body.U16(numComponents);
  body.U8(bitsPerComponent);
  body.U8(compressionType);
  body.U8(colourspaceUnknown);
  body.U8(intellectualProperty);
}

void CMJ2ColourSpecificationAtom::WriteBody(BodyWriter& body) {
  body.U8(method);
  body.U8(precedence);
  body.U8(approximation);
  if (method == kEnumerated) {
    body.U32(enumeratedColourSpace);
  } else {
    body.U8(iccFirstByte);
  }
}

void CMJ2SpecificBoxAtom::WriteBody(BodyWriter& body) {
  if (ihdr != nullptr) body.Box(*ihdr);
  if (colr != nullptr) body.Box(*colr);
}
