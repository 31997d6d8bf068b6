// Modelos_test.cpp - document templates as a clerk produces them: the
// parameter panel built from the template's rows, one office document per
// master row with its placeholders replaced, the print path through lp, the
// term of commitment's entry without screen, and the CT-e documents dialog.
#include "edoc/templates/U_ImprimeDocumento.h"
#include "edoc/templates/U_eDocImpressaoDocumentos.h"

#include "core/RotinasBanco.h"
#include "core/forms/Contratos.h"
#include "core/forms/ContratosFaturamento.h"
#include "edoc/U_eDoc.h"
#include "edoc/tests/ManifestoSuite.h"
#include "platform/Exception.h"
#include "platform/db/Params.h"
#include "platform/os/Shell.h"
#include "platform/print/Devices.h"
#include "platform/print/Office.h"
#include "platform/print/Viewer.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/UserInput.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace edoc {
namespace {

using namespace platform::vcl;
using platform::Variant;

/// A user action whose refusal aborts silently, as the application takes it.
template <class F>
void Silencioso(F acao) {
  // Only EAbort is swallowed here; another exception still leaves the wrapper and fails the test.
  try {
    acao();
  } catch (const platform::EAbort&) {
  }
}

// The whole file comes back byte for byte, since binary mode keeps \r\n and PDF bytes as they are.
// A file that cannot be opened gives "", so a wrong path shows up as a text mismatch, not as an
// exception.
std::string conteudo(const std::string& caminho) {
  std::ifstream in(caminho, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

/// The desktop of the tests: what was opened and what went to lp, with the files' text at that moment.
class Desktop : public platform::os::TShell {
 public:
  // One Open adds an entry to both abertos (the text) and nomesAbertos (the name without its
  // folder), so the two share an index. In the same way impressos and argumentos share one index
  // per lp job.
  std::vector<std::string> abertos, impressos, nomesAbertos;
  std::vector<std::vector<std::string>> argumentos;
  void Open(const std::string& f) override {
    // The text is read during the call because the path alone would not do: a later document may
    // reuse the same file name.
    abertos.push_back(conteudo(f));
    nomesAbertos.push_back(std::filesystem::path(f).filename().string());
  }
  void Print(const std::string&, const std::string&) override {}
  std::optional<platform::os::ProcessId> Start(const std::string& programa, const std::vector<std::string>& args,
                                               bool) override {
    // Any program other than lp, or lp without arguments, is refused with nullopt and leaves no
    // record, so the counts in the tests are of print jobs alone.
    if (programa != "lp" || args.empty()) return std::nullopt;
    // The document is taken to be the last argument of lp, with the options before it.
    impressos.push_back(conteudo(args.back()));
    argumentos.push_back(args);
    return platform::os::ProcessId{7};
  }
  // Returns at once and reports the job as finished; only the timeout is kept, so a test can check
  // the limit without spending the time.
  bool Wait(platform::os::ProcessId, int timeoutMs) override {
    esperas.push_back(timeoutMs);
    return true;
  }
  std::vector<int> esperas;
};

// Fixture for the template form. The desktop stands in for the shell from SetUp to TearDown,
// Modelo and parametro write a template's rows, Tela runs the form modally, and Produz drives one
// complete production through Tela. Rows have to be in place before the id is typed, since Enter
// in the id field is what loads them.
class Modelos : public teste::ManifestoSuite {
 protected:
  void SetUp() override {
    ManifestoSuite::SetUp();
    // The base SetUp runs first because the inserts below need its database. The replaced shell is
    // kept so that TearDown can put it back.
    anterior = platform::os::SetShell(&desktop);
    Exec("INSERT INTO TALVO.GRUPO_DOCUMENTO_PASTA (ID_GRUPO_DOCUMENTO_PASTA, ID_GRUPO_DOCUMENTO, DESCRICAO) "
         "VALUES (1, 10, 'CONTRATOS')");
    Exec("INSERT INTO TALVO.GRUPO_DOCUMENTO_PASTA (ID_GRUPO_DOCUMENTO_PASTA, ID_GRUPO_DOCUMENTO, DESCRICAO) "
         "VALUES (2, 20, 'OUTRO GRUPO')");
    // The current database user is tied to group 10 only. Folder 1 is therefore within reach and
    // folder 2, of group 20, is not, which MensagensDoModelo relies on.
    Exec("INSERT INTO TALVO.GRUPO_DOCUMENTO_USUARIO (ID_GRUPO_DOCUMENTO, USUARIO) VALUES (10, :u)",
         {{"u", Variant(core::BuscaUsuarioBanco())}});
    // Creates entities 9101 to 9103. The second one's FANTASIA contains the <<OBS>> placeholder
    // itself, to show that a replaced value is not scanned again.
    for (int i = 1; i <= 3; ++i)
      Exec("INSERT INTO TALVO_VEN.ENTIDADE (ID_ENTIDADE, NOME, FANTASIA) VALUES (:id, :n, :f)",
           {{"id", Variant(9100 + i)},
            {"n", Variant("CLIENTE " + std::to_string(i))},
            {"f", Variant(i == 2 ? "<<OBS>> de si" : "FANTASIA " + std::to_string(i))}});
  }
  void TearDown() override {
    // The shell has to be restored before the fixture goes away, because desktop is one of its
    // members. The office flags are static and outlive the test, so both are set back to true in
    // case a test switched them off.
    platform::os::SetShell(anterior);
    platform::print::TOfficeApplication::SetAvailable(platform::print::TOfficeKind::Word, true);
    platform::print::TOfficeApplication::SetAvailable(platform::print::TOfficeKind::OpenOffice, true);
    ManifestoSuite::TearDown();
  }
  /// Template `id` in folder `pasta`: an office file of `texto` with one master query over the entities of the
  /// IN-list set 3 named like :FILTRO, and the hidden :INTERNO that must stay without value.
  void Modelo(int id, const std::string& texto, int pasta = 1, const char* tipo = "D") {
    // The stored file name carries a Windows folder on purpose; the opened documents are expected
    // to be named from contrato.rtf alone.
    Exec("INSERT INTO TALVO.MODELO_DOCUMENTO (ID_MODELO_DOCUMENTO, DESCRICAO, TIPO, NOME_ARQUIVO, MODELO, "
         "ID_GRUPO_DOCUMENTO_PASTA) VALUES (:id, :d, :t, 'C:\\Modelos\\contrato.rtf', :m, :p)",
         {{"id", Variant(id)},
          {"d", Variant("CONTRATO " + std::to_string(id))},
          {"t", Variant(tipo)},
          {"m", Variant(texto)},
          {"p", Variant(pasta)}});
    // The master query takes the key id * 10 and the lookup query id * 10 + 1, so template 501
    // owns 5010 and 5011. FANTASIA is selected under the alias OBS, which is the name the <<OBS>>
    // placeholder matches.
    Exec("INSERT INTO TALVO.MODELO_DOCUMENTO_QUERY (ID_MODELO_DOCUMENTO_QUERY, ID_MODELO_DOCUMENTO, NOME, "
         "COMANDO_SQL, PESQUISA) VALUES (:q, :id, 'CLIENTES', :sql, 0)",
         {{"q", Variant(id * 10)},
          {"id", Variant(id)},
          {"sql", Variant("SELECT E.NOME, E.FANTASIA OBS FROM TALVO_VEN.ENTIDADE E\n"
                          " WHERE E.ID_ENTIDADE IN (SELECT TO_NUMBER(C.CARACTER) FROM TALVO.CLAUSULA_IN C WHERE C.CHAVE = 3)\n"
                          "   AND E.NOME LIKE :FILTRO AND :INTERNO IS NULL ORDER BY E.ID_ENTIDADE")}});
    Exec("INSERT INTO TALVO.MODELO_DOCUMENTO_QUERY (ID_MODELO_DOCUMENTO_QUERY, ID_MODELO_DOCUMENTO, NOME, "
         "COMANDO_SQL, PESQUISA) VALUES (:q, :id, 'PESQ_CLIENTE', "
         "'SELECT E.ID_ENTIDADE, E.NOME, E.FANTASIA FROM TALVO_VEN.ENTIDADE E', 1)",
         {{"q", Variant(id * 10 + 1)}, {"id", Variant(id)}});
    // The default CLIENTE% matches the three entities of SetUp, so the lines typed in ENTIDADES
    // alone decide which rows come out.
    parametro(id, 1, "FILTRO", "Filtro", "Caracter", "CLIENTE%", 120, 1);
    parametro(id, 2, "DATA_BASE", "Data", "Data", nullptr, 90, 2);
    parametro(id, 3, "ENTIDADES", "Clientes", "Lista de Valores", nullptr, 150, 3);
    // The lookup flag together with query id * 10 + 1 gives this field its search button and
    // description label in the panel.
    parametro(id, 4, "CLIENTE", "Cliente", "Caracter", nullptr, 60, 4, 1, id * 10 + 1);
    // The default "X" is a trap: the master query demands :INTERNO IS NULL, so if this default
    // were bound no row would come back and the production tests would find no documents.
    parametro(id, 5, "INTERNO", "Interno", "Caracter", "X", 60, 5, 0, 0, 1);
  }
  // The key is modelo * 10 + n, so n must stay below 10: n = 11 of template 501 would give 5021,
  // the key of n = 1 of template 502. A null padrao and a zero query are stored as NULL. tamanho
  // becomes the width of the control in pixels.
  void parametro(int modelo, int n, const char* nome, const char* label, const char* tipo, const char* padrao,
                 int tamanho, int ordem, int pesquisa = 0, int query = 0, int interno = 0) {
    Exec("INSERT INTO TALVO.MODELO_DOCUMENTO_PARAMETRO (ID_MODELO_DOCUMENTO_PARAMETRO, ID_MODELO_DOCUMENTO, NOME, "
         "LABEL, TIPO, VALOR_DEFAULT, TAMANHO, ORDEM, PESQUISA_DESCRICAO, PARAMETRO_INTERNO, "
         "ID_MODELO_DOCUMENTO_QUERY) VALUES (:k, :m, :n, :l, :t, :v, :w, :o, :p, :i, :q)",
         {{"k", Variant(modelo * 10 + n)},
          {"m", Variant(modelo)},
          {"n", Variant(nome)},
          {"l", Variant(label)},
          {"t", Variant(tipo)},
          {"v", padrao ? Variant(padrao) : Variant::Null()},
          {"w", Variant(tamanho)},
          {"o", Variant(ordem)},
          {"p", Variant(pesquisa)},
          {"i", Variant(interno)},
          {"q", query ? Variant(query) : Variant::Null()}});
  }
  /// The form shown with `passos`, then closed.
  void Tela(const std::function<void(TF_ImprimeDocumento&)>& passos, TScriptedDriver& script) {
    // The form is created without an owner, so it is freed here after the modal loop. The steps
    // run inside ShowModal, from the driver's handler, and Close is what lets ShowModal return. An
    // ASSERT that fails in passos leaves only that lambda, so the form is still closed.
    auto* f = Create<TF_ImprimeDocumento>(nullptr);
    script.On("F_ImprimeDocumento", [&](TCustomForm& t) {
      passos(static_cast<TF_ImprimeDocumento&>(t));
      t.Close();
    });
    f->ShowModal();
    f->Free();
    // An answer that was queued but never asked for also fails the test, so the dialogs must match
    // the script exactly.
    EXPECT_TRUE(script.Done()) << script.Pending() << script.Error();
  }
  /// Template `modelo` typed in, `entidades` as the list parameter's lines, `botao` clicked with `respostas`
  /// (result, message) queued for the dialogs it raises.
  void Produz(const char* modelo, const char* entidades, const char* botao,
              const std::vector<std::pair<int, std::string>>& respostas) {
    // The script is local to each production, so no answer is carried over from one call to the
    // next.
    TScriptedDriver script;
    Tela(
        [&](TF_ImprimeDocumento& f) {
          UserType(f, "edtDocumento", modelo);
          // Enter loads the template and builds the panel; the ENTIDADES field typed into next
          // does not exist before that.
          UserKey(f, "Enter");
          UserType(f, "ENTIDADES", entidades);
          // The answers are queued before the click because the dialogs are modal and open while
          // the click is still running.
          for (const auto& [resultado, texto] : respostas) {
            if (resultado == kCopias) script.ReplyText(texto);
            else script.Reply(resultado, texto);
          }
          UserClick(f, botao);
        },
        script);
  }
  /// In `respostas`: the print dialog confirmed with the copies of the text.
  static constexpr int kCopias = -1;
  static const std::string kTexto;
  // Declared in the fixture so that it outlives its use as the installed shell; what it records
  // accumulates over several productions in one test until cleared.
  Desktop desktop;
  platform::os::TShell* anterior = nullptr;
};

// Each placeholder covers one case: NOME appears twice and both must change, the lower-case nome
// stays because matching respects case, OBS is filled through a column alias, and AUSENTE has no
// column and must remain as written.
const std::string Modelos::kTexto =
    "{\\rtf1 Contrato de <<NOME>> (<<NOME>>), <<nome>>, obs <<OBS>>, <<AUSENTE>>}";

TEST_F(Modelos, PainelPelasLinhasDosParametros) {
  Modelo(501, kTexto);
  TScriptedDriver script;
  Tela(
      [&](TF_ImprimeDocumento& f) {
        // State before a template is chosen: no name, and the parameter box at its bare height of
        // 25.
        EXPECT_EQ(f.lblDocumento->Caption(), "<Nenhum>");
        EXPECT_EQ(f.gbParametros->Height(), 25);
        UserType(f, "edtDocumento", "501");
        UserKey(f, "Enter");
        EXPECT_EQ(f.lblDocumento->Caption(), "CONTRATO 501");
        struct Linha {
          const char* nome;
          const char* classe;
          int left, top, width, height;
        };
        // Rows start at top 25 and advance by 25, except after the memo, whose height of 50 moves
        // the next one from 75 to 125. Labels sit 3 below their control. Horizontally, gaps are 2:
        // the field starts at 2 + 100 + 2 = 104, the button at 104 + 60 + 2 = 166, and the
        // description at 166 + 23 + 2 = 191.
        const Linha esperado[] = {
            {"lblFILTRO", "TLabel", 2, 28, 100, 15},      {"FILTRO", "TEdit", 104, 25, 120, 21},
            {"lblDATA_BASE", "TLabel", 2, 53, 100, 15},   {"DATA_BASE", "TDateTimePicker", 104, 50, 90, 21},
            {"lblENTIDADES", "TLabel", 2, 78, 100, 15},   {"ENTIDADES", "TMemo", 104, 75, 150, 50},
            {"lblCLIENTE", "TLabel", 2, 128, 100, 15},    {"CLIENTE", "TEdit", 104, 125, 60, 21},
            {"psqCLIENTE", "TSpeedButton", 166, 125, 23, 21}, {"lblPsqCLIENTE", "TLabel", 191, 128, 200, 15},
        };
        // The exact count, ten controls for four visible parameters, also catches extra ones that
        // the loop by name would miss.
        ASSERT_EQ(f.gbParametros->ControlCount(), int(std::size(esperado)));
        for (const Linha& l : esperado) {
          SCOPED_TRACE(l.nome);
          auto* c = dynamic_cast<TControl*>(f.FindComponent(l.nome));
          ASSERT_NE(c, nullptr);
          EXPECT_EQ(std::string(c->ClassName()), l.classe);
          EXPECT_EQ(c->Left(), l.left);
          EXPECT_EQ(c->Top(), l.top);
          EXPECT_EQ(c->Width(), l.width);
          EXPECT_EQ(c->Height(), l.height);
        }
        EXPECT_EQ(f.FindComponent("INTERNO"), nullptr) << "a hidden parameter has no control";
        EXPECT_EQ(f.FindComponent("psqENTIDADES"), nullptr);
        // Four visible parameters give 25 + 100 + 28 = 153; the hidden fifth one adds no height.
        EXPECT_EQ(f.gbParametros->Height(), 25 + 4 * 25 + 28);
        EXPECT_EQ(static_cast<TEdit&>(*f.FindComponent("FILTRO")).Text(), "CLIENTE%");
        // The 3 is also the CHAVE under which the master query reads its list in CLAUSULA_IN.
        EXPECT_EQ(f.FindComponent("ENTIDADES")->Tag(), 3);
        // the description of a typed code, the code bound (a quote in it is just a character)
        UserType(f, "CLIENTE", "9102");
        // Moving the focus away from CLIENTE is what brings the description up to date, so it
        // comes before the caption is read.
        UserFocus(f, "FILTRO");
        EXPECT_EQ(static_cast<TLabel&>(*f.FindComponent("lblPsqCLIENTE")).Caption(), "CLIENTE 2");
        UserType(f, "CLIENTE", "9102' OR '1'='1");
        UserFocus(f, "FILTRO");
        EXPECT_EQ(static_cast<TLabel&>(*f.FindComponent("lblPsqCLIENTE")).Caption(), "");
        // the same id keeps the panel; another one rebuilds it; an unknown one says so
        auto* filtro = f.FindComponent("FILTRO");
        UserType(f, "edtDocumento", "501");
        UserKey(f, "Enter");
        // Comparing pointers, not texts, shows that the control was kept and not recreated with
        // equal contents.
        EXPECT_EQ(f.FindComponent("FILTRO"), filtro);
        script.Reply(mrOk, "Atenção! Documento não localizado. Por favor verifique.");
        UserType(f, "edtDocumento", "777");
        // The refusal may abort after its message, so the key press is wrapped; the checks below
        // would otherwise be skipped.
        Silencioso([&] { UserKey(f, "Enter"); });
        // An unknown id also removes the panel left by template 501, so no parameters of the
        // former template remain.
        EXPECT_EQ(f.gbParametros->ControlCount(), 0);
        EXPECT_EQ(f.lblDocumento->Caption(), "<Nenhum>");
      },
      script);
}

TEST_F(Modelos, TresLinhasTresDocumentosComAsMarcasTrocadas) {
  Modelo(501, kTexto);
  // The list is typed one id per line, and the single closing message covers all three documents.
  Produz("501", "9101\r\n9102\r\n9103", "B_Visualiza", {{mrOk, "Processo Concluído!"}});
  ASSERT_EQ(desktop.abertos.size(), 3u);
  EXPECT_EQ(desktop.abertos[0], "{\\rtf1 Contrato de CLIENTE 1 (CLIENTE 1), <<nome>>, obs FANTASIA 1, <<AUSENTE>>}");
  EXPECT_EQ(desktop.abertos[1], "{\\rtf1 Contrato de CLIENTE 2 (CLIENTE 2), <<nome>>, obs <<OBS>> de si, <<AUSENTE>>}")
      << "a value holding its own placeholder is put once";
  EXPECT_EQ(desktop.abertos[2], "{\\rtf1 Contrato de CLIENTE 3 (CLIENTE 3), <<nome>>, obs FANTASIA 3, <<AUSENTE>>}");
  // A document gets its numbered name when the next row is produced: with three rows the first
  // becomes contrato.rtf0.doc, the second contrato.rtf1.doc, and the last keeps contrato.rtf.
  EXPECT_EQ(desktop.nomesAbertos, (std::vector<std::string>{"contrato.rtf0.doc", "contrato.rtf1.doc", "contrato.rtf"}))
      << "the previous saved as name + n + .doc, the stored folder dropped";
  // The three typed lines became three rows of set 3, and they are still there after the form has
  // closed.
  EXPECT_EQ(Coluna("SELECT COUNT(*) FROM TALVO.CLAUSULA_IN WHERE CHAVE = 3"), "3");
  EXPECT_TRUE(desktop.impressos.empty());

  // OpenOffice only: replaceAll, the same documents
  platform::print::TOfficeApplication::SetAvailable(platform::print::TOfficeKind::Word, false);
  // The earlier run's texts are dropped so that the count of one below refers to this run only.
  desktop.abertos.clear();
  Produz("501", "9102", "B_Visualiza", {{mrOk, "Processo Concluído!"}});
  ASSERT_EQ(desktop.abertos.size(), 1u);
  EXPECT_EQ(desktop.abertos[0], "{\\rtf1 Contrato de CLIENTE 2 (CLIENTE 2), <<nome>>, obs <<OBS>> de si, <<AUSENTE>>}");

  // neither suite
  platform::print::TOfficeApplication::SetAvailable(platform::print::TOfficeKind::OpenOffice, false);
  // Only the warning is queued: with neither suite present, production must stop without a print
  // dialog and without the closing message.
  Produz("501", "9102", "B_Imprime",
         {{mrOk, "Não existe nenhum Software necessário para visualizar o documento!\n"
                 "Verifique a instalação do Microsoft Office ou OpenOffice"}});
  EXPECT_TRUE(desktop.impressos.empty());
}

TEST_F(Modelos, ImpressaoPeloLpEsperaSoONossoTrabalho) {
  Modelo(501, kTexto);
  // The print dialog is asked once for the whole run and its two copies apply to each document;
  // the closing message follows. Leaving out 9102 shows that the rows follow the list and not the
  // filter.
  Produz("501", "9101\r\n9103", "B_Imprime", {{kCopias, "2"}, {mrOk, "Processo Concluído!"}});
  ASSERT_EQ(desktop.impressos.size(), 2u);
  EXPECT_NE(desktop.impressos[0].find("CLIENTE 1"), std::string::npos);
  EXPECT_NE(desktop.impressos[1].find("CLIENTE 3"), std::string::npos);
  EXPECT_EQ(desktop.argumentos[0][0], "-n");
  EXPECT_EQ(desktop.argumentos[0][1], "2");
  // Two jobs give two waits, each with the form's own limit in milliseconds.
  EXPECT_EQ(desktop.esperas, (std::vector<int>{TModelosDocumento::kEsperaImpressaoMs,
                                               TModelosDocumento::kEsperaImpressaoMs}))
      << "each waits for its own job, bounded";
  EXPECT_TRUE(desktop.abertos.empty()) << "the print path shows nothing";

  // a cancelled print dialog prints nothing and says nothing
  desktop.impressos.clear();
  // The first run left "Processo Concluído!" in the transcript; without clearing it the loop below
  // would find that one and fail.
  ClearTranscript();
  Produz("501", "9101", "B_Imprime", {{mrCancel, ""}});
  EXPECT_TRUE(desktop.impressos.empty());
  for (const auto& t : Transcript()) EXPECT_EQ(t.text.find("Concluído"), std::string::npos);
}

TEST_F(Modelos, MensagensDoModelo) {
  // Four templates, each for one outcome: 501 is a usable one, 502 is out of the user's reach, 503
  // has contents that cannot be used as a document, and 504 is of type R with text that is no
  // report.
  Modelo(501, kTexto);
  Modelo(502, kTexto, 2);  // a folder of another group
  // The bytes PK 03 04 are the signature of a zip file. The space after \x04 ends the hex escape.
  Modelo(503, "PK\x03\x04 zipado");
  Modelo(504, kTexto, 1, "R");
  TScriptedDriver script;
  Tela(
      [&](TF_ImprimeDocumento& f) {
        script.Reply(mrOk, "Informe um modelo antes !!!");
        // No id has been typed yet, so the click is answered by the warning alone.
        UserClick(f, "B_Visualiza");
        script.Reply(mrOk, "Atenção! Documento não localizado. Por favor verifique.");
        UserType(f, "edtDocumento", "502");
        // Template 502 exists, but its folder belongs to group 20; the user gets the same message
        // as for an id that does not exist.
        Silencioso([&] { UserKey(f, "Enter"); });
        UserType(f, "edtDocumento", "503");
        UserKey(f, "Enter");
        UserType(f, "ENTIDADES", "9101");
        // One click raises two dialogs here: the failure to use the template, then the closing
        // message all the same. They have to be queued in that order.
        script.Reply(mrOk, "Não foi possível acessar o modelo do Microsoft Word.\n"
                           "Verifique se existe layout do modelo cadastrado ou se o mesmo não está sendo visualizado!");
        script.Reply(mrOk, "Processo Concluído!");
        UserClick(f, "B_Visualiza");
        UserType(f, "edtDocumento", "504");
        UserKey(f, "Enter");
        script.Reply(mrOk, "Modelo de relatório inválido na linha 1: o modelo começa por MODELO.");
        Silencioso([&] { UserClick(f, "B_Visualiza"); });
      },
      script);
  // The transcript is read after the form is closed, and the caption is checked only for the two
  // warnings that carry it.
  for (const auto& t : Transcript()) {
    if (t.text.find("Informe um modelo") != std::string::npos ||
        t.text.find("Não foi possível acessar") != std::string::npos) {
      EXPECT_EQ(t.caption, ".:: Advertência ::.");
    }
  }
  EXPECT_TRUE(desktop.abertos.empty());
}

// A report template over the master query: on screen in the preview, to the printer with the dialog's copies.
TEST_F(Modelos, ModeloDeRelatorioNaTelaENaImpressora) {
  // The data set in the report text is RBpp_ followed by the query's NOME, here CLIENTES; the band
  // then prints that query's NOME column.
  Modelo(505,
         "MODELO 1\nDADOS RBpp_CLIENTES\nBANDA CABECALHO 20\nROTULO 0 0 200 17 CLIENTES\nBANDA DETALHE 20\n"
         "CAMPO 0 0 300 17 RBpp_CLIENTES NOME\n",
         1, "R");
  TScriptedDriver script;
  std::string tela;
  Tela(
      [&](TF_ImprimeDocumento& f) {
        UserType(f, "edtDocumento", "505");
        UserKey(f, "Enter");
        UserType(f, "ENTIDADES", "9101\r\n9103");
        // The handler must be registered before the click that opens the preview. It copies the
        // pages' text into tela while the viewer is still open, then closes the preview so that
        // the click can return.
        script.On("ppPrintPreview", [&](TCustomForm& p) {
          if (const auto* doc = static_cast<platform::print::TReportPreview&>(p).Viewer->Document())
            for (const auto& pg : doc->pages) tela += pg.text;
          p.Close();
        });
        UserClick(f, "B_Visualiza");
        // Queued only after the preview is done, as the answer to the print dialog that B_Imprime
        // opens.
        script.ReplyText("2");
        UserClick(f, "B_Imprime");
      },
      script);
  for (const char* parte : {"CLIENTES", "CLIENTE 1", "CLIENTE 3"}) EXPECT_NE(tela.find(parte), std::string::npos) << tela;
  EXPECT_EQ(tela.find("CLIENTE 2"), std::string::npos);
  ASSERT_EQ(desktop.argumentos.size(), 1u);
  const auto& a = desktop.argumentos[0];
  // The option is looked for anywhere among the arguments, while the office path above expects it
  // in first place.
  EXPECT_NE(std::find(a.begin(), a.end(), "-n"), a.end()) << "two copies";
  // A report reaches lp as a PDF, recognised by its first four bytes; rfind from position 0 is a
  // starts-with test.
  EXPECT_EQ(desktop.impressos[0].rfind("%PDF", 0), 0u);
  EXPECT_TRUE(desktop.abertos.empty()) << "no office document";
}

TEST_F(Modelos, TermoDeCompromissoSemTela) {
  Modelo(501, "Romaneio <<SEQUENCIAL_ROMANEIO>>");
  // Query 5010 is the master query of template 501 (501 * 10). It is replaced by one that returns
  // its own parameter, a single row, so the document shows exactly what the entry passed in.
  Exec("UPDATE TALVO.MODELO_DOCUMENTO_QUERY SET COMANDO_SQL = 'SELECT :SEQUENCIAL_ROMANEIO SEQUENCIAL_ROMANEIO FROM DUAL' "
       "WHERE ID_MODELO_DOCUMENTO_QUERY = 5010");
  // Number 6 continues after the five parameters Modelo has already written.
  parametro(501, 6, "SEQUENCIAL_ROMANEIO", "Romaneio", "Caracter", nullptr, 80, 6);
  // The entry is called through the registered hook, so the test covers the registration as well
  // as the function.
  core::ImprimeDocumentoRomaneios().Registra(&ImprimeDocumentoRomaneios);
  TScriptedDriver script;
  script.ReplyText("1");
  script.Reply(mrOk, "Processo Concluído!");
  core::ImprimeDocumentoRomaneios()(nullptr, 501, "500, 501");
  EXPECT_TRUE(script.Done()) << script.Pending() << script.Error();
  ASSERT_EQ(desktop.impressos.size(), 1u);
  // The list of manifests is one parameter value, so "500, 501" gives one document and not two.
  EXPECT_EQ(desktop.impressos[0], "Romaneio 500, 501");
  EXPECT_EQ(desktop.abertos, (std::vector<std::string>{"Romaneio 500, 501"})) << "B_Visualiza shows it too";
  // from the manager's button: the manifests of the ticked notes, one a line
  desktop.impressos.clear();
  desktop.abertos.clear();
  // nota puts both notes on manifest 500; the update below moves 102 to manifest 501, and set 14
  // gets 501 beside the 500 from SetUp so that both manifests are open in the manager.
  nota(101, 101, "A");
  nota(102, 102, "A");
  Exec("UPDATE TALVO_MAT.NOTA_SAIDA SET SEQUENCIAL_ROMANEIO = 501 WHERE SEQUENCIAL_NOTA_SAIDA = 102");
  Exec("INSERT INTO TALVO.CLAUSULA_IN (CHAVE, NUMERO) VALUES (14, 501)");
  // This 501 is the template's id, unrelated to the manifest that has the same number.
  Exec("UPDATE TALVO_VEN.PARAMETROS SET ID_DOCUMENTO_TERMO_COMPROMISSO = 501 WHERE CODIGO_EMPRESA = 1");
  // kPasta marks an answer given as text; here it feeds the print dialog with one copy, not a
  // folder dialog.
  clica("btnTermoCompromisso", {{kPasta, "1"}, {mrOk, "Processo Concluído!"}});
  EXPECT_EQ(erro, "");
  // From the button the manifests arrive one per line, so the same template prints them separated
  // by \r\n instead of a comma.
  EXPECT_EQ(desktop.impressos, (std::vector<std::string>{"Romaneio 500\r\n501"}));
}

}  // namespace
}  // namespace edoc
