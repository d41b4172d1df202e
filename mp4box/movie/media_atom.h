// The containers that describe the media of a track (ISO/IEC 14496-12 8.4 and 8.7.1).
#pragma once

#include "mp4box/container_atom.h"
#include "mp4box/headers/data_reference_atom.h"
#include "mp4box/headers/handler_atom.h"
#include "mp4box/headers/media_information_header_atom.h"
#include "mp4box/headers/timed_header_atoms.h"
#include "mp4box/tables/sample_table_atom.h"

// 'dinf'.
class CMP4DataInformationAtom : public CMP4ContainerAtom {
 public:
  CMP4DataInformationAtom() : CMP4ContainerAtom("dinf"_4cc) {}
  explicit CMP4DataInformationAtom(const CMP4BaseAtom& header) : CMP4ContainerAtom(header) {}

  Status CreateChild(FourCC childType) override;
  Status CreateDataReference() { return CreateSingle(dref); }

  CMP4DataReferenceAtom* dref = nullptr;

 protected:
  void RegisterDefaultChildren() override;
};

// 'minf'. How sample entries are laid out depends on the kind of media, which the type of the media
// header tells; so they are parsed when the second of `mediaHeader` and `stbl` has been read.
class CMP4MediaInformationAtom : public CMP4ContainerAtom {
 public:
  CMP4MediaInformationAtom() : CMP4ContainerAtom("minf"_4cc) {}
  explicit CMP4MediaInformationAtom(const CMP4BaseAtom& header) : CMP4ContainerAtom(header) {}

  Status CreateChild(FourCC childType) override;
  Status CreateMediaInfoHeader();
  Status CreateSampleTable();  // an earlier one stays in the tree, whatever tables each holds
  Status CreateDataInformation() { return CreateSingle(dinf); }
  Status CreateHandler() { return CreateSingle(hdlr); }

  CMP4MediaInformationHeaderAtom* mediaHeader = nullptr;
  CMP4DataInformationAtom* dinf = nullptr;
  CMP4SampleTableAtom* stbl = nullptr;       // the last, which the track's samples are read from
  CMP4HandlerReferenceAtom* hdlr = nullptr;  // QuickTime's data handler

 protected:
  void RegisterDefaultChildren() override;

 private:
  Status ParseEntries(Status status);  // gives `status` unless memory runs out

  bool entriesParsed = false;  // else each further media header would add all entries again
};

// 'mdia'.
class CMP4MediaAtom : public CMP4ContainerAtom {
 public:
  CMP4MediaAtom() : CMP4ContainerAtom("mdia"_4cc) {}
  explicit CMP4MediaAtom(const CMP4BaseAtom& header) : CMP4ContainerAtom(header) {}

  Status CreateChild(FourCC childType) override;
  Status CreateMediaHeader() { return CreateSingle(mdhd); }
  Status CreateHandler() { return CreateSingle(hdlr); }
  Status CreateMediaInformation() { return CreateSingle(minf); }

  CMP4MediaHeaderAtom* mdhd = nullptr;
  CMP4HandlerReferenceAtom* hdlr = nullptr;
  CMP4MediaInformationAtom* minf = nullptr;

 protected:
  void RegisterDefaultChildren() override;
};
