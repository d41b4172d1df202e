// The tables that say where decoding can start and which samples depend on others.
#pragma once

#include <vector>

#include "mp4box/base_atom.h"

// An ascending list of sample numbers. An empty one is read as holding sample 1.
class SyncTableAtom : public CMP4FullAtom {
 public:
  explicit SyncTableAtom(FourCC boxType) : CMP4FullAtom(boxType) {}
  explicit SyncTableAtom(const CMP4BaseAtom& header) : CMP4FullAtom(header) {}

  Status Read(CMP4BaseStream* stream) override;

  // 0 when there is none. Asking in ascending order passes each entry once, even in a disordered
  // table; asking for an earlier sample starts the search over.
  uint32_t FindSyncAtOrBefore(uint32_t sample) {
    if (cursor > 0 && entries[cursor - 1] >= sample) cursor = 0;
    while (cursor < entries.size() && entries[cursor] < sample) ++cursor;
    if (cursor < entries.size() && entries[cursor] == sample) return sample;
    return cursor > 0 ? entries[cursor - 1] : 0;
  }

  uint32_t entryCount = 0;  // while it is 0 the box is not written; else `writerEntries` decides
  std::vector<uint32_t> entries;
  bool defaultTable = true;  // no entry came from a file

  std::vector<uint32_t> writerEntries;

 protected:
  bool HasContent() const override { return entryCount != 0; }
  void WriteBody(BodyWriter& body) override;

 private:
  size_t cursor = 0;  // the entries before it lie before the sample last asked for
};

// 'stss' (ISO/IEC 14496-12 8.6.2): the sync samples.
class CMP4SyncSampleAtom : public SyncTableAtom {
 public:
  CMP4SyncSampleAtom() : SyncTableAtom("stss"_4cc) {}
  explicit CMP4SyncSampleAtom(const CMP4BaseAtom& header) : SyncTableAtom(header) {}
};

// 'stps' (QuickTime): the partial sync samples, such as the I-pictures of open GOPs.
class CMP4PartialSyncSampleAtom : public SyncTableAtom {
 public:
  CMP4PartialSyncSampleAtom() : SyncTableAtom("stps"_4cc) {}
  explicit CMP4PartialSyncSampleAtom(const CMP4BaseAtom& header) : SyncTableAtom(header) {}
};

// 'sdtp' (ISO/IEC 14496-12 8.6.4): one byte of dependency flags a sample, kept as stored. Some
// layouts put a count before the bytes, which the standard does not have.
class CMP4PicTypeAtom : public CMP4FullAtom {
 public:
  CMP4PicTypeAtom() : CMP4FullAtom("sdtp"_4cc) {}
  explicit CMP4PicTypeAtom(const CMP4BaseAtom& header) : CMP4FullAtom(header) {}

  Status Read(CMP4BaseStream* stream) override;

  uint32_t count = 0;  // while it is 0 the box is not written
  std::vector<uint8_t> dependencyBytes;

  std::vector<uint8_t> writerBytes;  // all are written; there must be at least `count`

 protected:
  bool HasContent() const override { return count != 0; }
  void WriteBody(BodyWriter& body) override;
};
