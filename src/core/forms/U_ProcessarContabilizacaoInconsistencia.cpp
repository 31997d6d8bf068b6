// U_ProcessarContabilizacaoInconsistencia.cpp - the inconsistency list: its
// query, grid, footer count and the company and period of the report.
#include "core/forms/U_ProcessarContabilizacaoInconsistencia.h"

#include "core/RotinasBanco.h"
#include "core/forms/Montagem.h"
#include "platform/SysUtils.h"
#include "platform/db/Query.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/cxGrid.h"

namespace core {

using namespace platform::vcl;

TF_ProcessarContabilizacaoInconsistencia* F_ProcessarContabilizacaoInconsistencia = nullptr;

TF_ProcessarContabilizacaoInconsistencia::TF_ProcessarContabilizacaoInconsistencia(TComponent* owner)
    : TF_Single_Form5(owner),
      Q_Inconsistencia(NovaQuery()),
      DS_Inconsistencia(std::make_unique<platform::db::TDataSource>()) {
  SetName("F_ProcessarContabilizacaoInconsistencia");
  SetCaption("Inconsistências Contábeis");
  SetBounds(0, 0, 760, 420);
  Q_Inconsistencia->Name = "Q_Inconsistencia";
  Q_Inconsistencia->SQL.Add("SELECT I.*, SUBSTR(I.DESCRICAO_ERRO, 1, 250) DESCRICAO");
  Q_Inconsistencia->SQL.Add("  FROM TALVO_FIS.INCONSISTENCIA_CONTABILIZACAO I");
  Q_Inconsistencia->SQL.Add(" ORDER BY I.DATA, I.ESPECIE");
  DS_Inconsistencia->Name = "DS_Inconsistencia";
  DS_Inconsistencia->SetDataSet(Q_Inconsistencia.get());

  B_Imprime = forms::NovoBotao(*this, *ToolBar1, "B_Imprime", "&Imprime", "Imprimir o relatório");
  B_Imprime->OnClick = [this](TObject* s) { B_ImprimeClick(s); };

  cxGrid1 = new TcxGrid(this);
  cxGrid1->SetName("cxGrid1");
  cxGrid1->SetBounds(0, 37, 760, 383);
  cxGrid1->SetParent(this);
  cxGrid1DBTableView1 = new TcxGridDBTableView(this);
  cxGrid1DBTableView1->SetName("cxGrid1DBTableView1");
  cxGrid1DBTableView1->DataController.DataSource = DS_Inconsistencia.get();
  cxGrid1DBTableView1->OptionsView.Footer = true;
  cxGrid1DBTableView1->OptionsView.GroupByBox = false;
  cxGrid1DBTableView1->OptionsData.Editing = false;
  cxGrid1DBTableView1->OptionsData.Inserting = false;
  cxGrid1DBTableView1->OptionsData.Deleting = false;
  struct Coluna {
    const char* campo;
    const char* titulo;
    int largura;
  };
  const Coluna colunas[] = {{"CODIGO_EMPRESA", "Empresa", 60}, {"DATA", "Data", 80},
                            {"CHAVE", "Chave", 120},          {"ESPECIE", "Espécie", 60},
                            {"DOCUMENTO", "Documento", 90},   {"DESCRICAO", "Descrição", 330}};
  for (const Coluna& c : colunas) {
    TcxGridDBColumn* col = cxGrid1DBTableView1->CreateColumn();
    col->SetName(std::string("cxGrid1DBTableView1") + c.campo);
    col->Caption = c.titulo;
    col->DataBinding.FieldName = c.campo;
    col->Width = c.largura;
    col->Options.Editing = false;
  }
  cxGrid1DBTableView1->FooterSummaryItems.push_back(
      {cxGrid1DBTableView1->Columns(0), "CODIGO_EMPRESA", TcxSummaryKind::skCount, "Total:,0"});
  cxGrid1->AddLevel(cxGrid1DBTableView1);
}

TF_ProcessarContabilizacaoInconsistencia::~TF_ProcessarContabilizacaoInconsistencia() = default;

void TF_ProcessarContabilizacaoInconsistencia::FormCreate(TObject* Sender) {
  TF_Single_Form5::FormCreate(Sender);
  sEmpresaContabil = BuscaNomeEmpresa(BuscaEmpresaAtual().AsFloat());
  const std::string hoje = platform::DateToStr(BuscaDataServidor());
  sPeriodoContabil = hoje + " a " + hoje;
}

void TF_ProcessarContabilizacaoInconsistencia::FormShow(TObject* Sender) {
  TF_Single_Form5::FormShow(Sender);
}

void TF_ProcessarContabilizacaoInconsistencia::B_ImprimeClick(TObject*) {
  forms::ImpressaoIndisponivel();
}

}  // namespace core
