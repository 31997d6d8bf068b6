// ImpostoItemBanco.cpp - item tax routines over the main connection.
//
// Builds the calculation's context from "Data_Base" and hands the work to
// the pure routines of core/utils/ImpostoItem. What the context reads is
// deferred: the invoice's currency only for the tax-included form, the
// invoice's other items only when a rounding difference is to be handed
// out. Exports CalculaImpostoItem, RateiaDescontoDespesasNota and
// HabilitaDiferimento; the arithmetic stays in utils.
#include "core/ImpostoItemBanco.h"

#include "core/RotinasBanco.h"
#include "core/utils/ImpostoItem.h"
#include "platform/Variant.h"
#include "platform/db/DataSet.h"
#include "platform/db/Query.h"
#include "platform/vcl/Controls.h"
#include "platform/vcl/DBCtrls.h"

#include <initializer_list>
#include <memory>
#include <optional>

namespace core {

using platform::Variant;
using platform::db::TQuery;

namespace {

// 0 when the configuration has no country.
int codigoPaisEmpresa() {
  const Variant v = BuscaConfiguracao("CODIGO_PAIS_EMPRESA");
  return v.IsNull() ? 0 : v.AsInteger();
}

// q, made with `linhas` at its first use, closed for new parameters.
TQuery& preparada(std::unique_ptr<TQuery>& q, std::initializer_list<const char*> linhas) {
  if (!q) {
    q = NovaQuery();
    for (const char* l : linhas) q->SQL.Add(l);
  }
  q->Close();
  return *q;
}

}  // namespace

struct ConsultasImpostoItem::Impl {
  std::unique_ptr<TQuery> moeda, outrosItens, maiorItem;
  std::optional<int> pais;
};

ConsultasImpostoItem::ConsultasImpostoItem() : d(std::make_unique<Impl>()) {}
ConsultasImpostoItem::~ConsultasImpostoItem() = default;
void ConsultasImpostoItem::EsquecePais() { d->pais.reset(); }

namespace {

// The invoice's currency is the national one. A missing invoice, or a null
// currency on either side, counts as foreign (amounts keep two decimals).
bool notaEmMoedaNacional(ConsultasImpostoItem::Impl& c, double SequencialNota) {
  TQuery& q = preparada(c.moeda, {"SELECT CODIGO_INDICE FROM TALVO_MAT.NOTA_ENTRADA",
                                  " WHERE SEQUENCIAL_NOTA_ENTRADA = :SEQUENCIAL_NOTA_ENTRADA"});
  q.ParamByName("SEQUENCIAL_NOTA_ENTRADA").SetAsFloat(SequencialNota);
  q.Open();
  if (q.IsEmpty() || q.Fields(0).IsNull()) return false;
  const Variant moeda = BuscaConfiguracao("MOEDA_NACIONAL");
  return !moeda.IsNull() && q.Fields(0).AsFloat() == moeda.AsFloat();
}

// The stored items of the invoice other than SequencialItem, and its largest
// item (first by VALOR_TOTAL descending; an item without a total is never it).
ItensNotaRateio itensNota(ConsultasImpostoItem::Impl& c, double SequencialNota, double SequencialItem) {
  ItensNotaRateio r;
  TQuery& q = preparada(c.outrosItens, {"SELECT COUNT(*) ITENS, NVL(SUM(I.DESCONTO_NOTA), 0) DESCONTOS,",
                                        "       NVL(SUM(I.DESPESAS_ACESSORIAS), 0) DESPESAS",
                                        "  FROM TALVO_MAT.ITEM_ENTRADA I, TALVO_MAT.NOTA_ENTRADA N",
                                        " WHERE N.SEQUENCIAL_NOTA_ENTRADA = I.SEQUENCIAL_NOTA_ENTRADA",
                                        "   AND I.SEQUENCIAL_NOTA_ENTRADA = :SEQUENCIAL_NOTA_ENTRADA",
                                        "   AND I.SEQUENCIAL_ITEM_ENTRADA <> :SEQUENCIAL_ITEM_ENTRADA"});
  q.ParamByName("SEQUENCIAL_NOTA_ENTRADA").SetAsFloat(SequencialNota);
  q.ParamByName("SEQUENCIAL_ITEM_ENTRADA").SetAsFloat(SequencialItem);
  q.Open();
  r.HaOutrosItens = q.FieldByName("ITENS").AsInteger() > 0;
  if (!r.HaOutrosItens) return r;
  r.SomaDescontos = q.FieldByName("DESCONTOS").AsFloat();
  r.SomaDespesas = q.FieldByName("DESPESAS").AsFloat();

  TQuery& m = preparada(c.maiorItem, {"SELECT SEQUENCIAL_ITEM_ENTRADA FROM TALVO_MAT.ITEM_ENTRADA",
                                      " WHERE SEQUENCIAL_NOTA_ENTRADA = :SEQUENCIAL_NOTA_ENTRADA",
                                      " ORDER BY VALOR_TOTAL DESC NULLS LAST"});
  m.ParamByName("SEQUENCIAL_NOTA_ENTRADA").SetAsFloat(SequencialNota);
  m.Open();
  r.HaMaiorItem = !m.IsEmpty();
  if (r.HaMaiorItem) r.SequencialMaiorItem = m.Fields(0).AsFloat();
  return r;
}

}  // namespace

void CalculaImpostoItem(double& Aliquota, double& Reducao, double& Base, double DescontoNota,
                        double ValorItem, double TotalNota, double DespesasNota, double ValorFrete,
                        double ValorIPI, double TipoTributacao, double RateiaDiferenca,
                        double& DescontoItem, double& DespesasItem, double& ValorImposto,
                        double AtualizaBase, double CalculaImposto, double SequencialNota,
                        double SequencialItem, double NaoConsideraDesconto, double ImpostoSobreBase,
                        double PercentualDiferido, ConsultasImpostoItem* Consultas) {
  ConsultasImpostoItem proprias;
  ConsultasImpostoItem::Impl& c = *(Consultas ? Consultas : &proprias)->d;
  ContextoImpostoItem contexto;
  // The country decides only how a tax value is computed.
  if (CalculaImposto == 1) {
    if (!c.pais) c.pais = codigoPaisEmpresa();
    contexto.CodigoPaisEmpresa = *c.pais;
  }
  contexto.NotaEmMoedaNacional = [&c, SequencialNota] { return notaEmMoedaNacional(c, SequencialNota); };
  contexto.ItensNota = [&c, SequencialNota, SequencialItem] {
    return itensNota(c, SequencialNota, SequencialItem);
  };
  CalculaImpostoItem(Aliquota, Reducao, Base, DescontoNota, ValorItem, TotalNota, DespesasNota,
                     ValorFrete, ValorIPI, TipoTributacao, RateiaDiferenca, DescontoItem,
                     DespesasItem, ValorImposto, AtualizaBase, CalculaImposto, SequencialNota,
                     SequencialItem, NaoConsideraDesconto, ImpostoSobreBase, PercentualDiferido,
                     contexto);
}

void RateiaDescontoDespesasNota(double& DescontoItem, double& DespesasItem, double SequencialNota,
                                double SequencialItem, double DespesasNota, double DescontoNota,
                                double /*ValorItem*/) {
  if (!(DescontoNota > 0 || DespesasNota > 0)) return;
  ConsultasImpostoItem consultas;
  RateiaDescontoDespesasNota(DescontoItem, DespesasItem, SequencialItem, DespesasNota, DescontoNota,
                             itensNota(*consultas.d, SequencialNota, SequencialItem));
}

void HabilitaDiferimento(std::string_view CST, platform::vcl::TDBEdit& Edit, int Diferimento) {
  if (Diferimento == -1 && !CST.empty())
    Diferimento = BuscaValorCampo("TALVO_FIS.SITUACAO_TRIBUTARIA", "DIFERIMENTO",
                                  "CODIGO_SITUACAO_TRIBUTARIA", "", Variant(std::string(CST)))
                      .AsInteger();
  if (Diferimento == 1) {
    Edit.SetEnabled(true);
    Edit.SetColor(platform::vcl::clWhite);
    return;
  }
  Edit.SetEnabled(false);
  // An edit bound to no open field has nothing to clear.
  if (platform::db::TField* f = Edit.Field()) f->SetAsFloat(0);
  Edit.SetColor(platform::vcl::clMenu);
}

}  // namespace core
