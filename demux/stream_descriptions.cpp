// Describes each video and audio track as a stream, from its boxes and its first samples.
#include <algorithm>

#include "demux/adts_header.h"
#include "demux/codecs.h"
#include "demux/demuxer.h"
#include "demux/movie_parser.h"
#include "demux/probes/display_aspect.h"
#include "demux/probes/probes.h"
#include "spl/saturate.h"
#include "spl/time_units.h"

namespace {

using demux_mp4::CStreamInfoBase;
using demux_mp4::CStreamInfoVideo;

double Quotient(double dividend, double divisor) { return divisor != 0 ? dividend / divisor : 0; }

Status CopyDecoderConfig(const CMP4TrackAtom& track, CStreamInfoBase& info) {
  const uint8_t* config = nullptr;
  const uint32_t size = track.GetDecoderConfig(&config);
  return size != 0 ? info.SetDecoderConfig(config, size) : MP4_STATUS_OK;
}

Status CopyRawDecoderConfig(const CMP4TrackAtom& track, CStreamInfoBase& info) {
  const uint8_t* config = nullptr;
  const uint32_t size = track.GetRawDecoderConfig(&config);
  return size != 0 ? info.SetRawDecoderConfig(config, size) : MP4_STATUS_OK;
}

// A duration in the media's timescale, which need not be the sample rate, as the nearest number of
// frames: AAC at 44.1 kHz in a timescale of 48 kHz lasts 1,115 or 1,114 for its 1,024. Without a
// timescale, samples are timed at the rate of their entry already.
uint32_t FramesAtSampleRate(uint32_t duration, uint32_t timescale, double sampleRate) {
  if (timescale == 0) return duration;
  return SPL::TruncateTo<uint32_t>(duration * sampleRate / timescale + 0.5);
}

// A first sample that cannot be read fails the open. One that finds no buffer, or that lies beyond
// the end of the file, is only not probed.
Status ReadFirstSample(SampleReader& reader, const MP4SampleIndexEntry& entry) {
  const Status status = reader.Read(entry);
  return status == MP4_STATUS_NO_MEMORY ? MP4_STATUS_OK : status;
}

}  // namespace

// What video and audio have in common.
void CMP4MovieParser::DescribeTrack(const MovieTrack& track, CStreamInfoBase& info) const {
  info.seekOffset = track.smallestOffset;
  info.runningOffset = static_cast<int64_t>(track.smallestOffset);
  info.description.trackId = track.summary.trackId;
  info.description.handlerType = track.summary.handlerType;
  if (const auto* first = FindNextEntryOfTrack(sampleIndex, track.summary.trackId)) {
    info.description.startSeconds = first->stamp / kTimeUnitsPerSecond;  // as it is stamped
  }
}

Status CMP4MovieParser::BuildVideoStreamInfo(const MovieTrack& track) {
  const MP4SampleEntryInfo& entry = *track.sampleEntry;
  const MP4TrackSummary& summary = track.summary;
  const auto codec = FindVideoCodec(entry.format, entry.objectTypeIndication);
  if (!codec) return MP4_STATUS_OK;

  auto info = std::make_unique<CStreamInfoVideo>();
  DescribeTrack(track, *info);
  MP4StreamDescription& video = info->description;
  video.codec = codec->code;
  video.profile = codec->dvRate;
  video.sampleCount = summary.sampleCount;
  video.sampleBits = entry.depth;
  video.width = entry.width;
  video.height = entry.height;
  if (const CMP4TrackHeaderAtom* header = track.box.tkhd) {
    video.trackWidth = header->width >> 16;
    video.trackHeight = header->height >> 16;
  }
  SetDisplayAspect(video, entry.sarWidth, entry.sarHeight);
  video.bitRate = SPL::TruncateTo<uint32_t>(
      Quotient(static_cast<double>(summary.totalBytes), summary.totalDuration) * 8);
  video.meanSampleDuration = Quotient(summary.totalDuration * kTimeUnitsPerSecond,
                                      static_cast<double>(summary.sampleCount));
  if (entry.format == "avc1"_4cc || entry.format == "h264"_4cc) {
    video.profile = static_cast<uint8_t>(entry.profile);
    video.level = static_cast<uint8_t>(entry.level);
    video.nalLengthSize = static_cast<uint8_t>(entry.nalLengthSizeMinusOne + 1);
    info->lengthPrefixSize = video.nalLengthSize;
  }

  if (const Status status = ParseVideoHeaders(track, *info); status < 0) return status;
  if (video.width == 0 || video.height == 0) {
    video.width = std::max<uint32_t>(entry.storedWidth, 1);
    video.height = std::max<uint32_t>(entry.storedHeight, 1);
  }
  owner.AddStreamInfo(std::move(info));
  return MP4_STATUS_OK;
}

Status CMP4MovieParser::BuildAudioStreamInfo(const MovieTrack& track) {
  const MP4SampleEntryInfo& entry = *track.sampleEntry;
  const auto codec =
      FindAudioCodec(entry.format, entry.objectTypeIndication, entry.audioObjectType);
  if (!codec) return MP4_STATUS_OK;

  auto info = std::make_unique<CStreamInfoAudio>();
  DescribeTrack(track, *info);
  MP4StreamDescription& audio = info->description;
  audio.codec = *codec;
  audio.sampleBits = entry.sampleSize;
  if (audio.codec == "amr "_4cc) {  // the codec fixes what the entry often gets wrong
    audio.channels = 1;
    audio.sampleRate = entry.format == "sawb"_4cc ? 16000 : 8000;
    audio.byteRate = SPL::TruncateTo<uint32_t>(entry.sampleSize * audio.sampleRate * 0.125);
  } else {
    // A-law, mu-law and ADPCM have the bit depth 1 of compressed audio, not that of their codes.
    uint32_t codedBits = entry.sampleSize;
    if (IsG711Codec(audio.codec)) codedBits = kG711SampleBits;
    if (IsAdpcmCodec(audio.codec)) codedBits = kAdpcmSampleBits;
    audio.channels = static_cast<uint8_t>(entry.channelCount);
    audio.sampleRate = entry.sampleRate;
    audio.byteRate = SPL::TruncateTo<uint32_t>(static_cast<float>(codedBits) * entry.sampleRate *
                                               audio.channels * 0.125F);
  }
  if (const CMP4MediaHeaderAtom* header = track.box.mdia->mdhd) audio.language = header->language;

  // Writers often give the first sample a duration of its own: a frame is what most samples last,
  // in the movie box or else in the first run of fragments.
  const CMP4TimeToSampleAtom* durations = track.box.GetSampleTable()->stts;
  uint32_t commonDuration = durations != nullptr ? durations->GetCommonDuration() : 0;
  if (commonDuration == 0) commonDuration = track.fragmentSampleDuration.value_or(0);
  audio.framesPerSample =
      FramesAtSampleRate(commonDuration, track.box.GetMediaTimescale(), audio.sampleRate);
  audio.meanSampleDuration =
      Quotient(kTimeUnitsPerSecond, audio.sampleRate) * audio.framesPerSample;

  if (const Status status = ParseAudioHeaders(track, *info); status < 0) return status;
  owner.AddStreamInfo(std::move(info));
  return MP4_STATUS_OK;
}

Status CMP4MovieParser::ParseVideoHeaders(const MovieTrack& track, CStreamInfoVideo& info) {
  const uint32_t trackId = track.summary.trackId;
  if (const Status status = CopyRawDecoderConfig(track.box, info); status < 0) return status;
  if (const Status status = CopyDecoderConfig(track.box, info); status < 0) return status;

  const MP4SampleIndexEntry* firstEntry = FindNextEntryOfTrack(sampleIndex, trackId);
  if (firstEntry == nullptr || firstEntry->size == 0) return MP4_STATUS_OK;
  SampleReader first(sampleSource);
  if (const Status status = ReadFirstSample(first, *firstEntry); status < 0) return status;
  if (first.Bytes().empty()) return MP4_STATUS_OK;

  SampleReader second(sampleSource);
  const MP4SampleIndexEntry* secondEntry = FindNextEntryOfTrack(sampleIndex, trackId, firstEntry);
  if (track.summary.sampleCount >= 2 && secondEntry != nullptr) {
    (void)second.Read(*secondEntry);  // the probes can do without it
  }

  SampleReader further(sampleSource);
  ProbeVideoStream(
      {info, callbacks, track.summary, sampleIndex, further, first.Bytes(), second.Bytes()});
  return MP4_STATUS_OK;
}

Status CMP4MovieParser::ParseAudioHeaders(const MovieTrack& track, CStreamInfoAudio& info) {
  const uint32_t trackId = track.summary.trackId;
  if (const Status status = CopyRawDecoderConfig(track.box, info); status < 0) return status;
  if (info.description.codec == "aac "_4cc) info.adtsConfig = FindAdtsConfig(info.description);

  const MP4SampleIndexEntry* firstEntry = FindNextEntryOfTrack(sampleIndex, trackId);
  if (firstEntry == nullptr || firstEntry->size == 0) return MP4_STATUS_OK;
  SampleReader first(sampleSource);
  if (const Status status = ReadFirstSample(first, *firstEntry); status < 0) return status;
  if (first.Bytes().empty() && !IsLinearPcmCodec(info.description.codec)) return MP4_STATUS_OK;
  return ProbeAudioStream({track.box, info, *track.sampleEntry, first.Bytes()});
}
