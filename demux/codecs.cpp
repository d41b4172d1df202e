#include "demux/codecs.h"

#include <algorithm>
#include <span>

#include "mp4box/codecs/descriptors.h"

namespace {

// The keys from `first` to `last`, which are sample-entry types or the object type indications of
// ISO/IEC 14496-1 7.2.6.6.2.
struct CodecRow {
  uint32_t first;
  uint32_t last;
  FourCC codec;
  uint8_t dvRate = 0;
};

constexpr CodecRow Row(uint32_t key, FourCC codec) { return {key, key, codec}; }
constexpr CodecRow DvRow(FourCC code, uint8_t rate) { return {code, code, code, rate}; }

// clang-format off
constexpr CodecRow kVideoEntryTypes[] = {
    Row("avc1"_4cc, "avc "_4cc),
    Row("h264"_4cc, "h264"_4cc),
    Row("s263"_4cc, "h263"_4cc), Row("h263"_4cc, "h263"_4cc),
    Row("mj2c"_4cc, "jp2c"_4cc), Row("mjp2"_4cc, "jp2c"_4cc),
    Row("AVdn"_4cc, "AVdn"_4cc),
    // AVC-Intra
    {"ai12"_4cc, "ai13"_4cc, "ai5p"_4cc}, {"ai52"_4cc, "ai53"_4cc, "ai5p"_4cc},
    {"ai15"_4cc, "ai16"_4cc, "ai5p"_4cc}, {"ai55"_4cc, "ai56"_4cc, "ai5p"_4cc},
    {"ai1p"_4cc, "ai1q"_4cc, "ai5p"_4cc}, {"ai5p"_4cc, "ai5q"_4cc, "ai5p"_4cc},
    // DV and DVCPRO
    DvRow("dvc "_4cc, 25),  DvRow("dvcp"_4cc, 25),
    DvRow("dv5n"_4cc, 50),  DvRow("dv5p"_4cc, 50),
    DvRow("dvh3"_4cc, 100), DvRow("dvh5"_4cc, 100), DvRow("dvh6"_4cc, 100),
    DvRow("dvhp"_4cc, 100), DvRow("dvhq"_4cc, 100), DvRow("dvpp"_4cc, 100),
    // HDV and XDCAM
    {"hdv1"_4cc, "hdv9"_4cc, "mpg2"_4cc}, Row("hdva"_4cc, "mpg2"_4cc),
    {"xdv1"_4cc, "xdv9"_4cc, "mpg2"_4cc}, {"xdva"_4cc, "xdvf"_4cc, "mpg2"_4cc},
    Row("xd54"_4cc, "mpg2"_4cc),          Row("xd59"_4cc, "mpg2"_4cc),
    {"xd5a"_4cc, "xd5f"_4cc, "mpg2"_4cc}, Row("xdhd"_4cc, "mpg2"_4cc),
};

constexpr CodecRow kVideoObjectTypes[] = {
    Row(kObjectTypeMpeg4Visual, "mp4 "_4cc),
    Row(0x21, "avc "_4cc),
    {0x60, 0x65, "mpg2"_4cc},
    Row(0x6A, "mpg1"_4cc),
    Row(0x6E, "jp2c"_4cc),
};

constexpr CodecRow kAudioEntryTypes[] = {
    Row("samr"_4cc, "amr "_4cc), Row("sawb"_4cc, "amr "_4cc),
    Row(".mp3"_4cc, "mp3 "_4cc),
    Row("ac-3"_4cc, "ac-3"_4cc),
    Row("ec-3"_4cc, "ec-3"_4cc),
    Row("dtsc"_4cc, "dtsc"_4cc), Row("dtse"_4cc, "dtsc"_4cc),
    Row("dtsh"_4cc, "dtsc"_4cc), Row("dtsl"_4cc, "dtsc"_4cc),
};

// An 'mp4a' entry without 'esds' has the object type 0, which is taken for AAC. Other object types,
// such as Vorbis (0xDD), give no stream.
constexpr CodecRow kAudioObjectTypes[] = {
    Row(0, "aac "_4cc),
    Row(kObjectTypeMpeg4Audio, "aac "_4cc),
    {kObjectTypeMpeg2AacMain, kObjectTypeMpeg2AacSsr, "aac "_4cc},  // with LC between them
    Row(0x69, "mp3 "_4cc), Row(0x6B, "mp3 "_4cc),
    Row(0xA5, "ac-3"_4cc),
    Row(0xA6, "ec-3"_4cc),
    {0xA9, 0xAC, "dtsc"_4cc},
};

// The audio object types of AAC's family (ISO/IEC 14496-3 1.5.1.1), by which an AudioSpecificConfig
// names its core: Main, LC, SSR, LTP, SBR, Scalable, the error-resilient LC, LTP, Scalable, BSAC
// and LD, PS, ELD and USAC. Other types, such as the null object 0 and ALS (36), give no stream.
constexpr uint8_t kAacObjectTypes[] = {1, 2, 3, 4, 5, 6, 17, 19, 20, 22, 23, 29, 39, 42};
// clang-format on

const CodecRow* FindRow(std::span<const CodecRow> rows, uint32_t key) {
  for (const CodecRow& row : rows) {
    if (row.first <= key && key <= row.last) return &row;
  }
  return nullptr;
}

}  // namespace

std::optional<VideoCodec> FindVideoCodec(FourCC entryType, uint32_t objectType) {
  if (entryType == "mp4v"_4cc) {
    const CodecRow* row = FindRow(kVideoObjectTypes, objectType);
    return VideoCodec{row != nullptr ? row->codec : 0};
  }
  const CodecRow* row = FindRow(kVideoEntryTypes, entryType);
  if (row == nullptr) return std::nullopt;
  return VideoCodec{row->codec, row->dvRate};
}

std::optional<FourCC> FindAudioCodec(FourCC entryType, uint32_t objectType,
                                     std::optional<uint32_t> audioObjectType) {
  if (IsPcmCodec(entryType)) return entryType;
  const CodecRow* row = entryType == "mp4a"_4cc ? FindRow(kAudioObjectTypes, objectType)
                                                : FindRow(kAudioEntryTypes, entryType);
  if (row == nullptr) return std::nullopt;
  if (row->codec == "aac "_4cc && audioObjectType &&
      std::ranges::find(kAacObjectTypes, *audioObjectType) == std::ranges::end(kAacObjectTypes)) {
    return std::nullopt;
  }
  return row->codec;
}
