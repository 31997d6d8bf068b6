// U_LayoutNotaFiscal.cpp - the layout list, the invoice data of the layouts
// and the printer's custom form.
#include "edoc/printing/U_LayoutNotaFiscal.h"

#include "core/RotinasBanco.h"
#include "core/forms/CriaControle.h"
#include "edoc/printing/U_LayoutNotaFiscalDetalhe.h"
#include "platform/Exception.h"
#include "platform/UndoGuard.h"
#include "platform/db/DataSet.h"
#include "platform/db/Query.h"
#include "platform/print/Devices.h"
#include "platform/print/Modelo.h"
#include "platform/vcl/DBCtrls.h"

namespace edoc {

using namespace platform::vcl;
using platform::db::TDataSet;

// Supplies the invoice and item queries that printed layouts read, runs the form that lists the
// layouts, and selects a paper form on a printer. The list's constructor prepares MainTable and
// its update statements; FormCreate then builds the record editor on that same table, so the new,
// edit and delete handlers can pass it the current row. FormDestroy releases the editor before the
// base form is torn down. The two printer routines are static and need no form instance.
const char* const kSqlNotaFiscalLayout =
    "SELECT N.*, 1 SEL, C.DESCRICAO DESC_CATEGORIA, NVL(C.ID_LAYOUT_NOTA_FISCAL, 0) ID_LAYOUT_NOTA_FISCAL,\n"
    "       CASE WHEN N.TIPO_DOCUMENTO = 1 THEN 'Saída' ELSE 'Entrada' END TIPO,\n"
    "       CASE WHEN N.TIPO_DOCUMENTO = 1 THEN 'X' END SAIDA,\n"
    "       CASE WHEN N.TIPO_DOCUMENTO = 1 THEN NULL ELSE 'X' END ENTRADA,\n"
    "       TO_CHAR(N.VALOR_PRODUTOS, 'FM99999999990.00') TOTAL_PRODUTOS,\n"
    "       TO_CHAR(N.VALOR_TOTAL, 'FM99999999990.00') TOTAL_NOTA,\n"
    "       SUBSTR(N.NATUREZA_OPERACAO, 1, 4) CODIGO_NATUREZA_OPERACAO,\n"
    "       TRIM(SUBSTR(N.NATUREZA_OPERACAO, 5)) DESC_NATUREZA_OPERACAO,\n"
    "       TO_CHAR(SYSDATE, 'HH24:MI:SS') HORA_EMISSAO,\n"
    "       'EMBARQUE No.: ' || NS.SEQUENCIAL_ROMANEIO || ' NF: ' || N.NUMERO_DOCUMENTO RODAPE\n"
    "  FROM TALVO_NFE.NOTA_FISCAL N, TALVO_MAT.NOTA_SAIDA NS, TALVO_VEN.CATEGORIA_PEDIDO C\n"
    " WHERE N.ID_NOTA_FISCAL = :ID_NOTA_FISCAL\n"
    "   AND NS.ID_NOTA_FISCAL(+) = N.ID_NOTA_FISCAL\n"
    "   AND C.SEQUENCIAL_CATEGORIA_PEDIDO(+) = NS.SEQUENCIAL_CATEGORIA_PEDIDO";

// The CST is padded to three digits, so '60' becomes '060'. The item total comes out twice:
// TOTAL_ITEM is text with five decimals, VALOR_TOTAL_ITEM the plain number that can still be
// calculated with.
const char* const kSqlItemNotaLayout =
    "SELECT I.NUMERO_ITEM, I.CODIGO_PRODUTO, I.DESCRICAO, I.UNIDADE UNIDADE_MEDIDA,\n"
    "       I.QUANTIDADE QUANTIDADECOMERCIAL, I.NCM CLASSIFICACAO_FISCAL,\n"
    "       LPAD(I.CST_ICMS, 3, '0') SITUACAO_TRIBUTARIA,\n"
    "       TO_CHAR(I.VALOR_UNITARIO, 'FM99999999990.00') VALOR_UNITARIO,\n"
    "       TO_CHAR(I.VALOR_TOTAL, 'FM99999999990.00000') TOTAL_ITEM, I.VALOR_TOTAL VALOR_TOTAL_ITEM\n"
    "  FROM TALVO_NFE.ITEM_NOTA I\n"
    " WHERE I.ID_NOTA_FISCAL = :ID_NOTA_FISCAL\n"
    " ORDER BY I.NUMERO_ITEM";

TF_LayoutNotaFiscal::TF_LayoutNotaFiscal(TComponent* owner) : TF_EntryGrid5(owner) {
  SetName("F_LayoutNotaFiscal");
  SetCaption("Layout Nota Fiscal");
  SetBounds(0, 0, 520, 400);
  // LAYOUT is left out of this select and of the update and insert below; the editor reads and
  // writes the template text with queries of its own.
  MainTable->SQL.SetText(
      "SELECT L.ID_LAYOUT_NOTA_FISCAL, L.DESCRICAO FROM TALVO_FIS.LAYOUT_NOTA_FISCAL L\n"
      "/* Clausula WHERE */\n/* Clausula ORDER BY */\nORDER BY L.DESCRICAO");
  UPD_MainTable->ModifySQL.SetText(
      "UPDATE TALVO_FIS.LAYOUT_NOTA_FISCAL SET DESCRICAO = :DESCRICAO\n"
      " WHERE ID_LAYOUT_NOTA_FISCAL = :OLD_ID_LAYOUT_NOTA_FISCAL");
  UPD_MainTable->InsertSQL.SetText(
      "INSERT INTO TALVO_FIS.LAYOUT_NOTA_FISCAL (ID_LAYOUT_NOTA_FISCAL, DESCRICAO)\n"
      "VALUES (:ID_LAYOUT_NOTA_FISCAL, :DESCRICAO)");
  UPD_MainTable->DeleteSQL.SetText(
      "DELETE FROM TALVO_FIS.LAYOUT_NOTA_FISCAL WHERE ID_LAYOUT_NOTA_FISCAL = :OLD_ID_LAYOUT_NOTA_FISCAL");
  MainTable->AfterInsert = [this](TDataSet& ds) { MainTableAfterInsert(ds); };
  DBGrid1 = core::CriaControle<TDBGrid>(this, this, "DBGrid1", 0, 40, 520, 360);
  DBGrid1->SetDataSource(DS_MainTable.get());
  DBGrid1->ReadOnly = true;
  DBGrid1->AddColumn("ID_LAYOUT_NOTA_FISCAL", "Código", 80);
  DBGrid1->AddColumn("DESCRICAO", "Descrição", 400);
  // The double click goes through the button, so it does nothing while editing is disabled.
  DBGrid1->OnDblClick = [this](TObject*) {
    if (B_Altera->Enabled()) B_Altera->Click();
  };
  DBGrid1->OnTitleClick = [this](TColumn* c) { CliqueTitulo(c); };
  Grid = DBGrid1;
  B_Localiza->SetVisible(false);
  B_Print->SetVisible(false);
}

TF_LayoutNotaFiscal::~TF_LayoutNotaFiscal() = default;

// The editor binds its fields to DS_MainTable and hooks MainTable, which the constructor has
// already set up.
void TF_LayoutNotaFiscal::FormCreate(TObject* Sender) {
  TF_EntryGrid5::FormCreate(Sender);
  F_LayoutNotaFiscalDetalhe = Create<TF_LayoutNotaFiscalDetalhe>(*this);
}

void TF_LayoutNotaFiscal::FormShow(TObject* Sender) {
  TF_EntryGrid5::FormShow(Sender);
  MainTable->Close();
  MainTable->Open();
}

// Clearing the pointer lets a second call skip the release.
void TF_LayoutNotaFiscal::FormDestroy(TObject* Sender) {
  if (F_LayoutNotaFiscalDetalhe) {
    F_LayoutNotaFiscalDetalhe->Free();
    F_LayoutNotaFiscalDetalhe = nullptr;
  }
  TF_EntryGrid5::FormDestroy(Sender);
}

void TF_LayoutNotaFiscal::B_NovoClick(TObject* Sender) {
  TF_EntryGrid5::B_NovoClick(Sender);
  F_LayoutNotaFiscalDetalhe->NovoRegistro(*MainTable);
}

// An empty list has no current row to edit, so the editor is not called; the base's handler has
// run by then.
void TF_LayoutNotaFiscal::B_AlteraClick(TObject* Sender) {
  TF_EntryGrid5::B_AlteraClick(Sender);
  if (MainTable->IsEmpty()) return;
  F_LayoutNotaFiscalDetalhe->AlteraRegistro(*MainTable);
}

void TF_LayoutNotaFiscal::B_ExcluiClick(TObject* Sender) {
  TF_EntryGrid5::B_ExcluiClick(Sender);
  if (MainTable->IsEmpty()) return;
  F_LayoutNotaFiscalDetalhe->ExcluiRegistro(*MainTable);
}

// The key is taken as the insert starts, so the editor's code field can show it before the row is
// posted.
void TF_LayoutNotaFiscal::MainTableAfterInsert(TDataSet& DataSet) {
  DataSet.FieldByName("ID_LAYOUT_NOTA_FISCAL").SetAsFloat(core::BuscaSequencia("TALVO_FIS.SQ_LAYOUT_NOTA_FISCAL"));
}

// The sizes are multiplied by 10000 because printer forms are measured in thousandths of a
// millimetre: 21 × 28 cm becomes 210000 × 280000.
void TF_LayoutNotaFiscal::SetCustomForm(const std::string& FormName, int ax, int ay, const std::string& impressora) {
  if (platform::print::Printers().empty()) return;
  int formas = int(platform::print::EnumForms(impressora).size());
  // The count is kept in step with the deletion so that formas + 1 is the new form's position.
  // With 30 forms, replacing one gives 29 and then position 30; adding a new name gives position
  // 31.
  if (platform::print::DeleteForm(impressora, FormName)) --formas;
  // The device mode is changed only once the form has been added.
  if (!platform::print::AddForm(impressora, {FormName, ax * 10000, ay * 10000}))
    throw platform::Exception("Não foi possível incluir o formulário \"" + FormName + "\" na impressora.");
  platform::print::SetDeviceMode(impressora, {FormName, formas + 1});
}

// Passes position 0 because only the name is known here. Unlike SetCustomForm, it treats having no
// printer as an error.
void TF_LayoutNotaFiscal::SetFormToPrinter(const std::string& FormName, const std::string& impressora) {
  if (platform::print::Printers().empty()) throw platform::Exception("OpenPrinter() failed.");
  platform::print::SetDeviceMode(impressora, {FormName, 0});
}

void AbreLayoutsNotaFiscal() {
  auto* f = Create<TF_LayoutNotaFiscal>(Application);
  // Set before ShowModal, so the form is also freed when the modal loop throws.
  platform::UndoGuard libera([f] { f->Free(); });
  f->ShowModal();
}

}  // namespace edoc
