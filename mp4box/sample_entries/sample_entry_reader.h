#pragma once

#include "mp4box/sample_entries/sample_description_atom.h"

// Reads the next entry from `stream`, a stream over the payload of `stsd`, and leaves the stream at
// the entry's end. The codec configurations among its children go into the slots of `stsd`.
// Throws std::bad_alloc.
Status ReadSampleEntry(CMP4SampleDescriptionAtom& stsd, CMP4BaseStream& stream,
                       MP4SampleEntryInfo& entry);
