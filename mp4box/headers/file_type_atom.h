#pragma once

#include <vector>

#include "mp4box/base_atom.h"

// 'ftyp' (ISO/IEC 14496-12 4.3). One to be written is constructed from a header too.
class CMP4FileTypeAtom : public CMP4BaseAtom {
 public:
  explicit CMP4FileTypeAtom(const CMP4BaseAtom& header) : CMP4BaseAtom(header) {}

  Status Read(CMP4BaseStream* stream) override;

  void SetMajorBrand(FourCC brand) { majorBrand = brand; }
  void SetMinorVersion(uint32_t value) { minorVersion = value; }
  void AddCompatibleBrand(FourCC brand) { compatibleBrands.push_back(brand); }
  uint32_t GetCompatibleBrandCount() const {
    return static_cast<uint32_t>(compatibleBrands.size());
  }

  FourCC majorBrand = 0;
  uint32_t minorVersion = 0;
  std::vector<FourCC> compatibleBrands;  // written, but not read

 protected:
  void WriteBody(BodyWriter& body) override;
};
