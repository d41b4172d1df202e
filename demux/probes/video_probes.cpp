/*
 * Completes a video stream's description in two stages, each chosen by codec. The first looks for
 * headers in the samples, stores them as the decoder configuration, and fills in a size and aspect
 * that the sample entry left open. The second compares or parses the first two samples to set
 * interlacing and whether each sample is one field. It may read the configuration that the first
 * stage stored, so their order matters.
 */
#include <algorithm>
#include <optional>
#include <span>

#include "demux/probes/captured_config.h"
#include "demux/probes/display_aspect.h"
#include "demux/probes/h264_probes.h"
#include "demux/probes/header_search.h"
#include "demux/probes/probes.h"
#include "spl/dv/dv_info.h"
#include "spl/h263/h263_picture.h"
#include "spl/h264/h264_aspect_ratio.h"
#include "spl/mpeg2/ves_picture.h"
#include "spl/mpeg2/ves_sequence.h"

namespace {

constexpr size_t kH263HeaderBytes = 7;
constexpr uint64_t kMaxSamplesForSequenceHeader = 6;

// H.263 5.1.1: 22 bits.
bool IsH263PictureStartCode(uint32_t word) { return word >> 10 == 0x20; }

// ISO/IEC 13818-2 Table 6-1
bool IsStartCode(uint32_t word) { return word >> 8 == 1; }
bool IsSequenceHeaderCode(uint32_t word) { return word == 0x1B3; }
bool IsExtensionStartCode(uint32_t word) { return word == 0x1B5; }

// ISO/IEC 14496-2 Table 6-3: the first video object, a visual object sequence or any layer.
bool IsMpeg4ConfigStartCode(uint32_t word) {
  return word == 0x100 || word == 0x1B0 || (word >= 0x120 && word <= 0x12F);
}
bool IsVopStartCode(uint32_t word) { return word == 0x1B6; }

// Where the headers that begin with the start code at `start` end: at the next word that `ends`
// them, else where too few bytes are left for one.
size_t FindEnd(std::span<const uint8_t> sample, size_t start, auto ends) {
  // Starting 4 bytes on keeps a code from being taken for its own end. With no match in 100 bytes,
  // a header at 0 ends at 97, while a code at 96 still keeps its four bytes and ends at 100.
  return FindWord(sample, start + 4, ends).value_or(std::max(start + 4, sample.size() - 3));
}

bool ParseAtStart(auto& header, std::span<const uint8_t> bytes) {
  return header.Parse(bytes.data(),
                      static_cast<int32_t>(std::min<size_t>(bytes.size(), INT32_MAX)));
}

// What the sample entry states goes before what the stream does.
void FillInSize(MP4StreamDescription& description, uint32_t width, uint32_t height) {
  // The two are replaced together: an entry with width 720 but height 0 loses its 720 as well.
  if (description.width != 0 && description.height != 0) return;
  description.width = width;
  description.height = height;
}

void FillInAspect(MP4StreamDescription& description, int32_t x, int32_t y) {
  if (HasDisplayAspect(description)) return;
  description.aspectX = static_cast<uint16_t>(x);
  description.aspectY = static_cast<uint16_t>(y);
}

void ProbeH263Stream(const MP4ProbeContext& context) {
  // Matches are the words 0x8000 to 0x83FF, as the low 10 bits already belong to what follows the
  // code. A match guarantees 4 bytes, so the header below has 4 to 7.
  const std::optional<size_t> start = FindWord(context.firstData, 0, IsH263PictureStartCode);
  if (!start) return;
  const std::span<const uint8_t> header = context.firstData.subspan(
      *start, std::min(kH263HeaderBytes, context.firstData.size() - *start));
  // Stored before parsing, so the bytes become the configuration even if the picture header turns
  // out invalid.
  CaptureConfig(context.stream, header);

  SPL_H263::H263HdrPicture picture;
  if (!ParseAtStart(picture, header)) return;
  FillInSize(context.stream.description, static_cast<uint32_t>(picture.GetWidth()),
             static_cast<uint32_t>(picture.GetHeight()));
  FillInAspect(context.stream.description, 4, 3);
}

// Takes the sequence header with its first extension. False when the sample has none.
bool CaptureMpegSequenceHeader(const MP4ProbeContext& context, std::span<const uint8_t> sample) {
  const std::optional<size_t> start = FindWord(sample, 0, IsSequenceHeaderCode);
  if (!start) return false;
  size_t end = FindEnd(sample, *start, IsStartCode);
  // The end may lie within the last three bytes, where loading a whole word would read past the
  // sample. With a sequence header at 0, its extension at 12 and the next start code at 22, the
  // end moves from 12 to 22.
  if (end + 4 <= sample.size() &&
      IsExtensionStartCode(SPL::LoadBigEndian<uint32_t>(&sample[end]))) {
    end = FindEnd(sample, end, IsStartCode);
  }
  const std::span<const uint8_t> headers = sample.subspan(*start, end - *start);
  CaptureConfig(context.stream, headers);

  if (SPL_VES::VESSeqHdr sequence; ParseAtStart(sequence, headers)) {
    FillInSize(context.stream.description, sequence.width, sequence.height);
    FillInAspect(context.stream.description, sequence.GetDisplayAspectX(),
                 sequence.GetDisplayAspectY());
  }
  // True even if the header did not parse: its start code alone ends the search through further
  // samples.
  return true;
}

// A recording cut from a longer one may begin some pictures before its first sequence header.
void ProbeMpegVideoStream(const MP4ProbeContext& context) {
  // An empty second sample means that no more than one could be read, so looking further is
  // pointless.
  if (CaptureMpegSequenceHeader(context, context.firstData) || context.secondData.empty() ||
      CaptureMpegSequenceHeader(context, context.secondData)) {
    return;
  }
  const uint64_t count = std::min(context.trackSummary.sampleCount, kMaxSamplesForSequenceHeader);
  const MP4SampleIndexEntry* entry = nullptr;
  for (uint64_t n = 0; n < count; ++n) {
    entry = FindNextEntryOfTrack(context.index, context.stream.description.trackId, entry);
    if (entry == nullptr) return;
    // The first two entries are the samples already searched. They are stepped over but still
    // counted, which leaves at most four to read.
    if (n < 2 || entry->size == 0) continue;
    // Other failures leave Bytes empty, so nothing is found there and the loop moves on to the
    // next entry.
    if (context.furtherSamples.Read(*entry) == MP4_STATUS_NO_MEMORY) return;
    if (CaptureMpegSequenceHeader(context, context.furtherSamples.Bytes())) return;
  }
}

bool IsFieldPicturePair(const MP4ProbeContext& context) {
  constexpr uint8_t kTopField = 1;
  constexpr uint8_t kBottomField = 2;
  SPL_VES::VESPictureCodingExt first;
  SPL_VES::VESPictureCodingExt second;
  if (!FindVesHeader(context.firstData, first) || !FindVesHeader(context.secondData, second)) {
    return false;
  }
  // Sorting the pair accepts either field first: 2 then 1 becomes 1 and 2. Two fields of the same
  // parity, or a frame picture in either sample, fail the test.
  const auto [lower, higher] = std::minmax(first.picture_structure, second.picture_structure);
  return lower == kTopField && higher == kBottomField;
}

// Takes the headers before the first plane, and reads them only when they begin with the layer.
void ProbeMpeg4Stream(const MP4ProbeContext& context) {
  const std::span<const uint8_t> sample = context.firstData;
  const std::optional<size_t> start = FindWord(sample, 0, IsMpeg4ConfigStartCode);
  if (!start) return;
  const auto headers = sample.subspan(*start, FindEnd(sample, *start, IsVopStartCode) - *start);
  CaptureConfig(context.stream, headers);

  SPL_MPEG4::MPEG4HdrVidObjLayer layer;
  if (!ParseAtStart(layer, headers)) return;
  MP4StreamDescription& description = context.stream.description;
  // The size has to be settled before SetDisplayAspect below, which multiplies it by the sample
  // aspect ratio.
  FillInSize(description, layer.video_object_layer_width, layer.video_object_layer_height);
  if (HasDisplayAspect(description)) return;
  const auto [parX, parY] = layer.aspect_ratio_info == SPL_MPEG4::kExtendedPar
                                ? SPL_H264::SampleAspectRatio{layer.par_width, layer.par_height}
                                : SPL_H264::kSampleAspectRatios[layer.aspect_ratio_info];
  SetDisplayAspect(description, parX, parY);
}

bool HasAlternatingFieldOrder(const MP4ProbeContext& context) {
  const MP4StreamDescription& description = context.stream.description;
  SPL_MPEG4::MPEG4HdrVidObjLayer layer;
  // The stored configuration takes precedence, and the first sample is searched only when there is
  // none.
  const bool found = description.decoderConfigSize != 0
                         ? FindMpeg4LayerHeader(PaddedConfig(description), layer)
                         : FindMpeg4LayerHeader(context.firstData, layer);
  if (!found || !layer.interlaced) return false;

  // A plane that is not coded has no field order.
  SPL_MPEG4::MPEG4HdrVidObjPlane first;
  SPL_MPEG4::MPEG4HdrVidObjPlane second;
  // The planes are parsed with the layer found above. Two coded planes that name opposite fields
  // as first are taken for the two fields of one frame; equal flags mean a frame in each sample.
  return FindMpeg4PlaneHeader(context.firstData, first, layer) && first.vop_coded &&
         FindMpeg4PlaneHeader(context.secondData, second, layer) && second.vop_coded &&
         first.top_field_first != second.top_field_first;
}

// A DV sample is always a whole frame, interlaced or not.
void ProbeDvStream(const MP4ProbeContext& context) {
  // If the header does not parse, the value already in the description stays.
  if (SPL_DV::DVInfo frame; ParseAtStart(frame, context.firstData)) {
    context.stream.description.interlaced = frame.scanType != SPL_DV::kProgressive ? 1 : 0;
  }
}

// 'avc ' has no case here, because its samples carry length prefixes instead of start codes to
// search for.
void CaptureHeaders(const MP4ProbeContext& context) {
  switch (context.stream.description.codec) {
    case "h263"_4cc: return ProbeH263Stream(context);
    case "h264"_4cc:
    case "ai5p"_4cc: return CaptureAnnexBParameterSets(context);
    case "mp4 "_4cc: return ProbeMpeg4Stream(context);
    case "mpg1"_4cc:
    case "mpg2"_4cc: return ProbeMpegVideoStream(context);
    default: return;
  }
}

void ProbeFieldStructure(const MP4ProbeContext& context) {
  MP4StreamDescription& description = context.stream.description;
  bool fieldPerSample = false;
  switch (description.codec) {
    case "h264"_4cc:
    case "ai5p"_4cc:
      // Has its own effect on aspect and interlacing, whatever the field detection then answers.
      ProbeH264SequenceParameters(description);
      fieldPerSample = DetectFieldPerSampleAnnexB(context);
      break;
    case "avc "_4cc:
      ProbeH264SequenceParameters(description);
      fieldPerSample = DetectFieldPerSampleLengthPrefixed(context);
      break;
    case "mp4 "_4cc: fieldPerSample = HasAlternatingFieldOrder(context); break;
    case "mpg1"_4cc:
    case "mpg2"_4cc: fieldPerSample = IsFieldPicturePair(context); break;
    case "dvc "_4cc: ProbeDvStream(context); break;
    default: break;
  }
  // Reached for every codec, so one without a case above gets 0.
  description.fieldPerSample = fieldPerSample ? 1 : 0;
}

}  // namespace

void ProbeVideoStream(const MP4ProbeContext& context) {
  CaptureHeaders(context);
  // With a single readable sample there is no pair to judge, and fieldPerSample and interlaced
  // keep the values they came with.
  if (!context.secondData.empty()) ProbeFieldStructure(context);
}
