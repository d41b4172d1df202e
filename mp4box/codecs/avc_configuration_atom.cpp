/*
 * Turns a stored decoder configuration record into joined parameter sets and into picture facts
 * from the first SPS that parses. Read keeps the body in `raw`, ParseRecord cuts it into spans
 * that borrow from `raw`, and ConvertRecord joins these into `config` and hands a start-code copy
 * to EvaluateSequenceParameterSet. So `raw` must not change until the conversion ends. The free
 * functions derive frame duration and rate from the SPS, and the global settings decide the form
 * of `config` and the scale of the rate.
 */
#include "mp4box/codecs/avc_configuration_atom.h"

#include <algorithm>
#include <cmath>

#include "mp4box/body_reader.h"
#include "spl/h264/h264_aspect_ratio.h"
#include "spl/h264/h264_parser.h"
#include "spl/saturate.h"
#include "spl/time_units.h"

using SPL_H264::H264HdrSeqParSet;

namespace {

using ByteSpan = std::span<const uint8_t>;

// Version, profile, compatibility, level, length size and SPS count, one byte each, come before
// the first set.
constexpr size_t kFixedRecordBytes = 6;
constexpr uint32_t kStartCodeBytes = 4;
constexpr int kMostSequenceParameterSets = 32;

struct ExactRate {
  uint32_t value;
  uint32_t snapped;
};
constexpr ExactRate kExactRates[] = {{14, 14000},    {15, 15000},    {24, 24000},    {25, 25000},
                                     {30, 30000},    {50, 50000},    {60, 60000},    {2997, 30000},
                                     {3000, 30000},  {14000, 14000}, {24000, 24000}, {29970, 30000},
                                     {30000, 30000}, {59940, 60000}, {60000, 60000}};

// A frame of `ticks` at a clock of `snapped`; the first that is near enough holds.
struct NearRate {
  uint32_t ticks;
  uint32_t snapped;
};
// The order matters, since the search stops at the first entry within the tolerance.
constexpr NearRate kNearRates[] = {{2002, 24000}, {2000, 24000}, {2002, 30000}, {2000, 30000},
                                   {1000, 24000}, {1000, 25000}, {1001, 30000}, {1000, 30000},
                                   {1001, 60000}, {1000, 60000}};

// Moves `count` sets, each behind a 16-bit length, from the front of `record` to `sets`.
bool TakeParameterSets(ByteSpan& record, size_t count, std::vector<ByteSpan>& sets) {
  for (size_t i = 0; i < count; ++i) {
    if (record.size() < 2) return false;
    const size_t length = SPL::LoadBigEndian<uint16_t>(record.data());
    // The check above makes `record.size() - 2` safe from wrapping. With 00 04 67 64 00 1F 68 the
    // length 4 fits in the 5 bytes left; the set is 67 64 00 1F and `record` goes on at 68. On
    // failure the sets taken so far stay in `sets`.
    if (length > record.size() - 2) return false;
    sets.push_back(record.subspan(2, length));
    record = record.subspan(2 + length);
  }
  return true;
}

// The sets end to end, each behind `prefixBytes` bytes of the number that `prefix` gives for it.
std::vector<uint8_t> JoinParameterSets(std::span<const ByteSpan> sets, uint32_t prefixBytes,
                                       uint32_t (*prefix)(ByteSpan set)) {
  // The size is summed up first, so the buffer is allocated once and `out` stays valid throughout
  // the copying.
  size_t total = 0;
  for (const ByteSpan set : sets) total += prefixBytes + set.size();
  std::vector<uint8_t> joined(total);
  uint8_t* out = joined.data();
  for (const ByteSpan set : sets) {
    WriteBigEndianLength(out, prefixBytes, prefix(set));
    out = std::ranges::copy(set, out + prefixBytes).out;
  }
  return joined;
}

// Written in four bytes this is 00 00 00 01.
uint32_t StartCode(ByteSpan /*set*/) { return 1; }
uint32_t Length(ByteSpan set) { return static_cast<uint32_t>(set.size()); }

uint8_t ConstraintByte(const H264HdrSeqParSet& sps) {
  // Rebuilds the byte that lies between profile and level in an SPS, first flag on top: sets 0 and
  // 1 alone give 0xC0.
  return static_cast<uint8_t>(sps.constraint_set0_flag << 7 | sps.constraint_set1_flag << 6 |
                              sps.constraint_set2_flag << 5 | sps.constraint_set3_flag << 4 |
                              sps.constraint_set4_flag << 3 | sps.constraint_set5_flag << 2 |
                              sps.reserved_zero_2bits);
}

uint32_t FrameRate(const H264HdrSeqParSet& sps) {
  const auto duration = static_cast<int32_t>(GetFrameDuration(sps));
  // Also keeps zero out of the division: one unit at a time scale above 20,000,000 truncates to a
  // duration of 0.
  if (duration < 1) return 0;
  const MP4AtomSettings settings = CMP4BaseAtom::GetSettings();
  // With 1001 units at a time scale of 60000 the duration is 333666, the rate comes to 29970.09,
  // and its whole part 29970 snaps to 30000.
  const uint32_t rate = SnapFrameRate(double{kTimeUnitsPerSecond} / duration * 1000.0, &settings,
                                      sps.time_scale, sps.num_units_in_tick);
  return settings.avcFullFrameRate != 0 ? rate : rate / 2;
}

}  // namespace

Status CH264SpecificBoxAtom::Read(CMP4BaseStream* stream) {
  BodyReader body(*this, *stream);
  body.Bytes(raw, body.Left());
  if (body.Failed()) return body.Result();
  // Cleared before the conversion, so a record that is rejected leaves no configuration of an
  // earlier read. A missing SPS is noticed only after `config` has been filled, and then it stays.
  config.clear();
  return GuardAllocation([this] { return ConvertRecord(); });
}

bool CH264SpecificBoxAtom::ParseRecord(ParameterSets& sets) {
  if (raw.size() < kFixedRecordBytes) return false;
  configurationVersion = raw[0];
  profile = raw[1];
  profileCompatibility = raw[2];
  level = raw[3];
  // The upper bits of this byte and the next are reserved: 0xFF gives 3, for four-byte lengths,
  // and 0xE1 gives one SPS.
  lengthSizeMinusOne = raw[4] & 3;
  numSequenceParameterSets = raw[5] & 31;

  ByteSpan rest = ByteSpan(raw).subspan(kFixedRecordBytes);
  // The count of picture parameter sets follows the last SPS, so there must be a byte left to read
  // it from. Both kinds go to the same list, SPS first; bytes behind the last picture parameter
  // set are ignored.
  if (!TakeParameterSets(rest, numSequenceParameterSets, sets) || rest.empty()) return false;
  numPictureParameterSets = rest[0];
  rest = rest.subspan(1);
  return TakeParameterSets(rest, numPictureParameterSets, sets);
}

Status CH264SpecificBoxAtom::ConvertRecord() {
  ParameterSets sets;
  if (!ParseRecord(sets)) return MP4_STATUS_INVALID_DATA;

  // Built whatever the setting says, because the SPS search below finds units by their start
  // codes.
  const std::vector<uint8_t> byteStream = JoinParameterSets(sets, kStartCodeBytes, StartCode);
  if (GetSettings().avcStartCodes != 0) {
    config = byteStream;
  } else {
    const uint32_t lengthBytes = lengthSizeMinusOne + 1U;
    // A set of 300 bytes does not fit a one-byte length, as 300 >> 8 is 1. Sets come with 16-bit
    // lengths, so longer prefixes always suffice. The 64-bit operand keeps the shift by 32 defined
    // for four-byte prefixes.
    const auto tooLong = [=](ByteSpan set) { return uint64_t{set.size()} >> 8 * lengthBytes != 0; };
    if (std::ranges::any_of(sets, tooLong)) return MP4_STATUS_INVALID_DATA;
    config = JoinParameterSets(sets, lengthBytes, Length);
  }
  return EvaluateSequenceParameterSet(byteStream.data(), Length(byteStream));
}

Status CH264SpecificBoxAtom::EvaluateSequenceParameterSet(const uint8_t* data, uint32_t byteCount) {
  H264HdrSeqParSet sps;
  // Nothing is assigned before an SPS is found, so a failure leaves the fields as ParseRecord set
  // them.
  if (!FindSequenceParameterSet(data, byteCount, sps)) return MP4_STATUS_INVALID_ARGUMENT;

  profile = sps.profile_idc;
  profileCompatibility = ConstraintByte(sps);
  constraintSet0 = sps.constraint_set0_flag;
  constraintSet1 = sps.constraint_set1_flag;
  constraintSet2 = sps.constraint_set2_flag;
  level = sps.level_idc;
  SetVisibleArea(sps);

  // Samples of an unspecified shape are taken for square.
  const SPL_H264::SampleAspectRatio ratio =
      sps.aspect_ratio_idc != 0 ? GetSampleAspectRatio(sps) : SPL_H264::SampleAspectRatio{1, 1};
  aspectRatioIdc = static_cast<uint8_t>(sps.aspect_ratio_idc);
  sarWidth = static_cast<uint16_t>(ratio.x);
  sarHeight = static_cast<uint16_t>(ratio.y);
  frameRate = FrameRate(sps);
  return MP4_STATUS_OK;
}

void CH264SpecificBoxAtom::SetVisibleArea(const H264HdrSeqParSet& sps) {
  const SPL_H264::VisibleArea area = sps.GetVisibleArea();
  cropLeft = area.left;
  cropTop = area.top;
  cropRight = area.right;
  cropBottom = area.bottom;
}

// A broken SPS can keep its parser busy up to the end of the buffer, so no more of them are tried
// than a stream can have.
bool FindSequenceParameterSet(const uint8_t* data, uint32_t size, H264HdrSeqParSet& sps) {
  SPL_H264::H264Parser scanner;
  scanner.SetBuffer(data, size);
  SPL_H264::H264HdrNU header;
  for (int tried = 0; tried < kMostSequenceParameterSets;) {
    const uint8_t* unit = scanner.FindNextStartCode();
    if (unit == nullptr) break;
    const int32_t unitBytes = scanner.GetUnitBytes();
    // Units of other types do not count as tries; only an SPS that fails to parse uses one up.
    if (!header.Parse(unit, unitBytes) || header.nal_unit_type != sps.expectedNalUnitType) continue;
    if (sps.Parse(unit, unitBytes)) return true;
    ++tried;
  }
  return false;
}

int64_t GetFrameDuration(const H264HdrSeqParSet& sps) {
  if (sps.IsValid() && sps.vui_parameters_present_flag && sps.timing_info_present_flag &&
      sps.time_scale != 0 && sps.num_units_in_tick != 0) {
    return 2 * kTimeUnitsPerSecond * sps.num_units_in_tick / sps.time_scale;  // a tick is a field
  }
  const uint32_t height = sps.FrameHeight();
  // Heights of 480 and 224 are taken for 30 frames a second, a duration of 333333; all others for
  // 25, or 400000.
  return kTimeUnitsPerSecond / (height == 480 || height == 224 ? 30 : 25);
}

uint32_t SnapFrameRate(double value, const MP4AtomSettings* settings, uint32_t timeScale,
                       uint32_t numUnitsInTick) {
  // The exact table is compared with the whole part only, so a small fraction left by a truncated
  // duration does no harm.
  const auto whole = static_cast<uint32_t>(SPL::TruncateTo<int64_t>(value));
  for (const ExactRate& rate : kExactRates) {
    if (rate.value == whole) return rate.snapped;
  }
  for (const NearRate& rate : kNearRates) {
    if (FrameRateDistance(rate.ticks, rate.snapped, value) < 0.001F) return rate.snapped;
  }
  if (timeScale == 0) return whole;
  // `settings` is dereferenced only for a time scale above 240,000, and must not be null then.
  if (timeScale <= 240'000 || settings->layoutOption7 == 0) return timeScale;
  if (numUnitsInTick == 0) return whole;
  // Two ticks make a frame, hence the doubling: a time scale of 1,000,000 with 20,000 units gives
  // 25 frames a second, returned as 25000.
  return SPL::TruncateTo<uint32_t>(static_cast<float>(timeScale) /
                                   (static_cast<float>(numUnitsInTick) * 2.0F) * 1000.0F);
}

float FrameRateDistance(uint32_t a, uint32_t b, double value) {
  // An infinite distance is never near, so a zero rate matches no table entry and nothing is
  // divided by zero.
  if (b == 0 || value == 0) return HUGE_VALF;
  return static_cast<float>(std::abs(static_cast<double>(a) / b - 1 / value));
}

void WriteBigEndianLength(uint8_t* out, uint32_t byteCount, uint32_t value) {
  if (byteCount <= sizeof value) SPL::StoreBigEndian(out, value, byteCount);
}
