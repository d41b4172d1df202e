#include "mp4box/extended_atom.h"

#include <chrono>
#include <string_view>

#include "mp4box/writing/body_writer.h"
#include "mp4box/writing/language_code.h"
#include "mp4box/writing/local_time.h"

namespace {

constexpr uint16_t kUndetermined = PackLanguage("und");

enum class Encoding : uint16_t { kBinary = 0, kUtf16 = 1 };

constexpr std::string_view kWriterText = "Velmora MP4 Multiplexer https://velmora.example/";

// What every metadata entry has between its size and its data.
void WriteEntryHead(BodyWriter& out, uint32_t entryType, uint16_t language, Encoding encoding) {
  out.U32(entryType);
  out.U16(language);
  out.U16(static_cast<uint16_t>(encoding));
}

Status BuildTextEntry(uint32_t entryType, uint16_t language, std::string_view text,
                      std::vector<uint8_t>& entry) {
  constexpr uint64_t kCapacity = 255;
  CMP4BaseStream block;
  if (const Status status = block.CreateWriteBuffer(kCapacity); status < 0) return status;
  BodyWriter out(&block);
  WriteEntryHead(out, entryType, language, Encoding::kUtf16);
  for (const char character : text) out.U16(static_cast<uint8_t>(character));
  out.U16(0);
  if (out.Failed()) return MP4_STATUS_INVALID_ARGUMENT;  // the text did not fit
  return GuardAllocation([&] {
    entry.assign(block.GetBuffer(), block.GetBuffer() + out.Count());
    return MP4_STATUS_OK;
  });
}

void WriteTrackMetadata(BodyWriter& body) {
  body.U32(28);  // the size of the whole payload
  body.U32("MTDT"_4cc);
  body.U16(1);  // entries, each led by its size

  body.U16(18);
  WriteEntryHead(body, 10, kUndetermined, Encoding::kBinary);
  body.U32(1);
  body.U32(0);
}

}  // namespace

Status CMP4ExtendedAtom::SetTextType1(const uint8_t* text, uint32_t length) {
  return GuardAllocation([&] {
    textType1 = std::string(text, text + length);
    return MP4_STATUS_OK;
  });
}

Status CMP4ExtendedAtom::GetTimeZoneMinutes(uint16_t* minutes) {
  namespace chrono = std::chrono;
  *minutes = 0;
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  if (!ToLocalTime(now, &local)) return MP4_STATUS_FAILED;

  const chrono::sys_days date =
      chrono::year(1900 + local.tm_year) / (1 + local.tm_mon) / local.tm_mday;
  const auto wallClock = date + chrono::hours(local.tm_hour) + chrono::minutes(local.tm_min) +
                         chrono::seconds(local.tm_sec);
  const auto ahead = wallClock - chrono::system_clock::from_time_t(now);
  *minutes = static_cast<uint16_t>(chrono::round<chrono::minutes>(ahead).count());
  return MP4_STATUS_OK;
}

Status CMP4ExtendedAtom::BuildWriterEntry() {
  return BuildTextEntry(4, PackLanguage("eng"), kWriterText, writerEntry);
}

Status CMP4ExtendedAtom::BuildTextType1Entry() {
  if (!textType1) textType1 = "NULL";
  return BuildTextEntry(1, PackLanguage("jpn"), textType1->c_str(), textType1Entry);
}

Status CMP4ExtendedAtom::BuildTextType3Entry() {
  return BuildTextEntry(3, kUndetermined, textType3, textType3Entry);
}

void CMP4ExtendedAtom::WriteBody(BodyWriter& body) {
  switch (kind) {
    case "mpg4"_4cc:
    case "h264"_4cc: return WriteProfiles(body);
    case "trak"_4cc: return WriteTrackMetadata(body);
    case "auth"_4cc: return WriteAuthorMetadata(body);
    default: return;
  }
}

void CMP4ExtendedAtom::WriteProfiles(BodyWriter& body) const {
  body.U32(0);
  body.U32(3);  // records, each led by its size

  body.U32(20);
  body.U32("FPRF"_4cc);
  body.Zeros(12);

  body.U32(44);
  body.U32("APRF"_4cc);
  body.U32(0);
  body.U32(audioProfileA);
  body.U32("mp4a"_4cc);
  body.U32(527);
  body.U32(0);
  body.U32(audioProfileB);
  body.U32(audioProfileC);
  body.U32(audioProfileD);
  body.U32(2);

  body.U32(52);
  body.U32("VPRF"_4cc);
  body.U32(0);
  body.U32(videoProfileA);
  if (kind == "mpg4"_4cc) {
    body.U32("mp4v"_4cc);
    body.U24(1);
    body.U8(mp4vProfileByte);
  } else {
    body.U32("avc1"_4cc);
    body.U32(0x014D4015);  // as an 'avcC' begins: Main profile, level 2.1
  }
  body.U32(2);
  body.U32(videoProfileB);
  body.U32(videoProfileC);
  body.U32(videoProfileD);
  body.U32(videoProfileD);
  body.U16(videoProfileE);
  body.U16(videoProfileF);
  body.U16(videoProfileG);
  body.U16(videoProfileH);
}

void CMP4ExtendedAtom::WriteAuthorMetadata(BodyWriter& body) {
  uint16_t timeZone = 0;
  body.Fail(GetTimeZoneMinutes(&timeZone));
  body.Fail(BuildWriterEntry());
  body.Fail(BuildTextType1Entry());
  body.Fail(BuildTextType3Entry());

  constexpr size_t kSizeWithoutTextEntries = 28;
  body.U32(static_cast<uint32_t>(kSizeWithoutTextEntries + writerEntry.size() +
                                 textType1Entry.size() + textType3Entry.size()));
  body.U32("MTDT"_4cc);
  body.U16(4);  // entries, each led by its size

  body.U16(12);
  WriteEntryHead(body, 11, kUndetermined, Encoding::kBinary);
  body.U16(timeZone);

  for (const auto* entry : {&writerEntry, &textType1Entry, &textType3Entry}) {
    body.U16(static_cast<uint16_t>(2 + entry->size()));
    body.Bytes(*entry);
  }
}
