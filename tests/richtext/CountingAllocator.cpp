// The rich-text tests count allocations (what deep markup costs a rendering).
#include "support/AllocationCounter.h"

TESTSUPPORT_DEFINE_COUNTING_ALLOCATOR()
