// Qt's drawing (its fills and antialiased lines among others) leaves the upper halves of the
// processor's vector registers in use. On some processors every plain SSE instruction after that
// then waits on them: the tracks' own loops ran three times slower after the painter's work.
// Clearing them before such a loop costs one instruction.
#pragma once

inline void ClearUpperVectorRegisters() {
#if defined(__x86_64__) || defined(__i386__)
  if (__builtin_cpu_supports("avx")) asm volatile("vzeroupper");
#endif
}
