// Jorvessa_test.cpp - the Jorvessa layout on the demo invoice 1901 made of
// `g` goods (material 7101, value 10) and `s` services (the demo's service
// material 7201, value 5), printed from its preview.
#include "print_layouts/U_Impressao_Nota_Entrada_Jorvessa.h"
#include "print_layouts/tests/ImpressaoSuite.h"

#include "platform/vcl/UserInput.h"

namespace print_layouts::teste {
namespace {

using platform::Variant;
using platform::vcl::TScriptedDriver;

class Jorvessa : public ImpressaoSuite {
 protected:
  void SetUp() override {
    ImpressaoSuite::SetUp();
    Exec("INSERT INTO TALVO_MAT.TRIBUTACAO_ENTRADA (SEQUENCIAL_TRIBUTACAO_ENTRADA, SEQUENCIAL_NOTA_ENTRADA, "
         "IMPOSTO, IMPOSTO_CREDITADO, CODIGO_TIPO_IMPOSTO, ORIGEM) VALUES (190102, 1901, 'ISS', 7.5, 11, 'M')");
  }
  void Notas(int produtos, int servicos) {
    Itens(produtos);
    for (int k = 1; k <= servicos; ++k)
      Exec("INSERT INTO TALVO_MAT.ITEM_ENTRADA (SEQUENCIAL_ITEM_ENTRADA, SEQUENCIAL_NOTA_ENTRADA, CODIGO_MATERIAL, "
           "UNIDADE_ENTRADA, QUANTIDADE_UND, VALOR_UNITARIO_ITEM, VALOR_TOTAL) VALUES (:s, 1901, 7201, 'UN', 1, 5, 5)",
           {{"s", Variant(190600 + k)}});
    Observacoes("");
  }
  /// Prints from the preview's print button; the pages read back.
  platform::print::teste::LeituraEscP Imprime(const char* botao = "Print") {
    shell.impressos.clear();
    TScriptedDriver script;
    script.On("RDprintPreview", [botao](platform::vcl::TCustomForm& f) { platform::vcl::UserClick(f, botao); });
    imprime_nota_entrada_jorvessa(nullptr, rd.get(), kNota);
    EXPECT_TRUE(script.Done()) << script.Pending();
    return Leitura();
  }
  /// Goods and services lines of a page: lines 26-35 and 42-55 that hold an item.
  static std::pair<int, int> Contagem(const platform::print::teste::LeituraEscP& l, int pagina) {
    int produtos = 0, servicos = 0;
    for (int linha = 26; linha <= 35; ++linha) produtos += l.Linha(pagina, linha).find("LUVA") != std::string::npos;
    for (int linha = 42; linha <= 55; ++linha) servicos += l.Linha(pagina, linha).find("SERVICO") != std::string::npos;
    return {produtos, servicos};
  }
};

TEST_F(Jorvessa, Paginas) {
  struct Caso {
    int produtos, servicos;
    std::vector<std::pair<int, int>> paginas;  ///< goods and services lines of each page
  };
  const Caso casos[] = {
      {10, 0, {{10, 0}}},                        // exactly ten on one page
      {11, 0, {{10, 0}, {1, 0}}},                // then nine a page after the carried line
      {29, 0, {{10, 0}, {9, 0}, {9, 0}, {1, 0}}},
      {0, 13, {{0, 13}}},                        // services only: thirteen a page
      {0, 14, {{0, 13}, {0, 1}}},
      {2, 3, {{2, 3}}},
      {12, 2, {{10, 1}, {2, 1}}},                // the last service held back while goods remain
      {1, 13, {{0, 12}, {1, 1}}},                // settled: the last goods row shares the last page
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(std::to_string(c.produtos) + " e " + std::to_string(c.servicos));
    Notas(c.produtos, c.servicos);
    Exec("UPDATE TALVO_MAT.NOTA_ENTRADA SET USO_INTERNO = NULL WHERE SEQUENCIAL_NOTA_ENTRADA = 1901");
    const auto l = Imprime();
    EXPECT_TRUE(l.ok);
    ASSERT_EQ(l.paginas, int(c.paginas.size()));
    for (int p = 1; p <= l.paginas; ++p) EXPECT_EQ(Contagem(l, p), c.paginas[std::size_t(p) - 1]) << p;
    EXPECT_EQ(Marca(), "I");
    // goods carried only with a goods total; the services' boxes only with services
    EXPECT_EQ(l.texto.find("DE TRANSPORTE ..... 100,00") != std::string::npos, c.produtos > 10);
    EXPECT_EQ(l.Linha(l.paginas, 53).find(",") != std::string::npos, c.servicos > 0);
    // the page number: plain on continued pages, six digits on the last
    for (int p = 1; p < l.paginas; ++p) EXPECT_EQ(l.Linha(p, 84).substr(86), "4520");
    EXPECT_EQ(l.Linha(l.paginas, 84).substr(86), "004520");
  }
}

TEST_F(Jorvessa, ValoresEPrevia) {
  Notas(2, 2);
  Exec("INSERT INTO TALVO_MAT.MATERIAL (CODIGO_MATERIAL, NOME, CODIGO_UNIDADE_MEDIDA, TIPO_MATERIAL) "
       "VALUES (7202, 'SERVIÇO DE PINTURA', 'UN', 'S')");
  Exec("UPDATE TALVO_MAT.ITEM_ENTRADA SET CODIGO_MATERIAL = 7202, VALOR_UNITARIO_ITEM = 0, VALOR_TOTAL = 0 "
       "WHERE SEQUENCIAL_ITEM_ENTRADA = 190602");
  Observacoes("PRIMEIRA LINHA\r\nSEGUNDA LINHA");
  rd->OpcoesPreview.Preview = false;
  auto l = Imprime();
  ConfereGolden("jorvessa.txt", l.texto);
  ConfereGolden("jorvessa.prn", UltimoTrabalho());
  // a service prints its unit value and total only when above 0 (by name: the upkeep, then the painting)
  EXPECT_NE(l.Linha(1, 42).find("5,00"), std::string::npos);
  EXPECT_NE(l.Linha(1, 43).find("PINTURA"), std::string::npos);
  EXPECT_NE(l.Linha(1, 43).find("1,00"), std::string::npos);
  EXPECT_EQ(l.Linha(1, 43).find("0,00"), std::string::npos);
  EXPECT_EQ(l.Linha(1, 28).substr(1), "PRIMEIRA LINHA");
  EXPECT_EQ(l.Linha(1, 53).substr(83), "      5,00");
  EXPECT_EQ(l.Linha(1, 48).substr(83), "      7,50");
  EXPECT_FALSE(rd->OpcoesPreview.Preview);
  // the preview closed: nothing sent, nothing marked
  Exec("UPDATE TALVO_MAT.NOTA_ENTRADA SET USO_INTERNO = NULL WHERE SEQUENCIAL_NOTA_ENTRADA = 1901");
  Imprime("ExitButton");
  EXPECT_TRUE(shell.impressos.empty());
  EXPECT_EQ(Marca(), "<null>");
}

}  // namespace
}  // namespace print_layouts::teste
