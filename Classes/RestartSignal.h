// handle_signal: the restart entry of the shell. Nothing installs it as a signal handler; it is
// part of the library's interface.
//
// With a running scene it pops back to the root scene and stops. Otherwise it drains the
// autorelease pool and then alternates: the first call starts the script host, the next runs
// "hello.js", the next starts the host again, and so on (a process-wide toggle, 0 at load).
// Thread safety: GL thread only.
#pragma once

void handle_signal(int signalNumber);
