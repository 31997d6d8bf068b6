// Paginadas_test.cpp - the paged layouts (Zentaro Continuo, Wendal, Lumbra
// and Ostrevo-Kalinde) on the demo invoice 1901 of company 3 with `n`
// items of value 10, read back from the printer's bytes.
#include "print_layouts/U_ImpressaoNotaEntradaOstrevoKalinde.h"
#include "print_layouts/U_Impressao_Nota_Entrada_Zentaro_Continuo.h"
#include "print_layouts/U_Impressao_Nota_Entrada_Zentaro_Lumbra.h"
#include "print_layouts/U_Impressao_Nota_Entrada_Zentaro_Wendal.h"
#include "print_layouts/tests/ImpressaoSuite.h"

#include "platform/db/FaultInjection.h"
#include "platform/vcl/Forms.h"

namespace print_layouts::teste {
namespace {

using platform::vcl::IDOK;
using platform::vcl::mrCancel;
using platform::vcl::mrOk;
using platform::vcl::TScriptedDriver;
using Layout = void (*)(platform::vcl::TComponent*, platform::print::TRDprint*, double);

class Paginadas : public ImpressaoSuite {
 protected:
  /// The layout on the invoice, the printer dialog answered `resposta` on first use; the error, "<abort>" or "".
  std::string Imprime(Layout layout, int resposta = mrOk, double nota = kNota) {
    shell.impressos.clear();
    TScriptedDriver script;
    if (rd->Tag() == 0) script.Reply(resposta);
    std::string erro;
    try {
      layout(nullptr, rd.get(), nota);
    } catch (const platform::EAbort&) {
      erro = "<abort>";
    } catch (const std::exception& e) {
      erro = e.what();
    }
    EXPECT_TRUE(script.Done()) << script.Pending();
    return erro;
  }
  std::string Avisos() const {
    std::string r;
    for (const auto& e : platform::vcl::Transcript())
      if (e.kind == platform::vcl::DialogKind::MessageBox || e.kind == platform::vcl::DialogKind::MessageDlg)
        r += e.caption + ": " + e.text + "\n";
    return r;
  }
  /// The invoice's items made `n` of value 10 and unmarked; observations of `obs` characters ("x" repeated).
  void Prepara(int n, std::size_t obs = 0) {
    Itens(n);
    Observacoes(std::string(obs, 'x'));
    Exec("UPDATE TALVO_MAT.NOTA_ENTRADA SET USO_INTERNO = NULL WHERE SEQUENCIAL_NOTA_ENTRADA = 1901");
  }
  static bool Item(const platform::print::teste::LeituraEscP& l, int pagina, int linha) {
    return l.Linha(pagina, linha).find("7101") != std::string::npos;
  }
};

// Continuo: 25 items a page, 24 after the carried line; the last item and its observation lines
// stay on one page.
TEST_F(Paginadas, Continuo) {
  struct Caso {
    int itens;
    std::size_t obs;
    int paginas;
    int ultimaLinhaPagina1;  ///< the last item line of page one
    const char* golden;
  };
  const Caso casos[] = {
      {25, 0, 1, 52, "continuo-25"},
      {26, 0, 2, 52, "continuo-26"},
      {25, 131, 2, 51, nullptr},  // 25 + 2 observation lines pass 25: the break comes before item 25
      {23, 131, 1, 50, nullptr},  // 23 + 2 fit
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.itens);
    Prepara(c.itens, c.obs);
    EXPECT_EQ(Imprime(&imprime_nota_entrada_zentaro_continuo), "");
    const auto l = Leitura();
    EXPECT_TRUE(l.ok);
    ASSERT_EQ(l.paginas, c.paginas);
    EXPECT_FALSE(Item(l, 1, 27));
    for (int linha = 28; linha <= c.ultimaLinhaPagina1; ++linha) EXPECT_TRUE(Item(l, 1, linha)) << linha;
    // the foot number on every page
    for (int p = 1; p <= l.paginas; ++p) EXPECT_NE(l.Linha(p, 84).find("004520"), std::string::npos) << p;
    if (c.paginas == 1) {
      EXPECT_EQ(l.Linha(1, c.ultimaLinhaPagina1 + 1 + (c.obs ? 2 : 0)), "");
      if (c.obs) EXPECT_EQ(l.Linha(1, 51), std::string(10, ' ') + std::string(130, 'x'));
      EXPECT_EQ(l.texto.find("A TRANSPORTAR"), std::string::npos);
    } else {
      const std::string subtotal = c.ultimaLinhaPagina1 == 52 ? "250,00" : "240,00";
      EXPECT_EQ(l.Linha(1, c.ultimaLinhaPagina1 + 1), std::string(9, ' ') + "A TRANSPORTAR....           " + subtotal);
      EXPECT_EQ(l.Linha(2, 28), std::string(9, ' ') + "DE TRANSPORTE....           " + subtotal);
      EXPECT_TRUE(Item(l, 2, 29));
      // the star fill crosses out the boxes of page one; the last page holds the totals
      EXPECT_EQ(l.Linha(1, 63).substr(98, 1), "*");
      EXPECT_NE(l.Linha(1, 57).find("********"), std::string::npos);
      EXPECT_EQ(l.Linha(2, 57).find("********"), std::string::npos);
      EXPECT_NE(l.Linha(2, 63).find("TRANSPORTADORA PANTANAL"), std::string::npos);
      if (c.obs) EXPECT_EQ(l.Linha(2, 31).substr(10), "x");
    }
    EXPECT_EQ(Marca(), "I");
    if (c.golden) {
      ConfereGolden(std::string(c.golden) + ".txt", l.texto);
      ConfereGolden(std::string(c.golden) + ".prn", UltimoTrabalho());
    }
  }
}

// Wendal breaks after 24 items, Lumbra after 25 (items on 26 to 50) with its plain number on the
// last page only; an invoice without items prints header, totals and carrier, no observations.
TEST_F(Paginadas, WendalLumbraESemItens) {
  Prepara(25);
  EXPECT_EQ(Imprime(&imprime_nota_entrada_zentaro_wendal), "");
  auto l = Leitura();
  ASSERT_EQ(l.paginas, 2);
  EXPECT_TRUE(Item(l, 1, 51));
  EXPECT_NE(l.Linha(1, 52).find("A TRANSPORTAR....           240,00"), std::string::npos);
  EXPECT_TRUE(Item(l, 2, 29));
  EXPECT_NE(l.Linha(1, 81).find("004520"), std::string::npos);
  ConfereGolden("wendal-25.txt", l.texto);

  Prepara(26);
  EXPECT_EQ(Imprime(&imprime_nota_entrada_zentaro_lumbra), "");
  l = Leitura();
  ASSERT_EQ(l.paginas, 2);
  EXPECT_FALSE(Item(l, 1, 25));
  EXPECT_TRUE(Item(l, 1, 26));
  EXPECT_TRUE(Item(l, 1, 50));
  EXPECT_NE(l.Linha(1, 51).find("A TRANSPORTAR"), std::string::npos);
  EXPECT_NE(l.Linha(2, 26).find("DE TRANSPORTE"), std::string::npos);
  EXPECT_TRUE(Item(l, 2, 27));
  EXPECT_EQ(l.Linha(1, 69), "");
  EXPECT_EQ(l.Linha(2, 69), std::string(107, ' ') + "004520");
  for (int p : {1, 2}) EXPECT_NE(l.Linha(p, 83).find("004520"), std::string::npos);
  ConfereGolden("lumbra-26.txt", l.texto);

  Prepara(0, 40);
  EXPECT_EQ(Imprime(&imprime_nota_entrada_zentaro_continuo), "");
  l = Leitura();
  EXPECT_EQ(l.paginas, 1);
  EXPECT_EQ(l.texto.find("xxxx"), std::string::npos);
  EXPECT_NE(l.Linha(1, 13).find("AGROPECUARIA SANTA CLARA"), std::string::npos);
  EXPECT_NE(l.Linha(1, 59).find("3.196,00"), std::string::npos);
  EXPECT_NE(l.Linha(1, 63).find("TRANSPORTADORA PANTANAL"), std::string::npos);
  EXPECT_EQ(Marca(), "I");
}

// A negative item total prints no total and still lowers the carried subtotal.
TEST_F(Paginadas, TotalNegativoBaixaOSubtotal) {
  Prepara(26);
  Exec("UPDATE TALVO_MAT.ITEM_ENTRADA SET VALOR_TOTAL = -5 WHERE SEQUENCIAL_ITEM_ENTRADA = 190201");
  EXPECT_EQ(Imprime(&imprime_nota_entrada_zentaro_continuo), "");
  const auto l = Leitura();
  EXPECT_NE(l.Linha(1, 53).find("A TRANSPORTAR....           235,00"), std::string::npos) << l.Linha(1, 53);
  EXPECT_EQ(l.texto.find("-5,00"), std::string::npos);
}

// Companies 4 and 5 print the plant's page through the three paged Zentaro exports: no paged job.
TEST_F(Paginadas, EmpresasQuatroECinco) {
  for (int empresa : {4, 5}) {
    Exec("INSERT INTO TALVO_FIS.EMPRESA (CODIGO_EMPRESA, RAZAO_SOCIAL) VALUES (:e, 'PLANTA')",
         {{"e", platform::Variant(empresa)}});
    Exec("UPDATE TALVO_MAT.NOTA_ENTRADA SET CODIGO_EMPRESA = :e WHERE SEQUENCIAL_NOTA_ENTRADA = 1901",
         {{"e", platform::Variant(empresa)}});
    for (Layout layout : {&imprime_nota_entrada_zentaro_continuo, &imprime_nota_entrada_zentaro_wendal,
                          &imprime_nota_entrada_zentaro_lumbra}) {
      SCOPED_TRACE(empresa);
      EXPECT_EQ(Imprime(layout), "<abort>");
      ASSERT_EQ(shell.impressos.size(), 1u);
      EXPECT_EQ(Leitura().texto.substr(0, 38), "ESC/P lpp=8 linhas=96 cpi=20 tabela=1\n");
    }
  }
}

// The job's end: the printer dialog cancelled sends and marks nothing; a missing invoice shows
// the dialog on first use and sends nothing; an error while composing cancels the job; a failed
// marking leaves the job sent and the invoice unmarked.
TEST_F(Paginadas, FimDoTrabalho) {
  Prepara(3);
  EXPECT_EQ(Imprime(&imprime_nota_entrada_zentaro_continuo, mrCancel), "");
  EXPECT_TRUE(shell.chamadas.empty());
  EXPECT_FALSE(rd->Aberto());
  EXPECT_EQ(Marca(), "<null>");

  rd->SetTag(0);
  EXPECT_EQ(Imprime(&imprime_nota_entrada_zentaro_lumbra, mrOk, 999999), "");
  EXPECT_EQ(rd->Tag(), 1);
  EXPECT_TRUE(shell.chamadas.empty());
  EXPECT_EQ(Avisos(), "");

  platform::db::FailNthQuery(3);  // pre-query, header, items
  EXPECT_EQ(Imprime(&imprime_nota_entrada_zentaro_wendal), "Simulated query failure");
  EXPECT_TRUE(shell.chamadas.empty());
  EXPECT_FALSE(rd->Aberto());
  EXPECT_EQ(Marca(), "<null>");

  platform::db::FailNthWrite(1);
  EXPECT_EQ(Imprime(&imprime_nota_entrada_zentaro_continuo), "Simulated write failure");
  EXPECT_EQ(shell.impressos.size(), 1u);
  EXPECT_EQ(Marca(), "<null>");
  // through the export the error form shows it
  std::vector<std::string> erros;
  platform::vcl::Application->OnException = [&](platform::vcl::TObject*, const std::exception& e) {
    erros.push_back(e.what());
  };
  platform::db::FailNthWrite(1);
  ExecutaExportacao("ex_ImpressaoNotaEntradaOstrevoKalinde", nullptr, rd.get(), kNota);
  platform::vcl::Application->OnException = nullptr;
  EXPECT_EQ(erros, std::vector<std::string>{"Simulated write failure"});
  EXPECT_EQ(Marca(), "<null>");
}

// Ostrevo-Kalinde: 32 lines a page (31 after the carried line), the customer and value at the foot
// of the last page, the printing time from the clock.
TEST_F(Paginadas, OstrevoKalinde) {
  struct Caso {
    int itens;
    std::size_t obs;
    int paginas;
  };
  for (const Caso& c : {Caso{32, 0, 1}, Caso{33, 0, 2}, Caso{30, 300, 2}, Caso{29, 300, 1}}) {
    SCOPED_TRACE(c.itens);
    Prepara(c.itens, c.obs);
    EXPECT_EQ(Imprime(&ImpressaoNotaEntradaOstrevoKalinde), "");
    const auto l = Leitura();
    EXPECT_TRUE(l.ok);
    ASSERT_EQ(l.paginas, c.paginas);
    EXPECT_TRUE(Item(l, 1, 24));
    EXPECT_NE(l.Linha(1, 16).find("14:30:00"), std::string::npos) << l.Linha(1, 16);
    for (int p = 1; p <= l.paginas; ++p) {
      EXPECT_NE(l.Linha(p, 2).find("004520"), std::string::npos);
      EXPECT_NE(l.Linha(p, 83).find("004520"), std::string::npos);
      EXPECT_EQ(l.Linha(p, 83).find("Cliente: ") != std::string::npos, p == l.paginas) << p;
    }
    EXPECT_NE(l.Linha(l.paginas, 83).find("Cliente: 00001930 - AGROPECUARIA SANTA CLARA LTDA"), std::string::npos);
    EXPECT_NE(l.Linha(l.paginas, 83).find("Valor Total: 3.196,00"), std::string::npos);
    if (c.itens == 33) {
      EXPECT_NE(l.Linha(1, 56).find("A TRANSPORTAR....           320,00"), std::string::npos);
      EXPECT_NE(l.Linha(2, 24).find("DE TRANSPORTE....           320,00"), std::string::npos);
      EXPECT_TRUE(Item(l, 2, 25));
      EXPECT_NE(l.Linha(1, 68).find("*****"), std::string::npos);
      ConfereGolden("ostrevo-33.txt", l.texto);
      ConfereGolden("ostrevo-33.prn", UltimoTrabalho());
    }
    if (c.itens == 30) {
      EXPECT_TRUE(Item(l, 2, 25));
      EXPECT_EQ(l.Linha(2, 28).substr(10), "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx");
    }
    if (c.itens == 29) EXPECT_EQ(l.Linha(1, 55).substr(10), "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx");
    EXPECT_EQ(Marca(), "I");
  }
}

// Its pre-query failing: the notice, and the print goes on; no customer: an empty job, unmarked.
TEST_F(Paginadas, OstrevoKalindeAvisoESemCliente) {
  Prepara(2);
  platform::vcl::ClearTranscript();
  platform::db::FailNthQuery(1);
  {
    TScriptedDriver script;
    script.Reply(IDOK);  // the notice
    script.Reply(mrOk);  // the printer dialog
    ImpressaoNotaEntradaOstrevoKalinde(nullptr, rd.get(), kNota);
    EXPECT_TRUE(script.Done());
  }
  EXPECT_EQ(Avisos(), ".:: Advertência ::.: Nota Fiscal não encontrada para impressão.\n");
  EXPECT_EQ(shell.impressos.size(), 1u);
  EXPECT_EQ(Marca(), "I");

  Prepara(2);
  Exec("UPDATE TALVO_MAT.NOTA_ENTRADA SET CODIGO_CLIENTE = NULL WHERE SEQUENCIAL_NOTA_ENTRADA = 1901");
  EXPECT_EQ(Imprime(&ImpressaoNotaEntradaOstrevoKalinde), "");
  EXPECT_TRUE(shell.impressos.empty());
  EXPECT_EQ(Marca(), "<null>");
}

}  // namespace
}  // namespace print_layouts::teste
