// U_eDocImpressaoDocumentos.cpp - the CT-e documents dialog.
#include "edoc/templates/U_eDocImpressaoDocumentos.h"

#include "edoc/U_eDoc.h"
#include "edoc/printing/U_eDocAbastecimentoViagem.h"
#include "edoc/printing/U_eDocCartaFrete.h"

#include "core/RotinasBanco.h"
#include "core/forms/Contratos.h"
#include "core/forms/ContratosFaturamento.h"
#include "core/forms/CriaControle.h"
#include "platform/Exception.h"
#include "platform/SysUtils.h"
#include "platform/UndoGuard.h"
#include "platform/db/Query.h"
#include "platform/print/Office.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/StdCtrls.h"

namespace edoc {

using namespace platform::vcl;
using platform::Variant;
using platform::db::TQuery;

namespace {

// Key of the IN-list set that holds the one CT-e being produced, kept apart from set 16 so that
// the selection stays as it was.
constexpr int kSetDocumento = 17;

#define CTE_SELECIONADO "CT.ID_CTE IN (SELECT C.NUMERO FROM TALVO.CLAUSULA_IN C WHERE C.CHAVE = 16)"
// Reaches a CT-e's trips by two routes: the trip order recorded on the CT-e, or a trip order
// pointing back at it. Each use wraps it in IN (...), which keeps its OR away from the surrounding
// conditions.
#define CTE_VIAGENS                                                                   \
  "SELECT VP.ID_CTE_VIAGEM FROM TALVO_FIS.CTE_VIAGEM_PEDIDO VP\n"                     \
  "  WHERE VP.ID_CTE_VIAGEM_PEDIDO = CT.ID_CTE_VIAGEM_PEDIDO OR VP.ID_CTE = CT.ID_CTE"
// the trip's subcontracted party is one of the companies (a carrier of the group)
#define SUBCONTRATADO_DO_GRUPO                                                                          \
  "EXISTS (SELECT 1 FROM TALVO_FIS.CTE_VIAGEM V, TALVO_VEN.ENTIDADE S, TALVO_FIS.EMPRESA E\n"           \
  "         WHERE V.ID_CTE_VIAGEM IN (" CTE_VIAGENS ")\n"                                               \
  "           AND S.ID_ENTIDADE = V.SUBCONTRATADO_ID_ENTIDADE\n"                                       \
  "           AND TALVO.SO_NUMERO(S.CPF_CNPJ) = TALVO.SO_NUMERO(E.CGC))"
// Needs the template table under the alias M, so it fits the CO and DE branches but not CA and AB.
#define DO_USUARIO                                                                                   \
  "EXISTS (SELECT 1 FROM TALVO.GRUPO_DOCUMENTO_PASTA P, TALVO.GRUPO_DOCUMENTO_USUARIO U\n"           \
  "         WHERE P.ID_GRUPO_DOCUMENTO_PASTA = M.ID_GRUPO_DOCUMENTO_PASTA\n"                        \
  "           AND U.ID_GRUPO_DOCUMENTO = P.ID_GRUPO_DOCUMENTO AND U.USUARIO LIKE TRIM(USER))"
// UNION ALL needs the same columns in the same order in the four branches. A null FORMA_EMISSAO
// reads as 1, which puts that CT-e under the authorisation check of B_VisualizaClick.
#define COLUNAS_CTE "CT.ID_CTE, CT.SITUACAO, NVL(CT.FORMA_EMISSAO, 1) FORMA_EMISSAO, CT.NUMERO_DOCUMENTO"

// CO needs a subcontracted trip whose carrier is outside the group. DE looks up the paying party:
// TOMADOR_PAPEL 3 takes the recipient's entity, while 4 or null falls through to
// TOMADOR_ID_ENTIDADE; a CT-e replaced by another gets no declaration. AB alone accepts any
// TIPO_CTE. One CT-e can give several rows, and within it they come as AB, CA, CO, DE.
constexpr const char* kSqlDocumentos =
    "SELECT * FROM (\n"
    "SELECT M.ID_MODELO_DOCUMENTO, 'CO' TIPO, M.NOME_ARQUIVO, M.TIPO TIPO_DOCUMENTO, " COLUNAS_CTE "\n"
    "  FROM TALVO_FIS.CTE CT, TALVO_VEN.PARAMETROS PV, TALVO.MODELO_DOCUMENTO M\n"
    " WHERE " CTE_SELECIONADO " AND NVL(CT.TIPO_CTE, 0) IN (0, 3)\n"
    "   AND PV.CODIGO_EMPRESA = CT.CODIGO_EMPRESA AND M.ID_MODELO_DOCUMENTO = PV.ID_MODELO_DOCUMENTO_CONTRATO\n"
    "   AND EXISTS (SELECT 1 FROM TALVO_FIS.CTE_VIAGEM V WHERE V.ID_CTE_VIAGEM IN (" CTE_VIAGENS ")\n"
    "                  AND V.SUBCONTRATACAO = 1)\n"
    "   AND NOT " SUBCONTRATADO_DO_GRUPO "\n"
    "   AND " DO_USUARIO "\n"
    "UNION ALL\n"
    "SELECT M.ID_MODELO_DOCUMENTO, 'DE' TIPO, M.NOME_ARQUIVO, M.TIPO TIPO_DOCUMENTO, " COLUNAS_CTE "\n"
    "  FROM TALVO_FIS.CTE CT, TALVO_VEN.DOCUMENTOS_TRANSPORTADORA DT, TALVO.MODELO_DOCUMENTO M\n"
    " WHERE " CTE_SELECIONADO " AND NVL(CT.TIPO_CTE, 0) IN (0, 3)\n"
    "   AND DT.CODIGO_EMPRESA = CT.CODIGO_EMPRESA\n"
    "   AND DT.ID_ENTIDADE = DECODE(CT.TOMADOR_PAPEL, 0, CT.REMETENTE_ID_ENTIDADE, 1, CT.EXPEDIDOR_ID_ENTIDADE,\n"
    "                               2, CT.RECEBEDOR_ID_ENTIDADE, 3, CT.DESTINATARIO_ID_ENTIDADE,\n"
    "                               CT.TOMADOR_ID_ENTIDADE)\n"
    "   AND M.ID_MODELO_DOCUMENTO = DT.ID_MODELO_DOCUMENTO\n"
    "   AND NOT EXISTS (SELECT 1 FROM TALVO_FIS.CTE X WHERE X.ID_CTE_SUBSTITUIDO = CT.ID_CTE)\n"
    "   AND " DO_USUARIO "\n"
    "UNION ALL\n"
    "SELECT NULL, 'CA' TIPO, NULL, NULL, " COLUNAS_CTE "\n"
    "  FROM TALVO_FIS.CTE CT\n"
    " WHERE " CTE_SELECIONADO " AND NVL(CT.TIPO_CTE, 0) IN (0, 3)\n"
    "   AND EXISTS (SELECT 1 FROM TALVO_FIS.CTE_CARTA_FRETE CF WHERE CF.ID_CTE = CT.ID_CTE)\n"
    "   AND NOT " SUBCONTRATADO_DO_GRUPO "\n"
    "UNION ALL\n"
    "SELECT NULL, 'AB' TIPO, NULL, NULL, " COLUNAS_CTE "\n"
    "  FROM TALVO_FIS.CTE CT\n"
    " WHERE " CTE_SELECIONADO "\n"
    "   AND EXISTS (SELECT 1 FROM TALVO_FIS.CTE_VIAGEM_ABASTECIMENTO A WHERE A.ID_CTE_VIAGEM IN (" CTE_VIAGENS "))\n"
    ") D ORDER BY D.ID_CTE, D.TIPO";

}  // namespace

TF_eDocImpressaoDocumentos::TF_eDocImpressaoDocumentos(TComponent* owner, TF_eDoc& manager)
    : TF_Print_Form5(owner), m_manager(manager) {
  SetName("F_eDocImpressaoDocumentos");
  SetCaption("Impressão de Documentos");
  SetBounds(0, 0, 320, 190);
  auto caixa = [this](const char* nome, const char* texto, int y) {
    auto* c = core::CriaControle<TCheckBox>(this, this, nome, 16, y, 280, 17);
    c->SetCaption(texto);
    return c;
  };
  chkContrato = caixa("chkContrato", "Contrato Prestação Serviço", 56);
  chkDeclaracao = caixa("chkDeclaracao", "Declaração", 80);
  chkCartaFrete = caixa("chkCartaFrete", "Carta Frete", 104);
  chkAbastecimento = caixa("chkAbastecimento", "Abastecimento Viagem", 128);
  // Created closed: set 16 is read when FormShow opens the query.
  ppQ_Reports = core::NovaQuery("ppQ_Reports", kSqlDocumentos);
}

// Defined here, where TQuery and TOfficeDocument are complete types, as the unique_ptr members
// require. m_abertos is declared after m_modelo and so is destroyed first, letting the documents
// go before the office application.
TF_eDocImpressaoDocumentos::~TF_eDocImpressaoDocumentos() = default;

void TF_eDocImpressaoDocumentos::FormShow(TObject* Sender) {
  TF_Print_Form5::FormShow(Sender);
  // Closing first makes a second showing read the selection again.
  ppQ_Reports->Close();
  ppQ_Reports->Open();
  const std::pair<TCheckBox*, const char*> caixas[] = {
      {chkContrato, "CO"}, {chkDeclaracao, "DE"}, {chkCartaFrete, "CA"}, {chkAbastecimento, "AB"}};
  for (auto [c, tipo] : caixas) {
    c->SetEnabled(false);
    c->SetChecked(false);
  }
  for (ppQ_Reports->First(); !ppQ_Reports->Eof(); ppQ_Reports->Next())
    for (auto [c, tipo] : caixas)
      if (ppQ_Reports->FieldByName("TIPO").AsString() == tipo) {
        c->SetEnabled(true);
        c->SetChecked(true);
      }
  Software = TModelosDocumento::verificarSoftware();
}

// Sender is passed on unchanged because B_VisualizaClick compares it with B_Imprime to choose
// between printing and preview.
void TF_eDocImpressaoDocumentos::B_ImprimeClick(TObject* Sender) { B_VisualizaClick(Sender); }

void TF_eDocImpressaoDocumentos::B_VisualizaClick(TObject* Sender) {
  if (!chkContrato->Checked() && !chkDeclaracao->Checked() && !chkCartaFrete->Checked() &&
      !chkAbastecimento->Checked()) {
    MessageDlg("É Necessário Informar um Tipo de Documento!", TMsgDlgType::mtWarning, mbOK);
    return;
  }
  TQuery& d = *ppQ_Reports;
  // Checks the rows of unticked kinds too, and one failing CT-e stops the whole run before
  // anything is produced. With FORMA_EMISSAO 1 the trimmed SITUACAO must be "A"; with another
  // value the situation is not looked at.
  for (d.First(); !d.Eof(); d.Next())
    if (platform::Trim(d.FieldByName("SITUACAO").AsString()) != "A" && d.FieldByName("FORMA_EMISSAO").AsInteger() == 1) {
      MessageDlg("O CT-e " + d.FieldByName("NUMERO_DOCUMENTO").AsString() +
                     " Não esta com situação Autorizada! Por favor Verifique.",
                 TMsgDlgType::mtWarning, mbOK);
      return;
    }
  const bool imprimir = Sender == B_Imprime;
  // Contracts and declarations share one call, so the office suite is started once for both.
  if (chkContrato->Checked() || chkDeclaracao->Checked()) produzirModelo(imprimir);
  if (chkCartaFrete->Checked()) TCartaFreteEDoc(m_manager).imprimeCartaFrete(imprimir);
  if (chkAbastecimento->Checked()) TAbastecimentoViagemEDoc(m_manager).previewAbastecimentoViagem(imprimir);
  ProcessoConcluido();
}

void TF_eDocImpressaoDocumentos::produzirModelo(bool imprimir) {
  const bool office = Software != "NENHUM";
  // iniciar has already shown its message when it returns false. Without a suite the run still
  // goes on, since report templates do not need one.
  if (office && !m_modelo.iniciar(Software)) return;
  // Runs on every way out from here, including a rethrown EAbort. After printing, the documents
  // are let go before the suite is finished; after a preview the suite stays up because the
  // documents in m_abertos still need it.
  platform::UndoGuard fim([this, imprimir] {
    m_modelo.liberarQueries();
    if (imprimir) {
      m_abertos.clear();
      m_modelo.finalizarOffice();
    }
  });
  TQuery& d = *ppQ_Reports;
  for (d.First(); !d.Eof(); d.Next()) {
    const std::string tipo = d.FieldByName("TIPO").AsString();
    if (!((tipo == "CO" && chkContrato->Checked()) || (tipo == "DE" && chkDeclaracao->Checked()))) continue;
    // Emptied before the insert so that the set holds this row's CT-e alone when the template's
    // queries are opened.
    core::LimpaClausulaIn(kSetDocumento);
    core::InsereClausulaIn(kSetDocumento, d.FieldByName("ID_CTE").Value());
    if (platform::Trim(d.FieldByName("TIPO_DOCUMENTO").AsString()) == "R") {
      // a report template: by its id, with the row's own text
      try {
        m_modelo.liberarQueries();
        m_modelo.criarQueries(d.FieldByName("ID_MODELO_DOCUMENTO").AsFloat(), false);
        m_modelo.produzirRelatorio(d.FieldByName("MODELO").AsString(), d.FieldByName("NOME_ARQUIVO").AsString(),
                                   imprimir);
      } catch (const platform::EAbort&) {
        // An abort ends the whole run, whereas another failure is shown and the loop goes on to
        // the next row.
        throw;
      } catch (const std::exception& e) {
        Application->MessageBox(e.what(), ".:: Advertência ::.", MB_ICONWARNING);
      }
      continue;
    }
    if (!office) {
      AvisoModelo("Não existe nenhum Software necessário para visualizar o documento!",
                  "Verifique a instalação do Microsoft Office ou OpenOffice", true);
      continue;
    }
    const double id = d.FieldByName("ID_MODELO_DOCUMENTO").AsFloat();
    try {
      m_modelo.liberarQueries();
      m_modelo.criarQueries(id, false);
      // The suffix keeps CT-e that share a template from writing over each other's file: ID_CTE
      // 4501 adds "-4501" to the name. Passing false leaves the documents hidden until the loop
      // has ended.
      m_modelo.preencherDocumentos(m_modelo.gravarModelo(id, "-" + d.FieldByName("ID_CTE").AsString()), false);
      // imprimirDocumentos closes what it prints. In a preview, ownership moves to m_abertos
      // instead, so the clear below drops just the emptied pointers and the next row starts with
      // an empty list.
      if (imprimir) m_modelo.imprimirDocumentos(1);
      else
        for (auto& doc : m_modelo.Documentos())
          if (doc) m_abertos.push_back(std::move(doc));
      m_modelo.Documentos().clear();
    } catch (const platform::EAbort&) {
      throw;
    } catch (const std::exception& e) {
      Application->MessageBox(e.what(), ".:: Advertência ::.", MB_ICONWARNING);
    }
  }
  if (!imprimir)
    for (auto& doc : m_abertos) doc->Show();
}

void DocumentosModeloCTe(TComponent* owner) {
  auto* manager = dynamic_cast<TF_eDoc*>(owner);
  // A null owner fails the cast as well and ends here.
  if (!manager) throw platform::Exception("O diálogo de documentos do CT-e precisa do gerenciador e-Doc.");
  auto* f = Create<TF_eDocImpressaoDocumentos>(owner, *manager);
  // Frees the dialog even when ShowModal throws.
  platform::UndoGuard libera([f] { f->Free(); });
  f->ShowModal();
}

namespace {
// Initialising this constant performs the registration through which core reaches the dialog.
const bool kRegistrado = core::DocumentosModeloCTe().Registra(&DocumentosModeloCTe);
}  // namespace

}  // namespace edoc
