// Writes the fuzzers' first inputs: the test clips, and built files for what no clip has.
//
//   make_seeds MEDIA_FOLDER SEED_FOLDER

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

#include "fuzz/script.h"
#include "tests/support/bits.h"
#include "tests/support/movie_builder.h"

namespace test {
namespace {

using Path = std::filesystem::path;

void Write(const Path& folder, const Bytes& bytes) {
  static int count = 0;
  std::filesystem::create_directories(folder);
  std::ofstream(folder / std::to_string(++count), std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), std::ssize(bytes));
}

std::vector<Bytes> Clips(const Path& folder) {
  std::vector<Bytes> clips;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    const Path extension = entry.path().extension();
    if (extension != ".mp4" && extension != ".mov" && extension != ".3gp") continue;
    std::ifstream file(entry.path(), std::ios::binary);
    clips.emplace_back(std::istreambuf_iterator(file), std::istreambuf_iterator<char>());
  }
  // The order of a directory_iterator is unspecified. Sorting by content gives the same clips the
  // same numbers and the same random scripts on every machine.
  std::ranges::sort(clips);
  return clips;
}

// Parameter sets for field pictures, and one such picture.
Bytes FieldSps() {
  // The frame number and the picture order count take the least width here, four bits, which Field
  // relies on for its two U(4, 0). The size is (3 + 1) * 16 = 64 by (1 + 1) * 32 = 64, since rows
  // are counted per field.
  Bits bits;
  bits.U(8, 77).U(8, 0).U(8, 30).UE(0).UE(0).UE(0).UE(0).UE(1).Flag(false);
  return bits.UE(3).UE(1).Raw("0 0 1 0 0").Nal(0x67);
}
Bytes FieldPps() { return Bits().Raw("1 1 0 0 1 1 1 0 00 1 1 1 0 0 0").Nal(0x68); }
Bytes Field(bool bottom) {
  return Bits().UE(0).UE(7).UE(0).U(4, 0).Flag(true).Flag(bottom).U(4, 0).Raw("0 1").Nal(0x21);
}

Bytes StartCoded(const std::vector<Bytes>& units) {
  Bytes stream;
  for (const Bytes& unit : units) stream = Cat(stream, U32(1), unit);
  return stream;
}

// Both are top fields, so the second cannot complete the first to a frame. In VideoFiles the next
// sample brings a bottom one.
Bytes FieldStream() { return StartCoded({FieldSps(), FieldPps(), Field(false), Field(false)}); }

// A resolution of 25 gives Mpeg4Plane a time of five bits, as 24 is the greatest value. Because of
// the interlaced flag, each plane also has a bit for the field order. A change to either has to be
// followed there.
Bytes Mpeg4Layer() {  // interlaced
  Bits bits;
  bits.Raw("0 00000001 0 0001 0 00 1").U(16, 25).Raw("1 0 1").U(13, 64).Raw("1").U(13, 48);
  return bits.Raw("1 1 1 0 0 0 1 1 0 0 0111").Unit(0x20);
}
Bytes Mpeg4Plane(bool topFirst) {
  return Bits().Raw("00 0 1 00000 1 1 000").Flag(topFirst).Raw("0 00100").U(64, ~0U).Unit(0xB6);
}

std::vector<Bytes> VideoFiles() {
  const auto movie = [](std::string_view format, const Bytes& children,
                        const std::vector<Bytes>& samples) {
    // Width and height stay 0, so the entry itself tells no size; that is left to the boxes inside
    // it and to the samples.
    const VisualEntryFields entry = {
        .format = format, .width = 0, .height = 0, .children = children};
    return Movie({{.entry = VisualEntry(entry), .samples = samples}}).bytes;
  };
  const auto mpegField = [](const char* structure) {
    return Cat(Hex("000001b5 8fff"), Hex(structure), Zeros(8));
  };
  const Bytes mpegSequence = Hex("000001b3 04003013 ffffe018 000001b5 148a00010000");
  // The two mp4v movies differ in where the layer is: in the first sample, with an empty
  // configuration, or in the configuration alone.
  std::vector<Bytes> files = {
      movie("h264", {}, {FieldStream(), StartCoded({Field(true)})}),
      movie("mp4v", Esds({.objectType = 0x20, .streamType = 4, .config = {}}),
            {Cat(Mpeg4Layer(), Mpeg4Plane(true)), Mpeg4Plane(false)}),
      movie("mp4v", Esds({.objectType = 0x20, .streamType = 4, .config = Mpeg4Layer()}),
            {Mpeg4Plane(true), Mpeg4Plane(false)}),
      movie("hdv2", {}, {mpegField("f1"), mpegField("f2"), {}, Cat(mpegSequence, Zeros(8))}),
      movie("s263", Box("d263", Zeros(7)), {Hex("000080020804 1e00"), Zeros(4)}),
      movie("dvc ", Box("pasp", Words({10, 11})), Samples(2, 20)),
      movie("mjp2", Box("jp2h", Box("ihdr", Words({48, 64, 0}), U16(0)), Box("colr", Zeros(7))),
            Samples(2, 20)),
  };
  // The same pictures with unit lengths of one to four bytes. The units have to stay under 256
  // bytes to fit the one-byte form.
  for (uint8_t lengthSize = 1; lengthSize <= 4; ++lengthSize) {
    files.push_back(movie("avc1", AvcC({lengthSize, {FieldSps()}, {FieldPps()}}),
                          {AvcSample({Field(false), Field(false)}, lengthSize),
                           AvcSample({Field(true)}, lengthSize),
                           {},
                           AvcSample({AvcPSlice()}, lengthSize)}));
  }
  // A NAL unit that is longer than the first offer to the engine.
  files.push_back(movie("avc1", AvcC({.lengthSize = 2}),
                        {AvcSample({AvcIdrSlice(), Fill(17000, 7)}, 2), Zeros(3)}));
  return files;
}

std::vector<Bytes> SoundFiles() {
  std::vector<Bytes> files;
  const std::vector<SoundEntryFields> entries = {
      {.format = "samr", .children = Box("damr", Zeros(9))},
      {.format = "sawb"},
      {.format = "dtsh", .children = Box("ddts", Words({48000, 1, 1}), Zeros(8))},
      {.format = "ac-3", .children = Box("dac3", Zeros(3))},
      {.version = 1, .children = Box("wave", Box("frma", Text("mp4a")), Esds())},
      {.format = "in24", .version = 1, .children = Box("wave", Box("enda", U16(1)))},
      {.format = "lpcm", .version = 2, .formatFlags = 14},
      {.format = "twos"},
      {.children = Esds({.config = {}})},
  };
  for (const SoundEntryFields& entry : entries) {
    // Six samples of six bytes, at two to a chunk, give three chunks.
    files.push_back(Movie({{.handler = "soun",
                            .entry = SoundEntry(entry),
                            .samples = Samples(6, 6),
                            .samplesPerChunk = 2}})
                        .bytes);
  }
  return files;
}

// The boxes that no encoder at hand writes, and the 64-bit forms of those that it does.
std::vector<Bytes> RareBoxFiles() {
  // The code and twelve zeros make up the sixteen bytes of a uuid box's type; the inner box is its
  // content. It is placed at three levels: the file, the movie and the track.
  const Bytes uuid = Box("uuid", Text("USMT"), Zeros(12), Box("MTDT", Zeros(12)));
  // The lists describe the same six samples, with six offsets and six bytes of sdtp, so a change
  // to their number has to be made in all of them.
  const Track video = {
      .samples = Samples(6, 10),
      .compositionOffsets = {40, 120, 0, 80, -40, 0},
      .syncSamples = {{1, 4}},
      .editStart = 40,
      .extraStbl = Cat(Stps({2}), FullBox("sdtp", 0, 0, Zeros(6)), FullBox("subs", 0, 0, U32(0))),
      .extraTrak = Cat(Box("tref", Box("mpod", U32(2)), Box("sync", U32(2))), uuid),
      .replace = {Tkhd({.version = 1}), Mdhd({.version = 1}), Elst({{0, 40}}, 1)}};
  const Track objects = {.handler = "odsm", .entry = Box("mp4s", Zeros(8)), .samples = {Zeros(3)}};
  const Track subtitles = {.handler = "subt",
                           .entry = Box("stpp", Zeros(8), Text("a"), Zeros(3)),
                           .samples = {Zeros(3)}};
  // One size of 5 for 3 samples stands in place of a table; both numbers must match Samples(3, 5).
  const Track sound = {
      .handler = "soun", .samples = Samples(3, 5), .replace = {ConstantStsz(5, 3)}};
  // It is tried as the full box of the same type first. Four bytes out of step, that takes the
  // first type for a size, which leads it to a broken header inside the last child.
  const Bytes children = Cat(Hdlr("mdta"), FullBox("xml ", 0, 0, Text("<b/>")));
  // Read plainly, the first child is an empty box of 8 bytes. Read as a full box, the 8 is version
  // and flags, and the next word a size: with 60 bytes of children it is 72, from offset 4 to 76 =
  // 8 + 60 + 8, just past the header of the free box. There a size of 1 announces a 64-bit size,
  // which is 0.
  const Bytes plainMeta = Box("meta", Words({8, 12 + std::ssize(children)}), children,
                              Box("free", U32(1), Text("free"), U64(0)));
  const MovieLayout layout = {
      .before = Cat(FullBox("pdin", 0, 0, Words({1000, 500})), uuid, LargeBox("skip")),
      .extraMoov = Cat(FullBox("meta", 0, 0, Hdlr("cfmd"), FullBox("xml ", 0, 0, Text("<a/>"))),
                       FullBox("iods", 0, 0, Descriptor(0x10, Zeros(7))),
                       FullBox("pssh", 0, 0, Zeros(16), U32(2), U16(0)), uuid, plainMeta),
      .hole = 1};

  const Bytes extends = Box("mvex", FullBox("mehd", 1, 0, U64(1)), Trex({.duration = 40}),
                            Trex({.trackId = 2, .duration = 20, .size = 5}));
  const Bytes fragment = Fragment({
      {.run = {.version = 1,
               .firstSampleFlags = kNonSyncSampleFlags,
               .durations = {40, 40},
               .sampleFlags = {0, kSyncSampleFlags},
               .compositionOffsets = {40, -40}},
       .samples = {AvcSample({AvcPSlice()}), {}}},
      {.header = {.trackId = 2, .descriptionIndex = 1, .duration = 9, .size = 5, .sampleFlags = 0},
       .samples = Samples(3, 5)},
  });
  const Bytes protectedFragment =
      Box("moof", FullBox("mfhd", 0, 0, U32(2)),
          Box("traf", Tfhd({.baseDataOffset = 24}), Trun({.sizes = {4}}), Trun({.sizes = {2}}),
              FullBox("trik", 0, 0, Zeros(2)), FullBox("sdtp", 0, 0, Zeros(2)),
              FullBox("subs", 0, 0, Words({1, 1}), U16(1), Zeros(8)),
              FullBox("senc", 0, 2, U32(1), Zeros(8), U16(1), Zeros(6))));
  return {Movie({video, objects, subtitles, sound}, layout).Read(0, 1 << 16),
          Cat(Movie({{}, sound}, {.extraMoov = extends}).bytes, fragment, protectedFragment,
              Box("mdat"))};
}

void WriteLibrarySeeds(const std::vector<Bytes>& clips, const Path& folder) {
  // The fixed seed gives the same scripts at every run. The generator is not restarted between
  // files, so the scripts differ from file to file.
  std::mt19937 random(1);
  for (const std::vector<Bytes>& files : {clips, VideoFiles(), SoundFiles(), RareBoxFiles()}) {
    for (const Bytes& file : files) {
      // An ordinary host, and one that has everything converted and then calls at random.
      Bytes script = Hex("00 00 00 00 00 1c");
      while (script.size() < fuzz::kScriptSize) script.push_back(static_cast<uint8_t>(random()));
      // With zeros, the target serves one plain file, reads it with no switches, and then makes
      // calls of kind 0, which do nothing.
      Write(folder, Cat(file, Zeros(fuzz::kScriptSize)));
      // The first five bytes set the host, in the order in which the target reads them. The sixth,
      // 0x1c = 4 + 8 + 16, goes to ReadToEnd as kAdts, kInband and kConvertPcm.
      Write(folder, Cat(file, script));
    }
  }
}

// Of each clip, the start of the media data and the configuration.
void WriteHeaderSeeds(const std::vector<Bytes>& clips, const Path& folder) {
  for (const Bytes& clip : clips) {
    // The search goes by bytes, not by boxes. Without a match the offset is four past the end, and
    // the test of esds counts on Slice to give nothing then.
    const auto after = [&](std::string_view type) {
      const Bytes code = Text(type);
      const auto found = std::search(clip.begin(), clip.end(), code.begin(), code.end());
      return Slice(clip, static_cast<size_t>(found - clip.begin()) + 4);
    };
    Write(folder, Slice(after("mdat"), 0, 600));
    if (const Bytes esds = after("esds"); !esds.empty()) Write(folder, Slice(esds, 0, 100));
    if (const Bytes avcC = after("avcC"); avcC.size() > 8) {
      // The low byte of the first SPS length is at 7 and the unit starts at 8. After it come a
      // count and a length, three bytes in all, so an SPS of 20 bytes puts the PPS at 11 + 20 =
      // 31.
      const Bytes sps = Slice(avcC, 8, avcC[7]);
      const Bytes pps = Slice(avcC, 11 + sps.size(), 6);
      Write(folder, StartCoded({sps, pps, AvcIdrSlice(), AvcPSlice()}));
    }
  }
  // A DV frame with a time code, and a rate pack after its source and control packs.
  Write(folder, Cat(Hex("1f0700"), Zeros(83), Hex("13 01 02 03 04"), Zeros(357),
                    Hex("60 00 00 00 00 61"), Zeros(14), Hex("64 00 24 00 00")));
  Write(folder, FieldStream());
  Write(folder, Cat(Mpeg4Layer(), Mpeg4Plane(true)));
}

void WriteListSeeds(const Path& folder) {
  // Seven short of the 32767 units that StrictHost::Open accepts, so that a folder put before it
  // can exceed the limit.
  const std::string longName(32760, 'n');
  for (const std::string& text :
       {std::string("XMP4\r\na.mp4;\r\nb;c.mp4;\r\n"), std::string("XMP4 x\nD:\\a.mp4;\nb\n\x1a"),
        std::string("XMP4\n\xc3\xa9\xe2\x82\xac\xf0\x9f\x8e\xac;"), "XMP4\n" + longName + ";"}) {
    Bytes wide;
    // Each byte is widened by itself: c3 a9, one character in UTF-8, becomes the two units 00c3
    // and 00a9.
    for (const uint8_t unit : Text(text)) wide.insert(wide.end(), {unit, 0});
    Write(folder, Text(text));
    Write(folder, wide);
  }
}

}  // namespace
}  // namespace test

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  const std::vector<test::Bytes> clips = test::Clips(argv[1]);
  const test::Path seeds = argv[2];
  test::WriteLibrarySeeds(clips, seeds / "library");
  test::WriteHeaderSeeds(clips, seeds / "headers");
  test::WriteListSeeds(seeds / "list");
}
