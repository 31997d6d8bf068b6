// U_HistoricoManifesto.cpp - the manifest history window: Q_Historico over
// TALVO_NFE.HISTORICO_MANIFESTO of one key, its grid and the reply memo.
#include "entry_invoice/U_HistoricoManifesto.h"

#include "entry_invoice/U_Nota_Entrada_Novo_ImportaXML.h"
#include "platform/db/Query.h"
#include "platform/vcl/DBCtrls.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/cxGrid.h"

namespace entry_invoice {

using namespace platform::vcl;

// Lists the manifest events of one access key and shows the web service's reply to the current
// one. The caller sets `chave` and then calls AbreHistorico, which runs the query; the constructor
// only prepares it. Grid and memo share one data source, so moving in the grid changes the reply
// shown. B_GravaClick goes through the same AbreHistorico to read the rows again.
TF_HistoricoManifesto* F_HistoricoManifesto = nullptr;

// `ds` takes the address of `historico` as it is built, so the query is declared before it;
// members are destroyed in reverse order, the source before its query.
struct TF_HistoricoManifesto::Impl {
  platform::db::TQuery historico;
  platform::db::TUpdateSQL upd;
  platform::db::TDataSource ds{&historico};
};

TF_HistoricoManifesto::TF_HistoricoManifesto(TComponent* owner)
    : TF_DetailGrid5(owner), d(std::make_unique<Impl>()) {
  SetName("F_HistoricoManifesto");
  SetCaption("Histórico de Manifestação do Destinatário");
  SetBounds(0, 0, 760, 460);
  B_Novo->SetVisible(false);
  B_Grava->SetCaption("&Sincronizar");
  B_Grava->SetHint("Envia Ciencia da Operação para verificar situação da nota");
  // Hidden from the start; a caller that wants the action offered has to make it visible.
  B_Grava->SetVisible(false);
  Q_Historico = &d->historico;
  Q_Historico->Name = "Q_Historico";
  Q_Historico->DatabaseName = "Data_Base";
  // DECODE has no default, so an event code outside the list shows an empty description. Events
  // with the same DATA_EVENTO are ordered by the higher ID first. Oracle puts nulls first in a
  // descending order, so an event without a date comes on top.
  Q_Historico->SQL.SetText(
      "SELECT /*PRG#1753*/ H.ID_HISTORICO_MANIFESTO, H.CHAVE_ACESSO, H.EVENTO,\n"
      "       DECODE(H.EVENTO, '1', 'Confirmação da Operação', 'CO', 'Confirmação da Operação',\n"
      "              '2', 'Ciência da Operação', 'CC', 'Ciência da Operação',\n"
      "              '3', 'Desconhecimento', 'DO', 'Desconhecimento',\n"
      "              '4', 'Operação não Realizada', 'OR', 'Operação não Realizada',\n"
      "              'X', 'Desacordo') DESCR_EVENTO,\n"
      "       H.DATA_EVENTO, H.USUARIO, H.JUSTIFICATIVA, H.WEBSERVICE_RETORNO\n"
      "  FROM TALVO_NFE.HISTORICO_MANIFESTO H\n"
      " WHERE H.CHAVE_ACESSO = :CHAVE\n"
      " ORDER BY H.DATA_EVENTO DESC, H.ID_HISTORICO_MANIFESTO DESC");
  Q_Historico->UpdateObject = &d->upd;
  Q_Historico->SetCachedUpdates(true);

  cxGrid1 = new TcxGrid(this);
  cxGrid1->SetName("cxGrid1");
  cxGrid1->SetParent(this);
  cxGrid1->SetBounds(0, 40, 760, 280);
  view_Historico = new TcxGridDBTableView(this);
  view_Historico->SetName("view_Historico");
  view_Historico->DataController.DataSource = &d->ds;
  view_Historico->OptionsData.Editing = false;
  view_Historico->OptionsView.GroupByBox = false;
  const struct {
    const char* caption;
    const char* campo;
    int largura;
  } colunas[] = {{"Chave", "CHAVE_ACESSO", 290}, {"Evento", "DESCR_EVENTO", 160}, {"Data Evento", "DATA_EVENTO", 120},
                 {"Usuário", "USUARIO", 80},     {"Justificativa", "JUSTIFICATIVA", 200}};
  // EVENTO and WEBSERVICE_RETORNO are fetched but get no column: the grid shows the decoded
  // DESCR_EVENTO, and the memo shows the reply.
  for (const auto& c : colunas) {
    TcxGridDBColumn* col = view_Historico->CreateColumn();
    col->SetName(std::string("view_Historico") + c.campo);
    col->Caption = c.caption;
    col->DataBinding.FieldName = c.campo;
    col->Width = c.largura;
    col->Options.Editing = false;
  }
  cxGrid1->AddLevel(view_Historico);
  auto* titulo = new TLabel(this);
  titulo->SetName("lbRetorno");
  titulo->SetParent(this);
  titulo->SetBounds(4, 324, 200, 14);
  titulo->SetCaption("Retorno Web Service");
  DBMemo1 = new TDBMemo(this);
  DBMemo1->SetName("DBMemo1");
  DBMemo1->SetParent(this);
  DBMemo1->SetBounds(4, 340, 750, 110);
  DBMemo1->SetDataSource(&d->ds);
  DBMemo1->SetDataField("WEBSERVICE_RETORNO");
  DBMemo1->MaxLength = 512;
  DBMemo1->SetReadOnly(true);
}

TF_HistoricoManifesto::~TF_HistoricoManifesto() = default;

void TF_HistoricoManifesto::AbreHistorico() {
  // The query is closed first so that Open runs it again with the new key; an open one would keep
  // its old rows.
  Q_Historico->Close();
  Q_Historico->ParamByName("CHAVE").SetAsString(chave);
  Q_Historico->Open();
}

void TF_HistoricoManifesto::B_GravaClick(TObject*) {
  // The key is copied before AbreHistorico closes the query and the current row is lost. With the
  // query closed or without rows, `chave` keeps the value it had and that key is read again.
  if (Q_Historico->Active() && !Q_Historico->IsEmpty())
    chave = Q_Historico->FieldByName("CHAVE_ACESSO").AsString();
  AbreHistorico();
}

}  // namespace entry_invoice
