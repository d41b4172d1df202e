#include "spl/dv/dv_info.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <span>

#include "spl/big_endian.h"

namespace SPL_DV {

using SPL::Outcome;

namespace {

// A frame is made of 80-byte DIF blocks: a header, two of subcode, three of VAUX, then audio and
// video. Their information comes in packs of five bytes, the first of which tells the kind.
constexpr uint32_t kHeaderBlockId = 0x1F0700;  // of DIF sequence 0
constexpr int32_t kChannelBytes60Hz = 120000;
constexpr int32_t kChannelBytes50Hz = 144000;

constexpr uint8_t kTimecodePack = 0x13;
constexpr uint8_t kAudioSourcePack = 0x50;
constexpr uint8_t kVideoSourcePack = 0x60;
constexpr uint8_t kVideoControlPack = 0x61;
constexpr uint8_t kRatePack = 0x64;

constexpr size_t kVideoSourceOffset = 448;
constexpr size_t kVideoControlOffset = 453;
constexpr size_t kRateOffset = 468;
// The AAUX source pack is sought in the first audio block and then in the fourth, which is its
// place in an even DIF sequence such as this one. Every sixteenth block is an audio block.
constexpr std::array<size_t, 2> kAudioSourceOffsets = {483, 483 + 3 * 16 * 80};
// One pack in each of the six sync blocks of the two subcode blocks.
constexpr std::array<size_t, 12> kSubcodeOffsets = {86,  94,  102, 110, 118, 126,
                                                    166, 174, 182, 190, 198, 206};

constexpr bool Bit(uint8_t byte, int n) { return (byte >> n & 1) != 0; }
constexpr uint32_t FromBcd(uint32_t digits) { return 10 * (digits >> 4) + (digits & 15); }

const uint8_t* FindPack(const uint8_t* frame, std::span<const size_t> offsets, uint8_t kind) {
  for (const size_t offset : offsets) {
    if (frame[offset] == kind) return frame + offset;
  }
  return nullptr;
}

// The system that the source pack's STYPE stands for, or 0.
uint32_t SystemOf(uint32_t stype, bool dvcpro) {
  if (stype == 0x14 || stype == 0x15) return kDvcproHd1080;
  if (stype == 0x18) return kDvcproHd720;
  if ((stype & 0x12) == 0x10) return 0;  // another high-definition form
  if (stype == 4) return kDvcpro50;
  if (!dvcpro) return kDv;
  return stype == 0 ? kDvcpro25 : 0;
}

struct Format {
  uint32_t width, height60Hz, height50Hz, scanType, channels;
};

// By system, from 1 on.
constexpr std::array<Format, 5> kFormats = {{
    {720, 480, 576, kInterlacedSd, 1},
    {720, 480, 576, kInterlacedSd, 1},
    {720, 480, 576, kInterlacedSd, 2},
    {1280, 720, 720, kProgressive, 2},
    {1920, 1080, 1080, kInterlacedHd, 4},
}};

}  // namespace

bool DVInfo::Parse(const uint8_t* frame, int32_t size) {
  if (size >= 3 && SPL::LoadBigEndian<uint32_t>(frame, 3) != kHeaderBlockId) {
    return Conclude(Outcome::kInvalid);
  }
  if (size < kChannelBytes60Hz) return Conclude(Outcome::kNeedsMoreData);
  *this = {};
  return Conclude(ReadFrame(frame) ? Outcome::kValid : Outcome::kInvalid);
}

bool DVInfo::ReadFrame(const uint8_t* frame) {
  const bool fiftyHertz = Bit(frame[3], 7);  // DSF
  hasAudio = !Bit(frame[5], 7);              // TF1
  const bool hasVideo = !Bit(frame[6], 7);   // TF2
  // APT, AP1, AP2 and AP3
  const bool dvcpro = std::all_of(frame + 4, frame + 8, [](uint8_t id) { return (id & 7) == 1; });

  const uint8_t* const source = frame + kVideoSourceOffset;
  const uint8_t* const control = frame + kVideoControlOffset;
  if (!hasVideo || source[0] != kVideoSourcePack || control[0] != kVideoControlPack) return false;
  if (Bit(source[3], 5) != fiftyHertz) return false;
  if (!SetFormat(source[3] & 0x1Fu, dvcpro, fiftyHertz)) return false;
  SetAspect(control, dvcpro);
  ReadRatePack(frame + kRateOffset, fiftyHertz);
  DeriveCodedRate();
  if (hasAudio) ReadAudio(FindPack(frame, kAudioSourceOffsets, kAudioSourcePack));
  ReadTimecode(FindPack(frame, kSubcodeOffsets, kTimecodePack));
  return true;
}

bool DVInfo::SetFormat(uint32_t stype, bool dvcpro, bool fiftyHertz) {
  system = SystemOf(stype, dvcpro);
  if (system == 0) return false;
  const Format& format = kFormats[system - 1];
  width = format.width;
  height = fiftyHertz ? format.height50Hz : format.height60Hz;
  scanType = format.scanType;
  frameSize = format.channels * (fiftyHertz ? kChannelBytes50Hz : kChannelBytes60Hz);
  if (system == kDvcproHd720) {
    systemRateCode = fiftyHertz ? 0x50 : 0x60;
  } else {
    systemRateCode = fiftyHertz ? 0x25 : 0x30;
  }
  frameRateCode = systemRateCode;
  frameRateNumerator = FromBcd(systemRateCode) * (fiftyHertz ? 1 : 1000);
  frameRateDenominator = fiftyHertz ? 1 : 1001;
  return true;
}

void DVInfo::SetAspect(const uint8_t* control, bool dvcpro) {
  const int disp = control[2] & 7;
  const int bcs = control[3] & 3;
  const bool wide =
      system >= kDvcproHd720 || (disp == 2 && (dvcpro || bcs == 0)) || (disp >= 6 && bcs == 1);
  aspectX = wide ? 16 : 4;
  aspectY = wide ? 9 : 3;
}

// The optional pack: flags, a rate in BCD, a cadence phase and a checksum.
void DVInfo::ReadRatePack(const uint8_t* pack, bool fiftyHertz) {
  if (pack[0] != kRatePack || pack[4] != (((pack[1] + pack[2] + pack[3]) & 0xFF) ^ 0x55)) return;
  const uint8_t flags = pack[1];
  const uint32_t phase = pack[3] & 15u;
  frameRateCode = pack[2];
  integerRateFlag = Bit(flags, 4);
  frameRateDenominator = Bit(flags, 5) || integerRateFlag ? 1 : 1001;
  if (Bit(flags, 7)) scanType = kProgressive;
  if (integerRateFlag) hasAudio = false;

  // At 720 lines, phase 15 stands for 24 pictures a second without repeats.
  if (frameRateCode == 0x24 && (system != kDvcproHd720 || phase != 15)) {
    cadenceMode = Bit(flags, 6) ? 2 : 1;
    cadencePhase = phase;
  }
  const bool fullRate = frameRateCode == 0x50 || frameRateCode == 0x60;
  if (system == kDvcproHd720) {
    if ((frameRateCode == 0x25 || frameRateCode == 0x30) && (flags & 3) != 3) cadenceMode = 3;
    if (!fullRate && cadenceMode == 0) hasAudio = false;
  } else if (fullRate) {
    frameRateCode = fiftyHertz ? 0x25 : 0x30;  // the pack counted fields
  }
}

void DVInfo::DeriveCodedRate() {
  codedRateNumerator = FromBcd(frameRateCode) * (frameRateDenominator == 1 ? 1 : 1000);
  // Without repeats, a 720-line recording runs at the rate of its pictures.
  if (system == kDvcproHd720 && cadenceMode == 0 &&
      (frameRateCode == 0x24 || frameRateCode == 0x25 || frameRateCode == 0x30)) {
    frameRateNumerator = codedRateNumerator;
    systemRateCode = frameRateCode;
  }
}

// The AAUX source pack, or null.
void DVInfo::ReadAudio(const uint8_t* pack) {
  constexpr std::array<uint32_t, 8> kSampleRates = {48000, 44100, 32000};  // by SMP
  audioFormat = 4;
  audioBitsPerSample = 16;
  audioSampleRate = pack != nullptr ? kSampleRates[pack[4] >> 3 & 7] : 0;
  hasAudio = audioSampleRate != 0;
  audioChannels = hasAudio ? 2 : 0;
  audioBlockAlign = audioChannels * audioBitsPerSample / 8;
}

// The time code pack, or null.
void DVInfo::ReadTimecode(const uint8_t* pack) {
  if (pack == nullptr) return;
  timecodeValid = true;
  timecodeDropFrameUsed = timecodeDropFrame = Bit(pack[1], 6);
  timecodeFrames = FromBcd(pack[1] & 0x3Fu);
  timecodeSeconds = FromBcd(pack[2] & 0x7Fu);
  timecodeMinutes = FromBcd(pack[3] & 0x7Fu);
  timecodeHours = FromBcd(pack[4] & 0x3Fu);

  const uint32_t minutes = timecodeHours * 60 + timecodeMinutes;
  const uint32_t seconds = minutes * 60 + timecodeSeconds;
  if (timecodeDropFrame) {
    // Two numbers are left out in every minute but each tenth.
    timecodeFrameNumber = seconds * 30 + timecodeFrames - 2 * (minutes - minutes / 10);
  } else {
    const uint32_t rate = systemRateCode == 0x25 || systemRateCode == 0x50 ? 25 : 30;
    timecodeFrameNumber = seconds * rate + timecodeFrames;
  }
}

}  // namespace SPL_DV
