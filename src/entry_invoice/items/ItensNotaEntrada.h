// ItensNotaEntrada.h - the entry-invoice item record as the record editor
// carries it: the item dataset Q_Item_Entrada with its data source and
// update statements, the defaults of a new item, and the item checks the
// record editor and the item editor share (warehouse, cost distribution).
//
// The record editor owns one TItensNotaEntrada beside its header dataset
// (its MainTable) and hands Q_Item_Entrada to the item editor. Statements run
// on the main connection "Data_Base".
#pragma once

#include "platform/db/DataSet.h"
#include "platform/db/Query.h"

#include <functional>
#include <string>

namespace entry_invoice {

/// What the item editor does around a new item; each may be left empty.
struct TEditorItemNovo {
  std::function<void()> HabilitaMaterial;  ///< material code and search, warehouse edit and button
  std::function<void()> ImportacaoPadrao;  ///< the import document type's first entry
  std::function<void()> CFOPExit;          ///< the CFOP edit's exit, after a CFOP was taken over
};

class TItensNotaEntrada {
 public:
  /// Cabecalho is the invoice header row (SEQUENCIAL_NOTA_ENTRADA,
  /// SEQUENCIAL_CATEGORIA_ENTRADA, IMPORTACAO, DESCONTOS, TOTAL_PRODUTOS,
  /// VALOR_SERVICO, EXIGE_OS_MNT_APLICACAO_DIRETA, SITUACAO); it outlives this.
  explicit TItensNotaEntrada(platform::db::TDataSet& Cabecalho);
  ~TItensNotaEntrada();
  TItensNotaEntrada(const TItensNotaEntrada&) = delete;
  TItensNotaEntrada& operator=(const TItensNotaEntrada&) = delete;

  platform::db::TQuery Q_Item_Entrada;
  platform::db::TUpdateSQL Upd_Item_Entrada;
  platform::db::TDataSource DS_Item_Entrada;
  TEditorItemNovo EditorItem;
  /// The record editor's item-save chain, run by the before-post event after
  /// the material and warehouse check; empty until that chain exists.
  platform::db::TDataSetNotifyEvent BeforePostItem;
  // cost distribution: the item stored before lines are added
  /// False while the item editor stores the item before adding distribution lines:
  /// Verifica_RateioItem then answers true without a message (the lines are what changes).
  bool VerificaRateio = true;

  /// (Re)opens the items of the invoice, ordered by key; the display formats follow.
  void Abre(double SequencialNotaEntrada);

  /// The new row's defaults (the dataset's after-insert event).
  void Q_Item_EntradaAfterInsert(platform::db::TDataSet& DataSet);
  /// The display formats of the item fields (the dataset's after-open event).
  void Q_Item_EntradaAfterOpen(platform::db::TDataSet& DataSet);
  /// Refuses, with a message and a silent abort, a new item or a changed
  /// material or warehouse that does not exist: such a row would be stored
  /// but never listed.
  void VerificaMaterialAlmoxarifado();

  /// Whether the current item's cost distribution adds up to its value (to
  /// the cent). Q_Objeto_Custo_Empenho, when open, names the distribution's
  /// keys. DeParaNaTela: the supplier-XML mapping form is on screen while the
  /// invoice was not generated from XML; a difference is then refused silently.
  bool Verifica_RateioItem(const platform::db::TDataSet* Q_Objeto_Custo_Empenho,
                           bool DeParaNaTela);

 private:
  platform::db::TDataSet& m_cabecalho;
};

/// The warehouse's name when it belongs to the company and stocks the
/// material actively; otherwise an error message and "".
std::string ValidaAlmoxarifado(double CodigoAlmoxarifado, double CodigoEmpresa,
                               double CodigoMaterial);

/// The number of columns the insert statement writes.
int ColunasInsercaoItem();

}  // namespace entry_invoice
