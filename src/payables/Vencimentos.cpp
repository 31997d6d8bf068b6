// Vencimentos.cpp - the entry-invoice editor's due-date actions, registered
// with its AcaoVencimento contract when the library loads.
//
// Each action creates a payable list (never shown), opens its title record
// and drives the record editor, then frees the list:
//   "Adiciona"  a new title from the invoice (its defaults) shown modally;
//               the emission date becomes the invoice's entry date
//   "Modifica"  the title of the grid's current row, through the list's
//               change action; an empty list means the user may not see it
//   "Exclui"    comes with the invoice's own title delete
#include "payables/U_Titulo_Pagar.h"

#include "core/RotinasBanco.h"
#include "core/forms/Contratos.h"
#include "entry_invoice/U_Nota_Entrada_Detalhe_Novo.h"
#include "payables/U_Titulo_Pagar_Detalhe.h"
#include "platform/db/Query.h"
#include "platform/vcl/DBCtrls.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/StdCtrls.h"

#include <memory>

namespace payables {

using namespace platform::vcl;
using platform::Variant;

namespace {

/// The list created and its record opened on `chave` (1 before an insert).
TF_Titulo_Pagar* abreLista(const Variant& chave) {
  TF_Titulo_Pagar* lista = nullptr;
  Application->CreateForm(lista);
  lista->SQL_INICIAL_Filtro = lista->Q_TituloPagar->SQL.Text();
  lista->Q_Empresa->Open();
  platform::db::TQuery& q = *lista->Q_TituloPagar;
  q.Close();
  q.ParamByName("CHAVE").SetValue(chave);
  q.ParamByName("EMPRESA").SetAsInteger(0);
  q.ParamByName("USUARIO").SetAsString(core::BuscaUsuarioBanco());
  for (const char* p : {"ABERTO", "LIQUIDADO", "VENCIDO"}) q.ParamByName(p).SetAsString("S");
  q.Open();
  return lista;
}

void titulosDaNota(entry_invoice::TF_Nota_Entrada_Detalhe_Novo& nota) {
  platform::db::TQuery& titulos = *nota.Q_Titulo_Pagar;
  if (!titulos.Active()) return;
  titulos.Close();
  titulos.Open();
}

void acao(entry_invoice::TF_Nota_Entrada_Detalhe_Novo& nota, const std::string& qual) {
  if (qual == "Exclui") core::Indisponivel("A exclusão de vencimentos");
  nota.flag = qual;
  struct Libera {
    TF_Titulo_Pagar* l;
    ~Libera() {
      if (l) l->Free();
    }
  } libera{nullptr};
  if (qual == "Adiciona") {
    nota.InsereDataVencimentoTitulo.clear();
    TF_Titulo_Pagar* lista = libera.l = abreLista(Variant(1));
    lista->titulo = true;
    lista->Q_TituloPagar->Insert();
    if (nota.MainTable && nota.MainTable->Active())
      lista->Q_TituloPagar->FieldByName("DATA_EMISSAO").SetValue(nota.MainTable->FieldByName("DATA_ENTRADA").Value());
    lista->Q_TituloPagar->MarkNewRecordValues();
    TF_Titulo_Pagar_Detalhe& editor = *F_Titulo_Pagar_Detalhe;
    editor.AtivaOuDesativa = true;
    editor.B_Novo->SetVisible(false);
    editor.B_Novo->SetEnabled(false);
    editor.Novo1->Visible = false;
    editor.Novo1->Enabled = false;
    editor.RG_Origem->ReadOnly = true;
    editor.RG_Origem->SetEnabled(false);
    editor.ShowModal();
  } else {
    platform::db::TQuery& titulos = *nota.Q_Titulo_Pagar;
    if (!titulos.Active() || titulos.IsEmpty()) return;
    TF_Titulo_Pagar* lista = libera.l = abreLista(titulos.FieldByName("SEQUENCIAL_TITULO_PAGAR").Value());
    F_Titulo_Pagar_Detalhe->v_nota_entrada_fechado =
        nota.MainTable && nota.MainTable->Active() && nota.MainTable->FieldByName("SITUACAO").AsString() == "F";
    F_Titulo_Pagar_Detalhe->AtivaOuDesativa = true;
    if (lista->Q_TituloPagar->IsEmpty())
      MessageDlg("Usuário não possui direitos para alterar este vencimento !", TMsgDlgType::mtWarning, mbOK);
    else
      lista->B_Altera->Click();
  }
  titulosDaNota(nota);
}

}  // namespace

static const bool kRegistrado = entry_invoice::AcaoVencimento().Registra(&acao);

bool VencimentosRegistrados() { return kRegistrado && entry_invoice::AcaoVencimento().Disponivel(); }

}  // namespace payables
