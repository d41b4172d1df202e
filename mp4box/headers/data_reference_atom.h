// Where a track's media data is kept (ISO/IEC 14496-12 8.7.2). Nothing follows these references.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "mp4box/base_atom.h"

// An entry of 'dref': 'url ', 'urn ', or any other type, of which nothing is kept. A built one says
// that the data is in the same file.
class CMP4DEAtom : public CMP4FullAtom {
 public:
  CMP4DEAtom() : CMP4FullAtom("url "_4cc) { flags = 1; }
  explicit CMP4DEAtom(const CMP4BaseAtom& header) : CMP4FullAtom(header) {}

  Status Read(CMP4BaseStream* stream) override;

  // The bytes after version and flags. Writing cuts the text to this size or pads it with zeros.
  uint64_t payloadSize = 0;
  std::optional<std::string> location;  // of a 'url '
  std::optional<std::string> name;      // of a 'urn '; written only when there is no location

 protected:
  void WriteBody(BodyWriter& body) override;
};

// 'dref'. A built one holds one default entry.
class CMP4DataReferenceAtom : public CMP4FullAtom {
 public:
  CMP4DataReferenceAtom() : CMP4FullAtom("dref"_4cc), entryCount(1), entries(1) {}
  explicit CMP4DataReferenceAtom(const CMP4BaseAtom& header) : CMP4FullAtom(header) {}

  Status Read(CMP4BaseStream* stream) override;

  uint32_t entryCount = 0;  // as stored; a builder keeps it equal to the number of entries
  std::vector<CMP4DEAtom> entries;

 protected:
  void WriteBody(BodyWriter& body) override;
};
