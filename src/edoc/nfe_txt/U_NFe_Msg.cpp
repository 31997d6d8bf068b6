// U_NFe_Msg.cpp - the list of invoices without NF-e records and its hint.
#include "edoc/nfe_txt/U_NFe_Msg.h"

#include "core/forms/CriaControle.h"
#include "platform/db/MemoryData.h"
#include "platform/db/Query.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/cxGrid.h"

namespace edoc {

using namespace platform::vcl;
using core::CriaControle;

// Lists the invoices a caller passes in, in a read-only grid over an in-memory dataset, with a
// hint panel that opens and closes by resizing the form. The constructor builds the controls and
// links grid, data source and dataset; preencher_grid then replaces the rows from the caller's
// matrix. FormShow starts each showing with the panel hidden and the form low, and the hint button
// switches between the two states.
TF_NFe_Msg* F_NFe_Msg = nullptr;

namespace {
// Form heights without and with the hint panel. The panel runs from 206 to 206 + 130 = 336, so
// moving or enlarging it means changing the open height too.
constexpr int kAlturaFechada = 233;
constexpr int kAlturaAberta = 370;
}  // namespace

TF_NFe_Msg::TF_NFe_Msg(TComponent* owner)
    : TForm(owner),
      m_linhas(std::make_unique<platform::db::TRxMemoryData>()),
      m_fonte(std::make_unique<platform::db::TDataSource>()) {
  SetName("F_NFe_Msg");
  SetCaption("Atenção");
  Position = TPosition::poScreenCenter;
  SetBounds(0, 0, 520, kAlturaFechada);
  Label1 = CriaControle<TLabel>(this, this, "Label1", 8, 8, 500, 16);
  Label1->SetCaption("Não foi gerado arquivo NF-e para a(s) nota(s) abaixo:");
  for (const char* c : {"NOTA", "SERIE", "DESTINATARIO"})
    m_linhas->AddField(c, platform::db::TFieldType::ftString, 200);
  m_fonte->SetDataSet(m_linhas.get());
  StringGrid1 = CriaControle<TcxGrid>(this, this, "StringGrid1", 8, 28, 500, 140);
  StringGrid1View = new TcxGridDBTableView(this);
  StringGrid1View->SetName("StringGrid1View");
  StringGrid1View->DataController.DataSource = m_fonte.get();
  StringGrid1View->OptionsView.GroupByBox = false;
  StringGrid1View->OptionsData.Editing = false;
  StringGrid1View->OptionsData.Inserting = false;
  StringGrid1View->OptionsData.Deleting = false;
  const struct {
    const char* campo;
    const char* caption;
    int largura;
  } colunas[] = {{"NOTA", "Nota", 100}, {"SERIE", "Série", 60}, {"DESTINATARIO", "Destinatário", 326}};
  // Each column is named after its field, such as StringGrid1NOTA, and the third argument must
  // match a field added to m_linhas above. The widths add up to 486 of the grid's 500 pixels.
  for (const auto& c : colunas)
    StringGrid1View->CreateColumn(std::string("StringGrid1") + c.campo, c.caption, c.campo)->Width = c.largura;
  StringGrid1->AddLevel(StringGrid1View);
  BitBtn_Dica = CriaControle<TBitBtn>(this, this, "BitBtn_Dica", 8, 176, 90, 25);
  BitBtn_Dica->SetCaption("Dica >>");
  BitBtn_Dica->OnClick = [this](TObject* s) { BitBtn_DicaClick(s); };
  BitBtn_Ok = CriaControle<TBitBtn>(this, this, "BitBtn_Ok", 418, 176, 90, 25);
  BitBtn_Ok->SetCaption("OK");
  BitBtn_Ok->OnClick = [this](TObject* s) { BitBtn_OkClick(s); };
  Panel_Dica = CriaControle<TPanel>(this, this, "Panel_Dica", 8, 206, 500, 130);
  GroupBoxDica = CriaControle<TGroupBox>(this, Panel_Dica, "GroupBoxDica", 0, 0, 500, 130);
  GroupBoxDica->SetCaption("Dica");
  MemoDica = CriaControle<TMemo>(this, GroupBoxDica, "MemoDica", 6, 16, 488, 108);
  MemoDica->SetReadOnly(true);
  MemoDica->SetHint("Dica");
  for (const char* l :
       {"Possivelmente as notas acima não foram geradas por ausência de dados obrigatórios para a Nota Fiscal ",
        "Eletrônica, por favor, verifique as seguintes situações:", "",
        "- No cadastro de Empresa/Cliente/Fornecedor, verifique se o campo CEP está relacionado a um CEP ",
        "cadastrado no sistema;", "", "- No cadastro de CEP verifique se o campo Cidade está preenchido;"})
    MemoDica->Lines().Add(l);
  MemoDica->LinesChanged();
  OnShow = [this](TObject* s) { FormShow(s); };
}

// Defined here and not in the header, which only forward-declares the two dataset classes: the
// unique_ptr members need the complete types to delete them.
TF_NFe_Msg::~TF_NFe_Msg() = default;

void TF_NFe_Msg::preencher_grid(const TMnota& mtx_nota, int mtx_linha) {
  m_linhas->Close();
  m_linhas->Open();
  // Row 0 is skipped because the matrix counts from 1. The second limit keeps the index inside the
  // 201 rows, so a count of 250 shows rows 1 to 200, and a count of zero leaves the grid empty.
  for (int i = 1; i <= mtx_linha && i < int(mtx_nota.size()); ++i) {
    m_linhas->Append();
    m_linhas->FieldByName("NOTA").SetAsString(mtx_nota[std::size_t(i)][1]);
    m_linhas->FieldByName("SERIE").SetAsString(mtx_nota[std::size_t(i)][2]);
    m_linhas->FieldByName("DESTINATARIO").SetAsString(mtx_nota[std::size_t(i)][3]);
    m_linhas->Post();
  }
  m_linhas->First();
}

void TF_NFe_Msg::FormShow(TObject*) {
  BitBtn_Dica->SetFocus();
  Panel_Dica->SetVisible(false);
  SetHeight(kAlturaFechada);
}

void TF_NFe_Msg::BitBtn_DicaClick(TObject*) {
  // The click acts on the form in F_NFe_Msg when that is set, and on this instance otherwise.
  TF_NFe_Msg& f = F_NFe_Msg ? *F_NFe_Msg : *this;
  const bool abrir = !f.Panel_Dica->Visible();
  f.Panel_Dica->SetVisible(abrir);
  f.BitBtn_Dica->SetCaption(abrir ? "Dica <<" : "Dica >>");
  f.SetHeight(abrir ? kAlturaAberta : kAlturaFechada);
}

void TF_NFe_Msg::BitBtn_OkClick(TObject*) { Close(); }

}  // namespace edoc
