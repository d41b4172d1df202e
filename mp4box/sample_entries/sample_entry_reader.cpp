#include "mp4box/sample_entries/sample_entry_reader.h"

#include <algorithm>
#include <bit>

#include "mp4box/body_reader.h"
#include "mp4box/codecs/aac_config.h"
#include "mp4box/codecs/descriptors.h"

namespace {

// The fixed parts, after the 16 bytes that all entries share.

void ReadVisualFields(BodyReader& body, MP4SampleEntryInfo& entry) {
  body.U16(entry.version);
  body.U16(entry.revisionLevel);
  body.U32(entry.vendor);
  body.U32(entry.temporalQuality);
  body.U32(entry.spatialQuality);
  body.U16(entry.storedWidth);
  body.U16(entry.storedHeight);
  body.Fixed16_16(entry.horizontalResolution);
  body.Fixed16_16(entry.verticalResolution);
  body.U32(entry.dataSize);
  body.U16(entry.frameCount);
  body.Bytes(entry.compressorName);
  body.U16(entry.depth);
  body.U16(entry.colorTableId);

  entry.width = entry.storedWidth;
  entry.height = entry.storedHeight;
}

void ReadSoundVersion1Fields(BodyReader& body, MP4SampleEntryInfo& entry) {
  body.U32(entry.samplesPerPacket);
  body.U32(entry.bytesPerPacket);
  body.U32(entry.bytesPerFrame);
  body.U32(entry.bytesPerSample);

  // These formats imply no sample size, and the entry's own field says 16 for any larger one.
  const bool sizedByFrame = entry.format == "lpcm"_4cc || entry.format == "raw "_4cc ||
                            entry.format == "twos"_4cc || entry.format == "sowt"_4cc;
  if (sizedByFrame && entry.channelCount != 0) {
    entry.sampleSize = static_cast<uint16_t>(entry.bytesPerFrame / entry.channelCount * 8);
  }
}

void ReadSoundVersion2Fields(BodyReader& body, MP4SampleEntryInfo& entry) {
  uint64_t rateBits = 0;
  body.U32(entry.structSize);
  body.U64(rateBits);
  body.U32(entry.audioChannels);
  body.Discard(4);  // always 0x7F000000
  body.U32(entry.bitsPerChannel);
  body.U32(entry.formatFlags);
  body.U32(entry.bytesPerAudioPacket);
  body.U32(entry.framesPerAudioPacket);

  // This version has constants in the older fields.
  entry.audioSampleRate = std::bit_cast<double>(rateBits);
  entry.sampleRate = static_cast<float>(entry.audioSampleRate);
  entry.channelCount = static_cast<uint16_t>(entry.audioChannels);
  if (entry.bitsPerChannel != 0) entry.sampleSize = static_cast<uint16_t>(entry.bitsPerChannel);
}

void ReadSoundFields(BodyReader& body, MP4SampleEntryInfo& entry) {
  body.U16(entry.version);
  body.U16(entry.revisionLevel);
  body.U32(entry.vendor);
  body.U16(entry.channelCount);
  body.U16(entry.sampleSize);
  body.U16(entry.compressionId);
  body.U16(entry.packetSize);
  body.Fixed16_16(entry.sampleRate);
  switch (entry.version) {
    case 0: return;
    case 1: return ReadSoundVersion1Fields(body, entry);
    case 2: return ReadSoundVersion2Fields(body, entry);
    default: return body.Fail(MP4_STATUS_UNSUPPORTED);
  }
}

// Namespace, schema location and auxiliary MIME types. The payload's end serves as a terminator.
void SkipSubtitleStrings(BodyReader& body) {
  for (int strings = 3; strings > 0 && body.SourceHolds(1);) {
    uint8_t character = 0;
    body.U8(character);
    if (character == 0) --strings;
  }
}

// A timecode entry takes the rest of the payload, so it must be the last.
void ReadTimecodeFields(BodyReader& body, MP4SampleEntryInfo& entry) {
  body.Discard(4);  // reserved
  body.U32(entry.timecodeFlags);
  body.U32(entry.timeScale);
  body.U32(entry.frameDuration);
  body.U8(entry.numberOfFrames);
  body.Skip(body.Left());
  if (body.Overran()) body.Fail(MP4_STATUS_UNSUPPORTED);
}

void ReadFixedPart(BodyReader& body, FourCC handler, MP4SampleEntryInfo& entry) {
  body.U32(entry.size);
  body.U32(entry.format);
  body.Skip(6);  // reserved
  body.U16(entry.dataReferenceIndex);
  switch (handler) {
    case "vide"_4cc: return ReadVisualFields(body, entry);
    case "soun"_4cc: return ReadSoundFields(body, entry);
    case "subt"_4cc: return SkipSubtitleStrings(body);
    case "tmcd"_4cc: return ReadTimecodeFields(body, entry);
    default: return body.Fail(MP4_STATUS_UNSUPPORTED);
  }
}

// What a codec configuration adds to its entry.

void Complete(MP4SampleEntryInfo& /*entry*/, const CMP4BaseAtom& /*configuration*/) {}

void Complete(MP4SampleEntryInfo& entry, const CH264SpecificBoxAtom& avcC) {
  entry.profile = avcC.profile;
  entry.level = avcC.level;
  entry.nalLengthSizeMinusOne = avcC.lengthSizeMinusOne;
  if (entry.width <= avcC.cropRight && entry.height <= avcC.cropBottom) {
    entry.width = static_cast<uint16_t>(avcC.cropRight);
    entry.height = static_cast<uint16_t>(avcC.cropBottom);
    entry.displayRect = {avcC.cropLeft, avcC.cropTop, avcC.cropRight, avcC.cropBottom};
  } else {
    entry.displayRect = {0, 0, entry.width, entry.height};
  }
  entry.sarWidth = avcC.sarWidth;
  entry.sarHeight = avcC.sarHeight;
  if (avcC.frameRate != 0) entry.sampleRate = static_cast<float>(avcC.frameRate);
  if (CMP4BaseAtom::GetSettings().avcStartCodes != 0) entry.format = "avc1"_4cc;
}

void Complete(MP4SampleEntryInfo& entry, const CMP4ESDAtom& esds) {
  entry.objectTypeIndication = esds.objectTypeIndication;
  entry.streamType = static_cast<uint8_t>(esds.streamType);
  entry.sarWidth = esds.parWidth;
  entry.sarHeight = esds.parHeight;
  entry.bufferSizeDB = esds.bufferSizeDB;
  entry.maxBitrate = esds.maxBitrate;
  entry.avgBitrate = esds.avgBitrate;

  if (entry.format == "avc1"_4cc) {
    entry.profile = esds.visualProfileLevel;
    entry.level = entry.width = entry.height = 0;
    entry.displayRect = {};
  } else if (entry.format == "mp4v"_4cc && esds.objectTypeIndication != kObjectTypeMpeg2MainVideo) {
    entry.width = static_cast<uint16_t>(esds.videoWidth);
    entry.height = static_cast<uint16_t>(esds.videoHeight);
  } else if (entry.format == "mp4a"_4cc) {
    entry.audioObjectType = esds.audioObjectType;
    // The higher rate holds: HE-AAC configures its core, at half the rate of its output, and the
    // entry has no room for rates above 65535 Hz.
    entry.sampleRate = std::max(static_cast<float>(esds.rate), entry.sampleRate);
    if (esds.channelConfiguration != 0) {
      entry.channelCount = static_cast<uint16_t>(AacChannelCount(esds.channelConfiguration));
    }
  }
}

void Complete(MP4SampleEntryInfo& entry, const CWaveAtom& wave) {
  entry.objectTypeIndication = wave.esds.objectTypeIndication;
  entry.audioObjectType = wave.esds.audioObjectType;
  entry.littleEndian = static_cast<uint8_t>(wave.endian.littleEndian);
  if (entry.version == 2 && wave.esds.rate != 0) {
    entry.sampleRate = static_cast<float>(wave.esds.rate);
  }
}

// Reads the boxes that follow the fixed part of an entry. They get a stream of their own, so that
// none of them, however damaged, costs the entries after it.
class ChildReader {
 public:
  ChildReader(CMP4SampleDescriptionAtom& description, MP4SampleEntryInfo& record)
      : stsd(description), entry(record) {}

  // `bytesAfter` is how much of the payload follows the entry.
  Status Read(std::span<const uint8_t> children, uint64_t bytesAfter) {
    if (children.empty()) return MP4_STATUS_OK;
    if (const Status status = stream.OpenMemoryCopy(children.data(), children.size()); status < 0) {
      return status;
    }
    while (stream.GetRemaining() > CMP4BaseAtom::kShortHeaderSize) {
      const uint64_t rest = stream.GetRemaining();
      CMP4BaseAtom header;
      // What cannot be a box is taken for other data, such as a QuickTime colour table.
      if (header.Read(&stream) < 0 || header.GetSize() > rest + bytesAfter) break;
      if (header.GetSize() > rest) return MP4_STATUS_INVALID_DATA;

      if (const Status status = ReadChild(header); status < 0) {
        // A damaged 'wave' only ends the list; any other damaged configuration fails the entry.
        const bool damagedWave = header.type == "wave"_4cc && status != MP4_STATUS_NO_MEMORY;
        return damagedWave ? MP4_STATUS_OK : status;
      }
      // The next child begins where this one ends, whatever it left unread.
      const uint64_t used = rest - stream.GetRemaining();
      if (used < header.GetSize()) (void)stream.SkipUpTo(header.GetSize() - used);  // it is there
    }
    return MP4_STATUS_OK;
  }

 private:
  Status ReadChild(const CMP4BaseAtom& header) {
    switch (header.type) {
      case "esds"_4cc: return ReadInto(stsd.esds, header);
      case "avcC"_4cc: return ReadInto(stsd.avcC, header);
      case "d263"_4cc: return ReadInto(stsd.d263, header);
      case "damr"_4cc: return ReadInto(stsd.damr, header);
      case "dac3"_4cc: return ReadInto(stsd.dac3, header);
      case "ddts"_4cc: return ReadInto(stsd.ddts, header);
      case "jp2h"_4cc: return ReadInto(stsd.jp2h, header);
      case "wave"_4cc: return ReadWave(header);
      default: return MP4_STATUS_OK;
    }
  }

  template <typename Configuration>
  Status ReadInto(std::unique_ptr<Configuration>& slot, const CMP4BaseAtom& header) {
    slot = std::make_unique<Configuration>(header);
    const Status status = slot->Read(&stream);
    if (status >= 0) Complete(entry, *slot);
    return status;
  }

  Status ReadWave(const CMP4BaseAtom& header) {
    CWaveAtom wave(header);
    if (const Status status = wave.Read(&stream); status < 0) return status;
    Complete(entry, wave);
    stsd.esds = std::make_unique<CMP4ESDAtom>(wave.esds);
    return MP4_STATUS_OK;
  }

  CMP4SampleDescriptionAtom& stsd;
  MP4SampleEntryInfo& entry;
  CMP4BaseStream stream;
};

}  // namespace

Status ReadSampleEntry(CMP4SampleDescriptionAtom& stsd, CMP4BaseStream& stream,
                       MP4SampleEntryInfo& entry) {
  const uint64_t available = stream.GetRemaining();
  BodyReader body(stsd, stream);
  ReadFixedPart(body, stsd.handlerType, entry);
  if (body.Failed()) return body.Result();

  const uint64_t fixedSize = available - stream.GetRemaining();
  if (body.Overran() || entry.size < fixedSize || entry.size > available) {
    return MP4_STATUS_INVALID_DATA;
  }
  std::vector<uint8_t> children;
  body.Bytes(children, entry.size - fixedSize);
  if (body.Failed()) return body.Result();
  return ChildReader(stsd, entry).Read(children, stream.GetRemaining());
}
