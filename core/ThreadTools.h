#pragma once

#include <cstdint>
#include <functional>

// The number of processor cores this process may run on (its affinity mask,
// which `taskset` and container limits narrow); at least 1.
int32_t AvailableCores();

// The core the calling thread runs on at this moment; -1 when not known.
int32_t CurrentCore();
// Keeps the calling thread off `core` (to the other cores it may run on),
// and tells whether it did: not when it may run on no other core.
bool KeepOffCore(int32_t core);

// Runs task(i) for each 0 <= i < count at once: task(0) on the calling
// thread, the others on threads of their own. Every one is waited for before
// the first error raised is passed on.
void RunOnThreads(int32_t count, const std::function<void(int32_t)>& task);
