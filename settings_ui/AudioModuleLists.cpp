/*
 * Fills a combo box from the shared module table; both public functions go through one helper,
 * whose flag picks the output or the input modules.
 */
#include "settings_ui/AudioModuleLists.h"

#include "config/AudioModules.h"

#include <QComboBox>

namespace {

void fill(QComboBox* list, bool output)
{
    if (!list)
        return;
    list->clear();
    for (const AudioModules::Module& m : AudioModules::Table())
        if (output ? m.output : m.input)
            list->addItem(QString::fromUtf8(m.description));
}

} // namespace

namespace AudioModules {

void FillInputsList(QComboBox* list)
{
    fill(list, false);
}

void FillOutputsList(QComboBox* list)
{
    fill(list, true);
}

} // namespace AudioModules
