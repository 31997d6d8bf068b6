// U_Nota_Entrada_Detalhe_Novo_Itens.cpp - the record editor's side of the
// item editor: the editor registered as the one the record editor creates,
// what it reads of the record editor at every show, and the item buttons
// that open it ("Adiciona" saves the header first, "Modifica" keeps the
// item's material). Both reload the items when the editor closes.
#include "entry_invoice/U_Nota_Entrada_Detalhe_Novo_p.h"

#include "entry_invoice/items/U_Nota_Entrada_Detalhe_Item_Novo.h"
#include "platform/vcl/DBCtrls.h"

namespace entry_invoice {

using namespace platform::vcl;
using platform::db::TDataSetState;

namespace {

TCustomForm* criaEditorItem() { return Create<TF_Nota_Entrada_Detalhe_Item_Novo>(nullptr); }

const bool kRegistrado = CriaEditorItem().Registra(&criaEditorItem);

}  // namespace

void LigaEditorItem(TF_Nota_Entrada_Detalhe_Novo& e) {
  (void)kRegistrado;
  auto* item = dynamic_cast<TF_Nota_Entrada_Detalhe_Item_Novo*>(F_Nota_Entrada_Detalhe_Item_Novo);
  if (!item) return;
  item->Nota.Cabecalho = e.Lista().Q_Nota_Entrada;
  item->LigaItens(*e.ItensEntrada);
  // The delivered purchase orders and Q_Total_Custo come with their areas: read as none.
  item->Nota.Atualiza = [&e](TNotaDoItem& n) {
    n.Estoque = e.Estoque;
    n.solicita_boletim_ocorrencia = e.solicita_boletim_ocorrencia;
    n.vInformarQtdeAuxMovEstoque = e.vInformarQtdeAuxMovEstoque;
    n.vRealizaApontamentoRetornoNotaRemessa = e.vRealizaApontamentoRetornoNotaRemessa;
    n.FsolicitarBoletimOcorrencia = e.FsolicitarBoletimOcorrencia;
    n.Q_BO = e.Q_BO;
    n.EditDescontos = e.DBEdit8;
  };
  auto recarrega = [&e] { e.ItensEntrada->Abre(e.Lista().Q_Nota_Entrada->FieldByName("SEQUENCIAL_NOTA_ENTRADA").AsFloat()); };
  e.b_add_item->OnClick = [&e, item, recarrega](TObject*) {
    if (!e.b_add_item->Enabled()) return;
    auto editando = [&e] {
      const TDataSetState s = e.MainTable->State();
      if (s != TDataSetState::dsEdit && s != TDataSetState::dsInsert) e.MainTable->Edit();
    };
    editando();
    e.Grava();
    editando();
    item->NovoRegistro(*e.Q_Item_Entrada);
    e.habilitaDesabilitaCampos();
    recarrega();
  };
  e.b_modifica_item->OnClick = [&e, item, recarrega](TObject*) {
    if (!e.b_modifica_item->Enabled() || e.Q_Item_Entrada->IsEmpty()) return;
    item->b_almoxarifado->SetEnabled(true);
    item->DBEdit11->SetEnabled(true);
    item->b_fornecedor->SetEnabled(false);
    e.Q_Item_Entrada->FieldByName("CODIGO_MATERIAL").ReadOnly = true;
    NotaImportadaXML = false;
    item->AlteraRegistro(*e.Q_Item_Entrada);
    recarrega();
  };
}

}  // namespace entry_invoice
