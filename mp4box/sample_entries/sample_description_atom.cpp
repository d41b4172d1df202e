/*
 * Loads a sample description in two steps: Read stores the payload, and ParseEntries, which must
 * come later, turns it into entries once the caller can name the handler. Configurations found
 * inside the entries land in the box itself, not in the entry, and the two configuration getters
 * pick one of them in a fixed order.
 */
#include "mp4box/sample_entries/sample_description_atom.h"

#include <algorithm>

#include "mp4box/body_reader.h"
#include "mp4box/sample_entries/sample_entry_reader.h"

namespace {

// clang-format off
constexpr FourCC kKnownFormats[] = {
    // H.264 and AVC-Intra
    "avc1"_4cc, "h264"_4cc, "ai12"_4cc, "ai13"_4cc, "ai15"_4cc, "ai16"_4cc, "ai1p"_4cc, "ai1q"_4cc,
    "ai52"_4cc, "ai53"_4cc, "ai55"_4cc, "ai56"_4cc, "ai5p"_4cc, "ai5q"_4cc,
    // MPEG-4 Visual, H.263, JPEG, JPEG 2000 and VC-3
    "mp4v"_4cc, "s263"_4cc, "h263"_4cc, "jpeg"_4cc, "mjpa"_4cc, "mjpb"_4cc, "mj2c"_4cc, "mjp2"_4cc,
    "AVdn"_4cc,
    // DV
    "dvc "_4cc, "dvcp"_4cc, "dvpp"_4cc, "dv5n"_4cc, "dv5p"_4cc, "dvh3"_4cc, "dvh5"_4cc, "dvh6"_4cc,
    "dvhp"_4cc, "dvhq"_4cc,
    // HDV
    "hdv1"_4cc, "hdv2"_4cc, "hdv3"_4cc, "hdv4"_4cc, "hdv5"_4cc, "hdv6"_4cc, "hdv7"_4cc, "hdv8"_4cc,
    "hdv9"_4cc, "hdva"_4cc,
    // XDCAM
    "xdv1"_4cc, "xdv2"_4cc, "xdv3"_4cc, "xdv4"_4cc, "xdv5"_4cc, "xdv6"_4cc, "xdv7"_4cc, "xdv8"_4cc,
    "xdv9"_4cc, "xdva"_4cc, "xdvb"_4cc, "xdvc"_4cc, "xdvd"_4cc, "xdve"_4cc, "xdvf"_4cc, "xd54"_4cc,
    "xd59"_4cc, "xd5a"_4cc, "xd5b"_4cc, "xd5c"_4cc, "xd5d"_4cc, "xd5e"_4cc, "xd5f"_4cc, "xdhd"_4cc,
    // Compressed sound
    "mp4a"_4cc, ".mp3"_4cc, "samr"_4cc, "sawb"_4cc, "ac-3"_4cc, "ec-3"_4cc, "dtsc"_4cc, "dtsh"_4cc,
    "dtsl"_4cc, "dtse"_4cc,
    // PCM, A-law, µ-law and ADPCM
    "twos"_4cc, "sowt"_4cc, "raw "_4cc, "lpcm"_4cc, "in24"_4cc, "in32"_4cc, "fl32"_4cc, "fl64"_4cc,
    "alaw"_4cc, "ulaw"_4cc, "ms\0\x02"_4cc, "ms\0\x11"_4cc,
    // Subtitles and timecodes
    "stpp"_4cc, "tmcd"_4cc,
    // Children of an entry, tolerated where an entry should stand
    "avcC"_4cc, "esds"_4cc, "jp2h"_4cc, "pasp"_4cc,
};
// clang-format on
static_assert(std::size(kKnownFormats) == 95);

// The list alone does not decide on 'dtsl': layouts 9 and 10 drop it although its format is known.
bool IsKept(FourCC format) {
  if (format == "dtsl"_4cc) {
    const uint32_t layout = CMP4BaseAtom::GetSettings().layoutOption34;
    if (layout == 9 || layout == 10) return false;
  }
  return CMP4SampleDescriptionAtom::IsKnownSampleEntryType(format);
}

}  // namespace

Status CMP4SampleDescriptionAtom::Read(CMP4BaseStream* stream) {
  BodyReader body(*this, *stream);
  body.StayWithinBox();
  body.VersionAndFlags();
  const uint64_t payloadStart = bytesRead;
  // `payload` gets a value even when no bytes follow, so ParseEntries can tell an empty box from
  // one that was not read.
  body.Bytes(payload.emplace(), body.Left());
  const Status status = body.FinishFields();
  bytesRead = payloadStart;  // the payload counts as read when it is parsed
  return status;
}

Status CMP4SampleDescriptionAtom::ParseEntries(FourCC handler) {
  // Stored before any entry is read, since ReadSampleEntry chooses the layout by this member.
  handlerType = handler;
  if (!payload) return MP4_STATUS_NO_MEMORY;
  if (payload->empty()) return MP4_STATUS_END_OF_DATA;
  CMP4BaseStream stream;
  if (const Status status = stream.OpenMemoryCopy(payload->data(), payload->size()); status < 0) {
    return status;
  }

  BodyReader body(*this, stream);
  body.U32(entryCount);
  return GuardAllocation([&] {
    // An entry fails when the payload has ended, so the count cannot outlast it.
    for (uint32_t i = 0; i < entryCount; ++i) {
      MP4SampleEntryInfo entry;
      if (const Status status = ReadSampleEntry(*this, stream, entry); status < 0) return status;
      // A dropped entry has still been read, which moves the stream on to the next. If the second
      // of three has an unknown format, `entryCount` stays 3 and GetEntry(2) gives the third.
      if (IsKept(entry.format)) entries.push_back(std::make_unique<MP4SampleEntryInfo>(entry));
    }
    return body.Result();
  });
}

MP4SampleEntryInfo* CMP4SampleDescriptionAtom::GetEntry(uint32_t index) const {
  // The lower bound is tested first, as index 0 would wrap around in the subtraction.
  return index >= 1 && index <= entries.size() ? entries[index - 1].get() : nullptr;
}

bool CMP4SampleDescriptionAtom::IsKnownSampleEntryType(FourCC format) {
  return std::ranges::find(kKnownFormats, format) != std::end(kKnownFormats);
}

uint32_t CMP4SampleDescriptionAtom::GetDecoderConfig(const uint8_t** data) const {
  // The first configuration present decides, even if it yields 0: with both 'esds' and 'avcC',
  // only 'esds' is asked.
  if (esds) return esds->GetDecoderSpecificInfo(data);
  if (d263) return d263->GetBody(data);
  if (damr) return damr->GetBody(data);
  if (avcC) return avcC->GetDecoderConfig(data);
  return dac3 ? dac3->GetBody(data) : 0;
}

uint32_t CMP4SampleDescriptionAtom::GetRawDecoderConfig(const uint8_t** data) const {
  // The two forms agree for these three, which also come before 'avcC' here, as they do in
  // GetDecoderConfig.
  if (esds || d263 || damr) return GetDecoderConfig(data);
  return avcC ? avcC->GetRawConfig(data) : 0;
}
