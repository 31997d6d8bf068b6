// Calvessa_test.cpp - the Calvessa and Dravin layouts on the demo invoice
// 1901 moved to company 1, and the Tuvarro layout they hand company 3 to
// (the invoice as the demo has it), read back from the printer's bytes.
#include "print_layouts/U_ImpressaoNotaEntradaDravin.h"
#include "print_layouts/U_Impressao_Nota_Entrada_Calvessa.h"
#include "print_layouts/tests/ImpressaoSuite.h"

#include <functional>

namespace print_layouts::teste {
namespace {

using platform::vcl::mrOk;
using platform::vcl::TScriptedDriver;
using Layout = void (*)(platform::vcl::TComponent*, platform::print::TRDprint*, double);
using L = platform::print::teste::LeituraEscP;

// Prints the demo invoice through two layout functions, decodes the ESC/P bytes that reach the
// shell and checks single rows and columns of the page. Empresa picks the company, a case's
// prepara writes items and observation, Imprime runs the layout and folds abort and messages into
// one string, and Leitura gives the page back. The cases share one invoice and one printer object,
// so their order matters, as does the mark that Empresa clears. Goldens then compares whole jobs,
// decoded and raw, with stored files.
constexpr const char* kAbortoExcesso = "<abort> A nota possui mais itens que o permitido!";

class Calvessa : public ImpressaoSuite {
 protected:
  void SetUp() override {
    ImpressaoSuite::SetUp();
    // Builds a code that can be recognised on the page from the row's own id: the first case looks
    // for B71.
    Exec("UPDATE TALVO_FIS.CLASSIFICACAO_FISCAL SET CODIGO_CLASSIFICACAO = 'B' || ID_CLASSIFICACAO_FISCAL");
  }
  // Besides the company, USO_INTERNO goes back to NULL, because the same invoice is printed again
  // and again and the refused cases expect Marca() to give "<null>".
  void Empresa(int e) {
    Exec("UPDATE TALVO_MAT.NOTA_ENTRADA SET CODIGO_EMPRESA = :e, USO_INTERNO = NULL WHERE SEQUENCIAL_NOTA_ENTRADA = "
         "1901",
         {{"e", platform::Variant(e)}});
  }
  /// The layout with the printer dialog answered OK on first use; the messages shown and "<abort>" when it ended so.
  std::string Imprime(Layout layout, double nota = kNota) {
    // Jobs and dialogs of the previous case are dropped first; otherwise the count of one job and
    // the collected messages would include them.
    shell.impressos.clear();
    platform::vcl::ClearTranscript();
    TScriptedDriver script;
    script.Reply(mrOk);
    std::string r;
    try {
      layout(nullptr, rd.get(), nota);
    } catch (const platform::EAbort&) {
      r = "<abort>";
    }
    // Only MessageDlg entries are kept, so the answered printer dialog leaves no trace. The abort
    // mark comes first and texts follow after a blank, which is how kAbortoExcesso is spelled,
    // although the message was shown before the abort.
    for (const auto& e : platform::vcl::Transcript())
      if (e.kind == platform::vcl::DialogKind::MessageDlg) r += (r.empty() ? "" : " ") + e.text;
    return r;
  }
};

struct Caso {
  const char* nome;
  Layout layout;
  int empresa;
  std::function<void()> prepara;
  // A bare "<abort>" goes with a job that was sent and marked; with the message behind it, nothing
  // was sent.
  const char* fim;  ///< what Imprime returns
  bool marcada;
  std::function<void(const L&)> confere;  ///< the page, when a job was sent
};

TEST_F(Calvessa, Casos) {
  auto itens = [this](int n, std::size_t obs) {
    return [=, this] {
      Itens(n);
      Observacoes(std::string(obs, 'o'));
    };
  };
  // The preparation runs before the SQL because the statement may change rows that the preparation
  // writes, such as the tax situation of the items.
  auto soma = [this](auto a, const char* sql) {
    return [=, this] {
      a();
      Exec(sql);
    };
  };
  // The loop restores nothing beyond what Empresa and prepara write. The titles are therefore
  // checked before the case that deletes them, and the later cases do not look for titles.
  const Caso casos[] = {
      // Tuvarro (company 3 through either): 20 item lines, any observation passes them
      {"tuvarro 20", &imprime_nota_entrada_calvessa, 3,
       soma(itens(20, 0), "UPDATE TALVO_MAT.ITEM_ENTRADA SET CODIGO_SITUACAO_TRIBUTARIA = '00'"), "<abort>", true,
       [](const L& l) {
         EXPECT_EQ(l.texto.substr(0, 38), "ESC/P lpp=8 linhas=86 cpi=20 tabela=1\n");
         // Twenty items fill rows 30 to 49, one row each. Linha counts from 1 but substr from 0,
         // so offset 64 below is column 65.
         EXPECT_EQ(l.Linha(1, 30).substr(0, 4), "7101");
         EXPECT_EQ(l.Linha(1, 49).substr(0, 4), "7101");
         EXPECT_EQ(l.Linha(1, 30).substr(64, 8), "B71  00 ") << l.Linha(1, 30);
         EXPECT_NE(l.Linha(1, 7).find("XX"), std::string::npos);
         EXPECT_NE(l.Linha(1, 15).find("00000110 - "), std::string::npos);  // the supplier's entity
       }},
      {"tuvarro 20 e observacao", &ImprimeNotaEntradaDravin, 3, itens(20, 1), kAbortoExcesso, false, nullptr},
      // the first two titles on 22 and 23, the amount in words at 22/58 (a to z raised, cut to 80)
      {"tuvarro titulos", &imprime_nota_entrada_calvessa, 3, itens(2, 0), "<abort>", true,
       [](const L& l) {
         EXPECT_EQ(l.Linha(1, 22).substr(0, 6), "4520/1");
         EXPECT_EQ(l.Linha(1, 22).substr(21, 10), "  1.065,33");
         EXPECT_EQ(l.Linha(1, 22).substr(39, 10), "12/07/2024");
         EXPECT_EQ(l.Linha(1, 22).substr(57), "TReS MIL, CENTO E NOVENTA E SEIS REAIS");
         EXPECT_EQ(l.Linha(1, 23).substr(0, 6), "4520/2");
         // Searched in the whole text, so the third title may not turn up on another row either.
         EXPECT_EQ(l.texto.find("4520/3"), std::string::npos);
       }},
      {"tuvarro sem titulos", &imprime_nota_entrada_calvessa, 3,
       soma(itens(2, 0), "DELETE FROM TALVO_FIN.TITULO_PAGAR WHERE SEQUENCIAL_NOTA_ENTRADA = 1901"), "<abort>", true,
       [](const L& l) {
         // Needs a row of at least 57 characters: the words must keep column 58 when no title
         // stands before them.
         EXPECT_EQ(l.Linha(1, 22).substr(0, 57), std::string(57, ' '));
         EXPECT_EQ(l.Linha(1, 23), "");
       }},
      {"tuvarro total 0", &imprime_nota_entrada_calvessa, 3,
       soma(itens(2, 0), "UPDATE TALVO_MAT.NOTA_ENTRADA SET VALOR_TOTAL = 0 WHERE SEQUENCIAL_NOTA_ENTRADA = 1901"), "<abort>",
       true, [](const L& l) { EXPECT_LT(l.Linha(1, 22).size(), 58u); }},
      {"tuvarro extenso longo", &imprime_nota_entrada_calvessa, 3,
       soma(itens(2, 0),
            "UPDATE TALVO_MAT.NOTA_ENTRADA SET VALOR_TOTAL = 1777777.77 WHERE SEQUENCIAL_NOTA_ENTRADA = 1901"),
       "<abort>", true,
       [](const L& l) {
         // accented letters stay small until RemoveAcentos ("MILHaO", "TReS"); 80 characters, the last a blank
         EXPECT_EQ(l.Linha(1, 22).substr(57), "UM MILHaO, SETECENTOS E SETENTA E SETE MIL, SETECENTOS E SETENTA E SETE REAIS E");
       }},
      // Calvessa and Dravin: 18 items and three observation pieces pass 20
      {"calvessa 266", &imprime_nota_entrada_calvessa, 1, itens(18, 266), "", true,
       [](const L& l) {
         EXPECT_EQ(l.texto.substr(0, 38), "ESC/P lpp=8 linhas=86 cpi=20 tabela=1\n");
         EXPECT_EQ(l.Linha(1, 29).substr(11, 4), "7101");
         EXPECT_EQ(l.Linha(1, 46).substr(11, 4), "7101");
         EXPECT_EQ(l.Linha(1, 47), "");
         EXPECT_EQ(l.Linha(1, 48), std::string(21, ' ') + std::string(133, 'o'));
         EXPECT_EQ(l.Linha(1, 49), std::string(21, ' ') + std::string(133, 'o'));
         EXPECT_EQ(l.Linha(1, 50), "");
         EXPECT_NE(l.Linha(1, 18).find("00000110 - AGROPECUARIA BOA VISTA"), std::string::npos) << l.Linha(1, 18);
       }},
      {"calvessa 267", &imprime_nota_entrada_calvessa, 1, itens(18, 267), kAbortoExcesso, false, nullptr},
      {"dravin 266", &ImprimeNotaEntradaDravin, 1, itens(18, 266), "", true,
       [](const L& l) {
         EXPECT_EQ(l.texto.substr(0, 39), "ESC/P lpp=8 linhas=100 cpi=20 tabela=1\n");
         EXPECT_EQ(l.Linha(1, 26).substr(10, 4), "7101");
         EXPECT_EQ(l.Linha(1, 46).substr(21, 4), "oooo");
       }},
      {"dravin 267", &ImprimeNotaEntradaDravin, 1, itens(18, 267), kAbortoExcesso, false, nullptr},
      // 300 characters: 133, 133 and 34 on the second to fourth lines below the last item
      {"calvessa 300", &imprime_nota_entrada_calvessa, 1, itens(3, 300), "", true,
       [](const L& l) {
         EXPECT_EQ(l.Linha(1, 32), "");
         EXPECT_EQ(l.Linha(1, 33).size(), 21u + 133);
         EXPECT_EQ(l.Linha(1, 34).size(), 21u + 133);
         EXPECT_EQ(l.Linha(1, 35), std::string(21, ' ') + std::string(34, 'o'));
       }},
      // a key of no invoice: company 0, no dispatch, nothing sent
      {"calvessa sem nota", &imprime_nota_entrada_calvessa, 1, itens(1, 0), "", false, nullptr},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    Empresa(c.empresa);
    c.prepara();
    // The missing key is chosen by the case's name, so renaming that case would make it print the
    // demo invoice. Marca() still has to show that invoice unmarked.
    const bool semNota = std::string_view(c.nome).find("sem nota") != std::string_view::npos;
    EXPECT_EQ(Imprime(c.layout, semNota ? 999999 : kNota), c.fim);
    EXPECT_EQ(Marca(), c.marcada ? "I" : "<null>");
    EXPECT_FALSE(rd->Aberto());
    // An empty confere stands for "no job expected"; a case that prints must supply one.
    if (!c.confere) {
      EXPECT_TRUE(shell.impressos.empty());
      continue;
    }
    ASSERT_EQ(shell.impressos.size(), 1u);
    const L l = Leitura();
    EXPECT_TRUE(l.ok);
    // substr throws when a row is shorter than its offset. Caught here, it fails this case with
    // the page as text and lets the next cases run.
    try {
      c.confere(l);
    } catch (const std::exception& e) {
      ADD_FAILURE() << e.what() << "\n" << l.texto;
    }
  }
}

TEST_F(Calvessa, Goldens) {
  Empresa(1);
  Observacoes("ENTREGA NA PLANTA DE DOURADOS.");
  EXPECT_EQ(Imprime(&imprime_nota_entrada_calvessa), "");
  ConfereGolden("calvessa.txt", Leitura().texto);
  ConfereGolden("calvessa.prn", UltimoTrabalho());
  // The company is already 1; the call is repeated to clear the mark left by the first print. The
  // observation set above stays for all three layouts.
  Empresa(1);
  EXPECT_EQ(Imprime(&ImprimeNotaEntradaDravin), "");
  ConfereGolden("dravin.txt", Leitura().texto);
  ConfereGolden("dravin.prn", UltimoTrabalho());
  Empresa(3);
  EXPECT_EQ(Imprime(&ImprimeNotaEntradaDravin), "<abort>");
  ConfereGolden("tuvarro.txt", Leitura().texto);
  ConfereGolden("tuvarro.prn", UltimoTrabalho());
}

}  // namespace
}  // namespace print_layouts::teste
