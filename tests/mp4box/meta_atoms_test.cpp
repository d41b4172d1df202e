/*
 * Checks the two forms of the 'meta' box, with the XML documents and handlers they hold.
 * CGenericMetaAtom has a version and flags before its children and passes over damaged ones;
 * CMetaAtom has neither field and reports a child's failure as its own. In both, `hdlr` and `xml`
 * are shortcuts to children, and `xml` leads to the last document. Init adds default children,
 * whose handler depends on the settings in force.
 */
#include "mp4box/metadata/meta_atoms.h"

#include "tests/mp4box/box_io.h"
#include "tests/support/failing_new.h"
#include "tests/support/movie_builder.h"

namespace test {
namespace {

Bytes Xml(std::string_view text) { return FullBox("xml ", 0, 0, Text(text), U8(0)); }

// Twenty zero bytes are all the fields before the name, so the box takes 32 bytes and has no name,
// not even an empty one with its zero.
Bytes NamelessHandler() { return FullBox("hdlr", 0, 0, Zeros(20)); }

// The frame of a built document around `content`.
Bytes BuiltXml(std::string_view content) {
  // Unlike the documents of Xml, a built one has no zero at its end.
  return FullBox(
      "xml ", 0, 0, Text(R"(<?xml version="1.0" encoding="UTF-8"?>)"), Hex("0D 0A"),
      Text(R"(<NonRealTimeMeta xmlns="urn:schemas-professionalDisc:nonRealTimeMeta:ver.1.20")"),
      Text(R"( xmlns:lib="urn:schemas-professionalDisc:lib:ver.1.20")"),
      Text(R"( xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance")"), Text(content),
      Hex("0D 0A"), Text("</NonRealTimeMeta>"), Hex("0D 0A"));
}

TEST(PlainXml, KeepsTheTextBeforeTheFirstZero) {
  // Text without a zero runs to the end of the box. A size of 11 does not even cover version and
  // flags, and the huge one must fail without memory being asked for it; both leave the text
  // empty.
  const struct {
    Bytes bytes;
    Status status;
    std::string text;
  } cases[] = {
      {FullBox("xml ", 0, 0, Text("<a/>")), MP4_STATUS_OK, "<a/>"},
      {FullBox("xml ", 0, 0, Text("<a/>"), U8(0), Text("<b/>")), MP4_STATUS_OK, "<a/>"},
      {FullBox("xml ", 0, 0), MP4_STATUS_OK, ""},
      {WithSize(Xml("<a/>"), 11), MP4_STATUS_BOX_OVERRUN, ""},
      {WithSize(Xml("<a/>"), 0xFFFFFFFF), MP4_STATUS_END_OF_DATA, ""},
  };
  for (const auto& [bytes, status, text] : cases) {
    const FailingNew heap;
    const auto xml = ReadAs<CMP4PlainXMLAtom>(bytes);
    EXPECT_EQ(xml.status, status);
    EXPECT_EQ(xml->GetText(), text);
    EXPECT_LT(heap.bytesAsked, 10'000u);
  }
}

TEST(FullMeta, KeepsEveryHandlerAndDocumentAndSkipsTheRest) {
  // The 'free' box has a 64-bit size, so skipping it needs the longer header to be understood. It
  // is not kept, so it is missing from the written box.
  const auto meta = ReadAs<CGenericMetaAtom>(FullBox(
      "meta", 0, 0, Hdlr("cfmd"), LargeBox("free", Zeros(8)), Xml("<first/>"), Xml("<second/>")));
  ASSERT_EQ(meta.status, MP4_STATUS_OK);
  ASSERT_EQ(meta->childList.size(), 3u);
  EXPECT_EQ(meta->hdlr->handlerType, "cfmd"_4cc);
  EXPECT_EQ(meta->xml->GetText(), "<second/>");
  // FindChild gives the first document, the shortcut above the last.
  EXPECT_EQ(dynamic_cast<CMP4PlainXMLAtom&>(*meta->FindChild("xml "_4cc)).GetText(), "<first/>");
  EXPECT_EQ(Written(*meta), FullBox("meta", 0, 0, Hdlr("cfmd"), Xml("<first/>"), Xml("<second/>")));

  // Init on a box that was read replaces its handler: the old one leaves the list and a nameless
  // one is added at the end, while the documents stay.
  ASSERT_EQ(meta->Init(), MP4_STATUS_OK);
  EXPECT_EQ(meta->hdlr, meta->childList.back().get());
  EXPECT_EQ(Written(*meta),
            FullBox("meta", 0, 0, Xml("<first/>"), Xml("<second/>"), NamelessHandler()));
}

TEST(FullMeta, FailsOnlyOnAChildHeaderThatFails) {
  // In the plain form the size of the handler box is taken for version and flags, so "hdlr" is
  // read as a size and no child is found. A size of 1 promises a 64-bit size, and the 0 found
  // there cannot cover its own header; this is the one row that fails.
  const struct {
    const char* name;
    Bytes bytes;
    Status status;
    size_t children;
  } cases[] = {
      {"short handler", FullBox("meta", 0, 0, WithSize(NamelessHandler(), 20), Xml("<a/>")),
       MP4_STATUS_OK, 1},
      {"cut document", FullBox("meta", 0, 0, Hdlr("cfmd"), WithSize(Xml("<a/>"), 99)),
       MP4_STATUS_OK, 2},
      {"cut header", FullBox("meta", 0, 0, Hdlr("cfmd"), Zeros(3)), MP4_STATUS_OK, 1},
      {"plain form", Box("meta", Hdlr("mdir"), Xml("<a/>")), MP4_STATUS_OK, 0},
      {"64-bit size of 0", FullBox("meta", 0, 0, U32(1), Text("free"), U64(0)),
       MP4_STATUS_UNSUPPORTED_OPERATION, 0},
  };
  for (const auto& [name, bytes, status, children] : cases) {
    SCOPED_TRACE(name);
    const auto meta = ReadAs<CGenericMetaAtom>(bytes);
    EXPECT_EQ(meta.status, status);
    EXPECT_EQ(meta->childList.size(), children);
    // Null on both sides where no handler was kept, so the shortcut never points outside the list.
    EXPECT_EQ(meta->hdlr, meta->FindChild("hdlr"_4cc));
  }
}

TEST(FullMeta, DoesNotTakeAFailingHeapOrReaderForDamagedMetadata) {
  const Bytes bytes = FullBox("meta", 0, 0, Hdlr("cfmd", "name"), Xml(std::string(100, 'x')));
  // Whether the chosen allocation or read took place.
  const auto readFailing = [&](size_t allocation, size_t read, Status expected) {
    MemoryReader reader(bytes);
    CMP4BaseStream stream;
    CMP4BaseAtom header;
    EXPECT_EQ(stream.OpenReader(&reader), MP4_STATUS_OK);
    EXPECT_EQ(header.Read(&stream), MP4_STATUS_OK);
    // Counting starts behind the box's own header, so read 1 is the first that the meta box makes
    // itself.
    reader.reads = 0;
    reader.failingRead = read;
    const FailingNew heap(allocation);
    const Status status = CGenericMetaAtom(header).Read(&stream);
    // If the chosen step was never reached, nothing failed and the read must succeed.
    const bool failed = heap.HasFailed() || (read != 0 && reader.reads >= read);
    EXPECT_EQ(status, failed ? expected : MP4_STATUS_OK) << allocation << ", " << read;
    return failed;
  };
  // Lets the first allocation fail, then the second, and so on. The loop ends when n exceeds the
  // number the read makes, so each one has failed once.
  for (size_t n = 1; readFailing(n, 0, MP4_STATUS_NO_MEMORY);) ++n;
  for (size_t n = 1; readFailing(FailingNew::kNever, n, MP4_STATUS_IO_ERROR);) ++n;
}

TEST(PlainMeta, KeepsTheFilesHandlerAndEveryDocument) {
  const auto meta =
      ReadAs<CMetaAtom>(Box("meta", Hdlr("mdir"), Box("ilst"), Xml("<a/>"), Xml("<b/>")));
  ASSERT_EQ(meta.status, MP4_STATUS_OK);
  ASSERT_EQ(meta->childList.size(), 3u);
  EXPECT_EQ(meta.position, meta->GetSize());
  EXPECT_EQ(meta->hdlr->handlerType, "mdir"_4cc);
  // Index 2 because 'ilst' is passed over and not listed.
  EXPECT_EQ(meta->xml, meta->childList[2].get());
  EXPECT_THAT(meta->xml->parts, testing::Each(""));
}

TEST(PlainMeta, HoldsAFailedChildWithoutListingIt) {
  // The handler's fields need 32 bytes and its box claims 20. Its type lies in bytes 16 to 19, so
  // it is still known, and the atom holds the child outside the list.
  const auto meta = ReadAs<CMetaAtom>(Box("meta", WithSize(Hdlr("mdir"), 20)));
  EXPECT_EQ(meta.status, MP4_STATUS_BOX_OVERRUN);
  EXPECT_TRUE(meta->childList.empty());
  ASSERT_NE(meta->hdlr, nullptr);
  EXPECT_EQ(meta->hdlr->handlerType, "mdir"_4cc);
}

TEST(PlainMeta, IsBuiltWithAHandlerAndTheFrameOfADocument) {
  CMetaAtom unnamed;
  ASSERT_EQ(unnamed.Init(), MP4_STATUS_OK);
  EXPECT_EQ(Written(unnamed), Box("meta", NamelessHandler(), BuiltXml("")));
  // 12 bytes of header and 248 of text.
  EXPECT_EQ(unnamed.xml->GetSize(), 260u);

  // Must stand before Init, which picks the handler: with option 3 it is a named 'meta' handler.
  const ScopedSettings scope({.layoutOption3 = 1});
  CMetaAtom meta;
  ASSERT_EQ(meta.Init(), MP4_STATUS_OK);
  // Each part from 3 on is set to its own number, so the written text shows the order of the
  // parts: 5 comes first and 11 last, and 9 and 12 are not written.
  for (size_t i = 3; i < meta.xml->parts.size(); ++i) meta.xml->parts[i] = " " + std::to_string(i);
  EXPECT_EQ(Written(meta),
            Box("meta", Hdlr("meta", "NRT Metadata Handler"), BuiltXml(" 5 10 3 8 4 13 6 7 11")));
}

}  // namespace
}  // namespace test
