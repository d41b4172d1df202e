// What only the parameter sets and slice headers tell about an H.264 stream.
#pragma once

#include "demux/probes/probes.h"

// For samples with start codes: the first one's parameter sets become the configuration.
void CaptureAnnexBParameterSets(const MP4ProbeContext& context);

// Takes `interlaced`, and a display aspect that is still open, from the decoder configuration.
void ProbeH264SequenceParameters(MP4StreamDescription& description);

// Whether the first sample holds no more than one field. The parameter sets are in the sample
// itself where it has start codes, and in the decoder configuration where it has length prefixes.
bool DetectFieldPerSampleAnnexB(const MP4ProbeContext& context);
bool DetectFieldPerSampleLengthPrefixed(const MP4ProbeContext& context);
