#include "cli/mus_playlist.h"

#include "cli/command_line.h"
#include "localization/resources.h"

#include <QFileInfo>
#include <QProcess>

#include <plist/plist.h>

#include <memory>

namespace cli {

namespace {

// The script reads a few hundred bytes; anything this slow has hung.
constexpr int kScriptTimeoutMs = 60000;

using PlistPtr = std::unique_ptr<void, decltype(&plist_free)>;

std::string stringValue(plist_t node) {
    uint64_t length = 0;
    const char *text = plist_get_string_ptr(node, &length);
    return text ? std::string(text, length) : std::string();
}

// Strings of an array; false when an element is not a string.
bool stringArray(plist_t node, std::vector<std::string> &out) {
    const uint32_t count = plist_array_get_size(node);
    for (uint32_t i = 0; i < count; ++i) {
        plist_t item = plist_array_get_item(node, i);
        if (plist_get_node_type(item) != PLIST_STRING) return false;
        out.push_back(stringValue(item));
    }
    return true;
}

// "loop" is a number or a string of decimal digits; anything else counts as absent.
int64_t loopValue(plist_t node) {
    if (!node) return 0;
    if (plist_get_node_type(node) == PLIST_UINT) {
        uint64_t value = 0;
        plist_get_uint_val(node, &value);
        return static_cast<int64_t>(value);
    }
    if (plist_get_node_type(node) == PLIST_STRING) {
        bool ok = false;
        const qlonglong value = QString::fromStdString(stringValue(node)).toLongLong(&ok);
        return ok ? value : 0;
    }
    return 0;
}

} // namespace

MusPlaylist parseMusOutput(const QByteArray &xml, const QString &musPath) {
    plist_t raw = nullptr;
    if (!xml.isEmpty()) plist_from_xml(xml.constData(), static_cast<uint32_t>(xml.size()), &raw);
    PlistPtr root(raw, &plist_free);
    if (!root || plist_get_node_type(root.get()) != PLIST_DICT)
        throw inputError(musPath + ": the playlist script printed no property list");

    MusPlaylist playlist;
    plist_t files = plist_dict_get_item(root.get(), "files");
    if (!files || plist_get_node_type(files) != PLIST_ARRAY || !stringArray(files, playlist.files))
        throw inputError(musPath + ": the playlist script gave no list of files");
    plist_t epilogues = plist_dict_get_item(root.get(), "epilogues");
    if (epilogues && (plist_get_node_type(epilogues) != PLIST_ARRAY ||
                      !stringArray(epilogues, playlist.epilogues)))
        throw inputError(musPath + ": the playlist script gave a malformed list of endings");
    playlist.loop = loopValue(plist_dict_get_item(root.get(), "loop"));
    return playlist;
}

MusPlaylist resolveMusPlaylist(const QString &musPath) {
    const QString script = localization::resourcePath("mus.py");
    if (script.isNull())
        throw inputError(musPath + ": the playlist script mus.py is not in " +
                         localization::resourceDir());

    QProcess process;
    process.setProgram(script);
    process.start();
    if (!process.waitForStarted())
        throw inputError(musPath + ": cannot run " + script + ": " + process.errorString());
    process.write(QFileInfo(musPath).absoluteFilePath().toUtf8());
    process.closeWriteChannel();
    if (!process.waitForFinished(kScriptTimeoutMs)) {
        process.kill();
        process.waitForFinished();
        throw inputError(musPath + ": the playlist script did not finish");
    }
    const QByteArray output = process.readAllStandardOutput();
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        // The script says what is wrong, file name included, in one line.
        const QString said = QString::fromUtf8(process.readAllStandardError()).trimmed();
        if (!said.isEmpty()) throw inputError(said.section(u'\n', -1));
        throw inputError(musPath + ": the playlist script failed");
    }
    return parseMusOutput(output, musPath);
}

} // namespace cli
