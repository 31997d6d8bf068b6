// Global_Library.cpp - the consumer documents' connection.
#include "edoc/pdv/Global_Library.h"

#include "platform/Exception.h"
#include "platform/db/Database.h"
#include "platform/db/Query.h"

namespace edoc::Global_Library {

namespace {

// Keeps one database object for the whole process, created on first use and bound to the session
// given to DefineDBXConnection. Queries find it through the alias kAliasPDV, so banco must give
// the object that same name.
std::unique_ptr<platform::db::TDatabase>& instancia() {
  static std::unique_ptr<platform::db::TDatabase> d;
  return d;
}

platform::db::TDatabase& banco() {
  auto& d = instancia();
  if (!d) {
    d = std::make_unique<platform::db::TDatabase>();
    d->Name = "DBXConnection";
    d->DatabaseName = kAliasPDV;
  }
  return *d;
}

}  // namespace

void DefineDBXConnection(platform::oracle::Session* sessao) { banco().SetHandle(sessao); }

void FinalizaDBXConnection() {
  // The session is detached before the object is freed; a later DefineDBXConnection creates a new
  // object.
  if (instancia()) instancia()->SetHandle(nullptr);
  instancia().reset();
}

bool DBXConnectionInformada() { return instancia() && instancia()->Connected(); }

platform::db::TDatabase& DBXConnection() {
  platform::db::TDatabase& b = banco();
  if (!b.Connected())
    throw platform::Exception("A conexão do ponto de venda com o banco de dados não foi informada.");
  return b;
}

std::unique_ptr<platform::db::TQuery> NovaQuery(const std::string& sql, TTipoConexao tipo) {
  auto q = std::make_unique<platform::db::TQuery>();
  if (tipo == TTipoConexao::tcDBE) {
    // Called only for its check, so a missing session raises here and not later at Open.
    DBXConnection();
    q->DatabaseName = kAliasPDV;
  } else {
    q->DatabaseName = "Data_Base";
  }
  q->SQL.SetText(sql);
  return q;
}

}  // namespace edoc::Global_Library
