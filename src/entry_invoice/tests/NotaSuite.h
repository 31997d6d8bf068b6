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
#include "entry_invoice/tests/Orfaos.h"
#include "platform/Exception.h"
#include "platform/SysUtils.h"
#include "platform/db/Query.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/ScriptedDriver.h"
#include "platform/vcl/UserInput.h"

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

/// A stored value as a query reads it ("<null>" for none).
struct Linha {
  std::string consulta;
  std::string esperado;
};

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

  /// Rows left pointing at a row that is gone (Orfaos.h); "" when there are none.
  std::string Orfaos() { return teste::Orfaos(*session); }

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

  // the item road's and the clerk's road's tests
  /// Each query's first column of its first row, against the table.
  void Confere(const std::vector<Linha>& linhas) {
    for (const Linha& l : linhas) {
      SCOPED_TRACE(l.consulta);
      const platform::Variant v = Valor(l.consulta);
      EXPECT_EQ(v.IsNull() ? std::string("<null>") : v.AsString(), l.esperado);
    }
  }
  /// In the item editor of a new item: the material (its exit applies the rules), the quantity and the price.
  static void DigitaItem(platform::vcl::TCustomForm& f, const char* material, const char* quantidade,
                         const char* preco) {
    platform::vcl::UserType(f, "DBEdit1", material);
    platform::vcl::UserFocus(f, "DBEdit13");
    platform::vcl::UserType(f, "DBEdit13", quantidade);
    platform::vcl::UserType(f, "DBEdit3", preco);
    platform::vcl::UserFocus(f, "DBEdit11");
  }
  /// A CIAP category computes no ICMS for the item: the supplier's base and value are typed on the ICMS tab.
  static void DigitaIcms(platform::vcl::TCustomForm& f, const char* base, const char* valor) {
    using namespace platform::vcl;
    UserSelectTab(f, "TabSheet10");
    UserClick(f, "chkLiberadaBaseICMS");
    UserType(f, "DBEdit43", base);
    UserFocus(f, "DBEdit13");
    UserClick(f, "chkLiberadoICMS");
    UserType(f, "DBEdit44", valor);
    UserFocus(f, "DBEdit13");
  }
  /// The asset page of the demo's scale (material 7103): described, the CIAP credit of 5.400,00 ticked.
  static void DescreveBalanca(platform::vcl::TCustomForm& f) {
    using namespace platform::vcl;
    UserSelectTab(f, "TabSheet1");
    UserSelectTab(f, "TabSheet11");
    UserType(f, "DBEdit21", "BALANÇA RODOVIÁRIA 80 T");
    UserClick(f, "cbGerarCIAP");
    UserType(f, "DBValorCredito", "5400");
    UserFocus(f, "DBEdit21");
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

/// The list shown on one of its tabs and searched, as the person finds it.
class ListaNaAba : public NotaSuite {
 protected:
  void TearDown() override {
    if (lista) lista->Free();
    lista = nullptr;
    NotaSuite::TearDown();
  }
  /// The list created and shown on tab `aba`; `inicio` (when given) gets the
  /// date 30 days back; then the search runs.
  void AbreNaAba(const char* aba, const char* inicio = nullptr) {
    lista = NovaLista();
    lista->Show();
    platform::vcl::UserSelectTab(*lista, aba);
    if (inicio) platform::vcl::UserType(*lista, inicio, platform::DateToStr(platform::Date() - 30));
    Pesquisa();
  }
  /// f run as a click runs it: an error goes to the application's handler.
  template <class F>
  void Acao(F&& f) {
    try {
      f();
    } catch (const platform::Exception&) {
      platform::vcl::Application->HandleException(lista);
    }
  }
  void Pesquisa() { Acao([&] { platform::vcl::UserClick(*lista, "btnLocaliza"); }); }

  TF_Nota_Entrada_Novo* lista = nullptr;
};

}  // namespace entry_invoice::teste
