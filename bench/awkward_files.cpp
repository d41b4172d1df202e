/*
 * Describes one track per file, builds the movie in memory and saves it in one write. Write ends
 * the program if the stream reports an error, so a path that comes back names a file that was
 * written.
 */
#include "bench/awkward_files.h"

#include <fstream>

#include "bench/contenders.h"
#include "tests/support/movie_builder.h"

namespace {

using namespace test;

std::string Write(const std::string& path, const Track& track) {
  const Bytes bytes = Movie({track}).bytes;
  std::ofstream file(path, std::ios::binary);
  file.write(reinterpret_cast<const char*>(bytes.data()), std::ssize(bytes));
  Require(file.flush().good(), "writing a file");
  return path;
}

}  // namespace

std::string WriteSingleGop(const std::string& path, size_t samples) {
  // Only sample 1 is a sync sample, so a search back from any place ends at the start of the file.
  return Write(path, {.samples = std::vector(samples, Zeros(16)), .syncSamples = {{1}}});
}

// MPEG-2 picture coding extensions of a top and a bottom field, in turns.
std::string WriteFieldPerSample(const std::string& path, size_t samples) {
  const Bytes fields[] = {Cat(Hex("00 00 01 B5 8F FF F1"), Zeros(9)),
                          Cat(Hex("00 00 01 B5 8F FF F2"), Zeros(9))};
  Track track = {.entry = VisualEntry({.format = "xdv1"}), .duration = 20};
  for (size_t i = 0; i < samples; ++i) track.samples.push_back(fields[i % 2]);
  Write(path, track);
  // Opening the file again checks that the library joins two fields into one sample: 1,000,000
  // entries must give 500,000.
  Require(Library(path).Stream(0).sampleCount == samples / 2, "pairing fields");
  return path;
}

std::string WritePcm(const std::string& path, size_t samples) {
  // PCM is indexed by chunk, so `samples` counts chunks here: 100,000 of them hold 200,000 frames
  // of 4 bytes.
  constexpr uint32_t kFramesPerChunk = 2;
  return Write(path, {.handler = "soun",
                      .timescale = 48000,
                      .entry = SoundEntry({.format = "sowt"}),
                      .samples = std::vector(samples * kFramesPerChunk, Zeros(4)),
                      .duration = 1,
                      .samplesPerChunk = kFramesPerChunk});
}
