/*
 * Checks the bit reader on small hand-made buffers: plain fields, Exp-Golomb codes, reads past the
 * end, and the removal of emulation prevention bytes. ReaderOver sets up a reader with that
 * removal off unless a test asks for it.
 */
#include "spl/bitstream_reader.h"

#include <gmock/gmock.h>

#include <memory>

#include "tests/support/bytes.h"

namespace test {
namespace {

SPL::BitstreamReader ReaderOver(const Bytes& bytes, bool dropEmulationPrevention = false) {
  SPL::BitstreamReader reader(dropEmulationPrevention);
  reader.Init(bytes.data(), static_cast<int32_t>(bytes.size()));
  return reader;
}

TEST(BitstreamReader, ReadsFieldsOfAnyWidthAtAnyPosition) {
  const Bytes bytes = Hex("12 34 56 78 9A BC DE F0 11 22 33 44 55");
  auto reader = ReaderOver(bytes);
  EXPECT_EQ(reader.GetBits(0), 0u);
  EXPECT_EQ(reader.GetBits(24), 0x123456u);
  EXPECT_EQ(reader.ShowBits(12), 0x789u);
  EXPECT_EQ(reader.GetBits(12), 0x789u);
  EXPECT_EQ(reader.GetBits(32), 0xABCDEF01u);
  // A field wider than 32 bits gives its first 32 and still moves past all 36: of 1 22 33 44 55
  // the last digit is dropped.
  EXPECT_EQ(reader.GetBits(36), 0x12233445u);
  EXPECT_EQ(reader.BitsLeft(), 0);
  EXPECT_FALSE(reader.overrun);
}

TEST(BitstreamReader, ReadsOnesAfterTheEndUntilItIsGivenAnotherBuffer) {
  const Bytes bytes = Hex("A5");
  auto reader = ReaderOver(bytes);
  EXPECT_EQ(reader.ShowBits(9), 1u);
  EXPECT_TRUE(reader.overrun);
  EXPECT_EQ(reader.BitsLeft(), 8);
  // The overrun lasts: 8 bits are left, yet reads keep giving 1 until Init. GetUE sees that 1 as
  // the code for 0.
  EXPECT_EQ(reader.GetBits(4), 1u);
  EXPECT_EQ(reader.GetUE(), 0u);

  reader.Init(bytes.data(), 1);
  EXPECT_EQ(reader.GetBits(8), 0xA5u);
  EXPECT_FALSE(reader.overrun);

  // A null buffer counts as empty, whatever its size.
  reader.Init(nullptr, 4);
  EXPECT_EQ(reader.GetBit(), 1u);
  EXPECT_TRUE(reader.overrun);
}

TEST(BitstreamReader, DecodesExpGolombCodes) {
  const Bytes bytes = Hex("A6 40");  // 1 010 011 00100
  auto asUnsigned = ReaderOver(bytes);
  auto asSigned = ReaderOver(bytes);
  for (const uint32_t value : {0u, 1u, 2u, 3u}) EXPECT_EQ(asUnsigned.GetUE(), value);
  for (const int32_t value : {0, 1, -1, 2}) EXPECT_EQ(asSigned.GetSE(), value);

  // 31 zeros, a one and 31 ones give 2^31 - 1 + 2^31 - 1 = 0xFFFFFFFE. The next buffer has 40
  // zeros, too many for 32 bits, and yields the largest value.
  const Bytes longest = Hex("00 00 00 01 FF FF FF FE");
  const Bytes tooLong = Hex("00 00 00 00 00 80 00 00 00 00 00");
  EXPECT_EQ(ReaderOver(longest).GetUE(), 0xFFFFFFFEu);
  EXPECT_EQ(ReaderOver(tooLong).GetUE(), UINT32_MAX);
  EXPECT_EQ(ReaderOver(tooLong).GetSE(), INT32_MAX);
}

TEST(BitstreamReader, DropsExactlyTheEmulationPreventionBytesAtEveryAlignment) {
  const struct {
    const char* stored;
    const char* read;  // zeros at the end stand in for the dropped bytes
  } cases[] = {
      {"00 00 03 01 02", "00 00 01 02 00"},
      {"01 00 00 03 00 03 11 22 33 44 55", "01 00 00 00 03 11 22 33 44 55 00"},
      {"00 00 03 03 11", "00 00 03 11 00"},
      {"00 00 03 00 00 03 00 00 03 01", "00 00 00 00 00 00 01 00 00 00"},
      {"11 00 03 00 00 03", "11 00 03 00 00 00"},
  };
  for (const auto& [stored, read] : cases) {
    // The shifts move each pattern across all positions in an 8-byte word. The filler is 0xFF so
    // that it adds no zeros to the pattern.
    for (size_t shift = 0; shift <= 8; ++shift) {
      const Bytes bytes = Cat(Fill(shift, 0xFF), Hex(stored));
      for (const bool drop : {true, false}) {
        auto reader = ReaderOver(bytes, drop);
        Bytes result;
        while (reader.BitsLeft() > 0) result.push_back(static_cast<uint8_t>(reader.GetBits(8)));
        EXPECT_EQ(result, drop ? Cat(Fill(shift, 0xFF), Hex(read)) : bytes) << stored;
      }
    }
  }
}

TEST(BitstreamReader, ReadsABufferWithMoreBitsThanFitIn32) {
  // 2^28 bytes are 2^31 bits, one more than INT32_MAX, so BitsLeft is capped.
  constexpr int32_t kSize = 256 << 20;
  const auto bytes = std::make_unique_for_overwrite<uint8_t[]>(kSize);
  std::fill_n(bytes.get(), 16, 0x5A);
  SPL::BitstreamReader reader(false);
  reader.Init(bytes.get(), kSize);
  EXPECT_EQ(reader.BitsLeft(), INT32_MAX);
  EXPECT_EQ(reader.GetBits(16), 0x5A5Au);
  EXPECT_FALSE(reader.overrun);
}

}  // namespace
}  // namespace test
