// Recibo_test.cpp - the materials receipt: the list's printing sequence (the
// receiving user's password, the printer dialog) and the receipt read back
// from the printer's PDF.
#include "print_layouts/forms/U_Relatorio_Recibo_Nota.h"

#include "core/forms/U_Login_Confirmacao.h"
#include "platform/print/tests/LeituraPdf.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/UserInput.h"
#include "print_layouts/tests/ImpressaoSuite.h"

#include <cstdio>

namespace print_layouts::teste {
namespace {

using namespace platform::vcl;
using platform::Variant;
namespace fs = std::filesystem;

// Fixture of the receipt tests. Each test queues its dialog answers in a TScriptedDriver before
// calling ImprimeReciboNota, then checks what reached the printer through shell.impressos or
// shell.chamadas.
class Recibo : public ImpressaoLista {
 protected:
  void SetUp() override {
    ImpressaoLista::SetUp();
    // Expected texts such as "1.234,50" and "12/06/2024" depend on the format settings, so they
    // are reset before each test.
    platform::RestoreDefaultFormatSettings();
    Lista();
  }
  /// Orders 51/2024 (level 'N' 5) and 52/2024 (special level 'E' 6) delivered by the invoice; the
  /// connected user in both levels, a user the database does not know in one; executors JOANA
  /// (on both orders) and PEDRO.
  void Ordens() {
    // This id goes into both levels below; ListasEItens searches the receipt for the user's name,
    // read from the same view.
    const double uid = Valor("SELECT MAX(USER_ID) FROM ALL_USERS").AsFloat();
    // Order 52 goes in before 51 and PEDRO before JOANA, the reverse of the expected "51/2024;
    // 52/2024;" and "JOANA; PEDRO;", so lists printed in insertion order would fail.
    for (const char* sql :
         {"INSERT INTO TALVO_MAT.ORDEM_COMPRA (ANO_ORDEM_COMPRA, NUMERO_ORDEM_COMPRA, CODIGO_EMPRESA, TIPO_ALCADA, "
          "SEQUENCIAL_ALCADA) VALUES (2024, 52, 1, 'E', 6)",
          "INSERT INTO TALVO_MAT.ORDEM_COMPRA (ANO_ORDEM_COMPRA, NUMERO_ORDEM_COMPRA, CODIGO_EMPRESA, TIPO_ALCADA, "
          "SEQUENCIAL_ALCADA) VALUES (2024, 51, 1, 'N', 5)",
          "INSERT INTO TALVO_MAT.ORDEM_COMPRA_ENTREGUE (SEQUENCIAL_NOTA_ENTRADA, ANO_ORDEM_COMPRA, "
          "NUMERO_ORDEM_COMPRA) VALUES (1901, 2024, 52)",
          "INSERT INTO TALVO_MAT.ORDEM_COMPRA_ENTREGUE (SEQUENCIAL_NOTA_ENTRADA, ANO_ORDEM_COMPRA, "
          "NUMERO_ORDEM_COMPRA) VALUES (1901, 2024, 51)",
          "INSERT INTO TALVO_MAT.USUARIO_ALCADA (SEQUENCIAL_ALCADA, CODIGO_USUARIO) VALUES (5, 999999)",
          "INSERT INTO TALVO_MAT.ITEM_COMPRA (ID_ITEM_COMPRA, ANO_ORDEM_COMPRA, NUMERO_ORDEM_COMPRA, USUARIO) "
          "VALUES (95101, 2024, 51, 'PEDRO')",
          "INSERT INTO TALVO_MAT.ITEM_COMPRA (ID_ITEM_COMPRA, ANO_ORDEM_COMPRA, NUMERO_ORDEM_COMPRA, USUARIO) "
          "VALUES (95102, 2024, 51, 'JOANA')",
          "INSERT INTO TALVO_MAT.ITEM_COMPRA (ID_ITEM_COMPRA, ANO_ORDEM_COMPRA, NUMERO_ORDEM_COMPRA, USUARIO) "
          "VALUES (95201, 2024, 52, 'JOANA')"})
      Exec(sql);
    // The same user sits in level 5 and special level 6, so joining the two without dropping
    // duplicates would print the name twice.
    for (const char* sql : {"INSERT INTO TALVO_MAT.USUARIO_ALCADA (SEQUENCIAL_ALCADA, CODIGO_USUARIO) VALUES (5, :u)",
                            "INSERT INTO TALVO_MAT.USUARIO_ALCADA_ESPECIAL (SEQUENCIAL_ALCADA_ESPECIAL, "
                            "CODIGO_USUARIO) VALUES (6, :u)"})
      Exec(sql, {{"u", Variant(uid)}});
  }
  /// The user confirmed as RECEBEDOR, then the printer dialog answered `imprime`.
  static void Confirma(TScriptedDriver& s, bool imprime = true) {
    // The handler sets the form's result fields itself, so no password is typed or checked here;
    // NadaSemConfirmacao covers that path. The user box must be disabled: only the given user may
    // confirm.
    s.On("F_Login_Confirmacao", [](TCustomForm& f) {
      auto& d = static_cast<core::TF_Login_Confirmacao&>(f);
      EXPECT_FALSE(d.Usuario->Enabled());
      d.conectou = true;
      d.current_user = "RECEBEDOR";
      d.SetModalResult(mrOk);
    });
    s.Reply(imprime ? mrOk : mrCancel);
  }
  /// The printed PDF's text, columns kept.
  std::string Impresso() {
    // An empty result also satisfies every "text is absent" check, so a test of absence needs one
    // positive check beside it.
    if (shell.impressos.empty()) return "";
    const fs::path pdf = fs::path(::testing::TempDir()) / "recibo.pdf";
    // The temporary stream closes at the end of this statement, so the file is complete before
    // PdfText reads it. The fixed name means each call overwrites the previous receipt.
    std::ofstream(pdf, std::ios::binary) << shell.impressos.back();
    return platform::print::teste::PdfText(pdf, true);
  }
  // Counts occurrences that do not overlap, since the search resumes after each hit: "aa" in
  // "aaaa" gives 2 (positions 0 and 2). `t` must not be empty, or the position would never
  // advance.
  static int Conta(const std::string& texto, const std::string& t) {
    int n = 0;
    for (std::size_t at = texto.find(t); at != std::string::npos; at = texto.find(t, at + t.size())) ++n;
    return n;
  }
};

// A wrong password keeps the confirmation open, its Cancel prints nothing; a cancelled printer
// dialog prints nothing.
TEST_F(Recibo, NadaSemConfirmacao) {
  {
    TScriptedDriver script;
    script.On("F_Login_Confirmacao", [](TCustomForm& f) {
      UserType(f, "Senha", "errada");
      UserClick(f, "B_OK");
      EXPECT_TRUE(f.Visible());
      UserClick(f, "B_Cancela");
    });
    // Queued after the form's handler but used while that handler still runs: the click on B_OK
    // raises this message.
    script.Reply(mrOk, "Senha e usuário não combinam !");
    ImprimeReciboNota(*lista);
    EXPECT_TRUE(script.Done()) << script.Pending() << script.Error();
  }
  {
    TScriptedDriver script;
    Confirma(script, false);
    ImprimeReciboNota(*lista);
    EXPECT_TRUE(script.Done()) << script.Pending() << script.Error();
  }
  // Nothing clears the calls between the two blocks, so this one check covers both the refused
  // password and the cancelled printer dialog.
  EXPECT_TRUE(shell.chamadas.empty());
}

// The header's lists with their final "; ", every item with its quantities, landscape.
TEST_F(Recibo, ListasEItens) {
  Ordens();
  // A value with thousands and a fraction shows both separators: 1234.5 must print as "1.234,50".
  Exec("UPDATE TALVO_MAT.ITEM_ENTRADA SET QUANTIDADE_CONFERIDA = 1234.5 WHERE SEQUENCIAL_ITEM_ENTRADA = 190101");
  TScriptedDriver script;
  Confirma(script);
  ImprimeReciboNota(*lista);
  EXPECT_TRUE(script.Done()) << script.Pending() << script.Error();
  // The global form pointer must be null again once printing returns.
  EXPECT_EQ(F_Relatorio_Recibo_Nota, nullptr);
  ASSERT_EQ(shell.impressos.size(), 1u);
  const fs::path pdf = fs::path(::testing::TempDir()) / "recibo.pdf";
  // Impresso() also writes the file that PdfInfo reads below, so it has to run first.
  const std::string texto = Impresso();
  const std::string usuario = Valor("SELECT USERNAME FROM ALL_USERS").AsString();
  for (const std::string& t :
       {std::string("Recibo Materiais"), std::string("Nota:"), std::string("4520"), std::string("Fornecedor:"),
        std::string("12/06/2024"), std::string("51/2024; 52/2024;"), usuario + ";",
        std::string("JOANA; PEDRO;"), std::string("RECEBEDOR"), std::string("Qtd. Conferida"),
        std::string("1.234,50")})
    EXPECT_NE(texto.find(t), std::string::npos) << t << "\n" << texto;
  // The user unknown to the database must leave no trace, not even the bare code.
  EXPECT_EQ(texto.find("999999"), std::string::npos);
  EXPECT_EQ(Conta(texto, usuario + ";"), 1) << texto;
  for (const char* m : {"7101", "7102", "7103"}) EXPECT_NE(texto.find(m), std::string::npos) << m;
  // A4 is 297 x 210 mm; at 72 points per 25.4 mm that is about 841.9 x 595.3, the wider side first
  // for landscape.
  const std::string tamanho = platform::print::teste::PdfInfo(pdf, "Page size");
  double largura = 0, altura = 0;
  ASSERT_EQ(std::sscanf(tamanho.c_str(), "%lf x %lf", &largura, &altura), 2) << tamanho;
  EXPECT_NEAR(largura, 841.9, 1) << "A4 landscape";
  EXPECT_NEAR(altura, 595.3, 1);
}

// No order: the lists empty; two pages repeat the same lists, not doubled; three copies reach lp.
TEST_F(Recibo, PaginasECopias) {
  Ordens();
  // Adds 57 items, ids 190104 to 190160, to push the receipt past one page; the DELETE further
  // down removes them by id.
  for (int k = 4; k <= 60; ++k)
    Exec("INSERT INTO TALVO_MAT.ITEM_ENTRADA (SEQUENCIAL_ITEM_ENTRADA, SEQUENCIAL_NOTA_ENTRADA, CODIGO_MATERIAL, "
         "UNIDADE_ENTRADA, QUANTIDADE_UND) VALUES (:s, 1901, 7101, 'CX', 1)",
         {{"s", Variant(190100 + k)}});
  TScriptedDriver script;
  // Confirma() is not used because it queues a plain OK for the printer dialog, while this test
  // has to answer with a number of copies.
  script.On("F_Login_Confirmacao", [](TCustomForm& f) {
    auto& d = static_cast<core::TF_Login_Confirmacao&>(f);
    d.conectou = true;
    d.current_user = "RECEBEDOR";
    d.SetModalResult(mrOk);
  });
  script.ReplyText("3");  // the printer dialog: three copies
  ImprimeReciboNota(*lista);
  EXPECT_TRUE(script.Done()) << script.Pending() << script.Error();
  // The copies must travel as one lp call with "-n 3", not as three calls.
  ASSERT_EQ(shell.chamadas.size(), 1u);
  EXPECT_NE(shell.chamadas[0].find(" -n 3 "), std::string::npos) << shell.chamadas[0];
  const std::string texto = Impresso();
  // pdftotext ends each page with a form feed, so counting them gives the number of pages.
  const int paginas = Conta(texto, "\f");
  EXPECT_GE(paginas, 2);
  // Once per page is the rule. Were the lists appended to again on page two, two pages would show
  // 1 + 2 = 3 occurrences instead of 2.
  EXPECT_EQ(Conta(texto, "51/2024;"), paginas) << texto;
  EXPECT_EQ(Conta(texto, "52/2024;"), paginas) << texto;
  EXPECT_EQ(Conta(texto, "JOANA; PEDRO;"), paginas) << texto;
  EXPECT_EQ(Conta(texto, "RECEBEDOR"), paginas) << texto;

  // Only the links to the invoice go; the orders and their executors stay in the database, so
  // JOANA may no longer appear through them.
  Exec("DELETE FROM TALVO_MAT.ORDEM_COMPRA_ENTREGUE WHERE SEQUENCIAL_NOTA_ENTRADA = 1901");
  Exec("DELETE FROM TALVO_MAT.ITEM_ENTRADA WHERE SEQUENCIAL_ITEM_ENTRADA > 190103");
  // Without this, Impresso() would return the earlier receipt if the second print sent nothing.
  shell.impressos.clear();
  TScriptedDriver script2;
  Confirma(script2);
  ImprimeReciboNota(*lista);
  const std::string vazio = Impresso();
  EXPECT_EQ(vazio.find("51/2024"), std::string::npos) << vazio;
  EXPECT_EQ(vazio.find("JOANA"), std::string::npos) << vazio;
  // The label proves a receipt was printed; the two absence checks above would also pass on empty
  // text.
  EXPECT_NE(vazio.find("O.C.:"), std::string::npos) << vazio;
}

// No supplier: Q_Recibo has no row, so no item line (nor any page).
TEST_F(Recibo, SemFornecedorNadaImpresso) {
  Exec("UPDATE TALVO_MAT.NOTA_ENTRADA SET CODIGO_FORNECEDOR = NULL WHERE SEQUENCIAL_NOTA_ENTRADA = 1901");
  TScriptedDriver script;
  Confirma(script);
  ImprimeReciboNota(*lista);
  // Both dialogs are still expected to be answered, even though no receipt follows.
  EXPECT_TRUE(script.Done()) << script.Pending() << script.Error();
  EXPECT_TRUE(shell.impressos.empty());
}

}  // namespace
}  // namespace print_layouts::teste
