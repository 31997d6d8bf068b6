// Homologacao.h - the boleto homologation check of a receivable's account.
//
// Per account and collection kind, TALVO_FIN.HOMOLOGACAO_BOLETO keeps a
// reference key: 53 configuration values of the boleto joined by "|" and
// scrambled. While the account is in homologation each boleto stores the
// current key (with a history row); once homologated each boleto compares
// its configuration with the reference and records every changed value in
// the session's TALVO_FIN.DIVERGENCIA_HOMOLOGACAO_BOLETO.
#pragma once

#include <string>

namespace platform::db {
class TDataSet;
}

namespace banking {

struct EstadoBoletoTitulo;

/// The datasets and prepared values of the boleto form the key is made of.
struct DadosHomologacao {
  const platform::db::TDataSet* Titulo = nullptr;                ///< Q_Impressao_Boleto_Laser
  const platform::db::TDataSet* Parametros = nullptr;            ///< Q_Parametros
  const platform::db::TDataSet* ParametrosFinanceiro = nullptr;  ///< Q_ParametrosFinanceiro
  const EstadoBoletoTitulo* Estado = nullptr;                    ///< V_ObservacaoBoleto and the agency values
};

/// Number of values of the version 1 key.
inline constexpr int kCamposChaveHomologacao = 53;

/// The label a divergence of the 1-based position records; "" out of range.
const char* RotuloCampoHomologacao(int Posicao);

/// The version 1 key text: the 53 values joined by "|". A missing column
/// raises EDatabaseError.
std::string MontaChaveHomologacao(const DadosHomologacao& Dados);

/// The check for the title's current row (see above); warns with a message box
/// for an account in homologation and for a changed field count.
void ValidaHomologacaoBoleto(const DadosHomologacao& Dados);

/// True when the session's last check recorded a divergence.
bool ExisteDivergenciaHomologacao();

}  // namespace banking
