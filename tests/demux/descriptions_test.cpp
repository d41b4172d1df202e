/*
 * Checks how the demuxer describes each stream: its codec, rates, channels, frame length and
 * decoder configuration. Video and Audio build a track around one sample entry, and Describe opens
 * a movie of that track alone and returns its first stream. Configurations are pointers into the
 * demuxer, so tests that compare them keep their Engine alive and go through ConfigOf. The later
 * tests turn to what is learned from the first samples, and to openings that must succeed when
 * those samples are out of reach or the host refuses the memory for them.
 */
#include "tests/demux/engine.h"
#include "tests/support/bits.h"
#include "tests/support/eac3_frames.h"

namespace test {
namespace {

using testing::Contains;
using testing::Each;
using testing::Lt;

// Sets no handler and relies on the default of Track, whereas Audio has to name its own.
Track Video(const VisualEntryFields& entry, std::vector<Bytes> samples = Samples(1, 10)) {
  return {.entry = VisualEntry(entry), .samples = std::move(samples)};
}

Track Audio(const SoundEntryFields& entry, std::vector<Bytes> samples = Samples(1, 30)) {
  return {.handler = "soun", .entry = SoundEntry(entry), .samples = std::move(samples)};
}

// The configuration is empty, so the object type alone can decide the codec. Stream type 4 is the
// visual stream of MPEG-4 Systems.
Bytes VideoEsds(uint8_t objectType) {
  return Esds({.objectType = objectType, .streamType = 4, .config = {}});
}

// Without its configurations, which end with the demuxer.
MP4StreamDescription Describe(const Track& track) {
  const Engine engine(Movie({track}));
  EXPECT_EQ(engine.status, MP4_STATUS_OK);
  return engine.Streams().at(0);
}

// Copies through the stream's pointer, so the engine that gave the description must still exist.
Bytes ConfigOf(const MP4StreamDescription& stream) {
  return {stream.decoderConfig, stream.decoderConfig + stream.decoderConfigSize};
}

TEST(Descriptions, NameTheCodecOfEveryVideoEntry) {
  const struct {
    std::string_view formats;  // four letters each
    FourCC codec;              // 0 for the entry's own
    uint8_t profile = 0;
  } rows[] = {
      {"ai12ai13ai15ai16ai1pai1qai52ai53ai55ai56ai5pai5q", "ai5p"_4cc},
      {"s263h263", "h263"_4cc},
      {"mj2cmjp2", "jp2c"_4cc},
      {"AVdnh264", 0},
      {"dvh6dvh5dvh3dvhpdvhqdvpp", 0, 100},
      {"dvc dvcp", 0, 25},
      {"dv5ndv5p", 0, 50},
      {"hdv1hdv2hdv3hdv4hdv5hdv6hdv7hdv8hdv9hdva", "mpg2"_4cc},
      {"xdv1xdv2xdv3xdv4xdv5xdv6xdv7xdv8xdv9xdvaxdvbxdvcxdvdxdvexdvf", "mpg2"_4cc},
      {"xd54xd59xd5axd5bxd5cxd5dxd5exd5fxdhd", "mpg2"_4cc},
  };
  for (const auto& [formats, codec, profile] : rows) {
    // Takes the formats apart four letters at a time, so "s263h263" gives "s263" and then "h263".
    // Trailing spaces count, as in "dvc ".
    for (size_t at = 0; at < formats.size(); at += 4) {
      SCOPED_TRACE(formats.substr(at, 4));
      const MP4StreamDescription stream = Describe(Video({.format = formats.substr(at, 4)}));
      // Compares bytes, because the format is text and the codec a number. A row with codec 0
      // expects the four letters of the entry unchanged.
      EXPECT_EQ(U32(stream.codec), codec != 0 ? U32(codec) : Text(formats.substr(at, 4)));
      EXPECT_EQ(stream.profile, profile);
    }
  }
}

TEST(Descriptions, TakeAnH264EntryForAvcOnceItsConfigurationIsConverted) {
  const MovieFile file = Movie({Video({.format = "h264", .children = AvcC({.lengthSize = 2})})});
  // The same file is opened twice. Only with start codes does the codec become "avc " and the
  // configuration take that form, while profile, level and length size are read either way.
  for (const int8_t startCodes : {int8_t{0}, int8_t{1}}) {
    const Engine engine(file, {.options = {.avcStartCodes = startCodes}});
    const MP4StreamDescription stream = engine.Streams().at(0);
    EXPECT_EQ(stream.codec, startCodes ? "avc "_4cc : "h264"_4cc);
    EXPECT_EQ(ConfigOf(stream) == WithStartCodes({AvcSps(), AvcPps()}), startCodes != 0);
    EXPECT_EQ(std::tuple(stream.profile, stream.level, stream.nalLengthSize),
              std::tuple(66, 10, 2));
  }
}

TEST(Descriptions, NameTheCodecByTheObjectTypeOfAnMpeg4Entry) {
  using Row = std::pair<uint8_t, FourCC>;
  // 0x5F and 0x66 sit just outside the MPEG-2 range of 0x60 to 0x65. An unknown video type still
  // gets a stream, with codec 0, or at(0) in Describe would throw.
  for (const auto& [type, codec] : {Row(0x20, "mp4 "_4cc), Row(0x21, "avc "_4cc), Row(0x5F, 0),
                                    Row(0x60, "mpg2"_4cc), Row(0x65, "mpg2"_4cc), Row(0x66, 0),
                                    Row(0x6A, "mpg1"_4cc), Row(0x6C, 0), Row(0x6E, "jp2c"_4cc)}) {
    EXPECT_EQ(Describe(Video({.format = "mp4v", .children = VideoEsds(type)})).codec, codec)
        << +type;
  }
  // Other audio, such as Vorbis (0xDD, as ffmpeg writes it), gets no stream.
  for (const auto& [type, codec] :
       {Row(0, "aac "_4cc), Row(0x40, "aac "_4cc), Row(0x66, "aac "_4cc), Row(0x67, "aac "_4cc),
        Row(0x68, "aac "_4cc), Row(0x69, "mp3 "_4cc), Row(0x6B, "mp3 "_4cc), Row(0xA5, "ac-3"_4cc),
        Row(0xA6, "ec-3"_4cc), Row(0xA9, "dtsc"_4cc), Row(0xAC, "dtsc"_4cc), Row(0x41, 0),
        Row(0x65, 0), Row(0x6A, 0), Row(0xA8, 0), Row(0xAD, 0), Row(0xDD, 0)}) {
    const Engine engine(Movie({Audio({.children = Esds({.objectType = type})})}));
    const std::vector<MP4StreamDescription> streams = engine.Streams();
    // An absent stream counts as codec 0, which lets one table hold both outcomes. The plus sign
    // prints the type as a number and not as a character.
    EXPECT_EQ(streams.empty() ? 0 : streams[0].codec, codec) << +type;
  }
  EXPECT_EQ(Describe(Audio({})).codec, "aac "_4cc);
  for (const char* format : {"dtse", "dtsh", "dtsl"}) {
    EXPECT_EQ(Describe(Audio({.format = format})).codec, "dtsc"_4cc) << format;
  }
}

// An AudioSpecificConfig names its type behind an escape from 32 on, and AAC's core after SBR or
// PS. A type outside AAC's family gets no stream: ffprobe takes ALS (36) for a codec of its own.
TEST(Descriptions, TakeAnAudioSpecificConfigForAacOnlyOfAnAacObjectType) {
  // Writes the type in 5 bits, or as 31 and then 6 bits of the type less 32, so 36 becomes 31 and
  // 4. Rate index 3 (48,000 Hz) and two channels follow. For types 5 and 29 the cases append a
  // second rate index and the core's type.
  const auto config = [](uint32_t type) {
    Bits bits;
    if (type < 31) bits.U(5, type);
    if (type >= 31) bits.U(5, 31).U(6, type - 32);
    return bits.U(4, 3).U(4, 2);
  };
  const struct {
    Bits config;
    bool isAac;
  } cases[] = {
      {config(1), true},
      {config(2), true},
      {config(4), true},
      {config(6), true},
      {config(17), true},
      {config(23), true},
      {config(39), true},
      {config(42), true},
      {config(5).U(4, 3).U(5, 2), true},  // SBR, then LC
      {config(29).U(4, 3).U(5, 2), true},
      {config(0), false},   // the null object
      {config(7), false},   // TwinVQ
      {config(34), false},  // MPEG-1 Layer III
      {config(36), false},
      {config(5).U(4, 3).U(5, 31).U(6, 4), false},  // SBR on ALS
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(&c - cases);
    // The plain second track gets a stream in every case, so when the first is refused, stream 0
    // belongs to track 2.
    const Engine engine(
        Movie({Audio({.children = Esds({.config = c.config.ToBytes()})}), Audio({})}));
    const std::vector<MP4StreamDescription> streams = engine.Streams();
    ASSERT_EQ(streams.size(), c.isAac ? 2u : 1u);
    EXPECT_EQ(streams[0].trackId, c.isAac ? 1u : 2u);
    EXPECT_EQ(streams[0].codec, "aac "_4cc);
  }
}

TEST(Descriptions, LeaveOutTracksOfUnknownOrMisplacedFormats) {
  // The formats of the last two tracks are known, but each stands under the other's handler. Only
  // track 3 remains, and it becomes stream 0, since streams are numbered without gaps.
  const Engine engine(Movie({Video({.format = "xd55"}), Audio({.format = "Opus"}), Audio({}),
                             Video({.format = "mp4a"}), Audio({.format = "AVdn"})}));
  ASSERT_EQ(engine.Streams().size(), 1u);
  EXPECT_EQ(engine.Streams()[0].trackId, 3u);
  MP4StreamDescription beyond;
  EXPECT_EQ(engine->GetStreamInfo(1, &beyond), MP4_STATUS_INVALID_ARGUMENT);
}

TEST(Descriptions, DeriveVideoRatesFromTheIndex) {
  // The samples add up to 1,001 bytes, or 8,008 bits. Four samples of 750 last 3 seconds at 1,000
  // ticks a second, and 8,008 / 3 is cut to 2,669.
  Track track = Video({.format = "AVdn", .depth = 32}, Samples({100, 200, 300, 401}));
  track.duration = 750;
  track.editStart = 2900;
  track.replace = {Tkhd({.duration = 3000, .width = 85, .height = 47})};
  const MP4StreamDescription stream = Describe(track);
  EXPECT_EQ(stream.bitRate, 2669u);
  EXPECT_EQ(stream.meanSampleDuration, 7'500'000);
  // The edit starts at 2.9 seconds, which is negated and cut towards zero; rounding down would
  // give -3.
  EXPECT_EQ(stream.startSeconds, -2);
  EXPECT_EQ(stream.sampleBits, 32);
  EXPECT_EQ(std::pair(stream.trackWidth, stream.trackHeight), std::pair(85u, 47u));

  // Without a duration there is nothing to divide by, and the rate has to come out as 0.
  track.duration = 0;
  EXPECT_EQ(Describe(track).bitRate, 0u);
}

TEST(Descriptions, FallBackOnThePictureSizeOfTheEntry) {
  const auto sizeOf = [](const VisualEntryFields& entry) {
    const MP4StreamDescription stream = Describe(Video(entry));
    return std::pair(stream.width, stream.height);
  };
  // A width of 0 is raised to 1, while the height is kept as it is.
  EXPECT_EQ(sizeOf({.format = "AVdn", .width = 0, .height = 480}), std::pair(1u, 480u));
  EXPECT_EQ(sizeOf({.format = "mp4v", .children = VideoEsds(0x6E)}), std::pair(64u, 48u));
}

// The movie box times samples in the media's timescale, which need not be the sample rate.
TEST(Descriptions, CountAudioFramesAtTheSampleRate) {
  const struct {
    double sampleRate;
    Bytes config;  // AAC-LC, stereo, at that rate
    uint32_t timescale;
    std::vector<uint32_t> durations;
  } cases[] = {
      {32000, Hex("12 90"), 32000, {2048, 1024, 1024, 500}},
      {48000, Hex("11 90"), 90000, {1920, 1920, 1920, 1920}},
      // 1,024 frames last 1,114.56 of these, so samples take turns at 1,115 and 1,114
      {44100, Hex("12 10"), 48000, {1115, 1114, 1115, 1114, 1115, 1114, 1115, 1114, 1115}},
  };
  for (const auto& [sampleRate, config, timescale, durations] : cases) {
    SCOPED_TRACE(testing::Message() << sampleRate << " in " << timescale);
    Track track = Audio({.sampleRate = sampleRate, .children = Esds({.config = config})},
                        Samples(durations.size(), 9));
    track.timescale = timescale;
    track.durations = durations;
    // Takes the place of the track's own media header, so it has to repeat the timescale.
    track.replace = {Mdhd({.timescale = timescale, .language = "deu"})};
    const MP4StreamDescription stream = Describe(track);
    EXPECT_EQ(stream.framesPerSample, 1024u);
    EXPECT_DOUBLE_EQ(stream.meanSampleDuration, 1024 * 1e7 / sampleRate);
    // Two channels of two bytes each make 4 bytes a frame.
    EXPECT_EQ(stream.byteRate, sampleRate * 4);
    // Each letter is packed into 5 bits as its place in the alphabet: d is 4, e is 5 and u is 21.
    EXPECT_EQ(stream.language, 4 << 10 | 5 << 5 | 21);
  }
}

// 48,000 frames a second of two codes each: of 8 bits in G.711, of 4 in ADPCM.
TEST(Descriptions, RateALawMuLawAndAdpcmAtTheBitsOfTheirCodes) {
  using Row = std::pair<std::string_view, uint32_t>;
  // The two ADPCM formats contain a zero byte, so their length is given; a plain string would end
  // after "ms".
  for (const auto& [format, byteRate] :
       {Row("alaw", 96'000), Row("ulaw", 96'000), Row({"ms\0\x02", 4}, 48'000),
        Row({"ms\0\x11", 4}, 48'000)}) {
    SCOPED_TRACE(testing::PrintToString(format));
    Track track = Audio({.format = format}, Samples(4, 2));
    track.timescale = 48000;
    // Each sample of 2 bytes lasts one tick of 48,000. The index alone would give 96,000 bytes a
    // second in all four rows, so the 48,000 of ADPCM has to come from the width of its codes.
    track.duration = 1;
    const MP4StreamDescription stream = Describe(track);
    EXPECT_EQ(stream.byteRate, byteRate);
    EXPECT_EQ(stream.sampleBits, 1u);
  }
}

TEST(Descriptions, CountTheChannelsOfAc3InTheMovieBoxAndInFragments) {
  // The first frames of 5.1 streams from ffmpeg, and 7.1 in two substreams. Their sample entries
  // say 2 channels.
  const struct {
    std::string_view format;
    Bytes frames;
    uint8_t channels;
  } streams[] = {
      {"ac-3", Hex("0b7740b01e40ebf8403eff99c20fe1fc3f87f0f5"), 6},
      {"ec-3", Hex("0b77037f3f87c00020fc00000208000004001fcc"), 6},
      {"ec-3", Cat(Eac3({}), Eac3({.strmtyp = 1, .acmod = 2, .chanmap = kPlaceLrsRrs})), 8},
  };
  for (const auto& [format, frames, channels] : streams) {
    SCOPED_TRACE(testing::Message() << format << " " << int{channels});
    // The second sample does not begin with a frame's sync word, 0b 77, so the count has to come
    // from the first. In the last row both substreams lie in that sample and must be taken
    // together to reach 8.
    const std::vector<Bytes> samples = {Cat(frames, Fill(40, 1)), Fill(60, 2)};
    EXPECT_EQ(Describe(Audio({.format = format}, samples)).channels, channels);

    // The movie box lists no samples, so the opening has to go on to the fragment to find a frame.
    const Track empty{.handler = "soun", .entry = SoundEntry({.format = format})};
    const Engine fragmented(Movie({empty}, {.extraMoov = Box("mvex", Trex({.duration = 1536})),
                                            .after = Fragment({{.samples = samples}})}));
    EXPECT_EQ(fragmented.Streams().at(0).channels, channels);
  }
}

// Writers often give the first sample of audio a duration of its own; a frame is what most last.
TEST(Descriptions, CountTheFramesOfAudioInFragmentsByWhatMostOfTheFirstRunLast) {
  const struct {
    uint32_t trackDuration;
    TrackFragment fragment;
    uint32_t timescale;
    uint32_t frames;
  } cases[] = {
      {1024, {.header = {.duration = 960}}, 48000, 960},
      {1024, {}, 48000, 1024},
      {0, {.run = {.durations = {3840, 1024, 1024}}}, 48000, 1024},
      {0, {.run = {.durations = {0, 1024, 0}}}, 48000, 1024},
      {0, {.run = {.durations = {213333, 213334, 213333}}}, 10'000'000, 1024},
  };
  // Binds a copy of the row, so adding samples to the fragment leaves the table unchanged.
  for (auto [trackDuration, fragment, timescale, frames] : cases) {
    SCOPED_TRACE(testing::Message() << frames << " at " << timescale);
    fragment.samples = Samples(3, 10);
    const MovieLayout layout{.extraMoov = Box("mvex", Trex({.duration = trackDuration})),
                             .after = Fragment({fragment})};
    const Engine engine(Movie({{.handler = "soun", .timescale = timescale}}, layout));
    const MP4StreamDescription stream = engine.Streams().at(0);
    EXPECT_EQ(stream.framesPerSample, frames);
    EXPECT_DOUBLE_EQ(stream.meanSampleDuration, frames * 1e7 / 48000);
  }
}

TEST(Descriptions, GiveAmrItsFixedLayoutWhateverTheEntrySays) {
  for (const auto& [format, rate, magic] :
       {std::tuple("samr", 8000u, "#!AMR\n"), std::tuple("sawb", 16000u, "#!AMR-WB\n")}) {
    // The entry claims 48,000 Hz, which must not show in the description.
    Track track = Audio({.format = format, .sampleRate = 48000}, Samples(3, 32));
    track.timescale = 48000;
    track.duration = 960;
    const Engine engine(Movie({track}));
    const MP4StreamDescription stream = engine.Streams().at(0);
    EXPECT_EQ(stream.codec, "amr "_4cc);
    EXPECT_EQ(stream.channels, 1);
    EXPECT_EQ(stream.sampleRate, rate);
    EXPECT_EQ(stream.byteRate, 2 * rate);
    // An AMR frame lasts 20 ms, a fiftieth of a second: 160 samples at 8,000 Hz and 320 at 16,000
    // Hz.
    EXPECT_EQ(stream.framesPerSample, rate / 50);
    EXPECT_EQ(ConfigOf(stream), Text(magic));
    // The magic line belongs to the configuration only. Even when headers are asked for, the data
    // are the samples alone.
    EXPECT_EQ(Demultiplex(engine.file, kWithHeaders)[1].Data(), track.samples);
  }
}

TEST(FirstSample, IsReadEvenAtTheStartOfTheFile) {
  Track track = Audio({.format = ".mp3"});
  // Places the sample at offset 0, which must count as a real position and not as a missing one.
  // The configuration is then the first 4 bytes of the file.
  track.replace = {Stco({0})};
  const Engine engine(Movie({track}));
  ASSERT_EQ(engine.status, MP4_STATUS_OK);
  EXPECT_EQ(ConfigOf(engine.Streams().at(0)), engine.file.Read(0, 4));
}

// Such a sample lies beyond the end of the file, and only goes unprobed.
TEST(FirstSample, IsDoneWithoutWhenItOrTheSecondLiesBeyondTheFile) {
  constexpr uint32_t kHuge = 10'000'000;
  const auto claiming = [](Track track, const Bytes& table) {
    track.replace = {table};
    return Movie({track});
  };
  const Track video = Video({.children = AvcC()}, Samples(2, 10));
  const Track audio = Audio({}, Samples(2, 10));
  // The true offset of the first sample, so that in the rows using it only the second sample is
  // out of reach.
  const uint64_t start = Movie({video}).mediaDataStart;
  for (const MovieFile& file : {
           claiming(video, Stco({kHuge, kHuge + 10})),
           claiming(audio, Stco({kHuge, kHuge + 10})),
           claiming(video, Stsz({kHuge, 10})),
           claiming(audio, Stsz({kHuge, 10})),
           claiming(video, Stco({start, kHuge})),
           claiming(video, Stsz({10, kHuge})),
       }) {
    const Engine engine(file);
    EXPECT_EQ(engine.status, MP4_STATUS_OK);
    // No buffer may be requested at the size that a table merely claims.
    EXPECT_THAT(engine.hostRequests, Each(Lt(kHuge)));
  }
}

TEST(FirstSample, IsNotSearchedAnewForEachOfManyTracksThatShareIt) {
  constexpr uint32_t kSize = 50'000;
  const Track owner = Video({.format = "h264"}, Samples(1, kSize));
  Track sharer = Video({.format = "h264"}, Samples(1, 1));
  // Claims the owner's 50,000 bytes while storing only one of its own. The offset holds because
  // the owner comes first in the media data and the movie box follows behind it, so more tracks do
  // not move it.
  sharer.replace = {Stsz({kSize}), Stco({Movie({owner}).mediaDataStart})};
  std::vector<Track> tracks(100, sharer);
  tracks[0] = owner;

  const Engine engine(Movie(tracks));
  EXPECT_EQ(engine.Streams().size(), 100u);
  // One request for each track would make at least 100 of this size.
  EXPECT_LT(std::ranges::count(engine.hostRequests, kSize), 25);
}

TEST(FirstSample, IsDoneWithoutWhenTheHostRefusesItsBuffer) {
  constexpr size_t kSize = 404;
  // 202 samples of 4 bytes, 101 to a chunk, make chunks of 404 bytes. That is the sample size of
  // the other two tracks, so a single refused size hits all three.
  Track pcm = Audio({.format = "sowt"}, Samples(kSize / 2, 4));
  pcm.samplesPerChunk = kSize / 4;
  const MovieFile file = Movie({Video({.children = AvcC()}, Samples(2, kSize)),
                                Audio({.format = ".mp3"}, Samples(1, kSize)), pcm});
  Engine engine(file, {.refuses = [](size_t, size_t size) { return size == kSize; }});
  ASSERT_EQ(engine.status, MP4_STATUS_OK);
  // Shows that such a buffer was requested at all; otherwise the test would pass without a
  // refusal.
  ASSERT_THAT(engine.hostRequests, Contains(kSize));
  const std::vector<MP4StreamDescription> streams = engine.Streams();
  // This configuration comes from the entry and survives, while the next one needs the bytes of
  // the sample and stays empty.
  EXPECT_EQ(ConfigOf(streams.at(0)), WithStartCodes({AvcSps(), AvcPps()}));
  EXPECT_EQ(ConfigOf(streams.at(1)), Bytes());

  // Linear PCM is described by its entry alone, and would be misread without its format word.
  EXPECT_EQ(ConfigOf(streams.at(2)), U32(12));
  EXPECT_EQ(streams.at(2).pcmMode, 1);
}

}  // namespace
}  // namespace test
