#include <algorithm>
#include <array>
#include <bit>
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
  if (const auto config = FindAdtsConfig(stream.description)) {
    // Only a template: the headers that go in band are built without it.
    const AdtsHeader header = BuildAdtsHeader(*config, firstSampleSize);
    (void)stream.SetDecoderConfig(header.data(), static_cast<uint32_t>(header.size()));
  }
}

// The places of channels in E-AC-3's chanmap (ETSI TS 102 366 Annex E), the first in the most
// significant bit: L, C, R, Ls, Rs, Lc/Rc, Lrs/Rrs, Cs, Ts, Lsd/Rsd, Lw/Rw, Vhl/Vhr, Vhc, Lts/Rts,
// LFE2 and LFE. AC-3's modes are told in the same places.
using ChannelPlaces = uint16_t;
constexpr ChannelPlaces kLeftRight = 0xA000;
constexpr ChannelPlaces kCentre = 0x4000;
constexpr ChannelPlaces kSurrounds = 0x1800;       // Ls and Rs
constexpr ChannelPlaces kCentreSurround = 0x0100;  // the one surround channel of modes 4 and 5
constexpr ChannelPlaces kLfe = 0x0001;
constexpr ChannelPlaces kPairs = 0x0674;  // the places that hold two channels

uint8_t CountChannels(ChannelPlaces places) {
  return static_cast<uint8_t>(std::popcount(places) +
                              std::popcount(static_cast<ChannelPlaces>(places & kPairs)));
}

// What AC-3 and E-AC-3 say of their channels: the audio coding mode and the low-frequency effects.
struct Ac3Channels {
  uint32_t acmod = 0;
  uint32_t lfeon = 0;

  ChannelPlaces Places() const {
    // The full-bandwidth channels of each audio coding mode. The two independent channels of
    // mode 0 take the places of a stereo pair.
    constexpr std::array<ChannelPlaces, 8> kModes = {
        kLeftRight,
        kCentre,
        kLeftRight,
        kLeftRight | kCentre,
        kLeftRight | kCentreSurround,
        kLeftRight | kCentre | kCentreSurround,
        kLeftRight | kSurrounds,
        kLeftRight | kCentre | kSurrounds,
    };
    return static_cast<ChannelPlaces>(kModes[acmod] | (lfeon != 0 ? kLfe : 0));
  }
};

constexpr uint16_t kAc3SyncWord = 0x0B77;
constexpr uint32_t kLastAc3Bsid = 8;  // a decoder of one version decodes the lower ones too
constexpr uint32_t kEac3Bsid = 16;
constexpr uint32_t kEac3Dependent = 1;  // strmtyp

// What the bsi of a sync frame says of its substream. AC-3 has no other substreams, and the size
// of its frames is not needed.
struct SyncFrame {
  uint32_t strmtyp = 0;   // of E-AC-3: independent, dependent, or independent converted from AC-3
  size_t frameBytes = 0;  // of E-AC-3
  ChannelPlaces places = 0;  // those of its mode
  ChannelPlaces mapped = 0;  // of a dependent substream, those of its chanmap, if any
};

// The syncinfo and bsi of AC-3 (ETSI TS 102 366 4.3) after the syncword, as far as lfeon.
SyncFrame ReadAc3Bsi(SPL::BitstreamReader& bits) {
  bits.SkipBits(16);  // crc1
  bits.SkipBits(2);   // fscod
  bits.SkipBits(6);   // frmsizecod
  bits.SkipBits(5);   // bsid
  bits.SkipBits(3);   // bsmod
  const uint32_t acmod = bits.GetBits(3);
  if ((acmod & 1) != 0 && acmod != 1) bits.SkipBits(2);  // cmixlev, with three front channels
  if ((acmod & 4) != 0) bits.SkipBits(2);                // surmixlev, with surround channels
  if (acmod == 2) bits.SkipBits(2);                      // dsurmod
  return {.places = Ac3Channels{acmod, bits.GetBit()}.Places()};
}

// The bsi of E-AC-3 (ETSI TS 102 366 E.1.2) after the syncword: as far as lfeon for an
// independent substream, and on to chanmap for a dependent one. A dependent substream without a
// chanmap is taken to replace channels of its independent substream, and so to add none.
SyncFrame ReadEac3Bsi(SPL::BitstreamReader& bits) {
  SyncFrame frame;
  frame.strmtyp = bits.GetBits(2);
  bits.SkipBits(3);                               // substreamid
  frame.frameBytes = (bits.GetBits(11) + 1) * 2;  // frmsiz, in 16-bit words less one
  bits.SkipBits(2);                               // fscod
  bits.SkipBits(2);                               // numblkscod, or fscod2
  const Ac3Channels channels{bits.GetBits(3), bits.GetBit()};
  frame.places = channels.Places();
  if (frame.strmtyp != kEac3Dependent) return frame;
  bits.SkipBits(5);                            // bsid
  bits.SkipBits(5);                            // dialnorm
  if (bits.GetBit() != 0) bits.SkipBits(8);    // compre, compr
  if (channels.acmod == 0) {                   // the second of two independent channels
    bits.SkipBits(5);                          // dialnorm2
    if (bits.GetBit() != 0) bits.SkipBits(8);  // compr2e, compr2
  }
  if (bits.GetBit() != 0) frame.mapped = static_cast<ChannelPlaces>(bits.GetBits(16));  // chanmap
  return frame;
}

// The sync frame at the start of `frame`, if one of AC-3 or E-AC-3 starts there and its bsi is all
// there. Its bsid, in the same bits in both syntaxes, tells the two apart.
std::optional<SyncFrame> ReadSyncFrame(std::span<const uint8_t> frame) {
  constexpr size_t kBsidByte = 5;
  if (frame.size() <= kBsidByte || SPL::LoadBigEndian<uint16_t>(frame.data()) != kAc3SyncWord) {
    return std::nullopt;
  }
  const uint32_t bsid = frame[kBsidByte] >> 3;
  if (bsid > kLastAc3Bsid && bsid != kEac3Bsid) return std::nullopt;

  SPL::BitstreamReader bits(false);  // the fields read lie in the bytes kept as the configuration
  bits.Init(frame.data(), static_cast<int32_t>(std::min(frame.size(), kAc3HeaderBytes)));
  bits.SkipBits(16);  // syncword
  const SyncFrame read = bsid == kEac3Bsid ? ReadEac3Bsi(bits) : ReadAc3Bsi(bits);
  if (bits.overrun) return std::nullopt;
  return read;
}

// The places of the channels that the sync frames at the start of a sample state. In E-AC-3 the
// first frame is of the first independent substream, and the frames of its dependent substreams
// follow it, each adding the places of its chanmap that those before it lack. The frames after
// those are of other programmes, or of later blocks of the same one. A first frame of a dependent
// substream, which no valid stream has, counts the places of its mode.
std::optional<ChannelPlaces> ReadSyncFrames(std::span<const uint8_t> sample) {
  const auto first = ReadSyncFrame(sample);
  if (!first) return std::nullopt;
  ChannelPlaces places = first->places;
  size_t offset = first->frameBytes;  // 0 for AC-3
  while (offset != 0 && offset < sample.size()) {
    const auto next = ReadSyncFrame(sample.subspan(offset));
    if (!next || next->strmtyp != kEac3Dependent) break;
    places |= next->mapped;
    offset += next->frameBytes;
  }
  return places;
}

// The channel count of an AC-3 or E-AC-3 sample entry is 2 whatever the stream holds (ETSI TS 102
// 366 Annex F), so the channels come from 'dac3', which only AC-3 has, or else from the first
// sample. The first frame's first bytes become the configuration.
void ProbeAc3(const MP4AudioProbeContext& context) {
  CStreamInfoAudio& stream = context.stream;
  CaptureConfig(stream,
                context.sampleData.first(std::min(kAc3HeaderBytes, context.sampleData.size())));

  std::optional<ChannelPlaces> places;
  const CMP4SampleTableAtom* table = context.track.GetSampleTable();
  const CMP4SampleDescriptionAtom* description = table != nullptr ? table->stsd : nullptr;
  if (stream.description.codec == "ac-3"_4cc && description != nullptr && description->dac3 &&
      description->dac3->HasChannels()) {
    places = Ac3Channels{description->dac3->acmod, description->dac3->lfeon}.Places();
  }
  if (!places) places = ReadSyncFrames(context.sampleData);
  if (places) stream.description.channels = CountChannels(*places);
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
