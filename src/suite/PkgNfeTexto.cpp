// PkgNfeTexto.cpp - the functions the NF-e TXT queries call:
//
//   TALVO_MAT.CHAVE_ACESSO_NFE(SEQ, TIPO)
//       the 44-digit access key of an invoice: 'E' and 'EG' an entry invoice
//       (SEQUENCIAL_NOTA_ENTRADA), 'S' an outgoing one (SEQUENCIAL_NOTA_SAIDA):
//       state code, emission YYMM, the company's CNPJ, model 55, series (3),
//       number (9), emission type 1, the key's own number (the invoice key's
//       last 8 digits) and the modulus-11 check digit (the system's own
//       routine); NULL without the row.
//   TALVO.CODIGO_UF_IBGE(UF)
//       the IBGE code of a state ("35" for SP); NULL for another text.
//   TALVO.COMPLETAR_IE(IE, UF, TIPO)
//       the registration as the NF-e writes it: "ISENTO" when it says so,
//       else its digits; NULL without digits.
//   TALVO_MAT.CONCATENA_CFOP_ENTRADA(SEQ), TALVO_MAT.CONCATENA_CFOP_SAIDA(SEQ)
//       the names of the entry (outgoing) invoice items' operation codes,
//       each once, in code order, joined by "/"; the code itself for a code
//       without a name.
//   TALVO_FIS.BASE_ICMS_SUBSTITUICAO_ENTR(SEQ), TALVO_FIS.VALOR_ICMS_SUBSTITUICAO_ENTR(SEQ)
//       the sums of the items' ICMS-ST base and value (0 without).
#include "suite/Registry.h"

#include "core/utils/DigitoVerificador.h"

#include "platform/SysUtils.h"
#include "platform/oracle/Session.h"

#include <string>

namespace suite {

namespace {

using platform::Variant;

constexpr std::pair<const char*, const char*> kUfIbge[] = {
    {"RO", "11"}, {"AC", "12"}, {"AM", "13"}, {"RR", "14"}, {"PA", "15"}, {"AP", "16"}, {"TO", "17"},
    {"MA", "21"}, {"PI", "22"}, {"CE", "23"}, {"RN", "24"}, {"PB", "25"}, {"PE", "26"}, {"AL", "27"},
    {"SE", "28"}, {"BA", "29"}, {"MG", "31"}, {"ES", "32"}, {"RJ", "33"}, {"SP", "35"}, {"PR", "41"},
    {"SC", "42"}, {"RS", "43"}, {"MS", "50"}, {"MT", "51"}, {"GO", "52"}, {"DF", "53"},
};

std::string ufIbge(const std::string& uf) {
  for (const auto& [sigla, codigo] : kUfIbge)
    if (uf == sigla) return codigo;
  return {};
}

std::string digitos(const std::string& s) {
  std::string d;
  for (char c : s)
    if (c >= '0' && c <= '9') d += c;
  return d;
}

/// The text right-aligned in `n` zero-filled digits (its last n when longer).
std::string zeros(const std::string& s, std::size_t n) {
  const std::string d = digitos(s);
  return d.size() >= n ? d.substr(d.size() - n) : std::string(n - d.size(), '0') + d;
}

std::string texto(const Variant& v) { return v.IsClear() ? std::string() : platform::Trim(v.AsString()); }

Variant soma(Session& s, const Args& a, const char* coluna) {
  if (a.empty() || a[0].IsClear()) return Variant(0.0);
  platform::oracle::Binds b{{"n", a[0]}};
  auto c = s.Query(std::string("SELECT NVL(SUM(") + coluna +
                       "), 0) FROM TALVO_MAT.ITEM_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = :n",
                   b);
  return Variant(c->Next() && !c->Value(0).IsClear() ? c->Value(0).AsFloat() : 0.0);
}

Variant cfops(Session& s, const Args& a, const std::string& itens, const std::string& chave) {
  if (a.empty() || a[0].IsClear()) return Variant::Null();
  platform::oracle::Binds b{{"n", a[0]}};
  auto c = s.Query("SELECT I.CODIGO_NATUREZA_OPERACAO, MIN(N.NOME) FROM " + itens +
                       " I, TALVO_MAT.NATUREZA_OPERACAO N WHERE I." + chave +
                       " = :n AND I.CODIGO_NATUREZA_OPERACAO IS NOT NULL "
                       "AND N.CODIGO_NATUREZA_OPERACAO(+) = I.CODIGO_NATUREZA_OPERACAO "
                       "GROUP BY I.CODIGO_NATUREZA_OPERACAO ORDER BY I.CODIGO_NATUREZA_OPERACAO",
                   b);
  std::string r;
  while (c->Next()) {
    const std::string nome = texto(c->Value(1));
    r += (r.empty() ? "" : "/") + (nome.empty() ? texto(c->Value(0)) : nome);
  }
  return r.empty() ? Variant::Null() : Variant(r);
}

}  // namespace

void PkgNfeTexto(RoutineList& list) {
  list.push_back(Function("TALVO_MAT.CHAVE_ACESSO_NFE", [](Session& s, Args& a) {
    if (a.size() < 2 || a[0].IsClear()) return Variant::Null();
    const std::string tipo = texto(a[1]);
    const char* sql =
        tipo == "S"
            ? "SELECT E.UF, TO_CHAR(N.DATA_EMISSAO, 'YYMM'), E.CGC, N.SERIE, N.NOTA_SAIDA, N.SEQUENCIAL_NOTA_SAIDA "
              "FROM TALVO_MAT.NOTA_SAIDA N, TALVO_FIS.EMPRESA E "
              "WHERE N.SEQUENCIAL_NOTA_SAIDA = :n AND E.CODIGO_EMPRESA = N.CODIGO_EMPRESA"
            : "SELECT E.UF, TO_CHAR(N.DATA_EMISSAO, 'YYMM'), E.CGC, N.SERIE, N.NOTA_ENTRADA, "
              "N.SEQUENCIAL_NOTA_ENTRADA FROM TALVO_MAT.NOTA_ENTRADA N, TALVO_FIS.EMPRESA E "
              "WHERE N.SEQUENCIAL_NOTA_ENTRADA = :n AND E.CODIGO_EMPRESA = N.CODIGO_EMPRESA";
    platform::oracle::Binds b{{"n", a[0]}};
    auto c = s.Query(sql, b);
    if (!c->Next()) return Variant::Null();
    const std::string serie = digitos(texto(c->Value(3)));
    const std::string chave = zeros(ufIbge(texto(c->Value(0))), 2) + zeros(texto(c->Value(1)), 4) +
                              zeros(texto(c->Value(2)), 14) + "55" + zeros(serie.empty() ? "1" : serie, 3) +
                              zeros(texto(c->Value(4)), 9) + "1" + zeros(texto(c->Value(5)), 8);
    return Variant(chave + core::CalculaDigitoModulo11(chave, 9, false));
  }));
  list.push_back(Function("TALVO.CODIGO_UF_IBGE", [](Session&, Args& a) {
    const std::string c = a.empty() ? std::string() : ufIbge(platform::AnsiUpperCase(texto(a[0])));
    return c.empty() ? Variant::Null() : Variant(c);
  }));
  list.push_back(Function("TALVO.COMPLETAR_IE", [](Session&, Args& a) {
    const std::string ie = a.empty() ? std::string() : texto(a[0]);
    if (platform::AnsiUpperCase(ie).find("ISENTO") != std::string::npos) return Variant("ISENTO");
    const std::string d = digitos(ie);
    return d.empty() ? Variant::Null() : Variant(d);
  }));
  list.push_back(Function("TALVO_MAT.CONCATENA_CFOP_ENTRADA", [](Session& s, Args& a) {
    return cfops(s, a, "TALVO_MAT.ITEM_ENTRADA", "SEQUENCIAL_NOTA_ENTRADA");
  }));
  list.push_back(Function("TALVO_MAT.CONCATENA_CFOP_SAIDA", [](Session& s, Args& a) {
    return cfops(s, a, "TALVO_VEN.ITEM_SAIDA_PRODUTO", "SEQUENCIAL_NOTA_SAIDA");
  }));
  list.push_back(Function("TALVO_FIS.BASE_ICMS_SUBSTITUICAO_ENTR",
                          [](Session& s, Args& a) { return soma(s, a, "BASE_CALCULO_ICMS_ST"); }));
  list.push_back(Function("TALVO_FIS.VALOR_ICMS_SUBSTITUICAO_ENTR",
                          [](Session& s, Args& a) { return soma(s, a, "VALOR_ICMS_ST"); }));
}

}  // namespace suite
