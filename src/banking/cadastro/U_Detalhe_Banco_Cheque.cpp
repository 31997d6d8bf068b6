// U_Detalhe_Banco_Cheque.cpp - the cheque position editors: "Linha" and
// "Coluna" of one printed element on F_Banco->DS_Banco, the year's digits
// and the due-date text. They change the bank row in memory only.
#include "banking/cadastro/U_Detalhe_Banco_Cheque.h"

#include "banking/cadastro/Controles.h"
#include "banking/cadastro/U_Banco.h"
#include "platform/db/DataSet.h"
#include "platform/db/Query.h"
#include "platform/vcl/DBCtrls.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"

#include <cassert>

namespace banking {

using namespace platform::vcl;
using cadastro::CampoDe;
using cadastro::CriaRotulo;

// Builds the small forms that place one printed cheque element, with edits bound straight to
// columns of the current bank row. The base constructor takes the form's name, caption and two
// column names, so the macro-made editors differ in nothing but those values, while the year and
// due-date editors each add one bound control. Showing a form sets its first focus, and leaving it
// pushes the value being typed into the row before the form closes. The open bank list has to
// exist first, because the constructors take its data source.
TF_Detalhe_Banco_Cheque::TF_Detalhe_Banco_Cheque(TComponent* owner, const char* nome, const char* caption,
                                                 const char* linha, const char* coluna)
    : TF_Single_Form(owner) {
  assert(F_Banco && "the cheque editors work on the open bank list");
  SetName(nome);
  SetCaption(caption);
  SetBounds(0, 0, 300, 170);
  platform::db::TDataSource* ds = F_Banco->DS_Banco;
  // linha and coluna are column names of the bank row, such as LINHA_VALOR and COLUNA_VALOR; both
  // edits share one data source and so change the same record.
  SpinEdit1 = CampoDe<TDBEdit>(this, this, "SpinEdit1", ds, linha, 8, 60, 60);
  CriaRotulo(this, this, "Label1", "Linha", 8, 44, SpinEdit1);
  SpinEdit2 = CampoDe<TDBEdit>(this, this, "SpinEdit2", ds, coluna, 90, 60, 60);
  CriaRotulo(this, this, "Label2", "Coluna", 90, 44, SpinEdit2);
}

TF_Detalhe_Banco_Cheque::~TF_Detalhe_Banco_Cheque() = default;

void TF_Detalhe_Banco_Cheque::FormShow(TObject* Sender) {
  TF_Single_Form::FormShow(Sender);
  // The base's show has already run, so the focus set here has the last word. CanFocus is asked
  // first because the VCL raises an exception when a control that cannot take the focus is given
  // it.
  if (FocaLinha && SpinEdit1->CanFocus()) SpinEdit1->SetFocus();
}

void TF_Detalhe_Banco_Cheque::B_SairClick(TObject* Sender) {
  // Clearing the active control runs its exit: the typed value reaches the row.
  SetActiveControl(nullptr);
  // This closes the form, so it has to come after the focus change.
  TF_Single_Form::B_SairClick(Sender);
}

#define BANKING_CHEQUE_EDITOR(Classe, nome, caption, linha, coluna)                           \
  Classe::Classe(TComponent* owner) : TF_Detalhe_Banco_Cheque(owner, nome, caption, linha, coluna) {} \
  Classe::~Classe() = default;
// The first use expands to a constructor that binds "Linha" to LINHA_VALOR and "Coluna" to
// COLUNA_VALOR; a further plain editor needs a line here and one in the header's list.
BANKING_CHEQUE_EDITOR(TF_Detalhe_Banco_Cheque_Valores, "F_Detalhe_Banco_Cheque_Valores", "Detalhes do Valor...",
                      "LINHA_VALOR", "COLUNA_VALOR")
BANKING_CHEQUE_EDITOR(TF_Detalhe_Banco_Cheque_Extenso, "F_Detalhe_Banco_Cheque_Extenso", "Detalhes do Extenso 1...",
                      "LINHA_EXTENSO1", "COLUNA_EXTENSO1")
BANKING_CHEQUE_EDITOR(TF_Detalhe_Banco_Cheque_Extenso2, "F_Detalhe_Banco_Cheque_Extenso2",
                      "Detalhes do Extenso 2...", "LINHA_EXTENSO2", "COLUNA_EXTENSO2")
BANKING_CHEQUE_EDITOR(TF_Detalhe_Banco_Cheque_Nominal, "F_Detalhe_Banco_Cheque_Nominal", "Detalhes do Nominal...",
                      "LINHA_NOMINAL", "COLUNA_NOMINAL")
BANKING_CHEQUE_EDITOR(TF_Detalhe_Banco_Cheque_Data, "F_Detalhe_Banco_Cheque_Data", "Detalhes da Cidade e Data...",
                      "LINHA_DATA", "COLUNA_DATA")
#undef BANKING_CHEQUE_EDITOR

struct TF_Detalhe_Banco_Cheque_Ano::Impl {
  platform::db::TQuery caracteres;
  // Takes the address of caracteres, so it must stay declared after it.
  platform::db::TDataSource ds{&caracteres};
};

TF_Detalhe_Banco_Cheque_Ano::TF_Detalhe_Banco_Cheque_Ano(TComponent* owner)
    : TF_Detalhe_Banco_Cheque(owner, "F_Detalhe_Banco_Cheque_Ano", "Detalhes do Ano...", "LINHA_ANO", "COLUNA_ANO"),
      d(std::make_unique<Impl>()) {
  // The public pointer is an alias; Impl owns the query.
  Q_Caracteres = &d->caracteres;
  Q_Caracteres->Name = "Q_Caracteres";
  Q_Caracteres->DatabaseName = "Data_Base";
  Q_Caracteres->SQL.SetText(
      "SELECT 4 codigo, '4 - AAAA' descricao FROM DUAL\nUNION ALL\nSELECT 2 codigo, '2 - AA' descricao FROM DUAL");
  // Shows the list from Q_Caracteres but writes to the bank row: picking "2 - AA" puts its CODIGO,
  // 2, into ANO_QUANTIDADE_CASAS.
  DBLookupComboBox1 =
      CampoDe<TDBLookupComboBox>(this, this, "DBLookupComboBox1", F_Banco->DS_Banco, "ANO_QUANTIDADE_CASAS", 172,
                                   60, 110);
  DBLookupComboBox1->ListSource = &d->ds;
  DBLookupComboBox1->KeyField = "CODIGO";
  DBLookupComboBox1->ListField = "DESCRICAO";
  CriaRotulo(this, this, "Label3", "Qtd. Caracteres", 172, 44, DBLookupComboBox1);
}

TF_Detalhe_Banco_Cheque_Ano::~TF_Detalhe_Banco_Cheque_Ano() = default;

void TF_Detalhe_Banco_Cheque_Ano::FormShow(TObject* Sender) {
  // Goes past the direct parent to the single form's show, so the focus on "Linha" is set again
  // below, once the list is open.
  TF_Single_Form::FormShow(Sender);
  Q_Caracteres->Close();
  Q_Caracteres->Open();
  if (SpinEdit1->CanFocus()) SpinEdit1->SetFocus();
}

TF_Detalhe_Banco_Cheque_Vencimento::TF_Detalhe_Banco_Cheque_Vencimento(TComponent* owner)
    : TF_Detalhe_Banco_Cheque(owner, "F_Detalhe_Banco_Cheque_Vencimento", "Detalhes Vencimento", "LINHA_VENCIMENTO",
                              "COLUNA_VENCIMENTO") {
  // Read by the inherited FormShow, which then leaves the focus where the single form's show put
  // it.
  FocaLinha = false;
  DBEdit1 = CampoDe<TDBEdit>(this, this, "DBEdit1", F_Banco->DS_Banco, "DESCRICAO_VENCIMENTO", 8, 104, 270);
  CriaRotulo(this, this, "Label3", "Descrição", 8, 88, DBEdit1);
}

TF_Detalhe_Banco_Cheque_Vencimento::~TF_Detalhe_Banco_Cheque_Vencimento() = default;

}  // namespace banking
