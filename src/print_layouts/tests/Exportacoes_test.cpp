// Exportacoes_test.cpp - the export table, the lookup by name, what an
// export does with errors, and the list form's print command.
#include "entry_invoice/U_Nota_Entrada_Novo.h"
#include "platform/db/FaultInjection.h"
#include "platform/db/Query.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/UserInput.h"
#include "print_layouts/tests/ImpressaoSuite.h"

#include <string>
#include <vector>

namespace print_layouts::teste {
namespace {

using entry_invoice::ErroCarregandoDll;
using entry_invoice::ProcuraProcedimentoImpressao;
using platform::vcl::mrOk;
using platform::vcl::TScriptedDriver;

class Exportacoes : public ImpressaoSuite {
 protected:
  void TearDown() override {
    InstalaExportacoes();
    ImpressaoSuite::TearDown();
  }
  /// What the error form was given, one a line.
  std::vector<std::string> erros;
  void CapturaErros() {
    platform::vcl::Application->OnException = [this](platform::vcl::TObject*, const std::exception& e) {
      erros.push_back(e.what());
    };
  }
};

TEST_F(Exportacoes, ProcuraPeloNome) {
  struct Caso {
    const char* nome;
    const char* texto;
    bool acha;
  };
  const Caso casos[] = {
      {"vazio", "", false},
      {"só brancos", "   ", false},
      {"brancos em volta", "  ex_imprime_nota_entrada_zentaro ", true},
      {"exato", "ex_ImprimeNotaEntradaDravin", true},
      {"outra caixa", "EX_IMPRIME_NOTA_ENTRADA_ZENTARO", false},
      {"desconhecido", "ex_imprime_nota_entrada_outra", false},
      {"o procedimento, não a exportação", "imprime_nota_entrada_zentaro", false},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    if (c.acha) {
      EXPECT_NE(ProcuraProcedimentoImpressao(c.texto), nullptr);
    } else {
      try {
        ProcuraProcedimentoImpressao(c.texto);
        ADD_FAILURE() << "resolved";
      } catch (const ErroCarregandoDll& e) {
        EXPECT_STREQ(e.what(), "erro tratado");
      }
    }
  }
  // without the library's table (no module): not found either
  entry_invoice::DefineExportacoes(nullptr);
  EXPECT_THROW(ProcuraProcedimentoImpressao("ex_imprime_nota_entrada_zentaro"), ErroCarregandoDll);
}

// Each of the eighteen names calls its layout: on a key of no invoice none prints or says anything.
TEST_F(Exportacoes, DezoitoNomesTodosDisponiveis) {
  ASSERT_EQ(print_layouts::Exportacoes().size(), 18u);
  for (const TExportacao& e : print_layouts::Exportacoes()) {
    SCOPED_TRACE(e.nome);
    EXPECT_EQ(ProcuraExportacao(e.nome), e.procedimento);
    platform::vcl::ClearTranscript();
    // the layout that opens the printer dialog first, and the paged ones on the component's first
    // use (their final part runs also for no invoice): cancelled, nothing printed
    const std::string_view nome = e.nome;
    const bool paginado = nome.find("_continuo") != nome.npos || nome.find("_wendal") != nome.npos ||
                          nome.find("_lumbra") != nome.npos || nome.find("OstrevoKalinde") != nome.npos;
    const bool dialogo = nome == "ex_imprime_nota_entrada_palvoreto" || nome == "ex_imprime_nota_entrada_tesmira" ||
                         (paginado && rd->Tag() == 0);
    TScriptedDriver script;
    if (dialogo) script.Reply(platform::vcl::mrCancel);
    ExecutaExportacao(e.nome, nullptr, rd.get(), 999999);
    EXPECT_TRUE(script.Done());
    for (const auto& d : platform::vcl::Transcript())
      EXPECT_EQ(d.kind, platform::vcl::DialogKind::PrintDialog) << d.text;
  }
  EXPECT_TRUE(shell.chamadas.empty());
}

TEST_F(Exportacoes, AbortoSilenciosoFicaEOutrosErrosVaoAoFormulario) {
  CapturaErros();
  Exec("INSERT INTO TALVO_FIS.EMPRESA (CODIGO_EMPRESA, RAZAO_SOCIAL) VALUES (4, 'PLANTA TAQUEN')");
  Exec("UPDATE TALVO_MAT.NOTA_ENTRADA SET CODIGO_EMPRESA = 4 WHERE SEQUENCIAL_NOTA_ENTRADA = 1901");
  {
    TScriptedDriver script;
    script.Reply(mrOk);
    ExecutaExportacao("ex_imprime_nota_entrada_zentaro", nullptr, rd.get(), kNota);  // the dispatch's abort
  }
  EXPECT_TRUE(erros.empty());
  ASSERT_EQ(shell.impressos.size(), 1u);
  EXPECT_EQ(Leitura().texto.substr(0, 38), "ESC/P lpp=8 linhas=96 cpi=20 tabela=1\n");
  // the marking fails: the error form shows it, the invoice stays unmarked
  Exec("UPDATE TALVO_MAT.NOTA_ENTRADA SET USO_INTERNO = NULL WHERE SEQUENCIAL_NOTA_ENTRADA = 1901");
  platform::db::FailNthWrite(1);
  ExecutaExportacao("ex_imprime_nota_entrada_zentaro_taquen", nullptr, rd.get(), kNota);
  EXPECT_EQ(erros.size(), 1u);
  EXPECT_EQ(Marca(), "<null>");
}

TEST_F(Exportacoes, SemComponenteAExportacaoUsaOSeu) {
  TScriptedDriver script;
  script.Reply(mrOk);
  ExecutaExportacao("ex_imprime_nota_entrada_zentaro", nullptr, nullptr, kNota);
  EXPECT_EQ(shell.impressos.size(), 1u);
  EXPECT_EQ(Marca(), "I");
}

// ---- the list form's print command --------------------------------------------------

struct Chamada {
  platform::vcl::TComponent* owner = nullptr;
  platform::print::TRDprint* rd = nullptr;
  double nota = 0;
  int vezes = 0;
};
Chamada& chamada() {
  static Chamada c;
  return c;
}
void registra(platform::vcl::TComponent* o, platform::print::TRDprint* r, double n) {
  chamada() = {o, r, n, chamada().vezes + 1};
}
void falhaComoDll(platform::vcl::TComponent*, platform::print::TRDprint*, double) {
  throw ErroCarregandoDll("erro tratado");
}
entry_invoice::TProcedimentoImpressao procuraTeste(std::string_view nome) {
  if (nome == "ex_registra") return &registra;
  if (nome == "ex_falha") return &falhaComoDll;
  return ProcuraExportacao(nome);
}

TEST_F(Exportacoes, ComandoDeImpressaoDaLista) {
  platform::SetClock({});  // the list shows the demo's last 60 days
  Exec("BEGIN TALVO.PKG_TALVO.SET_EMPRESA(1); END;");
  entry_invoice::DefineExportacoes(&procuraTeste);
  entry_invoice::DefineDialogoImpressao(nullptr);  // the dialog's own steps: Dialogo_test.cpp
  platform::vcl::Application->CreateForm(entry_invoice::F_Nota_Entrada_Novo);
  entry_invoice::TF_Nota_Entrada_Novo* lista = entry_invoice::F_Nota_Entrada_Novo;
  lista->Show();
  ASSERT_FALSE(lista->Q_Nota_Entrada->Eof());
  const double atual = lista->Q_Nota_Entrada->FieldByName("SEQUENCIAL_NOTA_ENTRADA").AsFloat();
  auto configura = [&](const char* nome) {
    Exec("UPDATE TALVO.CONFIG_TALVO SET IMPRIME_NOTA_ENTRADA = :n",
         {{"n", nome ? platform::Variant(nome) : platform::Variant::Null()}});
  };
  // a name that does not resolve: the list's own message, nothing else
  for (const char* nome : {static_cast<const char*>(nullptr), "", "EX_REGISTRA", "ex_outra"}) {
    SCOPED_TRACE(nome ? nome : "<null>");
    configura(nome);
    platform::vcl::ClearTranscript();
    TScriptedDriver script;
    script.Reply(mrOk, "Não foi possível executar a impressão da nota!");
    lista->ImprimeNotaEntrada();
    EXPECT_TRUE(script.Done());
  }
  EXPECT_EQ(chamada().vezes, 0);
  // the procedure gets the list, its print component and the current key
  configura(" ex_registra ");
  lista->ImprimeNotaEntrada();
  EXPECT_EQ(chamada().vezes, 1);
  EXPECT_EQ(chamada().owner, lista);
  EXPECT_EQ(chamada().rd, lista->RDprint);
  EXPECT_EQ(chamada().nota, atual);
  EXPECT_EQ(lista->RDprint->Tag(), 0);
  EXPECT_EQ(lista->RDprint->PortaComunicacao, "LPT1");
  // the procedure's own errors pass on, ErroCarregandoDll too
  configura("ex_falha");
  EXPECT_THROW(lista->ImprimeNotaEntrada(), ErroCarregandoDll);
  // a company that issues NF-e: its text file is not there yet; the layout only in the test environment
  configura("ex_registra");
  lista->utiliza_nfe = 1;
  for (int ambiente : {1, 2}) {
    SCOPED_TRACE(ambiente);
    lista->tipo_ambiente = ambiente;
    const int antes = chamada().vezes;
    TScriptedDriver script;
    script.Reply(mrOk, "arquivo texto da NF-e ainda não está disponível");
    lista->ImprimeNotaEntrada();
    EXPECT_TRUE(script.Done());
    EXPECT_EQ(chamada().vezes, antes + (ambiente == 2 ? 1 : 0));
  }
  // with the print dialog: Cancel prints nothing, OK prints
  lista->utiliza_nfe = 0;
  InstalaExportacoes();
  entry_invoice::DefineExportacoes(&procuraTeste);
  for (const char* botao : {"B_Cancela", "B_OK"}) {
    SCOPED_TRACE(botao);
    const int antes = chamada().vezes;
    TScriptedDriver script;
    script.On("F_Nota_Entrada_Impressao", [&](platform::vcl::TCustomForm& f) { platform::vcl::UserClick(f, botao); });
    lista->ImprimeNotaEntrada();
    EXPECT_TRUE(script.Done());
    EXPECT_EQ(chamada().vezes, antes + (std::string_view(botao) == "B_OK" ? 1 : 0));
  }
  lista->Free();
  entry_invoice::F_Nota_Entrada_Novo = nullptr;
}

}  // namespace
}  // namespace print_layouts::teste
