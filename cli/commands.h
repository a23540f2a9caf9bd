#pragma once

// The tool's commands. Each takes the whole command line (program, command word, the rest),
// returns the exit status, and throws Failure for what ends it early.

#include <QStringList>

namespace cli {

int runInfo(const QStringList &arguments);
int runExport(const QStringList &arguments);
int runEncode(const QStringList &arguments);
int runPlay(const QStringList &arguments);
int runBiff(const QStringList &arguments);
int runMus(const QStringList &arguments);

} // namespace cli
