// ForeignKeys.h - declared foreign keys of the suite database.
//
// The engine enforces the FOREIGN KEY clauses of a table's CREATE as the
// server does, each statement checked when it ends: an insert or update of a
// row whose parent is missing fails with ORA-02291, a delete (or key update)
// of a parent that rows still point at, with ORA-02292; both name the key
// ("integrity constraint (TALVO_MAT.FK_ITEM_ENTRADA_NOTA) violated - child
// record found"). ON DELETE CASCADE and ON DELETE SET NULL act as declared;
// a key DEFERRABLE INITIALLY DEFERRED is checked at the commit instead,
// which then rolls the transaction back (ORA-02091, then the ORA-02291).
//
// A file made before a table declared its keys gets them with AddForeignKeys:
// the clauses are added to the table's stored definition, which changes no
// row (rows that already break a key stay, and PRAGMA foreign_key_check
// lists them).
#pragma once

#include <string>
#include <string_view>

namespace platform::oracle {

class Session;

/// Adds to the existing table of an Oracle CREATE TABLE text the foreign keys of that text it lacks (a
/// key is known by its columns and its parent table); false when it lacks none or does not exist.
bool AddForeignKeys(Session& s, std::string_view createTable);
/// The CREATE TABLE text without its FOREIGN KEY clauses (for a table made in an earlier file, whose
/// parents may lack the keys: AddForeignKeys then adds those that can hold).
std::string WithoutForeignKeys(std::string_view createTable);

}  // namespace platform::oracle
