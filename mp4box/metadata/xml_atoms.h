// The two forms of 'xml ' (ISO/IEC 14496-12 8.11.2), one for each form of 'meta'.
#pragma once

#include <array>
#include <string>

#include "mp4box/base_atom.h"

// The document as one text: the stored bytes up to the first 0, in whatever encoding they have.
class CMP4PlainXMLAtom : public CMP4FullAtom {
 public:
  explicit CMP4PlainXMLAtom(const CMP4BaseAtom& header) : CMP4FullAtom(header) {}

  Status Read(CMP4BaseStream* stream) override;

  const std::string& GetText() const { return text; }

  std::string text;

 protected:
  void WriteBody(BodyWriter& body) override;
};

// A document to be assembled for writing; reading keeps nothing.
//
// A built one has the frame of a NonRealTimeMeta document: the XML declaration in parts[0], the
// root's start tag without its closing '>' in parts[1] and the end tag in parts[2]. What the
// builder puts in 5, 10, 3, 8, 4, 13, 6, 7 and 11 goes between the tags, in that order; 9 and 12
// are not written.
class CMP4XMLAtom : public CMP4FullAtom {
 public:
  CMP4XMLAtom();
  explicit CMP4XMLAtom(const CMP4BaseAtom& header) : CMP4FullAtom(header) {}

  Status Read(CMP4BaseStream* stream) override;

  std::array<std::string, 14> parts;

 protected:
  void WriteBody(BodyWriter& body) override;
};
