// How zandrel-cli sets up glibc's heap for a run; the benchmark programs set it up the same way,
// so that what they time is what a run spends.
#pragma once

#include <malloc.h>

namespace zandrel {

inline void UseOneRunHeap() {
  // Buffers of a megabyte and more (page texts, large bodies) are mapped on their own and go
  // back to the system when freed. With glibc's sliding threshold they land in the heap once
  // the first is freed, and the heap keeps the room of every page-sized copy the run made.
  mallopt(M_MMAP_THRESHOLD, 1024 * 1024);
  // Freed room at the top of the heap is kept up to 8 MiB rather than 128 KiB: every file of the
  // run is read, scanned and rewritten in buffers of its size, and handing them back to the
  // system after each file only made the next one fault in fresh pages.
  mallopt(M_TRIM_THRESHOLD, 8 * 1024 * 1024);
  // One heap for every thread: the fetch workers allocate little beyond the bodies they hand to
  // the run's thread, and an arena of their own costs each of them hundreds of fresh pages.
  mallopt(M_ARENA_MAX, 1);
}

}  // namespace zandrel
