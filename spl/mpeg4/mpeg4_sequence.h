#pragma once

#include <cstdint>

#include "spl/base_header.h"

namespace SPL_MPEG4 {

// The start of a VisualObjectSequence() (ISO/IEC 14496-2 6.2.2), start code 00 00 01 B0.
class MPEG4HdrVisObjSeqStart : public SPL::BaseHeaderSimple {
 public:
  bool Parse(const uint8_t* unit, int32_t size);

  uint8_t profile_and_level_indication = 0;
};

}  // namespace SPL_MPEG4
