// Certificado_test.cpp - the certificate and transit-guide print form on an
// outgoing invoice 5501 of company 1 (key 8101, customer 1921) with three
// items in two groups: CARNE BOVINA RESFRIADA (product 8201, edible) and
// SEBO IND (product 8202, not edible).
#include "print_layouts/forms/U_Rel_Nota_Avulsa_Certificado_Inspecao.h"

#include "core/forms/Contratos.h"
#include "core/forms/NumEdit.h"
#include "platform/db/Query.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/UserInput.h"
#include "print_layouts/tests/ImpressaoSuite.h"

#include <functional>

namespace print_layouts::teste {
namespace {

using namespace platform::vcl;
using platform::Variant;
using platform::print::TQteLpp;
using platform::print::TTamanhoFonte;

// Drives the certificate and transit-guide form from its public contract and checks what a print
// procedure finds when the form calls it. SetUp writes one invoice and registers procedimento
// under the name held in the configuration. Mostra shows the form, runs a test's steps and closes
// it; Imprime builds on it by choosing a type, clicking print and decoding the job. The procedure
// records the printer's page in the global chamada and then runs the body placed there, so a test
// must set that body before the click. Names registered by a test are taken out again by passing
// nullptr.
constexpr const char* kForm = "F_Rel_Nota_Avulsa_Certificado_Inspecao";
// Matches none of the names with a page of their own, so printing through it shows the default
// page.
constexpr const char* kProcedimento = "ex_impressao_teste";

using TF = TF_Rel_Nota_Avulsa_Certificado_Inspecao;

/// What the test procedure saw and does: the page RDprint1 was given, and a body of the test's.
struct Chamada {
  int vezes = 0;
  bool aberto = false;
  int linhas = 0, colunas = 0;
  TQteLpp lpp = TQteLpp::Seis;
  TTamanhoFonte fonte = TTamanhoFonte::S10cpp;
  bool preview = false;
  std::function<void(TF&)> corpo;
};
// Global because the registry takes a plain function pointer, which cannot carry a test's state.
Chamada chamada;

void procedimento(TF& f) {
  // Counted before anything else, so a call whose body throws is still counted. The page is also
  // copied before the body runs and can change it.
  ++chamada.vezes;
  chamada.aberto = f.RDprint1->Aberto();
  chamada.linhas = f.RDprint1->TamanhoQteLinhas;
  chamada.colunas = f.RDprint1->TamanhoQteColunas;
  chamada.lpp = f.RDprint1->TamanhoQteLPP;
  chamada.fonte = f.RDprint1->FonteTamanhoPadrao;
  chamada.preview = f.RDprint1->OpcoesPreview.Preview;
  if (chamada.corpo) chamada.corpo(f);
}

class Certificado : public ImpressaoSuite {
 protected:
  void SetUp() override {
    ImpressaoSuite::SetUp();
    // Starts from zero calls and no body, since the tests compare vezes with exact counts.
    chamada = {};
    Exec("UPDATE TALVO_FIS.EMPRESA SET CIDADE = 'DOURADOS', UF = 'MS', SIF = '1234', ENDERECO = 'ROD. BR 163' "
         "WHERE CODIGO_EMPRESA = 1");
    Exec("UPDATE TALVO_FIN.CLIENTE SET CIDADE = 'CAMPO GRANDE', ENDERECO = 'RUA DAS PALMEIRAS', NUMERO = '150' "
         "WHERE CODIGO_CLIENTE = 1921");
    // State 'I' is what lets the form find products; the refusal test switches it to 'C'. The
    // issue date, 14 June, differs from the 15 June expected in most totals blocks, which tells
    // the two dates apart.
    Exec("INSERT INTO TALVO_MAT.NOTA_SAIDA (SEQUENCIAL_NOTA_SAIDA, CODIGO_EMPRESA, NOTA_SAIDA, ESPECIE, SERIE, "
         "SITUACAO, CODIGO_CLIENTE, DATA_EMISSAO, MARCA) VALUES (8101, 1, 5501, 'NF', '1', 'I', 1921, "
         "TO_DATE('14/06/2024','DD/MM/YYYY'), 'BOI FORTE')");
    Exec("INSERT INTO TALVO_VEN.PRODUTO (CODIGO_PRODUTO, DESCRICAO, DESCRICAO_CERTIFICADO, COMESTIVEL, "
         "ESPECIE_VOLUME) VALUES (8201, 'PICANHA', 'CARNE BOVINA RESFRIADA', 1, 'CAIXAS')");
    // No DESCRICAO_CERTIFICADO here, so the group is expected under the item's text "SEBO IND" and
    // not under the product's "SEBO".
    Exec("INSERT INTO TALVO_VEN.PRODUTO (CODIGO_PRODUTO, DESCRICAO, COMESTIVEL, ESPECIE_VOLUME) VALUES "
         "(8202, 'SEBO', 0, 'SACOS')");
    const struct {
      int seq, item;
      const char* descricao;
      double quantidade, peso;
      const char* unidade;
      // The first two items fall into one group: quantity 10 + 5 = 15 and weight 250.5 + 100 =
      // 350.5. With the 40 of the third, the weight of the invoice is 390.5.
      int produto;
    } itens[] = {{8301, 1, "PICANHA BOV", 10, 250.5, "CX", 8201},
                 {8302, 2, "PICANHA BOV", 5, 100, "CX", 8201},
                 {8303, 3, "SEBO IND", 2, 40, "SC", 8202}};
    for (const auto& i : itens)
      Exec("INSERT INTO TALVO_MAT.ITEM_NOTA_SERVICO (SEQUENCIAL_ITEM_NOTA_SERVICO, SEQUENCIAL_NOTA_SAIDA, "
           "NUMERO_ITEM, DESCRICAO, QUANTIDADE, PESO, UNIDADE, CODIGO_PRODUTO) VALUES (:s, 8101, :n, :d, :q, :p, "
           ":u, :c)",
           {{"s", Variant(i.seq)},
            {"n", Variant(i.item)},
            {"d", Variant(i.descricao)},
            {"q", Variant(i.quantidade)},
            {"p", Variant(i.peso)},
            {"u", Variant(i.unidade)},
            {"c", Variant(i.produto)}});
    // Empty parameters make the form fall back on its own values: series 1, 0 degrees and 3
    // copies.
    Exec("UPDATE TALVO_VEN.PARAMETROS SET SERIE_CERTIFICADO = NULL, GRAUS_CERTIFICADO = NULL, VIAS_CERTIFICADO = "
         "NULL, INFORMAR_NUMERO_SIF = 0, IMPRIME_DADOS_CERTIFICADO = 0 WHERE CODIGO_EMPRESA = 1");
    Nomes(kProcedimento, kProcedimento);
    RegistraProcedimentoCertificadoParaTeste(kProcedimento, &procedimento);
  }
  void TearDown() override {
    RegistraProcedimentoCertificadoParaTeste(kProcedimento, nullptr);
    // The body may hold references to locals of the finished test, so it must not outlive it.
    chamada = {};
    ImpressaoSuite::TearDown();
  }
  // A null pointer is written as SQL NULL, while a blank name is stored as given; the refusal test
  // needs both.
  void Nomes(const char* guia, const char* certificado) {
    Exec("UPDATE TALVO.CONFIG_TALVO SET IMPRIME_GUIA_TRANSITO = :g, IMPRIME_CERTIFICADO_INSPECAO = :c",
         {{"g", guia ? Variant(guia) : Variant::Null()}, {"c", certificado ? Variant(certificado) : Variant::Null()}});
  }
  static core::TNFeCertificado Nfe() { return {8101, 5501, 1, "EMPRESA DEMONSTRACAO", "DOURADOS - MS"}; }
  // The cast is unchecked, so it fits only the form that Mostra receives under kForm.
  static TF& F(TCustomForm& f) { return static_cast<TF&>(f); }
  /// A click whose handler may end in the silent abort.
  static void Clica(TCustomForm& f, const char* nome) {
    // Only the silent abort is swallowed, so that a refused click can be followed by another on
    // the same form. Other exceptions reach the test.
    try {
      UserClick(f, nome);
    } catch (const platform::EAbort&) {
    }
  }
  /// The form shown on the invoice through its contract; `passos` drives it, then it is closed. The
  /// messages it shows meanwhile are answered OK, in the order of `mensagens`.
  void Mostra(TScriptedDriver& script, const std::function<void(TF&)>& passos,
              std::initializer_list<const char*> mensagens = {}) {
    // The handler runs inside the contract call below, while passos and the captured references
    // are still alive. Close comes after the steps even when a failed ASSERT returns early from
    // them.
    script.On(kForm, [&](TCustomForm& f) {
      passos(F(f));
      f.Close();
    });
    for (const char* m : mensagens) script.Reply(mrOk, m);
    core::ImprimeCertificadoInspecao()(nullptr, Nfe());
    // Done() fails the test when an expected message was never shown. The global form pointer must
    // be null again, so that the next display starts with a new form.
    EXPECT_TRUE(script.Done()) << script.Pending() << script.Error();
    EXPECT_EQ(F_Rel_Nota_Avulsa_Certificado_Inspecao, nullptr);
  }
  /// One document of type `tipo` printed with the form as `preparo` leaves it; the test procedure runs `corpo`.
  platform::print::teste::LeituraEscP Imprime(int tipo, const std::function<void(TF&)>& corpo,
                                              const std::function<void(TF&)>& preparo = {},
                                              std::initializer_list<const char*> mensagens = {}) {
    // Stored before the form is shown, because the click inside Mostra already runs the procedure.
    chamada.corpo = corpo;
    shell.impressos.clear();
    TScriptedDriver script;
    Mostra(
        script,
        [&](TF& f) {
          // The preparation comes before the type is chosen, so the type given to Imprime wins.
          // Type 0 is the guide and 1 the certificate.
          if (preparo) preparo(f);
          f.rgTipoDocumento->SetItemIndex(tipo);
          Clica(f, "B_Imprime");
        },
        mensagens);
    return Leitura();
  }
};

// The form's start: the company's defaults or the form's own, the SIF box only when informed.
TEST_F(Certificado, AoMostrar) {
  TScriptedDriver script;
  Mostra(script, [](TF& f) {
    EXPECT_EQ(f.Caption(), "Parâmetros de Impressão do Certificado / Guia");
    EXPECT_EQ(f.edSerie->Text(), "1");
    EXPECT_EQ(f.edGrau1->Text(), "0");
    EXPECT_EQ(f.edGrau2->Text(), "GRAUS");
    EXPECT_EQ(f.edVias->Value(), 3);
    EXPECT_EQ(f.rgTipoDocumento->ItemIndex(), -1);
    EXPECT_FALSE(f.EdtSif->Visible());
    EXPECT_FALSE(f.LblSIF->Visible());
    // These 142 columns are what a certificate with an unmatched name keeps, while an unmatched
    // guide is set to 136.
    EXPECT_EQ(f.RDprint1->TamanhoQteColunas, 142);
    EXPECT_EQ(f.RDprint1->TamanhoQteLinhas, 44);
    // the printer set-up a print procedure may open
    TScriptedDriver configura;
    // A second driver answers the printer dialog with cancel, which Setup must return as false. It
    // lives only within these steps.
    configura.Reply(mrCancel);
    EXPECT_FALSE(f.RDprint1->Setup());
    ASSERT_FALSE(platform::vcl::Transcript().empty());
    EXPECT_EQ(platform::vcl::Transcript().back().kind, platform::vcl::DialogKind::PrintDialog);
    EXPECT_EQ(platform::vcl::Transcript().back().caption, "Configuração da Impressora");
  });
  Exec("UPDATE TALVO_VEN.PARAMETROS SET SERIE_CERTIFICADO = '7', GRAUS_CERTIFICADO = '-18', VIAS_CERTIFICADO = 4, "
       "INFORMAR_NUMERO_SIF = 1 WHERE CODIGO_EMPRESA = 1");
  // Makes company 1 the current one of the session; the SIF box is then expected to hold that
  // company's 1234.
  Exec("BEGIN TALVO.PKG_TALVO.SET_EMPRESA(1); END;");
  Mostra(script, [](TF& f) {
    EXPECT_EQ(f.edSerie->Text(), "7");
    EXPECT_EQ(f.edGrau1->Text(), "-18");
    EXPECT_EQ(f.edVias->Value(), 4);
    EXPECT_TRUE(f.EdtSif->Visible());
    EXPECT_TRUE(f.LblSIF->Visible());
    EXPECT_EQ(f.EdtSif->Text(), "1234");
  });
  // the current company without a registration: the box shown empty
  Exec("UPDATE TALVO_FIS.EMPRESA SET SIF = NULL WHERE CODIGO_EMPRESA = 1");
  Mostra(script, [](TF& f) {
    EXPECT_TRUE(f.EdtSif->Visible());
    EXPECT_EQ(f.EdtSif->Text(), "");
  });
}

// No type chosen, no products in state 'I', names that export nothing: each its message, RDprint1 closed,
// nothing sent.
TEST_F(Certificado, Recusas) {
  TScriptedDriver script;
  Mostra(script, [](TF& f) { Clica(f, "B_Visualiza"); }, {"Informe o tipo de Documento para imprimir!"});

  // The items stay in place; only the invoice's state changes, so the refusal comes from the
  // state. It is put back afterwards because the names tested next must get past this check.
  Exec("UPDATE TALVO_MAT.NOTA_SAIDA SET SITUACAO = 'C' WHERE SEQUENCIAL_NOTA_SAIDA = 8101");
  Mostra(
      script,
      [](TF& f) {
        f.rgTipoDocumento->SetItemIndex(1);
        Clica(f, "B_Imprime");
      },
      {"Não há produtos para imprimir!"});
  Exec("UPDATE TALVO_MAT.NOTA_SAIDA SET SITUACAO = 'I' WHERE SEQUENCIAL_NOTA_SAIDA = 8101");

  // Null, blank and unregistered names. The cast is needed because a list mixing nullptr with
  // string literals has no common type to deduce.
  for (const char* nome : {static_cast<const char*>(nullptr), "  ", "ex_nao_exportado"}) {
    SCOPED_TRACE(nome ? nome : "<null>");
    Nomes(nome, nome);
    Mostra(
        script,
        [](TF& f) {
          // Both types are tried in one display, each with a different button. The guide goes
          // first, which fixes the order of the two expected messages.
          for (int tipo : {0, 1}) {
            f.rgTipoDocumento->SetItemIndex(tipo);
            Clica(f, tipo ? "B_Imprime" : "B_Visualiza");
            EXPECT_FALSE(f.RDprint1->Aberto());
          }
        },
        {"Não foi possível executar a impressão da(s) guia(s) de transito!",
         "Não foi possível executar a impressão do(s) certificado(s) sanitário!"});
  }
  EXPECT_EQ(chamada.vezes, 0);
  // Checked once at the end, so it covers all the refusals above: none of them may reach the
  // shell.
  EXPECT_TRUE(shell.chamadas.empty());
}

// The page each configured name sets (first match; a dash keeps the value), RDprint1 open around the
// call, the preview by the button.
TEST_F(Certificado, Paginas) {
  struct Caso {
    int tipo;
    const char* nome;
    int linhas, colunas;
    TQteLpp lpp;
    TTamanhoFonte fonte;
  };
  const auto Seis = TQteLpp::Seis, Oito = TQteLpp::Oito;
  const auto S17 = TTamanhoFonte::S17cpp, S20 = TTamanhoFonte::S20cpp;
  // Order of matching shows in the names holding two keys: the guide with both Zentaro and Trelbo
  // expects 57 x 155 at S20, the Zentaro page, and not the 44 x 136 of Trelbo alone.
  const Caso casos[] = {
      {0, "ex_impressao_guia_transito_quenvar_para", 51, 136, Seis, S17},
      {0, "ex_impressao_guia_transito_zentaro", 57, 155, Oito, S20},
      {0, "ex_ImpressaoGuiaTransitoZentaroTrelbo", 57, 155, Oito, S20},
      {0, "ex_impressao_guia_transito_zentaro_wendal", 57, 155, Oito, S20},
      {0, "ex_impressao_guia_transito_trelbo", 44, 136, Seis, S20},
      {0, "ex_impressao_guia_transito_pordesca", 64, 160, Oito, S17},
      {0, "ex_impressao_guia_transito_halvenic", 51, 136, Seis, S17},
      {0, "ex_ImpressaoGuiaTransitoTriscal", 48, 133, Seis, S17},
      {0, "ex_impressao_guia_transito_kestorel", 64, 133, Oito, S17},
      {0, "ex_impressao_guia_transito_tesmira_nevrolia", 48, 136, Seis, S17},
      {0, "ex_impressao_guia_transito_perlust_alimentos", 44, 136, Seis, S17},
      {0, kProcedimento, 44, 136, Seis, S17},  // matching none: 136 x 44, the rest as it was
      {1, "ex_impressao_certificado_sanitario_albescu", 51, 142, Seis, S17},
      {1, "ex_impressao_certificado_sanitario_quenvar_para", 51, 142, Seis, S17},
      {1, "ex_impressao_certificado_sanitario_zentaro", 57, 155, Oito, S20},
      {1, "ex_impressao_certificado_sanitario_sirvande", 57, 155, Oito, S20},
      {1, "ex_impressao_certificado_sanitario_zentaro_wendal", 57, 155, Oito, S20},
      {1, "ex_ImpressaoCertificadoSanitarioZentaroTrelbo", 57, 155, Oito, S20},
      {1, "ex_impressao_certificado_sanitario_zentaro_lumbra", 57, 155, Oito, S20},
      {1, "ex_impressao_certificado_sanitario_pordesca", 64, 160, Oito, S17},
      {1, "ex_ImpressaoCertificadoSanitarioTriscal", 48, 133, Seis, S17},
      {1, "ex_impressao_certificado_sanitario_kestorel", 64, 133, Oito, S17},
      {1, "ex_impressao_certificado_sanitario_gorvane_beef", 44, 136, Seis, S17},
      {1, "ex_impressao_certificado_sanitario_perlust_alimentos", 48, 136, Seis, S17},
      {1, kProcedimento, 44, 142, Seis, S17},  // matching none: 44 lines only
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    // kProcedimento is registered by SetUp and must remain so; the other names are registered for
    // their own case only. The string_view makes this a comparison of text, not of pointers.
    const bool outro = std::string_view(c.nome) != kProcedimento;
    if (outro) RegistraProcedimentoCertificadoParaTeste(c.nome, &procedimento);
    // The type not under test gets the neutral name, so the page can come only from the name being
    // tried.
    Nomes(c.tipo == 0 ? c.nome : kProcedimento, c.tipo == 1 ? c.nome : kProcedimento);
    // Reset for each case, otherwise the count below would add up over the table.
    chamada = {};
    Imprime(c.tipo, {});
    if (outro) RegistraProcedimentoCertificadoParaTeste(c.nome, nullptr);
    EXPECT_EQ(chamada.vezes, 1);
    EXPECT_TRUE(chamada.aberto);
    EXPECT_FALSE(chamada.preview);
    EXPECT_EQ(chamada.linhas, c.linhas);
    EXPECT_EQ(chamada.colunas, c.colunas);
    EXPECT_EQ(chamada.lpp, c.lpp);
    EXPECT_EQ(chamada.fonte, c.fonte);
  }
  // the Gorvane guide by the products' edibility: edible 63 x 140 at eight lines an inch, else 44 x 136 at six
  RegistraProcedimentoCertificadoParaTeste("ex_impressao_guia_transito_gorvane_beef", &procedimento);
  Nomes("ex_impressao_guia_transito_gorvane_beef", kProcedimento);
  // Product 8202 is the only one marked not edible, so this makes the whole invoice edible. The
  // later update to NULL shows that an unset mark counts as not edible.
  Exec("UPDATE TALVO_VEN.PRODUTO SET COMESTIVEL = 1 WHERE CODIGO_PRODUTO = 8202");
  Imprime(0, [](TF& f) { EXPECT_EQ(f.layout_comestivel, 1); });
  EXPECT_EQ(chamada.linhas, 63);
  EXPECT_EQ(chamada.colunas, 140);
  EXPECT_EQ(chamada.lpp, TQteLpp::Oito);
  EXPECT_EQ(chamada.fonte, TTamanhoFonte::S17cpp);
  Exec("UPDATE TALVO_VEN.PRODUTO SET COMESTIVEL = NULL");
  Imprime(0, [](TF& f) { EXPECT_EQ(f.layout_comestivel, 0); });
  EXPECT_EQ(chamada.linhas, 44);
  EXPECT_EQ(chamada.colunas, 136);
  EXPECT_EQ(chamada.lpp, TQteLpp::Seis);
  RegistraProcedimentoCertificadoParaTeste("ex_impressao_guia_transito_gorvane_beef", nullptr);

  // the preview button turns the preview on
  Nomes(kProcedimento, kProcedimento);
  TScriptedDriver script;
  // Imprime clicks only the print button, so the form is driven directly here. chamada.corpo still
  // holds the body of the last guide, and its check of layout_comestivel runs once more.
  Mostra(script, [](TF& f) {
    f.rgTipoDocumento->SetItemIndex(1);
    Clica(f, "B_Visualiza");
  });
  EXPECT_TRUE(chamada.preview);
}

// The edibility of the invoice's products, by the invoice's key: another company's invoice of the same
// number does not decide it; no product: the message and nothing printed.
TEST_F(Certificado, Comestivel) {
  Exec("INSERT INTO TALVO_MAT.NOTA_SAIDA (SEQUENCIAL_NOTA_SAIDA, CODIGO_EMPRESA, NOTA_SAIDA, SITUACAO, "
       "CODIGO_CLIENTE) VALUES (8102, 2, 5501, 'I', 1921)");
  Exec("INSERT INTO TALVO_MAT.ITEM_NOTA_SERVICO (SEQUENCIAL_ITEM_NOTA_SERVICO, SEQUENCIAL_NOTA_SAIDA, NUMERO_ITEM, "
       "DESCRICAO, QUANTIDADE, CODIGO_PRODUTO) VALUES (8304, 8102, 1, 'PICANHA', 1, 8201)");
  // Leaves only the tallow item on invoice 8101, while invoice 8102 with the same number has only
  // an edible one. A lookup by number would mix the two; by key the answer is 0.
  Exec("DELETE FROM TALVO_MAT.ITEM_NOTA_SERVICO WHERE CODIGO_PRODUTO = 8201 AND SEQUENCIAL_NOTA_SAIDA = 8101");
  TScriptedDriver script;
  Mostra(script, [](TF& f) { EXPECT_EQ(f.VerificaProdutoComestivelNaoComestivel(), 0); });
  Exec("UPDATE TALVO_MAT.ITEM_NOTA_SERVICO SET CODIGO_PRODUTO = 8201 WHERE SEQUENCIAL_NOTA_SAIDA = 8101");
  Mostra(script, [](TF& f) { EXPECT_EQ(f.VerificaProdutoComestivelNaoComestivel(), 1); });
  // items of no product: nothing to decide by
  Exec("UPDATE TALVO_MAT.ITEM_NOTA_SERVICO SET CODIGO_PRODUTO = NULL WHERE SEQUENCIAL_NOTA_SAIDA = 8101");
  // The name is registered, so the message can come only from the missing products and not from a
  // missing procedure.
  RegistraProcedimentoCertificadoParaTeste("ex_impressao_guia_transito_perlust_alimentos", &procedimento);
  Nomes("ex_impressao_guia_transito_perlust_alimentos", kProcedimento);
  Imprime(0, {}, {}, {"Não há produtos para imprimir!"});
  RegistraProcedimentoCertificadoParaTeste("ex_impressao_guia_transito_perlust_alimentos", nullptr);
  EXPECT_EQ(chamada.vezes, 0);
  EXPECT_TRUE(shell.chamadas.empty());
}

// The products grouped; after the "trelbo" guide the form reads the Tesmira query, for either type.
TEST_F(Certificado, ConsultaETrelbo) {
  std::vector<std::string> linhas;
  // Adds a heading and then one text per row for each call. The heading is the first row's
  // CODIGO_PRODUTO_SIF, or "-" when the query has no such field, which tells the two queries
  // apart.
  auto le = [&](TF& f) {
    auto& q = *f.Q_Relatorio;
    linhas.push_back(q.FindField("CODIGO_PRODUTO_SIF") ? q.FieldByName("CODIGO_PRODUTO_SIF").AsString() : "-");
    for (; !q.Eof(); q.Next())
      linhas.push_back(q.FieldByName("DESCRICAO").AsString() + "|" + q.FieldByName("QUANTIDADE").AsString() + "|" +
                       q.FieldByName("PESO").AsString() + "|" + q.FieldByName("NOTAS").AsString() + "|" +
                       q.FieldByName("CONSIGNATARIO").AsString() + "|" + q.FieldByName("DESTINO").AsString() + "|" +
                       q.FieldByName("NATUREZA_VOLUME").AsString() + "|" + q.FieldByName("MARCA").AsString() + "|" +
                       q.FieldByName("QUANTIDADE_TOTAL").AsString() + "|" + q.FieldByName("PESO_TOTAL").AsString() +
                       "|" + q.FieldByName("PONTO_EMBARQUE").AsString());
  };
  Imprime(1, le);
  RegistraProcedimentoCertificadoParaTeste("ex_impressao_guia_transito_trelbo", &procedimento);
  Nomes("ex_impressao_guia_transito_trelbo", kProcedimento);
  chamada.corpo = le;
  TScriptedDriver script;
  Mostra(script, [](TF& f) {
    // The order matters: the guide switches the query, and the certificate printed next from the
    // same form must still read the switched one.
    for (int tipo : {0, 1}) {
      f.rgTipoDocumento->SetItemIndex(tipo);
      Clica(f, "B_Imprime");
    }
  });
  RegistraProcedimentoCertificadoParaTeste("ex_impressao_guia_transito_trelbo", nullptr);
  // Formatted by the same library call as the fields, so the expected text does not depend on the
  // decimal separator.
  const std::string total = platform::FloatToStr(390.5);
  const std::string carne = "CARNE BOVINA RESFRIADA|15|" + platform::FloatToStr(350.5) +
                            "|5501|AGROPECUARIA SANTA CLARA LTDA|CAMPO GRANDE - MS|CAIXAS|BOI FORTE|2|" + total +
                            "|DOURADOS - MS";
  const std::string sebo = "SEBO IND|2|40|5501|AGROPECUARIA SANTA CLARA LTDA|CAMPO GRANDE - MS|SACOS|BOI FORTE|2|" +
                           total + "|DOURADOS - MS";
  // Three calls of three entries each. Only the first, a certificate on a form that has not
  // printed the guide, has the "-" heading; 8201/1234 joins the product code and the company's
  // SIF.
  const std::vector<std::string> esperado = {"-", carne, sebo, "8201/1234", carne, sebo, "8201/1234", carne, sebo};
  EXPECT_EQ(linhas, esperado);
}

// ImprimeDiversos: decided by the first call alone, and only when both the consignee and the destination
// differ.
TEST_F(Certificado, VerificaDiversos) {
  struct Caso {
    const char *consignatario, *destino;
    bool diversos;
  };
  const Caso casos[] = {{"OUTRO", "OUTRA CIDADE", true},
                        {"AGROPECUARIA SANTA CLARA LTDA", "OUTRA CIDADE", false},
                        {"OUTRO", "CAMPO GRANDE - MS", false},
                        {"AGROPECUARIA SANTA CLARA LTDA", "CAMPO GRANDE - MS", false}};
  for (const Caso& c : casos) {
    SCOPED_TRACE(std::string(c.consignatario) + " / " + c.destino);
    // Runs inside the procedure because the final values are expected from the open query: the
    // customer's name and city.
    Imprime(1, [&](TF& f) {
      f.Consignatario_Ini = c.consignatario;
      f.Destino_Ini = c.destino;
      f.VerificaDiversos();
      EXPECT_EQ(f.ImprimeDiversos, c.diversos);
      EXPECT_TRUE(f.ChecouDiversos);
      EXPECT_EQ(f.Consignatario_Fim, "AGROPECUARIA SANTA CLARA LTDA");
      EXPECT_EQ(f.Destino_Fim, "CAMPO GRANDE - MS");
      // decided once: other starting values change nothing
      f.Consignatario_Ini = f.Consignatario_Fim;
      f.Destino_Ini = c.diversos ? f.Destino_Fim : "X";
      f.Consignatario_Ini = c.diversos ? f.Consignatario_Ini : "X";
      f.VerificaDiversos();
      EXPECT_EQ(f.ImprimeDiversos, c.diversos);
    });
  }
  // Each carriage return and line feed becomes one blank, so "\r\n" leaves two and the length
  // stays the same.
  EXPECT_EQ(TF::RemoveChar("LINHA 1\r\nLINHA 2\n"), "LINHA 1  LINHA 2 ");
}

// The totals blocks called by a procedure: their texts within their lines, moved by Col, "DIVERSOS",
// the company's data block, both METODO_C sets.
TEST_F(Certificado, BlocosDeTotais) {
  // Settings live outside the fixture, so they are cleared at the end of the test. The second
  // value differs from the company's SIF 1234, so the text shows which of them was printed.
  platform::os::SetSettingForTest("RegistroInspecaoPordesca", "REG. PORDESCA 77");
  platform::os::SetSettingForTest("RegistroInspecaoHalvenic", "4321");
  // pages of 64 lines, which every block's lines fit
  const char* guia = "ex_impressao_guia_transito_pordesca";
  const char* certificado = "ex_impressao_certificado_sanitario_pordesca";
  RegistraProcedimentoCertificadoParaTeste(guia, &procedimento);
  RegistraProcedimentoCertificadoParaTeste(certificado, &procedimento);
  Nomes(guia, certificado);
  struct Caso {
    const char* nome;
    void (TF::*bloco)();
    // The rows the block may write on, both included. The first is also the row where the invoice
    // number is looked for.
    int primeira, ultima;
    bool metodoC;
  };
  const Caso casos[] = {
      {"certificado", &TF::ImprimeTotaisCertificadoSanitario, 23, 34, false},
      {"certificado C", &TF::ImprimeTotaisCertificadoSanitario, 23, 34, true},
      {"tesmira", &TF::ImprimeTotaisGuiaTransitoTesmira, 23, 34, false},
      {"tesmira C", &TF::ImprimeTotaisGuiaTransitoTesmira, 23, 34, true},
      {"nevrolia", &TF::ImprimeTotaisGuiaTransitoTesmiraNevrolia, 24, 34, false},
      {"nevrolia C", &TF::ImprimeTotaisGuiaTransitoTesmiraNevrolia, 24, 34, true},
      {"pordesca certificado", &TF::ImprimeTotaisCertificadoSanitarioPordesca, 38, 51, false},
      {"pordesca guia", &TF::ImprimeTotaisGuiaTransitoPordesca, 38, 51, false},
      {"halvenic", &TF::ImprimeTotaisGuiaTransitoHalvenic, 24, 35, false},
  };
  // Fills the boxes whose texts are searched for in each block; copies and degrees keep the form's
  // defaults, seen as "03" and "0 GRAUS".
  auto preparo = [](TF& f) {
    f.edMeioTransporte->SetText("CAMINHAO");
    f.edNumeroLacre->SetText("L-998");
    f.AdrockDateTimeEdit3->SetDateTime(platform::EncodeTime(7, 45, 0, 0));
    f.EdtSif->SetText("1234");
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    Exec("UPDATE TALVO.CONFIG_TALVO SET CALCULO_FATURAMENTO = :m", {{"m", Variant(c.metodoC ? "METODO_C" : "")}});
    std::size_t semCol = 0;
    // Column 0 must come first: it records where the invoice number stands, and the run with 7 is
    // compared with that place.
    for (int col : {0, 7}) {
      SCOPED_TRACE(col);
      const auto l = Imprime(
          1,
          [&](TF& f) {
            f.Col = col;
            // Chosen to show the formats: the weight gets thousands separators and three decimals,
            // 1.234.567,891, and the quantity two, 17,00.
            f.Total_Peso = 1234567.891;
            f.Total_Quantidade = 17;
            f.Consignatario_Ini = "AGROPECUARIA SANTA CLARA LTDA";
            (f.*c.bloco)();
          },
          preparo);
      ASSERT_TRUE(l.ok);
      std::string dentro, fora;
      // Splits the page by row number, so that a text outside the block's range fails the test
      // even if it is otherwise right.
      for (const auto& [linha, texto] : l.linhas.at(1)) (linha >= c.primeira && linha <= c.ultima ? dentro : fora) += texto + "\n";
      EXPECT_EQ(fora, "");
      for (const char* t : {"5501", "1.234.567,891", "17,00", "0 GRAUS", "AGROPECUARIA SANTA CLARA LTDA", "CAMINHAO",
                            "L-998", "07:45", "03", "CAMPO GRANDE - MS"})
        EXPECT_NE(dentro.find(t), std::string::npos) << t << "\n" << dentro;
      EXPECT_NE(dentro.find("de Junho de"), std::string::npos) << dentro;
      // every column moved by Col: the invoice number's place
      const int linhaNotas = c.primeira;
      const std::string linha = l.Linha(1, linhaNotas);
      const std::size_t onde = linha.find("5501");
      ASSERT_NE(onde, std::string::npos) << linha;
      if (col == 0) semCol = onde;
      else EXPECT_EQ(onde, semCol + 7);
      // The place of loading belongs to some blocks only, and the comparison below also fails when
      // it appears in the others. The customer's city is a different one, so the two cannot be
      // confused.
      const bool comEmbarque = c.metodoC || std::string_view(c.nome).starts_with("pordesca") ||
                               std::string_view(c.nome) == "halvenic";
      EXPECT_EQ(dentro.find("DOURADOS - MS") != std::string::npos, comEmbarque) << dentro;
      if (std::string_view(c.nome).starts_with("certificado") || std::string_view(c.nome).starts_with("tesmira") ||
          std::string_view(c.nome).starts_with("nevrolia"))
        EXPECT_NE(dentro.find("TESMIRA"), std::string::npos);
      // Three date forms: this block uses the invoice's date, the 14th; the METODO_C set of
      // Nevrolia gives the 15th with a two-digit year; the rest give the 15th with four digits.
      if (std::string_view(c.nome) == "halvenic") {
        EXPECT_NE(dentro.find("HALVENIC - S.I.F.: 4321"), std::string::npos) << dentro;
        EXPECT_NE(dentro.find("14 de Junho de 2024"), std::string::npos) << dentro;  // the invoice's date
      } else if (std::string_view(c.nome) == "nevrolia C") {
        EXPECT_NE(dentro.find("15 de Junho de 24"), std::string::npos) << dentro;
        EXPECT_EQ(dentro.find("de 2024"), std::string::npos) << dentro;
      } else {
        EXPECT_NE(dentro.find("15 de Junho de 2024"), std::string::npos) << dentro;
      }
    }
  }
  // DIVERSOS for the consignee and the destination; the company's data block with "Rodoviário - "
  Exec("UPDATE TALVO_VEN.PARAMETROS SET IMPRIME_DADOS_CERTIFICADO = 1 WHERE CODIGO_EMPRESA = 1");
  for (void (TF::*bloco)() : {&TF::ImprimeTotaisGuiaTransitoTesmira, &TF::ImprimeTotaisGuiaTransitoPordesca}) {
    const auto l = Imprime(
        0,
        [&](TF& f) {
          // Set directly, without VerificaDiversos, so only the printing of the flag is tested.
          // The customer's name must then be absent from the whole page.
          f.ImprimeDiversos = true;
          (f.*bloco)();
        },
        preparo);
    std::string texto;
    for (const auto& [linha, t] : l.linhas.at(1)) texto += t + "\n";
    EXPECT_NE(texto.find("DIVERSOS"), std::string::npos) << texto;
    EXPECT_EQ(texto.find("AGROPECUARIA SANTA CLARA LTDA"), std::string::npos) << texto;
    // Expected without the accent, as it is read back from the printed job.
    EXPECT_NE(texto.find("Rodoviario - CAMINHAO"), std::string::npos) << texto;
    EXPECT_NE(texto.find("EMPRESA DEMONSTRACAO"), std::string::npos) << texto;
    if (bloco == &TF::ImprimeTotaisGuiaTransitoPordesca) {
      // Here the registration text from the setting stands before the company's name, and the
      // usual S.I.F. wording must not appear beside it.
      EXPECT_NE(texto.find("REG. PORDESCA 77 EMPRESA DEMONSTRACAO"), std::string::npos) << texto;
      EXPECT_EQ(texto.find("- S.I.F"), std::string::npos) << texto;
    } else {
      EXPECT_NE(texto.find("DOURADOS - MS"), std::string::npos) << texto;  // the manager row's city
    }
  }
  platform::os::SetSettingForTest("RegistroInspecaoPordesca", std::nullopt);
  platform::os::SetSettingForTest("RegistroInspecaoHalvenic", std::nullopt);
  RegistraProcedimentoCertificadoParaTeste(guia, nullptr);
  RegistraProcedimentoCertificadoParaTeste(certificado, nullptr);
}

// A procedure that fails: the job cancelled, nothing sent, the error to the caller.
TEST_F(Certificado, ProcedimentoFalha) {
  chamada.corpo = [](TF& f) {
    // Something is printed before the failure, so there is a half-made job that has to be thrown
    // away.
    f.RDprint1->Imp(1, 1, "METADE");
    throw platform::Exception("falha da impressora");
  };
  TScriptedDriver script;
  Mostra(script, [](TF& f) {
    f.rgTipoDocumento->SetItemIndex(0);
    // UserClick is called directly so that the macro sees the exception. The check after it runs
    // while the form is still shown, proving that the form itself closed the printer.
    EXPECT_THROW(UserClick(f, "B_Imprime"), platform::Exception);
    EXPECT_FALSE(f.RDprint1->Aberto());
  });
  EXPECT_EQ(chamada.vezes, 1);
  EXPECT_TRUE(shell.chamadas.empty());
}

}  // namespace
}  // namespace print_layouts::teste
