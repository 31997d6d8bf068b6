// U_NotaEntradaRotinas.h - tax checks and DIFAL routines of an entry item.
//
// Free routines shared by the item editor and the entry-invoice record
// editor (and the supplier XML import): the toggles of a tax edit and its
// liberation box, the checks of an item's ICMS, IPI and PIS/COFINS tax
// situations, CFOP, PIS/COFINS credit base and type and natural-person
// supplier against the fiscal tables, the ICMS relief, and DIFAL (the
// calculation form, the differential rate, base and value).
//
// The checks work on the caller's data-aware controls: besides answering,
// they show their messages, zero fields and lock or open the edits and boxes.
// A box passed as nullptr is absent. Each routine that reads the database
// runs its own query on "Data_Base"; database errors propagate.
//
// Colours of a tax edit:
//   open value edit    kCorLiberado background (255, 255, 174), black text, writable
//   locked value edit  clBtnFace background, kCorTextoBloqueado text (128, 128, 128), read-only
//   locked rate edit   clMenu, disabled (its field and the value's set to 0)
//   open rate edit     clWindow, enabled
#pragma once

#include "platform/SysUtils.h"
#include "platform/vcl/Controls.h"

#include <string>
#include <string_view>

namespace platform::vcl {
class TDBCheckBox;
class TDBEdit;
class TDBText;
}  // namespace platform::vcl

namespace entry_invoice {

using platform::vcl::TDBCheckBox;
using platform::vcl::TDBEdit;
using platform::vcl::TDBText;

/// Background of a value edit the user may overwrite.
constexpr platform::vcl::TColor kCorLiberado = platform::vcl::RGB(255, 255, 174);
/// Text of a locked value edit.
constexpr platform::vcl::TColor kCorTextoBloqueado = platform::vcl::RGB(128, 128, 128);

// ---- field toggles -------------------------------------------------------------

/// Always true; nothing without a box. Else Edit is writable exactly while the box is ticked.
bool LiberaCampoImposto(TDBEdit& Edit, TDBCheckBox* Liberado);
/// Always true; nothing without a box. The box is enabled only while the fields behind
/// Base and Aliquota are both above 0 (else disabled and cleared); Valor is writable
/// only while the box is ticked and both are above 0.
bool LiberaCampoValorImposto(TDBEdit& Base, TDBEdit& Aliquota, TDBEdit& Valor, TDBCheckBox* Liberado);

// ---- validations -----------------------------------------------------------------

/// False only for an unknown situation, whose message shows even with Mensagens off;
/// a taxed situation with no rate or value only warns (with Mensagens). Categoria is
/// the entry category's key as text (0 when not a number); TransferenciaICMS and
/// RegimeEspecial are the category's flags (1 set, 0 when unknown): under either,
/// "090" keeps the rate open and the box available.
bool ValidaSituacaoTributariaICMS(std::string_view CST, bool Mensagens, TDBEdit& EditAliquota,
                                  double TransferenciaICMS, TDBEdit& EditValor, TDBCheckBox* Liberado,
                                  std::string_view Categoria, double RegimeEspecial);
/// False for an unknown situation, one not of entry operations, or (with Mensagens) a
/// taxed one without rate or value; each with its message.
bool ValidaSituacaoTributariaIPI(std::string_view CST, bool Mensagens, TDBEdit& EditAliquota,
                                 TDBEdit& EditValor, TDBCheckBox* Liberado);
/// False for an unknown situation, one not of entry operations, (with Mensagens) a taxed
/// one without rates or values, and one of a tax type other than 1, 2 or 3; each with its
/// message. Type 2 or taxed at rate zero zeroes and locks all four edits, messages or not.
bool ValidaSituacaoTributariaPisCofins(std::string_view CST, bool Mensagens, TDBEdit& EditAliquotaPIS,
                                       TDBEdit& EditValorPIS, TDBEdit& EditAliquotaCOFINS,
                                       TDBEdit& EditValorCOFINS, TDBCheckBox* LiberadoPIS,
                                       TDBCheckBox* LiberadoCOFINS);
/// False, with its message, for an unknown CFOP or one not of entry operations.
bool ValidaCFOPEntrada(double CFOP);
/// The credit's description into Descricao's field when the CFOP allows the credit; else
/// the field is set to "" and the answer is false after the message (also for code 0).
bool ValidaTipoCreditoPisCofins(TDBText& Descricao, double CFOP, double CodigoCredito);
/// As ValidaTipoCreditoPisCofins, for the base of credit.
bool ValidaBaseCreditoPisCofins(TDBText& Descricao, double CFOP, double CodigoCredito);
/// False after a warning when the supplier is a natural person and the situation does not
/// allow one; true when the supplier or the situation does not exist.
bool ValidaPessoaFisicaPisCofins(std::string_view CST, double Fornecedor);

// ---- computations ------------------------------------------------------------------

/// E = (Base - Base * AliquotaDesoneracao / 100) * AliquotaICMS / 100; ValorICMS = E and
/// ValorDesonerado = Base * AliquotaICMS / 100 - E, each rounded to 2 places (halves to
/// even), E taken unrounded.
void CalculaICMSDesonerado(double& ValorICMS, double& ValorDesonerado, double Base,
                           double AliquotaICMS, double AliquotaDesoneracao);
/// "U" when nothing decides; the first of the ICMS rules (automatic mode only), the
/// material's classification exception and the supplier, "" when that row's form is null.
/// A caller's 0 (CST "0") matches any rule.
std::string BuscaFormaCalculoDifal(std::string_view CST, std::string_view UFOrigem,
                                   std::string_view UFDestino, double Fornecedor, double Material,
                                   double Categoria, double Natureza, double Enquadramento,
                                   double IdClassificacaoFiscal, double CFOP,
                                   platform::TDateTime DataEntrada);
/// |AliquotaICMS - AliquotaOrigem|, through the database.
double CalculaDiferencialAliquota(double AliquotaICMS, double AliquotaOrigem);
/// The package's DIFAL base; LiberaBase 1 when the user fixed BaseInformada. 0 without a row.
double CalculaBaseDifal(std::string_view Forma, double ValorMercadoria, double Diferencial,
                        double AliquotaOrigem, double AliquotaInterna, double LiberaBase,
                        double BaseInformada);
/// The package's DIFAL value on Base. 0 without a row.
double CalculaValorDifal(std::string_view Forma, double ValorMercadoria, double Diferencial,
                         double AliquotaOrigem, double AliquotaInterna, double Base);
/// Base through CalculaBaseDifal, then Valor through CalculaValorDifal on that base.
void CalculaDifal(std::string_view Forma, double& Valor, double& Base, double ValorMercadoria,
                  double Diferencial, double AliquotaOrigem, double AliquotaInterna,
                  double LiberaBase, double BaseInformada);

}  // namespace entry_invoice
