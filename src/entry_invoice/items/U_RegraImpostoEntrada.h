// U_RegraImpostoEntrada.h - the automatic entry-tax rules.
//
// A configuration switch with a start date, and three lookups that choose,
// for one entry-invoice item, the best ICMS, IPI and PIS/COFINS rule of the
// rule tables of TALVO_FIS by level of preference and validity date. The
// lookups only choose: the whole rule row comes back and the caller decides
// what to copy. Each call runs one query on the main connection "Data_Base".
#pragma once

#include "platform/SysUtils.h"
#include "platform/Variant.h"

#include <string>
#include <string_view>
#include <vector>

namespace entry_invoice {

/// The chosen rule row, one value per returned column in the order of the
/// lookup (element 0 the rule id, positive); {0} when no rule applies.
using TRetornaRegra = std::vector<platform::Variant>;

/// Elements of each lookup's result, in order: callers read them by index.
enum IndiceRegraICMS {
  kIcmsId, kIcmsCategoria, kIcmsUFOrigem, kIcmsUFDestino, kIcmsNatureza, kIcmsEnquadramento,
  kIcmsDataInicial, kIcmsDataFinal, kIcmsCFOP, kIcmsCST, kIcmsAliquota, kIcmsReducao,
  kIcmsSTInterno, kIcmsSTMVA, kIcmsSTReducao, kIcmsDiferimento, kIcmsUsuarioCriacao,
  kIcmsDataCriacao, kIcmsUsuarioAlteracao, kIcmsDataAlteracao, kIcmsClassificacao,
  kIcmsDiferencial, kIcmsCreditaICMS, kIcmsCreditaST, kIcmsCreditaDiferencial,
  kIcmsFormatoSTRetido, kIcmsAliquotaOrigem, kIcmsAliquotaInterno, kIcmsElementos
};
enum IndiceRegraIPI {
  kIpiId, kIpiCategoria, kIpiEntidade, kIpiDataInicial, kIpiDataFinal, kIpiCST, kIpiAliquota,
  kIpiUsuarioCriacao, kIpiDataCriacao, kIpiUsuarioAlteracao, kIpiDataAlteracao,
  kIpiClassificacao, kIpiCreditaIPI, kIpiDebitaIPI, kIpiElementos
};
enum IndiceRegraPisCofins {
  kPisId, kPisCategoria, kPisEnquadramento, kPisEntidade, kPisDataInicial, kPisDataFinal,
  kPisBaseCredito, kPisTipoCredito, kPisCST, kPisAliquotaPIS, kPisAliquotaCOFINS,
  kPisCreditoPresumido, kPisUsuarioCriacao, kPisDataCriacao, kPisUsuarioAlteracao,
  kPisDataAlteracao, kPisClassificacao, kPisCreditaPIS, kPisCreditaCOFINS, kPisElementos
};

/// True when the configuration row has a start date; false without a row.
/// Database errors propagate.
bool ImpostoEntradaAutomatico();
/// The start date as a date; Null without a configuration row, the zero date
/// when its start date is null.
platform::Variant InicioImpostoEntradaAutomatico();
/// The rules apply to a document of this date: the switch is on and the
/// date's day is not before the start's day.
bool ModoImpostoEntradaAutomatico(platform::TDateTime DataDocumento);

// Integer arguments take 0 for "not given"; the entry date's time of day
// plays no part. A database error propagates to the caller; no rule is {0}.
TRetornaRegra BuscaRegraImpostoICMS(int Categoria, std::string_view UFOrigem,
                                    std::string_view UFDestino, int Natureza, int Enquadramento,
                                    int IdClassificacaoFiscal, platform::TDateTime DataEntrada);
TRetornaRegra BuscaRegraImpostoIPI(int Categoria, int IdClassificacaoFiscal, int IdEntidade,
                                   platform::TDateTime DataEntrada);
TRetornaRegra BuscaRegraImpostoPisCofins(int Categoria, int IdClassificacaoFiscal,
                                         int Enquadramento, int IdEntidade,
                                         platform::TDateTime DataEntrada);

/// A rule was found (element 0 above 0).
bool RegraEncontrada(const TRetornaRegra& Regra);

enum class TipoRegra { ICMS, IPI, PisCofins };
/// The statement a lookup runs, with its named parameters (benchmarks, diagnostics).
std::string TextoBuscaRegra(TipoRegra Tipo);

}  // namespace entry_invoice
