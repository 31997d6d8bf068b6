// U_Relatorio_Recibo_Nota.cpp - the materials receipt and the list's printing sequence.
#include "print_layouts/forms/U_Relatorio_Recibo_Nota.h"

#include "core/forms/U_Login_Confirmacao.h"
#include "entry_invoice/U_Nota_Entrada_Novo.h"
#include "platform/Exception.h"
#include "platform/SysUtils.h"
#include "platform/UndoGuard.h"
#include "platform/db/Query.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/StdCtrls.h"
#include "print_layouts/forms/ElementosRelatorio.h"

#include <cstdint>

namespace print_layouts {

using namespace platform::print;
using platform::db::TQuery;
using platform::vcl::TAlignment;
using relatorio::Campo;
using relatorio::Elemento;

// Set by ImprimeReciboNota for the length of one print and put back to null by its guard, so it
// must not be kept or used after that call.
TF_Relatorio_Recibo_Nota* F_Relatorio_Recibo_Nota = nullptr;

namespace {

// The invoice's number, supplier and date repeat on each item row, which lets the header band read
// them from the same query as the detail. The joins are inner: an item without a material row is
// dropped, and an invoice without a supplier row yields nothing.
constexpr const char* kSqlRecibo =
    "SELECT Nota_Entrada.Nota_Entrada,\n"
    "       Nota_Entrada.Codigo_Fornecedor,\n"
    "       Fornecedor.Razao_Social,\n"
    "       Nota_Entrada.Data_Entrada,\n"
    "       Item_Entrada.Codigo_Material,\n"
    "       Material.Nome,\n"
    "       Item_Entrada.Unidade_Entrada,\n"
    "       Item_Entrada.Quantidade_Und,\n"
    "       Item_Entrada.Quantidade_Conferida\n"
    "  FROM TALVO_MAT.Item_Entrada\n"
    " INNER JOIN TALVO_MAT.Nota_Entrada\n"
    "    ON (Item_Entrada.Sequencial_Nota_Entrada = Nota_Entrada.Sequencial_Nota_Entrada)\n"
    " INNER JOIN TALVO_MAT.Fornecedor\n"
    "    ON (Nota_Entrada.Codigo_Fornecedor = Fornecedor.Codigo_Fornecedor)\n"
    " INNER JOIN TALVO_MAT.Material\n"
    "    ON (Item_Entrada.Codigo_Material = Material.Codigo_Material)\n"
    " WHERE Nota_Entrada.Sequencial_Nota_Entrada = :sequencial_nota\n"
    " ORDER BY Material.Nome";

// Sorted by year and then number, although the header prints the number first: 15/2023 comes
// before 3/2024.
constexpr const char* kSqlOrdens =
    "SELECT Ano_Ordem_Compra, Numero_Ordem_Compra\n"
    "  FROM TALVO_MAT.Ordem_Compra_Entregue\n"
    " WHERE Sequencial_Nota_Entrada = :sequencial_nota\n"
    " ORDER BY Ano_Ordem_Compra, Numero_Ordem_Compra";

// Each half serves one kind of order: type 'E' takes its users from Usuario_Alcada_Especial, type
// 'N' from Usuario_Alcada, and an order of another type adds no name. All users linked to the
// order's Sequencial_Alcada are listed, not one per order. UNION drops a user found by both
// halves, and the final ORDER BY sorts the joined result.
constexpr const char* kSqlAutorizantes =
    "SELECT DISTINCT All_Users.Username USUARIO\n"
    "  FROM All_Users, TALVO_MAT.Ordem_Compra_Entregue OCE, TALVO_MAT.Usuario_Alcada_Especial UAE\n"
    " WHERE OCE.Sequencial_Nota_Entrada = :sequencial_nota\n"
    "   AND TALVO_MAT.Tipo_Alcada(OCE.Ano_Ordem_Compra, OCE.Numero_Ordem_Compra) = 'E'\n"
    "   AND UAE.Sequencial_Alcada_Especial = TALVO_MAT.Sequencial_Alcada(OCE.Ano_Ordem_Compra, OCE.Numero_Ordem_Compra)\n"
    "   AND All_Users.User_Id = UAE.Codigo_Usuario\n"
    "UNION\n"
    "SELECT DISTINCT All_Users.Username USUARIO\n"
    "  FROM All_Users, TALVO_MAT.Ordem_Compra_Entregue OCE, TALVO_MAT.Usuario_Alcada UA\n"
    " WHERE OCE.Sequencial_Nota_Entrada = :sequencial_nota\n"
    "   AND TALVO_MAT.Tipo_Alcada(OCE.Ano_Ordem_Compra, OCE.Numero_Ordem_Compra) = 'N'\n"
    "   AND UA.Sequencial_Alcada = TALVO_MAT.Sequencial_Alcada(OCE.Ano_Ordem_Compra, OCE.Numero_Ordem_Compra)\n"
    "   AND All_Users.User_Id = UA.Codigo_Usuario\n"
    " ORDER BY 1";

// The users come from the items of the delivered orders. DISTINCT names someone once however many
// items carry the name, and items without a user are skipped.
constexpr const char* kSqlExecutores =
    "SELECT DISTINCT Item_Compra.Usuario USUARIO\n"
    "  FROM TALVO_MAT.Item_Compra, TALVO_MAT.Ordem_Compra_Entregue OCE\n"
    " WHERE OCE.Sequencial_Nota_Entrada = :sequencial_nota\n"
    "   AND Item_Compra.Ano_Ordem_Compra = OCE.Ano_Ordem_Compra\n"
    "   AND Item_Compra.Numero_Ordem_Compra = OCE.Numero_Ordem_Compra\n"
    "   AND Item_Compra.Usuario IS NOT NULL\n"
    " ORDER BY 1";

// The query is returned closed and without its key; ImprimeReciboNota binds sequencial_nota and
// opens it.
std::unique_ptr<TQuery> consulta(const char* sql) {
  auto q = std::make_unique<TQuery>();
  q->DatabaseName = "Data_Base";
  q->SQL.SetText(sql);
  return q;
}

}  // namespace

TF_Relatorio_Recibo_Nota::TF_Relatorio_Recibo_Nota(platform::vcl::TComponent* owner) : TF_Relatorio_Default(owner) {
  SetName(platform::vcl::UniqueComponentName(Owner(), "F_Relatorio_Recibo_Nota"));
  QRLabel1->Caption = "Recibo Materiais";
  Title = "Recibo Materiais";
  // Must come before PrintableWidth is read below, since the lists and the "Itens" heading are
  // sized from the landscape width.
  Page.Orientation = TPrinterOrientation::poLandscape;
  Q_Recibo = consulta(kSqlRecibo);
  Q_Ordem_Compra = consulta(kSqlOrdens);
  Q_Autorizante = consulta(kSqlAutorizantes);
  Q_Executor = consulta(kSqlExecutores);
  DataSet = Q_Recibo.get();
  const int largura = Page.PrintableWidth();

  QRBand1 = new TQRBand(this);
  QRBand1->SetName("QRBand1");
  QRBand1->SetBandType(rbColumnHeader);
  QRBand1->SetParentReport(this);
  QRBand1->Height = 150;
  TQuery& r = *Q_Recibo;
  relatorio::Rotulo(*this, QRBand1, "Nota:", 0, 4, 40, TAlignment::taLeftJustify, true);
  Campo(*this, QRBand1, r, "NOTA_ENTRADA", 44, 4, 80, TAlignment::taRightJustify);
  relatorio::Rotulo(*this, QRBand1, "Fornecedor:", 150, 4, 80, TAlignment::taLeftJustify, true);
  Campo(*this, QRBand1, r, "CODIGO_FORNECEDOR", 234, 4, 60, TAlignment::taRightJustify);
  Elemento<TQRLabel>(*this, QRBand1, 298, 4, 10)->Caption = "-";
  Campo(*this, QRBand1, r, "RAZAO_SOCIAL", 312, 4, 380);
  relatorio::Rotulo(*this, QRBand1, "Dt. Entrada:", 760, 4, 90, TAlignment::taLeftJustify, true);
  Campo(*this, QRBand1, r, "DATA_ENTRADA", 854, 4, 90);
  // Adds one header line: a bold caption 150 wide, then an empty label from 154 to the right edge.
  // The label is returned so that its text can be set at print time.
  const auto lista = [&](const char* caption, const char* nome, int y) {
    relatorio::Rotulo(*this, QRBand1, caption, 0, y, 150, TAlignment::taLeftJustify, true);
    auto* l = Elemento<TQRLabel>(*this, QRBand1, 154, y, largura - 154);
    l->SetName(nome);
    return l;
  };
  QRLabel9 = lista("O.C.:", "QRLabel9", 24);
  QRLabel20 = lista("Autorizante Compra:", "QRLabel20", 44);
  QRLabel21 = lista("Executor Compra:", "QRLabel21", 64);
  QRLabel22 = lista("Receptor Compra:", "QRLabel22", 84);
  auto* itens = relatorio::Rotulo(*this, QRBand1, "Itens", 0, 108, largura, TAlignment::taCenter, true);
  itens->AlignToBand = true;
  // These positions and widths match the Campo calls of QRBand3 below and have to change with
  // them.
  relatorio::Rotulo(*this, QRBand1, "Código", 0, 130, 70, TAlignment::taRightJustify, true);
  relatorio::Rotulo(*this, QRBand1, "Material", 80, 130, 560, TAlignment::taLeftJustify, true);
  relatorio::Rotulo(*this, QRBand1, "Und.", 650, 130, 50, TAlignment::taLeftJustify, true);
  relatorio::Rotulo(*this, QRBand1, "Qtd. Nota", 710, 130, 150, TAlignment::taRightJustify, true);
  relatorio::Rotulo(*this, QRBand1, "Qtd. Conferida", 870, 130, 170, TAlignment::taRightJustify, true);
  QRBand1->BeforePrint = [this](TQRCustomBand* s, bool& p) { QRBand1BeforePrint(s, p); };

  QRBand3 = new TQRBand(this);
  QRBand3->SetName("QRBand3");
  QRBand3->SetBandType(rbDetail);
  QRBand3->SetParentReport(this);
  QRBand3->Height = 17;
  Campo(*this, QRBand3, r, "CODIGO_MATERIAL", 0, 0, 70, TAlignment::taRightJustify);
  Campo(*this, QRBand3, r, "NOME", 80, 0, 560);
  Campo(*this, QRBand3, r, "UNIDADE_ENTRADA", 650, 0, 50);
  Campo(*this, QRBand3, r, "QUANTIDADE_UND", 710, 0, 150, TAlignment::taRightJustify);
  Campo(*this, QRBand3, r, "QUANTIDADE_CONFERIDA", 870, 0, 170, TAlignment::taRightJustify);
}

// Kept in this file, where TQuery is a complete type, as the unique_ptr members require.
TF_Relatorio_Recibo_Nota::~TF_Relatorio_Recibo_Nota() = default;

// Needs the three list queries already open. Each run starts from empty strings and calls First(),
// because the previous page left the queries at their end; without that, later pages would show
// empty lists. A query with no rows gives a blank caption. QRLabel22 is not touched here.
void TF_Relatorio_Recibo_Nota::QRBand1BeforePrint(TQRCustomBand*, bool&) {
  std::string ordens, autorizantes, executores;
  for (Q_Ordem_Compra->First(); !Q_Ordem_Compra->Eof(); Q_Ordem_Compra->Next())
    ordens += Q_Ordem_Compra->FieldByName("NUMERO_ORDEM_COMPRA").AsString() + "/" +
              Q_Ordem_Compra->FieldByName("ANO_ORDEM_COMPRA").AsString() + "; ";
  for (Q_Autorizante->First(); !Q_Autorizante->Eof(); Q_Autorizante->Next())
    autorizantes += platform::Trim(Q_Autorizante->FieldByName("USUARIO").AsString()) + "; ";
  for (Q_Executor->First(); !Q_Executor->Eof(); Q_Executor->Next())
    executores += platform::Trim(Q_Executor->FieldByName("USUARIO").AsString()) + "; ";
  QRLabel9->Caption = ordens;
  QRLabel20->Caption = autorizantes;
  QRLabel21->Caption = executores;
}

void ImprimeReciboNota(entry_invoice::TF_Nota_Entrada_Novo& lista) {
  using namespace platform::vcl;
  std::string receptor;
  {
    // The inner block frees the login form before the printer dialog opens, and the guard also
    // covers the early return and exceptions. The user's name is copied out first because the form
    // is gone afterwards.
    auto* login = Create<core::TF_Login_Confirmacao>(&lista);
    platform::UndoGuard libera([login] { login->Free(); });
    login->Usuario->SetEnabled(false);
    login->ShowModal();
    if (!login->conectou) return;
    receptor = login->current_user;
  }
  TPrintDialog dialogo;
  // Cancelling here leaves nothing to undo, as the report has not been created yet.
  if (!dialogo.Execute()) return;
  // Created without an owner, so the guard below is what deletes it, even if a query or the
  // printing throws.
  F_Relatorio_Recibo_Nota = new TF_Relatorio_Recibo_Nota();
  platform::UndoGuard libera([] {
    delete F_Relatorio_Recibo_Nota;
    F_Relatorio_Recibo_Nota = nullptr;
  });
  TF_Relatorio_Recibo_Nota& r = *F_Relatorio_Recibo_Nota;
  // Clears the receiver's label too, so this has to run before QRLabel22 is filled below.
  for (TQRLabel* l : {r.QRLabel9, r.QRLabel20, r.QRLabel21, r.QRLabel22}) l->Caption.clear();
  const auto chave = static_cast<std::int32_t>(lista.Q_Nota_Entrada->FieldByName("SEQUENCIAL_NOTA_ENTRADA").AsFloat());
  // All four queries get the same invoice key and must be open before Print: Q_Recibo feeds the
  // bands, and the header handler walks the other three without opening them.
  for (TQuery* q : {r.Q_Recibo.get(), r.Q_Ordem_Compra.get(), r.Q_Executor.get(), r.Q_Autorizante.get()}) {
    q->Close();
    q->ParamByName("sequencial_nota").SetAsInteger(chave);
    q->Open();
  }
  // Applied after Open, once the field exists. Only the counted quantity gets this mask; the
  // invoiced one keeps its default format.
  r.Q_Recibo->FieldByName("QUANTIDADE_CONFERIDA").DisplayFormat = "###,###,##0.00";
  // Set once for the whole print; the header handler leaves it alone, so the name stays the same
  // on each page.
  r.QRLabel22->Caption = receptor;
  r.Copies = dialogo.Copies;
  r.Print();
}

}  // namespace print_layouts
