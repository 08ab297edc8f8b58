// The skeleton tests count allocations (reader bounds, the part-sprite pool).
#include "support/AllocationCounter.h"

TESTSUPPORT_DEFINE_COUNTING_ALLOCATOR()
