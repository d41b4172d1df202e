/*
 * Builds tracks and sample lists for the API tests and compares the samples read with those
 * expected. Video and Audio use different timescales but the same sample length, 32 / 1024 = 1000
 * / 32000 = 1/32 s. Pcm replaces the sample tables, because its chunks hold many frames each.
 */
#include "tests/api/fixtures.h"

#include <algorithm>

namespace test {

Track Video(const std::vector<Bytes>& samples) {
  return {.timescale = 1024, .samples = samples, .duration = 32};
}

Track Audio(const std::vector<Bytes>& samples) {
  return {.handler = "soun",
          .timescale = 32000,
          .entry = SoundEntry({.sampleRate = 32000, .children = Esds({.config = Hex("12 90")})}),
          .samples = samples,
          .duration = 1000};
}

// The builder places each chunk as if it were one sample; the tables then count its frames.
Track Pcm(const SoundEntryFields& entry, const std::vector<Bytes>& chunks, size_t frameSize) {
  std::vector<ChunkRun> runs;
  uint32_t frames = 0;
  for (const Bytes& chunk : chunks) {
    // Chunks are numbered from 1, and each gets a run of its own. With frames of 4 bytes, chunks
    // of 400 and 200 bytes give runs of 100 and 50. Chunk sizes have to be multiples of frameSize,
    // or the division drops the rest.
    runs.push_back({.firstChunk = static_cast<uint32_t>(runs.size() + 1),
                    .samplesPerChunk = static_cast<uint32_t>(chunk.size() / frameSize)});
    frames += runs.back().samplesPerChunk;
  }
  return {.handler = "soun",
          .timescale = static_cast<uint32_t>(entry.sampleRate),
          .entry = SoundEntry(entry),
          .samples = chunks,
          .replace = {Stsc(runs), Stts({{frames, 1}}), ConstantStsz(1, frames)}};
}

Bytes StartCoded(const std::vector<Bytes>& units) {
  Bytes bytes;
  for (const Bytes& unit : units) bytes = Cat(bytes, U32(1), unit);
  return bytes;
}

std::vector<Bytes> From(const std::vector<Bytes>& samples, size_t first, size_t count) {
  const Bytes* start = samples.data() + std::min(first, samples.size());
  // Both values are cut to what is there, so a start past the end gives an empty list. Comparing
  // count with the remainder avoids first + count, which would overflow for SIZE_MAX.
  return {start, start + std::min(count, samples.size() - std::min(first, samples.size()))};
}

std::vector<Bytes> Then(std::vector<Bytes> samples, const std::vector<Bytes>& more) {
  samples.insert(samples.end(), more.begin(), more.end());
  return samples;
}

testing::AssertionResult Same(const std::vector<Bytes>& actual,
                              const std::vector<Bytes>& expected) {
  if (actual == expected) return testing::AssertionSuccess();
  const auto [got, wanted] = std::ranges::mismatch(actual, expected);
  auto failure = testing::AssertionFailure() << "Got " << actual.size() << " of " << expected.size()
                                             << " samples, " << got - actual.begin() << " alike";
  // If one list is just the beginning of the other, there is no next pair to look at.
  if (got != actual.end() && wanted != expected.end()) {
    failure << "; the next has " << got->size() << " of " << wanted->size() << " bytes, "
            << std::ranges::mismatch(*got, *wanted).in1 - got->begin() << " alike";
  }
  return failure;
}

std::string ModeName(const testing::TestParamInfo<ParserOptions>& info) {
  // Test names have to be unique, so parameter sets that differ only in other options cannot share
  // a suite under this function.
  return std::string(info.param.pull ? "Pull" : "Push") +
         (info.param.directCopy ? "DirectCopy" : "Gathered");
}

}  // namespace test
