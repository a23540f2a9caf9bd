// Skaldwick: plays the music, sounds and archives of classic role-playing games.
#include "bundle/resources.h"
#include "file_names/file_names.h"
#include "localization/parlandi.h"
#include "localization/qt_translations.h"
#include "settings/user_settings.h"
#include "ui/app_controller.h"
#include "ui/termination_signals.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QIcon>
#include <QTimer>
#include <QUrl>

#include <cstring>

namespace {

void describeOptions(QCommandLineParser &parser) {
    parser.setApplicationDescription(
        Parlandi::sharedParlandi().copyLocalizedTitle("__APP_DESCRIPTION__"));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addPositionalArgument(QStringLiteral("files"),
                                 Parlandi::sharedParlandi().copyLocalizedTitle("__HELP_FILES__"),
                                 QStringLiteral("[files...]"));
}

// Help and version are printed without a window system, so they work on a plain terminal too.
bool onlyPrints(int argc, char *argv[]) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--") == 0) return false;
        for (const char *option : {"-h", "--help", "--help-all", "-v", "--version"})
            if (std::strcmp(argv[i], option) == 0) return true;
    }
    return false;
}

// Desktops may hand over file URLs rather than paths.
QStringList filesFromArguments(const QStringList &arguments) {
    QStringList files;
    for (const QString &argument : arguments) {
        const QString file = file_names::fromFileUrl(QUrl(argument));
        files.append(file.isNull() ? argument : file);
    }
    return files;
}

} // namespace

int main(int argc, char *argv[]) {
    QCoreApplication::setApplicationName(QStringLiteral("Skaldwick"));
    QCoreApplication::setOrganizationName(QStringLiteral("Skaldwick"));
    QCoreApplication::setApplicationVersion(QStringLiteral(SKALDWICK_VERSION));
    if (onlyPrints(argc, argv)) {
        QCoreApplication app(argc, argv);
        // The help is localized by the same rule as the windows, Qt's own lines too.
        settings::installPreferredLanguagesProvider();
        localization::installQtTranslations();
        QCommandLineParser parser;
        describeOptions(parser);
        parser.process(app); // prints and ends the process
        return 0;
    }

    QGuiApplication::setDesktopFileName(QStringLiteral("skaldwick"));
    QApplication app(argc, argv);
    const auto terminationSignals = ui::quitOnTerminationSignals();
    app.setWindowIcon(QIcon(bundle::resourcePath(QStringLiteral("skaldwick"), "svg", "images")));

    AppController controller;
    controller.start();

    QCommandLineParser parser;
    describeOptions(parser);
    // From argv as it is, not as Qt decoded it: names are bytes. QApplication has taken its own
    // options out of argv.
    parser.process(file_names::arguments(argc, argv));
    const QStringList files = filesFromArguments(parser.positionalArguments());
    QTimer::singleShot(0, &controller, [&controller, files] { controller.openLaunchFiles(files); });
    const int status = app.exec();
    return status != 0 ? status : controller.exitStatus();
}
