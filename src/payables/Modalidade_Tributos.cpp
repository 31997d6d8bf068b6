// Modalidade_Tributos.cpp - tribute payment codes of the modality editor:
// the INSS payment-code edits (strict exits on five tribute sub-tabs, the
// lenient HSBC one), the GPS code list of Unibanco, the FGTS boxes and the
// Citibank branches. The two lists are statements over DUAL built once.
#include "core/RotinasBanco.h"
#include "core/forms/CriaControle.h"
#include "core/forms/U_PesquisaGlobal.h"
#include "payables/U_Titulo_Pagar_Detalhe.h"
#include "payables/U_Titulo_Pagar_Detalhe_Modalidade.h"
#include "payables/U_Titulo_Pagar_p.h"
#include "platform/Exception.h"
#include "platform/SysUtils.h"
#include "platform/db/Query.h"
#include "platform/vcl/DBCtrls.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"

#include <string>

namespace payables {

using namespace platform::vcl;
using platform::Variant;
using platform::db::TDataSetState;
using platform::db::TQuery;
using namespace detalhe;

namespace {

// Builds the tribute-payment part of the modality editor and answers its events. montaTributos
// turns the two constant tables below into SQL text, creates or finds the controls on the bank
// tabs and attaches the handlers, so it has to run before the handlers, which rely on that text
// and on the control pointers it fills. Lookup buttons open one shared search dialog and write the
// choice into the current row. The exit handlers then turn a payment code into its id and
// description, or a branch code into a caption. The row's dataset is the state they share, and it
// is put into edit mode before a write.
struct CodigoGps {
  int codigo;
  const char* descricao;
  const char* tipo;  ///< "1" DEBCAD, "2" reference, "3" CNPJ, "6" CEI, "7" NIT/PIS/PASEP, "8" NB, "9" title number
};

// clang-format off
/// The social-security (GPS) payment codes with the identifier each uses.
constexpr CodigoGps kGps[] = {
    {1201, "Contribuinte Individual - Recolhimento Mensal - DEBCAD", "1"},
    {3204, "Empresas em Geral - Lançamento de Débito - DEBCAD", "1"},
    {4006, "Pagamento de Débito - DEBCAD", "1"},
    {6440, "Parcelamento de Débito - DEBCAD", "1"},
    {6009, "Parcelamento de Débito - Referência", "2"},
    {6106, "Parcelamento de Débito - Contribuinte Individual - Referência", "2"},
    {6203, "Parcelamento de Débito - Órgão do Poder Público - Referência", "2"},
    {6300, "Parcelamento de Débito - Empresas em Geral - Referência", "2"},
    {8001, "Financiamento de Dívida Ativa - Referência", "2"},
    {8109, "Parcelamento de Dívida Ativa - Referência", "2"},
    {8133, "Parcelamento de Dívida Ativa - Órgão do Poder Público - Referência", "2"},
    {8141, "Parcelamento de Dívida Ativa - Empresas em Geral - Referência", "2"},
    {8150, "Parcelamento de Dívida Ativa - Contribuinte Individual - Referência", "2"},
    {8168, "Parcelamento de Dívida Ativa - Empregador Doméstico - Referência", "2"},
    {8176, "Parcelamento de Dívida Ativa - Produtor Rural - Referência", "2"},
    {8206, "Parcelamento de Dívida Ativa - Filantrópicas - Referência", "2"},
    {8257, "Parcelamento de Dívida Ativa - Reclamatória Trabalhista - Referência", "2"},
    {2003, "Simples - CNPJ", "3"},
    {2011, "Simples - Recolhimento exclusivo para Outras Entidades - CNPJ", "3"},
    {2020, "Simples - Órgão do Poder Público - CNPJ", "3"},
    {2100, "Empresas em Geral CNPJ", "3"},
    {2119, "Empresas em Geral - Recolhimento exclusivo para Outras Entidades - CNPJ", "3"},
    {2305, "Filantrópicas com Isenção - CNPJ", "3"},
    {2402, "Órgão do Poder Público - CNPJ", "3"},
    {2437, "Órgão do Poder Público - Aquisição de Produção Rural - CNPJ", "3"},
    {2445, "Órgão do Poder Público - Recolhimento exclusivo para Outras Entidades - CNPJ", "3"},
    {2500, "Receita Bruta de Espetáculos Desportivos - CNPJ", "3"},
    {2607, "Comercialização da Produção Rural - Pessoa Jurídica - CNPJ", "3"},
    {2615, "Comercialização da Produção Rural - Pessoa Jurídica - Recolhimento exclusivo para o SENAR - CNPJ", "3"},
    {2631, "Contribuição Retida sobre a NF/Fatura da Empresa Prestadora de Serviço - CNPJ", "3"},
    {2640, "Contribuição Retida sobre a NF/Fatura da Prestadora de Serviço - Órgão do Poder Público - CNPJ", "3"},
    {2909, "Reclamatória Trabalhista - CNPJ", "3"},
    {2917, "Reclamatória Trabalhista - Recolhimento exclusivo para Outras Entidades - CNPJ", "3"},
    {3000, "Aviso de Regularização de Obra - CNPJ", "3"},
    {4103, "Pagamento de Débito - CNPJ", "3"},
    {4316, "Depósito Recursal - CNPJ", "3"},
    {5037, "Parcelamento Simplificado - CNPJ", "3"},
    {5045, "Parcelamento Simplificado - Órgão do Poder Público - CNPJ", "3"},
    {5053, "Parcelamento Simplificado - Empresas em Geral - CNPJ", "3"},
    {5061, "Parcelamento Simplificado - Simples - CNPJ", "3"},
    {5088, "Parcelamento Simplificado - Filantrópicas - CNPJ", "3"},
    {5096, "Parcelamento Simplificado - Produção Rural - CNPJ", "3"},
    {5100, "Parcelamento Simplificado - Retenção sobre NF/Fatura - CNPJ", "3"},
    {5118, "Parcelamento Simplificado - Reclamatória Trabalhista - CNPJ", "3"},
    {5126, "Parcelamento Simplificado - Espetáculos Desportivos - CNPJ", "3"},
    {5134, "Parcelamento Simplificado - Outras Entidades - CNPJ", "3"},
    {6408, "Parcelamento de Débito - CNPJ", "3"},
    {2208, "Empresas em Geral CEI", "6"},
    {2216, "Empresas em Geral - Recolhimento exclusivo para Outras Entidades - CEI", "6"},
    {2321, "Filantrópicas com Isenção - CEI", "6"},
    {2429, "Órgão do Poder Público - CEI", "6"},
    {2658, "Contribuição Retida sobre a NF/Fatura da Prestadora de Serviço - CEI", "6"},
    {2682, "Contribuição Retida sobre a NF/Fatura da Prestadora de Serviço - Órgão do Poder Público - CEI", "6"},
    {2704, "Comercialização da Produção Rural - Pessoa Física - CEI", "6"},
    {2712, "Comercialização da Produção Rural - Pessoa Física - Recolhimento exclusivo para o SENAR - CEI", "6"},
    {2801, "Reclamatória Trabalhista - CEI", "6"},
    {2810, "Reclamatória Trabalhista - Recolhimento exclusivo para Outras Entidades - CEI", "6"},
    {3107, "Aviso de Regularização de Obra - CEI", "6"},
    {6432, "Parcelamento de Débito - CEI", "6"},
    {1007, "Contribuinte Individual - Recolhimento Mensal - NIT/PIS/PASEP", "7"},
    {1104, "Contribuinte Individual - Recolhimento Trimestral - NIT/PIS/PASEP", "7"},
    {1120, "Contribuinte Individual - Recolhimento Mensal - Com dedução de 45% - NIT/PIS/PASEP", "7"},
    {1147, "Contribuinte Individual - Recolhimento Trimestral - Com dedução de 45% - NIT/PIS/PASEP", "7"},
    {1406, "Segurado Facultativo - Recolhimento Mensal - NIT/PIS/PASEP", "7"},
    {1457, "Segurado Facultativo - Recolhimento Trimestral - NIT/PIS/PASEP", "7"},
    {1503, "Segurado Especial - Recolhimento Mensal - NIT/PIS/PASEP", "7"},
    {1554, "Segurado Especial - Recolhimento Trimestral - NIT/PIS/PASEP", "7"},
    {1600, "Empregado Doméstico - Recolhimento Mensal - NIT/PIS/PASEP", "7"},
    {1651, "Empregado Doméstico - Recolhimento Trimestral - NIT/PIS/PASEP", "7"},
    {1708, "Reclamatória Trabalhista - NIT/PIS/PASEP", "7"},
    {6467, "Parcelamento de Débito - NIT/PIS/PASEP", "7"},
    {6459, "Parcelamento de Débito - NB", "8"},
    {9008, "Devolução de Benefício Pago Indevidamente - NB", "8"},
    {9016, "Devolução de Benefício - Complemento Positivo - NB", "8"},
    {4200, "Pagamento de Título de Cobrança - Número do Título", "9"},
    {4308, "Pagamento de Título de Cobrança - Órgão do Poder Público - Número do Título", "9"},
};

// Codes are held as text because their leading zeros count: "001" is stored and compared as those
// three characters.
struct Filial {
  const char* codigo;
  const char* nome;
};
// Source of the branch lookup and of the caption shown beside the branch edit. Both read the
// statement built from this table, so a new entry here reaches the two together.
constexpr Filial kFiliais[] = {{"001", "SÃO PAULO"}, {"003", "RIO DE JANEIRO"}, {"004", "CAMPINAS"},
                               {"006", "RECIFE"},    {"007", "SALVADOR"},       {"008", "BRASILIA"},
                               {"009", "BELO HORIZONTE"}, {"010", "CURITUBA"},  {"011", "PORTO ALEGRE"},
                               {"016", "RIBEIRÃO PRETO"}, {"021", "CAMPO GRANDE"}};
// clang-format on

std::string literal(const char* s) { return std::string("'") + s + "'"; }

/// The library's lookup dialog, made when the library has not made it yet.
core::TF_PesquisaGlobal& pesquisa() {
  // Made on first use without an owner and then shared through the global pointer. The dialog
  // keeps its SQL, ResultField and WordSearch between uses, so a caller has to set these three
  // before Open.
  if (!core::F_PesquisaGlobal) core::F_PesquisaGlobal = Create<core::TF_PesquisaGlobal>(nullptr);
  return *core::F_PesquisaGlobal;
}

}  // namespace

// Runs once per form: the two SQL members are extended with +=, so they must start empty, and a
// second run would put another SELECT after the ORDER BY. The tabs, the five payment-code edits
// with their buttons, DBEdit11, SpeedButton9 and the branch controls must exist already, because
// they are only looked up or wired here.
void TF_Titulo_Pagar_Detalhe_Modalidade::montaTributos() {
  // 2, 3 of the creation: the lists as statements over DUAL
  for (std::size_t i = 0; i < std::size(kGps); ++i)
    m_sqlTipoDocUnb += std::string(i == 0 ? "SELECT /*PRG #6018 */ " : "\nUNION ALL SELECT ") +
                       std::to_string(kGps[i].codigo) + " \"Código\", " + literal(kGps[i].descricao) +
                       " \"Descrição\", " + literal(kGps[i].tipo) + " \"Tipo documento\" FROM DUAL";
  // One ORDER BY after the last UNION ALL branch sorts the whole union by the alias given in the
  // first branch. The types are single digits, so text order equals numeric order. Codes of the
  // same type have no guaranteed order among themselves.
  m_sqlTipoDocUnb += "\nORDER BY \"Tipo documento\"";
  // The first entry opens the statement and later ones are joined by UNION ALL: SELECT '001'
  // "Código", 'SÃO PAULO' "Filial" FROM DUAL, then the same for '003', and so on.
  // dbeFilialCitiBankExit nests this text in a FROM clause and filters on the quoted alias, so the
  // aliases must keep their exact spelling.
  for (std::size_t i = 0; i < std::size(kFiliais); ++i)
    m_sqlFilialCitiBank += std::string(i == 0 ? "SELECT /*PRG #6018 */ " : "\nUNION ALL SELECT ") +
                           literal(kFiliais[i].codigo) + " \"Código\", " + literal(kFiliais[i].nome) +
                           " \"Filial\" FROM DUAL";

  platform::db::TDataSource* fonte = ds();
  // Callers place the caption 14 pixels above its edit, for example 42 for an edit at 56, and
  // FocusControl ties the two together.
  auto rotulo = [this](TWinControl* p, const char* texto, int x, int y, TWinControl* alvo) {
    auto* l = core::CriaControle<TLabel>(this, p, "", x, y, 130, 14);
    l->SetCaption(texto);
    l->FocusControl = alvo;
  };
  // The cast is to a reference, so a name that belongs to something other than a tab sheet raises
  // std::bad_cast here instead of passing a null parent on.
  auto aba = [this](const char* n) -> TTabSheet& { return dynamic_cast<TTabSheet&>(Controle(n)); };
  // Real's IPVA parcel, Unibanco's GPS code and document type
  auto* ipva = core::CriaControle<TPanel>(this, &aba("TabIpvaReal"), "pnlParcelaIpvaReal", 4, 84, 300, 40);
  auto* parcela =
      core::CriaCampo<TDBEdit>(this, ipva, "dbeParcelaIpvaReal", fonte, "NUMERO_PARCELA_NOTIFICACAO", 4, 14, 80, 21);
  rotulo(ipva, "Nº Parcela", 4, 0, parcela);
  TTabSheet& unb = aba("TabTributoUnb");
  dbeCodReceitaUnb = core::CriaCampo<TDBEdit>(this, &unb, "dbeCodReceitaUnb", fonte, "CODIGO_RECEITA_TRIBUTO", 4, 56, 80, 21);
  rotulo(&unb, "Código Receita (Tributo)", 4, 42, dbeCodReceitaUnb);
  psqCodPagGPSUnb = core::CriaControle<TSpeedButton>(this, &unb, "psqCodPagGPSUnb", 86, 56, 23, 22);
  auto* tipoDoc = core::CriaControle<TPanel>(this, &unb, "pnlTipoDocumentoTribUnb", 120, 42, 200, 40);
  dbeTipoDocUnb = core::CriaCampo<TDBEdit>(this, tipoDoc, "dbeTipoDocUnb", fonte, "TIPO_DOCUMENTO", 4, 14, 40, 21);
  rotulo(tipoDoc, "Tipo Documento", 4, 0, dbeTipoDocUnb);
  psqTipoDocUnb = core::CriaControle<TSpeedButton>(this, tipoDoc, "psqTipoDocUnb", 46, 14, 23, 22);
  psqCodPagGPSUnb->OnClick = [this](TObject* s) { psqCodPagGPSUnbClick(s); };
  psqTipoDocUnb->OnClick = [this](TObject* s) { psqTipoDocUnbClick(s); };
  // F3 stands for the button, but just while the button is visible. Hiding the button therefore
  // also switches off the key.
  dbeCodReceitaUnb->OnKeyDown = [this](TObject*, WORD& key, TShiftState) {
    if (key == VK_F3 && psqCodPagGPSUnb->Visible()) psqCodPagGPSUnb->Click();
  };
  dbeTipoDocUnb->OnKeyDown = [this](TObject*, WORD& key, TShiftState) {
    if (key == VK_F3 && psqTipoDocUnb->Visible()) psqTipoDocUnb->Click();
  };
  // the FGTS boxes
  struct Caixa {
    // Address of the form's own pointer member. The loop creates the box and stores it through
    // this, so other methods can reach it by its member name.
    TDBCheckBox** c;
    const char* nome;
    const char* aba;
  };
  // The five boxes sit on different tabs but are bound to the same column, PAGAMENTO_FGTS, so they
  // are five views of one value and can share one click handler.
  for (const Caixa& k : {Caixa{&ckPagFGTSBB, "ckPagFGTSBB", "TabDupBancariaBB"},
                         Caixa{&ckPagFGTSReal, "ckPagFGTSReal", "TabDupBancariaReal"},
                         Caixa{&CkBPgtoFGTSSicoob, "CkBPgtoFGTSSicoob", "TbSContasTributosComCodigoBarrasSicoob"},
                         Caixa{&cxDBCheckBox1, "cxDBCheckBox1", "tabSofisaContasTributosComCodigoBarras"},
                         Caixa{&cxDBCheckBox2, "cxDBCheckBox2", "tabBanrisulContasTributosComCodigoBarras"}}) {
    auto* c = core::CriaCampo<TDBCheckBox>(this, &aba(k.aba), k.nome, fonte, "PAGAMENTO_FGTS", 4, 200, 200, 17);
    c->SetCaption("Pagamento de FGTS");
    // These strings are what the column receives. PagamentoFgtsClick compares the field with "1",
    // so the two places must change together.
    c->ValueChecked = "1";
    c->ValueUnchecked = "0";
    c->OnClick = [this](TObject* s) { PagamentoFgtsClick(s); };
    *k.c = c;
  }
  // the payment-code edits: five strict, HSBC's lenient
  struct Codigo {
    // Address of the form member that receives the edit found by name, as with the boxes above.
    TDBEdit** e;
    const char* edit;
    const char* botao;
  };
  // Adding a tab with a strict payment code takes one more entry: the member, the edit's name and
  // its button's name. The rest of the wiring comes from the loop body.
  for (const Codigo& k : {Codigo{&dbtCodigoPagamentoItau, "dbtCodigoPagamentoItau", "psqCodigoPagamentoItau"},
                          Codigo{&dbtCodigoPagamentoBradesco, "dbtCodigoPagamentoBradesco", "psqCodigoPagamentoBradesco"},
                          Codigo{&Edt_CodigoPagamentoSicoob, "Edt_CodigoPagamentoSicoob", "SpBCodigoPagamentoSicoob"},
                          Codigo{&edtSofisaTributoCodPagamento, "edtSofisaTributoCodPagamento",
                                 "btnSofisaTributoCodPagamento"},
                          Codigo{&edtBanrisulTributoCodPagamento, "edtBanrisulTributoCodPagamento",
                                 "btnBanrisulTributoCodPagamento"}}) {
    // Unlike the check boxes, these controls are found and not created. The names must belong to a
    // TDBEdit and a TSpeedButton, since both pointers are used below without a test.
    auto* e = dynamic_cast<TDBEdit*>(&Controle(k.edit));
    auto* b = dynamic_cast<TSpeedButton*>(&Controle(k.botao));
    *k.e = e;
    e->OnExit = [this](TObject* s) { CodigoPagamentoExit(s); };
    // The button is the sender of this event, so the edit is captured by value and passed
    // explicitly. A capture by reference would dangle once the loop turn ends.
    b->OnClick = [this, e](TObject*) { CodigoPagamentoClick(e, true); };
    // Disabling or hiding the button also blocks F3, so the lookup cannot be opened from the
    // keyboard when the button does not offer it.
    e->OnKeyDown = [b](TObject*, WORD& key, TShiftState) {
      if (key == VK_F3 && b->Enabled() && b->Visible()) b->Click();
    };
  }
  // DBEdit11 writes the same three row fields as the strict edits, but goes through its own exit
  // handler, and its button passes false so that a lookup ends in that handler too.
  DBEdit11->OnExit = [this](TObject* s) { DBEdit11Exit(s); };
  SpeedButton9->OnClick = [this](TObject*) { CodigoPagamentoClick(DBEdit11, false); };
  DBEdit11->OnKeyDown = [this](TObject*, WORD& key, TShiftState) {
    if (key == VK_F3) SpeedButton9->Click();
  };
  // Citibank
  psqFilialCitiBank->OnClick = [this](TObject* s) { psqFilialCitiBankClick(s); };
  // The caption with the branch name is refreshed on leaving the edit, whether the code was typed
  // or came from the lookup.
  dbeFilialCitiBank->OnExit = [this](TObject* s) { dbeFilialCitiBankExit(s); };
  dbeFilialCitiBank->OnKeyDown = [this](TObject*, WORD& key, TShiftState) {
    if (key == VK_F3) psqFilialCitiBank->Click();
  };
}

// Strict exit: the code is looked up with one query that fetches id and description together. A
// match fills both fields; an unknown code brings an error message and clears them, while the code
// itself stays in the row. The edit supplies the text for the number check, but the lookup works
// from the row's field.
void TF_Titulo_Pagar_Detalhe_Modalidade::CodigoPagamentoExit(TObject* Sender) {
  TQuery& m = row();
  if (!m.Active()) return;
  auto* e = dynamic_cast<TDBEdit*>(Sender);
  // A sender that is not a TDBEdit, or one with blank text, skips the number check and goes
  // straight on to the field's value.
  if (e && !platform::Trim(e->Text()).empty()) exigeNumero(e, e->Text());
  const platform::db::TField& codigo = m.FieldByName("CODIGO_PARAMETRO_PAG_INSS");
  // No code means nothing to look up: id and description are not touched. The cast drops decimals,
  // so a value such as 0.5 also counts as zero.
  if (codigo.IsNull() || static_cast<long long>(codigo.AsFloat()) == 0) return;
  try {
    auto q = core::NovaQuery();
    q->SQL.SetText("SELECT /*PRG #6018 */ ID_PARAMETRO_PAGAMENTO_INSS, DESCRICAO   FROM "
                   "TALVO_RH.PARAMETRO_PAGAMENTO_INSS  WHERE CODIGO = :CODIGO_PARAMETRO_PAG_INSS");
    q->ParamByName("CODIGO_PARAMETRO_PAG_INSS").SetAsInteger(static_cast<int>(codigo.AsFloat()));
    q->Open();
    // Edit mode is entered after the query has opened, so a failing lookup does not put the row
    // into edit. Both outcomes below write to the row and need it.
    if (!editando(m)) m.Edit();
    if (!q->IsEmpty()) {
      m.FieldByName("ID_PARAMETRO_PAGAMENTO_INSS").SetValue(q->FieldByName("ID_PARAMETRO_PAGAMENTO_INSS").Value());
      m.FieldByName("DESCRICAO_PARAMETRO_PAG_INSS").SetValue(q->FieldByName("DESCRICAO").Value());
      return;
    }
    MessageDlg("Atenção! \rCódigo de Pagamento não localizado!", TMsgDlgType::mtError, mbOK);
    // Both fields become null, so the row does not pair the unknown code with the id and text of
    // the code entered before it.
    m.FieldByName("ID_PARAMETRO_PAGAMENTO_INSS").Clear();
    m.FieldByName("DESCRICAO_PARAMETRO_PAG_INSS").Clear();
  } catch (const platform::db::EDatabaseError&) {
    // a database error while checking the code is not shown
  }
}

// Lenient exit: an unknown code brings no message. Description and id come from two separate
// lookups by the same key, and with no try block here a database error travels on to the caller,
// unlike in CodigoPagamentoExit.
void TF_Titulo_Pagar_Detalhe_Modalidade::DBEdit11Exit(TObject*) {
  TQuery& m = row();
  if (!m.Active()) return;
  if (!platform::Trim(DBEdit11->Text()).empty()) exigeNumero(DBEdit11, DBEdit11->Text());
  const platform::db::TField& codigo = m.FieldByName("CODIGO_PARAMETRO_PAG_INSS");
  // Compared without dropping decimals, so here just a null or an exact zero ends the method
  // early.
  if (codigo.IsNull() || codigo.AsFloat() == 0) return;
  // The row enters edit mode before the lookups, so it stays in that mode if one of them raises an
  // error.
  if (!editando(m)) m.Edit();
  const Variant chave(codigo.AsString());
  const Variant descricao =
      core::BuscaValorCampo("TALVO_RH.PARAMETRO_PAGAMENTO_INSS", "DESCRICAO", "CODIGO", "", chave);
  m.FieldByName("DESCRICAO_PARAMETRO_PAG_INSS").SetValue(descricao);
  const Variant id =
      core::BuscaValorCampo("TALVO_RH.PARAMETRO_PAGAMENTO_INSS", "ID_PARAMETRO_PAGAMENTO_INSS", "CODIGO", "", chave);
  // an unknown code leaves no key behind: code and key must agree
  m.FieldByName("ID_PARAMETRO_PAGAMENTO_INSS").SetValue(id);
}

// Lets the user pick an INSS code and then runs the matching exit handler, so a picked code gets
// its id and description by the same path as a typed one. The flag chooses that handler: true for
// CodigoPagamentoExit, false for DBEdit11Exit.
void TF_Titulo_Pagar_Detalhe_Modalidade::CodigoPagamentoClick(TDBEdit* edit, bool estrito) {
  foca(edit);
  core::TF_PesquisaGlobal& p = pesquisa();
  // The query belongs to the shared dialog and may still be open on another list, so it is closed
  // before its text is replaced.
  p.Query->Close();
  p.Query->SQL.SetText("SELECT /*PRG #6018 */ codigo \"Código\", substr(descricao,1,250) \"Descrição\"\n"
                       "  FROM TALVO_RH.PARAMETRO_PAGAMENTO_INSS WHERE descricao Like :WordSearch");
  // Result columns count from 1: here 1 is the code and 2 would be the description.
  p.ResultField = 1;
  // Goes with the :WordSearch bind in the statement above. The built-in lists have no such bind
  // and set this to false.
  p.WordSearch = true;
  const Variant escolha = p.Open();
  if (escolha.IsClear()) return;
  TQuery& m = row();
  if (!editando(m)) m.Edit();
  // The field must be written before the exit handler runs, because that handler reads the code
  // from the field.
  m.FieldByName("CODIGO_PARAMETRO_PAG_INSS").SetAsFloat(escolha.AsFloat());
  if (estrito) CodigoPagamentoExit(edit);
  else DBEdit11Exit(edit);
}

namespace {

/// One of the built-in lists in the lookup dialog (no word search); the chosen column as text, Null when cancelled.
Variant escolheDaLista(const std::string& sql, int coluna) {
  core::TF_PesquisaGlobal& p = pesquisa();
  p.Query->Close();
  p.Query->SQL.SetText(sql);
  // Chooses which column comes back: on the payment-code list 1 gives the code and 3 the document
  // type.
  p.ResultField = coluna;
  p.WordSearch = false;
  return p.Open();
}

// Puts the row into edit mode if it is not there yet, then writes the value as text. The three
// list lookups below store their choice through this.
void grava(TQuery& m, const char* coluna, const std::string& valor) {
  if (!editando(m)) m.Edit();
  m.FieldByName(coluna).SetAsString(valor);
}

}  // namespace

// The code is numeric in the list, while the column is written as text. The format "0" gives bare
// digits, so 2003 is stored as "2003" with no decimals or grouping. The document type is left
// alone, since it has its own button.
void TF_Titulo_Pagar_Detalhe_Modalidade::psqCodPagGPSUnbClick(TObject*) {
  foca(dbeCodReceitaUnb);
  const Variant escolha = escolheDaLista(m_sqlTipoDocUnb, 1);
  if (!escolha.IsClear()) grava(row(), "CODIGO_RECEITA_TRIBUTO", platform::FormatFloat("0", escolha.AsFloat()));
}

// Offers the same list as the code button but takes its third column: picking the row of code 2003
// stores "3", and that of 1201 stores "1".
void TF_Titulo_Pagar_Detalhe_Modalidade::psqTipoDocUnbClick(TObject*) {
  foca(dbeTipoDocUnb);
  const Variant escolha = escolheDaLista(m_sqlTipoDocUnb, 3);
  if (!escolha.IsClear()) grava(row(), "TIPO_DOCUMENTO", escolha.AsString());
}

// Stores the code just as the list holds it, zeros included. The caption is not set here; as the
// focus was moved to the edit first, leaving that edit brings it up to date.
void TF_Titulo_Pagar_Detalhe_Modalidade::psqFilialCitiBankClick(TObject*) {
  foca(dbeFilialCitiBank);
  const Variant escolha = escolheDaLista(m_sqlFilialCitiBank, 1);
  if (!escolha.IsClear()) grava(row(), "CODIGO_FILIAL", escolha.AsString());
}

// Translates the stored branch code into its name by filtering the same built-in list that the
// lookup shows, so caption and lookup cannot disagree.
void TF_Titulo_Pagar_Detalhe_Modalidade::dbeFilialCitiBankExit(TObject*) {
  TQuery& m = row();
  // The order of the tests matters: with the dataset closed, the field is not read at all. Either
  // case blanks the caption, so no name from an earlier row remains.
  if (!m.Active() || m.FieldByName("CODIGO_FILIAL").AsString().empty()) {
    lblFilialCitiBank->SetCaption("");
    return;
  }
  auto q = core::NovaQuery();
  q->SQL.SetText("select /*PRG #6018 */ * from (" + m_sqlFilialCitiBank + ") where \"Código\" = :codigo_filial");
  // The comparison is between texts, so "001" finds its branch while "1" finds none and leaves the
  // caption blank.
  q->ParamByName("codigo_filial").SetAsString(m.FieldByName("CODIGO_FILIAL").AsString());
  q->Open();
  lblFilialCitiBank->SetCaption(q->IsEmpty() ? "" : q->FieldByName("Filial").AsString());
}

// Shared by the five FGTS boxes. A click while the row is not being edited changes nothing, not
// even the layout.
void TF_Titulo_Pagar_Detalhe_Modalidade::PagamentoFgtsClick(TObject*) {
  TQuery& m = row();
  if (!editando(m)) return;
  // The contributor type is preset just for a row being inserted with the box ticked. On an
  // existing row the stored type is kept, and unticking the box does not reset it.
  if (m.State() == TDataSetState::dsInsert && m.FieldByName("PAGAMENTO_FGTS").AsString() == "1")
    m.FieldByName("TIPO_CONTRIBUINTE").SetAsString("2");
  // Called after the preset, so the screen is adjusted from the row's final values.
  AjustaTelaModalidade();
}

}  // namespace payables
