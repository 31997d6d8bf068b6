// U_IntegracaoMonitoramento.h - trip monitoring of shipping manifests: the
// trip built from a manifest, its send and cancellation at the service, the
// readable XML copies of each exchange and the outcome on the manifest.
//
// Monitoring states of TALVO_VEN.ROMANEIO.STATUS_MONITORAMENTO:
//   "P" (or none)  not registered      -> "A" by an accepted send (protocol, date, user)
//   "P"            refused send        -> "P" (protocol, date and user cleared)
//   "A" / "M"      accepted cancel     -> "C" (cancellation date and user)
// A failed exchange or a refused cancellation changes nothing. The log line
// of the document manager is integrations::ExibirLogIntegracao (SafeTraceEnvio.h).
#pragma once

#include "integrations/trip_monitoring/WSIntegracaoRavex.h"

#include <string>

namespace integrations {

enum class TServico { ImportarViagem, CancelarViagem };

/// Fills Viagem from the manifest; a manifest the trip query does not find leaves it untouched.
/// Returns whether it was found. Database errors reach the caller.
bool CarregarViagemRomaneio(ravex::Viagem& Viagem, double SEQUENCIAL_ROMANEIO);

/// The copy of a request: Login with the user, an empty Senha, then the record.
std::string GerarXMLViagem(TServico Servico, const ravex::Viagem& Viagem, const std::string& Namespace,
                           const std::string& Usuario);
/// The copy of a reply: <operationResponse><operationResponse>fields</...></...>.
std::string GerarXMLViagem(TServico Servico, const ravex::Retorno2& Retorno, const std::string& Namespace);

/// Sends the manifest's trip. Codigo -1 unless a reply came (then its Id); Mensagem empty when
/// monitoring is off, a setting's message, "Id - Mensagem", or "Falha no envio do XML. Erro: ...".
void EnviarViagemMonitoramento(std::string& XMLEnvio, std::string& XMLRetorno, int& Codigo, double CODIGO_EMPRESA,
                               double SEQUENCIAL_ROMANEIO, bool Gravar, std::string& Mensagem);
/// Cancels the trip IdViagem; with Gravar, Identificador (the manifest key as text) names the manifest.
void CancelarViagemMonitoramento(int IdViagem, const std::string& Identificador, const std::string& Cnpj,
                                 double CODIGO_EMPRESA, std::string& XMLRetorno, int& Codigo, bool Gravar,
                                 std::string& Mensagem);

/// Both copies, and "A" with server date, user and protocol when Id > 0, else "P" with those null.
void AtualizarEnvioRomaneio(const std::string& XMLEnvio, const std::string& XMLRetorno, int Id,
                            double SEQUENCIAL_ROMANEIO);
/// "C" with server date and user when Id > 0; otherwise nothing.
void AtualizarCancelamentoRomaneio(int Id, double SEQUENCIAL_ROMANEIO);

}  // namespace integrations
