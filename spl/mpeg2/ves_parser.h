#pragma once

#include "spl/base_parser.h"

namespace SPL_VES {

// Finds the start codes of an MPEG-1 or MPEG-2 video elementary stream.
class VESParser final : public SPL::BaseParserSimple {
 public:
  bool IsStartCode(const uint8_t* p) const override { return SPL::IsStartCodePrefix(p); }
};

}  // namespace SPL_VES
