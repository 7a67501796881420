// Worker threads that convert, record or export run below the user-interface thread, so that a
// busy worker never makes the window sluggish.
#pragma once

// Lowers the priority of the calling thread only; the rest of the process keeps its priority.
// Best effort: returns false when the system refuses.
bool LowerCurrentThreadPriority();
