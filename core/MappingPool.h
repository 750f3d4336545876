#pragma once

#include <pthread.h>

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <vector>

// Large blocks of anonymous memory that are kept for a while once given
// back, so that the next block of about the same size is memory this process
// has touched already rather than fresh pages. A fresh page costs a fault and
// the kernel's clearing at its first touch; on a virtual machine that hands
// freed memory back to its host some seconds after it is freed, several times
// more. What is kept is bounded: at most `keptBytes` and `keptBlocks` (the
// oldest go first), and a block kept longer than `keptFor` is unmapped by a
// thread of the pool's own, so a program that stops asking gets its memory
// back soon. Take and Give may be called from any thread and call nothing of
// the caller's.
class MappingPool {
 public:
  struct Limits {
    std::size_t keptBytes = 0;
    std::chrono::milliseconds keptFor{0};
    std::size_t keptBlocks = 64;
  };
  struct Block {
    void* address = nullptr;  // page-aligned; null when nothing could be mapped
    std::size_t bytes = 0;    // whole pages, at least the bytes asked for
    bool fresh = false;       // mapped for this call, so it reads as zeros
  };

  explicit MappingPool(const Limits& limits);
  // Unmaps what is kept; blocks still taken are the takers' to unmap.
  ~MappingPool();
  MappingPool(const MappingPool&) = delete;
  MappingPool& operator=(const MappingPool&) = delete;

  // The smallest kept block that holds `bytes` (its part beyond them kept
  // apart when that is large), else a fresh mapping.
  Block Take(std::size_t bytes);
  // Takes back a block that Take gave (its address and bytes), to keep or
  // to unmap.
  void Give(void* address, std::size_t bytes);
  std::size_t KeptBytes() const;

  // For pthread_atfork: a fork while another thread gives a block back must
  // not leave the child's pool locked, and the child has no release thread.
  void BeforeFork();
  void AfterForkInParent();
  void AfterForkInChild();

 private:
  struct Kept {
    std::byte* address;
    std::size_t bytes;
    std::chrono::steady_clock::time_point since;
  };

  static void* ReleaseThread(void* pool);
  void ReleaseExpired();

  const Limits limits_;
  mutable std::mutex lock_;
  // Held by pointer: a child after a fork makes a new one rather than use or
  // destroy one that a thread of its parent was waiting on.
  std::condition_variable* wake_;
  std::vector<Kept> kept_;  // oldest first
  std::size_t keptBytes_ = 0;
  bool threadStarted_ = false;
  bool stopping_ = false;
  pthread_t thread_{};
};
