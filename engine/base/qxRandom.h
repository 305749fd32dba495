// The engine's only random numbers: the classic Windows C runtime generator, one state per thread starting
// at 1 and never reseeded, so every run and every thread repeats the same sequence. libc rand() is never
// used: its sequence differs and its state is shared between threads.
#pragma once

#include <cstdint>

// The next value 0..32767 of the calling thread's sequence (41, 18467, 6334, ... in every new thread).
int32_t RandomInt15();

// min + r * ((max - min) * (1 / 32767)), r the next RandomInt15; min and max are both reachable.
float RandomFloat(float min, float max);
