#pragma once

#include "mp4box/codecs/raw_body_atom.h"

// 'd263' (3GPP TS 26.244 6.8).
class CH263SpecificBoxAtom : public RawBodyAtom {
 public:
  using RawBodyAtom::RawBodyAtom;
};
