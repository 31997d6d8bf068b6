// CadastroBancoSuite.h - the fixture of the bank registry's screen tests:
// the demo database (27 banks; 001 homologated through its account; 341
// with a default barcode type of three fields and a debit mapping; two
// financial products; histories 10, 11 of credit and 20, 21 of debit kind)
// and sessions that open the list as the payment-modality editor does.
#pragma once

#include "banking/cadastro/U_Banco.h"
#include "banking/cadastro/U_Banco_Detalhe.h"
#include "core/tests/TelaSuite.h"
#include "platform/db/Query.h"
#include "platform/vcl/ScriptedDriver.h"
#include "platform/vcl/UserInput.h"

#include <functional>
#include <string>

namespace banking::teste {

class CadastroBanco : public core::teste::TelaSuite {
 protected:
  using Script = platform::vcl::TScriptedDriver;
 public:
  using Acao = std::function<void(platform::vcl::TCustomForm&)>;

 protected:
  /// The list opened by its opener; `passos` queue what happens inside it
  /// (the list's own steps and its editors'); the list is closed at the end.
  void Sessao(const std::function<void(Script&)>& passos) {
    Script s;
    passos(s);
    s.On("F_Banco", [](platform::vcl::TCustomForm& f) { platform::vcl::UserClick(f, "B_Sair"); });
    AbreCadastroBancos();
    EXPECT_TRUE(s.Done()) << s.Pending() << s.Error();
  }
  /// The list's steps: the bank with that code made current, then B_Altera.
  static Acao AlteraBanco(int codigo) {
    return [codigo](platform::vcl::TCustomForm& f) {
      ASSERT_TRUE(F_Banco->Q_Banco->Locate("CODIGO_BANCO", platform::Variant(codigo)));
      platform::vcl::UserClick(f, "B_Altera");
    };
  }
  static Acao Clica(const char* nome) {
    return [nome](platform::vcl::TCustomForm& f) { platform::vcl::UserClick(f, nome); };
  }
  static TF_Banco_Detalhe& Editor() { return *F_Banco->F_Banco_Detalhe; }
  static platform::db::TQuery& Banco() { return *F_Banco->Q_Banco; }
  std::string Texto(const std::string& sql) {
    const platform::Variant v = Valor(sql);
    return v.IsClear() ? "<null>" : v.AsString();
  }
};

}  // namespace banking::teste
