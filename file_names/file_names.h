#pragma once

// A file name is bytes. Qt spells names as QString, decoded as UTF-8, which loses every byte that
// is no part of valid UTF-8; the programs would then open and write other names than the user gave.
// These carry the bytes exactly: valid UTF-8 is decoded as usual, and each other byte b becomes
// the lone surrogate U+DC00 + b, which no text holds, and which toBytes turns back into b. Such a
// name is shown with a replacement character but opens the file it names.

#include <QString>
#include <QStringList>
#include <QUrl>

#include <string>
#include <string_view>

namespace file_names {

QString fromBytes(std::string_view bytes);
// The bytes fromBytes was given; any other text as UTF-8 (a lone surrogate that fromBytes does
// not make as U+FFFD).
std::string toBytes(const QString &name);

// The program's arguments, each through fromBytes.
QStringList arguments(int argc, char **argv);

// The file a "file:" URL names, its percent-encoded bytes decoded as they are; null for any other
// URL.
QString fromFileUrl(const QUrl &url);

// The name made absolute against the working directory and cleaned of "." and "..", without
// looking at the file system otherwise.
QString absolutePath(const QString &name);

} // namespace file_names
