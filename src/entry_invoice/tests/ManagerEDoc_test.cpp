// ManagerEDoc_test.cpp - the document manager's contract: settings, the
// base address, the two credential forms, the four operations against a
// local fake and what each reply means; then the list's connection set-up
// and manual upload, in every way the manager can fail.
#include "entry_invoice/ManagerEDoc.h"

#include "entry_invoice/tests/NotaSuite.h"
#include "platform/http/Http.h"
#include "platform/http/tests/ServidorFalso.h"
#include "platform/os/Settings.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/UserInput.h"

#include <cstdio>
#include <fstream>
#include <string>

#include <unistd.h>

namespace entry_invoice {
namespace {

using namespace platform::vcl;
using platform::Variant;
using platform::http::TIdHTTP;
using platform::http::teste::Pedido;
using platform::http::teste::Resposta;
using platform::http::teste::ServidorFalso;

constexpr const char* kSenha = "Senh@Secreta-42";

TConfiguracaoEDoc configuracao() {
  TConfiguracaoEDoc c;
  c.Host = Variant("edoc");
  c.Porta = Variant("8080");
  c.Grupo = Variant("GRUPO1");
  c.Usuario = Variant("fiscal");
  c.Senha = Variant(kSenha);
  c.Delimitador = Variant("|");
  c.Cnpj = "12345678000195";
  return c;
}

TEST(ManagerEDoc, MissingSettingsInOrder) {
  TConfiguracaoEDoc c = configuracao();
  EXPECT_TRUE(ParametrosAusentes(c).empty());
  c.Porta = c.Senha = Variant::Null();
  const std::vector<std::string> esperado = {"Atenção! Porta não configurada!",
                                             "Atenção! Senha não configurada!"};
  EXPECT_EQ(ParametrosAusentes(c), esperado);
  TConfiguracaoEDoc vazia;
  vazia.Host = vazia.Porta = vazia.Grupo = vazia.Usuario = vazia.Senha = vazia.Delimitador = Variant::Null();
  EXPECT_EQ(ParametrosAusentes(vazia).size(), 6u);
  EXPECT_EQ(ParametrosAusentes(vazia).front(), "Atenção! Host não configurado!");
  EXPECT_EQ(ParametrosAusentes(vazia).back(), "Atenção! Delimitador não configurado!");
  EXPECT_EQ(MensagemNaoConfigurado("123"), "Atenção! Host não configurado para CNPJ 123");
  c.Delimitador = Variant(";");
  EXPECT_EQ(DelimitadorEDoc(c), ";");
}

TEST(ManagerEDoc, BaseAddress) {
  struct Caso {
    const char* host;
    const char* porta;
    const char* esperado;
  };
  const Caso casos[] = {
      {"edoc.local", "8080", "http://edoc.local:8080"},
      {"http://edoc.local", "80", "http://edoc.local:80"},
      {"HTTPS://EDOC.Example.com", "443", "https://edoc.example.com:443"},
      {"  https://x ", " 9443 ", "https://x:9443"},
  };
  for (const Caso& c : casos) EXPECT_EQ(EnderecoBase(c.host, c.porta), c.esperado) << c.host;
}

TEST(ManagerEDoc, WhatEachReplyMeans) {
  EXPECT_TRUE(LeRespostaImporta("OK|armazenado", "|").Armazenado);
  EXPECT_TRUE(LeRespostaImporta(" OK ", "|").Armazenado);
  EXPECT_FALSE(LeRespostaImporta("INVALID TOKEN", "|").Armazenado) << "contains OK, is not OK";
  EXPECT_FALSE(LeRespostaImporta("NOK|x", "|").Armazenado);
  EXPECT_FALSE(LeRespostaImporta("", "|").Armazenado);

  struct Envio {
    const char* resposta;
    TEnvioStatus status;
    const char* texto;
  };
  const Envio envios[] = {
      {"138|mais documentos", TEnvioStatus::MaisDocumentos, "138|mais documentos"},
      {"137|nenhum", TEnvioStatus::NadaMais, "137|nenhum"},
      {"656|limite", TEnvioStatus::ConsumoIndevido, "Consumo indevido, tente mais tarde."},
      {"EXCEPTION,EspdAPIWebAuthenticationException,Usuário inválido", TEnvioStatus::Excecao,
       "Usuário inválido"},
      {"100|Autorizado|ok", TEnvioStatus::Outra, "100\r\nAutorizado\r\nok"},
      {"1380|x", TEnvioStatus::Outra, "1380\r\nx"},
  };
  for (const Envio& e : envios) {
    SCOPED_TRACE(e.resposta);
    const TEnvioEDoc r = LeRespostaEnvia(e.resposta, "|");
    EXPECT_EQ(r.Status, e.status);
    EXPECT_EQ(r.Texto, e.texto);
  }

  EXPECT_EQ(LeRespostaXml("<nfeProc/>", "|").Status, TXmlStatus::Ok);
  EXPECT_EQ(LeRespostaXml("exception|EspdManNFeHandleNotFoundException|x", "|").Status,
            TXmlStatus::NaoEncontrado);
  const TXmlEDoc erro = LeRespostaXml("EXCEPTION|Falha|Certificado vencido", "|");
  EXPECT_EQ(erro.Status, TXmlStatus::Erro);
  EXPECT_EQ(erro.Texto, "Certificado vencido");
}

TEST(ManagerEDoc, FourOperationsAgainstTheService) {
  ServidorFalso fake(ServidorFalso::Modo::Normal, true);
  fake.Responde = [](const Pedido& p) {
    if (p.caminho == "/ManagerAPIWeb/nfe/importa") return Resposta{200, "OK|importado"};
    if (p.caminho == "/ManagerAPIWeb/nfe/envia") return Resposta{200, "137|nada"};
    if (p.caminho == "/ManagerAPIWeb/nfe/imprime") return Resposta{200, "https://pdf/" + p.parametros.at("ChaveNota")};
    if (p.caminho == "/ManagerAPIWeb/nfe/xml") return Resposta{200, "<nfeProc/>"};
    return Resposta{404, "?"};
  };
  TIdHTTP http;
  http.CAFile = platform::http::teste::DadosTeste() + "/ca.pem";
  PreparaCredenciais(http, configuracao(), TFormaCredencial::Cabecalhos);
  TManagerEDoc m(http, fake.Url(), "|");
  EXPECT_TRUE(m.Importa("<NFe>ação & 100%</NFe>").Armazenado);
  EXPECT_EQ(m.Envia().Status, TEnvioStatus::NadaMais);
  EXPECT_EQ(m.Imprime("3524 06"), "https://pdf/3524 06");
  EXPECT_EQ(m.Xml("35", "GRUPO1", "123").Texto, "<nfeProc/>");
  const auto p = fake.Pedidos();
  ASSERT_EQ(p.size(), 4u);
  EXPECT_EQ(p[0].metodo, "POST");
  EXPECT_EQ(p[0].parametros.at("arquivo"), "<NFe>ação & 100%</NFe>");
  EXPECT_EQ(p[0].Cabecalho("encode"), "true");
  EXPECT_EQ(p[0].Cabecalho("cnpj"), "12345678000195");
  EXPECT_EQ(p[0].Cabecalho("grupo"), "GRUPO1");
  EXPECT_EQ(p[0].Cabecalho("Authorization"), "Basic ZmlzY2FsOlNlbmhAU2VjcmV0YS00Mg==");
  EXPECT_EQ(p[1].parametros.at("arquivo"), "Documento=dfe");
  EXPECT_EQ(p[2].metodo, "GET");
  EXPECT_EQ(p[2].parametros.at("Url"), "1");
  EXPECT_EQ(p[3].parametros.at("encode"), "true");
  EXPECT_EQ(p[3].parametros.at("grupo"), "GRUPO1");
  EXPECT_EQ(p[3].parametros.at("cnpj"), "123");

  PreparaCredenciais(http, configuracao(), TFormaCredencial::Cookie);
  m.Envia();
  const Pedido cookie = fake.Pedidos().back();
  EXPECT_EQ(cookie.Cabecalho("Cookie"),
            std::string("ManagerAPIWeb=cnpj=12345678000195&grupo=GRUPO1&usuario=fiscal&senha=") + kSenha + ";");
  EXPECT_EQ(cookie.Cabecalho("Authorization"), "");
  EXPECT_EQ(cookie.Cabecalho("grupo"), "") << "one form at a time";
}

// ---- the list's connection and upload --------------------------------------------------

class EnvioXml : public teste::NotaSuite {
 protected:
  void SetUp() override {
    NotaSuite::SetUp();
    // one file per process: runs of other builds share the temporary folder
    arquivo = ::testing::TempDir() + "nota_envio_" + std::to_string(::getpid()) + ".xml";
    std::ofstream(arquivo, std::ios::binary) << "<?xml version=\"1.0\"?><nfeProc>ação</nfeProc>";
    platform::os::SetSettingForTest("CertificadosCA", platform::http::teste::DadosTeste() + "/ca.pem");
    platform::os::SetSettingForTest("TempoLimiteHttp", std::string("1"));
    lista = NovaLista();
    lista->Show();
  }
  void TearDown() override {
    lista->Free();
    std::remove(arquivo.c_str());
    for (const char* a : {"CertificadosCA", "TempoLimiteHttp", "PermiteSenhaHttpSemTLS"})
      platform::os::SetSettingForTest(a, std::nullopt);
    NotaSuite::TearDown();
  }
  void Configura(const std::string& host, int porta) {
    Exec("DELETE FROM TALVO_NFE.PARAMETROS");
    Exec("INSERT INTO TALVO_NFE.PARAMETROS (CODIGO_EMPRESA, XML_HOST, XML_PORTA, XML_GRUPO, XML_USUARIO, "
         "XML_SENHA, EDOC_DELIMITADOR) VALUES (1, :h, :p, 'G1', 'fiscal', :s, '|')",
         {{"h", Variant(host)}, {"p", Variant(std::to_string(porta))}, {"s", Variant(kSenha)}});
  }
  /// The upload of `arquivo`, as a click with the file chosen; the log's lines.
  std::vector<std::string> Envia() {
    UserSelectTab(*lista, "tsImportacaoXML");
    TScriptedDriver script;
    script.ReplyText(arquivo);
    try {
      UserClick(*lista, "SpeedButton3");
    } catch (const platform::Exception& e) {
      Application->HandleException(lista);
    }
    EXPECT_TRUE(script.Done()) << script.Pending();
    std::vector<std::string> linhas = lista->redtResultado->Lines().Lines();
    std::string tudo = TranscriptText();
    for (const std::string& l : linhas) tudo += l;
    EXPECT_EQ(tudo.find(kSenha), std::string::npos) << "the password is never shown";
    return linhas;
  }
  std::string arquivo;
  TF_Nota_Entrada_Novo* lista = nullptr;
};

TEST_F(EnvioXml, StoredOnlyWhenTheFirstFieldIsOK) {
  ServidorFalso fake(ServidorFalso::Modo::Normal, true);
  std::string resposta = "OK|armazenado";
  fake.Responde = [&](const Pedido&) { return Resposta{200, resposta}; };
  Configura("HTTPS://127.0.0.1", fake.Porta());
  std::vector<std::string> linhas = Envia();
  ASSERT_EQ(linhas.size(), 4u);
  EXPECT_EQ(linhas[0], "Conectado no e-Doc (https://127.0.0.1:" + std::to_string(fake.Porta()) +
                           "). CNPJ: 12345678000195");
  EXPECT_EQ(linhas[1], "Tentando importar arquivo XML para o eDoc...");
  EXPECT_EQ(linhas[2], "OK|armazenado");
  EXPECT_EQ(lista->redtResultado->LineAttributes(2).Color, clPurple);
  EXPECT_EQ(linhas[3], "Atualize a pesquisa (F3), e importe Notas de Entrada.");
  EXPECT_EQ(fake.Pedidos().at(0).parametros.at("arquivo"), "<?xml version=\"1.0\"?><nfeProc>ação</nfeProc>");
  resposta = "INVALID TOKEN";
  linhas = Envia();
  ASSERT_EQ(linhas.size(), 3u) << "the reply is shown, nothing said stored";
  EXPECT_EQ(linhas[2], "INVALID TOKEN");
}

TEST_F(EnvioXml, AFailingManagerGivesTheFailureLineOnly) {
  for (ServidorFalso::Modo modo : {ServidorFalso::Modo::Recusa, ServidorFalso::Modo::Demora,
                                   ServidorFalso::Modo::Erro500, ServidorFalso::Modo::Lixo}) {
    SCOPED_TRACE(int(modo));
    ServidorFalso fake(modo, modo != ServidorFalso::Modo::Lixo && modo != ServidorFalso::Modo::Recusa);
    platform::os::SetSettingForTest("PermiteSenhaHttpSemTLS", std::string("1"));
    Configura(fake.Url().substr(0, fake.Url().rfind(':')), fake.Porta());
    const std::vector<std::string> linhas = Envia();
    ASSERT_EQ(linhas.size(), 3u);
    EXPECT_EQ(linhas[1], "Tentando importar arquivo XML para o eDoc...");
    EXPECT_EQ(linhas[2], "Erro na comunicação com o Manager eDOC");
    EXPECT_EQ(lista->redtResultado->LineAttributes(2).Color, clRed);
  }
}

TEST_F(EnvioXml, PlainHttpCarriesNoPasswordUnlessAllowed) {
  ServidorFalso fake;
  Configura("127.0.0.1", fake.Porta());
  std::vector<std::string> linhas = Envia();
  ASSERT_EQ(linhas.size(), 4u);
  EXPECT_EQ(linhas[0], "Conectado no e-Doc (http://127.0.0.1:" + std::to_string(fake.Porta()) +
                           "). CNPJ: 12345678000195");
  EXPECT_NE(linhas[1].find("PermiteSenhaHttpSemTLS"), std::string::npos) << linhas[1];
  EXPECT_EQ(lista->redtResultado->LineAttributes(1).Color, clRed);
  EXPECT_EQ(linhas[3], "Erro na comunicação com o Manager eDOC");
  EXPECT_TRUE(fake.Pedidos().empty()) << "nothing was sent";
  platform::os::SetSettingForTest("PermiteSenhaHttpSemTLS", std::string("1"));
  linhas = Envia();
  EXPECT_EQ(linhas.back(), "Atualize a pesquisa (F3), e importe Notas de Entrada.");
  EXPECT_EQ(fake.Pedidos().size(), 1u);
}

TEST_F(EnvioXml, MissingSettingsAreListedThenRefused) {
  Exec("INSERT INTO TALVO_NFE.PARAMETROS (CODIGO_EMPRESA, XML_HOST, XML_GRUPO) VALUES (1, 'edoc', 'G1')");
  const std::vector<std::string> linhas = Envia();
  const std::vector<std::string> esperado = {
      "Atenção! Porta não configurada!", "Atenção! Usuario não configurado!",
      "Atenção! Senha não configurada!", "Atenção! Delimitador não configurado!"};
  EXPECT_EQ(linhas, esperado);
  EXPECT_NE(TranscriptText().find("Atenção! Host não configurado para CNPJ 12345678000195"), std::string::npos)
      << TranscriptText();
  Exec("DELETE FROM TALVO_NFE.PARAMETROS");
  ClearTranscript();
  EXPECT_EQ(Envia().size(), 6u) << "no row: all six";
  EXPECT_NE(TranscriptText().find("Atenção! Host não configurado para CNPJ 12345678000195 | OK"), std::string::npos)
      << "the company's CNPJ without a parameter row too\n" << TranscriptText();
}

TEST_F(EnvioXml, CancelledDialogDoesNothing) {
  UserSelectTab(*lista, "tsImportacaoXML");
  lista->AdicionaResultado("antes", clBlack);
  const std::vector<std::string> antes = lista->redtResultado->Lines().Lines();
  TScriptedDriver script;
  script.Reply(mrCancel);
  UserClick(*lista, "SpeedButton3");
  EXPECT_EQ(lista->redtResultado->Lines().Lines(), antes);
}

TEST(VerificaNotaCancelada, OnlyCancelled) {
  std::string m;
  TF_Nota_Entrada_Novo::VerificaNotaCancelada("cancelada", m);
  EXPECT_EQ(m, "Operação não permitida, a Nota está Cancelada.");
  TF_Nota_Entrada_Novo::VerificaNotaCancelada("ABERTA", m);
  EXPECT_EQ(m, "");
}

}  // namespace
}  // namespace entry_invoice
