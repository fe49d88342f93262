#pragma once

// A port on 127.0.0.1 that was free a moment ago, for peers the tests start.
// kind: SOCK_DGRAM (UDP) or SOCK_STREAM (TCP). Different calls in one test
// program never return the same port.
unsigned short FreeLoopbackPort(int kind);
// A port free for UDP and TCP alike (SIP peers listen on both).
unsigned short FreeSipPort();
