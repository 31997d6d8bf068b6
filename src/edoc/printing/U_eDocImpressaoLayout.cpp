// U_eDocImpressaoLayout.cpp - invoices printed on pre-printed forms: each
// selected NF-e in D on its category's layout (TALVO_FIS.LAYOUT_NOTA_FISCAL),
// on the "Custom" paper form, then set to A.
#include "edoc/U_eDoc.h"

#include "core/RotinasBanco.h"
#include "edoc/dialogs/U_eDocValidaNumeroNota.h"
#include "edoc/printing/U_LayoutNotaFiscal.h"
#include "platform/Exception.h"
#include "platform/SysUtils.h"
#include "platform/UndoGuard.h"
#include "platform/db/Database.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"
#include "platform/print/Devices.h"
#include "platform/print/Modelo.h"
#include "platform/print/ppReport.h"
#include "platform/vcl/Dialogs.h"

#include <optional>
#include <string>
#include <utility>

namespace edoc {

using namespace platform::vcl;
using platform::db::TDataSet;
using platform::db::TQuery;

namespace {

// The limit is inclusive: 50 notes pass and 51 are refused. The warning in
// validarSelecaoImpressaoNota spells the number out in its own text, so both have to change
// together.
constexpr int kMaximoNotas = 50;

/// The printer and copies chosen for the run of imprimirNotaLayout (one manager form at a time); unset outside it.
std::optional<std::pair<std::string, int>> g_impressoraNota;

// The cast is unchecked; it relies on CurrentReport holding the TppReport that CriaNovoReport
// stored there.
platform::print::TppReport* relatorio(TComponent* c) { return static_cast<platform::print::TppReport*>(c); }

}  // namespace

void TF_eDoc::btnImprimeNotaClick(TObject*) { imprimirNotaLayout(selecionarNFe()); }

// Walks the whole selection before deciding, so one warning is shown by priority: nothing
// selected, then too many, then a note not in D. With 51 notes, one of them not in D, the user
// sees the limit warning.
bool TF_eDoc::validarSelecaoImpressaoNota(TDataSet& selecao) {
  int n = 0;
  bool digitacao = true;
  for (selecao.First(); !selecao.Eof(); selecao.Next()) {
    ++n;
    if (selecao.FieldByName("SITUACAO").AsString() != "D") digitacao = false;
  }
  selecao.First();
  const char* aviso = n == 0              ? "Atenção! Selecione uma nota para prosseguir! "
                      : n > kMaximoNotas  ? "Atenção! Envio não permitido, selecione no máximo 50 Notas"
                      : !digitacao        ? "Atenção! Somente é permitido imprimir Notas em Digitação!"
                                          : nullptr;
  if (!aviso) return true;
  MessageDlg(aviso, TMsgDlgType::mtWarning, mbOK);
  return false;
}

// The printer chosen for the run wins over the user's preference. Before the choice is made, the
// same call supplies the default offered to the user; an empty string means no preference was
// found.
std::string TF_eDoc::impressoraLayout() {
  if (g_impressoraNota) return g_impressoraNota->first;
  TQuery& q = *Q_UsuarioPreferencias;
  if (!q.Active() || q.IsEmpty()) return {};
  return platform::Trim(q.FieldByName("IMPRESSORA").AsString());
}

void TF_eDoc::AtribuiPropriedadesImpressora() {
  auto* lista = new TF_LayoutNotaFiscal(this);
  platform::UndoGuard libera([lista] { lista->Free(); });
  lista->SetCustomForm("Custom", 18, 18, impressoraLayout());
}

// Frees the report of the previous note before building the next. The last one stays in
// CurrentReport after the run, until the next call replaces it.
void TF_eDoc::CriaNovoReport() {
  if (CurrentReport) CurrentReport->Free();
  auto* r = new platform::print::TppReport(this);
  r->PrinterName = impressoraLayout();
  if (g_impressoraNota) r->Copies = g_impressoraNota->second;
  CurrentReport = r;
}

// Closes the queries but keeps the objects, which criarFontesDadosNota reopens for the next note;
// before the first note they are still null.
void TF_eDoc::removerFontesDadosNota() {
  for (auto* q : {Q_NotaFiscal.get(), Q_ItemNota.get()})
    if (q) q->Close();
}

void TF_eDoc::criarFontesDadosNota(double id_nota_fiscal) {
  if (!Q_NotaFiscal) {
    Q_NotaFiscal = core::NovaQuery("Q_NotaFiscal", kSqlNotaFiscalLayout);
    Q_ItemNota = core::NovaQuery("Q_ItemNota", kSqlItemNotaLayout);
  }
  for (auto* q : {Q_NotaFiscal.get(), Q_ItemNota.get()}) {
    q->Close();
    q->ParamByName("ID_NOTA_FISCAL").SetAsFloat(id_nota_fiscal);
    q->Open();
  }
}

// Commits one note on its own. A failure is raised again with context, which ends the loop in
// imprimirNotaLayout.
void TF_eDoc::setarNFeImpressa(double id_nota_fiscal) {
  try {
    platform::db::TransactionGuard tx(*platform::db::TDatabase::FindDatabase("Data_Base"));
    auto q = core::NovaQuery();
    q->SQL.SetText("BEGIN\n  UPDATE TALVO_NFE.NOTA_FISCAL SET SITUACAO = 'A' WHERE ID_NOTA_FISCAL = :ID;\nEND;");
    q->ParamByName("ID").SetAsFloat(id_nota_fiscal);
    q->ExecSQL();
    tx.Commit();
  } catch (const std::exception& e) {
    throw platform::Exception(std::string("Problemas ao setar a situação da Nota para Impressa! \r") + e.what());
  }
}

void TF_eDoc::imprimirNotaLayout(TQuery& selecao) {
  // Declared outside the try, so it runs on every exit, early returns included, and after any
  // error message is closed. Without the reset, the next run would offer this run's printer
  // instead of the user's preference.
  platform::UndoGuard reseleciona([this, &selecao] {
    g_impressoraNota.reset();
    reselecionarDocumentos(selecao);
  });
  try {
    if (!validarSelecaoImpressaoNota(selecao)) return;
    auto* confirma = new TF_eDocValidaNumeroNota(this);
    platform::UndoGuard libera([confirma] { confirma->Free(); });
    selecao.First();
    confirma->v_numero_nota = selecao.FieldByName("NUMERO_DOCUMENTO").AsFloat();
    if (confirma->ShowModal() != mrOk) return;
    // One choice of printer for the run, offered the user's own; the paper form goes on the one chosen.
    std::string impressora = impressoraLayout();
    int copias = 1;
    if (!platform::print::ChoosePrinter(impressora, copias)) return;
    // Must be set before AtribuiPropriedadesImpressora and CriaNovoReport, which both read the
    // printer through impressoraLayout.
    g_impressoraNota.emplace(impressora, copias);
    AtribuiPropriedadesImpressora();
    if (!ppQ_LayoutNota)
      ppQ_LayoutNota = core::NovaQuery(
          "ppQ_Reports", "SELECT * FROM TALVO_FIS.LAYOUT_NOTA_FISCAL WHERE ID_LAYOUT_NOTA_FISCAL = :ID_LAYOUT");
    // Each note is printed and committed before the next begins. If the third of five fails, the
    // first two stay in A, while the third and the remaining two keep D.
    for (selecao.First(); !selecao.Eof(); selecao.Next()) {
      const double id = selecao.FieldByName("ID_NOTA_FISCAL").AsFloat();
      CriaNovoReport();
      removerFontesDadosNota();
      criarFontesDadosNota(id);
      // Zero stands for a note without a layout and leads to the exception below, as does an id
      // with no layout row.
      const double layout = Q_NotaFiscal->IsEmpty() ? 0 : Q_NotaFiscal->FieldByName("ID_LAYOUT_NOTA_FISCAL").AsFloat();
      ppQ_LayoutNota->Close();
      ppQ_LayoutNota->ParamByName("ID_LAYOUT").SetAsFloat(layout);
      ppQ_LayoutNota->Open();
      if (layout == 0 || ppQ_LayoutNota->IsEmpty())
        throw platform::Exception("Layout não cadastrado na Categoria " +
                                  (Q_NotaFiscal->IsEmpty() ? std::string()
                                                           : Q_NotaFiscal->FieldByName("DESC_CATEGORIA").AsString()) +
                                  "! Por favor, verifique!");
      platform::print::TppReport& r = *relatorio(CurrentReport);
      // The template asks for its data by pipeline name; these two names must match the ones used
      // in the stored layouts.
      platform::print::LoadTemplate(r, ppQ_LayoutNota->FieldByName("LAYOUT").AsString(),
                                    [this](const std::string& nome) -> TDataSet* {
                                      if (nome == "RBpp_NotaFiscal") return Q_NotaFiscal.get();
                                      if (nome == "RBpp_ItemNota") return Q_ItemNota.get();
                                      return nullptr;
                                    });
      r.Title = ppQ_LayoutNota->FieldByName("DESCRICAO").AsString();
      r.DeviceType = "Printer";
      // The printer was already chosen for the whole run; a dialog here would appear once per
      // note.
      r.ShowPrintDialog = false;
      r.Print();
      // Comes after Print, so a note whose printing raises stays in D and can be selected again.
      setarNFeImpressa(id);
    }
  } catch (const platform::EAbort&) {
  } catch (const std::exception& e) {
    MessageDlg(e.what(), TMsgDlgType::mtError, mbOK);
  }
}

}  // namespace edoc
