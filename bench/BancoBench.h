// BancoBench.h - a benchmark's own suite database: a file in /tmp named after
// the bench and the process, made with the suite's DDL (and the demo data
// when asked), handed to the dataset layer as "Data_Base" once filled, and
// removed with its companion files at the end; and the replay of what a
// screen ran (Captura, Reproducao), a screen's bench's raw side.
#pragma once

#include "Escala.h"

#include "platform/db/Database.h"
#include "platform/oracle/Session.h"
#include "suite/Suite.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace bench {

class BancoBench {
 public:
  BancoBench(const char* nome, bool demo)
      : m_path("/tmp/" + std::string(nome) + "_" + std::to_string(::getpid()) + ".db") {
    remove();
    session = suite::CreateDatabase(m_path);
    if (demo) suite::LoadDemoData(*session);
  }
  ~BancoBench() {
    db.SetHandle(nullptr);
    session.reset();
    remove();
  }
  BancoBench(const BancoBench&) = delete;
  BancoBench& operator=(const BancoBench&) = delete;

  /// The rows are in: the dataset layer's queries reach the session from here on.
  void Liga() {
    db.DatabaseName = "Data_Base";
    db.SetHandle(session.get());
  }

  std::unique_ptr<platform::oracle::Session> session;
  platform::db::TDatabase db;

 private:
  void remove() const {
    for (const char* s : {"", "-wal", "-shm", "-journal", "-seq", "-seq-wal", "-seq-shm"})
      std::remove((m_path + s).c_str());
  }

  std::string m_path;
};

/// One value bound to a statement, as the engine bound it.
struct Valor {
  int tipo = SQLITE_NULL;  ///< SQLITE_NULL, _INTEGER, _FLOAT, _TEXT or _BLOB
  sqlite3_int64 inteiro = 0;
  double real = 0;
  std::string bytes;  ///< text or blob
};

/// One run of a statement: its text as SQLite prepared it (parameters in
/// place), the values bound to it and the rows the caller read from it.
struct Comando {
  std::string texto;
  std::vector<Valor> valores;  ///< by parameter index, from 1
  std::int64_t linhas = 0;
  /// The screen stepped it to its end (past its last row), not only to the rows it read.
  bool ate_o_fim = false;
};

namespace detalhe {

inline bool ident(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '$' || static_cast<unsigned char>(c) >= 0x80;
}

/// Length of the quoted token or comment at sql[i], 0 when there is none.
inline std::size_t salto(const std::string& sql, std::size_t i) {
  const char c = sql[i];
  auto ate = [&](const char* fim, std::size_t de) {
    const std::size_t f = sql.find(fim, de);
    return (f == std::string::npos ? sql.size() : f + std::strlen(fim)) - i;
  };
  if (c == '-' && sql.compare(i, 2, "--") == 0) return ate("\n", i + 2);
  if (c == '/' && sql.compare(i, 2, "/*") == 0) return ate("*/", i + 2);
  if (c == '[') return ate("]", i + 1);
  if (c == '\'' || c == '"' || c == '`') {
    std::size_t j = i + 1;
    for (;;) {
      j = sql.find(c, j);
      if (j == std::string::npos) return sql.size() - i;
      if (j + 1 < sql.size() && sql[j + 1] == c) j += 2;
      else return j + 1 - i;
    }
  }
  return 0;
}

/// The literal sqlite3_expanded_sql wrote for a value at e[j]; j moves past it.
inline bool literal(const std::string& e, std::size_t& j, Valor& v) {
  if (e.compare(j, 4, "NULL") == 0) {
    j += 4;
    v.tipo = SQLITE_NULL;
    return true;
  }
  if (e[j] == '\'') {
    v.tipo = SQLITE_TEXT;
    for (++j; j < e.size(); ++j) {
      if (e[j] == '\'') {
        if (j + 1 < e.size() && e[j + 1] == '\'') ++j;
        else break;
      }
      v.bytes += e[j];
    }
    return j++ < e.size();
  }
  if ((e[j] == 'x' || e[j] == 'X') && j + 1 < e.size() && e[j + 1] == '\'') {
    v.tipo = SQLITE_BLOB;
    for (j += 2; j + 1 < e.size() && e[j] != '\''; j += 2) v.bytes += char(std::stoi(e.substr(j, 2), nullptr, 16));
    return e[j++] == '\'';
  }
  if (e.compare(j, 9, "zeroblob(") == 0) {
    const std::size_t f = e.find(')', j);
    v.tipo = SQLITE_BLOB;
    v.bytes.assign(std::stoul(e.substr(j + 9, f - j - 9)), '\0');
    j = f + 1;
    return true;
  }
  const std::size_t de = j;
  if (e[j] == '-' || e[j] == '+') ++j;
  bool real = false;
  while (j < e.size() && (std::isalnum(static_cast<unsigned char>(e[j])) || e[j] == '.' ||
                          ((e[j] == '-' || e[j] == '+') && (e[j - 1] == 'e' || e[j - 1] == 'E')))) {
    real = real || !std::isdigit(static_cast<unsigned char>(e[j]));
    ++j;
  }
  if (j == de) return false;
  const std::string n = e.substr(de, j - de);
  if (real) {
    v.tipo = SQLITE_FLOAT;
    v.real = std::strtod(n.c_str(), nullptr);
  } else {
    v.tipo = SQLITE_INTEGER;
    v.inteiro = std::strtoll(n.c_str(), nullptr, 10);
  }
  return true;
}

/// The statement as run: its text and, read back from the text with the values
/// written in (the only place SQLite shows them), the values bound.
inline Comando comando(sqlite3_stmt* st) {
  Comando c;
  c.texto = sqlite3_sql(st);
  c.valores.resize(sqlite3_bind_parameter_count(st) + 1);
  if (c.valores.size() == 1) return c;
  char* x = sqlite3_expanded_sql(st);
  if (!x) throw std::runtime_error("sqlite3_expanded_sql: out of memory");
  const std::string e = x;
  sqlite3_free(x);
  const std::string& t = c.texto;
  std::size_t i = 0, j = 0;
  int proximo = 1;
  auto falha = [&] { throw std::runtime_error("values not read back from: " + e); };
  while (i < t.size()) {
    if (const std::size_t n = salto(t, i)) {
      if (e.compare(j, n, t, i, n) != 0) falha();
      i += n;
      j += n;
      continue;
    }
    const char ch = t[i];
    const bool parametro = ch == '?' || ((ch == ':' || ch == '@' || ch == '$') && (i == 0 || !ident(t[i - 1])) &&
                                         i + 1 < t.size() && ident(t[i + 1]));
    if (!parametro) {
      if (j >= e.size() || e[j] != ch) falha();
      ++i;
      ++j;
      continue;
    }
    std::size_t f = i + 1;
    while (f < t.size() && (ch == '?' ? std::isdigit(static_cast<unsigned char>(t[f])) != 0 : ident(t[f]))) ++f;
    int indice = ch == '?' ? (f > i + 1 ? std::atoi(t.c_str() + i + 1) : proximo)
                           : sqlite3_bind_parameter_index(st, t.substr(i, f - i).c_str());
    Valor v;  // a parameter named twice is written twice
    if (indice <= 0 || indice >= int(c.valores.size()) || !literal(e, j, v)) falha();
    c.valores[indice] = std::move(v);
    proximo = std::max(proximo, indice + 1);
    i = f;
  }
  if (j != e.size()) falha();
  return c;
}

}  // namespace detalhe

/// What a screen ran, run again through the raw SQLite API on the same
/// connection: every statement SQLite ran at the top level, in order (the
/// transaction's own BEGIN, COMMIT and savepoints, a table function's shell
/// and a statement run twice in a row included), each with the values the
/// engine bound and reading the rows the screen read, stepped on to its end
/// when the screen stepped it there (what finding no row after the last costs
/// is in). A statement run inside
/// another one (a trigger's line, a routine's statement under ORA_CALL or a
/// table function's scan) is left out: running the outer one runs it again,
/// so the routines' own statements are in. Each distinct text is prepared
/// once, when the capture ends; Executa only binds, steps and reads.
class Reproducao {
 public:
  Reproducao(sqlite3* db, std::vector<Comando> lista) : comandos(std::move(lista)), m_db(db) {
    // A text on a table the round itself makes (a temporary one) is prepared at its first run.
    for (const Comando& c : comandos) m_ordem.push_back(prepara(c.texto));
  }
  ~Reproducao() {
    for (auto& [texto, st] : m_preparados) sqlite3_finalize(st);
  }
  Reproducao(const Reproducao&) = delete;
  Reproducao& operator=(const Reproducao&) = delete;

  std::size_t size() const { return comandos.size(); }
  /// Rows read over every statement.
  std::int64_t Linhas() const {
    std::int64_t n = 0;
    for (const Comando& c : comandos) n += c.linhas;
    return n;
  }

  /// One run of every statement; false (the failure in Erro, a transaction the
  /// run opened rolled back) when one fails.
  bool Executa() {
    const bool fora = sqlite3_get_autocommit(m_db) != 0;
    double soma = 0;
    for (std::size_t k = 0; k < comandos.size(); ++k) {
      const Comando& c = comandos[k];
      sqlite3_stmt*& st = m_ordem[k];
      if (!st && !(st = prepara(c.texto))) {
        erro = c.texto + "\n-> " + sqlite3_errmsg(m_db);
        if (fora && !sqlite3_get_autocommit(m_db)) sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
        return false;
      }
      for (std::size_t p = 1; p < c.valores.size(); ++p) {
        const Valor& v = c.valores[p];
        const int i = int(p);
        switch (v.tipo) {
          case SQLITE_INTEGER: sqlite3_bind_int64(st, i, v.inteiro); break;
          case SQLITE_FLOAT: sqlite3_bind_double(st, i, v.real); break;
          case SQLITE_TEXT: sqlite3_bind_text(st, i, v.bytes.data(), int(v.bytes.size()), SQLITE_STATIC); break;
          case SQLITE_BLOB: sqlite3_bind_blob(st, i, v.bytes.data(), int(v.bytes.size()), SQLITE_STATIC); break;
          default: sqlite3_bind_null(st, i);
        }
      }
      const int colunas = sqlite3_column_count(st);
      std::int64_t lidas = 0;
      int rc = sqlite3_step(st);
      while (rc == SQLITE_ROW) {
        for (int col = 0; col < colunas; ++col)
          soma += sqlite3_column_type(st, col) == SQLITE_TEXT ? sqlite3_column_bytes(st, col)
                                                              : sqlite3_column_double(st, col);
        if (++lidas >= c.linhas && !c.ate_o_fim) break;
        rc = sqlite3_step(st);
      }
      if (rc == SQLITE_DONE && lidas < c.linhas) {
        // Not the statement the screen ran: its values were not read back as they were bound.
        erro = c.texto + "\n-> " + std::to_string(lidas) + " rows where the screen read " + std::to_string(c.linhas) +
               ", values";
        for (std::size_t p = 1; p < c.valores.size(); ++p)
          erro += " " + std::to_string(c.valores[p].tipo) + ":" +
                  (c.valores[p].tipo == SQLITE_FLOAT     ? std::to_string(c.valores[p].real)
                   : c.valores[p].tipo == SQLITE_INTEGER ? std::to_string(c.valores[p].inteiro)
                                                         : c.valores[p].bytes);
        rc = SQLITE_MISUSE;
      }
      if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
        if (rc != SQLITE_MISUSE) erro = c.texto + "\n-> " + sqlite3_errmsg(m_db);
        sqlite3_reset(st);
        if (fora && !sqlite3_get_autocommit(m_db)) sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
        return false;
      }
      sqlite3_reset(st);
    }
    // The screen left its transaction open: this run's is not carried into the next.
    if (fora && !sqlite3_get_autocommit(m_db)) sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
    benchmark::DoNotOptimize(soma);
    return true;
  }

  std::vector<Comando> comandos;
  /// Runs of statements inside another one (a routine's, a table function's;
  /// a trigger's lines not counted): the outer one's run runs them again.
  std::int64_t aninhados = 0;
  std::string erro;

 private:
  sqlite3_stmt* prepara(const std::string& texto) {
    sqlite3_stmt*& st = m_preparados[texto];
    if (!st && sqlite3_prepare_v3(m_db, texto.c_str(), -1, SQLITE_PREPARE_PERSISTENT, &st, nullptr) != SQLITE_OK) {
      sqlite3_finalize(st);
      st = nullptr;
    }
    return st;
  }

  sqlite3* m_db;
  std::unordered_map<std::string, sqlite3_stmt*> m_preparados;
  std::vector<sqlite3_stmt*> m_ordem;
};

/// The statements the session's connection ran during f, ready to run again
/// (with TALVO_BENCH_SQL set, each on stderr with the rows read from it).
/// f runs once before, as the screen's own loop runs it: what its first run
/// alone sends (the engine's catalog lookups while it translates a text, a
/// temporary table made) is no part of the run the screen repeats. prepara
/// runs before each of the two, as the screen's loop runs it between rounds.
template <class F, class P>
std::unique_ptr<Reproducao> Captura(platform::oracle::Session& s, F&& f, P&& prepara) {
  prepara();
  f();
  prepara();
  struct Rastro {
    std::vector<Comando> comandos;
    std::unordered_map<sqlite3_stmt*, std::size_t> ultimo;  ///< a statement's latest run
    std::int64_t aninhados = 0;
    std::string erro;
  } r;
  sqlite3* db = s.NativeHandle();
  sqlite3_trace_v2(
      db, SQLITE_TRACE_STMT | SQLITE_TRACE_ROW | SQLITE_TRACE_PROFILE,
      [](unsigned evento, void* ctx, void* p, void* x) {
        auto& r = *static_cast<Rastro*>(ctx);
        auto* st = static_cast<sqlite3_stmt*>(p);
        if (evento == SQLITE_TRACE_ROW) {
          if (auto it = r.ultimo.find(st); it != r.ultimo.end()) ++r.comandos[it->second].linhas;
          return 0;
        }
        // The run ends: at its end the statement is no longer busy, reset on a row it still is.
        if (evento == SQLITE_TRACE_PROFILE) {
          if (auto it = r.ultimo.find(st); it != r.ultimo.end()) r.comandos[it->second].ate_o_fim = !sqlite3_stmt_busy(st);
          return 0;
        }
        // Inside another statement SQLite writes "-- " before the text (a trigger's "-- TRIGGER name").
        const char* texto = static_cast<const char*>(x);
        if (std::strncmp(texto, "--", 2) == 0) {
          if (std::strncmp(texto, "-- TRIGGER ", 11) != 0) {
            r.ultimo.erase(st);
            ++r.aninhados;
          }
          return 0;
        }
        try {
          r.comandos.push_back(detalhe::comando(st));
          r.ultimo[st] = r.comandos.size() - 1;
        } catch (const std::exception& e) {
          if (r.erro.empty()) r.erro = e.what();
        }
        return 0;
      },
      &r);
  try {
    f();
  } catch (...) {
    sqlite3_trace_v2(db, 0, nullptr, nullptr);
    throw;
  }
  sqlite3_trace_v2(db, 0, nullptr, nullptr);
  if (!r.erro.empty()) throw std::runtime_error(r.erro);
  if (std::getenv("TALVO_BENCH_SQL")) {
    for (const Comando& c : r.comandos)
      std::fprintf(stderr, "%s\n-- %lld rows\n", c.texto.c_str(), (long long)c.linhas);
    std::fprintf(stderr, "-- and %lld runs of statements inside these\n", (long long)r.aninhados);
  }
  auto replay = std::make_unique<Reproducao>(db, std::move(r.comandos));
  replay->aninhados = r.aninhados;
  return replay;
}

template <class F>
std::unique_ptr<Reproducao> Captura(platform::oracle::Session& s, F&& f) {
  return Captura(s, std::forward<F>(f), [] {});
}

/// One run of the replay inside a benchmark's loop; a failure ends the benchmark with its message.
inline bool Executa(benchmark::State& state, Reproducao& r) {
  if (r.Executa()) return true;
  state.SkipWithError(r.erro.c_str());
  return false;
}

/// The replay's figures beside the benchmark's.
inline void Conta(benchmark::State& state, const Reproducao& r) {
  state.counters["comandos"] = double(r.size());
  state.counters["linhas"] = double(r.Linhas());
  state.counters["aninhados"] = double(r.aninhados);
}

}  // namespace bench
