// The functions that a host calls. Each checks its handle, keeps exceptions in, and hands over.
#include <cstring>
#include <string_view>

#include "api/instance.h"

namespace {

// Turns any exception into the given failure value. Being noexcept, it lets nothing escape into a
// host that may not be written in C++.
template <typename Result>
Result Contain(Result failure, auto operation) noexcept {
  try {
    return operation();
  } catch (...) {
    return failure;
  }
}

// The operation does not run on a null handle, so the lambdas below can use their instance
// unchecked. The type of `failure` sets the result type: with `false`, the operation's answer is
// taken as a bool.
template <typename Result>
Result Guard(const void* handle, Result failure, auto operation) {
  return handle != nullptr ? Contain(failure, operation) : failure;
}

// For an operation that says whether it succeeded.
int32_t Run(const void* handle, auto operation) {
  return Guard(handle, false, operation) ? MP4DMUX_OK : MP4DMUX_ERROR;
}

// Looks the parser up inside the guarded operation, so an exception from the lookup is caught too.
// An unknown number gives MP4DMUX_ERROR, and the operation gets a reference that it need not
// check.
int32_t RunOnParser(MP4DemuxInstance* instance, int32_t parserNumber, auto operation) {
  return Run(instance, [&] {
    MP4ParserRecord* const parser = instance->FindParser(parserNumber);
    return parser != nullptr && operation(*parser);
  });
}

// The constant true only satisfies Run, whose result is dropped: a null handle or an exception
// passes without a sign to the host.
void RunWithoutResult(const void* handle, auto operation) {
  Run(handle, [&] {
    operation();
    return true;
  });
}

// Must come first in an && chain, ahead of whatever dereferences the settings. The message goes
// through the parser's host, so a parser has to be found before this can be reported.
bool CheckSettings(const MP4ParserRecord& parser, const mp4dmux_stream_settings* settings) {
  return settings != nullptr || parser.host.Fail("Invalid mp4dmux_stream_settings parameter");
}

// There is no size parameter, so `out` must have room for what the ID yields: 4 bytes for the
// flag, 10 for the version, 14 for the platform. The two texts get no terminator.
uint32_t GetAPIExtInfo(uint32_t infoId, void* out) {
  constexpr uint32_t kFlag = 1;
  constexpr std::string_view kVersion = MP4DMUX_VERSION;
  constexpr std::string_view kPlatform = "VLPLATFORM_X64";
  static_assert(kVersion.size() == 10, "hosts provide room for exactly this much");

  if (out == nullptr) return MP4DMUX_ERROR;
  switch (infoId) {
    case INFO_ID_FLAG: std::memcpy(out, &kFlag, sizeof kFlag); break;
    case INFO_ID_VERSION: kVersion.copy(static_cast<char*>(out), kVersion.size()); break;
    case INFO_ID_PLATFORM: kPlatform.copy(static_cast<char*>(out), kPlatform.size()); break;
    default: return MP4DMUX_ERROR;
  }
  return MP4DMUX_OK;
}

}  // namespace

// Has the signature of putInfo, for use as a receiver's function in pull mode. The parser is found
// through userPointer, so a host that changes that member breaks the fetch. A null receiver and a
// null userPointer both end as UINT32_MAX.
uint32_t PullAuxInfo(bufstream* receiver, uint32_t /*offset*/, uint32_t infoId, void* info,
                     uint32_t size) {
  auto* const parser =
      receiver != nullptr ? static_cast<MP4ParserRecord*>(receiver->userPointer) : nullptr;
  return Guard(parser, false, [&] { return parser->Fetch(infoId, info, size); }) ? 0 : UINT32_MAX;
}

MP4DemuxInstance* mp4DemuxNew(resource_callback lookup, void* context,
                              const mp4dmux_settings* settings) {
  // The result type is spelled out because a bare nullptr would be deduced as its own type, not as
  // an instance pointer.
  return Contain<MP4DemuxInstance*>(
      nullptr, [&] { return MP4DemuxInstance::New(lookup, context, settings); });
}

void mp4DemuxFree(MP4DemuxInstance* instance) {
  RunWithoutResult(instance, [&] { instance->Free(); });
}

int32_t mp4DemuxOpen(MP4DemuxInstance* instance, void* /*reserved*/, const char* fileName) {
  return Run(instance, [&] { return instance->Open(fileName); });
}

int32_t mp4DemuxOpenW(MP4DemuxInstance* instance, void* /*reserved*/,
                      const mp4dmux_wchar* fileName) {
  return Run(instance, [&] { return instance->Open(fileName); });
}

void mp4DemuxClose(MP4DemuxInstance* instance) {
  RunWithoutResult(instance, [&] { instance->Close(); });
}

int32_t mp4DemuxGetFileInfo(MP4DemuxInstance* instance, file_info_struct* info) {
  return Run(instance, [&] { return instance->GetFileInfo(info); });
}

int32_t mp4DemuxGetStreamFormat(MP4DemuxInstance* instance, mp4dmux_stream_format_tt* format,
                                int32_t streamNumber) {
  return Run(instance, [&] { return instance->GetStreamFormat(format, streamNumber); });
}

int32_t mp4DemuxGetStreamInfo(MP4DemuxInstance* instance, stream_info_struct* info,
                              int32_t streamNumber) {
  return Run(instance, [&] { return instance->GetStreamInfo(info, streamNumber); });
}

int32_t mp4DemuxGetUVMetaData(MP4DemuxInstance* instance, uint8_t* buffer, uint32_t bufferSize,
                              uint32_t* length) {
  // Failure is -1 here instead of MP4DMUX_ERROR, which is why this goes to Guard directly and not
  // through Run.
  return Guard(instance, -1,
               [&] { return instance->GetUVMetaData(buffer, bufferSize, length) ? 0 : -1; });
}

int32_t mp4DemuxNewParser(MP4DemuxInstance* instance, mp4dmux_parser_settings* settings) {
  // Parser numbers start from 1, which leaves 0 free to mean failure.
  return Guard(instance, 0, [&] { return instance->NewParser(settings); });
}

void mp4DemuxFreeParser(MP4DemuxInstance* instance, int32_t parserNumber) {
  RunWithoutResult(instance, [&] { instance->FreeParser(parserNumber); });
}

int32_t mp4DemuxAddStream(MP4DemuxInstance* instance, int32_t parserNumber,
                          const mp4dmux_stream_settings* settings) {
  return RunOnParser(instance, parserNumber, [&](MP4ParserRecord& parser) {
    return CheckSettings(parser, settings) && parser.AddStream(*settings);
  });
}

int32_t mp4DemuxRemoveStream(MP4DemuxInstance* instance, int32_t parserNumber,
                             const mp4dmux_stream_settings* settings) {
  return RunOnParser(instance, parserNumber, [&](MP4ParserRecord& parser) {
    // Only the stream number is read, so the bufstream may be left unset.
    return CheckSettings(parser, settings) && parser.RemoveStream(settings->streamNumber);
  });
}

int32_t mp4DemuxPush(MP4DemuxInstance* instance, int32_t parserNumber) {
  // Run would reduce the byte count to success or failure. The count has to reach the host, with 0
  // for the end, so an unknown parser gives -1.
  return Guard(instance, -1, [&] {
    MP4ParserRecord* const parser = instance->FindParser(parserNumber);
    return parser != nullptr ? parser->Push() : -1;
  });
}

int32_t mp4DemuxSeek(MP4DemuxInstance* instance, mp4dmux_seek_info* seek) {
  // Checked ahead of everything else, since the parser number is read from this record. Seek also
  // gets the record itself, to write its answers into.
  if (seek == nullptr) return MP4DMUX_ERROR;
  return RunOnParser(instance, seek->parserNumber,
                     [&](MP4ParserRecord& parser) { return parser.Seek(*seek); });
}

int32_t mp4DemuxSleepParser(MP4DemuxInstance* instance, int32_t parserNumber) {
  // Sleep reports nothing, so an error here means a null instance, an unknown parser or an
  // exception.
  return RunOnParser(instance, parserNumber, [](MP4ParserRecord& parser) {
    parser.Sleep();
    return true;
  });
}

int32_t mp4DemuxWakeParser(MP4DemuxInstance* instance, int32_t parserNumber) {
  return RunOnParser(instance, parserNumber,
                     [](MP4ParserRecord& parser) { return parser.input.Wake(); });
}

int32_t mp4DemuxUpdateFilesize(MP4DemuxInstance* instance, int32_t parserNumber, uint64_t newSize) {
  return RunOnParser(instance, parserNumber, [&](MP4ParserRecord& parser) {
    return instance->UpdateFileSize(parser, newSize);
  });
}

int32_t mp4DemuxSetFirstSplitRead(MP4DemuxInstance* instance, int32_t parserNumber,
                                  void* streamContext) {
  return RunOnParser(instance, parserNumber, [&](MP4ParserRecord& parser) {
    parser.input.SeekBeforeNextRead();
    // The new context is stored in the instance's settings, not in the parser's own state. With
    // null the present one stays, and just the seek is requested.
    if (streamContext != nullptr) instance->host.settings.streamContext = streamContext;
    return true;
  });
}

// Needs no instance, so a host can ask before it creates one.
mp4dmux_info_function mp4DemuxGetAPIExt(uint32_t id) {
  return id == APIEXT_ID_GET_INFO ? GetAPIExtInfo : nullptr;
}
