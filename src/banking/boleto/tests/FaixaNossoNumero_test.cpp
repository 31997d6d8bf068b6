// The nosso-número range check on the demo accounts: its five outcomes, both
// first lines, and the window as the user closes it.
#include "banking/boleto/U_MensagemNossoNumero.h"

#include <gtest/gtest.h>

#include "core/tests/TelaSuite.h"
#include "platform/vcl/ScriptedDriver.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/UserInput.h"

namespace banking::teste {
namespace {

using namespace platform::vcl;
using platform::Variant;

// Every case overwrites the same two rows, one in BANCO and one in CONTA_CORRENTE. Faixa sets all
// six columns the cases depend on, so nothing carries over from the case before.
class FaixaNossoNumero : public core::teste::TelaSuite {
 protected:
  /// Bank 237's account 3 (BRADESCO PAGAMENTOS, 778811-0).
  void Faixa(const char* tipo, int numeroBanco, int numeroConta, Variant fim, Variant resta, int flag) {
    // A null tipo is stored as SQL NULL, a case distinct from "B" and "C".
    Exec("UPDATE TALVO_FIN.BANCO SET TIPO_NUMERACAO_BOLETO = :t, NUMERO_BOLETO = :n WHERE CODIGO_BANCO = 237",
         {{"t", tipo ? Variant(tipo) : Variant::Null()}, {"n", Variant(numeroBanco)}});
    // NUMERO_BOLETO holds the last number used, so the check works with the stored value plus one.
    // A Null fim means the range has no limit.
    Exec("UPDATE TALVO_FIN.CONTA_CORRENTE SET NUMERO_BOLETO = :n, NOSSO_NUMERO_FIM = :f, "
         "QUANTIDADE_RESTA_MSG = :r, FLAG_MENSAGEM = :g WHERE SEQUENCIAL_CONTA_CORRENTE = 3",
         {{"n", Variant(numeroConta)}, {"f", fim}, {"r", resta}, {"g", Variant(flag)}});
  }
};

/// The lines joined by carriage returns.
std::string linhas(std::initializer_list<const char*> l) {
  std::string r;
  // The separator goes in front of a line, so the text has no trailing return; the "" entry in
  // fimB yields the blank line, "\r\r".
  for (const char* x : l) r += (x == *l.begin() ? "" : "\r") + std::string(x);
  return r;
}

TEST_F(FaixaNossoNumero, CincoCasos) {
  // Both exhausted cases store 100, and the next number, 101, is past the limit of 100.
  const std::string fimB = linhas({"Nosso-Número: ", " Atual  -> 101", " Limite -> 100", "",
                                   "Entre em contato com o Banco BRADESCO S.A., para obter uma nova faixa."});
  // The counter that tipo does not select stays at 0, so reading the wrong one would give 1 of 100
  // and no window.
  struct Caso {
    const char* nome;
    const char* tipo;
    int numeroBanco, numeroConta;
    Variant fim, resta;
    int flag;
    bool esgotada;
    std::string mensagem;  ///< "" when no window
  };
  // The margin's edge lies between stored 90 and 89: next number 91 leaves 9, under the margin of
  // 10, and warns; next number 90 leaves exactly 10 and stays silent. Flag 0 silences the
  // running-out warning but not the exhausted message, which also appears with a Null margin.
  const Caso casos[] = {
      // the last number of the range is still free: warned, not exhausted
      {"ultimo livre", "B", 99, 0, Variant(100), Variant(10), 1, false,
       "A faixa de nosso-número acabou!\rNosso-Número: \r Atual  -> 100\r Limite -> 100\r\r"
       "Entre em contato com o Banco BRADESCO S.A., para obter uma nova faixa."},
      {"esgotada", nullptr, 100, 0, Variant(100), Variant::Null(), 0, true,
       "A faixa de nosso-número acabou!\r" + fimB},
      {"esgotada por conta", "C", 0, 100, Variant(100), Variant::Null(), 0, true,
       "A faixa de nosso-número da conta corrente 778811-0(BRADESCO PAGAMENTOS) acabou!\r" + fimB},
      {"acabando", "C", 0, 90, Variant(100), Variant(10), 1, false,
       "A faixa de nosso-número atual da conta corrente 778811-0(BRADESCO PAGAMENTOS) está acabando!!\r"
       "Nosso-Número: \r Atual  -> 91\r Limite -> 100\r\r"
       "Entre em contato com o Banco BRADESCO S.A., para obter uma nova faixa."},
      {"acabando sem aviso", "C", 0, 90, Variant(100), Variant(10), 0, false, ""},
      {"fora da margem", "B", 89, 0, Variant(100), Variant(10), 1, false, ""},
      {"sem faixa", "B", 5000, 0, Variant::Null(), Variant(10), 1, false, ""},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    Faixa(c.tipo, c.numeroBanco, c.numeroConta, c.fim, c.resta, c.flag);
    TScriptedDriver s;
    std::string visto;
    // Without an expected window no handler is set, and visto stays empty to match the empty
    // mensagem.
    if (!c.mensagem.empty()) {
      s.On("F_MensagemNossoNumero", [&](TCustomForm& f) {
        auto& m = static_cast<TF_MensagemNossoNumero&>(f);
        EXPECT_EQ(f.Caption(), "Limite da Faixa de Nosso Número atingido ...");
        EXPECT_EQ(m.SeqNumeroConta.AsString(), "3");
        visto = m.lblMensagem->Caption();
        UserClick(f, "B_Sair");
      });
    }
    EXPECT_EQ(VerificaFaixaNossoNumero(Variant(237), Variant(3)), c.esgotada);
    EXPECT_TRUE(s.Done()) << s.Pending() << s.Error();
    EXPECT_EQ(visto, c.mensagem);
    // The global form pointer must be null again after each case, whether or not a window opened.
    EXPECT_EQ(F_MensagemNossoNumero, nullptr);
  }
}

TEST_F(FaixaNossoNumero, ContaDeOutroBancoNaoAvisa) {
  // For bank 237 these numbers mean exhausted (101 over 100), so the false result comes only from
  // asking with bank 341.
  Faixa("B", 100, 0, Variant(100), Variant(10), 1);
  TScriptedDriver s;
  EXPECT_FALSE(VerificaFaixaNossoNumero(Variant(341), Variant(3)));
  EXPECT_TRUE(s.Done());
}

}  // namespace
}  // namespace banking::teste
