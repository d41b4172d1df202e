#pragma once

#include <cstdint>

#include "spl/h264/h264_slice.h"
#include "spl/h264/h264_sps.h"

namespace SPL_H264 {

// Follows the slices of a stream in decoding order and tells which of them begin a picture (a frame
// or a field) and which a frame. It also keeps the picture order count of H.264 8.2.1, modulo 2^32
// and without regard to memory_management_control_operation 5.
class H264StateSlices {
 public:
  void Reset() { *this = {}; }

  // `sps` is the set that the slice was parsed with; when it is not valid, nothing happens.
  void AddSlice(const H264HdrSlice& slice, const H264HdrSeqParSet& sps);

  bool IsNewPicture() const { return newPicture; }

  static bool IsFirstSliceOfPicture(const H264HdrSlice& previous, const H264HdrSlice& slice,
                                    const H264HdrSeqParSet& sps);

  bool newPicture = true;   // the last slice began a picture
  bool newFrame = true;     // and with it a frame
  int32_t picOrderCnt = 0;  // of the picture last begun

  // Of the last slice. A field sets only the count of its own parity.
  int32_t TopFieldOrderCnt = 0;
  int32_t BottomFieldOrderCnt = 0;
  int32_t currentPicOrderCnt = 0;

 private:
  void DecodeOrderType0(const H264HdrSlice& slice, const H264HdrSeqParSet& sps);
  void DecodeOrderType1(const H264HdrSlice& slice, const H264HdrSeqParSet& sps);
  void DecodeOrderType2(const H264HdrSlice& slice, const H264HdrSeqParSet& sps);
  uint32_t NextFrameNumOffset(const H264HdrSlice& slice, const H264HdrSeqParSet& sps);
  void SetOrderCounts(const H264HdrSlice& slice, int64_t top, int64_t bottom);
  bool BeginField(const H264HdrSlice& slice);

  H264HdrSlice previousSlice;
  int32_t lastFrameNum = -1;  // of the picture last begun
  bool topFieldSeen = false;  // in the current frame
  bool bottomFieldSeen = false;

  int32_t prevPicOrderCntMsb = 0;
  int32_t prevPicOrderCntLsb = 0;
  uint32_t prevFrameNum = 0;
  uint32_t prevFrameNumOffset = 0;
};

}  // namespace SPL_H264
