#pragma once

#include <optional>

#include "api/include/vl_demux_mp4.h"
#include "demux/callbacks.h"

// What the host gave an instance to work with.
struct Host {
  MP4DemuxCallbacks callbacks;  // none is null
  mp4dmux_settings settings{};
  std::optional<external_io_settings> externalIo;

  bool UsesExternalIo() const { return settings.useExternalIo != 0; }

  // Sends a printf-style message. The result is always false, for `return host.Fail(...)`.
  template <typename... Arguments>
  bool Fail(const char* format, Arguments... arguments) const {
    callbacks.err_printf_ex(callbacks.context, format, arguments...);
    return false;
  }
};
