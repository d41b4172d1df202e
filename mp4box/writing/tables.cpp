#include <cmath>

#include "mp4box/tables/sample_table_atom.h"
#include "mp4box/writing/body_writer.h"
#include "spl/saturate.h"
#include "spl/time_units.h"

namespace {

int32_t ToTimescale(int32_t timeUnits, uint32_t timescale) {
  const double ticks = static_cast<double>(timeUnits) / kTimeUnitsPerSecond * timescale;
  return SPL::TruncateTo<int32_t>(ticks + std::copysign(0.5, ticks));
}

// These layouts have sync and dependency tables in every track.
bool ListsDependencies(const MP4AtomSettings& settings) {
  return settings.layoutOption6 != 0 || settings.layoutOption7 != 0 || settings.layoutOption9 != 0;
}

bool ListsCompositionOffsets(const MP4AtomSettings& settings) {
  return (settings.layoutOption32 & 0xFF) != 0;
}

}  // namespace

void CMP4SampleTableAtom::RegisterDefaultChildren() {
  const MP4AtomSettings settings = GetSettings();
  RegisterDefaultChild("stsd"_4cc);
  RegisterDefaultChild("stts"_4cc);
  if (ListsDependencies(settings)) {
    RegisterDefaultChild("stss"_4cc);
    RegisterDefaultChild("sdtp"_4cc);
  }
  if (ListsCompositionOffsets(settings)) RegisterDefaultChild("ctts"_4cc);
  RegisterDefaultChild("stsc"_4cc);
  RegisterDefaultChild("stsz"_4cc);
  RegisterDefaultChild("stco"_4cc);
}

void CMP4TimeToSampleAtom::WriteBody(BodyWriter& body) {
  entryCount = static_cast<uint32_t>(writerEntries.size());
  body.VersionAndFlags(*this);
  body.U32(entryCount);
  for (const MP4TimeToSampleEntry& entry : writerEntries) {
    body.U32(entry.sampleCount);
    body.U32(entry.sampleDelta);
  }
}

Status CMP4CompositionTimeToSampleAtom::BuildRuns() {
  if (offsetSource.empty() || entryCount < 2) return MP4_STATUS_OK;
  return GuardAllocation([this] {
    entries.clear();
    for (size_t i = 0; i < offsetSource.size(); ++i) {
      if (i == 0 || offsetSource[i] != offsetSource[i - 1]) {
        entries.push_back({.sampleOffset = ToTimescale(offsetSource[i], timescale)});
      }
      ++entries.back().sampleCount;
    }
    const bool outgrown = entries.size() > entryCount;
    entryCount = static_cast<uint32_t>(entries.size());
    return outgrown ? MP4_STATUS_WRITE_SIZE_MISMATCH : MP4_STATUS_OK;
  });
}

void CMP4CompositionTimeToSampleAtom::WriteBody(BodyWriter& body) {
  body.VersionAndFlags(*this);
  body.Declared(4 + uint64_t{8} * entryCount, [&] {
    body.Fail(BuildRuns());
    body.U32(entryCount);
    if (entries.empty()) body.Zeros(uint64_t{8} * entryCount);
    for (const MP4CompositionOffsetEntry& entry : FirstRows(entries, entryCount)) {
      body.U32(entry.sampleCount);
      body.U32(static_cast<uint32_t>(entry.sampleOffset));
    }
  });
}

void CMP4SampleSizeAtom::WriteBody(BodyWriter& body) {
  if (unitSizeMode) sampleSize = 1;
  body.VersionAndFlags(*this);
  body.U32(sampleSize);
  body.U32(sampleCount);
  if (sampleSize != 0) return;
  body.Declared(uint64_t{4} * sampleCount, [&] {
    for (const uint32_t bytes : FirstRows(writerSizes, sampleCount)) body.U32(bytes);
  });
}

void CMP4SampleToChunkAtom::WriteBody(BodyWriter& body) {
  body.VersionAndFlags(*this);
  body.U32(entryCount);
  body.Declared(uint64_t{12} * entryCount, [&] {
    for (const MP4ChunkRun& run : runs) {
      body.U32(run.firstChunk);
      body.U32(run.samplesPerChunk);
      body.U32(run.sampleDescriptionIndex);
    }
    if (runs.size() != entryCount) body.Fail(MP4_STATUS_INVALID_DATA);
  });
}

void CMP4ChunkOffsetAtom::WriteBody(BodyWriter& body) {
  body.VersionAndFlags(*this);
  body.U32(entryCount);
  if (type != "stco"_4cc && type != "co64"_4cc) return;
  const uint64_t width = type == "co64"_4cc ? 8 : 4;
  body.Declared(width * entryCount, [&] {
    const std::span offsets = FirstRows(writerOffsets, entryCount);
    for (const uint64_t offset : offsets) {
      if (width == 8) {
        body.U64(offset);
      } else if (offset <= UINT32_MAX) {
        body.U32(static_cast<uint32_t>(offset));
      } else {
        body.Fail(MP4_STATUS_INVALID_DATA);
      }
    }
    body.Zeros(width * (entryCount - offsets.size()));
  });
}

void SyncTableAtom::WriteBody(BodyWriter& body) {
  entryCount = static_cast<uint32_t>(writerEntries.size());
  body.VersionAndFlags(*this);
  body.U32(entryCount);
  for (const uint32_t sample : writerEntries) body.U32(sample);
}

void CMP4PicTypeAtom::WriteBody(BodyWriter& body) {
  if (count > writerBytes.size()) return body.Fail(MP4_STATUS_WRITE_SIZE_MISMATCH);
  count = static_cast<uint32_t>(writerBytes.size());
  const MP4AtomSettings settings = GetSettings();
  body.VersionAndFlags(*this);
  if (!ListsDependencies(settings) && !ListsCompositionOffsets(settings)) body.U32(count);
  body.Bytes(writerBytes);
}
