#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

// The number of processor cores this process may run on (its affinity mask,
// which `taskset` and container limits narrow); at least 1.
int32_t AvailableCores();

// The core the calling thread runs on at this moment; -1 when not known.
int32_t CurrentCore();
// Keeps the calling thread off `core` (to the other cores it may run on),
// and tells whether it did: not when it may run on no other core.
bool KeepOffCore(int32_t core);
// The same for a thread just started by the calling one, which then may run
// on the cores the calling thread may run on but `core`. Asked for by the
// starter right after the start, it needs no turn of the new thread's: a
// scheduler that places a new thread beside the one that started it may
// leave it waiting there until the starter pauses, so a thread that moves
// itself may start its work milliseconds late.
bool KeepOffCore(std::thread& thread, int32_t core);

// Runs task(i) for each 0 <= i < count at once: task(0) on the calling
// thread, the others on threads of their own. Every one is waited for before
// the first error raised is passed on.
void RunOnThreads(int32_t count, const std::function<void(int32_t)>& task);

// Runs helperTask(t) for each 1 <= t < threads on threads of their own, each
// kept off the calling thread's core as it starts (a scheduler that puts a
// new thread beside the one that started it may otherwise keep the two on one
// core for much of a task that lasts a few ticks), and callerTask() on the
// calling thread; then waits for the helpers. A helper that cannot be started
// leaves its share to those running. Neither task may raise: each keeps its
// own failures.
void RunBesideHelpers(int32_t threads, const std::function<void(int32_t)>& helperTask,
                      const std::function<void()>& callerTask);

// A team of threads kept for many short runs of work at once, such as the
// frames of a chart: starting threads of their own for each run costs more
// than a frame's work on some machines (a new thread is often placed on the
// core of the one that started it, and runs late or in turns with it), so
// the team's threads are started once and wait between runs.
class ThreadTeam {
 public:
  // A team of up to `threads` threads, the calling one among them; the
  // others start when a run first needs them.
  explicit ThreadTeam(int32_t threads);
  // Stops and joins the threads.
  ~ThreadTeam();
  ThreadTeam(const ThreadTeam&) = delete;
  ThreadTeam& operator=(const ThreadTeam&) = delete;

  int32_t Threads() const { return threads_; }

  // As RunOnThreads, with count at most Threads(): task(0) on the calling
  // thread, the others on the team's threads. A run asked for while another
  // runs (from a task, or from another thread) runs on threads of its own.
  void Run(int32_t count, const std::function<void(int32_t)>& task);

 private:
  void Serve(int32_t member);

  const int32_t threads_;
  std::atomic<bool> running_{false};  // set through a run
  std::mutex lock_;                   // the fields below
  std::condition_variable start_, finished_;
  const std::function<void(int32_t)>* task_ = nullptr;
  int32_t count_ = 0;
  uint64_t run_ = 0;     // the number of the latest run
  int32_t pending_ = 0;  // of its tasks on the team's threads
  std::exception_ptr failure_;
  bool stop_ = false;
  std::vector<std::thread> members_;
};
