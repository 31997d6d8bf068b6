// U_Copia_Config_Boleto.cpp - the copy of a barcode type and its layout to a
// bank.
//
// The copy is one block of two INSERT ... SELECT statements: the type with
// the next key of SQ_TIPO_CODBAR, then its fields with keys of
// SQ_CONFIG_BOLETO under the type's new key (CURRVAL); a source type that
// no longer exists copies nothing. It runs under one transaction guard, so a
// failure leaves neither the type nor any field behind.
#include "banking/cadastro/U_Copia_Config_Boleto.h"

#include "banking/cadastro/Controles.h"
#include "core/RotinasBanco.h"
#include "core/forms/U_PesquisaGlobal.h"
#include "platform/Exception.h"
#include "platform/SysUtils.h"
#include "platform/db/Database.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"

#include <cstdlib>
#include <string>

namespace banking {

using namespace platform::vcl;
using cadastro::CriaControle;
using cadastro::CriaRotulo;
using platform::Variant;

namespace {

constexpr const char* kAdvertencia = ".:: Advertência ::.";

// Copying type 7 with 12 fields to bank 5 might create type 20; CURRVAL then gives 20 to all 12
// new fields. If type 7 is gone, the first insert draws no key and CURRVAL would not be that of a
// new type, so the EXISTS keeps the second insert empty too. CODIGO_BARRA_PADRAO is not in the
// column list, so a default type does not carry its mark to a bank that may already have one.
constexpr const char* kCopia =
    "BEGIN /*PRG #3564*/\n"
    "  INSERT INTO TALVO_FIN.TIPO_CODBAR (ID_TIPO_CODBAR, CODIGO_BANCO, DESCRICAO)\n"
    "  SELECT TALVO_FIN.SQ_TIPO_CODBAR.NEXTVAL, :Codigo_Banco_Destino, T.DESCRICAO\n"
    "    FROM TALVO_FIN.TIPO_CODBAR T\n"
    "   WHERE T.ID_TIPO_CODBAR = :id_tipo_codbar_origem;\n"
    "  INSERT INTO TALVO_FIN.CONFIG_BOLETO (SEQUENCIAL_CONFIG_BOLETO, CODIGO_BANCO, ID_TIPO_CODBAR, ORDEM,\n"
    "                                       DESCRICAO, NOME_CAMPO, POSICAO, TAMANHO, TIPO)\n"
    "  SELECT TALVO_FIN.SQ_CONFIG_BOLETO.NEXTVAL, :Codigo_Banco_Destino, TALVO_FIN.SQ_TIPO_CODBAR.CURRVAL,\n"
    "         C.ORDEM, C.DESCRICAO, C.NOME_CAMPO, C.POSICAO, C.TAMANHO, C.TIPO\n"
    "    FROM TALVO_FIN.CONFIG_BOLETO C\n"
    "   WHERE C.ID_TIPO_CODBAR = :id_tipo_codbar_origem\n"
    "     AND EXISTS (SELECT 1 FROM TALVO_FIN.TIPO_CODBAR T WHERE T.ID_TIPO_CODBAR = :id_tipo_codbar_origem);\n"
    "END;";

/// The edit's whole number; 0 when it holds none.
double numero(const std::string& texto) {
  const std::string t = platform::Trim(texto);
  // Only plain digits count: " 007 " gives 7, while "12a", "-5" and "1.5" give 0. Callers take 0
  // as no bank at all.
  if (t.empty() || t.find_first_not_of("0123456789") != std::string::npos) return 0;
  return std::strtod(t.c_str(), nullptr);
}

}  // namespace

TF_Copia_Config_Boleto::TF_Copia_Config_Boleto(TComponent* owner) : TFilter(owner) {
  SetName("F_Copia_Config_Boleto");
  SetCaption("Copiar Configuração do Boleto de um Banco para Outro");
  SetBounds(0, 0, 480, 200);
  CriaRotulo(this, this, "Label1", "Banco Origem", 8, 50);
  lblBancoOrigem = CriaRotulo(this, this, "lblBancoOrigem", "", 110, 50, nullptr, 340);
  CriaRotulo(this, this, "Label2", "Tipo CodBar", 8, 76);
  lblTipoCodBar = CriaRotulo(this, this, "lblTipoCodBar", "", 110, 76, nullptr, 340);
  edtBanco = CriaControle<TEdit>(this, this, "edtBanco", 110, 104, 60, 21);
  CriaRotulo(this, this, "Label3", "Banco Destino", 8, 106, edtBanco);
  b_banco = CriaControle<TSpeedButton>(this, this, "b_banco", 172, 103, 23, 22);
  lblNomeBanco = CriaRotulo(this, this, "lblNomeBanco", "", 200, 106, nullptr, 260);
  // Lets through digits, backspace and Enter; setting k to 0 discards the key. Text that is not
  // typed, such as the lookup's SetText, does not pass here, so numero checks the content again.
  edtBanco->OnKeyPress = [](TObject*, char& k) {
    if (!((k >= '0' && k <= '9') || k == '\b' || k == '\r')) k = 0;
  };
  edtBanco->OnExit = [this](TObject* s) { edtBancoExit(s); };
  edtBanco->OnKeyDown = [this](TObject*, WORD& key, TShiftState) {
    if (key == VK_F3 && b_banco->Enabled()) b_banco->Click();
  };
  b_banco->OnClick = [this](TObject* s) { b_bancoClick(s); };
  // Puts this form's handler on the OK button; that handler calls the TFilter one itself.
  B_OK->OnClick = [this](TObject* s) { B_OKClick(s); };
}

TF_Copia_Config_Boleto::~TF_Copia_Config_Boleto() = default;

void TF_Copia_Config_Boleto::b_bancoClick(TObject*) {
  if (!core::F_PesquisaGlobal) core::F_PesquisaGlobal = Create<core::TF_PesquisaGlobal>(nullptr);
  core::TF_PesquisaGlobal& p = *core::F_PesquisaGlobal;
  p.Query->Close();
  p.Query->SQL.SetText(
      "SELECT /*PRG #3564*/ Nome \"Nome\", codigo_banco \"Código\" FROM TALVO_FIN.Banco\n"
      " WHERE nome like :wordsearch");
  p.ResultField = 2;
  p.WordSearch = true;
  const Variant escolha = p.Open();
  if (escolha.IsClear()) return;
  edtBanco->SetText(escolha.AsString());
  // Setting the text by code is not leaving the field, so the exit is called to show the chosen
  // bank's name.
  edtBancoExit(b_banco);
}

// Only refreshes the name beside the code. An unknown bank leaves the label blank without a
// message or a hold on the focus; the refusal comes in B_OKClick.
void TF_Copia_Config_Boleto::edtBancoExit(TObject*) {
  const double codigo = numero(edtBanco->Text());
  if (codigo == 0) {
    lblNomeBanco->SetCaption("");
    return;
  }
  const Variant nome = core::BuscaValorCampo("TALVO_FIN.Banco", "NOME", "CODIGO_BANCO", "", Variant(codigo));
  lblNomeBanco->SetCaption(nome.IsClear() ? "" : nome.AsString());
}

void TF_Copia_Config_Boleto::B_OKClick(TObject* Sender) {
  TFilter::B_OKClick(Sender);
  // The destination is read and looked up again from the edit, not judged by the label, which is
  // only for display.
  const double destino = numero(edtBanco->Text());
  const Variant existe =
      destino == 0 ? Variant::Null()
                   : core::BuscaValorCampo("TALVO_FIN.Banco", "CODIGO_BANCO", "CODIGO_BANCO", "", Variant(destino));
  if (existe.IsClear()) {
    Application->MessageBox("Banco Destino informado (" + edtBanco->Text() + ") não encontrado !\n" +
                                "Informe um Banco válido!",
                            kAdvertencia, MB_OK | MB_ICONWARNING);
    return;
  }
  try {
    // The guard is declared inside the try, so on an exception it is destroyed before the
    // handler's message appears, and the transaction does not wait for the user to close it.
    platform::db::TransactionGuard tx(*platform::db::TDatabase::FindDatabase("Data_Base"));
    auto q = core::NovaQuery();
    q->Name = "Q_ExecCopia";
    q->SQL.SetText(kCopia);
    // Each parameter is set once by name, though the block uses both of them more than once.
    q->ParamByName("id_tipo_codbar_origem").SetAsFloat(idTipoCodBarOrigem);
    q->ParamByName("Codigo_Banco_Destino").SetAsFloat(destino);
    q->ExecSQL();
    tx.Commit();
    // Set only after Commit has succeeded, so a true value means that the copy is in the database.
    Copiou = true;
  } catch (const platform::Exception& e) {
    // The exception ends here: the user sees its text, and the form's caller gets no exception,
    // only a Copiou that this attempt has not set.
    Application->MessageBox(std::string("Problemas ao Copiar Tipo. Processo Cancelado!\n\n") + e.what(),
                            kAdvertencia, MB_OK | MB_ICONWARNING);
  }
}

}  // namespace banking
