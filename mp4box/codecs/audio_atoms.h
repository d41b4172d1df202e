// The children of a sound sample entry, other than 'esds'.
#pragma once

#include "mp4box/codecs/es_descriptor_atom.h"
#include "mp4box/codecs/raw_body_atom.h"

// 'damr' (3GPP TS 26.244 6.7).
class CAMRSpecificBoxAtom : public RawBodyAtom {
 public:
  using RawBodyAtom::RawBodyAtom;
};

// 'dac3' (ETSI TS 102 366 F.4). It is written as stored, whatever its fields say.
class CAC3SpecificBoxAtom : public RawBodyAtom {
 public:
  using RawBodyAtom::RawBodyAtom;

  // The fields that a short body lacks are 0.
  Status Read(CMP4BaseStream* stream) override;

  // Whether the body reaches lfeon, in its second byte, and so states the channels.
  bool HasChannels() const { return body.size() >= 2; }

  uint8_t fscod = 0;
  uint8_t bsid = 0;
  uint8_t bsmod = 0;
  uint8_t acmod = 0;
  uint8_t lfeon = 0;
  uint8_t bitRateCode = 0;
};

// 'ddts' (ETSI TS 102 114 E.2.2.3). It is written from its fields, whatever `body` holds.
class CDTSSpecificBoxAtom : public RawBodyAtom {
 public:
  using RawBodyAtom::RawBodyAtom;

  // A body too short for the fields gives MP4_STATUS_END_OF_DATA; the missing ones are 0.
  Status Read(CMP4BaseStream* stream) override;

  uint32_t samplingFrequency = 0;
  uint32_t maxBitrate = 0;
  uint32_t avgBitrate = 0;
  uint8_t pcmSampleDepth = 0;
  uint8_t frameDurationCode = 0;
  uint8_t streamConstruction = 0;
  uint8_t coreLfePresent = 0;
  uint8_t coreLayout = 0;
  uint16_t coreSize = 0;
  uint8_t stereoDownmix = 0;
  uint8_t representationType = 0;
  uint16_t channelLayout = 0;

 protected:
  void WriteBody(BodyWriter& out) override;
};

// 'frma': the format that a 'wave' box describes. Read takes the one field and counts nothing.
class CFormatAtom : public CMP4BaseAtom {
 public:
  CFormatAtom() = default;
  explicit CFormatAtom(const CMP4BaseAtom& header) : CMP4BaseAtom(header) {}

  Status Read(CMP4BaseStream* stream) override;

  FourCC dataFormat = 0;

 protected:
  void WriteBody(BodyWriter& body) override;
};

// 'enda': the byte order of PCM samples. Read takes the one field and counts nothing.
class CEndianAtom : public CMP4BaseAtom {
 public:
  CEndianAtom() = default;
  explicit CEndianAtom(const CMP4BaseAtom& header) : CMP4BaseAtom(header) {}

  Status Read(CMP4BaseStream* stream) override;

  uint16_t littleEndian = 0;

 protected:
  void WriteBody(BodyWriter& body) override;
};

// 'wave', in which QuickTime wraps the configuration of a sound entry. Each member is the last
// child of its type, or a default box. It cannot be written.
class CWaveAtom : public CMP4BaseAtom {
 public:
  explicit CWaveAtom(const CMP4BaseAtom& header) : CMP4BaseAtom(header) {}

  // `bytesRead` stays at the header: how far this got shows in the stream's position.
  Status Read(CMP4BaseStream* stream) override;

  Status ComputeSize() override;
  Status Write(CMP4BaseStream* stream) override;

  CEndianAtom endian;
  CFormatAtom format;
  CMP4ESDAtom esds;
  CMP4BaseAtom terminator;

 private:
  Status ReadChild(const CMP4BaseAtom& header, CMP4BaseStream* stream);
};
