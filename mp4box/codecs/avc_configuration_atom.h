#pragma once

#include <span>
#include <vector>

#include "mp4box/base_atom.h"
#include "mp4box/codecs/config_bytes.h"
#include "spl/h264/h264_sps.h"

// 'avcC': an AVCDecoderConfigurationRecord (ISO/IEC 14496-15 5.3.3.1), with what its first valid
// sequence parameter set says about the pictures.
class CH264SpecificBoxAtom : public CMP4BaseAtom {
 public:
  explicit CH264SpecificBoxAtom(const CMP4BaseAtom& header) : CMP4BaseAtom(header) {}

  // MP4_STATUS_INVALID_DATA for a record that does not hold the sets it announces, or whose length
  // prefix is too short for one of them when prefixes are asked for; MP4_STATUS_INVALID_ARGUMENT
  // when there is no valid SPS.
  Status Read(CMP4BaseStream* stream) override;

  uint32_t GetDecoderConfig(const uint8_t** data) const { return LendConfigBytes(config, data); }
  uint32_t GetRawConfig(const uint8_t** data) const { return LendConfigBytes(raw, data); }

  // Takes parameter sets behind start codes.
  Status EvaluateSequenceParameterSet(const uint8_t* data, uint32_t byteCount);

  uint8_t configurationVersion = 0;
  uint8_t profile = 0;  // from here to `level`: as the SPS has them, whatever the record says
  uint8_t profileCompatibility = 0;
  uint8_t constraintSet0 = 0;
  uint8_t constraintSet1 = 0;
  uint8_t constraintSet2 = 0;
  uint8_t level = 0;
  uint8_t lengthSizeMinusOne = 0;
  uint8_t aspectRatioIdc = 0;
  uint8_t numSequenceParameterSets = 0;
  uint8_t numPictureParameterSets = 0;

  // The parameter sets, each behind a start code or, without the setting `avcStartCodes`, behind a
  // length like those in the samples. A built box, which has no `raw`, writes this as its body.
  std::vector<uint8_t> config;
  std::vector<uint8_t> raw;  // the body as stored

  uint32_t cropLeft = 0;  // the edges of the visible area; right and bottom lie outside it
  uint32_t cropTop = 0;
  uint32_t cropRight = 0;
  uint32_t cropBottom = 0;
  uint16_t sarWidth = 0;
  uint16_t sarHeight = 0;
  uint32_t frameRate = 0;  // see SnapFrameRate; 0 when there is none

 protected:
  void WriteBody(BodyWriter& body) override;

 private:
  using ParameterSets = std::vector<std::span<const uint8_t>>;

  bool ParseRecord(ParameterSets& sets);
  Status ConvertRecord();
  void SetVisibleArea(const SPL_H264::H264HdrSeqParSet& sps);
};

// The first valid SPS among units behind start codes.
bool FindSequenceParameterSet(const uint8_t* data, uint32_t size, SPL_H264::H264HdrSeqParSet& sps);

// In 100-ns units. Without timing information it is a guess from the picture height.
int64_t GetFrameDuration(const SPL_H264::H264HdrSeqParSet& sps);

// Moves a rate in frames per 1000 seconds to the customary one that it is near. Any other rate
// usually gives `timeScale` itself, which is in no such unit.
uint32_t SnapFrameRate(double value, const MP4AtomSettings* settings, uint32_t timeScale,
                       uint32_t numUnitsInTick);

// How far the frame duration a / b is from that of the rate `value`.
float FrameRateDistance(uint32_t a, uint32_t b, double value);

// The low `byteCount` bytes of `value`; nothing unless that is 1 to 4.
void WriteBigEndianLength(uint8_t* out, uint32_t byteCount, uint32_t value);
