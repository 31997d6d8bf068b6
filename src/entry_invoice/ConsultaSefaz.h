// ConsultaSefaz.h - the record editor's check of a typed NF-e's access key
// at the tax authority: the panel PnConsultaChaveAcesso (two buttons, the
// result label and icons), the query of the XML-database web service and the
// synchronisation of received documents through the document manager.
//
// States of one check (ErroChaveAcessoSefaz, read by the header validation):
//   'N'               found authorised: the invoice may be saved
//   situation text    found otherwise ("CANCELADA", "DENEGADA", ...)
//   "NÃO LOCALIZADA"  not found, or a key that is not 44 digits (nothing asked)
// SincronizaTecnoSpeed makes the query/synchronise pair end: a query that
// finds nothing synchronises once (1); the synchronisation's own query that
// again finds nothing reports "not found" and clears it (0).
//
// The manager's password travels only in its cookie: over verified https, or
// plain http where PermiteSenhaHttpSemTLS allows it; a setting holding '&',
// ';', CR or LF is refused, naming it, before anything is sent. TimerSefaz and the 300 ms
// pauses run on the form layer's clock.
#pragma once

#include "platform/vcl/Classes.h"

#include <cstdint>
#include <memory>
#include <string>

namespace platform::db {
class TDataSet;
class TQuery;
}  // namespace platform::db
namespace platform::http {
class TIdHTTP;
}
namespace platform::vcl {
class TLabel;
class TPanel;
class TSpeedButton;
class TTimer;
class TWinControl;
}  // namespace platform::vcl

namespace entry_invoice {

class TConsultaSefaz : public platform::vcl::TComponent {
 public:
  /// The panel on `parent`; `nota` is the invoice row (CHAVE_ACESSO_NFE, DATA_ENTRADA, DATA_EMISSAO).
  TConsultaSefaz(platform::vcl::TComponent* owner, platform::vcl::TWinControl* parent, platform::db::TDataSet& nota);
  ~TConsultaSefaz() override;
  VCL_CLASS(TConsultaSefaz, TComponent)

  platform::vcl::TPanel* PnConsultaChaveAcesso;
  platform::vcl::TSpeedButton* SBConsultaSEFAZ;   ///< "Consultar situação da Nota na SEFAZ.": queries
  platform::vcl::TSpeedButton* SBSinconizaSEFAZ;  ///< "Sincronizar com SEFAZ.": synchronises
  platform::vcl::TLabel* LblResultadoSefaz;
  platform::vcl::TSpeedButton* SBResultadoSefazOk;
  platform::vcl::TSpeedButton* SBResultadoSefazErro;
  platform::vcl::TTimer* TimerSefaz;
  platform::http::TIdHTTP* IdHTTP1;
  platform::db::TQuery* Q_ParametrosEDoc;

  std::string ServerURL;
  int SincronizaTecnoSpeed = 0;
  std::string ErroChaveAcessoSefaz;

  void SBConsultaSEFAZClick(platform::vcl::TObject* Sender);
  void SBSinconizaSEFAZClick(platform::vcl::TObject* Sender);
  /// Reads the settings and prepares the HTTP client; raises "Atenção! Host não configurado para CNPJ ..."
  void ConfiguraGerenciadorDocumentos();
  void SincronizaDocumentosSefaz();
  /// Also the access key's exit.
  void ConsultaChaveSefaz();
  void TimerSefazTimer(platform::vcl::TObject* Sender);

 private:
  struct Impl;
  std::unique_ptr<Impl> d;
  void resultado(const std::string& texto, std::int32_t cor);  // a TColor
  void pausa();
};

/// True when the header validation must refuse the save for this state of
/// the check: "CANCELADA", "DENEGADA" (a denied NF-e has no legal effect) or
/// "NÃO LOCALIZADA", trimmed.
bool SefazImpedeGravacao(const std::string& erroChaveAcessoSefaz);

}  // namespace entry_invoice
