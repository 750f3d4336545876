#include "PageRelease.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <system_error>
#include <thread>
#include <vector>

#include "ThreadTools.h"

namespace {

// The whole pages of a span: `pages` of them from `first` on.
struct PageRange {
  std::byte* first = nullptr;
  std::size_t pages = 0;
};

PageRange WholePages(std::span<std::byte> span, std::size_t page) {
  const std::size_t into = reinterpret_cast<uintptr_t>(span.data()) % page;
  const std::size_t skip = into == 0 ? 0 : page - into;
  if (span.size() <= skip) return {};
  return {span.data() + skip, (span.size() - skip) / page};
}

}  // namespace

bool ReleasePages(std::span<const std::span<std::byte>> spans, int32_t threads) {
  const long pageSize = ::sysconf(_SC_PAGESIZE);
  if (pageSize <= 0) return false;
  const auto page = static_cast<std::size_t>(pageSize);
  std::vector<PageRange> ranges;
  for (const std::span<std::byte> span : spans) {
    const PageRange r = WholePages(span, page);
    if (r.pages > 0) ranges.push_back(r);
  }
  if (ranges.empty()) return false;
  const auto count = static_cast<std::size_t>(std::max(1, threads));
  // Share t of every range: whole pages, the shares about equal.
  const auto share = [&](std::size_t t) {
    for (const PageRange& r : ranges) {
      const std::size_t from = r.pages * t / count, to = r.pages * (t + 1) / count;
      if (from < to) ::madvise(r.first + from * page, (to - from) * page, MADV_DONTNEED);
    }
  };
  const int32_t callerCore = CurrentCore();
  std::vector<std::thread> helpers;
  std::size_t t = 1;
  for (; t < count; ++t) {
    try {
      helpers.emplace_back(share, t);
      KeepOffCore(helpers.back(), callerCore);
    } catch (const std::system_error&) {
      break;  // no more threads to be had: this one takes the shares left
    }
  }
  share(0);
  for (; t < count; ++t) share(t);
  for (std::thread& helper : helpers) helper.join();
  return true;
}
