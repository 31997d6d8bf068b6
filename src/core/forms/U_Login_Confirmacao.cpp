// U_Login_Confirmacao.cpp - the user-confirmation dialog.
//
// OK copies the parameters of the main connection ("Data_Base") into
// Database_Login, puts the typed user name and password in, and connects:
// the connection factory checks the pair against the database's users
// (ORA-01017 when it does not match). Whatever goes wrong there, the user
// sees only "Senha e usuário não combinam !". The password is overwritten in
// every copy made here once the attempt is over; a refused one is cleared
// from Senha, so the next attempt is typed again.
#include "core/forms/U_Login_Confirmacao.h"

#include "core/DataModule_Library.h"
#include "core/RotinasBanco.h"
#include "platform/SysUtils.h"
#include "platform/db/Database.h"
#include "platform/db/Query.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/StdCtrls.h"

#include <algorithm>

namespace core {

using namespace platform::vcl;
using platform::db::TDatabase;

TF_Login_Confirmacao* F_Login_Confirmacao = nullptr;

namespace {

/// Overwrites the value of "PASSWORD" in place, then drops the line.
void apagaParametro(platform::TStringList& params) {
  const int i = params.IndexOfName("PASSWORD");
  if (i < 0) return;
  std::string& linha = params[std::size_t(i)];
  std::fill(linha.begin(), linha.end(), '\0');
  params.Delete(std::size_t(i));
}

template <class T>
T* novo(TCustomForm& form, const char* nome, int l, int t, int w, int h) {
  auto* c = new T(&form);
  c->SetName(nome);
  c->SetParent(&form);
  c->SetBounds(l, t, w, h);
  return c;
}

}  // namespace

TF_Login_Confirmacao::TF_Login_Confirmacao(TComponent* owner) : TFilter(owner) {
  SetName("F_Login_Confirmacao");
  SetCaption("Login");
  SetWidth(320);
  SetHeight(180);
  Image1 = novo<TImage>(*this, "Image1", 8, 45, 48, 48);
  Label1 = novo<TLabel>(*this, "Label1", 64, 45, 240, 13);
  Label1->SetCaption("Digite o nome do usuário e a senha");
  Label2 = novo<TLabel>(*this, "Label2", 64, 72, 60, 13);
  Label2->SetCaption("Usuário");
  Usuario = novo<TEdit>(*this, "Usuario", 128, 68, 160, 21);
  Usuario->SetCharCase(TEditCharCase::ecUpperCase);
  Label3 = novo<TLabel>(*this, "Label3", 64, 100, 60, 13);
  Label3->SetCaption("Senha");
  Senha = novo<TEdit>(*this, "Senha", 128, 96, 160, 21);
  Senha->SetCharCase(TEditCharCase::ecLowerCase);
  Senha->PasswordChar = '*';
  Label2->FocusControl = Usuario;
  Label3->FocusControl = Senha;

  Query1 = std::make_unique<platform::db::TQuery>();
  Query1->Name = "Query1";
  Query1->DatabaseName = "Data_Base";
  Query1->SQL.Add("SELECT /*PRG #4760*/ * FROM DUAL");
  // The platform's "Database_Senha" on the alias "Data_Base": here its
  // parameters, copied from the main connection at each attempt, say where.
  Database_Login = std::make_unique<TDatabase>();
  Database_Login->Name = "Database_Login";
  Database_Login->DatabaseName = "Database_Senha";
  Database_Login->LoginPrompt = false;
  Database_Login->SessionName = "Default";

  PopupMenu1 = new TPopupMenu(this);
  PopupMenu1->SetName("PopupMenu1");
  Ok1 = new TMenuItem(this);
  Ok1->SetName("Ok1");
  Ok1->Caption = "Ok";
  Ok1->ShortCut = TextToShortCut("Enter");
  PopupMenu1->Items().Add(Ok1);
  Cancel1 = new TMenuItem(this);
  Cancel1->SetName("Cancel1");
  Cancel1->Caption = "Cancel";
  Cancel1->ShortCut = TextToShortCut("Esc");
  Cancel1->OnClick = [this](TObject* s) { BitBtn2Click(s); };
  PopupMenu1->Items().Add(Cancel1);

  OnShow = [this](TObject* s) { FormShow(s); };
  OnActivate = [this](TObject* s) { FormActivate(s); };
  OnClose = [this](TObject* s, TCloseAction& a) { FormClose(s, a); };
  OnDestroy = [this](TObject*) { apagaSenha(); };
  Usuario->OnExit = [this](TObject* s) { UsuarioExit(s); };
  Usuario->OnKeyDown = [this](TObject* s, WORD& k, TShiftState sh) { UsuarioKeyDown(s, k, sh); };
  Senha->OnKeyDown = [this](TObject* s, WORD& k, TShiftState sh) { SenhaKeyDown(s, k, sh); };
}

TF_Login_Confirmacao::~TF_Login_Confirmacao() {
  // The controls are gone by now (Free releases them first; OnDestroy wiped Senha).
  Database_Login->Close();
  apagaParametros();
}

void TF_Login_Confirmacao::FormShow(TObject*) {
  conectou = false;
  Query1->Open();
}

void TF_Login_Confirmacao::FormActivate(TObject*) { Usuario->SetText(BuscaUsuarioBanco()); }

void TF_Login_Confirmacao::FormClose(TObject*, TCloseAction&) {
  Database_Login->Close();
  apagaSenha();
}

void TF_Login_Confirmacao::UsuarioExit(TObject*) {
  Usuario->SetText(platform::AnsiUpperCase(Usuario->Text()));
}

void TF_Login_Confirmacao::UsuarioKeyDown(TObject*, WORD& Key, TShiftState) {
  if (Key == VK_ESCAPE) {
    Key = 0;
    B_CancelaClick(this);
  }
}

void TF_Login_Confirmacao::SenhaKeyDown(TObject*, WORD& Key, TShiftState) {
  if (Key == VK_RETURN) {
    Key = 0;
    B_OKClick(this);
  } else if (Key == VK_ESCAPE) {
    Key = 0;
    B_CancelaClick(this);
  }
}

void TF_Login_Confirmacao::FormKeyPress(TObject*, char&) {}

void TF_Login_Confirmacao::apagaSenha() {
  if (!Senha->Text().empty()) {
    Senha->SetText(std::string(Senha->Text().size(), '\0'));
    Senha->SetText("");
  }
  apagaParametros();
}

void TF_Login_Confirmacao::apagaParametros() {
  if (Database_Login->Connected()) return;  // FormClose disconnects first
  platform::TStringList p = Database_Login->Params();
  if (p.IndexOfName("PASSWORD") < 0) return;
  apagaParametro(p);
  Database_Login->SetParams(p);
}

void TF_Login_Confirmacao::B_OKClick(TObject* Sender) {
  try {
    if (!Query1->Active()) Query1->Open();
    Database_Login->Close();
    TDatabase* principal = DataModule_Library ? DataModule_Library->Database1.get() : nullptr;
    platform::TStringList p;
    if (principal) p = principal->Params();
    apagaParametro(p);
    p.SetValues("SERVER NAME", principal ? principal->Params().Values("SERVER NAME") : "");
    p.SetValues("USER NAME", Usuario->Text());
    std::string linha = "PASSWORD=" + Senha->Text();
    p.Add(std::move(linha));
    std::fill(linha.begin(), linha.end(), '\0');
    Database_Login->SetParams(p);
    apagaParametro(p);
    Database_Login->Open();
  } catch (const platform::Exception&) {
    // A wrong pair, an unreachable server: the same answer below.
  }
  if (Database_Login->Connected()) {
    current_user = Usuario->Text();
    conectou = true;
    TFilter::B_OKClick(Sender);
    SetModalResult(mrOk);
    return;
  }
  conectou = false;
  apagaSenha();
  MessageDlg("Senha e usuário não combinam !", TMsgDlgType::mtError, mbOK);
  if (Senha->CanFocus()) Senha->SetFocus();
}

void TF_Login_Confirmacao::B_CancelaClick(TObject* Sender) {
  TFilter::B_CancelaClick(Sender);
  conectou = false;
  Close();
}

void TF_Login_Confirmacao::BitBtn2Click(TObject*) {
  conectou = false;
  Close();
}

bool permiteClienteDevRomaneio() {
  if (!F_Login_Confirmacao) return false;
  const platform::Variant v = BuscaValorCampo("TALVO_RH.FUNCIONARIO", "PERMITE_CLIENTE_DEV_ROMANEIO",
                                              "USERNAME", "", F_Login_Confirmacao->Usuario->Text());
  return !v.IsClear() && v.AsInteger() == 1;
}

}  // namespace core
