/*
 * Reads 'dref' and its entries from one stream: the list reads an entry's header, then a
 * CMP4DEAtom built from it reads the rest.
 */
#include "mp4box/headers/data_reference_atom.h"

#include "mp4box/body_reader.h"

Status CMP4DEAtom::Read(CMP4BaseStream* stream) {
  BodyReader body(*this, *stream);
  body.VersionAndFlags();
  payloadSize = body.Left();
  // With no payload both texts stay unset, whereas a 'url ' that has one also gets an empty name.
  if (payloadSize != 0 && type == "url "_4cc) {
    body.Text(location.emplace(), payloadSize);
    name.emplace();
  } else if (payloadSize != 0 && type == "urn "_4cc) {
    body.Text(name.emplace(), payloadSize);
  } else {
    body.Skip(payloadSize);
  }
  return body.Finish();
}

Status CMP4DataReferenceAtom::Read(CMP4BaseStream* stream) {
  BodyReader body(*this, *stream);
  body.VersionAndFlags();
  body.U32(entryCount);
  return GuardAllocation([&] {
    for (uint32_t i = 0; i < entryCount && body.Ok(); ++i) {
      // A count that is too high must not make entries of the boxes that follow.
      if (body.Left() == 0) return MP4_STATUS_BOX_OVERRUN;
      CMP4BaseAtom header;
      body.Account(header.Read(stream), 0);
      if (!body.Ok()) break;

      CMP4DEAtom entry(header);
      // Charges the entry by the size in its header, which was itself accounted as 0 so as not to
      // count twice.
      body.Account(entry.Read(stream), header.GetSize());
      if (!body.Failed()) entries.push_back(std::move(entry));
    }
    return body.Finish();
  });
}
