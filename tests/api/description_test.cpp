/*
 * Opens built movies and a recorded clip through a FakeHost and compares the records that come
 * back, for the file, its streams and their formats, with records filled in by hand. Expected
 * records start out zeroed and are compared as bytes, so a field that a test does not set has to
 * be zero. Pointers are copied from the actual record, and what they point to is compared
 * separately. Some tests go on to read samples with a HostParser, which shows that a stream number
 * stands for the right track.
 */
#include <algorithm>
#include <optional>
#include <string_view>

#include "tests/api/fixtures.h"
#include "tests/support/bits.h"
#include "tests/support/clips.h"

namespace test {
namespace {

using namespace std::string_view_literals;

// 32 pictures of 100 bytes: one second.
Track OneSecondOfVideo() {
  // The fill brings the slice to 96 bytes and AvcSample has to add the other 4. The expected bit
  // rates rest on this: 32 * 100 bytes * 8 = 25600 bits in the one second.
  const Bytes slice = Cat(AvcIdrSlice(), Fill(96 - AvcIdrSlice().size(), 0x55));
  return Video(std::vector(32, AvcSample({slice})));
}

TEST(Description, OfVideo) {
  Track track = OneSecondOfVideo();
  // The track header says 128 by 72 while the video itself is 64 by 48, so a mix-up shows:
  // trackWidth and trackHeight take the first size, width and height in the other two records the
  // second.
  track.replace = {Tkhd({.trackId = 7, .duration = 1000, .width = 128, .height = 72})};
  FakeHost host;
  ASSERT_EQ(host.Open(host.AddFile("a.mp4", Movie({track}))), kOk);
  const mp4dmux_stream_format_tt actual = host.Format(0);
  const Bytes config = StartCoded({AvcSps(), AvcPps()});
  const Bytes rawConfig = Slice(AvcC(), 8);

  mp4dmux_stream_format_tt format{};
  format.trackId = 7;
  format.streamType = 10;
  format.details = actual.details;
  format.decoderConfigSize = static_cast<uint16_t>(config.size());
  format.decoderConfig = actual.decoderConfig;
  format.sampleCount = 32;
  format.duration = 1;
  format.rawDecoderConfigSize = static_cast<uint32_t>(rawConfig.size());
  format.rawDecoderConfig = actual.rawDecoderConfig;
  format.trackWidth = 128;
  format.trackHeight = 72;
  // Ends the test on a difference, because the comparisons below read as many bytes behind the
  // pointers as the expected sizes say.
  ASSERT_EQ(Raw(actual), Raw(format));
  EXPECT_EQ(BytesAt(actual.decoderConfig, config.size()), config);
  EXPECT_EQ(BytesAt(actual.rawDecoderConfig, rawConfig.size()), rawConfig);

  mp4dmux_video_details details{};
  details.profile = 66;
  details.level = 10;
  details.bitRate = 25600;
  // In units of which 10,000,000 make a second: 10,000,000 / 32 = 312500. The stream_info_struct
  // below gives the same 1/32 s in ticks of another rate, as kSampleTicks.
  details.frameDuration = 312500;
  details.width = 64;
  details.height = 48;
  details.aspectX = 1;
  details.aspectY = 1;
  details.pictureStructure = 2;
  details.nalLengthSize = 4;
  // The literal 104 pins the size of the record as well: if it grew or shrank, the two byte
  // strings would differ in length.
  EXPECT_EQ(BytesAt(actual.details, 104), Raw(details));

  stream_info_struct info{};
  info.formatCode = 3;
  info.trackId = 7;
  info.frameDuration = kSampleTicks;
  info.sampleCount = 32;
  info.duration = 1;
  info.bitsPerSample = 24;
  info.width = 64;
  info.height = 48;
  info.bitRate = 25600;
  info.decoderConfigSize = format.decoderConfigSize;
  info.decoderConfig = actual.decoderConfig;
  EXPECT_EQ(Raw(host.Info(0)), Raw(info));
}

TEST(Description, OfAudio) {
  Track track = Audio(Samples(96, 25));
  // The edit starts 64000 / 32000 = 2 s into a track of 96 * 1000 / 32000 = 3 s, which leaves a
  // duration of 1 s and a start of -2 s. The sample count still takes in all 96 samples.
  track.editStart = 64000;
  track.replace = {Mdhd({.timescale = 32000, .duration = 96000, .language = "fra"})};
  FakeHost host;
  ASSERT_EQ(host.Open(host.AddFile("a.mp4", Movie({track}))), kOk);
  const mp4dmux_stream_format_tt actual = host.Format(0);

  mp4dmux_stream_format_tt format{};
  format.trackId = 1;
  format.streamType = 141;
  format.details = actual.details;
  format.decoderConfigSize = 7;
  format.decoderConfig = actual.decoderConfig;
  format.sampleCount = 96;
  format.framesPerSample = 1000;
  format.duration = 1;  // the first 2 s are before the edit's start
  format.rawDecoderConfigSize = 2;
  format.rawDecoderConfig = actual.rawDecoderConfig;
  // The cast gives -2 its unsigned form, 2 to the 64th less 2, so a reader of the field has to
  // turn it back into a signed number.
  format.startSeconds = static_cast<uint64_t>(-2);
  ASSERT_EQ(Raw(actual), Raw(format));
  EXPECT_EQ(BytesAt(actual.decoderConfig, 7), Hex("FF F1 54 80 04 1F FC"));
  EXPECT_EQ(BytesAt(actual.rawDecoderConfig, 2), Hex("12 90"));

  mp4dmux_audio_details details{};
  details.channels = 2;
  details.sampleRate = 32000;
  // 32000 frames * 2 channels * 2 bytes: the rate of the decoded sound, not of the AAC samples,
  // which come to 32 * 25 = 800 bytes a second.
  details.byteRate = 128000;
  details.bitsPerSample = 16;
  details.language[0] = 'f';
  details.language[1] = 'r';
  details.language[2] = 'a';
  EXPECT_EQ(BytesAt(actual.details, 104), Raw(details));

  stream_info_struct info{};
  info.formatCode = 33;
  info.trackId = 1;
  info.frameDuration = kSampleTicks;
  info.sampleCount = 96;
  info.duration = 1;
  info.bitsPerSample = 16;
  info.sampleRate = 32000;
  info.channels = 2;
  info.byteRate = 128000;
  info.framesPerSample = 1000;
  info.decoderConfigSize = 7;
  info.decoderConfig = actual.decoderConfig;
  EXPECT_EQ(Raw(host.Info(0)), Raw(info));
}

// An ADTS header (ISO/IEC 14496-3 1.A.2.2) without CRC, for a frame of `frameBytes`.
Bytes AdtsHeader(uint32_t profile, uint32_t frequencyIndex, uint32_t channels, size_t frameBytes) {
  Bits bits;
  bits.U(12, 0xFFF).U(1, 0).U(2, 0).U(1, 1);  // syncword, ID, layer, protection_absent
  // The profile is the audio object type less 1, so LC, type 2, is written as 1. The frequency
  // index stands for a rate in the standard's table, such as 3 for 48,000 Hz.
  bits.U(2, profile).U(4, frequencyIndex).U(1, 0).U(3, channels).U(4, 0);
  // The length counts the header too, so a frame of 25 bytes gives 32. Its 13 bits end at 8191,
  // which limits a frame to 8184 bytes.
  bits.U(13, frameBytes + 7).U(11, 0x7FF).U(2, 0);  // with a variable rate, one block
  return bits.ToBytes();
}

// The frames of an LC clip under configurations that escape their fields or signal SBR or PS
// first, each in an entry as a writer of that configuration fills it in. What ffprobe reads of the
// files: 48,000 Hz and 2 channels for SBR, also for PS, whose core is mono; 48,000 and 46,000 Hz, 2
// channels, for the explicit rates; 48,000 Hz, 2 channels, for ELD; 44,100 Hz, 1 channel, packets
// of 1,024 frames for USAC. ffmpeg writes the same ADTS headers for the first two, of LC at 24 kHz,
// and none for the others, not even for the 48 kHz that ADTS has an index for.
TEST(Description, ReadsAacConfigurationsAsWritten) {
  const Clip clip = LoadClip("h264_aac.mp4");
  const ClipStream& lc = *std::ranges::find_if(clip.streams, &ClipStream::IsAudio);
  std::vector<Bytes> frames;
  for (size_t i = 0; i < 4; ++i) frames.push_back(clip.BytesOf(lc.packets.at(i)));

  // The header describes the core inside the frames and not the sound that comes out: with SBR it
  // has index 6, 24,000 Hz, although the stream is reported as 48,000 Hz.
  struct AdtsFields {
    uint32_t profile, frequencyIndex, channels;
  };
  // The entry values go into the movie, sampleRate and channels are what has to be reported. They
  // differ for PS, where the entry says 2 channels and the mono core gives 1. A case without adts
  // expects no header: ADTS has no index for 46,000 Hz, and its 2-bit profile has no room for ELD
  // or USAC.
  const struct {
    const char* name;
    Bytes config;
    double entryRate;
    uint32_t entryChannels;
    uint32_t sampleRate, channels;
    std::optional<AdtsFields> adts;
  } cases[] = {
      {"SBR first", Bits().U(5, 5).U(4, 6).U(4, 2).U(4, 3).U(5, 2).U(3, 0).ToBytes(), 48000, 2,
       48000, 2, AdtsFields{1, 6, 2}},
      {"PS first", Bits().U(5, 29).U(4, 6).U(4, 1).U(4, 3).U(5, 2).U(3, 0).ToBytes(), 48000, 2,
       48000, 1, AdtsFields{1, 6, 1}},
      {"48 kHz stated", Bits().U(5, 2).U(4, 15).U(24, 48000).U(4, 2).U(3, 0).ToBytes(), 48000, 2,
       48000, 2, AdtsFields{1, 3, 2}},
      {"46 kHz stated", Bits().U(5, 2).U(4, 15).U(24, 46000).U(4, 2).U(3, 0).ToBytes(), 46000, 2,
       46000, 2, std::nullopt},
      {"ELD", Bits().U(5, 31).U(6, 7).U(4, 3).U(4, 2).U(11, 0).ToBytes(), 48000, 2, 48000, 2,
       std::nullopt},
      {"USAC", Hex("F9 48 24 21 1C C0 18 50 00 20 00 97 08 47 30 B0"), 44100, 1, 44100, 1,
       std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Track track{.handler = "soun",
                      .timescale = static_cast<uint32_t>(c.entryRate),
                      .entry = SoundEntry({.channels = c.entryChannels,
                                           .sampleRate = c.entryRate,
                                           .children = Esds({.config = c.config})}),
                      .samples = frames,
                      .duration = 1024};
    FakeHost host;
    ASSERT_EQ(host.Open(host.AddFile("a.mp4", Movie({track}))), kOk);
    const stream_info_struct info = host.Info(0);
    EXPECT_EQ(+info.sampleRate, c.sampleRate);
    EXPECT_EQ(+info.channels, c.channels);
    EXPECT_EQ(+info.byteRate, c.sampleRate * c.channels * 2);  // the entry's 16 bits
    EXPECT_EQ(+info.framesPerSample, 1024u);

    const mp4dmux_stream_format_tt format = host.Format(0);
    const Bytes firstHeader = c.adts ? AdtsHeader(c.adts->profile, c.adts->frequencyIndex,
                                                  c.adts->channels, frames[0].size())
                                     : Bytes();
    EXPECT_EQ(BytesAt(format.decoderConfig, format.decoderConfigSize), firstHeader);
    EXPECT_EQ(format.decoderConfig == nullptr, !c.adts);
    EXPECT_EQ(BytesAt(format.rawDecoderConfig, format.rawDecoderConfigSize), c.config);

    HostParser parser(host, {.adtsHeaders = true});
    ASSERT_EQ(parser.Add(0), kOk);
    ASSERT_EQ(parser.ReadAll(), Outcome::kEnd);
    std::vector<Bytes> expected = frames;
    // Each frame needs a header of its own, since the length in it depends on the frame. Where no
    // header is possible, the frames come out unchanged although headers were asked for.
    for (Bytes& frame : expected) {
      if (c.adts) {
        frame =
            Cat(AdtsHeader(c.adts->profile, c.adts->frequencyIndex, c.adts->channels, frame.size()),
                frame);
      }
    }
    EXPECT_TRUE(Same(parser.BytesOf(0), expected));
  }
}

// ffprobe reads ALS, here at an explicit 48 kHz in stereo, as 'mp4als'.
TEST(Description, LeavesOutAnAudioSpecificConfigThatIsNotOfAac) {
  // Behind the fill bits, "ALS\0", the rate, the frames, the channels less 1 and a few options.
  const Bytes als = Cat(Bits().U(5, 31).U(6, 4).U(4, 15).U(24, 48000).U(4, 2).U(5, 0).ToBytes(),
                        Text("ALS"), Hex("00 0000BB80 00002400 0001 040FFF00 000000000000000000"));
  Track track = Audio(Samples(2, 30));
  // The object type here is the escape 31 and then 4, which makes 32 + 4 = 36. The first 5 bits
  // alone would not tell it from ELD, 32 + 7 = 39.
  track.entry = SoundEntry({.children = Esds({.config = als})});
  FakeHost host;
  // Alone, the track makes the whole file fail. Beside an AAC track it is merely left out, and the
  // AAC track becomes stream 0 but keeps its id of 2.
  const Path alone = host.AddFile("a.mp4", Movie({track}));
  const Path beside = host.AddFile("b.mp4", Movie({track, Audio(Samples(2, 30))}));
  EXPECT_REFUSED(host.Open(alone), kError, "Unknown file type");
  ASSERT_EQ(host.Open(beside), kOk);
  EXPECT_EQ(host.FileInfo().streamCount, 1);
  EXPECT_EQ(+host.Info(0).trackId, 2u);
}

TEST(Description, OfInterlacedVideoAt25Hz) {
  FakeHost host(BackEnd::kPlainFiles);
  ASSERT_EQ(host.Open(ClipPath("h264_interlaced.mp4")), kOk);
  const auto details = *static_cast<const mp4dmux_video_details*>(host.Format(0).details);
  EXPECT_EQ(+details.pictureStructure, 1u);
  EXPECT_EQ(+details.aspectX, 16u);
  EXPECT_EQ(+details.aspectY, 9u);
  // At 27,000,000 ticks a second, 1/25 s is 1,080,000 ticks. That is a whole frame; a single field
  // would last half as long. The tolerance of 1 leaves room for rounding.
  EXPECT_NEAR(+host.Info(0).frameDuration, 1080000, 1);
}

TEST(Description, HasAFormatCodeAndAStreamTypeForEachCodec) {
  // An objectType other than 0 adds an Esds, which tells apart entries of one name: mp4v has
  // format code 1 with 0x20 but 7 with 0x6A. Names that contain NUL need the sv suffix, as a plain
  // literal would end there and leave just "ms". Where pcmBits is 0, the rate and channels for PCM
  // have to be 0 too.
  const struct {
    std::string_view entry;
    uint8_t objectType;
    uint32_t formatCode;
    uint32_t streamType;
    uint8_t pcmBits;
  } codecs[] = {
      {"mp4v", 0x20, 1, 4, 0},       {"s263", 0, 2, 5, 0},       {"avc1", 0, 3, 10, 0},
      {"h264", 0, 4, 10, 0},         {"ai12", 0, 4, 10, 0},      {"mjp2", 0, 6, 25, 0},
      {"mp4v", 0x6A, 7, 2, 0},       {"xdhd", 0, 7, 3, 0},       {"dvh6", 0, 8, 20, 0},
      {"dvh5", 0, 9, 20, 0},         {"dvc ", 0, 10, 20, 0},     {"dvcp", 0, 11, 20, 0},
      {"dv5n", 0, 12, 20, 0},        {"AVdn", 0, 13, 30, 0},     {"dv5p", 0, 14, 20, 0},
      {"dvh3", 0, 15, 20, 0},        {"dvhp", 0, 16, 20, 0},     {"dvhq", 0, 17, 20, 0},
      {"dvpp", 0, 18, 20, 0},        {"mp4a", 0x40, 33, 141, 0}, {"samr", 0, 34, 160, 0},
      {".mp3", 0, 35, 131, 0},       {"twos", 0, 36, 230, 16},   {"sowt", 0, 36, 230, 16},
      {"in24", 0, 37, 231, 24},      {"in32", 0, 37, 231, 32},   {"fl32", 0, 37, 231, 32},
      {"fl64", 0, 37, 231, 64},      {"raw ", 0, 37, 231, 16},   {"lpcm", 0, 37, 231, 16},
      {"ac-3", 0, 38, 150, 0},       {"ec-3", 0, 39, 151, 0},    {"dtsc", 0, 40, 172, 0},
      {"alaw", 0, 41, 241, 1},       {"ulaw", 0, 48, 242, 1},    {"ms\0\x11"sv, 0, 49, 232, 1},
      {"ms\0\x02"sv, 0, 50, 233, 1},
  };
  for (const auto& codec : codecs) {
    SCOPED_TRACE(codec.entry);
    // In this table the video types run from 2 to 30 and the audio types from 131 to 242, so 128
    // parts them.
    const bool video = codec.streamType < 128;
    const Bytes esds =
        codec.objectType != 0 ? Esds({.objectType = codec.objectType, .config = {}}) : Bytes();
    const Track track{.handler = video ? "vide" : "soun",
                      .entry = video ? VisualEntry({.format = codec.entry, .children = esds})
                                     : SoundEntry({.format = codec.entry, .children = esds}),
                      .samples = Samples(1, 32)};
    FakeHost host;
    ASSERT_EQ(host.Open(host.AddFile("a.mov", Movie({track}))), kOk);
    const stream_info_struct info = host.Info(0);
    const mp4dmux_stream_format_tt format = host.Format(0);
    EXPECT_EQ(+info.formatCode, codec.formatCode);
    EXPECT_EQ(+format.streamType, codec.streamType);
    EXPECT_EQ(+info.pcmBits, codec.pcmBits);
    EXPECT_EQ(+info.pcmRate, codec.pcmBits != 0 ? 48000u : 0u);
    EXPECT_EQ(+info.pcmChannels, codec.pcmBits != 0 ? 2 : 0);
    EXPECT_EQ(format.decoderConfig == nullptr, format.decoderConfigSize == 0);
    if (!video) {
      EXPECT_EQ(+static_cast<const mp4dmux_audio_details*>(format.details)->profile,
                codec.entry == ".mp3" ? 3 : 0);
    }
  }
}

TEST(Description, LeavesOutStreamsOfUnknownCodecs) {
  const Track unknownObject{
      .entry = VisualEntry({.format = "mp4v", .children = Esds({.objectType = 0x6C})}),
      .samples = Samples(1, 10)};
  const Track unknownEntry{.entry = VisualEntry({.format = "what"}), .samples = Samples(1, 10)};
  const std::vector<Bytes> samples = Samples(3, 20);

  FakeHost host(BackEnd::kPlainFiles);
  EXPECT_REFUSED(host.Open(host.AddFile("a.mp4", Movie({unknownObject}))), kError,
                 "Unknown file type");
  EXPECT_REFUSED(host.Open(host.AddFile("a.mp4", Movie({unknownEntry}))), kError,
                 "Unknown file type");
  EXPECT_REFUSED(host.Open(host.AddFile("a.mp4", Bytes())), kError, "Unknown file type");

  const MovieFile mixed = Movie({unknownObject, unknownEntry, Audio(samples)});
  ASSERT_EQ(host.Open(host.AddFile("a.mp4", mixed)), kOk);
  EXPECT_EQ(host.FileInfo().streamCount, 1);
  // Stream numbers close up over the tracks that are left out, so the third track is stream 0. The
  // width of 0 shows that nothing of the video entries got into its record.
  EXPECT_EQ(+host.Info(0).trackId, 3u);
  EXPECT_EQ(+host.Info(0).width, 0u);
  HostParser parser(host);
  ASSERT_EQ(parser.Add(0), kOk);
  EXPECT_EQ(parser.ReadAll(), Outcome::kEnd);
  EXPECT_TRUE(Same(parser.BytesOf(0), samples));
}

TEST(Description, IgnoresStreamsBeyondThe64th) {
  std::vector<Track> tracks;
  // A seed of its own gives each track its own bytes, so the read below can tell the 64th track
  // from its neighbours.
  for (uint32_t seed = 0; seed < 66; ++seed) tracks.push_back(Audio(Samples(2, 10, seed)));
  FakeHost host;
  ASSERT_EQ(host.Open(host.AddFile("a.mp4", Movie(tracks))), kOk);
  EXPECT_EQ(host.FileInfo().streamCount, 64);
  HostParser parser(host);
  ASSERT_EQ(parser.Add(63), kOk);
  EXPECT_EQ(parser.ReadAll(), Outcome::kEnd);
  EXPECT_TRUE(Same(parser.BytesOf(63), tracks[63].samples));
}

TEST(Description, SumsTheStreamsThatKeepTheirPlaceInAList) {
  Track video = Video(Samples(16, 10));
  Track audio = Audio(Samples(8, 10));
  video.id = 1;
  audio.id = 2;
  // The third part has the ids of the second but the opposite order, so its streams do not count
  // towards the totals: stream 0 has 32 + 16 = 48 samples, stream 1 has 8 + 8 = 16.
  const std::vector<Bytes> parts = {Movie({OneSecondOfVideo(), audio}).bytes,
                                    Movie({video, audio}).bytes, Movie({audio, video}).bytes};
  FakeHost host(BackEnd::kPlainFiles);
  ASSERT_EQ(host.Open(host.AddList(parts)), kOk);

  file_info_struct file{};
  file.streamCount = 2;
  // The file's duration and size do take in the third part. With each part as long as its longest
  // track, that is 1 + 0.5 + 0.5 = 2 s.
  file.duration = 2;
  file.containerKind = 7;
  file.totalSize = Join(parts).size();
  EXPECT_EQ(Raw(host.FileInfo()), Raw(file));
  for (const auto& [stream, count] : {std::pair(0, 48u), std::pair(1, 16u)}) {
    EXPECT_EQ(+host.Info(stream).sampleCount, count);
    EXPECT_EQ(+host.Format(stream).sampleCount, count);
    EXPECT_EQ(+host.Info(stream).duration, count / 32.0);
    EXPECT_EQ(+host.Format(stream).duration, count / 32.0);
  }
  EXPECT_EQ(+host.Info(0).bitRate, 25600u);  // all else is the first part's
}

TEST(Description, NeedsARecordAndAStreamThatExists) {
  FakeHost host;
  const Path path = host.AddFile("a.mp4", Movie({Video(Samples(1, 9)), Audio(Samples(1, 9))}));
  // No file is open yet, so these messages also show that the record pointer is checked before the
  // lack of a file.
  ASSERT_TRUE(host.New());
  EXPECT_REFUSED(mp4DemuxGetFileInfo(host.instance, nullptr), kError,
                 "Invalid file_info_struct paramater");
  EXPECT_REFUSED(mp4DemuxGetStreamFormat(host.instance, nullptr, 0), kError,
                 "Invalid mp4dmux_stream_format_tt paramater");
  EXPECT_REFUSED(mp4DemuxGetStreamInfo(host.instance, nullptr, 0), kError,
                 "Invalid stream_info_struct paramater");
  EXPECT_REFUSED(mp4DemuxGetUVMetaData(host.instance, nullptr, 0, nullptr), -1);

  ASSERT_EQ(host.Open(path), kOk);
  for (const int32_t n : {-1, 2}) {
    const std::string message = "Invalid stream number " + std::to_string(n) + ", range is 0 .. 2";
    mp4dmux_stream_format_tt format{};
    stream_info_struct info{};
    EXPECT_REFUSED(mp4DemuxGetStreamFormat(host.instance, &format, n), kError, message);
    EXPECT_REFUSED(mp4DemuxGetStreamInfo(host.instance, &info, n), kError, message);
  }
}

TEST(Description, GivesTheUltraVioletTextOfTheFirstPart) {
  const Bytes meta =
      FullBox("meta", 0, 0, Hdlr("cfmd"), FullBox("xml ", 0, 0, Text("<a/>"), U8(0)));
  const Bytes with = Movie({Video(Samples(1, 9))}, {.extraMoov = meta}).bytes;
  const Bytes without = Movie({Video(Samples(1, 9))}).bytes;
  FakeHost host(BackEnd::kPlainFiles);
  ASSERT_EQ(host.Open(host.AddList({with, without})), kOk);

  Bytes buffer = Text("......");
  const auto get = [&](uint8_t* into, uint32_t size) {
    // Neither length expected below is 99, so a call that leaves the length unset is noticed.
    uint32_t length = 99;
    const int32_t result = mp4DemuxGetUVMetaData(host.instance, into, size, &length);
    return std::pair(result, length);
  };
  // No buffer and a size of 0 ask for the length alone, which succeeds. A buffer that is too small
  // makes the call fail, yet it still gives the length and copies nothing, not even the part that
  // would fit.
  EXPECT_EQ(get(nullptr, 0), std::pair(0, 4u));
  EXPECT_REFUSED(get(buffer.data(), 3), std::pair(-1, 4u));
  EXPECT_EQ(buffer, Text("......"));
  EXPECT_EQ(get(buffer.data(), 4), std::pair(0, 4u));
  // The last two dots survive: the NUL from the box is neither counted nor copied, so a caller has
  // to go by the length.
  EXPECT_EQ(get(buffer.data(), 6), std::pair(0, 4u));
  EXPECT_EQ(buffer, Text("<a/>.."));

  // An instance with an open file refuses another, so the first list has to be closed before the
  // next is opened.
  mp4DemuxClose(host.instance);
  ASSERT_EQ(host.Open(host.AddList({without, with})), kOk);
  EXPECT_REFUSED(get(buffer.data(), 6), std::pair(-1, 0u));
}

TEST(Description, StopsAtTheMediaDataIfAsked) {
  // The movie's own tables list 2 samples and the fragment behind it 3, which makes 5 if the file
  // is read on and 2 if reading stops at the media data.
  const MovieFile file =
      Movie({Video(Samples(2, 9))}, {.extraMoov = Box("mvex", Trex({.duration = 32})),
                                     .after = Fragment({{.samples = Samples(3, 9)}})});
  for (const bool stop : {false, true}) {
    FakeHost host;
    host.settings.stopAtMediaData = stop;
    ASSERT_EQ(host.Open(host.AddFile("a.mp4", file)), kOk);
    EXPECT_EQ(+host.Info(0).sampleCount, stop ? 2u : 5u);
  }
}

TEST(Description, HoldsZerosForBytesThatCouldNotBeRead) {
  const Track track{
      .handler = "soun", .entry = SoundEntry({.format = "ac-3"}), .samples = Samples(1, 100)};
  // The movie box has to come first, or the cut below would remove it and leave nothing to
  // describe.
  const MovieFile file = Movie({track}, {.moovFirst = true});
  FakeHost host;
  const Path path = host.AddFile("a.mp4", Slice(file.bytes, 0, file.mediaDataStart + 5));
  // States the full size for the shortened file, so the loss shows only when the sample's bytes
  // are read.
  host.settings.fileSize = file.Size();
  ASSERT_EQ(host.Open(path), kOk);
  const stream_info_struct info = host.Info(0);
  // For this codec the record holds the first 20 bytes of the first sample, here 5 that exist and
  // 15 zeros in place of the rest.
  EXPECT_EQ(BytesAt(info.decoderConfig, info.decoderConfigSize),
            Cat(Slice(track.samples[0], 0, 5), Zeros(15)));
}

}  // namespace
}  // namespace test
