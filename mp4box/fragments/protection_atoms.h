// The boxes of common encryption (ISO/IEC 23001-7). They are kept as data; nothing is decrypted.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "mp4box/body_reader.h"

// 'pssh': what one protection system needs to find its keys. Every version is read with the layout
// of version 0.
class CProtectionSysSpecHeaderAtom : public CMP4FullAtom {
 public:
  CProtectionSysSpecHeaderAtom() : CMP4FullAtom("pssh"_4cc) {}
  explicit CProtectionSysSpecHeaderAtom(const CMP4BaseAtom& header) : CMP4FullAtom(header) {}

  Status Read(CMP4BaseStream* stream) override;

  std::array<uint8_t, 16> systemId{};
  std::vector<uint8_t> data;

 protected:
  void WriteBody(BodyWriter& body) override;
};

struct MP4SencSample {
  struct Subsample {
    uint16_t clearBytes = 0;
    uint32_t protectedBytes = 0;
  };

  std::array<uint8_t, 16> iv{};
  std::vector<Subsample> subsamples;
};

// 'senc': the initialisation vector and the clear and protected ranges of each sample. The box does
// not say how long its vectors are, so records that do not fit it are no error: reading stops at
// the first of them.
class CSampleEncryptionAtom : public CMP4FullAtom {
 public:
  static constexpr bool kLeavesTailUnread = true;

  static constexpr uint32_t kSubsamplesPresent = 0x2;

  CSampleEncryptionAtom() : CMP4FullAtom("senc"_4cc) {}
  explicit CSampleEncryptionAtom(const CMP4BaseAtom& header) : CMP4FullAtom(header) {}

  Status Read(CMP4BaseStream* stream) override;

  uint32_t sampleCount = 0;
  const uint8_t ivSize = 8;
  std::vector<MP4SencSample> samples;

 protected:
  void WriteBody(BodyWriter& body) override;

 private:
  bool ReadSample(BodyReader& body, MP4SencSample& sample) const;
};
