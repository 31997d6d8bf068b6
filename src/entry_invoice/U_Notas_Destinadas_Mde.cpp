// U_Notas_Destinadas_Mde.cpp - the manifest dialog: its controls and the
// event list (five entries; the caller removes or fixes "Desacordo").
#include "entry_invoice/U_Notas_Destinadas_Mde.h"

#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/cxGrid.h"

namespace entry_invoice {

using namespace platform::vcl;

namespace {

template <class T>
T* controle(TComponent* owner, TWinControl* parent, const char* nome, int x, int y, int w, int h) {
  auto* c = new T(owner);
  c->SetName(nome);
  c->SetParent(parent);
  c->SetBounds(x, y, w, h);
  return c;
}

void rotulo(TComponent* owner, TWinControl* parent, const char* nome, const char* texto, int x, int y) {
  controle<TLabel>(owner, parent, nome, x, y, 120, 14)->SetCaption(texto);
}

}  // namespace

TF_Notas_Destinadas_Mde::TF_Notas_Destinadas_Mde(TComponent* owner) : TFilter5(owner) {
  SetName("F_Notas_Destinadas_Mde");
  SetCaption("Manifestação do Destinatário");
  SetBounds(0, 0, 520, 430);
  SpeedButton2->SetCaption("Envia");
  rotulo(this, this, "lbChaves", "Chaves", 8, 44);
  Memo1 = controle<TMemo>(this, this, "Memo1", 8, 60, 500, 120);
  Memo1->SetReadOnly(true);
  rotulo(this, this, "lbDataEvento", "Data Evento", 8, 186);
  cxDataEvento = controle<TcxDateEdit>(this, this, "cxDataEvento", 8, 202, 150, 21);
  cxDataEvento->Properties.ReadOnly = true;
  rotulo(this, this, "lbFuso", "Fuso", 170, 186);
  edFuso = controle<TEdit>(this, this, "edFuso", 170, 202, 60, 21);
  edFuso->SetText("-03:00");
  edFuso->SetReadOnly(true);
  rotulo(this, this, "lbEvento", "Evento", 240, 186);
  ComboBox1 = controle<TComboBox>(this, this, "ComboBox1", 240, 202, 268, 21);
  ComboBox1->Style = TComboBoxStyle::csDropDownList;
  for (const char* e : {"Conhecimento da Operação", "Confirmação da Operação", "Desconhecimento da Operação",
                        "Operação não realizada", "Desacordo"})
    ComboBox1->Items().Add(e);
  rotulo(this, this, "lbJustificativa", "Justificativa", 8, 230);
  Memo2 = controle<TMemo>(this, this, "Memo2", 8, 246, 500, 170);
  OnCreate = [this](TObject* s) { FormCreate(s); };
}

TF_Notas_Destinadas_Mde::~TF_Notas_Destinadas_Mde() = default;

void TF_Notas_Destinadas_Mde::FormCreate(TObject*) {
  cxDataEvento->SetDate(platform::Now());
}

}  // namespace entry_invoice
