// DadosBoleto.h - the boleto of one receivable: the fill of TblTitulo from
// the current row of the receivables' selection and the data read beside it,
// the guarantor's document and the placeholders of the bank's observation.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "banking/blCobranca.h"

namespace platform::db {
class TDataSet;
}

namespace banking {

/// The form's state the fill sets beside the boleto.
struct EstadoBoletoTitulo {
  std::string V_PostoAgencia;
  std::string V_DadosAgenciaBoleto;  ///< six values joined by "|"
  std::string V_ObservacaoBoleto;
  int FlagAbatimento = 0;  ///< "<valor abatimento>" was in the observation
  int FlagProtesto = 0;    ///< "<dias protesto>" was in the observation
};

/// Database lookups of the observation's first placeholders; nullopt when
/// the lookup failed (the placeholder then stays in the text).
struct ConsultasObservacao {
  /// NOTA_SAIDA of the receivable's invoice; "" when none.
  std::function<std::optional<std::string>(double seqTitulo)> NumeroNota;
  /// NUMERO_PEDIDO of the receivable's sales order; "" when none.
  std::function<std::optional<std::string>(double seqTitulo)> NumeroPedido;
  /// The receivable's CODIGO_CLIENTE and CODIGO_REPRESENTANTE; ("", "") when not found.
  std::function<std::optional<std::pair<std::string, std::string>>(double seqTitulo)> ClienteAgente;
};

/// The datasets and settings the generation run hands to the fill.
struct ContextoBoletoTitulo {
  const platform::db::TDataSet* Parametros = nullptr;            ///< Q_Parametros
  const platform::db::TDataSet* ParametrosFinanceiro = nullptr;  ///< Q_ParametrosFinanceiro
  const platform::db::TDataSet* DadosCedente = nullptr;          ///< Q_DadosCedente
  const platform::db::TDataSet* AgenciaBoleto = nullptr;         ///< Q_AgenciaBoleto, open for the row
  const platform::db::TDataSet* ObservacaoBanco = nullptr;       ///< Q_Observacao_Banco, open for the row
  std::string MetodoFaturamento;  ///< CALCULO_FATURAMENTO of the configuration
  std::string CalculoMora;
  int OpcaoValor = 0;
  std::string NumeroBoletoTitulo;  ///< the receivable's nosso número
  /// The direct print's fill: the account's payee code for every bank (no 604, 707, 224 or 33 rule), no
  /// form state set, METODO_B without its protest line, METODO_E's lines for every bank (fine, protest,
  /// the payment-order line).
  bool ImpressaoDireta = false;
  ConsultasObservacao Consultas;
};

/// Fills the boleto from the current row of sql_boleto_laser / sql_boleto_avulso.
/// A non-numeric payee code raises EConvertError.
void PreencheBoletoTitulo(TblTitulo& Titulo, const platform::db::TDataSet& Linha,
                          const ContextoBoletoTitulo& Contexto, EstadoBoletoTitulo& Estado);

/// The placeholders of the observation text replaced for the current row.
/// Modo is GERAR_OBS_PADRAO_VARIAVEIS; sets the two flags of Estado.
std::string SubstituiVariaveisObservacao(std::string Texto, int Modo, int OpcaoValor,
                                         const platform::db::TDataSet& Linha,
                                         const ConsultasObservacao& Consultas,
                                         EstadoBoletoTitulo& Estado);

/// The digits as a number of at least 14 digits; "000000000000000" without digits.
std::string FormataDocumentoAvalista(std::string_view Texto);

/// The text's first `Quantidade` characters (not bytes).
std::string PrimeirosCaracteres(std::string_view Texto, int Quantidade);

/// Pessoa física for a document of 11 digits, else pessoa jurídica.
TTipoInscricao TipoInscricaoDocumento(std::string_view Documento);

}  // namespace banking
