/*
 * Turns the engine's description of a stream into the two records that a host reads, format and
 * info. One table decides which streams are reported and under which codes. Describe copies the
 * configurations first, then fills format with its video or audio details, and last info, which
 * draws on the earlier results. It relies on IsReported having been true for the same description,
 * because it uses the table row without a check.
 */
#include "api/stream_record.h"

#include <algorithm>

#include "api/ticks.h"
#include "demux/codecs.h"

namespace {

// One codec as the two host records name it. Several codecs may share a code or a type, as "h264"
// and "ai5p" do, so the codec cannot be recovered from them.
struct FormatRow {
  FourCC codec;
  mp4dmux_format_code formatCode;
  mp4dmux_stream_type streamType;

  // Relies on the numbering of the stream types: a new video type must be numbered below
  // MP4DMUX_STREAM_FIRST_AUDIO, or its streams would be looked for under the sound handler.
  bool IsVideo() const { return streamType < MP4DMUX_STREAM_FIRST_AUDIO; }
};

// clang-format off
constexpr FormatRow kFormats[] = {
    {"mp4 "_4cc, MP4DMUX_FORMAT_MPEG4_VISUAL, MP4DMUX_STREAM_MPEG4_VISUAL},
    {"h263"_4cc, MP4DMUX_FORMAT_H263,         MP4DMUX_STREAM_H263},
    {"avc "_4cc, MP4DMUX_FORMAT_AVC,          MP4DMUX_STREAM_H264},
    {"h264"_4cc, MP4DMUX_FORMAT_H264,         MP4DMUX_STREAM_H264},
    {"ai5p"_4cc, MP4DMUX_FORMAT_H264,         MP4DMUX_STREAM_H264},
    {"jp2c"_4cc, MP4DMUX_FORMAT_JPEG2000,     MP4DMUX_STREAM_JPEG2000},
    {"mpg1"_4cc, MP4DMUX_FORMAT_MPEG_VIDEO,   MP4DMUX_STREAM_MPEG1_VIDEO},
    {"mpg2"_4cc, MP4DMUX_FORMAT_MPEG_VIDEO,   MP4DMUX_STREAM_MPEG2_VIDEO},
    {"AVdn"_4cc, MP4DMUX_FORMAT_VC3,          MP4DMUX_STREAM_VC3},
    {"AVd1"_4cc, MP4DMUX_FORMAT_AVD1,         MP4DMUX_STREAM_DV},
    {"dvh6"_4cc, MP4DMUX_FORMAT_DVH6,         MP4DMUX_STREAM_DV},
    {"dvh5"_4cc, MP4DMUX_FORMAT_DVH5,         MP4DMUX_STREAM_DV},
    {"dvc "_4cc, MP4DMUX_FORMAT_DVC,          MP4DMUX_STREAM_DV},
    {"dvcp"_4cc, MP4DMUX_FORMAT_DVCP,         MP4DMUX_STREAM_DV},
    {"dv5n"_4cc, MP4DMUX_FORMAT_DV5N,         MP4DMUX_STREAM_DV},
    {"dv5p"_4cc, MP4DMUX_FORMAT_DV5P,         MP4DMUX_STREAM_DV},
    {"dvh3"_4cc, MP4DMUX_FORMAT_DVH3,         MP4DMUX_STREAM_DV},
    {"dvhp"_4cc, MP4DMUX_FORMAT_DVHP,         MP4DMUX_STREAM_DV},
    {"dvhq"_4cc, MP4DMUX_FORMAT_DVHQ,         MP4DMUX_STREAM_DV},
    {"dvpp"_4cc, MP4DMUX_FORMAT_DVPP,         MP4DMUX_STREAM_DV},

    {"aac "_4cc, MP4DMUX_FORMAT_AAC,          MP4DMUX_STREAM_AAC},
    {"amr "_4cc, MP4DMUX_FORMAT_AMR,          MP4DMUX_STREAM_AMR},
    {"mp3 "_4cc, MP4DMUX_FORMAT_MP3,          MP4DMUX_STREAM_MP3},
    {"ac-3"_4cc, MP4DMUX_FORMAT_AC3,          MP4DMUX_STREAM_AC3},
    {"ec-3"_4cc, MP4DMUX_FORMAT_EAC3,         MP4DMUX_STREAM_EAC3},
    {"dtsc"_4cc, MP4DMUX_FORMAT_DTS,          MP4DMUX_STREAM_DTS},
    {"twos"_4cc, MP4DMUX_FORMAT_PCM_TWOS,     MP4DMUX_STREAM_PCM_TWOS},
    {"sowt"_4cc, MP4DMUX_FORMAT_PCM_TWOS,     MP4DMUX_STREAM_PCM_TWOS},
    {"in24"_4cc, MP4DMUX_FORMAT_PCM,          MP4DMUX_STREAM_PCM},
    {"in32"_4cc, MP4DMUX_FORMAT_PCM,          MP4DMUX_STREAM_PCM},
    {"fl32"_4cc, MP4DMUX_FORMAT_PCM,          MP4DMUX_STREAM_PCM},
    {"fl64"_4cc, MP4DMUX_FORMAT_PCM,          MP4DMUX_STREAM_PCM},
    {"raw "_4cc, MP4DMUX_FORMAT_PCM,          MP4DMUX_STREAM_PCM},
    {"lpcm"_4cc, MP4DMUX_FORMAT_PCM,          MP4DMUX_STREAM_PCM},
    {"alaw"_4cc, MP4DMUX_FORMAT_ALAW,         MP4DMUX_STREAM_ALAW},
    {"ulaw"_4cc, MP4DMUX_FORMAT_ULAW,         MP4DMUX_STREAM_ULAW},
    {kImaAdpcm,  MP4DMUX_FORMAT_IMA_ADPCM,    MP4DMUX_STREAM_IMA_ADPCM},
    {kMsAdpcm,   MP4DMUX_FORMAT_MS_ADPCM,     MP4DMUX_STREAM_MS_ADPCM},
};
// clang-format on

const FormatRow* FindFormat(const MP4StreamDescription& description) {
  for (const FormatRow& row : kFormats) {
    // The codec alone is not enough: "mp4 " in a track with the handler "soun" matches no row and
    // is not reported.
    const FourCC handler = row.IsVideo() ? "vide"_4cc : "soun"_4cc;
    if (row.codec == description.codec && handler == description.handlerType) return &row;
  }
  return nullptr;
}

// Copies a configuration into memory from the host's callbacks. An empty one is a success without
// an allocation, and `copy` stays as it was. The failure message must contain one %d, for the
// size.
bool CopyConfig(const Host& host, std::span<const uint8_t> config, HostBlock<uint8_t>& copy,
                const char* failureMessage) {
  if (config.empty()) return true;
  copy = {host.callbacks, config.size()};
  if (!copy) return host.Fail(failureMessage, static_cast<int>(config.size()));
  std::ranges::copy(config, copy.data());
  return true;
}

}  // namespace

bool MP4StreamRecord::IsReported(const MP4StreamDescription& description) {
  return FindFormat(description) != nullptr;
}

bool MP4StreamRecord::Describe(const Host& host, const MP4StreamDescription& description) {
  // Both copies come before the first change to format or info, so a failed allocation leaves
  // those two records untouched.
  if (!CopyConfig(host, {description.decoderConfig, description.decoderConfigSize}, decoderConfig,
                  "Unable to allocate %d bytes for decoder config info") ||
      !CopyConfig(host, {description.rawDecoderConfig, description.rawDecoderConfigSize},
                  rawDecoderConfig, "Unable to allocate %d bytes for raw decoder config info")) {
    return false;
  }

  const FormatRow& row = *FindFormat(description);
  format.trackId = description.trackId;
  format.streamType = row.streamType;
  format.decoderConfigSize = static_cast<uint16_t>(decoderConfig.size());
  // Points to the record's own copy and not to the engine's bytes, so the host may use it for as
  // long as this record keeps the block.
  format.decoderConfig = decoderConfig.data();
  format.sampleCount = description.sampleCount;
  format.framesPerSample = description.framesPerSample;
  format.duration = description.duration;
  format.rawDecoderConfigSize = description.rawDecoderConfigSize;
  format.rawDecoderConfig = rawDecoderConfig.data();
  format.startSeconds = static_cast<uint64_t>(description.startSeconds);
  if (row.IsVideo()) {
    DescribeVideo(description);
  } else {
    DescribeAudio(description);
  }
  info.formatCode = row.formatCode;
  // Has to come last, since it reads the configuration from format and the sample rate from
  // audioDetails.
  Summarise(description);
  return true;
}

void MP4StreamRecord::DescribeVideo(const MP4StreamDescription& description) {
  // Points into this same record, so the pointer is good only while the record stays in place.
  format.details = &videoDetails;
  format.trackWidth = description.trackWidth;
  format.trackHeight = description.trackHeight;
  videoDetails.profile = description.profile;
  videoDetails.level = description.level;
  videoDetails.bitRate = description.bitRate;
  // Summarise passes the same mean duration through DurationTicks instead, so the two frame
  // durations that a host sees need not be equal.
  videoDetails.frameDuration = SPL::TruncateTo<int64_t>(description.meanSampleDuration);
  videoDetails.width = description.width;
  videoDetails.height = description.height;
  videoDetails.aspectX = description.aspectX;
  videoDetails.aspectY = description.aspectY;
  videoDetails.pictureStructure =
      description.interlaced != 0 ? MP4DMUX_PICTURE_INTERLACED : MP4DMUX_PICTURE_PROGRESSIVE;
  videoDetails.nalLengthSize = description.nalLengthSize;
}

void MP4StreamRecord::DescribeAudio(const MP4StreamDescription& description) {
  constexpr uint8_t kMp3Layer = 3;
  format.details = &audioDetails;
  // For MP3 the profile field carries the layer, whatever profile the engine gives.
  audioDetails.profile = description.codec == "mp3 "_4cc ? kMp3Layer : description.profile;
  audioDetails.channels = description.channels;
  audioDetails.sampleRate = SPL::TruncateTo<uint32_t>(description.sampleRate);
  audioDetails.byteRate = description.byteRate;
  audioDetails.bitsPerSample = description.sampleBits;
  // The language is packed as three letters of five bits, the first one highest, each counted from
  // 0x60. For 0x15C7 the parts are 5, 14 and 7, which give "eng".
  for (int i = 0; i < 3; ++i) {  // ISO/IEC 14496-12 8.4.2.3
    audioDetails.language[i] =
        static_cast<uint16_t>((description.language >> (10 - 5 * i) & 31) + 0x60);
  }
  if (IsLinearPcmCodec(description.codec)) {
    // Takes the copied configuration, which holds the format word, so the copy must have been made
    // by now. The result can be a converter that does nothing, but it is never null.
    pcmConverter = SelectPcmConverter(description.sampleBits, decoderConfig);
  }
}

// Repeats in the flat info record what format and its details hold, for hosts that read only this
// one. Both kinds of stream pass through here, so members that do not apply to a stream carry
// whatever the description has for them.
void MP4StreamRecord::Summarise(const MP4StreamDescription& description) {
  info.trackId = description.trackId;
  info.frameDuration = DurationTicks(description.meanSampleDuration);
  info.sampleCount = description.sampleCount;
  info.duration = description.duration;
  info.bitsPerSample = static_cast<uint8_t>(description.sampleBits);
  // Taken from the audio details, which DescribeAudio alone fills. For a video stream this is the
  // value that they started with.
  info.sampleRate = audioDetails.sampleRate;
  info.channels = description.channels;
  info.byteRate = description.byteRate;
  info.framesPerSample = description.framesPerSample;
  info.width = description.width;
  info.height = description.height;
  info.bitRate = description.bitRate;
  info.decoderConfigSize = format.decoderConfigSize;
  info.decoderConfig = format.decoderConfig;
  // The pcm members repeat the three general ones, for PCM codecs only. With 16 bits, 48000 Hz and
  // two channels, both sets hold 16, 48000 and 2. For other codecs the pcm members are not
  // written.
  if (IsPcmCodec(description.codec)) {
    info.pcmBits = info.bitsPerSample;
    info.pcmRate = info.sampleRate;
    info.pcmChannels = info.channels;
  }
}
