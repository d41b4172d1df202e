#include "mp4box/metadata/meta_atoms.h"
#include "mp4box/metadata/xml_atoms.h"
#include "mp4box/writing/body_writer.h"

void CMP4PlainXMLAtom::WriteBody(BodyWriter& body) {
  body.VersionAndFlags(*this);
  body.Text(text);
  body.U8(0);
}

CMP4XMLAtom::CMP4XMLAtom() : CMP4FullAtom("xml "_4cc) {
  parts[0] = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n";
  parts[1] =
      "<NonRealTimeMeta xmlns=\"urn:schemas-professionalDisc:nonRealTimeMeta:ver.1.20\""
      " xmlns:lib=\"urn:schemas-professionalDisc:lib:ver.1.20\""
      " xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\"";
  parts[2] = "\r\n</NonRealTimeMeta>\r\n";
}

void CMP4XMLAtom::WriteBody(BodyWriter& body) {
  constexpr size_t kDocumentOrder[] = {0, 1, 5, 10, 3, 8, 4, 13, 6, 7, 11, 2};
  body.VersionAndFlags(*this);
  for (const size_t index : kDocumentOrder) body.Text(parts[index]);
}

Status CGenericMetaAtom::Init() {
  Remove(childList, hdlr);
  hdlr = nullptr;
  return GuardAllocation([this] {
    childList.push_back(std::make_unique<CMP4HandlerReferenceAtom>());
    hdlr = static_cast<CMP4HandlerReferenceAtom*>(childList.back().get());
    return MP4_STATUS_OK;
  });
}

void CGenericMetaAtom::WriteBody(BodyWriter& body) {
  body.VersionAndFlags(*this);
  WriteChildren(body);
}

void CMetaAtom::RegisterDefaultChildren() {
  RegisterDefaultChild("hdlr"_4cc);
  RegisterDefaultChild("xml "_4cc);
}
