#pragma once

#include <cstdint>
#include <initializer_list>

#include "spl/base_header.h"
#include "spl/syntax_reader.h"

namespace SPL_H264 {

// Values of nal_unit_type, H.264 Table 7-1.
inline constexpr uint8_t kNalSlice = 1;
inline constexpr uint8_t kNalIdrSlice = 5;
inline constexpr uint8_t kNalSequenceParameterSet = 7;
inline constexpr uint8_t kNalPictureParameterSet = 8;
inline constexpr uint8_t kNalSliceExtension = 20;

// What every H.264 header begins with: a start code and the NAL unit header byte (H.264 7.3.1).
class NalUnitBase : public SPL::BaseHeaderSimple {
 public:
  uint8_t startCodeLength = 0;  // 3 or 4
  uint8_t nal_ref_idc = 0;
  uint8_t nal_unit_type = 0;

 protected:
  // Unless `types` is empty, a unit of any other type is invalid and its header byte is not stored.
  SPL::Outcome ReadNalHeader(const uint8_t* unit, int32_t size,
                             std::initializer_list<uint32_t> types = {});

  // A reader of the payload behind a valid header.
  SPL::SyntaxReader Payload(const uint8_t* unit, int32_t size) const {
    return {unit + startCodeLength + 1, size - startCodeLength - 1, true};
  }
};

// The NAL unit header on its own; valid for the types 1 to 15, 19 and 20.
class H264HdrNU : public NalUnitBase {
 public:
  bool Parse(const uint8_t* unit, int32_t size);
};

}  // namespace SPL_H264
