// deps: platform_db platform_oracle platform_base
// db_bench.cpp - what a user waits for when a list opens: a query of ten
// columns of an entry-invoice list (numbers, dates, short and longer texts)
// over 10,000, 100,000 and 1,000,000 rows, every field of every row read,
// through the dataset layer and through SQLite's own API on the same file.
//
//   Warm/<side>/<rows>   a query opened again and again in one process
//                        (the session, or SQLite's connection, kept open)
//   Fresh/<side>/<rows>  the first open in a new process, its connection
//                        made (the session, or SQLite's connection with its
//                        schema read): the child's CPU time from the open to
//                        the last field read; counters peak_MB (the child's
//                        peak resident memory), peak_to_file (that over the
//                        file's size), connect_ms (making the connection),
//                        first20_ms (the open and the first 20 rows read)
//   FirstRows/dataset/<rows>  Open and the fields of the first 20 rows
//
// Sides: dataset (TQuery on a session, fields read with AsFloat /
// AsDateTime / AsString), session (the session's cursor alone, Value) and
// raw (a connection opened as the session opens its own, one thread and no
// locking; sqlite3_prepare_v2, sqlite3_step, sqlite3_column_*: texts read in
// place, never copied). Neither side tunes the allocator. The files are
// made at start in $TMPDIR and removed at exit.
#include "Escala.h"

#include "platform/db/Database.h"
#include "platform/db/Query.h"
#include "platform/oracle/Session.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <vector>
#include <time.h>
#include <unistd.h>

extern char** environ;

namespace {

constexpr const char* kSelect =
    "SELECT SEQ_NOTA, EMPRESA, NUMERO, SERIE, DATA_EMISSAO, DATA_ENTRADA, FORNECEDOR, CFOP, "
    "VALOR_TOTAL, SITUACAO FROM TALVO_MAT.NOTA_BENCH";
constexpr int kFirstRows = 20;

double cpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

std::string pathFor(int rows) {
  const char* dir = std::getenv("TMPDIR");
  return std::string(dir && *dir ? dir : "/tmp") + "/talvo_db_bench_" + std::to_string(::getpid()) + "_" +
         std::to_string(rows) + ".db";
}

void removeFiles(const std::string& path) {
  for (const char* s : {"", "-wal", "-shm", "-seq", "-seq-wal", "-seq-shm"}) std::remove((path + s).c_str());
}

/// Rows of an entry-invoice list, written straight through SQLite.
void makeFile(const std::string& path, int rows) {
  removeFiles(path);
  sqlite3* db = nullptr;
  sqlite3_open(path.c_str(), &db);
  sqlite3_exec(db,
               "CREATE TABLE TALVO_MAT__NOTA_BENCH (SEQ_NOTA NUMBER(10), EMPRESA NUMBER(4), NUMERO NUMBER(9), "
               "SERIE VARCHAR2(3), DATA_EMISSAO DATE, DATA_ENTRADA DATE, FORNECEDOR VARCHAR2(60), "
               "CFOP VARCHAR2(5), VALOR_TOTAL NUMBER(15,2), SITUACAO VARCHAR2(1))",
               nullptr, nullptr, nullptr);
  sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
  sqlite3_stmt* ins = nullptr;
  sqlite3_prepare_v2(db, "INSERT INTO TALVO_MAT__NOTA_BENCH VALUES (?,?,?,?,?,?,?,?,?,?)", -1, &ins, nullptr);
  static const char* const kSuppliers[] = {"COOPERATIVA AGROINDUSTRIAL DO OESTE", "FERTILIZANTES DO BRASIL S/A",
                                           "TRANSPORTES RODOVIARIOS SAO JOAO LTDA", "AGROPECUARIA BOA VISTA"};
  for (int i = 1; i <= rows; ++i) {
    const std::string supplier = std::string(kSuppliers[i % 4]) + " " + std::to_string(i % 997);
    sqlite3_bind_int(ins, 1, i);
    sqlite3_bind_int(ins, 2, 1 + i % 3);
    sqlite3_bind_int(ins, 3, 100000 + i);
    sqlite3_bind_text(ins, 4, i % 5 ? "1" : "U", -1, SQLITE_STATIC);
    sqlite3_bind_double(ins, 5, 45000.0 + i % 730);
    sqlite3_bind_double(ins, 6, 45000.0 + i % 730 + (i % 86400) / 86400.0);
    sqlite3_bind_text(ins, 7, supplier.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(ins, 8, i % 2 ? "1102" : "2102", -1, SQLITE_STATIC);
    sqlite3_bind_double(ins, 9, (i % 100000) * 1.37);
    sqlite3_bind_text(ins, 10, i % 11 ? "A" : "C", -1, SQLITE_STATIC);
    sqlite3_step(ins);
    sqlite3_reset(ins);
  }
  sqlite3_finalize(ins);
  sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
  sqlite3_close(db);
  // The session's own tables and marks file, as a database of the suite has them.
  platform::oracle::Session::Open(path);
}

struct Files {
  std::map<int, std::string> paths;
  ~Files() {
    for (const auto& [rows, path] : paths) removeFiles(path);
  }
  const std::string& get(int rows) {
    auto it = paths.find(rows);
    if (it != paths.end()) return it->second;
    const std::string path = pathFor(rows);
    makeFile(path, rows);
    return paths.emplace(rows, path).first->second;
  }
};

Files& files() {
  static Files f;
  return f;
}

// ------------------------------------------------------------ the reads

struct Sums {
  double numbers = 0;
  std::size_t chars = 0;
  int rows = 0;
};

/// A session with its database component, as the host hands it over.
struct Connection {
  std::unique_ptr<platform::oracle::Session> session;
  platform::db::TDatabase db;
  explicit Connection(const std::string& path) : session(platform::oracle::Session::Open(path)) {
    db.DatabaseName = "Data_Base";
    db.SetHandle(session.get());
  }
  ~Connection() { db.SetHandle(nullptr); }
};

/// Opens the list and reads every field; firstRows receives the CPU time to the 20th row.
Sums readDataSet(double* firstRows = nullptr) {
  const double t0 = cpuSeconds();
  platform::db::TQuery q;
  q.DatabaseName = "Data_Base";
  q.SQL.Add(kSelect);
  q.Open();
  platform::db::TField* f[10];
  for (int i = 0; i < 10; ++i) f[i] = &q.Fields(i);
  Sums s;
  for (; !q.Eof(); q.Next()) {
    s.numbers += f[0]->AsFloat() + f[1]->AsFloat() + f[2]->AsFloat() + f[4]->AsDateTime() +
                 f[5]->AsDateTime() + f[8]->AsFloat();
    s.chars += f[3]->AsString().size() + f[6]->AsString().size() + f[7]->AsString().size() +
               f[9]->AsString().size();
    if (++s.rows == kFirstRows && firstRows) *firstRows = cpuSeconds() - t0;
  }
  return s;
}

Sums readSession(platform::oracle::Session& session) {
  platform::oracle::Binds none;
  auto c = session.Query(kSelect, none);
  Sums s;
  while (c->Next()) {
    s.numbers += c->Value(0).AsFloat() + c->Value(1).AsFloat() + c->Value(2).AsFloat() +
                 c->Value(4).AsDateTime() + c->Value(5).AsDateTime() + c->Value(8).AsFloat();
    s.chars += c->Value(3).AsString().size() + c->Value(6).AsString().size() + c->Value(7).AsString().size() +
               c->Value(9).AsString().size();
    ++s.rows;
  }
  return s;
}

/// As the session opens its connection: one thread, so no locking on each call.
constexpr int kRawFlags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX;

constexpr const char* kRawSelect =
    "SELECT SEQ_NOTA, EMPRESA, NUMERO, SERIE, DATA_EMISSAO, DATA_ENTRADA, FORNECEDOR, CFOP, "
    "VALOR_TOTAL, SITUACAO FROM TALVO_MAT__NOTA_BENCH";

std::size_t textSize(sqlite3_stmt* st, int i) {
  sqlite3_column_text(st, i);
  return static_cast<std::size_t>(sqlite3_column_bytes(st, i));
}

/// Every row of the prepared select; the statement reset for the next read.
Sums readRaw(sqlite3_stmt* st) {
  Sums s;
  while (sqlite3_step(st) == SQLITE_ROW) {
    s.numbers += double(sqlite3_column_int64(st, 0)) + double(sqlite3_column_int64(st, 1)) +
                 double(sqlite3_column_int64(st, 2)) + sqlite3_column_double(st, 4) + sqlite3_column_double(st, 5) +
                 sqlite3_column_double(st, 8);
    s.chars += textSize(st, 3) + textSize(st, 6) + textSize(st, 7) + textSize(st, 9);
    ++s.rows;
  }
  sqlite3_reset(st);
  return s;
}

/// The first read of a new connection: the select prepared, read, finalized.
Sums readRaw(sqlite3* db) {
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(db, kRawSelect, -1, &st, nullptr);
  const Sums s = readRaw(st);
  sqlite3_finalize(st);
  return s;
}

// ------------------------------------------------------------ a fresh process

struct ChildResult {
  double seconds = 0;
  double firstRows = 0;
  long peakKb = 0;
  int rows = 0;
  double connect = 0;
};

/// The process's peak resident memory since exec (VmHWM; getrusage would
/// count the parent's memory the child was spawned from).
long peakKb() {
  FILE* f = std::fopen("/proc/self/status", "r");
  if (!f) return 0;
  char line[256];
  long kb = 0;
  while (std::fgets(line, sizeof line, f))
    if (std::sscanf(line, "VmHWM: %ld kB", &kb) == 1) break;
  std::fclose(f);
  return kb;
}

/// In the child: the connection made (its schema read), then one open and
/// read timed; the figures go to stdout.
int runChild(const std::string& side, const std::string& path) {
  ChildResult r;
  Sums s;
  double t0 = 0, connect = cpuSeconds();
  if (side == "dataset") {
    Connection c(path);
    t0 = cpuSeconds();
    connect = t0 - connect;
    s = readDataSet(&r.firstRows);
  } else {
    sqlite3* db = nullptr;
    sqlite3_open_v2(path.c_str(), &db, kRawFlags, nullptr);
    sqlite3_exec(db, "PRAGMA schema_version", nullptr, nullptr, nullptr);
    t0 = cpuSeconds();
    connect = t0 - connect;
    s = readRaw(db);
    sqlite3_close(db);
  }
  r.seconds = cpuSeconds() - t0;
  std::printf("%.9f %.9f %ld %d %.9f %.3f\n", r.seconds, r.firstRows, peakKb(), s.rows, connect,
              s.numbers + double(s.chars));
  return 0;
}

ChildResult spawnChild(const char* side, const std::string& path) {
  int fds[2];
  ChildResult r;
  if (::pipe(fds) != 0) return r;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
  posix_spawn_file_actions_addclose(&actions, fds[0]);
  std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  std::string flag = "--child";
  std::string sideArg = side;
  std::string pathArg = path;
  char* argv[] = {self.data(), flag.data(), sideArg.data(), pathArg.data(), nullptr};
  pid_t pid = 0;
  const int rc = posix_spawn(&pid, self.c_str(), &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(fds[1]);
  if (rc == 0) {
    char buf[256] = {};
    std::size_t got = 0;
    ssize_t n = 0;
    while (got < sizeof buf - 1 && (n = ::read(fds[0], buf + got, sizeof buf - 1 - got)) > 0) got += std::size_t(n);
    int status = 0;
    ::waitpid(pid, &status, 0);
    double check = 0;
    std::sscanf(buf, "%lf %lf %ld %d %lf %lf", &r.seconds, &r.firstRows, &r.peakKb, &r.rows, &r.connect, &check);
  }
  ::close(fds[0]);
  return r;
}

void Fresh(benchmark::State& state, const char* side) {
  const int rows = static_cast<int>(state.range(0));
  const std::string& path = files().get(rows);
  double peak = 0, first = 0, connect = 0;
  for (auto _ : state) {
    const ChildResult r = spawnChild(side, path);
    if (r.rows != rows) {
      state.SkipWithError("the child read a wrong number of rows");
      return;
    }
    state.SetIterationTime(r.seconds);
    peak = std::max(peak, double(r.peakKb) / 1024.0);
    first = std::max(first, r.firstRows * 1e3);
    connect = std::max(connect, r.connect * 1e3);
  }
  const double fileMb = double(std::filesystem::file_size(path)) / (1024.0 * 1024.0);
  state.counters["peak_MB"] = peak;
  state.counters["peak_to_file"] = peak / fileMb;
  state.counters["connect_ms"] = connect;
  if (first > 0) state.counters["first20_ms"] = first;
  state.SetItemsProcessed(state.iterations() * rows);
}

// ------------------------------------------------------------ warm opens

void WarmDataSet(benchmark::State& state) {
  const int rows = static_cast<int>(state.range(0));
  Connection c(files().get(rows));
  for (auto _ : state) {
    const Sums s = readDataSet();
    benchmark::DoNotOptimize(s.numbers);
    if (s.rows != rows) state.SkipWithError("wrong row count");
  }
  state.SetItemsProcessed(state.iterations() * rows);
}

void WarmSession(benchmark::State& state) {
  const int rows = static_cast<int>(state.range(0));
  Connection c(files().get(rows));
  for (auto _ : state) {
    const Sums s = readSession(*c.session);
    benchmark::DoNotOptimize(s.numbers);
    if (s.rows != rows) state.SkipWithError("wrong row count");
  }
  state.SetItemsProcessed(state.iterations() * rows);
}

void WarmRaw(benchmark::State& state) {
  const int rows = static_cast<int>(state.range(0));
  sqlite3* db = nullptr;
  sqlite3_open_v2(files().get(rows).c_str(), &db, kRawFlags, nullptr);
  // Prepared once, as the session keeps its statements.
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(db, kRawSelect, -1, &st, nullptr);
  for (auto _ : state) {
    const Sums s = readRaw(st);
    benchmark::DoNotOptimize(s.numbers);
    if (s.rows != rows) state.SkipWithError("wrong row count");
  }
  sqlite3_finalize(st);
  sqlite3_close(db);
  state.SetItemsProcessed(state.iterations() * rows);
}

/// What a grid shows first: Open, 20 rows read, Close.
void FirstRows(benchmark::State& state) {
  Connection c(files().get(static_cast<int>(state.range(0))));
  for (auto _ : state) {
    platform::db::TQuery q;
    q.DatabaseName = "Data_Base";
    q.SQL.Add(kSelect);
    q.Open();
    std::size_t chars = 0;
    for (int k = 0; k < kFirstRows && !q.Eof(); ++k, q.Next())
      for (int i = 0; i < q.FieldCount(); ++i) chars += q.Fields(i).AsString().size();
    benchmark::DoNotOptimize(chars);
  }
}

double fastest(const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }

// On a shared machine the fastest of several repetitions is the steadiest figure:
//   db_bench --benchmark_repetitions=7 --benchmark_enable_random_interleaving=true
void sizes(benchmark::internal::Benchmark* b) {
  if (bench::Curto()) b->Arg(1000);
  else
    for (int rows : {10000, 100000, 1000000}) b->Arg(rows);
  b->Unit(benchmark::kMillisecond)->ComputeStatistics("min", fastest);
}

BENCHMARK(WarmDataSet)->Name("Warm/dataset")->Apply(sizes);
BENCHMARK(WarmSession)->Name("Warm/session")->Apply(sizes);
BENCHMARK(WarmRaw)->Name("Warm/raw")->Apply(sizes);
BENCHMARK_CAPTURE(Fresh, dataset, "dataset")->Name("Fresh/dataset")->Apply(sizes)->UseManualTime()->Iterations(bench::Vezes(5));
BENCHMARK_CAPTURE(Fresh, raw, "raw")->Name("Fresh/raw")->Apply(sizes)->UseManualTime()->Iterations(bench::Vezes(5));
BENCHMARK(FirstRows)->Name("FirstRows/dataset")->Arg(bench::Tamanho(1000000, 1000))->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::strcmp(argv[1], "--child") == 0) return runChild(argv[2], argv[3]);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
