#pragma once

// Window-message numbers and actions callers pass.
constexpr unsigned int kMessageCopyData = 74;
constexpr unsigned int kMessageFilterAdd = 1;

// Lets a message from a less privileged instance through. The local socket
// that carries a second instance's command line is guarded by its own
// permissions, so there is nothing to open: returns 1 (success).
int AddWindowMessageFilter(unsigned int message, unsigned int action);
