// DadosXML_test.cpp - the XML data dialog: its settings, the document
// manager's replies on a local fake, the CT-e file and folder roads with the
// backup folder, the NF-e checks and the routing of each layout to its form.
#include "xml_import/U_Dados_XML_Novo.h"

#include "entry_invoice/tests/NotaSuite.h"
#include "platform/SysUtils.h"
#include "platform/db/MemoryData.h"
#include "platform/http/Http.h"
#include "platform/http/tests/ServidorFalso.h"
#include "platform/os/Preferencias.h"
#include "platform/os/Settings.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/UserInput.h"
#include "xml_import/U_ImportacaoXML.h"
#include "xml_import/generation1/U_Nota_Entrada_DE_PARA_Produtos.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <set>
#include <sstream>

using namespace xml_import;
using namespace platform::vcl;
using platform::Variant;
using platform::http::teste::Pedido;
using platform::http::teste::Resposta;
using platform::http::teste::ServidorFalso;

namespace {

std::string arquivo(const std::string& caminho) {
  std::ifstream in(caminho, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}
void escreve(const std::string& caminho, const std::string& texto) { std::ofstream(caminho, std::ios::binary) << texto; }
bool existe(const std::string& caminho) {
  struct stat st {};
  return ::stat(caminho.c_str(), &st) == 0;
}
std::string doc(const char* nome) { return arquivo(std::string("../documents/tests/data/") + nome); }

constexpr const char* kChaveNFe200 = "35120809351726000143550020000918531602718351";
constexpr const char* kForms[] = {"F_Nota_Entrada_DE_PARA_Produtos", "F_Nota_Entrada_DE_PARA_Produtos_V2_Novo",
                                  "F_Nota_Entrada_DE_PARA_Produtos_V3_Novo"};

}  // namespace

class DadosXML : public entry_invoice::teste::NotaSuite {
 protected:
  void SetUp() override {
    NotaSuite::SetUp();
    m_pasta = "/tmp/dadosxml_test_" + std::to_string(::getpid());
    ::mkdir(m_pasta.c_str(), 0700);
    ::setenv("TALVO_PREFERENCIAS", (m_pasta + "/preferencias.ini").c_str(), 1);
    platform::os::SetSettingForTest("PermiteSenhaHttpSemTLS", "1");
    Exec("UPDATE TALVO_FIS.EMPRESA SET CGC = '45182037000116' WHERE CODIGO_EMPRESA = 1");
    Exec("DELETE FROM TALVO_NFE.PARAMETROS WHERE CODIGO_EMPRESA = 1");
    Exec("INSERT INTO TALVO_NFE.PARAMETROS (CODIGO_EMPRESA, XML_HOST, XML_PORTA, XML_GRUPO, XML_USUARIO, XML_SENHA, "
         "EDOC_DELIMITADOR, IDENTIFICACAO_AMBIENTE_NFE) VALUES (1, '127.0.0.1', :p, 'GRUPO1', 'edoc', 's3nha', '|', 1)",
         {{"p", Variant(std::to_string(m_gerenciador.Porta()))}});
    // the issuers of the documents
    struct Emissor {
      int id;
      const char *nome, *cnpj;
    };
    for (const Emissor& e : {Emissor{5301, "EMBALAGENS SAO JOAO LTDA", "09351726000143"},
                             Emissor{5302, "TRANSPORTES ROTA DO OESTE LTDA", "08765432000252"},
                             Emissor{5303, "PRODUTOR RURAL", "31857492005"},
                             Emissor{5304, "DISTRIBUIDORA QUATRO", "12345678000195"},
                             Emissor{5305, "TRANSPORTES QUATRO", "08765432000171"}}) {
      Exec("INSERT INTO TALVO_VEN.ENTIDADE (ID_ENTIDADE, NOME, UF, CPF_CNPJ, ATIVA) VALUES (:i, :n, 'SP', :c, 1)",
           {{"i", Variant(e.id)}, {"n", Variant(e.nome)}, {"c", Variant(e.cnpj)}});
      Exec("INSERT INTO TALVO_MAT.FORNECEDOR (CODIGO_FORNECEDOR, RAZAO_SOCIAL, CGC, UF, ID_ENTIDADE) "
           "VALUES (:i, :n, :c, 'SP', :i)",
           {{"i", Variant(e.id)}, {"n", Variant(e.nome)}, {"c", Variant(e.cnpj)}});
    }
    m_gerenciador.Responde = [this](const Pedido& p) {
      m_pedidos.push_back(p);
      return m_resposta;
    };
  }
  void TearDown() override {
    platform::os::SetSettingForTest("PermiteSenhaHttpSemTLS", std::nullopt);
    ::unsetenv("TALVO_PREFERENCIAS");
    std::system(("rm -rf " + m_pasta).c_str());
    NotaSuite::TearDown();
  }

  /// The dialog as ImportaXML prepares it, without its modal loop; ctes: CT-e only.
  TF_Dados_XML_Novo* Dialogo(bool ctes = false, int empresa = 1) {
    auto* d = Create<TF_Dados_XML_Novo>(nullptr);
    d->FNotaEntradaNovo = ctes;
    m_script.On("F_Dados_XML_Novo", [](TCustomForm& f) { f.Close(); });
    d->ImportaXML(nullptr, Variant(empresa));
    return d;
  }
  /// B_Importa clicked, `forma` expected to show (closed at once; nullptr: none); the error raised, "" when none.
  std::string Importa(TF_Dados_XML_Novo& d, const char* forma = nullptr) {
    if (forma)
      m_script.On(forma, [this](TCustomForm& tela) {
        m_mostrados.push_back(tela.Name());
        m_texto = dynamic_cast<TF_ImportacaoXML&>(tela).TextoXML();
        tela.Close();
      });
    return Erro([&] { d.B_ImportaClick(d.B_Importa); });
  }

  std::string m_pasta;
  ServidorFalso m_gerenciador;
  Resposta m_resposta{200, ""};
  std::vector<Pedido> m_pedidos;
  std::vector<std::string> m_mostrados;
  std::string m_texto;  ///< the text the last form shown was given
  TScriptedDriver m_script;
};

TEST_F(DadosXML, NFeByKeyFromTheManager) {
  auto* d = Dialogo();
  EXPECT_FALSE(d->ModoDesenvolvedor());
  d->edt_ChaveAcesso->SetText(kChaveNFe200);
  // a "|" inside the document is the document's own
  std::string texto = doc("nfe200_autorizada.xml");
  texto.replace(texto.find("<natOp>VENDA"), 12, "<natOp>VENDA |");
  const std::string naoEncontrada = "EXCEPTION|EspdManNFeHandleNotFoundException|nada";
  struct {
    const char* nome;
    Resposta resposta;
    const char* mensagem;  ///< in the transcript; "" when a form is shown
  } casos[] = {
      {"found, between delimiters", {200, "|" + texto + "|"}, ""},
      {"not found", {200, naoEncontrada}, "Nota Fiscal não encontrada! "},
      {"other exception", {200, "EXCEPTION|EspdAPIWebAuthenticationException|Usuário sem acesso"}, "Usuário sem acesso"},
      {"500", {500, "erro"}, "500"},
      {"no XML", {200, "<html>login</html>"}, "Erro ao importar XML: "},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    ClearTranscript();
    m_pedidos.clear();
    m_mostrados.clear();
    m_resposta = c.resposta;
    const std::string erro = Importa(*d, *c.mensagem ? nullptr : kForms[0]);
    ASSERT_EQ(m_pedidos.size(), 1u);
    EXPECT_EQ(m_pedidos[0].caminho, "/ManagerAPIWeb/nfe/xml");
    auto parametro = [&](const char* n) { return m_pedidos[0].parametros.count(n) ? m_pedidos[0].parametros.at(n) : ""; };
    EXPECT_EQ(parametro("ChaveNota") + "|" + parametro("encode") + "|" + parametro("grupo") + "|" + parametro("cnpj"),
              std::string(kChaveNFe200) + "|true|GRUPO1|45182037000116");
    // the credentials as headers and basic authentication, never in the address
    EXPECT_EQ(m_pedidos[0].Cabecalho("grupo"), "GRUPO1");
    EXPECT_NE(m_pedidos[0].Cabecalho("Authorization").find("Basic "), std::string::npos);
    if (*c.mensagem == 0) {
      EXPECT_EQ(erro, "");
      EXPECT_EQ(m_mostrados, std::vector<std::string>{kForms[0]});
      EXPECT_EQ(m_texto, texto);
    } else {
      EXPECT_EQ(erro, "<abort>");
      EXPECT_TRUE(m_mostrados.empty());
      EXPECT_NE(TranscriptText().find(c.mensagem), std::string::npos) << TranscriptText();
      EXPECT_EQ(Vezes(c.mensagem), 1) << TranscriptText();
    }
  }
  d->Free();
}

TEST_F(DadosXML, ManagerRefusedOrSilent) {
  for (auto modo : {ServidorFalso::Modo::Recusa, ServidorFalso::Modo::Demora}) {
    ServidorFalso falho(modo);
    Exec("UPDATE TALVO_NFE.PARAMETROS SET XML_PORTA = :p WHERE CODIGO_EMPRESA = 1",
         {{"p", Variant(std::to_string(falho.Porta()))}});
    platform::os::SetSettingForTest("TempoLimiteHttp", "1");
    auto* d = Dialogo();
    d->edt_ChaveAcesso->SetText(kChaveNFe200);
    ClearTranscript();
    EXPECT_EQ(Importa(*d), "<abort>");
    EXPECT_EQ(Vezes("Erro ao importar XML"), 0);  // the caption, not the text
    EXPECT_EQ(Transcript().size(), 1u) << TranscriptText();
    // the settings to look at, in the system's words
    EXPECT_EQ(Vezes("O gerenciador de documentos (http://127.0.0.1:" + std::to_string(falho.Porta()) +
                    ") não respondeu. Verifique o host e a porta nos parâmetros de e-Doc da empresa."),
              1)
        << TranscriptText();
    EXPECT_TRUE(m_mostrados.empty());
    d->Free();
    platform::os::SetSettingForTest("TempoLimiteHttp", std::nullopt);
  }
}

// The demo's company 2 has settings that lead nowhere: the dialog opens on them, and a key imported says
// plainly that the manager did not answer; nothing is made.
TEST_F(DadosXML, DemoSettingsOpenTheDialogAndSayTheManagerDidNotAnswer) {
  auto* d = Dialogo(false, 2);
  d->edt_ChaveAcesso->SetText(kChaveNFe200);
  ClearTranscript();
  EXPECT_EQ(Importa(*d), "<abort>");
  EXPECT_EQ(Vezes("O gerenciador de documentos (https://127.0.0.1:1) não respondeu."), 1) << TranscriptText();
  EXPECT_TRUE(m_mostrados.empty());
  d->Free();
}

TEST_F(DadosXML, NFeChecksBeforeTheForm) {
  m_resposta = {200, doc("nfe200_autorizada.xml")};
  // the key of an invoice already imported
  Exec("INSERT INTO TALVO_MAT.NOTA_ENTRADA (SEQUENCIAL_NOTA_ENTRADA, CODIGO_EMPRESA, NOTA_ENTRADA, CHAVE_ACESSO_NFE, "
       "DATA_ENTRADA) VALUES (95001, 1, '91853', :k, DATE '2012-08-30')",
       {{"k", Variant(kChaveNFe200)}});
  auto* d = Dialogo();
  d->edt_ChaveAcesso->SetText(kChaveNFe200);
  EXPECT_EQ(Importa(*d), "<abort>");
  EXPECT_EQ(Vezes("Uma nota de entrada com esta chave de acesso já existe cadastrada no sistema\r\n\r\nDocumento: 91853"),
            1);
  Exec("DELETE FROM TALVO_MAT.NOTA_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = 95001");
  // a recipient other than the company: refused in production only
  Exec("UPDATE TALVO_FIS.EMPRESA SET CGC = '11222333000181' WHERE CODIGO_EMPRESA = 1");
  EXPECT_EQ(Importa(*d), "<abort>");
  EXPECT_EQ(Vezes("CNPJ do Destinatário da Nota não confere com a Empresa selecionada."), 1);
  EXPECT_TRUE(m_mostrados.empty());
  d->Free();
  Exec("UPDATE TALVO_NFE.PARAMETROS SET IDENTIFICACAO_AMBIENTE_NFE = 2 WHERE CODIGO_EMPRESA = 1");
  d = Dialogo();
  d->edt_ChaveAcesso->SetText(kChaveNFe200);
  EXPECT_EQ(Importa(*d, kForms[0]), "");
  EXPECT_EQ(m_mostrados, std::vector<std::string>{kForms[0]});
  // an issuer that is no supplier
  Exec("DELETE FROM TALVO_MAT.FORNECEDOR WHERE CODIGO_FORNECEDOR = 5301");
  EXPECT_EQ(Importa(*d), "<abort>");
  EXPECT_EQ(Vezes("Fornecedor não cadastrado"), 1);
  d->Free();
}

TEST_F(DadosXML, EveryLayoutReachesItsForm) {
  // the test environment: recipients are not compared
  Exec("UPDATE TALVO_NFE.PARAMETROS SET IDENTIFICACAO_AMBIENTE_NFE = 2 WHERE CODIGO_EMPRESA = 1");
  auto* d = Dialogo();
  // developer mode (Ctrl+Shift+M): the NF-e from a local file named in the key field, without ".xml"
  WORD m = 'M';
  d->FormKeyDown(d, m, ssCtrl | ssShift);
  EXPECT_EQ(d->Caption(), "Dados XML - Modo Desenvolvedor Ativado");
  std::string cte200 = doc("cte300_autorizado.xml");
  cte200.replace(cte200.find("versao=\"3.00\""), 13, "versao=\"2.00\"");
  std::string ambas = doc("nfe310_autorizada.xml");
  ambas.insert(ambas.find("?>") + 2, "<!-- versao=\"4.00\" -->");
  struct {
    const char* nome;
    std::string texto;
    bool cte;
    const char* forma;
  } casos[] = {
      {"NF-e 2.00", doc("nfe200_autorizada.xml"), false, kForms[0]},
      {"NF-e 3.10", doc("nfe310_autorizada.xml"), false, kForms[1]},
      {"NF-e 4.00", doc("nfe400_autorizada.xml"), false, kForms[2]},
      {"NF-e with both marks", ambas, false, kForms[2]},
      {"CT-e 1.04", arquivo("tests/data/cte104_autorizado.xml"), true, kForms[0]},
      {"CT-e 2.00", cte200, true, kForms[1]},
      {"CT-e 3.00", doc("cte300_autorizado.xml"), true, kForms[2]},
      {"CT-e 4.00", doc("cte400_autorizado.xml"), true, kForms[2]},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    escreve(m_pasta + "/doc.xml", c.texto);
    d->RGPTIPO->SetItemIndex(c.cte ? 1 : 0);
    d->edt_ChaveAcesso->SetText(m_pasta + "/doc");
    m_mostrados.clear();
    const std::string erro = Importa(*d, c.forma);
    EXPECT_EQ(erro, "") << TranscriptText();
    EXPECT_EQ(m_mostrados, std::vector<std::string>{c.forma}) << TranscriptText();
  }
  EXPECT_TRUE(m_pedidos.empty());
  d->Free();
}

TEST_F(DadosXML, CTeFolderMovedOnlyAfterACommit) {
  const std::string chave = "35130808765432000252570010000004521304520017";
  const std::string entrada = m_pasta + "/entrada", lidos = m_pasta + "/lidos";
  ::mkdir(entrada.c_str(), 0700);
  const std::string texto = arquivo("tests/data/cte104_autorizado.xml");
  // two files hold the key: the last in name order is imported
  escreve(entrada + "/a_" + chave + ".xml", "<nao/>");
  escreve(entrada + "/b_" + chave + ".xml", texto);
  escreve(entrada + "/outro.xml", "<nao/>");
  auto* d = Dialogo(true);
  EXPECT_FALSE(d->RGPTIPO->Enabled());
  d->RGTipoImportacao->SetItemIndex(1);
  EXPECT_TRUE(d->edtCaminhoBackup->Visible());
  // the folders chosen are the user's for the next time
  m_script.ReplyText(entrada);
  d->btnImportacaoPastaClick(d->btnImportacaoPasta);
  m_script.ReplyText(lidos);
  d->btnCaminhoBackupClick(d->btnCaminhoBackup);
  EXPECT_EQ(platform::os::LePreferencia("NotaEntradaImportacaoXML", "caminho"), entrada);
  d->edtChaveAcesso->SetText("123");
  EXPECT_EQ(Importa(*d), "<abort>");
  EXPECT_EQ(Vezes("Informe uma chave válida! Por favor Verifique!"), 1);
  d->edtChaveAcesso->SetText(chave);
  // shown and closed without saving: the file stays
  EXPECT_EQ(Importa(*d, kForms[0]), "");
  EXPECT_EQ(m_mostrados, std::vector<std::string>{kForms[0]});
  EXPECT_TRUE(existe(entrada + "/b_" + chave + ".xml"));
  // saved: moved to the backup folder
  Exec("INSERT INTO TALVO_MAT.NOTA_ENTRADA (SEQUENCIAL_NOTA_ENTRADA, CODIGO_EMPRESA, NOTA_ENTRADA, CHAVE_ACESSO_NFE) "
       "VALUES (95002, 1, '452', :k)",
       {{"k", Variant(chave)}});
  EXPECT_EQ(Importa(*d, kForms[0]), "");
  EXPECT_FALSE(existe(entrada + "/b_" + chave + ".xml"));
  EXPECT_EQ(arquivo(lidos + "/b_" + chave + ".xml"), texto);
  EXPECT_TRUE(existe(entrada + "/a_" + chave + ".xml"));
  d->Free();
  // a new dialog starts from the folders kept
  d = Dialogo(true);
  d->RGTipoImportacao->SetItemIndex(1);
  EXPECT_EQ(d->edt_ChaveAcesso->Text() + "|" + d->edtCaminhoBackup->Text(), entrada + "|" + lidos);
  d->Free();
}

TEST_F(DadosXML, CTeFileAndSettings) {
  auto* d = Dialogo(true);
  // a name without extension gets ".xml"; a file that is not there, or hostile, makes no form
  d->edt_ChaveAcesso->SetText(m_pasta + "/falta");
  EXPECT_EQ(Importa(*d), "<abort>");
  EXPECT_EQ(d->edt_ChaveAcesso->Text(), m_pasta + "/falta.xml");
  EXPECT_EQ(Vezes("Arquivo Inexistente !"), 1);
  escreve(m_pasta + "/hostil.xml", "<?xml version=\"1.0\"?><!DOCTYPE cteProc [<!ENTITY a \"x\">]><cteProc/>");
  d->edt_ChaveAcesso->SetText(m_pasta + "/hostil");
  EXPECT_EQ(Importa(*d), "<abort>");
  EXPECT_EQ(Vezes("DOCTYPE"), 1);
  // over the import's limit: one message naming it, nothing read
  escreve(m_pasta + "/grande.xml", arquivo("tests/data/cte104_autorizado.xml"));
  platform::os::SetSettingForTest("xml_import.tamanho_maximo", "1000");
  d->edt_ChaveAcesso->SetText(m_pasta + "/grande");
  ClearTranscript();
  EXPECT_EQ(Importa(*d), "<abort>");
  platform::os::SetSettingForTest("xml_import.tamanho_maximo", std::nullopt);
  ASSERT_EQ(Transcript().size(), 1u) << TranscriptText();
  EXPECT_NE(Transcript()[0].text.find("acima do limite de 1000 bytes"), std::string::npos) << TranscriptText();
  EXPECT_TRUE(m_mostrados.empty());
  d->Free();
  // a missing setting: the dialog is not shown
  Exec("UPDATE TALVO_NFE.PARAMETROS SET XML_GRUPO = NULL WHERE CODIGO_EMPRESA = 1");
  auto* e = Create<TF_Dados_XML_Novo>(nullptr);
  EXPECT_EQ(Erro([&] { e->ImportaXML(nullptr, Variant(1)); }), "Atenção! Grupo não configurado!");
  e->Free();
}

// In production the recipient is the one the created form read, whatever the layout: a generation-2 or -3
// document addressed to the company reaches its form; addressed elsewhere, it is refused and no form shows.
TEST_F(DadosXML, ProductionComparesTheRecipientOfEveryLayout) {
  auto* d = Dialogo();
  WORD m = 'M';
  d->FormKeyDown(d, m, ssCtrl | ssShift);
  struct {
    const char* nome;
    const char* documento;
    const char* destinatario;
    const char* forma;
  } casos[] = {
      {"NF-e 2.00", "nfe200_autorizada.xml", "45182037000116", kForms[0]},
      {"NF-e 3.10", "nfe310_autorizada.xml", "76413985000149", kForms[1]},
      {"NF-e 4.00", "nfe400_autorizada.xml", "76543210000198", kForms[2]},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    escreve(m_pasta + "/doc.xml", doc(c.documento));
    d->edt_ChaveAcesso->SetText(m_pasta + "/doc");
    for (bool confere : {true, false}) {
      Exec("UPDATE TALVO_FIS.EMPRESA SET CGC = :c WHERE CODIGO_EMPRESA = 1",
           {{"c", Variant(confere ? c.destinatario : "11222333000181")}});
      m_mostrados.clear();
      ClearTranscript();
      EXPECT_EQ(Importa(*d, confere ? c.forma : nullptr), confere ? "" : "<abort>") << TranscriptText();
      EXPECT_EQ(m_mostrados.size(), confere ? 1u : 0u);
      EXPECT_EQ(Vezes("CNPJ do Destinatário da Nota não confere com a Empresa selecionada."), confere ? 0 : 1);
    }
  }
  d->Free();
}

// As typed: an NF-e key stops at its 44 digits; a CT-e file's path, longer than a key, is kept whole and read.
TEST_F(DadosXML, TypedKeysStopAt44PathsAreWhole) {
  const std::string pasta = m_pasta + "/documentos de transporte recebidos";
  ::mkdir(pasta.c_str(), 0700);
  const std::string caminho = pasta + "/cte104_autorizado.xml";
  escreve(caminho, arquivo("tests/data/cte104_autorizado.xml"));
  ASSERT_GT(caminho.size(), 44u);
  auto* d = Create<TF_Dados_XML_Novo>(nullptr);
  std::string chave, arquivoDigitado, erro;
  m_script.On("F_Dados_XML_Novo", [&](TCustomForm& f) {
    UserType(f, "edt_ChaveAcesso", std::string(kChaveNFe200) + "123456");
    chave = d->edt_ChaveAcesso->Text();
    UserSelect(f, "RGPTIPO", 1);
    UserType(f, "edt_ChaveAcesso", caminho);
    arquivoDigitado = d->edt_ChaveAcesso->Text();
    erro = Importa(*d, kForms[0]);
    f.Close();
  });
  d->ImportaXML(nullptr, Variant(1));
  EXPECT_EQ(chave, kChaveNFe200);
  EXPECT_EQ(arquivoDigitado, caminho);
  EXPECT_EQ(erro, "") << TranscriptText();
  EXPECT_EQ(m_mostrados, std::vector<std::string>{kForms[0]});
  EXPECT_EQ(m_texto, arquivo(caminho));
  d->Free();
}
