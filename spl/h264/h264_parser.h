#pragma once

#include "spl/base_parser.h"

namespace SPL_H264 {

// Finds the start codes of an H.264 byte stream (Annex B): 00 00 00 01 or 00 00 01.
class H264Parser final : public SPL::BaseParserSimple {
 public:
  H264Parser() = default;
  H264Parser(uint32_t length, uint32_t /*unused*/) : BaseParserSimple(length) {}

  bool IsStartCode(const uint8_t* p) const override {
    return SPL::IsStartCodePrefix(p) || (p[0] == 0 && SPL::IsStartCodePrefix(p + 1));
  }
};

}  // namespace SPL_H264
