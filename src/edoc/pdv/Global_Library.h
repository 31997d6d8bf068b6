// Global_Library.h - the calling program's connection for the consumer
// documents (DBXConnection): a second session on the suite database that the
// point-of-sale program hands in once; the NFC-e, CF-e SAT and point-of-sale
// mode operations run their statements on it. Without one they raise.
#pragma once

#include "edoc/U_eDoc.h"

#include <memory>
#include <string>

namespace platform::oracle {
class Session;
}
namespace platform::db {
class TDatabase;
}

namespace edoc::Global_Library {

/// The alias of the connection's datasets.
constexpr const char* kAliasPDV = "DBXConnection";

/// Adopts the program's session (nullptr releases it).
void DefineDBXConnection(platform::oracle::Session* sessao);
/// Releases the session and frees the connection (the library's unload).
void FinalizaDBXConnection();
/// Whether a session was handed in and not released.
bool DBXConnectionInformada();
/// The connection; "A conexão do ponto de venda com o banco de dados não foi informada." without one.
platform::db::TDatabase& DBXConnection();
/// A query on the connection of the kind (tcDBE this one, tcBDE "Data_Base"), with its text.
std::unique_ptr<platform::db::TQuery> NovaQuery(const std::string& sql,
                                                TTipoConexao tipo = TTipoConexao::tcDBE);

}  // namespace edoc::Global_Library
