// BancoBench.h - a benchmark's own suite database: a file in /tmp named after
// the bench and the process, made with the suite's DDL (and the demo data
// when asked), handed to the dataset layer as "Data_Base" once filled, and
// removed with its companion files at the end.
#pragma once

#include "platform/db/Database.h"
#include "platform/oracle/Session.h"
#include "suite/Suite.h"

#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>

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

}  // namespace bench
