#pragma once

// Sets up the C library's allocator for the editor before any thread starts: blocks of 256 KiB
// and more (images, grids, undo steps) go back to the system as soon as they are freed, the
// heap is given back above 512 KiB of free space at its top, and the toolkit's worker threads
// share two arenas instead of keeping one each. Memory the editor lets go does not stay
// resident. Does nothing where the allocator has no such settings.
void TuneAllocator();
