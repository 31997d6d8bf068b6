// U_Banco_Detalhe_Extrato_Bancario.cpp - the statement-history mapping
// editor: its controls on the bank editor's DS_HistConcBanco, the exits
// that check each history's kind, and the two lookups.
//
// Codes reach the statements as bound values.
#include "banking/cadastro/U_Banco_Detalhe_Extrato_Bancario.h"

#include "banking/cadastro/Controles.h"
#include "banking/cadastro/U_Banco_Detalhe.h"
#include "core/RotinasBanco.h"
#include "core/forms/U_PesquisaGlobal.h"
#include "platform/Exception.h"
#include "platform/SysUtils.h"
#include "platform/db/DataSet.h"
#include "platform/db/Query.h"
#include "platform/vcl/DBCtrls.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/StdCtrls.h"

#include <string>

namespace banking {

using namespace platform::vcl;
using cadastro::CriaControle;
using cadastro::CampoDe;
using cadastro::CriaRotulo;
using platform::Variant;
using platform::db::TDataSetState;
using platform::db::TQuery;

// The data controls bind to the bank editor's own data source, so typing here changes its
// Q_HistConcBanco directly and no values are copied back. The bank editor is held by reference and
// must outlive this form.
TF_Banco_Detalhe_Extrato_Bancario::TF_Banco_Detalhe_Extrato_Bancario(TComponent* owner, TF_Banco_Detalhe& banco)
    : TF_DetailGrid2(owner), m_banco(banco) {
  SetName("F_Banco_Detalhe_Extrato_Bancario");
  SetCaption("Banco Extrato Bancário");
  SetBounds(0, 0, 560, 300);
  platform::db::TDataSource* ds = banco.DS_HistConcBanco;
  DBRadioGroup1 =
      CampoDe<TDBRadioGroup>(this, this, "DBRadioGroup1", ds, "FORMA_BUSCA_HIST_BANCARIO", 8, 44, 300, 44);
  DBRadioGroup1->SetCaption("Forma Busca");
  DBRadioGroup1->Items().Add("Texto Exato");
  DBRadioGroup1->Items().Add("Texto Iniciado Por");
  // Values pair with Items by position: choosing the second item, "Texto Iniciado Por", stores
  // "1". Adding or reordering items means changing both lists together.
  DBRadioGroup1->Values = {"0", "1"};
  DBRadioGroup1->Columns = 2;
  DBEdit1 = CampoDe<TDBEdit>(this, this, "DBEdit1", ds, "HISTORICO_CORRESPONDENTE", 8, 112, 400);
  DBEdit1->SetCharCase(TEditCharCase::ecUpperCase);
  CriaRotulo(this, this, "Label1", "Descrição", 8, 96, DBEdit1);
  DBEdit2 = CampoDe<TDBEdit>(this, this, "DBEdit2", ds, "CODIGO_HISTORICO_BANCARIO", 8, 156, 80);
  CriaRotulo(this, this, "Label2", "Histórico Bancário Crédito", 8, 140, DBEdit2, 200);
  b_banco = CriaControle<TSpeedButton>(this, this, "b_banco", 90, 155, 23, 22);
  // Shows the description that confereHistorico writes to the row when the credit code passes its
  // checks; DBText2 does the same for the debit code.
  DBText1 = CampoDe<TDBText>(this, this, "DBText1", ds, "DESC_HIST_CRE", 120, 158, 300, 16);
  DBText1->Font().Color = clNavy;
  DBText1->Font().Style = fsBold;
  DBEdit3 = CampoDe<TDBEdit>(this, this, "DBEdit3", ds, "CODIGO_HISTORICO_BANCARIO_DEB", 8, 200, 80);
  CriaRotulo(this, this, "Label3", "Histórico Bancário Débito", 8, 184, DBEdit3, 200);
  b_bancoDeb = CriaControle<TSpeedButton>(this, this, "b_bancoDeb", 90, 199, 23, 22);
  DBText2 = CampoDe<TDBText>(this, this, "DBText2", ds, "DESC_HIST_DEB", 120, 202, 300, 16);
  DBCheckBox1 = CampoDe<TDBCheckBox>(this, this, "DBCheckBox1", ds, "ATUALIZA_EXTRATO", 8, 236, 160);
  DBCheckBox1->SetCaption("Atualiza Extrato");
  DBCheckBox1->ValueChecked = "1";
  DBCheckBox1->ValueUnchecked = "0";
  DBEdit2->OnExit = [this](TObject* s) { DBEdit2Exit(s); };
  DBEdit3->OnExit = [this](TObject* s) { DBEdit3Exit(s); };
  b_banco->OnClick = [this](TObject* s) { b_bancoClick(s); };
  b_bancoDeb->OnClick = [this](TObject* s) { b_bancoDebClick(s); };
  // Each code field gets F3 for its own button. The init-capture copies the button pointer into
  // the handler, which outlives the loop variable. Enabled is tested because the click is made by
  // code here.
  for (auto [e, b] : {std::pair{DBEdit2, b_banco}, std::pair{DBEdit3, b_bancoDeb}})
    e->OnKeyDown = [b = b](TObject*, WORD& key, TShiftState) {
      if (key == VK_F3 && b->Enabled()) b->Click();
    };
}

TF_Banco_Detalhe_Extrato_Bancario::~TF_Banco_Detalhe_Extrato_Bancario() = default;

void TF_Banco_Detalhe_Extrato_Bancario::FormShow(TObject* Sender) {
  // Set before the base FormShow so that the value is in place when the base runs; the focus is
  // set after it, so this form has the last word.
  FirstTabField = DBEdit1;
  TF_DetailGrid2::FormShow(Sender);
  if (DBEdit1->CanFocus()) DBEdit1->SetFocus();
}

void TF_Banco_Detalhe_Extrato_Bancario::B_NovoClick(TObject* Sender) {
  TF_DetailGrid2::B_NovoClick(Sender);
  if (DBEdit1->CanFocus()) DBEdit1->SetFocus();
}

// Checks one code in two steps so that the user learns which one failed: first that the history
// exists, then that it is of the wanted kind. A debit history typed in the credit field passes the
// first query, finds no row in the second and gets the text in mensagem.
void TF_Banco_Detalhe_Extrato_Bancario::confereHistorico(TDBEdit& campo, const char* tipo, const char* coluna,
                                                         const char* descricao, const char* mensagem) {
  TQuery& q = *m_banco.Q_HistConcBanco;
  // The row's fields may be written only in insert or edit. In any other state the code is still
  // checked, but the description is not touched.
  const bool editando = q.State() == TDataSetState::dsInsert || q.State() == TDataSetState::dsEdit;
  const auto& codigo = q.FieldByName(coluna);
  // An empty code is allowed. Its description is cleared so that it does not go on naming the
  // previous history, and only if it holds something, which avoids a needless change to the row.
  if (codigo.IsNull() || platform::Trim(codigo.AsString()).empty()) {
    if (editando && !q.FieldByName(descricao).IsNull()) q.FieldByName(descricao).Clear();
    return;
  }
  // Never returns to its caller: Abort throws after the message and the return of the focus. The
  // lines after each call therefore run only when that check has passed.
  auto volta = [&](const char* texto) {
    MessageDlg(texto, TMsgDlgType::mtInformation, mbOK);
    if (campo.CanFocus()) campo.SetFocus();
    platform::Abort();
  };
  const Variant desc = core::BuscaValorCampo("talvo_fin.historico_bancario", "DESCRICAO",
                                             "CODIGO_HISTORICO_BANCARIO", "", Variant(codigo.AsString()));
  if (desc.IsClear()) volta("Histórico Bancário Inexistente.");
  // The kind is not a column of the history but of its movement species, hence the join. tipo is
  // placed in the text as a literal, and must stay one of the constants "C" or "D" that the two
  // exits pass; the typed code is bound.
  auto k = core::NovaQuery();
  k->SQL.SetText(std::string("SELECT /*PRG# 3467*/ hb.DESCRICAO\n"
                             "  FROM talvo_fin.historico_bancario hb, talvo_fin.especie_movimento esp\n"
                             " WHERE esp.codigo_especie_movimento = hb.codigo_especie_movimento\n"
                             "   AND hb.codigo_historico_bancario = :CODIGO\n   and esp.tipo = '") +
                 tipo + "'");
  k->ParamByName("CODIGO").SetAsString(codigo.AsString());
  k->Open();
  if (k->IsEmpty()) volta(mensagem);
  // Written last, so the row never receives the description of a history that failed a check.
  if (editando) q.FieldByName(descricao).SetValue(desc);
}

void TF_Banco_Detalhe_Extrato_Bancario::DBEdit2Exit(TObject*) {
  confereHistorico(*DBEdit2, "C", "CODIGO_HISTORICO_BANCARIO", "DESC_HIST_CRE",
                   "Histórico Bancário não é do tipo 'Crédito'.");
}

void TF_Banco_Detalhe_Extrato_Bancario::DBEdit3Exit(TObject*) {
  confereHistorico(*DBEdit3, "D", "CODIGO_HISTORICO_BANCARIO_DEB", "DESC_HIST_DEB",
                   "Histórico Bancário não é do tipo 'Débito'.");
}

void TF_Banco_Detalhe_Extrato_Bancario::pesquisa(TDBEdit& campo, const char* tipo, const char* coluna) {
  if (campo.CanFocus()) campo.SetFocus();
  // The search form is global and created on first use. Its query text, ResultField and WordSearch
  // may still be those of another lookup, so all three are set again before Open.
  if (!core::F_PesquisaGlobal) core::F_PesquisaGlobal = Create<core::TF_PesquisaGlobal>(nullptr);
  core::TF_PesquisaGlobal& p = *core::F_PesquisaGlobal;
  p.Query->Close();
  p.Query->SQL.SetText(std::string("SELECT /*PRG# 3467*/ hb.DESCRICAO \"Descrição\", "
                                   "hb.CODIGO_HISTORICO_BANCARIO \"Código\"\n"
                                   "  FROM talvo_fin.historico_bancario hb, talvo_fin.especie_movimento esp\n"
                                   " WHERE esp.codigo_especie_movimento = hb.codigo_especie_movimento\n"
                                   "   AND esp.tipo = '") +
                       tipo + "'\n   AND hb.DESCRICAO like :WordSearch");
  // Selects the second column, the code, as the result, though the description comes first for the
  // user to search by. WordSearch goes with the :WordSearch parameter in the statement.
  p.ResultField = 2;
  p.WordSearch = true;
  const Variant escolha = p.Open();
  // A cleared result means nothing was chosen; the return comes before Edit, so a cancelled lookup
  // does not put the row into edit.
  if (escolha.IsClear()) return;
  TQuery& q = *m_banco.Q_HistConcBanco;
  if (q.State() != TDataSetState::dsInsert && q.State() != TDataSetState::dsEdit) q.Edit();
  q.FieldByName(coluna).SetValue(escolha);
  // The code was set through the dataset and not typed, so the field's exit is called by hand. A
  // chosen code thus passes the same checks as a typed one and gets its description at once.
  if (&campo == DBEdit2) DBEdit2Exit(&campo);
  else DBEdit3Exit(&campo);
}

void TF_Banco_Detalhe_Extrato_Bancario::b_bancoClick(TObject*) {
  pesquisa(*DBEdit2, "C", "CODIGO_HISTORICO_BANCARIO");
}

void TF_Banco_Detalhe_Extrato_Bancario::b_bancoDebClick(TObject*) {
  pesquisa(*DBEdit3, "D", "CODIGO_HISTORICO_BANCARIO_DEB");
}

}  // namespace banking
