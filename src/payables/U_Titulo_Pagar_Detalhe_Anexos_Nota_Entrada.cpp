// U_Titulo_Pagar_Detalhe_Anexos_Nota_Entrada.cpp - the attachments of an entry invoice.
#include "payables/U_Titulo_Pagar_Detalhe_Anexos_Nota_Entrada.h"

#include "core/forms/CriaControle.h"
#include "entry_invoice/AnexoTemporario.h"
#include "platform/db/Query.h"
#include "platform/vcl/cxGrid.h"

namespace payables {

using namespace platform::vcl;

// Lists an entry invoice's attachments in a read-only grid and opens the one whose file cell is
// clicked. The constructor prepares the query and binds the grid but does not open it, so the grid
// stays empty until Q_NotaEntradaAnexos is opened from outside.
struct TF_Titulo_Pagar_Detalhe_Anexos_Nota_Entrada::Impl {
  platform::db::TQuery anexos;
  // Declared after the query whose address it takes; members are destroyed in reverse order, so it
  // goes before the query does.
  platform::db::TDataSource ds{&anexos};
};

TF_Titulo_Pagar_Detalhe_Anexos_Nota_Entrada::TF_Titulo_Pagar_Detalhe_Anexos_Nota_Entrada(TComponent* owner)
    : TF_Single_Form(owner), d(std::make_unique<Impl>()) {
  SetName("F_Titulo_Pagar_Detalhe_Anexos_Nota_Entrada");
  SetCaption("Titulo Pagar Detalhe Anexos Nota Entrada");
  SetBounds(0, 0, 700, 320);
  // A plain pointer into Impl, which owns the query; it must not be deleted through this pointer.
  Q_NotaEntradaAnexos = &d->anexos;
  Q_NotaEntradaAnexos->Name = "Q_NotaEntradaAnexos";
  Q_NotaEntradaAnexos->DatabaseName = "Data_Base";
  Q_NotaEntradaAnexos->SQL.SetText(entry_invoice::SqlAnexosNota());
  cxGridAnexos = core::CriaControle<TcxGrid>(this, this, "cxGridAnexos", 0, 40, 700, 280);
  cxGridAnexosDBTV = core::CriaVisao(this, *cxGridAnexos, "cxGridAnexosDBTV", &d->ds,
                                     {{"Origem", "ORIGEM"}, {"Descrição", "DESCRICAO"}, {"Arquivo", "NOME_ARQUIVO"}});
  cxGridAnexosDBTV->OptionsData.Editing = false;
  // Found by field name, so this must match the column bound above.
  cxGridAnexosDBTV->GetColumnByFieldName("NOME_ARQUIVO")->Properties.OnStartClick = [this](TObject* s) {
    cxGridAnexosDBTVNOME_ARQUIVOPropertiesStartClick(s);
  };
}

// Defined here because unique_ptr needs the complete Impl to delete it.
TF_Titulo_Pagar_Detalhe_Anexos_Nota_Entrada::~TF_Titulo_Pagar_Detalhe_Anexos_Nota_Entrada() = default;

void TF_Titulo_Pagar_Detalhe_Anexos_Nota_Entrada::cxGridAnexosDBTVNOME_ARQUIVOPropertiesStartClick(TObject*) {
  // Without a current row there is no ID to pass on.
  if (!Q_NotaEntradaAnexos->Active() || Q_NotaEntradaAnexos->IsEmpty()) return;
  entry_invoice::AbreAnexo(Q_NotaEntradaAnexos->FieldByName("TIPO").AsString() == "N",
                           Q_NotaEntradaAnexos->FieldByName("ID_ANEXO").Value());
}

}  // namespace payables
