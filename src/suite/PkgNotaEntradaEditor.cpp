// PkgNotaEntradaEditor.cpp - the database routines the entry-invoice record
// editor calls.
//
//   TALVO_MAT.GERAR_NUMERO_NFE(company, kind)   the next number of the
//       company's own NF-e of that kind ('NE', 'NEP' or 'DS'), from the
//       sequence TALVO_MAT.SQ_NFE_<kind>_<company>: never handed out twice,
//       also when the transaction that drew it is rolled back; ORA-20001 for
//       a kind or company without numbering
//   TALVO_FIS.PKG_CONTA_CONTABIL.POSSUI_FILHOS(account)   1 when a ledger
//       account of the same company has it as parent, else 0
//   TALVO_MAT.PKG_TRIBUTACAO_ENTRADA.GERA_TRIBUTACAO_ITEM(invoice)   the
//       automatic lines (ORIGEM 'A', or null) made again from the items, one
//       per tax kind, operation nature and rate: ICMS (kind 1) for every item,
//       at its ICMS rate, "Tributado" (type 1) with a rate and "Isentas" (2)
//       without; IPI (2), PIS (3), COFINS (4) and ISS (11) for the items with
//       a rate of that tax (IPI, ALIQUOTA_PIS, ALIQUOTA_COFINS, ALIQUOTA_ISS),
//       "Tributado"; the base is the items' total (ISS: their ISS base when
//       set) rounded to cents, the tax base x rate / 100 rounded to cents.
//       Manual lines (ORIGEM 'M') stay.
//   TALVO_MAT.PKG_ITEM_ENTRADA.GERA_ITEM_ENTRADA(invoice)   an invoice
//       without items gets one per item of its delivered purchase orders,
//       with the order item's material and warehouse
//   TALVO_MAT.PKG_ITEM_ENTRADA.GERA_ITEM_ENTRADA(invoice, year, order)
//       one item per approved item (APROVADO 1) of that purchase order
//       (TALVO_MAT.ITEM_COMPRA) still to be received: its material,
//       warehouse, the quantity not yet received, the unit value, and the
//       total rounded to cents; the invoice's items already there stay
//   TALVO_MAT.PKG_NOTA_ENTRADA_CUSTO.GERA_CUSTO_NOTA_FRETE(invoice)   the
//       freight cost rows belong to the cost-distribution tables, which this
//       database does not hold yet: the call checks its argument only
//   TALVO_MAT.PKG_NOTA_ENTRADA.VERIFICANOTAREFERENCIADA(invoice)   how the
//       accounts of its financial distribution are restricted: 1 when an
//       entry invoice it references (TALVO_MAT.NOTA_ENTRADA_DOCUMENTOS) has
//       distribution rows (their accounts), 2 when it references entry
//       invoices none of which is distributed (the expense accounts of its
//       items' material groups), else 1 when another invoice of the company
//       complements it (number and series), else 0
// None commits: the caller's block does.
#include "suite/Registry.h"

#include "platform/Exception.h"
#include "platform/SysUtils.h"
#include "platform/oracle/Session.h"

#include <cmath>
#include <string>
#include <vector>

namespace suite {

namespace {

using platform::Variant;
using platform::oracle::Binds;
using platform::oracle::OracleError;

double numero(const Args& a, std::size_t i, const char* rotina) {
  if (a.size() <= i || a[i].IsClear()) throw OracleError(std::string("ORA-06550: ") + rotina + ": argument missing");
  return a[i].AsFloat();
}

double arredonda2(double v) { return std::round(v * 100.0) / 100.0; }

}  // namespace

void PkgNotaEntradaEditor(RoutineList& list) {
  list.push_back(Function("TALVO_MAT.GERAR_NUMERO_NFE", [](Session& s, Args& a) {
    const double empresa = numero(a, 0, "GERAR_NUMERO_NFE");
    const std::string tipo = a.size() > 1 ? platform::UpperCase(platform::Trim(a[1].AsString())) : "";
    if (tipo != "NE" && tipo != "NEP" && tipo != "DS")
      throw OracleError("ORA-20001: Tipo de nota inválido para a numeração de NF-e: " + tipo);
    if (empresa <= 0 || empresa != std::floor(empresa) || empresa > 1e9)
      throw OracleError("ORA-20001: Empresa inválida para a numeração de NF-e");
    const std::string sequencia =
        "TALVO_MAT.SQ_NFE_" + tipo + "_" + std::to_string(static_cast<long long>(empresa));
    Binds n{{"n", Variant(sequencia)}};
    auto existe = s.Query("SELECT COUNT(*) FROM ORA__SEQUENCES WHERE NAME = :n", n);
    if (!existe->Next() || existe->Value(0).AsInteger() == 0)
      throw OracleError("ORA-20001: Numeração de NF-e não configurada para a empresa " +
                        std::to_string(static_cast<long long>(empresa)) + ", tipo " + tipo);
    Binds none;
    auto c = s.Query("SELECT " + sequencia + ".NEXTVAL FROM DUAL", none);
    c->Next();
    return c->Value(0);
  }));

  list.push_back(Function("TALVO_FIS.PKG_CONTA_CONTABIL.POSSUI_FILHOS", [](Session& s, Args& a) {
    Binds b{{"c", Variant(numero(a, 0, "POSSUI_FILHOS"))}};
    auto c = s.Query("SELECT COUNT(*) FROM TALVO_FIS.CONTA_CONTABIL F, TALVO_FIS.CONTA_CONTABIL P "
                     " WHERE P.CODIGO_CONTA_CONTABIL = :c AND F.CONTA_PAI = P.CONTA "
                     "   AND F.CODIGO_EMPRESA = P.CODIGO_EMPRESA",
                     b);
    return Variant(c->Next() && c->Value(0).AsInteger() > 0 ? 1 : 0);
  }));

  list.push_back(Procedure("TALVO_MAT.PKG_TRIBUTACAO_ENTRADA.GERA_TRIBUTACAO_ITEM", [](Session& s, Args& a) {
    const Variant nota(numero(a, 0, "GERA_TRIBUTACAO_ITEM"));
    Binds b{{"n", nota}};
    s.Execute("DELETE FROM TALVO_MAT.TRIBUTACAO_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = :n "
              "AND NVL(ORIGEM, 'A') = 'A'", b);
    struct Imposto {
      int tipo;
      const char* nome;
      const char* aliquota;  ///< the item's rate column
      const char* base;      ///< the item's base
      bool todos;            ///< every item, also without a rate
    };
    static constexpr Imposto kImpostos[] = {
        {1, "ICMS", "ICMS", "VALOR_TOTAL", true},
        {2, "IPI", "IPI", "VALOR_TOTAL", false},
        {3, "PIS", "ALIQUOTA_PIS", "VALOR_TOTAL", false},
        {4, "COFINS", "ALIQUOTA_COFINS", "VALOR_TOTAL", false},
        {11, "ISS", "ALIQUOTA_ISS", "NVL(BASE_CALCULO_ISS, VALOR_TOTAL)", false},
    };
    struct Linha {
      const Imposto* imposto;
      Variant cfop;
      double aliquota, base;
    };
    std::vector<Linha> linhas;
    for (const Imposto& i : kImpostos) {
      const std::string aliquota = std::string("NVL(") + i.aliquota + ", 0)";
      auto c = s.Query("SELECT CODIGO_NATUREZA_OPERACAO, " + aliquota + ", SUM(NVL(" + i.base + ", 0))"
                       "  FROM TALVO_MAT.ITEM_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = :n" +
                       (i.todos ? std::string() : " AND " + aliquota + " > 0") +
                       " GROUP BY CODIGO_NATUREZA_OPERACAO, " + aliquota +
                       " ORDER BY CODIGO_NATUREZA_OPERACAO, " + aliquota,
                       b);
      while (c->Next()) linhas.push_back({&i, c->Value(0), c->Value(1).AsFloat(), c->Value(2).AsFloat()});
    }
    for (const Linha& l : linhas) {
      const double base = arredonda2(l.base);
      Binds i{{"n", nota},
              {"cfop", l.cfop},
              {"nome", Variant(l.imposto->nome)},
              {"tipo", Variant(l.imposto->tipo)},
              {"trib", Variant(l.aliquota > 0 ? 1 : 2)},
              {"base", Variant(base)},
              {"aliq", Variant(l.aliquota)},
              {"imp", Variant(arredonda2(base * l.aliquota / 100.0))}};
      s.Execute("INSERT INTO TALVO_MAT.TRIBUTACAO_ENTRADA (SEQUENCIAL_TRIBUTACAO_ENTRADA, "
                "SEQUENCIAL_NOTA_ENTRADA, CODIGO_NATUREZA_OPERACAO, IMPOSTO, CODIGO_TIPO_IMPOSTO, "
                "CODIGO_TIPO_TRIBUTACAO, BASE_CALCULO, ALIQUOTA, IMPOSTO_CREDITADO, IMPOSTO_CALCULADO, "
                "REDUCAO_BASE_ICMS, DESTACADO, ORIGEM) VALUES (TALVO_MAT.SQ_TRIBUTACAO_ENTRADA.NEXTVAL, :n, "
                ":cfop, :nome, :tipo, :trib, :base, :aliq, :imp, :imp, 0, 1, 'A')",
                i);
    }
  }));

  list.push_back(Procedure("TALVO_MAT.PKG_ITEM_ENTRADA.GERA_ITEM_ENTRADA", [](Session& s, Args& a) {
    const Variant nota(numero(a, 0, "GERA_ITEM_ENTRADA"));
    if (a.size() >= 3) {
      Binds o{{"n", nota},
              {"ano", Variant(numero(a, 1, "GERA_ITEM_ENTRADA"))},
              {"ordem", Variant(numero(a, 2, "GERA_ITEM_ENTRADA"))}};
      s.Execute("INSERT INTO TALVO_MAT.ITEM_ENTRADA (SEQUENCIAL_ITEM_ENTRADA, SEQUENCIAL_NOTA_ENTRADA, "
                "CODIGO_MATERIAL, CODIGO_ALMOXARIFADO, QUANTIDADE, VALOR_UNITARIO, VALOR_TOTAL) "
                "SELECT TALVO_MAT.SQ_ITEM_ENTRADA.NEXTVAL, :n, I.CODIGO_MATERIAL, I.CODIGO_ALMOXARIFADO, "
                "       NVL(I.QUANTIDADE, 0) - NVL(I.QUANTIDADE_RECEBIDA, 0), I.VALOR_UNITARIO, "
                "       ROUND((NVL(I.QUANTIDADE, 0) - NVL(I.QUANTIDADE_RECEBIDA, 0)) * I.VALOR_UNITARIO, 2) "
                "  FROM TALVO_MAT.ITEM_COMPRA I "
                " WHERE I.ANO_ORDEM_COMPRA = :ano AND I.NUMERO_ORDEM_COMPRA = :ordem AND I.APROVADO = 1 "
                "   AND NVL(I.QUANTIDADE, 0) > NVL(I.QUANTIDADE_RECEBIDA, 0) "
                " ORDER BY I.ID_ITEM_COMPRA",
                o);
      return;
    }
    Binds b{{"n", nota}};
    auto tem = s.Query("SELECT COUNT(*) FROM TALVO_MAT.ITEM_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = :n", b);
    if (tem->Next() && tem->Value(0).AsInteger() > 0) return;
    tem.reset();
    s.Execute("INSERT INTO TALVO_MAT.ITEM_ENTRADA (SEQUENCIAL_ITEM_ENTRADA, SEQUENCIAL_NOTA_ENTRADA, "
              "CODIGO_MATERIAL, CODIGO_ALMOXARIFADO, QUANTIDADE, VALOR_UNITARIO, VALOR_TOTAL) "
              "SELECT TALVO_MAT.SQ_ITEM_ENTRADA.NEXTVAL, E.SEQUENCIAL_NOTA_ENTRADA, I.CODIGO_MATERIAL, "
              "       I.CODIGO_ALMOXARIFADO, I.QUANTIDADE, I.VALOR_UNITARIO, "
              "       ROUND(I.QUANTIDADE * I.VALOR_UNITARIO, 2) "
              "  FROM TALVO_MAT.ORDEM_COMPRA_ENTREGUE E, TALVO_MAT.ITEM_ORDEM_COMPRA I "
              " WHERE E.SEQUENCIAL_NOTA_ENTRADA = :n "
              "   AND I.ANO_ORDEM_COMPRA = E.ANO_ORDEM_COMPRA AND I.NUMERO_ORDEM_COMPRA = E.NUMERO_ORDEM_COMPRA",
              b);
  }));

  list.push_back(Procedure("TALVO_MAT.PKG_NOTA_ENTRADA_CUSTO.GERA_CUSTO_NOTA_FRETE",
                           [](Session&, Args& a) { numero(a, 0, "GERA_CUSTO_NOTA_FRETE"); }));

  list.push_back(Function("TALVO_MAT.PKG_NOTA_ENTRADA.VERIFICANOTAREFERENCIADA", [](Session& s, Args& a) {
    Binds b{{"n", Variant(numero(a, 0, "VERIFICANOTAREFERENCIADA"))}};
    auto r = s.Query("SELECT COUNT(*), SUM(CASE WHEN EXISTS (SELECT 1 FROM TALVO_MAT.NOTA_ENTRADA_CUSTO C "
                     "  WHERE C.SEQUENCIAL_NOTA_ENTRADA = D.NOTA_ENTRADA_RELACIONADA) THEN 1 ELSE 0 END) "
                     "  FROM TALVO_MAT.NOTA_ENTRADA_DOCUMENTOS D "
                     " WHERE D.SEQUENCIAL_NOTA_ENTRADA = :n AND D.NOTA_ENTRADA_RELACIONADA IS NOT NULL",
                     b);
    if (r->Next() && r->Value(0).AsInteger() > 0) return Variant(r->Value(1).AsInteger() > 0 ? 1 : 2);
    r.reset();
    auto c = s.Query("SELECT COUNT(*) FROM TALVO_MAT.NOTA_ENTRADA N, TALVO_MAT.NOTA_ENTRADA O "
                     " WHERE O.SEQUENCIAL_NOTA_ENTRADA = :n AND N.CODIGO_EMPRESA = O.CODIGO_EMPRESA "
                     "   AND N.NOTA_COMPLEMENTO = O.NOTA_ENTRADA AND N.SERIE_COMPLEMENTO = O.SERIE "
                     "   AND N.SEQUENCIAL_NOTA_ENTRADA <> O.SEQUENCIAL_NOTA_ENTRADA",
                     b);
    return Variant(c->Next() && c->Value(0).AsInteger() > 0 ? 1 : 0);
  }));
}

}  // namespace suite
