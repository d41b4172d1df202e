/*
 * Builds four small recordings and, beside each, the samples that a reader should get from it. The
 * file bytes and the expected samples come from the same vectors, so a change to one carries over
 * to the other. Three differently seeded Plain ones make up the listed one, and AddTo puts the
 * parts into the fake host as a single file or as a list.
 */
#include "tests/robustness/recordings.h"

namespace test {
namespace {

// The prefix size has to agree with the 'avcC' of the track that takes the pictures, as the 2 does
// in Plain.
std::vector<Bytes> Pictures(size_t count, size_t lengthSize, uint32_t seed) {
  std::vector<Bytes> pictures = Samples(count, 40, seed);
  for (Bytes& picture : pictures) picture = AvcSample({AvcIdrSlice(), picture}, lengthSize);
  return pictures;
}

std::vector<Bytes> Both(std::vector<Bytes> first, const std::vector<Bytes>& second) {
  first.insert(first.end(), second.begin(), second.end());
  return first;
}

// Its short length prefixes need a buffer to be converted, and its pictures one to be ordered.
Recording Plain(uint32_t seed = 0) {
  const Track video = {.entry = VisualEntry({.children = AvcC({.lengthSize = 2})}),
                       .samples = Pictures(5, 2, seed + 1),
                       .compositionOffsets = {40, 80, 0, 40, 40},
                       .syncSamples = {{1, 4}},
                       .editStart = 40};
  const Track sound = {.handler = "soun", .samples = Samples({20, 30, 90, 25}, seed + 2)};
  const MovieLayout layout = {
      .moovFirst = true,
      .extraMoov = FullBox("meta", 0, 0, Hdlr("cfmd"), FullBox("xml ", 0, 0, Fill(40, 'x')))};
  return {"Plain", {Movie({video, sound}, layout).bytes}, {video.samples, sound.samples}};
}

Recording Fragmented() {
  const Bytes extends = Box("mvex", Trex({.duration = 40}), Trex({.trackId = 2, .duration = 20}));
  Recording recording = {"Fragmented", {}, {{}, {}}};
  Bytes file = Movie({{}, {.handler = "soun"}}, {.moovFirst = true, .extraMoov = extends}).bytes;
  // Video takes the seeds 1 to 3 and sound 11 to 13, which keeps the samples of all fragments
  // distinct.
  for (uint32_t number = 1; number <= 3; ++number) {
    const TrackFragment video = {.samples = Pictures(2, 4, number)};
    const TrackFragment sound = {.header = {.trackId = 2, .defaultBaseIsMoof = true},
                                 .samples = Samples({20, 30}, 10 + number)};
    file = Cat(file, Fragment({video, sound}, number));
    recording.samples = {Both(recording.samples[0], video.samples),
                         Both(recording.samples[1], sound.samples)};
  }
  recording.parts = {file};
  return recording;
}

// With its movie box at the end.
Recording Pcm() {
  const std::vector<Bytes> frames = Samples(60, 4);
  const Track track = {.handler = "soun",
                       .timescale = 48000,
                       .entry = SoundEntry({.format = "twos"}),
                       .samples = frames,
                       .duration = 1,
                       .samplesPerChunk = 15};
  // Whole chunks are expected, not frames: 15 frames of 4 bytes make 60 bytes, so the 240 bytes
  // give four samples.
  std::vector<Bytes> chunks;
  for (size_t i = 0; i < 4; ++i) chunks.push_back(Slice(Join(frames), i * 60, 60));
  return {"Pcm", {Movie({track}).bytes}, {chunks}};
}

Recording Listed() {
  Recording list = {"Listed", {}, {{}, {}}};
  // Plain adds 1 and 2 to its seed, so the parts use 11, 12, 21, 22, 31 and 32 and none repeats.
  // The sample sizes do not depend on the seed.
  for (const uint32_t seed : {10U, 20U, 30U}) {
    const Recording part = Plain(seed);
    list.parts.push_back(part.parts[0]);
    list.samples = {Both(list.samples[0], part.samples[0]), Both(list.samples[1], part.samples[1])};
  }
  return list;
}

}  // namespace

Path Recording::AddTo(FakeHost& host) const {
  return parts.size() == 1 ? host.AddFile("file.mp4", parts[0]) : host.AddList(parts);
}

std::vector<Recording> Recordings() { return {Plain(), Fragmented(), Pcm(), Listed()}; }

}  // namespace test
