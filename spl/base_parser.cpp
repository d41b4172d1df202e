#include "spl/base_parser.h"

#include <algorithm>
#include <cstring>

namespace SPL {

void BaseParserSimple::SetBuffer(const uint8_t* data, uint32_t byteCount) {
  buffer = data;
  size = std::min<uint32_t>(byteCount, INT32_MAX);
  offset = 0;
  atStartCode = false;
}

const uint8_t* BaseParserSimple::FindNextStartCode() {
  if (GetRemaining() < startCodeLength) return nullptr;
  const uint8_t* const first = buffer + offset;
  const uint8_t* const last = buffer + size - startCodeLength;

  // The third or fourth byte of a start code is 01, which is rare in coded data: memchr leaps from
  // one to the next, and only the two positions that each could belong to are examined.
  for (const uint8_t* one = first + 2;; ++one) {
    one = static_cast<const uint8_t*>(std::memchr(one, 1, static_cast<size_t>(last + 4 - one)));
    if (one == nullptr) break;
    if (one[-1] != 0) continue;
    for (const uint8_t* p = one - first > 2 ? one - 3 : first; p <= std::min(one - 2, last); ++p) {
      if (!IsStartCode(p)) continue;
      atStartCode = true;
      offset = static_cast<uint32_t>(p - buffer) + startCodeLength;
      return p;
    }
  }
  offset = size - startCodeLength;
  return nullptr;
}

// Counts from one start code's length before the offset, but never from before the buffer.
int32_t BaseParserSimple::GetUnitBytes() const {
  return static_cast<int32_t>(GetRemaining() + std::min(offset, startCodeLength));
}

int32_t BaseParserSimple::Advance(int32_t n) {
  if (atStartCode) offset -= startCodeLength;
  atStartCode = false;
  const auto remaining = static_cast<int32_t>(GetRemaining());
  offset = static_cast<uint32_t>(std::clamp<int64_t>(int64_t{offset} + n, 0, size));
  return remaining;
}

void BaseParserSimple::GetCurrentUnit(Unit& unit) const {
  unit.length = GetUnitBytes();
  unit.data = buffer + size - unit.length;
}

}  // namespace SPL
