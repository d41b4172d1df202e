#include <gmock/gmock.h>

#include <algorithm>

#include "mp4box/movie/track_atom.h"
#include "mp4box/sample_entries/sample_entry_info.h"
#include "tests/demux/probes/probing.h"
#include "tests/mp4box/box_io.h"
#include "tests/support/failing_new.h"
#include "tests/support/movie_builder.h"

namespace test {
namespace {

struct AudioTrack {
  FourCC codec = 0;
  Bytes sample = Fill(371, 0x21);
  Bytes rawConfig{};
  double sampleRate = 44100;
  MP4SampleEntryInfo entry{};
};

Bytes TrakWithThreeChunks() {
  const Bytes file =
      Movie({Track{.handler = "soun", .samples = Samples(6, 4), .samplesPerChunk = 2}}).bytes;
  return {std::ranges::search(file, Text("trak")).begin() - 4, file.end()};
}

ProbeResult ProbeAudio(const AudioTrack& track) {
  const auto trak = ReadAs<CMP4TrackAtom>(TrakWithThreeChunks());
  CStreamInfoAudio stream;
  stream.description.codec = track.codec;
  stream.description.sampleRate = track.sampleRate;
  if (const auto size = static_cast<uint32_t>(track.rawConfig.size()); size != 0) {
    EXPECT_EQ(stream.SetRawDecoderConfig(track.rawConfig.data(), size), MP4_STATUS_OK);
  }
  EXPECT_EQ(ProbeAudioStream({*trak, stream, track.entry, track.sample}), MP4_STATUS_OK);
  return ProbeResult(stream.description);
}

void ExpectConfigs(const AudioTrack& track, const Bytes& expected) {
  const ProbeResult found = ProbeAudio(track);
  EXPECT_EQ(found.config, expected);
  EXPECT_EQ(found.rawConfig, expected);
}

TEST(AudioProbes, PcmGetsItsFormatWordAndCountsChunks) {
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
    ExpectConfigs({.codec = c.codec, .entry = {.structSize = 72, .formatFlags = 0x01020304}},
                  Hex("01 02 03 04"));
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
    for (const size_t allocation : {1u, 2u}) {
      CStreamInfoAudio stream;
      stream.description.codec = codec;
      const FailingNew failing(allocation);
      EXPECT_EQ(ProbeAudioStream({track, stream, {}, sample}), expected);
      EXPECT_TRUE(failing.HasFailed());
    }
  }
}

TEST(AudioProbes, AacGetsAnAdtsTemplateOnlyFromAConfiguration) {
  const ProbeResult found = ProbeAudio({.codec = "aac "_4cc, .rawConfig = Hex("12 10")});
  EXPECT_EQ(found.config, Hex("FF F1 50 80 2F 5F FC"));
  EXPECT_EQ(found.rawConfig, Hex("12 10"));
  ExpectConfigs({.codec = "aac "_4cc}, {});
}

TEST(AudioProbes, AmrGetsTheMagicLineOfItsBand) {
  ExpectConfigs({.codec = "amr "_4cc, .sampleRate = 8000}, Hex("23 21 41 4D 52 0A"));
  ExpectConfigs({.codec = "amr "_4cc, .sampleRate = 16000}, Hex("23 21 41 4D 52 2D 57 42 0A"));
}

TEST(AudioProbes, Mp3AndAc3GetAsMuchOfAFrameHeaderAsThereIs) {
  const Bytes frame = Samples(1, 30)[0];
  for (const auto& [codec, size] :
       {std::pair{"mp3 "_4cc, 4u}, std::pair{"ac-3"_4cc, 20u}, std::pair{"ec-3"_4cc, 20u}}) {
    ExpectConfigs({.codec = codec, .sample = frame, .rawConfig = Hex("AA")}, Slice(frame, 0, size));
    ExpectConfigs({.codec = codec, .sample = Slice(frame, 0, 3)}, Slice(frame, 0, 3));
  }
}

TEST(AudioProbes, OtherCodecsStayAsTheyAre) {
  for (const FourCC codec : {"dtsc"_4cc, "alaw"_4cc, "ulaw"_4cc, FourCC{0x6D730011}}) {
    const ProbeResult found = ProbeAudio({.codec = codec, .rawConfig = Hex("AA")});
    EXPECT_EQ(found.config, Bytes{});
    EXPECT_EQ(found.rawConfig, Hex("AA"));
    EXPECT_EQ(found.pcmMode, 0);
  }
}

}  // namespace
}  // namespace test
