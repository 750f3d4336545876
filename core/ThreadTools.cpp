/*
 * Moves threads off a given core and splits work into numbered shares that run at once, share 0 on
 * the calling thread. RunOnThreads and RunBesideHelpers start fresh threads for each call, while
 * ThreadTeam keeps its threads waiting in Serve between runs. Run publishes the task under lock_,
 * raises run_ to wake the members, does its own share and waits until pending_ falls to zero.
 */
#include "ThreadTools.h"

#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <exception>
#include <future>
#include <system_error>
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

namespace {

// The cores the calling thread may run on but `core`; false when `core` is
// not among them or is the only one.
bool OtherCores(int32_t core, cpu_set_t& cpus) {
  CPU_ZERO(&cpus);
  // The range test comes first because CurrentCore can give -1, which must not reach the mask
  // macros as an index.
  if (core < 0 || core >= CPU_SETSIZE || ::sched_getaffinity(0, sizeof cpus, &cpus) != 0) {
    return false;
  }
  if (!CPU_ISSET(core, &cpus) || CPU_COUNT(&cpus) < 2) return false;
  CPU_CLR(core, &cpus);
  return true;
}

}  // namespace

bool KeepOffCore(int32_t core) {
  cpu_set_t cpus;
  return OtherCores(core, cpus) && ::sched_setaffinity(0, sizeof cpus, &cpus) == 0;
}

bool KeepOffCore(std::thread& thread, int32_t core) {
  cpu_set_t cpus;
  return OtherCores(core, cpus) &&
         ::pthread_setaffinity_np(thread.native_handle(), sizeof cpus, &cpus) == 0;
}

void RunBesideHelpers(int32_t threads, const std::function<void(int32_t)>& helperTask,
                      const std::function<void()>& callerTask) {
  const int32_t callerCore = CurrentCore();
  std::vector<std::thread> helpers;
  for (int32_t t = 1; t < threads; ++t) {
    try {
      helpers.emplace_back(helperTask, t);
      // The result is dropped on purpose: a helper that cannot be moved still does its share, on
      // whatever core it gets.
      KeepOffCore(helpers.back(), callerCore);
    } catch (const std::system_error&) {
      break;  // no more threads to be had: those running (and this one) do the rest
    }
  }
  callerTask();
  for (std::thread& helper : helpers) helper.join();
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
  // Every future is asked even after a failure; later errors are dropped, and share 0's error wins
  // over the others.
  for (auto& r : running) {
    try {
      r.get();
    } catch (...) {
      if (!failure) failure = std::current_exception();
    }
  }
  if (failure) std::rethrow_exception(failure);
}

ThreadTeam::ThreadTeam(int32_t threads) : threads_(std::max(1, threads)) {}

ThreadTeam::~ThreadTeam() {
  {
    const std::lock_guard<std::mutex> hold(lock_);
    stop_ = true;
  }
  start_.notify_all();
  for (std::thread& member : members_) member.join();
}

void ThreadTeam::Serve(int32_t member) {
  uint64_t seen = 0;
  std::unique_lock<std::mutex> hold(lock_);
  for (;;) {
    // Comparing run_ with the last number seen keeps a spurious wakeup from running a task twice,
    // and lets a member that was late to wait still find its run.
    start_.wait(hold, [&] { return stop_ || run_ != seen; });
    if (stop_) return;
    seen = run_;
    // A run smaller than the team leaves the higher members out; pending_ does not count them, so
    // they must not lower it.
    if (member >= count_) continue;
    const std::function<void(int32_t)>& task = *task_;
    hold.unlock();
    std::exception_ptr failure;
    try {
      task(member);
    } catch (...) {
      failure = std::current_exception();
    }
    hold.lock();
    if (failure && !failure_) failure_ = failure;
    if (--pending_ == 0) finished_.notify_one();
  }
}

void ThreadTeam::Run(int32_t count, const std::function<void(int32_t)>& task) {
  count = std::min(count, threads_);
  if (count <= 1) {
    if (count == 1) task(0);
    return;
  }
  // A flag, not a lock: the calling thread of a run may ask for another
  // from its own task.
  if (running_.exchange(true, std::memory_order_acquire)) {
    // Waiting for the team here would deadlock a task that asks for a run, as the run it belongs
    // to cannot end before it returns.
    RunOnThreads(count, task);
    return;
  }
  struct Done {
    std::atomic<bool>& running;
    ~Done() { running.store(false, std::memory_order_release); }
  } done{running_};
  {
    const std::lock_guard<std::mutex> hold(lock_);
    // Members are numbered from 1. One started here blocks on lock_ in Serve until the fields
    // below are set, so it finds this run at once.
    while (static_cast<int32_t>(members_.size()) + 1 < count) {
      const auto member = static_cast<int32_t>(members_.size()) + 1;
      members_.emplace_back([this, member] { Serve(member); });
    }
    task_ = &task;
    count_ = count;
    pending_ = count - 1;
    failure_ = nullptr;
    ++run_;
  }
  start_.notify_all();
  std::exception_ptr failure;
  try {
    task(0);
  } catch (...) {
    failure = std::current_exception();
  }
  std::unique_lock<std::mutex> hold(lock_);
  // Even when task(0) has failed, the members must finish first: they call through task_, which
  // points at the caller's function.
  finished_.wait(hold, [&] { return pending_ == 0; });
  if (!failure) failure = failure_;
  failure_ = nullptr;
  task_ = nullptr;
  hold.unlock();
  if (failure) std::rethrow_exception(failure);
}
