// Contabilizacao_test.cpp - the error form's road for errors of the on-line
// accounting: the run's inconsistencies recorded, listed and cleared in the
// session that failed, the error form never shown; other errors and other
// sessions untouched.
#include "core/forms/U_Erro.h"
#include "core/forms/U_ProcessarContabilizacaoInconsistencia.h"
#include "core/tests/Externos.h"
#include "core/tests/TelaSuite.h"

#include "core/RotinasBanco.h"
#include "platform/SysUtils.h"
#include "platform/oracle/Session.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/ScriptedDriver.h"
#include "platform/vcl/UserInput.h"
#include "platform/vcl/cxGrid.h"

#include "platform/os/tests/FakeShell.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace core {
namespace {

using namespace platform::vcl;
using platform::oracle::OracleError;

// Raises made-up Oracle errors through Application->HandleException and checks what
// F_Erro->Translate does with the screen, the tables and the printer. Rows go first into
// INCONSISTENCIA_CONTABIL_PENDENTE; an error containing CTB_ONLINE in capitals then has them
// listed, and both tables must end up empty. The steps answering the modal forms are queued in a
// TScriptedDriver before the error is raised, in the order the forms appear. The fixture serves
// the tests on one session; the last test sets up two sessions on a database file by itself.
constexpr const char* kPendente =
    "INSERT INTO TALVO_FIS.INCONSISTENCIA_CONTABIL_PENDENTE (CODIGO_EMPRESA, DATA, CHAVE, ESPECIE, "
    "DOCUMENTO, DESCRICAO_ERRO) VALUES (1, TO_DATE(:d, 'DD/MM/YYYY'), :c, :e, '123', :t)";

/// The error form as the application's handler, on the fixture's database.
class Contabilizacao : public teste::TelaSuite {
 protected:
  void SetUp() override {
    TelaSuite::SetUp();
    Application->CreateForm(F_Erro);
    // Reads the global F_Erro at each call, so an error may be raised only between CreateForm and
    // the FreeAndNil in TearDown.
    Application->OnException = [](TObject* s, const std::exception& e) { F_Erro->Translate(s, e); };
    // Company 1 is also the CODIGO_EMPRESA that kPendente writes, so session and rows agree.
    Exec("BEGIN TALVO.PKG_TALVO.SET_EMPRESA(1); END;");
  }
  void TearDown() override {
    FreeAndNil(F_Erro);
    TelaSuite::TearDown();
  }
  void pendente(const char* data, const char* chave, const char* especie, const std::string& texto) {
    Exec(kPendente, {{"d", platform::Variant(data)},
                     {"c", platform::Variant(chave)},
                     {"e", platform::Variant(especie)},
                     {"t", platform::Variant(texto)}});
  }
  // HandleException gets no exception argument, so it is called inside the catch block, while the
  // thrown one is still current. Whatever the handler itself throws leaves this method, which the
  // EModalDriverError test relies on.
  static void falha(const std::string& mensagem) {
    try {
      throw OracleError(mensagem);
    } catch (...) {
      Application->HandleException(nullptr);
    }
  }
  int linhas(const char* tabela) {
    // A table name cannot be a bind variable, hence the joined text: pass a plain name without the
    // schema.
    return Valor(std::string("SELECT COUNT(*) FROM TALVO_FIS.") + tabela).AsInteger();
  }
  static bool mostrou(const char* form) {
    for (const TranscriptEntry& e : Transcript())
      if (e.kind == DialogKind::ShowModal && e.text == form) return true;
    return false;
  }
};

TEST_F(Contabilizacao, DepoisDeUmCodigoOracleListaAsInconsistenciasELimpa) {
  pendente("02/01/2024", "NF-9", "NFE", std::string(300, 'x'));
  // Shares its date with NF-7, so ESPECIE decides: BOL sorts before CTE, and NF-7 comes first
  // although inserted last. NF-9, a day later, becomes row 2.
  pendente("01/01/2024", "NF-8", "CTE", "Conta contábil sem plano");
  pendente("01/01/2024", "NF-7", "BOL", "Centro de custo inativo");
  // Taken from the server's date, not the workstation's; the period expected below is today,
  // although the rows are dated January 2024.
  const std::string hoje = platform::DateToStr(BuscaDataServidor());
  TScriptedDriver s;
  s.On("F_ProcessarContabilizacaoInconsistencia", [&](TCustomForm& f) {
    auto& t = static_cast<TF_ProcessarContabilizacaoInconsistencia&>(f);
    TcxGridTableView& v = *t.cxGrid1DBTableView1;
    // An ASSERT, since the cell checks below need rows 0 to 2; on failure it leaves only this
    // lambda.
    ASSERT_EQ(v.RecordCount(), 3);
    EXPECT_EQ(v.FooterSummaryText(0), "Total:3");
    // by DATA, then ESPECIE; the description cut at 250 characters
    EXPECT_EQ(v.DisplayText(0, v.GetColumnByFieldName("CHAVE")), "NF-7");
    EXPECT_EQ(v.DisplayText(1, v.GetColumnByFieldName("CHAVE")), "NF-8");
    EXPECT_EQ(v.DisplayText(2, v.GetColumnByFieldName("DESCRICAO")).size(), 250u);
    EXPECT_EQ(v.Columns(5)->Caption, "Descrição");
    EXPECT_EQ(t.sEmpresaContabil, "EMPRESA DEMONSTRAÇÃO LTDA");
    EXPECT_EQ(t.sPeriodoContabil, hoje + " a " + hoje);
    UserClick(f, "B_Imprime");
  });
  s.Reply(mrCancel);  // the print dialog (printing: Impressao_test.cpp)
  // The cancelled print leaves the listing open, so the same form needs a second step to close it.
  s.On("F_ProcessarContabilizacaoInconsistencia", [](TCustomForm& f) { UserClick(f, "B_Sair"); });
  falha("ORA-20001: CTB_ONLINE: erro na contabilização on-line");
  EXPECT_TRUE(s.Done()) << s.Pending() << s.Error();
  EXPECT_FALSE(mostrou("F_Erro")) << TranscriptText();
  EXPECT_NE(TranscriptText().find("PrintDialog"), std::string::npos);
  EXPECT_EQ(linhas("INCONSISTENCIA_CONTABILIZACAO"), 0);
  EXPECT_EQ(linhas("INCONSISTENCIA_CONTABIL_PENDENTE"), 0);
  EXPECT_EQ(F_ProcessarContabilizacaoInconsistencia, nullptr);
  EXPECT_EQ(F_Erro->sMensagemTecnica, "") << "the error form took no part";
}

// The marker is matched by case: ctb_online opens F_Erro, and the pending row stays where it was.
TEST_F(Contabilizacao, EmMinusculasVaiPeloCaminhoComum) {
  pendente("01/01/2024", "NF-8", "CTE", "Conta contábil sem plano");
  TScriptedDriver s;
  s.On("F_Erro", [](TCustomForm& f) { UserClick(f, "SpeedButton1"); });
  falha("ORA-20001: ctb_online: erro");
  EXPECT_TRUE(s.Done()) << s.Pending() << s.Error();
  EXPECT_EQ(F_Erro->sMensagemTecnica, "ORA-20001: ctb_online: erro");
  EXPECT_EQ(linhas("INCONSISTENCIA_CONTABIL_PENDENTE"), 1) << "nothing recorded nor cleared";
  EXPECT_EQ(linhas("INCONSISTENCIA_CONTABILIZACAO"), 0);
}

TEST_F(Contabilizacao, SemInconsistenciasNadaMostraELimpaDoMesmoJeito) {
  TScriptedDriver s;  // no step: showing a form would be a script error
  // The bare marker, with no ORA number before it, is enough to keep F_Erro closed.
  falha("CTB_ONLINE");
  EXPECT_TRUE(s.Error().empty()) << s.Error();
  EXPECT_TRUE(Transcript().empty()) << TranscriptText();
  EXPECT_EQ(linhas("INCONSISTENCIA_CONTABILIZACAO"), 0);
}

TEST_F(Contabilizacao, QuandoMostrarFalhaLimpaEPassaAFalhaAdiante) {
  pendente("01/01/2024", "NF-8", "CTE", "Conta contábil sem plano");
  TScriptedDriver s;  // the form shows, and no step is left for it: the modal loop fails
  // The driver's error passes through Translate and falha up to here, so the clean-up checked
  // below has to happen on the exception path too.
  EXPECT_THROW(falha("ORA-20001: CTB_ONLINE"), EModalDriverError);
  EXPECT_EQ(linhas("INCONSISTENCIA_CONTABILIZACAO"), 0);
  EXPECT_EQ(linhas("INCONSISTENCIA_CONTABIL_PENDENTE"), 0);
  EXPECT_EQ(F_ProcessarContabilizacaoInconsistencia, nullptr) << "released";
  EXPECT_FALSE(mostrou("F_Erro"));
}

// The report goes to the printer through the print dialog: header with the
// company and period, a row per inconsistency with its whole text in a memo
// that stretches to it (too tall for what is left of the first page, it
// starts the second), the footer on every page.
TEST_F(Contabilizacao, ImprimeORelatorioNaImpressora) {
  std::string longo;
  // Numbered words let a lost one be named. The loop stops after palavra373, at 3995 characters.
  for (int i = 1; longo.size() < 3990; ++i) longo += "palavra" + std::to_string(i) + " ";
  for (int i = 0; i < 40; ++i) pendente("01/01/2024", "NF-8", "CTE", "Conta contábil sem plano");
  // The later date, not the order of insertion, puts this row after the 40 others.
  pendente("02/01/2024", "NF-9", "NFE", longo);  // last: too tall for what the first page has left
  // Must exist before the error is raised, as it captures the print job read from impressos.
  platform::os::FakeShell spooler;
  const std::string hoje = platform::DateToStr(BuscaDataServidor());
  TScriptedDriver s;
  s.On("F_ProcessarContabilizacaoInconsistencia", [](TCustomForm& f) { UserClick(f, "B_Imprime"); })
      .Reply(mrOk)
      .On("F_ProcessarContabilizacaoInconsistencia", [](TCustomForm& f) { UserClick(f, "B_Sair"); });
  falha("ORA-20001: CTB_ONLINE: erro");
  EXPECT_TRUE(s.Done()) << s.Pending() << s.Error();
  ASSERT_EQ(spooler.impressos.size(), 1u);
  teste::PastaDeTeste pasta("contabil");
  // The temporary stream is closed at the end of this statement, so the file is complete before
  // pdftotext reads it.
  std::ofstream(pasta / "relatorio.pdf", std::ios::binary) << spooler.impressos[0];
  const std::string texto = teste::SaidaDe("pdftotext " + teste::Aspas(pasta / "relatorio.pdf") + " -");
  const std::string partes[] = {"Relação Inconsistências Contabilização", "Empresa:",
                                "EMPRESA DEMONSTRAÇÃO LTDA", "Período:", hoje + " a " + hoje,
                                "Espécie", "Conta contábil sem plano", "NF-9"};
  for (const std::string& parte : partes)
    EXPECT_NE(texto.find(parte), std::string::npos) << parte;
  // Every word of the memo, none cut: each followed by a blank or a line break.
  for (int i = 1; longo.find("palavra" + std::to_string(i) + " ") != std::string::npos; ++i) {
    const std::string w = "palavra" + std::to_string(i);
    // Searching for the bare word would let palavra1 be found inside palavra10 and hide a loss.
    const std::size_t at = texto.find(w + " ") != std::string::npos ? texto.find(w + " ") : texto.find(w + "\n");
    ASSERT_NE(at, std::string::npos) << w;
  }
  std::size_t paginas = 0;
  // Counts pages by the footer's label; at + 1 steps past the match just counted.
  for (std::size_t at = texto.find("Pag.:"); at != std::string::npos; at = texto.find("Pag.:", at + 1)) ++paginas;
  EXPECT_EQ(paginas, 2u);
  EXPECT_NE(texto.find("Talvo - Sistemas Corporativos - RB"), std::string::npos);
}

// Two workstations on one database: the listing and the whole-table clean-up
// of one never see the other's rows.
TEST(ContabilizacaoSessoes, AsLinhasDeOutraSessaoFicam) {
  // A file on disk, as both sessions must open the same database; the process id keeps parallel
  // runs apart.
  const std::string arquivo =
      (std::filesystem::temp_directory_path() / ("contabil_" + std::to_string(::getpid()) + ".db"))
          .string();
  const auto apaga = [&] {
    for (const char* s : {"", "-wal", "-shm", "-journal", "-seq", "-seq-wal", "-seq-shm"})
      std::filesystem::remove(arquivo + s);
  };
  // Clears leftovers of an earlier run; the call at the end comes after the inner block has
  // destroyed both sessions.
  apaga();
  {
    auto outra = suite::CreateDatabase(arquivo);
    auto nossa = suite::CreateDatabase(arquivo);
    platform::oracle::Binds b{{"d", platform::Variant("01/01/2024")},
                              {"c", platform::Variant("OUTRA")},
                              {"e", platform::Variant("NFE")},
                              {"t", platform::Variant("da outra estação")}};
    outra->Execute(kPendente, b);
    platform::oracle::Binds none;
    // Records the other session's row first, so it is already in the listing table when ours is
    // listed and cleared.
    outra->Execute("BEGIN  TALVO_FIS.PKG_INCONSISTENCIA_CONTABIL.grava_inconsistencia;END;", none);
    // Index 1 is the "c" bind, so the order of the list above matters; the two rows differ only in
    // CHAVE.
    b[1].value = platform::Variant("NOSSA");
    nossa->Execute(kPendente, b);

    platform::db::TDatabase database;
    database.DatabaseName = "Data_Base";
    // Binds the forms' database to our session; nossa keeps ownership, so the handle is detached
    // before nossa is destroyed.
    database.SetHandle(nossa.get());
    Application->CreateForm(F_Erro);
    Application->OnException = [](TObject* s, const std::exception& e) { F_Erro->Translate(s, e); };
    {
      TScriptedDriver s;
      s.On("F_ProcessarContabilizacaoInconsistencia", [](TCustomForm& f) {
        auto& t = static_cast<TF_ProcessarContabilizacaoInconsistencia&>(f);
        EXPECT_EQ(t.cxGrid1DBTableView1->RecordCount(), 1) << "only this session's run";
        UserClick(f, "B_Sair");
      });
      try {
        throw OracleError("ORA-20001: CTB_ONLINE");
      } catch (...) {
        Application->HandleException(nullptr);
      }
      EXPECT_TRUE(s.Done()) << s.Error();
    }
    // Removed before F_Erro is freed, because the handler dereferences it.
    Application->OnException = nullptr;
    FreeAndNil(F_Erro);
    Application->ProcessMessages();
    database.SetHandle(nullptr);
    auto c = outra->Query("SELECT CHAVE FROM TALVO_FIS.INCONSISTENCIA_CONTABILIZACAO", none);
    ASSERT_TRUE(c->Next());
    EXPECT_EQ(c->Value(0).AsString(), "OUTRA");
    // Zero here while outra still reads its row shows that each session sees only its own rows.
    auto n = nossa->Query("SELECT COUNT(*) FROM TALVO_FIS.INCONSISTENCIA_CONTABILIZACAO", none);
    ASSERT_TRUE(n->Next());
    EXPECT_EQ(n->Value(0).AsInteger(), 0);
  }
  apaga();
}

}  // namespace
}  // namespace core
