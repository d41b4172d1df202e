// The engine against ffprobe, on every clip of tests/media.
#include "tests/support/clips.h"

#include <algorithm>
#include <map>

#include "tests/demux/engine.h"

namespace test {
namespace {

// Compares what the engine delivers, describes and finds with the packets and streams recorded for
// a clip. The fixture holds one engine per test, and a test makes its parsers on that engine,
// pushes the clip through them and reads the sinks by track ID. Expected bytes are cut from the
// clip itself, then rewritten by the helpers where headers are switched on. Streams that deliver
// chunks are compared as joined bytes, the others sample by sample, so sample and packet indices
// must agree.
class EngineOnClip : public ClipTest {
 protected:
  // Erasing keeps the order of the rest, which the description test needs when it pairs these
  // streams with the engine's by index.
  std::vector<ClipStream> MediaStreams() const {
    std::vector<ClipStream> streams = clip.streams;
    std::erase_if(streams, [](const ClipStream& s) { return !s.IsVideo() && !s.IsAudio(); });
    return streams;
  }

  Engine engine{clip.bytes};
};
INSTANTIATE_TEST_SUITE_P(Clips, EngineOnClip, testing::ValuesIn(ClipNames()), ClipTestName);

// A tick is 100 ns, so 10,000,000 ticks make one second.
double Seconds(int64_t ticks) { return static_cast<double>(ticks) / 1e7; }
constexpr double kTwoTicks = 2.01e-7;  // the difference of two truncated times

// The first letter ends up in the highest byte: "avc1" gives 0x61766331. The cast to an unsigned
// byte keeps a letter above 0x7F from spreading its sign over the letters before it.
FourCC CodeOf(const std::string& tag) {
  FourCC code = 0;
  for (const char letter : tag) code = code << 8 | static_cast<uint8_t>(letter);
  return code;
}

FourCC CodecOf(const ClipStream& stream) {
  static const std::map<std::string, FourCC> kByName = {
      {"h264", "avc "_4cc},       {"mpeg4", "mp4 "_4cc},      {"h263", "h263"_4cc},
      {"mpeg1video", "mpg1"_4cc}, {"mpeg2video", "mpg2"_4cc}, {"jpeg2000", "jp2c"_4cc},
      {"aac", "aac "_4cc},        {"mp3", "mp3 "_4cc},        {"ac3", "ac-3"_4cc},
      {"eac3", "ec-3"_4cc},       {"dts", "dtsc"_4cc}};
  // The tag stands for codecs that the table does not name, and for "ai5p" whatever its codec. The
  // lookup below therefore never meets a missing key, on which at() would throw.
  const bool keepsTag = stream.tag == "ai5p" || !kByName.contains(stream.codec);
  return keepsTag ? CodeOf(stream.tag) : kByName.at(stream.codec);
}

// Takes `count` units, or all there are, from `at` on.
std::vector<Bytes> TakeUnits(const Bytes& bytes, size_t& at, size_t lengthSize,
                             size_t count = SIZE_MAX) {
  // Lengths are big-endian and do not count themselves: with a length size of 2, the bytes 00 03
  // announce a unit of 3 bytes. `at` is left behind the last unit taken, so a caller can read on
  // from there. A length field that is cut short makes at() throw, which fails the test.
  std::vector<Bytes> units;
  while (units.size() < count && at < bytes.size()) {
    size_t length = 0;
    for (size_t i = 0; i < lengthSize; ++i) length = length << 8 | bytes.at(at++);
    units.push_back(Slice(bytes, at, length));
    at += length;
  }
  return units;
}

Bytes ParameterSetsOf(const Bytes& avcC) {
  size_t at = 6;
  // The low five bits of byte 5 count the sequence parameter sets, which start at byte 6 behind
  // 2-byte lengths. This must be a statement of its own: it moves `at` to the count of picture
  // parameter sets, which is read next.
  const Bytes sps = WithStartCodes(TakeUnits(avcC, at, 2, avcC.at(5) & 0x1F));
  const size_t ppsCount = avcC.at(at++);
  return Cat(sps, WithStartCodes(TakeUnits(avcC, at, 2, ppsCount)));
}

// How the stream is divided into chunks is left open. The bytes are compared joined, and of the
// times only the first start and the last end.
void ExpectChunks(const Clip& clip, const ClipStream& stream, const Sink& sink) {
  EXPECT_EQ(Join(sink.Data()), clip.BytesOf(stream));
  const std::vector<DeliveredSample> chunks = sink.Samples();
  ASSERT_FALSE(chunks.empty());
  EXPECT_EQ(chunks[0].startTime, stream.TimeUnits(stream.packets[0].pts));
  EXPECT_NEAR(Seconds(chunks.back().endTime - chunks[0].startTime), stream.Seconds(stream.duration),
              kTwoTicks);
}

void ExpectSamples(const Clip& clip, const ClipStream& stream, const Sink& sink) {
  const std::vector<DeliveredSample> samples = sink.Samples();
  // Ends the comparison when the counts differ, since the loop uses one index for both lists.
  ASSERT_EQ(samples.size(), stream.packets.size());
  for (size_t i = 0; i < samples.size(); ++i) {
    SCOPED_TRACE(testing::Message() << "sample " << i);
    const DeliveredSample& sample = samples[i];
    const ClipPacket& packet = stream.packets[i];
    ASSERT_EQ(sample.data, clip.BytesOf(packet));
    ASSERT_THAT(sample.header, testing::IsEmpty());
    ASSERT_EQ(sample.startTime, stream.TimeUnits(packet.pts));
    ASSERT_NEAR(Seconds(sample.endTime - sample.startTime), stream.Seconds(packet.duration),
                kTwoTicks);
    // Sync flags of sound in fragmented clips are not compared with the packets' key flags.
    if (stream.IsVideo() || !clip.IsFragmented()) {
      ASSERT_EQ(sample.sync, packet.key);
    }
  }
}

TEST_P(EngineOnClip, DeliversEverySampleWhateverThePieceSize) {
  // The first size grows with the clip, to bound the number of pieces: 5,000,000 bytes go in
  // pieces of 501, just under 10,000 of them. The second is a small fixed size, and the last hands
  // over everything at once.
  for (const size_t pieceSize : {1 + clip.bytes.size() / 10'000, size_t{509}, Parser::kAll}) {
    Parser parser(engine);
    parser.Run(0, pieceSize);
    for (const ClipStream& stream : MediaStreams()) {
      SCOPED_TRACE(testing::Message() << "track " << stream.trackId << " by " << pieceSize);
      (stream.IsChunked() ? ExpectChunks : ExpectSamples)(clip, stream, parser[stream.trackId]);
    }
  }
}

TEST_P(EngineOnClip, AddsStartCodesAndHeadersOnlyWhereTheCodecHasThem) {
  for (const size_t pieceSize : {size_t{13}, Parser::kAll}) {
    Parser parser(engine, kWithHeaders);
    parser.Run(0, pieceSize);
    for (const ClipStream& stream : MediaStreams()) {
      SCOPED_TRACE(testing::Message() << "track " << stream.trackId << " by " << pieceSize);
      const std::vector<DeliveredSample> samples = parser[stream.trackId].Samples();
      if (stream.IsChunked()) {
        // Chunked streams are held to the same bytes as without headers, and skip the comparison
        // by packet below.
        ExpectChunks(clip, stream, parser[stream.trackId]);
        continue;
      }
      ASSERT_EQ(samples.size(), stream.packets.size());
      for (size_t i = 0; i < samples.size(); ++i) {
        const ClipPacket& packet = stream.packets[i];
        const Bytes& header = samples[i].header;
        Bytes data = clip.BytesOf(packet);
        if (stream.tag == "avc1") {
          size_t at = 0;
          // The 4-byte length before a unit gives way to a start code, so the expected data is
          // rebuilt from the packet, not compared as stored.
          data = WithStartCodes(TakeUnits(data, at, 4));
          // Parameter sets are expected before key pictures alone; other pictures must come with
          // an empty header.
          ASSERT_EQ(header, packet.key ? ParameterSetsOf(stream.extradata) : Bytes()) << i;
        } else if (stream.codec == "mpeg4") {
          ASSERT_EQ(header, packet.key ? stream.extradata : Bytes()) << i;
        } else if (stream.codec == "aac") {
          ASSERT_EQ(header.size(), 7u) << i;
          // The frame length has 13 bits: the low two of byte 3, the whole of byte 4 and the top
          // three of byte 5. For 80 2F 5F that is 0 + 376 + 2 = 378, a sample of 371 bytes and the
          // 7 of its header.
          const int frameLength = (header[3] & 3) << 11 | header[4] << 3 | header[5] >> 5;
          ASSERT_EQ(frameLength, std::ssize(data) + 7) << i;
        } else {
          ASSERT_EQ(header, Bytes()) << i;
        }
        ASSERT_EQ(samples[i].data, data) << i;
      }
    }
  }
}

void ExpectVideoDescription(const MP4StreamDescription& found, const ClipStream& stream) {
  EXPECT_EQ(found.handlerType, "vide"_4cc);
  EXPECT_EQ(found.width, stream.width);
  EXPECT_EQ(found.height, stream.height);
  EXPECT_EQ(found.trackHeight, stream.height);
  EXPECT_EQ(found.fieldPerSample, 0);
  // The mean is in ticks of 100 ns. Multiplied by the number of packets, it must return the
  // stream's duration to within one tick.
  EXPECT_NEAR(found.meanSampleDuration * static_cast<double>(stream.packets.size()),
              stream.Seconds(stream.duration) * 1e7, 1);
  // Square pixels may be reported as 1:1 or not at all, and the aspect of DV is never looked for.
  const bool squarePixels = stream.aspectX * stream.height == stream.aspectY * stream.width;
  if (found.aspectX != found.aspectY || (!squarePixels && stream.codec != "dvvideo")) {
    EXPECT_EQ(found.aspectX, stream.aspectX);
    EXPECT_EQ(found.aspectY, stream.aspectY);
  }
  if (stream.codec == "h264" || stream.codec == "dvvideo") {
    EXPECT_EQ(found.interlaced != 0, stream.fieldOrder != "progressive");
  }
  if (stream.tag == "avc1") {
    // Bytes 1 and 3 of an 'avcC' hold the profile and the level.
    EXPECT_EQ(found.profile, stream.extradata.at(1));
    EXPECT_EQ(found.level, stream.extradata.at(3));
    EXPECT_EQ(found.nalLengthSize, 4);
  }
}

void ExpectAudioDescription(const MP4StreamDescription& found, const ClipStream& stream) {
  EXPECT_EQ(found.handlerType, "soun"_4cc);
  EXPECT_EQ(found.sampleRate, stream.sampleRate);
  EXPECT_EQ(found.channels, stream.channels);
  // A-law and mu-law are named "pcm_" too, but their codes are not linear, so the ending "law"
  // rules them out.
  const bool isLinear = stream.codec.starts_with("pcm_") && !stream.codec.ends_with("law");
  EXPECT_EQ(found.pcmMode != 0, isLinear);
  if (isLinear) {
    EXPECT_EQ(found.sampleBits, stream.bitsPerSample);
  }
  // A-law, mu-law and ADPCM too, at the 8 or 4 bits of their codes
  if (stream.codec.starts_with("pcm_") || stream.codec.starts_with("adpcm_")) {
    EXPECT_EQ(found.byteRate, stream.sampleRate * stream.channels * stream.bitsPerSample / 8);
  }
  if (stream.codec == "aac") {
    // The channels of the configuration, with the 16 bits that ffmpeg writes in every entry
    EXPECT_EQ(found.byteRate, stream.sampleRate * stream.channels * 16 / 8);
    EXPECT_EQ(Bytes(found.rawDecoderConfig, found.rawDecoderConfig + found.rawDecoderConfigSize),
              stream.extradata);
  }
}

// What most packets last; of equally many, the first. Writers give some a duration of their own.
int64_t CommonPacketDuration(const ClipStream& stream) {
  std::map<int64_t, size_t> counts;
  for (const ClipPacket& packet : stream.packets) ++counts[packet.duration];
  int64_t common = 0;
  size_t most = 0;
  // Goes through the packets, not the map, so that a tie falls to the duration met first: 1024,
  // 1024, 960, 960 gives 1024, where the sorted map would give 960. Without packets the result is
  // 0.
  for (const ClipPacket& packet : stream.packets) {
    if (counts[packet.duration] > most) most = counts[common = packet.duration];
  }
  return common;
}

TEST_P(EngineOnClip, DescribesEveryVideoAndAudioTrack) {
  ASSERT_EQ(engine.status, MP4_STATUS_OK);
  const MP4FileInfo info = engine.Info();
  // The file's count includes tracks that are neither video nor audio, so it is compared with the
  // unfiltered streams.
  EXPECT_EQ(info.trackCount, clip.streams.size());

  const std::vector<MP4StreamDescription> found = engine.Streams();
  const std::vector<ClipStream> streams = MediaStreams();
  ASSERT_EQ(found.size(), streams.size());
  for (size_t i = 0; i < found.size(); ++i) {
    SCOPED_TRACE(testing::Message() << "stream " << i);
    const ClipStream& stream = streams[i];
    EXPECT_EQ(found[i].trackId, stream.trackId);
    EXPECT_EQ(found[i].codec, CodecOf(stream));
    // From its start, not before 0, to its latest end; ffprobe's durations, which end where the
    // edit ends, are to the movie's millisecond.
    EXPECT_NEAR(found[i].duration, stream.Seconds(stream.PlayedDuration()), 1e-9);
    EXPECT_NEAR(found[i].duration, stream.played, 1e-3);
    // In a chunked stream a sample lasts one time unit, so the duration in units is also the
    // number of samples.
    EXPECT_EQ(found[i].sampleCount,
              stream.IsChunked() ? static_cast<size_t>(stream.duration) : stream.packets.size());
    if (stream.IsAudio() && !clip.IsFragmented()) {
      EXPECT_EQ(found[i].framesPerSample, stream.IsChunked() ? 1 : CommonPacketDuration(stream));
    }
    (stream.IsVideo() ? ExpectVideoDescription : ExpectAudioDescription)(found[i], stream);

    // The summaries are indexed by track ID less one, which holds for clips whose tracks are
    // numbered from 1 in file order.
    const MP4TrackSummary& summary = info.tracks.at(stream.trackId - 1);
    EXPECT_EQ(summary.sampleEntryType, CodeOf(stream.tag));
    EXPECT_EQ(summary.totalBytes, clip.BytesOf(stream).size());
  }
  // ffprobe places an empty edit on a tick of its stream's time base.
  double tick = 1e-9;
  // The coarsest time base among the streams sets the tolerance, with 1e-9 as its floor.
  for (const ClipStream& stream : streams) tick = std::max(tick, stream.Seconds(1));
  EXPECT_NEAR(info.duration, clip.LatestEnd(), tick);
  EXPECT_NEAR(info.duration, clip.played, 1e-3);
}

// A time inside an audio stream's duration finds the sample that plays then, up to the very end;
// samples that an edit leaves before 0 play at no time after it.
TEST_P(EngineOnClip, SeeksAudioToTheSampleThatPlaysAtEachTimeOfItsDuration) {
  ASSERT_EQ(engine.status, MP4_STATUS_OK);
  const std::vector<MP4StreamDescription> found = engine.Streams();
  const std::vector<ClipStream> streams = MediaStreams();
  for (size_t i = 0; i < streams.size(); ++i) {
    const ClipStream& stream = streams[i];
    if (!stream.IsAudio()) continue;
    SCOPED_TRACE(testing::Message() << "track " << stream.trackId);
    Parser parser(engine);
    // Within a tick of its time base, on which ffprobe places an empty edit.
    const double end = stream.Seconds(std::max<int64_t>(stream.firstPts, 0)) + found[i].duration;
    const double tick = stream.Seconds(1);
    EXPECT_EQ(parser.Seek({.trackId = stream.trackId, .time = end - tick}).status, MP4_STATUS_OK);
    EXPECT_EQ(parser.Seek({.trackId = stream.trackId, .time = end + tick}).status,
              MP4_STATUS_NOT_FOUND);
    if (stream.IsChunked()) continue;  // its samples are parts of chunks
    for (const ClipPacket& packet : stream.packets) {
      // The middle of a packet keeps the requested time clear of rounding at its borders with its
      // neighbours.
      const double middle =
          stream.Seconds(packet.pts + stream.EditShift()) + stream.Seconds(packet.duration) / 2;
      // A packet without duration never plays, and one whose middle is not after 0 has no usable
      // time to ask for.
      if (packet.duration == 0 || middle <= 0) continue;
      ASSERT_EQ(parser.Seek({.trackId = stream.trackId, .time = middle}).fileOffset, packet.offset)
          << middle << " s";
    }
  }
}

// The latest sync sample that is neither decoded nor shown after the given sample.
size_t SyncSampleFor(const std::vector<ClipPacket>& packets, size_t sample) {
  // With pictures at 0, 3, 6 and 4 in decoding order, the first and third being key, the last goes
  // back to the first: the third is shown at 6, after it. A key picture must exist that is shown
  // no later, or the index wraps below 0 and at() throws.
  size_t sync = sample;
  while (!packets.at(sync).key || packets[sync].pts > packets[sample].pts) --sync;
  return sync;
}

TEST_P(EngineOnClip, SeeksToEveryPictureAndResumesWhereItCanBeDecoded) {
  for (const ClipStream& stream : MediaStreams()) {
    if (!stream.IsVideo()) continue;
    Parser parser(engine);
    Sink& sink = parser[stream.trackId];
    parser.Run();
    // Taken before the loop, which clears the sink's pieces again and again.
    const std::vector<DeliveredSample> samples = sink.Samples();
    ASSERT_EQ(samples.size(), stream.packets.size());

    // Runs from the last sample to the first, so that the seeks and pushes mostly go back in the
    // file, against the order of reading.
    for (size_t i = samples.size(); i-- > 0;) {
      SCOPED_TRACE(testing::Message() << "track " << stream.trackId << ", sample " << i);
      const ClipPacket& packet = stream.packets[i];
      const size_t sync = SyncSampleFor(stream.packets, i);
      // Only a time after 0 counts. The pictures up to there are in their order.
      const Sought found = parser.Seek({.trackId = stream.trackId,
                                        .sampleNumber = i,
                                        .time = Seconds(samples[i].startTime) - 0.001});
      ASSERT_EQ(found.status, MP4_STATUS_OK);
      ASSERT_EQ(found.fileOffset, packet.offset);
      ASSERT_EQ(found.decodeNumber, i);
      ASSERT_EQ(found.syncOffset, stream.packets[sync].offset);
      ASSERT_EQ(found.syncDecodeNumber, sync);
      if (!clip.IsFragmented()) {
        const auto isEarlier = [&packet](const ClipPacket& other) {
          return other.pts < packet.pts;
        };
        // The presentation number is the count of pictures shown earlier: with times 0, 3, 1 in
        // decoding order, the second picture has number 2.
        ASSERT_EQ(found.presentationNumber, std::ranges::count_if(stream.packets, isEarlier));
      }

      // Without a time, the number alone decides, and it counts in order of presentation, so this
      // must lead back to the same picture.
      const MP4SeekRequest byNumber{.trackId = stream.trackId,
                                    .sampleNumber = found.presentationNumber};
      ASSERT_EQ(parser.Seek(byNumber).fileOffset, packet.offset);
      // Leaves in the sink only what the next push delivers, which must be the sync sample and
      // nothing more.
      sink.pieces.clear();
      ASSERT_EQ(parser.Push(found.syncOffset).status, MP4_STATUS_OK);
      ASSERT_THAT(sink.Data(), testing::ElementsAre(samples[sync].data));
    }
  }
}

}  // namespace
}  // namespace test
