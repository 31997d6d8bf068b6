// U_eDocObservacao.cpp - the observations dialog: the memo, the question for
// several documents and the writer under one transaction.
#include "edoc/dialogs/U_eDocObservacao.h"

#include "core/forms/CriaControle.h"
#include "edoc/U_eDoc.h"
#include "platform/db/Database.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"
#include "platform/vcl/DBCtrls.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/StdCtrls.h"

namespace edoc {

using namespace platform::vcl;
using platform::Variant;

TF_eDocObservacao* F_eDocObservacao = nullptr;

namespace {

// Each NF-e's text goes to the table where the note lives; the other statement matches no row.
constexpr const char* kGravaEntrada =
    "UPDATE TALVO_MAT.NOTA_ENTRADA SET OBSERVACOES_ADICIONAIS = :OBS WHERE ID_NOTA_FISCAL = :ID";
constexpr const char* kGravaSaida =
    "UPDATE TALVO_MAT.NOTA_SAIDA SET OBSERVACOES_CORPO = :OBS WHERE ID_NOTA_FISCAL = :ID";
constexpr const char* kGravaCTe = "UPDATE TALVO_FIS.CTE SET OBSERVACOES_GERAIS = :OBS WHERE ID_CTE = :ID";
// The MDF-e's text is its complementary information, the field the dialog shows.
constexpr const char* kGravaMDFe = "UPDATE TALVO_FIS.MDFE SET INFORMACAO_COMPLEMENTAR = :OBS WHERE ID_MDFE = :ID";

}  // namespace

TF_eDocObservacao::TF_eDocObservacao(TF_eDoc& manager) : TF_DetailGrid5(&manager), m_manager(manager) {
  SetName("F_eDocObservacao");
  SetCaption("Observações");
  SetBounds(0, 0, 520, 300);
  B_Novo->SetVisible(false);
  Label1 = core::CriaControle<TLabel>(this, this, "Label1", 8, 42, 200, 16);
  Label1->SetCaption("Observações");
  DBMemo1 = core::CriaCampo<TDBMemo>(this, this, "DBMemo1", manager.DS_Observacoes.get(), "OBSERVACOES", 8, 60,
                                     500, 230);
  DBMemo1->SetHint("Observações");
  FirstTabField = DBMemo1;
}

TF_eDocObservacao::~TF_eDocObservacao() = default;

void TF_eDocObservacao::FormShow(TObject* Sender) {
  TF_DetailGrid5::FormShow(Sender);
  platform::db::TQuery& w = m_manager.selecionarNFe();
  w.First();
  DBMemo1->SetReadOnly(!w.IsEmpty() && w.FieldByName("SITUACAO").AsString() == "C");
  DBMemo1->SetSelStart(int(DBMemo1->Text().size()));
}

void TF_eDocObservacao::B_GravaClick(TObject*) {
  gravaObservacoes();
  Close();
}

void TF_eDocObservacao::gravaObservacoes() {
  platform::db::TQuery& q = *m_manager.Q_Observacoes;
  const std::string tipo = q.Active() && !q.IsEmpty() ? q.FieldByName("TIPO").AsString() : std::string();
  if (tipo == "ct") gravarObservacaoCTe();
  else if (tipo == "mdf") gravarObservacaoMDFe();
  else gravarObservacaoNFe();
}

bool TF_eDocObservacao::gravarObservacaoNFe() {
  return grava(m_manager.selecionarNFe(), "ID_NOTA_FISCAL", "NFe", {kGravaEntrada, kGravaSaida});
}

bool TF_eDocObservacao::gravarObservacaoCTe() {
  return grava(m_manager.selecionarCTe(), "ID_CTE", "CTe", {kGravaCTe});
}

bool TF_eDocObservacao::gravarObservacaoMDFe() {
  return grava(m_manager.selecionarMDFe(), "ID_MDFE", "MDFe", {kGravaMDFe});
}

// The memo's text to every document of the work set `w` (its id in `campoId`)
// through each statement, all in one transaction; with several documents the
// question names their kind first.
bool TF_eDocObservacao::grava(platform::db::TQuery& w, const char* campoId, const char* tipo,
                              std::initializer_list<const char*> comandos) {
  w.First();
  const std::string t = tipo;
  if (w.RecordCount() > 1 &&
      Application->MessageBox("Atenção! Existe mais de uma " + t + " selecionada. Esta observação será aplicada em "
                                  "todas " + t + "´s selecionadas.\rCofirma a operação?",
                              "Atenção", MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2) != IDYES)
    return false;
  const std::string texto = DBMemo1->Text();
  try {
    platform::db::TransactionGuard tx(*platform::db::TDatabase::FindDatabase("Data_Base"));
    for (w.First(); !w.Eof(); w.Next()) {
      for (const char* sql : comandos) {
        auto u = std::make_unique<platform::db::TQuery>();
        u->DatabaseName = "Data_Base";
        u->SQL.SetText(sql);
        u->ParamByName("OBS").SetAsString(texto);
        u->ParamByName("ID").SetValue(w.FieldByName(campoId).Value());
        u->ExecSQL();
      }
    }
    tx.Commit();
  } catch (const std::exception& e) {
    MessageDlg(std::string("Problemas ao gravar Observações!\r") + e.what(), TMsgDlgType::mtError, mbOK);
    return false;
  }
  return true;
}

}  // namespace edoc
