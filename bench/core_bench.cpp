// deps: core_utils platform_base
// core_bench.cpp - throughput of the digest and encoding routines.
//
// BM_sha1sum runs the system's sha1sum on the same 1 MiB (the file named
// 64 times in one process, so start-up is amortised) and reports the time
// per MiB; compare its bytes_per_second with BM_CalculaSHA1.
#include "Escala.h"

#include "core/utils/Radix64.h"
#include "core/utils/SHA1.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

namespace {

constexpr std::size_t kMiB = 1 << 20;
// The shell command names the same file this many times, so one process hashes 64 MiB. The
// expected output line count and the division of the measured time both depend on this constant.
constexpr int kCopiasSha1sum = 64;

// The text is built on the first call and kept, and the fixed seed gives the same bytes on each
// run, so the benchmarks here all work on equal input. Adding 0 to 94 to the space character
// yields codes 32 to 126.
const std::string& dados() {
  static const std::string d = [] {
    std::mt19937 g(42);
    std::string s(kMiB, '\0');
    for (char& c : s) c = char(' ' + g() % 95);  // printable ASCII text
    return s;
  }();
  return d;
}

void BM_CalculaSHA1(benchmark::State& state) {
  core::DigestSHA1 d;
  for (auto _ : state) {
    core::CalculaSHA1(dados(), d);
    benchmark::DoNotOptimize(d);
  }
  state.SetBytesProcessed(std::int64_t(state.iterations()) * kMiB);
}
BENCHMARK(BM_CalculaSHA1);

void BM_SHA1DeBytes(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(core::SHA1DeBytes(dados().data(), kMiB));
  state.SetBytesProcessed(std::int64_t(state.iterations()) * kMiB);
}
BENCHMARK(BM_SHA1DeBytes);

void BM_sha1sum(benchmark::State& state) {
  const auto arquivo = std::filesystem::temp_directory_path() / "core_bench_sha1sum.bin";
  // The stream is a temporary, destroyed at the end of this statement, so the file is flushed and
  // closed before the command opens it.
  std::ofstream(arquivo, std::ios::binary).write(dados().data(), std::streamsize(kMiB));
  std::string comando = "sha1sum";
  for (int i = 0; i < kCopiasSha1sum; ++i) comando += " '" + arquivo.string() + "'";
  comando += " 2>/dev/null";
  for (auto _ : state) {
    const auto inicio = std::chrono::steady_clock::now();
    FILE* saida = popen(comando.c_str(), "r");
    if (!saida) {
      state.SkipWithError("sha1sum not available");
      break;
    }
    char linha[256];
    int linhas = 0;
    while (std::fgets(linha, sizeof linha, saida)) ++linhas;
    const int rc = pclose(saida);
    // popen succeeds as long as the shell starts, so a missing sha1sum shows up only here, as a
    // nonzero exit status or too few lines.
    if (rc != 0 || linhas != kCopiasSha1sum) {
      state.SkipWithError("sha1sum failed");
      break;
    }
    const std::chrono::duration<double> gasto = std::chrono::steady_clock::now() - inicio;
    // The interval covers process start, hashing and reading the output. Dividing by 64 leaves the
    // time of one copy, which is why the byte count below is one MiB per iteration.
    state.SetIterationTime(gasto.count() / kCopiasSha1sum);
  }
  state.SetBytesProcessed(std::int64_t(state.iterations()) * kMiB);
  std::filesystem::remove(arquivo);
}
BENCHMARK(BM_sha1sum)->UseManualTime()->Iterations(bench::Vezes(20));

void BM_CodificaRadix64(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(core::CodificaRadix64(dados()));
  state.SetBytesProcessed(std::int64_t(state.iterations()) * kMiB);
}
BENCHMARK(BM_CodificaRadix64);

}  // namespace
