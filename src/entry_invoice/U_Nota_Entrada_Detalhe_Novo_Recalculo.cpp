// U_Nota_Entrada_Detalhe_Novo_Recalculo.cpp - the items recomputed after a
// header amount changes (products total, discount, accessory expenses): each
// item's shares and ICMS, its cost distribution spread again, the rounding
// remainders to the largest item and the invoice's automatic taxes made
// again; and the distribution checks of the items before payables.
//
// The whole recalculation is one transaction: a failure leaves every item,
// its distribution and the taxes as they were, the header amounts as typed
// (so leaving the field again retries), and the grid as the database holds
// it. The blocks that committed each item by itself run without COMMIT.
#include "entry_invoice/U_Nota_Entrada_Detalhe_Novo_p.h"

#include "core/ImpostoItemBanco.h"
#include "core/RotinasBanco.h"
#include "core/RotinasTela.h"
#include "entry_invoice/U_Nota_Entrada_Detalhe_Novo_Cabecalho_p.h"
#include "entry_invoice/U_Nota_Entrada_Detalhe_Novo_Fechamento_p.h"
#include "platform/SysUtils.h"
#include "platform/UndoGuard.h"
#include "platform/db/Database.h"
#include "platform/db/Transaction.h"
#include "platform/vcl/DBCtrls.h"

#include <cmath>
#include <vector>

namespace entry_invoice {

using namespace platform::vcl;
using platform::Variant;
using platform::db::TDataSet;
using platform::db::TField;
using platform::db::TQuery;

namespace {

// A null amount counts as 0, so the sums and comparisons below need no null tests.
double numero(const TField& f) { return f.IsNull() ? 0 : f.AsFloat(); }

std::unique_ptr<TQuery> consulta(const std::string& sql,
                                 std::initializer_list<std::pair<const char*, Variant>> params) {
  auto q = core::NovaQuery();
  q->SQL.SetText(sql);
  for (const auto& [nome, v] : params) q->ParamByName(nome).SetValue(v);
  q->Open();
  return q;
}

}  // namespace

// Decides whether a changed header amount calls for new item shares. The new_ values are the
// amounts to apply, the old_ ones those of the last completed recalculation. It ends by refusing
// with Abort, by finding nothing to do, by putting the old amounts back at the user's word, or by
// calling RecalculaItensNota.
void TF_Nota_Entrada_Detalhe_Novo::RecalculaImpostoItens() {
  const core::ConfiguracaoMantida mantida;
  TQuery& nota = *m_lista->Q_Nota_Entrada;
  // 1.
  if (new_despesas_acessorias > 0 && new_total_produtos == 0 && numero(nota.FieldByName("VALOR_SERVICO")) == 0) {
    MessageDlg("Para informar despesas acessórias o campo Valor Produtos deve ser maior que zero!",
               TMsgDlgType::mtError, mbOK);
    if (DBEdit7->CanFocus()) DBEdit7->SetFocus();
    platform::Abort();
  }
  // 2.
  if (new_total_produtos == old_total_produtos && new_despesas_acessorias == old_despesas_acessorias &&
      new_descontos == old_descontos)
    return;
  // A changed total matters only if there is something to spread, now or before. Going from 1000
  // to 1200 without discount or expenses stops here; a discount going from 50 to 0 passes, because
  // the items still carry shares of the 50.
  if (!(new_despesas_acessorias > 0 || old_despesas_acessorias > 0 || new_descontos > 0 || old_descontos > 0))
    return;
  // 3.
  auto q = consulta("SELECT /*PRG #1754*/ MAX(nvl(tributacao_alterada_manual,0)) tributacao_alterada_manual, "
                    "COUNT(tributacao_alterada_manual) qtd_itens FROM TALVO_MAT.ITEM_ENTRADA"
                    " WHERE SEQUENCIAL_NOTA_ENTRADA = :sequencial_nota_entrada",
                    {{"sequencial_nota_entrada", Variant(chaveNota())}});
  // COUNT over a column skips nulls, so this returns when the invoice has no items and also when
  // the flag is null in all of them.
  if (numero(q->FieldByName("qtd_itens")) == 0) return;
  // 4., 5.
  if (numero(q->FieldByName("tributacao_alterada_manual")) == 1 &&
      MessageDlg("Existem tributações que foram alteradas manualmente, devido a essa alteração as tributações serão "
                 "reprocessadas e as alterações manuais serão perdidas, deseja continuar?",
                 TMsgDlgType::mtWarning, mbYesNo) != mrYes) {
    // Declining puts back both the header fields and the new_ values. With new_ equal to old_
    // again, leaving the field once more returns at the second test instead of repeating the
    // question.
    cabecalho::Edita(nota);
    nota.FieldByName("TOTAL_PRODUTOS").SetAsFloat(old_total_produtos);
    nota.FieldByName("DESCONTOS").SetAsFloat(old_descontos);
    nota.FieldByName("DESPESAS_ACESSORIAS").SetAsFloat(old_despesas_acessorias);
    new_total_produtos = old_total_produtos;
    new_descontos = old_descontos;
    new_despesas_acessorias = old_despesas_acessorias;
    return;
  }
  RecalculaItensNota();
}

void TF_Nota_Entrada_Detalhe_Novo::RecalculaItensNota() {
  TQuery& nota = *m_lista->Q_Nota_Entrada;
  TQuery& itens = *Q_Item_Entrada;
  const double chave = chaveNota();
  auto h = [&](const char* nome) { return numero(nota.FieldByName(nome)); };
  platform::db::TDatabase* db = platform::db::TDatabase::FindDatabase("Data_Base");
  if (!db) throw platform::db::EDatabaseError("Unknown database: Data_Base");
  {
    vSelecao = true;
    // Guards are undone in reverse order: the transaction first, then the reopening of the items,
    // then vSelecao. The order of declaration matters, since the items must be read again after
    // the rollback and while vSelecao is still true.
    platform::UndoGuard fim([this] { vSelecao = false; });
    platform::UndoGuard relista([&] { ItensEntrada->Abre(chave); });  // a failure: the grid as the database holds it
    platform::db::TransactionGuard tx(*db);
    // 1.
    ItensEntrada->Abre(chave);
    // 2.2 The discount to spread: none when the items carry their own discounts.
    const double descontoItens =
        numero(consulta("select nvl(sum(valor_desconto_item),0) desc_item from talvo_mat.item_entrada"
                        " where sequencial_nota_entrada = :sequencial_nota_entrada",
                        {{"sequencial_nota_entrada", Variant(chave)}})
                   ->Fields(0));
    // With item discounts adding up to 30, nothing of the header's discount is spread; with a sum
    // of 0 the whole header discount is. The same figure goes to AjustaDiferencaRateioNota below.
    const double descontoNota = descontoItens == 0 ? h("DESCONTOS") : 0;
    for (itens.First(); !itens.Eof(); itens.Next()) {
      auto f = [&](const char* nome) { return numero(itens.FieldByName(nome)); };
      // 2.1
      double despesas = f("DESPESAS_ACESSORIAS"), aliquota = f("ICMS"), reducao = f("REDUCAO_ICMS"),
             base = f("BASE_CALCULO_ICMS"), imposto = f("VALOR_ICMS_NFE"), desconto = f("DESCONTO_NOTA");
      // IPI enters the calculation only for items whose flag is 1; for the others 0 is passed.
      const double ipi = f("DESTACA_IPI_BASE_CALCULO_ICMS") == 1 ? f("VALOR_IPI") : 0;
      // 2.3
      core::CalculaImpostoItem(aliquota, reducao, base, descontoNota, f("VALOR_MERCADORIA"),
                               h("TOTAL_PRODUTOS") + h("VALOR_SERVICO"), h("DESPESAS_ACESSORIAS"), f("VALOR_FRETE"),
                               ipi, f("CODIGO_TIPO_TRIBUTACAO"), 0, desconto, despesas, imposto, 1, 1, chave,
                               f("SEQUENCIAL_ITEM_ENTRADA"), f("NAO_CONSIDERA_DESCONTO"), 0, 0);
      // 2.4
      Q_Atualiza_Item->ParamByName("despesas_acessorias").SetAsFloat(despesas);
      Q_Atualiza_Item->ParamByName("icms").SetAsFloat(aliquota);
      Q_Atualiza_Item->ParamByName("reducao_icms").SetAsFloat(reducao);
      Q_Atualiza_Item->ParamByName("base_calculo_icms").SetAsFloat(base);
      Q_Atualiza_Item->ParamByName("valor_icms_nfe").SetAsFloat(imposto);
      // The recalculated tax replaces a manual change, so the mark is taken off;
      // RecalculaImpostoItens has asked the user about this beforehand.
      Q_Atualiza_Item->ParamByName("tributacao_alterada_manual").SetAsFloat(0);
      Q_Atualiza_Item->ParamByName("desconto_nota").SetAsFloat(desconto);
      Q_Atualiza_Item->ParamByName("sequencial_item_entrada").SetAsFloat(f("SEQUENCIAL_ITEM_ENTRADA"));
      // The update goes through a separate statement and `itens` is not reopened in the loop. So
      // f() still gives the former discount and expenses, which the distribution procedure below
      // takes as its OLD values, while the locals hold the NEW ones.
      Q_Atualiza_Item->ExecSQL();
      // 2.5
      ExecutaNota("BEGIN\n"
              " TALVO_MAT.PKG_ITEM_ENTRADA.atualizar_distribuicao_financ(:SEQUENCIAL_ITEM_ENTRADA, :OLD_DESCONTO_NOTA, "
              ":OLD_DESPESAS_ACESSORIAS, :NEW_DESCONTO_NOTA, :NEW_DESPESAS_ACESSORIAS); \n"
              "END;",
              {{"SEQUENCIAL_ITEM_ENTRADA", Variant(f("SEQUENCIAL_ITEM_ENTRADA"))},
               {"OLD_DESCONTO_NOTA", Variant(f("DESCONTO_NOTA"))},
               {"OLD_DESPESAS_ACESSORIAS", Variant(f("DESPESAS_ACESSORIAS"))},
               {"NEW_DESCONTO_NOTA", Variant(desconto)},
               {"NEW_DESPESAS_ACESSORIAS", Variant(despesas)}});
    }
    // 3. The discount that was spread: with item discounts none, so their sum is not put on the largest
    //    item a second time.
    AjustaDiferencaRateioNota(descontoNota, h("DESPESAS_ACESSORIAS"), chave);
    // 5. (in the same transaction)
    GeraTributacaoAutomatica();
    // The reopening guard is dismissed only after the commit has succeeded, so a failing commit
    // still reloads the grid. The items are then opened once more to show the stored values.
    tx.Commit();
    // 4.
    relista.Commit();
    ItensEntrada->Abre(chave);
  }
  // 6.
  old_total_produtos = new_total_produtos;
  // Moved up after the commit only: after a failure old_ and new_ still differ, which is what lets
  // the next exit pass the test for changes.
  old_descontos = new_descontos;
  old_despesas_acessorias = new_despesas_acessorias;
}

void TF_Nota_Entrada_Detalhe_Novo::AjustaDiferencaRateioNota(double DescontoNota, double AcrescimoNota,
                                                             double SequencialNota) {
  // 1. The largest item and the sums over all items.
  auto q = consulta(
      "SELECT /*PRG #1754*/ I.SEQUENCIAL_ITEM_ENTRADA, I.SEQUENCIAL_NOTA_ENTRADA, I.CODIGO_MATERIAL,\n"
      "       I.CODIGO_ALMOXARIFADO, NVL(I.VALOR_TOTAL, 0) VALOR_TOTAL, NVL(I.DESPESAS_ACESSORIAS, 0) DESPESAS_ACESSORIAS,\n"
      "       NVL(I.DESCONTO_NOTA, 0) DESCONTO_NOTA, NVL(I.VALOR_ICMS_ST_RETIDO, 0) VALOR_ICMS_ST_RETIDO,\n"
      "       S.ACRESCIMO, S.DESCONTO, S.TOTAL_ITENS, NVL(N.TOTAL_PRODUTOS, 0) + NVL(N.VALOR_SERVICO, 0) TOTAL_NOTA\n"
      "  FROM TALVO_MAT.ITEM_ENTRADA I, TALVO_MAT.NOTA_ENTRADA N,\n"
      "       (SELECT NVL(SUM(ACRESCIMO_NOTA), 0) ACRESCIMO, NVL(SUM(DESCONTO_NOTA), 0) DESCONTO,\n"
      "               NVL(SUM(VALOR_TOTAL), 0) TOTAL_ITENS\n"
      "          FROM TALVO_MAT.ITEM_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = :sequencial_nota) S\n"
      " WHERE I.SEQUENCIAL_NOTA_ENTRADA = :sequencial_nota\n"
      "   AND N.SEQUENCIAL_NOTA_ENTRADA = I.SEQUENCIAL_NOTA_ENTRADA\n"
      " ORDER BY I.VALOR_TOTAL DESC, I.SEQUENCIAL_ITEM_ENTRADA",
      {{"sequencial_nota", Variant(SequencialNota)}});
  if (q->IsEmpty()) return;
  auto f = [&](const char* nome) { return numero(q->FieldByName(nome)); };
  // Compared to the cent: the sums of shares carry the floating point's noise.
  auto centavos = [](double v) { return std::round(v * 100) / 100; };
  // The items must add up to the header's products and services. While items are still to be
  // entered, the difference would be their share and not a rounding remainder, and it would land
  // wrongly on one item.
  if (!(centavos(f("TOTAL_NOTA")) == centavos(f("TOTAL_ITENS")) && (DescontoNota > 0 || AcrescimoNota > 0))) return;
  // Negative when the shares add up to more than the header's amount; the update then takes the
  // excess off the item.
  const double difDesconto = centavos(DescontoNota - f("DESCONTO"));
  const double difAcrescimo = centavos(AcrescimoNota - f("ACRESCIMO"));
  // 2.
  if (difDesconto == 0 && difAcrescimo == 0) return;
  // `q` keeps the figures read before the update, so the net value below adds the differences
  // itself: 500.00 plus expenses 20.00 plus 0.01, less a discount of 10.00, gives 510.01.
  const Variant item = q->FieldByName("SEQUENCIAL_ITEM_ENTRADA").Value();
  ExecutaNota("UPDATE /*PRG #1754*/ TALVO_MAT.ITEM_ENTRADA\n"
          "   SET DESCONTO_NOTA = NVL(DESCONTO_NOTA, 0) + :dif_desconto,\n"
          "       ACRESCIMO_NOTA = NVL(ACRESCIMO_NOTA, 0) + :dif_acrescimo,\n"
          "       DESPESAS_ACESSORIAS = NVL(DESPESAS_ACESSORIAS, 0) + :dif_acrescimo\n"
          " WHERE SEQUENCIAL_ITEM_ENTRADA = :item",
          {{"dif_desconto", Variant(difDesconto)}, {"dif_acrescimo", Variant(difAcrescimo)}, {"item", item}});
  // 3. The adjusted item's distribution.
  const double liquido = centavos(f("VALOR_TOTAL") + f("DESPESAS_ACESSORIAS") + difAcrescimo -
                                  (f("DESCONTO_NOTA") + difDesconto));
  auto soma = consulta("SELECT NVL(SUM(VALOR), 0) TOTAL, MAX(ID_OBJETO_CUSTO_ITEM_ENTRADA) ULTIMO\n"
                       "  FROM TALVO_MAT.OBJETO_CUSTO_ITEM_ENTRADA\n"
                       " WHERE SEQUENCIAL_NOTA_ENTRADA = :nota AND CODIGO_MATERIAL = :material\n"
                       "   AND CODIGO_ALMOXARIFADO = :almoxarifado",
                       {{"nota", Variant(SequencialNota)},
                        {"material", q->FieldByName("CODIGO_MATERIAL").Value()},
                        {"almoxarifado", q->FieldByName("CODIGO_ALMOXARIFADO").Value()}});
  const double distribuido = numero(soma->FieldByName("TOTAL"));
  // A null ULTIMO means that the item has no distribution rows, so there is nothing to correct.
  // Otherwise the row with the highest id takes the whole difference.
  if (!soma->FieldByName("ULTIMO").IsNull() && centavos(distribuido) != liquido) {
    const double diferenca = centavos(liquido + f("VALOR_ICMS_ST_RETIDO") - distribuido);
    if (diferenca != 0)
      ExecutaNota("UPDATE /*PRG #1754*/ TALVO_MAT.OBJETO_CUSTO_ITEM_ENTRADA SET VALOR = NVL(VALOR, 0) + :diferenca\n"
              " WHERE ID_OBJETO_CUSTO_ITEM_ENTRADA = :ultimo",
              {{"diferenca", Variant(diferenca)}, {"ultimo", soma->FieldByName("ULTIMO").Value()}});
  }
  // 4.
  TQuery& nota = *m_lista->Q_Nota_Entrada;
  // DECODE turns a null or zero QUANTIDADE_UND into 1, which keeps the division from failing. The
  // step covers the invoice's items, not just the adjusted one.
  if (numero(nota.FieldByName("DESCONTOS")) > 0)
    ExecutaNota("UPDATE /*PRG #1754*/ TALVO_MAT.ITEM_ENTRADA I\n"
            "   SET VALOR_UNITARIO = TALVO_MAT.CALCULA_VALOR_UNITARIO(:sequencial_nota, I.CODIGO_MATERIAL,\n"
            "                                                         :descontos, :total_produtos)\n"
            "                        / DECODE(NVL(I.QUANTIDADE_UND, 0), 0, 1, I.QUANTIDADE_UND)\n"
            " WHERE I.SEQUENCIAL_NOTA_ENTRADA = :sequencial_nota",
            {{"sequencial_nota", Variant(SequencialNota)},
             {"descontos", nota.FieldByName("DESCONTOS").Value()},
             {"total_produtos", nota.FieldByName("TOTAL_PRODUTOS").Value()}});
}

// Compares each item's expected cost with the sum of its distribution rows, gathers the codes that
// differ and stops the caller with Abort if there are any. It reports them all in one message and
// changes no stored data.
void TF_Nota_Entrada_Detalhe_Novo::verificaDivergenciaRateioItem() {
  TQuery& nota = *m_lista->Q_Nota_Entrada;
  TQuery& itens = *Q_Item_Entrada;
  auto h = [&](const char* nome) { return numero(nota.FieldByName(nome)); };
  const Variant categoria = core::BuscaValorCampo("TALVO_MAT.CATEGORIA_NOTA_ENTRADA", "OBJETO_CUSTO_ITEM_NOTA_ENTRADA",
                                                  "SEQUENCIAL_CATEGORIA_ENTRADA", "",
                                                  nota.FieldByName("SEQUENCIAL_CATEGORIA_ENTRADA").Value());
  // With the category's flag at 1 every item is checked; otherwise only those with
  // APLICACAO_DIRETA equal to 1. A category that is not found counts as not set.
  const bool porCategoria = !categoria.IsClear() && categoria.AsFloat() == 1;
  const bool semDesconto = h("DESCONTOS") <= 0 || h("TOTAL_PRODUTOS") + h("VALOR_SERVICO") <= 0;
  const char* const kMascara = "##,###,###,##0.00";
  std::string divergentes;
  {
    vSelecao = true;
    itens.DisableControls();
    // Runs on exceptions too, so the controls cannot stay disabled. The cursor goes back to the
    // first item before they are enabled, which spares the grid from following the move.
    platform::UndoGuard fim([&] {
      if (itens.Active()) itens.First();
      itens.EnableControls();
      vSelecao = false;
    });
    if (!itens.Active()) ItensEntrada->Abre(chaveNota());
    auto total = core::NovaQuery();
    total->SQL.Add("SELECT /*PRG #1754*/ NVL(SUM(VALOR),0) TOTAL FROM TALVO_MAT.OBJETO_CUSTO_ITEM_ENTRADA ");
    total->SQL.Add(" WHERE SEQUENCIAL_NOTA_ENTRADA = :sequencial_nota_entrada");
    total->SQL.Add("  and  codigo_material = :codigo_material");
    total->SQL.Add("  and  codigo_almoxarifado = :codigo_almoxarifado");
    for (itens.First(); !itens.Eof(); itens.Next()) {
      auto f = [&](const char* nome) { return numero(itens.FieldByName(nome)); };
      if (!porCategoria && f("APLICACAO_DIRETA") != 1) continue;
      // One query serves the whole loop, so it is closed before the next item's values are bound
      // and it is opened again.
      total->Close();
      total->ParamByName("sequencial_nota_entrada").SetAsFloat(chaveNota());
      total->ParamByName("codigo_material").SetAsFloat(f("CODIGO_MATERIAL"));
      total->ParamByName("codigo_almoxarifado").SetAsFloat(f("CODIGO_ALMOXARIFADO"));
      total->Open();
      const double distribuido = numero(total->Fields(0));
      // An item of value 0 with nothing distributed has nothing to diverge.
      if (f("VALOR_TOTAL") == 0 && distribuido == 0) continue;
      // For example 100.00 less a discount share of 10.00, plus freight 5.00 and expenses 2.00,
      // expects 97.00. Without a header discount the item's share is not subtracted.
      const double esperado =
          (semDesconto ? f("VALOR_TOTAL") : f("VALOR_TOTAL") - f("DESCONTO_NOTA")) + f("VALOR_FRETE") +
          f("DESPESAS_ACESSORIAS");
      // Both sides are compared as text with two decimals, so floating point noise does not count
      // as a divergence. An item of value 0 gets an empty text, which matches no formatted amount:
      // with 5.00 distributed it is listed.
      const std::string textoEsperado = f("VALOR_TOTAL") == 0 ? std::string() : platform::FormatFloat(kMascara, esperado);
      if (textoEsperado != platform::FormatFloat(kMascara, distribuido))
        divergentes += (divergentes.empty() ? "" : ",") + platform::FloatToStr(f("CODIGO_MATERIAL"));
    }
  }
  if (divergentes.empty()) return;
  MessageDlg("Existem os itens (" + divergentes +
                 ") com divergência de rateio de custo. Necessário ajustar antes de adicionar os títulos a pagar!",
             TMsgDlgType::mtInformation, mbOK);
  // The exception keeps the caller from going on to the payables while items diverge.
  platform::Abort();
}

}  // namespace entry_invoice
