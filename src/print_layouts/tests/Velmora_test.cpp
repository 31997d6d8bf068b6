// Velmora_test.cpp - the Velmora, QuenvarCP and Tesmira layouts (the invoice's
// supplier as the party) on the demo invoice 1901 of company 3, number 4520,
// read back from the printer's bytes.
#include "print_layouts/U_ImpressaoNotaEntradaVelmora.h"
#include "print_layouts/U_Impressao_Nota_Entrada_QuenvarCP.h"
#include "print_layouts/U_Impressao_Nota_Entrada_Tesmira.h"
#include "print_layouts/tests/ImpressaoSuite.h"

#include "platform/db/FaultInjection.h"

namespace print_layouts::teste {
namespace {

using platform::Variant;
using platform::vcl::mrOk;
using platform::vcl::TScriptedDriver;
using Layout = void (*)(platform::vcl::TComponent*, platform::print::TRDprint*, double);

constexpr const char* kExcesso = "<abort> A nota possui mais itens que o permitido!";

class UmaPagina : public ImpressaoSuite {
 protected:
  void SetUp() override {
    ImpressaoSuite::SetUp();
  }
  /// The layout, the printer dialog answered OK on first use; the messages and "<abort>" when it ended so.
  std::string Imprime(Layout layout) {
    shell.impressos.clear();
    platform::vcl::ClearTranscript();
    TScriptedDriver script;
    if (rd->Tag() == 0) script.Reply(mrOk);
    std::string r;
    try {
      layout(nullptr, rd.get(), kNota);
    } catch (const platform::EAbort&) {
      r = "<abort>";
    } catch (const std::exception& e) {
      r = e.what();
    }
    for (const auto& e : platform::vcl::Transcript())
      if (e.kind == platform::vcl::DialogKind::MessageDlg) r += (r.empty() ? "" : " ") + e.text;
    return r;
  }
  void Titulo(int n) {
    Exec("INSERT INTO TALVO_FIN.TITULO_PAGAR (SEQUENCIAL_TITULO_PAGAR, SEQUENCIAL_NOTA_ENTRADA, NUMERO_TITULO, VALOR, "
         "SEQUENCIAL_ESPECIE_TITULO, DATA_VENCIMENTO) VALUES (:s, 1901, :t, 10, 1990, TO_DATE('01/12/2024','DD/MM/YYYY'))",
         {{"s", Variant(190100 + n)}, {"t", Variant("4520/" + std::to_string(n))}});
  }
  std::string Numero() {
    return Valor("SELECT NOTA_ENTRADA || '/' || NVL(USO_INTERNO, '-') FROM TALVO_MAT.NOTA_ENTRADA "
                 "WHERE SEQUENCIAL_NOTA_ENTRADA = 1901")
        .AsString();
  }
};

// Velmora: 13 item and observation lines from 22; the titles in one running line from 18/1.
TEST_F(UmaPagina, Velmora) {
  EXPECT_EQ(Imprime(&ImpressaoNotaEntradaVelmora), "");
  auto l = Leitura();
  EXPECT_TRUE(l.ok);
  ConfereGolden("velmora.txt", l.texto);
  ConfereGolden("velmora.prn", UltimoTrabalho());
  EXPECT_EQ(Marca(), "I");
  // entries nine blank columns apart; the registration on line 21; the boxes that read "0,00"
  EXPECT_EQ(l.Linha(1, 18), "4520/1  12/07/2024  1.065,33         4520/2  11/08/2024  1.065,33         "
                            "4520/3  10/09/2024  1.065,34");
  EXPECT_EQ(l.Linha(1, 21), std::string(95, ' ') + "110.220.330");
  EXPECT_EQ(l.Linha(1, 41).substr(84, 4), "0,00");
  EXPECT_EQ(l.Linha(1, 41).substr(114, 4), "0,00");
  EXPECT_EQ(l.Linha(1, 43).substr(49, 4), "0,00");
  EXPECT_EQ(l.Linha(1, 43).substr(84, 4), "0,00");
  EXPECT_NE(l.Linha(1, 12).find("11.222.333/0001-81"), std::string::npos);

  // an entry that would pass column 146 opens the next line at column 1; every title prints
  for (int n : {4, 5, 6}) Titulo(n);
  Exec("UPDATE TALVO_VEN.ENTIDADE SET CPF_CNPJ = '123.456.789-01' WHERE ID_ENTIDADE = 110");
  EXPECT_EQ(Imprime(&ImpressaoNotaEntradaVelmora), "");
  l = Leitura();
  EXPECT_EQ(l.Linha(1, 18).substr(111), "4520/4  01/12/2024  10,00");
  EXPECT_EQ(l.Linha(1, 19), "4520/5  01/12/2024  10,00         4520/6  01/12/2024  10,00");
  EXPECT_NE(l.Linha(1, 12).find("123.456.789-01"), std::string::npos) << l.Linha(1, 12);

  // no titles: nothing from line 18 until the registration
  Exec("DELETE FROM TALVO_FIN.TITULO_PAGAR WHERE SEQUENCIAL_NOTA_ENTRADA = 1901");
  EXPECT_EQ(Imprime(&ImpressaoNotaEntradaVelmora), "");
  l = Leitura();
  for (int linha : {17, 18, 19, 20}) EXPECT_EQ(l.Linha(1, linha), "") << linha;

  // capacity 13: items and observation pieces
  struct Caso {
    int itens;
    std::size_t obs;
    const char* fim;
  };
  for (const Caso& c : {Caso{13, 0, ""}, Caso{13, 1, kExcesso}, Caso{12, 81, kExcesso}, Caso{12, 80, ""}}) {
    SCOPED_TRACE(c.itens);
    Itens(c.itens);
    Observacoes(std::string(c.obs, 'o'));
    Exec("UPDATE TALVO_MAT.NOTA_ENTRADA SET USO_INTERNO = NULL WHERE SEQUENCIAL_NOTA_ENTRADA = 1901");
    EXPECT_EQ(Imprime(&ImpressaoNotaEntradaVelmora), c.fim);
    EXPECT_EQ(Marca(), *c.fim ? "<null>" : "I");
    EXPECT_EQ(shell.impressos.empty(), *c.fim != 0);
    if (!*c.fim) {
      l = Leitura();
      EXPECT_EQ(l.Linha(1, 22).substr(0, 4), "7101");
      EXPECT_EQ(l.Linha(1, 33 + (c.obs ? 0 : 1)).substr(0, 4), "7101");
    }
  }
}

// QuenvarCP: an invoice not printed before shows the company's next number, which the marking
// stores; a reprint shows the stored one.
TEST_F(UmaPagina, QuenvarCPNumero) {
  EXPECT_EQ(Imprime(&imprime_nota_entrada_quenvarCP), "");
  auto l = Leitura();
  EXPECT_TRUE(l.ok);
  ConfereGolden("quenvar.txt", l.texto);
  ConfereGolden("quenvar.prn", UltimoTrabalho());
  EXPECT_NE(l.Linha(1, 4).find("004521"), std::string::npos) << l.Linha(1, 4);
  EXPECT_NE(l.Linha(1, 62).find("004521"), std::string::npos);
  EXPECT_EQ(Numero(), "4521/I");
  // a reprint: the same number; the next invoice would take the one after
  EXPECT_EQ(Imprime(&imprime_nota_entrada_quenvarCP), "");
  EXPECT_NE(Leitura().Linha(1, 4).find("004521"), std::string::npos);
  EXPECT_EQ(Numero(), "4521/I");
  EXPECT_EQ(Valor(SqlProximaNotaQuenvar(), {{"empresa", Variant(3)}}).AsInteger(), 4522);

  // a marked invoice prints whatever it stores
  Exec("UPDATE TALVO_MAT.NOTA_ENTRADA SET NOTA_ENTRADA = 77 WHERE SEQUENCIAL_NOTA_ENTRADA = 1901");
  EXPECT_EQ(Imprime(&imprime_nota_entrada_quenvarCP), "");
  EXPECT_NE(Leitura().Linha(1, 4).find("000077"), std::string::npos);

  // the company's own kind and series when its numbering control is 1; any other mark than 'I' is unprinted
  Exec("INSERT INTO TALVO_VEN.PARAMETROS (CODIGO_EMPRESA, CONTROLA_NUMERACAO_NOTA, ESPECIE, SERIE) "
       "VALUES (3, 1, 'NFE', '2')");
  Exec("INSERT INTO TALVO_MAT.NOTA_ENTRADA (SEQUENCIAL_NOTA_ENTRADA, CODIGO_EMPRESA, NOTA_ENTRADA, SERIE, ESPECIE, "
       "ORIGEM) VALUES (1903, 3, 800, '2', 'NFE', 'M')");
  Exec("INSERT INTO TALVO_MAT.NOTA_ENTRADA (SEQUENCIAL_NOTA_ENTRADA, CODIGO_EMPRESA, NOTA_ENTRADA, SERIE, ESPECIE, "
       "ORIGEM) VALUES (1904, 3, 900, '2', 'NFE', 'D')");
  Exec("UPDATE TALVO_MAT.NOTA_ENTRADA SET USO_INTERNO = 'X' WHERE SEQUENCIAL_NOTA_ENTRADA = 1901");
  EXPECT_EQ(Imprime(&imprime_nota_entrada_quenvarCP), "");
  EXPECT_NE(Leitura().Linha(1, 4).find("000801"), std::string::npos);
  EXPECT_EQ(Numero(), "801/I");

  // none of the counted kind before: 1
  Exec("UPDATE TALVO_MAT.NOTA_ENTRADA SET ESPECIE = 'CTE' WHERE CODIGO_EMPRESA = 3");
  Exec("UPDATE TALVO_MAT.NOTA_ENTRADA SET USO_INTERNO = NULL WHERE SEQUENCIAL_NOTA_ENTRADA = 1901");
  EXPECT_EQ(Imprime(&imprime_nota_entrada_quenvarCP), "");
  EXPECT_NE(Leitura().Linha(1, 4).find("000001"), std::string::npos);
  EXPECT_EQ(Numero(), "1/I");
}

// The marking failing: the job went, the invoice keeps its number and stays unmarked.
TEST_F(UmaPagina, QuenvarCPFalhaNaMarcacao) {
  platform::db::FailNthWrite(1);
  EXPECT_EQ(Imprime(&imprime_nota_entrada_quenvarCP), "Simulated write failure");
  EXPECT_EQ(shell.impressos.size(), 1u);
  EXPECT_EQ(Numero(), "4520/-");
}

// 13 items on 19 to 31, observations not counted and always on 33 to 35; the products box; the
// carrier without accents.
TEST_F(UmaPagina, QuenvarCPItensEObservacoes) {
  Itens(13);
  Observacoes(std::string(80, 'a') + std::string(80, 'b') + std::string(80, 'c') + std::string(60, 'd'));
  Exec("UPDATE TALVO_MAT.NOTA_ENTRADA SET DESCONTOS = 100 WHERE SEQUENCIAL_NOTA_ENTRADA = 1901");
  Exec("UPDATE TALVO_VEN.TRANSPORTADORA SET RAZAO_SOCIAL = 'TRANSPORTES SÃO JOÃO' WHERE SEQUENCIAL_TRANSPORTADORA = "
       "1932");
  EXPECT_EQ(Imprime(&imprime_nota_entrada_quenvarCP), "");
  auto l = Leitura();
  EXPECT_EQ(l.Linha(1, 19).substr(1, 4), "7101");
  EXPECT_EQ(l.Linha(1, 31).substr(1, 4), "7101");
  EXPECT_EQ(l.Linha(1, 32), "");
  EXPECT_EQ(l.Linha(1, 33), std::string(6, ' ') + std::string(80, 'a'));
  EXPECT_EQ(l.Linha(1, 35), std::string(6, ' ') + std::string(80, 'c'));
  EXPECT_EQ(l.texto.find("dddd"), std::string::npos);
  EXPECT_EQ(l.Linha(1, 39).substr(137), "  3.146,00");
  EXPECT_EQ(l.Linha(1, 44).substr(0, 22), " TRANSPORTES SAO JOAO ");

  Itens(14);
  Observacoes("");
  Exec("UPDATE TALVO_MAT.NOTA_ENTRADA SET USO_INTERNO = NULL WHERE SEQUENCIAL_NOTA_ENTRADA = 1901");
  EXPECT_EQ(Imprime(&imprime_nota_entrada_quenvarCP), kExcesso);
  EXPECT_TRUE(shell.impressos.empty());
  EXPECT_EQ(Marca(), "<null>");
}

// Tesmira: the printer dialog right after opening at every print, once more on the component's
// first use; "XX" by the sales parameters; the titles on one line; every item value printed.
TEST_F(UmaPagina, Tesmira) {
  auto imprime = [&](int dialogos) {
    shell.impressos.clear();
    platform::vcl::ClearTranscript();
    TScriptedDriver script;
    for (int k = 0; k < dialogos; ++k) script.Reply(mrOk);
    imprime_nota_entrada_tesmira(nullptr, rd.get(), kNota);
    EXPECT_TRUE(script.Done()) << script.Pending();
    int vistos = 0;
    for (const auto& e : platform::vcl::Transcript()) vistos += e.kind == platform::vcl::DialogKind::PrintDialog;
    EXPECT_EQ(vistos, dialogos);
    return Leitura();
  };
  Exec("UPDATE TALVO_MAT.ITEM_ENTRADA SET VALOR_UNITARIO = 0, ICMS = NULL WHERE SEQUENCIAL_ITEM_ENTRADA = 190103");
  auto l = imprime(2);
  EXPECT_TRUE(l.ok);
  ConfereGolden("tesmira.txt", l.texto);
  ConfereGolden("tesmira.prn", UltimoTrabalho());
  EXPECT_EQ(Marca(), "I");
  EXPECT_EQ(l.Linha(1, 8), "");
  EXPECT_EQ(l.Linha(1, 24).substr(8), "4520/1 - 12/07/2024 - 1.065,334520/2 - 11/08/2024 - 1.065,33"
                                       "4520/3 - 10/09/2024 - 1.065,34");
  // the scale (first by name) with its unit value and rate 0 printed
  EXPECT_EQ(l.Linha(1, 28).substr(121), "      0,00                    905,00 0,00");
  l = imprime(1);
  EXPECT_EQ(shell.impressos.size(), 1u);

  struct Tipo {
    const char* valor;
    bool xx;
  };
  Exec("INSERT INTO TALVO_VEN.PARAMETROS (CODIGO_EMPRESA) VALUES (3)");
  for (const Tipo& t : {Tipo{"1", false}, Tipo{nullptr, false}, Tipo{"2", true}, Tipo{"3", true}}) {
    SCOPED_TRACE(t.valor ? t.valor : "null");
    Exec("UPDATE TALVO_VEN.PARAMETROS SET IMPRIME_TIPO_NOTA = :t WHERE CODIGO_EMPRESA = 3",
         {{"t", t.valor ? Variant(t.valor) : Variant::Null()}});
    EXPECT_EQ(imprime(1).Linha(1, 8) == std::string(118, ' ') + "XX", t.xx);
  }

  // no carrier: "O Mesmo", freight type 2, the invoice's plate or "DVS"
  Exec("UPDATE TALVO_MAT.NOTA_ENTRADA SET SEQUENCIAL_TRANSPORTADORA = NULL WHERE SEQUENCIAL_NOTA_ENTRADA = 1901");
  l = imprime(1);
  EXPECT_EQ(l.Linha(1, 50).substr(0, 15), "        O Mesmo");
  EXPECT_EQ(l.Linha(1, 50).substr(91, 1), "2");
  EXPECT_NE(l.texto.find("50,103 comp12 \"DVS\""), std::string::npos) << l.texto;

  // the first dialog cancelled: nothing sent or marked
  Exec("UPDATE TALVO_MAT.NOTA_ENTRADA SET USO_INTERNO = NULL WHERE SEQUENCIAL_NOTA_ENTRADA = 1901");
  shell.impressos.clear();
  {
    TScriptedDriver script;
    script.Reply(platform::vcl::mrCancel);
    imprime_nota_entrada_tesmira(nullptr, rd.get(), kNota);
  }
  EXPECT_TRUE(shell.impressos.empty());
  EXPECT_EQ(Marca(), "<null>");
}

}  // namespace
}  // namespace print_layouts::teste
