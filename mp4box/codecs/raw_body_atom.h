#pragma once

#include <vector>

#include "mp4box/base_atom.h"
#include "mp4box/codecs/config_bytes.h"

// A codec configuration that is kept as one block. When the data ends inside it, Read gives
// MP4_STATUS_END_OF_DATA and there is no body.
class RawBodyAtom : public CMP4BaseAtom {
 public:
  explicit RawBodyAtom(const CMP4BaseAtom& header) : CMP4BaseAtom(header) {}

  Status Read(CMP4BaseStream* stream) override;

  uint32_t GetBody(const uint8_t** data) const { return LendConfigBytes(body, data); }

  std::vector<uint8_t> body;

 protected:
  void WriteBody(BodyWriter& out) override;
};
