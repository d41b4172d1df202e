#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "mp4box/four_cc.h"

// One entry of a sample description, completed with what its codec configuration says. The fields
// that neither sets stay 0.
struct MP4SampleEntryInfo {
  uint32_t size = 0;
  FourCC format = 0;
  uint16_t dataReferenceIndex = 0;

  // Visual and sound entries.
  uint16_t version = 0;
  uint16_t revisionLevel = 0;
  uint32_t vendor = 0;
  float sampleRate = 0;  // Hz; for H.264, frames per 1000 seconds

  uint32_t timeScale = 0;  // of a timecode entry

  // Visual entries.
  uint32_t temporalQuality = 0;
  uint32_t spatialQuality = 0;
  uint16_t width = 0;  // a codec configuration may replace these two, even by 0
  uint16_t height = 0;
  uint16_t storedWidth = 0;  // as the entry has them in the file
  uint16_t storedHeight = 0;
  float horizontalResolution = 0;
  float verticalResolution = 0;
  uint32_t dataSize = 0;
  uint16_t frameCount = 0;
  std::array<uint8_t, 32> compressorName{};  // as stored: QuickTime puts the length first
  uint16_t depth = 0;
  int16_t colorTableId = 0;

  // Sound entries.
  uint16_t channelCount = 0;
  uint16_t sampleSize = 0;  // bits
  uint16_t compressionId = 0;
  uint16_t packetSize = 0;

  // Sound entries of version 1.
  uint32_t samplesPerPacket = 0;
  uint32_t bytesPerPacket = 0;
  uint32_t bytesPerFrame = 0;
  uint32_t bytesPerSample = 0;

  // Sound entries of version 2.
  uint32_t structSize = 0;
  double audioSampleRate = 0;
  uint32_t audioChannels = 0;
  uint32_t bitsPerChannel = 0;
  uint32_t formatFlags = 0;
  uint32_t bytesPerAudioPacket = 0;
  uint32_t framesPerAudioPacket = 0;

  // From the codec configuration.
  uint8_t littleEndian = 0;               // non-zero for little-endian PCM
  std::array<uint32_t, 4> displayRect{};  // the visible area: left, top, right, bottom
  uint16_t profile = 0;
  uint16_t level = 0;
  uint8_t nalLengthSizeMinusOne = 0;
  uint8_t objectTypeIndication = 0;
  std::optional<uint8_t> audioObjectType{};  // of AAC's core, where a configuration states one
  uint8_t streamType = 0;
  uint16_t sarWidth = 0;
  uint16_t sarHeight = 0;
  uint32_t bufferSizeDB = 0;
  uint32_t maxBitrate = 0;
  uint32_t avgBitrate = 0;

  // Timecode entries.
  uint32_t timecodeFlags = 0;
  uint32_t frameDuration = 0;  // in units of `timeScale`
  uint8_t numberOfFrames = 0;  // per second, rounded
};
