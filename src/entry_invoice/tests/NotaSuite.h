// NotaSuite.h - the fixture of the entry-invoice screens' tests.
//
// TelaSuite (a private suite database with the demo data, DEMO as the user,
// a clean form layer) plus company 1 as the session's company, and helpers
// to open the list on a script, read what it lists and what the database
// holds. The demo invoices are described in src/suite/DemoNotas.cpp.
#pragma once

#include "core/tests/TelaSuite.h"
#include "entry_invoice/U_Nota_Entrada_Detalhe_Novo.h"
#include "entry_invoice/U_Nota_Entrada_Novo.h"
#include "platform/Exception.h"
#include "platform/db/Query.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/ScriptedDriver.h"

#include <sqlite3.h>

#include <algorithm>
#include <exception>
#include <functional>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace entry_invoice::teste {

/// SEQUENCIAL_NOTA_ENTRADA of every listed row, in ascending order, ';'-separated.
inline std::string Listadas(platform::db::TDataSet& q) {
  if (!q.Active()) return "<fechada>";
  std::vector<long long> v;
  for (int r = 1; r <= q.RecordCount(); ++r)
    v.push_back(static_cast<long long>(q.RowValue(r, "SEQUENCIAL_NOTA_ENTRADA").AsFloat()));
  std::sort(v.begin(), v.end());
  std::string s;
  for (long long x : v) s += (s.empty() ? "" : ";") + std::to_string(x);
  return s;
}

class NotaSuite : public core::teste::TelaSuite {
 protected:
  void SetUp() override {
    TelaSuite::SetUp();
    Exec("BEGIN TALVO.PKG_TALVO.SET_EMPRESA(1); END;");
  }
  void TearDown() override {
    DefineRelogioLocal({});
    platform::SetClock({});
    TelaSuite::TearDown();
    F_Nota_Entrada_Novo = nullptr;
  }

  /// The list created (FormCreate), not shown.
  TF_Nota_Entrada_Novo* NovaLista() {
    platform::vcl::Application->CreateForm(F_Nota_Entrada_Novo);
    return F_Nota_Entrada_Novo;
  }

  /// The list created and shown, and its record editor set on the list's current row (nullptr if none).
  TF_Nota_Entrada_Detalhe_Novo* ListaComEditor(TF_Nota_Entrada_Novo*& lista) {
    lista = NovaLista();
    lista->Show();
    auto* editor = dynamic_cast<TF_Nota_Entrada_Detalhe_Novo*>(lista->F_Nota_Entrada_Detalhe_Novo);
    if (editor) editor->MainTable = lista->Q_Nota_Entrada;
    return editor;
  }

  static std::string Listadas(platform::db::TDataSet& q) { return teste::Listadas(q); }

  /// Rows left pointing at a row that is gone, one line each ("TABLE (COLUMNS) -> PARENT: n"): every key the
  /// file declares, walked by its own columns, and the distribution lines, which belong to their item by
  /// invoice, material and warehouse; "" when there are none.
  std::string Orfaos() {
    sqlite3* db = session->NativeHandle();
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

  /// The supply-screen mark of the session.
  int Marca() { return Valor("SELECT TALVO_MAT.PKG_NOTA_ENTRADA.GET_NOTA_SUPRIMENTO FROM DUAL").AsInteger(); }

  // the taxes tab's and occurrence reports' tests
  /// The message boxes since the last ClearTranscript, one a line.
  static std::string Mensagens() {
    std::string r;
    for (const platform::vcl::TranscriptEntry& e : platform::vcl::Transcript())
      if (e.kind == platform::vcl::DialogKind::MessageDlg || e.kind == platform::vcl::DialogKind::MessageBox)
        r += e.text + "\n";
    return r;
  }
  /// How many dialogs since the last ClearTranscript held `texto`.
  static int Vezes(const std::string& texto) {
    int n = 0;
    for (const platform::vcl::TranscriptEntry& e : platform::vcl::Transcript())
      n += e.text.find(texto) != std::string::npos;
    return n;
  }
  /// The action's error: "<abort>" for a silent abort, the text of any other, "" when it ran through.
  static std::string Erro(const std::function<void()>& acao) {
    try {
      acao();
    } catch (const platform::EAbort&) {
      return "<abort>";
    } catch (const std::exception& e) {
      return e.what();
    }
    return "";
  }

  // the item saves' tests
  /// What a Brazilian company's item save checks, on the demo's codes (src/suite/DemoItens.cpp): CFOP 1556 with
  /// its credit base 2 and type 101, ICMS situation 500, IPI 03 and PIS/COFINS 70.
  static const std::vector<std::pair<const char*, platform::Variant>>& TributacaoItem() {
    using platform::Variant;
    static const std::vector<std::pair<const char*, Variant>> v = {
        {"CODIGO_NATUREZA_OPERACAO", Variant(1556)}, {"CODIGO_BASE_CREDITO", Variant("2")},
        {"CODIGO_TIPO_CREDITO", Variant("101")},     {"CODIGO_SITUACAO_TRIBUTARIA", Variant("500")},
        {"SITUACAO_TRIBUTARIA_IPI", Variant("03")},   {"SITUACAO_TRIBUTARIA_PIS", Variant("70")},
        {"SITUACAO_TRIBUTARIA_COFINS", Variant("70")}};
    return v;
  }
  /// TributacaoItem as ", COL = value ..." of an item's UPDATE.
  static std::string TributacaoItemSql() {
    std::string r;
    for (const auto& [coluna, valor] : TributacaoItem())
      r += std::string(", ") + coluna + " = " +
           (valor.Type() == platform::VarType::String ? "'" + valor.AsString() + "'" : valor.AsString());
    return r;
  }
  /// TributacaoItem typed into the current row of an item dataset.
  static void TributaItem(platform::db::TDataSet& itens) {
    for (const auto& [coluna, valor] : TributacaoItem()) itens.FieldByName(coluna).SetValue(valor);
  }

  // the asset and CIAP save chain's and the item road's tests
  /// Every row of each query, a row as its columns joined by '|', the rows sorted and one a line under
  /// the query's text: a table's content to compare before and after an action.
  static std::string Conteudo(std::initializer_list<std::string> consultas) {
    std::string r;
    for (const std::string& sql : consultas) {
      platform::db::TQuery q;
      q.DatabaseName = "Data_Base";
      q.SQL.SetText(sql);
      q.Open();
      std::vector<std::string> linhas;
      for (; !q.Eof(); q.Next()) {
        std::string l;
        for (int i = 0; i < q.FieldCount(); ++i)
          l += (i ? "|" : "") + (q.Fields(i).IsNull() ? std::string("<null>") : q.Fields(i).AsString());
        linhas.push_back(std::move(l));
      }
      std::sort(linhas.begin(), linhas.end());
      r += sql + "\n";
      for (const std::string& l : linhas) r += "  " + l + "\n";
    }
    return r;
  }
  /// Conteudo of whole tables: what "the database as it was" compares.
  static std::string Foto(std::initializer_list<const char*> tabelas) {
    std::string r;
    for (const char* t : tabelas) r += Conteudo({std::string("SELECT * FROM ") + t});
    return r;
  }
};

}  // namespace entry_invoice::teste
