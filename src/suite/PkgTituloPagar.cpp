// PkgTituloPagar.cpp - what the payable title screens call of the suite
// (TALVO_FIN.PKG_TITULO_PAGAR and its neighbours). Amounts in whole cents,
// halves away from zero.
//
//   TALVO_FIN.PKG_TITULO_PAGAR.VALOR_LIQUIDADO(title, date[, index])   gross
//       amount settled up to the date's day: the title's payments
//       (PAGAMENTO_TITULO, PAGAMENTO_FATURA) less its reversals
//       (ESTORNO_PAGAMENTO_TITULO of reversals dated up to that day); 0 for none
//   TALVO_FIN.PKG_TITULO_PAGAR.VALOR_PAGO(title[, date])   the same, net
//   TALVO_FIN.PKG_TITULO_PAGAR.VALOR_ABERTO(title)   VALOR less ABATIMENTO
//       (when above 0) less the amount settled to today; never below 0
//   TALVO_FIN.PKG_TITULO_PAGAR.VALOR_ATUALIZADO(title, date)   the open value
//       plus, when the original due date is before the date, the fine and the
//       daily interest of every day since, plus VALOR_JUROS; 0 for a title
//       with nothing open; Null for an unknown title
//   TALVO_FIN.DESCRICAO_TITULO(title)   the payee's name: the supplier's, else
//       the client's, else RAZAO_SOCIAL_FAVORECIDO; Null for none
//   TALVO_FIN.PROCURA_CONTA_EMPENHO(commitment, company, cost object)   the
//       number (CONTA) of the ledger account a distribution to the commitment
//       posts to: the account of the commitment's link to the cost object for
//       the company (TALVO_GER.EMPENHO_CONTA), else the commitment's own
//       account, else (the unified chart) the commitment code itself when it
//       is an account of the company; Null for none
//   TALVO_MAT.SITUACAO_FORNECEDOR(supplier)   "A" active, "I" inactive (the
//       supplier's SITUACAO, or its entity's ATIVA 0); Null for an unknown one
//   TALVO_MAT.PKG_NOTA_ENTRADA_CUSTO.GERA_CUSTO_TITULO_PAGAR(invoice, title[, due date])
//       replaces the title's cost rows of ORIGEM 'A' by the invoice's cost
//       distribution (TALVO_MAT.NOTA_ENTRADA_CUSTO) in proportion to the
//       title's VALOR, the rest of the rounding on the largest row
//   TALVO_GER.PKG_TABELA_RATEIO_ITEM.INCLUIR_CUSTO_TITULO_PAGAR(table, title)
//       adds one cost row (ORIGEM 'M') per item of the distribution table:
//       its PERCENTUAL of the title's VALOR, the rest on the largest share
//   TALVO_FIN.PKG_TITULO_PAGAR.ATUALIZAIMPOSTOTITULODATAPGTO(invoice, tax, company)
//       the invoice's withheld-tax titles of the company (those of the tax
//       entry, or all of them for a null one) due on the latest due date of
//       the invoice's other titles; untouched when it has none
//   TALVO_FIN.PKG_OCORRENCIA_PAGAR.PERMISSAO_USUARIO(occurrence type)   1 when
//       the session's user may use the type: the type lists no user in
//       OCORRENCIA_PAGAR_USUARIO, or lists this one; else 0
//   TALVO_MAT.PKG_ORDEM_COMPRA_ENTREGUE.CONCATENA_ORDEM_COMPRA(invoice)   the
//       invoice's delivered purchase orders as "number/year" joined by ", ",
//       in order; Null for none
//   TALVO_FIN.COMPLEMENTO_TITULO(invoice, kind, complement number, OUT number)
//       the number of the invoice's next payable title by the company's kind
//       (PARAMETRO_MATERIAIS.COMPLEMENTO_TITULO): null or 0 the invoice number;
//       1 the invoice number, "/" and the invoice's titles so far plus one; 2
//       the invoice number, "-" and the complement number when there is one
//   TALVO_FIN.VALOR_LIQUIDO_PAGAR(title)   the face value less the abatement
//       and the discount, plus VALOR_JUROS; Null for an unknown title
//   TALVO_FIN.PKG_TITULO_PAGAR.CONCATENA_NUMERO_TITULO(supplier, client[, date])
//   ... CONCATENA_DATA_EMISSAO, CONCATENA_DATA_VENCIMENTO, CONCATENA_OBS_TITULO_RECIBO
//       of the receipt's titles (TALVO.CLAUSULA_IN key 0) of the party (the
//       client, or the supplier of titles without a client), with a payment
//       (PAGAMENTO_TITULO) on the date when one is given: their numbers, their
//       distinct emission or due dates ("dd/mm/yyyy") joined by ", " in order,
//       or their observations joined by "; "; Null for none
// None commits: the caller's block does.
#include "suite/Registry.h"

#include "platform/oracle/Session.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace suite {

namespace {

using platform::Variant;
using platform::oracle::Binds;
using platform::oracle::OracleError;

Variant hoje(Session& s);

std::int64_t centavos(double v) { return static_cast<std::int64_t>(std::llround(v * 100.0)); }
Variant reais(std::int64_t c) { return Variant(static_cast<double>(c) / 100.0); }

double escalar(Session& s, const std::string& sql, Binds b) {
  auto c = s.Query(sql, b);
  return c->Next() && !c->Value(0).IsClear() ? c->Value(0).AsFloat() : 0.0;
}

/// Payments up to the day, less reversals up to the day; `coluna` VALOR_BRUTO or VALOR_LIQUIDO.
std::int64_t liquidado(Session& s, const Variant& titulo, const Variant& data, const char* coluna) {
  const std::string c(coluna);
  const Variant dia = data.IsClear() ? hoje(s) : data;
  Binds b{{"t", titulo}, {"d", dia}};
  const double pagos =
      escalar(s, "SELECT SUM(NVL(" + c + ", 0)) FROM TALVO_FIN.PAGAMENTO_TITULO "
                 " WHERE SEQUENCIAL_TITULO_PAGAR = :t AND TRUNC(DATA) <= TRUNC(:d)", b) +
      escalar(s, "SELECT SUM(NVL(" + c + ", 0)) FROM TALVO_FIN.PAGAMENTO_FATURA "
                 " WHERE SEQUENCIAL_TITULO_PAGAR = :t AND TRUNC(DATA) <= TRUNC(:d)", b);
  const double estornos =
      escalar(s, "SELECT SUM(NVL(ET." + c + ", 0)) FROM TALVO_FIN.ESTORNO_PAGAMENTO_TITULO ET, "
                 "       TALVO_FIN.ESTORNO_PAGAMENTO E "
                 " WHERE ET.SEQUENCIAL_TITULO_PAGAR = :t AND E.ID_ESTORNO_PAGAMENTO = ET.ID_ESTORNO_PAGAMENTO "
                 "   AND TRUNC(E.DATA) <= TRUNC(:d)", b);
  return centavos(pagos) - centavos(estornos);
}

struct Titulo {
  bool existe = false;
  double valor = 0, abatimento = 0, multa = 0, mora = 0, juros = 0;
  Variant vencimento;
};

Titulo titulo(Session& s, const Variant& t) {
  Binds b{{"t", t}};
  auto c = s.Query("SELECT NVL(VALOR, 0), NVL(ABATIMENTO, 0), NVL(MULTA, 0), NVL(MORA_DIARIA, 0), "
                   "       NVL(VALOR_JUROS, 0), DATA_VENCIMENTO_ORIGINAL "
                   "  FROM TALVO_FIN.TITULO_PAGAR WHERE SEQUENCIAL_TITULO_PAGAR = :t", b);
  Titulo r;
  if (!c->Next()) return r;
  r = {true, c->Value(0).AsFloat(), c->Value(1).AsFloat(), c->Value(2).AsFloat(),
       c->Value(3).AsFloat(), c->Value(4).AsFloat(), c->Value(5)};
  return r;
}

std::int64_t aberto(Session& s, const Variant& t, const Titulo& x, const Variant& data) {
  const std::int64_t base = centavos(x.valor) - (x.abatimento > 0 ? centavos(x.abatimento) : 0);
  const std::int64_t r = base - liquidado(s, t, data, "VALOR_BRUTO");
  return r > 0 ? r : 0;
}

Variant hoje(Session& s) {
  Binds none;
  auto c = s.Query("SELECT TRUNC(SYSDATE) FROM DUAL", none);
  c->Next();
  return c->Value(0);
}

Variant arg(const Args& a, std::size_t i) { return a.size() > i ? a[i] : Variant::Null(); }

/// Distributes `total` cents over `pesos` in proportion; the rounding rest goes to the largest weight.
std::vector<std::int64_t> proporcional(std::int64_t total, const std::vector<double>& pesos) {
  double soma = 0;
  for (double p : pesos) soma += p;
  std::vector<std::int64_t> r(pesos.size(), 0);
  if (pesos.empty() || soma == 0) return r;
  std::int64_t feito = 0;
  std::size_t maior = 0;
  for (std::size_t i = 0; i < pesos.size(); ++i) {
    r[i] = static_cast<std::int64_t>(std::llround(static_cast<double>(total) * pesos[i] / soma));
    feito += r[i];
    if (std::fabs(pesos[i]) > std::fabs(pesos[maior])) maior = i;
  }
  r[maior] += total - feito;
  return r;
}

/// The receipt's titles of the party (and with a payment on the date, when given), in order of
/// number, one column of each.
Variant concatena(Session& s, const Args& a, const std::string& coluna, const char* juncao, bool distintos) {
  Binds b{{"f", arg(a, 0)}, {"c", arg(a, 1)}, {"d", arg(a, 2)}};
  auto c = s.Query("SELECT " + coluna + " FROM TALVO_FIN.TITULO_PAGAR T "
                   " WHERE T.SEQUENCIAL_TITULO_PAGAR IN (SELECT NUMERO FROM TALVO.CLAUSULA_IN WHERE CHAVE = 0) "
                   "   AND ((:c IS NOT NULL AND T.CODIGO_CLIENTE = :c) "
                   "        OR (:c IS NULL AND T.CODIGO_CLIENTE IS NULL AND T.CODIGO_FORNECEDOR = :f)) "
                   "   AND (:d IS NULL OR EXISTS (SELECT 1 FROM TALVO_FIN.PAGAMENTO_TITULO P "
                   "         WHERE P.SEQUENCIAL_TITULO_PAGAR = T.SEQUENCIAL_TITULO_PAGAR "
                   "           AND TRUNC(P.DATA) = TRUNC(:d))) "
                   " ORDER BY T.NUMERO_TITULO, T.SEQUENCIAL_TITULO_PAGAR",
                   b);
  std::vector<std::string> vistos;
  std::string texto;
  while (c->Next()) {
    if (c->Value(0).IsClear()) continue;
    const std::string v = c->Value(0).AsString();
    if (v.empty() || (distintos && std::find(vistos.begin(), vistos.end(), v) != vistos.end())) continue;
    vistos.push_back(v);
    texto += (texto.empty() ? "" : juncao) + v;
  }
  return texto.empty() ? Variant::Null() : Variant(texto);
}

}  // namespace

void PkgTituloPagar(RoutineList& list) {
  list.push_back(Function("TALVO_FIN.VALOR_LIQUIDO_PAGAR", [](Session& s, Args& a) {
    if (arg(a, 0).IsClear()) return Variant::Null();
    Binds b{{"t", a[0]}};
    auto c = s.Query("SELECT NVL(VALOR, 0) - NVL(ABATIMENTO, 0) - NVL(DESCONTO, 0) + NVL(VALOR_JUROS, 0) "
                     "  FROM TALVO_FIN.TITULO_PAGAR WHERE SEQUENCIAL_TITULO_PAGAR = :t", b);
    return c->Next() ? reais(centavos(c->Value(0).AsFloat())) : Variant::Null();
  }));
  list.push_back(Function("TALVO_FIN.PKG_TITULO_PAGAR.CONCATENA_NUMERO_TITULO",
                          [](Session& s, Args& a) { return concatena(s, a, "T.NUMERO_TITULO", ", ", false); }));
  list.push_back(Function("TALVO_FIN.PKG_TITULO_PAGAR.CONCATENA_DATA_EMISSAO", [](Session& s, Args& a) {
    return concatena(s, a, "TO_CHAR(T.DATA_EMISSAO, 'DD/MM/YYYY')", ", ", true);
  }));
  list.push_back(Function("TALVO_FIN.PKG_TITULO_PAGAR.CONCATENA_DATA_VENCIMENTO", [](Session& s, Args& a) {
    return concatena(s, a, "TO_CHAR(T.DATA_VENCIMENTO, 'DD/MM/YYYY')", ", ", true);
  }));
  list.push_back(Function("TALVO_FIN.PKG_TITULO_PAGAR.CONCATENA_OBS_TITULO_RECIBO",
                          [](Session& s, Args& a) { return concatena(s, a, "T.OBSERVACAO", "; ", false); }));
  list.push_back(Function("TALVO_FIN.PKG_TITULO_PAGAR.VALOR_LIQUIDADO", [](Session& s, Args& a) {
    if (arg(a, 0).IsClear()) return Variant::Null();
    return reais(liquidado(s, a[0], arg(a, 1), "VALOR_BRUTO"));
  }));
  list.push_back(Function("TALVO_FIN.PKG_TITULO_PAGAR.VALOR_PAGO", [](Session& s, Args& a) {
    if (arg(a, 0).IsClear()) return Variant::Null();
    return reais(liquidado(s, a[0], arg(a, 1), "VALOR_LIQUIDO"));
  }));
  list.push_back(Function("TALVO_FIN.PKG_TITULO_PAGAR.VALOR_ABERTO", [](Session& s, Args& a) {
    if (arg(a, 0).IsClear()) return Variant::Null();
    const Titulo x = titulo(s, a[0]);
    if (!x.existe) return Variant::Null();
    return reais(aberto(s, a[0], x, Variant::Null()));
  }));
  list.push_back(Function("TALVO_FIN.PKG_TITULO_PAGAR.VALOR_ATUALIZADO", [](Session& s, Args& a) {
    if (arg(a, 0).IsClear()) return Variant::Null();
    const Titulo x = titulo(s, a[0]);
    if (!x.existe) return Variant::Null();
    const Variant data = arg(a, 1).IsClear() ? hoje(s) : a[1];
    const std::int64_t em_aberto = aberto(s, a[0], x, data);
    if (em_aberto == 0) return reais(0);
    std::int64_t r = em_aberto + (x.juros > 0 ? centavos(x.juros) : 0);
    if (!x.vencimento.IsClear()) {
      Binds b{{"v", x.vencimento}, {"d", data}};
      const double dias = escalar(s, "SELECT TRUNC(:d) - TRUNC(:v) FROM DUAL", b);
      if (dias > 0) r += centavos(x.multa) + centavos(x.mora * dias);
    }
    return reais(r);
  }));
  list.push_back(Function("TALVO_FIN.DESCRICAO_TITULO", [](Session& s, Args& a) {
    if (arg(a, 0).IsClear()) return Variant::Null();
    Binds b{{"t", a[0]}};
    auto c = s.Query("SELECT NVL(F.RAZAO_SOCIAL, NVL(L.RAZAO_SOCIAL, T.RAZAO_SOCIAL_FAVORECIDO)) "
                     "  FROM TALVO_FIN.TITULO_PAGAR T, TALVO_MAT.FORNECEDOR F, TALVO_FIN.CLIENTE L "
                     " WHERE T.SEQUENCIAL_TITULO_PAGAR = :t AND F.CODIGO_FORNECEDOR(+) = T.CODIGO_FORNECEDOR "
                     "   AND L.CODIGO_CLIENTE(+) = T.CODIGO_CLIENTE", b);
    return c->Next() ? c->Value(0) : Variant::Null();
  }));
  list.push_back(Function("TALVO_FIN.PROCURA_CONTA_EMPENHO", [](Session& s, Args& a) {
    if (arg(a, 0).IsClear()) return Variant::Null();
    Binds b{{"e", a[0]}, {"c", arg(a, 1)}, {"o", arg(a, 2)}};
    auto c = s.Query("SELECT CC.CONTA FROM TALVO_GER.EMPENHO_CONTA EC, TALVO_FIS.CONTA_CONTABIL CC "
                     " WHERE EC.CODIGO_EMPENHO = :e AND EC.CODIGO_EMPRESA = :c AND EC.CODIGO_OBJETO_CUSTO = :o "
                     "   AND CC.CODIGO_CONTA_CONTABIL = EC.CODIGO_CONTA_CONTABIL "
                     "UNION ALL SELECT CC.CONTA FROM TALVO_GER.EMPENHO E, TALVO_FIS.CONTA_CONTABIL CC "
                     " WHERE E.CODIGO_EMPENHO = :e AND CC.CODIGO_CONTA_CONTABIL = E.CODIGO_CONTA_CONTABIL "
                     "UNION ALL SELECT CC.CONTA FROM TALVO_FIS.CONTA_CONTABIL CC "
                     " WHERE CC.CONTA = :e AND CC.CODIGO_EMPRESA = :c",
                     b);
    return c->Next() ? c->Value(0) : Variant::Null();
  }));
  list.push_back(Function("TALVO_MAT.SITUACAO_FORNECEDOR", [](Session& s, Args& a) {
    if (arg(a, 0).IsClear()) return Variant::Null();
    Binds b{{"f", a[0]}};
    auto c = s.Query("SELECT CASE WHEN NVL(F.SITUACAO, 'A') = 'I' OR NVL(E.ATIVA, 1) = 0 THEN 'I' ELSE 'A' END "
                     "  FROM TALVO_MAT.FORNECEDOR F, TALVO_VEN.ENTIDADE E "
                     " WHERE F.CODIGO_FORNECEDOR = :f AND E.ID_ENTIDADE(+) = F.ID_ENTIDADE", b);
    return c->Next() ? c->Value(0) : Variant::Null();
  }));
  list.push_back(Procedure("TALVO_MAT.PKG_NOTA_ENTRADA_CUSTO.GERA_CUSTO_TITULO_PAGAR", [](Session& s, Args& a) {
    if (arg(a, 0).IsClear() || arg(a, 1).IsClear())
      throw OracleError("ORA-06550: GERA_CUSTO_TITULO_PAGAR: nota e título obrigatórios");
    Binds bt{{"t", a[1]}};
    const double valor = escalar(s, "SELECT NVL(VALOR, 0) FROM TALVO_FIN.TITULO_PAGAR WHERE SEQUENCIAL_TITULO_PAGAR = :t", bt);
    struct Linha { Variant objeto, empenho; double valor; };
    std::vector<Linha> linhas;
    std::vector<double> pesos;
    Binds bn{{"n", a[0]}};
    auto c = s.Query("SELECT CODIGO_OBJETO_CUSTO, CODIGO_EMPENHO, NVL(VALOR, 0) FROM TALVO_MAT.NOTA_ENTRADA_CUSTO "
                     " WHERE SEQUENCIAL_NOTA_ENTRADA = :n ORDER BY ID_NOTA_ENTRADA_CUSTO", bn);
    while (c->Next()) {
      linhas.push_back({c->Value(0), c->Value(1), c->Value(2).AsFloat()});
      pesos.push_back(c->Value(2).AsFloat());
    }
    c.reset();
    s.Execute("DELETE FROM TALVO_FIN.CUSTO_TITULO_PAGAR WHERE SEQUENCIAL_TITULO_PAGAR = :t AND ORIGEM = 'A'", bt);
    const std::vector<std::int64_t> partes = proporcional(centavos(valor), pesos);
    for (std::size_t i = 0; i < linhas.size(); ++i) {
      Binds bi{{"t", a[1]}, {"o", linhas[i].objeto}, {"e", linhas[i].empenho}, {"v", reais(partes[i])}};
      s.Execute("INSERT INTO TALVO_FIN.CUSTO_TITULO_PAGAR (ID_CUSTO_TITULO_PAGAR, SEQUENCIAL_TITULO_PAGAR, "
                "CODIGO_OBJETO_CUSTO, CODIGO_EMPENHO, VALOR, ORIGEM) "
                "VALUES (TALVO_FIN.SQ_CUSTO_TITULO_PAGAR.NEXTVAL, :t, :o, :e, :v, 'A')", bi);
    }
  }));
  list.push_back(Procedure("TALVO_FIN.PKG_TITULO_PAGAR.ATUALIZAIMPOSTOTITULODATAPGTO", [](Session& s, Args& a) {
    if (arg(a, 0).IsClear()) return;
    Binds b{{"n", a[0]}, {"t", arg(a, 1)}, {"e", arg(a, 2)}};
    s.Execute("UPDATE TALVO_FIN.TITULO_PAGAR SET DATA_VENCIMENTO = (SELECT MAX(O.DATA_VENCIMENTO) "
              "  FROM TALVO_FIN.TITULO_PAGAR O WHERE O.SEQUENCIAL_NOTA_ENTRADA = :n "
              "   AND O.SEQUENCIAL_TRIBUTACAO_ENTRADA IS NULL) "
              " WHERE SEQUENCIAL_NOTA_ENTRADA = :n AND SEQUENCIAL_TRIBUTACAO_ENTRADA IS NOT NULL "
              "   AND (:t IS NULL OR SEQUENCIAL_TRIBUTACAO_ENTRADA = :t) AND (:e IS NULL OR CODIGO_EMPRESA = :e) "
              "   AND EXISTS (SELECT 1 FROM TALVO_FIN.TITULO_PAGAR O WHERE O.SEQUENCIAL_NOTA_ENTRADA = :n "
              "                  AND O.SEQUENCIAL_TRIBUTACAO_ENTRADA IS NULL AND O.DATA_VENCIMENTO IS NOT NULL)", b);
  }));
  list.push_back(Procedure("TALVO_GER.PKG_TABELA_RATEIO_ITEM.INCLUIR_CUSTO_TITULO_PAGAR", [](Session& s, Args& a) {
    if (arg(a, 0).IsClear() || arg(a, 1).IsClear())
      throw OracleError("ORA-06550: INCLUIR_CUSTO_TITULO_PAGAR: tabela e título obrigatórios");
    Binds bt{{"t", a[1]}};
    auto ct = s.Query("SELECT NVL(VALOR, 0) FROM TALVO_FIN.TITULO_PAGAR WHERE SEQUENCIAL_TITULO_PAGAR = :t", bt);
    if (!ct->Next()) throw OracleError("ORA-20001: Título a pagar não encontrado.");
    const std::int64_t total = centavos(ct->Value(0).AsFloat());
    ct.reset();
    struct Linha { Variant empenho, objeto; };
    std::vector<Linha> linhas;
    std::vector<double> pesos;
    double soma = 0;
    Binds bi{{"r", a[0]}};
    auto c = s.Query("SELECT CODIGO_EMPENHO, CODIGO_OBJETO_CUSTO, NVL(PERCENTUAL, 0) FROM TALVO_GER.TABELA_RATEIO_ITEM "
                     " WHERE ID_TABELA_RATEIO = :r ORDER BY ID_TABELA_RATEIO_ITEM", bi);
    while (c->Next()) {
      linhas.push_back({c->Value(0), c->Value(1)});
      pesos.push_back(c->Value(2).AsFloat());
      soma += c->Value(2).AsFloat();
    }
    c.reset();
    if (linhas.empty()) throw OracleError("ORA-20001: Tabela de rateio sem itens.");
    const auto alvo = static_cast<std::int64_t>(std::llround(static_cast<double>(total) * soma / 100.0));
    const std::vector<std::int64_t> partes = proporcional(alvo, pesos);
    for (std::size_t i = 0; i < linhas.size(); ++i) {
      Binds bl{{"t", a[1]}, {"o", linhas[i].objeto}, {"e", linhas[i].empenho}, {"v", reais(partes[i])}};
      s.Execute("INSERT INTO TALVO_FIN.CUSTO_TITULO_PAGAR (ID_CUSTO_TITULO_PAGAR, SEQUENCIAL_TITULO_PAGAR, "
                "CODIGO_OBJETO_CUSTO, CODIGO_EMPENHO, VALOR, ORIGEM) "
                "VALUES (TALVO_FIN.SQ_CUSTO_TITULO_PAGAR.NEXTVAL, :t, :o, :e, :v, 'M')", bl);
    }
  }));
  list.push_back(Function("TALVO_FIN.PKG_OCORRENCIA_PAGAR.PERMISSAO_USUARIO", [](Session& s, Args& a) {
    if (a.empty() || a[0].IsClear()) return Variant(0.0);
    platform::oracle::Binds b{{"k", a[0]}, {"u", Variant(s.User())}};
    auto c = s.Query("SELECT COUNT(*), SUM(CASE WHEN UPPER(USUARIO) = UPPER(:u) THEN 1 ELSE 0 END) "
                     "  FROM TALVO_FIN.OCORRENCIA_PAGAR_USUARIO WHERE ID_OCORRENCIA_PAGAR = :k",
                     b);
    if (!c->Next() || c->Value(0).AsFloat() == 0) return Variant(1.0);
    return Variant(!c->Value(1).IsClear() && c->Value(1).AsFloat() > 0 ? 1.0 : 0.0);
  }));
  list.push_back(Function("TALVO_MAT.PKG_ORDEM_COMPRA_ENTREGUE.CONCATENA_ORDEM_COMPRA", [](Session& s, Args& a) {
    if (a.empty() || a[0].IsClear()) return Variant::Null();
    platform::oracle::Binds b{{"k", a[0]}};
    auto c = s.Query("SELECT NUMERO_ORDEM_COMPRA || '/' || ANO_ORDEM_COMPRA FROM TALVO_MAT.ORDEM_COMPRA_ENTREGUE "
                     " WHERE SEQUENCIAL_NOTA_ENTRADA = :k ORDER BY ANO_ORDEM_COMPRA, NUMERO_ORDEM_COMPRA",
                     b);
    std::string texto;
    while (c->Next()) texto += (texto.empty() ? "" : ", ") + c->Value(0).AsString();
    return texto.empty() ? Variant::Null() : Variant(texto);
  }));
  list.push_back(Procedure(
      "TALVO_FIN.COMPLEMENTO_TITULO",
      [](Session& s, Args& a) {
        while (a.size() < 4) a.emplace_back();
        platform::oracle::Binds b{{"k", a[0]}};
        auto c = s.Query("SELECT N.NOTA_ENTRADA, (SELECT COUNT(*) FROM TALVO_FIN.TITULO_PAGAR T\n"
                         "  WHERE T.SEQUENCIAL_NOTA_ENTRADA = N.SEQUENCIAL_NOTA_ENTRADA)\n"
                         "  FROM TALVO_MAT.NOTA_ENTRADA N WHERE N.SEQUENCIAL_NOTA_ENTRADA = :k",
                         b);
        if (!c->Next()) {
          a[3] = Variant::Null();
          return;
        }
        const std::string nota = c->Value(0).IsClear() ? std::string() : c->Value(0).AsString();
        const long tipo = a[1].IsClear() ? 0 : static_cast<long>(a[1].AsFloat());
        std::string numero = nota;
        if (tipo == 1) numero += "/" + std::to_string(c->Value(1).AsInteger() + 1);
        else if (tipo == 2 && !a[2].IsClear() && !a[2].AsString().empty()) numero += "-" + a[2].AsString();
        a[3] = Variant(numero);
      },
      {3}));
}

}  // namespace suite
