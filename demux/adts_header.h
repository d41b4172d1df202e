#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "demux/records.h"

// The fixed and variable header of an ADTS frame without CRC (ISO/IEC 14496-3 1.A.2.2).
using AdtsHeader = std::array<uint8_t, 7>;

// The header for an AAC sample of `sampleSize` bytes. It follows the stream's AudioSpecificConfig,
// and names the core where SBR or PS is signalled first. There is none for a configuration of a
// type that ADTS cannot name, such as ELD or USAC, or of a rate without an index. A stream without
// a configuration is taken for AAC LC, and gets no header if its rate is not a standard one.
std::optional<AdtsHeader> BuildAdtsHeader(const MP4StreamDescription& stream, uint32_t sampleSize);
