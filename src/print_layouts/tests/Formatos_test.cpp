// Formatos_test.cpp - the frame's number formats, document mask, pieces and
// statements, against texts written out by hand.
#include "print_layouts/ImpressaoNotaEntrada.h"

#include "platform/SysUtils.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace print_layouts {
namespace {

// Compares the text helpers of the print layouts with expected strings; the SQL statements are
// compared as text and never run. Each row of the main table holds its call as a lambda, so the
// helper runs inside the loop under the row's own trace. Two further tests take a second route as
// their reference: Alinhado against FormatFloat plus padding, and TrechoLido against Trecho. Short
// statements are checked whole, long ones by their opening or by a fragment.
struct Caso {
  const char* nome;
  std::function<std::string()> obtido;
  const char* esperado;
};

// 1234.0625 and 12.25 are exact in binary, so they are true ties: "1234,063" and "12,3" pin
// rounding away from zero, where half-to-even would give "1234,062" and "12,2". The width of 10 is
// a minimum: 12345678.9 comes out in 13 characters, uncut. Thirteen digits already take the CNPJ
// layout, while the shorter texts take the CPF one and keep its separators even when empty.
TEST(Formatos, Tabela) {
  const Caso casos[] = {
      // money "###,###,##0.00", right-aligned in 10 where the map says so
      {"dinheiro", [] { return Dinheiro(1234567.891); }, "1.234.567,89"},
      {"dinheiro zero", [] { return Dinheiro(0); }, "0,00"},
      {"dinheiro r10", [] { return DinheiroR10(85.5); }, "     85,50"},
      {"dinheiro r10 que não cabe", [] { return DinheiroR10(12345678.9); }, "12.345.678,90"},
      // quantity "00#.###", rate "#0.0", form number "000000"
      {"quantidade inteira", [] { return Quantidade(4); }, "004"},
      {"quantidade com fração", [] { return Quantidade(12.5); }, "012,5"},
      {"quantidade grande", [] { return Quantidade(1234.0625); }, "1234,063"},
      {"alíquota", [] { return Aliquota(7); }, "7,0"},
      {"alíquota com fração", [] { return Aliquota(12.25); }, "12,3"},
      {"formulário", [] { return NumeroFormulario(4520); }, "004520"},
      // document mask by positions
      {"CNPJ", [] { return MascaraDocumento("12345678000195"); }, "12.345.678/0001-95"},
      {"CPF", [] { return MascaraDocumento("12345678909"); }, "123.456.789-09"},
      {"vazio", [] { return MascaraDocumento(""); }, "..-"},
      {"curto", [] { return MascaraDocumento("1234"); }, "123.4.-"},
      {"treze", [] { return MascaraDocumento("1234567890123"); }, "12.345.678/9012-3"},
      // pieces, counted in characters
      {"pedaços", [] { auto p = Pedacos("ÁBCDE", 2); return p[0] + "|" + p[1] + "|" + p[2]; }, "ÁB|CD|E"},
      {"pedaços curtos", [] { auto p = Pedacos("AB", 2); return p[0] + "|" + p[1] + "|" + p[2]; }, "AB||"},
      // text pieces by characters: ASCII, accented, a byte of no character (as Latin-1), past the end
      {"trecho ascii", [] { return Trecho("PARAFUSO", 3, 4); }, "RAFU"},
      {"trecho acentuado", [] { return Trecho("AÇÃO DE AÇO", 2, 6); }, "ÇÃO DE"},
      {"trecho até o fim", [] { return Trecho("MÁQUINA", 5, 40); }, "INA"},
      {"trecho com byte solto", [] { return Trecho("JOS\xC9 \xE9", 2, 5); }, "OS\u00C9 \u00E9"},
      {"trecho antes do byte solto", [] { return Trecho("JOS\xC9 SÃO", 6, 3); }, "SÃO"},
      {"trecho além do fim", [] { return Trecho("SÃO", 4, 2); }, ""},
      {"extenso", [] { return ExtensoMaiusculo(1.5); }, "UM REAL E CINQUENTA CENTAVOS"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    // One side is a std::string, so the contents are compared, not the pointers.
    EXPECT_EQ(c.obtido(), c.esperado);
  }
}

// Alinhado as FormatFloat padded in front: a mask of '#' alone on a whole number is read in digits.
TEST(Formatos, AlinhadoComoFormatFloat) {
  // The rows cover a negative, a fraction, numbers wider than the field, masks with other signs,
  // and the step from fifteen digits (999999999999999) to sixteen (1e15).
  const struct {
    const char* mascara;
    double valor;
    int largura;
  } casos[] = {{"######", 7101, 7},        {"######", 0, 7},         {"######", -42, 7},
               {"######", 12.5, 7},        {"######", 123456789, 7}, {"#", 1e15, 3},
               {"######", 999999999999999, 0}, {"###,##0.00", 1234.5, 12}, {"0%", 12, 5}};
  for (const auto& c : casos) {
    SCOPED_TRACE(std::string(c.mascara) + " " + std::to_string(c.valor));
    std::string esperado = platform::FormatFloat(c.mascara, c.valor);
    // The size test comes first because the subtraction is unsigned: nine digits in a width of 7
    // would wrap to a huge count instead of adding nothing.
    if (int(esperado.size()) < c.largura) esperado.insert(0, std::size_t(c.largura) - esperado.size(), ' ');
    EXPECT_EQ(Alinhado(c.mascara, c.valor, c.largura), esperado);
  }
}

// The piece read in place gives Trecho's text, the scratch holding the text itself too.
TEST(Formatos, TrechoLidoComoTrecho) {
  // Position 0 and the empty text are checked here for agreement with Trecho alone; the expected
  // text itself is not spelled out.
  const struct {
    const char* texto;
    std::size_t de, n;
  } casos[] = {{"PARAFUSO", 3, 4},   {"AÇÃO DE AÇO", 2, 6}, {"MÁQUINA", 5, 40},      {"JOS\xC9 \xE9", 2, 5},
               {"JOS\xC9 SÃO", 6, 3}, {"SÃO", 4, 2},        {"PARAFUSO", 0, 3},      {"", 1, 3}};
  for (const auto& c : casos) {
    SCOPED_TRACE(c.texto);
    // Starts with leftover text, so a piece that wrongly kept the scratch's old content would
    // differ.
    std::string rascunho = "resto";
    EXPECT_EQ(TrechoLido(c.texto, c.de, c.n, rascunho), Trecho(c.texto, c.de, c.n));
    // Source and scratch are now the same string, so the call may overwrite what it reads; the
    // expected piece is therefore taken from c.texto.
    rascunho = c.texto;
    EXPECT_EQ(std::string(TrechoLido(rascunho, c.de, c.n, rascunho)), Trecho(c.texto, c.de, c.n));
  }
}

TEST(Formatos, Instrucoes) {
  EXPECT_EQ(SqlMarcacao("PRG#7921"),
            "BEGIN\n UPDATE /*PRG#7921*/ TALVO_MAT.NOTA_ENTRADA \n    SET USO_INTERNO = 'I' \n"
            "  WHERE SEQUENCIAL_NOTA_ENTRADA = :SEQUENCIAL_NOTA_ENTRADA; \nEND; \n");
  EXPECT_EQ(SqlEmpresaNota(""), "SELECT codigo_empresa\nFROM talvo_mat.nota_entrada\n"
                                "WHERE sequencial_nota_entrada = :nota_entrada\n");
  // 35 is the exact length of the expected opening, tag included.
  EXPECT_EQ(SqlEmpresaNota("PRG #7955").substr(0, 35), "SELECT /*PRG #7955*/ codigo_empresa");
  EXPECT_EQ(SqlVencimentos("PRG#7921").substr(0, 50), "SELECT /*PRG#7921*/ TITULO_PAGAR.NUMERO_TITULO,\nTO");
  // An empty tag leaves no comment behind the verb; the prefix stops one letter short of the
  // column's full name.
  EXPECT_EQ(SqlVencimentos("").substr(0, 32), "SELECT TITULO_PAGAR.NUMERO_TITUL");
  EXPECT_EQ(SqlItens("PRG#7783").substr(0, 37), "SELECT /*PRG#7783*/ I.QUANTIDADE_UND,");
  EXPECT_NE(SqlItens("PRG#7783").find("ORDER BY M.NOME"), std::string::npos);
  // With the flag set, the select list ends in a window count, which repeats the total number of
  // items on each row.
  EXPECT_NE(SqlItens("PRG #7955", true).find("I.ICMS ALIQUOTA_ICMS,\nCOUNT(1) OVER() QTD_ITENS\nFROM"),
            std::string::npos);
  // rfind with position 0 can match at the very start or not at all, which makes it a "starts
  // with" test.
  EXPECT_EQ(SqlComum("PRG#7783").rfind("SELECT /*PRG#7783*/ NOTA_ENTRADA.SEQUENCIAL_NOTA_ENTRADA,\nNOTA_ENTRADA.NOTA_ENTRADA,\n", 0),
            0u);
}

}  // namespace
}  // namespace print_layouts
