// SafeTraceEnvio.h - the SafeTrace export of one shipping manifest: each
// participating order's message stored in TALVO_VEN.SAFETRACE and
// SAFETRACE_PEDIDO, handed to the client library DLLSafeTrace (export
// envioXML, dllsafetrace/), the manifest's status and the failure notice.
#pragma once

#include "platform/Exception.h"

#include <string>

namespace platform::vcl {
class TCustomRichEdit;
}

namespace integrations {

struct romaneio;

/// For the company whose INTEGRA_SAFE_TRACE is 1 (else nothing): checks the
/// settings, then per order builds the message, stores it (Regerar) and
/// sends the stored text; "E" after each order. Any failure from the
/// building on marks the manifest "P", queues the notice and raises
/// "Falha no envio do XML. Erro: " and the reason. An order whose own
/// customer does not take part, so that nothing is sent for it, fails.
void EnviarRomaneioSafeTrace(bool Regerar, double CODIGO_EMPRESA, double SEQUENCIAL_ROMANEIO);
/// Writes the manifest's text and each order's in one transaction and commits.
void GravarXMLSafeTrace(const romaneio& Romaneio, double SEQUENCIAL_ROMANEIO);
/// The replies for the order's stored texts, read on the connection "SafeTrace", joined by ", "; "" when none.
std::string EnviarXMLSafeTrace(const std::string& URL, const std::string& Usuario, const std::string& Senha,
                               double SEQUENCIAL_PEDIDO, double SEQUENCIAL_ROMANEIO);
/// Loads the client library from the host's folder, calls envioXML, copies the reply, unloads it.
std::string ChamarEnvioXML(const std::string& URL, const std::string& XML, const std::string& Usuario,
                           const std::string& Senha);
/// DATA_ENVIO, USUARIO_ENVIO and SITUACAO of the manifest; committed.
void AtualizarEnvioSafeTrace(const std::string& Situacao, double SEQUENCIAL_ROMANEIO);
/// SITUACAO of the manifest, with the send's date and user when "E"; committed.
void AtualizarSituacaoSafeTrace(const std::string& Situacao, double SEQUENCIAL_ROMANEIO);
/// Queues the failure e-mail; a failure shows "Erro ao gerar Notificação. Erro: " and returns.
void NotificarFalhaSafeTrace(const std::string& Destinatario, const std::string& Resposta, double CODIGO_EMPRESA,
                             double ID_AUTO_TEXTO, double SEQUENCIAL_ROMANEIO);
/// Appends a line in the colour, bold unless black; focuses, repaints, processes messages.
void ExibirLogIntegracao(platform::vcl::TCustomRichEdit& Log, const std::string& Linha, int Cor);

/// The file name of the client library in the host's folder.
constexpr const char* kBibliotecaSafeTrace = "DLLSafeTrace.dll";
/// Test seam: the folder the client library is loaded from; "" restores the host's.
void DefinePastaBibliotecaParaTeste(const std::string& Pasta);

}  // namespace integrations
