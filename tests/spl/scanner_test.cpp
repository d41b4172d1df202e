/*
 * Tests how the scanners find start codes and how they keep their place in a buffer. Two tests
 * follow offset, remaining bytes and unit length by hand through hits, misses and moves; the last
 * compares the scanners with a simple search over every short buffer of three byte values.
 */
#include <gmock/gmock.h>

#include "spl/h264/h264_parser.h"
#include "spl/mpeg2/ves_parser.h"
#include "spl/mpeg4/mpeg4_parser.h"
#include "tests/spl/parsing.h"

namespace test {
namespace {

// The scanner returns pointers into these bytes, so they must outlive its use.
void Bind(SPL::BaseParser& scanner, const Bytes& bytes) {
  scanner.SetBuffer(bytes.data(), static_cast<uint32_t>(bytes.size()));
}

TEST(Scanner, TellsWhereItStandsAfterAHitAndAMiss) {
  const Bytes bytes = Hex("11 00 00 01 B3 22 33 44 55 66");
  SPL_VES::VESParser scanner;
  Bind(scanner, bytes);
  EXPECT_EQ(scanner.GetUnitBytes(), 10);

  EXPECT_EQ(scanner.FindNextStartCode(), &bytes[1]);
  // The hit is at index 1 and the offset stands behind its four bytes, at 5. The unit length
  // counts from the start code to the end: 10 - 1 = 9.
  EXPECT_EQ(Values(scanner.GetOffset(), scanner.GetRemaining(), scanner.GetUnitLength()),
            Values(5, 5, 9));
  SPL::Unit unit;
  scanner.GetCurrentUnit(unit);
  EXPECT_EQ(unit.data, &bytes[1]);
  EXPECT_EQ(unit.length, 9);

  EXPECT_EQ(scanner.FindNextStartCode(), nullptr);
  EXPECT_EQ(scanner.GetOffset(), 6u);
  scanner.Clear();
  EXPECT_EQ(scanner.FindNextStartCode(), nullptr);
  EXPECT_EQ(scanner.GetUnitBytes(), 0);
}

TEST(Scanner, AdvancesFromTheStartCodeAndStaysInTheBuffer) {
  const Bytes bytes = Hex("11 00 00 01 B3 22 33 44 55 66");
  SPL_MPEG4::MPEG4Parser scanner(4, 0);
  Bind(scanner, bytes);
  const auto advance = [&](int32_t n) {
    // Advance returns the bytes that lay ahead before the move. After a hit it counts from the
    // start code, so 2 leads from 1 to offset 3 and returns 9; the next call counts from 3 and
    // returns 7. Moves past either end stop at 10 or 0.
    const int32_t ahead = scanner.Advance(n);
    return Values(ahead, scanner.GetOffset());
  };
  scanner.FindNextStartCode();
  EXPECT_EQ(advance(2), Values(9, 3));
  SPL::Unit unit;
  scanner.GetCurrentUnit(unit);  // less than a start code lies behind the offset
  EXPECT_EQ(unit.data, bytes.data());
  EXPECT_EQ(unit.length, 10);
  EXPECT_EQ(advance(2), Values(7, 5));
  EXPECT_EQ(advance(INT32_MAX), Values(5, 10));
  EXPECT_EQ(advance(-100), Values(0, 0));

  scanner.FindNextStartCode();
  Bind(scanner, bytes);  // forgets the hit
  EXPECT_EQ(advance(2), Values(10, 2));
}

// The scanner leaps through its buffer; here it is held against a walk from byte to byte.
void ExpectSameAsPlainWalk(SPL::BaseParser& scanner, const Bytes& bytes, bool fourByteCodes) {
  Bind(scanner, bytes);
  // Adding 4 to the index avoids size - 4, which would wrap for buffers under four bytes.
  for (size_t at = 0; at + 4 <= bytes.size(); ++at) {
    const uint8_t* const p = &bytes[at];
    if (p[0] != 0 || p[1] != 0 || !(p[2] == 1 || (fourByteCodes && p[2] == 0 && p[3] == 1)))
      continue;
    ASSERT_EQ(scanner.FindNextStartCode(), p) << testing::PrintToString(bytes);
    // Together with the loop's own step this skips four bytes, so a hit can't overlap the one
    // before.
    at += 3;
  }
  ASSERT_EQ(scanner.FindNextStartCode(), nullptr) << testing::PrintToString(bytes);
}

TEST(Scanner, FindsTheStartCodesInEveryShortBuffer) {
  SPL_VES::VESParser mpeg;
  SPL_H264::H264Parser h264;
  for (size_t size = 0, buffers = 1; size <= 9; ++size, buffers *= 3) {
    for (size_t number = 0; number < buffers && !HasFailure(); ++number) {
      Bytes bytes(size);
      // The digits of number in base 3, lowest first, become the bytes: 5 in two bytes gives 2, 1.
      // Up to nine bytes that makes 29524 buffers.
      for (size_t i = 0, rest = number; i < size; ++i, rest /= 3)
        bytes[i] = static_cast<uint8_t>(rest % 3);
      ExpectSameAsPlainWalk(mpeg, bytes, false);
      ExpectSameAsPlainWalk(h264, bytes, true);
    }
  }
}

}  // namespace
}  // namespace test
