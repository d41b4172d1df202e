/*
 * Reads an 'esds' box by walking its nested descriptors in stored order, then derives picture or
 * sound properties from the decoder-specific bytes. Read fills the tags and plain fields through
 * one BodyReader, which gathers errors as it goes, and only afterwards does `objectTypeIndication`
 * choose between the visual and the audio parser. Both parsers work on `decoderSpecificInfo`
 * alone, so they depend on it being filled first. Assignment differs from copying in that it can
 * keep bytes the target already has.
 */
#include "mp4box/codecs/es_descriptor_atom.h"

#include <algorithm>
#include <array>

#include "mp4box/body_reader.h"
#include "mp4box/codecs/aac_config.h"
#include "mp4box/codecs/descriptors.h"
#include "spl/h264/h264_aspect_ratio.h"
#include "spl/mpeg4/mpeg4_layer.h"
#include "spl/mpeg4/mpeg4_parser.h"
#include "spl/mpeg4/mpeg4_sequence.h"
#include "spl/saturate.h"

namespace {

using SPL_MPEG4::MPEG4HdrVidObjLayer;

constexpr uint32_t kShortestEsDescriptor = 20;
// Headers that begin behind this many bytes are not seen by ParseVisualConfig.
constexpr size_t kVisualConfigBytesExamined = 128;

// Some writers put an H.264 byte stream under the object type of MPEG-4 Visual.
bool BeginsWithH264StartCode(std::span<const uint8_t> config) {
  return config.size() >= 4 && SPL::LoadBigEndian<uint32_t>(config.data()) == 1;
}

SPL_H264::SampleAspectRatio PixelAspectRatio(const MPEG4HdrVidObjLayer& layer) {
  const uint8_t info = layer.aspect_ratio_info;
  // The extended code lies outside 1 to 5, so it has to be handled before the range check turns it
  // into square pixels.
  if (info == SPL_MPEG4::kExtendedPar) return {layer.par_width, layer.par_height};
  if (info < 1 || info > 5) return {1, 1};
  // MPEG-4 Visual and H.264 number these five shapes alike, so the H.264 table serves both: 2 is
  // 12:11 in either.
  return SPL_H264::kSampleAspectRatios[info];
}

// In frames per 1000 seconds. Without a fixed rate there is only the clock to guess from.
uint32_t FrameRate(const MPEG4HdrVidObjLayer& layer) {
  const uint32_t clock = layer.vop_time_increment_resolution;
  if (layer.fixed_vop_rate) {
    if (layer.fixed_vop_time_increment == 0) return 0;
    // A clock of 30000 with an increment of 1001 gives 29970 after truncation.
    return SPL::TruncateTo<uint32_t>(static_cast<double>(clock) / layer.fixed_vop_time_increment *
                                     1000.0);
  }
  // Small clocks are read as frames per second, so 25 becomes 25000, and 2997 as hundredths, so it
  // becomes 29970. Other values pass through unchanged.
  switch (clock) {
    case 14:
    case 15:
    case 24:
    case 25:
    case 30: return clock * 1000;
    case 2997:
    case 3000: return clock * 10;
    default: return clock;
  }
}

}  // namespace

CMP4ESDAtom& CMP4ESDAtom::operator=(const CMP4ESDAtom& source) {
  // The copy that may throw comes first, so the header and descriptor fields are still the old
  // ones if it does. A source built from a bare header has no bytes, so it resets the fields but
  // leaves the target's information in place.
  if (!source.decoderSpecificInfo.empty()) decoderSpecificInfo = source.decoderSpecificInfo;
  CMP4FullAtom::operator=(source);
  EsDescriptorFields::operator=(source);
  return *this;
}

Status CMP4ESDAtom::Read(CMP4BaseStream* stream) {
  BodyReader body(*this, *stream);
  body.VersionAndFlags();
  ReadEsDescriptor(body);
  ReadDecoderConfig(body);
  body.U8(decoderSpecificInfoTag);
  const bool hasInfo = decoderSpecificInfoTag == kDecoderSpecificInfoTag;
  // The length is consumed only behind the right tag; with another tag the rest of the box is
  // skipped unread.
  if (hasInfo) body.Bytes(decoderSpecificInfo, ReadDescriptorLength(body));

  // Descriptors that run past the box count as cut short, which does not fail the entry.
  if (body.Overran()) {
    body.Account(MP4_STATUS_END_OF_DATA, 0);
    // Reads past the end have pushed the count beyond the box, so it is set back to exactly the
    // box size.
    bytesRead = GetSize();
  }
  body.Skip(body.Left());
  if (body.Failed() || !hasInfo) return body.Result();

  // For the listed types the status is MP4_STATUS_OK or that of the parser, in place of the
  // reader's own result.
  switch (objectTypeIndication) {
    case kObjectTypeMpeg4Visual:
      return BeginsWithH264StartCode(decoderSpecificInfo) ? MP4_STATUS_OK : ParseVisualConfig();
    case kObjectTypeMpeg4Audio:
    case kObjectTypeMpeg2AacMain:
    case kObjectTypeMpeg2AacLc:
    case kObjectTypeMpeg2AacSsr: return ParseAudioSpecificConfig();
    case kObjectTypeMpeg2MainVideo: return MP4_STATUS_OK;
    default: return body.Result();
  }
}

void CMP4ESDAtom::ReadEsDescriptor(BodyReader& body) {
  body.U8(esDescriptorTag);
  if (esDescriptorTag != kEsDescriptorTag) return body.Skip(2);  // taken for a bare ES_ID
  if (ReadDescriptorLength(body) < kShortestEsDescriptor) return body.Fail(MP4_STATUS_BOX_OVERRUN);
  body.U16(esId);

  // streamDependenceFlag, URL_Flag, OCRstreamFlag and streamPriority. No URL is expected.
  uint8_t bits = 0;
  body.U8(bits);
  streamPriority = bits & 0x1FU;
  // Each optional field is present only when its flag is set, and reading one without it would
  // shift all that follows. A byte of 0x85 means priority 5 and a `dependsOnEsId`, but no
  // `ocrEsId`.
  if ((bits & 0x80) != 0) body.U16(dependsOnEsId);
  if ((bits & 0x20) != 0) body.U16(ocrEsId);
}

void CMP4ESDAtom::ReadDecoderConfig(BodyReader& body) {
  body.U8(decoderConfigTag);
  // Read only to get past it, as it may take one to four bytes; the fields behind it have a fixed
  // layout.
  ReadDescriptorLength(body);
  body.U8(objectTypeIndication);
  uint32_t bits = 0;
  body.U8(bits);
  // Six bits of stream type, one for upstream and a reserved one: 0x15 gives type 5, not upstream.
  streamType = bits >> 2;
  upStream = bits >> 1 & 1;
  body.U24(bufferSizeDB);
  body.U32(maxBitrate);
  body.U32(avgBitrate);
}

Status CMP4ESDAtom::ParseAudioSpecificConfig() {
  if (decoderSpecificInfo.empty()) return MP4_STATUS_OK;
  const AacConfig config = ParseAacConfig(decoderSpecificInfo);
  audioObjectType = static_cast<uint8_t>(config.audioObjectType);
  // A byte holds the object type, but not yet the rate and channels behind it.
  if (decoderSpecificInfo.size() < 2) return MP4_STATUS_OK;
  // The bytes 12 10, for example, state object type 2, 44100 Hz and two channels.
  rate = config.sampleRate;
  channelConfiguration = config.channelConfiguration;
  return MP4_STATUS_OK;
}

Status CMP4ESDAtom::ParseVisualConfig() {
  // The zeros behind a short configuration complete a header that lacks its last flags.
  std::array<uint8_t, kVisualConfigBytesExamined> bytes{};
  std::copy_n(decoderSpecificInfo.begin(), std::min(decoderSpecificInfo.size(), bytes.size()),
              bytes.begin());
  SPL_MPEG4::MPEG4Parser scanner;
  scanner.SetBuffer(bytes.data(), bytes.size());

  SPL_MPEG4::MPEG4HdrVisObjSeqStart sequence;
  MPEG4HdrVidObjLayer layer;
  bool found = false;
  while (const uint8_t* unit = scanner.FindNextStartCode()) {
    // Each unit is tried as a sequence header first and as a layer header second; others are
    // passed over. A later header of the same kind overwrites what an earlier one gave. With a
    // sequence header alone, the size, shape and rate stay as they were.
    if (sequence.Parse(unit, scanner.GetUnitBytes())) {
      visualProfileLevel = sequence.profile_and_level_indication;
      found = true;
    } else if (layer.Parse(unit, scanner.GetUnitBytes())) {
      const SPL_H264::SampleAspectRatio ratio = PixelAspectRatio(layer);
      videoWidth = layer.video_object_layer_width;
      videoHeight = layer.video_object_layer_height;
      parWidth = static_cast<uint16_t>(ratio.x);
      parHeight = static_cast<uint16_t>(ratio.y);
      interlaced = layer.interlaced;
      rate = FrameRate(layer);
      found = true;
    }
  }
  return found ? MP4_STATUS_OK : MP4_STATUS_BOX_OVERRUN;
}
