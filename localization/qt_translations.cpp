#include "localization/qt_translations.h"

#include "base/languages.h"
#include "localization/localizations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

#include <memory>

namespace localization {

void installQtTranslations() {
    static std::unique_ptr<QTranslator> installed;
    if (installed) QCoreApplication::removeTranslator(installed.get());
    installed.reset();

    // The folder is what the tables answer in ("de", "pt-BR"); Qt names its files "qtbase_pt_BR"
    // and falls back to "qtbase_pt" by itself.
    QString language = Localizations().current(base::preferredLanguages());
    language.replace(u'-', u'_');
    auto translator = std::make_unique<QTranslator>();
    if (!translator->load(QStringLiteral("qtbase_") + language,
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        return;
    QCoreApplication::installTranslator(translator.get());
    installed = std::move(translator);
}

} // namespace localization
