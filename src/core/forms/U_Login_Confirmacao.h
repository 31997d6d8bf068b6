// U_Login_Confirmacao.h - the dialog that asks for a database user name and
// password before an operation a person must confirm.
//
// The pair is proved by opening a second connection, Database_Login, with
// the main connection's parameters but the typed user name and password; it
// runs nothing there. The caller creates the dialog in F_Login_Confirmacao,
// may disable Usuario, shows it modally and reads conectou, current_user and
// Usuario before releasing it.
//
// The typed password lives in Senha and, while connecting, in
// Database_Login's parameters; both are wiped as soon as the attempt is over
// (and when the dialog closes). No message, transcript or log holds it.
#pragma once

#include "core/forms/C_Filter.h"

#include <memory>
#include <string>

namespace platform::db {
class TDatabase;
class TQuery;
}  // namespace platform::db
namespace platform::vcl {
class TEdit;
class TImage;
class TLabel;
class TMenuItem;
class TPopupMenu;
}  // namespace platform::vcl

namespace core {

class TF_Login_Confirmacao : public TFilter {
 public:
  explicit TF_Login_Confirmacao(platform::vcl::TComponent* owner = nullptr);
  ~TF_Login_Confirmacao() override;
  VCL_CLASS(TF_Login_Confirmacao, TFilter)

  platform::vcl::TLabel* Label1;  ///< "Digite o nome do usuário e a senha"
  platform::vcl::TLabel* Label2;  ///< "Usuário"
  platform::vcl::TLabel* Label3;  ///< "Senha"
  platform::vcl::TImage* Image1;
  /// Upper case as typed.
  platform::vcl::TEdit* Usuario;
  /// Lower case as typed, shown as "*".
  platform::vcl::TEdit* Senha;
  /// "SELECT /*PRG #4760*/ * FROM DUAL" on "Data_Base".
  std::unique_ptr<platform::db::TQuery> Query1;
  /// The checking connection "Database_Senha"; never runs a statement.
  std::unique_ptr<platform::db::TDatabase> Database_Login;
  /// Attached to no control: "Ok" (Enter) and "Cancel" (Esc).
  platform::vcl::TPopupMenu* PopupMenu1;
  platform::vcl::TMenuItem* Ok1;
  platform::vcl::TMenuItem* Cancel1;

  /// The pair was accepted.
  bool conectou = false;
  /// The accepted user name.
  std::string current_user;

  virtual void FormShow(platform::vcl::TObject* Sender);
  virtual void FormActivate(platform::vcl::TObject* Sender);
  virtual void FormClose(platform::vcl::TObject* Sender, platform::vcl::TCloseAction& Action);
  virtual void UsuarioExit(platform::vcl::TObject* Sender);
  virtual void UsuarioKeyDown(platform::vcl::TObject* Sender, platform::vcl::WORD& Key,
                              platform::vcl::TShiftState Shift);
  virtual void SenhaKeyDown(platform::vcl::TObject* Sender, platform::vcl::WORD& Key,
                            platform::vcl::TShiftState Shift);
  /// Nothing: Enter does not move to the next field.
  void FormKeyPress(platform::vcl::TObject* Sender, char& Key) override;
  /// Tries the pair; "Senha e usuário não combinam !" and the focus in Senha when refused.
  void B_OKClick(platform::vcl::TObject* Sender) override;
  void B_CancelaClick(platform::vcl::TObject* Sender) override;
  virtual void BitBtn2Click(platform::vcl::TObject* Sender);

 private:
  void apagaSenha();
  void apagaParametros();
};

extern TF_Login_Confirmacao* F_Login_Confirmacao;

/// PERMITE_CLIENTE_DEV_ROMANEIO of the user typed in F_Login_Confirmacao is 1; false without the dialog.
bool permiteClienteDevRomaneio();

}  // namespace core
