/* Lists the streams of an MP4 or QuickTime file and writes each to a file of its own.
 *
 *   extract FILE FOLDER
 */
#include <stdarg.h>
#include <stdbool.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <vl_demux_mp4.h>

/* ---- The library's messages ------------------------------------------------------------------ */

static void PrintError(void* context, const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  fprintf(stderr, "%s: ", (const char*)context);
  vfprintf(stderr, format, arguments);
  fputc('\n', stderr);
  va_end(arguments);
}

static void* LookUp(void* context, const char* name) {
  (void)context;
  return strcmp(name, "err_printf_ex") == 0 ? (void*)PrintError : NULL;
}

/* ---- Describing a stream --------------------------------------------------------------------- */

typedef struct Codec {
  const char* name;
  const char* extension;
} Codec;

static Codec CodecOf(uint32_t streamType) {
  switch (streamType) {
    case MP4DMUX_STREAM_MPEG1_VIDEO: return (Codec){"MPEG-1", "m1v"};
    case MP4DMUX_STREAM_MPEG2_VIDEO: return (Codec){"MPEG-2", "m2v"};
    case MP4DMUX_STREAM_MPEG4_VISUAL: return (Codec){"MPEG-4", "m4v"};
    case MP4DMUX_STREAM_H263: return (Codec){"H.263", "h263"};
    case MP4DMUX_STREAM_H264: return (Codec){"H.264", "h264"};
    case MP4DMUX_STREAM_DV: return (Codec){"DV", "dv"};
    case MP4DMUX_STREAM_JPEG2000: return (Codec){"JPEG 2000", "j2k"};
    case MP4DMUX_STREAM_VC3: return (Codec){"VC-3", "dnxhd"};
    case MP4DMUX_STREAM_MP3: return (Codec){"MP3", "mp3"};
    case MP4DMUX_STREAM_AAC: return (Codec){"AAC", "aac"};
    case MP4DMUX_STREAM_AC3: return (Codec){"AC-3", "ac3"};
    case MP4DMUX_STREAM_EAC3: return (Codec){"E-AC-3", "eac3"};
    case MP4DMUX_STREAM_AMR: return (Codec){"AMR", "raw"};
    case MP4DMUX_STREAM_DTS: return (Codec){"DTS", "dts"};
    case MP4DMUX_STREAM_IMA_ADPCM:
    case MP4DMUX_STREAM_MS_ADPCM: return (Codec){"ADPCM", "raw"};
    case MP4DMUX_STREAM_ALAW: return (Codec){"A-law", "al"};
    case MP4DMUX_STREAM_ULAW: return (Codec){"mu-law", "ul"};
    default: return (Codec){"PCM", "pcm"};
  }
}

static void PrintStream(int number, const mp4dmux_stream_format_tt* format, const char* path) {
  char shape[64];
  if (format->streamType < MP4DMUX_STREAM_FIRST_AUDIO) {
    const mp4dmux_video_details* video = format->details;
    const double rate = video->frameDuration > 0 ? 1e7 / (double)video->frameDuration : 0;
    snprintf(shape, sizeof shape, "%u x %u, %.4g fps", video->width, video->height, rate);
  } else {
    const mp4dmux_audio_details* audio = format->details;
    snprintf(shape, sizeof shape, "%u Hz, %d ch", audio->sampleRate, audio->channels);
  }
  printf("%6d  %-9s  %-22s  %9llu  %8.2f  %s\n", number, CodecOf(format->streamType).name, shape,
         (unsigned long long)format->sampleCount, format->duration, path);
}

/* ---- Receiving its samples ------------------------------------------------------------------- */

typedef struct Output {
  bufstream receiver;
  FILE* file;
  char path[FILENAME_MAX];
} Output;

static uint32_t WantsWholeSamples(bufstream* self) {
  (void)self;
  return 0;
}

static uint32_t WriteSample(bufstream* self, uint32_t offset, uint32_t infoId, void* info,
                            uint32_t size) {
  (void)offset, (void)size;
  if (infoId == SAMPLE_INFO_ID) {
    const sample_info_struct* sample = info;
    fwrite(sample->data, 1, sample->size, self->userPointer); /* CloseOutput looks for errors */
  }
  return 0;
}

static bool AddOutput(MP4DemuxInstance* demuxer, int32_t parser, int number, const char* folder,
                      Output* output) {
  mp4dmux_stream_format_tt format;
  if (mp4DemuxGetStreamFormat(demuxer, &format, number) != MP4DMUX_OK) return false;

  snprintf(output->path, sizeof output->path, "%s/stream%d.%s", folder, number,
           CodecOf(format.streamType).extension);
  output->file = fopen(output->path, "wb");
  if (output->file == NULL) {
    perror(output->path);
    return false;
  }
  PrintStream(number, &format, output->path);

  output->receiver = (bufstream){
      .queryDirectCopy = WantsWholeSamples, .putInfo = WriteSample, .userPointer = output->file};
  const mp4dmux_stream_settings stream = {.streamNumber = number, .bufstream = &output->receiver};
  return mp4DemuxAddStream(demuxer, parser, &stream) == MP4DMUX_OK;
}

static bool CloseOutput(Output* output) {
  if (output->file == NULL) return true;
  const bool written = !ferror(output->file);
  if (fclose(output->file) == 0 && written) return true;
  fprintf(stderr, "%s: Unable to write\n", output->path);
  return false;
}

/* ---- Reading the file ------------------------------------------------------------------------ */

static bool Extract(MP4DemuxInstance* demuxer, const char* name, const char* folder,
                    Output* outputs) {
  file_info_struct file;
  if (mp4DemuxOpen(demuxer, NULL, name) != MP4DMUX_OK) return false;
  if (mp4DemuxGetFileInfo(demuxer, &file) != MP4DMUX_OK) return false;

  /* With these headers the streams play on their own. */
  mp4dmux_parser_settings settings = {.inbandVideoHeaders = 1, .adtsHeaders = 1, .convertPcm = 1};
  const int32_t parser = mp4DemuxNewParser(demuxer, &settings);
  if (parser == 0) return false;

  printf("%s: %llu bytes, %.2f s\n\n", name, (unsigned long long)file.totalSize, file.duration);
  puts("Stream  Codec      Format                    Samples   Seconds  Written to");
  for (int i = 0; i < file.streamCount; ++i) {
    if (!AddOutput(demuxer, parser, i, folder, &outputs[i])) return false;
  }

  int32_t pushed;
  do {
    pushed = mp4DemuxPush(demuxer, parser);
  } while (pushed > 0);
  if (pushed < 0) fprintf(stderr, "%s: Unable to read to the end\n", name);
  return pushed == 0;
}

int main(int argc, char** argv) {
  enum { kMaxStreams = 64 };
  static Output outputs[kMaxStreams];
  if (argc != 3) {
    fputs("usage: extract FILE FOLDER\n", stderr);
    return 2;
  }

  const mp4dmux_settings plainFiles = {0};
  MP4DemuxInstance* demuxer = mp4DemuxNew(LookUp, /*context=*/argv[1], &plainFiles);
  bool succeeded = demuxer != NULL && Extract(demuxer, argv[1], argv[2], outputs);
  mp4DemuxFree(demuxer); /* with its file and its parser */

  for (int i = 0; i < kMaxStreams; ++i) succeeded &= CloseOutput(&outputs[i]);
  return succeeded ? EXIT_SUCCESS : EXIT_FAILURE;
}
