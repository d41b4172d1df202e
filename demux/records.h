// The records that the engine exchanges with its user.
#pragma once

#include <array>
#include <cstdint>

#include "mp4box/four_cc.h"

struct MP4DemuxerFlags {
  uint8_t reserved0 = 0;
  uint8_t stopAtMediaData = 0;  // read no further than a movie box and a media data box
};

// Both go into the box settings of the same names.
struct MP4OpenOptions {
  int8_t avcFullFrameRate = 0;
  int8_t avcStartCodes = 0;
  int8_t reserved2 = 0;
  int8_t reserved3 = 0;
};

struct MP4ParserOptions {
  uint8_t reserved0 = 0;
  // AVC gets start codes; AVC and MPEG-4 Visual get their configuration before each sync sample.
  uint8_t inbandVideoHeaders = 0;
  uint8_t adtsHeaders = 0;  // AAC gets an ADTS header before each sample
  uint8_t reserved3 = 0;
};

// What the index holds of one track. A track that is not indexed has only its ID and handler.
struct MP4TrackSummary {
  uint32_t trackId = 0;
  FourCC handlerType = 0;
  FourCC sampleEntryType = 0;
  uint64_t sampleCount = 0;  // of PCM audio: its frames
  uint64_t totalBytes = 0;
  // Seconds from where the track starts on the movie's time line, at its earliest sample or at 0
  // where that sample lies before 0, to the latest end of its samples.
  double duration = 0;
  double totalDuration = 0;    // seconds: of its samples, added up, and of gaps between fragments
  uint32_t maxSampleSize = 0;  // in the movie box; without any there, an estimate from 'pdin'
  uint32_t maxFragmentSampleSize = 0;
};

// Tracks beyond this many are left out.
inline constexpr size_t kMaxTracks = 255;

struct MP4FileInfo {
  uint32_t entryCount = 0;      // of the sample index
  double duration = 0;          // seconds: the latest end of any sample
  uint64_t mediaDataSize = 0;   // from the first byte of any 'mdat' payload to the last
  uint64_t mediaDataStart = 0;  // the first of those
  uint32_t trackCount = 0;      // of `tracks`, whose IDs all differ
  std::array<MP4TrackSummary, kMaxTracks> tracks{};  // in the order of the movie box
};

// A video or audio stream. Fields that do not apply to it are 0.
struct MP4StreamDescription {
  uint32_t trackId = 0;
  FourCC handlerType = 0;  // 'vide' or 'soun'
  FourCC codec = 0;        // see codecs.h; 0 when unknown
  double sampleRate = 0;
  double meanSampleDuration = 0;  // units of 100 ns
  uint32_t bitRate = 0;           // video

  // The configuration as it is delivered in band, and as it is stored. Both are the demuxer's.
  const uint8_t* decoderConfig = nullptr;
  uint32_t decoderConfigSize = 0;
  const uint8_t* rawDecoderConfig = nullptr;
  uint32_t rawDecoderConfigSize = 0;

  uint64_t sampleCount = 0;
  double duration = 0;       // seconds
  int64_t startSeconds = 0;  // of the first sample in the file
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t trackWidth = 0;
  uint32_t trackHeight = 0;
  uint16_t aspectX = 0;  // of the display
  uint16_t aspectY = 0;
  uint16_t sampleBits = 0;     // audio: bits per sample; video: depth
  uint8_t fieldPerSample = 0;  // two samples make a frame
  uint8_t interlaced = 0;
  uint8_t profile = 0;  // AVC: profile_idc; DV: 25, 50 or 100 Mbit/s
  uint8_t level = 0;
  uint8_t nalLengthSize = 0;
  uint8_t channels = 0;
  uint32_t byteRate = 0;  // audio
  uint32_t framesPerSample = 0;
  uint8_t pcmMode = 0;    // sample numbers count the frames of PCM chunks
  uint16_t language = 0;  // three 5-bit letters
};

// A request to find a sample, and the answer. Numbers count from 0.
struct MP4SeekRequest {
  uint32_t trackId = 0;
  uint64_t sampleNumber = 0;  // wanted, in presentation order, unless `time` is given

  // The sample at which decoding starts.
  uint32_t syncPresentationNumber = 0;
  uint32_t syncDecodeNumber = 0;
  double syncTime = 0;  // units of 100 ns; -1 when there is no answer
  uint64_t syncOffset = 0;

  // The sample found.
  uint32_t presentationNumber = 0;
  uint32_t decodeNumber = 0;
  double time = 0;  // wanted in seconds, answered in units of 100 ns
  uint64_t fileOffset = 0;

  uint8_t forward = 0;   // SeekToSync looks after the target
  uint8_t backward = 0;  // and otherwise before it, whatever this says
  uint8_t exact = 0;     // Seek resumes at the sample found instead of where decoding starts
};
