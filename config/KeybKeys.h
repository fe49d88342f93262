#pragma once

// The keys a hot key can be bound to: name (as stored in the settings file),
// virtual-key code and the short description the hot-key editor shows. The
// codes are the Windows virtual-key numbers, so settings files stay portable
// between platforms; the key grab layer maps them to its own key symbols.
namespace Keybkeys {

struct Key
{
    const char* name;
    int vk;
    const char* description;
};

// Number of rows (154).
int GetCount();

// Row at index, 0 <= index < GetCount().
const Key& Get(int index);

// Index of the first row whose name equals name exactly (case-sensitive),
// -1 when there is none or name is null. Some names appear twice; the first
// row wins.
int FindByName(const char* name);

// Virtual-key code for a key name, -1 when the name is not in the table.
int CodeByName(const char* name);

} // namespace Keybkeys
