/*
 * Unpacks the codec boxes of a sound sample entry into plain fields. The AC-3 and DTS readers let
 * RawBodyAtom fill `body` first, then take bit fields from a zero-padded copy of its first bytes,
 * so the order of the reads is the layout. 'wave' walks a list of child boxes, gives each header
 * to ReadChild and then moves the stream to the child's end itself.
 */
#include "mp4box/codecs/audio_atoms.h"

#include <algorithm>
#include <array>
#include <span>

#include "spl/syntax_reader.h"

namespace {

// The fields take 2 + 5 + 3 + 3 + 1 + 5 = 19 bits, which three bytes cover.
constexpr size_t kAc3FieldBytes = 3;
// Three 32-bit values, 8 bits, seven fields of 32 bits together and a last 16 make 152 bits,
// exactly 19 bytes.
constexpr size_t kDtsFieldBytes = 19;

// The first bytes of a body, with zeros where a short one ends.
template <size_t count>
std::array<uint8_t, count> LeadingBytes(std::span<const uint8_t> body) {
  std::array<uint8_t, count> bytes{};
  std::copy_n(body.begin(), std::min(body.size(), count), bytes.begin());
  return bytes;
}

}  // namespace

Status CAC3SpecificBoxAtom::Read(CMP4BaseStream* stream) {
  const Status status = RawBodyAtom::Read(stream);
  if (status < 0) return status;

  const auto fields = LeadingBytes<kAc3FieldBytes>(body);
  SPL::SyntaxReader bits(fields.data(), fields.size(), false);
  bits.U(2, fscod);
  bits.U(5, bsid);
  bits.U(3, bsmod);
  bits.U(3, acmod);
  bits.U(1, lfeon);
  bits.U(5, bitRateCode);
  return status;
}

Status CDTSSpecificBoxAtom::Read(CMP4BaseStream* stream) {
  if (const Status status = RawBodyAtom::Read(stream); status < 0) return status;

  const auto fields = LeadingBytes<kDtsFieldBytes>(body);
  SPL::SyntaxReader bits(fields.data(), fields.size(), false);
  bits.U(32, samplingFrequency);
  bits.U(32, maxBitrate);
  bits.U(32, avgBitrate);
  bits.U(8, pcmSampleDepth);
  bits.U(2, frameDurationCode);
  bits.U(5, streamConstruction);
  bits.U(1, coreLfePresent);
  bits.U(6, coreLayout);
  bits.U(14, coreSize);
  bits.U(1, stereoDownmix);
  bits.U(3, representationType);
  bits.U(16, channelLayout);
  return body.size() < fields.size() ? MP4_STATUS_END_OF_DATA : MP4_STATUS_OK;
}

Status CFormatAtom::Read(CMP4BaseStream* stream) {
  return stream != nullptr ? stream->ReadU32(&dataFormat) : MP4_STATUS_INVALID_ARGUMENT;
}

Status CEndianAtom::Read(CMP4BaseStream* stream) {
  return stream != nullptr ? stream->ReadU16(&littleEndian) : MP4_STATUS_INVALID_ARGUMENT;
}

Status CWaveAtom::Read(CMP4BaseStream* stream) {
  if (stream == nullptr) return MP4_STATUS_UNSUPPORTED_OPERATION;
  // Without this check a size below `bytesRead` would wrap the unsigned subtraction that follows
  // to a huge count.
  if (GetSize() < std::max(bytesRead, kShortHeaderSize)) return MP4_STATUS_BOX_OVERRUN;

  uint64_t left = GetSize() - bytesRead;
  while (left != 0 && stream->GetRemaining() >= kShortHeaderSize) {
    const uint64_t start = stream->GetPosition();
    CMP4BaseAtom header;
    if (const Status status = header.Read(stream); status < 0) {
      // A header that makes no sense only ends the list.
      return status == MP4_STATUS_IO_ERROR ? status : MP4_STATUS_OK;
    }
    // Checked before the subtraction, so `left` cannot wrap when a child claims more than its
    // parent holds.
    if (header.GetSize() > left) return MP4_STATUS_BOX_OVERRUN;
    left -= header.GetSize();
    if (const Status status = ReadChild(header, stream); status < 0) return status;

    // An ignored child of 20 bytes with an 8-byte header has used 8, so 12 are skipped. The
    // minimum keeps the difference from wrapping when a child's Read took more than its stated
    // size.
    const uint64_t used = std::min(stream->GetPosition() - start, header.GetSize());
    if (const Status status = stream->SkipUpTo(header.GetSize() - used); status < 0) return status;
  }
  return MP4_STATUS_OK;
}

Status CWaveAtom::ReadChild(const CMP4BaseAtom& header, CMP4BaseStream* stream) {
  switch (header.GetType()) {
    case "enda"_4cc: endian = CEndianAtom(header); return endian.Read(stream);
    case "frma"_4cc: format = CFormatAtom(header); return format.Read(stream);
    case "esds"_4cc: esds = CMP4ESDAtom(header); return esds.Read(stream);
    // A type of four zero bytes ends the list by convention; its header is kept, but the loop in
    // Read goes on while bytes are left.
    case 0: terminator = header; return MP4_STATUS_OK;
    default: return MP4_STATUS_OK;
  }
}
