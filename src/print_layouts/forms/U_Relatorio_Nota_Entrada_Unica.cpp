// U_Relatorio_Nota_Entrada_Unica.cpp - the single entry-invoice report.
#include "print_layouts/forms/U_Relatorio_Nota_Entrada_Unica.h"

#include "platform/SysUtils.h"
#include "print_layouts/forms/ElementosRelatorio.h"
#include "platform/db/Query.h"

#include <cstdint>
#include <utility>

namespace print_layouts {

using namespace platform::print;
using platform::db::TQuery;
using platform::vcl::TAlignment;
using relatorio::Rotulo;

namespace {

// An item prints only if its material and storeroom codes are above zero and both have a row in
// their tables, so the printed lines need not add up to the invoice's totals. The average cost is
// asked for as of SYSDATE and for the invoice's own company, not the destination, so printing the
// same invoice later can show another cost.
constexpr const char* kSqlItens =
    "SELECT /*PRG #1922*/\n"
    "       I.CODIGO_MATERIAL, MATERIAL.NOME NOME_MATERIAL, I.CODIGO_ALMOXARIFADO, I.QUANTIDADE_UND,\n"
    "       I.UNIDADE_ENTRADA, I.VALOR_TOTAL,\n"
    "       TALVO_MAT.CUSTO_MEDIO(MATERIAL.CODIGO_MATERIAL,SYSDATE, N.CODIGO_EMPRESA) CUSTO_MEDIO\n"
    "  FROM TALVO_MAT.NOTA_ENTRADA N, TALVO_MAT.ITEM_ENTRADA I, TALVO_MAT.MATERIAL, TALVO_MAT.ALMOXARIFADO\n"
    " WHERE I.CODIGO_ALMOXARIFADO > 0\n"
    "   AND I.CODIGO_MATERIAL > 0\n"
    "   AND I.SEQUENCIAL_NOTA_ENTRADA > 0\n"
    "   AND I.CODIGO_MATERIAL = MATERIAL.CODIGO_MATERIAL\n"
    "   AND I.CODIGO_ALMOXARIFADO = ALMOXARIFADO.CODIGO_ALMOXARIFADO\n"
    "   AND I.SEQUENCIAL_NOTA_ENTRADA = N.SEQUENCIAL_NOTA_ENTRADA\n"
    "   AND N.SEQUENCIAL_NOTA_ENTRADA = :SEQUENCIAL_NOTA_ENTRADA\n"
    " ORDER BY I.SEQUENCIAL_ITEM_ENTRADA";

// Shared by the two total boxes and the three numeric item columns, so both show two decimals and
// grouped thousands.
constexpr const char* kValor = "###,##0.00";

/// A boxed field: the frame, its caption above and its value (returned) below.
TQRLabel* caixa(TQuickRep& rep, TQRCustomBand* band, const char* caption, int x, int y, int w) {
  // The shape gets the report as its owner, which frees it; nothing here deletes it.
  auto* s = new TQRShape(&rep);
  s->SetBand(band);
  s->Shape = qrsRectangle;
  s->Left = x;
  s->Top = y;
  s->Width = w;
  // The caption sits at y + 2 and the value at y + 18 inside these 38 units. The rows at 4 and 48
  // depend on it: the first ends at 42, leaving a gap of 6.
  s->Height = 38;
  Rotulo(rep, band, caption, x + 4, y + 2, w - 8)->Font.Size = 7;
  // Created empty; the caller keeps the pointer and the BeforePrint handler writes the value.
  return Rotulo(rep, band, "", x + 4, y + 18, w - 8, TAlignment::taLeftJustify, true);
}

}  // namespace

// The invoice query is kept by reference and read only when the report is printed, so it must
// outlive the report and stay on the same invoice until then.
TF_Relatorio_Nota_Entrada_Unica::TF_Relatorio_Nota_Entrada_Unica(platform::vcl::TComponent* owner, TQuery& nota)
    : TF_Relatorio_Default(owner), m_nota(nota) {
  SetName(platform::vcl::UniqueComponentName(Owner(), "F_Relatorio_Nota_Entrada_Unica"));
  QRLabel1->Caption = "Nota de Entrada";
  Title = "Nota de Entrada";
  Query1 = std::make_unique<TQuery>();
  Query1->DatabaseName = "Data_Base";
  Query1->SQL.SetText("SELECT 1 FROM DUAL");
  Q_Item_Entrada = std::make_unique<TQuery>();
  Q_Item_Entrada->DatabaseName = "Data_Base";
  Q_Item_Entrada->SQL.SetText(kSqlItens);
  DataSet = Query1.get();

  Corpo = new TQRBand(this);
  Corpo->SetName("Corpo");
  Corpo->SetBandType(rbDetail);
  Corpo->SetParentReport(this);
  Corpo->Height = 150;
  // Boxes are 6 apart and fill a width of 718: this one ends at 120 and the next starts at 126,
  // while the last starts at 570 and is 148 wide. Widening one means moving those to its right.
  NotaEntradaID = caixa(*this, Corpo, "Número", 0, 4, 120);
  EmpresaOrigemID = caixa(*this, Corpo, "Empresa Origem", 126, 4, 140);
  EmpresaDestinoID = caixa(*this, Corpo, "Empresa Destino", 272, 4, 140);
  DataEntrada = caixa(*this, Corpo, "Entrada", 418, 4, 146);
  DataEmissao = caixa(*this, Corpo, "Emissão", 570, 4, 148);
  TotalItens = caixa(*this, Corpo, "Total dos Itens", 0, 48, 200);
  TotalGeral = caixa(*this, Corpo, "Total da Nota", 206, 48, 200);
  auto* titulo = Rotulo(*this, Corpo, "M A T E R I A I S", 0, 98, 718, TAlignment::taCenter, true);
  titulo->AlignToBand = true;
  // The headings' left edges and widths are repeated in the Campo calls of the Materiais band;
  // change both together or the columns drift from their titles.
  const int y = 124;
  Rotulo(*this, Corpo, "Item", 0, y, 45, TAlignment::taLeftJustify, true);
  Rotulo(*this, Corpo, "Material", 50, y, 285, TAlignment::taLeftJustify, true);
  Rotulo(*this, Corpo, "Almox.", 340, y, 45, TAlignment::taLeftJustify, true);
  Rotulo(*this, Corpo, "Qtde.", 390, y, 80, TAlignment::taRightJustify, true);
  Rotulo(*this, Corpo, "Unid.", 480, y, 45, TAlignment::taLeftJustify, true);
  Rotulo(*this, Corpo, "Total", 530, y, 80, TAlignment::taRightJustify, true);
  Rotulo(*this, Corpo, "C.Médio (R$)", 618, y, 100, TAlignment::taRightJustify, true);
  auto* linha = new TQRShape(this);
  linha->SetBand(Corpo);
  linha->Shape = qrsHorLine;
  linha->Left = 0;
  linha->Top = 140;
  linha->Width = 718;
  linha->Height = 8;

  Materiais = new TQRSubDetail(this);
  Materiais->SetName("Materiais");
  Materiais->SetParentReport(this);
  Materiais->DataSet = Q_Item_Entrada.get();
  Materiais->Height = 16;
  relatorio::Campo(*this, Materiais, *Q_Item_Entrada, "CODIGO_MATERIAL", 0, 0, 45);
  relatorio::Campo(*this, Materiais, *Q_Item_Entrada, "NOME_MATERIAL", 50, 0, 285);
  relatorio::Campo(*this, Materiais, *Q_Item_Entrada, "CODIGO_ALMOXARIFADO", 340, 0, 45);
  relatorio::Campo(*this, Materiais, *Q_Item_Entrada, "QUANTIDADE_UND", 390, 0, 80, TAlignment::taRightJustify);
  relatorio::Campo(*this, Materiais, *Q_Item_Entrada, "UNIDADE_ENTRADA", 480, 0, 45);
  relatorio::Campo(*this, Materiais, *Q_Item_Entrada, "VALOR_TOTAL", 530, 0, 80, TAlignment::taRightJustify);
  relatorio::Campo(*this, Materiais, *Q_Item_Entrada, "CUSTO_MEDIO", 618, 0, 100, TAlignment::taRightJustify);

  BeforePrint = [this](TQuickRep* s, bool& p) { F_Relatorio_Nota_Entrada_UnicaBeforePrint(s, p); };
}

// Defined here because the header only forward-declares TQuery, and unique_ptr needs the full type
// to destroy it.
TF_Relatorio_Nota_Entrada_Unica::~TF_Relatorio_Nota_Entrada_Unica() = default;

void TF_Relatorio_Nota_Entrada_Unica::F_Relatorio_Nota_Entrada_UnicaBeforePrint(TQuickRep*, bool& PrintReport) {
  // Closed first so that Open runs the query again with the new key instead of keeping the rows of
  // an earlier run.
  Q_Item_Entrada->Close();
  Q_Item_Entrada->ParamByName("SEQUENCIAL_NOTA_ENTRADA")
      .SetAsInteger(static_cast<std::int32_t>(m_nota.FieldByName("SEQUENCIAL_NOTA_ENTRADA").AsFloat()));
  Q_Item_Entrada->Open();
  // Set after Open, when the result's fields are there to be found. The zero masks pad the codes:
  // material 42 prints as 00042, storeroom 7 as 007.
  for (auto [f, mascara] : {std::pair{"CODIGO_MATERIAL", "00000"}, {"CODIGO_ALMOXARIFADO", "000"},
                            {"QUANTIDADE_UND", kValor}, {"VALOR_TOTAL", kValor}, {"CUSTO_MEDIO", kValor}})
    Q_Item_Entrada->FieldByName(f).DisplayFormat = mascara;
  if (!Query1->Active()) Query1->Open();
  // A null date leaves its box blank instead of being formatted as if it held a value.
  const auto data = [this](const char* f) {
    const platform::db::TField& c = m_nota.FieldByName(f);
    return c.IsNull() ? std::string() : platform::DateToStr(c.AsDateTime());
  };
  NotaEntradaID->Caption = m_nota.FieldByName("NOTA_ENTRADA").AsString();
  EmpresaOrigemID->Caption = m_nota.FieldByName("CODIGO_EMPRESA").AsString();
  DataEntrada->Caption = data("DATA_ENTRADA");
  DataEmissao->Caption = data("DATA_EMISSAO");
  // Both totals come from the invoice row and are not summed from the printed items.
  TotalItens->Caption = platform::FormatFloat(kValor, m_nota.FieldByName("TOTAL_PRODUTOS").AsFloat());
  TotalGeral->Caption = platform::FormatFloat(kValor, m_nota.FieldByName("VALOR_TOTAL").AsFloat());
  // EmpresaDestino has to be assigned between construction and printing; left alone, the box
  // prints empty.
  EmpresaDestinoID->Caption = EmpresaDestino;
  PrintReport = true;
}

}  // namespace print_layouts
