// The tables that time a track's samples (ISO/IEC 14496-12 8.6.1), in its media timescale.
#pragma once

#include <span>
#include <vector>

#include "mp4box/base_atom.h"

// A table whose entries each speak for a run of samples, and an iteration over those samples. The
// iteration belongs to the box: all callers share it.
template <typename Entry>
class SampleRunAtom : public CMP4FullAtom {
 public:
  explicit SampleRunAtom(FourCC boxType) : CMP4FullAtom(boxType) {}
  explicit SampleRunAtom(const CMP4BaseAtom& header) : CMP4FullAtom(header) {}

  uint32_t entryCount = 0;  // as stored; `entries` has the rows within the box, none if the data
                            // ends inside the table
  std::vector<Entry> entries;

 protected:
  // A run of no samples still answers once, and the only run of a table answers for ever.
  const Entry& NextEntry() {
    const Entry& entry = entries[iterEntry];
    if (entries.size() > 1 && ++iterSample >= entry.sampleCount) {
      iterSample = 0;
      ++iterEntry;
    }
    return entry;
  }

  uint32_t iterEntry = 0;
  uint32_t iterSample = 0;  // samples of that entry already handed out
};

struct MP4TimeToSampleEntry {
  uint32_t sampleCount = 0;
  uint32_t sampleDelta = 0;
};

// The duration that most samples last, of runs as 'stts' keeps them, leaving out those that last
// none; of equally many, the first. 0 where no sample lasts at all.
uint32_t MostCommonDuration(std::span<const MP4TimeToSampleEntry> runs);

// 'stts': how long each sample lasts. Durations that are not positive are repaired while reading.
class CMP4TimeToSampleAtom : public SampleRunAtom<MP4TimeToSampleEntry> {
 public:
  CMP4TimeToSampleAtom() : SampleRunAtom("stts"_4cc) {}
  explicit CMP4TimeToSampleAtom(const CMP4BaseAtom& header) : SampleRunAtom(header) {}

  Status Read(CMP4BaseStream* stream) override;

  // The duration of the next sample, and optionally the length of its run; after the last sample
  // comes the first again. Only a box without a read table looks at `number`: it answers with that
  // entry of `writerEntries`, counted from 1, or with zeros.
  uint32_t GetNextDuration(uint32_t number, uint32_t* sampleCount = nullptr) {
    if (iterEntry >= entries.size()) iterEntry = 0;
    const MP4TimeToSampleEntry entry = entries.empty() ? WriterEntry(number) : NextEntry();
    if (sampleCount != nullptr) *sampleCount = entry.sampleCount;
    return entry.sampleDelta;
  }

  uint32_t GetCommonDuration() const { return MostCommonDuration(entries); }

  std::vector<MP4TimeToSampleEntry> writerEntries;

 protected:
  void WriteBody(BodyWriter& body) override;

 private:
  void RepairDeltas();
  MP4TimeToSampleEntry WriterEntry(uint32_t number) const {
    return number - 1 < writerEntries.size() ? writerEntries[number - 1] : MP4TimeToSampleEntry{};
  }
};

struct MP4CompositionOffsetEntry {
  uint32_t sampleCount = 0;
  int32_t sampleOffset = 0;  // signed in both versions of the box
};

// 'ctts': how much later each sample is presented than decoded.
class CMP4CompositionTimeToSampleAtom : public SampleRunAtom<MP4CompositionOffsetEntry> {
 public:
  CMP4CompositionTimeToSampleAtom() : SampleRunAtom("ctts"_4cc) {}
  explicit CMP4CompositionTimeToSampleAtom(const CMP4BaseAtom& header) : SampleRunAtom(header) {}

  Status Read(CMP4BaseStream* stream) override;

  // The offset of the next sample, whichever `sample` is named; 0 once the table is used up.
  int32_t GetNextOffset(uint32_t /*sample*/) {
    return iterEntry < entries.size() ? NextEntry().sampleOffset : 0;
  }

  // With an `entryCount` of 2 or more, Write makes `entries` from these offsets, one a sample in
  // units of 100 ns. The size is settled before that, so if `entryCount` was not the number of
  // runs, that Write corrects it and fails with MP4_STATUS_WRITE_SIZE_MISMATCH; the next succeeds.
  std::vector<int32_t> offsetSource;
  uint32_t timescale = 0;

 protected:
  void WriteBody(BodyWriter& body) override;

 private:
  Status BuildRuns();
};
