// Escala.h - the sizes and repetitions a benchmark runs with: its own, or,
// with TALVO_BENCH_CURTO set (the test suite runs every benchmark once, so
// that none stops running unseen), the smallest that still walks its paths.
#pragma once

#include <cstdlib>

namespace bench {

inline bool Curto() {
  static const bool curto = std::getenv("TALVO_BENCH_CURTO") != nullptr;
  return curto;
}

/// n, or curto in the short run.
inline int Tamanho(int n, int curto) { return Curto() ? curto : n; }
/// A fixed count of iterations, one in the short run.
inline int Vezes(int n) { return Curto() ? 1 : n; }
/// A benchmark's own minimum time in seconds; next to none in the short run.
inline double Minimo(double segundos) { return Curto() ? 1e-9 : segundos; }

}  // namespace bench
