// The engine tests count allocations (the action manager's steady frames).
#include "support/AllocationCounter.h"

TESTSUPPORT_DEFINE_COUNTING_ALLOCATOR()
