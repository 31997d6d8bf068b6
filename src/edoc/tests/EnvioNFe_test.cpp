// EnvioNFe_test.cpp - sending and resolving NF-e through the fake manager:
// the clerk's "Envia" on one note, a batch whose lines give every state,
// faults at each request (nothing is marked authorised), the resolve in each
// branch, the selection checks, the configured delimiter and the state writes
// failed one by one.
#include "edoc/U_eDoc.h"

#include "edoc/tests/NFeSuite.h"
#include "edoc/tests/XmlAssinado.h"
#include "platform/db/FaultInjection.h"
#include "platform/db/Query.h"
#include "platform/vcl/ScriptedDriver.h"
#include "platform/vcl/StdCtrls.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace edoc {
namespace {

using namespace platform::vcl;
using platform::Variant;
using platform::db::TQuery;
using teste::DocumentoFalso;
using teste::kChaveSaida;
using teste::ManagerFalso;
using teste::Pedido;
using teste::Resposta;
using teste::ServidorFalso;

// Status text the fake gives for the manager. The screen's environment label comes from it, shown
// as "Produção" in the first test.
constexpr const char* kStatus = "AMBIENTE=Produção|MODOATUAL=Normal|SCAN=XXXXInativo|NORMAL=XXXXAtivo [Estatística]";

/// A key of the fixture's company: number n (9 digits), emission type tpEmis.
std::string chave(int n, char tpEmis = '1') {
  // Pads the number to nine digits: 3004 becomes 000003004. It must not have more than nine,
  // because 9 - num.size() is unsigned and would wrap to a huge length.
  std::string num = std::to_string(n);
  num = std::string(9 - num.size(), '0') + num;
  // The parts add up to 44 digits: 25 + 9 + 1 + 8 + 1. The emission type is the 35th, and the last
  // digit is fixed, not computed.
  return std::string("3526011234567800019555001") + num + tpEmis + "00001234" + "0";
}

// Builds what the manager answers for a document. Any word other than AUTORIZADA gets code 999, so
// a test that needs another code sets it afterwards. Left without xml, the document has none to
// fetch.
DocumentoFalso desfecho(const std::string& palavra, const std::string& motivo, const std::string& xml = {}) {
  DocumentoFalso d;
  d.situacao = palavra;
  d.motivo = motivo;
  d.cstat = palavra == "AUTORIZADA" ? "100" : "999";
  d.protocolo = "135260000009999";
  d.dtAutorizacao = "05/01/2026 10:31:02";
  d.xml = xml;
  return d;
}

// Fixture with note 901 ready to send and the program pointed at the fake manager. A test
// registers outcomes by access key, works the form inside naTela and then reads the note's row
// back from the database.
class Envio : public teste::NFeSuite {
 protected:
  void SetUp() override {
    NFeSuite::SetUp();
    // The fake is a member, built before SetUp runs, so its host and port are already known here.
    Configura(fake.Host(), fake.Porta());
    fake.Ajusta("|", "NORMAL", kStatus);
    notaSaida();
  }
  /// A copy of note 901 as note id with its own number and key.
  void copia(int id, const std::string& k) {
    // Copies the note's main row as it stands at the time of the call, but sets state D and
    // emission form 1. The id doubles as document number, so copy 3001 is also note number 3001.
    Exec("INSERT INTO TALVO_NFE.NOTA_FISCAL (ID_NOTA_FISCAL, EMITENTE, SITUACAO, FORMA_EMISSAO, CODIGO_EMPRESA, "
         "TIPO_DOCUMENTO, ORIGEM, NUMERO_DOCUMENTO, SERIE, NOME_DEST, DATA_EMISSAO, VALOR_TOTAL, CHAVE_ACESSO, "
         "DATA_CRIACAO) SELECT :id, EMITENTE, 'D', 1, CODIGO_EMPRESA, TIPO_DOCUMENTO, ORIGEM, :id, SERIE, NOME_DEST, "
         "DATA_EMISSAO, VALOR_TOTAL, :k, SYSDATE FROM TALVO_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = 901",
         {{"id", Variant(id)}, {"k", Variant(k)}});
  }
  std::string sit(int id) {
    return Valor("SELECT SITUACAO FROM TALVO_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = :id", {{"id", Variant(id)}})
        .AsString();
  }
  // The text goes into the SELECT list as it is, so an expression such as TO_CHAR works as well as
  // a column name; the id is bound.
  Variant col(int id, const char* c) {
    return Valor(std::string("SELECT ") + c + " FROM TALVO_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = :id",
                 {{"id", Variant(id)}});
  }
  /// The manager open on note 901; `acao` runs on the shown form.
  void naTela(const std::function<void(TF_eDoc&)>& acao, int id = 901) {
    // The script must be in place before gerenciarNFe shows the form. It runs the action and then
    // presses B_Sair, so that control comes back here. A test that needs to check a message box
    // sets up its own driver inside the action.
    Application->CreateForm(F_eDoc);
    TScriptedDriver script;
    script.AutoOk = true;
    script.On("F_eDoc", [&](TCustomForm& f) {
      acao(static_cast<TF_eDoc&>(f));
      UserClick(f, "B_Sair");
    });
    F_eDoc->gerenciarNFe(id);
    // The form is gone after this, so whatever a test wants from it has to be copied out inside
    // the action.
    FreeAndNil(F_eDoc);
    EXPECT_TRUE(script.Done()) << script.Pending() << script.Error();
  }
  /// The work set of these notes on the shown form.
  static TQuery& trabalho(TF_eDoc& f, const std::vector<int>& ids) {
    // Starts from an empty set, otherwise ids from an earlier call would stay selected. The query
    // must be reopened to see the new set. It belongs to the form, so the returned reference must
    // not outlive it.
    core::LimpaClausulaIn(1);
    for (int id : ids) core::InsereClausulaIn(1, Variant(id));
    f.Q_NFeSelecionada->Close();
    f.Q_NFeSelecionada->Open();
    return *f.Q_NFeSelecionada;
  }
  // Returned by value, so the lines remain usable after the form is freed.
  static std::vector<std::string> log(TF_eDoc& f) { return f.RichProgresso->Lines().Lines(); }
  /// Every arquivo_nfe stored verifies with xmlsec1 against the fixture's certificate.
  void xmlsVerificam() {
    auto q = core::NovaQuery();
    q->SQL.SetText("SELECT ID_NOTA_FISCAL, ARQUIVO_NFE FROM TALVO_NFE.NOTA_FISCAL WHERE ARQUIVO_NFE IS NOT NULL");
    int n = 0;
    for (q->Open(); !q->Eof(); q->Next(), ++n)
      EXPECT_TRUE(teste::XmlVerifica(q->FieldByName("ARQUIVO_NFE").AsString()))
          << q->FieldByName("ID_NOTA_FISCAL").AsString();
    // Without this the check would pass when no XML had been stored at all.
    EXPECT_GT(n, 0);
  }
  // Signed for the key of note 901; a copy that is to be authorised needs an XML signed for its
  // own key.
  const std::string kXml = teste::XmlAssinado(kChaveSaida);
  // A new one for each test, so outcomes, batches and discards do not carry over.
  ManagerFalso fake;
};

// ---- the clerk's send -----------------------------------------------------------------------

TEST_F(Envio, EnviaPeloBotaoEAutoriza) {
  fake.Desfecho(kChaveSaida, desfecho("AUTORIZADA", "Autorizado o uso da NF-e", kXml));
  std::vector<std::string> linhas;
  naTela([&](TF_eDoc& f) {
    UserClick(f, "btnEnvia");
    linhas = log(f);
    EXPECT_EQ(f.lblAmbiente->Caption(), "Produção");
  });
  // The complete log, closing empty line included. 1234 is the note's document number, 901 its id.
  EXPECT_EQ(linhas, (std::vector<std::string>{"Montando lote de envio NFe...", "NFe 1234 adicionado ao lote.",
                                              "Enviando Lote...aguardando retorno da SEFAZ", "Processando retorno...",
                                              "NFe: 1234 : Autorizado o uso da NF-e", ""}));
  EXPECT_EQ(sit(901), "A");
  EXPECT_EQ(col(901, "PROTOCOLO").AsString(), "135260000009999");
  EXPECT_EQ(col(901, "TO_CHAR(DATA_AUTORIZACAO, 'DD/MM/YYYY HH24:MI:SS')").AsString(), "05/01/2026 10:31:02");
  EXPECT_EQ(col(901, "ARQUIVO_NFE").AsString(), kXml);
  EXPECT_FALSE(col(901, "USUARIO_TRANSMISSAO").IsClear());
  const std::vector<std::string> lotes = fake.Lotes();
  ASSERT_EQ(lotes.size(), 1u);
  EXPECT_EQ(lotes[0].rfind("NumLote=", 0), 0u);
  EXPECT_NE(lotes[0].find("\r\nFormato=tx2\r\nINCLUIR\r\n"), std::string::npos);
  // "SALVAR" and its line end make 8 characters, so nothing may follow the save command.
  EXPECT_EQ(lotes[0].substr(lotes[0].size() - 8), "SALVAR\r\n");
  // A normal send must not ask the manager to ignore its current mode; that is kept for the EPEC
  // resend tested further down.
  EXPECT_EQ(fake.IgnorouModo(), 0);
  // the block is kept on the note
  EXPECT_EQ(col(901, "ARQUIVO_TX2").AsString().rfind("INCLUIR\r\n", 0), 0u);
  xmlsVerificam();
  // the check means something: one byte changed in the signed part fails it
  std::string alterado = kXml;
  // The offset 5 is the length of the tag, so the first character of its content is replaced and
  // the length of the XML stays the same.
  alterado.replace(alterado.find("<nNF>") + 5, 1, "9");
  EXPECT_FALSE(teste::XmlVerifica(alterado));
}

TEST_F(Envio, SemLeituraDoStatusOAmbienteVemDoStatusNFCe) {
  // under country 5860 the status is not read: the payments' environment comes from the manager's NFC-e status
  Exec("UPDATE TALVO.CONFIG_TALVO SET CODIGO_PAIS_EMPRESA = 5860");
  // Payment code 17 is refused in production until 2099 by the row inserted next. The refusal can
  // appear only if the environment was found out, which is what this test is after.
  Exec("UPDATE TALVO_NFE.NOTA_FISCAL SET FORMA_PAGAMENTO_SEFAZ = '17' WHERE ID_NOTA_FISCAL = 901");
  Exec("INSERT INTO TALVO_PDV.VIGENCIA_NOTA_TECNICA (CODIGO_TECNICO, MODELO_DOCUMENTO, VERSAO, AMBIENTE, DATA_VIGENCIA) "
       "VALUES ('2020.006', '55', '1.00', 'P', TO_DATE('01/01/2099', 'DD/MM/YYYY'))");
  std::vector<std::string> linhas;
  naTela([&](TF_eDoc& f) {
    // The empty label shows that the usual status reading did not happen on opening.
    EXPECT_EQ(f.lblAmbiente->Caption(), "");
    UserClick(f, "btnEnvia");
    linhas = log(f);
  });
  EXPECT_NE(std::find(linhas.begin(), linhas.end(),
                      "Atenção! Os Códigos de Meio de Pagamento (16, 17, 18 e 19) só estarão válidos a partir do dia "
                      "01/01/2099 para o ambiente de Produção."),
            linhas.end());
  int status = 0;
  // Adds 1 for each matching request; the total must be exactly one.
  for (const Pedido& p : fake.Pedidos()) status += p.metodo == "GET" && p.caminho == "/ManagerAPIWeb/nfce/status";
  EXPECT_EQ(status, 1);
  // The payment refusal leaves the note in typing and stops the send before any batch is posted.
  EXPECT_EQ(sit(901), "D");
  EXPECT_TRUE(fake.Lotes().empty());
}

TEST_F(Envio, RecusasDaSelecao) {
  // not in typing
  Exec("UPDATE TALVO_NFE.NOTA_FISCAL SET SITUACAO = 'A' WHERE ID_NOTA_FISCAL = 901");
  // State A is wrong for both buttons: sending wants D and resolving wants P. Each gets its own
  // driver, so each message is checked separately.
  naTela([&](TF_eDoc& f) {
    TScriptedDriver d;
    d.Reply(mrOk, "Atenção! Somente é permitido enviar NFe em Digitação!\rUtilize o botão resolver caso tenha NFe em "
                  "Processamento.");
    UserClick(f, "btnEnvia");
    EXPECT_TRUE(d.Done());
    // nor resolved when not in process
    TScriptedDriver r;
    r.Reply(mrOk, "Atenção! Somente é permitido resolver NFe em Processamento!");
    UserClick(f, "btnResolve");
    EXPECT_TRUE(r.Done());
  });
  EXPECT_TRUE(fake.Lotes().empty());
  // 51 notes: the send is refused, the resolve is not
  std::vector<int> ids;
  // One more than the limit of 50, with ids 2000 to 2050; note 901 stays outside the range used in
  // the update below.
  for (int i = 0; i < 51; ++i) {
    copia(2000 + i, chave(2000 + i));
    ids.push_back(2000 + i);
  }
  naTela([&](TF_eDoc& f) {
    TScriptedDriver d;
    d.Reply(mrOk, "Atenção! Envio não permitido, selecione no máximo 50 NFe´s");
    EXPECT_FALSE(f.validarSelecaoNFe(trabalho(f, ids), "E"));
    EXPECT_TRUE(d.Done());
    // Resolving accepts only notes in process, so the copies are moved to P first, and the work
    // set is rebuilt to read the new state.
    Exec("UPDATE TALVO_NFE.NOTA_FISCAL SET SITUACAO = 'P' WHERE ID_NOTA_FISCAL >= 2000");
    EXPECT_TRUE(f.validarSelecaoNFe(trabalho(f, ids), "R"));
  });
  // the manager numbers NF-e itself: nothing is sent
  Exec("UPDATE TALVO_NFE.NOTA_FISCAL SET SITUACAO = 'D' WHERE ID_NOTA_FISCAL = 901");
  // The note is in D again, so the state check lets it through and the automatic numbering is what
  // refuses the send.
  fake.Config("Versao=1\r\nNumeroAutomatico=1\r\n");
  naTela([&](TF_eDoc& f) {
    UserClick(f, "btnEnvia");
    EXPECT_NE(log(f).back().find("automática ativa no ManagerEdoc."), std::string::npos);
  });
  EXPECT_TRUE(fake.Lotes().empty());
  EXPECT_EQ(sit(901), "D");
}

// ---- one batch, every outcome ---------------------------------------------------------------

TEST_F(Envio, LoteComTodosOsDesfechos) {
  // One key for each outcome. The key of 3004 carries emission type 4, the one expected to be sent
  // again as EPEC.
  const std::string kA = chave(3001), kG = chave(3002), kD = chave(3003), kEpec = chave(3004, '4'),
                    kReg = chave(3005);
  copia(3001, kA);
  copia(3002, kG);
  copia(3003, kD);
  copia(3004, kEpec);
  copia(3005, kReg);
  // Signed for the copy's own key, since the stored XML is both compared and verified below.
  const std::string xmlA = teste::XmlAssinado(kA);
  fake.Desfecho(kA, desfecho("AUTORIZADA", "Autorizado o uso da NF-e", xmlA));
  fake.Desfecho(kG, desfecho("DENEGADA", "Uso Denegado"));
  fake.Desfecho(kD, desfecho("REJEITADA", "Rejeicao: IE do destinatario nao cadastrada"));
  // Same word as the line above, but the reason and the emission type differ: this note is
  // expected to stay in P and be resent, while 3003 goes back to D.
  fake.Desfecho(kEpec, desfecho("REJEITADA", "Rejeicao: Lote em processamento"));
  fake.Desfecho(kReg, desfecho("REGISTRADA", "Registrada"));
  // a document of the same batch the work set does not hold
  const int lote = Valor("SELECT TALVO_NFE.SQ_NUMERO_LOTE.NEXTVAL FROM DUAL").AsInteger() + 1;
  DocumentoFalso alheio = desfecho("AUTORIZADA", "Autorizado");
  alheio.chave = chave(9999);
  alheio.lote = std::to_string(lote);
  // The consult of the batch can now return a sixth document. It must be passed over without
  // disturbing the five that were selected.
  fake.Guarda(alheio);
  naTela([&](TF_eDoc& f) { f.enviarLoteNFe(trabalho(f, {3001, 3002, 3003, 3004, 3005})); });
  EXPECT_EQ(sit(3001), "A");
  EXPECT_EQ(col(3001, "ARQUIVO_NFE").AsString(), xmlA);
  xmlsVerificam();
  EXPECT_EQ(sit(3002), "G");
  EXPECT_EQ(sit(3003), "D");
  EXPECT_EQ(col(3003, "FORMA_EMISSAO").AsInteger(), 1);
  EXPECT_EQ(sit(3004), "P");
  // REGISTRADA is not a final answer in normal emission, so the note stays in process and can be
  // resolved later.
  EXPECT_EQ(sit(3005), "P");
  // D discarded; EPEC discarded and sent once more, ignoring the manager's mode, once only
  EXPECT_EQ(fake.Descartados(), (std::vector<std::string>{kD, kEpec}));
  // Two batches in all, and only one of them ignored the mode: the second rejection of the EPEC
  // note does not start a third.
  EXPECT_EQ(fake.IgnorouModo(), 1);
  EXPECT_EQ(fake.Lotes().size(), 2u);
  EXPECT_TRUE(Valor("SELECT COUNT(*) FROM TALVO_NFE.NOTA_FISCAL WHERE CHAVE_ACESSO = :k", {{"k", Variant(chave(9999))}})
                  .AsInteger() == 0);
}

TEST_F(Envio, DelimitadorConfigurado) {
  // The program's setting and the fake's replies change together. The note can reach A only if the
  // reply was split at the configured character.
  Exec("UPDATE TALVO_NFE.PARAMETROS SET EDOC_DELIMITADOR = ';'");
  fake.Ajusta(";", "NORMAL", kStatus);
  fake.Desfecho(kChaveSaida, desfecho("AUTORIZADA", "Autorizado o uso da NF-e", kXml));
  naTela([&](TF_eDoc& f) { UserClick(f, "btnEnvia"); });
  EXPECT_EQ(sit(901), "A");
}

// ---- contingency and the manager's words ----------------------------------------------------

TEST_F(Envio, ContingenciaFsdaEPalavrasDoManager) {
  // FS-DA without a reason: refused
  naTela([&](TF_eDoc& f) {
    // The modes are loaded first so that index 1 exists. It is FS-DA, as the emission form 5
    // stored by the second attempt shows.
    f.carregarModosNFe();
    f.comboModo->SetItemIndex(1);
    TScriptedDriver d;
    d.Reply(mrOk, "Atenção! Informe o motivo da Contingência para prosseguir! ");
    UserClick(f, "btnEnvia");
    EXPECT_TRUE(d.Done());
  });
  EXPECT_TRUE(fake.Lotes().empty());
  // with a reason: sent in FS-DA; REGISTRADA with 999 counts as issued, the note stays in process
  DocumentoFalso reg = desfecho("REGISTRADA", "Registrada");
  // The same value desfecho gives, set here because the expected result depends on this code.
  reg.cstat = "999";
  fake.Desfecho(kChaveSaida, reg);
  std::vector<std::string> linhas;
  std::vector<TTextAttributes> cores;
  naTela([&](TF_eDoc& f) {
    f.carregarModosNFe();
    f.comboModo->SetItemIndex(1);
    // The text is split at the semicolon: index 0 is "Queda da SEFAZ", the justification later
    // found on the note.
    f.carregarMotivosContingencia("Queda da SEFAZ;Sem internet");
    f.cbMotivoContingencia->SetItemIndex(0);
    UserClick(f, "btnEnvia");
    linhas = log(f);
    // The log ends with an empty line, so the note's own line is the last but one. Its colour has
    // to be read while the form exists.
    cores.push_back(f.RichProgresso->LineAttributes(static_cast<int>(linhas.size()) - 2));
  });
  EXPECT_EQ(sit(901), "P");
  EXPECT_EQ(col(901, "FORMA_EMISSAO").AsInteger(), 5);
  EXPECT_EQ(col(901, "JUSTIFICATIVA_CONTINGENCIA").AsString(), "Queda da SEFAZ");
  // With fewer than two lines, size() - 2 would wrap round and the index would run far out of
  // range.
  ASSERT_GE(linhas.size(), 2u);
  EXPECT_EQ(linhas[linhas.size() - 2], "NFe: 1234 : NFe emitida em Contingência FS-DA");
  EXPECT_EQ(cores.at(0).Color, clGreen);
  // One batch in total, which also confirms that the attempt without a reason posted nothing.
  EXPECT_EQ(fake.Lotes().size(), 1u);
  // the manager's duplicate-key word keeps the note in process, in red with its code
  Exec("UPDATE TALVO_NFE.NOTA_FISCAL SET SITUACAO = 'D', FORMA_EMISSAO = 1 WHERE ID_NOTA_FISCAL = 901");
  DocumentoFalso dup = desfecho("REJEITADA", "Rejeicao: Duplicidade de NF-e");
  // Replaces the 999 that desfecho gives, since the log line is expected to show the code.
  dup.cstat = "204";
  fake.Desfecho(kChaveSaida, dup);
  naTela([&](TF_eDoc& f) {
    UserClick(f, "btnEnvia");
    linhas = log(f);
  });
  EXPECT_EQ(sit(901), "P");
  EXPECT_EQ(linhas[linhas.size() - 2], "NFe: 1234 : Código 204  Rejeicao: Duplicidade de NF-e");
  // Other rejections are discarded and go back to typing. A duplicate must not be, as the document
  // may already be held under this key.
  EXPECT_TRUE(fake.Descartados().empty());
}

// ---- faults at each request -----------------------------------------------------------------

TEST_F(Envio, FalhasEmCadaPedidoNadaAutorizam) {
  // The manager would authorise this note, so a state other than A can be put down to the injected
  // fault.
  fake.Desfecho(kChaveSaida, desfecho("AUTORIZADA", "Autorizado o uso da NF-e", kXml));
  using teste::Falha;
  // The first lambda returns the note to D without a protocol so that one round cannot colour the
  // next; the last accepts any state but A.
  FalhaCadaPedidoDoEnvio(
      fake, {Falha::Erro500, Falha::Lixo, Falha::Demora},
      [&] { Exec("UPDATE TALVO_NFE.NOTA_FISCAL SET SITUACAO = 'D', PROTOCOLO = NULL WHERE ID_NOTA_FISCAL = 901"); },
      [this](const auto& clique) { naTela(clique); },
      [&] {
        EXPECT_NE(sit(901), "A");
        EXPECT_TRUE(col(901, "PROTOCOLO").IsClear());
      });
  // the manager gone: nothing authorised either
  Exec("UPDATE TALVO_NFE.NOTA_FISCAL SET SITUACAO = 'D' WHERE ID_NOTA_FISCAL = 901");
  // A second manager that refuses connections. The form is opened against the working one and
  // switched afterwards, so the failure falls on the send and not on the opening.
  ManagerFalso fora(ServidorFalso::Modo::Recusa, false);
  naTela([&](TF_eDoc& f) {
    Configura(fora.Host(), fora.Porta());
    // The new address takes effect only once the connection is configured again.
    f.configurarConexaoManager(Variant());
    f.enviarNFe(trabalho(f, {901}));
    EXPECT_FALSE(log(f).empty());
  });
  EXPECT_NE(sit(901), "A");
}

// ---- XML and the authorised state -----------------------------------------------------------

TEST_F(Envio, XmlQueNaoVemFicaSemGravar) {
  fake.Desfecho(kChaveSaida, desfecho("AUTORIZADA", "Autorizado o uso da NF-e"));  // no XML at the manager
  std::vector<std::string> linhas;
  naTela([&](TF_eDoc& f) {
    UserClick(f, "btnEnvia");
    linhas = log(f);
  });
  // The missing XML does not undo the authorisation: state and protocol are kept, the XML column
  // stays empty and the log says so.
  EXPECT_EQ(sit(901), "A");
  EXPECT_EQ(col(901, "PROTOCOLO").AsString(), "135260000009999");
  EXPECT_TRUE(col(901, "ARQUIVO_NFE").IsClear());
  bool vermelha = false;
  for (const std::string& l : linhas) vermelha |= l.find("XML autorizado não obtido") != std::string::npos;
  EXPECT_TRUE(vermelha);
}

TEST_F(Envio, FalhaNaGravacaoDoEstadoDesfazTudo) {
  // each write of the authorised state in turn: the note stays in process, without protocol or XML
  for (int n = 1; n <= 2; ++n) {
    SCOPED_TRACE(n);
    // Each round begins in P with the authorisation fields empty, so anything left behind by a
    // partial write would show.
    Exec("UPDATE TALVO_NFE.NOTA_FISCAL SET SITUACAO = 'P', PROTOCOLO = NULL, ARQUIVO_NFE = NULL, "
         "DATA_AUTORIZACAO = NULL WHERE ID_NOTA_FISCAL = 901");
    naTela([&](TF_eDoc& f) {
      TRetornoManager r;
      r.id_documento = 901;
      r.situacao = "A";
      r.chaveAcesso = kChaveSaida;
      r.protocolo = "135260000009999";
      r.dataAutorizacao = "05/01/2026 10:31:02";
      r.xmlDestinatario = kXml;
      // With n = 1 the first write fails; with n = 2 the first has already gone through and must
      // be rolled back with the second.
      platform::db::FailNthWrite(n);
      EXPECT_NE(Erro([&] { f.setarNFeAutorizada(r); }).find("Problemas ao setar a NFe para Autorizada"),
                std::string::npos);
      // Disarmed before naTela closes the screen, so that no later write meets the fault.
      platform::db::FailNthWrite(0);
    });
    EXPECT_EQ(sit(901), "P");
    EXPECT_TRUE(col(901, "PROTOCOLO").IsClear());
    EXPECT_TRUE(col(901, "ARQUIVO_NFE").IsClear());
  }
  // the other setters: the note as before, the prefixed message
  const struct {
    const char* prefixo;
    std::function<void(TF_eDoc&)> acao;
  } setters[] = {
      {"Problemas ao setar a NFe em processamento", [](TF_eDoc& f) { f.setarNFeProcessamento(901); }},
      {"Problemas ao setar a NFe em digitação", [](TF_eDoc& f) { f.setarNFeDigitacao(901); }},
      {"Problemas ao setar a situação da NFe para Denegada!", [](TF_eDoc& f) { f.setarNFeDenegada(901); }},
      {"Problemas ao setar a forma de Emissão para Contingência! ",
       [](TF_eDoc& f) { f.setarFormaEmissaoNota(901, 4, "x"); }},
  };
  for (const auto& s : setters) {
    SCOPED_TRACE(s.prefixo);
    // None of these setters writes state A or emission form 1, so either value having changed
    // would reveal a write that was not undone.
    Exec("UPDATE TALVO_NFE.NOTA_FISCAL SET SITUACAO = 'A', FORMA_EMISSAO = 1 WHERE ID_NOTA_FISCAL = 901");
    naTela([&](TF_eDoc& f) {
      platform::db::FailNthWrite(1);
      EXPECT_EQ(Erro([&] { s.acao(f); }).rfind(s.prefixo, 0), 0u);
      platform::db::FailNthWrite(0);
    });
    EXPECT_EQ(sit(901), "A");
    EXPECT_EQ(col(901, "FORMA_EMISSAO").AsInteger(), 1);
  }
}

// ---- resolve --------------------------------------------------------------------------------

TEST_F(Envio, ResolveEmCadaRamo) {
  // Each case prepares the manager, presses the resolve button on note 901 in P, and gives the
  // state expected afterwards.
  const struct {
    const char* nome;
    std::function<void()> prepara;  // the manager's state of the note
    const char* situacao;           // the note afterwards
    // Whether the manager must have been asked to discard the document.
    bool descartada;
  } casos[] = {
      {"autorizada no manager", [&] {
         DocumentoFalso d = desfecho("AUTORIZADA", "Autorizado o uso da NF-e", kXml);
         d.chave = kChaveSaida;
         fake.Guarda(d);
       }, "A", false},
      {"registrada: resolvida e autorizada", [&] {
         DocumentoFalso d = desfecho("REGISTRADA", "Registrada");
         d.chave = kChaveSaida;
         fake.Guarda(d);
         // The stored document says REGISTRADA; this outcome is what the resolve request turns it
         // into, so the note is authorised in a second step.
         fake.Resolucao(kChaveSaida, desfecho("AUTORIZADA", "Autorizado o uso da NF-e", kXml));
       }, "A", false},
      {"rejeitada no manager", [&] {
         DocumentoFalso d = desfecho("REJEITADA", "Rejeicao: CFOP invalido");
         d.chave = kChaveSaida;
         fake.Guarda(d);
       }, "D", true},
      {"desconhecida do manager: handle não encontrado", [] {}, "D", false},
      {"resolve recusado", [&] {
         DocumentoFalso d = desfecho("REGISTRADA", "Registrada");
         d.chave = kChaveSaida;
         fake.Guarda(d);
         // Answers just the resolve request, so the consult before it still finds the stored
         // document.
         fake.Roteiro([](const Pedido& p) -> std::optional<Resposta> {
           if (p.caminho.find("/resolve") == std::string::npos) return std::nullopt;
           return Resposta{200, "EXCEPTION|EspdManNFeException|falha na SEFAZ"};
         });
       }, "D", true},
      {"certificado vencido", [&] {
         DocumentoFalso d = desfecho("REGISTRADA", "Registrada");
         d.chave = kChaveSaida;
         fake.Guarda(d);
         // Same set-up as the case above with another error text. An expired certificate says
         // nothing about the document, so the note returns to D but is not discarded.
         fake.Roteiro([](const Pedido& p) -> std::optional<Resposta> {
           if (p.caminho.find("/resolve") == std::string::npos) return std::nullopt;
           return Resposta{200, "EXCEPTION|EspdManException|Certificado vencido em 01/01/2026"};
         });
       }, "D", false},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    Exec("UPDATE TALVO_NFE.NOTA_FISCAL SET SITUACAO = 'P', FORMA_EMISSAO = 1, ARQUIVO_NFE = NULL "
         "WHERE ID_NOTA_FISCAL = 901");
    // The list grows through the whole test, so each case compares it with its length beforehand.
    const auto antes = fake.Descartados().size();
    c.prepara();
    naTela([&](TF_eDoc& f) { UserClick(f, "btnResolve"); });
    // Removes the script of this case, which would otherwise answer the resolve request of the
    // next one.
    fake.Roteiro(nullptr);
    EXPECT_EQ(sit(901), c.situacao);
    EXPECT_EQ(fake.Descartados().size() > antes, c.descartada);
    // Wrapped in a string because comparing two char pointers would compare addresses, not text.
    if (std::string(c.situacao) == "A") {
      EXPECT_EQ(col(901, "ARQUIVO_NFE").AsString(), kXml);
      xmlsVerificam();
    }
    // The fake must forget the key between cases; the unknown document case prepares nothing and
    // relies on this.
    fake.Esquece(kChaveSaida);
  }
  // a note without key goes back to typing at once
  Exec("UPDATE TALVO_NFE.NOTA_FISCAL SET SITUACAO = 'P', CHAVE_ACESSO = NULL WHERE ID_NOTA_FISCAL = 901");
  std::vector<std::string> linhas;
  naTela([&](TF_eDoc& f) {
    UserClick(f, "btnResolve");
    linhas = log(f);
  });
  EXPECT_EQ(sit(901), "D");
  // The complete log: a note without a key is reported as resolved with no line about an answer
  // from the manager.
  EXPECT_EQ(linhas, (std::vector<std::string>{"Resolvendo NFe...", "NFe Resolvida!!", ""}));
}

}  // namespace
}  // namespace edoc
