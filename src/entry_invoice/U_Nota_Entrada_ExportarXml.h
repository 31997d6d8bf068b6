// U_Nota_Entrada_ExportarXml.h - the XML export dialog of the entry-invoice list.
//
// TF_Nota_Entrada_ExportarXml ("Exportar XML", a TF_DetailGrid5 used as a
// dialog) lists one company's entry invoices of an entry period whose
// supplier XML was downloaded, lets the user tick some and writes each ticked
// invoice's XML under the company's base path:
//
//   <base>/<company CNPJ digits>/<yyyy>-<mm of the entry>/NF<key>.xml
//
// A file already there is left as it is; a new one is written under a
// temporary name and linked into place, so no half-written file ever bears
// the name. A stored key that is not 44 digits builds no path: the invoice
// is skipped and named in the final message. The database is not changed.
#pragma once

#include "core/forms/C_DetailGrid5.h"
#include "platform/SysUtils.h"

#include <memory>
#include <string>
#include <vector>

namespace platform::db {
class TDataSource;
class TQuery;
}  // namespace platform::db
namespace platform::vcl {
class TButton;
class TDBLookupComboBox;
class TLabel;
class TcxDateEdit;
class TcxGrid;
class TcxGridDBTableView;
}  // namespace platform::vcl

namespace entry_invoice {

class TF_Nota_Entrada_Novo;

class TF_Nota_Entrada_ExportarXml : public core::TF_DetailGrid5 {
 public:
  /// `lista`: the list form whose company and boxes the dialog follows.
  TF_Nota_Entrada_ExportarXml(platform::vcl::TComponent* owner, TF_Nota_Entrada_Novo& lista);
  ~TF_Nota_Entrada_ExportarXml() override;
  VCL_CLASS(TF_Nota_Entrada_ExportarXml, TF_DetailGrid5)

  platform::vcl::TPanel* Panel_Topo;
  platform::vcl::TDBLookupComboBox* Combo_Empresa;
  platform::vcl::TLabel* lbCaminho;
  platform::vcl::TcxDateEdit* DataInicialEd;
  platform::vcl::TcxDateEdit* DataFinalEd;
  platform::vcl::TcxGrid* cxGrid1;
  platform::vcl::TcxGridDBTableView* view_NotasEntrada;
  platform::vcl::TPanel* Panel_Rodape;
  platform::vcl::TLabel* lbLegendaAbertas;
  platform::vcl::TLabel* lbLegendaDivergentes;
  platform::vcl::TLabel* lbLegendaCanceladas;
  platform::vcl::TLabel* lbLegendaFechadas;
  platform::vcl::TLabel* lbLegendaAdvertencias;
  platform::vcl::TLabel* lbLegendaDenegadas;
  platform::vcl::TButton* b_SelecionarTodos;
  platform::vcl::TButton* b_DesmarcarTodos;
  platform::vcl::TButton* b_InverterSelecao;

  platform::db::TQuery* Q_Empresa;
  platform::db::TDataSource* DSEmpresa;
  /// Cached, never applied: the ticks live in the cache only.
  platform::db::TQuery* Q_Nota_Entrada;
  platform::db::TDataSource* DS_Nota_Entrada;

  /// Keys skipped by the last export (not 44 digits).
  const std::vector<std::string>& ChavesIgnoradas() const;

  void FormShow(platform::vcl::TObject* Sender) override;
  /// The export: replaces the base's save.
  void B_GravaClick(platform::vcl::TObject* Sender) override;
  /// Companies again, on the list's company; then its invoices of the period.
  void AtualizaDados();
  /// Both period dates, without reloading.
  void DefinePeriodo(platform::TDateTime inicio, platform::TDateTime fim);
  void Combo_EmpresaCloseUp(platform::vcl::TObject* Sender);
  void b_SelecionarTodosClick(platform::vcl::TObject* Sender);
  void b_DesmarcarTodosClick(platform::vcl::TObject* Sender);
  void b_InverterSelecaoClick(platform::vcl::TObject* Sender);

 private:
  struct Impl;
  std::unique_ptr<Impl> d;
  void abreNotas();
  void marca(int modo);
};

/// The dialog while it shows; nil otherwise.
extern TF_Nota_Entrada_ExportarXml* F_Nota_Entrada_ExportarXml;

/// Opens the dialog over the list (both dates the server's day), modally, and frees it.
void AbreExportarXml(TF_Nota_Entrada_Novo& lista);

}  // namespace entry_invoice
