// PkgFechamentoNota.cpp - what closing and reopening an entry invoice call:
//
// TALVO_MAT.PKG_NOTA_ENTRADA.VALIDAR_NOTA(seq): rewrites the invoice's
//   divergences of its own kinds that are not resolved ('R'); a finding
//   whose kind and description are already resolved is not raised again.
//   Divergences of other kinds (purchasing's, a user's) are left as they are.
//     'NV' mandatory ('O'): the invoice has items and TOTAL_PRODUTOS differs
//          from the sum of their VALOR_TOTAL by more than half a cent;
//          VALOR_A and VALOR_B, here and below, hold the figures as the
//          Brazilian session writes them (48.312,00; weights to four places);
//     'DE' warning ('A'): DATA_EMISSAO falls on a day after DATA_ENTRADA;
//     'RF' warning ('A'): a material of the reception comparison below
//          whose weight difference is not zero.
// TALVO_MAT.PKG_NOTA_ENTRADA.PPL_DIVERGENCIA_NOTA(seq), a table function: per
//   material of the invoice's items (ascending), the invoice's quantity as
//   weight (PESO_NOTA) and its box quantity (QTDE_NOTA) against the sums per
//   parent material of the reception sources (RecepcaoFisica.h; weights only
//   in KG): the receptions' material and product items and the returned lots,
//   rebilling, entry and exit adjustments, complementary and return invoices,
//   so a row is the sum of the editor's detail rows under it; no rows without
//   a physical reception of the invoice's number and series; the exit-invoice
//   pair reads 0. DIFERENCA_* = (reception +
//   rebilling - entry adjustment + exit adjustment) - (invoice + complement -
//   return); DIFERENCA_AJUSTE_MANUAL is 1 when the weight difference is not zero.
// TALVO_FIN.PKG_TITULO_PAGAR.CONCATENA_ITENS_OBS_TITULO(seq): appends
//   " Itens: " and the item names (';'-separated) to the observation of the
//   invoice's payable titles; APAGAR_ITENS_OBS_TITULO(seq) removes it. Both
//   are idempotent.
// TALVO_FIS.PKG_MDE.FN_SITUACAO_CHAVE(company, kind, key): the reply staged
//   by RoteiroSituacaoChave (PkgMde.h) for the key; "100|Autorizado o uso
//   da NF-e|AUTORIZADA" without one.
// TALVO_VEN.PKG_PRODUTO.PPL_COMPOSICAO(product), a table function: the
//   composition tree under a product, breadth first (CODIGO_PRODUTO_PAI,
//   CODIGO_PRODUTO, NIVEL), the product itself first at level 0.
// TALVO.FORMATA_CNPJ(text): 14 digits as 99.999.999/9999-99, 11 as
//   999.999.999-99, anything else as it is.
// TALVO.FORMATA_CPF(text): 11 digits as 999.999.999-99, anything else as it is.
// TALVO.FORMATA_RG_INSCRICAO(text): the digits in groups of three joined by ".".
// None of them commits.
#include "suite/PkgMde.h"
#include "suite/RecepcaoFisica.h"
#include "suite/Registry.h"

#include "platform/SysUtils.h"
#include "platform/oracle/Session.h"

#include <cmath>
#include <cstdio>
#include <map>
#include <set>

namespace suite {

namespace {

using platform::Variant;
using platform::oracle::Binds;

double num(const Variant& v) { return v.IsClear() ? 0 : v.AsFloat(); }
std::string txt(const Variant& v) { return v.IsClear() ? std::string() : v.AsString(); }

std::string digitos(const Variant& v) {
  std::string d;
  for (char c : txt(v))
    if (c >= '0' && c <= '9') d += c;
  return d;
}

std::string comDecimais(double v, int casas) {
  char b[64];
  std::snprintf(b, sizeof b, "%.*f", casas, v);
  return b;
}

const std::vector<std::string> kColunasComparacao = {"CODIGO_MATERIAL",
                                                     "DESCRICAO_MATERIAL",
                                                     "UNIDADE",
                                                     "PESO_NOTA",
                                                     "QTDE_NOTA",
                                                     "PESO_RECEPCAO",
                                                     "QTDE_RECEPCAO",
                                                     "PESO_REFATURAMENTO",
                                                     "QTDE_REFATURAMENTO",
                                                     "AJUSTE_ENTRADA",
                                                     "AJUSTE_ENTRADA_PC",
                                                     "AJUSTE_SAIDA",
                                                     "AJUSTE_SAIDA_PC",
                                                     "PESO_SAIDA",
                                                     "QUANTIDADE_SAIDA",
                                                     "PESO_NF_COMPLEMENTO",
                                                     "QTDE_NF_COMPLEMENTO",
                                                     "PESO_NF_DEVOLUCAO",
                                                     "QTDE_NF_DEVOLUCAO",
                                                     "DIFERENCA_PESO",
                                                     "DIFERENCA_QTDE",
                                                     "TOLERANCIA",
                                                     "DIFERENCA_AJUSTE_MANUAL",
                                                     "COMO_RESOLVER"};

constexpr int kFontes = 12;

platform::oracle::Rows comparacao(Session& s, const Variant& seq) {
  Binds b{{"n", seq}};
  struct Linha {
    std::string nome, unidade;
    double pesoNota = 0, qtdeNota = 0;
    // Reception, rebilling, complement, return, entry and exit adjustment: weight and quantity each, in
    // the order of SomasRecepcaoFisica.
    double fontes[kFontes] = {};
  };
  std::map<double, Linha> porMaterial;
  {
    auto c = s.Query(
        "SELECT I.CODIGO_MATERIAL, MAX(M.NOME), MAX(M.CODIGO_UNIDADE_MEDIDA), SUM(NVL(I.QUANTIDADE, 0)), "
        "SUM(NVL(I.QUANTIDADE_CAIXA, 0)) FROM TALVO_MAT.ITEM_ENTRADA I, TALVO_MAT.MATERIAL M "
        "WHERE I.SEQUENCIAL_NOTA_ENTRADA = :n AND I.CODIGO_MATERIAL IS NOT NULL "
        "AND M.CODIGO_MATERIAL(+) = I.CODIGO_MATERIAL GROUP BY I.CODIGO_MATERIAL",
        b);
    while (c->Next()) {
      Linha& l = porMaterial[c->Value(0).AsFloat()];
      l.nome = txt(c->Value(1));
      l.unidade = txt(c->Value(2));
      l.pesoNota = num(c->Value(3));
      l.qtdeNota = num(c->Value(4));
    }
  }
  if (porMaterial.empty()) return {};
  // Without a physical reception there is nothing to compare.
  auto recepcao = s.Query(
      "SELECT 1 FROM TALVO_MAT.NOTA_ENTRADA N, TALVO_VEN.RECEPCAO_PRODUTO R "
      "WHERE N.SEQUENCIAL_NOTA_ENTRADA = :n AND R.NUMERO_NOTA_ENTRADA = N.NOTA_ENTRADA "
      "AND R.SERIE = N.SERIE",
      b);
  if (!recepcao->Next()) return {};
  {
    // Every measure is the sum of the sources per parent material, as the editor's detail lists them.
    Binds bo{{"p_sequencial_nota", seq}};
    auto o = s.Query("SELECT X.CODIGO_MATERIAL_PAI" + SomasRecepcaoFisica("X") + " FROM (" + FontesRecepcaoFisica() +
                         ") X GROUP BY X.CODIGO_MATERIAL_PAI HAVING X.CODIGO_MATERIAL_PAI IS NOT NULL",
                     bo);
    while (o->Next()) {
      auto it = porMaterial.find(num(o->Value(0)));
      if (it == porMaterial.end()) continue;
      for (int i = 0; i < kFontes; ++i) it->second.fontes[i] = num(o->Value(i + 1));
    }
  }
  platform::oracle::Rows rows;
  for (const auto& [material, l] : porMaterial) {
    constexpr int Rec = 0, Ref = 2, Compl = 4, Dev = 6, AjE = 8, AjS = 10;
    const double* x = l.fontes;
    // (reception + rebilling - entry adjustment + exit adjustment) - (invoice + complement - return), for the
    // weight (offset 0) and the quantity (1).
    auto diferenca = [&](int q, double nota) {
      return std::round(((x[Rec + q] + x[Ref + q] - x[AjE + q] + x[AjS + q]) - (nota + x[Compl + q] - x[Dev + q])) *
                        10000) /
             10000;
    };
    const double difPeso = diferenca(0, l.pesoNota), difQtde = diferenca(1, l.qtdeNota);
    std::vector<Variant> r = {Variant(material), Variant(l.nome), Variant(l.unidade), Variant(l.pesoNota),
                              Variant(l.qtdeNota)};
    for (int i : {Rec, Rec + 1, Ref, Ref + 1, AjE, AjE + 1, AjS, AjS + 1}) r.push_back(Variant(x[i]));
    r.push_back(Variant(0.0));
    r.push_back(Variant(0.0));
    for (int i : {Compl, Compl + 1, Dev, Dev + 1}) r.push_back(Variant(x[i]));
    r.push_back(Variant(difPeso));
    r.push_back(Variant(difQtde));
    r.push_back(Variant(0.0));
    r.push_back(Variant(difPeso != 0 ? 1 : 0));
    r.push_back(difPeso != 0 ? Variant("Conferir a pesagem da recepção física com a nota.") : Variant::Null());
    rows.push_back(std::move(r));
  }
  return rows;
}

struct Achado {
  std::string tipoDivergencia, tipo, descricao, a, b;
};

void validarNota(Session& s, const Variant& seq) {
  Binds b{{"n", seq}};
  auto nota = s.Query(
      "SELECT N.TOTAL_PRODUTOS, TRUNC(N.DATA_EMISSAO) - TRUNC(N.DATA_ENTRADA), "
      "(SELECT COUNT(*) FROM TALVO_MAT.ITEM_ENTRADA I WHERE I.SEQUENCIAL_NOTA_ENTRADA = N.SEQUENCIAL_NOTA_ENTRADA), "
      "(SELECT SUM(NVL(I.VALOR_TOTAL, 0)) FROM TALVO_MAT.ITEM_ENTRADA I "
      "  WHERE I.SEQUENCIAL_NOTA_ENTRADA = N.SEQUENCIAL_NOTA_ENTRADA) "
      "FROM TALVO_MAT.NOTA_ENTRADA N WHERE N.SEQUENCIAL_NOTA_ENTRADA = :n",
      b);
  if (!nota->Next()) return;
  std::vector<Achado> achados;
  const double total = num(nota->Value(0)), itens = num(nota->Value(3));
  if (num(nota->Value(2)) > 0 && std::fabs(total - itens) > 0.005)
    achados.push_back({"NV", "O", "Total dos produtos da nota difere da soma dos itens",
                       platform::FormatFloat("#,##0.00", total), platform::FormatFloat("#,##0.00", itens)});
  if (!nota->Value(1).IsClear() && nota->Value(1).AsFloat() > 0)
    achados.push_back({"DE", "A", "Data de emissão posterior à data de entrada", "", ""});
  for (const auto& r : comparacao(s, seq))
    if (r[19].AsFloat() != 0)
      achados.push_back(
          {"RF", "A",
           "Diferença de peso na recepção física do material " + comDecimais(r[0].AsFloat(), 0) + " - " + txt(r[1]),
           platform::FormatFloat("#,##0.0000", r[3].AsFloat()),
           platform::FormatFloat("#,##0.0000", r[5].AsFloat())});
  s.Execute(
      "DELETE FROM TALVO_MAT.NOTA_ENTRADA_DIVERGENCIA WHERE SEQUENCIAL_NOTA_ENTRADA = :n "
      "AND NVL(SITUACAO, 'P') <> 'R' AND TIPO_DIVERGENCIA IN ('NV', 'DE', 'RF')",
      b);
  for (const Achado& a : achados) {
    Binds r{{"n", seq}, {"k", Variant(a.tipoDivergencia)}, {"d", Variant(a.descricao)}};
    auto resolvida = s.Query(
        "SELECT 1 FROM TALVO_MAT.NOTA_ENTRADA_DIVERGENCIA WHERE SEQUENCIAL_NOTA_ENTRADA = :n "
        "AND TIPO_DIVERGENCIA = :k AND DESCRICAO = :d AND SITUACAO = 'R'",
        r);
    if (resolvida->Next()) continue;
    Binds i{{"n", seq},
            {"k", Variant(a.tipoDivergencia)},
            {"d", Variant(a.descricao)},
            {"t", Variant(a.tipo)},
            {"a", a.a.empty() ? Variant::Null() : Variant(a.a)},
            {"b", a.b.empty() ? Variant::Null() : Variant(a.b)}};
    s.Execute(
        "INSERT INTO TALVO_MAT.NOTA_ENTRADA_DIVERGENCIA (ID_NOTA_ENTRADA_DIVERGENCIA, "
        "SEQUENCIAL_NOTA_ENTRADA, DESCRICAO, VALOR_A, VALOR_B, TIPO, SITUACAO, TIPO_DIVERGENCIA) VALUES "
        "(TALVO_MAT.SQ_NOTA_ENTRADA_DIVERGENCIA.NEXTVAL, :n, :d, :a, :b, :t, 'P', :k)",
        i);
  }
}

constexpr const char* kMarcaItens = " Itens: ";

void apagaItens(Session& s, const Variant& seq) {
  // Everything from the mark on is what the closing added.
  Binds b{{"n", seq}, {"m", Variant(kMarcaItens)}};
  s.Execute(
      "UPDATE TALVO_FIN.TITULO_PAGAR SET OBSERVACAO = SUBSTR(OBSERVACAO, 1, INSTR(OBSERVACAO, :m) - 1) "
      "WHERE SEQUENCIAL_NOTA_ENTRADA = :n AND INSTR(OBSERVACAO, :m) > 0",
      b);
}

void concatenaItens(Session& s, const Variant& seq) {
  apagaItens(s, seq);
  Binds b{{"n", seq}};
  auto c = s.Query(
      "SELECT NVL(M.NOME, TO_CHAR(I.CODIGO_MATERIAL)) FROM TALVO_MAT.ITEM_ENTRADA I, "
      "TALVO_MAT.MATERIAL M WHERE I.SEQUENCIAL_NOTA_ENTRADA = :n "
      "AND M.CODIGO_MATERIAL(+) = I.CODIGO_MATERIAL ORDER BY I.SEQUENCIAL_ITEM_ENTRADA",
      b);
  std::string itens;
  while (c->Next()) itens += (itens.empty() ? "" : ";") + txt(c->Value(0));
  if (itens.empty()) return;
  Binds u{{"n", seq}, {"t", Variant(std::string(kMarcaItens) + itens)}};
  s.Execute(
      "UPDATE TALVO_FIN.TITULO_PAGAR SET OBSERVACAO = SUBSTR(NVL(OBSERVACAO, '') || :t, 1, 4000) "
      "WHERE SEQUENCIAL_NOTA_ENTRADA = :n",
      u);
}

std::string chaveSituacao(const std::string& chave) { return "PKG_MDE.SITUACAO_CHAVE." + chave; }

Routine tabela(std::string nome, std::vector<std::string> colunas,
               std::function<platform::oracle::Rows(Session&, const Args&)> linhas) {
  Routine r;
  r.name = std::move(nome);
  r.columns = std::move(colunas);
  r.tableArgs = 1;
  r.rows = std::move(linhas);
  return r;
}

}  // namespace

void RoteiroSituacaoChave(Session& s, const std::string& chave, const std::string& resposta) {
  s.State(chaveSituacao(chave)) = Variant(resposta);
}

void PkgFechamentoNota(RoutineList& list) {
  list.push_back(
      Procedure("TALVO_MAT.PKG_NOTA_ENTRADA.VALIDAR_NOTA", [](Session& s, Args& a) { validarNota(s, a.at(0)); }));
  list.push_back(tabela("TALVO_MAT.PKG_NOTA_ENTRADA.PPL_DIVERGENCIA_NOTA", kColunasComparacao,
                        [](Session& s, const Args& a) { return comparacao(s, a.at(0)); }));
  list.push_back(Procedure("TALVO_FIN.PKG_TITULO_PAGAR.CONCATENA_ITENS_OBS_TITULO",
                           [](Session& s, Args& a) { concatenaItens(s, a.at(0)); }));
  list.push_back(Procedure("TALVO_FIN.PKG_TITULO_PAGAR.APAGAR_ITENS_OBS_TITULO",
                           [](Session& s, Args& a) { apagaItens(s, a.at(0)); }));
  list.push_back(Function("TALVO_FIS.PKG_MDE.FN_SITUACAO_CHAVE", [](Session& s, Args& a) {
    const Variant& v = s.State(chaveSituacao(a.size() > 2 ? txt(a[2]) : std::string()));
    return v.IsEmpty() ? Variant("100|Autorizado o uso da NF-e|AUTORIZADA") : v;
  }));
  list.push_back(tabela("TALVO_VEN.PKG_PRODUTO.PPL_COMPOSICAO", {"CODIGO_PRODUTO_PAI", "CODIGO_PRODUTO", "NIVEL"},
                        [](Session& s, const Args& a) {
                          platform::oracle::Rows rows;
                          if (a.empty() || a[0].IsClear()) return rows;
                          rows.push_back({Variant::Null(), a[0], Variant(0)});
                          std::set<double> vistos{a[0].AsFloat()};
                          for (std::size_t i = 0; i < rows.size(); ++i) {
                            Binds b{{"p", rows[i][1]}};
                            auto c = s.Query(
                                "SELECT CODIGO_PRODUTO_COMPOSICAO FROM TALVO_VEN.COMPOSICAO "
                                "WHERE CODIGO_PRODUTO = :p ORDER BY CODIGO_PRODUTO_COMPOSICAO",
                                b);
                            while (c->Next())
                              if (vistos.insert(c->Value(0).AsFloat()).second)
                                rows.push_back({rows[i][1], c->Value(0), Variant(rows[i][2].AsInteger() + 1)});
                          }
                          return rows;
                        }));
  // 11 digits "999.999.999-99"; anything else as given
  list.push_back(Function("TALVO.FORMATA_CPF", [](Session&, Args& a) {
    const std::string d = digitos(a.empty() ? Variant::Null() : a[0]);
    if (d.size() == 11) return Variant(d.substr(0, 3) + "." + d.substr(3, 3) + "." + d.substr(6, 3) + "-" + d.substr(9));
    return a.empty() ? Variant::Null() : a[0];
  }));
  // a state registration's digits in groups of three from the left, joined by "."; Null or no digit as given
  list.push_back(Function("TALVO.FORMATA_RG_INSCRICAO", [](Session&, Args& a) {
    const std::string d = digitos(a.empty() ? Variant::Null() : a[0]);
    if (d.empty()) return a.empty() ? Variant::Null() : a[0];
    std::string r;
    for (std::size_t i = 0; i < d.size(); i += 3) r += (r.empty() ? "" : ".") + d.substr(i, 3);
    return Variant(r);
  }));
  list.push_back(Function("TALVO.FORMATA_CNPJ", [](Session&, Args& a) {
    const std::string t = a.empty() ? std::string() : txt(a[0]);
    std::string d;
    for (char c : t)
      if (c >= '0' && c <= '9') d += c;
    if (d.size() == 14)
      return Variant(d.substr(0, 2) + "." + d.substr(2, 3) + "." + d.substr(5, 3) + "/" + d.substr(8, 4) + "-" +
                     d.substr(12));
    if (d.size() == 11)
      return Variant(d.substr(0, 3) + "." + d.substr(3, 3) + "." + d.substr(6, 3) + "-" + d.substr(9));
    return a.empty() ? Variant::Null() : a[0];
  }));
}

}  // namespace suite
