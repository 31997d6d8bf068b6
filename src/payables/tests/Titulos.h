// Titulos.h - the payable list and its editor on the demo database
// (src/suite/DemoTitulos.cpp), opened as the invoice editor opens them.
#pragma once

#include "entry_invoice/tests/NotaSuite.h"
#include "payables/U_Titulo_Pagar.h"
#include "payables/U_Titulo_Pagar_Detalhe.h"
#include "platform/Variant.h"
#include "platform/db/Query.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/ScriptedDriver.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/UserInput.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace payables::teste {

using platform::Variant;
using platform::db::TQuery;
using namespace platform::vcl;

constexpr const char* kEditor = "F_Titulo_Pagar_Detalhe";

inline bool Editando(const TQuery& q) {
  return q.State() == platform::db::TDataSetState::dsInsert || q.State() == platform::db::TDataSetState::dsEdit;
}

class Titulos : public entry_invoice::teste::NotaSuite {
 protected:
  void SetUp() override {
    NotaSuite::SetUp();
    ASSERT_TRUE(VencimentosRegistrados());
  }
  void TearDown() override {
    if (F_Titulo_Pagar) F_Titulo_Pagar->Free();
    NotaSuite::TearDown();
  }
  /// The list created as the invoice editor creates it and opened on `chave` (0: by the flags).
  TF_Titulo_Pagar& Lista(double chave, const char* aberto = "S", const char* liquidado = "S",
                         const char* vencido = "S") {
    Application->CreateForm(m_lista);
    TQuery& q = *m_lista->Q_TituloPagar;
    q.Close();
    q.ParamByName("CHAVE").SetAsFloat(chave);
    q.ParamByName("EMPRESA").SetAsInteger(0);
    q.ParamByName("ABERTO").SetAsString(aberto);
    q.ParamByName("LIQUIDADO").SetAsString(liquidado);
    q.ParamByName("VENCIDO").SetAsString(vencido);
    q.Open();
    return *m_lista;
  }
  /// The editor opened on `titulo` through the list's change action, `acao` run in it, then closed.
  void Editor(int titulo, const std::function<void(TF_Titulo_Pagar_Detalhe&, TCustomForm&)>& acao,
              const std::function<void(TScriptedDriver&)>& depois = {}) {
    Lista(titulo);
    TScriptedDriver script;
    script.On(kEditor, [&](TCustomForm& f) {
      acao(*F_Titulo_Pagar_Detalhe, f);
      TScriptedDriver sair;
      sair.Reply(mrNo, "Dados alterados");
      UserClick(f, "B_Sair");
    });
    if (depois) depois(script);
    ClearTranscript();
    try {
      m_lista->B_Altera->Click();
    } catch (...) {
      ADD_FAILURE() << TranscriptText();
      throw;
    }
    EXPECT_EQ(script.Error(), "");
    EXPECT_TRUE(script.Done()) << script.Pending();
    m_lista->Free();
    m_lista = nullptr;
  }
  TQuery& T() { return *m_lista->Q_TituloPagar; }
  std::string Guardado(const std::string& coluna, int titulo) {
    const Variant v = Valor("SELECT " + coluna + " FROM TALVO_FIN.TITULO_PAGAR WHERE SEQUENCIAL_TITULO_PAGAR = " +
                            std::to_string(titulo));
    return v.IsNull() ? "<null>" : v.AsString();
  }
  /// Everything stored of the titles and what hangs on them, to compare before and after.
  std::string Foto() {
    return Coluna("SELECT SEQUENCIAL_TITULO_PAGAR || ':' || NVL(TO_CHAR(SEQUENCIAL_NOTA_ENTRADA), '-') || ':' || VALOR "
                  "|| ':' || NVL(OBSERVACAO, '-') || ':' || ORIGEM FROM TALVO_FIN.TITULO_PAGAR ORDER BY 1") +
           "|" + Coluna("SELECT SEQUENCIAL_NOTA_ENTRADA || ':' || SEQUENCIAL_TITULO_PAGAR FROM "
                        "TALVO_MAT.VENCIMENTOS_NOTA ORDER BY 1") +
           "|" + Coluna("SELECT SEQUENCIAL_TITULO_PAGAR || ':' || VALOR FROM TALVO_FIN.CUSTO_TITULO_PAGAR ORDER BY 1");
  }
  TF_Titulo_Pagar* m_lista = nullptr;
};

}  // namespace payables::teste
