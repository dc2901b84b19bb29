/*
 * Replaces the global operator new and delete so that the program's allocations through them are
 * counted on the way to malloc. One atomic total covers the threads together, while a thread-local
 * counter moves only while a ThreadAllocationScope has switched it on for its own thread.
 */
#include "support/AllocationCounter.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
std::atomic<std::uint64_t> allAllocations{0};
thread_local bool countingThisThread = false;
thread_local std::size_t threadAllocations = 0;

void count() noexcept {
  allAllocations.fetch_add(1, std::memory_order_relaxed);
  if (countingThisThread) ++threadAllocations;
}

void* allocate(std::size_t size) {
  count();
  // malloc(0) may return null, which would read as out of memory here, so a request for 0 bytes
  // asks for 1.
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
}  // namespace

void* operator new(std::size_t size) { return allocate(size); }
void* operator new[](std::size_t size) { return allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  count();
  return std::malloc(size == 0 ? 1 : size);
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept { return operator new(size, tag); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace morvelt::testing {

std::uint64_t allocationCount() { return allAllocations.load(std::memory_order_relaxed); }

ThreadAllocationScope::ThreadAllocationScope() {
  // Starts from zero, so a second scope on the same thread does not carry over the first one's
  // count.
  threadAllocations = 0;
  countingThisThread = true;
}

ThreadAllocationScope::~ThreadAllocationScope() { countingThisThread = false; }

std::size_t ThreadAllocationScope::count() const { return threadAllocations; }

}  // namespace morvelt::testing
