// Efeitos.cpp - what the suite's database does by itself when rows are
// written (the server's triggers), installed on every session as temporary
// triggers of the connection:
//
//   TALVO_FIN.HISTORICO_OCORRENCIA, a row of a type that updates the title
//   (OCORRENCIA_PAGAR.ATUALIZA_TITULO 1) by its CAMPO_MODIFICACAO:
//     "V" the title's DATA_VENCIMENTO := the complement's date (its digits,
//         ddmmyyyy, as the occurrence editor's date mask keeps them)
//     "R" NUMERO_TITULO_BANCO := the complement
//     "U" NUMERO_TITULO := the complement
//   the field's value before is kept in the row's VALOR_ANTERIOR (a date as
//   ddmmyyyy); deleting the row puts that value back. A complement that is no
//   date leaves the due date as it was.
//
//   TALVO_FIN.TITULO_PAGAR, an advance or contract title (ORIGEM "A", "T")
//   given an invoice (SEQUENCIAL_NOTA_ENTRADA set by an update): its
//   TALVO_MAT.VENCIMENTOS_NOTA row for that invoice, with the invoice's
//   supplier and VALOR_PAGO the smaller of the title's open value (VALOR less
//   its links, compensations and reimbursements) and what the invoice still
//   lacks (VALOR_TOTAL less its links), never below 0; none when the link is there.
#include "suite/Suite.h"

#include "platform/Exception.h"
#include "platform/SysUtils.h"
#include "platform/oracle/Session.h"

#include <sqlite3.h>

#include <string>

namespace suite {

namespace {

/// The statement as the connection runs it, its binds :NAME read from the trigger's `linha` (NEW or OLD).
std::string nativo(platform::oracle::Session& s, const std::string& sql, const char* linha,
                   std::initializer_list<const char*> binds) {
  std::string t = s.NativeText(sql);
  for (const char* b : binds)
    t = platform::StringReplace(t, std::string(":") + b, std::string(linha) + "." + b,
                                platform::ReplaceFlags::ReplaceAll);
  return t;
}

void executa(platform::oracle::Session& s, const std::string& sql) {
  char* erro = nullptr;
  if (sqlite3_exec(s.NativeHandle(), sql.c_str(), nullptr, nullptr, &erro) != SQLITE_OK) {
    const std::string texto = erro ? erro : "?";
    sqlite3_free(erro);
    throw platform::Exception("suite: efeito não instalado: " + texto + " em " + sql);
  }
}

bool temTabelas(platform::oracle::Session& s, std::initializer_list<std::string> tabelas) {
  for (const std::string& t : tabelas) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(s.NativeHandle(), "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?1", -1, &st,
                           nullptr) != SQLITE_OK)
      return false;
    sqlite3_bind_text(st, 1, t.c_str(), -1, SQLITE_TRANSIENT);
    const bool ha = sqlite3_step(st) == SQLITE_ROW;
    sqlite3_finalize(st);
    if (!ha) return false;
  }
  return true;
}

/// The table's own name on the connection: the word after FROM.
std::string nomeNativo(platform::oracle::Session& s, const char* tabela) {
  const std::string t = s.NativeText(std::string("SELECT 1 FROM ") + tabela);
  const std::size_t de = t.find("FROM ") + 5;
  return t.substr(de, t.find(' ', de) - de);
}

}  // namespace

void InstallEffects(platform::oracle::Session& s) {
  const std::string tabela = nomeNativo(s, "TALVO_FIN.HISTORICO_OCORRENCIA");
  const std::string titulo = nomeNativo(s, "TALVO_FIN.TITULO_PAGAR");
  // a file whose schemas lack them gets them by its upgrade, which installs the effects again
  if (!temTabelas(s, {tabela, titulo, nomeNativo(s, "TALVO_FIN.OCORRENCIA_PAGAR"), nomeNativo(s, "TALVO_MAT.VENCIMENTOS_NOTA"),
                      nomeNativo(s, "TALVO_FIN.ADIANTAMENTO_FORNECEDOR"), nomeNativo(s, "TALVO_FIN.ADIANTAMENTO_RESARCIMENTO"),
                      nomeNativo(s, "TALVO_MAT.NOTA_ENTRADA")}))
    return;
  const std::string campo =
      "(SELECT O.CAMPO_MODIFICACAO FROM TALVO_FIN.OCORRENCIA_PAGAR O WHERE O.ID_OCORRENCIA_PAGAR = "
      ":ID_OCORRENCIA_PAGAR AND O.ATUALIZA_TITULO = 1)";
  const std::string quando = nativo(s, "SELECT 1 FROM DUAL WHERE " + campo + " IN ('V', 'R', 'U')", "NEW",
                                    {"ID_OCORRENCIA_PAGAR"});
  const std::string anterior = nativo(
      s,
      "UPDATE TALVO_FIN.HISTORICO_OCORRENCIA SET VALOR_ANTERIOR = (SELECT DECODE(" + campo +
          ", 'V', TO_CHAR(T.DATA_VENCIMENTO, 'DDMMYYYY'), 'R', T.NUMERO_TITULO_BANCO, T.NUMERO_TITULO) "
          "FROM TALVO_FIN.TITULO_PAGAR T WHERE T.SEQUENCIAL_TITULO_PAGAR = :SEQUENCIAL_TITULO_PAGAR) "
          "WHERE ID_HISTORICO_OCORRENCIA = :ID_HISTORICO_OCORRENCIA",
      "NEW", {"ID_OCORRENCIA_PAGAR", "SEQUENCIAL_TITULO_PAGAR", "ID_HISTORICO_OCORRENCIA"});
  auto aplica = [&](const char* linha, const char* valor) {
    const std::string v = std::string(":") + valor;
    return nativo(s,
                  "UPDATE TALVO_FIN.TITULO_PAGAR SET\n"
                  " DATA_VENCIMENTO = CASE WHEN " + campo + " = 'V' AND LENGTH(" + v +
                      ") = 8 THEN TO_DATE(" + v + ", 'DDMMYYYY') ELSE DATA_VENCIMENTO END,\n"
                  " NUMERO_TITULO_BANCO = CASE WHEN " + campo + " = 'R' THEN " + v + " ELSE NUMERO_TITULO_BANCO END,\n"
                  " NUMERO_TITULO = CASE WHEN " + campo + " = 'U' THEN " + v + " ELSE NUMERO_TITULO END\n"
                  " WHERE SEQUENCIAL_TITULO_PAGAR = :SEQUENCIAL_TITULO_PAGAR",
                  linha, {"ID_OCORRENCIA_PAGAR", "SEQUENCIAL_TITULO_PAGAR", valor});
  };
  executa(s, "CREATE TEMP TRIGGER IF NOT EXISTS ORA__EFEITO_OCORRENCIA_INSERT AFTER INSERT ON " + tabela +
                 " WHEN EXISTS (" + quando + ") BEGIN " + anterior + "; " + aplica("NEW", "COMPLEMENTO") +
                 "; END");
  const std::string quandoOld = nativo(s, "SELECT 1 FROM DUAL WHERE " + campo + " IN ('V', 'R', 'U')", "OLD",
                                       {"ID_OCORRENCIA_PAGAR"});
  const std::string vinculo = nativo(
      s,
      "INSERT INTO TALVO_MAT.VENCIMENTOS_NOTA (SEQUENCIAL_NOTA_ENTRADA, SEQUENCIAL_TITULO_PAGAR, CODIGO_FORNECEDOR, "
      "VALOR_PAGO)\n"
      "SELECT N.SEQUENCIAL_NOTA_ENTRADA, :SEQUENCIAL_TITULO_PAGAR, N.CODIGO_FORNECEDOR,\n"
      "       GREATEST(0, LEAST(NVL(:VALOR, 0)\n"
      "         - NVL((SELECT SUM(V.VALOR_PAGO) FROM TALVO_MAT.VENCIMENTOS_NOTA V\n"
      "                 WHERE V.SEQUENCIAL_TITULO_PAGAR = :SEQUENCIAL_TITULO_PAGAR), 0)\n"
      "         - NVL((SELECT SUM(AF.VALOR_COMPENSADO) FROM TALVO_FIN.ADIANTAMENTO_FORNECEDOR AF\n"
      "                 WHERE AF.SEQUENCIAL_TITULO_PAGAR = :SEQUENCIAL_TITULO_PAGAR), 0)\n"
      "         - NVL((SELECT SUM(AR.VALOR) FROM TALVO_FIN.ADIANTAMENTO_FORNECEDOR AF,\n"
      "                       TALVO_FIN.ADIANTAMENTO_RESARCIMENTO AR\n"
      "                 WHERE AF.SEQUENCIAL_TITULO_PAGAR = :SEQUENCIAL_TITULO_PAGAR\n"
      "                   AND AR.ID_ADIANTAMENTO_FORNECEDOR = AF.ID_ADIANTAMENTO_FORNECEDOR), 0),\n"
      "         NVL(N.VALOR_TOTAL, 0) - NVL((SELECT SUM(V.VALOR_PAGO) FROM TALVO_MAT.VENCIMENTOS_NOTA V\n"
      "                                       WHERE V.SEQUENCIAL_NOTA_ENTRADA = N.SEQUENCIAL_NOTA_ENTRADA), 0)))\n"
      "  FROM TALVO_MAT.NOTA_ENTRADA N\n"
      " WHERE N.SEQUENCIAL_NOTA_ENTRADA = :SEQUENCIAL_NOTA_ENTRADA\n"
      "   AND NOT EXISTS (SELECT 1 FROM TALVO_MAT.VENCIMENTOS_NOTA V\n"
      "                    WHERE V.SEQUENCIAL_NOTA_ENTRADA = N.SEQUENCIAL_NOTA_ENTRADA\n"
      "                      AND V.SEQUENCIAL_TITULO_PAGAR = :SEQUENCIAL_TITULO_PAGAR)",
      "NEW", {"SEQUENCIAL_TITULO_PAGAR", "SEQUENCIAL_NOTA_ENTRADA", "VALOR"});
  executa(s, "CREATE TEMP TRIGGER IF NOT EXISTS ORA__EFEITO_TITULO_VINCULADO AFTER UPDATE OF SEQUENCIAL_NOTA_ENTRADA ON " +
                 titulo +
                 " WHEN NEW.ORIGEM IN ('A', 'T') AND NEW.SEQUENCIAL_NOTA_ENTRADA IS NOT NULL"
                 " AND (OLD.SEQUENCIAL_NOTA_ENTRADA IS NULL OR OLD.SEQUENCIAL_NOTA_ENTRADA <> NEW.SEQUENCIAL_NOTA_ENTRADA)"
                 " BEGIN " + vinculo + "; END");
  executa(s, "CREATE TEMP TRIGGER IF NOT EXISTS ORA__EFEITO_OCORRENCIA_DELETE AFTER DELETE ON " + tabela +
                 " WHEN EXISTS (" + quandoOld + ") AND OLD.VALOR_ANTERIOR IS NOT NULL BEGIN " +
                 aplica("OLD", "VALOR_ANTERIOR") + "; END");
}

}  // namespace suite
