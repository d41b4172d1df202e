#include <algorithm>
#include <array>
#include <optional>
#include <span>
#include <string_view>

#include "demux/adts_header.h"
#include "demux/codecs.h"
#include "demux/probes/captured_config.h"
#include "demux/probes/probes.h"
#include "mp4box/movie/track_atom.h"
#include "mp4box/sample_entries/sample_entry_info.h"
#include "mp4box/tables/sample_table_atom.h"
#include "spl/big_endian.h"
#include "spl/bitstream_reader.h"

namespace {

constexpr size_t kMp3HeaderBytes = 4;
constexpr size_t kAc3HeaderBytes = 20;

uint32_t PcmFormatWord(FourCC codec, const MP4SampleEntryInfo& entry) {
  if (entry.structSize != 0) return entry.formatFlags;
  const uint32_t statedOrder = entry.littleEndian != 0 ? 0 : kPcmBigEndian;
  switch (codec) {
    case "raw "_4cc: return kPcmPacked | kPcmBigEndian;
    case "twos"_4cc: return kPcmPacked | kPcmSigned | kPcmBigEndian;
    case "sowt"_4cc: return kPcmPacked | kPcmSigned;
    case "fl32"_4cc:
    case "fl64"_4cc: return kPcmPacked | kPcmFloat | statedOrder;
    default: return kPcmPacked | kPcmSigned | statedOrder;
  }
}

Status ProbePcm(const MP4AudioProbeContext& context) {
  MP4StreamDescription& description = context.stream.description;
  description.sampleCount = static_cast<uint32_t>(context.track.GetChunkCount());
  description.pcmMode = 1;
  std::array<uint8_t, 4> word{};
  SPL::StoreBigEndian(word.data(), PcmFormatWord(description.codec, context.sampleEntry));
  return SetBothConfigs(context.stream, word);
}

// The AudioSpecificConfig stays as the raw configuration.
void ProbeAac(CStreamInfoAudio& stream, uint32_t firstSampleSize) {
  if (stream.description.rawDecoderConfigSize == 0) return;
  if (const auto header = BuildAdtsHeader(stream.description, firstSampleSize)) {
    // Only a template: the headers that go in band are built without it.
    (void)stream.SetDecoderConfig(header->data(), static_cast<uint32_t>(header->size()));
  }
}

// What AC-3 and E-AC-3 say of their channels: the audio coding mode and the low-frequency effects.
struct Ac3Channels {
  uint32_t acmod = 0;
  uint32_t lfeon = 0;

  uint8_t Count() const {
    // The full-bandwidth channels of each mode. Mode 0 has two that are independent of each other.
    constexpr std::array<uint8_t, 8> kFullBandwidth = {2, 1, 2, 3, 3, 4, 4, 5};
    return static_cast<uint8_t>(kFullBandwidth[acmod] + lfeon);
  }
};

constexpr uint16_t kAc3SyncWord = 0x0B77;
constexpr uint32_t kLastAc3Bsid = 8;  // a decoder of one version decodes the lower ones too
constexpr uint32_t kEac3Bsid = 16;

// The syncinfo and bsi of AC-3 (ETSI TS 102 366 4.3) after the syncword, as far as lfeon.
Ac3Channels ReadAc3Bsi(SPL::BitstreamReader& bits) {
  bits.SkipBits(16);  // crc1
  bits.SkipBits(2);   // fscod
  bits.SkipBits(6);   // frmsizecod
  bits.SkipBits(5);   // bsid
  bits.SkipBits(3);   // bsmod
  const uint32_t acmod = bits.GetBits(3);
  if ((acmod & 1) != 0 && acmod != 1) bits.SkipBits(2);  // cmixlev, with three front channels
  if ((acmod & 4) != 0) bits.SkipBits(2);                // surmixlev, with surround channels
  if (acmod == 2) bits.SkipBits(2);                      // dsurmod
  return {acmod, bits.GetBit()};
}

// The bsi of E-AC-3 (ETSI TS 102 366 E.1.2) after the syncword, as far as lfeon.
Ac3Channels ReadEac3Bsi(SPL::BitstreamReader& bits) {
  bits.SkipBits(2);   // strmtyp
  bits.SkipBits(3);   // substreamid
  bits.SkipBits(11);  // frmsiz
  bits.SkipBits(2);   // fscod
  bits.SkipBits(2);   // numblkscod, or fscod2
  const uint32_t acmod = bits.GetBits(3);
  return {acmod, bits.GetBit()};
}

// The sync frame at the start of a sample. Its bsid, in the same bits in both syntaxes, tells
// AC-3 from E-AC-3. In E-AC-3 that frame is of the first independent substream, so channels that
// other substreams add are not counted.
std::optional<Ac3Channels> ReadSyncFrame(std::span<const uint8_t> frame) {
  constexpr size_t kBsidByte = 5;
  if (frame.size() <= kBsidByte || SPL::LoadBigEndian<uint16_t>(frame.data()) != kAc3SyncWord) {
    return std::nullopt;
  }
  const uint32_t bsid = frame[kBsidByte] >> 3;
  if (bsid > kLastAc3Bsid && bsid != kEac3Bsid) return std::nullopt;

  SPL::BitstreamReader bits(false);
  bits.Init(frame.data(), static_cast<int32_t>(frame.size()));
  bits.SkipBits(16);  // syncword
  const Ac3Channels channels = bsid == kEac3Bsid ? ReadEac3Bsi(bits) : ReadAc3Bsi(bits);
  if (bits.overrun) return std::nullopt;
  return channels;
}

// The channel count of an AC-3 or E-AC-3 sample entry is 2 whatever the stream holds (ETSI TS 102
// 366 Annex F), so the channels come from 'dac3', which only AC-3 has, or else from the first
// frame. The frame's first bytes become the configuration.
void ProbeAc3(const MP4AudioProbeContext& context) {
  CStreamInfoAudio& stream = context.stream;
  const std::span<const uint8_t> header =
      context.sampleData.first(std::min(kAc3HeaderBytes, context.sampleData.size()));
  CaptureConfig(stream, header);

  std::optional<Ac3Channels> channels;
  const CMP4SampleTableAtom* table = context.track.GetSampleTable();
  const CMP4SampleDescriptionAtom* description = table != nullptr ? table->stsd : nullptr;
  if (stream.description.codec == "ac-3"_4cc && description != nullptr && description->dac3 &&
      description->dac3->HasChannels()) {
    channels = Ac3Channels{description->dac3->acmod, description->dac3->lfeon};
  }
  if (!channels) channels = ReadSyncFrame(header);
  if (channels) stream.description.channels = channels->Count();
}

// The magic number of an AMR file (RFC 4867 5.1).
void ProbeAmr(CStreamInfoAudio& stream) {
  const std::string_view magic = stream.description.sampleRate == 16000 ? "#!AMR-WB\n" : "#!AMR\n";
  CaptureConfig(stream, {reinterpret_cast<const uint8_t*>(magic.data()), magic.size()});
}

}  // namespace

Status ProbeAudioStream(const MP4AudioProbeContext& context) {
  CStreamInfoAudio& stream = context.stream;
  if (IsLinearPcmCodec(stream.description.codec)) return ProbePcm(context);
  switch (stream.description.codec) {
    case "aac "_4cc: ProbeAac(stream, static_cast<uint32_t>(context.sampleData.size())); break;
    case "amr "_4cc: ProbeAmr(stream); break;
    case "mp3 "_4cc: CaptureConfig(stream, context.sampleData, kMp3HeaderBytes); break;
    case "ac-3"_4cc:
    case "ec-3"_4cc: ProbeAc3(context); break;
    default: break;
  }
  return MP4_STATUS_OK;
}
