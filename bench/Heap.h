// Heap.h - the C library's heap keeps its top for the benches that load a
// document again and again: freed, a large document's pages would go back to
// the system and be faulted in again at the next load, on one side of a
// comparison or the other as the heap's history falls.
#pragma once

#include <malloc.h>

namespace bench {

/// Called once, before the benchmarks (a namespace-scope initialiser).
inline bool GuardaTopoDoHeap() { return mallopt(M_TRIM_THRESHOLD, 256 << 20) == 1; }

}  // namespace bench
