// Ends the event loop on SIGINT, SIGTERM and SIGHUP, so a program stopped from a terminal or by
// the session still runs its orderly exit (settings written, stream files removed).
#pragma once

// Installs the handlers; call once, after the application object exists. The signal handler only
// writes a byte to a pipe; the event loop reads it and ends with exit status 0, without asking the
// windows to close first.
bool QuitOnTerminationSignals();

// The signal that ended the event loop, or 0: callers tell a run cut short from a finished one.
int TerminationSignal();
