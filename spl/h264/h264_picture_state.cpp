#include "spl/h264/h264_picture_state.h"

#include <algorithm>
#include <numeric>

namespace SPL_H264 {

namespace {

// The sum of the first `count` offset_for_ref_frame; entries that were not stored count as 0.
uint32_t SumOfOffsets(const H264HdrSeqParSet& sps, uint32_t count) {
  const auto& offsets = sps.offset_for_ref_frame;
  const int32_t* const end = offsets.data() + std::min<size_t>(count, offsets.size());
  return static_cast<uint32_t>(std::accumulate(offsets.data(), end, int64_t{0}));
}

}  // namespace

void H264StateSlices::AddSlice(const H264HdrSlice& slice, const H264HdrSeqParSet& sps) {
  if (!sps.IsValid()) return;
  switch (sps.pic_order_cnt_type) {
    case 0: DecodeOrderType0(slice, sps); break;
    case 1: DecodeOrderType1(slice, sps); break;
    default: DecodeOrderType2(slice, sps); break;
  }
  prevFrameNum = slice.frame_num;

  newFrame = false;
  newPicture = IsFirstSliceOfPicture(previousSlice, slice, sps);
  if (newPicture) {
    picOrderCnt = currentPicOrderCnt;
    newFrame = !slice.field_pic_flag || BeginField(slice);
    lastFrameNum = static_cast<int32_t>(slice.frame_num);
  }
  previousSlice = slice;
}

// After 7.4.1.2.4, but neither nal_ref_idc nor being IDR is compared, nor the pic_order_cnt_lsb of
// two fields.
bool H264StateSlices::IsFirstSliceOfPicture(const H264HdrSlice& previous, const H264HdrSlice& slice,
                                            const H264HdrSeqParSet& sps) {
  if (!previous.IsValid() || !slice.IsValid() || !sps.IsValid()) return true;
  const auto differs = [&](auto field) { return previous.*field != slice.*field; };
  if (previous.IsIdr() && slice.IsIdr() && differs(&SliceFields::idr_pic_id)) return true;
  if (differs(&SliceFields::pic_parameter_set_id) || differs(&SliceFields::frame_num) ||
      differs(&SliceFields::field_pic_flag) || differs(&SliceFields::bottom_field_flag)) {
    return true;
  }
  if (sps.pic_order_cnt_type == 0) {
    return (!slice.field_pic_flag && differs(&SliceFields::pic_order_cnt_lsb)) ||
           differs(&SliceFields::delta_pic_order_cnt_bottom);
  }
  return sps.pic_order_cnt_type == 1 && differs(&SliceFields::delta_pic_order_cnt);
}

// Notes a new field, and tells whether it is the first of its frame.
bool H264StateSlices::BeginField(const H264HdrSlice& slice) {
  const bool first = static_cast<int32_t>(slice.frame_num) != lastFrameNum ||
                     (slice.IsIdr() && previousSlice.IsValid() && !previousSlice.IsIdr()) ||
                     (topFieldSeen && bottomFieldSeen);
  if (first) topFieldSeen = bottomFieldSeen = false;
  (slice.bottom_field_flag ? bottomFieldSeen : topFieldSeen) = true;
  return first;
}

// 8.2.1.1
void H264StateSlices::DecodeOrderType0(const H264HdrSlice& slice, const H264HdrSeqParSet& sps) {
  if (slice.IsIdr()) prevPicOrderCntMsb = prevPicOrderCntLsb = 0;
  const int64_t MaxPicOrderCntLsb = int64_t{1} << sps.PicOrderCntLsbBits();
  const auto lsb = static_cast<int32_t>(slice.pic_order_cnt_lsb);
  const int64_t step = int64_t{lsb} - prevPicOrderCntLsb;
  int64_t PicOrderCntMsb = prevPicOrderCntMsb;
  if (-step >= MaxPicOrderCntLsb / 2) PicOrderCntMsb += MaxPicOrderCntLsb;
  if (step > MaxPicOrderCntLsb / 2) PicOrderCntMsb -= MaxPicOrderCntLsb;

  const int64_t count = PicOrderCntMsb + lsb;
  SetOrderCounts(slice, count, count + slice.delta_pic_order_cnt_bottom);
  if (slice.nal_ref_idc != 0) {
    prevPicOrderCntMsb = static_cast<int32_t>(PicOrderCntMsb);
    prevPicOrderCntLsb = lsb;
  }
}

// 8.2.1.2
void H264StateSlices::DecodeOrderType1(const H264HdrSlice& slice, const H264HdrSeqParSet& sps) {
  const uint32_t FrameNumOffset = NextFrameNumOffset(slice, sps);
  const uint32_t cycleLength = sps.num_ref_frames_in_pic_order_cnt_cycle;
  uint32_t absFrameNum = cycleLength != 0 ? FrameNumOffset + slice.frame_num : 0;
  if (slice.nal_ref_idc == 0 && absFrameNum > 0) --absFrameNum;

  int64_t expectedPicOrderCnt = 0;
  if (absFrameNum > 0) {
    const uint32_t expectedDeltaPerPicOrderCntCycle = SumOfOffsets(sps, cycleLength);
    const uint32_t picOrderCntCycleCnt = (absFrameNum - 1) / cycleLength;
    const uint32_t frameNumInPicOrderCntCycle = (absFrameNum - 1) % cycleLength;
    expectedPicOrderCnt = picOrderCntCycleCnt * expectedDeltaPerPicOrderCntCycle +
                          SumOfOffsets(sps, frameNumInPicOrderCntCycle + 1);
  }
  if (slice.nal_ref_idc == 0) expectedPicOrderCnt += sps.offset_for_non_ref_pic;

  const int64_t top = expectedPicOrderCnt + slice.delta_pic_order_cnt[0];
  SetOrderCounts(slice, top,
                 top + sps.offset_for_top_to_bottom_field + slice.delta_pic_order_cnt[1]);
}

// 8.2.1.3
void H264StateSlices::DecodeOrderType2(const H264HdrSlice& slice, const H264HdrSeqParSet& sps) {
  const int64_t FrameNumOffset = NextFrameNumOffset(slice, sps);
  if (slice.IsIdr()) {
    TopFieldOrderCnt = BottomFieldOrderCnt = currentPicOrderCnt = 0;
    return;
  }
  const int64_t tempPicOrderCnt =
      2 * (FrameNumOffset + slice.frame_num) - (slice.nal_ref_idc == 0 ? 1 : 0);
  SetOrderCounts(slice, tempPicOrderCnt, tempPicOrderCnt);
}

// FrameNumOffset of types 1 and 2: it grows by MaxFrameNum whenever frame_num wraps.
uint32_t H264StateSlices::NextFrameNumOffset(const H264HdrSlice& slice,
                                             const H264HdrSeqParSet& sps) {
  if (slice.IsIdr()) {
    prevFrameNumOffset = 0;
  } else if (slice.frame_num < prevFrameNum) {
    prevFrameNumOffset += static_cast<uint32_t>(uint64_t{1} << sps.FrameNumBits());
  }
  return prevFrameNumOffset;
}

// A frame takes both counts, a field its own. The deltas that only a frame codes are 0 in a field,
// so one formula for `bottom` serves both.
void H264StateSlices::SetOrderCounts(const H264HdrSlice& slice, int64_t top, int64_t bottom) {
  if (!slice.field_pic_flag) {
    TopFieldOrderCnt = static_cast<int32_t>(top);
    BottomFieldOrderCnt = static_cast<int32_t>(bottom);
    currentPicOrderCnt = std::min(TopFieldOrderCnt, BottomFieldOrderCnt);
  } else if (slice.bottom_field_flag) {
    currentPicOrderCnt = BottomFieldOrderCnt = static_cast<int32_t>(bottom);
  } else {
    currentPicOrderCnt = TopFieldOrderCnt = static_cast<int32_t>(top);
  }
}

}  // namespace SPL_H264
