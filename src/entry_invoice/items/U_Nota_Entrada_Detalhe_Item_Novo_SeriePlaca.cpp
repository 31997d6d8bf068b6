// U_Nota_Entrada_Detalhe_Item_Novo_SeriePlaca.cpp - the series and plate
// number of each asset unit of an item (page "Série e Placa (Registro)" of
// the tab "Patrimônio"): the unit rows TALVO_MAT.ITEM_ENTRADA_BEM that the
// database creates for the item, numbered from 1, with their asset's code.
//
// Rules:
//   1. the rows are the database's: the page neither inserts nor deletes
//      (both refused silently), it only changes series and plate;
//   2. each post is written and committed at once, in one transaction; a
//      failed write leaves the table as it was, is shown, and puts the row
//      back in edit with what was typed;
//   3. an empty page of an item being edited stores the item silently first
//      (its asset step may create the rows); the asset step of an insert
//      save and the initial code's exit read the rows again, as the show
//      does for a stored item;
//   4. the grid is read-only while the invoice is closed ("F").
#include "entry_invoice/items/U_Nota_Entrada_Detalhe_Item_Novo_p.h"

#include "platform/Exception.h"
#include "platform/db/Database.h"
#include "platform/db/Transaction.h"

namespace entry_invoice {

using namespace platform::vcl;
using platform::Variant;
using platform::db::TDataSet;
using platform::db::TDataSetState;
using platform::db::TQuery;

// ---- construction -----------------------------------------------------------------------------------

void TF_Nota_Entrada_Detalhe_Item_Novo::montaSeriePlaca() {
  Q_SeriePlaca = &d->seriePlaca;
  TQuery& q = *Q_SeriePlaca;
  q.Name = "Q_SeriePlaca";
  q.DatabaseName = "Data_Base";
  q.SQL.SetText("SELECT /*PRG #1757*/ ROW_NUMBER() OVER (ORDER BY U.ID_ITEM_ENTRADA_BEM) SEQ,\n"
                "       U.ID_ITEM_ENTRADA_BEM, U.SEQUENCIAL_ITEM_ENTRADA, U.ID_BEM, U.NUMERO_SERIE,\n"
                "       U.NUMERO_PLACA_REGISTRO, B.CODIGO_BEM\n"
                "  FROM TALVO_MAT.ITEM_ENTRADA_BEM U, TALVO_FIS.BEM B\n"
                " WHERE U.SEQUENCIAL_ITEM_ENTRADA = :SEQUENCIAL_ITEM_ENTRADA\n"
                "   AND B.ID_BEM (+) = U.ID_BEM\n"
                " ORDER BY U.ID_ITEM_ENTRADA_BEM");
  platform::db::TUpdateSQL& upd = d->updSeriePlaca;
  upd.Name = "UPD_SeriePlaca";
  upd.ModifySQL.SetText(
      "UPDATE /*PRG #1757*/ TALVO_MAT.ITEM_ENTRADA_BEM\n"
      "   SET ID_ITEM_ENTRADA_BEM = :ID_ITEM_ENTRADA_BEM, SEQUENCIAL_ITEM_ENTRADA = :SEQUENCIAL_ITEM_ENTRADA,\n"
      "       ID_BEM = :ID_BEM, NUMERO_SERIE = :NUMERO_SERIE, NUMERO_PLACA_REGISTRO = :NUMERO_PLACA_REGISTRO\n"
      " WHERE ID_ITEM_ENTRADA_BEM = :OLD_ID_ITEM_ENTRADA_BEM");
  q.UpdateObject = &upd;
  q.SetCachedUpdates(true);
  q.AfterOpen = [](TDataSet& ds) {
    for (const char* c : {"SEQ", "CODIGO_BEM"})
      if (platform::db::TField* f = ds.FindField(c)) f->ReadOnly = true;
  };
  q.BeforeInsert = [this](TDataSet& ds) { Q_SeriePlacaBeforeInsert(ds); };
  q.BeforeDelete = [this](TDataSet& ds) { Q_SeriePlacaBeforeDelete(ds); };
  q.BeforePost = [this](TDataSet& ds) { Q_SeriePlacaBeforePost(ds); };
  q.AfterPost = [this](TDataSet& ds) { Q_SeriePlacaAfterPost(ds); };

  TabSeriePlaca = item_editor::novo<TTabSheet>(this, nullptr, "TabSeriePlaca", 0, 0, 0, 0);
  TabSeriePlaca->SetCaption("Série e Placa (Registro)");
  TabSeriePlaca->SetPageControl(PageControl2);
  dbgSeriePlaca = item_editor::novo<TDBGrid>(this, TabSeriePlaca, "dbgSeriePlaca", 0, 0, 700, 170);
  dbgSeriePlaca->SetDataSource(&d->dsSeriePlaca);
  const std::tuple<const char*, const char*, bool> colunas[] = {
      {"SEQ", "Seq", true},
      {"CODIGO_BEM", "Código Bem", true},
      {"NUMERO_SERIE", "Número de Série", false},
      {"NUMERO_PLACA_REGISTRO", "Número Placa (Registro)", false},
  };
  for (const auto& [campo, titulo, leitura] : colunas) dbgSeriePlaca->AddColumn(campo, titulo).ReadOnly = leitura;
}

// ---- the rows ---------------------------------------------------------------------------------------

void TF_Nota_Entrada_Detalhe_Item_Novo::ReabreSeriePlaca() {
  TQuery& s = *Q_SeriePlaca;
  if (s.State() == TDataSetState::dsEdit) s.Post();
  item_editor::Reabre(s, {{"SEQUENCIAL_ITEM_ENTRADA", Variant(colunaCiap("SEQUENCIAL_ITEM_ENTRADA"))}});
}

void TF_Nota_Entrada_Detalhe_Item_Novo::pcPatrimonioChange(TObject*) {
  TTabSheet* pagina = PageControl2->ActivePage();
  if (pagina == TabCiap) paginaCiap();
  if (pagina != TabSeriePlaca) return;
  dbgSeriePlaca->ReadOnly = hs("SITUACAO") == "F";
  ReabreSeriePlaca();
  if (Q_SeriePlaca->IsEmpty() && editando()) {
    GravaItemSemEventos(false);
    ReabreSeriePlaca();
  }
}

void TF_Nota_Entrada_Detalhe_Item_Novo::Q_SeriePlacaBeforeInsert(TDataSet&) { platform::Abort(); }

void TF_Nota_Entrada_Detalhe_Item_Novo::Q_SeriePlacaBeforeDelete(TDataSet&) { platform::Abort(); }

void TF_Nota_Entrada_Detalhe_Item_Novo::Q_SeriePlacaBeforePost(TDataSet& ds) {
  ds.FieldByName("SEQUENCIAL_ITEM_ENTRADA").SetValue(Variant(colunaCiap("SEQUENCIAL_ITEM_ENTRADA")));
}

void TF_Nota_Entrada_Detalhe_Item_Novo::Q_SeriePlacaAfterPost(TDataSet&) {
  TQuery& s = *Q_SeriePlaca;
  try {
    platform::db::TransactionGuard tx(item_editor::Banco());
    s.ApplyUpdates();
    tx.Commit();
  } catch (const platform::EAbort&) {
    throw;
  } catch (const platform::Exception& e) {
    // Unwritten, the change stays in the cache: the row back in edit with what was typed.
    s.Edit();
    item_editor::RecusaErro(e.Message());
  }
  s.CommitUpdates();
}

}  // namespace entry_invoice
