// EditorBench.h - a demo suite database file with the entry-invoice list shown
// and its record editor created, for the editor's benchmarks.
#pragma once

#include "BancoBench.h"

#include "entry_invoice/U_Nota_Entrada_Detalhe_Novo.h"
#include "entry_invoice/U_Nota_Entrada_Novo.h"
#include "platform/oracle/Session.h"
#include "platform/vcl/Forms.h"
#include "suite/Suite.h"

namespace bench {

class EditorBench : public BancoBench {
 public:
  /// The demo database as its user, on company 1.
  explicit EditorBench(const char* nome) : BancoBench(nome, true) {
    session->SetUser(suite::kDemoUser, 1);
    platform::oracle::Binds none;
    session->Execute("BEGIN TALVO.PKG_TALVO.SET_EMPRESA(1); END;", none);
  }

  /// The rows are in: connects the dataset layer, shows the list and takes its editor.
  void AbreLista() {
    Liga();
    lista = platform::vcl::Create<entry_invoice::TF_Nota_Entrada_Novo>(nullptr);
    lista->Show();
    editor = dynamic_cast<entry_invoice::TF_Nota_Entrada_Detalhe_Novo*>(lista->F_Nota_Entrada_Detalhe_Novo);
    editor->MainTable = lista->Q_Nota_Entrada;
  }

  entry_invoice::TF_Nota_Entrada_Novo* lista = nullptr;
  entry_invoice::TF_Nota_Entrada_Detalhe_Novo* editor = nullptr;
};

}  // namespace bench
