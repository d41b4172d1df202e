#pragma once

#include "spl/base_parser.h"

namespace SPL_MPEG4 {

// Finds the start codes of an MPEG-4 Visual elementary stream.
class MPEG4Parser final : public SPL::BaseParserSimple {
 public:
  MPEG4Parser() = default;
  MPEG4Parser(uint32_t length, uint32_t /*unused*/) : BaseParserSimple(length) {}

  bool IsStartCode(const uint8_t* p) const override { return SPL::IsStartCodePrefix(p); }
};

}  // namespace SPL_MPEG4
