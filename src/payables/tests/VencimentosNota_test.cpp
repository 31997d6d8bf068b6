// The due dates of an entry invoice added, changed and deleted from its
// financial tab, on the demo database: company 2's invoices 2001 (title 502
// linked) and 2002 (title 501 linked), both of category 1.
#include "core/RotinasBanco.h"
#include "core/forms/U_PesquisaGlobal.h"
#include "entry_invoice/U_Nota_Entrada_Detalhe_Novo.h"
#include "entry_invoice/U_Nota_Entrada_Detalhe_Titulo_Adiantamento.h"
#include "entry_invoice/tests/NotaSuite.h"
#include "payables/U_Titulo_Pagar.h"
#include "payables/U_Titulo_Pagar_Detalhe.h"
#include "payables/tests/NaNota.h"
#include "platform/SysUtils.h"
#include "platform/db/Query.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/cxGrid.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace payables {
namespace {

using platform::Variant;
using platform::db::TQuery;

// The form name under which the scripted driver waits for the payable editor.
constexpr const char* kEditor = "F_Titulo_Pagar_Detalhe";

// The tests prepare rows with SQL, then press the buttons of the invoice form that NaNota hands to
// a callback, with a TScriptedDriver answering whatever forms and questions come up inside the
// click. Results are read back from the database, mostly as one line of text. The helpers below
// change shared demo rows, so the order of calls within a test matters.
class VencimentosNota : public entry_invoice::teste::NotaSuite {
 protected:
  void SetUp() override {
    NotaSuite::SetUp();
    ASSERT_TRUE(VencimentosRegistrados());
    // 2002 without divergences, so that leaving it asks nothing
    Exec("UPDATE TALVO_MAT.NOTA_ENTRADA SET SITUACAO = 'A' WHERE SEQUENCIAL_NOTA_ENTRADA = 2002");
  }
  // Disarms a write failure that a test left armed when it ended early; otherwise the base class's
  // own cleanup could be the one to fail.
  void TearDown() override {
    platform::db::FailNthWrite(0);
    NotaSuite::TearDown();
  }
  /// The invoice's total and the part of its linked title already used.
  void Nota(int nota, double total, double vinculado) {
    Exec("UPDATE TALVO_MAT.NOTA_ENTRADA SET VALOR_TOTAL = :v WHERE SEQUENCIAL_NOTA_ENTRADA = :n",
         {{"v", Variant(total)}, {"n", Variant(nota)}});
    // The same VALOR_PAGO goes to every link row of the invoice, so call this while the invoice
    // has a single link, or the used part is repeated on each.
    Exec("UPDATE TALVO_MAT.VENCIMENTOS_NOTA SET VALOR_PAGO = :v WHERE SEQUENCIAL_NOTA_ENTRADA = :n",
         {{"v", Variant(vinculado)}, {"n", Variant(nota)}});
  }
  /// A withheld tax of the invoice (type 901, retained at source, no title of its own).
  void Retido(int nota, double valor) {
    // Added only when missing, so that a test can call this again for its next case without a
    // second type 901.
    Exec("INSERT INTO TALVO_FIS.TIPO_IMPOSTO (CODIGO_TIPO_IMPOSTO, DESCRICAO, RETENCAO_FONTE, GERA_TITULO_PAGAR) "
         "SELECT 901, 'IRRF', 1, 0 FROM DUAL WHERE NOT EXISTS "
         "(SELECT 1 FROM TALVO_FIS.TIPO_IMPOSTO WHERE CODIGO_TIPO_IMPOSTO = 901)");
    // Each call adds another withheld amount; a test with several cases deletes the earlier rows
    // first.
    Exec("INSERT INTO TALVO_MAT.TRIBUTACAO_ENTRADA (SEQUENCIAL_TRIBUTACAO_ENTRADA, SEQUENCIAL_NOTA_ENTRADA, "
         "CODIGO_TIPO_IMPOSTO, IMPOSTO_CREDITADO) VALUES (TALVO_MAT.SQ_TRIBUTACAO_ENTRADA.NEXTVAL, :n, 901, :v)",
         {{"n", Variant(nota)}, {"v", Variant(valor)}});
  }
  /// The carrier rule of invoice 2002's supplier: installments of `percentuais` every 30 days.
  void Transportadora(std::initializer_list<double> percentuais, const char* criterio = "S") {
    // The category becomes a freight one with species 11. The row belongs to the category, not to
    // the invoice, so the other invoices of that category see the change too.
    Exec("UPDATE TALVO_MAT.CATEGORIA_NOTA_ENTRADA SET FRETE = 1, SEQUENCIAL_ESPECIE_TITULO = 11 WHERE SEQUENCIAL_CATEGORIA_ENTRADA = "
         "(SELECT SEQUENCIAL_CATEGORIA_ENTRADA FROM TALVO_MAT.NOTA_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = 2002)");
    Exec("UPDATE TALVO.CONFIG_TALVO SET UTILIZA_FECHAMENTO_FIN_FRETE = 1");
    // The carrier is tied to the supplier by sharing its ID_ENTIDADE, and to its installments by
    // rule 77. The fixed number 9901 means the row must be deleted before a second call.
    Exec("INSERT INTO TALVO_VEN.TRANSPORTADORA (SEQUENCIAL_TRANSPORTADORA, RAZAO_SOCIAL, ID_ENTIDADE, "
         "ID_TRANSP_PARAMETROS_REGRAS, CRITERIO_APROVACAO_PARCELAS) SELECT 9901, 'FRETES', F.ID_ENTIDADE, 77, :c "
         "FROM TALVO_MAT.FORNECEDOR F, TALVO_MAT.NOTA_ENTRADA N WHERE N.SEQUENCIAL_NOTA_ENTRADA = 2002 "
         "AND F.CODIGO_FORNECEDOR = N.CODIGO_FORNECEDOR",
         {{"c", Variant(criterio)}});
    // An INSERT from a SELECT that finds no supplier adds nothing and raises nothing, so the row
    // is checked here. The assertion ends only this helper, not the calling test.
    ASSERT_FALSE(Valor("SELECT ID_ENTIDADE FROM TALVO_VEN.TRANSPORTADORA WHERE SEQUENCIAL_TRANSPORTADORA = 9901").IsClear());
    int n = 0;
    for (double p : percentuais) {
      ++n;
      // For {30, 70} this gives installment 1 of 30 % at 30 days (id 9901) and installment 2 of 70
      // % at 60 days (id 9902).
      Exec("INSERT INTO TALVO_VEN.TRANSP_PARAMETROS_PARCELAS VALUES (:id, 77, :n, :p, :d)",
           {{"id", Variant(9900 + n)}, {"n", Variant(n)}, {"p", Variant(p)}, {"d", Variant(30 * n)}});
    }
    // The species set above must also be granted to the logged-in user, or adding a title is
    // refused, as EspecieDaCategoriaOuPadrao shows. An existing grant is left alone.
    Exec("INSERT INTO TALVO_FIN.ESPECIE_TITULO_USUARIO (ID_ESPECIE_TITULO, USUARIO) "
         "SELECT C.SEQUENCIAL_ESPECIE_TITULO, UPPER(TRIM(USER)) FROM TALVO_MAT.CATEGORIA_NOTA_ENTRADA C "
         "WHERE C.SEQUENCIAL_CATEGORIA_ENTRADA = 1 AND NOT EXISTS (SELECT 1 FROM TALVO_FIN.ESPECIE_TITULO_USUARIO U "
         "WHERE U.ID_ESPECIE_TITULO = C.SEQUENCIAL_ESPECIE_TITULO AND U.USUARIO = UPPER(TRIM(USER)))");
  }
  /// The invoice's titles other than the demo's: value, approval and days after entry, by due date.
  std::string Novos(int nota) {
    // Each title reads value:approval:days, joined by semicolons, as in 30:A:30;70,01:-:60, where
    // a dash means no approval. The demo's own titles end at 503, so a higher number means the
    // test made it.
    return Coluna("SELECT T.VALOR || ':' || NVL(T.SITUACAO_APROVACAO, '-') || ':' || "
                  "(T.DATA_VENCIMENTO - N.DATA_ENTRADA) FROM TALVO_FIN.TITULO_PAGAR T, TALVO_MAT.NOTA_ENTRADA N "
                  "WHERE T.SEQUENCIAL_NOTA_ENTRADA = " + std::to_string(nota) +
                  " AND N.SEQUENCIAL_NOTA_ENTRADA = T.SEQUENCIAL_NOTA_ENTRADA AND T.SEQUENCIAL_TITULO_PAGAR > 503 "
                  "ORDER BY T.DATA_VENCIMENTO");
  }
  // A picture of titles, invoice links and cost rows, compared before and after an action. It
  // shows a title added, removed, detached, approved or revalued; due dates, notes and the links'
  // VALOR_PAGO are not in it, so a change to those needs its own check.
  std::string Foto() {
    return Coluna("SELECT SEQUENCIAL_TITULO_PAGAR || ':' || NVL(TO_CHAR(SEQUENCIAL_NOTA_ENTRADA), '-') || ':' || VALOR "
                  "|| ':' || NVL(SITUACAO_APROVACAO, '-') FROM TALVO_FIN.TITULO_PAGAR ORDER BY 1") +
           "|" + Coluna("SELECT SEQUENCIAL_NOTA_ENTRADA || ':' || SEQUENCIAL_TITULO_PAGAR FROM TALVO_MAT.VENCIMENTOS_NOTA "
                        "ORDER BY 1") +
           "|" + Coluna("SELECT SEQUENCIAL_TITULO_PAGAR || ':' || VALOR FROM TALVO_FIN.CUSTO_TITULO_PAGAR ORDER BY 1");
  }
  /// The fields of the title being added as the payable editor shows them ("" each when it does not open),
  /// and the invoice editor's InsereDataVencimentoTitulo.
  std::vector<std::string> Campos(int nota, std::initializer_list<const char*> campos, std::string* marca = nullptr) {
    // Sized up front, so that every entry stays an empty text when the editor never opens.
    std::vector<std::string> r(campos.size());
    NaNota(nota, [&](TCustomForm& f) {
      TScriptedDriver titulo;
      // The handler is registered before the click because the editor runs inside it. Whether it
      // ran is not asserted here: an editor that stays closed is a result the callers test for.
      titulo.On(kEditor, [&](TCustomForm& e) {
        std::size_t i = 0;
        // The values come from the payable list's query, which holds the title being added while
        // the editor is open.
        for (const char* c : campos) r[i++] = F_Titulo_Pagar->Q_TituloPagar->FieldByName(c).DisplayText();
        if (marca) *marca = entry_invoice::F_Nota_Entrada_Detalhe_Novo->InsereDataVencimentoTitulo;
        // Answering No discards the new title, so asking for the fields leaves no title behind and
        // a test can ask again after changing the setup.
        titulo.Reply(mrNo, "Dados alterados");
        UserClick(e, "B_Sair");
      });
      UserClick(f, "b_add_vencimento");
    });
    return r;
  }
  // A day counted from today on this machine, in the format the fields display. The tests store
  // dates from the server's SYSDATE, so both clocks must be on the same day.
  static std::string Dia(int dias) { return platform::DateToStr(platform::Date() + dias); }
  /// `botao` of invoice 2002's financial tab clicked with the n-th write after `pular` failing, n = 1, 2, ...
  /// until it succeeds (`antes` runs first in each session, `confirma` is answered Yes); each failure must
  /// leave the database as it was. The number of failures.
  int FalhasAoClicar(const char* botao, const std::function<void(TCustomForm&)>& antes = {}, int pular = 0,
                     const char* confirma = nullptr) {
    // The handler stays on the global Application for the whole loop and is removed after it, so
    // that later tests do not inherit it.
    Application->OnException = [](TObject*, const std::exception&) {};
    int falhas = 0;
    // Each round fails one write later than the round before. With two writes behind the button,
    // rounds 1 and 2 fail, round 3 goes through and the result is 2. The limit of 12 ends the loop
    // if no round succeeds.
    for (int n = 1; n <= 12; ++n) {
      SCOPED_TRACE(n);
      bool falhou = false;
      // Every round opens the invoice afresh. A failed round must have changed nothing, so the
      // next one starts from the same rows.
      NaNota(2002, [&](TCustomForm& f) {
        if (antes) antes(f);
        TScriptedDriver pergunta;
        if (confirma) pergunta.Reply(mrYes, confirma);
        const std::string base = Foto();
        // Armed last, after the preparation and the picture, so that only writes from the click
        // are counted. With pular = 1 the first round fails the second write.
        platform::db::FailNthWrite(n + pular);
        try {
          UserClick(f, botao);
        } catch (const platform::Exception&) {
          falhou = true;
        }
        // Disarmed before the form closes, so that a failure the click did not reach cannot hit a
        // later write.
        platform::db::FailNthWrite(0);
        // Only a failed round is compared; the one that succeeds is meant to change the rows.
        if (falhou) { EXPECT_EQ(Foto(), base); }
      });
      if (!falhou) break;
      ++falhas;
    }
    Application->OnException = nullptr;
    return falhas;
  }
  /// The value the payable editor shows for the title being added, or -1 when it does not open.
  double Proposto(int nota) {
    // Stays -1 when no editor opens, which covers a refusal as well as titles made without a
    // dialog.
    double valor = -1;
    NaNota(nota, [&](TCustomForm& f) {
      TScriptedDriver titulo;
      titulo.On(kEditor, [&](TCustomForm& e) {
        valor = F_Titulo_Pagar->Q_TituloPagar->FieldByName("VALOR").AsFloat();
        // Checked in passing for every title offered this way: origin M and a single dot as the
        // bank's number.
        EXPECT_EQ(F_Titulo_Pagar->Q_TituloPagar->FieldByName("ORIGEM").AsString(), "M");
        EXPECT_EQ(F_Titulo_Pagar->Q_TituloPagar->FieldByName("NUMERO_TITULO_BANCO").AsString(), ".");
        titulo.Reply(mrNo, "Dados alterados");
        UserClick(e, "B_Sair");
      });
      UserClick(f, "b_add_vencimento");
    });
    return valor;
  }
};

// ---- the one title the payable forms add ---------------------------------------------------------------

TEST_F(VencimentosNota, RestanteMenosRetidos) {
  // Expected is the total less the part already used less the withheld taxes: 1000 - 300 - 50 =
  // 650. At 700 withheld the rest is 0 and at 900 it is -200, and both give -1.
  struct Caso {
    double total, vinculado, retido, esperado;
  } casos[] = {
      {1000.00, 300.00, 0, 700.00},  // an advance of 300 already used
      {1000.00, 300.00, 50.00, 650.00},
      {1000.00, 0, 0, 1000.00},
      {1000.00, 300.00, 700.00, -1},  // withheld taxes take it all: nothing made
      {1000.00, 300.00, 900.00, -1},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.retido);
    // Withheld rows pile up from case to case, so they are cleared before each one.
    Exec("DELETE FROM TALVO_MAT.TRIBUTACAO_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = 2001");
    Nota(2001, c.total, c.vinculado);
    if (c.retido) Retido(2001, c.retido);
    const std::string antes = Foto();
    ClearTranscript();
    EXPECT_DOUBLE_EQ(Proposto(2001), c.esperado);
    // When the taxes use up the rest, the button does nothing and says nothing, unlike the
    // refusals in the next test.
    if (c.esperado < 0) { EXPECT_EQ(Mensagens(), ""); }
    EXPECT_EQ(Foto(), antes);  // left unsaved
  }
}

// The two refusals that do speak: a total of zero, and 300 already linked against a total of 100.
// Each must be told once, open no editor and leave the rows alone.
TEST_F(VencimentosNota, RecusasAoAdicionar) {
  struct Caso {
    double total, vinculado;
    const char* mensagem;
  } casos[] = {
      {0, 0, "Atenção! Não é possível adicionar título, pois o valor total da nota é igual a zero!"},
      {100.00, 300.00, "Atenção! Não é possível adicionar título, pois a somatória dos títulos é superior ao valor total da nota!"},
  };
  for (const Caso& c : casos) {
    Nota(2001, c.total, c.vinculado);
    const std::string antes = Foto();
    ClearTranscript();
    EXPECT_DOUBLE_EQ(Proposto(2001), -1);
    EXPECT_EQ(Vezes(c.mensagem), 1) << TranscriptText();
    EXPECT_EQ(Foto(), antes);
  }
}

// A withheld tax marked as making its own title needs the title parameters of the invoice's
// company; without them the addition stops with a message naming the tax type.
TEST_F(VencimentosNota, TipoRetidoSemParametrosDeTitulo) {
  Nota(2001, 1000.00, 0);
  Retido(2001, 10.00);
  // Must follow Retido, which creates type 901 with this flag off.
  Exec("UPDATE TALVO_FIS.TIPO_IMPOSTO SET GERA_TITULO_PAGAR = 1 WHERE CODIGO_TIPO_IMPOSTO = 901");
  ClearTranscript();
  EXPECT_DOUBLE_EQ(Proposto(2001), -1);
  EXPECT_EQ(Vezes("Configure os parâmetros para Geração do Título a Pagar Em Detalhes do Cadastro Tipo Imposto!\r"
                  "Tipo Imposto: \r901-IRRF"),
            1)
      << TranscriptText();
  // with the company's parameters the title is offered, the tax not deducted (it makes a title of its own)
  Exec("INSERT INTO TALVO_FIS.TIPO_IMPOSTO_TITULO (CODIGO_TIPO_IMPOSTO, CODIGO_EMPRESA) VALUES (901, 2)");
  // 1000 and not 990: the withheld 10 is owed through the tax's own title.
  EXPECT_DOUBLE_EQ(Proposto(2001), 1000.00);
}

// ---- the proposed due date, the agreement discount, the number ---------------------------------------

TEST_F(VencimentosNota, VencimentoDasCondicoesDePagamento) {
  // 2001 entered and issued two days ago; the company's minimum of 10 days gives the base date
  Exec("UPDATE TALVO_MAT.NOTA_ENTRADA SET DATA_ENTRADA = TRUNC(SYSDATE) - 2, DATA_EMISSAO = TRUNC(SYSDATE) - 2 "
       "WHERE SEQUENCIAL_NOTA_ENTRADA = 2001");
  // Entry at day -2 plus the minimum of 10 puts the base date at day 8, the floor for the dates
  // proposed below.
  Exec("UPDATE TALVO_FIN.PARAMETROS SET DIAS_MINIMO_VENCIMENTO = 10 WHERE CODIGO_EMPRESA = 2");
  Nota(2001, 1000.00, 0);
  std::string marca;
  // The base date alone proposes nothing: without payment terms the due date is blank and the
  // invoice editor's mark stays empty.
  EXPECT_EQ(Campos(2001, {"DATA_VENCIMENTO"}, &marca)[0], "") << "no payment terms: the clerk types the date";
  EXPECT_EQ(marca, "");
  // a delivered purchase order whose process pays in 45 days (and 5, before the emission's day: not taken)
  Exec("INSERT INTO TALVO_MAT.ORDEM_COMPRA (ANO_ORDEM_COMPRA, NUMERO_ORDEM_COMPRA, CODIGO_EMPRESA, CODIGO_FORNECEDOR, "
       "ANO_PROCESSO_COMPRA, NUMERO_PROCESSO_COMPRA) SELECT 2026, 99002, 2, CODIGO_FORNECEDOR, 2026, 5 "
       "FROM TALVO_MAT.NOTA_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = 2001");
  // The delivery row is what ties the order, and through it process 2026/5 and its terms, to
  // invoice 2001.
  Exec("INSERT INTO TALVO_MAT.ORDEM_COMPRA_ENTREGUE (SEQUENCIAL_NOTA_ENTRADA, ANO_ORDEM_COMPRA, NUMERO_ORDEM_COMPRA) "
       "VALUES (2001, 2026, 99002)");
  Exec("INSERT INTO TALVO_MAT.FORMA_PAGAMENTO VALUES (1, '45 DIAS', 45)");
  Exec("INSERT INTO TALVO_MAT.FORMA_PAGAMENTO VALUES (2, 'MENOS 5', -5)");
  // Two payment rows for the same supplier and process, dated today and tomorrow, so that both
  // terms are candidates and the negative one has to be passed over.
  Exec("INSERT INTO TALVO_MAT.PAGAMENTO_COMPRA SELECT 1, CODIGO_FORNECEDOR, 2026, 5, 2, TRUNC(SYSDATE) FROM "
       "TALVO_MAT.NOTA_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = 2001");
  Exec("INSERT INTO TALVO_MAT.PAGAMENTO_COMPRA SELECT 2, CODIGO_FORNECEDOR, 2026, 5, 1, TRUNC(SYSDATE) + 1 FROM "
       "TALVO_MAT.NOTA_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = 2001");
  // Issued at day -2, plus 45 days: day 43, later than the base day 8 and so kept. The other term
  // would give day -7, before the issue.
  EXPECT_EQ(Campos(2001, {"DATA_VENCIMENTO_ORIGINAL"}, &marca)[0], Dia(43));
  EXPECT_EQ(marca, "S");
  // a proposed date before the base one: the base stays, still marked
  Exec("UPDATE TALVO_MAT.FORMA_PAGAMENTO SET DIAS = 3 WHERE CODIGO_FORMA_PAGAMENTO = 1");
  // Now -2 + 3 = day 1 falls before the base date, so day 8 is proposed. The mark is still S
  // because terms were found.
  EXPECT_EQ(Campos(2001, {"DATA_VENCIMENTO"}, &marca)[0], Dia(8));
  EXPECT_EQ(marca, "S");
  // a return report's sales order wins over the purchase orders: its condition's first installment
  Exec("INSERT INTO TALVO_VEN.CONDICAO_PAGAMENTO (CODIGO_CONDICAO_PAGAMENTO, DESCRICAO) VALUES (7, '20/40')");
  // The second installment is stored before the first, so the right answer has to come from the
  // installment's number and not from the order of the rows.
  Exec("INSERT INTO TALVO_VEN.PARCELA_CONDICAO VALUES (7, 2, 40)");
  Exec("INSERT INTO TALVO_VEN.PARCELA_CONDICAO VALUES (7, 1, 20)");
  Exec("INSERT INTO TALVO_VEN.PEDIDO (NUMERO_PEDIDO, SEQUENCIAL_PEDIDO, CODIGO_EMPRESA, CODIGO_CONDICAO_PAGAMENTO) "
       "VALUES (77001, 77001, 2, 7)");
  Exec("INSERT INTO TALVO_MAT.NOTA_SAIDA (SEQUENCIAL_NOTA_SAIDA, NOTA_SAIDA, SEQUENCIAL_PEDIDO) VALUES (77001, 5, 77001)");
  // This report joins invoice 2001 to sales order 77001. The purchase order stays in place, which
  // is what makes the result a matter of precedence.
  Exec("INSERT INTO TALVO_VEN.BOLETIM_OCORRENCIA_DEV (ID_BOLETIM_OCORRENCIA_DEV, SEQUENCIAL_PEDIDO, "
       "SEQUENCIAL_NOTA_ENTRADA, OPERACAO, CODIGO_EMPRESA) VALUES (77001, 77001, 2001, 'I', 2)");
  // -2 + 20 = day 18, from installment 1; the purchase order's terms would have given day 8.
  EXPECT_EQ(Campos(2001, {"DATA_VENCIMENTO"})[0], Dia(18));
  EXPECT_EQ(Valor("SELECT COUNT(*) FROM TALVO.CLAUSULA_IN WHERE CHAVE = 70").AsInteger(), 1) << "the report's order";
}

// The discount comes from the sales order items named in a return report of the invoice: the
// highest contract rate among them, offered as a percentage and valid up to the due date.
TEST_F(VencimentosNota, DescontoDoAcordoComercial) {
  Exec("UPDATE TALVO_MAT.NOTA_ENTRADA SET DATA_ENTRADA = TRUNC(SYSDATE) - 2, DATA_EMISSAO = TRUNC(SYSDATE) - 2 "
       "WHERE SEQUENCIAL_NOTA_ENTRADA = 2001");
  Exec("UPDATE TALVO_FIN.PARAMETROS SET DIAS_MINIMO_VENCIMENTO = 10 WHERE CODIGO_EMPRESA = 2");
  Nota(2001, 1000.00, 0);
  Exec("INSERT INTO TALVO_VEN.PEDIDO (NUMERO_PEDIDO, SEQUENCIAL_PEDIDO, CODIGO_EMPRESA) VALUES (77002, 77002, 2)");
  // The higher rate goes to the first item, so taking the last item's rate would give 1,50 instead
  // of 2,50.
  Exec("INSERT INTO TALVO_VEN.ITEM_PEDIDO (NUMERO_PEDIDO, CODIGO_PRODUTO, SEQUENCIAL_PEDIDO, DESCONTO_CONTRATUAL) "
       "VALUES (77002, 10, 77002, 2.5)");
  Exec("INSERT INTO TALVO_VEN.ITEM_PEDIDO (NUMERO_PEDIDO, CODIGO_PRODUTO, SEQUENCIAL_PEDIDO, DESCONTO_CONTRATUAL) "
       "VALUES (77002, 11, 77002, 1.5)");
  Exec("INSERT INTO TALVO_VEN.BOLETIM_OCORRENCIA_DEV (ID_BOLETIM_OCORRENCIA_DEV, SEQUENCIAL_PEDIDO, "
       "SEQUENCIAL_NOTA_ENTRADA, OPERACAO, CODIGO_EMPRESA) VALUES (77002, 77002, 2001, 'I', 2)");
  // The report names the products only; their rates stay on the order's items. The ids become
  // 77010 and 77011.
  for (int p : {10, 11})
    Exec("INSERT INTO TALVO_VEN.BOLETIM_OCORRENCIA_DEV_ITEM (ID_BOLETIM_OCORRENCIA_DEV_ITEM, ID_BOLETIM_OCORRENCIA_DEV, "
         "CODIGO_PRODUTO) VALUES (:i, 77002, :p)",
         {{"i", Variant(77000 + p)}, {"p", Variant(p)}});
  // without the company's switch, no discount
  EXPECT_EQ(Campos(2001, {"DESCONTO"})[0], "0,00");
  // All the rows are already there at this point, so the switch alone explains the change from
  // 0,00 to 2,50.
  Exec("UPDATE TALVO_VEN.PARAMETROS SET GERA_DESC_TIT_ACORDO_COMERCIAL = 1 WHERE CODIGO_EMPRESA = 2");
  const auto c = Campos(2001, {"DESCONTO", "DESC_TIPO_DESCONTO", "DATA_DESCONTO"});
  EXPECT_EQ(c[0], "2,50") << "the highest item rate, as a percentage";
  EXPECT_EQ(c[1], "%");
  EXPECT_EQ(c[2], Dia(8)) << "the due date";
  // a due date already past: the discount date is the server's day
  Exec("UPDATE TALVO_MAT.NOTA_ENTRADA SET DATA_ENTRADA = TRUNC(SYSDATE) - 30 WHERE SEQUENCIAL_NOTA_ENTRADA = 2001");
  // Entry at day -30 plus 10 is day -20, already past; a discount ending then would be useless, so
  // today is proposed.
  EXPECT_EQ(Campos(2001, {"DATA_DESCONTO"})[0], Dia(0));
}

// COMPLEMENTO_TITULO decides the suffix of the title's number: without it the invoice's number
// stands alone, 1 adds a slash and a running count, 2 adds a dash and the invoice's
// NUMERO_COMPLEMENTO.
TEST_F(VencimentosNota, NumeroPeloComplemento) {
  Nota(2001, 1000.00, 0);
  const std::string nota = Valor("SELECT NOTA_ENTRADA FROM TALVO_MAT.NOTA_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = 2001").AsString();
  EXPECT_EQ(Campos(2001, {"NUMERO_TITULO"})[0], nota);
  Exec("UPDATE TALVO_MAT.PARAMETRO_MATERIAIS SET COMPLEMENTO_TITULO = 1 WHERE CODIGO_EMPRESA = 2");
  EXPECT_EQ(Campos(2001, {"NUMERO_TITULO"})[0], nota + "/2") << "the invoice has one title already";
  Exec("UPDATE TALVO_MAT.PARAMETRO_MATERIAIS SET COMPLEMENTO_TITULO = 2 WHERE CODIGO_EMPRESA = 2");
  Exec("UPDATE TALVO_MAT.NOTA_ENTRADA SET NUMERO_COMPLEMENTO = 7 WHERE SEQUENCIAL_NOTA_ENTRADA = 2001");
  EXPECT_EQ(Campos(2001, {"NUMERO_TITULO"})[0], nota + "-7");
  // the carrier's installments are numbered one by one
  Exec("UPDATE TALVO_MAT.PARAMETRO_MATERIAIS SET COMPLEMENTO_TITULO = 1 WHERE CODIGO_EMPRESA = 2");
  Transportadora({50, 50});
  Nota(2002, 100.00, 0);
  // Under the carrier's rule the click stores the installments itself and opens no editor, hence
  // -1; their numbers are then read from the table.
  EXPECT_DOUBLE_EQ(Proposto(2002), -1);
  const std::string n2 = Valor("SELECT NOTA_ENTRADA FROM TALVO_MAT.NOTA_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = 2002").AsString();
  // Invoice 2002 already has title 501, so its two installments continue at /2 and /3. The second
  // must count the first, made in the same click.
  EXPECT_EQ(Coluna("SELECT NUMERO_TITULO FROM TALVO_FIN.TITULO_PAGAR WHERE SEQUENCIAL_NOTA_ENTRADA = 2002 "
                   "AND SEQUENCIAL_TITULO_PAGAR > 503 ORDER BY DATA_VENCIMENTO"),
            n2 + "/2;" + n2 + "/3");
}

// The species comes from the invoice's category when it has one and otherwise from a default, and
// the user must hold the one used.
TEST_F(VencimentosNota, EspecieDaCategoriaOuPadrao) {
  Nota(2001, 1000.00, 0);
  // the default species not granted to the user, the category without one
  Exec("DELETE FROM TALVO_FIN.ESPECIE_TITULO_USUARIO WHERE ID_ESPECIE_TITULO = 11");
  ClearTranscript();
  EXPECT_DOUBLE_EQ(Proposto(2001), -1);
  EXPECT_NE(Mensagens().find("Espécie de Título não permitida para o usuário! Verifique!"), std::string::npos)
      << Mensagens();
  // the category's own species, granted, is enough
  Exec("UPDATE TALVO_MAT.CATEGORIA_NOTA_ENTRADA SET SEQUENCIAL_ESPECIE_TITULO = 12 WHERE SEQUENCIAL_CATEGORIA_ENTRADA = "
       "(SELECT SEQUENCIAL_CATEGORIA_ENTRADA FROM TALVO_MAT.NOTA_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = 2001)");
  // Species 11 is still not granted here: the category's 12 is used in its place, so the missing
  // grant no longer matters.
  EXPECT_DOUBLE_EQ(Proposto(2001), 1000.00);
}

// ---- the supplier's advances --------------------------------------------------------------------------

TEST_F(VencimentosNota, AdiantamentosDoFornecedor) {
  Nota(2001, 1000.00, 0);
  // advances of 2001's supplier in company 2: 901 settled, 902 not, 903 settled; 904 of 1000 used for 600 by
  // invoice 2002; 905 of another supplier's family; 906 of company 1, no branch of 2
  Exec("INSERT INTO TALVO_MAT.FORNECEDOR (CODIGO_FORNECEDOR, RAZAO_SOCIAL, CGC) VALUES (9905, 'OUTRO', '99888777000100')");
  // One advance to insert: baixado gives it a settlement date, outro puts it under supplier 9905
  // instead of the invoice's own.
  struct Adiantamento {
    int seq, empresa;
    double valor;
    bool baixado, outro;
  };
  // The supplier is copied from invoice 2001, so the rows follow the demo data; origin A is what
  // marks a title as an advance.
  for (const Adiantamento& a : {Adiantamento{901, 2, 300, true, false}, Adiantamento{902, 2, 200, false, false},
                                Adiantamento{903, 2, 100, true, false}, Adiantamento{904, 2, 1000, true, false},
                                Adiantamento{905, 2, 50, true, true}, Adiantamento{906, 1, 70, true, false}})
    Exec(std::string("INSERT INTO TALVO_FIN.TITULO_PAGAR (SEQUENCIAL_TITULO_PAGAR, CODIGO_EMPRESA, CODIGO_FORNECEDOR, "
                     "NUMERO_TITULO, VALOR, ORIGEM, DATA_EMISSAO, DATA_VENCIMENTO, DATA_BAIXA) SELECT :s, :e, ") +
             (a.outro ? "9905" : "N.CODIGO_FORNECEDOR") + ", 'AD' || :s, :v, 'A', TRUNC(SYSDATE) - 9, TRUNC(SYSDATE) - 8, " +
             (a.baixado ? "TRUNC(SYSDATE) - 8" : "NULL") +
             " FROM TALVO_MAT.NOTA_ENTRADA N WHERE N.SEQUENCIAL_NOTA_ENTRADA = 2001",
         {{"s", Variant(a.seq)}, {"e", Variant(a.empresa)}, {"v", Variant(a.valor)}});
  // 600 of the 1000 are used elsewhere, so 904 should still be offered, with 400,00 open.
  Exec("INSERT INTO TALVO_MAT.VENCIMENTOS_NOTA (SEQUENCIAL_NOTA_ENTRADA, SEQUENCIAL_TITULO_PAGAR, VALOR_PAGO) "
       "VALUES (2002, 904, 600)");
  std::string oferecidos, aberto904, mensagens;
  double proposto = -1;
  NaNota(2001, [&](TCustomForm& f) {
    TScriptedDriver s;
    // The picker and the payable editor both open inside one click, one after the other, so both
    // handlers are registered before it.
    s.On("F_Nota_Entrada_Detalhe_Titulo_Adiantamento", [&](TCustomForm& p) {
      auto& picker = *entry_invoice::F_Nota_Entrada_Detalhe_Titulo_Adiantamento;
      TQuery& q = *picker.Q_Titulo_Adiantamento;
      // Read before anything is attached, so the list shows what was offered and not what was
      // left.
      for (q.First(); !q.Eof(); q.Next()) {
        oferecidos += (oferecidos.empty() ? "" : ";") + q.FieldByName("SEQUENCIAL_TITULO_PAGAR").AsString();
        if (q.FieldByName("SEQUENCIAL_TITULO_PAGAR").AsInteger() == 904)
          aberto904 = q.FieldByName("VALOR_ABERTO").DisplayText();
      }
      // nothing selected
      ClearTranscript();
      UserClick(p, "SpeedButton1");
      mensagens = Mensagens();
      // 901, 902 (not settled) and 903: the first attached, the message names the second, the third stays
      for (int t : {901, 902, 903}) {
        // Locate moves the grid's current row and the toggle then marks that row, so at the end
        // all three are selected together.
        ASSERT_TRUE(q.Locate("SEQUENCIAL_TITULO_PAGAR", Variant(t)));
        picker.DBGrid1->ToggleCurrentRowSelected();
      }
      ClearTranscript();
      // The selection is worked through in order: 901 is settled and gets attached, 902 is not and
      // stops the run, so 903 is never reached although it is settled.
      UserClick(p, "SpeedButton1");
      mensagens += "|" + Mensagens();
      // Leaving the picker lets the click go on to the payable editor, with 901 already counted.
      UserClick(p, "B_Sair");
    });
    s.On(kEditor, [&](TCustomForm& e) {
      proposto = F_Titulo_Pagar->Q_TituloPagar->FieldByName("VALOR").AsFloat();
      s.Reply(mrNo, "Dados alterados");
      UserClick(e, "B_Sair");
    });
    UserClick(f, "b_add_vencimento");
    // Covers the picker, the editor and the question about changed data, all held by the one
    // script.
    EXPECT_TRUE(s.Done()) << s.Pending();
  });
  // 902 is listed although unsettled, since settlement is checked only on attaching. 905 has
  // another supplier and 906 another company, so neither appears.
  EXPECT_EQ(oferecidos, "901;902;903;904") << "the supplier's, of the company's group, not used up";
  EXPECT_EQ(aberto904, "400,00");
  EXPECT_NE(mensagens.find("ATENÇÃO: É necessário selecionar o(s) Titulo(s) !"), std::string::npos) << mensagens;
  EXPECT_NE(mensagens.find("liquidação deste título (AD902)"), std::string::npos) << mensagens;
  EXPECT_EQ(Coluna("SELECT SEQUENCIAL_TITULO_PAGAR || ':' || NVL(TO_CHAR(SEQUENCIAL_NOTA_ENTRADA), '-') FROM "
                   "TALVO_FIN.TITULO_PAGAR WHERE SEQUENCIAL_TITULO_PAGAR IN (901, 902, 903) ORDER BY 1"),
            "901:2001;902:-;903:-");
  EXPECT_EQ(Valor("SELECT VALOR_PAGO FROM TALVO_MAT.VENCIMENTOS_NOTA WHERE SEQUENCIAL_TITULO_PAGAR = 901").AsFloat(),
            300) << "the database links the advance for its open value";
  EXPECT_DOUBLE_EQ(proposto, 700.00) << "1000 less the advance of 300";
  // a branch of the invoice's company offers its advances; 906 becomes one
  Exec("INSERT INTO TALVO_FIS.FILIAL (CODIGO_EMPRESA, CODIGO_EMPRESA_FILIAL) VALUES (2, 1)");
  // The click is repeated with company 1 now a branch of 2, which brings in 906. Nothing is
  // attached this time; the test only looks for the row.
  NaNota(2001, [&](TCustomForm& f) {
    TScriptedDriver s;
    s.On("F_Nota_Entrada_Detalhe_Titulo_Adiantamento", [&](TCustomForm& p) {
      EXPECT_TRUE(entry_invoice::F_Nota_Entrada_Detalhe_Titulo_Adiantamento->Q_Titulo_Adiantamento->Locate(
          "SEQUENCIAL_TITULO_PAGAR", Variant(906)));
      UserClick(p, "B_Sair");
    });
    s.On(kEditor, [&](TCustomForm& e) {
      s.Reply(mrNo, "Dados alterados");
      UserClick(e, "B_Sair");
    });
    UserClick(f, "b_add_vencimento");
  });
}

// ---- the expense contract's installment -----------------------------------------------------------------

TEST_F(VencimentosNota, ParcelaDoContratoDeDespesas) {
  // The entry date is set to today because the due date check further down compares against it.
  Exec("UPDATE TALVO_MAT.NOTA_ENTRADA SET SITUACAO = 'A', DATA_ENTRADA = TRUNC(SYSDATE) WHERE SEQUENCIAL_NOTA_ENTRADA = 2001");
  Exec("INSERT INTO TALVO_FIN.TIPO_CONTRATO (ID_TIPO_CONTRATO, DESCRICAO, TIPO) VALUES (3, 'DESPESAS', 'DP')");
  // The contract belongs to the same supplier as the invoice it will be entered on.
  Exec("INSERT INTO TALVO_FIN.CONTRATO (ID_CONTRATO, DESCRICAO, ID_TIPO_CONTRATO, CODIGO_FORNECEDOR) SELECT 31, 'ALUGUEL DO GALPAO', 3, CODIGO_FORNECEDOR FROM TALVO_MAT.NOTA_ENTRADA "
       "WHERE SEQUENCIAL_NOTA_ENTRADA = 2001");
  // 601 and 602 open, 603 settled, 604 taken by invoice 2002
  struct Parcela {
    int seq;
    const char* numero;
    double valor;
    int dias;
    bool baixada;
  };
  // Due dates 30 days apart, so the lookup's order can be told from the order of insertion.
  for (const Parcela& p : {Parcela{601, "1/4", 100, 30, false}, Parcela{602, "2/4", 200, 60, false},
                           Parcela{603, "3/4", 300, 90, true}, Parcela{604, "4/4", 400, 120, false}})
    Exec(std::string("INSERT INTO TALVO_FIN.TITULO_PAGAR (SEQUENCIAL_TITULO_PAGAR, NUMERO_TITULO, VALOR, DATA_VENCIMENTO, "
                     "DATA_BAIXA, CODIGO_EMPRESA, ORIGEM, ID_CONTRATO) VALUES (:s, :n, :v, TRUNC(SYSDATE) + :d, ") +
             (p.baixada ? "TRUNC(SYSDATE)" : "NULL") + ", 2, 'T', 31)",
         {{"s", Variant(p.seq)}, {"n", Variant(p.numero)}, {"v", Variant(p.valor)}, {"d", Variant(p.dias)}});
  // An installment counts as taken when another invoice points to it through its own
  // SEQUENCIAL_TITULO_PAGAR; the title row itself says nothing of it.
  Exec("UPDATE TALVO_MAT.NOTA_ENTRADA SET SEQUENCIAL_TITULO_PAGAR = 604 WHERE SEQUENCIAL_NOTA_ENTRADA = 2002");
  NaNota(2001, [&](TCustomForm&) {
    auto& e = *entry_invoice::F_Nota_Entrada_Detalhe_Novo;
    TQuery& n = *e.MainTable;
    auto F = [&](const char* c) { return n.FieldByName(c).DisplayText(); };
    // The fields can be set only while the table is being edited, and everything below works
    // within this one edit, cancelled at the end.
    if (!n.Editing()) n.Edit();
    n.FieldByName("ID_CONTRATO").SetAsInteger(31);
    // The field handlers are called directly, after the value is set, as if the clerk had typed it
    // and left the field.
    e.edtContratoExit(nullptr);
    EXPECT_EQ(F("DESCRICAO_CONTRATO"), "ALUGUEL DO GALPAO");
    // the installment by number; one another invoice took is not found
    n.FieldByName("NUMERO_TITULO").SetAsString("2/4");
    e.edtParcelaExit(nullptr);
    EXPECT_EQ(F("SEQUENCIAL_TITULO_PAGAR"), "602");
    EXPECT_EQ(n.FieldByName("VALOR_TITULO").AsFloat(), 200);
    EXPECT_EQ(platform::DateToStr(n.FieldByName("VENCIMENTO_PARCELA").AsDateTime()), Dia(60));
    // Emptied first: otherwise the 602 found just before would still be there, and the check below
    // would say nothing about 4/4.
    n.FieldByName("SEQUENCIAL_TITULO_PAGAR").Clear();
    n.FieldByName("NUMERO_TITULO").SetAsString("4/4");
    e.edtParcelaExit(nullptr);
    EXPECT_TRUE(n.FieldByName("SEQUENCIAL_TITULO_PAGAR").IsNull()) << "taken by invoice 2002";
    // the installment lookup lists the free ones, newest due date first
    std::string listadas;
    {
      TScriptedDriver s;
      // The lookup is the shared search form, opened inside btnParcelaClick; its first column
      // holds the title's number.
      s.On("F_PesquisaGlobal5", [&](TCustomForm& p) {
        TQuery& q = *core::F_PesquisaGlobal5->Query;
        for (q.First(); !q.Eof(); q.Next()) listadas += (listadas.empty() ? "" : ";") + q.Fields(0).AsString();
        ASSERT_TRUE(q.Locate("Sequencial", Variant(601)));
        UserClick(p, "B_OK");
      });
      e.btnParcelaClick(nullptr);
      EXPECT_TRUE(s.Done()) << s.Pending();
    }
    // Due at day 60, 602 comes before 601 at day 30. 603 is settled and 604 taken, so both are
    // missing.
    EXPECT_EQ(listadas, "602;601");
    EXPECT_EQ(F("NUMERO_TITULO"), "1/4");
    EXPECT_EQ(n.FieldByName("VALOR_TITULO").AsFloat(), 100);
    // the installment's due date before the entry is refused on a contract category
    e.contrato_despesa = 1;
    // An empty due date counts as earlier than today's entry, so leaving the field shows the
    // message and then aborts.
    n.FieldByName("VENCIMENTO_PARCELA").Clear();
    {
      TScriptedDriver s;
      s.Reply(mrOk, "Atenção! A data de entrada da nota não pode ser maior que a data de vencimento da parcela");
      EXPECT_THROW(e.edtDataVencimentoExit(nullptr), platform::EAbort);
    }
    // Back to an ordinary category, so that the checks that follow do not run under the contract
    // rule.
    e.contrato_despesa = 0;
    // leaving the contract empty clears all of it
    n.FieldByName("ID_CONTRATO").Clear();
    // Leaving the contract field empty clears the description and the whole installment with it,
    // so no title of a dropped contract stays on the invoice.
    e.edtContratoExit(nullptr);
    for (const char* c : {"DESCRICAO_CONTRATO", "NUMERO_TITULO", "VALOR_TITULO", "VENCIMENTO_PARCELA",
                          "SEQUENCIAL_TITULO_PAGAR"})
      EXPECT_TRUE(n.FieldByName(c).IsNull()) << c;
    // the contract lookup without a supplier
    n.FieldByName("CODIGO_FORNECEDOR").Clear();
    TScriptedDriver s;
    s.Reply(mrOk, "É necessário informar o fornecedor!");
    e.btnContratoClick(nullptr);
    EXPECT_TRUE(s.Done()) << s.Pending();
    // Drops the half-filled edit, so that the invoice closes without saving these values.
    n.Cancel();
  });
}

// ---- the carrier's freight installments ---------------------------------------------------------------

TEST_F(VencimentosNota, ParcelasDaTransportadora) {
  // A case gives the percentages, the carrier's approval criterion and a withheld tax; the
  // expected text is in the form Novos returns.
  struct Caso {
    std::initializer_list<double> percentuais;
    const char* criterio;
    double retido;
    const char* esperado;
  } casos[] = {
      {{30, 70}, "S", 0, "30:A:30;70,01:-:60"},
      // each installment its share of what is owed after the withheld taxes; together all of it
      {{30, 70}, "S", 5.00, "28,5:A:30;66,51:-:60"},
      {{30, 70}, "T", 0, "30:-:30;70,01:-:60"},
      {{100}, "S", 0, "100,01:-:30"},  // one installment: none approved
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.esperado);
    // Everything the last case made is removed before Transportadora runs again, since it inserts
    // under fixed ids and the old installments would show up in Novos.
    Exec("DELETE FROM TALVO_FIN.TITULO_PAGAR WHERE SEQUENCIAL_TITULO_PAGAR > 503");
    Exec("DELETE FROM TALVO_VEN.TRANSP_PARAMETROS_PARCELAS");
    Exec("DELETE FROM TALVO_VEN.TRANSPORTADORA WHERE SEQUENCIAL_TRANSPORTADORA = 9901");
    Exec("DELETE FROM TALVO_MAT.TRIBUTACAO_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = 2002");
    Transportadora(c.percentuais, c.criterio);
    // The odd cent tests the rounding: 30 % of 100.01 is 30.003, stored as 30, and the other
    // installment is 70.01. With 5 withheld, 95.01 splits into 28.50 and 66.51.
    Nota(2002, 100.01, 0);
    if (c.retido) Retido(2002, c.retido);
    EXPECT_DOUBLE_EQ(Proposto(2002), -1);  // no dialog
    // Criterion S approves the first of two installments, T approves none, and a single
    // installment is left unapproved even under S.
    EXPECT_EQ(Novos(2002), c.esperado);
  }
}

// The installments are stored together or not at all, tried first with injected write failures and
// then with a real refusal by the database.
TEST_F(VencimentosNota, ParcelasTudoOuNada) {
  Transportadora({30, 70});
  Nota(2002, 100.01, 0);
  // the invoice's own save runs first: fail only the installments' writes, past the invoice's save of the click
  const int falhas = FalhasAoClicar("b_add_vencimento", [](TCustomForm& f) {
    auto* editor = dynamic_cast<entry_invoice::TF_Nota_Entrada_Detalhe_Novo*>(&f);
    ASSERT_NE(editor, nullptr);
    // Saves the invoice once and puts it back into editing before the picture is taken. The click
    // then saves it again, and that one write is the one skipped by the last argument.
    editor->MainTable->Edit();
    editor->Grava();
    editor->MainTable->Edit();
  }, 1);
  EXPECT_GE(falhas, 2);  // each installment's block (its title, cost rows and approval), the second after the first
  // The round that finally succeeds leaves exactly one set, so the failed rounds before it added
  // nothing.
  EXPECT_EQ(Novos(2002), "30:A:30;70,01:-:60");
  // the second installment's cost row refused inside its block, after its title: nothing of either stays
  Exec("DELETE FROM TALVO_FIN.TITULO_PAGAR WHERE SEQUENCIAL_TITULO_PAGAR > 503");
  // The invoice's cost is reduced to one row, so that each installment takes one cost row and the
  // ids can be foreseen.
  Exec("DELETE FROM TALVO_MAT.NOTA_ENTRADA_CUSTO WHERE SEQUENCIAL_NOTA_ENTRADA = 2002");
  Exec("INSERT INTO TALVO_MAT.NOTA_ENTRADA_CUSTO (ID_NOTA_ENTRADA_CUSTO, SEQUENCIAL_NOTA_ENTRADA, VALOR) "
       "VALUES (900001, 2002, 100)");
  // Takes a number c from the sequence; the next two, c + 1 and c + 2, go to the cost rows of the
  // first and second installments.
  const int custo = Valor("SELECT TALVO_FIN.SQ_CUSTO_TITULO_PAGAR.NEXTVAL FROM DUAL").AsInteger();
  // A row with id c + 2 is planted on title 501, so the second installment's cost row meets a
  // duplicate key after the first installment has been written.
  Exec("INSERT INTO TALVO_FIN.CUSTO_TITULO_PAGAR (ID_CUSTO_TITULO_PAGAR, SEQUENCIAL_TITULO_PAGAR, VALOR) "
       "VALUES (:id, 501, 1)",
       {{"id", Variant(custo + 2)}});
  Application->OnException = [](TObject*, const std::exception&) {};
  NaNota(2002, [&](TCustomForm& f) {
    const std::string base = Foto();
    EXPECT_THROW(UserClick(f, "b_add_vencimento"), platform::Exception);
    // The picture was taken with the planted row in it, so equality means that neither
    // installment, nor any cost row of theirs, stayed.
    EXPECT_EQ(Foto(), base);
  });
  Application->OnException = nullptr;
  EXPECT_EQ(Novos(2002), "");
}

// ---- deleting -------------------------------------------------------------------------------------------

TEST_F(VencimentosNota, RegraDaTransportadoraExcluiTodos) {
  // Under the carrier's rule the delete button clears all of the invoice's titles in one go, not
  // just the selected one.
  Transportadora({30, 70});
  Nota(2002, 100.01, 0);
  Exec("UPDATE TALVO_MAT.VENCIMENTOS_NOTA SET VALOR_PAGO = NULL");
  // Called only for its click, which makes the installments; the value it returns is of no use
  // here.
  Proposto(2002);
  // Stops here if the installments are missing, since the deletion would then have nothing to
  // prove.
  ASSERT_EQ(Novos(2002), "30:A:30;70,01:-:60");
  // an advance linked to the invoice is detached, not deleted; a failed write of the three leaves all as it was
  Exec("UPDATE TALVO_FIN.TITULO_PAGAR SET ORIGEM = 'A' WHERE SEQUENCIAL_TITULO_PAGAR = 501");
  EXPECT_GE(FalhasAoClicar("b_exclui_vencimento"), 3) << "the advance detached, its link and the installments deleted";
  EXPECT_EQ(Novos(2002), "");
  // Title 501 is still stored, but no longer belongs to an invoice.
  EXPECT_EQ(Valor("SELECT NVL(TO_CHAR(SEQUENCIAL_NOTA_ENTRADA), '-') FROM TALVO_FIN.TITULO_PAGAR "
                  "WHERE SEQUENCIAL_TITULO_PAGAR = 501").AsString(),
            "-");
  EXPECT_EQ(Valor("SELECT COUNT(*) FROM TALVO_MAT.VENCIMENTOS_NOTA WHERE SEQUENCIAL_NOTA_ENTRADA = 2002").AsInteger(), 0);
  EXPECT_EQ(Orfaos(), "");
}

TEST_F(VencimentosNota, ExclusaoDoTituloTudoOuNada) {
  // the title's delete and its taxes' payment dates are two writes of one transaction
  EXPECT_GE(FalhasAoClicar("b_exclui_vencimento", {}, 0, "Deseja excluir registro?"), 2);
  EXPECT_EQ(Valor("SELECT COUNT(*) FROM TALVO_FIN.TITULO_PAGAR WHERE SEQUENCIAL_TITULO_PAGAR = 501").AsInteger(), 0);
  EXPECT_EQ(Orfaos(), "");
}

TEST_F(VencimentosNota, AdiantamentoDesvinculado) {
  // Origin A turns the same title into an advance, and the button then asks about detaching
  // instead of deleting.
  Exec("UPDATE TALVO_FIN.TITULO_PAGAR SET ORIGEM = 'A' WHERE SEQUENCIAL_TITULO_PAGAR = 501");
  // No comes first because it must change nothing, leaving the title linked for the round that
  // answers Yes.
  for (int resposta : {mrNo, mrYes}) {
    SCOPED_TRACE(resposta);
    NaNota(2002, [&](TCustomForm& f) {
      TScriptedDriver pergunta;
      pergunta.Reply(resposta, "Deseja DESVINCULAR o título de adiantamento da Nota?");
      UserClick(f, "b_exclui_vencimento");
      EXPECT_TRUE(pergunta.Done()) << pergunta.Pending() << TranscriptText();
    });
    const bool sai = resposta == mrYes;
    EXPECT_EQ(Valor("SELECT NVL(TO_CHAR(SEQUENCIAL_NOTA_ENTRADA), '-') FROM TALVO_FIN.TITULO_PAGAR "
                    "WHERE SEQUENCIAL_TITULO_PAGAR = 501").AsString(),
              sai ? "-" : "2002");
    EXPECT_EQ(Valor("SELECT COUNT(*) FROM TALVO_MAT.VENCIMENTOS_NOTA WHERE SEQUENCIAL_NOTA_ENTRADA = 2002").AsInteger(),
              sai ? 0 : 1);
  }
  // Detached, the advance itself remains and can be used on another invoice.
  EXPECT_EQ(Valor("SELECT COUNT(*) FROM TALVO_FIN.TITULO_PAGAR WHERE SEQUENCIAL_TITULO_PAGAR = 501").AsInteger(), 1);
}

TEST_F(VencimentosNota, TituloDaNotaExcluidoPeloEditor) {
  // Again No before Yes: the refused deletion has to leave title 501 there for the second round.
  for (int resposta : {mrNo, mrYes}) {
    SCOPED_TRACE(resposta);
    NaNota(2002, [&](TCustomForm& f) {
      TScriptedDriver pergunta;
      pergunta.Reply(resposta, "Deseja excluir registro?");
      UserClick(f, "b_exclui_vencimento");
      EXPECT_TRUE(pergunta.Done()) << pergunta.Pending() << TranscriptText();
    });
    EXPECT_EQ(Valor("SELECT COUNT(*) FROM TALVO_FIN.TITULO_PAGAR WHERE SEQUENCIAL_TITULO_PAGAR = 501").AsInteger(),
              resposta == mrYes ? 0 : 1);
  }
  // The payable list that the invoice editor opens for the deletion must be gone afterwards, with
  // its global pointer reset.
  EXPECT_EQ(F_Titulo_Pagar, nullptr);
  EXPECT_EQ(Orfaos(), "");
}

// ---- the automatic insertion ---------------------------------------------------------------------------

TEST_F(VencimentosNota, InsercaoAutomatica) {
  // With this switch the title is stored first and its editor then opens on the stored row, so
  // leaving without saving has to delete it again.
  Exec("UPDATE TALVO.CONFIG_TALVO SET INSERE_TITULO_AUTOMATICO_NF = 1");
  Nota(2001, 1000.00, 300.00);
  const std::string antes = Foto();
  // Leaving unsaved comes first and must restore the starting rows; the saving round then begins
  // from the same 1000 less 300.
  for (bool grava : {false, true}) {
    SCOPED_TRACE(grava);
    NaNota(2001, [&](TCustomForm& f) {
      TScriptedDriver titulo;
      titulo.On(kEditor, [&](TCustomForm& e) {
        // already stored when its editor opens, and edited there
        EXPECT_EQ(Novos(2001).substr(0, 4), "700:");
        // Editing rather than inserting, since the row already exists.
        EXPECT_EQ(F_Titulo_Pagar->Q_TituloPagar->State(), platform::db::TDataSetState::dsEdit);
        // The typed note shows later whether the editor's save reached the table.
        UserType(e, "edmObservacao", "automático");
        if (grava) {
          UserClick(e, "B_Grava");
        } else {
          titulo.Reply(mrNo, "Dados alterados");
          UserClick(e, "B_Sair");
        }
      });
      UserClick(f, "b_add_vencimento");
      EXPECT_TRUE(titulo.Done()) << titulo.Pending() << titulo.Error() << TranscriptText();
    });
    if (!grava) { EXPECT_EQ(Foto(), antes); }  // left unsaved: the title goes again
  }
  // One title carries the note, so the unsaved round left none behind.
  EXPECT_EQ(Valor("SELECT COUNT(*) FROM TALVO_FIN.TITULO_PAGAR WHERE SEQUENCIAL_NOTA_ENTRADA = 2001 "
                  "AND OBSERVACAO = 'automático'").AsInteger(),
            1);
  EXPECT_EQ(Orfaos(), "");
}

// The title made automatically also gets cost rows, split by the purchase order's share of the
// invoice, and these must disappear with it.
TEST_F(VencimentosNota, InsercaoAutomaticaComCustoDoPedido) {
  Exec("UPDATE TALVO.CONFIG_TALVO SET INSERE_TITULO_AUTOMATICO_NF = 1, DATA_SISTEMA_CUSTO_NE = TRUNC(SYSDATE) - 30");
  Exec("UPDATE TALVO_FIS.EMPRESA SET CODIGO_OBJETO_CUSTO = 11 WHERE CODIGO_EMPRESA = 2");
  Exec("INSERT INTO TALVO_MAT.ORDEM_COMPRA (ANO_ORDEM_COMPRA, NUMERO_ORDEM_COMPRA, CODIGO_EMPRESA, CODIGO_EMPENHO, "
       "CODIGO_INDICE, VALOR_TOTAL) VALUES (2026, 99001, 2, 9202, 1, 500)");
  Exec("INSERT INTO TALVO_MAT.ORDEM_COMPRA_ENTREGUE (SEQUENCIAL_NOTA_ENTRADA, ANO_ORDEM_COMPRA, NUMERO_ORDEM_COMPRA) "
       "VALUES (2001, 2026, 99001)");
  // The demo's cost rows are replaced by a single one for the whole 1000, under the same cost
  // object and commitment as the order, so only one share is possible.
  Exec("DELETE FROM TALVO_MAT.NOTA_ENTRADA_CUSTO WHERE SEQUENCIAL_NOTA_ENTRADA = 2001");
  Exec("INSERT INTO TALVO_MAT.NOTA_ENTRADA_CUSTO (ID_NOTA_ENTRADA_CUSTO, SEQUENCIAL_NOTA_ENTRADA, VALOR, "
       "CODIGO_OBJETO_CUSTO, CODIGO_EMPENHO, ORIGEM) VALUES (99001, 2001, 1000, 11, 9202, 'M')");
  Nota(2001, 1000.00, 300.00);
  // The cost check sits inside the editor's handler and would be skipped silently if the editor
  // never opened, so its opening is recorded and asserted afterwards.
  bool abriu = false;
  NaNota(2001, [&](TCustomForm& f) {
    TScriptedDriver titulo;
    titulo.On(kEditor, [&](TCustomForm& e) {
      abriu = true;
      // the order's share of the invoice applied to the title: 500 / 1000 x 700
      EXPECT_EQ(Coluna("SELECT C.CODIGO_OBJETO_CUSTO || ':' || C.CODIGO_EMPENHO || ':' || C.VALOR FROM "
                       "TALVO_FIN.CUSTO_TITULO_PAGAR C, TALVO_FIN.TITULO_PAGAR T WHERE T.SEQUENCIAL_NOTA_ENTRADA = 2001 "
                       "AND C.SEQUENCIAL_TITULO_PAGAR = T.SEQUENCIAL_TITULO_PAGAR"),
                "11:9202:350");
      UserType(e, "edmObservacao", "automático");
      titulo.Reply(mrNo, "Dados alterados");
      UserClick(e, "B_Sair");
    });
    UserClick(f, "b_add_vencimento");
  });
  ASSERT_TRUE(abriu) << TranscriptText();
  // left unsaved: the title and its cost row go together
  EXPECT_EQ(Valor("SELECT COUNT(*) FROM TALVO_FIN.CUSTO_TITULO_PAGAR C WHERE NOT EXISTS (SELECT 1 FROM "
                  "TALVO_FIN.TITULO_PAGAR T WHERE T.SEQUENCIAL_TITULO_PAGAR = C.SEQUENCIAL_TITULO_PAGAR)").AsInteger(),
            0);
  EXPECT_EQ(Novos(2001), "");
}

// The same setup as before, with each write failed in turn. FalhasAoClicar is not used because the
// outcome depends on whether the editor had opened when the write failed.
TEST_F(VencimentosNota, InsercaoAutomaticaTudoOuNada) {
  Exec("UPDATE TALVO.CONFIG_TALVO SET INSERE_TITULO_AUTOMATICO_NF = 1, DATA_SISTEMA_CUSTO_NE = TRUNC(SYSDATE) - 30");
  Exec("UPDATE TALVO_FIS.EMPRESA SET CODIGO_OBJETO_CUSTO = 11 WHERE CODIGO_EMPRESA = 2");
  Exec("INSERT INTO TALVO_MAT.ORDEM_COMPRA (ANO_ORDEM_COMPRA, NUMERO_ORDEM_COMPRA, CODIGO_EMPRESA, CODIGO_EMPENHO, "
       "CODIGO_INDICE, VALOR_TOTAL) VALUES (2026, 99001, 2, 9202, 1, 500)");
  Exec("INSERT INTO TALVO_MAT.ORDEM_COMPRA_ENTREGUE (SEQUENCIAL_NOTA_ENTRADA, ANO_ORDEM_COMPRA, NUMERO_ORDEM_COMPRA) "
       "VALUES (2001, 2026, 99001)");
  Exec("DELETE FROM TALVO_MAT.NOTA_ENTRADA_CUSTO WHERE SEQUENCIAL_NOTA_ENTRADA = 2001");
  Exec("INSERT INTO TALVO_MAT.NOTA_ENTRADA_CUSTO (ID_NOTA_ENTRADA_CUSTO, SEQUENCIAL_NOTA_ENTRADA, VALOR, "
       "CODIGO_OBJETO_CUSTO, CODIGO_EMPENHO, ORIGEM) VALUES (99001, 2001, 1000, 11, 9202, 'M')");
  Nota(2001, 1000.00, 300.00);
  Application->OnException = [](TObject*, const std::exception&) {};
  int falhas = 0;
  for (int n = 1; n <= 12; ++n) {
    SCOPED_TRACE(n);
    bool falhou = false, abriu = false;
    NaNota(2001, [&](TCustomForm& f) {
      auto* editor = dynamic_cast<entry_invoice::TF_Nota_Entrada_Detalhe_Novo*>(&f);
      ASSERT_NE(editor, nullptr);
      // As with the installments, the invoice is saved and put back into editing first, so the
      // click's own save is a single known write.
      editor->MainTable->Edit();
      editor->Grava();
      editor->MainTable->Edit();
      const std::string base = Foto();
      TScriptedDriver titulo;
      titulo.On(kEditor, [&](TCustomForm& e) {
        abriu = true;
        titulo.Reply(mrNo, "Dados alterados");
        UserClick(e, "B_Sair");
      });
      // The extra 1 lets that save through; n = 1 then fails the first write that follows it.
      platform::db::FailNthWrite(n + 1);
      try {
        UserClick(f, "b_add_vencimento");
      } catch (const platform::Exception&) {
        falhou = true;
      }
      platform::db::FailNthWrite(0);
      // failing before its editor opens, nothing is left; failing to remove it once left unsaved, the title
      // stays whole with its cost row
      if (falhou && !abriu) { EXPECT_EQ(Foto(), base); }
      if (falhou && abriu) {
        // Once the editor has opened, title and cost are both stored; a failed removal must keep
        // the pair, 700 and its half of 350, and not just one of them.
        EXPECT_EQ(Coluna("SELECT T.VALOR || ':' || C.VALOR FROM TALVO_FIN.TITULO_PAGAR T, TALVO_FIN.CUSTO_TITULO_PAGAR C "
                         "WHERE T.SEQUENCIAL_NOTA_ENTRADA = 2001 AND C.SEQUENCIAL_TITULO_PAGAR = T.SEQUENCIAL_TITULO_PAGAR"),
                  "700:350");
      }
    });
    // A title kept by a failed removal would use up part of the invoice and change the amount
    // offered in the next round, so it is deleted before going on.
    Exec("DELETE FROM TALVO_FIN.TITULO_PAGAR WHERE SEQUENCIAL_TITULO_PAGAR > 503");
    if (!falhou) break;
    ++falhas;
  }
  Application->OnException = nullptr;
  EXPECT_GE(falhas, 2);  // the title and its cost row
  EXPECT_EQ(Orfaos(), "");
}

// ---- the grid and its buttons ---------------------------------------------------------------------------

TEST_F(VencimentosNota, GradeEBotoesPorTitulo) {
  // 2001: title 502 linked, 300 of it used; a withheld-tax title of its own
  Nota(2001, 1000.00, 300.00);
  // The tax number 77 is what makes this a withheld tax's title. Due in 60 days, it is meant to
  // sort after 502.
  Exec("INSERT INTO TALVO_FIN.TITULO_PAGAR (SEQUENCIAL_TITULO_PAGAR, SEQUENCIAL_NOTA_ENTRADA, CODIGO_EMPRESA, "
       "CODIGO_FORNECEDOR, NUMERO_TITULO, VALOR, ORIGEM, CODIGO_INDICE, DATA_VENCIMENTO, SEQUENCIAL_TRIBUTACAO_ENTRADA) "
       "VALUES (9001, 2001, 2, 12, 'IRRF', 15, 'M', 1, TRUNC(SYSDATE) + 60, 77)");
  NaNota(2001, [&](TCustomForm& f) {
    auto& e = dynamic_cast<entry_invoice::TF_Nota_Entrada_Detalhe_Novo&>(f);
    TQuery& t = *e.Q_Titulo_Pagar;
    ASSERT_EQ(t.RecordCount(), 2);
    // by due date: 502 (linked, its used part) before the tax title (its whole value)
    EXPECT_EQ(e.view_Titulo_Pagar->RecordCount(), 2);
    // 300 + 15: the linked title counts with the part used by this invoice, not with its full
    // value.
    EXPECT_EQ(e.view_Titulo_Pagar->FooterSummaryText(0), "315,00");
    // The buttons follow the current row: moving through the query is enough to update them, with
    // no call from the test.
    t.First();
    EXPECT_EQ(t.FieldByName("SEQUENCIAL_TITULO_PAGAR").AsInteger(), 502);
    EXPECT_TRUE(e.b_modifica_vencimento->Enabled());
    EXPECT_TRUE(e.b_exclui_vencimento->Enabled());
    t.Next();
    EXPECT_EQ(t.FieldByName("SEQUENCIAL_TITULO_PAGAR").AsInteger(), 9001);
    EXPECT_TRUE(e.b_modifica_vencimento->Enabled());
    EXPECT_FALSE(e.b_exclui_vencimento->Enabled());  // a withheld tax's title is not deleted here
    // categories: no titles allowed, then expense contracts
    e.vObrigatorioTituloPagar = 2;
    // Called by hand because the category's fields were set directly, without the change of row or
    // category that would normally lead to it.
    e.controlaBotoesTitulosPagar();
    for (TControl* b : {static_cast<TControl*>(e.b_add_vencimento), static_cast<TControl*>(e.b_modifica_vencimento),
                        static_cast<TControl*>(e.b_exclui_vencimento)})
      EXPECT_FALSE(b->Enabled());
    e.vObrigatorioTituloPagar = 0;
    e.contrato_despesa = 1;
    // Switched on beforehand, so that finding it off afterwards is the work of the call and not
    // left over from the previous category.
    e.b_add_vencimento->SetEnabled(true);
    e.controlaBotoesTitulosPagar();
    EXPECT_FALSE(e.b_add_vencimento->Enabled());
    EXPECT_TRUE(e.b_modifica_vencimento->Enabled());
    EXPECT_FALSE(e.b_exclui_vencimento->Enabled());
    // Put back before the form closes, so that closing does not run under the contract rule.
    e.contrato_despesa = 0;
  });
}

TEST_F(VencimentosNota, TituloQueOUsuarioNaoVe) {
  // 501 of a species the user does not hold: the payable list returns nothing
  Exec("INSERT INTO TALVO_FIN.ESPECIE_TITULO (SEQUENCIAL_ESPECIE_TITULO, CODIGO_ESPECIE, DESCRICAO) "
       "VALUES (999, 'RES', 'RESTRITA')");
  // Species 999 was just created and granted to nobody, so the payable list filters the title out
  // although the invoice still links to it.
  Exec("UPDATE TALVO_FIN.TITULO_PAGAR SET SEQUENCIAL_ESPECIE_TITULO = 999 WHERE SEQUENCIAL_TITULO_PAGAR = 501");
  const std::string antes = Foto();
  for (const char* botao : {"b_modifica_vencimento", "b_exclui_vencimento"}) {
    SCOPED_TRACE(botao);
    ClearTranscript();
    // No answer is scripted: both buttons must stop at the message, before any editor or question.
    NaNota(2002, [&](TCustomForm& f) { UserClick(f, botao); });
    EXPECT_EQ(Vezes(std::string("Usuário não possui direitos para ") +
                    (std::string(botao) == "b_modifica_vencimento" ? "alterar" : "excluir") + " este vencimento !"),
              1)
        << TranscriptText();
    EXPECT_EQ(Foto(), antes);
    // The list was opened to look for the title and must be released on this path too.
    EXPECT_EQ(F_Titulo_Pagar, nullptr);
  }
}

}  // namespace
}  // namespace payables
