// U_Nota_Entrada_Detalhe_Item_Novo_Valores.cpp - the item editor's money and
// quantity columns: merchandise value, unit price from a typed value, line
// total, stock quantity from the purchase quantity, the unit cost over the
// chain of complementary invoices, and the value edits' enter and exit.
//
// Two roundings, never mixed: Redonda is the database's ROUND (the gross
// line value, the quantity kept at show); the unit cost rounds every term
// and partial sum as money is formatted (CustoItemNota.h).
#include "entry_invoice/items/U_Nota_Entrada_Detalhe_Item_Novo.h"

#include "core/RotinasBanco.h"
#include "entry_invoice/items/CustoItemNota.h"
#include "entry_invoice/items/U_Nota_Entrada_Detalhe_Item_Novo_p.h"
#include "platform/vcl/Dialogs.h"

#include <set>

namespace entry_invoice {

using namespace platform::vcl;
using platform::Variant;
using platform::db::TDataSet;
using platform::db::TDataSetState;
using platform::db::TField;
using platform::db::TQuery;

namespace {

// A field the dataset doesn't have and a NULL both read as 0, so the sums below need no checks of
// their own. The price is that a misspelt column name silently contributes nothing.
double numero(const TDataSet& ds, const char* campo) {
  TField* f = ds.FindField(campo);
  return f && !f->IsNull() ? f->AsFloat() : 0;
}

// Serves both the item being edited and the rows of Q_NF_Item, so the two sources must use the
// same column names. A credit flag counts as set only when it is exactly 1; NULL or any other
// number means no credit.
TLinhaCusto linhaDe(const TDataSet& ds) {
  TLinhaCusto l;
  auto n = [&](const char* c) { return numero(ds, c); };
  l.VALOR_MERCADORIA = n("VALOR_MERCADORIA");
  l.VALOR_IPI = n("VALOR_IPI");
  l.VALOR_FRETE = n("VALOR_FRETE");
  l.TOTAL_PRODUTOS_NOTA = n("TOTAL_PRODUTOS_NOTA");
  l.DESCONTOS_NOTA = n("DESCONTOS_NOTA");
  l.DESPESAS_ACESSORIAS_NOTA = n("DESPESAS_ACESSORIAS_NOTA");
  l.IPI = n("IPI");
  l.ICMS = n("ICMS");
  l.REDUCAO_ICMS = n("REDUCAO_ICMS");
  l.VALOR_PIS_NFE = n("VALOR_PIS_NFE");
  l.VALOR_COFINS_NFE = n("VALOR_COFINS_NFE");
  l.VALOR_ICMS_ST = n("VALOR_ICMS_ST");
  l.VALOR_ICMS_ST_RETIDO = n("VALOR_ICMS_ST_RETIDO");
  l.VALOR_DIFERENCIAL_ALIQUOTA = n("VALOR_DIFERENCIAL_ALIQUOTA");
  l.CREDITA_IPI = n("CREDITA_IPI") == 1;
  l.CREDITA_ICMS = n("CREDITA_ICMS") == 1;
  l.CREDITA_PIS = n("CREDITA_PIS") == 1;
  l.CREDITA_COFINS = n("CREDITA_COFINS") == 1;
  return l;
}

/// One invoice of the complement chain.
struct Elo {
  // parte is the client when devolucao is nonzero and the supplier otherwise. The four values
  // together are the parameters that find the next link.
  double chave = 0, empresa = 0, parte = 0;
  int devolucao = 0;
};

/// The first row of q run for the link, as the next link; false when none.
bool proximo(TQuery& q, Elo& e) {
  item_editor::Reabre(q, {{"EMPRESA", Variant(e.empresa)},
                          {"SEQUENCIAL_NOTA_ENTRADA", Variant(e.chave)},
                          {"DEVOLUCAO", Variant(e.devolucao)},
                          {"CLI_FOR", Variant(e.parte)}});
  // On an empty result the link is left as it was, so the caller still holds the last valid
  // invoice.
  if (q.IsEmpty()) return false;
  e.chave = numero(q, "SEQUENCIAL_NOTA_ENTRADA");
  e.empresa = numero(q, "CODIGO_EMPRESA");
  e.parte = numero(q, "COD_CLI_FOR");
  e.devolucao = static_cast<int>(numero(q, "DEVOLUCAO"));
  return true;
}

}  // namespace

// Each call is a query to the database, so keep it out of tight loops. A NULL result comes back as
// 0.
double TF_Nota_Entrada_Detalhe_Item_Novo::Redonda(int casasDecimais, double VR) {
  auto q = core::NovaQuery();
  q->SQL.Add("select /*PRG #1757*/ round(:valor,:casas_decimais) valor from dual ");
  q->ParamByName("valor").SetValue(Variant(VR));
  q->ParamByName("casas_decimais").SetValue(Variant(casasDecimais));
  q->Open();
  return numero(*q, "VALOR");
}

void TF_Nota_Entrada_Detalhe_Item_Novo::Valor_Total_Item(TObject*) {
  TQuery& item = *MainTable;
  // For example, 3 units at 1.111 give 3.333, which becomes a gross value of 3.33.
  const double bruto = Redonda(2, f("QUANTIDADE_CONVERSAO") * f("VALOR_UNITARIO_ITEM"));
  // The limit is tested on the member valorDescontoNew, not on the field, so whoever changes the
  // discount must update the member before calling this method.
  if (valorDescontoNew > bruto) {
    MessageDlg("O Valor do Desconto não pode ser maior que o Total de Produtos/Serviços.", TMsgDlgType::mtWarning,
               mbOK);
    // Field and member are both cleared; if the member kept the refused value, the next
    // recalculation would warn again.
    item.FieldByName("VALOR_DESCONTO_ITEM").SetValue(Variant(0));
    valorDescontoNew = 0;
    if (DBEdit17->CanFocus()) DBEdit17->SetFocus();
  }
  // A gross of zero, with quantity or price still missing, leaves VALOR_MERCADORIA as it stands.
  // Valor_Unitario_Item depends on that typed value to work the price out backwards.
  if (bruto != 0)
    item.FieldByName("VALOR_MERCADORIA")
        .SetValue(Variant(ValorMercadoria(bruto, f("PERCENTUAL_DESCONTO_ITEM"), f("VALOR_DESCONTO_ITEM"))));
}

void TF_Nota_Entrada_Detalhe_Item_Novo::Valor_Unitario_Item(TObject*) {
  // Runs only when there is a merchandise value and no positive unit price, so a price already
  // entered is never replaced.
  if (!(f("VALOR_MERCADORIA") > 0 && f("VALOR_UNITARIO_ITEM") <= 0)) return;
  double preco = 0;
  // A quantity of 0 or a percent of 100 leaves the price as it is: no division by zero.
  if (ValorUnitarioDoTotal(f("VALOR_MERCADORIA"), f("PERCENTUAL_DESCONTO_ITEM"), f("VALOR_DESCONTO_ITEM"),
                           f("QUANTIDADE_CONVERSAO"), preco))
    MainTable->FieldByName("VALOR_UNITARIO_ITEM").SetValue(Variant(preco));
}

void TF_Nota_Entrada_Detalhe_Item_Novo::Valor_Total(TObject*) {
  // Freight isn't part of this sum. Merchandise of 100 with IPI of 10 and ICMS ST of 5 gives 115.
  const double total = f("VALOR_MERCADORIA") + f("VALOR_IPI") + f("VALOR_ICMS_ST");
  MainTable->FieldByName("VALOR_TOTAL").SetValue(Variant(total));
  // The previous result moves to old_total_item on every call, so two calls with nothing changed
  // between them leave both members equal.
  old_total_item = new_total_item;
  new_total_item = total;
}

// Walks forward to the last complementary invoice, then back through the origins adding up the
// cost of the same material, and divides the total by a single quantity. The invoice being edited
// is costed from the fields in memory, the others from the database.
void TF_Nota_Entrada_Detalhe_Item_Novo::Valor_Unitario(TObject*) {
  if (!MainTable || !MainTable->Active() || !editando()) return;
  TQuery& item = *MainTable;
  // Hidden, the record editor costs its items through it, over any invoice, for as long as it lives:
  // the headers and the chain may have changed since its last call, so both are read again.
  if (!Showing()) {
    d->devolucoes.clear();
    d->elos.clear();
  }
  const double propria = h("SEQUENCIAL_NOTA_ENTRADA");
  Elo e{propria, h("CODIGO_EMPRESA"), 0, 0};
  // With key 0 the category isn't looked up and devolucao stays 0, so the supplier is taken as the
  // party.
  if (e.chave != 0) {
    // The field changes of one item cost it again and again: its category and its invoice's chain are read once.
    const double categoria = h("SEQUENCIAL_CATEGORIA_ENTRADA");
    auto it = d->devolucoes.find(categoria);
    if (it == d->devolucoes.end()) {
      item_editor::Reabre(d->devolucao, {{"SEQUENCIAL_CATEGORIA_ENTRADA", Variant(categoria)}});
      it = d->devolucoes.emplace(categoria, static_cast<int>(numero(d->devolucao, "DEVOLUCAO"))).first;
    }
    e.devolucao = it->second;
  }
  e.parte = e.devolucao != 0 ? h("CODIGO_CLIENTE") : h("CODIGO_FORNECEDOR");
  auto elo = [this](TQuery& q, Elo& p) {
    const double chave[] = {p.chave, p.empresa, double(p.devolucao), p.parte};
    // The leading letter keeps forward and backward lookups apart, since the same invoice can be
    // asked for in both directions.
    std::string k(1, &q == Q_NF_Complementar ? 'C' : 'O');
    // The raw bytes of the doubles make an exact key. They may contain zero bytes, which is why
    // the length is passed explicitly.
    k.append(reinterpret_cast<const char*>(chave), sizeof chave);
    auto it = d->elos.find(k);
    if (it == d->elos.end()) {
      // An empty optional is cached too, so the end of a chain is remembered and not queried
      // again.
      std::optional<std::array<double, 4>> lido;
      if (proximo(q, p)) lido = std::array<double, 4>{p.chave, p.empresa, p.parte, double(p.devolucao)};
      it = d->elos.emplace(std::move(k), lido).first;
    }
    if (!it->second) return false;
    // The stored order is key, company, party, devolucao; the lookup key above has the last two
    // the other way round.
    const auto& [c, emp, parte, dev] = *it->second;
    p = Elo{c, emp, parte, static_cast<int>(dev)};
    return true;
  };

  // Forward to the last complement; a chain that comes back stops on its last new invoice.
  std::set<double> vistas{e.chave};
  // p looks ahead and e follows only when the key is new. With 10 leading to 11, 11 to 12 and 12
  // back to 10, the walk ends with e on 12.
  for (Elo p = e; elo(*Q_NF_Complementar, p) && vistas.insert(p.chave).second;) e = p;

  // Backward, summing each invoice once.
  const double material = f("CODIGO_MATERIAL");
  // Costs accumulate but the quantity is replaced at each step, so the last invoice costed going
  // back supplies the divisor. A complement costing 20 over an origin costing 100 with 10 units
  // gives 120 / 10 = 12.
  double total = 0, quantidade = 0;
  std::set<double> custeadas;
  for (;;) {
    custeadas.insert(e.chave);
    if (e.chave != propria) {
      item_editor::Reabre(*Q_NF_Item,
                          {{"SEQUENCIAL_NOTA_ENTRADA", Variant(e.chave)}, {"CODIGO_MATERIAL", Variant(material)}});
      // An invoice without this material adds no cost and leaves the quantity found so far.
      if (!Q_NF_Item->IsEmpty()) {
        quantidade = numero(*Q_NF_Item, "QUANTIDADE_UND");
        total = Arredonda2(total + CalculaCustoItemNota(linhaDe(*Q_NF_Item)));
      }
    } else {
      struct Copia {
        const char* item;
        const char* nota;
      };
      // The header figures are copied to the item before it is costed, because linhaDe reads the
      // invoice totals from the item's own fields. Equal values aren't written again, and fields
      // the item lacks are skipped.
      for (const Copia& c : {Copia{"CODIGO_EMPRESA", "CODIGO_EMPRESA"}, Copia{"TOTAL_PRODUTOS_NOTA", "TOTAL_PRODUTOS"},
                             Copia{"DESCONTOS_NOTA", "DESCONTOS"},
                             Copia{"DESPESAS_ACESSORIAS_NOTA", "DESPESAS_ACESSORIAS"}, Copia{"FRETE_NOTA", "FRETE"}})
        if (TField* x = item.FindField(c.item); x && x->AsFloat() != h(c.nota)) x->SetValue(Variant(h(c.nota)));
      quantidade = f("QUANTIDADE_UND");
      CalculaDifalItem();  // the differential of the item being edited enters its cost as recomputed
      total = Arredonda2(total + CalculaCustoItemNota(linhaDe(item)));
    }
    // The step back is tried on a copy. The walk ends when there is no origin or when the origin
    // was already costed, so a circular chain can neither loop nor count twice.
    Elo origem = e;
    if (!elo(*Q_NF_Origem, origem) || custeadas.count(origem.chave)) break;
    e = origem;
  }
  // Without a quantity the whole total becomes the unit cost, which avoids dividing by zero.
  if (quantidade == 0) quantidade = 1;
  // The old cost has to be read before the write; the new one is read back from the field
  // afterwards.
  Custo_medio_unit_old = f("VALOR_UNITARIO");
  item_editor::PoeSeMudou(item.FieldByName("VALOR_UNITARIO"), total / quantidade);
  Custo_medio_unit_new = f("VALOR_UNITARIO");
  // The asset's depreciation base follows the cost.
  if (Custo_medio_unit_new > 0 && Base_Depreciacao_Bem) Base_Depreciacao_Bem();
}

// Adds the discounts of the invoice's other items to the value being edited, and uses the sum to
// lock the header discount and, on request, to fill it.
void TF_Nota_Entrada_Detalhe_Item_Novo::configurarCampoDesconto(double sequencial_item_entrada, double desconto_item,
                                                                 const std::string& gravar_valor) {
  auto q = core::NovaQuery();
  // The outer NVL covers an invoice with no other items, where SUM returns NULL.
  q->SQL.Add("SELECT /*PRG #1757*/ NVL(SUM(NVL(VALOR_DESCONTO_ITEM, 0)), 0) TOTAL FROM TALVO_MAT.ITEM_ENTRADA");
  q->SQL.Add(" WHERE SEQUENCIAL_NOTA_ENTRADA = :SEQUENCIAL_NOTA_ENTRADA");
  // The edited item is left out because its stored discount may differ from the one on screen;
  // desconto_item stands in for it. Others totalling 30 plus 12 here make 42.
  q->SQL.Add("   AND SEQUENCIAL_ITEM_ENTRADA <> :SEQUENCIAL_ITEM_ENTRADA");
  q->ParamByName("SEQUENCIAL_NOTA_ENTRADA").SetValue(Variant(h("SEQUENCIAL_NOTA_ENTRADA")));
  q->ParamByName("SEQUENCIAL_ITEM_ENTRADA").SetValue(Variant(sequencial_item_entrada));
  q->Open();
  const double soma = numero(*q, "TOTAL") + desconto_item;
  // The header discount can be typed only while the sum is zero; otherwise it is governed by the
  // items.
  if (Nota.EditDescontos) item_editor::Habilita(*Nota.EditDescontos, soma == 0);
  if (gravar_valor != "S") return;
  TDataSet& nota = cabecalho();
  if (nota.State() != TDataSetState::dsEdit && nota.State() != TDataSetState::dsInsert) nota.Edit();
  nota.FieldByName("DESCONTOS").SetValue(Variant(soma));
}

// ---- value edits ----------------------------------------------------------------------------------

void TF_Nota_Entrada_Detalhe_Item_Novo::libera(TObject*, bool comDesoneracao) {
  // The exemption box is separate because not every edit affects it: saidaValor includes it only
  // on leaving DBEdit3.
  for (TDBCheckBox* c : {chkLiberadaBaseICMS, chkLiberadoICMS, chkLiberadoIPI, chkLiberadoCOFINS, chkLiberadoPIS,
                         chkLiberadoISS})
    LiberaCaixa(*c);
  if (comDesoneracao) LiberaCaixa(*chkLiberadaValorDesoneracao);
}

// Common exit of the value edits. novo is written through the reference while antigo is a copy, so
// the comparison at the end still has the earlier value whatever the recalculations do.
void TF_Nota_Entrada_Detalhe_Item_Novo::saidaValor(TDBEdit& edit, double& novo, double antigo, bool soIPI) {
  const Impl::Acao acao(*d);
  if (!edit.Enabled() || edit.ReadOnly() || !editando()) return;
  auto valor = [&] { return edit.Field() ? f(edit.DataField().c_str()) : 0; };
  // This edit only records its value: no totals, boxes or checks follow.
  if (&edit == DBEdit19) {
    novo = valor();
    return;
  }
  if (&edit == DBEdit3) {
    novo = valor();
    Valor_Total_Item(&edit);
    Valor_Total(&edit);
    Valor_Unitario(&edit);
  } else if (&edit == DBEdit12) {
    Valor_Total_Item(&edit);
    Valor_Total(&edit);
    Valor_Unitario(&edit);
    novo = valor();
  } else if (&edit == DBEdit14) {
    // Valor_Total_Item is left out here because it would overwrite VALOR_MERCADORIA with quantity
    // times price.
    Valor_Total(&edit);
    if (Nota.Estoque == 1) {
      Valor_Unitario(&edit);
      Valor_Unitario_Item(&edit);
    }
    novo = valor();
  } else if (&edit == DBEdit17) {
    // novo is set first because Valor_Total_Item checks valorDescontoNew; if novo refers to that
    // member, a refused discount also comes back here as 0.
    novo = valor();
    if (novo != antigo) {
      configurarCampoDesconto(f("SEQUENCIAL_ITEM_ENTRADA"), novo, "S");
      Valor_Total_Item(&edit);
      Valor_Total(&edit);
      Valor_Unitario(&edit);
    }
  } else {  // IPI value, freight
    Valor_Total(&edit);
    Valor_Unitario(&edit);
    novo = valor();
  }
  // Compared only after the recalculations, since they may have altered the value.
  const bool mudou = novo != antigo;
  if (mudou) {
    if (soIPI) {
      for (TDBCheckBox* c : {chkLiberadaBaseICMS, chkLiberadoICMS, chkLiberadoIPI}) LiberaCaixa(*c);
    } else {
      libera(&edit, &edit == DBEdit3);
    }
  }
  verificaSaidaValor(mudou, soIPI);
  if (&edit == DBEdit14) ValorUnitarioAntigo = f("VALOR_UNITARIO");
}

void TF_Nota_Entrada_Detalhe_Item_Novo::DBEdit13Enter(TObject*) {
  verificaBoletimNotaEntrada();
  // An empty edit counts as 0 whatever the field holds. These snapshots are what DBEdit13Exit
  // compares against.
  quantidade_Old = DBEdit13->Text().empty() ? 0 : f("QUANTIDADE_CONVERSAO");
  qtd_compra_old = quantidade_Old;
  qtd_estoque_old = f("QUANTIDADE_UND");
}

void TF_Nota_Entrada_Detalhe_Item_Novo::DBEdit13Exit(TObject* Sender) {
  const Impl::Acao acao(*d);
  if (!DBEdit13->Enabled() || DBEdit13->ReadOnly() || !editando()) return;
  TQuery& item = *MainTable;
  if (vCalculaQtdeEstoque) {
    auto q = core::NovaQuery();
    q->SQL.Add("SELECT /*PRG #1757*/ talvo_mat.f_fator_conversao_compra(:cod_material,:unidade) FATOR_CONVERSAO "
               "FROM Dual");
    q->ParamByName("cod_material").SetValue(Variant(static_cast<int>(f("CODIGO_MATERIAL"))));
    q->ParamByName("unidade").SetValue(item.FieldByName("CODIGO_UNIDADE_MEDIDA").Value());
    q->Open();
    // A factor of 12 with 5 units bought gives 60 in stock. A NULL factor gives 0, and
    // Valor_Unitario then divides by 1.
    Qtde_Conv = numero(*q, "FATOR_CONVERSAO") * f("QUANTIDADE_CONVERSAO");
    item.FieldByName("QUANTIDADE_UND").SetValue(Variant(Qtde_Conv));
  }
  // The stock quantity must already be written at this point, because Valor_Unitario divides by
  // QUANTIDADE_UND.
  Valor_Total_Item(Sender);
  Valor_Unitario(Sender);
  Valor_Total(Sender);
  qtd_estoque_new = f("QUANTIDADE_UND");
  qtd_compra_new = DBEdit13->Text().empty() ? 0 : f("QUANTIDADE_CONVERSAO");
  quantidade_new = f("QUANTIDADE_CONVERSAO");
  const bool mudou = quantidade_Old != quantidade_new;
  if (mudou) libera(Sender, false);
  verificaSaidaValor(mudou, false);
  // The tab appears only for a quantity of exactly 1 combined with operation "A".
  TabSheet7->SetTabVisible(f("QUANTIDADE_CONVERSAO") == 1 && vOperacaoControlePatrimonial == "A");
  // Moves the baseline forward, so a second exit without a new enter sees no change.
  quantidade_Old = quantidade_new;
}

void TF_Nota_Entrada_Detalhe_Item_Novo::cbNaoConsideraDescontoClick(TObject* Sender) {
  // Changes made while the form is hidden or the item isn't being edited trigger no recalculation.
  if (!Showing() || !editando()) return;
  libera(Sender, false);
  verificaItem(true, true, true, true, true, true, true, true, true, true, false);
}

}  // namespace entry_invoice
