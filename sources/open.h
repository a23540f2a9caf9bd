#pragma once

// Opening a sound source: the input's kind is sniffed once (sources/kind.h), and only the decoder
// of that kind is asked. When none takes the input, the refusal is logged and handed back.

#include "base/bytes.h"
#include "base/result.h"
#include "sources/sound_source.h"

#include <memory>
#include <string>

namespace sources {

using Opened = base::Result<std::unique_ptr<SoundSource>>;

// A file, read whole as it opens: playing then decodes from memory and never waits for the disk.
// A file that cannot be read fails with the system's reason, about that file.
Opened open(const std::string &path);
// Bytes in memory (an archive's entry), which the source shares without copying.
Opened open(base::Bytes bytes);

} // namespace sources
