// The two forms of 'meta'. Both take 'hdlr' and 'xml ' children and keep every one; the typed
// members point at the last of each.
#pragma once

#include "mp4box/container_atom.h"
#include "mp4box/headers/handler_atom.h"
#include "mp4box/metadata/xml_atoms.h"

// The form of ISO/IEC 14496-12 8.11.1, with version and flags before the children.
class CGenericMetaAtom : public CMP4FullAtom, public CMP4BaseContainerAtom {
 public:
  explicit CGenericMetaAtom(const CMP4BaseAtom& header) : CMP4FullAtom(header) {}

  // Damaged metadata should not cost a movie its tracks: a child that is malformed or cut short is
  // kept as the last one, and the result is still MP4_STATUS_OK.
  Status Read(CMP4BaseStream* stream) override;

  // Replaces `hdlr` with a default one.
  Status Init() override;

  CMP4HandlerReferenceAtom* hdlr = nullptr;
  CMP4PlainXMLAtom* xml = nullptr;

 protected:
  void WriteBody(BodyWriter& body) override;

 private:
  Status ReadChild(const CMP4BaseAtom& header, CMP4BaseStream* stream);
  template <typename Child>
  Status KeepAndRead(Child*& member, const CMP4BaseAtom& header, CMP4BaseStream* stream);
};

// The plain form, with nothing before the children.
class CMetaAtom : public CMP4ContainerAtom {
 public:
  CMetaAtom() : CMP4ContainerAtom("meta"_4cc) {}
  explicit CMetaAtom(const CMP4BaseAtom& header) : CMP4ContainerAtom(header) {}

  Status CreateChild(FourCC childType) override;

  // Does nothing for other types than the two. A child whose read fails stays in its typed member,
  // but is not listed.
  Status CreateMetaChild(FourCC childType);

  CMP4HandlerReferenceAtom* hdlr = nullptr;
  CMP4XMLAtom* xml = nullptr;

 protected:
  void RegisterDefaultChildren() override;

 private:
  Status CreateHandler();
};
