#include <algorithm>
#include <ctime>

#include "mp4box/headers/data_reference_atom.h"
#include "mp4box/headers/edit_list_atom.h"
#include "mp4box/headers/file_type_atom.h"
#include "mp4box/headers/handler_atom.h"
#include "mp4box/headers/media_information_header_atom.h"
#include "mp4box/headers/object_descriptor_atom.h"
#include "mp4box/headers/timed_header_atoms.h"
#include "mp4box/headers/track_reference_type_atom.h"
#include "mp4box/writing/body_writer.h"
#include "mp4box/writing/language_code.h"

namespace {

constexpr uint64_t kSecondsFrom1904To1970 = 2'082'844'800;
constexpr TransformationMatrix kIdentity = {0x10000, 0, 0, 0, 0x10000, 0, 0, 0, 0x40000000};

uint32_t DefaultTrackFlags(const MP4AtomSettings& settings) {
  constexpr uint32_t kEnabled = 1;
  constexpr uint32_t kInMovie = 2;
  constexpr uint32_t kInPreview = 4;
  constexpr uint32_t kInPoster = 8;
  if (settings.layoutOption7 != 0) {
    return settings.layoutOption21 != 0 ? kEnabled | kInMovie | kInPreview | kInPoster : kEnabled;
  }
  return settings.layoutOption8 != 0 ? kEnabled | kInMovie : kEnabled | kInMovie | kInPreview;
}

void WriteWords(BodyWriter& body, std::span<const uint32_t> words) {
  for (const uint32_t word : words) body.U32(word);
}

void WriteEdit(BodyWriter& body, const MP4EditListEntry& edit, uint8_t version) {
  if (version == 0) {
    body.U32(edit.segmentDuration32);
    body.U32(static_cast<uint32_t>(edit.mediaTime32));
  } else {
    body.U64(edit.segmentDuration64);
    body.U64(static_cast<uint64_t>(edit.mediaTime64));
  }
  body.U16(edit.mediaRateInteger);
  body.U16(edit.mediaRateFraction);
}

}  // namespace

TimedHeaderAtom::TimedHeaderAtom(FourCC boxType) : CMP4FullAtom(boxType) {
  const uint64_t now = static_cast<uint64_t>(std::time(nullptr)) + kSecondsFrom1904To1970;
  creationTime64 = modificationTime64 = now;
  creationTime32 = modificationTime32 = static_cast<uint32_t>(now);
}

void TimedHeaderAtom::WriteTimes(BodyWriter& body) const {
  if (version == 0) {
    body.U32(creationTime32);
    body.U32(modificationTime32);
  } else {
    body.U64(creationTime64);
    body.U64(modificationTime64);
  }
}

void TimedHeaderAtom::WriteDuration(BodyWriter& body) const {
  if (version == 0) {
    body.U32(duration32);
  } else {
    body.U64(duration64);
  }
}

CMP4MovieHeaderAtom::CMP4MovieHeaderAtom()
    : TimedHeaderAtom("mvhd"_4cc), rate(1), volume(1), matrix(kIdentity) {}

void CMP4MovieHeaderAtom::WriteBody(BodyWriter& body) {
  body.VersionAndFlags(*this);
  WriteTimes(body);
  body.U32(timescale);
  WriteDuration(body);
  body.Fixed16_16(rate);
  body.Fixed8_8(volume);
  body.Zeros(10);
  WriteWords(body, matrix);
  WriteWords(body, preDefined);
  body.U32(nextTrackID);
}

CMP4TrackHeaderAtom::CMP4TrackHeaderAtom() : TimedHeaderAtom("tkhd"_4cc), matrix(kIdentity) {
  flags = DefaultTrackFlags(GetSettings());
}

void CMP4TrackHeaderAtom::WriteBody(BodyWriter& body) {
  body.VersionAndFlags(*this);
  WriteTimes(body);
  body.U32(trackID);
  body.Zeros(4);
  WriteDuration(body);
  body.Zeros(8);
  body.U16(layer);
  body.U16(alternateGroup);
  body.Fixed8_8(volume);
  body.Zeros(2);
  WriteWords(body, matrix);
  body.U32(width << 16);
  body.U32(height << 16);
}

CMP4MediaHeaderAtom::CMP4MediaHeaderAtom()
    : TimedHeaderAtom("mdhd"_4cc), language(PackLanguage("eng")) {}

void CMP4MediaHeaderAtom::WriteBody(BodyWriter& body) {
  body.VersionAndFlags(*this);
  WriteTimes(body);
  body.U32(timescale);
  WriteDuration(body);
  body.U16(language);
  body.U16(preDefined);
}

void CMP4HandlerReferenceAtom::WriteBody(BodyWriter& body) {
  body.VersionAndFlags(*this);
  body.U32(preDefined);
  body.U32(handlerType);
  body.Zeros(12);
  body.Bytes(name);
}

void CMP4MediaInformationHeaderAtom::WriteBody(BodyWriter& body) {
  if (type == "gmhd"_4cc && graphicMediaHeader) {
    // `graphicMediaHeader` stands for this same 'gmhd', whose header has been written already.
    for (const auto& child : graphicMediaHeader->childList) body.Box(*child);
  } else {
    body.VersionAndFlags(*this);
    body.Zeros(UnusedFieldsSize());
  }
}

void CMP4FileTypeAtom::WriteBody(BodyWriter& body) {
  body.U32(majorBrand);
  body.U32(minorVersion);
  WriteWords(body, compatibleBrands);
}

void CMP4EditListAtom::WriteBody(BodyWriter& body) {
  body.VersionAndFlags(*this);
  body.U32(entryCount);
  body.Declared(DeclaredEntriesSize(), [&] {
    for (const MP4EditListEntry& edit : entries) WriteEdit(body, edit, version);
  });
}

void CMP4DEAtom::WriteBody(BodyWriter& body) {
  body.VersionAndFlags(*this);
  body.Declared(payloadSize, [&] {
    const std::optional<std::string>& text = location ? location : name;
    if (!text) return;
    const std::string_view fitting = std::string_view(*text).substr(0, payloadSize);
    body.Text(fitting);
    body.Zeros(payloadSize - fitting.size());
  });
}

void CMP4DataReferenceAtom::WriteBody(BodyWriter& body) {
  body.VersionAndFlags(*this);
  body.U32(entryCount);
  for (CMP4DEAtom& entry : entries) body.Box(entry);
  if (!body.Measuring() && entries.size() != entryCount) body.Fail(MP4_STATUS_WRITE_SIZE_MISMATCH);
}

void CMP4ObjectDescriptorAtom::WriteBody(BodyWriter& body) {
  constexpr uint8_t kInitialObjectDescriptorTag = 0x10;
  constexpr uint8_t kEsIdIncTag = 0x0E;
  constexpr size_t kLargestOneByteLength = 0x7F;

  const size_t length = 7 + 6 * esIDs.size();
  if (length > kLargestOneByteLength) return body.Fail(MP4_STATUS_INVALID_ARGUMENT);
  std::ranges::sort(esIDs);

  body.VersionAndFlags(*this);
  body.U8(kInitialObjectDescriptorTag);
  body.U8(static_cast<uint8_t>(length));
  body.U16(0x004F);  // ID 1, no URL, no inline profiles, four reserved ones
  body.U8(odProfileLevel);
  body.U8(sceneProfileLevel);
  body.U8(audioProfileLevel);
  body.U8(visualProfileLevel);
  body.U8(graphicsProfileLevel);
  for (const uint32_t id : esIDs) {
    body.U8(kEsIdIncTag);
    body.U8(sizeof id);
    body.U32(id);
  }
}

void CMP4TrackReferenceTypeAtom::WriteBody(BodyWriter& body) { WriteWords(body, trackIDs); }
