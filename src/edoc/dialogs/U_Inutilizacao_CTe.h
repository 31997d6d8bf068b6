// U_Inutilizacao_CTe.h - voiding a range of CT-e numbers of one emitter at
// the tax authority through the document manager ("Inutilização CTe",
// TF_Inutilizacao_CTe, global F_Inutilizacao_CTe).
//
// Opened by the manager's "Inutiliza" on the CT-e or trip tab. The company
// is chosen among those allowed to the user; its own carrier entity (CNPJ of
// the company, a carrier that issues CT-e) becomes the default emitter, or
// the emitter is typed by code or searched. The range (series, first and
// last number, motive of 15 to 60 characters) goes to the manager of the
// company, with the emitter's CNPJ in the cookie and the fields, the fields
// again as one encoded "arquivo" field. Only a reply with "|102|" and no
// "EXCEPTION" or "REJEICAO" voids the range: its protocol, the range, the
// company and the emitter are then written to the history
// (TALVO_FIS.CTE_INUTILIZACAO) in one transaction.
#pragma once

#include "core/forms/C_DetailGrid5.h"
#include "platform/Variant.h"

#include <memory>
#include <string>

namespace platform::db {
class TDataSource;
class TQuery;
}  // namespace platform::db
namespace platform::vcl {
class TcxGrid;
class TcxGridDBTableView;
class TDBLookupComboBox;
class TEdit;
class TLabel;
class TSpeedButton;
}  // namespace platform::vcl

namespace edoc {

class TF_eDoc;

class TF_Inutilizacao_CTe : public core::TF_DetailGrid5 {
 public:
  explicit TF_Inutilizacao_CTe(TF_eDoc& manager);
  ~TF_Inutilizacao_CTe() override;
  VCL_CLASS(TF_Inutilizacao_CTe, TF_DetailGrid5)

  platform::vcl::TDBLookupComboBox* DBLookupComboBox1;  ///< "Empresa": the companies allowed to the user
  platform::vcl::TEdit* edtEmitente;                     ///< "Emitente": a carrier entity's code; F3 searches
  platform::vcl::TLabel* lblEmitente;
  platform::vcl::TSpeedButton* sbEmitente;
  platform::vcl::TEdit* edtSerie;         ///< "Série"
  platform::vcl::TEdit* edtFaixaInicial;  ///< "Faixa Inicial"
  platform::vcl::TEdit* edtFaixaFinal;    ///< "Faixa Final"
  platform::vcl::TEdit* DBEdit4;          ///< "Motivo", 60 characters
  std::unique_ptr<platform::db::TQuery> Q_Empresas;
  std::unique_ptr<platform::db::TDataSource> DS_Empresas;
  /// The emitter's voided ranges with a protocol, newest first.
  std::unique_ptr<platform::db::TQuery> Q_Historico;
  std::unique_ptr<platform::db::TDataSource> DS_Historico;
  platform::vcl::TcxGrid* cxGridHistorico;
  platform::vcl::TcxGridDBTableView* cxGridHistoricoView;

  static void setarProtocolo(const std::string& numero_protocolo);
  static void setarRetorno(const std::string& retorno_edoc);
  static const std::string& Protocolo();
  static const std::string& Retorno();
  /// The default emitter found for the chosen company; 0 when none.
  static double EmitenteDefault();

  void FormShow(platform::vcl::TObject* Sender) override;
  /// The question, then inutiliza on Yes; the dialog stays open for the next range.
  void B_GravaClick(platform::vcl::TObject* Sender) override;
  void inutiliza();
  /// As TF_Inutilizacao_eDoc::validaException.
  static void validaException(const std::string& retorno);
  /// The protocol (before the first blank, "|" and ";" read as blanks) and the return text (the
  /// rest after its first word) kept; the range written with the protocol, company and emitter.
  void validaRetornoInutilizacao(const std::string& retorno);
  /// The chosen emitter's history reopened.
  void atualizaGrid();
  /// The company's own carrier entity as the emitter, when it has one.
  void setarEmitenteDefault();
  /// Has no effect.
  void gerenciaChamadaInutilizacao(double codigoEmpresa, double id_entidade);
  void DBLookupComboBox1CloseUp(platform::vcl::TObject* Sender);
  void edtEmitenteExit(platform::vcl::TObject* Sender);
  void sbEmitenteClick(platform::vcl::TObject* Sender);

 private:
  platform::Variant empresa() const;
  platform::Variant m_idEmitente;  ///< ID_ENTIDADE_EMIT of the record, null when none
};

extern TF_Inutilizacao_CTe* F_Inutilizacao_CTe;

}  // namespace edoc
