// ImportaXML_test.cpp - the list's manifests tab as a clerk uses it, on the
// demo documents of company 1 (src/suite/DemoMde.cpp): what it lists and how
// it colours it, the kind rules, the manifest dialog and what each key
// records, the replies, a failure midway, the download's outcomes and the
// manifest history from both grids.
#include "entry_invoice/tests/NotaSuite.h"

#include "entry_invoice/U_HistoricoManifesto.h"
#include "entry_invoice/U_Nota_Entrada_Novo_ImportaXML.h"
#include "entry_invoice/U_Notas_Destinadas_Mde.h"
#include "platform/oracle/Routine.h"
#include "platform/oracle/Session.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/UserInput.h"
#include "platform/vcl/cxGrid.h"
#include "suite/PkgMde.h"

namespace entry_invoice {
namespace {

using namespace platform::vcl;
using platform::Variant;

// Demo keys by document number.
std::string chave(int nnf) {
  // The table is built on the first call and kept for later ones. A number outside 2001 to 2010
  // makes at() throw std::out_of_range, so a mistyped document number stops the test instead of
  // giving it an empty key.
  static const std::map<int, std::string> kChaves = {
      {2001, "35240611222333000181550010000020011876543219"}, {2002, "35240611222333000181550010000020021876543216"},
      {2003, "35240644555666000122550010000020031876543216"}, {2004, "35240644555666000122550010000020041876543213"},
      {2005, "35240611222333000181550010000020051876543218"}, {2006, "35240644555666000122550010000020061876543218"},
      {2007, "35240611222333000181550010000020071876543212"}, {2008, "35240677888999000105570010000020081876543219"},
      {2009, "35240677888999000105570010000020091876543216"}, {2010, "35240677888999000105570010000020101876543217"}};
  return kChaves.at(nnf);
}

// Drives the manifests tab through the controls a person would use. A test ticks documents with
// Marca, presses the manifest button with Manifesta, then reads the result from the screen with
// Log or from the table with Historico. The tests that read Historico use the derived fixture,
// whose reserve row belongs to that method's id filter.
class ImportaXML : public teste::ListaNaAba {
 protected:
  void SetUp() override {
    ListaNaAba::SetUp();
    // Company 1 gets its settings before the tab opens. A test that needs an unconfigured company
    // deletes this row again afterwards.
    Exec("INSERT INTO TALVO_NFE.PARAMETROS (CODIGO_EMPRESA, XML_HOST, XML_PORTA, XML_GRUPO, XML_USUARIO, "
         "XML_SENHA, EDOC_DELIMITADOR) VALUES (1, 'https://edoc', '443', 'G1', 'fiscal', 'x', '|')");
    AbreNaAba("tsImportacaoXML", "cxDataInicial");
    aba = ImportacaoXMLDa(*lista);
    // A fatal failure in SetUp makes the test framework skip the test body, so the tests can use
    // aba without checking it.
    ASSERT_NE(aba, nullptr);
  }
  /// The view record of a document number.
  int Registro(int nnf) {
    TcxGridDBTableView& v = *aba->view_ImportacaoXml;
    // The result is the record index, which the grid's value and drawing calls take, not the
    // position on screen. An unlisted number is only a non-fatal failure: the caller goes on with
    // record 0, so later mismatches in the same test may just follow from this one.
    for (int r : v.ViewOrder())
      if (v.Values(r, v.GetColumnByFieldName("NNF")).AsInteger() == nnf) return r;
    ADD_FAILURE() << "not listed: " << nnf;
    return 0;
  }
  /// A tick as the person clicks the box.
  void Marca(int nnf) {
    TcxGridDBTableView& v = *aba->view_ImportacaoXml;
    // Sets the box to 1 rather than toggling it. The value goes in as user input, so the tab's own
    // reaction to a tick runs and may take it back, as it does when the kinds would mix.
    Acao([&] { v.UserSetValue(Registro(nnf), v.GetColumnByFieldName("Check"), Variant(1)); });
  }
  /// The log's lines but the connection's (the list's own line), and their colours.
  std::vector<std::string> Log() {
    std::vector<std::string> r;
    // Taken from LogCores so that an index means the same line in both lists.
    for (const auto& [texto, cor] : LogCores()) r.push_back(texto);
    return r;
  }
  std::vector<std::pair<std::string, TColor>> LogCores() {
    std::vector<std::pair<std::string, TColor>> r;
    const TRichEdit& log = *lista->redtResultado;
    // rfind with position 0 matches only at the start of the line, so a message that mentions the
    // connection further on is kept. The colour is read with the unfiltered index i, while callers
    // count in the filtered list.
    for (int i = 0; i < int(log.Lines().Count()); ++i)
      if (log.Lines()[i].rfind("Conectado no e-Doc", 0) != 0)
        r.emplace_back(log.Lines()[i], log.LineAttributes(i).Color);
    return r;
  }
  std::string Historico(int nnf) {
    // Gives event and justification joined by a colon, with '-' for a null justification, such as
    // "2:-" or "X:carga avariada". The id condition keeps out the demo's own history and the
    // reserve row 1000 itself, so a key with nothing newly recorded gives an empty string.
    return Coluna("SELECT EVENTO || ':' || NVL(JUSTIFICATIVA, '-') FROM TALVO_NFE.HISTORICO_MANIFESTO "
                  "WHERE ID_HISTORICO_MANIFESTO > 1000 AND CHAVE_ACESSO = '" + chave(nnf) + "' ORDER BY 1");
  }
  /// The manifest button with the dialog answered by `dialogo` (nothing: the dialog must not show).
  void Manifesta(std::function<void(TF_Notas_Destinadas_Mde&)> dialogo) {
    // The script must exist before the click, because the dialog is modal and is answered while
    // the click is still running. Done() then fails the test if an expected dialog did not open.
    // The cast relies on the form name alone, so the name and the class have to stay paired.
    TScriptedDriver script;
    if (dialogo)
      script.On("F_Notas_Destinadas_Mde", [&](TCustomForm& f) { dialogo(static_cast<TF_Notas_Destinadas_Mde&>(f)); });
    Acao([&] { UserClick(*lista, "b_mde"); });
    EXPECT_TRUE(script.Done()) << script.Pending();
  }
  TImportacaoXML* aba = nullptr;
};

// The history rows the tests write start above the demo's.
class ImportaXMLHistorico : public ImportaXML {
 protected:
  // The reserve row goes in after the base set-up and before any manifest is sent. Its id and the
  // limit in Historico must change together, or rows written by a test could be missed or demo
  // rows counted.
  void SetUp() override {
    ImportaXML::SetUp();
    Exec("INSERT INTO TALVO_NFE.HISTORICO_MANIFESTO (ID_HISTORICO_MANIFESTO, CHAVE_ACESSO, EVENTO) "
         "VALUES (1000, 'reserva', NULL)");
  }
};

TEST_F(ImportaXML, ListsTheDocumentsWithoutAnInvoiceInTheirColours) {
  platform::db::TQuery& q = *lista->Q_ImportaXML;
  EXPECT_EQ(q.RecordCount(), 10) << "2011 is older than the period";
  // Several tests below depend on this order: keys are sent from the highest document number down,
  // whatever order they were ticked in.
  EXPECT_EQ(q.FieldByName("NNF").AsInteger(), 2010) << "newest id first";
  struct Caso {
    int nnf;
    TColor cor;
    bool riscado;
  };
  const Caso casos[] = {
      {2001, clRed, false},     // pending
      {2002, clFuchsia, false}, // aware
      {2003, clGreen, false},   // confirmed
      {2004, clBlack, false},   // unaware
      {2005, clBlue, false},    // XML downloaded
      {2006, clBlack, true},    // cancelled
      {2007, clRed, false},     // a manifest without the awareness flag
      {2008, clRed, false},     // CT-e pending
      {2009, clBlack, false},   // CT-e disagreement: no rule matches
      {2010, clBlack, true},    // denied
  };
  TcxGridDBTableView& v = *aba->view_ImportacaoXml;
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nnf);
    // A new style for each case, so the black expected for 2009, where no rule matches, cannot be
    // hidden or faked by the colour left from the case before.
    TcxCellStyle e;
    aba->view_ImportacaoXmlCustomDrawCell(Registro(c.nnf), false, e);
    EXPECT_EQ(e.TextColor, c.cor);
    EXPECT_EQ(e.FontStyle == fsStrikeOut, c.riscado);
  }
  TcxCellStyle e;
  // The second argument marks the row as selected. Selection wins over the status colour: 2002 is
  // fuchsia in the table above but has to come out white on navy here.
  aba->view_ImportacaoXmlCustomDrawCell(Registro(2002), true, e);
  EXPECT_EQ(e.TextColor, clWhite);
  EXPECT_EQ(e.Color, clNavy);
  EXPECT_EQ(v.Values(Registro(2003), v.GetColumnByFieldName("MDEDESCRICAO")).AsString(), "Confirmação da Operação");
  EXPECT_EQ(v.Values(Registro(2009), v.GetColumnByFieldName("MULTICTE")).AsString(), "Sim");
  EXPECT_EQ(aba->view_ImportacaoXmlMdeDescricaoGetCellHint(Registro(2002)),
            "Clique aqui para visualizar os Detalhes da Manifestação");
  EXPECT_FALSE(aba->view_ImportacaoXmlMdeDescricaoGetProperties(Registro(2001)));
}

// Amounts as the invoice list shows them, the issuer's CNPJ with its punctuation (the value stays digits).
TEST_F(ImportaXML, AmountsAndCnpjFormatted) {
  TcxGridDBTableView& v = *aba->view_ImportacaoXml;
  struct Caso {
    int nnf;
    const char* valor;
    const char* cnpj;
  };
  for (const Caso& c : {Caso{2001, "5.120,00", "11.222.333/0001-81"}, Caso{2007, "99,90", "11.222.333/0001-81"},
                        Caso{2003, "14.900,00", "44.555.666/0001-22"}}) {
    SCOPED_TRACE(c.nnf);
    EXPECT_EQ(v.DisplayText(Registro(c.nnf), v.GetColumnByFieldName("VALORTOTAL")), c.valor);
    const TcxGridColumn* cnpj = v.GetColumnByFieldName("CNPJ_FORMATADO");
    ASSERT_NE(cnpj, nullptr);
    EXPECT_EQ(cnpj->Caption, "CNPJ / CPF");
    EXPECT_EQ(v.DisplayText(Registro(c.nnf), cnpj), c.cnpj);
  }
  // This reads the dataset's own CNPJ field, not the formatted column: the grid shows
  // 44.555.666/0001-22 while the field still holds 44555666000122.
  ASSERT_TRUE(lista->Q_ImportaXML->Locate("NNF", Variant(2003)));
  EXPECT_EQ(lista->Q_ImportaXML->FieldByName("CNPJ").AsString(), "44555666000122");
}

// Without the company's document-manager row the refusal still names the company's CNPJ.
TEST_F(ImportaXML, UnconfiguredManifestNamesTheCnpj) {
  // The tab was opened with the settings in place and they are removed only now, so the refusal
  // must come from a look at the table made after opening, not from values kept since then.
  Exec("DELETE FROM TALVO_NFE.PARAMETROS");
  Marca(2001);
  ClearTranscript();
  Manifesta(nullptr);
  EXPECT_NE(TranscriptText().find("Atenção! Host não configurado para CNPJ 12345678000195"), std::string::npos)
      << TranscriptText();
}

TEST_F(ImportaXMLHistorico, KindsAreNeverMixed) {
  Marca(2001);
  Marca(2008);
  // The first tick decides the kind. 2001 is an NF-e, so the later CT-e tick on 2008 is undone and
  // the count stays at 1.
  EXPECT_EQ(aba->ContaSelecionadas(), 1) << "the CT-e tick is taken back";
  EXPECT_EQ(Log(), std::vector<std::string>{"Não é permitido selecionar NF-e e CTe simultaneamente!"});
  // "Selecionar Todos" can mix them; the manifest then refuses before its dialog.
  UserClick(*lista, "b_SelecionarTodos");
  EXPECT_EQ(aba->ContaSelecionadas(), 10);
  // Of the ten ticked, the cancelled 2006 and the denied 2010 are not counted as authorised, which
  // leaves 8.
  EXPECT_EQ(aba->ContaSelecionadasAutorizadas(), 8);
  Manifesta(nullptr);
  EXPECT_EQ(Log().back(), "Não é permitido selecionar NF-e e CTe simultaneamente!");
  EXPECT_EQ(Historico(2001), "");
  // With all ten ticked, inverting leaves none, which leads to the separate refusal for an empty
  // selection.
  UserClick(*lista, "b_InverterSelecao");
  EXPECT_EQ(aba->ContaSelecionadas(), 0);
  Manifesta(nullptr);
  EXPECT_EQ(Log().back(), "Nenhuma nota foi selecionada para Manifestar!");
}

TEST_F(ImportaXMLHistorico, AnNFeManifestSendsEachKeyWithItsOwnFlags) {
  // The procedure as the tab calls it, arguments by name.
  std::vector<std::string> chamadas;
  platform::oracle::Routine r;
  r.name = "TALVO_FIS.PKG_MDE.PR_EXECUTAR_MDE";
  r.params = {"PN_COD_EMPRESA", "PV_TIPO_CONSULTA", "PV_CHAVE", "PV_MANIFESTO", "PV_JUSTIFICATIVA",
              "PV_MANIFESTO_TERC", "PV_XML_INVALIDO_RESOLVE"};
  // Stands in for the procedure and notes each call as one comma-separated line, writing '-' for a
  // null argument. Nothing is written to the history here, so this test looks at the recorded
  // calls only.
  r.body = [&](platform::oracle::Session&, platform::oracle::Args& a) {
    std::string s;
    for (const Variant& v : a) s += (s.empty() ? "" : ",") + (v.IsClear() ? std::string("-") : v.AsString());
    chamadas.push_back(s);
    return Variant();
  };
  session->Register(r);
  // The flag is changed in the table behind the list, so the search has to run again before the
  // ticks. Only 2002 gets it, which lets the test see whether one key's flags leak into the
  // other's call.
  Exec("UPDATE TALVO_FIS.MDE_CONSULTARETORNO SET ARQUIVO_XML_INVALIDO = 'S' WHERE NNF = 2002");
  Pesquisa();
  Marca(2001);
  Marca(2002);
  // The documents are ticked once, before the loop, so the second round also needs the ticks to
  // survive the first manifest.
  for (int indice : {0, 2}) {
    SCOPED_TRACE(indice);
    chamadas.clear();
    Manifesta([&](TF_Notas_Destinadas_Mde& f) {
      EXPECT_EQ(f.Memo1->Lines().Lines(), (std::vector<std::string>{chave(2002), chave(2001)}));
      EXPECT_EQ(f.ComboBox1->Items().Count(), 4) << "no Desacordo for an NF-e";
      EXPECT_EQ(f.ComboBox1->ItemIndex(), 0);
      EXPECT_TRUE(f.ComboBox1->Enabled());
      EXPECT_EQ(f.edFuso->Text(), "-03:00");
      EXPECT_TRUE(f.edFuso->ReadOnly());
      UserSelect(f, "ComboBox1", indice);
      UserType(f, "Memo2", "mercadoria não pedida");
      UserClick(f, "SpeedButton2");
    });
    // The memo is typed in both rounds but is expected in the call only for index 2. Index 0 goes
    // out as event 2 and index 2 as event 3, so the combo index is not the event code.
    const std::string just = indice == 2 ? "mercadoria não pedida" : "";
    const std::string evento = indice == 2 ? "3" : "2";
    EXPECT_EQ(chamadas, (std::vector<std::string>{"1,NFE," + chave(2002) + "," + evento + "," + just + ",S,S",
                                                  "1,NFE," + chave(2001) + "," + evento + "," + just + ",N,N"}));
  }
}

TEST_F(ImportaXMLHistorico, ACTeManifestIsAlwaysADisagreementWithTheMemo) {
  Marca(2008);
  Manifesta([](TF_Notas_Destinadas_Mde& f) {
    // Index 4 is a fifth entry, one past the four an NF-e is offered. The combo is disabled, so
    // the clerk supplies only the memo.
    EXPECT_EQ(f.ComboBox1->ItemIndex(), 4);
    EXPECT_EQ(f.ComboBox1->Text(), "Desacordo");
    EXPECT_FALSE(f.ComboBox1->Enabled());
    UserType(f, "Memo2", "carga avariada");
    UserClick(f, "SpeedButton2");
  });
  EXPECT_EQ(Historico(2008), "X:carga avariada");
  EXPECT_EQ(Log(), std::vector<std::string>{"Operação executada com sucesso!"});
  // Cancelled: nothing sent.
  Manifesta([](TF_Notas_Destinadas_Mde& f) { UserClick(f, "SpeedButton1"); });
  // The dialog opening again shows that the tick outlived the first manifest. The history must
  // still hold the single earlier row, as a second send would add to it.
  EXPECT_EQ(Historico(2008), "X:carga avariada");
}

TEST_F(ImportaXMLHistorico, EachKeysReplyIsJudgedOnItsOwn) {
  struct Caso {
    int nnf;
    const char* resposta;
    std::vector<std::string> linhas;
  };
  const Caso casos[] = {
      {2001, "135|AUTORIZADA|", {"Operação executada com sucesso!"}},
      {2002, "AUTORIZADA,ok", {"Operação executada com sucesso!"}},
      {2003, "573|Duplicidade de evento|", {"Essa operação já foi executada!"}},
      {2004, "REJEITADA|Evento fora do prazo", {"REJEITADA|Evento fora do prazo"}},
      {2005, "EXCEPTION,Falha", {"EXCEPTION,Falha"}},
      {2007, "sem marcador", {"sem marcador"}},
  };
  std::vector<std::string> esperado;
  // Walked backwards because the list shows the newest first: 2007 is sent first and 2001 last.
  // Every key adds its key line, the sending line and the reply, so six keys make 18 lines before
  // the closing advice.
  for (auto it = std::rbegin(casos); it != std::rend(casos); ++it) {
    suite::TRoteiroMde r;
    r.Resposta = it->resposta;
    suite::RoteiroMde(*session, chave(it->nnf), r);
    Marca(it->nnf);
    esperado.push_back("Chave: " + chave(it->nnf));
    esperado.push_back("Enviando MDe a Sefaz...");
    esperado.insert(esperado.end(), it->linhas.begin(), it->linhas.end());
  }
  esperado.push_back(
      "O próximo passo é o Download XML, atualize a pesquisa (F3). Recomendamos aguardar alguns minutos, porque "
      "mesmo após o manifesto, a SEFAZ pode demorar para disponibilizar o XML para Download.");
  Manifesta([](TF_Notas_Destinadas_Mde& f) { UserClick(f, "SpeedButton2"); });
  EXPECT_EQ(Log(), esperado);
  // Index 2 is the reply to 2007, the third line of the first key sent.
  EXPECT_EQ(LogCores()[2].second, clRed) << "the last key first: no marker";
}

TEST_F(ImportaXMLHistorico, AFailureAtTheThirdKeyKeepsTheFirstTwo) {
  suite::TRoteiroMde falha;
  falha.Erro = "ORA-20001: Sefaz indisponível";
  // The error is tied to one key. As sending runs 2005, 2004, 2003, two keys are done when it is
  // raised, and 2002 and 2001 are not reached.
  suite::RoteiroMde(*session, chave(2003), falha);
  for (int nnf : {2001, 2002, 2003, 2004, 2005}) Marca(nnf);
  // View order: newest id first, so 2005, 2004, 2003 ...
  Manifesta([](TF_Notas_Destinadas_Mde& f) { UserClick(f, "SpeedButton2"); });
  EXPECT_EQ(Historico(2005), "2:-");
  EXPECT_EQ(Historico(2004), "2:-");
  for (int nnf : {2003, 2002, 2001}) EXPECT_EQ(Historico(nnf), "") << nnf;
  EXPECT_NE(TranscriptText().find("Sefaz indisponível"), std::string::npos) << TranscriptText();
  // The wait cursor and the progress bar have to be put back on the error path too, or the screen
  // would look busy after the failure.
  EXPECT_EQ(Screen->Cursor(), crDefault);
  EXPECT_FALSE(aba->ProgressBar1->Visible());
}

TEST_F(ImportaXML, LimitsOfFiftyKeys) {
  Exec("DELETE FROM TALVO_FIS.MDE_CONSULTARETORNO WHERE TIPO_CONSULTA = 'CTE'");
  for (int i = 0; i < 44; ++i)
    Exec("INSERT INTO TALVO_FIS.MDE_CONSULTARETORNO (ID_MDECONSULTARETORNO, CODIGO_EMPRESA, CHAVE, NNF, "
         "SITUACAO_NFE, TIPO_CONSULTA, DHEMI, XML_DOWNLOAD, CIENCIAOPERACAO_CONFIRMADA) VALUES (:id, 1, :c, :n, "
         "'AUTORIZADA', 'NFE', TRUNC(SYSDATE) - 1, 'N', 'N')",
         {{"id", Variant(500 + i)}, {"c", Variant("X" + std::to_string(i))}, {"n", Variant(3000 + i)}});
  Pesquisa();
  UserClick(*lista, "b_SelecionarTodos");
  ASSERT_EQ(aba->ContaSelecionadas(), 51);
  EXPECT_EQ(aba->ContaSelecionadasAutorizadas(), 50) << "2006 is cancelled";
  // The manifest counts every tick, so 51 is refused before the dialog. The download below counts
  // only the authorised ones and goes through with 50 from the same selection.
  Manifesta(nullptr);
  EXPECT_EQ(Log().back(), "Selecione no mímino 1 chave e no máximo 50 chaves.");
  // 50 authorised: the cancelled one is neither sent nor counted.
  Acao([&] { UserClick(*lista, "b_download"); });
  EXPECT_EQ(Log().back(), "XML exportado com sucesso!");
  EXPECT_EQ(Coluna("SELECT COUNT(*) FROM TALVO_FIS.MDE_CONSULTARETORNO WHERE XML_EXPORTADO = 'S'"), "50");
  // Making 2006 authorised lifts the authorised count from 50 to 51, just over the download's
  // limit.
  Exec("UPDATE TALVO_FIS.MDE_CONSULTARETORNO SET SITUACAO_NFE = 'AUTORIZADA' WHERE NNF = 2006");
  Pesquisa();
  UserClick(*lista, "b_SelecionarTodos");
  Acao([&] { UserClick(*lista, "b_download"); });
  // The whole log is compared, so the earlier success line must be gone by now.
  EXPECT_EQ(Log(), std::vector<std::string>{"Selecione no mímino 1 chave e no máximo 50 chaves."});
}

TEST_F(ImportaXMLHistorico, DownloadReportsEachOfItsOutcomes) {
  struct Caso {
    int nnf;
    const char *download, *exportado, *invalido;
    bool xml;
    const char* linha;
    TColor cor;
  };
  // View order: newest id first.
  const Caso casos[] = {
      {2007, "S", "S", "N", true, "XML exportado com sucesso!", clGreen},
      {2004, "S", "S", "N", false, "Nenhum documento Encontrado.", clRed},
      {2003, "S", "N", "N", true,
       "XML Autorizado o uso da NF-e e importado com falha na exportação do arquivo,aguarde alguns minutos e "
       "solicite novamente.",
       clPurple},
      {2002, "N", "N", "N", true, "XML não disponível ou com mais 6 meses de emissão.", clRed},
      {2001, "N", "N", "S", true, "XML não disponível!", clRed},
  };
  std::vector<std::string> esperado;
  // The cases are already in sending order, so this loop runs forwards, unlike the one in the
  // reply test. 2004 differs from 2007 only in having no XML stored, and 2001 from 2002 only in
  // the invalid flag, and each pair must end in a different message.
  for (const Caso& c : casos) {
    suite::TRoteiroMde r;
    r.XmlDownload = c.download;
    r.XmlExportado = c.exportado;
    r.ArquivoXmlInvalido = c.invalido;
    r.GuardaXml = c.xml;
    suite::RoteiroMde(*session, chave(c.nnf), r);
    Marca(c.nnf);
    esperado.push_back("Solicitando XML a Sefaz da chave'" + chave(c.nnf) + "'. Aguarde...");
    esperado.push_back(c.linha);  // 2001 has no history: its empty reply follows "XML não disponível!"
  }
  Acao([&] { UserClick(*lista, "b_download"); });
  EXPECT_EQ(Log(), esperado);
  // Each key writes two lines, the request at 2i and its outcome at 2i + 1, so the odd indexes
  // carry the colours to check.
  for (std::size_t i = 0; i < std::size(casos); ++i)
    EXPECT_EQ(LogCores()[2 * i + 1].second, casos[i].cor) << casos[i].nnf;
  // Exported or invalid ones are not asked for again.
  Acao([&] { UserClick(*lista, "b_download"); });
  // 2007 was exported in the first round, so its outcome is the first line, with no "Solicitando"
  // line before it.
  EXPECT_EQ(Log()[0], "XML exportado com sucesso!") << "2007: no request";
}

TEST_F(ImportaXML, HistoryFromBothGrids) {
  std::vector<std::string> vistos;
  TScriptedDriver script;
  // Records what the dialog was opened with, as key, number of history rows, whether the save
  // button is visible, kind and company. It is registered twice because each registration answers
  // one opening: first from the manifests grid, then from the invoices grid.
  auto ver = [&](TCustomForm& f) {
    auto& h = static_cast<TF_HistoricoManifesto&>(f);
    vistos.push_back(h.chave + ":" + std::to_string(h.Q_Historico->RecordCount()) + ":" +
                     (h.B_Grava->Visible() ? "sincroniza" : "-") + ":" + h.sEspecie + ":" + h.empresa);
    UserClick(f, "B_Sair");
  };
  script.On("F_HistoricoManifesto", ver);
  script.On("F_HistoricoManifesto", ver);
  // The "MDe" cell's button of a manifested key, with its hints; none on a key without history.
  TcxGridDBTableView& v = *aba->view_ImportacaoXml;
  TcxGridColumn* mde = v.GetColumnByFieldName("MDEDESCRICAO");
  // The click only moves the focus to 2001. The grid helpers are given the record index plus one
  // for the row here and in the calls below.
  UserClickCell(*lista, "cxGridImportaXML", Registro(2001) + 1, mde->Index());
  EXPECT_THROW(UserClickCellButton(*lista, "cxGridImportaXML", Registro(2001) + 1, mde->Index()),
               EModalDriverError);
  EXPECT_EQ(mde->CellHint(Registro(2002)), "Clique aqui para visualizar os Detalhes da Manifestação");
  EXPECT_EQ(mde->CellHint(Registro(2001)), "");
  EXPECT_EQ(mde->PropertiesOf(Registro(2002)).ButtonHint, "Histórico de Manifesto");
  // 2002 does have a button, but the focus is still on 2001, so the click finds none. The same
  // click works once the cell has been focused.
  EXPECT_THROW(UserClickCellButton(*lista, "cxGridImportaXML", Registro(2002) + 1, mde->Index()),
               EModalDriverError) << "shown on the focused row only";
  UserClickCell(*lista, "cxGridImportaXML", Registro(2002) + 1, mde->Index());
  Acao([&] { UserClickCellButton(*lista, "cxGridImportaXML", Registro(2002) + 1, mde->Index()); });
  EXPECT_TRUE(v.ShowsButton(Registro(2002), mde)) << "on the focused row";
  EXPECT_FALSE(v.ShowsButton(Registro(2003), mde)) << "another row";
  UserSelectTab(*lista, "tsNotasEntrada");
  TcxGridDBTableView& notas = *lista->view_NotasEntrada;
  int registro = -1;
  // The record is searched for by invoice number because the list's order is not assumed. The
  // assertion after the loop stops the test if it stays at -1, before it is used as a row.
  for (int r = 0; r < notas.RecordCount(); ++r)
    if (notas.Values(r, notas.GetColumnByFieldName("SEQUENCIAL_NOTA_ENTRADA")).AsInteger() == 1002) registro = r;
  ASSERT_GE(registro, 0);
  UserClickCell(*lista, "cxGrid1", registro + 1, 0);
  Acao([&] {
    UserClickCellButton(*lista, "cxGrid1", registro + 1, notas.GetColumnByFieldName("ULTIMO_EVENTO")->Index());
  });
  EXPECT_EQ(lista->Q_Nota_Entrada->FieldByName("SEQUENCIAL_NOTA_ENTRADA").AsInteger(), 1002) << "the row focused";
  EXPECT_TRUE(script.Done()) << script.Pending();
  // From the manifests grid the dialog gets neither kind nor company and hides its button. From
  // the invoices grid it gets NFE and company 1, shows the button and lists two rows.
  EXPECT_EQ(vistos, (std::vector<std::string>{chave(2002) + ":1:-::",
                                              "35240611222333000181550010000015021123456718:2:sincroniza:NFE:1"}));
  // The global form pointer must be null again after both dialogs have closed.
  EXPECT_EQ(F_HistoricoManifesto, nullptr);
}

}  // namespace
}  // namespace entry_invoice
