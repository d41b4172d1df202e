/*
 * Reads box headers, and the version and flags that open a full box, and keeps the settings of the
 * process. The header read leaves the stream at the body and `bytesRead` at the header's length; a
 * box copied from that header goes on counting from there. Settings travel between the struct and
 * the shared words by bit cast.
 */
#include "mp4box/base_atom.h"

#include <atomic>
#include <bit>

#include "mp4box/body_reader.h"
#include "spl/big_endian.h"

namespace {

using SettingsWords = std::array<uint32_t, sizeof(MP4AtomSettings) / sizeof(uint32_t)>;

// Every open stores the same values, so the words need not change as one.
std::atomic<uint32_t> sharedSettings[SettingsWords().size()] = {/*avcFullFrameRate=*/1};

}  // namespace

Status CMP4BaseAtom::Read(CMP4BaseStream* stream) {
  fileOffset = stream->GetPosition() + stream->GetBaseOffset();
  BodyReader header(*this, *stream);
  header.U32(size);
  header.U32(type);
  if (size == 1) header.U64(largeSize);
  if (type == "uuid"_4cc) header.Bytes(userType);
  if (!header.Ok()) return header.Result();

  // A size of 0, in either form, runs to the end of the data.
  const uint64_t sizeToEnd = bytesRead + stream->GetRemaining();
  if (size == 1 && largeSize == 0) {
    if (stream->GetRemaining() == 0) return MP4_STATUS_UNSUPPORTED_OPERATION;
    largeSize = sizeToEnd;
  } else if (size == 0 && sizeToEnd > UINT32_MAX) {
    // `size` is 32 bits wide, so a larger total is stored as the long form would be: 1 here and
    // the total in `largeSize`, which GetSize prefers.
    size = 1;
    largeSize = sizeToEnd;
  } else if (size == 0) {
    // With an 8-byte header and 100 bytes left, `size` becomes 108.
    size = static_cast<uint32_t>(sizeToEnd);
  }
  return MP4_STATUS_OK;
}

void CMP4BaseAtom::FourCCToText(FourCC code, char text[5]) {
  uint8_t bytes[4] = {};
  SPL::StoreBigEndian(bytes, code);
  for (const uint8_t byte : bytes) {
    *text++ = byte >= ' ' && byte <= '~' ? static_cast<char>(byte) : '.';
  }
  *text = '\0';
}

void CMP4BaseAtom::TextToFourCC(const uint8_t text[4], FourCC* code) {
  *code = SPL::LoadBigEndian<FourCC>(text);
}

void CMP4BaseAtom::SetSettings(const MP4AtomSettings* settings) {
  const auto words = std::bit_cast<SettingsWords>(*settings);
  for (size_t i = 0; i < words.size(); ++i) {
    sharedSettings[i].store(words[i], std::memory_order_relaxed);
  }
}

MP4AtomSettings CMP4BaseAtom::GetSettings() {
  SettingsWords words;
  for (size_t i = 0; i < words.size(); ++i) {
    words[i] = sharedSettings[i].load(std::memory_order_relaxed);
  }
  return std::bit_cast<MP4AtomSettings>(words);
}

Status CMP4FullAtom::Read(CMP4BaseStream* stream) {
  BodyReader body(*this, *stream);
  // Continues from the header's count: after an 8-byte header, `bytesRead` goes from 8 to 12.
  body.VersionAndFlags();
  return body.Result();
}
