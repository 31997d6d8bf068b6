// Fixture.h - shared pieces of the form-layer tests: a clean application
// state per test and a small record form over a memory table.
#pragma once

#include "platform/Exception.h"
#include "platform/db/DataSet.h"
#include "platform/db/MemoryData.h"
#include "platform/vcl/DBCtrls.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/ScriptedDriver.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/UserInput.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace vcltest {

using namespace platform::vcl;
using platform::Variant;
using platform::db::TDataSetState;
using platform::db::TDataSource;
using platform::db::TFieldType;
using platform::db::TRxMemoryData;

/// Every test starts with an empty transcript, no exception hook, the default cursor.
class VclTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ClearTranscript();
    Application->OnException = nullptr;
    Screen->SetCursor(crDefault);
  }
  void TearDown() override {
    Application->ProcessMessages();
    Application->OnException = nullptr;
  }
};

/// A record form in the style of the library's editors: a code edit whose
/// exit checks the code (unknown: warning, focus back, silent abort; known:
/// fills the description), a name edit, a grid, speed buttons B_Grava
/// (writes the field being edited, posts, closes) and B_Sair (closes); the
/// closing asks "Dados alterados. Deseja gravar o registro?" while editing.
class TF_Cadastro : public TForm {
 public:
  explicit TF_Cadastro(TComponent* owner = nullptr) : TForm(owner) {
    SetName("F_Cadastro");
    SetCaption("Cadastro");
    KeyPreview = true;
    Q.Name = "Q_Produto";
    Q.AddField("CODIGO", TFieldType::ftInteger);
    Q.AddField("NOME", TFieldType::ftString, 40);
    Q.AddField("DESCRICAO", TFieldType::ftString, 40);
    Q.Open();
    Q.AppendRecord({10, "Arroz", "Cereal"});
    Q.AppendRecord({20, "Feijão", "Leguminosa"});
    Q.First();

    B_Grava = new TSpeedButton(this);
    B_Grava->SetName("B_Grava");
    B_Grava->SetCaption("&Grava");
    B_Grava->SetParent(this);
    B_Sair = new TSpeedButton(this);
    B_Sair->SetName("B_Sair");
    B_Sair->SetCaption("&Sair");
    B_Sair->SetParent(this);
    DBEdit_Codigo = new TDBEdit(this);
    DBEdit_Codigo->SetName("DBEdit_Codigo");
    DBEdit_Codigo->SetParent(this);
    DBEdit_Codigo->SetDataSource(&DS);
    DBEdit_Codigo->SetDataField("CODIGO");
    DBEdit_Nome = new TDBEdit(this);
    DBEdit_Nome->SetName("DBEdit_Nome");
    DBEdit_Nome->SetParent(this);
    DBEdit_Nome->SetDataSource(&DS);
    DBEdit_Nome->SetDataField("NOME");
    Grid = new TDBGrid(this);
    Grid->SetName("DBGrid1");
    Grid->SetParent(this);
    Grid->SetDataSource(&DS);

    DBEdit_Codigo->OnEnter = [this](TObject*) { m_codigoOnEntry = DBEdit_Codigo->Text(); };
    DBEdit_Codigo->OnExit = [this](TObject*) {
      ++exitsRun;
      if (DBEdit_Codigo->Text() == m_codigoOnEntry) return;
      const int code = Q.FieldByName("CODIGO").AsInteger();
      if (!kCodes.count(code)) {
        MessageDlg("Código não cadastrado!", TMsgDlgType::mtWarning, mbOK);
        DBEdit_Codigo->SetFocus();
        platform::Abort();
      }
      Q.FieldByName("DESCRICAO").SetAsString(code == 20 ? "Leguminosa" : "Cereal");
      m_codigoOnEntry = DBEdit_Codigo->Text();
    };
    B_Grava->OnClick = [this](TObject*) {
      SetActiveControl(nullptr);  // the pending exit and text reach the dataset
      if (Q.State() != TDataSetState::dsBrowse) Q.Post();
      Close();
    };
    B_Sair->OnClick = [this](TObject*) { Close(); };
    OnClose = [this](TObject*, TCloseAction& action) {
      if (Q.State() == TDataSetState::dsBrowse) return;
      switch (MessageDlg("Dados alterados. Deseja gravar o registro?",
                         TMsgDlgType::mtConfirmation, mbYesNoCancel)) {
        case mrYes: Q.Post(); break;
        case mrNo: Q.Cancel(); break;
        default: action = TCloseAction::caNone; break;
      }
    };
  }

  TRxMemoryData Q;
  TDataSource DS{&Q};
  TSpeedButton* B_Grava;
  TSpeedButton* B_Sair;
  TDBEdit* DBEdit_Codigo;
  TDBEdit* DBEdit_Nome;
  TDBGrid* Grid;
  int exitsRun = 0;
  const std::set<int> kCodes{10, 20, 30};

 private:
  std::string m_codigoOnEntry;
};

}  // namespace vcltest
