// Skaldwick: plays the music, sounds and archives of classic role-playing games.
#include "localization/parlandi.h"
#include "localization/resources.h"
#include "ui/app_controller.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QIcon>
#include <QTimer>
#include <QUrl>

namespace {

// Desktops may hand over file URLs rather than paths.
QStringList filesFromArguments(const QStringList &arguments) {
    QStringList files;
    for (const QString &argument : arguments) {
        const QUrl url(argument);
        files.append(url.isLocalFile() ? url.toLocalFile() : argument);
    }
    return files;
}

} // namespace

int main(int argc, char *argv[]) {
    QApplication::setApplicationName(QStringLiteral("Skaldwick"));
    QApplication::setOrganizationName(QStringLiteral("Skaldwick"));
    QApplication::setApplicationVersion(QStringLiteral(SKALDWICK_VERSION));
    QApplication::setDesktopFileName(QStringLiteral("skaldwick"));
    QApplication app(argc, argv);
    app.setWindowIcon(
        QIcon(localization::resourcePath(QStringLiteral("skaldwick"), "svg", "images")));

    AppController controller;
    controller.awakeFromNib();

    QCommandLineParser parser;
    parser.setApplicationDescription(
        Parlandi::sharedParlandi().copyLocalizedTitle("__APP_DESCRIPTION__"));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addPositionalArgument(QStringLiteral("files"),
                                 QStringLiteral("Sound files, MUS playlists or BIFF archives."),
                                 QStringLiteral("[files...]"));
    parser.process(app);

    const QStringList files = filesFromArguments(parser.positionalArguments());
    QTimer::singleShot(0, &controller,
                       [&controller, files] { controller.applicationDidFinishLaunching(files); });
    return app.exec();
}
