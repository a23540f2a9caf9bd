#pragma once

// The tool's commands. Each reads the whole command line (program, command word, the rest) and
// hands back what to do, or the usage error (command_line.h).

#include "cli/command_line.h"

namespace cli {

Parsed parseInfo(const QStringList &arguments);
Parsed parseExport(const QStringList &arguments);
Parsed parseEncode(const QStringList &arguments);
Parsed parsePlay(const QStringList &arguments);
Parsed parseBiff(const QStringList &arguments);
Parsed parseMus(const QStringList &arguments);
Parsed parseWaveform(const QStringList &arguments);
Parsed parseGame(const QStringList &arguments);

} // namespace cli
