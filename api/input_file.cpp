/*
 * Gives one way to open, seek, read and close a media file over three back ends. Seek, Read and
 * Close work out the back end again from the host on each call, so the host's choice must stay the
 * same while a file is open. The I/O structure is tested first, as a host that has one uses
 * external I/O as well.
 */
#include "api/input_file.h"

#include <algorithm>
#include <type_traits>
#include <utility>

#include "api/platform/files.h"

namespace {

// The first for narrow names, the second for wide ones.
template <typename Char>
auto ByWidth(auto narrow, auto wide) {
  // Only the chosen branch is compiled into the result type, so the two arguments may have
  // different types.
  if constexpr (std::is_same_v<Char, char>) {
    return narrow;
  } else {
    return wide;
  }
}

std::string Printable(const char* name) { return name; }
std::string Printable(const mp4dmux_wchar* name) { return platform::ToNarrow(name); }

}  // namespace

bool InputFile::Open(const FileName& name) {
  // The handle fields are about to be overwritten, so the old handle has to be released first.
  Close();
  descriptorPosition = 0;
  open = std::visit([this](const auto& text) { return OpenByName(text.data()); }, name);
  return open;
}

template <typename Char>
bool InputFile::OpenByName(const Char* name) {
  if (const auto& io = host.externalIo) {
    const auto function = ByWidth<Char>(io->pfn_vl_external_open, io->pfn_vl_external_openW);
    if (function == nullptr) {
      return host.Fail(ByWidth<Char>("Invalid pfn_vl_external_open function pointer",
                                     "Invalid pfn_vl_external_openW function pointer"));
    }
    return function(io->context, name, &extHandle) == 0;
  }

  if (host.UsesExternalIo()) {
    const auto function = ByWidth<Char>(host.settings.openCallback, host.settings.openCallbackW);
    if (function == nullptr) {
      return host.Fail(ByWidth<Char>("Invalid mp4_external_open_callback function pointer",
                                     "Invalid mp4_external_open_callbackW function pointer"));
    }
    // A returned 0xFFFFFFFF becomes -1, the one value taken as failure.
    fileHandle = static_cast<int32_t>(function(host.settings.callbackContext, name));
    return fileHandle != -1;
  }

  fileHandle = platform::OpenDescriptor(name);
  return fileHandle >= 0 || host.Fail("Unable to open file %s", Printable(name).c_str());
}

void InputFile::Close() {
  // Clearing the flag first makes a second call harmless, such as the destructor's after an
  // explicit Close.
  if (!std::exchange(open, false)) return;
  if (const auto& io = host.externalIo) {
    io->pfn_vl_external_close(io->context, &extHandle);
  } else if (!host.UsesExternalIo()) {
    platform::CloseDescriptor(fileHandle);
  } else if (fileHandle >= 0) {
    host.settings.closeCallback(host.settings.callbackContext, static_cast<uint32_t>(fileHandle));
  }
}

bool InputFile::Seek(uint64_t position) {
  if (const auto& io = host.externalIo) {
    return io->pfn_vl_external_seek(io->context, extHandle, position) == 0;
  }
  if (!host.UsesExternalIo()) {
    // Nothing is moved here: the next Read passes this position along.
    descriptorPosition = position;
    return true;
  }
  return host.settings.seekCallback(host.settings.callbackContext,
                                    static_cast<uint32_t>(fileHandle), position) == 0;
}

int64_t InputFile::Read(uint8_t* buffer, uint64_t size) {
  // One call asks for at most 2147483647 bytes, so a larger request comes back short.
  const auto asked = static_cast<uint32_t>(std::min<uint64_t>(size, INT32_MAX));
  int64_t count = 0;
  if (const auto& io = host.externalIo) {
    count = io->pfn_vl_external_read(io->context, extHandle, buffer, asked);
  } else if (host.UsesExternalIo()) {
    count = host.settings.readCallback(host.settings.callbackContext,
                                       static_cast<uint32_t>(fileHandle), buffer, asked);
  } else {
    count = platform::ReadDescriptorAt(fileHandle, buffer, asked, descriptorPosition);
    if (count > 0) descriptorPosition += static_cast<uint64_t>(count);
  }
  // A count above the request, such as an error code of 4294967295, becomes -1.
  return count <= asked ? count : -1;
}
