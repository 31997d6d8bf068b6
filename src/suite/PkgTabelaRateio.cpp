// PkgTabelaRateio.cpp - distribution tables (TALVO_GER.PKG_TABELA_RATEIO_ITEM).
//
//   INCLUIR_NOTA_ENTRADA_CUSTO(p_id_tabela_rateio, p_sequencial_nota_entrada)
//       adds to the invoice's financial distribution (TALVO_MAT.NOTA_ENTRADA_CUSTO)
//       one row of ORIGEM 'M' per item of the table (TALVO_GER.TABELA_RATEIO_ITEM,
//       in item order): its commitment, cost object and ledger account, and
//       VALOR = its PERCENTUAL of the invoice's VALOR_TOTAL in whole cents. The
//       rows together make the table's total share of VALOR_TOTAL rounded to
//       cents: the rounding difference goes to the item of the largest share
//       (the first of them). Rows already there stay.
//       ORA-20001 for a table without items or an invoice that does not exist.
//   INCLUIR_DISTRIBUICAO_ENTRADA(p_id_tabela_rateio, p_codigo_almoxarifado,
//       p_codigo_material, p_sequencial_nota_entrada)
//       adds to the invoice item's cost lines (TALVO_MAT.OBJETO_CUSTO_ITEM_ENTRADA,
//       by invoice, material and warehouse) one line per item of the table, in
//       item order: its commitment (under the unified chart its account's
//       number), cost object and PERCENTUAL of what the item still has to
//       distribute (A_DISTRIBUIR of the item editor's totals), ROUND to cents
//       halves away from zero; the last line takes the rest. Lines already
//       there stay. ORA-20001 for an unknown or empty table or an unknown item.
// Neither commits: the caller's block does.
#include "suite/Registry.h"

#include "platform/oracle/Session.h"
#include "suite/ValorDistribuirItem.h"

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace suite {

namespace {

using platform::Variant;
using platform::oracle::Binds;
using platform::oracle::OracleError;

Variant argumento(const Args& a, std::size_t i, const char* nome) {
  if (a.size() <= i || a[i].IsClear())
    throw OracleError(std::string("ORA-06550: INCLUIR_NOTA_ENTRADA_CUSTO: ") + nome + " missing");
  return a[i];
}


}  // namespace

void PkgTabelaRateio(RoutineList& list) {
  list.push_back(Procedure("TALVO_GER.PKG_TABELA_RATEIO_ITEM.INCLUIR_NOTA_ENTRADA_CUSTO", [](Session& s, Args& a) {
    const Variant tabela = argumento(a, 0, "p_id_tabela_rateio");
    const Variant nota = argumento(a, 1, "p_sequencial_nota_entrada");
    Binds bn{{"n", nota}};
    auto cn = s.Query("SELECT NVL(VALOR_TOTAL, 0) FROM TALVO_MAT.NOTA_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = :n", bn);
    if (!cn->Next()) throw OracleError("ORA-20001: Nota de entrada não encontrada.");
    const auto total = static_cast<std::int64_t>(std::llround(cn->Value(0).AsFloat() * 100.0));
    cn.reset();
    struct Linha {
      Variant empenho, objeto, conta;
      double percentual;
      std::int64_t centavos;
    };
    std::vector<Linha> linhas;
    Binds bt{{"t", tabela}};
    auto ct = s.Query("SELECT CODIGO_EMPENHO, CODIGO_OBJETO_CUSTO, CODIGO_CONTA_CONTABIL, NVL(PERCENTUAL, 0) "
                      "  FROM TALVO_GER.TABELA_RATEIO_ITEM WHERE ID_TABELA_RATEIO = :t "
                      " ORDER BY ID_TABELA_RATEIO_ITEM",
                      bt);
    double soma = 0;
    while (ct->Next()) {
      const double p = ct->Value(3).AsFloat();
      soma += p;
      linhas.push_back({ct->Value(0), ct->Value(1), ct->Value(2), p,
                        static_cast<std::int64_t>(std::llround(static_cast<double>(total) * p / 100.0))});
    }
    ct.reset();
    if (linhas.empty()) throw OracleError("ORA-20001: Tabela de rateio sem itens.");
    const auto alvo = static_cast<std::int64_t>(std::llround(static_cast<double>(total) * soma / 100.0));
    std::int64_t distribuido = 0;
    std::size_t maior = 0;
    for (std::size_t i = 0; i < linhas.size(); ++i) {
      distribuido += linhas[i].centavos;
      if (linhas[i].percentual > linhas[maior].percentual) maior = i;
    }
    linhas[maior].centavos += alvo - distribuido;
    for (const Linha& l : linhas) {
      Binds bi{{"n", nota},
               {"e", l.empenho},
               {"o", l.objeto},
               {"c", l.conta},
               {"v", Variant(static_cast<double>(l.centavos) / 100.0)}};
      s.Execute("INSERT INTO TALVO_MAT.NOTA_ENTRADA_CUSTO (ID_NOTA_ENTRADA_CUSTO, SEQUENCIAL_NOTA_ENTRADA, "
                "CODIGO_EMPENHO, CODIGO_OBJETO_CUSTO, CODIGO_CONTA_CONTABIL, VALOR, ORIGEM) "
                "VALUES (TALVO_MAT.SQ_NOTA_ENTRADA_CUSTO.NEXTVAL, :n, :e, :o, :c, :v, 'M')",
                bi);
    }
  }));
  list.push_back(Procedure("TALVO_GER.PKG_TABELA_RATEIO_ITEM.INCLUIR_DISTRIBUICAO_ENTRADA", [](Session& s, Args& a) {
    const Variant tabela = argumento(a, 0, "p_id_tabela_rateio");
    const Variant almoxarifado = argumento(a, 1, "p_codigo_almoxarifado");
    const Variant material = argumento(a, 2, "p_codigo_material");
    const Variant nota = argumento(a, 3, "p_sequencial_nota_entrada");
    Binds bi{{"n", nota}, {"m", material}, {"a", almoxarifado}};
    // What the item has to distribute: its total with expenses and freight, less its share of the
    // invoice's discount when no item carries one, less the lines already there.
    auto ci = s.Query(std::string("SELECT NVL(") + kValorDistribuirItem + ", 0)"
                      "   - NVL((SELECT SUM(O.VALOR) FROM TALVO_MAT.OBJETO_CUSTO_ITEM_ENTRADA O"
                      "           WHERE O.SEQUENCIAL_NOTA_ENTRADA = N.SEQUENCIAL_NOTA_ENTRADA"
                      "             AND O.CODIGO_MATERIAL = I.CODIGO_MATERIAL"
                      "             AND O.CODIGO_ALMOXARIFADO = I.CODIGO_ALMOXARIFADO), 0)"
                      "  FROM TALVO_MAT.NOTA_ENTRADA N, TALVO_MAT.ITEM_ENTRADA I"
                      " WHERE N.SEQUENCIAL_NOTA_ENTRADA = :n AND I.SEQUENCIAL_NOTA_ENTRADA = N.SEQUENCIAL_NOTA_ENTRADA"
                      "   AND I.CODIGO_MATERIAL = :m AND I.CODIGO_ALMOXARIFADO = :a ORDER BY I.SEQUENCIAL_ITEM_ENTRADA",
                      bi);
    if (!ci->Next()) throw OracleError("ORA-20001: Item da nota de entrada não encontrado.");
    const double total = ci->Value(0).AsFloat();
    ci.reset();
    struct Linha {
      Variant empenho, objeto;
      double percentual;
    };
    std::vector<Linha> linhas;
    Binds bt{{"t", tabela}};
    auto ct = s.Query("SELECT T.CODIGO_EMPENHO, T.CODIGO_OBJETO_CUSTO, NVL(T.PERCENTUAL, 0)"
                      "  FROM TALVO_GER.TABELA_RATEIO_ITEM T WHERE T.ID_TABELA_RATEIO = :t"
                      " ORDER BY T.ID_TABELA_RATEIO_ITEM",
                      bt);
    while (ct->Next()) linhas.push_back({ct->Value(0), ct->Value(1), ct->Value(2).AsFloat()});
    ct.reset();
    if (linhas.empty()) throw OracleError("ORA-20001: Tabela de rateio sem itens.");
    double distribuido = 0;
    for (std::size_t i = 0; i < linhas.size(); ++i) {
      const bool ultima = i + 1 == linhas.size();
      const double valor =
          ultima ? ArredondaCentavos(total - distribuido) : ArredondaCentavos(total * linhas[i].percentual / 100.0);
      distribuido += valor;
      Binds b{{"n", nota}, {"m", material}, {"a", almoxarifado},
              {"e", linhas[i].empenho}, {"o", linhas[i].objeto}, {"v", Variant(valor)}};
      s.Execute("INSERT INTO TALVO_MAT.OBJETO_CUSTO_ITEM_ENTRADA (ID_OBJETO_CUSTO_ITEM_ENTRADA, "
                "SEQUENCIAL_NOTA_ENTRADA, CODIGO_MATERIAL, CODIGO_ALMOXARIFADO, CODIGO_EMPENHO, CODIGO_OBJETO_CUSTO, "
                "VALOR) VALUES (TALVO_MAT.SQ_OBJETO_CUSTO_ITEM_ENTRADA.NEXTVAL, :n, :m, :a, :e, :o, :v)",
                b);
    }
  }));
}

}  // namespace suite
