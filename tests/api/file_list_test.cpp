/*
 * Writes list files that name several movies, opens them through a FakeHost and checks which parts
 * play and in which order, or how the open fails. Each part is a movie with one sample whose bytes
 * depend on a seed, so ExpectParts can tell from the samples read which files were used. The
 * FileList tests run for each pairing of the list's encoding with the width of the name given to
 * open, and the FileNames tests cover the names themselves.
 */
#include <filesystem>
#include <string>
#include <string_view>

#include "tests/api/fixtures.h"

namespace test {
namespace {

using testing::ElementsAre;

enum class Encoding { kNarrow, kUtf16 };

// A path serves as text here, because it converts to both encodings.
Bytes Encode(const Path& text, Encoding encoding) {
  if (encoding == Encoding::kNarrow) return Text(NarrowName(text));
  const WideString units = WideName(text);
  // The size counts 2-byte units, so "XMP4\n" takes 10 bytes. Neither a byte order mark nor a
  // closing NUL is written.
  return BytesAt(units.data(), 2 * units.size());
}

MovieFile Part(uint32_t seed) { return Movie({Video(Samples(1, 50, seed))}); }

// Opens the file and expects to read the parts of these seeds from it.
void ExpectParts(FakeHost& host, const Path& path, NameWidth width,
                 const std::vector<uint32_t>& seeds) {
  ASSERT_EQ(host.Open(path, width), kOk) << testing::PrintToString(host.messages);
  HostParser parser(host);
  ASSERT_EQ(parser.Add(0), kOk);
  EXPECT_EQ(parser.ReadAll(), Outcome::kEnd);
  std::vector<Bytes> expected;
  for (const uint32_t seed : seeds) expected.push_back(Samples(1, 50, seed)[0]);
  EXPECT_TRUE(Same(parser.BytesOf(0), expected));
  // Callers open one file after another with the same host, and an instance refuses a second file
  // while one is open.
  mp4DemuxClose(host.instance);
}

class FileList : public testing::TestWithParam<std::tuple<Encoding, NameWidth>> {
 protected:
  FileList() {
    host.AddFile("a.mp4", Part(1));
    host.AddFile("b.mp4", Part(2));
  }

  // Calls that keep the default name overwrite the same file, so a list has to be opened before
  // the next one is written.
  Path List(const Path& text, const Path& name = "list.mzl") {
    return host.WriteToDisk(name, Encode(text, encoding));
  }

  // The message about a listed file that does not exist.
  std::string NotFound(const Path& name) {
    // Opened by wide name, the message names no file, so there the tests cannot tell which entry
    // failed.
    return width == NameWidth::kWide
               ? "Unable to get the file size of the input file"
               : "Unable to get the file size of file " + NarrowName(host.Folder() / name);
  }

  const Encoding encoding = std::get<0>(GetParam());
  const NameWidth width = std::get<1>(GetParam());
  FakeHost host{BackEnd::kPlainFiles};
};

TEST_P(FileList, NamesItsPartsInPlayingOrder) {
  host.AddFile("c;d.mp4", Part(3));
  // These lists show the rules of a line: a file may be named twice, text behind XMP4 on the first
  // line is ignored, and a name ends at the last semicolon, so "c;d.mp4;" means c;d.mp4. The last
  // line may lack both its semicolon and its line end.
  ExpectParts(host, List("XMP4\r\nb.mp4;\r\na.mp4;\r\nb.mp4;\r\n"), width, {2, 1, 2});
  ExpectParts(host, List("XMP4 and more; text\na.mp4;a remark\nc;d.mp4;\n"), width, {1, 3});
  ExpectParts(host, List("XMP4\nb.mp4;\na.mp4", "LIST.MZL"), width, {2, 1});
}

TEST_P(FileList, ConvertsNamesOutsideAscii) {
  for (const BackEnd backEnd : kBackEnds) {
    SCOPED_TRACE(backEnd);
    FakeHost other(backEnd);
    other.AddFile(Path(u"été") / u"größe.mp4", Part(4));
    const Bytes list = Encode(u"XMP4\r\ngröße.mp4;\r\n", encoding);
    ExpectParts(other, other.WriteToDisk(Path(u"été") / u"à.mzl", list), width, {4});
  }
}

TEST_P(FileList, TakesAllNamesAsWrittenIfTheFirstHasAFolder) {
  const Path first = host.AddFile(Path("elsewhere") / "c.mp4", Part(3));
  Path text = "XMP4\n";
  text += first;
  text += ";\n";
  ExpectParts(host, List(text), width, {3});

  // The first entry has a folder, so this name does not get the list's folder put before it. It is
  // looked up as written and not found, although a.mp4 lies beside the list.
  text += "a.mp4;\n";
  EXPECT_REFUSED(
      host.Open(List(text), width), kError,
      width == NameWidth::kWide ? NotFound("") : "Unable to get the file size of file a.mp4");

  // A folder in a later entry changes nothing.
  ExpectParts(host, List("XMP4\na.mp4;\nelsewhere/c.mp4;\n"), width, {1, 3});
}

TEST_P(FileList, FindsItsFolderByTheLastBackslashOrElseTheLastSlash) {
  host.AddFile("x/a.mp4", Part(3));
  // The generic form has slashes only, so no backslash in the path can take precedence.
  const Path slashes = List("XMP4\na.mp4;\n", "x/list.mzl").generic_u16string();
  ExpectParts(host, slashes, width, {3});

  // The slash comes later in this path, but the backslash wins: the folder ends behind "y\", which
  // leads to y\a.mp4 with seed 4. Cutting at the slash would look for a.mp4 in y\z.
  host.AddFile("y\\a.mp4", Part(4));
  ExpectParts(host, List("XMP4\na.mp4;\n", "y\\z/list.mzl"), width, {4});
}

TEST_P(FileList, TakesALineWithoutASemicolonWhole) {
  // Only narrow lists are read as text, where CR LF is one character.
  const std::string end = encoding == Encoding::kNarrow ? "\n" : "\r\n";
  // Without a semicolon the line end becomes part of the name, so a.mp4 is not found although it
  // exists. An empty line is likewise an entry, whose name is just the line end.
  EXPECT_REFUSED(host.Open(List("XMP4\r\na.mp4\r\n"), width), kError, NotFound("a.mp4" + end));
  EXPECT_REFUSED(host.Open(List("XMP4\r\na.mp4;\r\n\r\n"), width), kError, NotFound(end));
}

TEST_P(FileList, FailsAsAWholeAndLeavesNothingBehind) {
  ASSERT_TRUE(host.New());
  // Counted after the instance is made, so that its own memory is in the baseline and a part left
  // open by a failed list would show.
  const size_t blocks = host.LiveBlocks();
  host.AddFile("text.mp4", Text("This is no movie."));
  EXPECT_REFUSED(host.Open(List("XMP4\na.mp4;\nnone.mp4;\nnor.mp4;\n"), width), kError,
                 NotFound("none.mp4"));
  EXPECT_REFUSED(host.Open(List("XMP4\na.mp4;\ntext.mp4;\n"), width), kError, "Unknown file type");
  EXPECT_EQ(host.LiveBlocks(), blocks);
  ExpectParts(host, host.Folder() / "b.mp4", width, {2});
}

TEST_P(FileList, NeedsItsHeaderAndAnEntry) {
  EXPECT_REFUSED(host.Open(host.Folder() / "none.mzl", width), kError, "MZL file not found");
  EXPECT_REFUSED(host.Open(List(""), width), kError, "Invalid MZL file");
  EXPECT_REFUSED(host.Open(host.WriteToDisk("x.mzl", Text("X")), width), kError,
                 "Invalid MZL file");
  for (const char* text : {"XMP4", "XMP4\r\n", "xmp4\na.mp4;\n", " XMP4\na.mp4;\n", "XMP\n"}) {
    SCOPED_TRACE(text);
    // Having no further arguments, the macro demands that nothing is printed. The header has to
    // match in case and stand at the very start, so a blank or a byte order mark before it is
    // refused as well.
    EXPECT_REFUSED(host.Open(List(text), width), kError);
  }
  const Bytes mark = Hex(encoding == Encoding::kNarrow ? "EF BB BF" : "FF FE");
  const Path marked = host.WriteToDisk("x.mzl", Cat(mark, Encode("XMP4\na.mp4;\n", encoding)));
  EXPECT_REFUSED(host.Open(marked, width), kError);
}

TEST_P(FileList, RefusesOverlongLinesAndThoseThatBeginWithNul) {
  for (const size_t length : {32760u, 32767u, 70000u}) {
    EXPECT_EQ(host.Open(List("XMP4\n" + std::string(length, 'n') + ";\n"), width), kError);
  }
  // A line that begins with NUL spoils the list wherever it stands, even for a host that would take
  // any name's size on trust.
  const Bytes nul = Zeros(encoding == Encoding::kNarrow ? 1 : 2);
  const Bytes header = Encode("XMP4\n", encoding);
  const Bytes entry = Encode("a.mp4;\n", encoding);
  FakeHost lenient;
  lenient.AddFile("a.mp4", Part(1));
  for (const Bytes& list : {Cat(header, nul, entry), Cat(header, entry, nul, entry),
                            Cat(header, nul, entry, nul, entry, entry), Cat(header, entry, nul)}) {
    // EXPECT_REFUSED reads the messages of a variable called host, so for this other host result
    // and messages are checked by hand.
    EXPECT_EQ(lenient.Open(lenient.WriteToDisk("list.mzl", list), width), kError);
    EXPECT_THAT(lenient.TakeMessages(), ElementsAre("Invalid MZL file"));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Forms, FileList,
    testing::Combine(testing::Values(Encoding::kNarrow, Encoding::kUtf16),
                     testing::ValuesIn(kNameWidths)),
    [](const auto& form) {
      return std::string(std::get<0>(form.param) == Encoding::kNarrow ? "Narrow" : "Utf16") +
             (std::get<1>(form.param) == NameWidth::kNarrow ? "ByNarrowName" : "ByWideName");
    });

TEST(FileNames, OnlyTwoEndingsMakeAList) {
  FakeHost host(BackEnd::kPlainFiles);
  for (const NameWidth width : kNameWidths) {
    // The ending has to match in case, include the dot and belong to the file, not to its folder.
    // Taken for a list, these movies would fail for lack of a header.
    for (const char* name : {"a.Mzl", "a.mzl.mp4", "a.mzlx", "mzl", "b.mzl/a"}) {
      SCOPED_TRACE(name);
      ExpectParts(host, host.AddFile(name, Part(1)), width, {1});
    }
  }
}

TEST(FileNames, MayLieOutsideAscii) {
  for (const BackEnd backEnd : kBackEnds) {
    SCOPED_TRACE(backEnd);
    FakeHost host(backEnd);
    const Path latin = host.AddFile(u"für.mp4", Part(1));
    // The last character takes two UTF-16 units, so counting characters instead of units would cut
    // the name short.
    const Path beyond = host.AddFile(u"映像\U0001F3AC.mp4", Part(2));
    const Bytes list = Encode(u"XMP4\n映像\U0001F3AC.mp4;\nfür.mp4;\n", Encoding::kUtf16);

    // One instance takes them in turn, so nothing of a name or a list may linger.
    ExpectParts(host, host.WriteToDisk(u"список.mzl", list), NameWidth::kWide, {2, 1});
    ExpectParts(host, beyond, NameWidth::kWide, {2});
    ExpectParts(host, latin, NameWidth::kNarrow, {1});
    ExpectParts(host, latin, NameWidth::kWide, {1});
  }
}

TEST(FileNames, MustBeThereAndNotTooLong) {
  FakeHost host;
  host.AddFile("a.mp4", Part(1));
  ASSERT_TRUE(host.New());
  EXPECT_REFUSED(mp4DemuxOpen(host.instance, nullptr, nullptr), kError,
                 "Invalid filename parameter");
  EXPECT_REFUSED(mp4DemuxOpenW(host.instance, nullptr, nullptr), kError,
                 "Invalid filename parameter");
  for (const NameWidth width : kNameWidths) {
    EXPECT_REFUSED(host.Open("", width), kError, "Invalid filename parameter");
    EXPECT_REFUSED(host.Open(std::string(32768, 'n'), width), kError,
                   "Unable to handle filename length");

    // One character less than the refused name is within the limit. The open still fails, but the
    // recorded name shows that it reached the host uncut.
    const Path longest = std::string(32767, 'n');
    EXPECT_REFUSED(host.Open(longest, width), kError, "Unknown file type");
    EXPECT_THAT(std::exchange(host.opened, {}), ElementsAre(longest));
  }
}

TEST(FileNames, AreNotReplacedByAnOpenThatIsRefused) {
  for (const NameWidth width : kNameWidths) {
    FakeHost host(BackEnd::kPlainFiles);
    ASSERT_EQ(host.Open(host.AddFile("a.mp4", Part(1)), width), kOk);
    const Bytes before = Raw(host.FileInfo());
    const NameWidth other = width == NameWidth::kWide ? NameWidth::kNarrow : NameWidth::kWide;
    EXPECT_REFUSED(host.Open(host.AddList({Part(2).bytes, Part(3).bytes}), other), kError,
                   "A file is already open");

    HostParser parser(host);
    ASSERT_EQ(parser.Add(0), kOk);
    // Has the size of the open file determined anew. The unchanged record shows that the refused
    // list has replaced neither the name nor the size of a.mp4.
    EXPECT_EQ(mp4DemuxUpdateFilesize(host.instance, parser.number, 0), kOk);
    EXPECT_EQ(Raw(host.FileInfo()), before);
    EXPECT_EQ(parser.ReadAll(), Outcome::kEnd);
    EXPECT_TRUE(Same(parser.BytesOf(0), Samples(1, 50, 1)));
  }
}

}  // namespace
}  // namespace test
