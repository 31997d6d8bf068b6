// U_eDocContingenciaEPEC.h - the NF-e issued under EPEC still waiting for the
// tax authority ("Documentos em Contingência EPEC não Autorizados",
// TF_eDocContingenciaEPEC, global F_eDocContingenciaEPEC).
//
// Opened by the manager's banner button (TF_eDoc::btnContingenciaClick) in
// normal mode only; the manager (F_eDoc) does the work. The list holds the
// pending (P) and rejected (R) EPEC notes of the manager's company, and the
// notes ticked in this dialog (TALVO.CLAUSULA_IN key 2) so that those
// authorised meanwhile stay listed. "&Transmitir" resolves the ticked notes
// through the manager; "&Resolver" regenerates them from their source first.
// Counters: sent so far of the list, authorised, with error.
#pragma once

#include "core/forms/C_DetailGrid5.h"

#include <memory>

namespace platform::db {
class TDataSource;
class TQuery;
}  // namespace platform::db
namespace platform::vcl {
class TBitBtn;
class TcxGrid;
class TcxGridDBTableView;
class TLabel;
class TRichEdit;
}  // namespace platform::vcl

namespace edoc {

class TF_eDoc;

class TF_eDocContingenciaEPEC : public core::TF_DetailGrid5 {
 public:
  explicit TF_eDocContingenciaEPEC(TF_eDoc& manager);
  ~TF_eDocContingenciaEPEC() override;
  VCL_CLASS(TF_eDocContingenciaEPEC, TF_DetailGrid5)

  /// The EPEC notes (SEL, counters qtd_erros, qtd_autorizados, qtd_total), edited in memory only.
  std::unique_ptr<platform::db::TQuery> Q_Nota;
  std::unique_ptr<platform::db::TDataSource> DS_Nota;
  platform::vcl::TcxGrid* cxGridNFe;
  platform::vcl::TcxGridDBTableView* DBTVNFe;
  platform::vcl::TLabel *lblTransmQTD, *lblAutorizadosQTD, *lblErrosQTD;
  platform::vcl::TRichEdit* RichProgresso;
  platform::vcl::TBitBtn *b_Resolver, *b_localiza, *b_SelecionarTodos, *b_DesmarcarTodos, *b_InverterSelecao;
  bool vEnviandoSefaz = false;
  int qtdEnvio = 0;

  void FormShow(platform::vcl::TObject* Sender) override;
  /// processarEPEC without regeneration.
  void B_GravaClick(platform::vcl::TObject* Sender) override;
  /// processarEPEC with regeneration.
  void b_ResolverClick(platform::vcl::TObject* Sender);
  /// 0 untick, 1 tick, 2 invert, every listed row.
  void marcarSelecaoEPEC(int modo);
  /// The ticked notes (regenerated first when asked) resolved by the manager; buttons back on in every case.
  void processarEPEC(bool regerar);
  /// The note rebuilt from its source in one replication-mode block; an error is raised again.
  void regerarNFe(double id);

 private:
  TF_eDoc& m_manager;
  void contadores();
  void habilitarBotoesEPEC(bool habilitar);
  void copiarLogGerenciador();
};

extern TF_eDocContingenciaEPEC* F_eDocContingenciaEPEC;

}  // namespace edoc
