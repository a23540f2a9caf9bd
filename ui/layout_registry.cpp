#include "ui/layout_registry.h"

#include <map>

namespace ui {
namespace {

// Filled by static registrations, so made on first use.
std::map<QString, LayoutSetup> &layouts() {
    static std::map<QString, LayoutSetup> registry;
    return registry;
}

} // namespace

void registerLayout(const QString &name, LayoutSetup setup) {
    layouts()[name] = std::move(setup);
}

bool loadLayout(const QString &name, QWidget *content) {
    auto found = layouts().find(name);
    if (found == layouts().end()) return false;
    found->second(content);
    return true;
}

} // namespace ui
