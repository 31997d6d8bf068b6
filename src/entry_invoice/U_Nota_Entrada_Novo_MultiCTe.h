// U_Nota_Entrada_Novo_MultiCTe.h - the list's "Multi CTe" tab: the CT-e the
// carrier integration issued for the company's loads (TALVO_VEN.ITEM_MULTICTE)
// and its complementary ones (TALVO_VEN.MULTICTE_COMPLEMENTAR), not finished,
// and their import as freight entry invoices without a user.
//
// One click imports the current row: the automatic entry-tax rules and the
// company's integration parameters are checked, the stored CT-e passes the
// import's check, an access key that already has an entry invoice is refused,
// and the document goes to the generation-3 form (layout 3.00) or the
// generation-2 form (4.00) with its dates, category and distribution.
// Every refusal and failure is written to the row's CTE_LOG_ERROS ("Erro"),
// never shown in a dialog, and the grid is searched again. While a form works,
// ImportacaoMultiCTe is set and the application's exception handler records
// on the row; both are put back afterwards, after a failure too.
#pragma once

#include "platform/Variant.h"
#include "platform/vcl/Classes.h"

#include <cstdint>
#include <memory>
#include <string>

namespace platform::db {
class TQuery;
class TUpdateSQL;
class TDataSource;
}  // namespace platform::db
namespace platform::xml {
class TXMLDocument;
}
namespace platform::vcl {
class TPanel;
class TSpeedButton;
class TcxGrid;
class TcxGridDBBandedTableView;
}  // namespace platform::vcl

namespace entry_invoice {

class TF_Nota_Entrada_Novo;

/// The tab's controls, queries and handlers; owned by the list.
class TMultiCTe : public platform::vcl::TComponent {
 public:
  explicit TMultiCTe(TF_Nota_Entrada_Novo& lista);
  ~TMultiCTe() override;
  VCL_CLASS(TMultiCTe, TComponent)

  TF_Nota_Entrada_Novo& Lista;
  platform::vcl::TcxGrid* cxGridMultiCTE;
  platform::vcl::TcxGridDBBandedTableView* view_MultiCTE;
  platform::vcl::TSpeedButton* btnImportarMultiCTE;          ///< hint "Importar Multi CTe"
  platform::vcl::TSpeedButton* btnPosicinarInconcistencia;   ///< hint "Posicionar na Inconsistência"
  platform::vcl::TPanel* pnlGerandoNota;                     ///< "Aguarde, criando nota!"
  platform::db::TUpdateSQL* UpMultiCTE;
  platform::db::TDataSource* DS_MultiCTE;
  platform::db::TQuery* Q_ParametroMultiCte;

  /// The entry category of the current import.
  double id_categoria_MultiCTe = 0;
  /// The list's company of the last generation from a stored document (both import tabs).
  platform::Variant codEmpresa;
  /// The layout version of the last CT-e the import tabs probed.
  std::string VersaoXMLCTe;

  /// The search: the company, the emission period (any day for a search by key) and the bar's condition.
  void Pesquisa();
  void btnImportarMultiCTEClick(platform::vcl::TObject* Sender);
  void btnPosicinarInconcistenciaClick(platform::vcl::TObject* Sender);
  void view_MultiCTEDblClick(platform::vcl::TObject* Sender);
  /// CTE_LOG_ERROS := FMessage ("" clears it) on the rows of the protocol, in the table of the
  /// current row's kind; no transaction of its own.
  void GravaLogErroMultiCTE(std::int64_t FProtocoloIntegracao, const std::string& FMessage);
  /// The application's handler while a form works: the exception recorded on the current row.
  void NotificarErroMultiCTE(platform::vcl::TObject* Sender, const std::exception& E);

 private:
  /// The current row's CT-e through its form; its refusals are recorded and end it quietly.
  void ImportaMultiCTe(const platform::Variant& Empresa, const std::string& Chave, const std::string& Documento);
  void montaGrade();
  void montaControles();
};

/// The list's tab, created once with the list (its controls on tsMultiCTe).
TMultiCTe& MontaMultiCTe(TF_Nota_Entrada_Novo& lista);
/// The list's tab object; nullptr before MontaMultiCTe.
TMultiCTe* MultiCTeDa(TF_Nota_Entrada_Novo& lista);

/// "Uma nota de entrada com esta chave de acesso já existe cadastrada no sistema" with the
/// invoice's number, entry date and the key, for the company's first invoice of that key (the
/// list's Q_ConsultaNota); "" when it has none.
std::string MensagemNotaExistente(double empresa, const std::string& chave);
/// The version the list reads from a document of that kind: a CT-e by its root (the import's
/// check first; a refused text raises with the reason); an NF-e by its text, the later of
/// "3.10" and "4.00" winning and "2.00" first; `versao` unchanged when none matches. A CT-e
/// checked is left parsed in `lido` when given.
void RetornaVersaoXML(const std::string& xml, const std::string& especie, std::string& versao,
                      platform::xml::TXMLDocument* lido = nullptr);

}  // namespace entry_invoice
