// U_eDocAbastecimentoViagem.cpp - the fuel vouchers of the selected CT-e's
// trips: the set of CT-e, the orders with their station, driver and manager,
// and the voucher (issuer header with logo, order, station, plates, driver,
// quantity, fuel, remark and the three signatures).
#include "edoc/printing/U_eDocAbastecimentoViagem.h"

#include "edoc/U_eDoc.h"
#include "edoc/printing/BandaMm_p.h"

#include "core/RotinasBanco.h"
#include "core/forms/U_Preview.h"
#include "platform/Exception.h"
#include "platform/UndoGuard.h"
#include "platform/db/Query.h"
#include "platform/print/ppReport.h"
#include "platform/vcl/Dialogs.h"

#include <cmath>
#include <optional>

namespace edoc {

using namespace platform::vcl;
using namespace platform::print;
using platform::db::TQuery;

namespace {

// Prints or previews the fuel vouchers for the trips of the CT-e selected in the manager form. The
// constructor builds the query and the report once, and each call of previewAbastecimentoViagem
// reuses them. It fills the IN-list set with the CT-e ids, then reopens the query, which reads
// that set, so the order of these steps matters. While the report runs, its two BeforePrint
// handlers load the logo and switch the dividing line. The set number is also written as a literal
// in kSqlViagens, and the two must change together.
constexpr int kSetCTe = 5;

/// The live fuel orders of the trips of the CT-e of set 5 (by the CT-e's trip order or an order naming the CT-e).
constexpr const char* kSqlAbastecimento =
    "SELECT A.ID_CTE_VIAGEM_ABASTECIMENTO, A.CODIGO_ORDEM_ABASTECIMENTO, A.ID_CTE_VIAGEM, A.DATA_ORDEM,\n"
    "       A.QUANTIDADE, A.DESCRICAO_COMBUSTIVEL, A.PLACAS, A.OBSERVACAO, A.NOME_GESTOR,\n"
    "       F.RAZAO_SOCIAL POSTO, F.CIDADE || '-' || F.UF LOCAL_POSTO,\n"
    "       M.NOME NOME_MOTORISTA, M.CPF_CNPJ CPF_MOTORISTA,\n"
    "       EM.NOME EMITENTE_NOME, EM.CPF_CNPJ EMITENTE_CNPJ, EM.RG_INSCRICAO EMITENTE_IE, EM.FONE EMITENTE_FONE,\n"
    "       EM.ENDERECO || ' ' || EM.NUMERO || ' - ' || EM.CIDADE || '-' || EM.UF EMITENTE_ENDERECO,\n"
    "       MOD((SELECT COUNT(*) FROM TALVO_FIS.CTE_VIAGEM_ABASTECIMENTO A2\n"
    "             WHERE A2.ID_CTE_VIAGEM IN (SELECT T.ID_CTE_VIAGEM FROM TRIPS T)\n"
    "               AND A2.DATA_CANCELAMENTO IS NULL\n"
    "               AND A2.CODIGO_ORDEM_ABASTECIMENTO <= A.CODIGO_ORDEM_ABASTECIMENTO), 2) PAG_PAR_IMPAR\n"
    "  FROM TALVO_FIS.CTE_VIAGEM_ABASTECIMENTO A, TALVO_FIS.CTE_VIAGEM V, TALVO_MAT.FORNECEDOR F,\n"
    "       TALVO_VEN.ENTIDADE M, TALVO_VEN.ENTIDADE EM\n"
    " WHERE A.ID_CTE_VIAGEM IN (SELECT T.ID_CTE_VIAGEM FROM TRIPS T)\n"
    "   AND A.DATA_CANCELAMENTO IS NULL\n"
    "   AND V.ID_CTE_VIAGEM = A.ID_CTE_VIAGEM\n"
    "   AND F.CODIGO_FORNECEDOR(+) = A.CODIGO_FORNECEDOR\n"
    "   AND M.ID_ENTIDADE(+) = A.MOTORISTA_ID_ENTIDADE\n"
    "   AND EM.ID_ENTIDADE(+) = V.EMITENTE_ID_ENTIDADE\n"
    " ORDER BY A.CODIGO_ORDEM_ABASTECIMENTO";

/// The trips of the CT-e of set 5, the TRIPS of the query above.
constexpr const char* kSqlViagens =
    "(SELECT VP.ID_CTE_VIAGEM FROM TALVO_FIS.CTE_VIAGEM_PEDIDO VP, TALVO_FIS.CTE CT\n"
    "   WHERE CT.ID_CTE IN (SELECT C.NUMERO FROM TALVO.CLAUSULA_IN C WHERE C.CHAVE = 5)\n"
    "     AND (VP.ID_CTE_VIAGEM_PEDIDO = CT.ID_CTE_VIAGEM_PEDIDO OR VP.ID_CTE = CT.ID_CTE))";

// TRIPS is only a placeholder. It stands in two places, the main filter and the count behind
// PAG_PAR_IMPAR, and both must be replaced for the SQL to run. The replaced text includes its
// parentheses, so kSqlViagens brings its own.
std::string sqlAbastecimento() {
  return core::SubstituiTexto(kSqlAbastecimento, "(SELECT T.ID_CTE_VIAGEM FROM TRIPS T)", kSqlViagens);
}

}  // namespace

TAbastecimentoViagemEDoc::TAbastecimentoViagemEDoc(TF_eDoc& form) : TComponent(&form), f(form) {
  SetName("AbastecimentoViagemEDoc");
  // The query must exist before montaRelatorio, which gives the report a pointer to it.
  Q_CTE_Viagem_Abastecimento = core::NovaQuery("Q_CTE_Viagem_Abastecimento", sqlAbastecimento());
  montaRelatorio();
}

TAbastecimentoViagemEDoc::~TAbastecimentoViagemEDoc() = default;

void TAbastecimentoViagemEDoc::previewAbastecimentoViagem(bool p_imprimir) {
  // Emptied first, or CT-e left from an earlier run would add their trips to this one. It stands
  // outside the try, so a failure here ends the call.
  core::LimpaClausulaIn(kSetCTe);
  try {
    TQuery& w = f.selecionarCTe();
    for (w.First(); !w.Eof(); w.Next()) core::InsereClausulaIn(kSetCTe, w.FieldByName("ID_CTE").Value());
  } catch (const platform::EAbort&) {
    // An abort ends the call before the query opens. Any other error goes on with the ids inserted
    // so far.
    throw;
  } catch (const std::exception&) {
    // the vouchers of what was put in
  }
  // Closing first makes the query run again on the new set.
  Q_CTE_Viagem_Abastecimento->Close();
  Q_CTE_Viagem_Abastecimento->Open();
  // Covers an empty selection, CT-e without a trip, and trips whose orders are all cancelled.
  if (Q_CTE_Viagem_Abastecimento->IsEmpty()) {
    MessageDlg("Não foi Encontrado Dados para a Impressão!", TMsgDlgType::mtWarning, mbOK);
    return;
  }
  if (p_imprimir) {
    // The device is set on each run because the report object is kept and still holds the choice
    // of the last call.
    ppRViagemAbastecimento->DeviceType = "Printer";
    ppRViagemAbastecimento->ShowPrintDialog = false;
    ppRViagemAbastecimento->Print();
    return;
  }
  f.habilitarBotoesManager(false, false);
  // The guards unwind in reverse order: the preview is freed first, then the manager's buttons are
  // restored, also after an error.
  platform::UndoGuard botoes([this] { f.habilitarBotoesManager(true, false); });
  ppRViagemAbastecimento->DeviceType = "Screen";
  auto* preview = new core::TF_Preview(&f);
  platform::UndoGuard libera([preview] { preview->Free(); });
  preview->Execute(ppRViagemAbastecimento);
}

// The image's Tag marks that the logo was already tried. It is set before the lookup, so a failed
// or empty result is not tried again for the life of this report.
void TAbastecimentoViagemEDoc::ppRViagemAbastecimentoBeforePrint() {
  if (!ppImage1->Enabled || ppImage1->Tag() != 0) return;
  ppImage1->SetTag(1);
  try {
    if (std::optional<std::string> l = core::BuscaLogotipoEmpresa()) ppImage1->Picture = *l;
  } catch (const std::exception&) {
    // the vouchers without the logo
  }
}

// PAG_PAR_IMPAR is the order's running position modulo 2. The first voucher gives 1 and shows the
// line, the second gives 0 and hides it, the third gives 1 again, so the line falls between the
// two vouchers of a sheet.
void TAbastecimentoViagemEDoc::ppDetailBand12BeforePrint() {
  ppLinhaDivisoria->Enabled = Q_CTE_Viagem_Abastecimento->FieldByName("PAG_PAR_IMPAR").AsInteger() == 1;
}

// Builds the report in code, with this component as owner of its parts. The parts that the
// BeforePrint handlers need later are kept in members.
void TAbastecimentoViagemEDoc::montaRelatorio() {
  ppRViagemAbastecimento = new TppReport(this);
  ppRViagemAbastecimento->SetName("ppRViagemAbastecimento");
  ppRViagemAbastecimento->Title = "Ordem de Abastecimento";
  TPageSetup pagina;
  pagina.TopMargin = pagina.BottomMargin = pagina.LeftMargin = pagina.RightMargin = 6.35;
  ppRViagemAbastecimento->Page = pagina;
  ppRViagemAbastecimento->DataSet = Q_CTE_Viagem_Abastecimento.get();
  ppRViagemAbastecimento->BeforePrint = [this](TObject*) { ppRViagemAbastecimentoBeforePrint(); };
  // two vouchers fill one sheet
  auto* detalhe = new TppDetailBand(this);
  detalhe->SetName("ppDetailBand12");
  // Two bands take 282 mm. A band too tall for two to fit on the sheet would leave one voucher per
  // page, and the odd and even rule of the dividing line would no longer match.
  detalhe->Height = mm(141);
  detalhe->SetReport(ppRViagemAbastecimento);
  detalhe->BeforePrint = [this](TObject*) { ppDetailBand12BeforePrint(); };

  TBandaMm b(this, detalhe, "ppAbastecimento");
  // Hands back what the helper returns for the placed element, so a caller can keep it and go on
  // setting it, as with the logo.
  auto poe = [&](auto* e, double x, double y, double w, double h) { return b.poe(e, x, y, w, h); };
  auto rotulo = [&](const char* texto, double x, double y, double w, int tamanho = 8, TFontStyles estilo = 0) {
    return b.rotulo(texto, x, y, w, tamanho, estilo);
  };
  auto campo = [&](const char* field, double x, double y, double w, const char* formato = "") {
    return b.campo(field, x, y, w, formato);
  };
  // The frame ends at 130, which leaves room in the 141 mm band for the dividing line at 136.
  poe(new TppShape(this), 0, 0, 197, 130);
  ppImage1 = poe(new TppImage(this), 1, 1, 30, 16);
  ppImage1->SetName("ppImage1");
  ppImage1->Stretch = true;
  campo("EMITENTE_NOME", 33, 1, 100);
  campo("EMITENTE_ENDERECO", 33, 6, 100);
  rotulo("CNPJ:", 33, 11, 10);
  campo("EMITENTE_CNPJ", 43, 11, 40);
  rotulo("I.E.:", 85, 11, 10);
  campo("EMITENTE_IE", 95, 11, 35);
  rotulo("Fone:", 33, 16, 10);
  campo("EMITENTE_FONE", 43, 16, 40);
  rotulo("ORDEM DE ABASTECIMENTO", 135, 1, 60, 10, fsBold);
  rotulo("Nº", 135, 8, 8, 10, fsBold);
  campo("CODIGO_ORDEM_ABASTECIMENTO", 143, 8.5, 40);
  rotulo("DATA:", 135, 15, 12);
  campo("DATA_ORDEM", 147, 15, 40, "dd/mm/yyyy");
  rotulo("POSTO:", 2, 28, 20);
  campo("POSTO", 22, 28, 100);
  rotulo("LOCAL:", 2, 35, 20);
  campo("LOCAL_POSTO", 22, 35, 100);
  rotulo("PLACAS:", 2, 42, 20);
  campo("PLACAS", 22, 42, 100);
  rotulo("MOTORISTA:", 2, 49, 20);
  campo("NOME_MOTORISTA", 22, 49, 100);
  rotulo("CPF:", 125, 49, 10);
  campo("CPF_MOTORISTA", 135, 49, 50);
  rotulo("QUANTIDADE:", 2, 56, 20);
  campo("QUANTIDADE", 22, 56, 40, "#,0.000");
  rotulo("COMBUSTÍVEL:", 2, 63, 20);
  campo("DESCRICAO_COMBUSTIVEL", 22, 63, 100);
  rotulo("Observação:", 2, 70, 20);
  auto* obs = campo("OBSERVACAO", 22, 70, 170);
  obs->Font.Style = 0;
  // The remark may wrap within its 14 mm, from 70 to 84, well above the signature lines at 108.
  obs->WordWrap = true;
  obs->Height = mm(14);
  // Three signature lines, 65 apart and 58 wide, start at 4, 69 and 134; the last ends at 192,
  // inside the 197 wide frame. The names below repeat these positions and must move with them.
  for (int i = 0; i < 3; ++i) poe(new TppLine(this), 4 + i * 65, 108, 58, 1);
  campo("NOME_MOTORISTA", 4, 111, 58)->Alignment = TAlignment::taCenter;
  campo("EMITENTE_NOME", 69, 111, 58)->Alignment = TAlignment::taCenter;
  campo("NOME_GESTOR", 134, 111, 58)->Alignment = TAlignment::taCenter;
  auto* linha = new TppLine(this);
  linha->SetName("ppLinhaDivisoria");
  poe(linha, 0, 136, 197, 1);
  linha->Shape = TShapeKind::HorzLine;
  // Kept for ppDetailBand12BeforePrint, which switches the line for each voucher.
  ppLinhaDivisoria = linha;
}

}  // namespace edoc
