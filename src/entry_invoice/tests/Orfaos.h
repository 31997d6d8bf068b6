// Orfaos.h - rows of the suite database left pointing at a row that is gone.
//
// Walks every foreign key the file declares (read from the file itself, so a
// key added to the schema is walked too) with its own columns, and the one
// relation the schema cannot declare: a distribution line belongs to its item
// by invoice, material and warehouse. The delete paths' tests call it after
// each delete.
#pragma once

#include "platform/oracle/Session.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <string>
#include <vector>

namespace entry_invoice::teste {

/// Rows left pointing at a row that is gone, one line each ("TABLE (COLUMNS) -> PARENT: n"): every key the
/// file declares, walked by its own columns, and the distribution lines, which belong to their item by
/// invoice, material and warehouse; "" when there are none.
inline std::string Orfaos(platform::oracle::Session& session) {
  sqlite3* db = session.NativeHandle();
  auto linhas = [db](const std::string& sql) {
    std::vector<std::vector<std::string>> r;
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) {
      ADD_FAILURE() << sql << ": " << sqlite3_errmsg(db);
      return r;
    }
    while (sqlite3_step(st) == SQLITE_ROW) {
      std::vector<std::string> l;
      for (int i = 0; i < sqlite3_column_count(st); ++i) {
        const auto* t = sqlite3_column_text(st, i);
        l.emplace_back(t ? reinterpret_cast<const char*>(t) : "");
      }
      r.push_back(std::move(l));
    }
    sqlite3_finalize(st);
    return r;
  };
  struct Chave {
    std::string filho, pai, de, para;
  };
  std::vector<Chave> chaves;
  for (const auto& t : linhas("SELECT name FROM sqlite_schema WHERE type = 'table' ORDER BY name"))
    for (const auto& k : linhas("SELECT id, \"table\", \"from\", \"to\" FROM pragma_foreign_key_list('" + t[0] +
                                "') ORDER BY id, seq")) {
      if (chaves.empty() || chaves.back().filho != t[0] || chaves.back().de.find("#" + k[0] + ":") != 0)
        chaves.push_back({t[0], k[1], "#" + k[0] + ":", ""});
      Chave& c = chaves.back();
      c.de += (c.de.back() == ':' ? "" : ",") + k[2];
      c.para += (c.para.empty() ? "" : ",") + k[3];
    }
  EXPECT_GT(chaves.size(), 40u) << "the suite's keys are declared";
  std::string r;
  for (const Chave& c : chaves) {
    const std::string de = c.de.substr(c.de.find(':') + 1);
    std::string onde, liga;
    std::size_t a = 0, b = 0;
    for (;;) {
      const std::size_t fa = de.find(',', a), fb = c.para.find(',', b);
      const std::string x = de.substr(a, fa - a), y = c.para.substr(b, fb - b);
      onde += (onde.empty() ? "" : " AND ") + ("F.\"" + x + "\" IS NOT NULL");
      liga += (liga.empty() ? "" : " AND ") + ("P.\"" + y + "\" = F.\"" + x + "\"");
      if (fa == std::string::npos || fb == std::string::npos) break;
      a = fa + 1;
      b = fb + 1;
    }
    const auto n = linhas("SELECT COUNT(*) FROM \"" + c.filho + "\" F WHERE " + onde + " AND NOT EXISTS (SELECT 1 FROM \"" +
                          c.pai + "\" P WHERE " + liga + ")");
    if (!n.empty() && n[0][0] != "0") r += c.filho + " (" + de + ") -> " + c.pai + ": " + n[0][0] + "\n";
  }
  const auto linhasSemItem = linhas(
      "SELECT COUNT(*) FROM TALVO_MAT__OBJETO_CUSTO_ITEM_ENTRADA L WHERE NOT EXISTS (SELECT 1 FROM "
      "TALVO_MAT__ITEM_ENTRADA I WHERE I.SEQUENCIAL_NOTA_ENTRADA = L.SEQUENCIAL_NOTA_ENTRADA AND "
      "I.CODIGO_MATERIAL = L.CODIGO_MATERIAL AND I.CODIGO_ALMOXARIFADO = L.CODIGO_ALMOXARIFADO)");
  if (!linhasSemItem.empty() && linhasSemItem[0][0] != "0")
    r += "TALVO_MAT__OBJETO_CUSTO_ITEM_ENTRADA (SEQUENCIAL_NOTA_ENTRADA,CODIGO_MATERIAL,CODIGO_ALMOXARIFADO) -> "
         "TALVO_MAT__ITEM_ENTRADA: " + linhasSemItem[0][0] + "\n";
  return r;
}

}  // namespace entry_invoice::teste
