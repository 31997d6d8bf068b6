// WS_MDE_test.cpp - the ISDM proxy against the local fake: what is sent, the
// records read inline and by reference, the addresses from the settings.
#include "entry_invoice/WS_MDE.h"

#include "entry_invoice/tests/SdmFalso.h"
#include "platform/os/Settings.h"
#include "platform/soap/Soap.h"

#include <gtest/gtest.h>

namespace entry_invoice {
namespace {

using teste::ParametroSoap;
using teste::SdmFalso;

// Both tests write process settings, so the fixture clears the two address settings after each
// one. The address test starts by expecting errors for missing settings, and a value left by an
// earlier test would break that.
class WsMde : public ::testing::Test {
 protected:
  void TearDown() override {
    platform::os::SetSettingForTest("ServicoSDMEndereco", std::nullopt);
    platform::os::SetSettingForTest("ServicoSDMWsdl", std::nullopt);
  }
};

TEST_F(WsMde, ConsultaNotasDestinadasSendsItsSixParametersAndReadsEveryRecord) {
  const std::string chave = "35240611222333000181550010000015011123456702";
  // The same query and checks run once per reply layout, so a reader that handles only one of them
  // fails under the trace naming it.
  for (bool porReferencia : {true, false}) {
    SCOPED_TRACE(porReferencia ? "by reference" : "inline");
    SdmFalso sdm(porReferencia);
    NFeStruct a;
    a.chave = chave;
    a.situacao = "AUTORIZADA";
    a.nnf = 1501;
    NFeStruct b;
    // The ampersand has to survive the reply's XML: the record must come back as the same three
    // characters, X&Y.
    b.chave = "X&Y";
    b.situacao = "CANCELADA";
    sdm.Documentos({a, b});
    // Set on every pass, because each pass builds its own fake and the previous one is already
    // destroyed.
    platform::os::SetSettingForTest("ServicoSDMEndereco", sdm.Url());
    const NFeStructArray r = CriaProxyISDM(false)->ConsultaNotasDestinadas(
        "G1", "12345678000195", "01/06/2024", "16/06/2024", 50, " chave like '" + chave + "&'");
    // Fatal on a wrong count, since the checks below index r[0] and r[1].
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(r[0].chave, chave);
    EXPECT_EQ(r[0].situacao, "AUTORIZADA");
    EXPECT_EQ(r[0].nnf, 1501);
    // A field never filled in the record reads back as an empty string.
    EXPECT_EQ(r[0].email, "");
    EXPECT_EQ(r[1].chave, "X&Y");
    EXPECT_EQ(r[1].situacao, "CANCELADA");
    const auto pedidos = sdm.Pedidos();
    ASSERT_EQ(pedidos.size(), 1u);
    EXPECT_EQ(pedidos[0].Cabecalho("SOAPAction"), "\"urn:U_SDM-ISDM#ConsultaNotasDestinadas\"");
    const std::string& corpo = pedidos[0].corpo;
    EXPECT_NE(corpo.find("<NS1:ConsultaNotasDestinadas xmlns:NS1=\"urn:U_SDM-ISDM\">"), std::string::npos);
    EXPECT_EQ(ParametroSoap(corpo, "grupo"), "G1");
    EXPECT_EQ(ParametroSoap(corpo, "cnpj"), "12345678000195");
    EXPECT_EQ(ParametroSoap(corpo, "datainicial"), "01/06/2024");
    EXPECT_EQ(ParametroSoap(corpo, "datafinal"), "16/06/2024");
    EXPECT_EQ(ParametroSoap(corpo, "limit"), "50");
    // The body is compared in its escaped form: each apostrophe travels as &apos; and the
    // ampersand as &amp;, while the leading space is kept.
    EXPECT_EQ(ParametroSoap(corpo, "customwhere"), " chave like &apos;" + chave + "&amp;&apos;");
  }
}

TEST_F(WsMde, AddressesComeFromTheSettingsOrTheWsdl) {
  // No setting: a clear error naming it, and no request.
  SdmFalso sdm;
  for (bool wsdl : {false, true}) {
    try {
      CriaProxyISDM(wsdl);
      // Non-fatal, so the second address source is still tried when the first raises nothing.
      ADD_FAILURE() << "no error";
    } catch (const platform::Exception& e) {
      EXPECT_NE(std::string(e.what()).find(wsdl ? "ServicoSDMWsdl" : "ServicoSDMEndereco"), std::string::npos);
    }
  }
  EXPECT_TRUE(sdm.Pedidos().empty());

  // The WSDL's ISDMservice / ISDMPort address, through a remote object of the caller's.
  platform::http::teste::ServidorFalso wsdl;
  // Answers any path with a WSDL whose port points at the SDM fake. It holds sdm by reference,
  // which is declared earlier and so outlives this server.
  wsdl.Responde = [&](const platform::http::teste::Pedido&) {
    return platform::http::teste::Resposta{
        200, "<definitions xmlns=\"http://schemas.xmlsoap.org/wsdl/\" xmlns:soap=\"http://schemas.xmlsoap.org/wsdl/soap/\">"
             "<service name=\"ISDMservice\"><port name=\"ISDMPort\"><soap:address location=\"" + sdm.Url() +
                 "\"/></port></service></definitions>"};
  };
  // Declared before the proxy that receives its pointer, so it is destroyed after it.
  platform::soap::THTTPRIO rio;
  platform::os::SetSettingForTest("ServicoSDMWsdl", wsdl.Url() + "/wsdl/ISDM");
  auto proxy = CriaProxyISDM(true, "", &rio);
  EXPECT_TRUE(proxy->ConsultaNotasDestinadas("G", "1", "", "", 50, "").empty());
  // ServicoSDMEndereco is still unset, so this one request can only have found the fake through
  // the WSDL.
  EXPECT_EQ(sdm.Pedidos().size(), 1u);
  EXPECT_EQ(rio.Service, "ISDMservice");

  // The operations not spoken here refuse without sending.
  EXPECT_THROW(proxy->XmlArmazenado("G", "1"), platform::Exception);
  EXPECT_THROW(proxy->AS_GetProviderNames(), platform::Exception);
  // The count stays at 1 after both refusals.
  EXPECT_EQ(sdm.Pedidos().size(), 1u);
}

}  // namespace
}  // namespace entry_invoice
