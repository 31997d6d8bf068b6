// U_Nota_Entrada_Detalhe_OC_Novo.cpp - the invoices that delivered an order item.
#include "entry_invoice/U_Nota_Entrada_Detalhe_OC_Novo.h"

#include "platform/db/Query.h"
#include "platform/vcl/DBCtrls.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/cxGrid.h"

#include <utility>

namespace entry_invoice {

using namespace platform::vcl;

// Builds the whole form in code. The labels at the top read the current row of `itens`, while the
// grid reads the form's own Q_Notas through DS_Notas, which is built on that query and so needs it
// declared first. `itens` is held by address, so it must stay alive as long as these controls use
// it. Nothing here opens Q_Notas or fills its three parameters; the grid stays empty until that is
// done.
TF_Nota_Entrada_Detalhe_OC_Novo::TF_Nota_Entrada_Detalhe_OC_Novo(platform::db::TDataSource& itens)
    : TF_DetailGrid5(nullptr),
      Q_Notas(std::make_unique<platform::db::TQuery>()),
      DS_Notas(std::make_unique<platform::db::TDataSource>(Q_Notas.get())) {
  SetName("F_Nota_Entrada_Detalhe_OC_Novo");
  SetCaption("Notas de Entrada vinculadas ao Item da Ordem de Compra");
  SetBounds(0, 0, 900, 480);
  B_Novo->SetVisible(false);
  B_Grava->SetVisible(false);
  DBText3 = new TDBText(this);
  DBText3->SetName("DBText3");
  DBText3->SetParent(this);
  DBText3->SetBounds(8, 42, 600, 17);
  DBText3->SetDataSource(&itens);
  DBText3->SetDataField("CODIGO_DESCRICAO_MATERIAL");
  const std::pair<const char*, const char*> rotulos[] = {
      {"Ano / Ordem Compra", "ANO_NUMERO_ORDEM_COMPRA"}, {"Valor Unitário", "VALOR_UNITARIO"},
      {"Impostos", "VALOR_IMPOSTOS"},          {"Frete", "FRETE"},
      {"Acréscimos", "ACRESCIMO_VALOR"},       {"Descontos", "DESCONTO_VALOR"},
      {"Valor Total", "VALOR_TOTAL"},          {"Quantidade Comprada", "QUANTIDADE"},
      {"Quantidade Recebida", "QUANTIDADE_RECEBIDA"}, {"Saldo", "QUANTIDADE_SALDO"},
  };
  // Ten label and value pairs sit side by side, 86 wide on a step of 88. The last one starts at 8
  // + 9 * 88 = 800 and ends at 886, just inside the form's width of 900, so an eleventh would not
  // fit.
  int x = 8;
  for (const auto& [legenda, campo] : rotulos) {
    auto* l = new TLabel(this);
    l->SetParent(this);
    l->SetCaption(legenda);
    l->SetBounds(x, 64, 86, 16);
    auto* t = new TDBText(this);
    // The component name is derived from the field, as in DBText_FRETE, so a field may be listed
    // once only if names are to stay unique.
    t->SetName(std::string("DBText_") + campo);
    t->SetParent(this);
    t->SetBounds(x, 80, 86, 17);
    t->SetDataSource(&itens);
    t->SetDataField(campo);
    x += 88;
  }
  GroupBox1 = new TGroupBox(this);
  GroupBox1->SetName("GroupBox1");
  GroupBox1->SetParent(this);
  GroupBox1->SetCaption(" Notas de Entrada ");
  GroupBox1->SetBounds(0, 104, 900, 370);
  Q_Notas->Name = "Q_Notas";
  Q_Notas->DatabaseName = "Data_Base";
  // The document model is the invoice's own and, when that is null, the one of its category. A
  // filled DATA_BAIXA_DIVERGENCIA shows FECHADA whatever SITUACAO holds, and so does a code
  // outside the list. Quantity, unit and values come from the order item, not from the invoice.
  // The outer joins keep invoices that lack a supplier, category or model.
  Q_Notas->SQL.SetText(
      "SELECT /*PRG #1754*/ NVL(MD.CODIGO, MC.CODIGO) MODELO, N.ESPECIE, N.SERIE, N.NOTA_ENTRADA,\n"
      "       N.DATA_EMISSAO, N.DATA_ENTRADA,\n"
      "       DECODE(N.DATA_BAIXA_DIVERGENCIA, NULL,\n"
      "              DECODE(N.SITUACAO, 'A', 'ABERTA', 'C', 'CANCELADA', 'R', 'DENEGADA',\n"
      "                     'D', 'DIVERGÊNCIAS', 'V', 'ADVERTÊNCIAS', 'FECHADA'), 'FECHADA') SITUACAO,\n"
      "       N.CODIGO_FORNECEDOR, F.RAZAO_SOCIAL, I.QUANTIDADE, I.CODIGO_UNIDADE_MEDIDA,\n"
      "       I.VALOR_UNITARIO, I.VALOR_TOTAL\n"
      "  FROM TALVO_MAT.V_ORDEM_COMPRA_ENTREGUE V, TALVO_MAT.NOTA_ENTRADA N, TALVO_MAT.ITEM_COMPRA I,\n"
      "       TALVO_MAT.FORNECEDOR F, TALVO_MAT.CATEGORIA_NOTA_ENTRADA T,\n"
      "       TALVO_FIS.MODELO_DOCUMENTO_EFD MD, TALVO_FIS.MODELO_DOCUMENTO_EFD MC\n"
      " WHERE V.ANO_ORDEM_COMPRA = :ANO_ORDEM_COMPRA AND V.NUMERO_ORDEM_COMPRA = :NUMERO_ORDEM_COMPRA\n"
      "   AND N.SEQUENCIAL_NOTA_ENTRADA = V.SEQUENCIAL_NOTA_ENTRADA\n"
      "   AND I.ANO_ORDEM_COMPRA = V.ANO_ORDEM_COMPRA AND I.NUMERO_ORDEM_COMPRA = V.NUMERO_ORDEM_COMPRA\n"
      "   AND I.CODIGO_MATERIAL = :CODIGO_MATERIAL\n"
      "   AND F.CODIGO_FORNECEDOR(+) = N.CODIGO_FORNECEDOR\n"
      "   AND T.SEQUENCIAL_CATEGORIA_ENTRADA(+) = N.SEQUENCIAL_CATEGORIA_ENTRADA\n"
      "   AND MD.ID_MODELO_DOCUMENTO_EFD(+) = N.ID_MODELO_DOCUMENTO_EFD\n"
      "   AND MC.ID_MODELO_DOCUMENTO_EFD(+) = T.ID_MODELO_DOCUMENTO_EFD\n"
      " ORDER BY N.NOTA_ENTRADA DESC");
  grdNotas = new TcxGrid(this);
  grdNotas->SetName("grdNotas");
  grdNotas->SetParent(GroupBox1);
  grdNotas->SetBounds(4, 16, 890, 350);
  viewNotas = new TcxGridDBTableView(this);
  viewNotas->SetName("viewNotas");
  viewNotas->DataController.DataSource = DS_Notas.get();
  // Each second name must match a column or alias of the Q_Notas select list; MODELO and SITUACAO
  // exist only as aliases there.
  const std::pair<const char*, const char*> colunas[] = {
      {"Mod.", "MODELO"},           {"Esp.", "ESPECIE"},       {"Série", "SERIE"},
      {"Documento", "NOTA_ENTRADA"}, {"Emissão", "DATA_EMISSAO"}, {"Entrada", "DATA_ENTRADA"},
      {"Situação", "SITUACAO"},     {"Remetente", "CODIGO_FORNECEDOR"}, {"Razão Social", "RAZAO_SOCIAL"},
      {"Quantidade", "QUANTIDADE"}, {"Unid.", "CODIGO_UNIDADE_MEDIDA"}, {"Unitário", "VALOR_UNITARIO"},
      {"Valor Total", "VALOR_TOTAL"},
  };
  for (const auto& [legenda, campo] : colunas) {
    TcxGridDBColumn* c = viewNotas->CreateColumn();
    c->Caption = legenda;
    c->DataBinding.FieldName = campo;
    c->Options.Editing = false;
  }
  grdNotas->AddLevel(viewNotas);
}

// Defaulted here and not in the header, because the header only forward-declares TQuery and
// TDataSource and unique_ptr needs the complete types to delete them.
TF_Nota_Entrada_Detalhe_OC_Novo::~TF_Nota_Entrada_Detalhe_OC_Novo() = default;

}  // namespace entry_invoice
