/*
 * Finds the files behind a name and adds up facts about them. BuildFileList expands a list file
 * into its parts, or takes the name as a single file, and gives every part a size and a place in
 * one continuous range of positions. Streams and durations are filled in later, when the engine
 * opens the files; until then the sums over them are 0.
 */
#include "api/file_list.h"

#include <algorithm>

#include "api/mzl_list.h"
#include "api/platform/files.h"

namespace {

// Compares across character types, so a wide name can be checked against a narrow suffix. The
// length test must come first, or the subtraction would wrap for a short name.
template <typename Char>
bool HasSuffix(std::basic_string_view<Char> name, std::string_view suffix) {
  return name.size() >= suffix.size() &&
         std::ranges::equal(name.substr(name.size() - suffix.size()), suffix);
}

bool FailToGetSize(const Host& host, const char* name) {
  return host.Fail("Unable to get the file size of file %s", name);
}

// A wide name does not fit the narrow %s, so this overload leaves it out. AddListFile picks
// between the two by character type.
bool FailToGetSize(const Host& host, const mp4dmux_wchar* /*name*/) {
  return host.Fail("Unable to get the file size of the input file");
}

template <typename Char>
bool AddListFile(const Host& host, const std::basic_string<Char>& name, uint64_t position,
                 MP4ListFile& file) {
  // One more for the terminator: "a.mp4" takes 6 characters.
  HostBlock<Char> copy(host.callbacks, name.size() + 1);
  if (!copy) return host.Fail("Unable to allocate memory for file name");
  std::copy_n(name.c_str(), copy.size(), copy.data());
  file.fileName = std::move(copy);

  // SizeOnDisk reads file.fileName, so the name has to be stored before this.
  const std::optional<uint64_t> size =
      host.UsesExternalIo() ? uint64_t{host.settings.fileSize} : file.SizeOnDisk();
  if (!size) return FailToGetSize(host, name.c_str());
  file.fileSize = *size;
  file.firstPosition = position;
  // Inclusive: 500 bytes from position 1000 end at 1499, and the next file starts at 1500.
  file.lastPosition = position + *size - 1;
  return true;
}

template <typename Char>
Status FillFileList(const Host& host, std::basic_string_view<Char> name, FileList& list) {
  std::vector<std::basic_string<Char>> names;
  // Only these two spellings count; a name ending in ".Mzl" is opened as a media file.
  if (HasSuffix(name, ".mzl") || HasSuffix(name, ".MZL")) {
    names = ReadMzlFileList(host, name);
  } else {
    names.emplace_back(name);
  }
  if (names.empty()) return MP4_STATUS_FAILED;

  list.files = {host.callbacks, names.size()};
  if (!list.files) return MP4_STATUS_NO_MEMORY;
  uint64_t position = 0;
  for (size_t i = 0; i < names.size(); ++i) {
    if (!AddListFile(host, names[i], position, list.files[i])) return MP4_STATUS_FAILED;
    position += list.files[i].fileSize;
  }
  return MP4_STATUS_OK;
}

}  // namespace

std::optional<uint64_t> MP4ListFile::SizeOnDisk() const {
  return std::visit([](const auto& name) { return platform::FileSize(name.data()); }, fileName);
}

const MP4StreamRecord* MP4ListFile::FindStream(uint32_t trackId) const {
  for (const MP4StreamRecord& stream : Streams()) {
    if (stream.format.trackId == trackId) return &stream;
  }
  return nullptr;
}

uint64_t FileList::TotalSize() const {
  uint64_t total = 0;
  for (const MP4ListFile& file : files) total += file.fileSize;
  return total;
}

double FileList::TotalDuration() const {
  double total = 0;
  for (const MP4ListFile& file : files) total += file.duration;
  return total;
}

// `streamNumber` must be a stream of the first file, whose track ID is the reference. A later file
// with another track at that index adds nothing; the track is not looked for elsewhere.
FileList::StreamTotal FileList::Total(size_t streamNumber) const {
  StreamTotal total;
  for (const MP4ListFile& file : files) {
    if (streamNumber >= file.streamCount) continue;
    const mp4dmux_stream_format_tt& format = file.streams[streamNumber].format;
    if (format.trackId != files[0].streams[streamNumber].format.trackId) continue;
    total.sampleCount += format.sampleCount;
    total.duration += format.duration;
  }
  return total;
}

template <typename Char>
FileList BuildFileList(const Host& host, std::basic_string_view<Char> name) {
  FileList list;
  const Status status = GuardAllocation([&] { return FillFileList(host, name, list); });
  if (status == MP4_STATUS_NO_MEMORY) host.Fail("Unable to allocate memory for file list");
  // Drops a partly filled list, so callers see either every file or none.
  if (status < 0) return {};
  return list;
}

// The template's body is in this source file, so both character types have to be instantiated here
// for other files to link.
template FileList BuildFileList(const Host&, std::string_view);
template FileList BuildFileList(const Host&, std::basic_string_view<mp4dmux_wchar>);
