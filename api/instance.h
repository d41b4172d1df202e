/*
 * Holds the state behind one host handle: the callbacks, the opened file list and a table of up to
 * 64 parsers. FindParser turns the host's numbers into entries of that table, and the stream
 * queries share GetStreamRecord, which is told by member pointer which record to fetch. Whether a
 * file is open is not stored separately; it is read from the file list itself.
 */
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "api/file_list.h"
#include "api/host.h"
#include "api/parser_record.h"

// What the host's handle points at. Each operation does the work of the export of its name; those
// that fail have sent their message.
struct MP4DemuxInstance {
  explicit MP4DemuxInstance(const MP4DemuxCallbacks& callbacks) { host.callbacks = callbacks; }

  static MP4DemuxInstance* New(resource_callback lookup, void* context,
                               const mp4dmux_settings* settings);
  void Free();

  template <typename Char>
  bool Open(const Char* name);
  void Close();
  bool IsOpen() const { return static_cast<bool>(fileList.files); }
  bool CheckOpen() const { return IsOpen() || host.Fail("A file is not open"); }

  bool GetFileInfo(file_info_struct* info) const;
  bool GetStreamFormat(mp4dmux_stream_format_tt* format, int32_t streamNumber) const;
  bool GetStreamInfo(stream_info_struct* info, int32_t streamNumber) const;
  bool GetUVMetaData(uint8_t* buffer, uint32_t bufferSize, uint32_t* length) const;

  int32_t NewParser(mp4dmux_parser_settings* settings);
  void FreeParser(int32_t number);
  bool UpdateFileSize(const MP4ParserRecord& parser, uint64_t newSize);

  // Numbers count from 1, so 1 is slot 0 and 64 is slot 63. Zero and negative numbers wrap to huge
  // slots and fail the bound check. With no file open, only CheckOpen's message is sent.
  MP4ParserRecord* FindParser(int32_t number) const {
    const size_t slot = static_cast<size_t>(number) - 1;
    if (slot < parsers.size() && parsers[slot]) return parsers[slot].data();
    if (CheckOpen()) host.Fail("Invalid parser number");
    return nullptr;
  }

  Host host;

 private:
  bool Configure(const mp4dmux_settings* settings);
  template <typename Record>
  bool GetStreamRecord(Record MP4StreamRecord::*which, Record& out, int32_t streamNumber) const;
  uint32_t ChooseBufferSize(uint32_t wanted) const;

  HostBlock<MP4DemuxInstance> self;
  HostBlock<MP4InputBuffer> splitterBuffer;  // of stream-callback mode
  std::unique_ptr<MP4DataDeliverer> dummyDeliverer;
  FileList fileList;
  std::array<HostBlock<MP4ParserRecord>, 64> parsers;  // last, since they use all of the above
};
