// deps: platform_base
// values_bench.cpp - cost of the value routines that reports and imports call per row.
#include "platform/Currency.h"
#include "platform/StringList.h"
#include "platform/SysUtils.h"
#include "platform/Variant.h"

#include <benchmark/benchmark.h>

#include <string>

using namespace platform;

static void BM_FormatFloatMoney(benchmark::State& st) {
  long double v = 1234567.891;
  for (auto _ : st) benchmark::DoNotOptimize(FormatFloat("#,##0.00", v));
}
BENCHMARK(BM_FormatFloatMoney);

// Reference for the row above: plain printf of the same value.
static void BM_SnprintfMoney(benchmark::State& st) {
  double v = 1234567.891;
  char buf[64];
  for (auto _ : st) {
    std::snprintf(buf, sizeof buf, "%.2f", v);
    benchmark::DoNotOptimize(buf);
  }
}
BENCHMARK(BM_SnprintfMoney);

static void BM_StrToFloat(benchmark::State& st) {
  for (auto _ : st) benchmark::DoNotOptimize(StrToFloat("1234567,891"));
}
BENCHMARK(BM_StrToFloat);

static void BM_StrToCurr(benchmark::State& st) {
  for (auto _ : st) benchmark::DoNotOptimize(StrToCurr("1234567,8912"));
}
BENCHMARK(BM_StrToCurr);

static void BM_CurrencyMultiply(benchmark::State& st) {
  Currency a = Currency::FromRaw(12345678), b = Currency::FromRaw(15000);
  for (auto _ : st) benchmark::DoNotOptimize(a * b);
}
BENCHMARK(BM_CurrencyMultiply);

static void BM_FormatDateTime(benchmark::State& st) {
  const TDateTime dt = EncodeDate(2024, 3, 5) + EncodeTime(14, 7, 9, 45);
  for (auto _ : st) benchmark::DoNotOptimize(FormatDateTime("dd/mm/yyyy hh:nn:ss", dt));
}
BENCHMARK(BM_FormatDateTime);

static void BM_StrToDate(benchmark::State& st) {
  for (auto _ : st) benchmark::DoNotOptimize(StrToDate("15/01/2020"));
}
BENCHMARK(BM_StrToDate);

static void BM_VariantStringToFloat(benchmark::State& st) {
  const Variant v("1234,5");
  for (auto _ : st) benchmark::DoNotOptimize(v.AsFloat());
}
BENCHMARK(BM_VariantStringToFloat);

// Values() over a list of n name=value lines (linear scan, as the platform's).
static void BM_StringListValues(benchmark::State& st) {
  TStringList l;
  for (int i = 0; i < st.range(0); ++i) l.Add("NOME" + std::to_string(i) + "=valor");
  const std::string last = "NOME" + std::to_string(st.range(0) - 1);
  for (auto _ : st) benchmark::DoNotOptimize(l.Values(last));
}
BENCHMARK(BM_StringListValues)->Arg(10)->Arg(1000);

// Add into a sorted list of n lines (binary search plus insert).
static void BM_SortedAdd(benchmark::State& st) {
  for (auto _ : st) {
    TStringList l;
    l.SetSorted(true);
    for (int i = 0; i < st.range(0); ++i) l.Add(std::to_string((i * 7919) % 100003));
    benchmark::DoNotOptimize(l.Count());
  }
}
BENCHMARK(BM_SortedAdd)->Arg(1000);
