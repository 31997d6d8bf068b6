// Rastreador_test.cpp - every form of the table (Telas.h) opened on the demo
// database as its opener opens it, and everything on it a person can click
// used once: no database error, no unhandled exception, no message naming an
// internal identifier. The names of internal identifiers themselves are
// checked first, on texts the system shows and on texts it must not.
#include "host/telas/Rastreador.h"

#include "host/telas/SuiteTelas.h"
#include "platform/vcl/Dialogs.h"

#include <gtest/gtest.h>

#include <string>

namespace telas {
namespace {

using namespace platform::vcl;

TEST(NomeInterno, TheSystemsWordsPassInternalNamesDoNot) {
  struct Caso {
    const char* texto;
    const char* nome;
  };
  const Caso casos[] = {
      {"Deseja excluir a nota 1501?", ""},
      {"Informe o material do item!", ""},
      {"Total Produtos: 15.230,40 (R$)", ""},
      {"Data: 16/12/2026 18:30", ""},
      {"Exclusão não permitida: o bem está cadastrado como equipamento.", ""},
      {":ELIMINAR_FILTRO_DATA", ":ELIMINAR_FILTRO_DATA"},
      {"Q_Nota_Entrada: Field 'X' not found", "Field '"},
      {"Valor inválido em NOTA_ENTRADA.VALOR_TOTAL", "NOTA_ENTRADA.VALOR_TOTAL"},
      {"ORA-01400: cannot insert NULL", "ORA-"},
      {"no such column: CODIGO", "no such column"},
      {"'abc' is not a valid integer value", "is not a valid"},
      {"Campo :codigo sem valor", ":codigo"},
  };
  for (const Caso& c : casos) EXPECT_EQ(NomeInterno(c.texto), c.nome) << c.texto;
}

using Rastreia = SuiteTelas;

TEST_P(Rastreia, EveryButtonMenuItemAndTabWithoutAFault) {
  const Tela& tela = GetParam();
  Rastreador r(tela);
  r.Executa();
  std::string feitos, abertos;
  for (const std::string& f : r.feitos) feitos += "  " + f + "\n";
  for (const std::string& a : r.abertos) abertos += " " + a;
  std::string falhas;
  for (const std::string& f : r.falhas) falhas += f + "\n";
  EXPECT_TRUE(r.alcancado);
  EXPECT_EQ(falhas, "") << "used:\n" << feitos << "opened:" << abertos << "\n" << TranscriptText();
  EXPECT_TRUE(!r.feitos.empty() || r.nadaAUsar) << "the form was used";
  EXPECT_EQ(Orfaos(), "");
  std::string semLegenda;
  for (const std::string& n : r.semLegenda) semLegenda += " " + n;
  EXPECT_EQ(semLegenda, "") << "data controls that nothing names";
}

INSTANTIATE_TEST_SUITE_P(Telas, Rastreia, ::testing::ValuesIn(kTelas), NomeDoTeste);

}  // namespace
}  // namespace telas
