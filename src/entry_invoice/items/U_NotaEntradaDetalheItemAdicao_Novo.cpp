// U_NotaEntradaDetalheItemAdicao_Novo.cpp - the addition editor: number,
// manufacturer with its active-supplier lookup, discount.
#include "entry_invoice/items/U_NotaEntradaDetalheItemAdicao_Novo.h"

#include "core/RotinasBanco.h"
#include "core/forms/U_PesquisaGlobal.h"
#include "entry_invoice/CriaControle.h"
#include "entry_invoice/items/U_Nota_Entrada_Detalhe_Item_Novo.h"
#include "platform/db/Query.h"
#include "platform/vcl/DBCtrls.h"
#include "platform/vcl/StdCtrls.h"

namespace entry_invoice {

using namespace platform::vcl;
using platform::Variant;
using platform::db::TDataSetState;

// Builds the addition form on the item editor's data source and keeps the manufacturer's code,
// name and entity id in step. A code arrives by typing or through the search button, which F3 also
// presses. Both ways end in DBEdtCodFabricanteExit, which looks the supplier up and writes the two
// derived fields into Q_Adicao. The form holds only a reference to the item editor, which must
// outlive it.
TF_NotaEntradaDetalheItemAdicao_Novo::TF_NotaEntradaDetalheItemAdicao_Novo(TF_Nota_Entrada_Detalhe_Item_Novo& item)
    : TF_DetailGrid5(&item), m_item(item) {
  SetName("F_NotaEntradaDetalheItemAdicao_Novo");
  SetCaption("Adição");
  SetBounds(0, 0, 420, 170);
  platform::db::TDataSource* ds = item.DS_Adicao;
  int rotulos = 0;
  auto rotulo = [&](const char* titulo, int x, int y) {
    auto* l = CriaControle<TLabel>(this, this, ("Label" + std::to_string(++rotulos)).c_str(), x, y, 120, 13);
    l->SetCaption(titulo);
  };
  rotulo("Número Adição", 8, 44);
  DBEdtNumeroAdicao = CriaCampo<TDBEdit>(this, this, "DBEdtNumeroAdicao", ds, "NUMERO_ADICAO", 8, 60, 60, 21);
  DBEdtNumeroAdicao->MaxLength = 3;
  rotulo("Código Fabricante", 8, 86);
  DBEdtCodFabricante =
      CriaCampo<TDBEdit>(this, this, "DBEdtCodFabricante", ds, "CODIGO_FORNECEDOR", 8, 102, 80, 21);
  B_CodFabricante = CriaControle<TSpeedButton>(this, this, "B_CodFabricante", 90, 101, 23, 22);
  B_CodFabricante->SetHint("Pesquisa (F3)");
  B_CodFabricante->SetShowHint(true);
  DBTxtFabricante = CriaCampo<TDBText>(this, this, "DBTxtFabricante", ds, "RAZAO_SOCIAL_FABRICANTE", 116, 105, 290, 17);
  rotulo("Desconto", 8, 128);
  DBEdtDesconto = CriaCampo<TDBEdit>(this, this, "DBEdtDesconto", ds, "DESCONTO", 8, 144, 100, 21);
  FirstTabField = DBEdtNumeroAdicao;
  B_CodFabricante->OnClick = [this](TObject* s) { B_CodFabricanteClick(s); };
  DBEdtCodFabricante->OnExit = [this](TObject* s) { DBEdtCodFabricanteExit(s); };
  DBEdtCodFabricante->OnKeyDown = [this](TObject*, WORD& k, TShiftState) {
    // F3 goes through the button's own click, so a disabled button also turns the shortcut off.
    if (k == VK_F3 && B_CodFabricante->Enabled()) B_CodFabricante->Click();
  };
}

TF_NotaEntradaDetalheItemAdicao_Novo::~TF_NotaEntradaDetalheItemAdicao_Novo() = default;

void TF_NotaEntradaDetalheItemAdicao_Novo::B_CodFabricanteClick(TObject* Sender) {
  if (DBEdtCodFabricante->CanFocus()) DBEdtCodFabricante->SetFocus();
  const Variant codigo = core::F_PesquisaGlobal2->Open(TF_Nota_Entrada_Detalhe_Item_Novo::sqlFornecedoresAtivos(),
                                                       1, 2, 1, core::pgStyle::pgWordSearch);
  platform::db::TQuery& q = *m_item.Q_Adicao;
  // A search closed without a choice leaves the row as it was.
  if (codigo.IsClear()) return;
  // A dataset takes field values only while editing or inserting; in a browsed row the choice is
  // dropped.
  if (q.State() != TDataSetState::dsEdit && q.State() != TDataSetState::dsInsert) return;
  q.FieldByName("CODIGO_FORNECEDOR").SetValue(codigo);
  // Setting the field from code raises no OnExit, so the lookup is called by hand. It must follow
  // the assignment, because it reads the code from the bound edit's text.
  DBEdtCodFabricanteExit(Sender);
}

void TF_NotaEntradaDetalheItemAdicao_Novo::DBEdtCodFabricanteExit(TObject*) {
  platform::db::TQuery& q = *m_item.Q_Adicao;
  // Leaving the edit while merely browsing must not write to the row.
  if (q.State() != TDataSetState::dsEdit && q.State() != TDataSetState::dsInsert) return;
  const auto [razao, entidade] = TF_Nota_Entrada_Detalhe_Item_Novo::FornecedorAtivo(DBEdtCodFabricante->Text());
  // Both fields are written even when nothing was found, so the name and id of an earlier code
  // cannot remain beside a new one.
  q.FieldByName("RAZAO_SOCIAL_FABRICANTE").SetValue(razao);
  q.FieldByName("CODIGO_FABRICANTE").SetValue(entidade);
}

}  // namespace entry_invoice
