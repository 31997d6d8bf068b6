// WS_MDE.cpp - the ISDM proxy: ConsultaNotasDestinadas as an RPC call over
// platform::soap, its array of NFeStruct read inline or by reference; the
// other operations refuse without sending.
#include "entry_invoice/WS_MDE.h"

#include "platform/SysUtils.h"
#include "platform/http/Http.h"
#include "platform/os/Settings.h"
#include "platform/soap/Soap.h"

namespace entry_invoice {

namespace {

using platform::soap::TSoapParam;
using platform::soap::TSoapValue;

// Turns one remote query into a typed list. CriaProxyISDM settles the address, prepares the HTTP
// client and wraps it in a proxy; ConsultaNotasDestinadas then sends six named parameters and maps
// each reply item through registro. The proxy works through a raw pointer and owns the client only
// when the factory made it, so a client passed in must outlive the proxy.
const platform::soap::TSoapInterface kISDM{"urn:U_SDM-ISDM", "urn:U_SDM-ISDM#%operationName%"};

// Blank or non-numeric text becomes 0: " 42 " gives 42 and "4x" gives 0. A caller therefore cannot
// tell a 0 that was sent from a number that could not be read.
int inteiro(const TSoapValue& r, const char* nome) {
  int v = 0;
  return platform::TryStrToInt(platform::Trim(r.ChildText(nome)), v) ? v : 0;
}

// Text members are taken as they come, untrimmed; the three numbers go through inteiro. The names
// must match the reply's elements, since a wrong one reads as empty without an error.
NFeStruct registro(const TSoapValue& r) {
  NFeStruct n;
  n.chave = r.ChildText("chave");
  n.situacao = r.ChildText("situacao");
  n.serie = r.ChildText("serie");
  n.dtautorizacao = r.ChildText("dtautorizacao");
  n.dtemissao = r.ChildText("dtemissao");
  n.dtcancelamento = r.ChildText("dtcancelamento");
  n.docdestinatario = r.ChildText("docdestinatario");
  n.nomedestinatario = r.ChildText("nomedestinatario");
  n.cnpj = r.ChildText("cnpj");
  n.nnf = inteiro(r, "nnf");
  n.codnf = inteiro(r, "codnf");
  n.xmldestinatario = r.ChildText("xmldestinatario");
  n.eventos = inteiro(r, "eventos");
  n.email = r.ChildText("email");
  return n;
}

// Being noreturn lets the overrides that return a value end with this call and no return
// statement.
[[noreturn]] void naoSuportada(const char* operacao) {
  throw platform::Exception(std::string("A operação ") + operacao +
                            " do serviço de XML não é suportada nesta versão.");
}

class TProxyISDM final : public ISDM {
 public:
  TProxyISDM(platform::soap::THTTPRIO* rio, std::unique_ptr<platform::soap::THTTPRIO> proprio)
      : m_rio(rio), m_proprio(std::move(proprio)) {}

  Variant AS_ApplyUpdates(const std::string&, const Variant&, int, Variant&, int&) override {
    naoSuportada("AS_ApplyUpdates");
  }
  Variant AS_GetRecords(const std::string&, int, int&, int, const std::string&, Variant&, Variant&) override {
    naoSuportada("AS_GetRecords");
  }
  Variant AS_DataRequest(const std::string&, const Variant&) override { naoSuportada("AS_DataRequest"); }
  Variant AS_GetProviderNames() override { naoSuportada("AS_GetProviderNames"); }
  Variant AS_GetParams(const std::string&, Variant&) override { naoSuportada("AS_GetParams"); }
  Variant AS_RowRequest(const std::string&, const Variant&, int, Variant&) override {
    naoSuportada("AS_RowRequest");
  }
  void AS_Execute(const std::string&, const std::string&, Variant&, Variant&) override {
    naoSuportada("AS_Execute");
  }
  std::uint8_t XmlArmazenado(const std::string&, const std::string&) override { naoSuportada("XmlArmazenado"); }

  NFeStructArray ConsultaNotasDestinadas(const std::string& grupo, const std::string& cnpj,
                                         const std::string& datainicial, const std::string& datafinal,
                                         int limit, const std::string& customwhere) override {
    const TSoapParam params[] = {
        {"grupo", "xsd:string", grupo},           {"cnpj", "xsd:string", cnpj},
        {"datainicial", "xsd:string", datainicial}, {"datafinal", "xsd:string", datafinal},
        {"limit", "xsd:int", std::to_string(limit)}, {"customwhere", "xsd:string", customwhere},
    };
    const TSoapValue r = m_rio->Invoke(kISDM, "ConsultaNotasDestinadas", params);
    NFeStructArray notas;
    notas.reserve(r.Items.size());
    for (const TSoapValue& item : r.Items) notas.push_back(registro(item));
    return notas;
  }

 private:
  platform::soap::THTTPRIO* m_rio;
  // Null when the caller supplied the client; otherwise it frees the client together with the
  // proxy.
  std::unique_ptr<platform::soap::THTTPRIO> m_proprio;
};

}  // namespace

ISDM::~ISDM() = default;

std::shared_ptr<ISDM> CriaProxyISDM(bool UsaWSDL, const std::string& Addr, platform::soap::THTTPRIO* HTTPRIO) {
  const char* ajuste = UsaWSDL ? "ServicoSDMWsdl" : "ServicoSDMEndereco";
  std::string endereco = platform::Trim(Addr);
  // Trimming comes first, so an address made of spaces also falls back to the setting.
  if (endereco.empty()) endereco = platform::Trim(platform::os::Setting(ajuste));
  if (endereco.empty())
    throw platform::Exception(std::string("O endereço do serviço de XML não está configurado (ajuste ") +
                              ajuste + ").");
  std::unique_ptr<platform::soap::THTTPRIO> proprio;
  if (!HTTPRIO) {
    proprio = std::make_unique<platform::soap::THTTPRIO>();
    // The raw pointer stays good after proprio is moved into the proxy, because the move hands
    // over ownership and leaves the client where it is.
    HTTPRIO = proprio.get();
    // The common settings go to a client made here alone; one passed in keeps its own, though its
    // address is overwritten below.
    platform::http::AplicaAjustes(HTTPRIO->HTTP());
  }
  if (UsaWSDL) {
    HTTPRIO->WSDLLocation = endereco;
    HTTPRIO->Service = "ISDMservice";
    HTTPRIO->Port = "ISDMPort";
  } else {
    HTTPRIO->URL = endereco;
  }
  return std::make_shared<TProxyISDM>(HTTPRIO, std::move(proprio));
}

}  // namespace entry_invoice
