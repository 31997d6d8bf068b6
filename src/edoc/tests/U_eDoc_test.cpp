// U_eDoc_test.cpp - the document manager driven as a clerk drives it: from
// the entry-invoice list's e-Doc button on the demo invoice 1010, on an id
// not listed, for a company without NF-e, with the manager down or a
// setting missing; the manifest entry with its selection; the work-set
// check and the log.
#include "edoc/U_eDoc.h"

#include "edoc/tests/EDocSuite.h"
#include "platform/db/Query.h"
#include "platform/os/Settings.h"
#include "platform/vcl/DBCtrls.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/cxGrid.h"

#include <string>

namespace edoc {
namespace {

using namespace platform::vcl;
using platform::Variant;
using teste::ManagerFalso;
using teste::ServidorFalso;

using teste::kSenha;
// Has to equal the key of the seeded invoice, since PelaListaNaNota1010 reads it off DBText4. Its
// digits contain 12345678000195, the CNPJ that same test expects in the request parameters and the
// cookie.
constexpr const char* kChave = "35240112345678000195550010000000771000000779";

// The entry methods show the form modally, so checks on the open form sit in a script.On callback
// and run while the entry call is still on the stack. What the call returns, and what it leaves
// behind, is checked after it.
class Gerenciador : public teste::EDocSuite {
 protected:
  // nome has to be a component of f. One of another class makes the reference cast throw
  // std::bad_cast, so a control whose type changed fails the test at once.
  static std::string texto(TCustomForm& f, const char* nome) {
    return dynamic_cast<TDBText&>(*f.FindComponent(nome)).Text();
  }
  /// The log and every dialog so far: never the password.
  static void semSenha(TF_eDoc& f) {
    // The log lines are appended without a separator, so a password broken over two of them would
    // be found as well.
    std::string tudo = TranscriptText();
    for (const std::string& l : f.RichProgresso->Lines().Lines()) tudo += l;
    EXPECT_EQ(tudo.find(kSenha), std::string::npos);
  }
};

// ---- from the list --------------------------------------------------------------------------

TEST_F(Gerenciador, PelaListaNaNota1010) {
  // The fake comes first because Configura needs the host and port it is listening on.
  ManagerFalso fake;
  Configura(fake.Host(), fake.Porta());
  entry_invoice::TF_Nota_Entrada_Novo* lista = NovaLista();
  TScriptedDriver script;
  // The two callbacks nest: the click on BtneDoc opens the manager from inside this one, the
  // F_eDoc callback runs and closes it, and the next click then closes the list.
  script.On("F_Nota_Entrada_Novo", [&](TCustomForm& f) {
    ASSERT_TRUE(lista->Q_Nota_Entrada->Locate("SEQUENCIAL_NOTA_ENTRADA", Variant(1010)));
    UserClick(f, "BtneDoc");
    UserClick(f, "B_Sair");
  });
  script.On("F_eDoc", [&](TCustomForm& f) {
    auto& e = static_cast<TF_eDoc&>(f);
    EXPECT_EQ(f.Caption(), "Gerenciador e-Doc");
    EXPECT_EQ(texto(f, "DBText1"), "1");
    EXPECT_EQ(texto(f, "DBText2"), "Entrada");
    EXPECT_EQ(texto(f, "DBText3"), "77");
    EXPECT_EQ(texto(f, "DBText6"), "JOAO DA SILVA");
    EXPECT_EQ(texto(f, "DBText8"), "189,90");
    EXPECT_EQ(texto(f, "DBText4"), kChave);
    EXPECT_EQ(texto(f, "DBText9"), "AUTORIZADA");
    EXPECT_EQ(texto(f, "DBText10"), "Normal");
    // rfind with position 0 is a prefix test: the protocol and the separator are fixed, while what
    // follows them is left open.
    EXPECT_EQ(texto(f, "DBText11").rfind("135240000000077 - ", 0), 0u) << texto(f, "DBText11");
    EXPECT_TRUE(e.TabSheetNFe->TabVisible());
    for (TTabSheet* t : {e.TabSheetCTe, e.TabSheetNFSe, e.TabSheetRomaneio, e.TabSheetOrdemCompra,
                         e.TabSheetViagem, e.TabSheetMDFe})
      EXPECT_FALSE(t->TabVisible()) << t->Name();
    EXPECT_FALSE(e.GroupCancelamento->Visible()) << "situation A";
    EXPECT_FALSE(e.Panel4->Visible());
    EXPECT_TRUE(e.Panel1->Visible());
    EXPECT_FALSE(e.Pnl_Impressao->Visible());
    // The height depends on the entry and the panels shown: 605 here, 600 for the manifest, and
    // 607 less the height of Panel1 for a company without NF-e.
    EXPECT_EQ(e.Height(), 605);
    EXPECT_FALSE(e.pnlStatusComunicacaoManager->Visible());
    EXPECT_FALSE(e.FSemControle);
    // the key through its popup
    e.DBText4->Click();
    e.CopiarChaveAcesso1->Click();
    EXPECT_EQ(Clipboard().AsText(), kChave);
    // Has to run before B_Sair, because it reads the log control of a form that the list releases
    // afterwards.
    semSenha(e);
    UserClick(f, "B_Sair");
  });
  lista->ShowModal();
  lista->Free();
  // The checks above live in callbacks, so a form that failed to open would skip them without a
  // failure. Done turns such an unused step into one.
  EXPECT_TRUE(script.Done()) << script.Pending() << script.Error();
  // On this path the list frees the manager and clears the global pointer. The tests that create
  // the form themselves do that with FreeAndNil.
  EXPECT_EQ(F_eDoc, nullptr) << "released";
  const auto pedidos = fake.Pedidos();
  // the certificate's expiry before the form shows, then the communication check
  ASSERT_EQ(pedidos.size(), 2u);
  EXPECT_EQ(pedidos[0].caminho, "/ManagerAPIWeb/nfe/modo");
  EXPECT_EQ(pedidos[0].parametros.count("GETVENCIMENTOCERTIFICADO"), 1u);
  EXPECT_EQ(pedidos[0].parametros.at("CNPJ"), "12345678000195");
  EXPECT_EQ(pedidos[1].caminho, "/ManagerAPIWeb/nfe/modo");
  // Both requests go to the same path, so the parameters tell them apart: the certificate query
  // names what it wants and the communication check sends none.
  EXPECT_TRUE(pedidos[1].parametros.empty());
  // The credentials travel in the Cookie header as name=value pairs joined by '&' and closed by
  // ';'. A setting that contains one of those characters would shift the pairs, which is why
  // AjusteAusenteOuHttpMostraACaixaEAbreAssimMesmo expects 'a&b' to be refused.
  for (const auto& p : pedidos)
    EXPECT_EQ(p.Cabecalho("Cookie"),
              std::string("ManagerAPIWeb=cnpj=12345678000195&grupo=G1&usuario=fiscal&senha=") + kSenha + ";");
}

TEST_F(Gerenciador, CanceladaMostraOGrupoEORegistroAoFechar) {
  ManagerFalso fake;
  Configura(fake.Host(), fake.Porta());
  // The row is changed before the entry call so that the form's query reads it as cancelled.
  // Protocol and date come from two columns and are shown joined, as '135999 - 02/01/2024
  // 10:11:12'.
  Exec("UPDATE TALVO_NFE.NOTA_FISCAL SET SITUACAO = 'C', PROTOCOLO_CANCELAMENTO = '135999', "
       "DATA_CANCELAMENTO = TO_DATE('02/01/2024 10:11:12', 'DD/MM/YYYY HH24:MI:SS'), USUARIO_CANCELAMENTO = 'ANA' "
       "WHERE ID_NOTA_FISCAL = 1");
  Application->CreateForm(F_eDoc);
  TScriptedDriver script;
  script.On("F_eDoc", [&](TCustomForm& f) {
    EXPECT_TRUE(F_eDoc->GroupCancelamento->Visible());
    EXPECT_EQ(texto(f, "DBText13"), "135999 - 02/01/2024 10:11:12");
    EXPECT_EQ(texto(f, "DBText14"), "ANA");
    UserClick(f, "B_Sair");
  });
  // The record is held by value, so it can still be read after the form is freed on the next line.
  const TNFe r = F_eDoc->gerenciarNFe(1);
  FreeAndNil(F_eDoc);
  EXPECT_TRUE(script.Done()) << script.Pending();
  EXPECT_EQ(r.id_nota, 1);
  EXPECT_EQ(r.situacao, "C");
  EXPECT_EQ(r.descricao_situacao, "CANCELADA");
  // For this cancelled invoice the returned record has the situation and its description but an
  // empty key, so a caller can't take the key from it.
  EXPECT_EQ(r.chave_acesso, "");
}

TEST_F(Gerenciador, IdNaoListado) {
  Application->CreateForm(F_eDoc);
  TScriptedDriver script;
  // No F_eDoc callback is registered here: the expected outcome is this message instead of the
  // form.
  script.Reply(mrOk, "Nenhum documento eletrônico (Próprio) a ser gerenciado");
  // An id that isn't found gives a record with id_nota 0 and empty texts, so a caller can
  // recognise the case by the 0.
  const TNFe r = F_eDoc->gerenciarNFe(999);
  FreeAndNil(F_eDoc);
  EXPECT_TRUE(script.Done()) << script.Pending() << script.Error();
  EXPECT_EQ(r.id_nota, 0);
  EXPECT_EQ(r.situacao, "");
  EXPECT_EQ(r.descricao_situacao, "");
  // not the company's own document (EMITENTE 1): not listed either
  Exec("UPDATE TALVO_NFE.NOTA_FISCAL SET EMITENTE = 1 WHERE ID_NOTA_FISCAL = 1");
  Application->CreateForm(F_eDoc);
  TScriptedDriver outro;
  outro.Reply(mrOk, "Nenhum documento eletrônico (Próprio) a ser gerenciado");
  // Invoice 1 opens normally in the other tests. Since EMITENTE is the one column changed, the
  // refusal can be put down to it.
  EXPECT_EQ(F_eDoc->gerenciarNFe(1).id_nota, 0);
  FreeAndNil(F_eDoc);
  EXPECT_TRUE(outro.Done());
}

TEST_F(Gerenciador, SemNFeMostraOPainelDeImpressaoENadaPede) {
  ManagerFalso fake;
  Configura(fake.Host(), fake.Porta());
  // The manager is up and fully configured, so the absence of requests at the end comes from this
  // setting and not from a server that can't be reached.
  Exec("UPDATE TALVO_VEN.PARAMETROS SET UTILIZA_NFE = 0 WHERE CODIGO_EMPRESA = 1");
  Application->CreateForm(F_eDoc);
  TScriptedDriver script;
  script.On("F_eDoc", [&](TCustomForm& f) {
    EXPECT_FALSE(F_eDoc->Panel1->Visible());
    EXPECT_FALSE(F_eDoc->pnlVerificaCertificado->Visible());
    EXPECT_TRUE(F_eDoc->Pnl_Impressao->Visible());
    // Written against the panel's own height: hiding Panel1 has to take exactly that much off the
    // form, whatever size the panel is given.
    EXPECT_EQ(F_eDoc->Height(), 607 - F_eDoc->Panel1->Height());
    EXPECT_FALSE(F_eDoc->BtnCancelaFormulario->Enabled());
    // Working without NF-e isn't a communication failure, so the flag that blocks processes for
    // lack of control stays off.
    EXPECT_FALSE(F_eDoc->FSemControle);
    UserClick(f, "B_Sair");
  });
  F_eDoc->gerenciarNFe(1);
  FreeAndNil(F_eDoc);
  EXPECT_TRUE(script.Done()) << script.Pending();
  EXPECT_TRUE(fake.Pedidos().empty()) << "no request";
}

TEST_F(Gerenciador, ManagerForaDoArFicaSemControle) {
  // Down is tried in two ways, a refused connection and a server that answers with error 500. Both
  // have to end in the same state on the form.
  for (ServidorFalso::Modo modo : {ServidorFalso::Modo::Recusa, ServidorFalso::Modo::Erro500}) {
    SCOPED_TRACE(int(modo));
    ManagerFalso fake(modo, modo == ServidorFalso::Modo::Erro500);
    // Allows the password over plain http. Without it the form would hold back the cookie by
    // itself, as the end of the next test shows, and the refused connection wouldn't be what is
    // tested.
    platform::os::SetSettingForTest("PermiteSenhaHttpSemTLS", std::string("1"));
    Configura(fake.Host(), fake.Porta());
    Application->CreateForm(F_eDoc);
    TScriptedDriver script;
    script.On("F_eDoc", [&](TCustomForm& f) {
      EXPECT_TRUE(F_eDoc->FSemControle);
      EXPECT_TRUE(F_eDoc->pnlStatusComunicacaoManager->Visible());
      EXPECT_EQ(F_eDoc->lblStatusComunicacaoManager->Caption(),
                "Atenção! Falha de comunicação com o Manager eDoc! Verifique se ele está ativo.");
      EXPECT_FALSE(F_eDoc->btnCancela->Enabled());
      EXPECT_TRUE(F_eDoc->btnDocumentos->Enabled()) << "the side buttons stay";
      // Forces the button on so that the click reaches its handler: the handler itself has to
      // refuse to send, even if the enabled state is wrong.
      F_eDoc->btnEnvia->SetEnabled(true);
      // The refusal may leave the handler as EAbort. It is swallowed here so that the form can
      // still be closed; the proof of the refusal is the scripted dialog, which Done requires.
      try {
        UserClick(f, "btnEnvia");
      } catch (const platform::EAbort&) {
      }
      semSenha(*F_eDoc);
      UserClick(f, "B_Sair");
    });
    script.Reply(mrOk, "Atenção! \"Não poder ser efetuado o Envio do Documento Fiscal\"! Processo sem Controle.");
    F_eDoc->gerenciarNFe(1);
    FreeAndNil(F_eDoc);
    EXPECT_TRUE(script.Done()) << script.Pending() << script.Error();
  }
}

TEST_F(Gerenciador, AjusteAusenteOuHttpMostraACaixaEAbreAssimMesmo) {
  struct Caso {
    const char* nome;
    const char* sql;
    const char* erro;
  };
  // Each case breaks the settings in one UPDATE and names the message it must give. The second
  // clears two values and expects just the user's message, which fixes the order of the checks:
  // the first gap found is reported.
  const Caso casos[] = {
      {"port", "UPDATE TALVO_NFE.PARAMETROS SET EDOC_PORTA = NULL", "Atenção! Porta não configurada!"},
      {"user and password: the first", "UPDATE TALVO_NFE.PARAMETROS SET EDOC_USUARIO = NULL, EDOC_SENHA = NULL",
       "Atenção! Usuario não configurado!"},
      {"a password that splits the cookie", "UPDATE TALVO_NFE.PARAMETROS SET EDOC_SENHA = 'a&b'",
       "Atenção! O valor de EDOC_SENHA contém '&', ';' ou quebra de linha e não pode ser enviado ao e-Doc."},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    // Restores the full settings before each UPDATE. Otherwise the NULL port of the first case
    // would still be there in the second and its message would come up instead of the user's.
    Configura("https://127.0.0.1", 1);
    Exec(c.sql);
    Application->CreateForm(F_eDoc);
    TScriptedDriver script;
    script.Reply(IDOK, std::string("Ocorreu um erro ao configurar os Parâmetros do eDoc. Segue abaixo o erro "
                                   "retornado.\r") + c.erro);
    script.On("F_eDoc", [&](TCustomForm& f) {
      EXPECT_TRUE(F_eDoc->FSemControle) << "requests go nowhere";
      // The failed set-up leaves the connection without an address, yet the form still opens and
      // can be closed.
      EXPECT_EQ(F_eDoc->Conexao().ServerURL(), "");
      UserClick(f, "B_Sair");
    });
    F_eDoc->gerenciarNFe(1);
    FreeAndNil(F_eDoc);
    EXPECT_TRUE(script.Done()) << script.Pending() << script.Error();
    // The scripted reply matched the text; this loop checks that it was a message box with the
    // manager's caption and the error type. The transcript is cleared at the end of the round, so
    // that the box of one case can't satisfy the next.
    bool caixa = false;
    for (const TranscriptEntry& e : Transcript())
      if (e.kind == DialogKind::MessageBox && e.caption == "Gerenciador e-Doc" && e.type == TMsgDlgType::mtError) caixa = true;
    EXPECT_TRUE(caixa) << TranscriptText();
    ClearTranscript();
  }
  // plain http: the cookie is not sent, so the manager reads as down
  ManagerFalso fake(ServidorFalso::Modo::Normal, false);
  // An address without https, and PermiteSenhaHttpSemTLS isn't set in this test. The fake is
  // listening, so an empty request list means that the form held the request back.
  Configura("127.0.0.1", fake.Porta());
  Application->CreateForm(F_eDoc);
  TScriptedDriver script;
  script.On("F_eDoc", [&](TCustomForm& f) {
    EXPECT_TRUE(F_eDoc->FSemControle);
    UserClick(f, "B_Sair");
  });
  F_eDoc->gerenciarNFe(1);
  FreeAndNil(F_eDoc);
  EXPECT_TRUE(fake.Pedidos().empty()) << "nothing was sent";
}

// ---- the manifest entry and its selection ------------------------------------------------------

class Romaneio : public Gerenciador {
 protected:
  /// n outgoing invoices of manifest 500, numbers 1..n (invoice 7 twice), situations P.
  void Notas(int n) {
    // Ids run from 101 to 100+n and the number follows i, except that i = 8 takes 7. So 107 and
    // 108 share number 7, no row has number 8, and code that identifies a row by its number would
    // confuse the two.
    for (int i = 1; i <= n; ++i) {
      const int id = 100 + i;
      const int numero = i == 8 ? 7 : i;  // two documents of number 7
      // EMITENTE 0 matters: IdNaoListado shows that a document with 1 isn't listed.
      Exec("INSERT INTO TALVO_NFE.NOTA_FISCAL (ID_NOTA_FISCAL, EMITENTE, SITUACAO, FORMA_EMISSAO, CODIGO_EMPRESA, "
           "TIPO_DOCUMENTO, NUMERO_DOCUMENTO, SERIE, NOME_DEST) VALUES (:id, 0, 'P', 1, 1, 1, :n, '1', 'CLIENTE')",
           {{"id", Variant(id)}, {"n", Variant(numero)}});
      Exec("INSERT INTO TALVO_MAT.NOTA_SAIDA (SEQUENCIAL_NOTA_SAIDA, CODIGO_EMPRESA, NOTA_SAIDA, "
           "SEQUENCIAL_ROMANEIO, ID_NOTA_FISCAL) VALUES (:id, 1, :n, 500, :id)",
           {{"id", Variant(id)}, {"n", Variant(numero)}});
    }
    // gerenciarRomaneio takes no argument. It learns which manifest to show from this row under
    // key 14, so the row has to be there before the call; the entry clears it again.
    Exec("INSERT INTO TALVO.CLAUSULA_IN (CHAVE, NUMERO) VALUES (14, 500)");
  }
  /// The ids with SEL 1 in the whole query (filter off), ascending, ';'-separated.
  static std::string marcadas(platform::db::TQuery& q) {
    // The caller's filter state is put back before returning, so that looking at the marks doesn't
    // change which rows the next button click works on.
    const bool filtrada = q.Filtered();
    q.SetFiltered(false);
    std::string r;
    for (int i = 1; i <= q.RecordCount(); ++i)
      if (q.RowValue(i, "SEL").AsInteger() == 1) r += (r.empty() ? "" : ";") + q.RowValue(i, "ID_NOTA_FISCAL").AsString();
    q.SetFiltered(filtrada);
    return r;
  }
  // Both ends are included: faixa(101, 103) gives '101;102;103'. The format is that of marcadas,
  // so the two can be compared directly; de above ate gives an empty string.
  static std::string faixa(int de, int ate) {
    std::string r;
    for (int i = de; i <= ate; ++i) r += (r.empty() ? "" : ";") + std::to_string(i);
    return r;
  }
};

// The manifest has 70 rows so that it stays above 50, where the question appears, both with the
// filter on (60 rows) and with it off.
TEST_F(Romaneio, SelecionarTodosComFiltroESim) {
  ManagerFalso fake;
  Configura(fake.Host(), fake.Porta());
  Notas(70);
  Application->CreateForm(F_eDoc);
  TScriptedDriver script;
  script.On("F_eDoc", [&](TCustomForm& f) {
    TF_eDoc& e = *F_eDoc;
    EXPECT_TRUE(e.TabSheetRomaneio->TabVisible());
    EXPECT_TRUE(e.Panel4->Visible());
    EXPECT_EQ(e.Height(), 600);
    platform::db::TQuery& q = *e.Q_Romaneio;
    EXPECT_EQ(marcadas(q), faixa(101, 170)) << "P preset";
    // descending by number, rows 61-70 hidden by a filter: 60 shown
    q.SetFilter("NUMERO_DOCUMENTO <= 60");
    q.SetFiltered(true);
    // Turning the view round separates view order from query order: the first 50 rows in the view
    // are ids 160 to 111, while the query's own order would have given 101 to 150.
    e.DBTVRomaneio->GetColumnByFieldName("ID_NOTA_FISCAL")->SortOrder = TcxDataSortOrder::soDescending;
    ASSERT_EQ(e.DBTVRomaneio->RecordCount(), 60);
    UserClick(f, "b_SelecionarTodos");
    // the first 50 in view order: ids 160 down to 111; hidden rows (161-170) cleared by the Yes
    EXPECT_EQ(marcadas(q), faixa(111, 160));
    // With an empty filter text the ten hidden rows come back, so the next clicks work on the full
    // 70.
    q.SetFilter("");
    UserClick(f, "b_DesmarcarTodos");
    EXPECT_EQ(marcadas(q), "") << "reopened, all of them";
    UserClick(f, "b_SelecionarTodos");
    EXPECT_EQ(marcadas(q), faixa(101, 170)) << "No: all";
    UserClick(f, "B_Sair");
  });
  // The two replies carry the same text and are used in turn: Yes for the first click on
  // b_SelecionarTodos, No for the second. b_DesmarcarTodos asks nothing.
  script.Reply(mrYes, "Deseja selecionar apenas as 50 primeiras NFe´s ?");
  script.Reply(mrNo, "Deseja selecionar apenas as 50 primeiras NFe´s ?");
  F_eDoc->gerenciarRomaneio();
  FreeAndNil(F_eDoc);
  EXPECT_TRUE(script.Done()) << script.Pending() << script.Error();
  EXPECT_EQ(Valor("SELECT COUNT(*) FROM TALVO.CLAUSULA_IN WHERE CHAVE = 14").AsInteger(), 0) << "emptied";
}

TEST_F(Romaneio, InverterDuasVezesEOMesmoNumeroPorId) {
  Notas(10);
  platform::os::SetSettingForTest("PermiteSenhaHttpSemTLS", std::string("1"));
  ManagerFalso fake(ServidorFalso::Modo::Normal, false);
  Configura("127.0.0.1", fake.Porta());
  Application->CreateForm(F_eDoc);
  TScriptedDriver script;
  script.On("F_eDoc", [&](TCustomForm& f) {
    TF_eDoc& e = *F_eDoc;
    platform::db::TQuery& q = *e.Q_Romaneio;
    // The rows arrive marked because their situation is P, so they are cleared first to leave one
    // known mark.
    UserClick(f, "b_DesmarcarTodos");
    // Located by id, because a search for number 7 could stop at 107 instead.
    ASSERT_TRUE(q.Locate("ID_NOTA_FISCAL", Variant(108)));  // the second document numbered 7
    q.Edit();
    q.FieldByName("SEL").SetAsInteger(1);
    q.Post();
    // Leaves ids 101 to 108 in view and hides 109 and 110, numbered 9 and 10. Their SEL stays 0
    // through both inversions.
    q.SetFilter("NUMERO_DOCUMENTO <= 8");
    q.SetFiltered(true);
    UserClick(f, "b_InverterSelecao");
    // 108 was the one row marked, so the inversion clears it and marks the other seven. Matching
    // by number would have given 107 and 108 the same mark.
    EXPECT_EQ(marcadas(q), "101;102;103;104;105;106;107") << "both 7s, each by its id; 109 and 110 hidden";
    UserClick(f, "b_InverterSelecao");
    EXPECT_EQ(marcadas(q), "108");
    // the work set: the shown rows whose SEL reads 1
    platform::db::TQuery& w = e.selecionarNFe();
    EXPECT_EQ(w.RecordCount(), 1);
    EXPECT_EQ(w.FieldByName("ID_NOTA_FISCAL").AsInteger(), 108);
    EXPECT_EQ(e.V_QtdeReentradaSelecionado, 0);
    UserClick(f, "B_Sair");
  });
  F_eDoc->gerenciarRomaneio();
  FreeAndNil(F_eDoc);
  EXPECT_TRUE(script.Done()) << script.Pending() << script.Error();
}

// ---- the work-set check and the log ---------------------------------------------------------------

TEST_F(Gerenciador, VerificaSelecaoAutorizada) {
  struct Caso {
    const char* situacao;
    int forma;
    bool aceita;
  };
  // Situation and form of issue count together: D passes with 4 but not with 1, P passes with 5
  // but not with 1, and form 4 doesn't help a C.
  const Caso casos[] = {{"A", 1, true}, {"D", 4, true}, {"P", 5, true}, {"D", 1, false},
                        {"P", 1, false}, {"C", 4, false}, {"G", 1, false}};
  Application->CreateForm(F_eDoc);
  for (const Caso& c : casos) {
    SCOPED_TRACE(std::string(c.situacao) + std::to_string(c.forma));
    Exec("UPDATE TALVO_NFE.NOTA_FISCAL SET SITUACAO = :s, FORMA_EMISSAO = :f WHERE ID_NOTA_FISCAL = 1",
         {{"s", Variant(c.situacao)}, {"f", Variant(c.forma)}});
    // The form isn't shown here, so the test prepares by hand what selecionarNFe works on: the
    // NF-e tab visible and its query open on invoice 1.
    F_eDoc->TabSheetNFe->SetTabVisible(true);
    F_eDoc->Q_NFe->ParamByName("ID_NOTA_FISCAL").SetAsInteger(1);
    F_eDoc->Q_NFe->ParamByName("PAIS").SetAsInteger(0);
    // From the second round on the query is still open with the previous case's row. Closing and
    // reopening it makes it read the situation and form just written.
    F_eDoc->Q_NFe->Close();
    F_eDoc->Q_NFe->Open();
    platform::db::TQuery& w = F_eDoc->selecionarNFe();
    TScriptedDriver script;
    if (!c.aceita)
      script.Reply(mrOk, "Não é permitido a impressão dos Documentos da(s) nota(s) 77 pois somente é permitido");
    // A refusal is a dialog followed by EAbort, so code after the check doesn't run for a
    // selection that was turned down.
    if (c.aceita) EXPECT_NO_THROW(F_eDoc->verificaSelecaoAutorizada(w));
    else EXPECT_THROW(F_eDoc->verificaSelecaoAutorizada(w), platform::EAbort);
    EXPECT_TRUE(script.Done()) << script.Pending();
  }
  TScriptedDriver vazio;
  vazio.Reply(mrOk, "Atenção! Selecione uma nota para prosseguir! ");
  platform::db::TQuery& w = F_eDoc->selecionarNFe();
  // Moves the work set past its last row. The check then finds no current note and asks for a
  // selection, again ending in EAbort.
  w.Last();
  w.Next();
  EXPECT_THROW(F_eDoc->verificaSelecaoAutorizada(w), platform::EAbort);
  FreeAndNil(F_eDoc);
}

TEST_F(Gerenciador, LogEPaisParaguai) {
  Application->CreateForm(F_eDoc);
  // The colour decides the style: black text is plain and red text is bold. An empty text still
  // adds a line, so the line indexes used below match the order of these calls.
  F_eDoc->exibirLog("progresso", clBlack);
  F_eDoc->exibirLog("erro", clRed);
  F_eDoc->exibirLog("", clBlack);
  EXPECT_EQ(F_eDoc->RichProgresso->Lines().Lines(), (std::vector<std::string>{"progresso", "erro", ""}));
  EXPECT_EQ(F_eDoc->RichProgresso->LineAttributes(0).Style, 0u);
  EXPECT_EQ(F_eDoc->RichProgresso->LineAttributes(1).Color, clRed);
  EXPECT_EQ(F_eDoc->RichProgresso->LineAttributes(1).Style, fsBold);
  EXPECT_TRUE(Transcript().empty()) << "no dialog outside 5860";
  // Changed while the form is already open in memory and has logged a red line without a dialog.
  // That the next red line brings one shows the country isn't fixed when the form is created.
  Exec("UPDATE TALVO.CONFIG_TALVO SET CODIGO_PAIS_EMPRESA = 5860");
  TScriptedDriver script;
  // Dialogs aren't confirmed by default from here on. The single reply belongs to the red line;
  // the green one is expected to go to the log without a dialog.
  script.AutoOk = false;
  script.Reply(mrOk, "Ocorreu um erro ao tentar executar o processo solicitado. Segue abaixo o erro retornado.\rfalhou");
  F_eDoc->exibirLog("enviada", clGreen);
  F_eDoc->exibirLog("falhou", clRed);
  EXPECT_TRUE(script.Done()) << script.Pending() << script.Error();
  EXPECT_EQ(F_eDoc->buscarDescricaoSituacao("P"), "PROCESSAMENTO");
  EXPECT_EQ(F_eDoc->buscarDescricaoSituacao("G"), "DENEGADA");
  FreeAndNil(F_eDoc);
}

// ---- interpreting a reply against the fake ------------------------------------------------------

TEST_F(Gerenciador, InterpretaConsultandoPorChave) {
  ManagerFalso fake;
  Configura(fake.Host(), fake.Porta());
  teste::DocumentoFalso d;
  d.chave = kChave;
  d.protocolo = "135240000000077";
  d.numero = "77";
  d.serie = "1";
  // The fake has to hold the document before the lookup by key; the protocol, number and series
  // checked below are the ones stored here.
  fake.Guarda(d);
  Application->CreateForm(F_eDoc);
  // No entry method runs in this test, so the active page, the open query and the connection are
  // set up by hand before the reply is interpreted.
  F_eDoc->PageControl1->SetActivePage(F_eDoc->TabSheetNFe);
  F_eDoc->Q_NFe->ParamByName("ID_NOTA_FISCAL").SetAsInteger(1);
  F_eDoc->Q_NFe->ParamByName("PAIS").SetAsInteger(0);
  F_eDoc->Q_NFe->Open();
  F_eDoc->configurarConexaoManager(Variant::Null());
  // ASSERT instead of EXPECT, because without the right address the lookup below would say nothing
  // about how replies are read.
  ASSERT_EQ(F_eDoc->Conexao().ServerURL(), fake.Host() + ":" + std::to_string(fake.Porta()));
  // With true as third argument the reply text, empty here, isn't the source: the document is
  // looked up at the manager by its key, and protocol, situation, number and series come from that
  // answer.
  const TRetornoManager r = F_eDoc->interpretarRetornoManager(1, kChave, true, "Normal", "");
  EXPECT_EQ(r.id_documento, 1);
  EXPECT_EQ(r.protocolo, "135240000000077");
  EXPECT_EQ(r.situacao, "A");
  EXPECT_EQ(r.descricaoSituacao, "AUTORIZADA");
  EXPECT_EQ(r.numero_documento, "77");
  EXPECT_EQ(r.serie_documento, "1") << "the last field asked takes the rest";
  const auto p = fake.Pedidos().back();
  EXPECT_EQ(p.caminho, "/ManagerAPIWeb/nfe/consulta");
  EXPECT_EQ(p.parametros.at("Filtro"), std::string("chave=") + kChave);
  EXPECT_EQ(p.parametros.at("limite"), "1");
  // FS-DA accepted from the reply itself, no request
  const std::size_t antes = fake.Pedidos().size();
  // With false the given text is interpreted directly. In mode FS-DA a reply containing
  // 'Registrada' gives situation P and the contingency description, and the request count stays as
  // it was.
  const TRetornoManager c = F_eDoc->interpretarRetornoManager(1, kChave, false, "FS-DA", "nota Registrada 999");
  EXPECT_EQ(c.situacao, "P");
  EXPECT_EQ(c.descricaoRetorno, "NFe emitida em Contingência FS-DA");
  EXPECT_EQ(fake.Pedidos().size(), antes);
  // the manager does not know the document
  fake.Excecao("EspdManNFeHandleNotFoundException", "Nota inexistente");
  // FAIL is reached only if nothing was thrown. The message has to carry both the exception's
  // class and its text after the fixed sentence, separated from it by \r.
  try {
    F_eDoc->interpretarRetornoManager(1, kChave, true, "Normal", "");
    FAIL();
  } catch (const platform::Exception& e) {
    EXPECT_STREQ(e.what(), "Atenção! O Manager eDoc encontrou problemas com esta NFe! Verifique! \r"
                           "EspdManNFeHandleNotFoundException Nota inexistente");
  }
  FreeAndNil(F_eDoc);
}

TEST_F(Gerenciador, PequenasConsultas) {
  Application->CreateForm(F_eDoc);
  EXPECT_EQ(F_eDoc->geraDocSemValidadeFiscal(1), 0) << "no outgoing note";
  Exec("INSERT INTO TALVO_VEN.CATEGORIA_PEDIDO (SEQUENCIAL_CATEGORIA_PEDIDO, DESCRICAO, "
       "GERA_DOC_SEM_VALIDADE_FISCAL) VALUES (9, 'REMESSA', 1)");
  // Ties the note to invoice 1 and to category 9, whose flag is 1. The answer changes from 0 to 1
  // because the flag is read through the outgoing note and its category.
  Exec("INSERT INTO TALVO_MAT.NOTA_SAIDA (SEQUENCIAL_NOTA_SAIDA, CODIGO_EMPRESA, ID_NOTA_FISCAL, "
       "SEQUENCIAL_CATEGORIA_PEDIDO) VALUES (9, 1, 1, 9)");
  EXPECT_EQ(F_eDoc->geraDocSemValidadeFiscal(1), 1);
  const std::string temp = F_eDoc->GetNomeDiretorioTemp();
  ASSERT_FALSE(temp.empty());
  // The path ends with its separator, so a file name can be appended as it is.
  EXPECT_EQ(temp.back(), '/');
  // A loose lower bound: it catches a zero or unset date without tying the test to the clock.
  EXPECT_GT(F_eDoc->fDataServidor(), 40000.0);
  EXPECT_TRUE(F_eDoc->validaExceptionSemRetornarExcecao("x|Exception|y"));
  FreeAndNil(F_eDoc);
}

// The purchase-order entry: the order's entry invoices, the id column hidden,
// D and P preset, the selection buttons; the cattle-purchase guide flag of an
// NF-e of origin FE.
TEST_F(Gerenciador, OrdemDeCompraDeGado) {
  ManagerFalso fake;
  Configura(fake.Host(), fake.Porta());
  // The order reaches its invoices through the settlement: order 9 owns settlement 31, which lists
  // the entry notes 1001 to 1003, and these point to the NF-e ids 201 to 203.
  Exec("INSERT INTO TALVO_PEC.ACERTO (ID_ACERTO, ID_ORDEM_COMPRA_GADO) VALUES (31, 9)");
  const struct {
    int id, seq;
    const char* situacao;
  } notas[] = {{201, 1001, "D"}, {202, 1002, "A"}, {203, 1003, "P"}};
  for (const auto& n : notas) {
    Exec("INSERT INTO TALVO_NFE.NOTA_FISCAL (ID_NOTA_FISCAL, EMITENTE, SITUACAO, FORMA_EMISSAO, CODIGO_EMPRESA, "
         "TIPO_DOCUMENTO, NUMERO_DOCUMENTO, SEQUENCIAL_NOTA, ORIGEM) VALUES (:id, 0, :s, 1, 1, 0, :id, :q, 'FE')",
         {{"id", Variant(n.id)}, {"s", Variant(n.situacao)}, {"q", Variant(n.seq)}});
    // An UPDATE, because the entry notes are already in the demo data and just need their link to
    // the new document.
    Exec("UPDATE TALVO_MAT.NOTA_ENTRADA SET ID_NOTA_FISCAL = :id WHERE SEQUENCIAL_NOTA_ENTRADA = :q",
         {{"id", Variant(n.id)}, {"q", Variant(n.seq)}});
    Exec("INSERT INTO TALVO_PEC.ACERTO_NOTA_FISCAL (ID_ACERTO, SEQUENCIAL_NOTA_ENTRADA) VALUES (31, :q)",
         {{"q", Variant(n.seq)}});
  }
  Application->CreateForm(F_eDoc);
  TScriptedDriver script;
  script.On("F_eDoc", [&](TCustomForm& f) {
    TF_eDoc& e = *F_eDoc;
    EXPECT_TRUE(e.TabSheetOrdemCompra->TabVisible());
    EXPECT_FALSE(e.TabSheetNFe->TabVisible());
    EXPECT_FALSE(e.DBTVOrdemCompra->GetColumnByFieldName("ID_NOTA_FISCAL")->Visible);
    EXPECT_FALSE(e.btnComprovante->Visible());
    EXPECT_TRUE(e.btnObservacoesCompraGado->Visible());
    EXPECT_EQ(e.gridAtiva(nullptr), e.DBTVOrdemCompra);
    EXPECT_EQ(e.retornarQueryAtiva(), e.Q_OrdemCompra.get());
    // Asks for the work set anew on each call, so the result shows the marks as the last button
    // click left them.
    auto ids = [&] {
      platform::db::TQuery& w = e.selecionarNFe();
      std::string r;
      for (w.First(); !w.Eof(); w.Next()) r += (r.empty() ? "" : ";") + w.FieldByName("ID_NOTA_FISCAL").AsString();
      return r;
    };
    EXPECT_EQ(ids(), "201;203") << "D and P preset";
    UserClick(f, "b_InverterSelecao");
    EXPECT_EQ(ids(), "202");
    UserClick(f, "b_SelecionarTodos");
    EXPECT_EQ(ids(), "201;202;203") << "no question under 50 rows";
    UserClick(f, "b_DesmarcarTodos");
    EXPECT_EQ(ids(), "");
    UserClick(f, "B_Sair");
  });
  F_eDoc->gerenciarOrdemCompra(9);
  FreeAndNil(F_eDoc);
  EXPECT_TRUE(script.Done()) << script.Pending() << script.Error();

  // an NF-e of a cattle purchase whose order has a collection guide, with the company's setting on
  Exec("INSERT INTO TALVO_PEC.PARAMETRO_ORDEM_COMPRA_GADO (CODIGO_EMPRESA, INFORMAR_GUIA_RECOLHIMENTO) VALUES (1, 1)");
  // The guide is added after the first session. Together with the company's setting above it makes
  // the flag true for what belongs to order 9.
  Exec("INSERT INTO TALVO_PEC.ORDEM_COMPRA_GUIA_REC_ICMS (ID_ORDEM_COMPRA_GADO, NUMERO_GUIA) VALUES (9, 'G-1')");
  Application->CreateForm(F_eDoc);
  TScriptedDriver guia;
  guia.On("F_eDoc", [](TCustomForm& f) {
    EXPECT_TRUE(F_eDoc->V_ExistGuiaRecolhimento);
    UserClick(f, "B_Sair");
  });
  // NF-e 201 has origin FE and leads back to order 9 through its entry note and settlement, which
  // is how the guide is found. The flag is true just while the form shows, so the callback is the
  // place to see it set.
  F_eDoc->gerenciarNFe(201);
  EXPECT_FALSE(F_eDoc->V_ExistGuiaRecolhimento) << "false again at the end";
  FreeAndNil(F_eDoc);
  EXPECT_TRUE(guia.Done()) << guia.Pending() << guia.Error();

  // the purchase-order entry knows its own order's guide while it shows
  Application->CreateForm(F_eDoc);
  TScriptedDriver ordem;
  ordem.On("F_eDoc", [](TCustomForm& f) {
    EXPECT_TRUE(F_eDoc->V_ExistGuiaRecolhimento);
    UserClick(f, "B_Sair");
  });
  F_eDoc->gerenciarOrdemCompra(9);
  EXPECT_FALSE(F_eDoc->V_ExistGuiaRecolhimento);
  // This entry leaves the list of modes filled for the NF-e again when it ends, so the same form
  // object can serve another entry.
  EXPECT_EQ(F_eDoc->comboModo->Items().Count(), 4u) << "the NF-e modes rebuilt";
  FreeAndNil(F_eDoc);
  EXPECT_TRUE(ordem.Done()) << ordem.Pending() << ordem.Error();
}

}  // namespace
}  // namespace edoc
