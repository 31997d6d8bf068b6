// U_eDocCartaFrete.cpp - the carta frete of the selected CT-e: the split by
// earlier printings, the record of a printing, the reprint rule and the
// report (three copies on one A4 page: "ADIANTAMENTO DE FRETE", "MOTORISTA"
// and the contract, each with its warning memo and its "Sem Valor" mark).
#include "edoc/printing/U_eDocCartaFrete.h"

#include "edoc/U_eDoc.h"
#include "edoc/printing/BandaMm_p.h"

#include "core/RotinasBanco.h"
#include "core/forms/CriaControle.h"
#include "core/forms/U_Preview.h"
#include "platform/SysUtils.h"
#include "platform/db/Database.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"
#include "platform/print/ppReport.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/StdCtrls.h"

#include <cmath>

namespace edoc {

using namespace platform::vcl;
using namespace platform::print;
using platform::Variant;
using platform::db::TQuery;

namespace {

// Sorts the selected CT-e into letters not yet printed and letters printed before, then runs one
// shared report over each group in turn. imprimeCartaFrete fills sets 5 and 6, reopens the two
// queries that read them, and sends the new letters straight to emitir, while the earlier ones
// pass through the reprint rule first. The report is built once in the constructor and keeps its
// state between runs, so semValor and the data source must be set before each output. While a
// letter is laid out, the detail band's BeforePrint picks its texts and header from the current
// row.
constexpr int kSetImpressas = 5;
constexpr int kSetNovas = 6;

/// The cartas frete of the CT-e of set 1 that are also in set {SET}.
constexpr const char* kSqlCartaFrete =
    "SELECT CF.SEQUENCIAL_CARTA_FRETE,\n"
    "       TO_NUMBER(LPAD(CT.SERIE || CT.NUMERO_DOCUMENTO, 13, '0')) NUMERO_CARTA_FRETE,\n"
    "       LPAD(CT.SERIE || CT.NUMERO_DOCUMENTO, 13, '0') NUMERO_CARTA_FRETE_TEXTO,\n"
    "       CT.ID_CTE, CT.NUMERO_DOCUMENTO, CT.SERIE, CT.DATA_EMISSAO, CT.CHAVE_ACESSO, CT.VALOR_TOTAL_CARGA,\n"
    "       EM.NOME EMITENTE_NOME, EM.CPF_CNPJ EMITENTE_CNPJ, EM.RG_INSCRICAO EMITENTE_IE,\n"
    "       EM.ENDERECO || ' ' || EM.NUMERO || ' - ' || EM.CIDADE || '-' || EM.UF EMITENTE_ENDERECO,\n"
    "       EM.CEP EMITENTE_CEP,\n"
    "       TOM.FANTASIA CLIENTE_PAGADOR, TOM.ENDERECO || ' ' || TOM.NUMERO CLIENTE_ENDERECO,\n"
    "       TOM.CIDADE || '-' || TOM.UF CLIENTE_CIDADE, TOM.CEP CLIENTE_CEP,\n"
    "       EXP.NOME LOCAL_COLETA, REC.NOME LOCAL_ENTREGA,\n"
    "       CF.REGISTRO_CIOT, CF.VALOR_FRETE, CF.VALOR_ADIANTAMENTO, CF.VALOR_OUTROS, CT.EMITENTE_ID_ENTIDADE\n"
    "  FROM TALVO_FIS.CTE CT, TALVO_FIS.CTE_CARTA_FRETE CF, TALVO_VEN.ENTIDADE EM, TALVO_VEN.ENTIDADE TOM,\n"
    "       TALVO_VEN.ENTIDADE EXP, TALVO_VEN.ENTIDADE REC\n"
    " WHERE CF.ID_CTE = CT.ID_CTE\n"
    "   AND CT.ID_CTE IN (SELECT C.NUMERO FROM TALVO.CLAUSULA_IN C WHERE C.CHAVE = 1)\n"
    "   AND CT.ID_CTE IN (SELECT C.NUMERO FROM TALVO.CLAUSULA_IN C WHERE C.CHAVE = {SET})\n"
    "   AND EM.ID_ENTIDADE(+) = CT.EMITENTE_ID_ENTIDADE\n"
    "   AND TOM.ID_ENTIDADE(+) = CT.TOMADOR_ID_ENTIDADE\n"
    "   AND EXP.ID_ENTIDADE(+) = NVL(CT.EXPEDIDOR_ID_ENTIDADE, CT.REMETENTE_ID_ENTIDADE)\n"
    "   AND REC.ID_ENTIDADE(+) = NVL(CT.RECEBEDOR_ID_ENTIDADE, CT.DESTINATARIO_ID_ENTIDADE)\n"
    " ORDER BY CT.NUMERO_DOCUMENTO, CF.SEQUENCIAL_CARTA_FRETE";

// Both queries share one SQL text and differ only in the set number put in for {SET}. The query
// comes back closed, because the sets it reads are filled later, in imprimeCartaFrete.
std::unique_ptr<TQuery> consulta(const char* nome, int set) {
  auto q = std::make_unique<TQuery>();
  q->Name = nome;
  q->DatabaseName = "Data_Base";
  q->SQL.SetText(core::SubstituiTexto(kSqlCartaFrete, "{SET}", std::to_string(set)));
  return q;
}

// An open query keeps the rows it has already read, so it must be closed first for Open to run the
// SQL against the sets as they are now.
void reabre(TQuery& q) {
  q.Close();
  q.Open();
}

/// The action buttons off while it lives, on again at its end (also after a failure).
struct BotoesDesligados {
  // The destructor turns the buttons on again on each way out of the scope, which includes the
  // early return in imprimeCartaFrete when nothing is selected.
  explicit BotoesDesligados(TF_eDoc& f) : f(f) { f.habilitarBotoesManager(false, false); }
  ~BotoesDesligados() { f.habilitarBotoesManager(true, false); }
  TF_eDoc& f;
};

}  // namespace

// ---- the reprint question -----------------------------------------------------------------------------

TF_ReimpressaoCartaFrete::TF_ReimpressaoCartaFrete(TComponent* owner, const std::string& numeros) : TForm(owner) {
  SetName(UniqueComponentName(owner, "F_ReimpressaoCartaFrete"));
  SetCaption("Reimpressão de Carta frete");
  Position = TPosition::poScreenCenter;
  SetBounds(0, 0, 340, 150);
  // The \r in the caption breaks the question into two lines, and WordWrap lets a long list of
  // numbers run on within the label's width.
  lblMensagem = core::CriaControle<TLabel>(this, this, "lblMensagem", 8, 12, 320, 34);
  lblMensagem->SetCaption("Carta Frete  Nº [" + numeros + "] já impressa.\rDeseja reimprimir?");
  lblMensagem->WordWrap = true;
  btnSim = core::CriaControle<TButton>(this, this, "btnSim", 160, 60, 75, 25);
  btnSim->SetCaption("Sim");
  // A button with a ModalResult closes the form and makes ShowModal return that value, so neither
  // button needs a click handler.
  btnSim->ModalResult = mrYes;
  btnNao = core::CriaControle<TButton>(this, this, "btnNao", 245, 60, 75, 25);
  btnNao->SetCaption("Não");
  btnNao->ModalResult = mrNo;
  chkRascunho = core::CriaControle<TCheckBox>(this, this, "chkRascunho", 8, 100, 300, 17);
  chkRascunho->SetCaption("Modo Rascunho.");
  // Ticked from the start, so a plain "Sim" gives a marked draft; a valid reprint takes the
  // deliberate step of unticking the box.
  chkRascunho->SetChecked(true);
}

// ---- the carta frete ----------------------------------------------------------------------------------

TCartaFreteEDoc::TCartaFreteEDoc(TF_eDoc& form) : TComponent(&form), f(form) {
  SetName("CartaFreteEDoc");
  // The queries come before the data sources, which keep raw pointers to them, and montaRelatorio
  // comes last. The members are declared in the same order, so on destruction the data sources go
  // before the queries they point to.
  Q_CartaFrete = consulta("Q_CartaFrete", kSetNovas);
  Q_CartaFreteImpressa = consulta("Q_CartaFreteImpressa", kSetImpressas);
  DS_CartaFrete = std::make_unique<platform::db::TDataSource>(Q_CartaFrete.get());
  dsCartaFreteImpressa = std::make_unique<platform::db::TDataSource>(Q_CartaFreteImpressa.get());
  montaRelatorio();
}

// Defined here and not in the header, because the unique_ptr members need the complete TQuery and
// TDataSource types to delete them, and the header only forward declares those.
TCartaFreteEDoc::~TCartaFreteEDoc() = default;

void TCartaFreteEDoc::imprimeCartaFrete(bool p_imprimir) {
  BotoesDesligados botoes(f);
  // Both sets are emptied first; an id left from an earlier run would otherwise pass the query's
  // set test again if its CT-e is still selected.
  core::LimpaClausulaIn(kSetImpressas);
  core::LimpaClausulaIn(kSetNovas);
  TQuery& w = f.selecionarCTe();
  if (w.IsEmpty()) {
    MessageDlg("Nenhum Documento Selecionado para ser Impresso!", TMsgDlgType::mtWarning, mbOK);
    return;
  }
  for (w.First(); !w.Eof(); w.Next()) {
    // Only FORMA_EMISSAO 1 has to be authorised. With SITUACAO "R" and FORMA_EMISSAO 1 the CT-e is
    // reported and left out, while with any other FORMA_EMISSAO it goes on whatever its situation.
    // A refused CT-e does not stop the rest of the selection.
    if (platform::Trim(w.FieldByName("SITUACAO").AsString()) != "A" && w.FieldByName("FORMA_EMISSAO").AsInteger() == 1) {
      MessageDlg("O CT-e " + w.FieldByName("NUMERO_DOCUMENTO").AsString() +
                     " Não esta com situação Autorizada! Por favor Verifique.",
                 TMsgDlgType::mtWarning, mbOK);
      continue;
    }
    core::InsereClausulaIn(w.FieldByName("IMPRESSA").AsInteger() == 1 ? kSetImpressas : kSetNovas,
                           w.FieldByName("ID_CTE").Value());
  }
  // Both queries are opened before any printing is recorded, and the sets are not refilled
  // afterwards. A letter recorded below is therefore not offered as a reprint in the same call.
  reabre(*Q_CartaFreteImpressa);
  reabre(*Q_CartaFrete);
  if (!Q_CartaFrete->IsEmpty()) {
    // only a real print counts as the carta frete's emission: a preview first
    // must not turn the later print into a reprint
    if (p_imprimir)
      for (Q_CartaFrete->First(); !Q_CartaFrete->Eof(); Q_CartaFrete->Next())
        registrarEmissaoCartaFrete(Q_CartaFrete->FieldByName("SEQUENCIAL_CARTA_FRETE").AsFloat());
    // The marks keep their last setting, so they are switched off explicitly for letters that are
    // valid.
    semValor(false);
    emitir(DS_CartaFrete.get(), p_imprimir);
  }
  if (!Q_CartaFreteImpressa->IsEmpty()) reimprimirCartaFrete(p_imprimir);
}

// Expects Q_CartaFreteImpressa to be open and to have rows. There are three outcomes: a user not
// in the table gets marked copies without being asked, a listed user who does not answer Yes gets
// nothing, and a listed user who answers Yes gets copies marked or valid according to the box.
void TCartaFreteEDoc::reimprimirCartaFrete(bool p_imprimir) {
  auto q = core::NovaQuery();
  q->SQL.SetText("SELECT 1 FROM TALVO_FIS.PARAMETROS_USUARIO_2VIA WHERE USUARIO = :USUARIO");
  q->ParamByName("USUARIO").SetAsString(platform::Trim(core::BuscaUsuarioBanco()));
  q->Open();
  if (q->IsEmpty()) {
    semValor(true);
    emitirRelatorioCartaFrete(p_imprimir);
    return;
  }
  std::string numeros;
  for (Q_CartaFreteImpressa->First(); !Q_CartaFreteImpressa->Eof(); Q_CartaFreteImpressa->Next()) {
    if (!numeros.empty()) numeros += ", ";
    // NUMERO_CARTA_FRETE is series and document number joined and read as a number, so series 1
    // with document 1234 is padded to 0000000011234 and listed as 11234.
    numeros += platform::FormatFloat("#0", Q_CartaFreteImpressa->FieldByName("NUMERO_CARTA_FRETE").AsFloat());
  }
  auto* pergunta = new TF_ReimpressaoCartaFrete(&f, numeros);
  // The starting values are the cautious ones: a draft, and the answer No.
  bool rascunho = true;
  int resposta = mrNo;
  try {
    resposta = pergunta->ShowModal();
    // The box is read before Free, since it belongs to the form and goes with it. The form is
    // freed on both the normal and the failing path.
    rascunho = pergunta->chkRascunho->Checked();
  } catch (...) {
    pergunta->Free();
    throw;
  }
  pergunta->Free();
  // Closing the window without pressing a button counts as No, as only mrYes goes on.
  if (resposta != mrYes) return;
  semValor(rascunho);
  // Recording needs both an unticked box and a real print. An unticked preview shows the letter
  // without the mark but writes no record.
  if (!rascunho && p_imprimir)
    for (Q_CartaFreteImpressa->First(); !Q_CartaFreteImpressa->Eof(); Q_CartaFreteImpressa->Next())
      registrarEmissaoCartaFrete(Q_CartaFreteImpressa->FieldByName("SEQUENCIAL_CARTA_FRETE").AsFloat());
  emitirRelatorioCartaFrete(p_imprimir);
}

void TCartaFreteEDoc::registrarEmissaoCartaFrete(double sequencial) {
  // Each call is a transaction of its own, committed before it returns. The callers loop over the
  // letters and call emitir only after the loop, so the records are in place before the report
  // starts.
  platform::db::TransactionGuard tx(*platform::db::TDatabase::FindDatabase("Data_Base"));
  auto q = core::NovaQuery();
  q->SQL.SetText(
      "INSERT INTO TALVO_FIS.CTE_CARTA_FRETE_EMISSAO (ID_CTE_CARTA_FRETE_EMISSAO, SEQUENCIAL_CARTA_FRETE, USUARIO,\n"
      "       DATA_EMISSAO) VALUES (:ID, :CARTA, :USUARIO, :DATA)");
  q->ParamByName("ID").SetValue(Variant(core::BuscaSequencia("TALVO_FIS.SQ_CTE_CARTA_FRETE_EMISSAO")));
  q->ParamByName("CARTA").SetValue(Variant(sequencial));
  q->ParamByName("USUARIO").SetAsString(core::BuscaUsuarioBanco());
  // The date comes from the database server, so the records of different workstations follow one
  // clock.
  q->ParamByName("DATA").SetValue(Variant(core::BuscaDataServidor()));
  q->ExecSQL();
  tx.Commit();
}

void TCartaFreteEDoc::emitirRelatorioCartaFrete(bool p_imprimir) { emitir(dsCartaFreteImpressa.get(), p_imprimir); }

void TCartaFreteEDoc::emitir(platform::db::TDataSource* ds, bool p_imprimir) {
  // The report has a single pipeline, which is pointed here at either the new or the earlier
  // letters. DeviceType is likewise set on each call, since the same report object may have been
  // used for the other output before.
  ppBDECartaFrete->DataSource = ds;
  if (p_imprimir) {
    ppCartaFrete->DeviceType = "Printer";
    ppCartaFrete->ShowPrintDialog = false;
    ppCartaFrete->Print();
    return;
  }
  ppCartaFrete->DeviceType = "Screen";
  auto* preview = new core::TF_Preview(&f);
  try {
    preview->Execute(ppCartaFrete);
  } catch (...) {
    preview->Free();
    throw;
  }
  preview->Free();
}

// The three marks, one for each section, change together. The setting lasts until the next call,
// so it has to be made before emitir.
void TCartaFreteEDoc::semValor(bool visivel) {
  for (TppLabel* l : {pplblSemValor1, pplblSemValor2, pplblSemValor3}) l->Enabled = visivel;
}

// Runs before each letter's detail band. Memos and captions still hold the previous letter's
// texts, so both branches set all of them. A REGISTRO_CIOT of blanks only is trimmed to empty and
// takes the branch without CIOT, as does a pipeline without a data set.
void TCartaFreteEDoc::ppCartaFreteBeforePrint() {
  platform::db::TDataSet* dados = ppBDECartaFrete->DataSet();
  const std::string ciot = dados ? platform::Trim(dados->FieldByName("REGISTRO_CIOT").AsString()) : std::string();
  for (TppMemo* m : {ppMemo1, ppMemo2, ppMemo3}) m->Lines.Clear();
  if (!ciot.empty()) {
    for (TppMemo* m : {ppMemo3, ppMemo1, ppMemo2}) {
      m->Lines.Add("A T E N Ç Ã O");
      m->Lines.Add("NÃO NEGOGIAVEL EM POSTOS DE COMBUSTÍVEIS");
      m->Lines.Add("REGISTRO NO CIOT: " + ciot);
    }
    pplblcontrato->Caption = "CONTRATO DE TRANSPORTES";
    ppLabel278->Caption = "RODOVIÁRIO DE BENS";
    verificarCabecalhoCartaFrete(dados, true);
    return;
  }
  ppMemo3->Lines.Add("A T E N Ç Ã O");
  ppMemo3->Lines.Add("VALIDO PARA TROCA EM POSTOS DE COMBUSTÍVEIS");
  ppMemo3->Lines.Add("EM ATÉ 10 DIAS DA EMISSÃO");
  pplblcontrato->Caption = "CARTA FRETE";
  ppMemo1->Lines.Add("A T E N Ç Ã O");
  ppMemo1->Lines.Add("NO PAGAMENTO DE ADIANTAMENTO CHECAR NOTA FISCAL,");
  ppMemo1->Lines.Add("PLACA E DADOS DO MOTORISTA");
  ppLabel278->Caption = "";
  ppMemo2->Lines.Add("A T E N Ç Ã O");
  ppMemo2->Lines.Add("NÃO VALE PARA RECEBIMENTO DE FRETE");
  verificarCabecalhoCartaFrete(dados, false);
}

void TCartaFreteEDoc::verificarCabecalhoCartaFrete(platform::db::TDataSet* dados, bool ciot) {
  // every letter starts from the whole header: a letter of another carrier may have dropped it
  for (TReportElement* e : m_cabecalho) e->Enabled = true;
  pplblcontrato->Enabled = true;
  if (!dados) return;
  auto q = core::NovaQuery("qryRetirarCabecalho",
                           "SELECT NVL(MAX(P.RETIRAR_CABECALHO_CARTA_FRETE), 0) FROM TALVO_VEN.PARAMETROS P\n"
                           " WHERE P.SEQUENCIAL_TRANSPORTADORA = :EMITENTE");
  q->ParamByName("EMITENTE").SetValue(dados->FieldByName("EMITENTE_ID_ENTIDADE").Value());
  q->Open();
  if (q->Fields(0).AsInteger() == 1) ajustarCabecalhoCartaFrete(ciot);
}

// ppLabel278 is among the header items and pplblcontrato is not. With a CIOT, "RODOVIÁRIO DE BENS"
// therefore stays while "CONTRATO DE TRANSPORTES" above it disappears.
void TCartaFreteEDoc::ajustarCabecalhoCartaFrete(bool ciot) {
  // pre-printed forms: with a CIOT contract the header stays and the title goes; without, all of it goes
  for (TReportElement* e : m_cabecalho) e->Enabled = ciot;
  pplblcontrato->Enabled = false;
}

void TCartaFreteEDoc::montaRelatorio() {
  ppCartaFrete = new TppReport(this);
  ppCartaFrete->SetName("ppCartaFrete");
  ppCartaFrete->Title = "Carta Frete";
  TPageSetup pagina;
  pagina.TopMargin = pagina.BottomMargin = pagina.LeftMargin = pagina.RightMargin = 6.35;
  ppCartaFrete->Page = pagina;
  ppBDECartaFrete = new TppDBPipeline(this);
  ppBDECartaFrete->SetName("ppBDECartaFrete");
  ppCartaFrete->DataPipeline = ppBDECartaFrete;
  auto* detalhe = new TppDetailBand(this);
  detalhe->SetName("ppDetailBand7");
  // Three sections of 94 mm make 282 mm, just under the 284.3 mm that A4 leaves between margins of
  // 6.35, so each letter fills one page.
  detalhe->Height = mm(282);
  detalhe->SetReport(ppCartaFrete);
  detalhe->BeforePrint = [this](TObject*) { ppCartaFreteBeforePrint(); };

  TBandaMm b(this, detalhe, "ppCartaFrete");
  auto poe = [&](auto* e, double x, double y, double w, double h) { return b.poe(e, x, y, w, h); };
  auto rotulo = [&](const std::string& texto, double x, double y, double w, int tamanho = 8,
                    TFontStyles estilo = 0) { return b.rotulo(texto, x, y, w, tamanho, estilo); };
  auto campo = [&](const char* field, double x, double y, double w, const char* formato = "") {
    return b.campo(field, x, y, w, formato);
  };
  // The null entry stands for the contract section, whose two titles are kept as labels because
  // their captions change with each letter.
  const char* secoes[] = {"ADIANTAMENTO DE FRETE", "MOTORISTA", nullptr};
  for (int s = 0; s < 3; ++s) {
    const double y = s * 94.0;
    poe(new TppShape(this), 0, y, 197, 90);
    // Counted after the frame is added, so the frame is not taken for a header item and stays on
    // carriers' pre-printed forms.
    const int antes = detalhe->ElementCount();
    auto* logo = poe(new TppImage(this), 1, y + 1, 30, 16);
    logo->Stretch = true;
    logo->SetName(s == 0 ? "ppLogoEmpresa" : "ppLogoEmpresa" + std::to_string(s));
    campo("EMITENTE_NOME", 33, y + 1, 100);
    rotulo("CNPJ:", 33, y + 6, 12);
    campo("EMITENTE_CNPJ", 45, y + 6, 40);
    rotulo("I.E.:", 88, y + 6, 10);
    campo("EMITENTE_IE", 98, y + 6, 35);
    campo("EMITENTE_ENDERECO", 33, y + 11, 100);
    rotulo("CEP:", 33, y + 16, 10);
    campo("EMITENTE_CEP", 43, y + 16, 30);
    if (secoes[s]) rotulo(secoes[s], 135, y + 1, 60, 10, fsBold);
    else {
      pplblcontrato = rotulo("CARTA", 135, y + 1, 60, 10, fsBold);
      pplblcontrato->SetName("pplblcontrato");
      ppLabel278 = rotulo("RODOVIARIO DE BENS", 135, y + 6, 60, 10, fsBold);
      ppLabel278->SetName("ppLabel278");
    }
    // Collects what was added since `antes`. This has to stay ahead of the number, date and
    // freight fields below, or they would vanish together with the header.
    for (int i = antes; i < detalhe->ElementCount(); ++i)
      if (detalhe->Elements(i) != pplblcontrato) m_cabecalho.push_back(detalhe->Elements(i));
    rotulo("Nº", 135, y + 11, 8);
    campo("NUMERO_CARTA_FRETE_TEXTO", 143, y + 11, 50);
    rotulo("Emissão:", 135, y + 16, 15);
    campo("DATA_EMISSAO", 150, y + 16, 40, "dd/mm/yyyy");
    rotulo("Chave CT-e:", 1, y + 24, 20);
    campo("CHAVE_ACESSO", 21, y + 24, 100);
    rotulo("Valor Mercadoria", 1, y + 30, 30);
    campo("VALOR_TOTAL_CARGA", 31, y + 30, 30, "#,0.00");
    rotulo("Local de Coleta", 1, y + 36, 30);
    campo("LOCAL_COLETA", 31, y + 36, 80);
    rotulo("Local de Entrega", 1, y + 42, 30);
    campo("LOCAL_ENTREGA", 31, y + 42, 80);
    // The customer block is left out of the "MOTORISTA" section.
    if (s != 1) {
      rotulo("Cliente Pagador", 1, y + 48, 30);
      campo("CLIENTE_PAGADOR", 31, y + 48, 80);
      campo("CLIENTE_ENDERECO", 31, y + 53, 80);
      campo("CLIENTE_CIDADE", 115, y + 53, 50);
      campo("CLIENTE_CEP", 165, y + 53, 30);
    }
    rotulo(s == 0 ? "Adiantamento de Frete" : "Frete Combinando R$", 1, y + 60, 40);
    campo(s == 0 ? "VALOR_ADIANTAMENTO" : "VALOR_FRETE", 41, y + 60, 30, "#,0.00");
    rotulo("Outros", 80, y + 60, 15);
    campo("VALOR_OUTROS", 95, y + 60, 30, "#,0.00");
    auto* memo = new TppMemo(this);
    memo->SetName("ppMemo" + std::to_string(s == 0 ? 3 : s));  // the Part's names: 3, 1, 2 by section
    poe(memo, 1, y + 68, 120, 15);
    TBandaMm::fonte(*memo, 8, fsBold);
    (s == 0 ? ppMemo3 : s == 1 ? ppMemo1 : ppMemo2) = memo;
    TppLabel* marca = rotulo("Sem Valor", 40, y + 30, 130, 60, fsBold);
    marca->Height = mm(25);
    // The marks are numbered in section order, 1 to 3, unlike the memos. They start switched off,
    // and semValor alone turns them on.
    marca->SetName("pplblSemValor" + std::to_string(s + 1));
    marca->Enabled = false;
    (s == 0 ? pplblSemValor1 : s == 1 ? pplblSemValor2 : pplblSemValor3) = marca;
  }
}

}  // namespace edoc
