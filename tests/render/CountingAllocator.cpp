// The render tests count allocations (what the picture decoder takes for hostile files).
#include "support/AllocationCounter.h"

TESTSUPPORT_DEFINE_COUNTING_ALLOCATOR()
