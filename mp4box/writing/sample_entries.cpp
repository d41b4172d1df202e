#include <bit>

#include "mp4box/sample_entries/sample_description_atom.h"
#include "mp4box/writing/body_writer.h"

namespace {

void WriteVisualFields(BodyWriter& body, const MP4SampleEntryInfo& entry) {
  body.U16(entry.version);
  body.U16(entry.revisionLevel);
  body.U32(entry.vendor);
  body.U32(entry.temporalQuality);
  body.U32(entry.spatialQuality);
  body.U16(entry.width);
  body.U16(entry.height);
  body.Fixed16_16(entry.horizontalResolution);
  body.Fixed16_16(entry.verticalResolution);
  body.U32(entry.dataSize);
  body.U16(entry.frameCount);
  body.Bytes(entry.compressorName);
  body.U16(entry.depth);
  body.U16(static_cast<uint16_t>(entry.colorTableId));
}

// The rate for the 16.16 field of a sound entry.
float NominalRate(const MP4SampleEntryInfo& entry, const CDTSSpecificBoxAtom* ddts) {
  if (entry.version == 2) return 0;
  if (ddts == nullptr) return entry.sampleRate;
  // A DTS entry states the base rate of its family, such as 48 kHz for 96 and 192 kHz
  // (ETSI TS 102 114 annex E).
  uint32_t rate = ddts->samplingFrequency;
  while (rate > 48000) rate /= 2;
  return static_cast<float>(rate);
}

void WriteSoundFields(BodyWriter& body, const MP4SampleEntryInfo& entry,
                      const CDTSSpecificBoxAtom* ddts) {
  body.U16(entry.version);
  body.U16(entry.revisionLevel);
  body.U32(entry.vendor);
  body.U16(entry.channelCount);
  body.U16(entry.sampleSize);
  body.U16(entry.compressionId);
  body.U16(entry.packetSize);
  body.Fixed16_16(NominalRate(entry, ddts));
  if (entry.version == 1) {
    body.U32(entry.samplesPerPacket);
    body.U32(entry.bytesPerPacket);
    body.U32(entry.bytesPerFrame);
    body.U32(entry.bytesPerSample);
  } else if (entry.version == 2) {
    body.U32(entry.structSize);
    body.U64(std::bit_cast<uint64_t>(entry.audioSampleRate));
    body.U32(entry.audioChannels);
    body.U32(0x7F000000);
    body.U32(entry.bitsPerChannel);
    body.U32(entry.formatFlags);
    body.U32(entry.bytesPerAudioPacket);
    body.U32(entry.framesPerAudioPacket);
  }
}

void WriteTimecodeFields(BodyWriter& body, const MP4SampleEntryInfo& entry) {
  body.Zeros(4);
  body.U32(entry.timecodeFlags);
  body.U32(entry.timeScale);
  body.U32(entry.frameDuration);
  body.U8(entry.numberOfFrames);
  body.Zeros(3);
}

void WriteSubtitleStrings(BodyWriter& body, const CMP4SampleDescriptionAtom& stsd) {
  const bool hasImages = stsd.subtitleKind == 1 || stsd.subtitleKind == 2;
  const std::string_view strings[] = {stsd.subtitleNamespace, stsd.subtitleSchemaLocation,
                                      hasImages ? "image/png" : ""};
  for (const std::string_view text : strings) {
    body.Text(text);
    body.U8(0);
  }
}

void WriteEntry(BodyWriter& body, const CMP4SampleDescriptionAtom& stsd,
                const MP4SampleEntryInfo& entry) {
  body.U32(entry.size);
  body.U32(entry.format);
  body.Zeros(6);
  body.U16(entry.dataReferenceIndex);
  switch (stsd.handlerType) {
    case "vide"_4cc: return WriteVisualFields(body, entry);
    case "soun"_4cc: return WriteSoundFields(body, entry, stsd.ddts.get());
    case "tmcd"_4cc: return WriteTimecodeFields(body, entry);
    case "subt"_4cc: return WriteSubtitleStrings(body, stsd);
    default: return;
  }
}

// The 'uuid' box that some players want to see after 'avcC'.
void WriteAvcMarker(BodyWriter& body) {
  constexpr uint8_t kExtendedType[] = {0x6B, 0x68, 0x40, 0xF2, 0x5F, 0x24, 0x4F, 0xC5,
                                       0xBA, 0x39, 0xA5, 0x1B, 0xCF, 0x03, 0x23, 0xF3};
  body.U32(28);
  body.U32("uuid"_4cc);
  body.Bytes(kExtendedType);
  body.U32(1);
}

// Only the first configuration that is present is written.
void WriteConfiguration(BodyWriter& body, const CMP4SampleDescriptionAtom& stsd) {
  const MP4AtomSettings settings = CMP4BaseAtom::GetSettings();
  const bool withoutEsds = settings.layoutOption6 != 0 && stsd.handlerType == "soun"_4cc;
  if (stsd.esds && !withoutEsds) return body.Box(*stsd.esds);
  if (stsd.d263) return body.Box(*stsd.d263);
  if (stsd.damr) return body.Box(*stsd.damr);
  if (stsd.avcC) {
    body.Box(*stsd.avcC);
    if (settings.layoutOption4 != 0) WriteAvcMarker(body);
    return;
  }
  if (stsd.jp2h) return body.Box(*stsd.jp2h);
  if (stsd.dac3) return body.Box(*stsd.dac3);
  if (stsd.ddts) return body.Box(*stsd.ddts);
}

}  // namespace

void CMP4SampleDescriptionAtom::WriteBody(BodyWriter& body) {
  body.VersionAndFlags(*this);
  body.U32(entryCount);
  for (const auto& entry : entries) WriteEntry(body, *this, *entry);
  if (preConfigBox) body.Box(*preConfigBox);
  WriteConfiguration(body, *this);
  if (postConfigBox) body.Box(*postConfigBox);
}
