// U_SAT.h - the CF-e SAT client (TSAT) and its companion (TF_SAT).
//
// The SAT service of the manager's provider runs per point of sale, at the
// point of sale's own address (SAT_IP, SAT_PORTA of TALVO_PDV.PDV), under
// the manager's NFC-e paths. Its requests carry the manager's login cookie
// of the company's point-of-sale settings, so they go over verified https,
// or plain http only where PermiteSenhaHttpSemTLS allows it.
//
// Replies, fields separated by the SAT delimiter D (SAT_DELIMITADOR):
//   send          protocol D key D status D description ...    "06000" accepted
//   cancel        protocol D status D description ...          "07000" accepted
//   consult       key D - D status D - D yyyy-mm-dd D hh:mm:ss D number D - D - D description
//   error         any text holding "EXCEPTION": lead D name D message
// A reply without D is a delimiter mismatch between this system and the service.
#pragma once

#include "edoc/U_eDoc.h"
#include "platform/Exception.h"

#include <memory>
#include <string>
#include <vector>

namespace platform::db {
class TDataSet;
}

namespace edoc {

class TF_SAT {
 public:
  /// Accented letters as plain ones ("Açúcar" -> "Acucar"), "º" and "ª" as "."; the rest as it is.
  static std::string ReplaceCaracteres(const std::string& value);
  /// name=value of each non-null column before the first named FIM (all of them without one).
  static void GerarTags(std::vector<std::string>& arquivo, platform::db::TDataSet& Q_Tags);
};

/// The SAT has no record of the coupon.
class TRegistroNaoEncontrado : public platform::Exception {
 public:
  using Exception::Exception;
};

class TSAT {
 public:
  /// A client for the coupon: its point of sale's SAT and the checks of a sale, in order.
  TSAT(double id_cupom, TTipoConexao tipoConexao);
  /// A client for a point of sale (no coupon).
  explicit TSAT(double sequencialPDV);
  ~TSAT();
  TSAT(const TSAT&) = delete;
  TSAT& operator=(const TSAT&) = delete;

  TRetornoManager enviarCFESat(int vExisteCST900, TNFCe& rCFe, platform::db::TDataSet* q_Parametros,
                               platform::vcl::TRichEdit* mmFita);
  /// Raises TRegistroNaoEncontrado when the SAT does not know the coupon.
  TRetornoManager ConsultarCFeSAT();
  TRetornoManager CancelarCFESAT(const std::string& Chave_Acesso, const std::string& justificativa);
  void GerarTX2Sat(int vExisteCST900, TNFCe& rCFe, platform::db::TDataSet* q_Parametros,
                   platform::vcl::TRichEdit* mmFita);
  std::string ImprimirCFE(const std::string& chaveAcesso);

  const std::string& descricao() const { return FDescricao; }
  const std::string& chave() const { return FChave; }
  const std::string& numeroCupom() const { return FNumeroCupom; }
  const std::string& protocolo() const { return FProtocolo; }
  const std::string& delimitador() const { return FDelimitador; }
  const std::string& Stat() const { return FStat; }
  const std::string& NomeImpressora() const { return FNomeImpressora; }
  const std::string& Serie() const { return FSerie; }

 private:
  void conecta(double empresa);
  void lerRetornoEnvioSat(const std::string& r);
  void lerRetornoCancelamentoSat(const std::string& r);
  void lerRetornoConsultaSat(const std::string& r);
  void verificarExcecaoSat(const std::string& r);
  void atualizarCupomSat(const std::string& situacao);
  std::vector<std::string> campos(const std::string& r) const;
  std::string FPortaSat, FIpSat, FSerie, FIdCupom, FDelimitador, FDescricao, FChave, FNumeroCupom, FProtocolo, FStat,
      FNumeroCupomConsulta, FNomeImpressora, FFormaImpressao, FDataEmissao, FHoraEmissao;
  double FSequencialPDV = 0;
  struct Impl;
  std::unique_ptr<Impl> d;
};

}  // namespace edoc
