#pragma once

class QComboBox;

// The drop-down lists of sound modules in the settings windows. The table
// itself (config/AudioModules.h) carries no toolkit, so the engine and the
// settings files use it without Qt.
namespace AudioModules {

// Clears the list, then adds the description of every input (output)
// module in table order. A null list is left alone.
void FillInputsList(QComboBox* list);
void FillOutputsList(QComboBox* list);

} // namespace AudioModules
