/*
 * Runs ProbeAudioStream on small hand-made tracks and compares what it leaves in the stream
 * description: the decoder configuration, the channel count, the PCM mode and the sample count.
 * Tests describe a track with AudioTrack, and ProbeAudio turns that into a parsed track atom, a
 * stream and a sample, then probes them. ExpectConfigs adds the check that both forms of the
 * configuration hold the same bytes. The later tests cover AC-3 and E-AC-3, whose channel counts
 * come from frame headers or from a box in the sample entry.
 */
#include <gmock/gmock.h>

#include <algorithm>

#include "mp4box/movie/track_atom.h"
#include "mp4box/sample_entries/sample_entry_info.h"
#include "tests/demux/probes/probing.h"
#include "tests/mp4box/box_io.h"
#include "tests/support/eac3_frames.h"
#include "tests/support/failing_new.h"
#include "tests/support/movie_builder.h"

namespace test {
namespace {

// The input of one probe. Tests name just the fields they care about, so a result of 2 channels
// may also be this default left alone, which the AC-3 tests below rely on.
struct AudioTrack {
  FourCC codec = 0;
  Bytes sample = Fill(371, 0x21);
  Bytes rawConfig{};
  double sampleRate = 44100;
  uint8_t channels = 2;
  // Handed to the probe as it is. It is not derived from stsdEntry, which reaches the probe
  // through the track atom, so a test that needs the two to agree must set both.
  MP4SampleEntryInfo entry{};
  Bytes stsdEntry = SoundEntry();  // the entry in the track's 'stsd'
};

// Six samples at two per chunk give three chunks, so a count of chunks can't be mistaken for a
// count of samples.
Bytes TrakWithThreeChunks(const Bytes& entry) {
  Track track{.handler = "soun", .entry = entry, .samples = Samples(6, 4)};
  track.samplesPerChunk = 2;
  const Bytes file = Movie({track}).bytes;
  // The type follows a four-byte size field, so the box starts 4 bytes before its name. The bytes
  // returned run on to the end of the file, past the end of the box.
  return {std::ranges::search(file, Text("trak")).begin() - 4, file.end()};
}

ProbeResult ProbeAudio(const AudioTrack& track) {
  const auto trak = ReadAs<CMP4TrackAtom>(TrakWithThreeChunks(track.stsdEntry));
  CStreamInfoAudio stream;
  stream.description.codec = track.codec;
  stream.description.sampleRate = track.sampleRate;
  stream.description.channels = track.channels;
  // Without a configuration the setter is not called, so the stream reaches the probe with none
  // set.
  if (const auto size = static_cast<uint32_t>(track.rawConfig.size()); size != 0) {
    EXPECT_EQ(stream.SetRawDecoderConfig(track.rawConfig.data(), size), MP4_STATUS_OK);
  }
  // The probed sample is passed apart from the track atom. The samples inside the built movie are
  // different bytes and serve the sample tables.
  EXPECT_EQ(ProbeAudioStream({*trak, stream, track.entry, track.sample}), MP4_STATUS_OK);
  return ProbeResult(stream.description);
}

// Both configurations must equal the same bytes, so a raw configuration that the track brought
// along has to be replaced, not kept beside the new one.
void ExpectConfigs(const AudioTrack& track, const Bytes& expected) {
  const ProbeResult found = ProbeAudio(track);
  EXPECT_EQ(found.config, expected);
  EXPECT_EQ(found.rawConfig, expected);
}

TEST(AudioProbes, PcmGetsItsFormatWordAndCountsChunks) {
  // The word for a little-endian entry is the plain one less 2, as in 14 to 12 or 11 to 9. The
  // first three codecs have the same word in both columns, so the entry's flag must not change
  // them.
  const struct {
    FourCC codec;
    int plain, littleEndian;
  } cases[] = {{"raw "_4cc, 10, 10}, {"twos"_4cc, 14, 14}, {"sowt"_4cc, 12, 12},
               {"lpcm"_4cc, 14, 12}, {"in24"_4cc, 14, 12}, {"in32"_4cc, 14, 12},
               {"fl32"_4cc, 11, 9},  {"fl64"_4cc, 11, 9}};
  for (const auto& c : cases) {
    SCOPED_TRACE(&c - cases);
    ExpectConfigs({.codec = c.codec}, U32(c.plain));
    ExpectConfigs({.codec = c.codec, .entry = {.littleEndian = 1}}, U32(c.littleEndian));
    // With this structSize the entry's own flags become the word, high byte first, whatever the
    // codec would have given.
    ExpectConfigs({.codec = c.codec, .entry = {.structSize = 72, .formatFlags = 0x01020304}},
                  Hex("01 02 03 04"));
    // PCM needs no sample bytes. The count becomes 3, the number of chunks, rather than the 6
    // samples in the table.
    const ProbeResult found = ProbeAudio({.codec = c.codec, .sample = {}});
    EXPECT_EQ(found.pcmMode, 1);
    EXPECT_EQ(found.sampleCount, 3u);
  }
}

TEST(AudioProbes, OnlyPcmFailsForLackOfMemory) {
  CMP4TrackAtom track;
  const Bytes sample = Fill(40, 1);
  for (const auto& [codec, expected] :
       {std::pair{"sowt"_4cc, MP4_STATUS_NO_MEMORY}, std::pair{"mp3 "_4cc, MP4_STATUS_OK}}) {
    // Failing the first and then the second allocation covers a failure with nothing allocated yet
    // and one after an earlier success.
    for (const size_t allocation : {1u, 2u}) {
      CStreamInfoAudio stream;
      stream.description.codec = codec;
      // Created after the stream is set up, so that the setup is over before allocations are made
      // to fail.
      const FailingNew failing(allocation);
      EXPECT_EQ(ProbeAudioStream({track, stream, {}, sample}), expected);
      // Shows that the probe did reach the failing allocation. Without this, MP4_STATUS_OK for MP3
      // could just mean that it never asked for memory.
      EXPECT_TRUE(failing.HasFailed());
    }
  }
}

TEST(AudioProbes, AacGetsAnAdtsTemplateOnlyFromAConfiguration) {
  const ProbeResult found = ProbeAudio({.codec = "aac "_4cc, .rawConfig = Hex("12 10")});
  // The configuration 12 10 means AAC LC, frequency index 4 and 2 channels, which the third and
  // fourth bytes repeat. The 13-bit length field reads 378: the 371 bytes of the default sample
  // plus the 7 of this header.
  EXPECT_EQ(found.config, Hex("FF F1 50 80 2F 5F FC"));
  // AAC keeps its raw configuration beside the template, so ExpectConfigs fits just the case
  // below, where both stay empty.
  EXPECT_EQ(found.rawConfig, Hex("12 10"));
  ExpectConfigs({.codec = "aac "_4cc}, {});
}

TEST(AudioProbes, AmrGetsTheMagicLineOfItsBand) {
  // The bytes spell "#!AMR" and a newline, and in the next case "#!AMR-WB" and a newline. The
  // codec is the same in both, so the sample rate alone decides.
  ExpectConfigs({.codec = "amr "_4cc, .sampleRate = 8000}, Hex("23 21 41 4D 52 0A"));
  ExpectConfigs({.codec = "amr "_4cc, .sampleRate = 16000}, Hex("23 21 41 4D 52 2D 57 42 0A"));
}

TEST(AudioProbes, Mp3AndAc3GetAsMuchOfAFrameHeaderAsThereIs) {
  const Bytes frame = Samples(1, 30)[0];
  for (const auto& [codec, size] :
       {std::pair{"mp3 "_4cc, 4u}, std::pair{"ac-3"_4cc, 20u}, std::pair{"ec-3"_4cc, 20u}}) {
    // The AA given beforehand must give way to the start of the frame. The next line gives a
    // sample shorter than either size, and the result is then just its 3 bytes.
    ExpectConfigs({.codec = codec, .sample = frame, .rawConfig = Hex("AA")}, Slice(frame, 0, size));
    ExpectConfigs({.codec = codec, .sample = Slice(frame, 0, 3)}, Slice(frame, 0, 3));
  }
}

// The first 20 bytes of the first frame from Debian's ffmpeg 5.1, with the channels that ffprobe
// gives. They pass each optional field of AC-3's bsi before lfeon.
TEST(AudioProbes, Ac3AndEac3CountTheChannelsOfTheFirstFrame) {
  // In the AC-3 rows byte 6 starts with the three bits of acmod. For 5.1 it is EB, 111 01 01 1:
  // mode 7 has five channels, two mix levels follow, and the last bit is lfeon, which makes six.
  // The 5.0 row has EA there, with lfeon clear, and counts five.
  const struct {
    const char* layout;
    FourCC codec;
    const char* frame;
    uint8_t channels;
  } cases[] = {
      {"AC-3 mono", "ac-3"_4cc, "0b77480d0c402f842bc1c77aaf5e1be7ef9f3e86", 1},
      {"AC-3 2.1", "ac-3"_4cc, "0b77b942144047e106f46370808083f8787843dc", 3},
      {"AC-3 3.0", "ac-3"_4cc, "0b77b6da1a406be103bf99c20fe1fc3d61f437ce", 3},
      {"AC-3 4.0", "ac-3"_4cc, "0b772c191c40aaf8407bfbc708083f8787f0f0fe", 4},
      {"AC-3 quad", "ac-3"_4cc, "0b7787f51c40cbe101efef1c2020fe1e1fc3c3f8", 4},
      {"AC-3 5.0", "ac-3"_4cc, "0b775ef61e40eaf8403eff99c20fe1fc3f87f0f5", 5},
      {"AC-3 5.1", "ac-3"_4cc, "0b7740b01e40ebf8403eff99c20fe1fc3f87f0f5", 6},
      {"E-AC-3 mono", "ec-3"_4cc, "0b7700bf3287c00021064060e3bd57af0df3f7cf", 1},
      {"E-AC-3 mono at 44.1 kHz", "ec-3"_4cc, "0b7700cf7287c00021061870c3bdc3aefdf3eaef", 1},
      {"E-AC-3 2.1", "ec-3"_4cc, "0b77017f3587c0002084010400e882301010107e", 3},
      {"E-AC-3 5.1", "ec-3"_4cc, "0b77037f3f87c00020fc00000208000004001fcc", 6},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.layout);
    const Bytes frame = Hex(c.frame);
    // Filler follows the 20 header bytes, so the count has to come from the header, and the
    // configuration has to stop before the filler.
    const ProbeResult found = ProbeAudio({.codec = c.codec, .sample = Cat(frame, Fill(100, 1))});
    EXPECT_EQ(found.channels, c.channels);
    EXPECT_EQ(found.config, frame);
  }
}

// Samples from the test builder. ffprobe counts the same channels in a stream of each whole one,
// but for that of three dependent substreams, which it reports as stereo.
TEST(AudioProbes, Eac3AddsThePlacesThatItsDependentSubstreamsMapTo) {
  const Bytes surround = Eac3({});  // 5.1
  // A strmtyp of 1 marks a dependent substream. The default mode 2 carries two channels, mode 1
  // carries one and mode 6 four, to match the places named in the map.
  const auto dependent = [](uint16_t chanmap, uint8_t acmod = 2) {
    return Eac3({.strmtyp = 1, .acmod = acmod, .lfeon = false, .chanmap = chanmap});
  };
  // A place counts once, however many substreams carry it: 5.1 plus Lrs/Rrs is 6 + 2 = 8, and
  // naming Ls and Rs again still gives 8. The single surround channel of 2/1 is the place Cs, so a
  // map to Cs leaves 3 while Ts makes 4. The 9.2 row adds up as 6 + 2 + 2 + 1 = 11. Counting ends
  // at the next independent frame, at a frame cut in its header or at bytes that start no frame.
  const struct {
    const char* layout;
    Bytes sample;
    uint8_t channels;
  } cases[] = {
      {"7.1", Cat(surround, dependent(kPlaceLrsRrs)), 8},
      {"7.1 that replaces Ls and Rs",
       Cat(surround, dependent(kPlaceLs | kPlaceRs | kPlaceLrsRrs, 6)), 8},
      {"5.1 that replaces L and R", Cat(surround, dependent(kPlaceL | kPlaceR)), 6},
      {"5.1 that replaces without a map",
       Cat(surround, Eac3({.strmtyp = 1, .acmod = 2, .lfeon = false})), 6},
      {"2/1 that replaces its surround channel",
       Cat(Eac3({.acmod = 4, .lfeon = false}), dependent(kPlaceCs, 1)), 3},
      {"2/1 with a top surround channel",
       Cat(Eac3({.acmod = 4, .lfeon = false}), dependent(kPlaceTs, 1)), 4},
      {"7.1 with compression",
       Cat(surround, Eac3({.strmtyp = 1, .acmod = 2, .compr = 0xFF, .chanmap = kPlaceLrsRrs})), 8},
      {"7.1 in mode 0, with compression",
       Cat(surround, Eac3({.strmtyp = 1, .acmod = 0, .compr = 0xFF, .chanmap = kPlaceLrsRrs})), 8},
      {"9.2 in three dependent substreams",
       Cat(surround, dependent(kPlaceLrsRrs),
           Eac3({.strmtyp = 1, .substreamid = 1, .acmod = 2, .chanmap = kPlaceLwRw}),
           Eac3({.strmtyp = 1, .substreamid = 2, .acmod = 1, .chanmap = kPlaceLfe2})),
       11},
      {"7.1 before another programme",
       Cat(surround, dependent(kPlaceLrsRrs), Eac3({.substreamid = 1}), dependent(kPlaceLwRw)), 8},
      {"5.1 with a dependent frame cut in its bsi",
       Cat(surround, Slice(dependent(kPlaceLrsRrs), 0, 8)), 6},
      {"5.1 with a dependent frame after bytes that are no frame",
       Cat(surround, Zeros(2), dependent(kPlaceLrsRrs)), 6},
      // No valid stream starts with a dependent frame. Counted by hand: the first frame by its
      // mode, whatever its type.
      {"a dependent frame first, in mode 3/2 with LFE", Eac3({.strmtyp = 1}), 6},
      {"a dependent frame first, in mode 2/0 with a map, then Lw/Rw",
       Cat(dependent(kPlaceLrsRrs | kPlaceCs | kPlaceLfe2), dependent(kPlaceLwRw)), 4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.layout);
    const ProbeResult found = ProbeAudio({.codec = "ec-3"_4cc, .sample = c.sample});
    EXPECT_EQ(found.channels, c.channels);
    EXPECT_EQ(found.config, Slice(c.sample, 0, 20));  // of the first frame alone
  }
}

TEST(AudioProbes, Ac3PrefersItsSpecificBoxToTheFrame) {
  // The frame says 2 channels and the box 6, so the result shows which of them was used.
  const Bytes stereoFrame = Hex("0b778c37144043e106f46370808083f8787843d8");
  // The second byte, 3D, is 00 111 1 01: the end of bsmod, acmod 7 for five channels, lfeon for
  // the sixth, then the start of the bit rate. A box of one byte ends before acmod.
  const Bytes surround = Box("dac3", Hex("10 3D 40"));  // 5.1, as ffmpeg writes it
  const struct {
    FourCC codec;
    Bytes dac3;
    uint8_t channels;
  } cases[] = {
      {"ac-3"_4cc, surround, 6},
      {"ec-3"_4cc, surround, 2},               // E-AC-3 has a box of its own
      {"ac-3"_4cc, Box("dac3", U8(0x10)), 2},  // too short for acmod
  };
  for (const auto& c : cases) {
    // The entry is named ac-3 in each row, so in the ec-3 row it is the codec of the stream that
    // rules the box out.
    const Bytes entry = SoundEntry({.format = "ac-3", .children = c.dac3});
    const ProbeResult found =
        ProbeAudio({.codec = c.codec, .sample = stereoFrame, .stsdEntry = entry});
    EXPECT_EQ(found.channels, c.channels) << &c - cases;
  }
}

TEST(AudioProbes, Ac3KeepsTheChannelsOfTheEntryWithoutAFrameToCount) {
  const Bytes frame = Hex("0b7740b01e40ebf8403eff99c20fe1fc3f87f0f5");  // AC-3 5.1
  Bytes otherBsid = frame;
  // The top five bits of byte 5 hold bsid. This turns 8 into 10 and leaves the rest of the frame
  // readable, so a wrong count would show up as 6.
  otherBsid[5] = 10 << 3;
  // The first case stops right before the byte with acmod, and the second has a wrong sync word.
  // The expected 2 is the default of AudioTrack.
  const Bytes cases[] = {Slice(frame, 0, 6), Cat(Hex("0b78"), Slice(frame, 2)), otherBsid};
  for (const Bytes& sample : cases) {
    EXPECT_EQ(ProbeAudio({.codec = "ac-3"_4cc, .sample = sample}).channels, 2) << &sample - cases;
  }
}

TEST(AudioProbes, OtherCodecsStayAsTheyAre) {
  // A-law and mu-law belong here too: they are not treated as PCM, so they get no format word and
  // pcmMode stays 0.
  for (const FourCC codec : {"dtsc"_4cc, "alaw"_4cc, "ulaw"_4cc, FourCC{0x6D730011}}) {
    const ProbeResult found = ProbeAudio({.codec = codec, .rawConfig = Hex("AA")});
    EXPECT_EQ(found.config, Bytes{});
    EXPECT_EQ(found.rawConfig, Hex("AA"));
    EXPECT_EQ(found.pcmMode, 0);
  }
}

}  // namespace
}  // namespace test
