// Modalidades.h - the modality editor of a payable title driven from the
// payable editor on the demo database (src/suite/DemoTitulos.cpp): title 501
// (open, 2210.00, supplier 10 with bank 341 and a random PIX key).
#pragma once

#include "payables/U_Titulo_Pagar_Detalhe_Modalidade.h"
#include "payables/tests/Titulos.h"
#include "platform/vcl/StdCtrls.h"

#include <algorithm>
#include <functional>
#include <string>

namespace payables::teste {

using platform::db::TDataSetState;

constexpr const char* kModalidade = "F_Titulo_Pagar_Detalhe_Modalidade";

class Modalidades : public Titulos {
 protected:
  /// The payable editor on `titulo`, "Ad&iciona" clicked, `acao` run in the modality editor, then closed.
  void NaModalidade(int titulo, const std::function<void(TF_Titulo_Pagar_Detalhe_Modalidade&, TCustomForm&)>& acao,
                    bool novo = true, const std::function<void(TF_Titulo_Pagar_Detalhe&)>& antes = {}) {
    Lista(titulo);
    TScriptedDriver script;
    script.On(kEditor, [&](TCustomForm& f) {
      TScriptedDriver sub;
      sub.On(kModalidade, [&](TCustomForm& m) {
        m_gravou = false;
        acao(*F_Titulo_Pagar_Detalhe_Modalidade, m);
        if (!m_gravou) {
          // the row given up, so that closing asks nothing
          if (M().State() != TDataSetState::dsBrowse) M().Cancel();
          M().CancelUpdates();
          UserClick(m, "B_Sair");
        }
      });
      UserSelectTab(f, "TabSheet4");
      if (antes) antes(*F_Titulo_Pagar_Detalhe);
      UserClick(f, novo ? "SpeedButton1" : "SpeedButton2");
      EXPECT_TRUE(sub.Done()) << sub.Pending() << TranscriptText();
      TScriptedDriver sair;
      sair.Reply(mrNo, "Dados alterados");
      UserClick(f, "B_Sair");
    });
    ClearTranscript();
    try {
      m_lista->B_Altera->Click();
    } catch (...) {
      ADD_FAILURE() << TranscriptText();
      throw;
    }
    EXPECT_EQ(script.Error(), "");
    m_lista->Free();
    m_lista = nullptr;
  }
  TQuery& M() { return *F_Titulo_Pagar_Detalhe->Q_Titulo_Modalidade; }
  /// Set by an action whose save closed the editor.
  bool m_gravou = false;
  void Banco(TF_Titulo_Pagar_Detalhe_Modalidade& e, int banco, const char* leiaute, const char* codigo,
             const char* fgts = "0") {
    if (banco) M().FieldByName("CODIGO_BANCO_MODALIDADE").SetAsInteger(banco);
    else M().FieldByName("CODIGO_BANCO_MODALIDADE").Clear();
    e.leiaute_pagfor = leiaute;
    M().FieldByName("MODALIDADE_PAGAMENTO").SetAsString(codigo);
    M().FieldByName("PAGAMENTO_FGTS").SetAsString(fgts);
    e.MostraTabBanco();
  }
  /// Each control of the comma-separated `mostrados` visible, each of `escondidos` hidden (its own flag).
  static void Visibilidade(TF_Titulo_Pagar_Detalhe_Modalidade& e, const std::string& mostrados,
                           const std::string& escondidos) {
    for (const std::string* lista : {&mostrados, &escondidos})
      for (std::size_t i = 0; i < lista->size();) {
        const std::size_t f = std::min(lista->find(',', i), lista->size());
        const std::string nome = lista->substr(i, f - i);
        EXPECT_EQ(e.Controle(nome).Visible(), lista == &mostrados) << nome;
        i = f + 1;
      }
  }
  std::string Visiveis(const TPageControl& p) {
    std::string s;
    for (int i = 0; i < p.PageCount(); ++i)
      if (p.Pages(i)->TabVisible()) s += std::string(s.empty() ? "" : ",") + p.Pages(i)->Name();
    return s;
  }
  std::string Modalidades501() {
    return Coluna("SELECT CODIGO_BANCO_MODALIDADE || ':' || MODALIDADE_PAGAMENTO || ':' || VALOR FROM "
                  "TALVO_FIN.TITULO_PAGAR_MODALIDADE WHERE SEQUENCIAL_TITULO_PAGAR = 501 ORDER BY 1");
  }
};

}  // namespace payables::teste
