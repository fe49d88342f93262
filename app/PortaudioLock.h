#pragma once

// The lock that serialises the sound library's initialise and terminate
// between the engine thread (its sound module) and the GUI thread (device
// lists). Init installs it as the library's hooks before the engine thread
// starts; until then the library runs without a lock.
namespace PortaudioLock {

void Init();
// Hooks for the sound library, on whichever thread initialises or
// terminates it.
void Lock();
void Unlock();
// Takes the hooks back; does nothing when Init never ran.
void Destroy();
bool Initialized();

} // namespace PortaudioLock
