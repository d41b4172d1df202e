#include "spl/mpeg4/mpeg4_sequence.h"

#include "spl/base_parser.h"

namespace SPL_MPEG4 {

using SPL::Outcome;

bool MPEG4HdrVisObjSeqStart::Parse(const uint8_t* unit, int32_t size) {
  if (size < 5) return Conclude(Outcome::kNeedsMoreData);
  if (!SPL::IsStartCodePrefix(unit) || unit[3] != 0xB0) return Conclude(Outcome::kInvalid);
  profile_and_level_indication = unit[4];
  return Conclude(Outcome::kValid);
}

}  // namespace SPL_MPEG4
