// NaNota.h - an invoice of company 2 reached from the entry-invoice list as
// a clerk reaches it, for the tests of its due dates.
#pragma once

#include "entry_invoice/U_Nota_Entrada_Novo.h"
#include "entry_invoice/tests/NotaSuite.h"
#include "platform/Variant.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/ScriptedDriver.h"

#include <gtest/gtest.h>

#include <functional>

namespace payables {

using namespace platform::vcl;

/// Company 2's invoice `nota` double-clicked in the list, its financial tab shown, `acao` run there.
inline void NaNota(int nota, const std::function<void(TCustomForm&)>& acao) {
  TScriptedDriver script;
  script.AutoOk = true;
  script.On("F_Nota_Entrada_Novo", [&](TCustomForm& lista) {
    UserSelect(lista, "Combo_Empresa", 1);
    ASSERT_TRUE(entry_invoice::F_Nota_Entrada_Novo->Q_Nota_Entrada->Locate("SEQUENCIAL_NOTA_ENTRADA", platform::Variant(nota)));
    TScriptedDriver editor;
    editor.On("F_Nota_Entrada_Detalhe_Novo", [&](TCustomForm& f) {
      UserSelectTab(f, "TabSheetCusto");
      acao(f);
      TScriptedDriver talvez;
      talvez.Reply(mrNo, "Dados alterados");
      UserClick(f, "B_Sair");
    });
    UserDblClick(lista, "cxGrid1");
    EXPECT_TRUE(editor.Done()) << editor.Pending() << editor.Error() << TranscriptText();
    UserClick(lista, "B_Sair");
  });
  try {
    entry_invoice::Ex_F_Nota_Entrada_Novo(true);
  } catch (...) {
    ADD_FAILURE() << TranscriptText();
    throw;
  }
  EXPECT_TRUE(script.Done()) << script.Pending() << script.Error() << TranscriptText();
}

}  // namespace payables
