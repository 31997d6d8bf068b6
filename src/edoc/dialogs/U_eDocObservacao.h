// U_eDocObservacao.h - the observations of the manager's selected documents
// ("Observações", TF_eDocObservacao).
//
// The manager (U_eDoc.h) checks its selection, reopens Q_Observacoes on the
// first selected document, creates the dialog with itself as owner, shows it
// modally and releases it. "&Grava" writes the memo's whole text to every
// selected NF-e, each in the table of its own kind (an entry invoice's
// OBSERVACOES_ADICIONAIS, an outgoing invoice's OBSERVACOES_CORPO), to every
// selected CT-e (OBSERVACOES_GERAIS) or MDF-e (INFORMACAO_COMPLEMENTAR), in
// one transaction; with several selected it asks first. The dialog then closes,
// whether the user declined or the save failed (the error box says why).
#pragma once

#include "core/forms/C_DetailGrid5.h"

#include <initializer_list>

namespace platform::db {
class TQuery;
}
namespace platform::vcl {
class TDBMemo;
class TLabel;
}  // namespace platform::vcl

namespace edoc {

class TF_eDoc;

class TF_eDocObservacao : public core::TF_DetailGrid5 {
 public:
  explicit TF_eDocObservacao(TF_eDoc& manager);
  ~TF_eDocObservacao() override;
  VCL_CLASS(TF_eDocObservacao, TF_DetailGrid5)

  platform::vcl::TLabel* Label1;     ///< "Observações"
  platform::vcl::TDBMemo* DBMemo1;  ///< OBSERVACOES of the manager's DS_Observacoes

  /// Read-only when the first selected NF-e is cancelled; the caret after the text.
  void FormShow(platform::vcl::TObject* Sender) override;
  /// gravaObservacoes, then close.
  void B_GravaClick(platform::vcl::TObject* Sender) override;
  /// The writer of the current row's kind: NF-e ('ne', 'ns', none), CT-e ('ct'), MDF-e ('mdf').
  void gravaObservacoes();
  /// The memo's text to every selected NF-e, each in its own kind's table; false when declined or failed.
  bool gravarObservacaoNFe();
  /// The same for the manager's CT-e and MDF-e selections.
  bool gravarObservacaoCTe();
  bool gravarObservacaoMDFe();

 private:
  bool grava(platform::db::TQuery& w, const char* campoId, const char* tipo,
             std::initializer_list<const char*> comandos);
  TF_eDoc& m_manager;
};

extern TF_eDocObservacao* F_eDocObservacao;

}  // namespace edoc
