#pragma once

#include <cstdint>

#include "spl/base_header.h"

namespace SPL_DV {

// Values of `scanType`.
inline constexpr uint32_t kProgressive = 1;
inline constexpr uint32_t kInterlacedSd = 2;
inline constexpr uint32_t kInterlacedHd = 3;

// Values of `system`.
inline constexpr uint32_t kDv = 1;        // IEC 61834
inline constexpr uint32_t kDvcpro25 = 2;  // SMPTE 314M
inline constexpr uint32_t kDvcpro50 = 3;
inline constexpr uint32_t kDvcproHd720 = 4;  // SMPTE 370M
inline constexpr uint32_t kDvcproHd1080 = 5;

// What a DV frame tells about itself in its header block, its VAUX and AAUX packs and its subcode.
class DVInfo : public SPL::BaseHeaderSimple {
 public:
  // Needs 120,000 bytes, the smallest frame there is.
  bool Parse(const uint8_t* frame, int32_t size);

  uint32_t system = 0;
  uint32_t frameSize = 0;  // in bytes
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t aspectX = 0;  // of the display: 4:3 or 16:9
  uint32_t aspectY = 0;
  uint32_t scanType = 0;

  // A camera may shoot at a rate other than its system's, and say so in an optional pack.
  uint32_t systemRateCode = 0;      // the system's rate in two BCD digits
  uint32_t frameRateCode = 0;       // the pictures' rate, likewise
  uint32_t codedRateNumerator = 0;  // the pictures' rate over frameRateDenominator
  uint32_t frameRateNumerator = 0;
  uint32_t frameRateDenominator = 0;
  uint32_t cadenceMode = 0;  // how pictures repeat to fill the system's rate; 0: they do not
  uint32_t cadencePhase = 0;
  bool integerRateFlag = false;

  bool hasAudio = false;
  uint32_t audioFormat = 0;  // 4 once the audio has been examined
  uint32_t audioSampleRate = 0;
  uint32_t audioBitsPerSample = 0;
  uint32_t audioChannels = 0;
  uint32_t audioBlockAlign = 0;

  bool timecodeValid = false;
  bool timecodeDropFrame = false;
  bool timecodeDropFrameUsed = false;
  uint32_t timecodeHours = 0;
  uint32_t timecodeMinutes = 0;
  uint32_t timecodeSeconds = 0;
  uint32_t timecodeFrames = 0;
  uint32_t timecodeFrameNumber = 0;  // frames since 00:00:00:00

 private:
  // Those that return a bool give false for a frame that is invalid.
  bool ReadFrame(const uint8_t* frame);
  bool SetFormat(uint32_t stype, bool dvcpro, bool fiftyHertz);
  void SetAspect(const uint8_t* control, bool dvcpro);
  void ReadRatePack(const uint8_t* pack, bool fiftyHertz);
  void DeriveCodedRate();
  void ReadAudio(const uint8_t* pack);
  void ReadTimecode(const uint8_t* pack);
};

}  // namespace SPL_DV
