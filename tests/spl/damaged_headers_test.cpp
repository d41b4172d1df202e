#include <gmock/gmock.h>

#include <random>

#include "spl/h263/h263_picture.h"
#include "spl/h264/h264_picture_state.h"
#include "spl/mpeg2/ves_picture.h"
#include "spl/mpeg2/ves_sequence.h"
#include "spl/mpeg4/mpeg4_plane.h"
#include "tests/spl/parsing.h"

namespace test {
namespace {

// The sanitizers do the judging here; the tests only see to it that enough units get through.
class DamagedHeaders : public testing::Test {
 protected:
  // Runs of zeros make the huge codes that a parser must survive, runs of ones the marker bits.
  Bytes Noise(const char* start) {
    Bytes unit = Hex(start);
    for (auto runs = random() % 40; runs > 0; --runs) {
      const auto kind = random() % 8;
      const auto value = static_cast<uint8_t>(kind == 0 ? 0 : kind == 1 ? 0xFF : random());
      unit.insert(unit.end(), kind <= 1 ? 1 + random() % 4 : 1, value);
    }
    return Slice(unit, 0);  // with no spare capacity, which would hide a read past the end
  }

  std::mt19937 random{1};
};

TEST_F(DamagedHeaders, OfH264DoNoHarm) {
  SPL_H264::H264HdrSeqParSet sps;
  SPL_H264::H264HdrPictParSet pps;
  SPL_H264::H264HdrSlice slice;
  SPL_H264::H264StateSlices state;
  int valid = 0;
  for (int i = 0; i < 10000; ++i) {
    ParseInto(sps, Noise(i % 4 == 0 ? "000001 67 76001e" : "000001 67 42001e"));
    ParseInto(pps, Noise("000001 68"));
    if (!sps.IsValid() || !pps.IsValid()) continue;
    pps.pic_parameter_set_id = 0;
    pps.seq_parameter_set_id = sps.seq_parameter_set_id;
    for (const char* start : {"000001 65", "000001 21", "000001 01", "000001 34"}) {
      valid += ParseInto(slice, Noise(start), sps, pps) == kValid;
      state.AddSlice(slice, sps);
    }
  }
  EXPECT_GT(valid, 100);
}

TEST_F(DamagedHeaders, OfTheOtherSyntaxesDoNoHarm) {
  SPL_MPEG4::MPEG4HdrVidObjLayer layer;
  SPL_H263::H263HdrPicture picture;
  int valid = 0;
  for (int i = 0; i < 20000; ++i) {
    ParseInto(layer, Noise(i % 4 == 0 ? "00000120 09" : "00000120"));
    valid += Verdict<SPL_MPEG4::MPEG4HdrVidObjPlane>(Noise("000001b6"), layer) == kValid;
    Verdict<SPL_VES::VESSeqHdr>(Noise("000001b3"));
    Verdict<SPL_VES::VESPictureCodingExt>(Noise("000001b5"));
    ParseInto(picture, Noise("00008002"));
    EXPECT_LE(picture.GetWidth(), 2048);
  }
  EXPECT_GT(valid, 100);
}

}  // namespace
}  // namespace test
