// Journal.h - an append-only queue of records in a file beside a database.
//
// A record is on the disk when Append returns: it is written by a short
// transaction of its own, synced, on a connection to the journal's file, never
// to the database's. So an append waits on no lock the database's writers
// hold (a save's open transaction included), and no writer of the database
// waits on the journal. After a crash at any instant a record is whole or
// absent. Records are read oldest first and removed by id once their reader
// has stored them elsewhere; a record is removed only after that store has
// committed, so the reader must recognise a record it stored already (one
// read again after a crash between the store and the removal).
//
// A record is a list of byte strings (any bytes, empty ones included).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform::oracle {

class Journal {
 public:
  struct Record {
    std::int64_t id = 0;
    std::vector<std::string> fields;
  };

  /// Opens the file at path, creating it when absent (":memory:": a private
  /// one); throws OracleError naming the file when it cannot.
  explicit Journal(const std::string& path);
  ~Journal();
  Journal(const Journal&) = delete;
  Journal& operator=(const Journal&) = delete;

  /// Writes the record for good; its id, above every id handed out before by this file.
  std::int64_t Append(const std::vector<std::string>& fields);
  /// Every record, oldest first; no lock is held once it returns.
  std::vector<Record> Records();
  /// How many records there are.
  std::size_t Count();
  /// Removes the record of that id; nothing when there is none.
  void Remove(std::int64_t id);

 private:
  struct Impl;
  std::unique_ptr<Impl> d;
};

}  // namespace platform::oracle
