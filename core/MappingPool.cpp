#include "MappingPool.h"

#include <sys/mman.h>
#include <unistd.h>

#include <csignal>

namespace {

std::size_t PageBytes() {
  static const auto bytes = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  return bytes;
}

// A kept block longer than the part asked of it by this much is split, the
// rest kept on its own; below it the taker gets the whole block.
constexpr std::size_t kSplitFrom = std::size_t{1} << 20;

// The release thread only waits and unmaps.
constexpr std::size_t kReleaseThreadStack = std::size_t{256} << 10;

}  // namespace

MappingPool::MappingPool(const Limits& limits)
    : limits_(limits), wake_(new std::condition_variable) {
  // Room for every block kept, so that giving one back allocates nothing:
  // Give runs inside a free, where a failure could not be passed on.
  kept_.reserve(limits_.keptBlocks);
}

MappingPool::~MappingPool() {
  {
    const std::lock_guard<std::mutex> hold(lock_);
    stopping_ = true;
  }
  wake_->notify_all();
  if (threadStarted_) pthread_join(thread_, nullptr);
  for (const Kept& block : kept_) ::munmap(block.address, block.bytes);
  delete wake_;
}

MappingPool::Block MappingPool::Take(std::size_t bytes) {
  const std::size_t page = PageBytes();
  if (bytes == 0 || bytes > SIZE_MAX - page) return {};
  const std::size_t wanted = (bytes + page - 1) / page * page;
  {
    const std::lock_guard<std::mutex> hold(lock_);
    std::size_t best = kept_.size();
    for (std::size_t i = 0; i < kept_.size(); ++i) {
      // The smallest that holds the block; of equal ones the last kept, whose
      // pages are likeliest still in the caches.
      if (kept_[i].bytes >= wanted && (best == kept_.size() || kept_[i].bytes <= kept_[best].bytes))
        best = i;
    }
    if (best < kept_.size()) {
      Kept found = kept_[best];
      if (found.bytes - wanted >= kSplitFrom) {
        // The rest stays where it was, as old as the block it came from.
        kept_[best] = {found.address + wanted, found.bytes - wanted, found.since};
        found.bytes = wanted;
      } else {
        kept_.erase(kept_.begin() + static_cast<std::ptrdiff_t>(best));
      }
      keptBytes_ -= found.bytes;
      return {found.address, found.bytes, false};
    }
  }
  void* mapped =
      ::mmap(nullptr, wanted, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapped == MAP_FAILED) return {};
  return {mapped, wanted, true};
}

void MappingPool::Give(void* address, std::size_t bytes) {
  if (!address) return;
  {
    const std::lock_guard<std::mutex> hold(lock_);
    if (!threadStarted_ && !stopping_ && bytes <= limits_.keptBytes && limits_.keptBlocks > 0) {
      // Started with every signal blocked, so that signals go to the
      // program's own threads.
      sigset_t all;
      sigset_t before;
      sigfillset(&all);
      pthread_sigmask(SIG_SETMASK, &all, &before);
      pthread_attr_t attributes;
      pthread_attr_init(&attributes);
      pthread_attr_setstacksize(&attributes, kReleaseThreadStack);
      threadStarted_ = pthread_create(&thread_, &attributes, ReleaseThread, this) == 0;
      pthread_attr_destroy(&attributes);
      pthread_sigmask(SIG_SETMASK, &before, nullptr);
    }
    // Without the thread nothing kept would ever be released.
    if (threadStarted_ && !stopping_ && bytes <= limits_.keptBytes && limits_.keptBlocks > 0) {
      // Over a bound the oldest go, unmapped at once (rarely: the blocks
      // of one call's columns come and go together).
      while (keptBytes_ + bytes > limits_.keptBytes || kept_.size() >= limits_.keptBlocks) {
        ::munmap(kept_.front().address, kept_.front().bytes);
        keptBytes_ -= kept_.front().bytes;
        kept_.erase(kept_.begin());
      }
      const bool wasEmpty = kept_.empty();
      kept_.push_back({static_cast<std::byte*>(address), bytes, std::chrono::steady_clock::now()});
      keptBytes_ += bytes;
      if (wasEmpty) wake_->notify_one();
      return;
    }
  }
  ::munmap(address, bytes);
}

std::size_t MappingPool::KeptBytes() const {
  const std::lock_guard<std::mutex> hold(lock_);
  return keptBytes_;
}

void MappingPool::BeforeFork() { lock_.lock(); }

void MappingPool::AfterForkInParent() { lock_.unlock(); }

void MappingPool::AfterForkInChild() {
  // The parent's release thread is not in the child; what it waited on is
  // left as it was (destroying it would wait for that thread).
  threadStarted_ = false;
  wake_ = new std::condition_variable;
  lock_.unlock();
}

void* MappingPool::ReleaseThread(void* pool) {
  static_cast<MappingPool*>(pool)->ReleaseExpired();
  return nullptr;
}

void MappingPool::ReleaseExpired() {
  std::unique_lock<std::mutex> hold(lock_);
  while (!stopping_) {
    if (kept_.empty()) {
      wake_->wait(hold);
      continue;
    }
    const auto expires = kept_.front().since + limits_.keptFor;
    if (std::chrono::steady_clock::now() < expires) {
      wake_->wait_until(hold, expires);
      continue;
    }
    // One at a time, unmapped while others may take and give.
    const Kept oldest = kept_.front();
    keptBytes_ -= oldest.bytes;
    kept_.erase(kept_.begin());
    hold.unlock();
    ::munmap(oldest.address, oldest.bytes);
    hold.lock();
  }
}
