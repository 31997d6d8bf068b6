// PkgItemEntradaBem.cpp - what the item editor's lot and CIAP steps ask the
// suite:
//
//   TALVO_VEN.PKG_CONTA_CORRENTE_PRODUTO.QUANTIDADE_CONVERTIDA(product,
//       quantity)   a lot quantity in the material's unit: quantity times the
//       product's QUANTIDADE_CAIXA (by SEQUENCIAL_PRODUTO; a null or zero box
//       counts as 1, an unknown product too); Null for a Null quantity
//   TALVO_MAT.PKG_ITEM_ENTRADA_BEM_CIAP.GERAR_PARCELA_ITEM_ENTRADA(item,
//       installments, credit, installment value)   replaces the item's
//       installments by 1..N of the value, the last one taking what is left
//       to add up to the credit; raises when the first N - 1 installments
//       already reach the credit (nothing would be left for the last), or
//       for a count outside 1..48
//   TALVO_MAT.PKG_ITEM_ENTRADA.GERA_ITEM_ENTRADA_BEM(item, quantity)   one
//       ITEM_ENTRADA_BEM row per whole unit: the first rows (by id) stay with
//       their series and plates, missing ones are added, extra ones dropped
//   TALVO_MAT.PKG_ITEM_ENTRADA.EXCLUIR_BEM(item)   the assets the item created
//       (TALVO_FIS.BEM by SEQUENCIAL_ITEM_ENTRADA) dropped, the unit rows unlinked
//   TALVO_MAT.PKG_ITEM_ENTRADA.INCLUIR_BEM(27 values)   one asset per unit row
//       of the item, in id order, codes consecutive from the initial one, in
//       the invoice's company, with the item's key and values, each linked to
//       its unit row; a code the company already holds raises
// None commits: the caller's block does.
#include "suite/Registry.h"

#include "platform/oracle/Session.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace suite {

namespace {

using platform::Variant;
using platform::oracle::Binds;
using platform::oracle::OracleError;

double valor(const Args& a, std::size_t i) { return a.size() > i && !a[i].IsClear() ? a[i].AsFloat() : 0.0; }

}  // namespace

void PkgItemEntradaBemAtivos(RoutineList& list);

void PkgItemEntradaBem(RoutineList& list) {
  PkgItemEntradaBemAtivos(list);
  list.push_back(Function("TALVO_VEN.PKG_CONTA_CORRENTE_PRODUTO.QUANTIDADE_CONVERTIDA", [](Session& s, Args& a) {
    if (a.size() < 2 || a[1].IsClear()) return Variant::Null();
    double caixa = 1;
    if (!a[0].IsClear()) {
      Binds b{{"p", a[0]}};
      auto c = s.Query("SELECT QUANTIDADE_CAIXA FROM TALVO_VEN.PRODUTO WHERE SEQUENCIAL_PRODUTO = :p", b);
      if (c->Next() && !c->Value(0).IsClear() && c->Value(0).AsFloat() != 0) caixa = c->Value(0).AsFloat();
    }
    return Variant(a[1].AsFloat() * caixa);
  }));

  list.push_back(Procedure("TALVO_MAT.PKG_ITEM_ENTRADA_BEM_CIAP.GERAR_PARCELA_ITEM_ENTRADA", [](Session& s,
                                                                                               Args& a) {
    if (a.size() < 4 || a[0].IsClear())
      throw OracleError("ORA-06550: GERAR_PARCELA_ITEM_ENTRADA: argument missing");
    const double n = valor(a, 1), credito = valor(a, 2), parcela = valor(a, 3);
    if (n < 1 || n > 48 || n != std::floor(n))
      throw OracleError("ORA-20001: Número de parcelas do CIAP inválido: " + std::to_string(static_cast<long>(n)));
    const int total = static_cast<int>(n);
    // Four decimals, as the installments' column keeps them.
    const double ultima = std::round((credito - parcela * (total - 1)) * 10000.0) / 10000.0;
    if (ultima <= 0)
      throw OracleError("ORA-20001: O valor da parcela do CIAP excede o valor do crédito.");
    Binds item{{"i", a[0]}};
    s.Execute("DELETE FROM TALVO_MAT.ITEM_ENTRADA_BEM_CIAP WHERE SEQUENCIAL_ITEM_ENTRADA = :i", item);
    for (int k = 1; k <= total; ++k) {
      Binds nenhum;
      auto id = s.Query("SELECT TALVO_MAT.SQ_ITEM_ENTRADA_BEM_CIAP.NEXTVAL FROM DUAL", nenhum);
      id->Next();
      const Variant chave = id->Value(0);
      id.reset();
      Binds b{{"id", chave}, {"i", a[0]}, {"k", Variant(static_cast<double>(k))},
              {"v", Variant(k == total ? ultima : parcela)}};
      s.Execute("INSERT INTO TALVO_MAT.ITEM_ENTRADA_BEM_CIAP (ID_ITEM_ENTRADA_BEM_CIAP, SEQUENCIAL_ITEM_ENTRADA, "
                "NUMERO_PARCELA, VALOR) VALUES (:id, :i, :k, :v)",
                b);
    }
  }));
}

void PkgItemEntradaBemAtivos(RoutineList& list) {
  list.push_back(Procedure("TALVO_MAT.PKG_ITEM_ENTRADA.GERA_ITEM_ENTRADA_BEM", [](Session& s, Args& a) {
    if (a.empty() || a[0].IsClear()) throw OracleError("ORA-06550: GERA_ITEM_ENTRADA_BEM: argument missing");
    const long unidades = static_cast<long>(std::floor(valor(a, 1)));
    Binds item{{"i", a[0]}};
    std::vector<Variant> ids;
    {
      auto c = s.Query("SELECT ID_ITEM_ENTRADA_BEM FROM TALVO_MAT.ITEM_ENTRADA_BEM WHERE SEQUENCIAL_ITEM_ENTRADA = :i "
                       "ORDER BY ID_ITEM_ENTRADA_BEM",
                       item);
      while (c->Next()) ids.push_back(c->Value(0));
    }
    for (std::size_t k = static_cast<std::size_t>(std::max(0L, unidades)); k < ids.size(); ++k) {
      Binds b{{"id", ids[k]}};
      s.Execute("DELETE FROM TALVO_MAT.ITEM_ENTRADA_BEM WHERE ID_ITEM_ENTRADA_BEM = :id", b);
    }
    for (long k = static_cast<long>(ids.size()); k < unidades; ++k) {
      Binds nenhum;
      auto c = s.Query("SELECT TALVO_MAT.SQ_ITEM_ENTRADA_BEM.NEXTVAL FROM DUAL", nenhum);
      c->Next();
      Binds b{{"id", c->Value(0)}, {"i", a[0]}};
      c.reset();
      s.Execute("INSERT INTO TALVO_MAT.ITEM_ENTRADA_BEM (ID_ITEM_ENTRADA_BEM, SEQUENCIAL_ITEM_ENTRADA) VALUES (:id, :i)",
                b);
    }
  }));

  list.push_back(Procedure("TALVO_MAT.PKG_ITEM_ENTRADA.EXCLUIR_BEM", [](Session& s, Args& a) {
    if (a.empty() || a[0].IsClear()) throw OracleError("ORA-06550: EXCLUIR_BEM: argument missing");
    Binds item{{"i", a[0]}};
    s.Execute("UPDATE TALVO_MAT.ITEM_ENTRADA_BEM SET ID_BEM = NULL WHERE SEQUENCIAL_ITEM_ENTRADA = :i", item);
    s.Execute("DELETE FROM TALVO_FIS.BEM WHERE SEQUENCIAL_ITEM_ENTRADA = :i", item);
  }));

  list.push_back(Procedure("TALVO_MAT.PKG_ITEM_ENTRADA.INCLUIR_BEM", [](Session& s, Args& a) {
    if (a.size() < 27 || a[2].IsClear()) throw OracleError("ORA-06550: INCLUIR_BEM: argument missing");
    auto texto = [&](std::size_t i) { return a[i].IsClear() ? Variant::Null() : Variant(a[i].AsString()); };
    auto numero = [&](std::size_t i) { return Variant(valor(a, i)); };
    auto nulo0 = [&](std::size_t i) { return valor(a, i) == 0 ? Variant::Null() : Variant(valor(a, i)); };
    Binds nota{{"n", a[0]}};
    Variant empresa;
    {
      auto c = s.Query("SELECT CODIGO_EMPRESA FROM TALVO_MAT.NOTA_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = :n", nota);
      if (c->Next()) empresa = c->Value(0);
    }
    const std::string inicial = a[18].IsClear() ? "" : a[18].AsString();
    char* fim = nullptr;
    const long long primeiro = std::strtoll(inicial.c_str(), &fim, 10);
    if (inicial.empty() || *fim != '\0') throw OracleError("ORA-20001: Código do bem inicial inválido: " + inicial);
    Binds item{{"i", a[2]}};
    std::vector<Variant> unidades;
    {
      auto c = s.Query("SELECT ID_ITEM_ENTRADA_BEM FROM TALVO_MAT.ITEM_ENTRADA_BEM WHERE SEQUENCIAL_ITEM_ENTRADA = :i "
                       "ORDER BY ID_ITEM_ENTRADA_BEM",
                       item);
      while (c->Next()) unidades.push_back(c->Value(0));
    }
    for (std::size_t k = 0; k < unidades.size(); ++k) {
      const std::string codigo = std::to_string(primeiro + static_cast<long long>(k));
      Binds existe{{"e", empresa}, {"c", Variant(codigo)}};
      {
        auto c = s.Query("SELECT COUNT(*) FROM TALVO_FIS.BEM WHERE CODIGO_EMPRESA = :e AND CODIGO_BEM = :c", existe);
        if (c->Next() && c->Value(0).AsInteger() > 0)
          throw OracleError("ORA-20001: O Código do Bem " + codigo + " já existe na empresa.");
      }
      Binds nenhum;
      auto c = s.Query("SELECT TALVO_FIS.SQ_BEM.NEXTVAL FROM DUAL", nenhum);
      c->Next();
      const Variant id = c->Value(0);
      c.reset();
      Binds b{{"id", id},          {"c", Variant(codigo)}, {"e", empresa},       {"i", a[2]},
              {"des", texto(3)},   {"com", texto(4)},      {"cat", nulo0(5)},    {"mar", nulo0(6)},
              {"mod", nulo0(7)},   {"aq", numero(8)},      {"bd", numero(9)},    {"vu", numero(10)},
              {"tx", numero(11)},  {"da", numero(12)},     {"oc", texto(13)},    {"loc", texto(14)},
              {"resp", texto(15)}, {"obs", texto(17)},     {"ciap", numero(19)}, {"cp", numero(20)},
              {"ap", numero(21)},  {"cc", numero(22)},     {"ac", numero(23)},   {"ag", texto(24)},
              {"np", numero(25)},  {"vo", numero(26)}};
      s.Execute("INSERT INTO TALVO_FIS.BEM (ID_BEM, CODIGO_BEM, CODIGO_EMPRESA, SEQUENCIAL_ITEM_ENTRADA, DESCRICAO, "
                "COMPLEMENTO, ID_CATEGORIA, ID_MARCA_BEM, ID_MODELO_BEM, VALOR_AQUISICAO, VALOR_BASE_DEPRECIACAO, "
                "VIDA_UTIL, TAXA_DEPRECIACAO, VALOR_DEPRECIACAO_ACUMULADA, CODIGO_OBJETO_CUSTO, ID_LOCAL, RESPONSAVEL, "
                "OBSERVACAO_LOCAL, VALOR_BASE_CIAP, CREDITA_PIS, ALIQUOTA_PIS, CREDITA_COFINS, ALIQUOTA_COFINS, "
                "ID_AGREGADO, NUMERO_PARCELA_CIAP, VALOR_ORIGINAL_CIAP) VALUES (:id, :c, :e, :i, :des, :com, :cat, "
                ":mar, :mod, :aq, :bd, :vu, :tx, :da, :oc, :loc, :resp, :obs, :ciap, :cp, :ap, :cc, :ac, :ag, :np, :vo)",
                b);
      Binds liga{{"b", id}, {"u", unidades[k]}};
      s.Execute("UPDATE TALVO_MAT.ITEM_ENTRADA_BEM SET ID_BEM = :b WHERE ID_ITEM_ENTRADA_BEM = :u", liga);
    }
  }));
}

}  // namespace suite
