/*
 * Patches header and pack bytes into blank DV frames and checks what DVInfo reads back: system,
 * size, aspect, rate, audio, cadence and time code. Each case works on its own patched copy, so
 * the shared base frames stay unchanged. The offset of a pack matters as much as its bytes, since
 * a pack in the wrong place is not found. One case takes its frame from a clip instead.
 */
#include <gmock/gmock.h>

#include <algorithm>

#include "spl/dv/dv_info.h"
#include "tests/spl/parsing.h"
#include "tests/support/clips.h"

namespace test {
namespace {

using namespace SPL_DV;

// Overwrites in place and never grows the frame, so offset plus the size of bytes must stay within
// it; the copy has no bounds check. The by-value parameter leaves the caller's frame as it was.
Bytes With(Bytes frame, ptrdiff_t offset, const Bytes& bytes) {
  std::ranges::copy(bytes, frame.begin() + offset);
  return frame;
}

// A frame that is blank but for its header block and its video source and control packs.
Bytes Frame(const char* header, const char* videoPacks) {
  // The source pack fills the five bytes from 448, so the control pack lands at 453; the tests
  // below patch single bytes by these offsets. A pack left at the 0xFF fill counts as absent.
  return With(With(Fill(120000, 0xFF), 0, Hex(header)), 448, Hex(videoPacks));
}

// These are cut from the frames that ffmpeg writes.
const Bytes kDv625 = Frame("1f0700bff8787878", "60ffffe0ff 613fcafcff");
const Bytes kDvcpro625 = Frame("1f0700bff9797979", "60ffffe0ff 613fc8fcff");
const Bytes kDvcpro50At525 = Frame("1f07003ff9797979", "60ffffc4ff 613fcafcff");
const Bytes kHd1080At50 = Frame("1f0700bff9797979", "60fffff4ff 613fcabcff");
const Bytes kHd720At60 = Frame("1f07003ff9797979", "60ffffd8ff 613fcafcff");
const Bytes kAudioPack = Hex("50d800e080");

std::vector<int64_t> FormatOf(const Bytes& frame) {
  const auto dv = Parsed<DVInfo>(frame);
  return Values(dv.system, dv.width, dv.height, dv.aspectX, dv.aspectY, dv.frameRateNumerator,
                dv.frameRateDenominator, dv.scanType, dv.frameSize);
}

// Sizes, aspects and rates are ffprobe's, except that it gives HD's coded widths, 1440 and 960.
TEST(DvInfo, RecognisesEachSystem) {
  EXPECT_EQ(FormatOf(kDv625), Values(kDv, 720, 576, 16, 9, 25, 1, kInterlacedSd, 144000));
  EXPECT_EQ(FormatOf(kDvcpro625), Values(kDvcpro25, 720, 576, 4, 3, 25, 1, kInterlacedSd, 144000));
  EXPECT_EQ(FormatOf(kDvcpro50At525),
            Values(kDvcpro50, 720, 480, 16, 9, 30000, 1001, kInterlacedSd, 240000));
  EXPECT_EQ(FormatOf(kHd1080At50),
            Values(kDvcproHd1080, 1920, 1080, 16, 9, 25, 1, kInterlacedHd, 576000));
  EXPECT_EQ(FormatOf(kHd720At60),
            Values(kDvcproHd720, 1280, 720, 16, 9, 60000, 1001, kProgressive, 240000));

  const Clip clip = LoadClip("dv.mov");
  EXPECT_EQ(FormatOf(clip.BytesOf(clip.streams[0].packets[0])),
            Values(kDvcpro25, 720, 480, 4, 3, 30000, 1001, kInterlacedSd, 120000));
}

TEST(DvInfo, ReadsTheAspectByBroadcastSystem) {
  // The control pack starts at 453, so 455 and 456 are its third and fourth bytes.
  const auto aspectX = [](const Bytes& frame, uint8_t disp, uint8_t bcs) {
    return Parsed<DVInfo>(With(frame, 455, {disp, bcs})).aspectX;
  };
  // The same code can mean different shapes: 2 gives 4:3 for DV but 16:9 for DVCPRO, and 7 gives
  // 16:9 only when bcs is 1. HD is 16:9 even with both at zero.
  EXPECT_EQ(Values(aspectX(kDv625, 2, 1), aspectX(kDvcpro625, 2, 1), aspectX(kDv625, 6, 1),
                   aspectX(kDv625, 7, 1), aspectX(kDv625, 7, 0), aspectX(kHd720At60, 0, 0)),
            Values(4, 16, 16, 16, 4, 16));
}

TEST(DvInfo, RejectsAFrameThatContradictsItself) {
  // Each case spoils one byte of a valid DVCPRO frame. Offset 3 goes from 0xBF to 0x3F, for
  // instance, which clears only the top bit and so contradicts the 625-line source pack.
  const std::tuple<const char*, ptrdiff_t, uint8_t> cases[] = {
      {"another DIF sequence", 1, 0x17},
      {"60 Hz in the header", 3, 0x3F},
      {"no video", 6, 0xF9},
      {"no source pack", 448, 0xFF},
      {"no control pack", 453, 0xFF},
      {"unknown DVCPRO type", 451, 0xE1},
      {"unknown HD type", 451, 0xF9},
  };
  for (const auto& [name, offset, value] : cases) {
    EXPECT_EQ(Verdict<DVInfo>(With(kDvcpro625, offset, {value})), kInvalid) << name;
  }
  // The parser asks for 120000 bytes even though this system's frame has 144000, so one byte fewer
  // is too few.
  EXPECT_EQ(Verdict<DVInfo>(Slice(kDv625, 0, 119999)), kNeedsMoreData);
  EXPECT_EQ(Verdict<DVInfo>(Hex("00 00")), kNeedsMoreData);
  EXPECT_EQ(Verdict<DVInfo>(Hex("00 00 01")), kInvalid);
}

TEST(DvInfo, FindsTheAudioPackWhereAnEncoderPutsIt) {
  // Reused by all the cases, so a value left over from the frame before would show up in the next
  // result.
  DVInfo dv;
  const auto audioOf = [&](const Bytes& frame) {
    EXPECT_EQ(ParseInto(dv, frame), kValid);
    return Values(dv.hasAudio, dv.audioSampleRate, dv.audioChannels, dv.audioBlockAlign,
                  dv.audioBitsPerSample);
  };
  const Bytes frame = With(kDv625, 4323, kAudioPack);
  EXPECT_EQ(audioOf(frame), Values(1, 48000, 2, 4, 16));
  // Setting the top bit of header byte 5 (0x78 to 0xF8) switches audio off even with a pack
  // present. All the fields are then zero, whereas a missing or unusable pack still leaves 16 bits
  // per sample.
  EXPECT_EQ(audioOf(With(frame, 5, {0xF8})), Values(0, 0, 0, 0, 0));
  EXPECT_EQ(audioOf(With(kDv625, 483, Hex("50d800e088"))), Values(1, 44100, 2, 4, 16));
  EXPECT_EQ(audioOf(With(kDv625, 483, Hex("50d800e090"))), Values(1, 32000, 2, 4, 16));
  EXPECT_EQ(audioOf(With(kDv625, 483, Hex("50d800e098"))), Values(0, 0, 0, 0, 16));
  EXPECT_EQ(audioOf(kDv625), Values(0, 0, 0, 0, 16));
}

TEST(DvInfo, AppliesTheRatePack) {
  const auto rateOf = [](const Bytes& frame, int flags, int rate, int phase, int error = 0) {
    // The last byte is a checksum: for 0x00, 0x24 and 15 the sum 0x33 XOR 0x55 gives 0x66. An
    // error of 1 makes it wrong, and the pack is then ignored. The audio pack is always there, so
    // hasAudio is 0 only where the rate pack turned audio off.
    const Bytes pack =
        Cat(U8(0x64), U8(flags), U8(rate), U8(phase), U8(((flags + rate + phase) ^ 0x55) + error));
    const auto dv = Parsed<DVInfo>(With(With(frame, 468, pack), 483, kAudioPack));
    return Values(dv.codedRateNumerator, dv.frameRateNumerator, dv.frameRateDenominator,
                  dv.cadenceMode, dv.cadencePhase, dv.scanType, dv.hasAudio);
  };
  EXPECT_EQ(rateOf(kHd720At60, 0x00, 0x24, 15), Values(24000, 24000, 1001, 0, 0, 1, 0));
  EXPECT_EQ(rateOf(kHd720At60, 0x00, 0x24, 15, 1), Values(60000, 60000, 1001, 0, 0, 1, 1));
  // With a cadence the coded rate is 24000/1001, but the frames still come at 60000/1001.
  EXPECT_EQ(rateOf(kHd720At60, 0x40, 0x24, 3), Values(24000, 60000, 1001, 2, 3, 1, 1));
  EXPECT_EQ(rateOf(kHd720At60, 0x00, 0x30, 0), Values(30000, 60000, 1001, 3, 0, 1, 1));
  EXPECT_EQ(rateOf(kHd720At60, 0x23, 0x25, 0), Values(25, 25, 1, 0, 0, 1, 0));
  EXPECT_EQ(rateOf(kDvcpro50At525, 0x80, 0x24, 0xFF), Values(24000, 30000, 1001, 1, 15, 1, 1));
  EXPECT_EQ(rateOf(kHd1080At50, 0x10, 0x50, 0), Values(25, 25, 1, 0, 0, 3, 0));
}

TEST(DvInfo, CountsTheFramesOfTheTimeCode) {
  const auto timeOf = [](const Bytes& frame, ptrdiff_t offset, const char* pack) {
    const auto dv = Parsed<DVInfo>(With(frame, offset, Hex(pack)));
    return Values(dv.timecodeValid, dv.timecodeHours, dv.timecodeMinutes, dv.timecodeSeconds,
                  dv.timecodeFrames, dv.timecodeDropFrame, dv.timecodeFrameNumber);
  };
  // The first two are ffmpeg's packs for 10:20:30:12 and 01:02:03;04.
  EXPECT_EQ(timeOf(kDv625, 86, "1312b0a0d0"), Values(1, 10, 20, 30, 12, 0, 930762));
  // Drop-frame counting skips two numbers a minute except in each tenth: 3723 s * 30 + 4 = 111694,
  // less 2 * (62 - 6) = 112, gives 111582.
  EXPECT_EQ(timeOf(kDvcpro50At525, 86, "13448382c1"), Values(1, 1, 2, 3, 4, 1, 111582));
  EXPECT_EQ(timeOf(kDvcpro50At525, 166, "1340001000"), Values(1, 0, 10, 0, 0, 1, 17982));
  // The time code of 60 Hz video counts 30 frames a second: 600 s * 30 = 18000.
  EXPECT_EQ(timeOf(kHd720At60, 206, "1300001000"), Values(1, 0, 10, 0, 0, 0, 18000));
  EXPECT_EQ(timeOf(kDv625, 214, "1300001000"), Values(0, 0, 0, 0, 0, 0, 0));
}

}  // namespace
}  // namespace test
