/*
 * Reads H.264 parameter sets and slice headers to capture a configuration, to fill in aspect and
 * interlacing, and to tell whether a sample is a single field. ProbeH264SequenceParameters reads
 * the configuration the description holds at that time, so for samples with start codes the
 * capture has to run first. Both detectors get their parameter sets, give up early on frame-only
 * sequences, and end in IsSingleFieldSample, which expects start codes; length prefixes are
 * therefore converted beforehand.
 */
#include "demux/probes/h264_probes.h"

#include <algorithm>
#include <optional>
#include <span>

#include "demux/host_block.h"
#include "demux/nal_conversion.h"
#include "demux/probes/captured_config.h"
#include "demux/probes/display_aspect.h"
#include "demux/probes/header_search.h"
#include "spl/h264/h264_aspect_ratio.h"
#include "spl/h264/h264_picture_state.h"

namespace {

using SPL_H264::H264HdrPictParSet;
using SPL_H264::H264HdrSeqParSet;

struct ParameterSets {
  H264HdrSeqParSet sps;
  H264HdrPictParSet pps;
};

// The first start code, of three bytes or four, that begins before the sample's last four bytes.
std::optional<size_t> FindStartCode(std::span<const uint8_t> sample, size_t from) {
  // The sample must not be empty, or the size would wrap below zero. A word of 1 is the four-byte
  // code; the other test takes the three-byte code with any byte after it.
  return FindWord(sample.first(sample.size() - 1), from,
                  [](uint32_t word) { return word == 1 || word >> 8 == 1; });
}

// The first start code from `from` on at which a `Header` parses.
template <typename Header>
std::optional<size_t> FindParameterSet(std::span<const uint8_t> sample, size_t from) {
  Header header;
  for (std::optional<size_t> at = FindStartCode(sample, from); at;) {
    // A four-byte code at 10 matches again as a three-byte one at 11, so the search goes on from
    // 12.
    const std::optional<size_t> next = FindStartCode(sample, *at + 2);
    const int32_t size = OfferedSize(next.value_or(sample.size()) - *at, sample.size() - *at);
    if (header.Parse(&sample[*at], size)) return at;
    at = next;
  }
  return std::nullopt;
}

// False as well for a sequence that has frames only.
bool FindFieldParameterSets(std::span<const uint8_t> data, ParameterSets& sets) {
  return FindH264Header(data, sets.sps) && !sets.sps.frame_mbs_only_flag &&
         FindH264Header(data, sets.pps);
}

// After a slice, these types begin the next access unit (H.264 7.4.1.2.3).
bool BeginsAccessUnit(uint8_t nal_unit_type) {
  return (nal_unit_type >= 6 && nal_unit_type <= 9) || (nal_unit_type >= 14 && nal_unit_type <= 18);
}

// True unless a slice belongs to a frame or to a second picture. Slices that do not parse with
// these parameter sets are passed over.
bool IsSingleFieldSample(std::span<const uint8_t> sample, const ParameterSets& sets) {
  SPL_H264::H264HdrNU nalHeader;
  SPL_H264::H264HdrSlice slice;
  SPL_H264::H264StateSlices state;
  bool pictureSeen = false;
  bool pictureEnded = false;
  const auto exceedsOneField = [&](const uint8_t* unit, int32_t size) {
    if (!nalHeader.Parse(unit, size)) return false;
    // Parameter sets before the first slice do not count, as no picture has been seen yet. This
    // must stay above the slice parse, which returns early for units that are not slices.
    if (pictureSeen && BeginsAccessUnit(nalHeader.nal_unit_type)) pictureEnded = true;
    if (!slice.ParseWithParameterSets(unit, size, sets.sps, sets.pps)) return false;
    if (!slice.field_pic_flag || pictureEnded) return true;
    state.AddSlice(slice, sets.sps);
    // The first slice has no earlier picture to differ from, so it only sets up the state.
    if (pictureSeen && state.IsNewPicture()) return true;
    pictureSeen = true;
    return false;
  };
  return !AnyUnit<SPL_H264::H264Parser>(sample, exceedsOneField);
}

}  // namespace

void CaptureAnnexBParameterSets(const MP4ProbeContext& context) {
  const std::span<const uint8_t> sample = context.firstData;
  const std::optional<size_t> sps = FindParameterSet<H264HdrSeqParSet>(sample, 0);
  if (!sps) return;
  const std::optional<size_t> pps = FindParameterSet<H264HdrPictParSet>(sample, *sps);
  if (!pps) return;
  // Without a start code after the picture parameter set its end is unknown, and nothing is
  // captured. Otherwise the copy includes any units that lie between the two sets.
  const std::optional<size_t> end = FindStartCode(sample, *pps + 2);
  if (end) CaptureConfig(context.stream, sample.subspan(*sps, *end - *sps));
}

void ProbeH264SequenceParameters(MP4StreamDescription& description) {
  H264HdrSeqParSet sps;
  if (!FindH264Header({description.decoderConfig, description.decoderConfigSize}, sps)) return;
  const auto [sarX, sarY] = SPL_H264::GetSampleAspectRatio(sps);
  if (!HasDisplayAspect(description) && sarX != 0 && sarY != 0) {
    SetDisplayAspect(description, sarX, sarY);
  }
  // A sequence that permits fields counts as interlaced even when its pictures are coded as
  // frames.
  description.interlaced = sps.frame_mbs_only_flag ? 0 : 1;
}

bool DetectFieldPerSampleAnnexB(const MP4ProbeContext& context) {
  ParameterSets sets;
  return FindFieldParameterSets(context.firstData, sets) &&
         IsSingleFieldSample(context.firstData, sets);
}

bool DetectFieldPerSampleLengthPrefixed(const MP4ProbeContext& context) {
  ParameterSets sets;
  if (!FindFieldParameterSets(PaddedConfig(context.stream.description), sets)) return false;

  const auto size = static_cast<uint32_t>(context.firstData.size());
  MP4NalConversion conversion{.lengthSize = static_cast<uint8_t>(context.stream.lengthPrefixSize),
                              .input = context.firstData.data(),
                              .inputSize = size,
                              .sampleRemaining = size};
  // Four-byte prefixes are replaced within firstData itself, which holds start codes from then on.
  // Code that still needs the prefixes has to run earlier.
  if (conversion.lengthSize == 4) {
    ConvertLengthPrefixesInPlace(&conversion);
    return IsSingleFieldSample(context.firstData.first(conversion.outputSize), sets);
  }

  // A sample without room for a prefix holds no field.
  if (std::min<size_t>(size, context.secondData.size()) < conversion.lengthSize) return false;
  // This first pass has no output buffer and serves to learn the size of the block; the second one
  // writes into it.
  ConvertLengthPrefixes(&conversion);
  const HostBlock<uint8_t> converted(context.callbacks, conversion.outputSize);
  if (!converted) return false;
  conversion.output = converted.data();
  ConvertLengthPrefixes(&conversion);
  return IsSingleFieldSample({converted.data(), converted.size()}, sets);
}
