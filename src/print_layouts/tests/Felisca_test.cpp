// Felisca_test.cpp - the Felisca layouts printed from the list on the demo
// invoice 1901 (customer 1921), numbered from 1233.
#include "print_layouts/U_Impressao_Nota_Entrada_Felisca.h"

#include "entry_invoice/U_Nota_Entrada_Novo.h"
#include "platform/db/Query.h"
#include "platform/vcl/Forms.h"
#include "print_layouts/tests/ImpressaoSuite.h"

namespace print_layouts::teste {
namespace {

using platform::Variant;

class Felisca : public ImpressaoLista {
 protected:
  void SetUp() override {
    ImpressaoLista::SetUp();
    Exec("INSERT INTO TALVO_COOP.PROPRIEDADE_RURAL (ID_PROPRIEDADE_RURAL, ID_ENTIDADE, ENDERECO, BAIRRO, CIDADE, CEP, "
         "UF, CNPJ, INSCRICAO_ESTADUAL) VALUES (71, 1930, 'FAZENDA SANTA CLARA, KM 40', 'ZONA RURAL', 'ITAPORA', "
         "'79890000', 'MS', '11222333000181', '283999000')");
  }
  /// The list positioned on invoice 1901 with the property `propriedade` (0: none) stored.
  void Lista(double propriedade = 0) {
    Exec("UPDATE TALVO_MAT.NOTA_ENTRADA SET ID_PROPRIEDADE_RURAL = :p WHERE SEQUENCIAL_NOTA_ENTRADA = 1901",
         {{"p", propriedade ? Variant(propriedade) : Variant::Null()}});
    ImpressaoLista::Lista();
  }
  void Imprime(bool novo = false) {
    shell.impressos.clear();
    if (novo) ImprimeNotaEntradaFeliscaNovo(lista, rd.get(), kNota);
    else imprime_nota_entrada_felisca(lista, rd.get(), kNota);
  }
};

// 20 items on lines 19 to 38 of one page, both twins; the invoice numbered 1234 and marked.
TEST_F(Felisca, VinteItensNumaPagina) {
  Itens(20);
  Observacoes("MERCADORIA RECEBIDA CONFORME PEDIDO 77.");
  for (bool novo : {false, true}) {
    SCOPED_TRACE(novo);
    Exec("UPDATE TALVO_MAT.NOTA_ENTRADA SET USO_INTERNO = NULL, NOTA_ENTRADA = 4520 WHERE SEQUENCIAL_NOTA_ENTRADA = 1901");
    Exec("UPDATE TALVO_MAT.NOTA_SAIDA_SEQUENCIA SET SEQUENCIA_NOTA = 1233");
    Lista();
    Imprime(novo);
    ASSERT_EQ(shell.impressos.size(), 1u);
    const auto l = Leitura();
    EXPECT_TRUE(l.ok);
    EXPECT_EQ(l.paginas, 1);
    EXPECT_NE(l.Linha(1, 19), "");
    EXPECT_NE(l.Linha(1, 38), "");
    EXPECT_EQ(l.Linha(1, 39), "");
    EXPECT_NE(l.Linha(1, 3).find("1234"), std::string::npos);
    EXPECT_NE(l.Linha(1, 53).find("CODIGO DO POSTO FISCAL: 521-6"), std::string::npos);
    EXPECT_EQ(Numero(), "1234");
    EXPECT_EQ(Marca(), "I");
    ConfereGolden(novo ? "felisca-novo-20.txt" : "felisca-20.txt", l.texto);
    ConfereGolden(novo ? "felisca-novo-20.prn" : "felisca-20.prn", UltimoTrabalho());
  }
  // a reprint prints the stored number and runs no update
  Exec("UPDATE TALVO_MAT.NOTA_SAIDA_SEQUENCIA SET SEQUENCIA_NOTA = 5000");
  Lista();
  Imprime(true);
  EXPECT_EQ(Numero(), "1234");
  EXPECT_EQ(Valor("SELECT SEQUENCIA_NOTA FROM TALVO_MAT.NOTA_SAIDA_SEQUENCIA").AsInteger(), 5000);
  ConfereGolden("felisca-novo-20.txt", Leitura().texto);
}

// Pages: 19 items, then 18 after the carried line; the foot on the page of the last item.
TEST_F(Felisca, Paginas) {
  struct Caso {
    int itens, paginas;
    const char* golden;  ///< nullptr: no golden
  };
  const Caso casos[] = {{21, 2, "felisca-21.txt"}, {37, 3, "felisca-37.txt"}, {199, 11, nullptr},
                        {200, 12, nullptr},      {250, 14, nullptr}};
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.itens);
    Itens(c.itens);
    Exec("UPDATE TALVO_MAT.NOTA_ENTRADA SET USO_INTERNO = NULL WHERE SEQUENCIAL_NOTA_ENTRADA = 1901");
    Lista();
    Imprime();
    const auto l = Leitura();
    EXPECT_TRUE(l.ok);
    EXPECT_EQ(l.paginas, c.paginas);
    // no item below the item area: lines 39 and 40 stay empty on every page
    for (int p = 1; p <= l.paginas; ++p) {
      EXPECT_EQ(l.Linha(p, 39), "") << p;
      EXPECT_EQ(l.Linha(p, 40), "") << p;
    }
    EXPECT_NE(l.Linha(1, 38).find("A TRANSPORTAR....    190,00"), std::string::npos) << l.Linha(1, 38);
    EXPECT_NE(l.Linha(2, 19).find("DE TRANSPORTE .....  190,00"), std::string::npos) << l.Linha(2, 19);
    EXPECT_NE(l.Linha(1, 41).find("******"), std::string::npos);
    EXPECT_EQ(l.Linha(l.paginas, 41).find("******"), std::string::npos);
    if (c.golden) ConfereGolden(c.golden, l.texto);
  }
  // the pages' bytes (the carried lines, the asterisk fill, the form feeds) of both twins on 37 items
  Itens(37);
  for (bool novo : {false, true}) {
    SCOPED_TRACE(novo);
    Exec("UPDATE TALVO_MAT.NOTA_ENTRADA SET USO_INTERNO = NULL WHERE SEQUENCIAL_NOTA_ENTRADA = 1901");
    Lista();
    Imprime(novo);
    if (novo) ConfereGolden("felisca-novo-37.txt", Leitura().texto);
    ConfereGolden(novo ? "felisca-novo-37.prn" : "felisca-37.prn", UltimoTrabalho());
  }
}

// The addressee: the property found (its CNPJ, else the customer's), absent, or with missing fields
// (blank on every page); a foreign customer prints no registration, postal code or state.
TEST_F(Felisca, Destinatario) {
  struct Caso {
    const char* nome;
    double propriedade;
    const char* ajuste;  ///< a statement run before, or nullptr
    const char* linha11, *linha13, *linha15;
  };
  const Caso casos[] = {
      {"propriedade", 71, nullptr, "11222333000181", "FAZENDA SANTA CLARA, KM 40", "ITAPORA"},
      {"sem cnpj", 71, "UPDATE TALVO_COOP.PROPRIEDADE_RURAL SET CNPJ = NULL", "12345678000195", "FAZENDA", "ITAPORA"},
      {"ausente", 0, nullptr, "12345678000195", "RUA DAS PALMEIRAS 250", "DOURADOS"},
      {"chave sem linha", 99, nullptr, "12345678000195", "RUA DAS PALMEIRAS 250", "DOURADOS"},
      {"campos faltando", 71, "UPDATE TALVO_COOP.PROPRIEDADE_RURAL SET CNPJ = '11222333000181', BAIRRO = NULL, CIDADE = NULL, UF = NULL",
       "11222333000181", "FAZENDA", ""},
      {"EX", 0, "UPDATE TALVO_FIN.CLIENTE SET UF = 'EX' WHERE CODIGO_CLIENTE = 1921", "12345678000195", "RUA", "DOURADOS"},
  };
  Itens(21);
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    if (c.ajuste) Exec(c.ajuste);
    Lista(c.propriedade);
    Imprime();
    const auto l = Leitura();
    for (int p : {1, 2}) {
      SCOPED_TRACE(p);
      EXPECT_NE(l.Linha(p, 11).find(c.linha11), std::string::npos) << l.Linha(p, 11);
      EXPECT_NE(l.Linha(p, 13).find(c.linha13), std::string::npos) << l.Linha(p, 13);
      EXPECT_NE(l.Linha(p, 15).find(c.linha15), std::string::npos) << l.Linha(p, 15);
      EXPECT_EQ(l.texto.find("null"), std::string::npos);
    }
    if (std::string_view(c.nome) == "EX") {
      EXPECT_EQ(l.Linha(1, 15).find("283001122"), std::string::npos);
      EXPECT_EQ(l.Linha(1, 13).find("79800000"), std::string::npos);
    }
    if (std::string_view(c.nome) == "propriedade") {
      EXPECT_EQ(Valor("SELECT ID_PROPRIEDADE_RURAL FROM TALVO_MAT.NOTA_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = 1901")
                    .AsInteger(),
                71);
    }
  }
}

// No customer on the list row, or another owner: nothing printed, nothing numbered.
TEST_F(Felisca, SemClienteNadaImpresso) {
  Exec("UPDATE TALVO_MAT.NOTA_ENTRADA SET CODIGO_CLIENTE = NULL WHERE SEQUENCIAL_NOTA_ENTRADA = 1901");
  Lista();
  Imprime();
  EXPECT_TRUE(shell.impressos.empty());
  EXPECT_EQ(Marca(), "<null>");
  EXPECT_EQ(Numero(), "4520");
  imprime_nota_entrada_felisca(nullptr, rd.get(), kNota);
  EXPECT_TRUE(shell.impressos.empty());
  EXPECT_FALSE(rd->Aberto());
  EXPECT_EQ(Marca(), "<null>");
}

// The printed number is the last six digits: 1234567 prints as 234567 at the head and the foot.
TEST_F(Felisca, NumeroDeSeteDigitos) {
  Exec("UPDATE TALVO_MAT.NOTA_SAIDA_SEQUENCIA SET SEQUENCIA_NOTA = 1234566");
  Lista();
  Imprime();
  const auto l = Leitura();
  EXPECT_EQ(Numero(), "1234567");
  EXPECT_NE(l.Linha(1, 3).find("234567"), std::string::npos);
  EXPECT_EQ(l.Linha(1, 3).find("1234567"), std::string::npos);
  EXPECT_NE(l.Linha(1, 64).find("234567"), std::string::npos);
}

// An error after the numbering cancels the open job; the number taken stays on the invoice.
TEST_F(Felisca, ErroDepoisDaNumeracaoCancelaOTrabalho) {
  Lista();
  Exec("DROP TABLE TALVO_MAT.ESTADO");  // the item query fails
  EXPECT_THROW(Imprime(), platform::Exception);
  EXPECT_FALSE(rd->Aberto());
  EXPECT_TRUE(shell.impressos.empty());
  EXPECT_EQ(Numero(), "1234");
  EXPECT_EQ(Marca(), "I");
}

}  // namespace
}  // namespace print_layouts::teste
