// U_NotaEntradaRotinas.cpp - tax checks and DIFAL routines of an entry item.
//
// Each check reads its rows with its own query on "Data_Base", then sets the
// caller's edits and boxes; a null rate or value counts as not above zero.
// The tax-situation checks decide the state of two edits and a box:
//
//   rate edit   open (clWindow, enabled) or locked (clMenu, disabled, rate and value 0)
//   box         enabled, or disabled and cleared
//   value edit  writable with kCorLiberado and black text while the box is ticked
//               and the situation allows it; read-only, clBtnFace, grey text otherwise
//
// The arithmetic of the DIFAL base and value is the database package's.
#include "entry_invoice/items/U_NotaEntradaRotinas.h"

#include "core/RotinasBanco.h"
#include "core/utils/ImpostoItem.h"
#include "platform/Variant.h"
#include "platform/db/DataSet.h"
#include "platform/db/Query.h"
#include "platform/vcl/DBCtrls.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/Forms.h"

#include <memory>

namespace entry_invoice {

using platform::Variant;
using platform::db::TField;
using platform::db::TQuery;
using platform::vcl::TMsgDlgType;

namespace {

// Checks the tax codes of an entry item against the fiscal tables, opens or locks the matching
// edits, and works out the exempted ICMS and the DIFAL. A check looks its code up first, reports a
// problem in a message box and, where the problem is a refusal, returns false. The small helpers
// set the controls, so the checks share one notion of open and locked. Nothing is kept between
// calls: results go into the caller's controls, the fields bound to them, output parameters or
// return values. CalculaDifal chains two database calls, the base first and then the value that
// depends on it.
constexpr const char* kTagTela = "/*PRG #1757*/";

void erro(const std::string& mensagem) {
  platform::vcl::MessageDlg(mensagem, TMsgDlgType::mtError, platform::vcl::mbOK);
}
void aviso(const std::string& mensagem) {
  platform::vcl::MessageDlg(mensagem, TMsgDlgType::mtWarning, platform::vcl::mbOK);
}

// The value behind an edit is above zero (an unbound edit or a null is not).
bool maiorQueZero(const TDBEdit& edit) {
  const TField* f = edit.Field();
  return f && !f->IsNull() && f->AsFloat() > 0;
}

// Writes to the bound field, not to the edit's text, so the zero lands in the row; an unbound edit
// is left alone. The row must be in edit or insert state to take the value.
void zera(TDBEdit& edit) {
  if (TField* f = edit.Field()) f->SetAsFloat(0);
}

// A null flag or type reads as 0.
int inteiro(const TField& f) { return f.IsNull() ? 0 : f.AsInteger(); }

// Touches read-only state and colours but not Enabled, so a value edit that was disabled stays
// disabled until abreAliquota is called on it.
void abreValor(TDBEdit& valor, bool aberto) {
  valor.SetReadOnly(!aberto);
  valor.SetColor(aberto ? kCorLiberado : platform::vcl::clBtnFace);
  valor.Font().Color = aberto ? platform::vcl::clBlack : kCorTextoBloqueado;
}

void abreAliquota(TDBEdit& aliquota) {
  aliquota.SetColor(platform::vcl::clWindow);
  aliquota.SetEnabled(true);
}

// Locking writes 0 into the rate and into the value.
void bloqueiaAliquota(TDBEdit& aliquota, TDBEdit& valor) {
  // Only the rate edit is disabled here. The value edit gets its zero, while its look and
  // read-only state are left to ajustaLiberado, which the checks call afterwards.
  aliquota.SetColor(platform::vcl::clMenu);
  aliquota.SetEnabled(false);
  zera(aliquota);
  zera(valor);
}

// The box offered when `permitido`, else disabled and cleared; the value edit
// then open exactly while the box is ticked and `permitido`.
void ajustaLiberado(TDBCheckBox* liberado, TDBEdit& valor, bool permitido) {
  // Without a box there is nothing to release the value, so the value edit also keeps its present
  // state.
  if (!liberado) return;
  liberado->SetEnabled(permitido);
  // Must come before the Checked test below, which decides the state of the value edit. The extra
  // test avoids writing to a box that is already clear.
  if (!permitido && liberado->Checked()) liberado->SetChecked(false);
  abreValor(valor, liberado->Checked() && permitido);
}

// The SQL must contain the parameter :CST. The query comes back open and belongs to the caller;
// references to its fields are valid only while the caller keeps it.
std::unique_ptr<TQuery> situacao(const char* sql, std::string_view cst) {
  auto q = core::NovaQuery();
  q->SQL.Add(sql);
  q->ParamByName("CST").SetAsString(cst);
  q->Open();
  return q;
}

// The credit's description when the CFOP allows it, through its CFOP table.
bool validaCredito(TDBText& descricao, double cfop, double codigoCredito, const char* tabela,
                   const char* tabelaCfop, const char* colunaCfop, const char* nome) {
  auto q = core::NovaQuery();
  // Table and column names cannot be bind parameters, so they are joined into the text; both
  // callers pass literals. The CFOP and the credit code go in as parameters.
  q->SQL.Add(std::string("SELECT C.CODIGO_CREDITO \"Código\", C.DESCRICAO \"Descrição\" ") + kTagTela);
  q->SQL.Add(std::string("  FROM ") + tabela + " C, " + tabelaCfop + " F");
  // The credit must exist in its own table and also be paired with the CFOP. An unknown code and a
  // known but unpaired one therefore give the same refusal.
  q->SQL.Add(std::string(" WHERE F.") + colunaCfop + " = C.CODIGO_CREDITO");
  q->SQL.Add("   AND F.CODIGO_NATUREZA_OPERACAO = :CFOP");
  q->SQL.Add("   AND C.CODIGO_CREDITO = :CODIGO_CREDITO");
  q->SQL.Add(" ORDER BY C.CODIGO_CREDITO");
  q->ParamByName("CFOP").SetAsFloat(cfop);
  q->ParamByName("CODIGO_CREDITO").SetAsFloat(codigoCredito);
  q->Open();
  // An unbound description changes only what is displayed; the answer does not depend on it.
  TField* campo = descricao.Field();
  if (!q->IsEmpty()) {
    if (campo) campo->SetAsString(q->Fields(1).AsString());
    return true;
  }
  // Emptied before the message, so the description of an earlier code does not stay beside a
  // refused one.
  if (campo) campo->SetAsString("");
  erro(std::string(nome) + " não permitido para o CFOP " + platform::FloatToStr(cfop) + "! ");
  return false;
}

}  // namespace

// ---- field toggles -------------------------------------------------------------

bool LiberaCampoImposto(TDBEdit& Edit, TDBCheckBox* Liberado) {
  // The tick alone decides here, with no look at base or rate. Without a box the edit is
  // untouched, and the answer is true in either case.
  if (Liberado) abreValor(Edit, Liberado->Checked());
  return true;
}

bool LiberaCampoValorImposto(TDBEdit& Base, TDBEdit& Aliquota, TDBEdit& Valor, TDBCheckBox* Liberado) {
  // With a base of 100 and a rate of 0 the box is disabled and cleared and the value locked; once
  // both are above zero the box is offered, but the value opens only when it is ticked.
  ajustaLiberado(Liberado, Valor, maiorQueZero(Base) && maiorQueZero(Aliquota));
  return true;
}

// ---- validations -----------------------------------------------------------------

bool ValidaSituacaoTributariaICMS(std::string_view CST, bool Mensagens, TDBEdit& EditAliquota,
                                  double TransferenciaICMS, TDBEdit& EditValor, TDBCheckBox* Liberado,
                                  std::string_view Categoria, double RegimeEspecial) {
  // The category arrives as text; blank or non-numeric text counts as category 0 instead of
  // stopping the check.
  double categoria = 0;
  if (!platform::TryStrToFloat(platform::Trim(std::string(Categoria)), categoria)) categoria = 0;
  auto cat = core::NovaQuery();
  cat->SQL.Add("SELECT RESSARCIMENTO_ST FROM TALVO_MAT.CATEGORIA_NOTA_ENTRADA");
  cat->SQL.Add(" WHERE SEQUENCIAL_CATEGORIA_ENTRADA = :CATEGORIA");
  cat->ParamByName("CATEGORIA").SetAsFloat(categoria);
  cat->Open();
  // An unknown category counts as one without the flag, so the warnings below stay active.
  const int ressarcimentoST = cat->IsEmpty() ? 0 : inteiro(cat->Fields(0));

  auto q = situacao("SELECT CODIGO_TIPO_TRIBUTACAO, DIFERIMENTO FROM TALVO_FIS.SITUACAO_TRIBUTARIA "
                    "WHERE CODIGO_SITUACAO_TRIBUTARIA = :CST",
                    CST);
  // Returns before any control is touched, so an unknown code leaves the edits as they were.
  if (q->IsEmpty()) {
    erro("Código Situação Tributária de ICMS não cadastrado. Por Favor verifique!");
    return false;
  }
  const bool tributado = inteiro(q->Fields(0)) == 1;
  const int diferimento = inteiro(q->Fields(1));
  // These are warnings only: the function still returns true. At most one appears, since the value
  // is looked at only when the rate is above zero. A nonzero deferral flag silences the value
  // warning, and a nonzero RESSARCIMENTO_ST silences both.
  if (ressarcimentoST == 0 && tributado && Mensagens) {
    if (!maiorQueZero(EditAliquota))
      aviso("A alíquota de ICMS deve ser maior que zero. Por favor verifique!");
    else if (!maiorQueZero(EditValor) && diferimento == 0)
      aviso("O valor de ICMS deve ser maior que zero. Por favor verifique!");
  }
  const bool especial = TransferenciaICMS == 1 || RegimeEspecial == 1;
  // The comparison is on the exact text, leading zero included: "90" would not match.
  const bool mantemAliquota = especial && CST == "090";
  // A taxed code never locks. For an untaxed one with both flags 0, the rate locks when Mensagens
  // is false and stays open when it is true. With either flag at 1, Mensagens no longer matters:
  // "041" locks and "090" stays open.
  const bool bloqueia = !tributado && ((!Mensagens && TransferenciaICMS == 0 && RegimeEspecial == 0) ||
                                       (especial && CST != "090"));
  if (bloqueia) bloqueiaAliquota(EditAliquota, EditValor);
  else abreAliquota(EditAliquota);
  // The box follows a narrower rule than the rate. An untaxed code with Mensagens true and both
  // flags 0 has an open rate, yet its box is disabled and its value read-only. This runs after the
  // locking, so the value edit's final look is set here.
  ajustaLiberado(Liberado, EditValor, tributado || mantemAliquota);
  return true;
}

// Unlike the ICMS check, a missing rate or value refuses the item here. All refusals come before
// the controls are adjusted, so after a false answer the edits and the box keep their earlier
// state.
bool ValidaSituacaoTributariaIPI(std::string_view CST, bool Mensagens, TDBEdit& EditAliquota,
                                 TDBEdit& EditValor, TDBCheckBox* Liberado) {
  auto q = situacao("SELECT OPERACAO, CODIGO_TIPO_TRIBUTACAO, TRIBUTADO_ALIQUOTA_ZERO "
                    "FROM TALVO_FIS.SITUACAO_TRIBUTARIA_IPI WHERE CODIGO_SITUACAO_IPI = :CST",
                    CST);
  if (q->IsEmpty()) {
    erro("Código Situação Tributária de IPI não cadastrado. Por Favor verifique!");
    return false;
  }
  if (q->Fields(0).AsString() != "E") {
    erro("Código Situação Tributária de IPI informado não é de operações de entrada. Por Favor verifique!");
    return false;
  }
  const bool tributado = inteiro(q->Fields(1)) == 1;
  const int aliquotaZero = inteiro(q->Fields(2));
  // Zero is accepted when the code is untaxed or flagged as taxed at rate zero; otherwise the rate
  // is tested before the value, and only the first problem is reported.
  if (tributado && aliquotaZero == 0 && Mensagens) {
    if (!maiorQueZero(EditAliquota)) {
      erro("A alíquota de IPI deve ser maior que zero. Por favor verifique!");
      return false;
    }
    if (!maiorQueZero(EditValor)) {
      erro("O valor de IPI deve ser maior que zero. Por favor verifique!");
      return false;
    }
  }
  // Mensagens does more than allow messages: it also keeps the rate open. A taxed code with the
  // zero-rate flag at 1 is locked and zeroed when Mensagens is false, but left open when it is
  // true.
  if ((tributado && aliquotaZero != 1) || Mensagens) abreAliquota(EditAliquota);
  else bloqueiaAliquota(EditAliquota, EditValor);
  // The box depends on the tax type alone, not on the zero-rate flag that may have locked the rate
  // above.
  ajustaLiberado(Liberado, EditValor, tributado);
  return true;
}

// Checks PIS and COFINS together, since one code governs both. Once the code is found, every exit
// passes through ajustaCaixas, so a refusal also updates the boxes and value edits; only an
// unknown code leaves them untouched.
bool ValidaSituacaoTributariaPisCofins(std::string_view CST, bool Mensagens, TDBEdit& EditAliquotaPIS,
                                       TDBEdit& EditValorPIS, TDBEdit& EditAliquotaCOFINS,
                                       TDBEdit& EditValorCOFINS, TDBCheckBox* LiberadoPIS,
                                       TDBCheckBox* LiberadoCOFINS) {
  auto q = situacao("SELECT OPERACAO, CODIGO_TIPO_TRIBUTACAO, TRIBUTADO_ALIQUOTA_ZERO "
                    "FROM TALVO_FIS.SITUACAO_TRIBUTARIA_PIS_COFINS WHERE CODIGO_SITUACAO_PIS_COFINS = :CST",
                    CST);
  if (q->IsEmpty()) {
    erro("Código Situação Tributária de PIS/Cofins não cadastrado. Por Favor verifique!");
    return false;
  }
  // Kept as a field beside its number, because the last message must tell a null type from a
  // stored 0, which inteiro makes equal. The reference relies on q staying alive.
  const TField& campoTipo = q->Fields(1);
  const int tipo = inteiro(campoTipo);
  const int aliquotaZero = inteiro(q->Fields(2));
  // Types 1 and 3 offer the boxes; type 2 and unknown types disable and clear them.
  const bool permitido = tipo == 1 || tipo == 3;
  // Step last: the boxes follow the type whatever was answered.
  auto ajustaCaixas = [&](bool resposta) {
    ajustaLiberado(LiberadoPIS, EditValorPIS, permitido);
    ajustaLiberado(LiberadoCOFINS, EditValorCOFINS, permitido);
    return resposta;
  };
  if (q->Fields(0).AsString() != "E") {
    erro("Código Situação Tributária de PIS/Cofins informado não é de operações de entrada. Por Favor verifique!");
    return ajustaCaixas(false);
  }
  // Only type 1 demands amounts; type 3 passes with zeros.
  if (tipo == 1 && aliquotaZero == 0 && Mensagens) {
    // One zero is enough to refuse: a PIS rate of 1.65 with a COFINS rate of 0 stops here. The
    // values are tested only when both rates are above zero.
    if (!maiorQueZero(EditAliquotaPIS) || !maiorQueZero(EditAliquotaCOFINS)) {
      erro("A alíquota de PIS/Cofins deve ser maior que zero. Por favor verifique!");
      return ajustaCaixas(false);
    }
    if (!maiorQueZero(EditValorPIS) || !maiorQueZero(EditValorCOFINS)) {
      erro("O valor de PIS/Cofins deve ser maior que zero. Por favor verifique!");
      return ajustaCaixas(false);
    }
  }
  // The zero-rate flag locks types 1 and 3 as well. This must stand before the permitido branch,
  // which would otherwise open the edits for them.
  if (tipo == 2 || aliquotaZero == 1) {
    for (TDBEdit* e : {&EditAliquotaPIS, &EditValorPIS, &EditAliquotaCOFINS, &EditValorCOFINS}) {
      // Unlike bloqueiaAliquota, this disables the value edits too. For a value edit that has a
      // box, ajustaCaixas then replaces this colour, while the disabled state remains.
      e->SetColor(platform::vcl::clMenu);
      e->SetEnabled(false);
      zera(*e);
    }
    return ajustaCaixas(true);
  }
  // The value edits are included to enable them again after an earlier code locked them. Whether
  // they can be typed in is then settled by the boxes in ajustaCaixas, so that call has to come
  // last.
  if (permitido) {
    for (TDBEdit* e : {&EditAliquotaPIS, &EditValorPIS, &EditAliquotaCOFINS, &EditValorCOFINS})
      abreAliquota(*e);
    return ajustaCaixas(true);
  }
  // A type this check does not know would refuse the item without a word.
  erro("Código Situação Tributária de PIS/Cofins " + std::string(CST) + " tem o tipo de tributação " +
       (campoTipo.IsNull() ? std::string("nulo") : campoTipo.AsString()) +
       ", que não é 1, 2 nem 3. Por Favor verifique o cadastro de Situação Tributária de Pis/Cofins!");
  // Reached with a null type, 0 or 4, for example. permitido is false then, so the boxes are
  // cleared, while the rate edits keep their earlier state.
  return ajustaCaixas(false);
}

// Tells an unknown CFOP apart from one that exists but whose operation is not "E"; both are
// refused, each with its own message.
bool ValidaCFOPEntrada(double CFOP) {
  auto q = core::NovaQuery();
  q->SQL.Add("SELECT OPERACAO FROM TALVO_MAT.NATUREZA_OPERACAO WHERE CODIGO_NATUREZA_OPERACAO = :CFOP");
  q->ParamByName("CFOP").SetAsFloat(CFOP);
  q->Open();
  if (q->IsEmpty()) {
    erro("É necessário informar um CFOP válido! Por favor verifique!");
    return false;
  }
  if (q->Fields(0).AsString() != "E") {
    erro("O CFOP informado não é de Entrada! Por favor, verifique! ");
    return false;
  }
  return true;
}

// Shares validaCredito with the credit base check below; only the tables, the linking column and
// the name shown in the message differ.
bool ValidaTipoCreditoPisCofins(TDBText& Descricao, double CFOP, double CodigoCredito) {
  return validaCredito(Descricao, CFOP, CodigoCredito, "TALVO_FIS.TIPO_CREDITO_PIS_COFINS",
                       "TALVO_FIS.TIPO_CREDITO_CFOP", "CODIGO_TIPO_CREDITO", "Tipo de Crédito");
}

bool ValidaBaseCreditoPisCofins(TDBText& Descricao, double CFOP, double CodigoCredito) {
  return validaCredito(Descricao, CFOP, CodigoCredito, "TALVO_FIS.BASE_CREDITO_PIS_COFINS",
                       "TALVO_FIS.BASE_CREDITO_CFOP", "CODIGO_BASE_CREDITO", "Base de Crédito");
}

// Refuses only when the supplier's entity type is "F" and the situation's permission flag is 0 or
// null. Any other entity type passes whatever the flag says.
bool ValidaPessoaFisicaPisCofins(std::string_view CST, double Fornecedor) {
  auto q = core::NovaQuery();
  q->SQL.Add("SELECT E.TIPO_ENTIDADE, S.PERMITE_PESSOA_FISICA");
  // The situation table is not joined to the other two; it is pinned by its own code, so the row
  // simply puts the supplier's type beside the code's flag.
  q->SQL.Add("  FROM TALVO_MAT.FORNECEDOR F, TALVO_VEN.ENTIDADE E, TALVO_FIS.SITUACAO_TRIBUTARIA_PIS_COFINS S");
  q->SQL.Add(" WHERE F.CODIGO_FORNECEDOR = :FORNECEDOR");
  q->SQL.Add("   AND E.ID_ENTIDADE = F.ID_ENTIDADE");
  q->SQL.Add("   AND S.CODIGO_SITUACAO_PIS_COFINS = :CST");
  q->ParamByName("FORNECEDOR").SetAsFloat(Fornecedor);
  q->ParamByName("CST").SetAsString(CST);
  q->Open();
  // An unknown supplier or situation code gives no row and passes; this check does not report
  // missing records.
  if (q->IsEmpty()) return true;
  if (q->Fields(0).AsString() != "F" || inteiro(q->Fields(1)) != 0) return true;
  platform::vcl::Application->MessageBox(
      "Situação Tributária " + std::string(CST) + " de Pis/Cofins não permitida para pessoa física!\r\n" +
          "Verifique o parâmetro \"Permite Lançamento para Pessoa Fisica\" no cadastro de Situação "
          "Tributária de Pis/Cofins.",
      "..:: Atenção ::..", platform::vcl::MB_ICONWARNING | platform::vcl::MB_OK);
  return false;
}

// ---- computations ------------------------------------------------------------------

void CalculaICMSDesonerado(double& ValorICMS, double& ValorDesonerado, double Base,
                           double AliquotaICMS, double AliquotaDesoneracao) {
  using ld = long double;
  // The tax on the reduced base. With a base of 1000, a rate of 18 and an exemption of 10, the
  // base drops to 900 and e is 162; the full tax is 180, so the exempted part is 18.
  const ld e = (ld(Base) - ld(Base) * AliquotaDesoneracao / 100) * AliquotaICMS / 100;
  ValorICMS = static_cast<double>(core::Arredonda2(e));
  // Subtracts the unrounded e and rounds only at the end. The two results are rounded separately,
  // so their sum can differ by a cent from the rounded full tax: 0.006 and 0.006 become 0.01 each,
  // while 0.012 alone becomes 0.01.
  ValorDesonerado = static_cast<double>(core::Arredonda2(ld(Base) * AliquotaICMS / 100 - e));
}

// Collects candidates from three sources in one query, ranks them with a number and reads only the
// first row. Tax rules rank 0 to 7, the exception of the material's fiscal classification 9 and
// the supplier's own setting 10, so a source counts only when the ones before it gave no row.
std::string BuscaFormaCalculoDifal(std::string_view CST, std::string_view UFOrigem,
                                   std::string_view UFDestino, double Fornecedor, double Material,
                                   double Categoria, double Natureza, double Enquadramento,
                                   double IdClassificacaoFiscal, double CFOP,
                                   platform::TDateTime DataEntrada) {
  // Stricter than the rule lookups' own switch: no date is compared here.
  const Variant inicio = core::BuscaConfiguracao("INICIO_IMPOSTO_ENTRADA_AUTO");
  const Variant unificada = core::BuscaConfiguracao("ATIVA_NOTA_ENTRADA_UNIFICADA");
  // Both settings are needed: a start value that is not blank and a unified-entry switch above
  // zero. Otherwise MODO is 'N', the rule branch yields no rows, and the material and then the
  // supplier decide.
  const bool automatico = !inicio.IsNull() && !platform::Trim(inicio.AsString()).empty() &&
                          !unificada.IsNull() && unificada.AsFloat() > 0;

  // A rule's column fills a key when it is neither null nor 0.
  auto q = core::NovaQuery();
  q->SQL.Add("SELECT P.DIFAL_FORMA_CALCULO,");
  // The more specific rule gets the lower number. A rule with all three keys ranks 0, one with
  // nature and classification 2, one with nature alone 4, and one with none of them 7. The cases
  // are tested from top to bottom, so the combinations must stay above the single keys.
  q->SQL.Add("       CASE WHEN NVL(P.NATUREZA_ESTABELECIMENTO, 0) <> 0 AND NVL(P.ENQUADRAMENTO_ESTABELECIMENTO, 0) <> 0");
  q->SQL.Add("             AND NVL(P.ID_CLASSIFICACAO_FISCAL, 0) <> 0 THEN 0");
  q->SQL.Add("            WHEN NVL(P.NATUREZA_ESTABELECIMENTO, 0) <> 0 AND NVL(P.ENQUADRAMENTO_ESTABELECIMENTO, 0) <> 0 THEN 1");
  q->SQL.Add("            WHEN NVL(P.NATUREZA_ESTABELECIMENTO, 0) <> 0 AND NVL(P.ID_CLASSIFICACAO_FISCAL, 0) <> 0 THEN 2");
  q->SQL.Add("            WHEN NVL(P.ENQUADRAMENTO_ESTABELECIMENTO, 0) <> 0 AND NVL(P.ID_CLASSIFICACAO_FISCAL, 0) <> 0 THEN 3");
  q->SQL.Add("            WHEN NVL(P.NATUREZA_ESTABELECIMENTO, 0) <> 0 THEN 4");
  q->SQL.Add("            WHEN NVL(P.ID_CLASSIFICACAO_FISCAL, 0) <> 0 THEN 5");
  q->SQL.Add("            WHEN NVL(P.ENQUADRAMENTO_ESTABELECIMENTO, 0) <> 0 THEN 6");
  q->SQL.Add("            ELSE 7 END ordem");
  q->SQL.Add("  FROM talvo_fis.parametro_imp_ent_icms P");
  // Switches the whole branch on or off through a parameter, so the SQL text stays the same in
  // both modes.
  q->SQL.Add(" WHERE :MODO = 'S'");
  q->SQL.Add("   AND P.SEQUENCIAL_CATEGORIA_ENTRADA = :CATEGORIA");
  q->SQL.Add("   AND P.UF_ORIGEM = :UF_ORIGEM");
  q->SQL.Add("   AND P.UF_DESTINO = :UF_DESTINO");
  // TRUNC drops the time of day, so an entry at 14:30 on a rule's last day still falls within it.
  // A null start or end leaves that side open.
  q->SQL.Add("   AND (TRUNC(:DATA_ENTRADA) >= TRUNC(P.DATA_INICIAL) OR P.DATA_INICIAL IS NULL)");
  q->SQL.Add("   AND (TRUNC(:DATA_ENTRADA) <= TRUNC(P.DATA_FINAL) OR P.DATA_FINAL IS NULL)");
  // A key is a wildcard on either side: a rule without a nature fits every item, and an item with
  // nature 0 fits every rule. The keys below work the same way.
  q->SQL.Add("   AND (NVL(P.NATUREZA_ESTABELECIMENTO, 0) = 0 OR :NATUREZA = 0 OR P.NATUREZA_ESTABELECIMENTO = :NATUREZA)");
  q->SQL.Add("   AND (NVL(P.ENQUADRAMENTO_ESTABELECIMENTO, 0) = 0 OR :ENQUADRAMENTO = 0");
  q->SQL.Add("        OR P.ENQUADRAMENTO_ESTABELECIMENTO = :ENQUADRAMENTO)");
  q->SQL.Add("   AND (NVL(P.ID_CLASSIFICACAO_FISCAL, 0) = 0 OR :CLASSIFICACAO = 0");
  q->SQL.Add("        OR P.ID_CLASSIFICACAO_FISCAL = :CLASSIFICACAO)");
  // CFOP and CST restrict which rules fit but take no part in the ranking, so filling them does
  // not put a rule ahead of another.
  q->SQL.Add("   AND (NVL(P.CODIGO_NATUREZA_OPERACAO, 0) = 0 OR :CFOP = 0 OR P.CODIGO_NATUREZA_OPERACAO = :CFOP)");
  // The code is text, so its wildcard is the string '0' and not a number; a caller without a CST
  // has to pass "0".
  q->SQL.Add("   AND (NVL(P.CODIGO_SITUACAO_TRIBUTARIA, '0') = '0' OR :CST = '0'");
  q->SQL.Add("        OR P.CODIGO_SITUACAO_TRIBUTARIA = :CST)");
  q->SQL.Add("UNION ALL");
  q->SQL.Add("SELECT C.FORMA_CALCULO_DIFAL, 9");
  q->SQL.Add("  FROM TALVO_MAT.MATERIAL M, TALVO_FIS.CLASSIFICACAO_FISCAL C");
  q->SQL.Add(" WHERE M.CODIGO_MATERIAL = :MATERIAL");
  q->SQL.Add("   AND C.ID_CLASSIFICACAO_FISCAL = M.ID_CLASSIFICACAO_FISCAL");
  // Without this condition every classified material would give a row, and the supplier's setting
  // would never be reached.
  q->SQL.Add("   AND C.POSSUI_EXCECAO_REGRA_DIFAL = 1");
  q->SQL.Add("UNION ALL");
  q->SQL.Add("SELECT F.FORMA_CALCULO_DIFAL, 10");
  // There is no further condition, so any existing supplier gives a row even when its form is
  // null.
  q->SQL.Add("  FROM TALVO_MAT.FORNECEDOR F");
  q->SQL.Add(" WHERE F.CODIGO_FORNECEDOR = :FORNECEDOR");
  // The alias set in the first SELECT names the column for the whole union; the sort is what makes
  // the first row the best candidate.
  q->SQL.Add(" ORDER BY ordem");
  q->ParamByName("MODO").SetAsString(automatico ? "S" : "N");
  q->ParamByName("CATEGORIA").SetAsFloat(Categoria);
  q->ParamByName("UF_ORIGEM").SetAsString(UFOrigem);
  q->ParamByName("UF_DESTINO").SetAsString(UFDestino);
  q->ParamByName("DATA_ENTRADA").SetAsDateTime(DataEntrada);
  q->ParamByName("NATUREZA").SetAsFloat(Natureza);
  q->ParamByName("ENQUADRAMENTO").SetAsFloat(Enquadramento);
  q->ParamByName("CLASSIFICACAO").SetAsFloat(IdClassificacaoFiscal);
  q->ParamByName("CFOP").SetAsFloat(CFOP);
  q->ParamByName("CST").SetAsString(CST);
  q->ParamByName("MATERIAL").SetAsFloat(Material);
  q->ParamByName("FORNECEDOR").SetAsFloat(Fornecedor);
  q->Open();
  // "U" is the answer only when no source gave a row. If the best row holds a null form, the
  // result is an empty string, and lower-ranked rows are not tried.
  if (q->IsEmpty()) return "U";
  return q->Fields(0).IsNull() ? std::string() : q->Fields(0).AsString();
}

// The difference is absolute, so the order of the rates does not matter: 18 and 12 give 6, and so
// do 12 and 18.
double CalculaDiferencialAliquota(double AliquotaICMS, double AliquotaOrigem) {
  auto q = core::NovaQuery();
  q->SQL.Add("SELECT ABS(NVL(:ALIQUOTA_ICMS, 0) - NVL(:ALIQUOTA_ORIGEM, 0)) DIFERENCIAL_ALIQUOTA");
  q->SQL.Add("  FROM TALVO.DUAL");
  q->ParamByName("ALIQUOTA_ICMS").SetAsFloat(AliquotaICMS);
  q->ParamByName("ALIQUOTA_ORIGEM").SetAsFloat(AliquotaOrigem);
  q->Open();
  return q->FieldByName("DIFERENCIAL_ALIQUOTA").AsFloat();
}

// The arguments are passed to the package by name, so their order in the SQL is free, but each
// bind name must match the one set below.
double CalculaBaseDifal(std::string_view Forma, double ValorMercadoria, double Diferencial,
                        double AliquotaOrigem, double AliquotaInterna, double LiberaBase,
                        double BaseInformada) {
  auto q = core::NovaQuery();
  q->SQL.Add("SELECT talvo_mat.pkg_item_entrada.calcula_base_dif_aliquota(");
  q->SQL.Add("         p_forma_calculo_difal => :p_forma_calculo_difal,");
  q->SQL.Add("         p_valor_mercadoria => :p_valor_mercadoria,");
  q->SQL.Add("         p_diferencial_aliquota => :p_diferencial_aliquota,");
  q->SQL.Add("         p_aliquota_estado_origem => :p_aliquota_estado_origem,");
  q->SQL.Add("         p_aliquota_icms_interno => :p_aliquota_icms_interno,");
  q->SQL.Add("         p_libera_base_dif_aliquota => :p_libera_base_dif_aliquota,");
  q->SQL.Add("         p_base_diferencial_aliquota => :p_base_diferencial_aliquota) base_diferencial_aliquota");
  q->SQL.Add("  FROM TALVO.DUAL");
  q->ParamByName("p_forma_calculo_difal").SetAsString(Forma);
  q->ParamByName("p_valor_mercadoria").SetAsFloat(ValorMercadoria);
  q->ParamByName("p_diferencial_aliquota").SetAsFloat(Diferencial);
  q->ParamByName("p_aliquota_estado_origem").SetAsFloat(AliquotaOrigem);
  q->ParamByName("p_aliquota_icms_interno").SetAsFloat(AliquotaInterna);
  // Reduces the switch to exactly 1 or 0; a 2, for example, is sent as 0.
  q->ParamByName("p_libera_base_dif_aliquota").SetAsFloat(LiberaBase == 1 ? 1 : 0);
  q->ParamByName("p_base_diferencial_aliquota").SetAsFloat(BaseInformada);
  q->Open();
  return q->IsEmpty() ? 0 : q->FieldByName("base_diferencial_aliquota").AsFloat();
}

// Takes the base as computed by CalculaBaseDifal. Unlike that function it has no release switch,
// so a typed base can influence the value only through Base.
double CalculaValorDifal(std::string_view Forma, double ValorMercadoria, double Diferencial,
                         double AliquotaOrigem, double AliquotaInterna, double Base) {
  auto q = core::NovaQuery();
  q->SQL.Add("SELECT talvo_mat.pkg_item_entrada.calcula_valor_dif_aliquota(");
  q->SQL.Add("         p_forma_calculo_difal => :p_forma_calculo_difal,");
  q->SQL.Add("         p_valor_mercadoria => :p_valor_mercadoria,");
  q->SQL.Add("         p_base_diferencial_aliquota => :p_base_diferencial_aliquota,");
  q->SQL.Add("         p_diferencial_aliquota => :p_diferencial_aliquota,");
  q->SQL.Add("         p_aliquota_icms_interno => :p_aliquota_icms_interno,");
  q->SQL.Add("         p_aliquota_estado_origem => :p_aliquota_estado_origem) Valor_Diferencial_Aliquota");
  q->SQL.Add("  FROM TALVO.DUAL");
  q->ParamByName("p_forma_calculo_difal").SetAsString(Forma);
  q->ParamByName("p_valor_mercadoria").SetAsFloat(ValorMercadoria);
  q->ParamByName("p_base_diferencial_aliquota").SetAsFloat(Base);
  q->ParamByName("p_diferencial_aliquota").SetAsFloat(Diferencial);
  q->ParamByName("p_aliquota_icms_interno").SetAsFloat(AliquotaInterna);
  q->ParamByName("p_aliquota_estado_origem").SetAsFloat(AliquotaOrigem);
  q->Open();
  return q->IsEmpty() ? 0 : q->FieldByName("Valor_Diferencial_Aliquota").AsFloat();
}

void CalculaDifal(std::string_view Forma, double& Valor, double& Base, double ValorMercadoria,
                  double Diferencial, double AliquotaOrigem, double AliquotaInterna,
                  double LiberaBase, double BaseInformada) {
  // Both outputs are cleared first, so a database error in either call cannot leave an earlier
  // item's value behind. BaseInformada is passed by value, so a caller may give the same variable
  // for it and for Base without losing the typed base here.
  Valor = 0;
  Base = 0;
  Base = CalculaBaseDifal(Forma, ValorMercadoria, Diferencial, AliquotaOrigem, AliquotaInterna,
                          LiberaBase, BaseInformada);
  // Must follow the line above, because the fresh Base is one of its inputs.
  Valor = CalculaValorDifal(Forma, ValorMercadoria, Diferencial, AliquotaOrigem, AliquotaInterna, Base);
}

}  // namespace entry_invoice
