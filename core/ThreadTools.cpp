#include "ThreadTools.h"

#include <sched.h>

#include <exception>
#include <future>
#include <thread>
#include <vector>

int32_t AvailableCores() {
  cpu_set_t cpus;
  CPU_ZERO(&cpus);
  if (::sched_getaffinity(0, sizeof cpus, &cpus) == 0) {
    const int count = CPU_COUNT(&cpus);
    if (count > 0) return count;
  }
  // No mask to read: every core the system has.
  const unsigned all = std::thread::hardware_concurrency();
  return all > 0 ? static_cast<int32_t>(all) : 1;
}

int32_t CurrentCore() { return ::sched_getcpu(); }

bool KeepOffCore(int32_t core) {
  cpu_set_t cpus;
  CPU_ZERO(&cpus);
  if (core < 0 || core >= CPU_SETSIZE || ::sched_getaffinity(0, sizeof cpus, &cpus) != 0) {
    return false;
  }
  if (!CPU_ISSET(core, &cpus) || CPU_COUNT(&cpus) < 2) return false;
  CPU_CLR(core, &cpus);
  return ::sched_setaffinity(0, sizeof cpus, &cpus) == 0;
}

void RunOnThreads(int32_t count, const std::function<void(int32_t)>& task) {
  std::vector<std::future<void>> running;
  for (int32_t i = 1; i < count; ++i) running.push_back(std::async(std::launch::async, task, i));
  std::exception_ptr failure;
  if (count > 0) {
    try {
      task(0);
    } catch (...) {
      failure = std::current_exception();
    }
  }
  for (auto& r : running) {
    try {
      r.get();
    } catch (...) {
      if (!failure) failure = std::current_exception();
    }
  }
  if (failure) std::rethrow_exception(failure);
}
