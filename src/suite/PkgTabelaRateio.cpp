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
// It does not commit: the caller's block does.
#include "suite/Registry.h"

#include "platform/oracle/Session.h"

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
}

}  // namespace suite
