#include "shell/allocator.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

void TuneAllocator() {
#if defined(__GLIBC__)
    // A fixed threshold also keeps glibc from raising it after a large block was freed, which
    // would put the next images on the heap, where their memory stays after they are gone.
    mallopt(M_MMAP_THRESHOLD, 256 * 1024);
    mallopt(M_TRIM_THRESHOLD, 512 * 1024);
    mallopt(M_ARENA_MAX, 2);
#endif
}
