#pragma once

// A port on 127.0.0.1 that is free now and that no other test process of
// this machine is given while this process runs, for peers the tests start.
// kind: SOCK_DGRAM (UDP) or SOCK_STREAM (TCP). Calls in one process never
// return the same port twice.
unsigned short FreeLoopbackPort(int kind);
// A port free for UDP and TCP alike (SIP peers listen on both).
unsigned short FreeSipPort();
// SIPp's media port: SIPp binds UDP on it and on the port two above it
// (audio and video echo); both are free and claimed.
unsigned short FreeSippMediaPort();
// Whether this process holds the claim of the port (it was handed out here).
bool PortClaimed(unsigned short port);
