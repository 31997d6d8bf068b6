// U_Titulo_Pagar_Detalhe_Modalidade_Favorecido.cpp - banks and accounts on
// the modality editor: the paying bank's exit (electronic-payment banks only;
// it proposes the supplier's bank), the favoured bank's exits by kind on every
// tab, the boleto bank's exit with its default barcode type, the bank lookups
// and F3, the registry buttons, the favoured defaults of the Bradesco DOC/TED,
// HSBC and DDA sub-tabs, and "Atualizar Fornecedor", which writes the row's
// account (or PIX key) into the supplier's registry in a transaction of its own.
//
// Every bank tab is one row of kBancos: its credit edit and exit kind, its
// boleto-bank edit, name label and barcode-type edit, its registry button.
#include "payables/U_Titulo_Pagar_Detalhe_Modalidade_p.h"

#include "core/forms/ContratoBancos.h"
#include "core/forms/CriaControle.h"
#include "core/forms/U_PesquisaGlobal.h"
#include "payables/ChavePix.h"
#include "payables/U_Titulo_Pagar_Detalhe.h"
#include "payables/U_Titulo_Pagar_p.h"
#include "platform/Exception.h"
#include "platform/db/Database.h"
#include "platform/db/Transaction.h"
#include "platform/vcl/DBCtrls.h"
#include "platform/vcl/DBTimeEdit.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"

#include <cassert>
#include <cstdint>
#include <string>

namespace payables {

using namespace platform::vcl;
using platform::Variant;
using platform::db::TDataSetState;
using platform::db::TField;
using platform::db::TQuery;
using namespace detalhe;
using namespace modalidade;
using Saida = TF_Titulo_Pagar_Detalhe_Modalidade::Saida;

namespace {

/// A bank tab's bank edits. `boletoHabilitado`: F3 on the boleto edit only while it is enabled.
struct BancoDef {
  // Used to index m_abas in montaFavorecido, and some values select special cases there: 0 and 1
  // choose the title's tab, 3 ties F3 to the button's state, 8 turns on the boleto warning.
  // Renumbering a row means changing those tests too.
  int aba;  ///< index in the editor's tabs
  // Component names, resolved at run time. The credit edit must exist by the time montaFavorecido
  // reaches the row; its search button is reused when found and created otherwise.
  const char *credito, *pesquisaCredito;
  // Chooses the branch of saidaCredito that runs when the credit edit is left.
  Saida saida;
  // The boleto edit, its button, the name label and the registry button are created when missing.
  // The barcode-type edit is only looked up, each time the boleto edit is left, and is skipped
  // when absent.
  const char *boleto, *pesquisaBoleto, *rotulo, *tipoCodBar, *cadastro;
  bool boletoHabilitado;
};

// clang-format off
const BancoDef kBancos[] = {
    {0, "DBEdit19", "SpeedButton2", Saida::Silenciosa, "edBanco", "B_Banco_Pagfor", "lbbanco", "dbtTipoCodBar", "SpeedButton5", false},
    {1, "DBEdit6", "SpeedButton8", Saida::Silenciosa, "DBEdit13", "SpeedButton10", "Label21", "dbtTipoCodBarHSBC", "SpeedButton11", false},
    {2, "dbeCodBancoForn", "psqBancoBB1", Saida::BB, "dbtCodBancoFornBB", "psqBancoBB", "lblBancoForn", "dbtTipoCodBarBB", "cadBanco", true},
    {3, "dbeCodBancoFornReal", "psqBancoReal1", Saida::Simples, "dbtCodBancoFornReal", "psqBancoReal", "lblBancoFornReal", "dbtTipoCodBarReal", "SpeedButton15", true},
    {4, "dbeCodBancoFornUnb", "psqBancoUnb1", Saida::Simples, "dbtCodBancoFornUnb", "psqBancoUnb", "lblBancoFornUnb", "dbtTipoCodBarUnb", "SpeedButton17", true},
    {5, "dbeCodBancoFornCtb", "psqBancoCtb1", Saida::Simples, "dbtCodBancoFornCtb", "psqBancoCtb", "lblBancoFornCtb", "dbtTipoCodBarCtb", "SpeedButton19", true},
    {6, "dbeCodBancoFornItau", "psqBancoItau1", Saida::Simples, "dbtCodBancoFornItau", "psqBancoItau", "lblBancoFornItau", "dbtTipoCodBarItau", "SpeedButton21", true},
    {7, "dbeCodBancoFornSantander", "psqBancoSantander1", Saida::Simples, "dbtCodBancoFornSantander", "psqBancoSantander", "lblBancoFornSantander", "dbtTipoCodBarSantander", "SpeedButton14", true},
    {8, "dbeCodBancoFornBradesco", "psqBancoBradesco", Saida::Aviso, "dbtCodBancoFornBradesco", "psqBancoBradesco1", "lblBancoFornBradesco", "dbtTipoCodBarBradesco", "SpeedButton25", true},
    {9, "DBEdit156", "SpeedButton29", Saida::Estrita, "DBEdtCodBancoFornSicoob", "SpBBancoFornSicoob", "LblBancoFornSicoob", "DBEdTipoCodBarSicoob", "SpeedButton31", false},
    {10, "edtSofisaBancoFornecedor", "btnSofisaBancoFornecedor", Saida::Estrita, "edtSofisaBancoFornecedorTT", "btnSofisaBancoTT", "LblBancoFornSofisa", "edtSofisaTipoCodBarraTT", "SpeedButton36", false},
    {11, "edtBanrisulBancoFornecedor", "btnBanrisulBancoFornecedor", Saida::Estrita, "edtBanrisulBancoFornecedorTT", "btnBanrisulBancoTT", "LblBancoFornBanrisul", "edtBanrisulTipoCodBarraTT", "SpeedButton35", false},
    {12, "edtSafraBancoFornecedor", "btnSafraBancoFornecedor", Saida::Estrita, "edtSafraBancoFornecedorTT", "btnSafraBancoTT", "LblBancoFornSafra", "edtSafraTipoCodBarraTT", "btnCadastraBancoSafra", false},
};
// clang-format on

core::TF_PesquisaGlobal& pesquisa() {
  // Created on first use and kept in the global pointer, so later searches reuse the same form.
  // Callers must set the query and the result options again each time.
  if (!core::F_PesquisaGlobal) core::F_PesquisaGlobal = Create<core::TF_PesquisaGlobal>(nullptr);
  return *core::F_PesquisaGlobal;
}

/// The default barcode type of a bank (TALVO_FIN.TIPO_CODBAR marked 1); 0 when it has none.
double tipoCodBarPadrao(const Variant& banco) {
  // A null bank has no default, so the database is not asked.
  if (banco.IsClear()) return 0;
  // MAX without GROUP BY gives exactly one row and NVL turns its null into 0, so a bank without a
  // default needs no empty-result test. If two types are marked as default, the higher ID wins.
  return valorDe(busca("SELECT /*PRG #6018 */ NVL(MAX(ID_TIPO_CODBAR), 0) FROM TALVO_FIN.TIPO_CODBAR "
                       "WHERE CODIGO_BANCO = :banco AND CODIGO_BARRA_PADRAO = 1",
                       {{"banco", banco}}));
}

/// The code typed in a bank edit must be a number; "" passes.
void exigeCodigo(TDBEdit* e) {
  // Trimmed first, so an edit holding only spaces counts as empty and passes.
  const std::string texto = platform::Trim(e->Text());
  if (!texto.empty()) exigeNumero(e, texto);
}

// Shown for whatever exception stops the supplier update; the exception's own text is not
// displayed.
constexpr const char* kFalhaFornecedor = "Não foi possível atualizar os dados no cad. do forncedor!";

}  // namespace

// False means that the title itself was not found. True can still come with a null bank, when none
// of the three sources has one, so callers must be ready for a null value.
bool modalidade::BancoDoFornecedor(const TQuery& m, Variant& banco) {
  // the stored row's bank, else the supplier's, else its entity's first active account's
  auto q = core::NovaQuery();
  // The outer join keeps the title's row even without a supplier. The innermost MIN picks the
  // lowest account ID among the active ones: with account 7 inactive and 9 and 12 active, the bank
  // of 9 is taken. If account 9 has no bank the result is null; the search does not move on to 12.
  q->SQL.SetText(
      "SELECT NVL(NVL((SELECT MAX(M.CODIGO_BANCO_FORNECEDOR) FROM TALVO_FIN.TITULO_PAGAR_MODALIDADE M\n"
      "                 WHERE M.ID_TITULO_PAGAR_MODALIDADE = :titulo_modalidade),\n"
      "                F.CODIGO_BANCO),\n"
      "            (SELECT MIN(C.CODIGO_BANCO) FROM TALVO_FIN.CONTA_CORRENTE_ENTIDADE C\n"
      "              WHERE C.ID_ENTIDADE = F.ID_ENTIDADE AND C.ATIVA = 1\n"
      "                AND C.ID_CONTA_CORRENTE_ENTIDADE = (SELECT MIN(X.ID_CONTA_CORRENTE_ENTIDADE)\n"
      "                      FROM TALVO_FIN.CONTA_CORRENTE_ENTIDADE X WHERE X.ID_ENTIDADE = F.ID_ENTIDADE\n"
      "                       AND X.ATIVA = 1))) CODIGO_BANCO\n"
      "  FROM TALVO_FIN.TITULO_PAGAR T, TALVO_MAT.FORNECEDOR F\n"
      " WHERE T.SEQUENCIAL_TITULO_PAGAR = :titulo\n"
      "   AND F.CODIGO_FORNECEDOR(+) = T.CODIGO_FORNECEDOR");
  q->ParamByName("titulo").SetAsString(m.FieldByName("SEQUENCIAL_TITULO_PAGAR").AsString());
  q->ParamByName("titulo_modalidade").SetAsString(m.FieldByName("ID_TITULO_PAGAR_MODALIDADE").AsString());
  q->Open();
  if (q->IsEmpty()) return false;
  banco = q->Fields(0).Value();
  return true;
}

// Completes the tabs and wires their events. Each helper looks a control up by name and creates it
// only when missing, so controls already built with the tabs keep their place and size. The credit
// edits of the bank table must exist before the loop runs.
void TF_Titulo_Pagar_Detalhe_Modalidade::montaFavorecido() {
  platform::db::TDataSource* fonte = ds();
  // Gives null both for an unknown name and for a component that is not a control; the helpers
  // below then create the control.
  auto achado = [this](const char* nome) { return dynamic_cast<TControl*>(FindComponent(nome)); };
  auto edit = [&](TWinControl* pai, const char* nome, const char* coluna, int x, int y, int w = 60,
                  const char* caption = nullptr) {
    // An existing edit is returned as it is: the position, width, column and caption passed in
    // apply only to a new one.
    if (auto* e = dynamic_cast<TDBEdit*>(achado(nome))) return e;
    auto* e = core::CriaCampo<TDBEdit>(this, pai, nome, fonte, coluna, x, y, w, 21);
    if (caption) {
      auto* l = core::CriaControle<TLabel>(this, pai, "", x, y - 14, 120, 14);
      l->SetCaption(caption);
      // Links the label to its edit, so that the label's shortcut leads to the edit.
      l->FocusControl = e;
    }
    return e;
  };
  auto botao = [&](TWinControl* pai, const char* nome, int x, int y, const char* dica) {
    if (auto* b = dynamic_cast<TSpeedButton*>(achado(nome))) return b;
    auto* b = core::CriaControle<TSpeedButton>(this, pai, nome, x, y, 23, 22);
    b->SetHint(dica);
    return b;
  };
  auto rotulo = [&](TWinControl* pai, const char* nome, int x, int y) {
    if (auto* l = dynamic_cast<TLabel*>(achado(nome))) return l;
    auto* l = core::CriaControle<TLabel>(this, pai, nome, x, y, 240, 14);
    // Starts blank; saidaBoleto fills it with the bank's name.
    l->SetCaption("");
    return l;
  };
  // the credit edits not built with the tabs: HSBC's, PagFor's DDA
  edit(TabSheet1, "DBEdit6", "CODIGO_BANCO_FORNECEDOR", 290, 56);
  botao(TabSheet1, "SpeedButton8", 352, 56, "Pesquisa Banco");
  // Kept in a variable because the DDA exit and lookup handlers further down capture it.
  auto* dda = edit(TabDDA, "DBEdit115", "CODIGO_BANCO_FORNECEDOR", 4, 16);
  botao(TabDDA, "SpeedButton4", 66, 16, "Pesquisa Banco");
  // The HSBC credit edit had to be created above, since row 1 of the table fetches it by name
  // here. The handlers capture pointers and copied flags, not the loop variables, because they run
  // long after this method has returned.
  for (const BancoDef& b : kBancos) {
    const Aba& a = m_abas[std::size_t(b.aba)];
    // The first two banks have a tab sheet of their own for the title; the others use the
    // Liquidacao sub-tab of their entry in m_abas.
    TTabSheet* titulo = b.aba == 0 ? TabSheet_terceiro : b.aba == 1 ? TabSheet2 : a.sub(Sub::Liquidacao);
    auto* credito = dynamic_cast<TDBEdit*>(&Controle(b.credito));
    // The edits created here are 60 wide, so an offset of 62 leaves a gap of 2: an edit at 4 puts
    // its button at 66.
    auto* pc = botao(credito->Parent(), b.pesquisaCredito, credito->Left() + 62, credito->Top(), "Pesquisa Banco");
    auto* boleto = edit(titulo, b.boleto, "CODIGO_BANCO_FORNECEDOR", 4, 56, 60, "Banco do Título");
    auto* pb = botao(titulo, b.pesquisaBoleto, boleto->Left() + 62, boleto->Top(), "Pesquisa Banco");
    TLabel* nome = rotulo(titulo, b.rotulo, boleto->Left() + 90, boleto->Top() + 4);
    // top right of the tab: in the favoured panel where the tab has one
    const auto fav = a.paineis.find(Favorecido);
    // The cast gives both branches of the conditional one common type, as the panel and the tab
    // are different classes.
    auto* cadastro = botao(fav != a.paineis.end() ? static_cast<TWinControl*>(fav->second) : a.aba, b.cadastro,
                           fav != a.paineis.end() ? 786 : 790, 2, "Cadastrar Bancos");
    cadastro->OnClick = [this](TObject*) { core::CadastroBancos()(this); };
    pc->OnClick = [this, credito](TObject*) { pesquisaBanco(credito, false); };
    pb->OnClick = [this, boleto](TObject*) { pesquisaBanco(boleto, false); };
    const Saida saida = b.saida;
    credito->OnExit = [this, credito, saida](TObject*) { saidaCredito(credito, saida); };
    const char* tipo = b.tipoCodBar;
    // Only the tab with index 8 warns when the boleto's bank is not found; the others just show an
    // empty name.
    const bool aviso = b.aba == 8;
    boleto->OnExit = [this, boleto, nome, tipo, aviso](TObject*) { saidaBoleto(boleto, nome, tipo, aviso); };
    const bool realCredito = b.aba == 3;
    credito->OnKeyDown = [pc, realCredito](TObject*, WORD& key, TShiftState) {
      // On tab 3, F3 works only while the search button is enabled; on the other tabs it always
      // runs the click.
      if (key == VK_F3 && (!realCredito || pc->Enabled())) pc->Click();
    };
    const bool habilitado = b.boletoHabilitado;
    boleto->OnKeyDown = [pb, boleto, habilitado](TObject*, WORD& key, TShiftState) {
      // Where the table's flag is false, F3 opens the search even if the edit is disabled.
      if (key == VK_F3 && (!habilitado || boleto->Enabled())) pb->Click();
    };
  }
  // PagFor's DOC and DDA edits: the DOC lookup runs the credit edit's exit, DDA its own
  auto* doc = dynamic_cast<TDBEdit*>(&Controle("DBEdit26"));
  auto* sb3 = dynamic_cast<TSpeedButton*>(&Controle("SpeedButton3"));
  // pesquisaBanco leaves out the exit of DBEdit26, so the credit edit's exit is run here to
  // refresh the bank's name. Both work on the row's CODIGO_BANCO_FORNECEDOR. The exit also runs
  // after a cancelled search, as long as DBEdit19 shows a text.
  sb3->OnClick = [this](TObject*) {
    pesquisaBanco(dynamic_cast<TDBEdit*>(&Controle("DBEdit26")), false);
    if (!DBEdit19->Text().empty()) saidaCredito(DBEdit19, Saida::Silenciosa);
  };
  doc->OnKeyDown = [sb3](TObject*, WORD& key, TShiftState) {
    if (key == VK_F3) sb3->Click();
  };
  auto* sb4 = dynamic_cast<TSpeedButton*>(&Controle("SpeedButton4"));
  sb4->OnClick = [this, dda](TObject*) { pesquisaBanco(dda, false); };
  // The Dda kind also shows or hides Panel14, which the plain silent exit does not touch.
  dda->OnExit = [this, dda](TObject*) { saidaCredito(dda, Saida::Dda); };
  dda->OnKeyDown = [sb4](TObject*, WORD& key, TShiftState) {
    if (key == VK_F3) sb4->Click();
  };
  // the paying bank
  SpeedButton6->OnClick = [this](TObject*) { pesquisaBanco(DBEdit2, true); };
  DBEdit2->OnKeyDown = [this](TObject*, WORD& key, TShiftState) {
    if (key == VK_F3) SpeedButton6->Click();
  };
  B_AtualizaCadForn->OnClick = [this](TObject* s) { B_AtualizaCadFornClick(s); };

  // the favoured defaults: a favoured name makes a person; Bradesco DOC/TED, HSBC and DDA in tab order
  edit(TabSheet1, "DBEdit4", "RAZAO_SOCIAL_FAVORECIDO", 420, 240, 300);
  // Names that are not found are skipped. DBEdit4 is in the list because the line above has just
  // made sure it exists.
  for (const char* nome : {"DBEdit32", "DBEdit4", "edtSofisaFavorecido", "edtBanrisulFavorecido", "edtSafraFavorecido"})
    if (auto* e = dynamic_cast<TDBEdit*>(achado(nome)))
      e->OnExit = [this](TObject*) {
        TQuery& m = row();
        // A blank name leaves the person type alone, and so does a row that is not being edited.
        if (editando(m) && !platform::Trim(m.FieldByName("RAZAO_SOCIAL_FAVORECIDO").AsString()).empty())
          m.FieldByName("TIPO_PESSOA_FAVORECIDO").SetAsString("F");
      };
  auto grupo = [&](TWinControl* pai, const char* nome, const char* coluna, const char* caption,
                   std::initializer_list<std::pair<const char*, const char*>> itens, int x, int y) {
    if (auto* g = dynamic_cast<TDBRadioGroup*>(achado(nome))) return g;
    // The height grows with the options: two items give 24 + 36 = 60, six give 24 + 108 = 132.
    auto* g = core::CriaCampo<TDBRadioGroup>(this, pai, nome, fonte, coluna, x, y, 200, 24 + 18 * int(itens.size()));
    g->SetCaption(caption);
    // Items and Values must stay parallel: the text at one position is the label of the stored
    // value at the same position.
    for (auto [valor, texto] : itens) {
      g->Items().Add(texto);
      g->Values.push_back(valor);
    }
    return g;
  };
  auto* tipoContaDoc = grupo(TabSheet_doc, "AdrockDBRadioGroup1", "TIPO_CONTA", "Tipo Conta",
                             {{"01", "01 - Conta Corrente Individual"}, {"02", "02 - Conta Poupança Individual"},
                              {"03", "03 - Conta Depósito Judicial"}, {"11", "11 - Conta Corrente Conjunta"},
                              {"12", "12 - Conta Poupança Conjunta"}, {"13", "13 - Conta Depósito Judicial Conjunta"}},
                             4, 300);
  dtHoraConsultaSaldoDoc->OnExit = [this](TObject*) {
    TQuery& m = row();
    // A row that is only being viewed gets neither the default nor the jump to the next group.
    if (!editando(m)) return;
    const std::string livre = m.FieldByName("CAMPO_LIVRE").AsString();
    // Only C and D are accepted, so a null field or any other content becomes C.
    if (livre != "C" && livre != "D") m.FieldByName("CAMPO_LIVRE").SetAsString("C");
    foca(AdrockRadioGroup2);
  };
  AdrockRadioGroup2->OnExit = [this](TObject*) {
    TQuery& m = row();
    // Fills a missing purpose only; one already chosen is kept.
    if (editando(m) && m.FieldByName("FINALIDADE_DOC").IsNull()) m.FieldByName("FINALIDADE_DOC").SetAsInteger(1);
    // The third group can be hidden on this tab, and the focus then goes straight to the fourth.
    foca(AdrockRadioGroup3->Visible() ? static_cast<TWinControl*>(AdrockRadioGroup3) : AdrockRadioGroup4);
  };
  AdrockRadioGroup3->OnExit = [this, tipoContaDoc](TObject*) {
    TQuery& m = row();
    TField& conta = m.FieldByName("TIPO_CONTA");
    // This group stores two-digit codes, while the HSBC and DDA groups write "1" and "2" to the
    // same column. A null or one of those single digits is replaced by "01"; a value such as "11"
    // stays and the focus is not moved.
    if (!conta.IsNull() && conta.AsString() != "1" && conta.AsString() != "2") return;
    if (editando(m)) conta.SetAsString("01");
    foca(tipoContaDoc);
  };
  auto* tipoContaHSBC = grupo(TabSheet1, "AdrockDBRadioGroup6", "TIPO_CONTA", "Tipo Conta",
                              {{"1", "1 - Conta Corrente"}, {"2", "2 - Poupança"}}, 420, 124);
  auto* documentoHSBC = edit(TabSheet1, "DBEdit5", "CNPJ_CPF_FAVORECIDO", 420, 200, 160);
  // Either control may be the last one left, so both carry the same default: purpose 20 when the
  // row has none.
  for (TWinControl* c : {static_cast<TWinControl*>(tipoContaHSBC), static_cast<TWinControl*>(documentoHSBC)})
    c->OnExit = [this](TObject*) {
      TQuery& m = row();
      if (editando(m) && m.FieldByName("FINALIDADE_DOC").IsNull()) m.FieldByName("FINALIDADE_DOC").SetAsInteger(20);
    };
  auto* tipoContaDda = grupo(TabDDA, "cxDBRadioGroup10", "TIPO_CONTA", "Tipo Conta",
                             {{"1", "1 - Conta Corrente"}, {"2", "2 - Poupança"}}, 420, 16);
  auto* tipoDocumentoDda = grupo(TabDDA, "cxDBRadioGroup18", "TIPO_DOCUMENTO", "Tipo de Documento",
                                 {{"01", "01- Nota Fiscal / Fatura"}, {"02", "02 - Fatura"}, {"03", "03 - Nota Fiscal"},
                                  {"04", "04 - Duplicata"}, {"05", "05 - Outros"}},
                                 420, 80);
  tipoContaDda->OnExit = [this, tipoDocumentoDda](TObject*) {
    // With the document group hidden there is nothing to fill or to focus, so the row keeps a null
    // TIPO_DOCUMENTO.
    if (!tipoDocumentoDda->Visible()) return;
    TQuery& m = row();
    if (editando(m) && m.FieldByName("TIPO_DOCUMENTO").IsNull()) m.FieldByName("TIPO_DOCUMENTO").SetAsString("01");
    foca(tipoDocumentoDda);
  };
}

// ---- lookups ---------------------------------------------------------------------------------------

void TF_Titulo_Pagar_Detalhe_Modalidade::pesquisaBanco(TDBEdit* edit, bool pagador) {
  foca(edit);
  core::TF_PesquisaGlobal& p = pesquisa();
  p.Query->Close();
  // The paying bank is restricted to banks with REMESSA_PAGAMENTO_ELETRONICO filled, the same
  // condition DBEdit2Exit checks; the favoured bank may be any bank.
  p.Query->SQL.SetText(pagador ? "SELECT /*PRG #6018 */ NOME \"Nome\", CODIGO_BANCO \"Código\" FROM TALVO_FIN.BANCO\n"
                                 " WHERE REMESSA_PAGAMENTO_ELETRONICO is not null and Nome like :wordsearch"
                               : "SELECT /*PRG #6018 */ NOME \"Nome\", CODIGO_BANCO \"Código\" FROM TALVO_FIN.BANCO\n"
                                 " WHERE Nome Like :WordSearch");
  // The second column of both queries is the bank code, which is the value written to the row
  // below.
  p.ResultField = 2;
  p.WordSearch = true;
  const Variant escolha = p.Open();
  // Without a choice the row is neither put in edit mode nor changed, and the exit is not run.
  if (escolha.IsClear()) return;
  TQuery& m = row();
  // The chosen code has to be stored, so a row that was only being viewed enters edit mode here.
  if (!editando(m)) m.Edit();
  m.FieldByName(pagador ? "CODIGO_BANCO_MODALIDADE" : "CODIGO_BANCO_FORNECEDOR").SetAsFloat(escolha.AsFloat());
  // Setting the field from code does not make the user leave the edit, so its exit is called by
  // hand to update the names and defaults that depend on the bank. DBEdit26 is left out because
  // its button runs another edit's exit afterwards.
  if (edit != dynamic_cast<TDBEdit*>(FindComponent("DBEdit26")) && edit->OnExit) edit->OnExit(edit);
}

// ---- exits -----------------------------------------------------------------------------------------

void TF_Titulo_Pagar_Detalhe_Modalidade::saidaCredito(TDBEdit* edit, Saida tipo) {
  // Reads the bank from the row's field rather than from the edit, so edits bound to the same
  // column can share it. The edit serves for the number check, for the focus and to tell apart the
  // cases below.
  TQuery& m = row();
  if (!m.Active()) return;
  exigeCodigo(edit);
  TField& codigo = m.FieldByName("CODIGO_BANCO_FORNECEDOR");
  const bool temCodigo = !codigo.IsNull();
  // Outside edit mode the name is not written, so leaving an edit while just viewing does not
  // alter the row. An unknown bank gives an empty name.
  auto poeNome = [&](const Variant& nome) {
    if (editando(m)) m.FieldByName("BANCO_CREDITO").SetAsString(nome.IsClear() ? std::string() : nome.AsString());
  };
  switch (tipo) {
    case Saida::Silenciosa:
    case Saida::Dda:
      try {
        // With no code or a zero, most silent edits keep the name already there. DBEdit19 and
        // DBEdit115 go on, so their name is rewritten even then.
        if (edit != DBEdit19 && edit->Name() != "DBEdit115" && (!temCodigo || codigo.AsFloat() == 0)) return;
        poeNome(nomeBanco(codigo.Value()));
      } catch (const platform::Exception&) {
        // the name is only shown: a failing look-up leaves it
      }
      // Stands outside the try, so the panel is set even when the name look-up fails. Code 341
      // shows it; 237 or no code hides it.
      if (tipo == Saida::Dda) Panel14->SetVisible(temCodigo && codigo.AsFloat() != 237);
      return;
    case Saida::Simples:
    case Saida::Aviso: {
      // An emptied code must not keep the name of the former bank beside it.
      if (!temCodigo) {
        if (editando(m)) m.FieldByName("BANCO_CREDITO").Clear();
        return;
      }
      const Variant nome = nomeBanco(codigo.Value());
      poeNome(nome);
      // Warns and returns to the edit but does not abort: the unknown code stays in the row, with
      // its name already blanked.
      if (tipo == Saida::Aviso && (nome.IsClear() || nome.AsString().empty())) {
        MessageDlg("Banco não encontrado. Verifique!", TMsgDlgType::mtError, mbOK);
        foca(edit);
      }
      return;
    }
    case Saida::BB:
      // Unlike the Simples kind, an empty code leaves the existing name untouched.
      if (!temCodigo) return;
      poeNome(nomeBanco(codigo.Value()));
      // For bank 1 itself the clearing code is emptied, whatever was there before.
      if (codigo.AsFloat() == 1 && editando(m)) m.FieldByName("CODIGO_COMPENSACAO").SetAsString("");
      return;
    case Saida::Estrita: {
      // Tests the text on screen, so an edit left blank is accepted without a look-up.
      if (platform::Trim(edit->Text()).empty()) return;
      const Variant nome = nomeBanco(codigo.Value());
      if (nome.IsClear()) {
        if (editando(m)) m.FieldByName("BANCO_CREDITO").Clear();
        // The name is cleared first because recusa raises an exception, and nothing after it would
        // run.
        recusa("Banco do Fornecedor não Localizado! Por favor, verifique!", TMsgDlgType::mtError, edit);
      }
      poeNome(nome);
      return;
    }
  }
}

void TF_Titulo_Pagar_Detalhe_Modalidade::saidaBoleto(TDBEdit* edit, TLabel* rotulo, const char* tipoCodBar,
                                                     bool aviso) {
  TQuery& m = row();
  if (!m.Active()) return;
  exigeCodigo(edit);
  TField& codigo = m.FieldByName("CODIGO_BANCO_FORNECEDOR");
  // 1, 2
  try {
    // A failing look-up only blanks the label and does not stop the exit, so the barcode type
    // below is still handled.
    const Variant nome = nomeBanco(codigo.Value());
    rotulo->SetCaption(nome.IsClear() ? std::string() : nome.AsString());
  } catch (const platform::Exception&) {
    rotulo->SetCaption("");
  }
  if (aviso && rotulo->Caption().empty() && !codigo.IsNull()) {
    MessageDlg("Banco não encontrado. Verifique!", TMsgDlgType::mtError, mbOK);
    foca(edit);
  }
  // 3, 4: a bank other than the last proposed one, or a row without a type, gets the bank's default type
  const TField& tipo = m.FieldByName("ID_TIPO_CODBAR");
  // NovoCodBanco remembers the bank last handled here. If it is 237 and the user enters 341, the
  // default type of 341 is proposed; leaving the edit again with 341 keeps a type the user has
  // picked since. A row without a type gets a proposal every time.
  const bool propoe = (!platform::Trim(edit->Text()).empty() && valorDe(codigo.Value()) != NovoCodBanco) ||
                      tipo.IsNull() || tipo.AsString().empty();
  if (propoe) {
    const double padrao = tipoCodBarPadrao(codigo.Value());
    // Remembered even when the bank has no default or the row is not being edited, so the same
    // bank does not trigger a second proposal over a type already set.
    NovoCodBanco = valorDe(codigo.Value());
    // A result of 0 means no default, and the type in the row then stays.
    if (padrao > 0 && editando(m)) m.FieldByName("ID_TIPO_CODBAR").SetAsFloat(padrao);
  }
  // 5: the barcode type's exit (the barcode unit's), which loads its field layout
  if (auto* t = dynamic_cast<TWinControl*>(FindComponent(tipoCodBar)); t && t->OnExit) t->OnExit(t);
}

void TF_Titulo_Pagar_Detalhe_Modalidade::DBEdit2Exit(TObject*) {
  // Checks the paying bank, proposes the favoured one and loads the layout before MostraTabBanco
  // is called. With a null or zero bank all this is skipped and leiaute_pagfor keeps its former
  // value.
  TQuery& m = row();
  if (!m.Active()) return;
  exigeCodigo(DBEdit2);
  TField& banco = m.FieldByName("CODIGO_BANCO_MODALIDADE");
  if (!banco.IsNull() && banco.AsFloat() != 0) {
    // 2: the supplier's bank proposed (while editing, a typed favoured bank gives way to it)
    if (editando(m)) {
      Variant proposto;
      TField& favorecido = m.FieldByName("CODIGO_BANCO_FORNECEDOR");
      if (BancoDoFornecedor(m, proposto)) {
        const bool insercao = m.State() == TDataSetState::dsInsert;
        // While inserting, only an empty favoured bank is filled. While editing, the proposal
        // always replaces it, and it comes from the stored row first: with 341 saved and 237 just
        // typed, leaving the paying bank brings 341 back. A null proposal clears the field.
        if (!favorecido.ReadOnly && (!insercao || favorecido.IsNull())) favorecido.SetValue(proposto);
        // Looks up the field's final value rather than the proposal, since the write above may
        // have been skipped.
        const Variant nome = nomeBanco(favorecido.Value());
        m.FieldByName("BANCO_CREDITO").SetAsString(nome.IsClear() ? std::string() : nome.AsString());
      }
    }
    // 3, 4: only a bank of electronic payments, with its layout
    auto q = core::NovaQuery();
    q->SQL.SetText("SELECT /*PRG #6018 */ NOME, LEIAUTE_PAGFOR FROM TALVO_FIN.BANCO WHERE CODIGO_BANCO = :banco\n"
                   "   AND REMESSA_PAGAMENTO_ELETRONICO IS NOT NULL");
    q->ParamByName("banco").SetAsFloat(banco.AsFloat());
    q->Open();
    // An unsuitable bank also loses its name in the row, so no former name stays beside the new
    // code.
    if (editando(m)) m.FieldByName("BANCO_MODALIDADE").SetValue(q->IsEmpty() ? Variant::Null() : q->Fields(0).Value());
    // Set outside edit mode as well. It stays empty both when the bank is not found and when it
    // has no layout, so one test covers the two cases.
    leiaute_pagfor = q->IsEmpty() ? "" : q->FieldByName("LEIAUTE_PAGFOR").AsString();
    // 5
    if (platform::Trim(leiaute_pagfor).empty()) {
      MessageDlg("Banco não Localizado! Por favor, verifique!", TMsgDlgType::mtError, mbOK);
      // Hides every bank's tab, so that no fields of another bank can be filled in while the
      // paying bank is refused.
      for (const Aba& a : m_abas) a.aba->SetTabVisible(false);
      foca(DBEdit2);
      // Ends the exit here; otherwise MostraTabBanco would run for a refused bank.
      platform::Abort();
    }
  }
  // 6
  MostraTabBanco();
}

// ---- the supplier's registry -------------------------------------------------------------------------

void TF_Titulo_Pagar_Detalhe_Modalidade::B_AtualizaCadFornClick(TObject*) {
  // 1
  if (Application->MessageBox("Confirma a atualização dos dados referente \r a banco, agência e conta-corrente no "
                              "cadastro do fornecedor?",
                              "Atualizar Fornecedor", MB_YESNO | MB_ICONINFORMATION) != IDYES)
    return;
  TQuery& m = row();
  const int banco = static_cast<int>(valorDe(m.FieldByName("CODIGO_BANCO_MODALIDADE").Value()));
  const std::string modo = m.FieldByName("MODALIDADE_PAGAMENTO").AsString();
  // Both conditions must hold: bank 341 with mode "45" updates only the key, while bank 1 with
  // "45" or bank 341 with another mode takes the account path.
  const bool pix = (banco == 341 || banco == 237 || banco == 41 || banco == 637) && (modo == "45" || modo == "47");
  try {
    if (!pix) {
      // False means no supplier row matched the code; the click then ends without a message.
      if (AtualizaContaFornecedor()) MessageDlg("Dados atualizados!", TMsgDlgType::mtWarning, mbOK);
      return;
    }
    // 2: the key's exit check (as the Bradesco CNAB 240 key memo's), then the key alone
    if (TWinControl* chave = dynamic_cast<TWinControl*>(FindComponent("DBM_chave_pix")); chave && chave->OnExit)
      chave->OnExit(chave);
    // Read after the key's exit has run, so that any change it made to the row is included.
    const std::string tipo = m.FieldByName("TIPO_CHAVE").AsString();
    int posicao = -1;
    // The loop stops before the last entry of kTiposChavePix, so that type, like an unknown or
    // empty one, leaves the position at -1 for VerificaChavePix to judge.
    for (std::size_t i = 0; i + 1 < kTiposChavePix.size(); ++i)
      if (tipo == kTiposChavePix[i].codigo) posicao = static_cast<int>(i);
    const std::string chave = m.FieldByName("CHAVE_PIX").AsString();
    if (const std::string erro = VerificaChavePix(posicao, chave); !erro.empty())
      recusa(erro, TMsgDlgType::mtError);
    // The UPDATE reads the key back from the row, so it gets the converted form only when the row
    // is being edited; otherwise the key goes as stored.
    if (editando(m)) m.FieldByName("CHAVE_PIX").SetAsString(MaiusculaChavePix(chave));
    platform::db::TDatabase& db = *platform::db::TDatabase::FindDatabase("Data_Base");
    // A transaction already open on this database would mix other pending work with this commit.
    // The check exists only in builds where assert is active.
    assert(!db.InTransaction() && "the supplier update runs in a transaction of its own");
    platform::db::TransactionGuard tx(db);
    auto q = core::NovaQuery();
    q->SQL.SetText("UPDATE /*PRG #6018 */ talvo_mat.fornecedor \n"
                   "   SET tipo_chave = :tipo_chave, chave_pix = :chave_pix\n"
                   " WHERE codigo_fornecedor = :fornecedor");
    q->ParamByName("tipo_chave").SetAsString(m.FieldByName("TIPO_CHAVE").AsString());
    q->ParamByName("chave_pix").SetAsString(m.FieldByName("CHAVE_PIX").AsString());
    // The supplier comes from the title in the editor's main table, not from the modality row.
    q->ParamByName("fornecedor").SetAsFloat(valorDe(m_editor.MainTable->FieldByName("CODIGO_FORNECEDOR").Value()));
    q->ExecSQL();
    tx.Commit();
  } catch (const platform::Exception&) {
    // 5: a refused key included
    MessageDlg(kFalhaFornecedor, TMsgDlgType::mtWarning, mbOK);
    // The user has already seen the message, so the click is ended with a silent abort.
    platform::Abort();
  }
}

// Returns whether a supplier row was updated. Blank or non-numeric account data raises an
// exception instead, which the click handler must deal with.
bool TF_Titulo_Pagar_Detalhe_Modalidade::AtualizaContaFornecedor() {
  TQuery& m = row();
  auto F = [&](const char* c) -> TField& { return m.FieldByName(c); };
  // an account the row does not carry (emptied by a PIX or cheque launch form) is not written over the registry's
  for (const char* c : {"CODIGO_BANCO_FORNECEDOR", "CODIGO_AGENCIA_FORNECEDOR", "CONTA_CORRENTE_FORNECEDOR"})
    if (platform::Trim(F(c).AsString()).empty()) throw platform::EAbort();
  // bank, agency and account go as numbers, as the registry's update binds them (leading zeros dropped)
  auto numero = [&](const char* c) {
    double v = 0;
    // The column's name is put in the message because the same conversion serves bank, agency and
    // account.
    if (!platform::TryStrToFloat(platform::Trim(F(c).AsString()), v))
      throw platform::Exception("O valor de " + std::string(c) + " não é um número: " + F(c).AsString());
    // A whole number is bound as a 64-bit integer, so "00123" goes as 123; a value with a fraction
    // stays a double.
    return v == static_cast<double>(static_cast<std::int64_t>(v)) ? Variant(static_cast<std::int64_t>(v)) : Variant(v);
  };
  platform::db::TDatabase& db = *platform::db::TDatabase::FindDatabase("Data_Base");
  assert(!db.InTransaction() && "the supplier update runs in a transaction of its own");
  platform::db::TransactionGuard tx(db);
  auto q = core::NovaQuery();
  q->SQL.SetText("UPDATE /*PRG #6018 */ talvo_mat.fornecedor \n"
                 "   SET codigo_banco = :banco, codigo_agencia = :agencia, digito_agencia = :digito_agencia,\n"
                 "       conta_corrente_fornecedor = :conta, digito_conta_corrente = :digito_conta\n"
                 " WHERE codigo_fornecedor = :fornecedor");
  // The conversion can fail after the transaction has been opened; the exception then leaves
  // before ExecSQL and Commit, and nothing is written.
  q->ParamByName("banco").SetValue(numero("CODIGO_BANCO_FORNECEDOR"));
  q->ParamByName("agencia").SetValue(numero("CODIGO_AGENCIA_FORNECEDOR"));
  // Check digits are bound as text, since a Brazilian bank's check digit can be a letter such as
  // X.
  q->ParamByName("digito_agencia").SetAsString(F("DIGITO_AGENCIA_FORNECEDOR").AsString());
  q->ParamByName("conta").SetValue(numero("CONTA_CORRENTE_FORNECEDOR"));
  q->ParamByName("digito_conta").SetAsString(F("DIGITO_CONTA_FORNECEDOR").AsString());
  q->ParamByName("fornecedor").SetAsFloat(valorDe(m_editor.MainTable->FieldByName("CODIGO_FORNECEDOR").Value()));
  q->ExecSQL();
  // Taken from the UPDATE itself, before the commit, and kept for the return value.
  const bool mudou = q->RowsAffected() > 0;
  tx.Commit();
  return mudou;
}

}  // namespace payables
