// U_Inutilizacao_eDoc.h - voiding a range of NF-e (or NFS-e) numbers at the
// tax authority through the document manager ("Inutilização",
// TF_Inutilizacao_eDoc, global F_Inutilizacao_eDoc).
//
// Opened by the manager's "Inutiliza" (TF_eDoc::inutilizarFacade), which
// says first whether the NFS-e tab is showing (setarTipoInutilizacao). The
// range of the current company (series, first and last number, motive of 15
// to 60 characters, operation) is posted through the manager's own client,
// with its settings checked and its cookie; the year goes as two digits.
// Only a reply with "|102|" and no "EXCEPTION" or "REJEICAO" voids the
// range: its protocol and the range are then written to the history
// (TALVO_MAT.INUTILIZACAO_NFE) in one transaction, and its text shown.
// With the NFS-e flag the history lists the company's NFS-e series only.
#pragma once

#include "core/forms/C_DetailGrid5.h"
#include "platform/Variant.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace platform::db {
class TDataSource;
class TQuery;
}  // namespace platform::db
namespace platform::vcl {
class TComboBox;
class TCustomForm;
class TcxGrid;
class TcxGridDBTableView;
class TEdit;
class TLabel;
}  // namespace platform::vcl

namespace edoc {

class TF_eDoc;

class TF_Inutilizacao_eDoc : public core::TF_DetailGrid5 {
 public:
  explicit TF_Inutilizacao_eDoc(TF_eDoc& manager);
  ~TF_Inutilizacao_eDoc() override;
  VCL_CLASS(TF_Inutilizacao_eDoc, TF_DetailGrid5)

  platform::vcl::TEdit* edtSerie;          ///< "Série"
  platform::vcl::TEdit* edtFaixaInicial;   ///< "Faixa Inicial"
  platform::vcl::TEdit* edtFaixaFinal;     ///< "Faixa Final"
  platform::vcl::TEdit* DBEdit4;           ///< "Motivo", 60 characters
  platform::vcl::TComboBox* cmbOperacao;   ///< "0 - Entrada", "1 - Saída"
  /// The company's voided ranges with a protocol, newest first.
  std::unique_ptr<platform::db::TQuery> Q_Historico;
  std::unique_ptr<platform::db::TDataSource> DS_Historico;
  platform::vcl::TcxGrid* cxGridHistorico;
  platform::vcl::TcxGridDBTableView* cxGridHistoricoView;

  /// 1 for NFS-e (the manager's NFS-e tab), 0 for NF-e.
  static void setarTipoInutilizacao(double pnota_servico_eletronica);
  static void setarProtocolo(const std::string& numero_protocolo);
  static void setarRetorno(const std::string& retorno_edoc);
  static const std::string& Protocolo();
  static const std::string& Retorno();

  void FormShow(platform::vcl::TObject* Sender) override;
  /// The question, then inutiliza on Yes; the dialog stays open for the next range.
  void B_GravaClick(platform::vcl::TObject* Sender) override;
  /// The checks (each an error box that abandons), then the request and, on success, the history row.
  void inutiliza();
  /// Raises the reply's text after its second comma when it holds "EXCEPTION",
  /// "REJEICAO" (any case) or lacks "|102|".
  static void validaException(const std::string& retorno);
  /// The protocol (before the first blank, "|" and ";" read as blanks) and the return text
  /// (what follows the first comma of the rest) kept; the range written with the protocol.
  void validaRetornoInutilizacao(const std::string& retorno);

 private:
  void abreHistorico();
  TF_eDoc& m_manager;
};

extern TF_Inutilizacao_eDoc* F_Inutilizacao_eDoc;

/// The read-only history grid of a voiding dialog (with "Operação" when `operacao`).
platform::vcl::TcxGridDBTableView* MontaHistoricoInutilizacao(platform::vcl::TCustomForm& f,
                                                              platform::db::TDataSource* ds, bool operacao,
                                                              platform::vcl::TcxGrid*& grid);
/// The range as typed: series, first and last number, motive, each trimmed.
struct FaixaInutilizacao {
  std::string serie, inicial, final_, motivo;
};
FaixaInutilizacao LeFaixaInutilizacao(platform::vcl::TEdit& serie, platform::vcl::TEdit& inicial,
                                      platform::vcl::TEdit& final_, platform::vcl::TEdit& motivo);
/// The range's checks in order, each an error box (the reversed range a warning);
/// false after the first that refuses. `emitente` null: no emitter to check.
bool ConfereFaixaInutilizacao(const FaixaInutilizacao& f, const bool* emitente);
/// Runs the request `envia` and checks its reply (validaException): the reply, or nothing after
/// the error box "Problemas ao inutilizar faixa de numeração!\r" + the error.
std::optional<std::string> EnviaInutilizacao(const std::function<std::string()>& envia);
/// Posts `campos` to the manager of `parametros`' current row (EDOC_HOST .. EDOC_DELIMITADOR
/// and CNPJ), its settings checked and its cookie on a client of this request only; the reply.
std::string PostaInutilizacao(platform::db::TQuery& parametros, const std::string& caminho,
                              const std::vector<std::pair<std::string, std::string>>& campos);
/// A reply trimmed, "|" and ";" as blanks: the protocol (before the first blank) and the rest.
std::pair<std::string, std::string> SeparaProtocolo(const std::string& retorno);
/// The voided range written by `insercao` (ID from `sequencia`, SERIE, INICIAL, FINAL, MOTIVO
/// and `outros`) in one transaction.
void GravaFaixaInutilizada(const char* insercao, const char* sequencia, const FaixaInutilizacao& f,
                           const std::vector<std::pair<const char*, platform::Variant>>& outros);

}  // namespace edoc
