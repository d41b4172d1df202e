// Hosts that are already built depend on these sizes and offsets.
#include <cstddef>

#include "api/include/vl_demux_mp4.h"

// Names are UTF-16, and wchar_t has four bytes on Linux, so the type must not follow the
// platform's.
static_assert(sizeof(mp4dmux_wchar) == 2);

// A pointer at offset 4 shows that the record is packed: natural alignment would move it to 8. The
// offsets also assume pointers of eight bytes, so a 32-bit build would stop here.
static_assert(sizeof(mp4dmux_settings) == 156);
static_assert(offsetof(mp4dmux_settings, splitterMode) == 0);
static_assert(offsetof(mp4dmux_settings, streamSeek) == 4);
static_assert(offsetof(mp4dmux_settings, streamRead) == 12);
static_assert(offsetof(mp4dmux_settings, streamContext) == 20);
static_assert(offsetof(mp4dmux_settings, useExternalIo) == 28);
static_assert(offsetof(mp4dmux_settings, openCallback) == 32);
static_assert(offsetof(mp4dmux_settings, openCallbackW) == 40);
static_assert(offsetof(mp4dmux_settings, seekCallback) == 48);
static_assert(offsetof(mp4dmux_settings, readCallback) == 56);
static_assert(offsetof(mp4dmux_settings, closeCallback) == 64);
static_assert(offsetof(mp4dmux_settings, externalIo) == 72);
static_assert(offsetof(mp4dmux_settings, callbackContext) == 80);
static_assert(offsetof(mp4dmux_settings, fileSize) == 88);
static_assert(offsetof(mp4dmux_settings, stopAtMediaData) == 96);
// An odd offset directly after a one-byte flag. The 59 bytes from here to the end are guarded by
// the total size alone, so a change among later members that keeps the sum goes unnoticed.
static_assert(offsetof(mp4dmux_settings, openBufferSize) == 97);

// Seven members of eight bytes fill the record exactly, so packing makes no difference to this
// one.
static_assert(sizeof(external_io_settings) == 56);
static_assert(offsetof(external_io_settings, pfn_vl_external_open) == 0);
static_assert(offsetof(external_io_settings, pfn_vl_external_openW) == 8);
static_assert(offsetof(external_io_settings, pfn_vl_external_seek) == 16);
static_assert(offsetof(external_io_settings, pfn_vl_external_read) == 24);
static_assert(offsetof(external_io_settings, pfn_vl_external_close) == 32);
static_assert(offsetof(external_io_settings, fileSize) == 40);
static_assert(offsetof(external_io_settings, context) == 48);

// The 84 bytes from totalSize onwards have no further offset checks, only the total.
static_assert(sizeof(file_info_struct) == 100);
static_assert(offsetof(file_info_struct, streamCount) == 0);
static_assert(offsetof(file_info_struct, duration) == 4);
static_assert(offsetof(file_info_struct, containerKind) == 12);
static_assert(offsetof(file_info_struct, totalSize) == 16);

// Here too a pointer, details, lies at 12, which is no multiple of eight. Some neighbours in this
// list are not adjacent in the record: 40 bytes separate details from decoderConfigSize, so the
// space between them must be kept as well.
static_assert(sizeof(mp4dmux_stream_format_tt) == 168);
static_assert(offsetof(mp4dmux_stream_format_tt, trackId) == 0);
static_assert(offsetof(mp4dmux_stream_format_tt, streamType) == 8);
static_assert(offsetof(mp4dmux_stream_format_tt, details) == 12);
static_assert(offsetof(mp4dmux_stream_format_tt, decoderConfigSize) == 52);
static_assert(offsetof(mp4dmux_stream_format_tt, decoderConfig) == 60);
static_assert(offsetof(mp4dmux_stream_format_tt, sampleCount) == 80);
static_assert(offsetof(mp4dmux_stream_format_tt, framesPerSample) == 88);
static_assert(offsetof(mp4dmux_stream_format_tt, duration) == 92);
static_assert(offsetof(mp4dmux_stream_format_tt, rawDecoderConfigSize) == 100);
static_assert(offsetof(mp4dmux_stream_format_tt, rawDecoderConfig) == 104);
static_assert(offsetof(mp4dmux_stream_format_tt, trackWidth) == 112);
static_assert(offsetof(mp4dmux_stream_format_tt, trackHeight) == 116);
static_assert(offsetof(mp4dmux_stream_format_tt, startSeconds) == 120);

// The details pointer of the stream format leads either to this record or to the audio one,
// depending on the stream type. Both have 104 bytes and begin with the profile, but from offset 2
// on their members differ, so a host must look at streamType before it reads them.
static_assert(sizeof(mp4dmux_video_details) == 104);
static_assert(offsetof(mp4dmux_video_details, profile) == 0);
static_assert(offsetof(mp4dmux_video_details, level) == 2);
static_assert(offsetof(mp4dmux_video_details, bitRate) == 4);
static_assert(offsetof(mp4dmux_video_details, frameDuration) == 8);
static_assert(offsetof(mp4dmux_video_details, width) == 16);
static_assert(offsetof(mp4dmux_video_details, height) == 20);
static_assert(offsetof(mp4dmux_video_details, aspectX) == 24);
static_assert(offsetof(mp4dmux_video_details, aspectY) == 28);
static_assert(offsetof(mp4dmux_video_details, pictureStructure) == 36);
static_assert(offsetof(mp4dmux_video_details, nalLengthSize) == 48);

static_assert(sizeof(mp4dmux_audio_details) == 104);
static_assert(offsetof(mp4dmux_audio_details, profile) == 0);
static_assert(offsetof(mp4dmux_audio_details, channels) == 2);
static_assert(offsetof(mp4dmux_audio_details, sampleRate) == 4);
static_assert(offsetof(mp4dmux_audio_details, byteRate) == 8);
static_assert(offsetof(mp4dmux_audio_details, bitsPerSample) == 12);
// DescribeAudio stores three letters from here on, one for each element.
static_assert(offsetof(mp4dmux_audio_details, language) == 20);

// A size of 91 is possible only with an alignment of one, since a size is a multiple of the
// alignment. In an array the second record starts at 91, so members should be read by value and
// not through ordinary pointers to them.
static_assert(sizeof(stream_info_struct) == 91);
static_assert(offsetof(stream_info_struct, formatCode) == 0);
static_assert(offsetof(stream_info_struct, trackId) == 4);
static_assert(offsetof(stream_info_struct, pcmBits) == 20);
// The rate follows a single byte and is therefore misaligned. The same happens to sampleRate at
// 47, after the one byte of bitsPerSample.
static_assert(offsetof(stream_info_struct, pcmRate) == 21);
static_assert(offsetof(stream_info_struct, pcmChannels) == 25);
static_assert(offsetof(stream_info_struct, frameDuration) == 26);
static_assert(offsetof(stream_info_struct, sampleCount) == 30);
static_assert(offsetof(stream_info_struct, duration) == 38);
static_assert(offsetof(stream_info_struct, bitsPerSample) == 46);
static_assert(offsetof(stream_info_struct, sampleRate) == 47);
static_assert(offsetof(stream_info_struct, channels) == 51);
static_assert(offsetof(stream_info_struct, byteRate) == 52);
static_assert(offsetof(stream_info_struct, framesPerSample) == 56);
static_assert(offsetof(stream_info_struct, width) == 60);
static_assert(offsetof(stream_info_struct, height) == 64);
static_assert(offsetof(stream_info_struct, bitRate) == 68);
static_assert(offsetof(stream_info_struct, decoderConfigSize) == 72);
// The pointer ends at 84, which leaves seven bytes that count towards the size.
static_assert(offsetof(stream_info_struct, decoderConfig) == 76);

// Fetch compares the size that the host passes with this one. If the record grew, hosts built with
// the old size would have their requests for a sample refused.
static_assert(sizeof(sample_info_struct) == 82);
static_assert(offsetof(sample_info_struct, data) == 0);
static_assert(offsetof(sample_info_struct, size) == 8);
static_assert(offsetof(sample_info_struct, flags) == 12);
static_assert(offsetof(sample_info_struct, position) == 16);
static_assert(offsetof(sample_info_struct, position2) == 24);
static_assert(offsetof(sample_info_struct, time) == 32);
static_assert(offsetof(sample_info_struct, pcmBits) == 40);
static_assert(offsetof(sample_info_struct, pcmChannels) == 41);
// The header has the 30 bytes up to pcmHeaderSize, which itself takes one byte.
static_assert(offsetof(sample_info_struct, pcmHeader) == 42);
static_assert(offsetof(sample_info_struct, pcmHeaderSize) == 72);
static_assert(offsetof(sample_info_struct, endOfStream) == 73);
static_assert(offsetof(sample_info_struct, pcmSampleSize) == 74);

// Fetch compares this size too before it copies the record out.
static_assert(sizeof(timestamp_info_struct) == 72);
static_assert(offsetof(timestamp_info_struct, startTime) == 0);
static_assert(offsetof(timestamp_info_struct, endTime) == 8);
static_assert(offsetof(timestamp_info_struct, size) == 16);
static_assert(offsetof(timestamp_info_struct, startTimeValid) == 21);

// This record carries function pointers between host and library. If one moved, a caller built
// earlier would jump through the wrong member. The 24 bytes between the end of putInfo at 48 and
// userPointer at 72 are not checked by name.
static_assert(sizeof(bufstream) == 80);
static_assert(offsetof(bufstream, copyData) == 24);
static_assert(offsetof(bufstream, queryDirectCopy) == 32);
static_assert(offsetof(bufstream, putInfo) == 40);
static_assert(offsetof(bufstream, userPointer) == 72);

// From offset 4 on come options of one byte each. Offset 8, between parserOption0 and
// parserOption3, has no check of its own, but it must stay occupied.
static_assert(sizeof(mp4dmux_parser_settings) == 73);
static_assert(offsetof(mp4dmux_parser_settings, bufferSize) == 0);
static_assert(offsetof(mp4dmux_parser_settings, pullMode) == 4);
static_assert(offsetof(mp4dmux_parser_settings, adtsHeaders) == 5);
static_assert(offsetof(mp4dmux_parser_settings, inbandVideoHeaders) == 6);
static_assert(offsetof(mp4dmux_parser_settings, parserOption0) == 7);
static_assert(offsetof(mp4dmux_parser_settings, parserOption3) == 9);
static_assert(offsetof(mp4dmux_parser_settings, convertPcm) == 10);

// Four bytes of number and eight of pointer. Unpacked, the pointer would move to 8 and the size to
// 16.
static_assert(sizeof(mp4dmux_stream_settings) == 12);
static_assert(offsetof(mp4dmux_stream_settings, streamNumber) == 0);
static_assert(offsetof(mp4dmux_stream_settings, bufstream) == 4);

// The request lies on both sides of the answer: Answer in seek.cpp writes the bytes from 16 up to
// 48, and Seek reads the members before and after them.
static_assert(sizeof(mp4dmux_seek_info) == 59);
static_assert(offsetof(mp4dmux_seek_info, parserNumber) == 0);
static_assert(offsetof(mp4dmux_seek_info, streamNumber) == 4);
static_assert(offsetof(mp4dmux_seek_info, sampleNumber) == 8);
static_assert(offsetof(mp4dmux_seek_info, startSample) == 16);
static_assert(offsetof(mp4dmux_seek_info, startDecodeSample) == 20);
static_assert(offsetof(mp4dmux_seek_info, startTime) == 24);
static_assert(offsetof(mp4dmux_seek_info, foundSample) == 32);
static_assert(offsetof(mp4dmux_seek_info, foundDecodeSample) == 36);
static_assert(offsetof(mp4dmux_seek_info, foundTime) == 40);
static_assert(offsetof(mp4dmux_seek_info, exactStart) == 48);
static_assert(offsetof(mp4dmux_seek_info, syncForward) == 49);
static_assert(offsetof(mp4dmux_seek_info, syncSearch) == 50);
// Eight bytes from an odd offset make up the total of 59.
static_assert(offsetof(mp4dmux_seek_info, seekTime) == 51);
