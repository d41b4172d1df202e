#include <array>
#include <string_view>

#include "demux/adts_header.h"
#include "demux/codecs.h"
#include "demux/probes/captured_config.h"
#include "demux/probes/probes.h"
#include "mp4box/movie/track_atom.h"
#include "mp4box/sample_entries/sample_entry_info.h"
#include "spl/big_endian.h"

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
    case "ec-3"_4cc: CaptureConfig(stream, context.sampleData, kAc3HeaderBytes); break;
    default: break;
  }
  return MP4_STATUS_OK;
}
