// PkgNfe.cpp - TALVO_NFE's display routines for situations and emission modes.
//
//   DESCRICAO_SITUACAO_TELAS(SITUACAO IN OUT, COR_LABEL OUT)
//       the caption and the colour name of a screen's situation box, by the
//       box's code (not an invoice's SITUACAO); an unknown code stays as it
//       came, in the window-text colour.
//   DESCRICAO_SITUACAO(SITUACAO [, TIPO])
//       the text of a situation: TIPO 'NE' an entry invoice's, 'NF' (or no
//       TIPO, as the document manager calls it) an electronic document's,
//       which also knows the manager's letters P and G; an unknown code
//       reads as itself, NULL as NULL.
//   PKG_NOTA_FISCAL.LINHA_DIGITAVEL_NOTA(SEQUENCIAL_NOTA)
//       the payment line of the note's first boleto; NULL without one (the
//       boleto data of outgoing notes is not kept here: always NULL).
//   DESCRICAO_FORMA_EMISSAO(FORMA)
//       the NF-e emission mode (tpEmis) by its number; unknown: NULL.
//   PKG_NOTA_FISCAL.VALIDAREGRATRANSPORTADORA(ID_NOTA)
//       the carrier rule before a send: a note whose freight is by a carrier
//       (MODALIDADE_FRETE not 9) names one; this suite keeps no freight data
//       on the note, so every note passes.
//   PKG_NOTA_FISCAL.DENEGAR_NFE_FACADE(ID_NOTA)
//       the note denied (SITUACAO 'G'); ORA-20001 for an unknown note.
//   PKG_NOTA_FISCAL.SETARFORMAEMISSAO(ID_NOTA, FORMA, JUSTIFICATIVA)
//       the emission mode and its reason on the note (the reason only for a
//       contingency mode); ORA-20001 for an unknown note.
//   PKG_NOTA_FISCAL.CANCELAR_NFE(ID_NOTA, REIMPRIME, JUSTIFICATIVA, DATA, MOTIVO, ID_RECEPCAO, PEDIDO_DESTINO)
//       the database side of a cancellation: the note records the
//       justification, the date, the motive ('D' or 'N'), the reception and
//       the destination order, the reprint flag and the user, and is cancelled
//       (SITUACAO 'C'), as is its outgoing invoice in TALVO_MAT.NOTA_SAIDA;
//       ORA-20001 for an unknown note. The caller's transaction decides.
//   PKG_NOTA_FISCAL.GERAR_NFE(SEQUENCIAL_NOTA, ORIGEM, FLAG)
//       rebuilds the note's header from its source: an entry invoice (ORIGEM
//       'ES') gives its issue date and total; other origins keep the row.
//   PKG_ITEM_NOTA.GERAR_ITEM_NFE(ITEM, ORIGEM, FLAG)
//       the same for one source item; the NF-e items keep their rows here
//       (no item of this suite links back to its source item).
//   TALVO_PDV.DATAVIGENCIANOTATECNICA(CODIGO, EMPRESA, MODELO, VERSAO, AMBIENTE)
//       from when a technical note applies (TALVO_PDV.VIGENCIA_NOTA_TECNICA):
//       the company's own row, else the row of every company (EMPRESA NULL);
//       NULL when the note is not registered.
//   TALVO_FIS.PKG_CTE.DESCRICAO_SITUACAO(SITUACAO), TALVO_FIS.PKG_MDFE.DESCRICAO_SITUACAO(SITUACAO)
//       the text of a CT-e's or an MDF-e's situation letter (D P A G C, and E
//       for a closed MDF-e); an unknown letter reads as itself, NULL as NULL.
//   TALVO_FIS.PKG_CTE.DESCRICAO_FORMA_EMISSAO(FORMA), TALVO_FIS.PKG_MDFE.DESCRICAO_FORMA_EMISSAO(FORMA)
//       the CT-e modes 1 Normal, 5 FS-DA, 7 SVC-RS, 8 SVC-SP; the MDF-e modes
//       1 Normal, 2 Contingência; unknown: NULL.
//   TALVO_NFE.CHAVE_ACESSO_CONTINGENCIA(ID_NOTA)
//       the 36 digits of a note issued on security paper (FS-DA): state code,
//       emission mode, the recipient's document (14), the total in cents (14),
//       own ICMS 1 or 2 (1 when an item carries ICMS), ICMS ST 2, the day of
//       issue and a modulo-11 check digit; NULL for an unknown note.
//   TALVO.VALIDA_GTIN(CODIGO)
//       1 when the code is a GTIN-8, -12, -13 or -14 of digits whose last one
//       is its GS1 check digit, else 0 (NULL too).
#include "suite/Registry.h"

#include "platform/SysUtils.h"
#include "platform/Exception.h"
#include "platform/oracle/Session.h"

namespace suite {

namespace {

using platform::Variant;

struct Texto {
  const char* codigo;
  const char* texto;
};

struct Caixa {
  const char* codigo;
  const char* legenda;
  const char* cor;
};

// The situation boxes of the entry-invoice screens.
constexpr Caixa kCaixas[] = {
    {"D", "* Abertas", "clWindowText"},  {"V", "* Advertências", "clOlive"},
    {"I", "* Divergentes", "clRed"},     {"C", "* Canceladas", "clGray"},
    {"R", "* Denegadas", "clMaroon"},    {"F", "* Fechadas", "clGreen"},
    {"O", "* Ag. Análise", "clPurple"},  {"L", "* Analisado", "clNavy"},
};

// SITUACAO of TALVO_MAT.NOTA_ENTRADA.
constexpr Texto kNotaEntrada[] = {
    {"A", "ABERTA"},      {"D", "DIVERGÊNCIAS"}, {"V", "ADVERTÊNCIAS"}, {"L", "ANALISADO"},
    {"O", "AG. ANÁLISE"}, {"F", "FECHADA"},      {"C", "CANCELADA"},    {"R", "DENEGADA"},
};

// SITUACAO of TALVO_NFE.NOTA_FISCAL.
constexpr Texto kNotaFiscal[] = {
    {"D", "DIGITADA"},    {"V", "VALIDADA"},  {"E", "ENVIADA"},     {"A", "AUTORIZADA"},
    {"J", "REJEITADA"},   {"C", "CANCELADA"}, {"R", "DENEGADA"},    {"I", "INUTILIZADA"},
    {"P", "PROCESSAMENTO"}, {"G", "DENEGADA"},
};

constexpr Texto kFormaEmissao[] = {
    {"1", "Normal"},        {"2", "Contingência FS-IA"},  {"3", "Contingência SCAN"},
    {"4", "Contingência EPEC"}, {"5", "Contingência FS-DA"}, {"6", "Contingência SVC-AN"},
    {"7", "Contingência SVC-RS"}, {"9", "Contingência off-line"},
};

// SITUACAO of TALVO_FIS.CTE and SITUACAO_MDFE of TALVO_FIS.MDFE.
constexpr Texto kDocumentoTransporte[] = {
    {"D", "DIGITAÇÃO"}, {"P", "PROCESSAMENTO"}, {"A", "AUTORIZADO"},
    {"G", "DENEGADO"},  {"C", "CANCELADO"},     {"E", "ENCERRADO"},
};

constexpr Texto kFormaEmissaoCTe[] = {
    {"1", "Normal"}, {"5", "Contingência FS-DA"}, {"7", "Contingência SVC-RS"}, {"8", "Contingência SVC-SP"},
};

constexpr Texto kFormaEmissaoMDFe[] = {{"1", "Normal"}, {"2", "Contingência"}};

template <std::size_t N>
const char* procura(const Texto (&tabela)[N], const std::string& codigo) {
  for (const Texto& t : tabela)
    if (codigo == t.codigo) return t.texto;
  return nullptr;
}

/// A mode's text by its number (the first argument); NULL for an unknown or no number.
template <std::size_t N>
std::function<Variant(Session&, Args&)> formaEmissao(const Texto (&tabela)[N]) {
  return [&tabela](Session&, Args& a) {
    if (a.empty() || a[0].IsClear()) return Variant::Null();
    const char* t = procura(tabela, platform::IntToStr(a[0].AsInteger()));
    return t ? Variant(std::string(t)) : Variant::Null();
  };
}

std::string argumento(const Args& a, std::size_t i) {
  return i < a.size() && !a[i].IsClear() ? platform::Trim(a[i].AsString()) : std::string();
}

}  // namespace

void PkgNfe(RoutineList& list) {
  list.push_back(Procedure(
      "TALVO_NFE.DESCRICAO_SITUACAO_TELAS",
      [](Session&, Args& a) {
        if (a.size() < 2) return;
        const std::string codigo = argumento(a, 0);
        a[1] = Variant("clWindowText");
        for (const Caixa& c : kCaixas)
          if (codigo == c.codigo) {
            a[0] = Variant(c.legenda);
            a[1] = Variant(c.cor);
          }
      },
      {0, 1}));
  list.push_back(Function("TALVO_NFE.DESCRICAO_SITUACAO", [](Session&, Args& a) {
    if (a.empty() || a[0].IsClear()) return Variant::Null();
    const std::string codigo = argumento(a, 0);
    const bool documento = a.size() < 2 || argumento(a, 1) == "NF";
    const char* t = documento ? procura(kNotaFiscal, codigo) : procura(kNotaEntrada, codigo);
    return Variant(t ? std::string(t) : codigo);
  }));
  list.push_back(Function("TALVO_NFE.PKG_NOTA_FISCAL.LINHA_DIGITAVEL_NOTA",
                          [](Session&, Args&) { return Variant::Null(); }));
  list.push_back(Procedure("TALVO_NFE.PKG_NOTA_FISCAL.VALIDAREGRATRANSPORTADORA", [](Session&, Args&) {}));
  list.push_back(Procedure("TALVO_NFE.PKG_NOTA_FISCAL.DENEGAR_NFE_FACADE", [](Session& s, Args& a) {
    platform::oracle::Binds b{{"id", a.empty() ? Variant::Null() : a[0]}};
    if (s.Execute("UPDATE TALVO_NFE.NOTA_FISCAL SET SITUACAO = 'G' WHERE ID_NOTA_FISCAL = :id", b) == 0)
      throw platform::Exception("ORA-20001: NF-e não encontrada");
  }));
  list.push_back(Procedure("TALVO_NFE.PKG_NOTA_FISCAL.SETARFORMAEMISSAO", [](Session& s, Args& a) {
    if (a.size() < 3) throw platform::Exception("ORA-06553: PLS-306: wrong number or types of arguments");
    const bool normal = !a[1].IsClear() && a[1].AsInteger() == 1;
    platform::oracle::Binds b{{"id", a[0]}, {"f", a[1]}, {"j", normal ? Variant::Null() : a[2]}};
    if (s.Execute("UPDATE TALVO_NFE.NOTA_FISCAL SET FORMA_EMISSAO = :f, JUSTIFICATIVA_CONTINGENCIA = :j "
                  "WHERE ID_NOTA_FISCAL = :id",
                  b) == 0)
      throw platform::Exception("ORA-20001: NF-e não encontrada");
  }));
  list.push_back(Procedure("TALVO_NFE.PKG_NOTA_FISCAL.CANCELAR_NFE", [](Session& s, Args& a) {
    if (a.size() < 7) throw platform::Exception("ORA-06553: PLS-306: wrong number or types of arguments");
    platform::oracle::Binds b{{"id", a[0]}, {"r", a[1]}, {"j", a[2]}, {"d", a[3]}, {"m", a[4]}, {"rec", a[5]},
                              {"ped", a[6]}};
    if (s.Execute("UPDATE TALVO_NFE.NOTA_FISCAL SET SITUACAO = 'C', REIMPRIME_NOTA = :r, "
                  "JUSTIFICATIVA_CANCELAMENTO = :j, DATA_CANCELAMENTO = :d, MOTIVO_CANCELAMENTO = :m, "
                  "ID_RECEPCAO_FISICA = :rec, SEQUENCIAL_PEDIDO_DESTINO = :ped, USUARIO_CANCELAMENTO = USER "
                  "WHERE ID_NOTA_FISCAL = :id",
                  b) == 0)
      throw platform::Exception("ORA-20001: NF-e não encontrada");
    s.Execute("UPDATE TALVO_MAT.NOTA_SAIDA SET SITUACAO = 'C' WHERE ID_NOTA_FISCAL = :id", b);
  }));
  list.push_back(Procedure("TALVO_NFE.PKG_NOTA_FISCAL.GERAR_NFE", [](Session& s, Args& a) {
    if (a.size() < 2 || a[1].IsClear() || platform::Trim(a[1].AsString()) != "ES") return;
    platform::oracle::Binds b{{"seq", a[0]}};
    s.Execute("UPDATE TALVO_NFE.NOTA_FISCAL SET "
              "DATA_EMISSAO = (SELECT NE.DATA_EMISSAO FROM TALVO_MAT.NOTA_ENTRADA NE "
              "WHERE NE.SEQUENCIAL_NOTA_ENTRADA = :seq), "
              "VALOR_TOTAL = (SELECT NE.VALOR_TOTAL FROM TALVO_MAT.NOTA_ENTRADA NE "
              "WHERE NE.SEQUENCIAL_NOTA_ENTRADA = :seq) "
              "WHERE SEQUENCIAL_NOTA = :seq AND ORIGEM = 'ES'",
              b);
  }));
  list.push_back(Procedure("TALVO_NFE.PKG_ITEM_NOTA.GERAR_ITEM_NFE", [](Session&, Args&) {}));
  list.push_back(Function("TALVO_PDV.DATAVIGENCIANOTATECNICA", [](Session& s, Args& a) {
    if (a.size() < 5) return Variant::Null();
    platform::oracle::Binds b{{"c", a[0]}, {"e", a[1]}, {"m", a[2]}, {"v", a[3]}, {"a", a[4]}};
    auto c = s.Query(
        "SELECT DATA_VIGENCIA FROM TALVO_PDV.VIGENCIA_NOTA_TECNICA WHERE CODIGO_TECNICO = :c AND MODELO_DOCUMENTO = :m"
        " AND VERSAO = :v AND AMBIENTE = :a AND (CODIGO_EMPRESA = :e OR CODIGO_EMPRESA IS NULL)"
        " ORDER BY CODIGO_EMPRESA NULLS LAST",
        b);
    return c->Next() ? c->Value(0) : Variant::Null();
  }));
  list.push_back(Function("TALVO_NFE.DESCRICAO_FORMA_EMISSAO", formaEmissao(kFormaEmissao)));
  list.push_back(Function("TALVO_NFE.CHAVE_ACESSO_CONTINGENCIA", [](Session& s, Args& a) {
    if (a.empty() || a[0].IsClear()) return Variant::Null();
    platform::oracle::Binds b{{"id", a[0]}};
    auto c = s.Query(
        "SELECT SUBSTR(NF.CHAVE_ACESSO, 1, 2), TO_CHAR(NVL(NF.FORMA_EMISSAO, 1)),"
        " LPAD(NVL(TALVO.SO_NUMERO(NF.DOCUMENTO_DEST), '0'), 14, '0'),"
        " LPAD(TO_CHAR(ROUND(NVL(NF.VALOR_TOTAL, 0) * 100)), 14, '0'),"
        " (SELECT DECODE(SIGN(NVL(SUM(I.VALOR_ICMS), 0)), 1, '1', '2') FROM TALVO_NFE.ITEM_NOTA I"
        "   WHERE I.ID_NOTA_FISCAL = NF.ID_NOTA_FISCAL),"
        " TO_CHAR(NF.DATA_EMISSAO, 'DD')"
        " FROM TALVO_NFE.NOTA_FISCAL NF WHERE NF.ID_NOTA_FISCAL = :id",
        b);
    if (!c->Next()) return Variant::Null();
    std::string t;
    for (int i = 0; i < 6; ++i) t += (i == 5 || i == 4) && c->Value(i).IsClear() ? (i == 4 ? "2" : "00")
                                                                                 : c->Value(i).AsString();
    t.insert(t.size() - 2, "2");  // ICMS ST
    int soma = 0, peso = 2;
    for (auto it = t.rbegin(); it != t.rend(); ++it) {
      soma += (*it - '0') * peso;
      peso = peso == 9 ? 2 : peso + 1;
    }
    const int dv = 11 - soma % 11;
    return Variant(t + std::to_string(dv >= 10 ? 0 : dv));
  }));
  list.push_back(Function("TALVO.VALIDA_GTIN", [](Session&, Args& a) {
    const std::string c = a.empty() || a[0].IsClear() ? std::string() : platform::Trim(a[0].AsString());
    if (c.size() != 8 && c.size() != 12 && c.size() != 13 && c.size() != 14) return Variant(0);
    int soma = 0;
    for (std::size_t i = 0; i < c.size(); ++i) {
      if (c[i] < '0' || c[i] > '9') return Variant(0);
      // weights 3, 1, 3 ... from the digit left of the check digit
      if (i + 1 < c.size()) soma += (c[i] - '0') * ((c.size() - 1 - i) % 2 == 1 ? 3 : 1);
    }
    return Variant((10 - soma % 10) % 10 == c.back() - '0' ? 1 : 0);
  }));
  for (const char* pacote : {"TALVO_FIS.PKG_CTE", "TALVO_FIS.PKG_MDFE"}) {
    list.push_back(Function(std::string(pacote) + ".DESCRICAO_SITUACAO", [](Session&, Args& a) {
      if (a.empty() || a[0].IsClear()) return Variant::Null();
      const std::string codigo = argumento(a, 0);
      const char* t = procura(kDocumentoTransporte, codigo);
      return Variant(t ? std::string(t) : codigo);
    }));
  }
  list.push_back(Function("TALVO_FIS.PKG_CTE.DESCRICAO_FORMA_EMISSAO", formaEmissao(kFormaEmissaoCTe)));
  list.push_back(Function("TALVO_FIS.PKG_MDFE.DESCRICAO_FORMA_EMISSAO", formaEmissao(kFormaEmissaoMDFe)));
}

}  // namespace suite
