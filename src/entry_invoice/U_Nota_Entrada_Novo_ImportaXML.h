// U_Nota_Entrada_Novo_ImportaXML.h - the list's "Importação XML" tab: the
// documents the tax authority reports against the company that have no entry
// invoice yet, their recipient manifests (MD-e), the download of their XML
// and the manifest history.
//
// The manifest and the download are recorded through TALVO_FIS.PKG_MDE,
// which commits each key by itself; the tab then reads the reply and the
// flags the package left and logs them. Check marks live in the cache only
// and are lost at each search.
//
// Each key is sent with its own row's kind and flags; a manifest of marked
// rows of both kinds is refused before the dialog. A CT-e's one event is
// disagreement ("Desacordo", sent with code '1' to MANIFESTO_MDE_INDIVIDUAL).
#pragma once

#include "entry_invoice/U_Nota_Entrada_Novo.h"
#include "platform/Variant.h"
#include "platform/vcl/Classes.h"

#include <string>
#include <vector>

namespace platform::xml {
class TXMLDocument;
}

namespace platform::db {
class TQuery;
class TUpdateSQL;
class TDataSource;
}  // namespace platform::db
namespace platform::vcl {
class TButton;
class TLabel;
class TProgressBar;
class TSpeedButton;
class TcxDateEdit;
class TcxGrid;
class TcxGridColumn;
class TcxGridDBTableView;
struct TcxCellStyle;
}  // namespace platform::vcl

namespace entry_invoice {


/// One marked row as the manifest and the download take it.
struct TChaveMarcada {
  std::string Chave, Especie, ArquivoXmlInvalido, Ciencia;
};

/// The tab's controls, queries and handlers; owned by the list.
class TImportacaoXML : public platform::vcl::TComponent {
 public:
  explicit TImportacaoXML(TF_Nota_Entrada_Novo& lista);
  ~TImportacaoXML() override;
  VCL_CLASS(TImportacaoXML, TComponent)

  TF_Nota_Entrada_Novo& Lista;
  platform::vcl::TcxGridDBTableView* view_ImportacaoXml;
  platform::vcl::TSpeedButton* b_importa_nota;
  platform::vcl::TSpeedButton* b_mde;
  platform::vcl::TSpeedButton* b_download;
  platform::vcl::TButton* b_SelecionarTodos;
  platform::vcl::TButton* b_DesmarcarTodos;
  platform::vcl::TButton* b_InverterSelecao;
  platform::vcl::TLabel* lbLegendaPendente;
  platform::vcl::TLabel* lbLegendaManifestado;
  platform::vcl::TLabel* lbLegendaManifestadoConfirmado;
  platform::vcl::TLabel* lbLegendaManifestadoOperacaoNaoRealizada;
  platform::vcl::TLabel* lbLegendaXmlBaixado;
  platform::vcl::TProgressBar* ProgressBar1;
  platform::db::TUpdateSQL* UpImportaXML;
  platform::db::TDataSource* DS;
  platform::db::TQuery* Q_ResultadoDownload;
  platform::db::TQuery* Q_ResultadoCiencia;

  /// The search: the company, the emission period (any day for a search by key) and the bar's condition.
  void Pesquisa();
  void b_SelecionarTodosClick(platform::vcl::TObject* Sender);
  void b_DesmarcarTodosClick(platform::vcl::TObject* Sender);
  void b_InverterSelecaoClick(platform::vcl::TObject* Sender);
  /// After a box was ticked: a second kind is unticked, logged, silently aborted.
  void view_ImportacaoXmlCheckPropertiesEditValueChanged(platform::vcl::TObject* Sender);
  /// The colour rules of the tab, for every cell of a record.
  void view_ImportacaoXmlCustomDrawCell(int recordIndex, bool selecionado, platform::vcl::TcxCellStyle& estilo) const;
  /// True when the "MDe" cell offers the history button (a manifest exists).
  bool view_ImportacaoXmlMdeDescricaoGetProperties(int recordIndex) const;
  /// "Clique aqui para visualizar os Detalhes da Manifestação" where the button is.
  std::string view_ImportacaoXmlMdeDescricaoGetCellHint(int recordIndex) const;
  void cxEditRepository1ButtonItem1PropertiesButtonClick(platform::vcl::TObject* Sender);
  void b_mdeClick(platform::vcl::TObject* Sender);
  void b_downloadClick(platform::vcl::TObject* Sender);
  /// The marked authorised documents (1 to 10) with their downloaded XML become entry invoices
  /// through the generation-3 form, one key after another; a stop ends the run.
  void b_importa_notaClick(platform::vcl::TObject* Sender);
  /// One entry invoice from a stored document (kind "NFE" or "CTE"); each stop logs and aborts.
  void GeraEntradaXML(const platform::Variant& Empresa, const std::string& Chave, const std::string& Especie,
                      const std::string& Documento);
  /// The CT-e's layout must be 3.00 or 4.00: otherwise logged and aborted. The checked text is
  /// left parsed in `lido` when given.
  void PreparaImportacaoCTe(const std::string& Xml, const std::string& Especie,
                            platform::xml::TXMLDocument* lido = nullptr);
  /// The download of every marked authorised key, logging each outcome (the log kept).
  void BaixaMarcadas();

  void MarcaDesmarcaXML(int marca);
  void InverteSelecaoXML();
  int ContaSelecionadas() const;
  int ContaSelecionadasAutorizadas() const;
  /// The marked rows in view order; only authorised ones when asked.
  std::vector<TChaveMarcada> Marcadas(bool soAutorizadas) const;
  void ValidaEspecieSelecionada(const std::string& especie);
  /// Records the dialog's event for each key; the dialog is the open TF_Notas_Destinadas_Mde.
  void EnviaManifestacao(const std::vector<TChaveMarcada>& chaves, int indiceEvento,
                         const std::string& justificativa);

 private:
  void montaGrade();
  void montaControles();
  bool m_marcando = false;
};

/// An import tab's search: the company, the period of its two boxes (any day for a search by key; a box
/// without a date means today) and the bar's condition at the query's markers, then opened.
void PesquisaAbaImportacao(TF_Nota_Entrada_Novo& lista, platform::db::TQuery& q, TF_Nota_Entrada_Novo::TAbaPesquisa aba,
                           const platform::vcl::TcxDateEdit& inicial, const platform::vcl::TcxDateEdit& final);

/// The list's tab, created once with the list (its controls on tsImportacaoXML).
TImportacaoXML& MontaImportacaoXML(TF_Nota_Entrada_Novo& lista);
/// The list's tab object; nullptr before MontaImportacaoXML.
TImportacaoXML* ImportacaoXMLDa(TF_Nota_Entrada_Novo& lista);

/// Event code sent for each index of the manifest dialog's list.
const char* CodigoEvento(int indice);
/// Description of a stored event code ("" for none or an unknown one).
const char* DescricaoEvento(const std::string& codigo);

}  // namespace entry_invoice
