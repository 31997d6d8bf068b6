// The payable list's payment receipts on the demo titles 501 (number 3102,
// AGROPECUARIA BOA VISTA, 2,210.00, open), 502 (3101, TRANSPORTES RAPIDO SUL,
// 8,100.00: 3,000 and 1,000 paid, the 1,000 reversed) and 503 (3103,
// D'AVILA); the printed receipt is read back through pdftotext.
#include "payables/U_Titulo_Pagar_DataPagamento.h"
#include "payables/tests/Titulos.h"
#include "platform/Extenso.h"
#include "platform/SysUtils.h"
#include "platform/print/ppReport.h"
#include "platform/print/tests/LeituraPdf.h"
#include "platform/vcl/DBCtrls.h"
#include "platform/vcl/StdCtrls.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

namespace payables {
namespace {

namespace fs = std::filesystem;
using namespace platform::vcl;
using platform::Variant;
using platform::print::TppReport;
using teste::Titulos;

// Clicks the payable list's receipt button for chosen titles and checks the text of what is
// printed. Layout sets the configured layout, Paga adds payments, and Selecionados opens the list
// and marks the titles. Imprime then clicks, prints the previewed report to a temporary PDF and
// returns its text with the spacing evened out, which Contem and vezes search. The expected
// amounts in words come from the platform's own converter, so the tests prove which amount is
// spelled out, not its spelling. A test that opens the list more than once frees it in between.
std::string extenso(double v) {
  platform::TExtenso e;
  e.SetValue(v);
  return "(" + e.Text() + ")";
}

/// Whitespace runs as one space, so that a sentence broken over lines is found whole.
std::string junto(const std::string& s) {
  std::string r;
  for (char c : s) {
    // The form feed counts as blank too, so a sentence that runs over a page break is still found.
    // Leading blanks vanish, while trailing ones leave a single space.
    const bool branco = c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f';
    if (!branco) r += c;
    else if (!r.empty() && r.back() != ' ') r += ' ';
  }
  return r;
}

int vezes(const std::string& s, const std::string& t) {
  int n = 0;
  // The search resumes one character after each hit, so overlapping hits count: "aa" is found
  // twice in "aaa". The text sought must not be empty, or every position would count.
  for (std::size_t at = s.find(t); at != std::string::npos; at = s.find(t, at + 1)) ++n;
  return n;
}

class Recibo : public Titulos {
 protected:
  void SetUp() override {
    Titulos::SetUp();
    // The three kinds differ in TIPO, which decides whether a receipt lists the payment: the tests
    // expect B and D to be listed and X to be left out.
    Exec("INSERT INTO TALVO_FIN.TIPO_BAIXA (CODIGO_TIPO_BAIXA, DESCRICAO, PAGAR, TIPO) VALUES (1, 'CHEQUE', 1, 'B')");
    Exec("INSERT INTO TALVO_FIN.TIPO_BAIXA (CODIGO_TIPO_BAIXA, DESCRICAO, PAGAR, TIPO) VALUES (29, 'DEBITO', 1, 'D')");
    Exec("INSERT INTO TALVO_FIN.TIPO_BAIXA (CODIGO_TIPO_BAIXA, DESCRICAO, PAGAR, TIPO) VALUES (7, 'ACERTO', 1, 'X')");
  }
  // A null layout stores NULL, which the tests expect to print layout A.
  void Layout(const char* layout) {
    Exec(std::string("UPDATE TALVO.CONFIG_TALVO SET RECIBO_TITULO_PAGAR = 1, IMPRIME_RECIBO_PAGAR = ") +
         (layout ? "'" + std::string(layout) + "'" : "NULL"));
  }
  /// A payment of the title `dias` days ago through movement 1 (cheque 1001, Banco do Brasil).
  void Paga(int titulo, double valor, int dias, int tipo = 1, const char* obs = nullptr) {
    // Amounts must be whole, since the cast drops the cents. Net and gross get the same value, and
    // 0 days means today without a time of day. The title itself is untouched: a test that needs
    // it settled sets DATA_BAIXA on its own.
    Exec("INSERT INTO TALVO_FIN.PAGAMENTO_TITULO (ID_PAGAMENTO_TITULO, SEQUENCIAL_TITULO_PAGAR, "
         "SEQUENCIAL_MOVIMENTO_BANCARIO, DATA, CODIGO_TIPO_BAIXA, VALOR_LIQUIDO, VALOR_BRUTO, OBSERVACAO) "
         "VALUES (" + std::to_string(++m_pagamento) + ", " + std::to_string(titulo) + ", 1, TRUNC(SYSDATE) - " +
         std::to_string(dias) + ", " + std::to_string(tipo) + ", " + std::to_string(static_cast<long long>(valor)) + ", " +
         std::to_string(static_cast<long long>(valor)) + ", " + (obs ? "'" + std::string(obs) + "'" : "NULL") + ")");
  }
  /// The list, those of `chaves` selected in the grid, the cursor on the first.
  TF_Titulo_Pagar& Selecionados(std::initializer_list<int> chaves) {
    TF_Titulo_Pagar& l = Lista(0);
    for (int k : chaves) {
      EXPECT_TRUE(l.Q_TituloPagar->Locate("SEQUENCIAL_TITULO_PAGAR", Variant(k)));
      // This toggles, so a key given twice would end up unselected.
      l.DBGrid1->ToggleCurrentRowSelected();
    }
    // Selecting has moved the cursor, and the date dialog works from the title under it, so it
    // goes back to the first key. With no keys it stays where the list opened.
    if (chaves.size()) l.Q_TituloPagar->Locate("SEQUENCIAL_TITULO_PAGAR", Variant(*chaves.begin()));
    return l;
  }
  /// B_Recibo clicked on `l` (`antes` scripts what comes first); the text of the receipt previewed
  /// ("" when none), written to PDF from the preview.
  std::string Imprime(TF_Titulo_Pagar& l, const std::function<void(TScriptedDriver&)>& antes = {}) {
    // The process id keeps test processes running side by side from overwriting each other's file.
    const fs::path pdf = fs::temp_directory_path() / ("recibo-" + std::to_string(::getpid()) + ".pdf");
    TScriptedDriver s;
    if (antes) antes(s);
    bool previsto = false;
    s.On("F_Preview", [&](TCustomForm& p) {
      previsto = true;
      TF_Titulo_Pagar_DataPagamento& r = *F_Titulo_Pagar_DataPagamento;
      // Each layout has its own report, and only one that was previewed has a document; the others
      // are skipped.
      for (TppReport* rep : {r.ppReport1, r.ppReport2, r.ppReport3, r.ppReport4, r.ppReport5, r.ppRLayout_F}) {
        if (!rep->Document()) continue;
        // The report goes to the file without a print dialog, then back to the screen device
        // before the preview is closed.
        rep->DeviceType = "PDFFile";
        rep->ShowPrintDialog = false;
        rep->TextFileName = pdf.string();
        rep->Print();
        rep->DeviceType = "Screen";
      }
      UserClick(p, "B_Sair");
    });
    // A refused receipt ends in an exception. It is silenced here and in the catch below, because
    // the tests recognise a refusal by its message and by the empty text returned.
    Application->OnException = [](TObject*, const std::exception&) {};
    try {
      l.B_Recibo->Click();
    } catch (const platform::Exception&) {
    }
    Application->OnException = nullptr;
    EXPECT_EQ(s.Error(), "");
    if (!previsto) {
      // Without a preview its handler is still waiting, so an unfinished script is accepted as
      // long as F_Preview is among what is pending.
      EXPECT_TRUE(s.Done() || s.Pending().find("F_Preview") != std::string::npos) << s.Pending();
      return "";
    }
    EXPECT_TRUE(s.Done()) << s.Pending();
    const std::string texto = platform::print::teste::PdfText(pdf, true);
    fs::remove(pdf);
    return junto(texto);
  }
  // The text has single spaces only, so the parts must too. A missing part does not stop the
  // check, and all of them are reported.
  static void Contem(const std::string& texto, std::initializer_list<std::string> partes) {
    for (const std::string& t : partes) EXPECT_NE(texto.find(t), std::string::npos) << t << "\n" << texto;
  }
  /// The date dialog answered with OK, `data` typed when given.
  static std::function<void(TScriptedDriver&)> Data(std::string data = {}) {
    // The date is captured by value, since the handler runs after this function has returned. Left
    // empty, it keeps the date the dialog proposes.
    return [data](TScriptedDriver& s) {
      s.On("F_Titulo_Pagar_DataPagamento", [data](TCustomForm& f) {
        if (!data.empty()) static_cast<TMaskEdit*>(f.FindComponent("data_pagamento"))->SetText(data);
        UserClick(f, "B_OK");
      });
    };
  }
  // Last payment key used; the first payment gets 101. Every test has its own fixture object, so
  // the count starts again each time.
  int m_pagamento = 100;
};

TEST_F(Recibo, SelecaoEPagamentoExigidos) {
  Layout("LAYOUT_B");
  {
    SCOPED_TRACE("nothing selected");
    TF_Titulo_Pagar& l = Selecionados({});
    EXPECT_EQ(Imprime(l, [](TScriptedDriver& s) { s.Reply(mrOk, "É necessário selecionar o(s) Título(s) !"); }), "");
    m_lista->Free();
    m_lista = nullptr;
  }
  {
    SCOPED_TRACE("a party without payment");
    TF_Titulo_Pagar& l = Selecionados({501});
    EXPECT_EQ(Imprime(l, [](TScriptedDriver& s) { s.Reply(mrOk, "Não existe pagamento para o título 3102!"); }), "");
    EXPECT_EQ(Coluna("SELECT NUMERO FROM TALVO.CLAUSULA_IN WHERE CHAVE = 0"), "501") << "the selection kept";
  }
}

// The amount in words is that of the amount paid (3,000.00), not of the face value (8,100.00).
TEST_F(Recibo, LayoutBValorPagoEmAlgarismosEPorExtenso) {
  Layout("LAYOUT_B");
  TF_Titulo_Pagar& l = Selecionados({502});
  // No date dialog is scripted: this layout goes straight to the preview, unlike C and D, whose
  // tests answer it through Data.
  const std::string texto = Imprime(l);
  Contem(texto, {"Recibo", "Valor Recebido", "3.000,00",
                 "ter recebido da firma " + Valor("SELECT RAZAO_SOCIAL FROM TALVO_FIS.EMPRESA WHERE CODIGO_EMPRESA = 2")
                                                .AsString(),
                 "a importância líquida de R$ 3.000,00 " + extenso(3000) + " referente ao pagamento do(s):",
                 "Título(s): 3101", "Emissão(ões):", "Por ser verdade, firmo o presente recibo, dando ampla",
                 "Nome: TRANSPORTES RAPIDO SUL LTDA", "CPF/CNPJ: 77.888.999/0001-05", "1ª Via", "2ª Via"});
  EXPECT_EQ(texto.find(extenso(8100)), std::string::npos);
  EXPECT_EQ(vezes(texto, "ter recebido da firma"), 2) << "two copies";
}

TEST_F(Recibo, LayoutCFrasePelaBaixa) {
  Layout("LAYOUT_C");
  // The phrase depends on the settlement date and on earlier payments. Without DATA_BAIXA the
  // payment is partial; settled by a single payment it is total; settled after an earlier one it
  // is final, and the receipt then shows only that day's 1,210.00, not the 2,210.00 of both.
  struct Caso {
    const char* nome;
    std::function<void()> monta;
    double valor;
    const char* frase;
  } casos[] = {
      {"parcial: 1,105.00 of 2,210.00", [this] { Paga(501, 1105, 0); }, 1105,
       "referente ao pagamento parcial do(s):"},
      {"total: one payment on the liquidation day",
       [this] {
         Paga(501, 2210, 0);
         Exec("UPDATE TALVO_FIN.TITULO_PAGAR SET DATA_BAIXA = TRUNC(SYSDATE) WHERE SEQUENCIAL_TITULO_PAGAR = 501");
       },
       2210, "referente ao pagamento total do(s):"},
      {"final: the second payment",
       [this] {
         Paga(501, 1000, 3);
         Paga(501, 1210, 0);
         Exec("UPDATE TALVO_FIN.TITULO_PAGAR SET DATA_BAIXA = TRUNC(SYSDATE) WHERE SEQUENCIAL_TITULO_PAGAR = 501");
       },
       1210, "referente ao pagamento final do(s):"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    // Payments and settlement left by the previous case would change the phrase of this one.
    Exec("DELETE FROM TALVO_FIN.PAGAMENTO_TITULO WHERE SEQUENCIAL_TITULO_PAGAR = 501");
    Exec("UPDATE TALVO_FIN.TITULO_PAGAR SET DATA_BAIXA = NULL WHERE SEQUENCIAL_TITULO_PAGAR = 501");
    c.monta();
    TF_Titulo_Pagar& l = Selecionados({501});
    const std::string texto = Imprime(l, Data());
    const std::string valor = platform::FormatFloat("#,0.00", c.valor);
    Contem(texto, {"R$ " + valor + " " + extenso(c.valor) + " " + c.frase, "Através das formas de pagamento:",
                   "CHEQUE Nº 1001 do Banco"});
    EXPECT_EQ(vezes(texto, c.frase), 2);
    m_lista->Free();
    m_lista = nullptr;
    // Imprime reaches the reports through this global, so the pointer from this pass is dropped
    // before the next.
    F_Titulo_Pagar_DataPagamento = nullptr;
  }
}

// Five payments on the date: layout C lists the first 4 (and 4 observations), layout D all of them.
TEST_F(Recibo, LayoutCQuatroLinhasLayoutDTodas) {
  // The amounts 100 to 500 add up to 1,500. Only the fifth has kind 29, so the word DEBITO in the
  // text tells whether the fifth line was printed.
  for (int k = 1; k <= 5; ++k) Paga(501, 100 * k, 0, k == 5 ? 29 : 1, ("obs " + std::to_string(k)).c_str());
  Paga(501, 50, 0, 7);  // a kind the receipt does not list
  {
    Layout("LAYOUT_C");
    TF_Titulo_Pagar& l = Selecionados({501});
    const std::string texto = Imprime(l, Data());
    // Four lines on each of the two copies. The fifth payment is not listed but still counts in
    // the 1,500.00, while the 50 of kind 7 does not, or the total would be 1,550.00.
    EXPECT_EQ(vezes(texto, "no valor de R$"), 2 * 4) << texto;
    Contem(texto, {"Observações:", "Título No. 3102: obs 1 obs 2 obs 3 obs 4", "R$ 1.500,00 " + extenso(1500)});
    EXPECT_EQ(texto.find("obs 5"), std::string::npos);
    EXPECT_EQ(texto.find("DEBITO"), std::string::npos) << "the fifth is past the four lines";
    m_lista->Free();
    m_lista = nullptr;
    F_Titulo_Pagar_DataPagamento = nullptr;
  }
  {
    Layout("LAYOUT_D");
    TF_Titulo_Pagar& l = Selecionados({501});
    const std::string texto = Imprime(l, Data());
    // Layout D prints a single copy, so five payments give five lines.
    EXPECT_EQ(vezes(texto, "no valor de R$"), 5) << texto;
    Contem(texto, {"DEBITO do Banco", "Título(s): 3102", "1ª Via", "Assinatura",
                   "R$ 1.500,00 " + extenso(1500) + " referente ao pagamento parcial do(s):"});
    EXPECT_EQ(texto.find("2ª Via"), std::string::npos);
  }
}

TEST_F(Recibo, DialogoDaData) {
  Layout("LAYOUT_C");
  {
    SCOPED_TRACE("the cursor's title without a payment of a listed kind");
    Paga(501, 100, 0, 7);
    TF_Titulo_Pagar& l = Selecionados({501});
    // The refusal comes in place of the date dialog, so only the message is scripted.
    EXPECT_EQ(Imprime(l, [](TScriptedDriver& s) { s.Reply(mrOk, "Não existe Pagamento nesta data!"); }), "");
    m_lista->Free();
    m_lista = nullptr;
    F_Titulo_Pagar_DataPagamento = nullptr;
  }
  Paga(501, 700, 0);
  {
    SCOPED_TRACE("an empty date refused, the dialog kept; cancelled: nothing printed");
    TF_Titulo_Pagar& l = Selecionados({501});
    const std::string texto = Imprime(l, [](TScriptedDriver& s) {
      s.On("F_Titulo_Pagar_DataPagamento", [](TCustomForm& f) {
        EXPECT_EQ(static_cast<TMaskEdit*>(f.FindComponent("data_pagamento"))->Text(),
                  platform::FormatDateTime("dd/mm/yyyy", platform::Now()))
            << "preset to the latest payment";
        static_cast<TMaskEdit*>(f.FindComponent("data_pagamento"))->SetText("");
        // The message appears while the dialog's own handler is running, so it needs a driver of
        // its own, set up before the click.
        TScriptedDriver erro;
        erro.Reply(mrOk, "Informe uma data válida !");
        EXPECT_THROW(UserClick(f, "B_OK"), platform::Exception) << "aborted, the dialog kept";
        EXPECT_TRUE(erro.Done());
        // The dialog is still open after the refusal and has to be closed here, or the click on
        // B_Recibo would not return.
        UserClick(f, "B_Cancela");
      });
    });
    EXPECT_EQ(texto, "");
    m_lista->Free();
    m_lista = nullptr;
    F_Titulo_Pagar_DataPagamento = nullptr;
  }
  {
    SCOPED_TRACE("a date before 1970 is today's");
    TF_Titulo_Pagar& l = Selecionados({501});
    // The payment of 700 was made today, so finding it on the receipt shows that today's date
    // replaced the one typed.
    const std::string texto = Imprime(l, Data("01/01/1960"));
    const std::string dia = platform::FormatDateTime("dd", platform::Now()) + " de ";
    Contem(texto, {dia, platform::FormatDateTime("yyyy", platform::Now()), "700,00"});
    EXPECT_EQ(texto.find("1960"), std::string::npos);
  }
}

TEST_F(Recibo, LayoutAUmPorTituloSemConferirPagamento) {
  Layout(nullptr);
  // No payment is added for either title, so the amount printed is the face value, 2,210.00 for
  // title 501.
  TF_Titulo_Pagar& l = Selecionados({501, 503});
  const std::string texto = Imprime(l);
  EXPECT_EQ(vezes(texto, "RECIBO VALOR"), 2) << "R E C I B O, its letters apart";
  Contem(texto, {"Recebemos de ", "A Importância de : " + extenso(2210), "Referente a: 3102", "3103",
                 "D'AVILA INSUMOS AGRICOLAS LTDA", "CNPJ/CPF: 11.222.333/0001-81", "2.210,00"});
}

TEST_F(Recibo, LayoutsEFPorParte) {
  Paga(501, 2210, 1);
  Paga(503, 990, 1);
  {
    Layout("LAYOUT_E");
    TF_Titulo_Pagar& l = Selecionados({501});
    Contem(Imprime(l), {"Vencimento(s): ", "Título(s): 3102", extenso(2210)});
    m_lista->Free();
    m_lista = nullptr;
    F_Titulo_Pagar_DataPagamento = nullptr;
  }
  Layout("LAYOUT_F");
  Exec("UPDATE TALVO_FIN.TITULO_PAGAR SET OBSERVACAO = 'Frete de março' WHERE SEQUENCIAL_TITULO_PAGAR = 503");
  // With 500 paid instead of 990, the receipt has to follow the payment as it now stands.
  Exec("UPDATE TALVO_FIN.PAGAMENTO_TITULO SET VALOR_LIQUIDO = 500, VALOR_BRUTO = 500 WHERE SEQUENCIAL_TITULO_PAGAR = 503");
  TF_Titulo_Pagar& l = Selecionados({501, 503});
  const std::string texto = Imprime(l);
  Contem(texto, {"ter recebido da empresa", "Através das formas de Pagamento:", "Tipo: CHEQUE", "Documento: 1001",
                 "Valor : 2.210,00", "Observação: Frete de março", "Data de Emissão:", "Inscrição Estadual:",
                 "R$ 500,00 " + extenso(500), "Por ser verdade, firmo o presente recibo. "});
  // The next line reads the report through this pointer, so the test stops here if the form is
  // gone. The list stays open until then for the same reason.
  ASSERT_NE(F_Titulo_Pagar_DataPagamento, nullptr);
  EXPECT_EQ(F_Titulo_Pagar_DataPagamento->ppRLayout_F->AbsolutePageCount(), 2) << "a page per party";
}

}  // namespace
}  // namespace payables
