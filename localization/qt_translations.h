#pragma once

namespace localization {

// Qt's own words (its file dialogs, standard buttons and context menus) in the language that the
// string tables speak: installs Qt's translation for the current localization into the running
// application, in place of the one this installed before; none when Qt has no translation for
// it. Main thread only.
void installQtTranslations();

} // namespace localization
