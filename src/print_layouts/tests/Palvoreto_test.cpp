// Palvoreto_test.cpp - the Palvoreto layout printed from the list on the demo
// invoice 1901 (customer 1921, carrier 1932), numbered from 1233.
#include "print_layouts/U_Impressao_Nota_Entrada_Palvoreto.h"

#include "entry_invoice/U_Nota_Entrada_Novo.h"
#include "platform/db/Query.h"
#include "platform/vcl/Forms.h"
#include "print_layouts/tests/ImpressaoSuite.h"

namespace print_layouts::teste {
namespace {

using platform::Variant;
using platform::vcl::mrCancel;
using platform::vcl::mrOk;
using platform::vcl::TScriptedDriver;

class Palvoreto : public ImpressaoLista {
 protected:
  /// Prints with the printer dialog answered `resposta`; "<abort>" for the silent abort, else "".
  std::string Imprime(int resposta = mrOk) {
    Lista();
    shell.impressos.clear();
    TScriptedDriver script;
    script.Reply(resposta);
    try {
      imprime_nota_entrada_palvoreto(lista, rd.get(), kNota);
    } catch (const platform::EAbort&) {
      return "<abort>";
    }
    return "";
  }
};

// The first print numbers the invoice (the number is not printed); a reprint prints the same.
TEST_F(Palvoreto, PrimeiraImpressaoEReimpressao) {
  Observacoes("PRIMEIRA LINHA\r\nSEGUNDA LINHA\r\nTERCEIRA LINHA");
  Exec("UPDATE TALVO_MAT.ITEM_ENTRADA SET ICMS = NULL WHERE SEQUENCIAL_ITEM_ENTRADA = 190103");
  EXPECT_EQ(Imprime(), "");
  ASSERT_EQ(shell.impressos.size(), 1u);
  const auto l = Leitura();
  EXPECT_TRUE(l.ok);
  EXPECT_EQ(l.paginas, 1);
  EXPECT_EQ(Numero(), "1234");
  EXPECT_EQ(Marca(), "I");
  // a null rate prints "0%", 12 "12%" (items by name: the scale, the gloves, the coat)
  EXPECT_NE(l.Linha(1, 22).find("     0%"), std::string::npos) << l.Linha(1, 22);
  EXPECT_NE(l.Linha(1, 23).find("    12%"), std::string::npos) << l.Linha(1, 23);
  // observations on the lines after the last item, at column 20
  EXPECT_EQ(l.Linha(1, 25), std::string(19, ' ') + "PRIMEIRA LINHA");
  EXPECT_EQ(l.Linha(1, 27), std::string(19, ' ') + "TERCEIRA LINHA");
  ConfereGolden("palvoreto.txt", l.texto);
  ConfereGolden("palvoreto.prn", UltimoTrabalho());
  EXPECT_EQ(Imprime(), "");
  EXPECT_EQ(Numero(), "1234");
  ConfereGolden("palvoreto.prn", UltimoTrabalho());
}

// The printer dialog cancelled: the silent abort, nothing printed or numbered.
TEST_F(Palvoreto, DialogoCancelado) {
  EXPECT_EQ(Imprime(mrCancel), "<abort>");
  EXPECT_TRUE(shell.impressos.empty());
  EXPECT_EQ(Marca(), "<null>");
  EXPECT_FALSE(rd->Aberto());
}

// The carrier: the invoice's own, else the list row's (the dialog's); with neither nothing is printed.
TEST_F(Palvoreto, Transportadora) {
  Exec("UPDATE TALVO_MAT.NOTA_ENTRADA SET SEQUENCIAL_TRANSPORTADORA = NULL WHERE SEQUENCIAL_NOTA_ENTRADA = 1901");
  EXPECT_EQ(Imprime(), "");
  EXPECT_TRUE(shell.impressos.empty());
  EXPECT_EQ(Marca(), "<null>");
  Lista();
  lista->Q_Nota_Entrada->Edit();
  lista->Q_Nota_Entrada->FieldByName("SEQUENCIAL_TRANSPORTADORA").SetAsFloat(30);
  lista->Q_Nota_Entrada->Post();
  shell.impressos.clear();
  TScriptedDriver script;
  script.Reply(mrOk);
  imprime_nota_entrada_palvoreto(lista, rd.get(), kNota);
  EXPECT_NE(Leitura().Linha(1, 47).find("TRANSPORTES RAPIDO SUL LTDA"), std::string::npos);
  EXPECT_EQ(Marca(), "I");
}

// A foreign customer prints no postal code, state or registration.
TEST_F(Palvoreto, ClienteEX) {
  Exec("UPDATE TALVO_FIN.CLIENTE SET UF = 'EX' WHERE CODIGO_CLIENTE = 1921");
  EXPECT_EQ(Imprime(), "");
  const auto l = Leitura();
  EXPECT_EQ(l.Linha(1, 12).find("79800000"), std::string::npos);
  EXPECT_EQ(l.Linha(1, 14).find("283001122"), std::string::npos);
  EXPECT_NE(l.Linha(1, 14).find("DOURADOS"), std::string::npos);
}

// Pages of 14 items, 13 after the carried-forward line; nothing below line 37 but the foot.
TEST_F(Palvoreto, Paginas) {
  struct Caso {
    int itens, paginas;
    const char* golden;
  };
  for (const Caso& c : {Caso{14, 1, nullptr}, Caso{15, 2, "palvoreto-15.txt"}, Caso{40, 3, nullptr}}) {
    SCOPED_TRACE(c.itens);
    Itens(c.itens);
    Observacoes("");
    Exec("UPDATE TALVO_MAT.NOTA_ENTRADA SET USO_INTERNO = NULL WHERE SEQUENCIAL_NOTA_ENTRADA = 1901");
    EXPECT_EQ(Imprime(), "");
    const auto l = Leitura();
    EXPECT_EQ(l.paginas, c.paginas);
    for (int p = 1; p <= l.paginas; ++p)
      for (int linha = 38; linha <= 41; ++linha) EXPECT_EQ(l.Linha(p, linha), "") << p << ":" << linha;
    if (c.paginas > 1) {
      EXPECT_NE(l.Linha(1, 36).find("A TRANSPORTAR....    140,00"), std::string::npos) << l.Linha(1, 36);
      EXPECT_NE(l.Linha(2, 23).find("DE TRANSPORTE .....  140,00"), std::string::npos) << l.Linha(2, 23);
      EXPECT_NE(l.Linha(1, 42).find("******"), std::string::npos);
    }
    EXPECT_EQ(l.Linha(l.paginas, 42).find("******"), std::string::npos);
    if (c.golden) ConfereGolden(c.golden, l.texto);
  }
}

// The carried-forward line only for a running total not 0: items of no value carry nothing, and
// the next page's first item stands on the carried line's place and the page keeps 14 items.
TEST_F(Palvoreto, TransporteSoComTotal) {
  Itens(29);
  Observacoes("");
  Exec("UPDATE TALVO_MAT.ITEM_ENTRADA SET VALOR_TOTAL = 0 WHERE SEQUENCIAL_NOTA_ENTRADA = 1901");
  EXPECT_EQ(Imprime(), "");
  const auto l = Leitura();
  EXPECT_EQ(l.paginas, 3);
  EXPECT_EQ(l.texto.find("DE TRANSPORTE"), std::string::npos);
  EXPECT_NE(l.Linha(1, 36).find("A TRANSPORTAR....    0,00"), std::string::npos) << l.Linha(1, 36);
  EXPECT_NE(l.Linha(2, 23).find("7101"), std::string::npos) << l.Linha(2, 23);
  EXPECT_NE(l.Linha(2, 36).find("7101"), std::string::npos) << l.Linha(2, 36);
  EXPECT_NE(l.Linha(2, 37).find("A TRANSPORTAR"), std::string::npos) << l.Linha(2, 37);
}

}  // namespace
}  // namespace print_layouts::teste
