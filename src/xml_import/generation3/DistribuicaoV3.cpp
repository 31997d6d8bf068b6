// DistribuicaoV3.cpp - the generation-3 cost distribution: the row rules
// (account and cost object named, no row of an account without value), the
// add and delete buttons, and the rows the save proposes (from the listed
// purchase orders while the distribution is empty, the multi-CT-e row, the
// freight row of a freight category).
#include "core/RotinasBanco.h"
#include "core/utils/Valores.h"
#include "entry_invoice/U_Nota_Entrada_Novo.h"
#include "platform/SysUtils.h"
#include "platform/db/MemoryData.h"
#include "platform/db/Query.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/cxGrid.h"
#include "suite/ValorDistribuirItem.h"
#include "xml_import/generation3/U_Nota_Entrada_DE_PARA_Produtos_V3_Novo.h"

namespace xml_import::generation3 {

using namespace platform::vcl;
using platform::Variant;
using platform::db::TField;
using platform::db::TRxMemoryData;

// Keeps the cost distribution table consistent and adds rows to it, either from the buttons or
// from the proposals. The handlers set here run on whichever path writes a row: a code change
// fetches its description into the same row, and posting checks the value. The proposals read the
// item table and write through the same fields, so they have to run after this method for the
// descriptions and checks to apply. Both tables are shared state, and the proposals also change
// the distribution's filter and, for purchase orders, the item table's current row.
void TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo::ligaRegrasDistribuicao() {
  TRxMemoryData& d = *RxMDistribuicaoCusto;
  // An emptied code returns early and leaves the description as it was. The account must belong to
  // the current company or to the company that has the current one as a branch in FILIAL;
  // otherwise the exception stops the change before a description is written.
  d.FieldByName("CodigoContaContabil").OnChange = [this](TField& f) {
    if (f.AsString().empty()) return;
    auto q = core::NovaQuery();
    q->SQL.SetText(
        "SELECT C.DESCRICAO   FROM TALVO_FIS.CONTA_CONTABIL C WHERE C.CONTA = :CONTA "
        "   AND (C.CODIGO_EMPRESA = :EMPRESA OR C.CODIGO_EMPRESA IN (SELECT F.CODIGO_EMPRESA FROM TALVO_FIS.FILIAL F "
        "                                                           WHERE F.CODIGO_EMPRESA_FILIAL = :EMPRESA))");
    q->ParamByName("CONTA").SetAsFloat(f.AsFloat());
    q->ParamByName("EMPRESA").SetAsFloat(CodigoEmpresa);
    q->Open();
    if (q->IsEmpty()) throw platform::Exception("Conta Contábil não existe!");
    f.DataSet().FieldByName("ContaContabil").SetAsString(q->FieldByName("DESCRICAO").AsString());
  };
  d.FieldByName("CodigoObjetoCusto").OnChange = [](TField& f) {
    if (f.AsString().empty()) return;
    auto q = core::NovaQuery();
    q->SQL.SetText("SELECT DESCRICAO FROM TALVO_GER.OBJETO_CUSTO WHERE CODIGO_OBJETO_CUSTO = :CODIGO");
    // The code field holds text, so it is converted before binding; -1 is handed over as the value
    // for text that does not convert.
    q->ParamByName("CODIGO").SetAsFloat(core::TextoParaValor(f.AsString(), -1));
    q->Open();
    if (q->IsEmpty()) throw platform::Exception("Objeto de Custo não existe!");
    f.DataSet().FieldByName("ObjetoCusto").SetAsString(q->FieldByName("DESCRICAO").AsString());
  };
  // Only a positive account demands a value: account 3101 with value 0 or null is refused, while a
  // row whose account is still empty may be posted. The add button depends on that second case.
  d.BeforePost = [](platform::db::TDataSet& ds) {
    const Variant conta = ds.FieldByName("CodigoContaContabil").Value();
    const Variant valor = ds.FieldByName("Valor").Value();
    if (!conta.IsClear() && conta.AsFloat() > 0 && (valor.IsClear() || valor.AsFloat() == 0))
      throw platform::Exception("É necessário informar o Valor! ");
  };
  auto botao = [this](const char* nome, const char* caption, const char* dica, int y,
                      std::function<void(TObject*)> clique) {
    auto* b = new TSpeedButton(this);
    b->SetName(nome);
    b->SetParent(GBDistribuicao);
    b->SetBounds(1150, y, 24, 22);
    b->SetCaption(caption);
    b->SetHint(dica);
    b->OnClick = std::move(clique);
    return b;
  };
  BIncluirDistribuicao = botao("BIncluirDistribuicao", "+", "Inclui Distribuição Financeira", 16,
                               [this](TObject* s) { BIncluirDistribuicaoClick(s); });
  BExcluirDistribuicao = botao("BExcluirDistribuicao", "-", "Exclui Distribuição Financeira", 40,
                               [this](TObject* s) { BExcluirDistribuicaoClick(s); });
}

// Posts a starter row at once, with value 0 and no account, which the BeforePost rule lets
// through. With items loaded, the row takes the current item's keys, so the item table's cursor
// decides which item the new cost belongs to; without items the keys stay empty.
void TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo::BIncluirDistribuicaoClick(TObject*) {
  TRxMemoryData& d = *RxMDistribuicaoCusto;
  TRxMemoryData& it = *RxMemoryData;
  if (!d.Active()) d.Open();
  d.Append();
  d.FieldByName("Valor").SetAsFloat(0);
  if (it.Active() && !it.IsEmpty()) {
    d.FieldByName("id_item").SetValue(it.FieldByName("id_item").Value());
    d.FieldByName("ProdutoPara").SetValue(it.FieldByName("ProdutoPara").Value());
    d.FieldByName("CodigoAlmoxarifado").SetValue(it.FieldByName("CodigoAlmoxarifado").Value());
  }
  d.Post();
  if (cxGridDBDistribuicaoFinanceira->CanFocus()) cxGridDBDistribuicaoFinanceira->SetFocus();
}

void TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo::BExcluirDistribuicaoClick(TObject*) {
  TRxMemoryData& d = *RxMDistribuicaoCusto;
  if (d.Active() && !d.IsEmpty()) d.Delete();
}

// The filter is switched off first so that the emptiness test sees the rows of all items and not
// just those of a filtered view. One existing row, or a memo holding only blank lines, ends the
// method without a proposal.
void TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo::geraDistribuicaoOrdemCompra() {
  TRxMemoryData& d = *RxMDistribuicaoCusto;
  if (!d.Active()) d.Open();
  d.SetFiltered(false);
  bool ordens = false;
  for (std::size_t i = 0; i < Memo_OrdemCompra->Lines().Count() && !ordens; ++i)
    ordens = !platform::Trim(Memo_OrdemCompra->Lines()[i]).empty();
  if (!d.IsEmpty() || !ordens) return;
  TRxMemoryData& it = *RxMemoryData;
  for (int r = 1; r <= it.RecordCount(); ++r) {
    // Only items with AplicacaoDireta equal to 1 get a distribution; null counts as not direct.
    // The item is made current before the load, which receives just the material code.
    if (it.RowValue(r, "AplicacaoDireta").IsClear() || it.RowValue(r, "AplicacaoDireta").AsInteger() != 1) continue;
    it.SetRecNo(r);
    carregaDistribuicaoOrdemCompra(core::TextoParaValor(it.FieldByName("ProdutoPara").AsString(), 0));
  }
  d.SetFiltered(false);
}

namespace {

/// One row for the item table's first row: its item, material and warehouse, the account and object given.
void linhaDoPrimeiroItem(TRxMemoryData& d, TRxMemoryData& it, double conta, double objeto, double valor) {
  // The table must already be open and the item table must have a row 1. Setting the account runs
  // its lookup, and the value may follow later because the value rule waits for Post. The cents
  // rounding comes before that rule, so 0.004 becomes 0 and is refused with a positive account.
  d.SetFiltered(false);
  d.Append();
  d.FieldByName("id_item").SetValue(it.RowValue(1, "id_item"));
  d.FieldByName("ProdutoPara").SetValue(it.RowValue(1, "ProdutoPara"));
  d.FieldByName("CodigoAlmoxarifado").SetValue(it.RowValue(1, "CodigoAlmoxarifado"));
  d.FieldByName("CodigoContaContabil").SetAsFloat(conta);
  // A missing object is left empty, since writing 0 would start the object lookup and its
  // exception.
  if (objeto > 0) d.FieldByName("CodigoObjetoCusto").SetAsString(platform::FloatToStr(objeto));
  d.FieldByName("Valor").SetAsFloat(suite::ArredondaCentavos(valor));
  d.Post();
}

}  // namespace

void TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo::geraDistribuicaoMultiCte() {
  TRxMemoryData& it = *RxMemoryData;
  if (!entry_invoice::ImportacaoMultiCTe || it.IsEmpty()) return;
  linhaDoPrimeiroItem(*RxMDistribuicaoCusto, it, MultiCte_CONTA, MultiCte_OBJETO_CUSTO,
                      it.RowValue(1, "ProdutoValor").IsClear() ? 0 : it.RowValue(1, "ProdutoValor").AsFloat());
  // the list's descriptions, as it gave them
  RxMDistribuicaoCusto->Edit();
  // The account and object handlers have already filled these two fields from the database, so the
  // list's texts must be written after them, in a second edit of the row just posted.
  RxMDistribuicaoCusto->FieldByName("ContaContabil").SetAsString(MultiCte_DESCR_CONTA_CONTABIL_MC);
  RxMDistribuicaoCusto->FieldByName("ObjetoCusto").SetAsString(MultiCte_DESCR_OBJETO_CUSTO_MC);
  RxMDistribuicaoCusto->Post();
}

void TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo::geraDistribuicaoFrete() {
  TRxMemoryData& it = *RxMemoryData;
  platform::db::TQuery& c = *q_CategoriaEntrada;
  if (it.IsEmpty() || !c.Active() || c.IsEmpty() || c.FieldByName("FRETE").AsInteger() != 1) return;
  double soma = 0;
  for (int r = 1; r <= it.RecordCount(); ++r)
    soma += it.RowValue(r, "ProdutoValorLiquido").IsClear() ? 0 : it.RowValue(r, "ProdutoValorLiquido").AsFloat();
  // Without the category's freight account the row carries account 0, which the account rule refuses
  // unless such an account exists.
  linhaDoPrimeiroItem(*RxMDistribuicaoCusto, it, c.FieldByName("EMPENHO_FRETE").AsFloat(),
                      c.FieldByName("OBJETO_CUSTO_FRETE").AsFloat(), soma);
}

}  // namespace xml_import::generation3
