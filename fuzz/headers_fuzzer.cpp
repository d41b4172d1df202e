// The header parsers: the input is an elementary stream, and each of its units is offered to every
// header of every syntax, with the parameter sets that came before it.

#include <algorithm>
#include <span>
#include <vector>

#include "fuzz/require.h"
#include "spl/dv/dv_info.h"
#include "spl/h263/h263_picture.h"
#include "spl/h264/h264_aspect_ratio.h"
#include "spl/h264/h264_parser.h"
#include "spl/h264/h264_picture_state.h"
#include "spl/mpeg2/ves_parser.h"
#include "spl/mpeg2/ves_picture.h"
#include "spl/mpeg2/ves_sequence.h"
#include "spl/mpeg4/mpeg4_parser.h"
#include "spl/mpeg4/mpeg4_plane.h"
#include "spl/mpeg4/mpeg4_sequence.h"

namespace fuzz {
namespace {

using Stream = std::span<const uint8_t>;

bool Agrees(const SPL::BaseHeader& header, bool result) {
  Require(result == header.IsValid() && !(result && header.NeedsMoreData()),
          "a parse has one outcome");
  return result;
}

bool Parse(auto& header, Stream unit, const auto&... context) {
  return Agrees(header, header.Parse(unit.data(), static_cast<int32_t>(unit.size()), context...));
}

template <typename Header>
void KeepIfValid(Header& kept, Stream unit) {
  if (Header header; Parse(header, unit)) kept = header;
}

// Each unit gets a block of its own, so that a read past its end is seen.
template <typename Scanner>
void ForEachUnit(Stream stream, auto take) {
  Scanner scanner;
  scanner.SetBuffer(stream.data(), static_cast<uint32_t>(stream.size()));
  for (const uint8_t* unit = scanner.FindNextStartCode(); unit != nullptr;) {
    const uint8_t* const end = unit + scanner.GetUnitBytes();
    Require(end == stream.data() + stream.size(), "a unit runs to the end of the buffer");
    const uint8_t* const next = scanner.FindNextStartCode();
    take(std::vector(unit, next != nullptr ? next : end));
    unit = next;
  }
}

void ParseH264(Stream stream) {
  SPL_H264::H264HdrNU nalHeader;
  SPL_H264::H264HdrSeqParSet sps;
  SPL_H264::H264HdrPictParSet pps;
  SPL_H264::H264HdrSlice slice;
  SPL_H264::H264StateSlices state;
  ForEachUnit<SPL_H264::H264Parser>(stream, [&](Stream unit) {
    Parse(nalHeader, unit);
    KeepIfValid(sps, unit);
    KeepIfValid(pps, unit);
    SPL_H264::GetSampleAspectRatio(sps);
    const auto size = static_cast<int32_t>(unit.size());
    if (Agrees(slice, slice.ParseWithParameterSets(unit.data(), size, sps, pps))) {
      state.AddSlice(slice, sps);
    }
  });
}

void ParseMpeg2(Stream stream) {
  SPL_VES::VESSeqHdr sequence;
  SPL_VES::VESPictureCodingExt picture;
  ForEachUnit<SPL_VES::VESParser>(stream, [&](Stream unit) {
    if (Parse(sequence, unit)) {
      sequence.GetDisplayAspectX();
      sequence.GetDisplayAspectY();
    }
    Parse(picture, unit);
  });
}

void ParseMpeg4(Stream stream) {
  SPL_MPEG4::MPEG4HdrVisObjSeqStart sequence;
  SPL_MPEG4::MPEG4HdrVidObjLayer layer;
  SPL_MPEG4::MPEG4HdrVidObjPlane plane;
  ForEachUnit<SPL_MPEG4::MPEG4Parser>(stream, [&](Stream unit) {
    Parse(sequence, unit);
    KeepIfValid(layer, unit);
    Parse(plane, unit, layer);
    plane.ParseCodingType(unit.data(), static_cast<int32_t>(unit.size()));
  });
}

void ParseH263(Stream stream) {
  if (SPL_H263::H263HdrPicture picture; Parse(picture, stream)) {
    Require(picture.GetWidth() >= 0 && picture.GetHeight() >= 0, "a picture has a size");
  }
}

// The input stands for the start of a frame, which is where everything of interest lies.
void ParseDv(Stream stream) {
  constexpr size_t kStart = 4500;
  static std::vector<uint8_t> frame(120000);
  std::fill_n(frame.begin(), kStart, 0);
  std::copy_n(stream.begin(), std::min(stream.size(), kStart), frame.begin());
  SPL_DV::DVInfo info;
  Parse(info, stream);
  Parse(info, frame);
}

}  // namespace
}  // namespace fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace fuzz;
  for (const auto parse : {ParseH264, ParseMpeg2, ParseMpeg4, ParseH263, ParseDv}) {
    parse({data, size});
  }
  return 0;
}
