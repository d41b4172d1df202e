#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "demux/records.h"
#include "mp4box/codecs/aac_config.h"

// The fixed and variable header of an ADTS frame without CRC (ISO/IEC 14496-3 1.A.2.2).
using AdtsHeader = std::array<uint8_t, 7>;

// What the ADTS headers of an AAC stream say. They follow the stream's AudioSpecificConfig, and
// name the core where SBR or PS is signalled first. There are none for a configuration of a type
// that ADTS cannot name, such as ELD or USAC, or of a rate without an index. A stream without a
// configuration is taken for AAC LC, and has none if its rate is not a standard one.
std::optional<AacConfig> FindAdtsConfig(const MP4StreamDescription& stream);

// The header for an AAC sample of `sampleSize` bytes.
AdtsHeader BuildAdtsHeader(const AacConfig& config, uint32_t sampleSize);
