// PkgImpressaoNota.cpp - TALVO_MAT's functions of the entry-invoice print
// layouts. Each takes the invoice key and reads the invoice's tax lines
// (TALVO_MAT.TRIBUTACAO_ENTRADA):
//
//   F_NATUREZA_OPERACAO(SEQ)  the operation code (CFOP) of the invoice: the
//                             lowest of its tax lines, else of its items;
//                             NULL when it has neither
//   NATUREZA_DEVOLUCAO(SEQ)   the code whose TALVO_MAT.NATUREZA_OPERACAO row
//                             names the operation on the form: here the same
//                             code as F_NATUREZA_OPERACAO
//   F_BASE_ICMS(SEQ)          sum of the ICMS lines' calculation base (0 without)
//   F_VALOR_ICMS(SEQ)         sum of the ICMS lines' computed tax (0 without)
//   F_VALOR_IPI(SEQ)          sum of the IPI lines' computed tax (0 without)
//   F_ALIQUOTA_ICMS(SEQ)      the highest rate of the ICMS lines (0 without)
//
// and, of a purchase order (year, number), for the materials receipt:
//
//   TIPO_ALCADA(ANO, NUM)        the order's approval kind ('N', 'E'; NULL without)
//   SEQUENCIAL_ALCADA(ANO, NUM)  the key of its approval level (NULL without)
#include "suite/Registry.h"

#include "platform/oracle/Session.h"

#include <string>

namespace suite {

namespace {

using platform::Variant;

Variant natureza(Session& s, const Variant& nota) {
  if (nota.IsClear()) return Variant::Null();
  platform::oracle::Binds b{{"n", nota}};
  for (const char* sql :
       {"SELECT MIN(CODIGO_NATUREZA_OPERACAO) FROM TALVO_MAT.TRIBUTACAO_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = :n",
        "SELECT MIN(CODIGO_NATUREZA_OPERACAO) FROM TALVO_MAT.ITEM_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = :n"}) {
    auto c = s.Query(sql, b);
    if (c->Next() && !c->Value(0).IsClear()) return Variant(c->Value(0).AsFloat());
  }
  return Variant::Null();
}

Variant soma(Session& s, const Variant& nota, const char* coluna, const char* imposto) {
  if (nota.IsClear()) return Variant(0.0);
  platform::oracle::Binds b{{"n", nota}, {"i", Variant(imposto)}};
  auto c = s.Query(std::string("SELECT NVL(SUM(") + coluna +
                       "), 0) FROM TALVO_MAT.TRIBUTACAO_ENTRADA "
                       "WHERE SEQUENCIAL_NOTA_ENTRADA = :n AND UPPER(IMPOSTO) = :i",
                   b);
  return Variant(c->Next() && !c->Value(0).IsClear() ? c->Value(0).AsFloat() : 0.0);
}

Variant primeiro(const Args& a) { return a.empty() ? Variant::Null() : a[0]; }

}  // namespace

void PkgImpressaoNota(RoutineList& list) {
  list.push_back(Function("TALVO_MAT.F_NATUREZA_OPERACAO",
                          [](Session& s, Args& a) { return natureza(s, primeiro(a)); }));
  list.push_back(Function("TALVO_MAT.NATUREZA_DEVOLUCAO",
                          [](Session& s, Args& a) { return natureza(s, primeiro(a)); }));
  list.push_back(Function("TALVO_MAT.F_BASE_ICMS",
                          [](Session& s, Args& a) { return soma(s, primeiro(a), "BASE_CALCULO", "ICMS"); }));
  list.push_back(Function("TALVO_MAT.F_VALOR_ICMS",
                          [](Session& s, Args& a) { return soma(s, primeiro(a), "IMPOSTO_CALCULADO", "ICMS"); }));
  list.push_back(Function("TALVO_MAT.F_ALIQUOTA_ICMS", [](Session& s, Args& a) {
    const Variant nota = primeiro(a);
    if (nota.IsClear()) return Variant(0.0);
    platform::oracle::Binds b{{"n", nota}};
    auto c = s.Query("SELECT NVL(MAX(ALIQUOTA), 0) FROM TALVO_MAT.TRIBUTACAO_ENTRADA "
                     "WHERE SEQUENCIAL_NOTA_ENTRADA = :n AND UPPER(IMPOSTO) = 'ICMS'",
                     b);
    return Variant(c->Next() && !c->Value(0).IsClear() ? c->Value(0).AsFloat() : 0.0);
  }));
  for (const char* coluna : {"TIPO_ALCADA", "SEQUENCIAL_ALCADA"})
    list.push_back(Function(std::string("TALVO_MAT.") + coluna, [coluna](Session& s, Args& a) {
      if (a.size() < 2 || a[0].IsClear() || a[1].IsClear()) return Variant::Null();
      platform::oracle::Binds b{{"a", a[0]}, {"n", a[1]}};
      auto c = s.Query(std::string("SELECT ") + coluna +
                           " FROM TALVO_MAT.ORDEM_COMPRA WHERE ANO_ORDEM_COMPRA = :a AND NUMERO_ORDEM_COMPRA = :n",
                       b);
      return c->Next() ? c->Value(0) : Variant::Null();
    }));
  list.push_back(Function("TALVO_MAT.F_VALOR_IPI",
                          [](Session& s, Args& a) { return soma(s, primeiro(a), "IMPOSTO_CALCULADO", "IPI"); }));
}

}  // namespace suite
