/*
 * Builds a demuxer instance from the host's callbacks and settings, opens a list of files on it,
 * answers questions about their streams and hands out numbered parsers. New has to succeed first,
 * then Open fills the file list that the queries and NewParser need. Close drops parsers and files
 * but keeps the instance usable, while Free ends it. The instance owns the memory block it lives
 * in.
 */
#include "api/instance.h"

#include <algorithm>
#include <new>
#include <type_traits>

#include "api/mzl_list.h"

namespace {

template <typename Function>
void LookUp(resource_callback lookup, void* context, const char* name, Function& function) {
  // Without a lookup the function keeps its value, but a lookup that finds nothing stores null.
  if (lookup != nullptr) function = reinterpret_cast<Function>(lookup(context, name));
}

bool CheckExternalIo(const Host& host, auto open, auto openWide, auto seek, auto read, auto close) {
  // One width is enough here. The missing one is reported only when a name of that width is
  // opened.
  if (open == nullptr && openWide == nullptr) {
    return host.Fail("Invalid external I/O open settings parameter");
  }
  return (seek != nullptr && read != nullptr && close != nullptr) ||
         host.Fail("Invalid external I/O settings parameter");
}

}  // namespace

MP4DemuxInstance* MP4DemuxInstance::New(resource_callback lookup, void* context,
                                        const mp4dmux_settings* settings) {
  MP4DemuxCallbacks callbacks = {.context = context};
  LookUp(lookup, context, "malloc_ex", callbacks.malloc_ex);
  LookUp(lookup, context, "free_ex", callbacks.free_ex);
  // The two are replaced as a pair, since memory from one allocator must not go to another's free
  // function.
  if (callbacks.malloc_ex == nullptr || callbacks.free_ex == nullptr) {
    callbacks.malloc_ex = DefaultMalloc;
    callbacks.free_ex = DefaultFree;
  }
  auto block = HostBlock<MP4DemuxInstance>::Make(callbacks, callbacks);
  if (!block) return nullptr;

  MP4DemuxInstance* const instance = block.data();
  MP4DemuxCallbacks& kept = instance->host.callbacks;
  LookUp(lookup, context, "err_printf_ex", kept.err_printf_ex);
  LookUp(lookup, context, "wrn_printf_ex", kept.wrn_printf_ex);
  LookUp(lookup, context, "inf_printf_ex", kept.inf_printf_ex);
  // Configure may already report errors, so the printing callbacks are settled before it runs.
  FillDefaultCallbacks(&kept);
  if (!instance->Configure(settings)) return nullptr;
  // Until here the local block owns the instance, so an early return releases it. Moving the block
  // into the instance keeps it alive after New returns.
  instance->self = std::move(block);
  return instance;
}

bool MP4DemuxInstance::Configure(const mp4dmux_settings* settings) {
  if (settings == nullptr) return host.Fail("Invalid settings parameter");
  host.settings = *settings;

  if (host.UsesExternalIo() && settings->externalIo != nullptr) {
    // The structure is copied, and the checks below run on the copy.
    const external_io_settings& io = host.externalIo.emplace(*settings->externalIo);
    host.settings.fileSize = io.fileSize;
    if (!CheckExternalIo(host, io.pfn_vl_external_open, io.pfn_vl_external_openW,
                         io.pfn_vl_external_seek, io.pfn_vl_external_read,
                         io.pfn_vl_external_close)) {
      return false;
    }
  } else if (host.UsesExternalIo() &&
             !CheckExternalIo(host, settings->openCallback, settings->openCallbackW,
                              settings->seekCallback, settings->readCallback,
                              settings->closeCallback)) {
    return false;
  }

  if (settings->splitterMode != 0) {
    splitterBuffer = CreateInputBuffer(host, 0);
    if (!splitterBuffer) return host.Fail("Unable to create a splitter buffer");
  }
  // The nothrow form yields null when memory runs out, which the next line turns into an ordinary
  // failure. NewParser passes this one object to each parser.
  dummyDeliverer.reset(new (std::nothrow) MP4DataDeliverer);
  return dummyDeliverer || host.Fail("Unable to create a dummy deliverer");
}

void MP4DemuxInstance::Free() {
  Close();
  // The block is moved to a local so that the instance is destroyed when this function ends, not
  // while its own member is being reset. No member may be touched after this.
  const HostBlock<MP4DemuxInstance> last = std::move(self);
}

template <typename Char>
bool MP4DemuxInstance::Open(const Char* name) {
  // Stream-callback mode opens nothing, and takes no notice even of a narrow name.
  const bool refused = host.settings.splitterMode != 0;
  // A narrow name is refused without a message, while a wide one first goes through the checks
  // below and may report an error.
  if (refused && std::is_same_v<Char, char>) return false;
  if (name == nullptr || *name == 0) return host.Fail("Invalid filename parameter");
  const std::basic_string_view<Char> text(name);
  if (text.size() > kMaxNameLength) return host.Fail("Unable to handle filename length");
  if (IsOpen()) return host.Fail("A file is already open");
  if (refused) return false;

  FileList list = BuildFileList(host, text);
  // The list stays local until its files are open, so a failure leaves the instance closed.
  if (!list.files || !OpenAllListFiles(host, list)) return false;
  fileList = std::move(list);
  return true;
}

template bool MP4DemuxInstance::Open(const char*);
template bool MP4DemuxInstance::Open(const mp4dmux_wchar*);

void MP4DemuxInstance::Close() {
  // Parsers are built on the file list, so they go first.
  parsers = {};
  fileList = {};
}

bool MP4DemuxInstance::GetFileInfo(file_info_struct* info) const {
  if (info == nullptr) return host.Fail("Invalid file_info_struct paramater");
  if (!CheckOpen()) return false;
  *info = {};
  info->streamCount = static_cast<int32_t>(fileList.files[0].streamCount);
  info->duration = fileList.TotalDuration();
  info->containerKind = MP4DMUX_CONTAINER_MP4;
  info->totalSize = fileList.TotalSize();
  return true;
}

// The member pointer picks which part of the stream record is copied, so format and info share the
// same checks and totals.
template <typename Record>
bool MP4DemuxInstance::GetStreamRecord(Record MP4StreamRecord::*which, Record& out,
                                       int32_t streamNumber) const {
  if (!CheckOpen()) return false;
  const std::span streams = fileList.files[0].Streams();
  // A negative number turns into a huge index, so -1 fails the same comparison as a number that is
  // too high.
  const auto index = static_cast<size_t>(streamNumber);
  if (index >= streams.size()) {
    return host.Fail("Invalid stream number %d, range is 0 .. %d", streamNumber,
                     static_cast<int>(streams.size()));
  }
  const FileList::StreamTotal total = fileList.Total(index);
  out = streams[index].*which;
  // The copy holds the first file's figures, so the totals over the list must be written after it.
  out.sampleCount = total.sampleCount;
  out.duration = total.duration;
  return true;
}

bool MP4DemuxInstance::GetStreamFormat(mp4dmux_stream_format_tt* format,
                                       int32_t streamNumber) const {
  if (format == nullptr) return host.Fail("Invalid mp4dmux_stream_format_tt paramater");
  return GetStreamRecord(&MP4StreamRecord::format, *format, streamNumber);
}

bool MP4DemuxInstance::GetStreamInfo(stream_info_struct* info, int32_t streamNumber) const {
  if (info == nullptr) return host.Fail("Invalid stream_info_struct paramater");
  return GetStreamRecord(&MP4StreamRecord::info, *info, streamNumber);
}

bool MP4DemuxInstance::GetUVMetaData(uint8_t* buffer, uint32_t bufferSize, uint32_t* length) const {
  // The open check has to come before the first file is touched.
  return length != nullptr && CheckOpen() &&
         fileList.files[0].demuxer->GetUVMetaData(length, buffer, bufferSize) >= 0;
}

// A NAL unit is converted whole, so the largest sample has to fit, in whole chunks. What a file
// declares beyond its own size cannot be there.
uint32_t MP4DemuxInstance::ChooseBufferSize(uint32_t wanted) const {
  uint64_t size = wanted;
  for (const MP4ListFile& file : fileList.files) {
    // A declared sample of 5000000 bytes in a file of 3000000 counts as 3000000.
    size = std::max(size, std::min<uint64_t>(file.largestSample, file.fileSize));
  }
  if (size == 0) size = kDefaultBufferSize;
  // The sum is made in 64 bits and capped, so a wanted size near UINT32_MAX cannot wrap to a tiny
  // buffer.
  return static_cast<uint32_t>(std::min<uint64_t>(size + kChunkSize, UINT32_MAX));
}

int32_t MP4DemuxInstance::NewParser(mp4dmux_parser_settings* settings) {
  // Parser numbers start at 1, which leaves 0 to mean failure.
  const auto fail = [this](const char* format, auto... arguments) {
    host.Fail(format, arguments...);
    return 0;
  };
  if (!CheckOpen()) return 0;
  if (settings == nullptr) return fail("Invalid mp4dmux_parser_settings parameter");
  // The first empty slot is taken, so the number of a freed parser can be given out again.
  const auto slot = std::ranges::find_if(parsers, [](const auto& parser) { return !parser; });
  if (slot == parsers.end()) {
    return fail("The maximum (%d) number or parsers have been created",
                static_cast<int>(parsers.size()));
  }

  mp4dmux_parser_settings chosen = *settings;
  chosen.bufferSize = ChooseBufferSize(settings->bufferSize);
  auto parser =
      HostBlock<MP4ParserRecord>::Make(host.callbacks, host, fileList, *dummyDeliverer, chosen);
  if (!parser) return fail("Unable to allocate %d bytes for parser", int{sizeof(MP4ParserRecord)});
  // The caller learns the chosen size once the parser is allocated, even if Init then fails.
  settings->bufferSize = chosen.bufferSize;
  if (!parser->Init()) return 0;
  *slot = std::move(parser);
  // The third slot, index 2, gives number 3. FreeParser subtracts the 1 again.
  return static_cast<int32_t>(slot - parsers.begin()) + 1;
}

void MP4DemuxInstance::FreeParser(int32_t number) {
  if (IsOpen() && FindParser(number) != nullptr) parsers[static_cast<size_t>(number) - 1] = {};
}

bool MP4DemuxInstance::UpdateFileSize(const MP4ParserRecord& parser, uint64_t newSize) {
  if (host.UsesExternalIo() && newSize == 0) return host.Fail("Invalid 0 file size");
  // The size belongs to the file this parser is reading now, which need not be the first in the
  // list.
  MP4ListFile& file = fileList.files[parser.input.CurrentFileIndex()];
  // The caller's figure counts only with external I/O. Otherwise it is ignored and the size on
  // disk is used.
  const std::optional<uint64_t> size = host.UsesExternalIo() ? newSize : file.SizeOnDisk();
  if (!size) return host.Fail("Unable to get the size of the input file");
  file.fileSize = *size;
  return true;
}
