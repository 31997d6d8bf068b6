// PkgPdv.cpp - TALVO_PDV's formatting routines for the consumer documents.
//
//   FORMAT_VALOR_NFCE(VALOR, CASAS)
//       the value as layout text: a point for decimals, CASAS (2 or 4)
//       decimals, no thousands separator; NULL stays NULL.
//   FORMAT_DATE_NFCE(DATA)
//       "YYYY-MM-DDTHH24:MI:SS-03:00"; NULL stays NULL.
//   FORMAT_DATE_PDV(TEXTO)
//       the date of a "DD/MM/YYYY HH24:MI:SS" text (a date alone reads as
//       midnight); NULL or blank gives NULL.
//   RETORNA_FORMA_PGTO_NFCE(ID_CUPOM)
//       the payment indicator of layout 3.10: '0' (cash) for a sale paid by
//       one receipt, '1' otherwise.
//   SO_NUMERO(TEXTO)
//       the digits of the text; NULL when there are none.
//   DESCRICAO_SITUACAO(SITUACAO)
//       the text of a coupon's situation letter; an unknown letter reads as
//       itself, NULL as NULL.
#include "platform/SysUtils.h"
#include "platform/oracle/Session.h"
#include "suite/Registry.h"

#include <string>

namespace suite {

namespace {

using platform::Variant;

Variant primeiro(Session& s, const std::string& sql, platform::oracle::Binds b) {
  auto c = s.Query(sql, b);
  return c->Next() ? c->Value(0) : Variant::Null();
}

}  // namespace

void PkgPdv(RoutineList& list) {
  list.push_back(Function("TALVO_PDV.FORMAT_VALOR_NFCE", [](Session& s, Args& a) {
    if (a.empty() || a[0].IsClear()) return Variant::Null();
    const bool quatro = a.size() > 1 && !a[1].IsClear() && a[1].AsInteger() == 4;
    return primeiro(s, quatro ? "SELECT TO_CHAR(:v, 'FM99999999990.0000') FROM DUAL"
                              : "SELECT TO_CHAR(:v, 'FM999999999990.00') FROM DUAL",
                    {{"v", a[0]}});
  }));
  list.push_back(Function("TALVO_PDV.FORMAT_DATE_NFCE", [](Session& s, Args& a) {
    if (a.empty() || a[0].IsClear()) return Variant::Null();
    return primeiro(s, "SELECT TO_CHAR(:d, 'YYYY-MM-DD') || 'T' || TO_CHAR(:d, 'HH24:MI:SS') || '-03:00' FROM DUAL",
                    {{"d", a[0]}});
  }));
  list.push_back(Function("TALVO_PDV.FORMAT_DATE_PDV", [](Session& s, Args& a) {
    if (a.empty() || a[0].IsClear()) return Variant::Null();
    const std::string t = platform::Trim(a[0].AsString());
    if (t.empty()) return Variant::Null();
    return primeiro(s,
                    t.size() > 10 ? "SELECT TO_DATE(:t, 'DD/MM/YYYY HH24:MI:SS') FROM DUAL"
                                  : "SELECT TO_DATE(:t, 'DD/MM/YYYY') FROM DUAL",
                    {{"t", Variant(t)}});
  }));
  list.push_back(Function("TALVO_PDV.RETORNA_FORMA_PGTO_NFCE", [](Session& s, Args& a) {
    if (a.empty() || a[0].IsClear()) return Variant::Null();
    const Variant n = primeiro(s, "SELECT COUNT(*) FROM TALVO_PDV.CUPOM_RECEBIMENTO WHERE ID_CUPOM = :id",
                               {{"id", a[0]}});
    return Variant(std::string(!n.IsClear() && n.AsInteger() <= 1 ? "0" : "1"));
  }));
  list.push_back(Function("TALVO_PDV.SO_NUMERO", [](Session&, Args& a) {
    if (a.empty() || a[0].IsClear()) return Variant::Null();
    std::string d;
    for (char c : a[0].AsString())
      if (c >= '0' && c <= '9') d += c;
    return d.empty() ? Variant::Null() : Variant(d);
  }));
  list.push_back(Function("TALVO_PDV.DESCRICAO_SITUACAO", [](Session&, Args& a) {
    if (a.empty() || a[0].IsClear()) return Variant::Null();
    const std::string l = platform::Trim(a[0].AsString());
    static const std::pair<const char*, const char*> kTextos[] = {
        {"A", "Autorizada"},       {"C", "Cancelada"},    {"G", "Denegada"},
        {"P", "Em Processamento"}, {"D", "Em Digitação"}, {"B", "Não Transmitida"},
        {"I", "Ignorada"},         {"R", "Em Digitação"}};
    for (const auto& [letra, texto] : kTextos)
      if (l == letra) return Variant(std::string(texto));
    return Variant(l);
  }));
}

}  // namespace suite
