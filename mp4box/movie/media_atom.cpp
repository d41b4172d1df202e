#include "mp4box/movie/media_atom.h"

#include "mp4box/timecode/graphic_media_header.h"

namespace {

struct MediaKind {
  FourCC headerType;
  FourCC handlerType;
};

constexpr MediaKind kMediaKinds[] = {
    {"vmhd"_4cc, "vide"_4cc}, {"smhd"_4cc, "soun"_4cc}, {"nmhd"_4cc, "odsm"_4cc},
    {"gmhd"_4cc, "tmcd"_4cc}, {"sthd"_4cc, "subt"_4cc},
};

// 0 for a type that is no media header.
FourCC HandlerOf(FourCC headerType) {
  for (const MediaKind& kind : kMediaKinds) {
    if (kind.headerType == headerType) return kind.handlerType;
  }
  return 0;
}

bool AnnouncesTimecode(const CMP4MediaInformationHeaderAtom& gmhd) {
  return gmhd.graphicMediaHeader && gmhd.graphicMediaHeader->FindChild("tmcd"_4cc) != nullptr;
}

}  // namespace

Status CMP4DataInformationAtom::CreateChild(FourCC childType) {
  return childType == "dref"_4cc ? CreateDataReference() : MP4_STATUS_UNSUPPORTED;
}

Status CMP4MediaInformationAtom::CreateChild(FourCC childType) {
  switch (childType) {
    case "stbl"_4cc: return CreateSampleTable();
    case "dinf"_4cc: return CreateDataInformation();
    case "hdlr"_4cc: return CreateHandler();
    default: return HandlerOf(childType) != 0 ? CreateMediaInfoHeader() : MP4_STATUS_UNSUPPORTED;
  }
}

Status CMP4MediaInformationAtom::CreateMediaInfoHeader() {
  const Status status = CreateSingle(mediaHeader);
  if (status < 0 || pendingHeader == nullptr || stbl == nullptr || entriesParsed) return status;
  return ParseEntries(status);
}

Status CMP4MediaInformationAtom::CreateSampleTable() {
  entriesParsed = false;
  const Status status = CreateListed(stbl);
  if (status != MP4_STATUS_OK || pendingHeader == nullptr || mediaHeader == nullptr) return status;

  // 'gmhd' also heads text and other media, whose entries are not timecode entries.
  if (mediaHeader->GetType() == "gmhd"_4cc && !AnnouncesTimecode(*mediaHeader)) return status;
  return ParseEntries(status);
}

// Damaged entries do not fail the read: those that were read before them stay, and a track left
// without its first has no stream. So has one without a description box, which has none to parse.
Status CMP4MediaInformationAtom::ParseEntries(Status status) {
  entriesParsed = true;
  if (stbl->stsd == nullptr) return status;
  const Status parsed = stbl->ParseSampleDescriptions(HandlerOf(mediaHeader->GetType()));
  return parsed == MP4_STATUS_NO_MEMORY ? parsed : status;
}

Status CMP4MediaAtom::CreateChild(FourCC childType) {
  switch (childType) {
    case "mdhd"_4cc: return CreateMediaHeader();
    case "hdlr"_4cc: return CreateHandler();
    case "minf"_4cc: return CreateMediaInformation();
    default: return MP4_STATUS_UNSUPPORTED;
  }
}
