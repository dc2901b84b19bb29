#pragma once

// Counts allocations made through the global operator new. Linking this library replaces the
// program's global operator new and delete, so give it to programs of their own (a test binary
// or a benchmark that shows a path allocates nothing), never to a shared test binary.

#include <cstddef>
#include <cstdint>

namespace morvelt::testing {

// Every allocation of the program so far, on every thread.
std::uint64_t allocationCount();

// Counts the allocations this thread makes while the scope is alive (other threads' are not
// seen). Scopes do not nest.
class ThreadAllocationScope {
 public:
  ThreadAllocationScope();
  ~ThreadAllocationScope();
  ThreadAllocationScope(const ThreadAllocationScope&) = delete;
  ThreadAllocationScope& operator=(const ThreadAllocationScope&) = delete;

  // Allocations so far inside the scope.
  [[nodiscard]] std::size_t count() const;
};

}  // namespace morvelt::testing
