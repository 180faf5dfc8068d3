#include "model/change_count.h"

#include <atomic>

namespace qorl {

namespace {
// Defined here, in one object of the document library, rather than inline
// in the header: an inline variable is one per shared object unless the
// linker merges it, and a program with its own copy would read a count
// that the document code never bumps.
std::atomic<uint64_t> documentChanges{0};
}  // namespace

uint64_t changeCount() { return documentChanges.load(std::memory_order_relaxed); }
void noteChange() { documentChanges.fetch_add(1, std::memory_order_relaxed); }

}  // namespace qorl
