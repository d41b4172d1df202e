/* vl_demux_mp4: demultiplexes MP4, QuickTime, Motion JPEG 2000 and fragmented MP4 files.
 *
 * A host creates an instance, opens a file, asks what streams it has, creates a parser, adds a
 * bufstream for each stream it wants, and then either pushes the parser along or pulls samples:
 *
 *   mp4DemuxNew, mp4DemuxOpen, mp4DemuxNewParser, mp4DemuxAddStream, mp4DemuxPush ..., mp4DemuxFree
 *
 * Everything happens inside these calls, on the caller's thread. Calls on one instance must not
 * overlap, nor be made from its callbacks; separate instances are independent.
 *
 * A function that fails says why through the host's "err_printf_ex", unless it was given a null
 * instance or its description says otherwise. A read or seek that fails, and an open that the host
 * refuses, have no message of their own.
 *
 * All records are packed. Clear one before filling it in; reserved bytes come back as 0.
 */
#ifndef VL_DEMUX_MP4_H
#define VL_DEMUX_MP4_H

#include <stddef.h>
#include <stdint.h>

#ifndef _WIN32
#define MP4DMUX_API __attribute__((visibility("default")))
#elif defined(MP4DMUX_BUILDING)
#define MP4DMUX_API __declspec(dllexport)
#else
#define MP4DMUX_API
#endif

/* A UTF-16 code unit. Narrow names are in the ANSI code page on Windows, and UTF-8 elsewhere. */
#if defined(_WIN32)
typedef wchar_t mp4dmux_wchar;
#elif defined(__cplusplus)
typedef char16_t mp4dmux_wchar;
#else
typedef uint16_t mp4dmux_wchar;
#endif

#ifdef __cplusplus
extern "C" {
#endif

#pragma pack(push, 1)

/* The results of the functions that do not describe their own. */
#define MP4DMUX_OK 0
#define MP4DMUX_ERROR 1

/* Time stamps count ticks of this clock. */
#define MP4DMUX_TICKS_PER_SECOND 27000000

/* ---- Instances ------------------------------------------------------------------------------- */

typedef struct MP4DemuxInstance MP4DemuxInstance;

/* Gives the host's function of that name, or null. The library asks for five:
 *
 *   "malloc_ex"      void* (void* context, size_t size), aligned as malloc aligns
 *   "free_ex"        void (void* context, void* block)
 *   "err_printf_ex"  void (void* context, const char* format, ...)
 *   "wrn_printf_ex"  the same; never called
 *   "inf_printf_ex"  the same; never called
 *
 * Buffers and sample indexes come from the first two, or from the C heap unless both are given;
 * the library's other objects always come from the C heap. Its messages have no line end. */
typedef void* (*resource_callback)(void* context, const char* name);

/* File access by the host. A seek gives 0 on success. A read gives the bytes read, which may be
 * fewer than were asked for: 0 is the end of the file, and a negative number a failure. */
typedef int32_t (*mp4_stream_seek_callback)(void* streamContext, uint64_t position);
typedef int32_t (*mp4_stream_read_callback)(void* streamContext, void* buffer, uint32_t size);

/* An open gives a handle from 0 to 0x7FFFFFFF, or 0xFFFFFFFF on failure. */
typedef uint32_t (*mp4_external_open_callback)(void* context, const char* fileName);
typedef uint32_t (*mp4_external_open_callbackW)(void* context, const mp4dmux_wchar* fileName);
typedef int32_t (*mp4_external_seek_callback)(void* context, uint32_t handle, uint64_t position);
typedef int32_t (*mp4_external_read_callback)(void* context, uint32_t handle, void* buffer,
                                              uint32_t size);
typedef void (*mp4_external_close_callback)(void* context, uint32_t handle);

/* File access by the host with 64-bit handles. One of the two opens may be null. */
typedef struct external_io_settings {
  /* An open stores the handle and gives 0 on success. */
  int32_t (*pfn_vl_external_open)(void* context, const char* fileName, uint64_t* handle);
  int32_t (*pfn_vl_external_openW)(void* context, const mp4dmux_wchar* fileName, uint64_t* handle);
  int32_t (*pfn_vl_external_seek)(void* context, uint64_t handle, uint64_t position);
  int32_t (*pfn_vl_external_read)(void* context, uint64_t handle, void* buffer, uint32_t size);
  void (*pfn_vl_external_close)(void* context, uint64_t* handle); /* once for each open */
  uint64_t fileSize; /* takes the place of mp4dmux_settings.fileSize */
  void* context;     /* the first argument of the five */
} external_io_settings;

/* All zero: the library reads plain files. */
typedef struct mp4dmux_settings {
  uint32_t splitterMode; /* non-zero: stream-callback mode, in which every open fails silently */
  mp4_stream_seek_callback streamSeek; /* these three belong to that mode */
  mp4_stream_read_callback streamRead;
  void* streamContext;

  uint32_t useExternalIo; /* non-zero: media files are read through the host, as follows */
  mp4_external_open_callback openCallback; /* one of the two opens may be null */
  mp4_external_open_callbackW openCallbackW;
  mp4_external_seek_callback seekCallback;
  mp4_external_read_callback readCallback;
  mp4_external_close_callback closeCallback;
  const external_io_settings* externalIo; /* if not null, copied and used instead of those five */
  void* callbackContext;                  /* the first argument of those five */
  uint64_t fileSize;                      /* of every media file that the host reads */

  uint8_t stopAtMediaData; /* non-zero: an open reads no further than a 'moov' and an 'mdat' */
  uint32_t openBufferSize; /* bytes that an open reads at most at a time; 0 means 2 MiB */
  uint8_t reserved[55];
} mp4dmux_settings;

/* Creates an instance, or gives null: silently if there is no memory for it. `lookup` may be null.
 * `context` is the first argument of `lookup` and of the functions that it gives. The settings are
 * copied. */
MP4DMUX_API MP4DemuxInstance* mp4DemuxNew(resource_callback lookup, void* context,
                                          const mp4dmux_settings* settings);

/* Closes the instance and releases it. */
MP4DMUX_API void mp4DemuxFree(MP4DemuxInstance* instance);

/* ---- Files and their streams ----------------------------------------------------------------- */

/* Opens a media file or, if the name ends in ".mzl" or ".MZL", the parts of a split recording that
 * this list names. A name has at most 32,767 characters, and is copied. `reserved` is ignored.
 *
 * A list is always read from disk. It is narrow text, or UTF-16LE without a byte-order mark: a line
 * that begins with "XMP4", then a line for each part with its name and a ';'. Names are relative to
 * the list's folder unless the first has a folder of its own. A list whose first line is not that
 * one, or that names no part, fails silently, unless the file has less than two bytes: that, a read
 * error and a part's line that begins with NUL give "Invalid MZL file". Narrow text ends at a
 * Ctrl-Z. */
MP4DMUX_API int32_t mp4DemuxOpen(MP4DemuxInstance* instance, void* reserved, const char* fileName);
MP4DMUX_API int32_t mp4DemuxOpenW(MP4DemuxInstance* instance, void* reserved,
                                  const mp4dmux_wchar* fileName);

/* Frees all parsers and closes the file. The instance can open another. */
MP4DMUX_API void mp4DemuxClose(MP4DemuxInstance* instance);

#define MP4DMUX_CONTAINER_MP4 7

/* In this and the next records, counts, durations and sizes are sums over all parts. */
typedef struct file_info_struct {
  int32_t streamCount;    /* video and audio streams of known codecs, at most 64 */
  double duration;        /* seconds, until the latest end of any sample on the movie's time line */
  uint32_t containerKind; /* MP4DMUX_CONTAINER_MP4 */
  uint64_t totalSize;     /* bytes */
  uint8_t reserved[76];
} file_info_struct;

/* stream_info_struct.formatCode: how a stream is coded and stored. */
enum mp4dmux_format_code {
  MP4DMUX_FORMAT_MPEG4_VISUAL = 1,
  MP4DMUX_FORMAT_H263 = 2,
  MP4DMUX_FORMAT_AVC = 3,  /* H.264 stored with length prefixes */
  MP4DMUX_FORMAT_H264 = 4, /* H.264 stored with start codes, and AVC-Intra */
  MP4DMUX_FORMAT_AVD1 = 5, /* DV as 'AVd1'; no file yields it */
  MP4DMUX_FORMAT_JPEG2000 = 6,
  MP4DMUX_FORMAT_MPEG_VIDEO = 7, /* MPEG-1 and MPEG-2, HDV and XDCAM among them */
  MP4DMUX_FORMAT_DVH6 = 8,       /* DV and DVCPRO go by their sample-entry types */
  MP4DMUX_FORMAT_DVH5 = 9,
  MP4DMUX_FORMAT_DVC = 10,
  MP4DMUX_FORMAT_DVCP = 11,
  MP4DMUX_FORMAT_DV5N = 12,
  MP4DMUX_FORMAT_VC3 = 13, /* 'AVdn' */
  MP4DMUX_FORMAT_DV5P = 14,
  MP4DMUX_FORMAT_DVH3 = 15,
  MP4DMUX_FORMAT_DVHP = 16,
  MP4DMUX_FORMAT_DVHQ = 17,
  MP4DMUX_FORMAT_DVPP = 18,
  MP4DMUX_FORMAT_AAC = 33,
  MP4DMUX_FORMAT_AMR = 34, /* narrow-band and wide-band */
  MP4DMUX_FORMAT_MP3 = 35,
  MP4DMUX_FORMAT_PCM_TWOS = 36, /* 'twos' and 'sowt' */
  MP4DMUX_FORMAT_PCM = 37,      /* 'raw ', 'lpcm', 'in24', 'in32', 'fl32' and 'fl64' */
  MP4DMUX_FORMAT_AC3 = 38,
  MP4DMUX_FORMAT_EAC3 = 39,
  MP4DMUX_FORMAT_DTS = 40,
  MP4DMUX_FORMAT_ALAW = 41,
  MP4DMUX_FORMAT_ULAW = 48,
  MP4DMUX_FORMAT_IMA_ADPCM = 49,
  MP4DMUX_FORMAT_MS_ADPCM = 50
};

/* mp4dmux_stream_format_tt.streamType: which decoder a stream needs. */
enum mp4dmux_stream_type {
  MP4DMUX_STREAM_MPEG1_VIDEO = 2,
  MP4DMUX_STREAM_MPEG2_VIDEO = 3,
  MP4DMUX_STREAM_MPEG4_VISUAL = 4,
  MP4DMUX_STREAM_H263 = 5,
  MP4DMUX_STREAM_H264 = 10,
  MP4DMUX_STREAM_DV = 20,
  MP4DMUX_STREAM_JPEG2000 = 25,
  MP4DMUX_STREAM_VC3 = 30,
  MP4DMUX_STREAM_FIRST_AUDIO = 128, /* no type: those below it are video, the others audio */
  MP4DMUX_STREAM_MP3 = 131,
  MP4DMUX_STREAM_AAC = 141,
  MP4DMUX_STREAM_AC3 = 150,
  MP4DMUX_STREAM_EAC3 = 151,
  MP4DMUX_STREAM_AMR = 160,
  MP4DMUX_STREAM_DTS = 172,
  MP4DMUX_STREAM_PCM_TWOS = 230, /* as the format codes of these names */
  MP4DMUX_STREAM_PCM = 231,
  MP4DMUX_STREAM_IMA_ADPCM = 232,
  MP4DMUX_STREAM_MS_ADPCM = 233,
  MP4DMUX_STREAM_ALAW = 241,
  MP4DMUX_STREAM_ULAW = 242
};

#define MP4DMUX_PICTURE_INTERLACED 1
#define MP4DMUX_PICTURE_PROGRESSIVE 2 /* or not known to be interlaced */

typedef struct mp4dmux_video_details {
  uint16_t profile;      /* H.264: profile_idc; DV: 25, 50 or 100 Mbit/s */
  uint16_t level;        /* H.264: level_idc */
  uint32_t bitRate;      /* mean, bits per second */
  int64_t frameDuration; /* mean, in units of 100 ns */
  uint32_t width;        /* pixels */
  uint32_t height;
  uint32_t aspectX; /* the display aspect ratio; 1:1 stands for square pixels, 0:0 for unknown */
  uint32_t aspectY;
  uint8_t reserved1[4];
  uint32_t pictureStructure; /* MP4DMUX_PICTURE_... */
  uint8_t reserved2[8];
  uint8_t nalLengthSize; /* H.264: bytes of each stored length prefix */
  uint8_t reserved3[55];
} mp4dmux_video_details;

typedef struct mp4dmux_audio_details {
  uint16_t profile; /* MP3: 3 */
  uint16_t channels;
  uint32_t sampleRate; /* Hz */
  /* bitsPerSample * channels * sampleRate / 8 with the values of this record, also if compressed:
   * 529,200 for AAC 5.1 at 44.1 kHz, whose sample entry states 16 bits. But AC-3 and E-AC-3 count
   * the 2 channels that their sample entries state, A-law and mu-law the 8 bits of a code, and
   * ADPCM the 4 bits of one. */
  uint32_t byteRate;
  uint32_t bitsPerSample; /* 1 for A-law, mu-law and ADPCM */
  uint8_t reserved1[4];
  uint16_t language[3]; /* ISO 639-2, one lower-case letter each */
  uint8_t reserved2[78];
} mp4dmux_audio_details;

/* What the pointers in the next two records lead to is the library's, until the file is closed. */
typedef struct mp4dmux_stream_format_tt {
  /* That of its track, unless the track has no header or repeats the ID of an earlier one: then
   * one that no track of the file has. No two streams have the same. */
  uint32_t trackId;
  uint8_t reserved1[4];
  uint32_t streamType; /* MP4DMUX_STREAM_... */
  const void* details; /* an mp4dmux_video_details or an mp4dmux_audio_details, by the type */
  uint8_t reserved2[32];
  uint16_t decoderConfigSize; /* bytes, modulo 65,536 */
  uint8_t reserved3[6];
  /* What a decoder needs first, or null. H.264: the parameter sets with start codes. AAC: the ADTS
   * header of the first sample, null where ADTS cannot name the object type or the rate, as of ELD
   * and USAC. AMR: the magic line of an AMR file. PCM: a big-endian 32-bit word of 1 (float),
   * 2 (big-endian), 4 (signed) and 8 (packed). Others: their leading headers. */
  const uint8_t* decoderConfig;
  uint8_t reserved4[12];
  /* Of PCM, A-law, mu-law and ADPCM: audio frames. Of video that stores each field as a sample:
   * frames, a last field without its pair among them. */
  uint64_t sampleCount;
  uint32_t framesPerSample; /* audio frames that most samples last */
  /* Seconds from where the stream starts on the movie's time line, at its earliest sample or at 0
   * where that sample lies before 0, to the latest end of its samples. */
  double duration;
  uint32_t rawDecoderConfigSize;   /* bytes */
  const uint8_t* rawDecoderConfig; /* the configuration as the file stores it, or null */
  uint32_t trackWidth;             /* video: the size for presentation in the track header */
  uint32_t trackHeight;
  uint64_t startSeconds; /* time of the first sample, in whole seconds; two's complement */
  uint8_t reserved5[40];
} mp4dmux_stream_format_tt;

/* The same facts in one flat record. Fields that do not apply to a stream are 0. */
typedef struct stream_info_struct {
  uint32_t formatCode; /* MP4DMUX_FORMAT_... */
  uint32_t trackId;
  uint8_t reserved1[12];
  uint8_t pcmBits; /* these three only for PCM, A-law, mu-law and ADPCM */
  uint32_t pcmRate;
  uint8_t pcmChannels;
  uint32_t frameDuration; /* mean duration of a sample, in ticks */
  uint64_t sampleCount;
  double duration;       /* seconds, as in mp4dmux_stream_format_tt */
  uint8_t bitsPerSample; /* of video: the depth of a pixel */
  uint32_t sampleRate;   /* Hz */
  uint8_t channels;
  uint32_t byteRate; /* audio */
  uint32_t framesPerSample;
  uint32_t width;
  uint32_t height;
  uint32_t bitRate; /* video */
  uint32_t decoderConfigSize;
  const uint8_t* decoderConfig;
  uint8_t reserved2[7];
} stream_info_struct;

/* These describe the open file. Streams are numbered from 0 in the order of their tracks. */
MP4DMUX_API int32_t mp4DemuxGetFileInfo(MP4DemuxInstance* instance, file_info_struct* info);
MP4DMUX_API int32_t mp4DemuxGetStreamFormat(MP4DemuxInstance* instance,
                                            mp4dmux_stream_format_tt* format, int32_t streamNumber);
MP4DMUX_API int32_t mp4DemuxGetStreamInfo(MP4DemuxInstance* instance, stream_info_struct* info,
                                          int32_t streamNumber);

/* Copies the XML text of the file's UltraViolet metadata, without a terminator, and stores its
 * length. A null buffer asks for the length alone. Gives 0, or silently -1 when `length` is null,
 * there is no such text or the buffer is too small. */
MP4DMUX_API int32_t mp4DemuxGetUVMetaData(MP4DemuxInstance* instance, uint8_t* buffer,
                                          uint32_t bufferSize, uint32_t* length);

/* ---- Samples --------------------------------------------------------------------------------- */

#define SAMPLE_INFO_ID 0xD1000      /* a sample_info_struct */
#define TIMESTAMP_INFO_ID 0xF001000 /* a timestamp_info_struct */

/* sample_info_struct.flags. Every sample that is handed out has the first two. */
#define SAMPLE_FLAG_START 1
#define SAMPLE_FLAG_END 4
#define SAMPLE_FLAG_SYNC 8                 /* decoding can start here */
#define SAMPLE_FLAG_PCM_BE_HEADER 0x200000 /* it has the PCM header of MP4DMUX_STREAM_PCM_TWOS */
#define SAMPLE_FLAG_PCM_HEADER 0x400000    /* it has that of MP4DMUX_STREAM_PCM */

/* One sample; of PCM, A-law, mu-law and ADPCM, one chunk of audio frames. */
typedef struct sample_info_struct {
  /* The library's memory: in push mode until putInfo returns, in pull mode until the parser next
   * fetches or pushes, or is freed. Null with direct copy. */
  const uint8_t* data;
  uint32_t size;      /* bytes, an inserted header included */
  uint32_t flags;     /* SAMPLE_FLAG_... */
  uint64_t position;  /* where the push that began the sample stood, the parts laid end to end */
  uint64_t position2; /* the same */
  int64_t time;       /* of presentation, in ticks, truncated; -1 if it is negative */

  /* The PCM header, for PCM that is not converted. `pcmHeader` holds the rate (for
   * MP4DMUX_STREAM_PCM_TWOS one byte, 1 at 96 kHz; for MP4DMUX_STREAM_PCM four, big-endian) and
   * then the four bytes of the decoder configuration. */
  uint8_t pcmBits;
  uint8_t pcmChannels;
  uint8_t pcmHeader[30];
  uint8_t pcmHeaderSize; /* counted from pcmBits */

  uint8_t endOfStream;    /* pull mode: 1 when there is no sample left, and all else is 0 */
  uint32_t pcmSampleSize; /* with a PCM header: `size` again */
  uint8_t reserved[4];
} sample_info_struct;

typedef struct timestamp_info_struct {
  /* Of presentation, in ticks, rounded from the exact time cut to 100 ns; it restarts in each part.
   * The end adds the sample's duration, cut to 100 ns on its own.
   * All tracks share the movie's time line: a track's leading empty edits delay it, and its first
   * edit of media at normal speed sets its start. Later edits are not applied: every sample is
   * delivered. The guide says where a track with composition offsets starts. */
  int64_t startTime;
  int64_t endTime;
  uint32_t size; /* bytes of the sample */
  uint8_t reserved1;
  uint8_t startTimeValid; /* 0 if the time is negative, as before the start of an edit */
  uint8_t reserved2[50];
} timestamp_info_struct;

/* The host's receiver of one stream. It must stay in place while the stream is added. */
typedef struct bufstream bufstream;
struct bufstream {
  void* reserved1[3]; /* the library touches none of the reserved members */

  /* Direct copy: takes a sample's bytes, in one or more pieces, ahead of its records. Gives the
   * bytes taken; fewer than `size` make the parser fail. No records follow the pieces of a sample
   * that a seek, a removal, a failure or the end of a file breaks off: the host drops those. */
  uint32_t (*copyData)(bufstream* self, const uint8_t* data, uint32_t size);

  /* Required, and asked when the stream is added: non-zero for direct copy, 0 to have samples
   * gathered. A pushed sample is mostly handed out where the parser read it; others are gathered in
   * a buffer of the stream's, which grows to at least twice its size when it must; if it cannot,
   * the number in "Unable to allocate %llu bytes for a sample buffer" is the size asked for, not
   * that of the sample. */
  uint32_t (*queryDirectCopy)(bufstream* self);

  /* Push mode: the library calls it for each sample with TIMESTAMP_INFO_ID and then with
   * SAMPLE_INFO_ID, and ignores the result. `offset` is 0 and `size` that of the record.
   *
   * Pull mode: the library stores its own function here. The host calls that with SAMPLE_INFO_ID to
   * fetch the next sample, and then with TIMESTAMP_INFO_ID for its times. It gives 0, or 0xFFFFFFFF
   * on failure. It must not be called once the stream is removed or the parser freed. */
  uint32_t (*putInfo)(bufstream* self, uint32_t offset, uint32_t infoId, void* info, uint32_t size);

  void* reserved2[3];
  void* userPointer; /* the host's in push mode, the library's in pull mode */
};

/* ---- Parsers --------------------------------------------------------------------------------- */

/* The switches are off at 0. */
typedef struct mp4dmux_parser_settings {
  /* In: the least size of the input buffer, or 0. Out: the size chosen, which is the larger of that
   * and the largest sample (2 MiB if both are 0), plus 16 KiB. A NAL unit that a file has grown to
   * hold since can need more: the buffer then grows, but the host's own I/O is never asked for more
   * than this at once. */
  uint32_t bufferSize;
  uint8_t pullMode;    /* the host fetches the samples of a single stream */
  uint8_t adtsHeaders; /* AAC samples begin with an ADTS header, where ADTS can name the stream */
  /* MP4DMUX_FORMAT_AVC gets start codes for its length prefixes; its sync samples and those of
   * MPEG-4 Visual begin with the decoder configuration. An empty sample is still delivered, and
   * holds just the configuration if it is a sync sample. */
  uint8_t inbandVideoHeaders;
  uint8_t parserOption0; /* no effect */
  uint8_t reserved1;
  uint8_t parserOption3; /* no effect */
  uint8_t convertPcm;    /* PCM becomes little-endian, and unsigned if it has 8 bits */
  uint8_t reserved2[62];
} mp4dmux_parser_settings;

typedef struct mp4dmux_stream_settings {
  int32_t streamNumber;
  struct bufstream* bufstream; /* only mp4DemuxAddStream reads it */
} mp4dmux_stream_settings;

/* Creates a parser: one reading of the open file, with its own file handle, position and streams.
 * There can be 32 at once. Gives its number, from 1, or 0 on failure. */
MP4DMUX_API int32_t mp4DemuxNewParser(MP4DemuxInstance* instance,
                                      mp4dmux_parser_settings* settings);
MP4DMUX_API void mp4DemuxFreeParser(MP4DemuxInstance* instance, int32_t parserNumber);

/* Has the parser deliver a stream from the next whole sample on; in pull mode, from its first.
 * Adding a stream again in push mode replaces its bufstream. In pull mode a stream stays added even
 * if the seek to its first sample makes the call fail. It is no failure to remove a stream that is
 * not added. */
MP4DMUX_API int32_t mp4DemuxAddStream(MP4DemuxInstance* instance, int32_t parserNumber,
                                      const mp4dmux_stream_settings* settings);
MP4DMUX_API int32_t mp4DemuxRemoveStream(MP4DemuxInstance* instance, int32_t parserNumber,
                                         const mp4dmux_stream_settings* settings);

/* Moves the parser on by at most one piece of one sample, after any empty samples. Gives the bytes
 * of the file passed, 0 at the end, or -1 on failure. After a failure to read or to deliver, the
 * parser fails silently until it has been sought. A file that is cut off ends with its last whole
 * sample, and the next part follows; but if direct copy has begun the sample that is cut, the
 * parser fails instead of entering that part. */
MP4DMUX_API int32_t mp4DemuxPush(MP4DemuxInstance* instance, int32_t parserNumber);

/* Sample numbers count from 0 and run on over all parts; times restart in each. Where they follow
 * presentation order, the samples of fragments still count in decode order, after those of the
 * movie box. */
typedef struct mp4dmux_seek_info {
  int32_t parserNumber;
  int32_t streamNumber;
  /* Wanted, in presentation order. It must exist also with `seekTime`: it chooses the part. */
  int64_t sampleNumber;

  uint32_t startSample;       /* out: where decoding starts, in presentation order */
  uint32_t startDecodeSample; /* in decode order */
  int64_t startTime;          /* in ticks: the `startTime` that the sample is delivered with */
  uint32_t foundSample;       /* out: the same for the sample found */
  uint32_t foundDecodeSample;
  int64_t foundTime;

  uint8_t exactStart;  /* non-zero: resume at the sample found, not where decoding starts */
  uint8_t syncForward; /* non-zero: only ask for the first sync sample after the one wanted */
  uint8_t syncSearch;  /* non-zero: only ask for the last one before it */
  double seekTime;     /* if above 0: the time wanted, in seconds */
} mp4dmux_seek_info;

/* Moves a parser to a sample of one stream. Its other streams resume at that place in the file, but
 * none before the place to which it was itself last sought. A question about sync samples moves
 * nothing, and fails silently when there is no answer, as for any audio stream. A null `seek` fails
 * silently too. A time finds the audio sample that plays then, or the first picture at or after it;
 * times less than 150 ns apart count as one, so the time that a sample came with finds it again. */
MP4DMUX_API int32_t mp4DemuxSeek(MP4DemuxInstance* instance, mp4dmux_seek_info* seek);

/* A sleeping parser holds no file handle and no input buffer, and refuses to push, fetch and seek,
 * with "Sleep mode is active". Woken, it goes on where it was. If the wake fails it sleeps on. */
MP4DMUX_API int32_t mp4DemuxSleepParser(MP4DemuxInstance* instance, int32_t parserNumber);
MP4DMUX_API int32_t mp4DemuxWakeParser(MP4DemuxInstance* instance, int32_t parserNumber);

/* Updates file_info_struct.totalSize for the parser's current file: to `newSize` if the host reads
 * the file, else to its size on disk. No further samples are indexed. No sample is handed out in
 * part: one that ran past the end of the file comes whole if the file grows before the parser has
 * ended. */
MP4DMUX_API int32_t mp4DemuxUpdateFilesize(MP4DemuxInstance* instance, int32_t parserNumber,
                                           uint64_t newSize);

/* Makes the parser seek before it next reads, for a host that has moved the file's position. A
 * `streamContext` other than null replaces that of the instance's settings. */
MP4DMUX_API int32_t mp4DemuxSetFirstSplitRead(MP4DemuxInstance* instance, int32_t parserNumber,
                                              void* streamContext);

/* ---- About the library ----------------------------------------------------------------------- */

#define APIEXT_ID_GET_INFO 1

#define INFO_ID_FLAG 3     /* a uint32_t of 1 */
#define INFO_ID_VERSION 4  /* 10 characters, four numbers with dots; no terminator */
#define INFO_ID_PLATFORM 5 /* the 14 characters "VLPLATFORM_X64"; no terminator */

/* Writes what `infoId` asks for to `out`. Gives MP4DMUX_OK or MP4DMUX_ERROR. */
typedef uint32_t (*mp4dmux_info_function)(uint32_t infoId, void* out);

/* Gives the information function for APIEXT_ID_GET_INFO, and null for any other ID. */
MP4DMUX_API mp4dmux_info_function mp4DemuxGetAPIExt(uint32_t id);

#pragma pack(pop)

#ifdef __cplusplus
}
#endif

/* Hosts that are already built rely on these sizes and offsets, which hold where pointers have 64
 * bits. Compilers of C11 and of C++11 and later check them. The library is built for 64-bit hosts
 * alone, so a compiler with narrower pointers stops here. */
#if defined(UINTPTR_MAX) && UINTPTR_MAX <= 0xFFFFFFFFu
#error "vl_demux_mp4 is for 64-bit hosts only"
#elif defined(_MSVC_LANG) && _MSVC_LANG >= 201103L
#define MP4DMUX_CHECK_LAYOUT(fact) static_assert(fact, #fact)
#elif defined(__cplusplus) && __cplusplus >= 201103L
#define MP4DMUX_CHECK_LAYOUT(fact) static_assert(fact, #fact)
#elif !defined(__cplusplus) && defined(__STDC_VERSION__) && __STDC_VERSION__ >= 201112L
#define MP4DMUX_CHECK_LAYOUT(fact) _Static_assert(fact, #fact)
#endif

#ifdef MP4DMUX_CHECK_LAYOUT
MP4DMUX_CHECK_LAYOUT(sizeof(mp4dmux_wchar) == 2);

MP4DMUX_CHECK_LAYOUT(sizeof(mp4dmux_settings) == 156);
MP4DMUX_CHECK_LAYOUT(offsetof(mp4dmux_settings, splitterMode) == 0);
MP4DMUX_CHECK_LAYOUT(offsetof(mp4dmux_settings, streamSeek) == 4);
MP4DMUX_CHECK_LAYOUT(offsetof(mp4dmux_settings, streamRead) == 12);
MP4DMUX_CHECK_LAYOUT(offsetof(mp4dmux_settings, streamContext) == 20);
MP4DMUX_CHECK_LAYOUT(offsetof(mp4dmux_settings, useExternalIo) == 28);
MP4DMUX_CHECK_LAYOUT(offsetof(mp4dmux_settings, openCallback) == 32);
MP4DMUX_CHECK_LAYOUT(offsetof(mp4dmux_settings, openCallbackW) == 40);
MP4DMUX_CHECK_LAYOUT(offsetof(mp4dmux_settings, seekCallback) == 48);
MP4DMUX_CHECK_LAYOUT(offsetof(mp4dmux_settings, readCallback) == 56);
MP4DMUX_CHECK_LAYOUT(offsetof(mp4dmux_settings, closeCallback) == 64);
MP4DMUX_CHECK_LAYOUT(offsetof(mp4dmux_settings, externalIo) == 72);
MP4DMUX_CHECK_LAYOUT(offsetof(mp4dmux_settings, callbackContext) == 80);
MP4DMUX_CHECK_LAYOUT(offsetof(mp4dmux_settings, fileSize) == 88);
MP4DMUX_CHECK_LAYOUT(offsetof(mp4dmux_settings, stopAtMediaData) == 96);
MP4DMUX_CHECK_LAYOUT(offsetof(mp4dmux_settings, openBufferSize) == 97);

MP4DMUX_CHECK_LAYOUT(sizeof(external_io_settings) == 56);
MP4DMUX_CHECK_LAYOUT(offsetof(external_io_settings, pfn_vl_external_open) == 0);
MP4DMUX_CHECK_LAYOUT(offsetof(external_io_settings, pfn_vl_external_openW) == 8);
MP4DMUX_CHECK_LAYOUT(offsetof(external_io_settings, pfn_vl_external_seek) == 16);
MP4DMUX_CHECK_LAYOUT(offsetof(external_io_settings, pfn_vl_external_read) == 24);
MP4DMUX_CHECK_LAYOUT(offsetof(external_io_settings, pfn_vl_external_close) == 32);
MP4DMUX_CHECK_LAYOUT(offsetof(external_io_settings, fileSize) == 40);
MP4DMUX_CHECK_LAYOUT(offsetof(external_io_settings, context) == 48);

MP4DMUX_CHECK_LAYOUT(sizeof(file_info_struct) == 100);
MP4DMUX_CHECK_LAYOUT(offsetof(file_info_struct, streamCount) == 0);
MP4DMUX_CHECK_LAYOUT(offsetof(file_info_struct, duration) == 4);
MP4DMUX_CHECK_LAYOUT(offsetof(file_info_struct, containerKind) == 12);
MP4DMUX_CHECK_LAYOUT(offsetof(file_info_struct, totalSize) == 16);

MP4DMUX_CHECK_LAYOUT(sizeof(mp4dmux_stream_format_tt) == 168);
MP4DMUX_CHECK_LAYOUT(offsetof(mp4dmux_stream_format_tt, trackId) == 0);
MP4DMUX_CHECK_LAYOUT(offsetof(mp4dmux_stream_format_tt, streamType) == 8);
MP4DMUX_CHECK_LAYOUT(offsetof(mp4dmux_stream_format_tt, details) == 12);
MP4DMUX_CHECK_LAYOUT(offsetof(mp4dmux_stream_format_tt, decoderConfigSize) == 52);
MP4DMUX_CHECK_LAYOUT(offsetof(mp4dmux_stream_format_tt, decoderConfig) == 60);
MP4DMUX_CHECK_LAYOUT(offsetof(mp4dmux_stream_format_tt, sampleCount) == 80);
MP4DMUX_CHECK_LAYOUT(offsetof(mp4dmux_stream_format_tt, framesPerSample) == 88);
MP4DMUX_CHECK_LAYOUT(offsetof(mp4dmux_stream_format_tt, duration) == 92);
MP4DMUX_CHECK_LAYOUT(offsetof(mp4dmux_stream_format_tt, rawDecoderConfigSize) == 100);
MP4DMUX_CHECK_LAYOUT(offsetof(mp4dmux_stream_format_tt, rawDecoderConfig) == 104);
MP4DMUX_CHECK_LAYOUT(offsetof(mp4dmux_stream_format_tt, trackWidth) == 112);
MP4DMUX_CHECK_LAYOUT(offsetof(mp4dmux_stream_format_tt, trackHeight) == 116);
MP4DMUX_CHECK_LAYOUT(offsetof(mp4dmux_stream_format_tt, startSeconds) == 120);

MP4DMUX_CHECK_LAYOUT(sizeof(mp4dmux_video_details) == 104);
MP4DMUX_CHECK_LAYOUT(offsetof(mp4dmux_video_details, profile) == 0);
MP4DMUX_CHECK_LAYOUT(offsetof(mp4dmux_video_details, level) == 2);
MP4DMUX_CHECK_LAYOUT(offsetof(mp4dmux_video_details, bitRate) == 4);
MP4DMUX_CHECK_LAYOUT(offsetof(mp4dmux_video_details, frameDuration) == 8);
MP4DMUX_CHECK_LAYOUT(offsetof(mp4dmux_video_details, width) == 16);
MP4DMUX_CHECK_LAYOUT(offsetof(mp4dmux_video_details, height) == 20);
MP4DMUX_CHECK_LAYOUT(offsetof(mp4dmux_video_details, aspectX) == 24);
MP4DMUX_CHECK_LAYOUT(offsetof(mp4dmux_video_details, aspectY) == 28);
MP4DMUX_CHECK_LAYOUT(offsetof(mp4dmux_video_details, pictureStructure) == 36);
MP4DMUX_CHECK_LAYOUT(offsetof(mp4dmux_video_details, nalLengthSize) == 48);

MP4DMUX_CHECK_LAYOUT(sizeof(mp4dmux_audio_details) == 104);
MP4DMUX_CHECK_LAYOUT(offsetof(mp4dmux_audio_details, profile) == 0);
MP4DMUX_CHECK_LAYOUT(offsetof(mp4dmux_audio_details, channels) == 2);
MP4DMUX_CHECK_LAYOUT(offsetof(mp4dmux_audio_details, sampleRate) == 4);
MP4DMUX_CHECK_LAYOUT(offsetof(mp4dmux_audio_details, byteRate) == 8);
MP4DMUX_CHECK_LAYOUT(offsetof(mp4dmux_audio_details, bitsPerSample) == 12);
MP4DMUX_CHECK_LAYOUT(offsetof(mp4dmux_audio_details, language) == 20);

MP4DMUX_CHECK_LAYOUT(sizeof(stream_info_struct) == 91);
MP4DMUX_CHECK_LAYOUT(offsetof(stream_info_struct, formatCode) == 0);
MP4DMUX_CHECK_LAYOUT(offsetof(stream_info_struct, trackId) == 4);
MP4DMUX_CHECK_LAYOUT(offsetof(stream_info_struct, pcmBits) == 20);
MP4DMUX_CHECK_LAYOUT(offsetof(stream_info_struct, pcmRate) == 21);
MP4DMUX_CHECK_LAYOUT(offsetof(stream_info_struct, pcmChannels) == 25);
MP4DMUX_CHECK_LAYOUT(offsetof(stream_info_struct, frameDuration) == 26);
MP4DMUX_CHECK_LAYOUT(offsetof(stream_info_struct, sampleCount) == 30);
MP4DMUX_CHECK_LAYOUT(offsetof(stream_info_struct, duration) == 38);
MP4DMUX_CHECK_LAYOUT(offsetof(stream_info_struct, bitsPerSample) == 46);
MP4DMUX_CHECK_LAYOUT(offsetof(stream_info_struct, sampleRate) == 47);
MP4DMUX_CHECK_LAYOUT(offsetof(stream_info_struct, channels) == 51);
MP4DMUX_CHECK_LAYOUT(offsetof(stream_info_struct, byteRate) == 52);
MP4DMUX_CHECK_LAYOUT(offsetof(stream_info_struct, framesPerSample) == 56);
MP4DMUX_CHECK_LAYOUT(offsetof(stream_info_struct, width) == 60);
MP4DMUX_CHECK_LAYOUT(offsetof(stream_info_struct, height) == 64);
MP4DMUX_CHECK_LAYOUT(offsetof(stream_info_struct, bitRate) == 68);
MP4DMUX_CHECK_LAYOUT(offsetof(stream_info_struct, decoderConfigSize) == 72);
MP4DMUX_CHECK_LAYOUT(offsetof(stream_info_struct, decoderConfig) == 76);

MP4DMUX_CHECK_LAYOUT(sizeof(sample_info_struct) == 82);
MP4DMUX_CHECK_LAYOUT(offsetof(sample_info_struct, data) == 0);
MP4DMUX_CHECK_LAYOUT(offsetof(sample_info_struct, size) == 8);
MP4DMUX_CHECK_LAYOUT(offsetof(sample_info_struct, flags) == 12);
MP4DMUX_CHECK_LAYOUT(offsetof(sample_info_struct, position) == 16);
MP4DMUX_CHECK_LAYOUT(offsetof(sample_info_struct, position2) == 24);
MP4DMUX_CHECK_LAYOUT(offsetof(sample_info_struct, time) == 32);
MP4DMUX_CHECK_LAYOUT(offsetof(sample_info_struct, pcmBits) == 40);
MP4DMUX_CHECK_LAYOUT(offsetof(sample_info_struct, pcmChannels) == 41);
MP4DMUX_CHECK_LAYOUT(offsetof(sample_info_struct, pcmHeader) == 42);
MP4DMUX_CHECK_LAYOUT(offsetof(sample_info_struct, pcmHeaderSize) == 72);
MP4DMUX_CHECK_LAYOUT(offsetof(sample_info_struct, endOfStream) == 73);
MP4DMUX_CHECK_LAYOUT(offsetof(sample_info_struct, pcmSampleSize) == 74);

MP4DMUX_CHECK_LAYOUT(sizeof(timestamp_info_struct) == 72);
MP4DMUX_CHECK_LAYOUT(offsetof(timestamp_info_struct, startTime) == 0);
MP4DMUX_CHECK_LAYOUT(offsetof(timestamp_info_struct, endTime) == 8);
MP4DMUX_CHECK_LAYOUT(offsetof(timestamp_info_struct, size) == 16);
MP4DMUX_CHECK_LAYOUT(offsetof(timestamp_info_struct, startTimeValid) == 21);

MP4DMUX_CHECK_LAYOUT(sizeof(bufstream) == 80);
MP4DMUX_CHECK_LAYOUT(offsetof(bufstream, copyData) == 24);
MP4DMUX_CHECK_LAYOUT(offsetof(bufstream, queryDirectCopy) == 32);
MP4DMUX_CHECK_LAYOUT(offsetof(bufstream, putInfo) == 40);
MP4DMUX_CHECK_LAYOUT(offsetof(bufstream, userPointer) == 72);

MP4DMUX_CHECK_LAYOUT(sizeof(mp4dmux_parser_settings) == 73);
MP4DMUX_CHECK_LAYOUT(offsetof(mp4dmux_parser_settings, bufferSize) == 0);
MP4DMUX_CHECK_LAYOUT(offsetof(mp4dmux_parser_settings, pullMode) == 4);
MP4DMUX_CHECK_LAYOUT(offsetof(mp4dmux_parser_settings, adtsHeaders) == 5);
MP4DMUX_CHECK_LAYOUT(offsetof(mp4dmux_parser_settings, inbandVideoHeaders) == 6);
MP4DMUX_CHECK_LAYOUT(offsetof(mp4dmux_parser_settings, parserOption0) == 7);
MP4DMUX_CHECK_LAYOUT(offsetof(mp4dmux_parser_settings, parserOption3) == 9);
MP4DMUX_CHECK_LAYOUT(offsetof(mp4dmux_parser_settings, convertPcm) == 10);

MP4DMUX_CHECK_LAYOUT(sizeof(mp4dmux_stream_settings) == 12);
MP4DMUX_CHECK_LAYOUT(offsetof(mp4dmux_stream_settings, streamNumber) == 0);
MP4DMUX_CHECK_LAYOUT(offsetof(mp4dmux_stream_settings, bufstream) == 4);

MP4DMUX_CHECK_LAYOUT(sizeof(mp4dmux_seek_info) == 59);
MP4DMUX_CHECK_LAYOUT(offsetof(mp4dmux_seek_info, parserNumber) == 0);
MP4DMUX_CHECK_LAYOUT(offsetof(mp4dmux_seek_info, streamNumber) == 4);
MP4DMUX_CHECK_LAYOUT(offsetof(mp4dmux_seek_info, sampleNumber) == 8);
MP4DMUX_CHECK_LAYOUT(offsetof(mp4dmux_seek_info, startSample) == 16);
MP4DMUX_CHECK_LAYOUT(offsetof(mp4dmux_seek_info, startDecodeSample) == 20);
MP4DMUX_CHECK_LAYOUT(offsetof(mp4dmux_seek_info, startTime) == 24);
MP4DMUX_CHECK_LAYOUT(offsetof(mp4dmux_seek_info, foundSample) == 32);
MP4DMUX_CHECK_LAYOUT(offsetof(mp4dmux_seek_info, foundDecodeSample) == 36);
MP4DMUX_CHECK_LAYOUT(offsetof(mp4dmux_seek_info, foundTime) == 40);
MP4DMUX_CHECK_LAYOUT(offsetof(mp4dmux_seek_info, exactStart) == 48);
MP4DMUX_CHECK_LAYOUT(offsetof(mp4dmux_seek_info, syncForward) == 49);
MP4DMUX_CHECK_LAYOUT(offsetof(mp4dmux_seek_info, syncSearch) == 50);
MP4DMUX_CHECK_LAYOUT(offsetof(mp4dmux_seek_info, seekTime) == 51);
#undef MP4DMUX_CHECK_LAYOUT
#endif

#endif /* VL_DEMUX_MP4_H */
