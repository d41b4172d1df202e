/*
 * Drives both demultiplexers through their C interfaces, with as little work around the calls as
 * possible. The library hands samples to the callbacks of `receiver`, which count them without
 * keeping the data; libavformat hands out packets that are released at once. PushAll makes and
 * frees its own parser, while Pull leaves one open for the Seek calls that must follow it.
 * Failures go through Require and end the program.
 */
#include "bench/contenders.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <vector>

extern "C" {
#include <libavformat/avformat.h>
}

void Require(bool condition, const char* what) {
  if (condition) return;
  std::fprintf(stderr, "bench: failed: %s\n", what);
  std::exit(1);
}

namespace {

void* HostMalloc(void*, size_t size) { return std::malloc(size); }
void HostFree(void*, void* block) { std::free(block); }

// The library asks for its functions by name. Only the two for memory are offered here, and any
// other name gets null.
void* HostAllocator(void*, const char* name) {
  if (std::string_view(name) == "malloc_ex") return reinterpret_cast<void*>(&HostMalloc);
  if (std::string_view(name) == "free_ex") return reinterpret_cast<void*>(&HostFree);
  return nullptr;
}

}  // namespace

Library::Library(const std::string& path, bool hostAllocator) {
  const mp4dmux_settings settings{};
  instance = mp4DemuxNew(hostAllocator ? HostAllocator : nullptr, nullptr, &settings);
  Require(mp4DemuxOpen(instance, nullptr, path.c_str()) == MP4DMUX_OK, "mp4DemuxOpen");
}

stream_info_struct Library::Stream(int32_t number) const {
  stream_info_struct info;
  Require(mp4DemuxGetStreamInfo(instance, &info, number) == MP4DMUX_OK, "mp4DemuxGetStreamInfo");
  return info;
}

uint64_t Library::PushAll(uint32_t bufferSize, bool directCopy) {
  uint64_t samples = 0;
  // The callbacks capture nothing, as they must convert to plain function pointers, so the count
  // reaches them through `userPointer`. It points to a local and is good only during this call.
  receiver.userPointer = &samples;
  // Claims the whole size as taken without touching the bytes, which keeps the receiver's own
  // copying out of the timing.
  receiver.copyData = [](bufstream*, const uint8_t*, uint32_t size) { return size; };
  receiver.queryDirectCopy = [](bufstream*) { return 0U; };
  if (directCopy) receiver.queryDirectCopy = [](bufstream*) { return 1U; };
  receiver.putInfo = [](bufstream* self, uint32_t, uint32_t infoId, void*, uint32_t) {
    if (infoId == SAMPLE_INFO_ID) ++*static_cast<uint64_t*>(self->userPointer);
    return 0U;
  };

  mp4dmux_parser_settings settings{};
  settings.bufferSize = bufferSize;
  const int32_t parser = mp4DemuxNewParser(instance, &settings);
  file_info_struct file;
  Require(mp4DemuxGetFileInfo(instance, &file) == MP4DMUX_OK, "mp4DemuxGetFileInfo");
  for (int32_t number = 0; number < file.streamCount; ++number) {
    const mp4dmux_stream_settings stream = {number, &receiver};
    Require(mp4DemuxAddStream(instance, parser, &stream) == MP4DMUX_OK, "mp4DemuxAddStream");
  }

  // A positive result means that there is more to push, 0 that the end is reached, and a negative
  // one an error. Starting at 1 lets the loop make its first call.
  int32_t result = 1;
  while (result > 0) result = mp4DemuxPush(instance, parser);
  Require(result == 0, "mp4DemuxPush");
  mp4DemuxFreeParser(instance, parser);
  return samples;
}

void Library::Pull(int32_t number) {
  mp4dmux_parser_settings settings{};
  settings.pullMode = 1;
  pullParser = mp4DemuxNewParser(instance, &settings);
  pullStream = number;
  receiver.queryDirectCopy = [](bufstream*) { return 0U; };
  const mp4dmux_stream_settings stream = {number, &receiver};
  Require(mp4DemuxAddStream(instance, pullParser, &stream) == MP4DMUX_OK, "mp4DemuxAddStream");
}

void Library::Seek(mp4dmux_seek_info seek) {
  seek.parserNumber = pullParser;
  seek.streamNumber = pullStream;
  Require(mp4DemuxSeek(instance, &seek) == MP4DMUX_OK, "mp4DemuxSeek");
  if (seek.syncSearch != 0) return;  // only a question
  sample_info_struct sample;
  // Pull sets no `putInfo`: in pull mode the library supplies it, and the call runs the other way,
  // from the receiver to the library, which fills in `sample`.
  const uint32_t result = receiver.putInfo(&receiver, 0, SAMPLE_INFO_ID, &sample, sizeof sample);
  Require(result == 0 && sample.size != 0, "fetching a sample");
}

Libavformat::Libavformat(const std::string& path)
    : context(avformat_alloc_context()), packet(av_packet_alloc()) {
  av_log_set_level(AV_LOG_ERROR);
  context->flags |= AVFMT_FLAG_NOPARSE | AVFMT_FLAG_NOFILLIN;
  // Naming the format spares libavformat from detecting it. The flags above have to be set before
  // this call to hold while the file is opened.
  Require(avformat_open_input(&context, path.c_str(), av_find_input_format("mp4"), nullptr) == 0,
          "avformat_open_input");
}

Libavformat::~Libavformat() {
  av_packet_free(&packet);
  avformat_close_input(&context);
}

uint64_t Libavformat::ReadAll() {
  uint64_t samples = 0;
  // Each packet holds a reference to its data, which must be dropped before the next read or the
  // memory would pile up.
  for (; av_read_frame(context, packet) == 0; ++samples) av_packet_unref(packet);
  return samples;
}

void Libavformat::Seek(double seconds) {
  // Without this, the packet read after the seek could belong to another stream.
  for (unsigned i = 1; i < context->nb_streams; ++i) context->streams[i]->discard = AVDISCARD_ALL;
  // With a stream index given, av_seek_frame counts in that stream's time base: 2 seconds at
  // 1/48000 are 96000.
  const auto time = static_cast<int64_t>(seconds / av_q2d(context->streams[0]->time_base));
  Require(av_seek_frame(context, 0, time, AVSEEK_FLAG_BACKWARD) >= 0, "av_seek_frame");
  Require(av_read_frame(context, packet) == 0, "av_read_frame");
  av_packet_unref(packet);
}

void ReadPlainly(const std::string& path) {
  std::vector<uint8_t> buffer(256 * 1024);
  const int file = open(path.c_str(), O_RDONLY);
  Require(file >= 0, "open");
  while (read(file, buffer.data(), buffer.size()) > 0) {
  }
  close(file);
}
