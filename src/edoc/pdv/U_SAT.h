// U_SAT.h - the CF-e SAT client (TSAT) and its companion form (TF_SAT).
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
//
// The form F_SAT holds the queries and the HTTP client every client works
// through; it is never shown. Its life:
//   1. none        F_SAT is nullptr
//   2. in use      the first TSAT creates it (no owner); each further TSAT joins it
//   3. none again  the last TSAT to go closes its queries and frees it
// A client sets the form's connection to its own point of sale before each
// request, so two clients alive at once never send to the other's SAT.
#pragma once

#include "edoc/U_eDoc.h"
#include "platform/Exception.h"
#include "platform/vcl/Forms.h"

#include <memory>
#include <string>
#include <vector>

namespace platform::db {
class TDataSet;
class TQuery;
}
namespace platform::http {
class TIdHTTP;
}

namespace edoc {

class TF_SAT : public platform::vcl::TForm {
 public:
  explicit TF_SAT(platform::vcl::TComponent* owner = nullptr);
  ~TF_SAT() override;
  VCL_CLASS(TF_SAT, TForm)

  /// The coupon with its point of sale, its SAT settings and its consumer (the second connection).
  std::unique_ptr<platform::db::TQuery> Q_PDV_CUPOM;
  /// The same on the main connection ("Data_Base").
  std::unique_ptr<platform::db::TQuery> Q_PDV_CUPOM_DBE;
  std::unique_ptr<platform::db::TQuery> Q_TagsSAT, Q_TagsSatItem, Q_TagsRecebCupom;
  /// The sale's discount, surcharge and taxes as totals: not written, the discount and surcharge go
  /// over the items.
  std::unique_ptr<platform::db::TQuery> Q_TagsSAT_Soma_Totais;
  /// A point of sale's SAT settings.
  std::unique_ptr<platform::db::TQuery> Q_PARAMETRO_PDV;
  platform::http::TIdHTTP& IdHTTP1();
  /// The manager's connection over IdHTTP1 (address and cookie as the last Configura left them).
  TConexaoManager& Conexao();
  /// Closes every query.
  void FechaConsultas();

  /// Accented letters as plain ones ("Açúcar" -> "Acucar"), "º" and "ª" as "."; the rest as it is.
  static std::string ReplaceCaracteres(const std::string& value);
  /// name=value of each non-null column before the first named FIM (all of them without one).
  static void GerarTags(std::vector<std::string>& arquivo, platform::db::TDataSet& Q_Tags);

 private:
  struct Impl;
  std::unique_ptr<Impl> d;
};

/// The one instance, while a client lives (nullptr otherwise).
extern TF_SAT* F_SAT;

/// The SAT has no record of the coupon.
class TRegistroNaoEncontrado : public platform::Exception {
 public:
  using Exception::Exception;
};

class TSAT {
 public:
  /// A client for the coupon: its point of sale's SAT and the checks of a sale, in order. The
  /// consumer's address is the rural property's, else the client's with the city and state of its CEP.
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
  /// The point of sale's SAT: address, printer, series, print way, delimiter.
  void lePontoDeVenda(platform::db::TQuery& q);
  void conecta(double empresa);
  /// F_SAT's connection set to this client's SAT.
  TConexaoManager& conexao();
  void lerRetornoEnvioSat(const std::string& r);
  void lerRetornoCancelamentoSat(const std::string& r);
  void lerRetornoConsultaSat(const std::string& r);
  void verificarExcecaoSat(const std::string& r);
  void atualizarCupomSat(const std::string& situacao);
  std::vector<std::string> campos(const std::string& r) const;
  std::string FPortaSat, FIpSat, FSerie, FIdCupom, FDelimitador, FDescricao, FChave, FNumeroCupom, FProtocolo, FStat,
      FNumeroCupomConsulta, FNomeImpressora, FFormaImpressao, FDataEmissao, FHoraEmissao;
  double FSequencialPDV = 0;
  TTipoConexao FTipoConexao = TTipoConexao::tcDBE;
  struct Uso;  ///< F_SAT joined while the client lives, left also when a constructor raises
  std::unique_ptr<Uso> FUso;
  struct Configuracao;
  std::unique_ptr<Configuracao> FConfiguracao;
};

}  // namespace edoc
