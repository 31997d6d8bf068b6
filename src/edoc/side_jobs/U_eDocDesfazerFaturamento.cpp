// U_eDocDesfazerFaturamento.cpp - "Desfazer Faturamento" of the manifest tab:
// the invoicing of each ticked order taken back by the suite's package, the
// note's withheld ICMS-ST control rows released, and the reclassification
// webhook told.
//
// One transaction per ticked row, in list order: the package call, the
// control release and the webhook, then the commit. The webhook is told last,
// once the row's own work went through, so a row that fails is never
// reported outside; a refused webhook rolls its row back. A failing row ends
// the run: rows committed before it stay undone, the rest are not tried;
// its error is shown without the package's ORA- code.
#include "edoc/U_eDoc.h"

#include "core/RotinasBanco.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"
#include "platform/vcl/Dialogs.h"

#include <string>

namespace edoc {

using namespace platform::vcl;
using platform::Variant;
using platform::db::TDataSet;
using platform::db::TQuery;

void TF_eDoc::verificaSelecaoFaturamento(TDataSet& q) {
  std::string lembrada = "D";
  bool algum = false;
  for (q.First(); !q.Eof(); q.Next()) {
    algum = true;
    const Variant nota = q.FieldByName("ID_NOTA_FISCAL").Value();
    bool porPedido = false;
    try {
      const Variant v =
          core::BuscaValorCampo("TALVO_MAT.NOTA_SAIDA", "SEQUENCIAL_PEDIDO_FATURADO", "ID_NOTA_FISCAL", "", nota);
      porPedido = !v.IsClear() && v.AsFloat() > 0;
    } catch (const platform::Exception&) {
      // a failed lookup counts as not billed by order
    }
    const platform::db::TField* cte = q.FindField("CTE_IMPORTADO_TERCEIRO");
    const platform::db::TField* reentrega = q.FindField("REENTREGA");
    const bool importado = cte && !cte->IsNull() && cte->AsInteger() == 1;
    const bool deReentrega = reentrega && reentrega->AsString() == "Sim";
    const std::string situacao = q.FieldByName("SITUACAO").AsString();
    if (situacao != "D" && !porPedido && !importado && !deReentrega) lembrada = situacao;
  }
  const bool mdfe = abaMDFeAtiva(), cte = !mdfe && abaCTeAtiva();
  if (!algum) {
    MessageDlg(mdfe ? "Selecione um MDFe para processeguir!"
                    : cte ? "Selecione um CTe para prosseguir!" : "Selecione uma nota para prosseguir!",
               TMsgDlgType::mtWarning, mbOK);
    platform::Abort();
  }
  if (lembrada != "D") {
    MessageDlg(mdfe  ? "Somente é permitido Desfazer o faturamento de MDFe´s em digitaçao!"
               : cte ? "Somente é permitido Desfazer o faturamento de CTe´s em digitaçao!"
                     : "Somente é permitido Desfazer o faturamento de notas fiscais em digitaçao!",
               TMsgDlgType::mtWarning, mbOK);
    platform::Abort();
  }
}

void TF_eDoc::btnDesfazerClick(TObject*) {
  verificaSelecaoFaturamento(selecionarNFe());
  if (MessageDlg("Deseja desfazer o faturamento da(s) nota(s) selecionada(s)?", TMsgDlgType::mtConfirmation,
                 mbYesNo) != mrYes)
    return;
  const platform::db::TField* reentregas =
      Q_Romaneio->Active() && !Q_Romaneio->IsEmpty() ? Q_Romaneio->FindField("QTDE_REENTREGA") : nullptr;
  const int qtdeReentrega = reentregas && !reentregas->IsNull() ? reentregas->AsInteger() : 0;
  if (qtdeReentrega > 0 && qtdeReentrega != V_QtdeReentradaSelecionado &&
      MessageDlg("Atenção! Este Romaneio possui pedidos de Reentrega que não foram selecionados. Deseja continuar?",
                 TMsgDlgType::mtConfirmation, mbYesNo) != mrYes)
    return;

  habilitarBotoesManager(false, false);
  TQuery* ativa = retornarQueryAtiva();
  if (!ativa) return;
  TQuery& lista = *ativa;
  auto desfaz = core::NovaQuery();
  desfaz->SQL.SetText(
      "BEGIN\n"
      "  TALVO_VEN.PKG_NOTA_SAIDA.DESFAZER_FATURAMENTO(:seq_romaneio, :sequencial_pedido);\n"
      "END;");
  try {
    for (lista.First(); !lista.Eof(); lista.Next()) {
      if (lista.FieldByName("SEL").AsInteger() != 1) continue;
      platform::db::TransactionGuard tx(*lista.Database());
      const Variant romaneio = lista.FieldByName("SEQUENCIAL_ROMANEIO").Value();
      const bool reclassifica = romaneioPossuiReclassificacao(romaneio.IsClear() ? 0 : romaneio.AsFloat());
      desfaz->ParamByName("seq_romaneio").SetValue(romaneio);
      desfaz->ParamByName("sequencial_pedido").SetValue(lista.FieldByName("SEQUENCIAL_PEDIDO").Value());
      desfaz->ExecSQL();
      if (lista.FieldByName("REENTREGA").AsString() == "Não") {
        Q_VerificaControle->Close();
        Q_VerificaControle->Open();
        if (!Q_VerificaControle->IsEmpty()) {
          const std::string nota = lista.FieldByName("SEQUENCIAL_NOTA_SAIDA").AsString();
          for (Q_VerificaControle->First(); !Q_VerificaControle->Eof(); Q_VerificaControle->Next())
            recalcularControleICMSSTRetido(nota);
          excluirControleICMSSTRetido(lista.FieldByName("SEQUENCIAL_NOTA_SAIDA").AsInteger());
        }
        Q_VerificaControle->Close();
      }
      enviarReclassificacaoWebhook(romaneio.IsClear() ? std::string() : romaneio.AsString(), "D", reclassifica);
      tx.Commit();
    }
  } catch (const platform::EAbort&) {
    habilitarBotoesManager(true, true);
    reselecionarDocumentos(selecionarNFe());
    throw;
  } catch (const platform::Exception& e) {
    habilitarBotoesManager(true, true);
    // the package's refusals as the clerk reads them
    const std::string texto = core::TraduzMensagemErro(e.what());
    reselecionarDocumentos(selecionarNFe());
    throw platform::Exception(texto);
  }
  MessageDlg("Processamento Concluído!", TMsgDlgType::mtInformation, mbOK);
  reselecionarDocumentos(selecionarNFe());
  habilitarBotoesManager(true, false);
}

}  // namespace edoc
