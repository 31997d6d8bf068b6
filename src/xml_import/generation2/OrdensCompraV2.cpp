// OrdensCompraV2.cpp - the generation-2 purchase-order memo: its buttons,
// the picker that adds the chosen order as a line, and the refresh of every
// item's material that follows. The lines reach the statements only as
// bound values (the direct-order check, the IN-list of the warehouse and
// distribution lookups).
#include "core/utils/Valores.h"
#include "platform/SysUtils.h"
#include "platform/UndoGuard.h"
#include "platform/db/MemoryData.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"
#include "xml_import/generation2/MapeamentoV2.h"

namespace xml_import::generation2 {

using namespace platform::vcl;
using platform::Variant;
using platform::db::TDataSetState;
using platform::db::TRxMemoryData;

void TF_Nota_Entrada_DE_PARA_Produtos_V2_Novo::criaOrdensCompra() {
  auto* cabecalho = dynamic_cast<TWinControl*>(FindComponent("pCabecalho"));
  auto botao = [this, cabecalho](const char* nome, const char* caption, const char* dica, int x) {
    auto* b = new TSpeedButton(this);
    b->SetName(nome);
    b->SetParent(cabecalho);
    b->SetBounds(x, 80, 56, 22);
    b->SetCaption(caption);
    b->SetHint(dica);
    return b;
  };
  B_OrdemCompra = botao("B_OrdemCompra", "Ordem", "Ordem de Compra", 530);
  B_LimpaOC = botao("B_LimpaOC", "Limpar", "Limpar", 590);
  B_OrdemCompra->OnClick = [this](TObject* s) { B_OrdemCompraClick(s); };
  B_LimpaOC->OnClick = [this](TObject* s) { B_LimpaOCClick(s); };
}

void TF_Nota_Entrada_DE_PARA_Produtos_V2_Novo::FormShow(TObject* Sender) {
  TF_ImportacaoXML::FormShow(Sender);
  B_OrdemCompra->SetVisible(Memo_OrdemCompra->Visible());
  B_LimpaOC->SetVisible(Memo_OrdemCompra->Visible());
}

void TF_Nota_Entrada_DE_PARA_Produtos_V2_Novo::B_OrdemCompraClick(TObject*) {
  const Variant v = pesquisaOrdemCompra();
  if (v.IsClear() || v.AsString().empty()) return;
  Memo_OrdemCompra->Lines().Add(v.AsString());
  atualizaMateriaisItens();
}

void TF_Nota_Entrada_DE_PARA_Produtos_V2_Novo::B_LimpaOCClick(TObject*) { Memo_OrdemCompra->Lines().Clear(); }

void TF_Nota_Entrada_DE_PARA_Produtos_V2_Novo::atualizaMateriaisItens() {
  TRxMemoryData& t = *RxMemoryData;
  if (!t.Active() || t.IsEmpty() || t.FieldByName("ProdutoPara").AsString().empty()) return;
  const int atual = t.RecNo();
  platform::UndoGuard volta([&t, atual] {
    if (t.State() == TDataSetState::dsBrowse && atual >= 1 && atual <= t.RecordCount()) t.SetRecNo(atual);
  });
  m_mapeamento->todasLinhas = true;
  platform::UndoGuard fim([this] { m_mapeamento->todasLinhas = false; });
  for (int r = 1; r <= t.RecordCount(); ++r) {
    t.SetRecNo(r);
    const std::string material = t.FieldByName("ProdutoPara").AsString();
    if (material.empty()) {
      // a row without material finds none: its box, as a material gone or blocked
      t.Edit();
      t.FieldByName("DescricaoProdutoPara").Clear();
      t.Post();
      Application->MessageBox(nNF + " - Material não existe ou está bloqueado!", "Material",
                              MB_OK | MB_ICONINFORMATION);
      continue;
    }
    rxmDataProdutoChange();
    if (t.FieldByName("ProdutoPara").AsString().empty()) continue;
    if (t.FieldByName("AplicacaoDireta").AsInteger() == 1 && RxMemoryOrdemCompra->Active() &&
        !RxMemoryOrdemCompra->IsEmpty())
      carregaDistribuicaoOrdemCompra(core::TextoParaValor(material, 0));
  }
}

}  // namespace xml_import::generation2
