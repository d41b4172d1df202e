#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "mp4box/atom_settings.h"
#include "mp4box/base_stream.h"
#include "mp4box/four_cc.h"
#include "mp4box/status.h"

class BodyWriter;

// A box (ISO/IEC 14496-12 4.2), and on its own a box header.
//
// Reading takes two steps. A plain CMP4BaseAtom reads the header; the class that the type calls for
// is then constructed from that header and its Read continues with the body.
//
// For writing, a box is default-constructed, given its default contents by Init and filled in
// through its fields. It states its layout once, in WriteBody, for both ComputeSize and Write.
class CMP4BaseAtom {
 public:
  // Set by the few boxes whose Read ends after their last field; see ReadBody.
  static constexpr bool kLeavesTailUnread = false;

  // A 32-bit size and a type.
  static constexpr uint64_t kShortHeaderSize = 8;

  CMP4BaseAtom() = default;
  explicit CMP4BaseAtom(FourCC boxType) : type(boxType) {}
  CMP4BaseAtom(const CMP4BaseAtom& header) = default;
  CMP4BaseAtom& operator=(const CMP4BaseAtom& header) = default;
  virtual ~CMP4BaseAtom() = default;

  // MP4_STATUS_END_OF_DATA when the data ends inside the header or, in a derived class, the body.
  virtual Status Read(CMP4BaseStream* stream);

  virtual Status Init() { return MP4_STATUS_OK; }

  // A box stays in the 32-bit form until MakeLarge is called; contents too large for that form,
  // like contents that come out shorter or longer than computed, are
  // MP4_STATUS_WRITE_SIZE_MISMATCH.
  virtual Status ComputeSize();
  virtual Status Write(CMP4BaseStream* stream);
  void MakeLarge();

  FourCC GetType() const { return type; }
  void SetType(FourCC boxType) { type = boxType; }
  uint8_t* GetExtendedType() { return userType.data(); }
  const uint8_t* GetExtendedType() const { return userType.data(); }
  uint64_t GetSize() const { return largeSize != 0 ? largeSize : size; }
  uint64_t GetLargeSize() const { return largeSize; }
  uint64_t GetBytesRead() const { return bytesRead; }
  uint64_t GetBytesWritten() const { return bytesWritten; }
  uint64_t GetFileOffset() const { return fileOffset; }
  void SetFileOffset(uint64_t offset) { fileOffset = offset; }

  // Bytes that are not printable ASCII become dots.
  static void FourCCToText(FourCC code, char text[5]);
  static void TextToFourCC(const uint8_t text[4], FourCC* code);

  // The process-wide settings. Threads may set and get them at once: each word is atomic.
  static void SetSettings(const MP4AtomSettings* settings);
  static MP4AtomSettings GetSettings();

  FourCC type = 0;
  std::array<uint8_t, 16> userType{};  // the extended type of a 'uuid' box
  uint32_t size = 0;                   // 1: the size is in `largeSize`
  uint64_t largeSize = 0;
  uint64_t bytesRead = 0;  // both count the header too
  uint64_t bytesWritten = 0;
  uint64_t fileOffset = 0;

 protected:
  virtual void WriteBody(BodyWriter& /*body*/) {}

  // A box without content is left out of its parent altogether: its size is 0.
  virtual bool HasContent() const { return true; }

  // The first step of Write: computes the size and writes the header.
  void WriteHeader(BodyWriter& out);
};

// A box whose body begins with a version and flags.
class CMP4FullAtom : public CMP4BaseAtom {
 public:
  CMP4FullAtom() = default;
  explicit CMP4FullAtom(FourCC boxType) : CMP4BaseAtom(boxType) {}
  explicit CMP4FullAtom(const CMP4BaseAtom& header) : CMP4BaseAtom(header) {}

  Status Read(CMP4BaseStream* stream) override;

  uint8_t GetVersion() const { return version; }
  void SetVersion(uint8_t value) { version = value; }
  uint32_t GetFlags() const { return flags; }
  void SetFlags(uint32_t value) { flags = value; }

  uint8_t version = 0;
  uint32_t flags = 0;  // 24 bits

 protected:
  void WriteBody(BodyWriter& body) override;
};

// A box whose payload is one block of which only the size matters here.
class CMP4AtomWithData : public CMP4BaseAtom {
 public:
  CMP4AtomWithData() = default;

  // A box smaller than its own header gets a size that wraps around, and that no source can skip.
  explicit CMP4AtomWithData(const CMP4BaseAtom& header)
      : CMP4BaseAtom(header), dataSize(header.GetSize() - header.GetBytesRead()) {}

  // Writes the header only; its size counts the payload, which is the caller's to write.
  Status Write(CMP4BaseStream* stream) override;

  uint64_t GetDataSize() const { return dataSize; }
  void SetDataSize(uint64_t payloadSize, bool large);

  std::vector<uint8_t> data;  // for a builder to keep the payload in
  uint64_t dataSize = 0;

 protected:
  void WriteBody(BodyWriter& body) override;
};
