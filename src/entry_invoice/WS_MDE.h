// WS_MDE.h - the XML-database web service: which fiscal documents addressed
// to a company it holds, and in which situation.
//
// ISDM is the service's SOAP interface (namespace "urn:U_SDM-ISDM", action
// "urn:U_SDM-ISDM#<operation>", utf-8); its records are NFeStruct in
// "urn:U_SDM". Only ConsultaNotasDestinadas is spoken here; the other
// operations are declared and raise "não suportada" without sending.
//
// The default addresses are deployment settings: ServicoSDMEndereco (the
// SOAP endpoint) and ServicoSDMWsdl (the WSDL). An empty one is a clear
// error before anything is sent. The HTTP client takes the common settings
// of platform::http::AplicaAjustes (authorities, time limit).
#pragma once

#include "platform/Variant.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform::soap {
class THTTPRIO;
}

namespace entry_invoice {

/// One document of the reply; members the service left out read "" or 0.
struct NFeStruct {
  std::string chave;
  std::string situacao;  ///< "AUTORIZADA", "CANCELADA", "DENEGADA", ...
  std::string serie;
  std::string dtautorizacao, dtemissao, dtcancelamento;
  std::string docdestinatario, nomedestinatario;
  std::string cnpj;
  int nnf = 0, codnf = 0;
  std::string xmldestinatario;
  int eventos = 0;
  std::string email;
};
using NFeStructArray = std::vector<NFeStruct>;

class ISDM {
 public:
  virtual ~ISDM();
  using Variant = platform::Variant;
  virtual Variant AS_ApplyUpdates(const std::string& ProviderName, const Variant& Delta, int MaxErrors,
                                  Variant& OwnerData, int& ErrorCount) = 0;
  virtual Variant AS_GetRecords(const std::string& ProviderName, int Count, int& RecsOut, int Options,
                                const std::string& CommandText, Variant& Params, Variant& OwnerData) = 0;
  virtual Variant AS_DataRequest(const std::string& ProviderName, const Variant& Data) = 0;
  virtual Variant AS_GetProviderNames() = 0;
  virtual Variant AS_GetParams(const std::string& ProviderName, Variant& OwnerData) = 0;
  virtual Variant AS_RowRequest(const std::string& ProviderName, const Variant& Row, int RequestType,
                                Variant& OwnerData) = 0;
  virtual void AS_Execute(const std::string& ProviderName, const std::string& CommandText, Variant& Params,
                          Variant& OwnerData) = 0;
  virtual std::uint8_t XmlArmazenado(const std::string& grupo, const std::string& chave) = 0;
  /// The company's received documents of the period (dates "dd/mm/yyyy") matching customwhere.
  virtual NFeStructArray ConsultaNotasDestinadas(const std::string& grupo, const std::string& cnpj,
                                                 const std::string& datainicial, const std::string& datafinal,
                                                 int limit, const std::string& customwhere) = 0;
};

/// A proxy over HTTPRIO (not owned), or over one of its own when nullptr.
/// An empty address takes the setting: ServicoSDMWsdl with UsaWSDL, read for
/// the service "ISDMservice" and the port "ISDMPort", else ServicoSDMEndereco.
/// Raises when that setting is empty too; nothing is sent then.
std::shared_ptr<ISDM> CriaProxyISDM(bool UsaWSDL, const std::string& Addr = "",
                                    platform::soap::THTTPRIO* HTTPRIO = nullptr);

}  // namespace entry_invoice
