// What the tests of the header parsers share.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <vector>

#include "spl/base_header.h"
#include "spl/base_parser.h"
#include "tests/support/bits.h"
#include "tests/support/bytes.h"

namespace SPL {

inline void PrintTo(Outcome outcome, std::ostream* out) {
  constexpr const char* kNames[] = {"valid", "needs more data", "invalid"};
  *out << kNames[static_cast<int>(outcome)];
}

}  // namespace SPL

namespace test {

using enum SPL::Outcome;

// Fields of any integer types as one list, to compare several at once.
template <typename... Fields>
std::vector<int64_t> Values(Fields... fields) {
  return {static_cast<int64_t>(fields)...};
}

inline SPL::Outcome OutcomeOf(const SPL::BaseHeader& header) {
  EXPECT_FALSE(header.IsValid() && header.NeedsMoreData());
  if (header.IsValid()) return kValid;
  return header.NeedsMoreData() ? kNeedsMoreData : kInvalid;
}

template <typename Header, typename... Context>
SPL::Outcome ParseInto(Header& header, const Bytes& unit, const Context&... context) {
  const auto size = static_cast<int32_t>(unit.size());
  bool result = false;
  if constexpr (sizeof...(Context) == 2) {
    result = header.ParseWithParameterSets(unit.data(), size, context...);
  } else {
    result = header.Parse(unit.data(), size, context...);
  }
  EXPECT_EQ(result, header.IsValid());
  return OutcomeOf(header);
}

template <typename Header, typename... Context>
SPL::Outcome Verdict(const Bytes& unit, const Context&... context) {
  Header header;
  return ParseInto(header, unit, context...);
}

// The header in a unit that must be valid.
template <typename Header, typename... Context>
Header Parsed(const Bytes& unit, const Context&... context) {
  Header header;
  EXPECT_EQ(ParseInto(header, unit, context...), kValid);
  return header;
}

// The unit's first `from` bytes and more, short of all of them, are not enough.
template <typename Header, typename... Context>
void ExpectCutsNeedMoreData(const Bytes& unit, size_t from, const Context&... context) {
  for (size_t size = from; size < unit.size(); ++size) {
    EXPECT_EQ(Verdict<Header>(Slice(unit, 0, size), context...), kNeedsMoreData) << size;
  }
}

// Every header of one kind in a stream, found the way a probe finds them.
template <typename Scanner, typename Header, typename... Context>
std::vector<Header> HeadersIn(const Bytes& stream, const Context&... context) {
  std::vector<Header> headers;
  Scanner scanner;
  scanner.SetBuffer(stream.data(), static_cast<uint32_t>(stream.size()));
  while (const uint8_t* const unit = scanner.FindNextStartCode()) {
    Header header;
    if (ParseInto(header, Bytes(unit, unit + scanner.GetUnitBytes()), context...) == kValid) {
      headers.push_back(header);
    }
  }
  return headers;
}

}  // namespace test
