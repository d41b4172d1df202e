/*
 * Checks the uuid box, whose 16-byte user type is followed on writing by a payload chosen by the
 * atom's kind. Reading passes over the payload without loading it, so these tests watch the
 * position and the memory requested. One payload records the local time zone, which is why the
 * tests set the TZ variable for a while and put it back afterwards.
 */
#include "mp4box/extended_atom.h"

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

#include "tests/mp4box/box_io.h"
#include "tests/support/failing_new.h"

namespace test {
namespace {

// Puts a time zone, in the notation of the TZ variable, in force for as long as it lives.
class ScopedTimeZone {
 public:
  explicit ScopedTimeZone(const char* zone) {
    // The value is copied before Set runs, because changing the environment may invalidate the
    // pointer from getenv.
    if (const char* current = std::getenv("TZ")) before = current;
    Set(zone);
  }
  // A copy would restore the old zone a second time, perhaps while another zone is in force.
  ScopedTimeZone(const ScopedTimeZone&) = delete;
  ScopedTimeZone& operator=(const ScopedTimeZone&) = delete;
  ~ScopedTimeZone() { Set(before ? before->c_str() : nullptr); }

 private:
  static void Set(const char* zone) {
#ifdef _WIN32
    // On Windows an empty value removes the variable, which matches unsetenv below.
    _putenv_s("TZ", zone != nullptr ? zone : "");
    _tzset();
#else
    zone != nullptr ? setenv("TZ", zone, 1) : unsetenv("TZ");
    // Makes the C library take up the new value for later conversions to local time.
    tzset();
#endif
  }

  std::optional<std::string> before;
};

Bytes TextEntry(uint32_t type, uint16_t language, std::string_view text) {
  Bytes entry =
      Cat(U16(static_cast<int64_t>(12 + 2 * text.size())), U32(type), U16(language), U16(1));
  // The cast to uint8_t keeps a character such as E9 from being sign-extended to FFE9.
  for (const char character : text) entry = Cat(entry, U16(static_cast<uint8_t>(character)));
  return Cat(entry, U16(0));
}

TEST(ExtendedBox, PassesOverItsPayloadOrSaysWhyNot) {
  // The box has 8 + 16 + 16 = 40 bytes and its payload starts at 24, where reading stops if the
  // size is too small or leads past the end of the file.
  const Bytes box = Box("uuid", Fill(16, 0xAB), Zeros(16));
  const struct {
    uint32_t size;
    uint64_t fileSize;
    Status status;
    uint64_t position;
  } kCases[] = {
      {40, 50, MP4_STATUS_OK, 40},
      {16, 50, MP4_STATUS_BOX_OVERRUN, 24},
      {UINT32_MAX, 50, MP4_STATUS_END_OF_DATA, 24},
      {UINT32_MAX, UINT32_MAX, MP4_STATUS_OK, UINT32_MAX},
  };
  for (const auto& c : kCases) {
    const FailingNew heap;
    const auto uuid = ReadAs<CMP4ExtendedAtom>(WithSize(box, c.size), c.fileSize);
    // Shows that a size near 4 GiB does not lead to an allocation to match.
    EXPECT_LT(heap.bytesAsked, 10'000u);
    EXPECT_EQ(uuid.status, c.status);
    EXPECT_EQ(uuid.position, c.position);
    EXPECT_THAT(uuid->userType, testing::Each(0xAB));
  }
}

TEST(ExtendedBox, WritesThePayloadOfItsKind) {
  const auto profiles = [](const Bytes& codec) {
    return Cat(
        Words({0, 3}), Box("FPRF", Zeros(12)),
        Box("APRF", Words({0, 1}), Text("mp4a"), Words({527, 0, 2, 3, 4, 2})),
        Box("VPRF", Words({0, 5}), codec, Words({2, 6, 7, 8, 8}), Hex("0009 000A 000B 000C")));
  };
  const std::pair<FourCC, Bytes> kCases[] = {
      {"mpg4"_4cc, profiles(Cat(Text("mp4v"), Hex("00 00 01 F5")))},
      {"h264"_4cc, profiles(Cat(Text("avc1"), Hex("01 4D 40 15")))},
      {"trak"_4cc, Box("MTDT", Hex("0001 0012 0000000A 55C4 0000 00000001 00000000"))},
      {"abcd"_4cc, {}},
  };
  // One atom serves all the kinds, so its size must be worked out anew for each write. The
  // distinct numbers show where each field lands.
  CMP4ExtendedAtom uuid;
  std::fill_n(uuid.GetExtendedType(), 16, uint8_t{0xAB});
  uuid.audioProfileA = 1;
  uuid.audioProfileB = 2;
  uuid.audioProfileC = 3;
  uuid.audioProfileD = 4;
  uuid.videoProfileA = 5;
  uuid.videoProfileB = 6;
  uuid.videoProfileC = 7;
  uuid.videoProfileD = 8;
  uuid.videoProfileE = 9;
  uuid.videoProfileF = 10;
  uuid.videoProfileG = 11;
  uuid.videoProfileH = 12;
  uuid.mp4vProfileByte = 0xF5;
  for (const auto& [kind, payload] : kCases) {
    uuid.kind = kind;
    EXPECT_EQ(Written(uuid), Box("uuid", Fill(16, 0xAB), payload));
  }
}

TEST(ExtendedBox, WritesTheTimeZoneTheWriterAndItsTexts) {
  const auto expected = [](std::string_view text1, std::string_view text3) {
    return Box("uuid", Zeros(16),
               Box("MTDT", U16(4), Hex("000C 0000000B 55C4 0000"), U16(540),
                   TextEntry(4, 0x15C7, "Velmora MP4 Multiplexer https://velmora.example/"),
                   TextEntry(1, 0x2A0E, text1), TextEntry(3, 0x55C4, text3)));
  };
  const ScopedTimeZone tokyo("JST-9");
  CMP4ExtendedAtom uuid;
  uuid.kind = "auth"_4cc;
  EXPECT_EQ(Written(uuid), expected("NULL", ""));
  // Writing replaced the empty text in the atom itself.
  EXPECT_EQ(uuid.textType1, "NULL");

  // The text ends at the zero byte although a length of 4 is given, so the 42 is dropped.
  ASSERT_EQ(uuid.SetTextType1(Hex("41 E9 00 42").data(), 4), MP4_STATUS_OK);
  // 122 characters are still accepted, an entry of 12 + 244 = 256 bytes; one more is refused.
  uuid.textType3 = std::string(122, 'x');
  EXPECT_EQ(Written(uuid), expected("A\xE9", uuid.textType3));

  uuid.textType3 += 'x';
  EXPECT_EQ(TryWrite(uuid).status, MP4_STATUS_INVALID_ARGUMENT);
}

// At any hour, at least one of the first two zones has another date than UTC.
TEST(ExtendedBox, KnowsTheTimeZoneToTheMinuteAcrossMidnight) {
  // In TZ notation the offset is what must be added to reach UTC, so AAA-13 lies 13 hours ahead
  // and gives 780.
  const std::pair<const char*, int16_t> kZones[] = {
      {"AAA-13", 780}, {"BBB12", -720}, {"CCC-5:45", 345}, {"UTC0", 0}};
  for (const auto& [zone, expected] : kZones) {
    const ScopedTimeZone scope(zone);
    // Starts at a value that none of the zones gives, so a call that stored nothing would be
    // noticed.
    uint16_t minutes = 1;
    EXPECT_EQ(CMP4ExtendedAtom::GetTimeZoneMinutes(&minutes), MP4_STATUS_OK);
    // Offsets west of UTC arrive as unsigned numbers, 64816 for -720, and the cast restores the
    // sign.
    EXPECT_EQ(static_cast<int16_t>(minutes), expected) << zone;
  }
}

}  // namespace
}  // namespace test
