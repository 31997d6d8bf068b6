// U_Nota_Entrada_Detalhe_Historico_Equipamento_Novo.h - the editor of one
// history note of an asset on an entry invoice ("Detalhes Histórico do
// Equipamento"). The record editor creates the one instance when it is
// created and enters it on its Q_HistoricoEquip; the controls bind to the
// record editor's DS_HistoricoEquip. Only assets the invoice's items
// distribute costs to are accepted, on leaving the field and again on post.
#pragma once

#include "core/forms/C_DetailGrid2.h"

namespace platform::vcl {
class TDBEdit;
class TDBMemo;
class TDBText;
}  // namespace platform::vcl

namespace entry_invoice {

class TF_Nota_Entrada_Detalhe_Novo;

class TF_Nota_Entrada_Detalhe_Historico_Equipamento_Novo : public core::TF_DetailGrid2 {
 public:
  explicit TF_Nota_Entrada_Detalhe_Historico_Equipamento_Novo(TF_Nota_Entrada_Detalhe_Novo& editor);
  ~TF_Nota_Entrada_Detalhe_Historico_Equipamento_Novo() override;
  VCL_CLASS(TF_Nota_Entrada_Detalhe_Historico_Equipamento_Novo, TF_DetailGrid2)

  platform::vcl::TDBEdit* DBEdit4;  ///< CODIGO_BEM
  platform::vcl::TSpeedButton* b_equipamento;
  platform::vcl::TDBText* DBText5;  ///< DESCRICAO
  platform::vcl::TDBMemo* DBMemo1;  ///< OBSERVACOES, 512 characters

  void FormCreate(platform::vcl::TObject* Sender) override;
  /// The invoice's assets offered; a choice lands in CODIGO_BEM and the exit runs.
  void b_equipamentoClick(platform::vcl::TObject* Sender);
  /// An asset the invoice does not distribute costs to aborts the exit after its message.
  void DBEdit4Exit(platform::vcl::TObject* Sender);

 private:
  TF_Nota_Entrada_Detalhe_Novo& m_editor;
};

/// The history editor, created without owner (the record editor frees it).
platform::vcl::TCustomForm* CriaHistoricoEquipamento(TF_Nota_Entrada_Detalhe_Novo& editor);

/// The assets of an invoice: TALVO_FIS.BEM distributed by its items' costs (:SEQUENCIAL_NOTA_ENTRADA).
extern const char* const kSqlBensDaNota;

}  // namespace entry_invoice
