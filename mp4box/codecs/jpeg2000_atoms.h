// The JP2 header of a Motion JPEG 2000 sample entry (ISO/IEC 15444-1 I.5.3).
#pragma once

#include "mp4box/container_atom.h"

// 'ihdr'.
class CMJ2ImageHeaderAtom : public CMP4BaseAtom {
 public:
  CMJ2ImageHeaderAtom() : CMP4BaseAtom("ihdr"_4cc) {}
  explicit CMJ2ImageHeaderAtom(const CMP4BaseAtom& header) : CMP4BaseAtom(header) {}

  Status Read(CMP4BaseStream* stream) override;

  uint16_t numComponents = 3;
  uint32_t height = 0;
  uint32_t width = 0;
  uint8_t bitsPerComponent = 7;  // the depth less one; the top bit marks signed samples
  uint8_t compressionType = 7;   // JPEG 2000
  uint8_t colourspaceUnknown = 0;
  uint8_t intellectualProperty = 0;

 protected:
  void WriteBody(BodyWriter& body) override;
};

// 'colr'. Of an ICC profile only the first byte is kept.
class CMJ2ColourSpecificationAtom : public CMP4BaseAtom {
 public:
  static constexpr uint8_t kEnumerated = 1;

  CMJ2ColourSpecificationAtom() : CMP4BaseAtom("colr"_4cc) {}
  explicit CMJ2ColourSpecificationAtom(const CMP4BaseAtom& header) : CMP4BaseAtom(header) {
    type = "colr"_4cc;
  }

  Status Read(CMP4BaseStream* stream) override;

  uint8_t method = kEnumerated;
  uint8_t precedence = 0;
  uint8_t approximation = 0;
  uint32_t enumeratedColourSpace = 18;  // sYCC
  uint8_t iccFirstByte = 0;

 protected:
  void WriteBody(BodyWriter& body) override;
};

// 'jp2h'. Its children are reached through the two members only.
class CMJ2SpecificBoxAtom : public CMP4ContainerAtom {
 public:
  explicit CMJ2SpecificBoxAtom(const CMP4BaseAtom& header) : CMP4ContainerAtom(header) {}

  // Takes the leading 'ihdr' and skips everything from the first other child on.
  Status Read(CMP4BaseStream* source) override;

  CMP4BaseAtom* FindChild(FourCC /*childType*/) const override { return nullptr; }

  Status CreateChild(FourCC childType) override;
  Status CreateImageHeader() { return CreateSingle(ihdr); }
  Status CreateColourSpecification() { return CreateSingle(colr); }

  CMJ2ImageHeaderAtom* ihdr = nullptr;
  CMJ2ColourSpecificationAtom* colr = nullptr;

 protected:
  void WriteBody(BodyWriter& body) override;

 private:
  Status ReadImageHeader(const CMP4BaseAtom& header);
};
