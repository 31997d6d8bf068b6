// ConsultaSefaz_test.cpp - the access key's check at the tax authority on
// demo invoice 1001, against both fakes: the XML-database service (SOAP) and
// the document manager (synchronisation).
#include "entry_invoice/ConsultaSefaz.h"

#include "entry_invoice/tests/NotaSuite.h"
#include "entry_invoice/tests/SdmFalso.h"
#include "platform/http/Http.h"
#include "platform/os/Settings.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/UserInput.h"

namespace entry_invoice {
namespace {

using namespace platform::vcl;
using platform::Variant;
using platform::http::teste::Pedido;
using platform::http::teste::Resposta;
using platform::http::teste::ServidorFalso;
using teste::ParametroSoap;
using teste::SdmFalso;
using teste::Documento;
using teste::kDialogoNaoLocalizada;

// 44 digits. The bad-key test varies this value: one copy loses its last digit (43 left) and
// another ends in X instead, so length and digits are both put to the test.
constexpr const char* kChave = "35240611222333000181550010000015011123456702";
// Each test runs a real TConsultaSefaz over one dataset record and two local fakes: sdm answers
// the queries and manager the synchronisations. The tests prepare the fakes' replies, call
// Consulta or click a button, then read the result from the fields of c and from the requests the
// fakes recorded.
class ConsultaSefaz : public teste::NotaSuite {
 protected:
  void SetUp() override {
    NotaSuite::SetUp();
    // The lambda captures the fixture, not the text, so assigning respostaManager changes the next
    // reply even in the middle of a test.
    manager.Responde = [this](const Pedido&) { return Resposta{200, respostaManager}; };
    platform::os::SetSettingForTest("ServicoSDMEndereco", sdm.Url());
    // The fake manager speaks plain http. Without this setting a synchronisation is refused before
    // anything is sent, as the last test shows.
    platform::os::SetSettingForTest("PermiteSenhaHttpSemTLS", std::string("1"));
    // The port is known only once the fake is running, hence the bound :p. The delimiter '|' is
    // the one used in the manager replies, such as "137|Nenhum documento localizado|".
    Exec("INSERT INTO TALVO_NFE.PARAMETROS (CODIGO_EMPRESA, XML_HOST, XML_PORTA, XML_GRUPO, XML_USUARIO, "
         "XML_SENHA, EDOC_DELIMITADOR) VALUES (1, '127.0.0.1', :p, 'G1', 'fiscal', 's3nha', '|')",
         {{"p", Variant(std::to_string(manager.Porta()))}});
    form = Create<TForm>(nullptr);
    form->SetName("F_Editor");
    nota.DatabaseName = "Data_Base";
    nota.SQL.SetText("SELECT SEQUENCIAL_NOTA_ENTRADA, CHAVE_ACESSO_NFE, DATA_ENTRADA, DATA_EMISSAO "
                     "FROM TALVO_MAT.NOTA_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = 1001");
    // With cached updates and the record in edit state, a test can clear or replace a field and
    // the check sees it at once, while the stored invoice stays as it was.
    nota.SetCachedUpdates(true);
    nota.Open();
    nota.Edit();
    c = new TConsultaSefaz(form, form, nota);
    form->Show();
  }
  void TearDown() override {
    form->Free();
    // These settings outlive the fixture, so they are removed here to keep the next test from
    // finding the address of a stopped fake.
    for (const char* a : {"ServicoSDMEndereco", "PermiteSenhaHttpSemTLS"})
      platform::os::SetSettingForTest(a, std::nullopt);
    NotaSuite::TearDown();
  }
  /// The check with its dialogs answered as listed; errors as the application shows them.
  void Consulta(std::vector<std::string> dialogos = {}, bool sincroniza = false) {
    // Replies are matched against the dialogs that appear. One left over makes Done() false, so an
    // expected message that never came fails the test too.
    TScriptedDriver script;
    for (const std::string& t : dialogos) script.Reply(mrOk, t);
    try {
      if (sincroniza) c->SincronizaDocumentosSefaz();
      else c->ConsultaChaveSefaz();
    } catch (const platform::Exception&) {
      // Passing the exception to the application puts its text in the transcript, where tests look
      // for it, and lets the checks after Consulta go on.
      Application->HandleException(form);
    }
    EXPECT_TRUE(script.Done()) << script.Pending();
  }
  std::size_t Sincronizacoes() const { return manager.Pedidos().size(); }

  SdmFalso sdm;
  ServidorFalso manager;
  std::string respostaManager = "137|Nenhum documento localizado|";
  TForm* form = nullptr;
  platform::db::TQuery nota;
  TConsultaSefaz* c = nullptr;
};

TEST_F(ConsultaSefaz, AuthorisedKeyShowsTheOkIconAndAllowsSaving) {
  // The wrong document comes first and the right key is padded with spaces: the check has to
  // compare trimmed keys and not take the first situation returned, which would give CANCELADA.
  sdm.Documentos({Documento("outra", "CANCELADA"), Documento(std::string(" ") + kChave + " ", "AUTORIZADA")});
  Consulta();
  EXPECT_EQ(c->ErroChaveAcessoSefaz, "N");
  EXPECT_FALSE(SefazImpedeGravacao(c->ErroChaveAcessoSefaz));
  EXPECT_TRUE(c->SBResultadoSefazOk->Visible());
  EXPECT_FALSE(c->SBResultadoSefazErro->Visible());
  EXPECT_FALSE(c->LblResultadoSefaz->Visible());
  EXPECT_EQ(Sincronizacoes(), 0u);
  const auto pedidos = sdm.Pedidos();
  ASSERT_EQ(pedidos.size(), 1u);
  const std::string& corpo = pedidos[0].corpo;
  EXPECT_EQ(ParametroSoap(corpo, "grupo"), "G1");
  EXPECT_EQ(ParametroSoap(corpo, "cnpj"), "12345678000195");
  EXPECT_EQ(ParametroSoap(corpo, "datainicial"), platform::FormatDateTime("dd/mm/yyyy", platform::Date() - 3));
  EXPECT_EQ(ParametroSoap(corpo, "datafinal"), platform::FormatDateTime("dd/mm/yyyy", platform::Date() - 2));
  EXPECT_EQ(ParametroSoap(corpo, "limit"), "50");
  // The expected text holds &apos; because the condition is compared as it travels in the XML
  // body, with its quotes escaped.
  EXPECT_EQ(ParametroSoap(corpo, "customwhere"), std::string(" chave like &apos;") + kChave + "&apos;");
  EXPECT_EQ(Screen->Cursor(), crDefault);
  EXPECT_TRUE(c->TimerSefaz->Enabled());
}

TEST_F(ConsultaSefaz, OtherSituationsBlockTheSave) {
  struct Caso {
    const char* situacao;
    const char* rotulo;
  };
  const Caso casos[] = {{"CANCELADA", "Nota Cancelada na SEFAZ!"}, {"DENEGADA", "Nota DENEGADA na SEFAZ!"}};
  // The same c serves both cases, so the second also proves that a new result replaces the
  // situation and label of the one before.
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.situacao);
    sdm.Documentos({Documento(kChave, k.situacao)});
    Consulta({std::string("Não é permitido gravar essa Nota pois ela se encontra ") + k.situacao +
              " na SEFAZ! Por favor, verifique!"});
    EXPECT_EQ(c->ErroChaveAcessoSefaz, k.situacao);
    EXPECT_TRUE(SefazImpedeGravacao(c->ErroChaveAcessoSefaz));
    EXPECT_EQ(c->LblResultadoSefaz->Caption(), k.rotulo);
    EXPECT_EQ(c->LblResultadoSefaz->Font().Color, clRed);
  }
}

TEST_F(ConsultaSefaz, NotFoundSynchronisesOnceThenSaysSo) {
  for (const char* resposta : {"137|Nenhum documento localizado|", "138|Há mais|"}) {
    SCOPED_TRACE(resposta);
    // Counts are taken as differences because both fakes keep recording across the loop. No
    // document is loaded, so each round runs query, synchronisation, query again: 2 queries and 1
    // synchronisation. The "138" reply must not start a second one.
    const std::size_t antes = Sincronizacoes(), consultas = sdm.Pedidos().size();
    respostaManager = resposta;
    Consulta({kDialogoNaoLocalizada});
    EXPECT_EQ(Sincronizacoes() - antes, 1u);
    EXPECT_EQ(sdm.Pedidos().size() - consultas, 2u);
    EXPECT_EQ(c->ErroChaveAcessoSefaz, "NÃO LOCALIZADA");
    EXPECT_EQ(c->SincronizaTecnoSpeed, 0);
    EXPECT_EQ(c->LblResultadoSefaz->Caption(), "Nota não localizada na SEFAZ! Tente a opção Sincronizar!");
  }
  const auto pedidos = manager.Pedidos();
  EXPECT_EQ(pedidos[0].caminho, "/ManagerAPIWeb/nfe/envia");
  EXPECT_EQ(pedidos[0].parametros.at("arquivo"), "Documento=dfe");
  // The whole login is one cookie value with its pairs joined by '&'. A ';' inside any of them
  // would end the cookie early, which the last test tries with the password.
  EXPECT_EQ(pedidos[0].Cabecalho("Cookie"), "ManagerAPIWeb=cnpj=12345678000195&grupo=G1&usuario=fiscal&senha=s3nha;");
}

TEST_F(ConsultaSefaz, ManagerRepliesThatEndTheSynchronisation) {
  for (const teste::RespostaQueEncerra& k : teste::kRespostasQueEncerram) {
    SCOPED_TRACE(k.nome);
    const std::size_t consultas = sdm.Pedidos().size();
    respostaManager = k.resposta;
    Consulta({}, true);
    EXPECT_EQ(sdm.Pedidos().size(), consultas) << "no query after it";
    EXPECT_EQ(c->LblResultadoSefaz->Caption(), k.rotulo);
    EXPECT_EQ(c->SBResultadoSefazErro->Visible(), k.erro);
    // The field stays 1 when the manager's reply ends the synchronisation, whereas the not-found
    // path above, which goes on to a second query, leaves it at 0.
    EXPECT_EQ(c->SincronizaTecnoSpeed, 1);
    EXPECT_TRUE(c->TimerSefaz->Enabled());
  }
}

TEST_F(ConsultaSefaz, WithoutIssueDateTheQueryStartsFifteenDaysBefore) {
  nota.FieldByName("DATA_EMISSAO").Clear();
  sdm.Documentos({Documento(kChave, "AUTORIZADA")});
  Consulta();
  // The end date is two days ago, so the start falls to 2 + 15 = 17 days ago. With an issue date,
  // the first test gets a start of 3 days ago.
  EXPECT_EQ(ParametroSoap(sdm.Pedidos().at(0).corpo, "datainicial"),
            platform::FormatDateTime("dd/mm/yyyy", platform::Date() - 2 - 15));
}

TEST_F(ConsultaSefaz, TheLabelGoesAtSixSecondsNotBefore) {
  sdm.Documentos({Documento(kChave, "CANCELADA")});
  Consulta({"Não é permitido gravar essa Nota pois ela se encontra CANCELADA na SEFAZ! Por favor, verifique!"});
  // 5999 ms and then 1 ms land on both sides of the 6000 ms limit. The colour is checked as well,
  // so a later message does not inherit the red.
  Application->AdvanceTime(5999);
  EXPECT_TRUE(c->LblResultadoSefaz->Visible());
  Application->AdvanceTime(1);
  EXPECT_FALSE(c->LblResultadoSefaz->Visible());
  EXPECT_EQ(c->LblResultadoSefaz->Caption(), "");
  EXPECT_EQ(c->LblResultadoSefaz->Font().Color, clWindowText);
}

TEST_F(ConsultaSefaz, EachButtonDoesWhatItsHintSays) {
  sdm.Documentos({Documento(kChave, "AUTORIZADA")});
  EXPECT_EQ(c->SBConsultaSEFAZ->Hint(), "Consultar situação da Nota na SEFAZ.");
  UserClick(*c->SBConsultaSEFAZ);
  EXPECT_EQ(sdm.Pedidos().size(), 1u);
  EXPECT_EQ(Sincronizacoes(), 0u);
  // This reply ends the synchronisation without a new query, which is why the query count is still
  // 1 after the second click.
  respostaManager = "656|x|";
  UserClick(*c->SBSinconizaSEFAZ);
  EXPECT_EQ(Sincronizacoes(), 1u);
  EXPECT_EQ(sdm.Pedidos().size(), 1u);
}

TEST_F(ConsultaSefaz, NothingIsSentForABadKeyPlainHttpOrMissingSettings) {
  for (const char* chave : {"3524061122233300018155001000001501112345670", "' OR 1=1 --", "3524061122233300018155001000001501112345670X"}) {
    SCOPED_TRACE(chave);
    nota.FieldByName("CHAVE_ACESSO_NFE").SetAsString(chave);
    Consulta();
    EXPECT_EQ(c->LblResultadoSefaz->Caption(), "Chave de acesso inválida!");
    EXPECT_EQ(c->ErroChaveAcessoSefaz, "NÃO LOCALIZADA");
  }
  EXPECT_TRUE(sdm.Pedidos().empty());
  // With a valid key back in place, the refusals below can come only from the settings.
  nota.FieldByName("CHAVE_ACESSO_NFE").SetAsString(kChave);
  // The password in a cookie over plain http, not allowed.
  platform::os::SetSettingForTest("PermiteSenhaHttpSemTLS", std::nullopt);
  Consulta({}, true);
  EXPECT_EQ(Sincronizacoes(), 0u);
  EXPECT_NE(TranscriptText().find("sem TLS"), std::string::npos) << TranscriptText();
  EXPECT_EQ(TranscriptText().find("s3nha"), std::string::npos);
  // A value that would split the cookie.
  platform::os::SetSettingForTest("PermiteSenhaHttpSemTLS", std::string("1"));
  Exec("UPDATE TALVO_NFE.PARAMETROS SET XML_SENHA = 'a;grupo=x'");
  Consulta({}, true);
  EXPECT_EQ(Sincronizacoes(), 0u);
  // Missing settings: the label names the first, the error the CNPJ.
  Exec("UPDATE TALVO_NFE.PARAMETROS SET XML_HOST = NULL");
  Consulta();
  EXPECT_EQ(c->LblResultadoSefaz->Caption(), "Atenção! Host não configurado!");
  EXPECT_NE(TranscriptText().find("Atenção! Host não configurado para CNPJ 12345678000195"), std::string::npos);
  // no parameter row at all: still the company's CNPJ
  Exec("DELETE FROM TALVO_NFE.PARAMETROS");
  // The previous step logged the same message; without clearing, the search below would find that
  // one and pass for the wrong reason.
  ClearTranscript();
  Consulta();
  EXPECT_NE(TranscriptText().find("Atenção! Host não configurado para CNPJ 12345678000195"), std::string::npos)
      << TranscriptText();
  EXPECT_TRUE(sdm.Pedidos().empty());
  EXPECT_EQ(Sincronizacoes(), 0u);
}

}  // namespace
}  // namespace entry_invoice
