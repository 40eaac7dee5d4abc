// Allocator tuning for long runs over many images.
#include "platform.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace platform {

void reuse_freed_memory() {
#if defined(__GLIBC__)
    // glibc maps every block above 128 KiB afresh and unmaps it on free, so
    // each image's frame buffers cost a page fault per page, every time.
    // From the heap they are reused by the next image; the heap keeps at
    // most what one image at a time needed.
    mallopt(M_MMAP_THRESHOLD, 256 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 512 * 1024 * 1024);
#endif
    // The Windows heap keeps freed blocks for reuse already.
}

}  // namespace platform
