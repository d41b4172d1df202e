/*
 * Checks uncompressed audio as it is delivered with and without conversion, in every delivery
 * mode. Each test builds or loads a movie with one track for each sound format and reads the
 * streams one after another through Read, which makes a new parser each time. Without conversion
 * the stored bytes must arrive unchanged, with a header in the sample's info record that describes
 * them. With conversion the bytes themselves change and that header stays empty.
 */
#include "tests/api/fixtures.h"
#include "tests/support/clips.h"

namespace test {
namespace {

class PcmDelivery : public ModeTest {
 protected:
  // The convert choice stays in the shared options after the call. An Add that is refused gives an
  // empty list, so the caller's comparison fails without touching a stream that is not there.
  std::vector<Sample> Read(int32_t stream, bool convert) {
    options.convertPcm = convert;
    HostParser parser(host, options);
    if (parser.Add(stream) != kOk) return {};
    EXPECT_EQ(parser.ReadAll(), Outcome::kEnd);
    return parser[stream].samples;
  }
};

SoundEntryFields Lpcm(uint32_t bits, uint32_t flags) {
  // Of the flag words used below, 14 and 11 contain bit 2 and their values are delivered in
  // reverse byte order; 12 lacks it and its values stay as stored.
  return {.format = "lpcm", .version = 2, .channels = 1, .sampleSize = bits, .formatFlags = flags};
}

TEST_P(PcmDelivery, DescribesUnconvertedChunksInAHeader) {
  const struct {
    SoundEntryFields entry;
    size_t frameSize;
    uint32_t flag;
    Bytes header;
  } cases[] = {
      {{.format = "twos"}, 4, 0x200000, Hex("10 02 00  0000000E")},
      {{.format = "sowt", .channels = 1, .sampleSize = 8}, 1, 0x200000, Hex("08 01 00  0000000C")},
      {{.format = "twos", .version = 2, .sampleRate = 96000, .formatFlags = 14},
       4,
       0x200000,
       Hex("10 02 01  0000000E")},
      {{.format = "in24", .sampleRate = 44100}, 6, 0x400000, Hex("18 02 0000AC44  0000000E")},
      {{.format = "fl32", .channels = 6}, 24, 0x400000, Hex("20 06 0000BB80  0000000B")},
      {{.format = "alaw"}, 2, 0, {}},
  };
  const std::vector<Bytes> chunks = Samples({48, 48000});  // one piece, and several
  std::vector<Track> tracks;
  for (const auto& stream : cases) tracks.push_back(Pcm(stream.entry, chunks, stream.frameSize));
  ASSERT_EQ(host.Open(host.AddFile("a.mov", Movie(tracks))), kOk);

  for (int32_t stream = 0; const auto& [entry, frameSize, flag, header] : cases) {
    SCOPED_TRACE(stream);
    const std::vector<Sample> samples = Read(stream++, false);
    EXPECT_TRUE(Same(BytesOf(samples), chunks));
    for (const Sample& sample : samples) {
      EXPECT_EQ(sample.flags, 5 | flag);
      // The header lies in 32 bytes that start at byte 40 of the record, and what it does not fill
      // must be zero.
      EXPECT_EQ(Slice(Raw(sample.info), 40, 32), Cat(header, Zeros(32 - header.size())));
      EXPECT_EQ(sample.info.pcmHeaderSize, header.size());
      // This counts the bytes of the whole chunk, also when it came in several pieces, and is 0
      // where there is no header.
      EXPECT_EQ(+sample.info.pcmSampleSize, header.empty() ? 0 : sample.bytes.size());
    }
  }
}

TEST_P(PcmDelivery, ConvertsByDepthAndFormatWord) {
  const struct {
    SoundEntryFields entry;
    const char* stored;
    const char* delivered;
  } cases[] = {
      {{.format = "twos", .channels = 1, .sampleSize = 8}, "00 7F 80 FF", "80 FF 00 7F"},
      {{.format = "raw ", .channels = 1, .sampleSize = 8}, "00 7F 80 FF", "00 7F 80 FF"},
      {{.format = "twos"}, "0102 0304", "0201 0403"},
      {{.format = "sowt"}, "0102 0304", "0102 0304"},
      {{.format = "twos", .sampleSize = 12}, "0102 0304", "0102 0304"},
      {Lpcm(20, 14), "010203 040506", "030201 060504"},
      {Lpcm(24, 14), "010203 040506", "030201 060504"},
      {Lpcm(24, 12), "010203 040506", "010203 040506"},
      {Lpcm(32, 11), "01020304 05060708", "04030201 08070605"},
      {Lpcm(64, 11), "0102030405060708", "0807060504030201"},
      {{.format = "ulaw", .channels = 1, .sampleSize = 8}, "00 7F 80 FF", "00 7F 80 FF"},
  };
  std::vector<Track> tracks;
  for (const auto& [entry, stored, delivered] : cases) {
    // Bits are rounded up to whole bytes before the channels are counted: 20 bits take (20 + 7) /
    // 8 = 3 bytes.
    tracks.push_back(Pcm(entry, {Hex(stored)}, (entry.sampleSize + 7) / 8 * entry.channels));
  }
  ASSERT_EQ(host.Open(host.AddFile("a.mov", Movie(tracks))), kOk);
  for (int32_t stream = 0; const auto& [entry, stored, delivered] : cases) {
    EXPECT_EQ(Join(BytesOf(Read(stream, true))), Hex(delivered)) << stream;
    ++stream;
  }
}

// An offer is no multiple of three bytes, so values straddle the pieces.
TEST_P(PcmDelivery, ConvertsAChunkAsAWholeAndGivesItNoHeader) {
  const std::vector<Bytes> chunks = Samples(2, 60000);
  const MovieFile file = Movie({Pcm({.format = "in24", .sampleRate = 40000}, chunks, 6)});
  ASSERT_EQ(host.Open(host.AddFile("a.mov", file)), kOk);
  std::vector<Bytes> expected = chunks;
  for (Bytes& chunk : expected) {
    // Reversing three bytes only swaps the outer two. A converter that started afresh at each
    // piece would swap the wrong ones.
    for (size_t i = 0; i < chunk.size(); i += 3) std::swap(chunk[i], chunk[i + 2]);
  }
  const std::vector<Sample> samples = Read(0, true);
  ASSERT_TRUE(Same(BytesOf(samples), expected));

  const Sample& sample = samples[1];
  EXPECT_EQ(sample.flags, 5u);
  EXPECT_EQ(sample.position, file.offsets[0][1]);
  // The first chunk holds 60000 / 6 = 10000 frames, a quarter of a second at 40000 Hz, which is
  // 6,750,000 ticks at 27,000,000 a second.
  EXPECT_EQ(sample.time, 6'750'000);
  EXPECT_EQ(sample.startTime, 6'750'000);
  EXPECT_EQ(sample.endTime, 13'500'000);
  // From byte 40 to its end the record is zero, header sizes included.
  EXPECT_EQ(Slice(Raw(sample.info), 40), Zeros(42));
}

// The clip holds one signal: unsigned and signed, and then in pairs of big- and little-endian.
TEST_P(PcmDelivery, TurnsAnEncodersFormsIntoEachOther) {
  const Clip clip = LoadClip("pcm.mov");
  ASSERT_EQ(host.Open(host.AddFile(clip.name, clip.bytes)), kOk);
  for (size_t stream = 0; stream < clip.streams.size(); ++stream) {
    // Streams 0 and 1 must both come out as stream 0, the unsigned one. After that stream | 1
    // picks the little-endian one of each pair: 2 and 3 give 3, 4 and 5 give 5.
    const ClipStream& wanted = clip.streams[stream < 2 ? 0 : stream | 1];
    EXPECT_EQ(Join(BytesOf(Read(static_cast<int32_t>(stream), true))), clip.BytesOf(wanted))
        << clip.streams[stream].codec;
  }
}

INSTANTIATE_TEST_SUITE_P(Modes, PcmDelivery, testing::ValuesIn(kDeliveryModes), ModeName);

}  // namespace
}  // namespace test
