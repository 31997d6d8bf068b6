// U_Nota_Entrada_Detalhe_Novo_Gravacao.cpp - saving, closing and reopening
// an entry invoice, and the reclassification report at commit.
//
// A close or reopen makes every check first; its writes (the return lots,
// the titles' observations, the receptions, the divergences, the situation)
// then run in one transaction that the final save commits, with the report
// inside. A failed save leaves the database as it was, puts the remembered
// situation back on the row and saves the pending edits again without a
// report. Whatever the action sets 'F' reports as a closing ('I').
// The divergence window shows after the transaction has ended.
#include "core/RotinasBanco.h"
#include "core/RotinasTela.h"
#include "entry_invoice/U_Consulta_Divergencia_Detalhe_Novo.h"
#include "entry_invoice/U_Nota_Entrada_Detalhe_Novo_Fechamento_p.h"
#include "integrations/rest/Webhooks_API_Conn.h"
#include "integrations/rest/Webhooks_API_Reclassificacao.h"
#include "platform/SysUtils.h"
#include "platform/UndoGuard.h"
#include "platform/db/Database.h"
#include "platform/db/Transaction.h"
#include "platform/vcl/DBCtrls.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/StdCtrls.h"

#include <optional>

namespace entry_invoice {

using namespace platform::vcl;
using platform::Variant;
using platform::db::TDataSetState;
using platform::db::TQuery;

namespace {

// The caption is what tells a close from a reopen: b_conferir_notaClick closes only when the
// button reads exactly this text, ampersand included, and takes anything else as a reopening.
// Whatever sets the caption must use the same text.
constexpr const char* kFechar = "&Fechar Nota";

}  // namespace

// Parameters are bound by name, so each name must occur in the statement. Callers test the result
// with IsClear or pass it through InteiroNota, which turns a missing row into 0.
Variant ValorNota(const std::string& sql, std::initializer_list<std::pair<const char*, Variant>> params) {
  auto q = core::NovaQuery();
  q->SQL.SetText(sql);
  for (const auto& [nome, v] : params) q->ParamByName(nome).SetValue(v);
  q->Open();
  return q->IsEmpty() ? Variant::Null() : q->Fields(0).Value();
}

// It issues no commit of its own. What it runs after b_conferir_notaClick has opened its
// TransactionGuard stands or falls with that transaction, unless the block itself contains a
// COMMIT.
void ExecutaNota(const std::string& sql, std::initializer_list<std::pair<const char*, Variant>> params) {
  auto q = core::NovaQuery();
  q->SQL.SetText(sql);
  for (const auto& [nome, v] : params) q->ParamByName(nome).SetValue(v);
  q->ExecSQL();
}

// The static is built on the first call and shared by every editor. It is returned by reference,
// so what is put into it is what b_conferir_notaClick later calls with the editor as argument.
core::TContrato<void(TF_Nota_Entrada_Detalhe_Novo&)>& TF_Nota_Entrada_Detalhe_Novo::RegeneraTributacao() {
  static core::TContrato<void(TF_Nota_Entrada_Detalhe_Novo&)> c("A regeneração dos impostos da nota importada");
  return c;
}

// Shared in the same way as RegeneraTributacao. Verifica_Divergencia calls it for imported
// invoices and turns a platform::Exception from it into a warning, so an implementation reports
// failure by throwing.
core::TContrato<void(TF_Nota_Entrada_Detalhe_Novo&)>& TF_Nota_Entrada_Detalhe_Novo::AtualizaCustoMedioUnitario() {
  static core::TContrato<void(TF_Nota_Entrada_Detalhe_Novo&)> c("O custo médio unitário dos itens importados");
  return c;
}

void TF_Nota_Entrada_Detalhe_Novo::montaFechamento() {
  // Fechamento is a complete type only where the private header is included, so the deleter is
  // supplied here together with the pointer. This has to run before the first save or close,
  // because B_GravaClick, Verifica_Divergencia and b_conferir_notaClick dereference m_fechamento
  // without testing it.
  m_fechamento = {new Fechamento, [](Fechamento* f) { delete f; }};
  b_conferir_nota->OnClick = [this](TObject* s) { b_conferir_notaClick(s); };
  montaBaixa();
  montaConferencia();
}

// ---- the save ---------------------------------------------------------------------------------

void TF_Nota_Entrada_Detalhe_Novo::Grava() {
  // Both locals have to outlive the inherited save, so they are named objects and not temporaries.
  // The log is declared last and therefore goes first, whether the save returns or throws.
  const core::ConfiguracaoMantida mantida;
  integrations::LogAposTransacao log;
  TF_DetailGrid2::Grava();
}

// The path is: remember the situation, check, close through the button if divergences or warnings
// remain, save, audit a changed number, show a waiting window and close the form. An exception at
// any step leaves the form open, since Close comes last.
void TF_Nota_Entrada_Detalhe_Novo::B_GravaClick(TObject* Sender) {
  TQuery& nota = *m_lista->Q_Nota_Entrada;
  Fechamento& f = *m_fechamento;
  // Taken before Verifica_Divergencia overwrites SITUACAO. Both the catch below and
  // b_conferir_notaClick rely on it holding the values from before the check, so it can't be moved
  // down.
  f.antesDaGravacao = TSituacaoNota::De(nota);
  // Clears the remembered situation on every way out. If it stayed set, a later click on the close
  // button alone would put back the situation of an earlier save instead of the row's current one.
  platform::UndoGuard esquece([&f] {
    f.antesDaGravacao.reset();
    f.janelaPendente = false;
  });
  // 1: its window waits for the save. The closing below checks again, on the figures it saves
  // first, and shows its own window: one window a check, never one of figures replaced since.
  {
    // While the depth is above 0, Verifica_Divergencia only marks the window as pending. The guard
    // lowers it again even when the check throws; otherwise the window would stay held back for as
    // long as the editor lives.
    ++f.emTransacao;
    platform::UndoGuard fora([&f] { --f.emTransacao; });
    Verifica_Divergencia();
  }
  // 2
  const std::string sit = situacao();
  // The check has just rewritten the situation. An invoice without divergences or warnings is now
  // at F, skips this block and is stored as closed by the save below; one at D or V goes on to the
  // closing button.
  if (sit != "F" && sit != "C" && sit != "R") {
    if (GroupBox1->Visible() && panel_Solicitante->Visible() &&
        m_lista->Q_Nota_Entrada->FieldByName("CODIGO_FUNCIONARIO").IsNull() && ordensEntreguesVazias()) {
      PageControl1->SetActivePageIndex(0);
      Recusa("Informe o solicitante da ordem de compra!");
    }
    if (DBEdit1->Enabled() && DBEdit1->CanFocus()) DBEdit1->SetFocus();
    // An invoice whose divergences have a settlement date is not sent through the closing again.
    // The pending flag is dropped first because the click runs a new check, which decides afresh
    // whether a window is due.
    if (nota.FieldByName("DATA_BAIXA_DIVERGENCIA").IsNull() && b_conferir_nota->Enabled()) {
      f.janelaPendente = false;
      b_conferir_nota->Click();
    }
  }
  // A number change is audited whatever situation the closing routine reached (a save that closes
  // the invoice changes its number too).
  const bool audita = numero_antigo != 0 && nota.FieldByName("NOTA_ENTRADA").AsFloat() != numero_antigo;
  // 3: the save; a refusal or failure puts back the situation the closing routine changed
  try {
    Grava();
  } catch (...) {
    // A failed save may leave the row outside edit state, and the fields can be set only while it
    // is being edited. The remembered situation is still there, as the guard at the top clears it
    // only when the method ends.
    EmEdicaoNota(nota);
    f.antesDaGravacao->Em(nota);
    // Verifica_Divergencia may have set this to S for a closing that was not stored. Left at S,
    // the next save could report that closing.
    EnviaWebHooks = "N";
    throw;
  }
  // The number change is audited once the save has committed.
  if (audita) {
    Usuario = ValorNota("select /*PRG #1754*/ user from dual", {}).AsString();
    Log_Talvo = "(Alteração) Numero Antigo da Nota: " + platform::FloatToStr(numero_antigo) + " - " +
                "Numero Novo da Nota: " + platform::FloatToStr(nota.FieldByName("NOTA_ENTRADA").AsFloat()) +
                " - Usuário: " + Usuario + " - Data: " + platform::DateToStr(core::BuscaDataServidor());
    core::GravaLogAuditoria(Log_Talvo, "update", "F_Nota_Entrada_Detalhe");
    // The saved number becomes the one to compare with. Going from 500 to 501 is logged once, and
    // a further save at 501 logs nothing.
    numero_antigo = nota.FieldByName("NOTA_ENTRADA").AsFloat();
  }
  // The first check's window, when no closing checked again.
  if (f.janelaPendente) mostraDivergencias();
  (void)Sender;
  Close();
}

void TF_Nota_Entrada_Detalhe_Novo::B_NovoClick(TObject* Sender) {
  TQuery& nota = *m_lista->Q_Nota_Entrada;
  const std::string sit = situacao();
  if (sit != "F" && sit != "C" && sit != "R") {
    DBEdit1->SetEnabled(true);
    DBEdtCNPJPessoa->SetEnabled(true);
    if (DBEdtCNPJPessoa->CanFocus()) DBEdtCNPJPessoa->SetFocus();
    Edit1->Items().Clear();
    if (nota.FieldByName("DATA_BAIXA_DIVERGENCIA").IsNull() && b_conferir_nota->Enabled()) b_conferir_nota->Click();
    // Only D stops the new invoice; V lets it go ahead. The row is put in edit state first so that
    // the user can correct it, and Abort leaves before the inherited B_NovoClick is reached.
    if (situacao() == "D") {
      EmEdicaoNota(nota);
      platform::Abort();
    }
  }
  ativaDesativaTela(true);
  TF_DetailGrid2::B_NovoClick(Sender);
  DBEdit5->SetColor(clWindow);
}

// ---- the closing routine ---------------------------------------------------------------------

void TF_Nota_Entrada_Detalhe_Novo::Verifica_Divergencia() {
  // Sets the situation on the row but does not save it: the caller has to call Grava afterwards.
  // The two package calls do write to the database, so inside a transaction they belong to it.
  TQuery& nota = *m_lista->Q_Nota_Entrada;
  const Variant chave(chaveNota());
  // 1, 2
  ExecutaNota("BEGIN\n  TALVO_MAT.PKG_NOTA_ENTRADA.VALIDAR_NOTA(:SEQUENCIAL_NOTA);\nEND;",
              {{"SEQUENCIAL_NOTA", chave}});
  ExecutaNota(
      "BEGIN\n  TALVO.PKG_RPL.ENABLE_REPLICATION_MODE;\n"
      "  TALVO_FIN.PKG_TITULO_PAGAR.CONCATENA_ITENS_OBS_TITULO(:SEQUENCIAL_NOTA);\n"
      "  TALVO.PKG_RPL.DISABLE_REPLICATION_MODE;\nEND;",
      {{"SEQUENCIAL_NOTA", chave}});
  // 3
  auto conta = [&](const char* tipo) {
    // NVL makes a divergence without a situation count as P. Without it, comparing null with R
    // would not be true in Oracle, and the row would silently drop out of the count.
    return InteiroNota(
        ValorNota("SELECT /*PRG #1754*/ COUNT(*) TOTAL FROM TALVO_MAT.NOTA_ENTRADA_DIVERGENCIA "
                  "WHERE SEQUENCIAL_NOTA_ENTRADA = :SEQUENCIAL_NOTA AND NVL(SITUACAO, 'P') <> 'R' "
                  "AND TIPO = :TIPO",
                  {{"SEQUENCIAL_NOTA", chave}, {"TIPO", Variant(tipo)}}));
  };
  const int obrigatorias = conta("O");
  int advertencias = conta("A");
  // 4
  if (nota.FieldByName("IMPORTADA").AsInteger() == 1) {
    // A failing cost routine does not stop the check, but it keeps the invoice from reaching F.
    // With no mandatory divergences and no warnings, the failure makes it 0 and 1, and the result
    // is V. Exceptions of other types pass through.
    try {
      AtualizaCustoMedioUnitario()(*this);
    } catch (const platform::Exception&) {
      ++advertencias;  // the cost not recomputed counts as a warning
    }
  }
  // 5, 6
  EmEdicaoNota(nota);
  // Read before the situation is overwritten below, since afterwards F would no longer tell a new
  // closing from an old one. Going from A to F sets the report flag; going from F to F leaves it
  // as it was.
  const bool jaFechada = situacao() == "F";
  // Mandatory divergences outweigh warnings: 2 and 5 give D, 0 and 1 give V, 0 and 0 give F. One
  // of the three is assigned whatever the situation was before.
  if (obrigatorias > 0) {
    nota.FieldByName("SITUACAO").SetAsString("D");
    nota.FieldByName("DESCRICAO_SITUACAO").SetAsString("DIVERGÊNCIAS");
  } else if (advertencias > 0) {
    nota.FieldByName("SITUACAO").SetAsString("V");
    nota.FieldByName("DESCRICAO_SITUACAO").SetAsString("ADVERTÊNCIAS");
  } else {
    nota.FieldByName("SITUACAO").SetAsString("F");
    nota.FieldByName("DESCRICAO_SITUACAO").SetAsString("FECHADA");
    // A closing reports as one, whichever action made it; an invoice already closed reports nothing again.
    if (!jaFechada) {
      EnviaWebHooks = "S";
      Tipo_Operacao = "I";
    }
  }
  // 7
  const std::string sit = situacao();
  if (sit == "D" || sit == "V") {
    // An XML import gets only a flag and no window. Otherwise the window waits while emTransacao
    // is above 0, because a modal dialog would keep the transaction open until the user closed it.
    // Outside both cases it opens at once.
    if (NotaImportadaXML)
      encontrouDivergencia = true;
    else if (m_fechamento->emTransacao > 0)
      m_fechamento->janelaPendente = true;
    else
      mostraDivergencias();
  }
  // 8
  b_baixar->SetEnabled(sit == "V" && !b_reabrir->Enabled());
  BaixarDivergncias1->Enabled = sit == "V";
  ReabrirDivergncias1->Enabled = false;
}

void TF_Nota_Entrada_Detalhe_Novo::mostraDivergencias() {
  // Cleared before the window is built, so that a failure while opening it does not leave a
  // request behind that would show it again later.
  m_fechamento->janelaPendente = false;
  auto* janela = Create<TF_Consulta_Divergencia_Detalhe_Novo>(this);
  // The editor owns the window and would keep it until its own destruction. The guard frees it as
  // soon as ShowModal returns, or if opening the query throws.
  platform::UndoGuard libera([janela] { janela->Free(); });
  janela->Q_Compra->ParamByName("SEQUENCIAL_NOTA_ENTRADA").SetAsFloat(chaveNota());
  janela->Q_Compra->Open();
  janela->ShowModal();
}

// ---- checks ----------------------------------------------------------------------------------

bool TF_Nota_Entrada_Detalhe_Novo::ordensEntreguesVazias() {
  // A query that is not open counts as having no delivered orders, so B_GravaClick then asks for
  // the requester. The order of the tests matters: IsEmpty is reached only on an open query.
  return !Q_Ordem_Compra_Entregue->Active() || Q_Ordem_Compra_Entregue->IsEmpty();
}

// True means the action is blocked and the user has already been told; the caller only has to
// abort. Acao both selects the date rule and appears in the message, and any text other than
// "Fechar" gets the reopening rule.
bool TF_Nota_Entrada_Detalhe_Novo::VerificaInventarioFinalizado(const std::string& Acao) {
  const bool fechar = Acao == "Fechar";
  std::string sql =
      "SELECT /*PRG #1754*/ MIN(I.ID_INVENTARIO)\n"
      "  FROM TALVO_PCP.INVENTARIO I, TALVO_PCP.INVENTARIO_PRODUTO IP, TALVO_MAT.ALMOXARIFADO A,\n"
      "       TALVO_VEN.PRODUTO P, TALVO_MAT.MATERIAL M, TALVO_MAT.ITEM_ENTRADA IE,\n"
      "       TALVO_MAT.NOTA_ENTRADA N, TALVO_MAT.CATEGORIA_NOTA_ENTRADA C, TALVO_PCP.PARAMETROS PP\n"
      " WHERE N.SEQUENCIAL_NOTA_ENTRADA = :SEQUENCIAL_NOTA\n"
      "   AND C.SEQUENCIAL_CATEGORIA_ENTRADA = N.SEQUENCIAL_CATEGORIA_ENTRADA\n"
      "   AND C.ATUALIZA_ESTOQUE_ENTRADA = 'N'\n"
      "   AND IE.SEQUENCIAL_NOTA_ENTRADA = N.SEQUENCIAL_NOTA_ENTRADA\n"
      "   AND M.CODIGO_MATERIAL = IE.CODIGO_MATERIAL\n"
      "   AND P.CODIGO_MATERIAL = M.CODIGO_MATERIAL\n"
      "   AND IP.CODIGO_PRODUTO = P.CODIGO_PRODUTO\n"
      "   AND I.ID_INVENTARIO = IP.ID_INVENTARIO\n"
      "   AND I.SITUACAO = 2\n"
      "   AND A.CODIGO_ALMOXARIFADO = I.CODIGO_ALMOXARIFADO\n"
      "   AND A.CODIGO_EMPRESA = N.CODIGO_EMPRESA\n"
      "   AND PP.CODIGO_EMPRESA = N.CODIGO_EMPRESA\n";
  // Reopening is stricter on the boundary day. Take an entry dated the 10th and a count ending on
  // the 10th at 18:00, without the base date option: closing passes, because the 10th is not
  // before the 10th. Reopening is blocked if the invoice was created that day at 09:00, but not if
  // it was created at 20:00.
  if (fechar)
    sql +=
        "   AND ((PP.UTILIZA_DATA_BASE_INVENTARIO = 1 AND N.DATA_ENTRADA < TRUNC(I.DATA_BASE_ESTOQUE))\n"
        "     OR (NVL(PP.UTILIZA_DATA_BASE_INVENTARIO, 0) = 0 AND N.DATA_ENTRADA < TRUNC(I.DATA_FIM_CONTAGEM)))\n";
  else
    sql +=
        "   AND ((PP.UTILIZA_DATA_BASE_INVENTARIO = 1 AND N.DATA_ENTRADA <= I.DATA_BASE_ESTOQUE)\n"
        "     OR (NVL(PP.UTILIZA_DATA_BASE_INVENTARIO, 0) = 0\n"
        "         AND (N.DATA_ENTRADA < TRUNC(I.DATA_FIM_CONTAGEM)\n"
        "              OR (N.DATA_ENTRADA = TRUNC(N.DATA_CRIACAO) AND N.DATA_CRIACAO <= I.DATA_FIM_CONTAGEM))))\n";
  // MIN without grouping returns one row even when nothing matches, so a null value, not a missing
  // row, means that no inventory stands in the way. With several inventories, the message names
  // the lowest id.
  const Variant id = ValorNota(sql, {{"SEQUENCIAL_NOTA", Variant(chaveNota())}});
  if (id.IsClear()) return false;
  MessageDlg("Atenção! Não é possível " + Acao + " a Nota pois existe o Inventário " +
                 platform::FloatToStr(id.AsFloat()) + " finalizado com data posterior a data de Entrada da Nota.",
             TMsgDlgType::mtError, mbOK);
  return true;
}

bool TF_Nota_Entrada_Detalhe_Novo::VerificaApuracaoFechada(double SequencialNota) {
  // View and table names can't be bound as parameters, so they are joined into the text from the
  // literals below; only the invoice key is bound. The period includes both ends, and TRUNC keeps
  // an entry at 14:00 on the last day inside it. Periods without a closing date do not count.
  auto conta = [&](const char* visao, const char* apuracao) {
    return InteiroNota(ValorNota(std::string("SELECT /*PRG #1754*/ COUNT(*) FROM TALVO_MAT.ITEM_ENTRADA IE, ") + visao +
                                     " V, TALVO_MAT.NOTA_ENTRADA N, " + apuracao +
                                     " A\n WHERE IE.SEQUENCIAL_NOTA_ENTRADA = :SEQUENCIAL_NOTA\n"
                                     "   AND V.ID_ITEM_NOTA = IE.ID_ITEM_NOTA\n"
                                     "   AND N.SEQUENCIAL_NOTA_ENTRADA = IE.SEQUENCIAL_NOTA_ENTRADA\n"
                                     "   AND A.CODIGO_EMPRESA = N.CODIGO_EMPRESA\n"
                                     "   AND TRUNC(N.DATA_ENTRADA) BETWEEN A.DATA_INICIAL AND A.DATA_FINAL\n"
                                     "   AND A.DATA_FECHAMENTO IS NOT NULL",
                                 {{"SEQUENCIAL_NOTA", Variant(SequencialNota)}}));
  };
  const bool icms = conta("TALVO_FIS.V_NOTA_ENTRADA_ICMS", "TALVO_FIS.APURACAO_ICMS") > 0;
  const bool pis = conta("TALVO_FIS.V_NOTA_ENTRADA_PIS_COFINS", "TALVO_FIS.APURACAO_PIS_COFINS") > 0;
  if (!icms && !pis) return false;
  const char* texto =
      icms && pis
          ? "Não é possível reabrir a nota porque as Apurações ICMS/IPI e PIS/COFINS deste período já estão fechadas. "
            "Por favor, reabra as apurações para prosseguir com a reabertura da Nota!"
      : icms ? "Não é possível reabrir a nota porque a Apuração ICMS/IPI deste período já está fechada. Por favor, "
               "reabra a apuração para prosseguir com a reabertura da Nota!"
             : "Não é possível reabrir a nota porque a Apuração PIS/COFINS deste período já está fechada. Por favor, "
               "reabra a apuração para prosseguir com a reabertura da Nota!";
  MessageDlg(texto, TMsgDlgType::mtError, mbOK);
  return true;
}

namespace {

/// The approved titles' refusal of a reopening (step 6.5), decided before anything is written.
bool titulosAprovadosImpedem(TQuery& nota, double chave) {
  // Applies only when ORIGEM is exactly one character out of M, D and R. The length test is needed
  // because find_first_of alone would also accept a longer text that merely contains one of them.
  if (nota.FieldByName("ORIGEM").AsString().find_first_of("MDR") == std::string::npos ||
      nota.FieldByName("ORIGEM").AsString().size() != 1)
    return false;
  if (InteiroNota(core::BuscaConfiguracao("APROVACAO_PAGAMENTO")) != 1) return false;
  const Variant empresa = nota.FieldByName("CODIGO_EMPRESA").Value();
  auto q = core::NovaQuery();
  q->SQL.SetText(
      "SELECT NVL(APROVA_TITULO_FECHAMENTO_NOTA, 0), NVL(PERMITE_APROVACAO_CRIADOR, 0) "
      "FROM TALVO_FIN.PARAMETROS WHERE CODIGO_EMPRESA = :EMPRESA");
  q->ParamByName("EMPRESA").SetValue(empresa);
  q->Open();
  // A company without a parameter row is treated as having both options at 0.
  const int aprovaNoFechamento = q->IsEmpty() ? 0 : q->Fields(0).AsInteger();
  const int permiteCriador = q->IsEmpty() ? 0 : q->Fields(1).AsInteger();
  // The invoice's titles: linked through VENCIMENTOS_NOTA, else its own.
  core::LimpaClausulaIn(10);
  auto t = core::NovaQuery();
  // The outer join keeps a title without a species, which then counts as not needing approval. NVL
  // keeps titles whose approval situation or origin is null; a plain comparison would drop them.
  t->SQL.SetText(
      "SELECT T.SEQUENCIAL_TITULO_PAGAR, NVL(E.NECESSITA_APROVACAO, 0), T.SITUACAO_APROVACAO\n"
      "  FROM TALVO_FIN.TITULO_PAGAR T, TALVO_FIN.ESPECIE_TITULO E\n"
      " WHERE E.SEQUENCIAL_ESPECIE_TITULO(+) = T.SEQUENCIAL_ESPECIE_TITULO\n"
      "   AND NVL(T.SITUACAO_APROVACAO, 'P') <> 'C' AND NVL(T.ORIGEM, 'M') NOT IN ('A', 'T')\n"
      "   AND (T.SEQUENCIAL_TITULO_PAGAR IN (SELECT V.SEQUENCIAL_TITULO_PAGAR FROM TALVO_MAT.VENCIMENTOS_NOTA V\n"
      "                                       WHERE V.SEQUENCIAL_NOTA_ENTRADA = :N)\n"
      "        OR (T.SEQUENCIAL_NOTA_ENTRADA = :N\n"
      "            AND NOT EXISTS (SELECT 1 FROM TALVO_MAT.VENCIMENTOS_NOTA V WHERE V.SEQUENCIAL_NOTA_ENTRADA = :N)))");
  t->ParamByName("N").SetAsFloat(chave);
  t->Open();
  bool necessita = false, aprovado = false;
  for (t->First(); !t->Eof(); t->Next()) {
    // List 10 is read by the approver query further down, so the loop runs through all titles and
    // does not stop at the first approved one. It was cleared beforehand to keep out keys from an
    // earlier call.
    core::InsereClausulaIn(10, t->Fields(0).Value());
    necessita = necessita || t->Fields(1).AsInteger() == 1;
    const std::string s = t->Fields(2).AsString();
    aprovado = aprovado || s == "V" || s == "A";
  }
  // One title at V or A is enough to count as approved. Without any, or when the company's option
  // to approve titles at closing is not 0, the titles do not hold back the reopening.
  if (!aprovado || aprovaNoFechamento != 0) return false;
  if (permiteCriador == 0) return !necessita;
  if (!necessita) return false;
  // The user approves or endorses the level of one of the titles' species.
  const Variant aprovador = ValorNota(
      "SELECT /*DB#376*/ 1 FROM TALVO_FIN.TITULO_PAGAR T, TALVO_FIN.ESPECIE_TITULO E, TALVO_GER.TIPO_ALCADA TA,\n"
      "       TALVO_GER.ALCADA A, TALVO_GER.ALCADA_HIERARQUIA H, TALVO_RH.FUNCIONARIO F\n"
      " WHERE T.SEQUENCIAL_TITULO_PAGAR IN (SELECT NUMERO FROM TALVO.CLAUSULA_IN WHERE CHAVE = 10)\n"
      "   AND E.SEQUENCIAL_ESPECIE_TITULO = T.SEQUENCIAL_ESPECIE_TITULO AND TA.ID_TIPO_ALCADA = E.ID_TIPO_ALCADA\n"
      "   AND A.ID_TIPO_ALCADA = TA.ID_TIPO_ALCADA AND H.ID_ALCADA = A.ID_ALCADA AND H.TIPO IN ('V', 'A')\n"
      "   AND F.CODIGO_FUNCIONARIO = H.CODIGO_FUNCIONARIO AND F.USERNAME = USER",
      {});
  // Reached only when the creator option is on and at least one species needs approval. A user
  // found at type V or A in a matching hierarchy may reopen; no row means refusal.
  return aprovador.IsClear();
}

/// IN-list 80: the return lots reached through the invoice's occurrence reports.
bool listaLotes(double chave) {
  // Clearing first keeps lots of another invoice out of the updates in b_conferir_notaClick, which
  // read the list by its number. The result tells the caller whether there is anything to update.
  core::LimpaClausulaIn(80);
  auto q = core::NovaQuery();
  q->SQL.SetText(
      "SELECT L.ID_LOTE_DEVOLUCAO FROM TALVO_VEN.BOLETIM_OCORRENCIA_DEV B, TALVO_MAT.NOTA_SAIDA S,\n"
      "       TALVO_VEN.LOTE_DEVOLUCAO L\n"
      " WHERE B.SEQUENCIAL_NOTA_ENTRADA = :N AND S.SEQUENCIAL_PEDIDO = B.SEQUENCIAL_PEDIDO\n"
      "   AND L.SEQUENCIAL_NOTA_SAIDA = S.SEQUENCIAL_NOTA_SAIDA");
  q->ParamByName("N").SetAsFloat(chave);
  q->Open();
  bool algum = false;
  for (q->First(); !q->Eof(); q->Next()) {
    core::InsereClausulaIn(80, q->Fields(0).Value());
    algum = true;
  }
  return algum;
}

}  // namespace

// ---- close or reopen -------------------------------------------------------------------------

void TF_Nota_Entrada_Detalhe_Novo::b_conferir_notaClick(TObject*) {
  TQuery& nota = *m_lista->Q_Nota_Entrada;
  Fechamento& f = *m_fechamento;
  // During an XML import the key comes from the import's own field and not from chaveNota(). The
  // statements in this method use this value, while Verifica_Divergencia obtains its key from
  // chaveNota().
  const double chave = NotaImportadaXML ? SequenceNotaEntradaImportacao : chaveNota();
  // Decided once, at the start. estadoTelaPorSituacao changes the screen at the end, so reading
  // the caption again later could give the opposite answer.
  const bool fechando = b_conferir_nota->Caption() == kFechar;
  const Variant vChave(chave);
  // 1
  Tipo_Operacao = "N";
  // Resets what an earlier action left, so that the save of the pending edits below does not
  // report. The close or reopen sets the values again further down.
  EnviaWebHooks = "N";
  // 2: the tax authority's situation of an imported invoice
  if (fechando && nota.FieldByName("IMPORTADA").AsInteger() == 1 &&
      InteiroNota(core::BuscaConfiguracao("valida_situacao_ne_fechamento")) == 1) {
    const std::string especie = platform::UpperCase(nota.FieldByName("ESPECIE").AsString());
    const std::string chaveAcesso = nota.FieldByName("CHAVE_ACESSO_NFE").AsString();
    const Variant empresa(nota.FieldByName("CODIGO_EMPRESA").AsString());
    const std::string retorno =
        ValorNota(
            " SELECT talvo_fis.pkg_mde.fn_situacao_chave(:pn_cod_empresa, :pv_tipo_consulta,:pv_chave) vv_retorno "
            "FROM DUAL ",
            {{"pn_cod_empresa", empresa}, {"pv_tipo_consulta", Variant(especie)}, {"pv_chave", Variant(chaveAcesso)}})
            .AsString();
    if (retorno.find("AUTORIZADA") == std::string::npos) {
      std::string sitSefaz;
      TextoAposUltimaBarra(retorno, sitSefaz);
      const std::string texto = "Nota de Entrada " + nota.FieldByName("NOTA_ENTRADA").AsString() +
                                ", Chave de Acesso " + chaveAcesso +
                                " não pode ser fechada, pois encontra-se com a situação na sefaz de: " + sitSefaz + "!";
      if (NotaImportadaXML) throw platform::Exception(texto);
      Recusa(texto);
    }
    if (ValorNota("SELECT 1 FROM TALVO_NFE.HISTORICO_MANIFESTO WHERE CHAVE_ACESSO = :C AND EVENTO = '1'",
                  {{"C", Variant(chaveAcesso)}})
            .IsClear()) {
      std::string bloco =
          "Begin\n"
          "   Talvo_fis.pkg_mde.manifesto_mde_individual(:pv_manifesto_tipo, :pv_tipo_consulta,:pv_chave, "
          ":pv_codigo_empresa, :pv_justificativa);\n";
      // A COMMIT here would also commit whatever an XML import has pending, so the import's block
      // goes without it. Outside an import the manifest is committed before the closing's own
      // transaction begins and therefore remains even if the closing is then refused.
      if (!NotaImportadaXML) bloco += "COMMIT;\n";
      bloco += "END;";
      ExecutaNota(bloco, {{"pv_manifesto_tipo", Variant("1")},
                          {"pv_tipo_consulta", Variant(especie)},
                          {"pv_chave", Variant(chaveAcesso)},
                          {"pv_codigo_empresa", empresa},
                          {"pv_justificativa", Variant("")}});
    }
  }
  // 3: the physical reception of a devolution with weight loss
  if (fechando && GroupBox6->Visible()) {
    auto q = core::NovaQuery();
    q->SQL.SetText(
        "SELECT NVL(B.GERA_RECEPCAO_FISICA, 0), NVL(M.QUEBRA_PESO, 0), NVL(P.LIMITE_QUEBRA_PESO, 0)\n"
        "  FROM TALVO_VEN.BOLETIM_OCORRENCIA_DEV B, TALVO_VEN.MOTIVO_DEVOLUCAO_VENDA M, TALVO_VEN.PARAMETROS P\n"
        " WHERE B.SEQUENCIAL_NOTA_ENTRADA = :N AND M.ID_MOTIVO_DEVOLUCAO(+) = B.ID_MOTIVO_DEVOLUCAO\n"
        "   AND P.CODIGO_EMPRESA(+) = :E");
    q->ParamByName("N").SetAsFloat(chave);
    q->ParamByName("E").SetValue(nota.FieldByName("CODIGO_EMPRESA").Value());
    q->Open();
    // All conditions must hold: no physical reception generated, a reason with weight loss, a
    // limit above 0 and at least one difference of 1 or more. Values 0, 1 and 2.5 with a
    // difference of 1.2 stop the closing; with a limit of 0 the differences are not even queried.
    if (!q->IsEmpty() && q->Fields(0).AsInteger() == 0 && q->Fields(1).AsInteger() == 1 && q->Fields(2).AsFloat() > 0 &&
        !ValorNota("SELECT 1 FROM TABLE(TALVO_MAT.PKG_NOTA_ENTRADA.PPL_DIVERGENCIA_NOTA(:SEQUENCIAL_NOTA)) "
                   "WHERE DIFERENCA_AJUSTE_MANUAL >= 1",
                   {{"SEQUENCIAL_NOTA", vChave}})
             .IsClear()) {
      if (NotaImportadaXML)
        encontrouDivergencia = true;
      else
        Recusa("Existe divergência, por favor verificar na aba conferência, detalhes da recepção física (Diferença)!");
    }
  }
  // 4.1 - 4.3
  if (!nota.FieldByName("IMPORTACAO_BRIVANTA_API").IsNull())
    Recusa(
        "Esse Documento foi importado pela API Contábil e não pode ser Reaberto! Para manutenção utilizar o "
        "cadastro de Manutenção Nota Entrada! ");
  ValidaRegraFinanceira();
  if (nota.FieldByName("DATA_EMISSAO").IsNull() && !NotaImportadaXML) Recusa("Data de Emissão deve ser preenchida! ");
  // 4.4, 4.5 (the pending edits go with the situation the save's closing routine found)
  if (nota.State() == TDataSetState::dsEdit || nota.State() == TDataSetState::dsInsert) {
    // When B_GravaClick started this, its first check has already changed the row. If the row was
    // at A and the check made it D, this save must still store A, because the closing has not
    // happened yet. This save runs before the transaction opens, so a later refusal does not undo
    // it.
    if (f.antesDaGravacao) f.antesDaGravacao->Em(nota);
    Grava();
    nota.Edit();
  }
  if (nota.FieldByName("IMPORTADA").AsInteger() == 1) RegeneraTributacao()(*this);
  // 4.6, 4.7
  if (nota.FieldByName("ORIGEM").AsString() == "A")
    Adverte(
        "Essa Nota de Entrada foi gerada automaticamente pelo sistema e não poderá ser reaberta. Por favor "
        "Verifique.");
  {
    const Variant sitDevolucao = ValorNota(
        "SELECT NF.SITUACAO FROM TALVO_MAT.ENTRADA_NOTA_DEVOLUCAO E, TALVO_MAT.NOTA_DEVOLUCAO D,\n"
        "       TALVO_MAT.NOTA_SAIDA S, TALVO_NFE.NOTA_FISCAL NF\n"
        " WHERE E.SEQUENCIAL_NOTA_ENTRADA = :N AND D.ID_NOTA_DEVOLUCAO = E.ID_NOTA_DEVOLUCAO\n"
        "   AND S.SEQUENCIAL_NOTA_SAIDA = D.SEQUENCIAL_NOTA_SAIDA AND NF.ID_NOTA_FISCAL = S.ID_NOTA_FISCAL\n"
        " ORDER BY NF.ID_NOTA_FISCAL",
        {{"N", vChave}});
    // Null means no return invoice is linked, and nothing is done. A linked one that is not at C
    // blocks only an invoice at F, that is, a reopening.
    if (!sitDevolucao.IsNull()) {
      if (sitDevolucao.AsString() != "C" && situacao() == "F")
        Recusa(
            "Atenção! Não é possivel reabrir a Nota, pois a mesma esta vinculada a uma Nota de Devolução. \n"
            "Por favor, verifique!");
      if (sitDevolucao.AsString() == "C") {
        // With IMPORTADA at 0, the check run later in this click no longer recomputes the average
        // cost. The taxes were already regenerated above, while the old value still applied.
        EmEdicaoNota(nota);
        nota.FieldByName("IMPORTADA").SetAsInteger(0);
      }
    }
  }
  // 4.9
  const TSituacaoNota lembrada = f.antesDaGravacao ? *f.antesDaGravacao : TSituacaoNota::De(nota);
  // 5, 6.1, 6.5: the last checks
  if (fechando) {
    // These checks come before the transaction opens, so leaving here has no writes of the action
    // to undo. Reopening must also pass the tax period and approved title checks.
    if (VerificaInventarioFinalizado("Fechar")) platform::Abort();
  } else {
    if (VerificaInventarioFinalizado("Reabrir")) platform::Abort();
    if (VerificaApuracaoFechada(chave)) platform::Abort();
    if (titulosAprovadosImpedem(nota, chave))
      Recusa(
          "Os títulos a pagar dessa nota já passaram por aprovação financeira! Por favor efetue o cancelamento da "
          "aprovação para depois reabrir a nota!");
  }
  // The writes and the save, in one transaction.
  try {
    // The declaration order matters. Locals are destroyed in reverse, so the depth is lowered
    // first, then the transaction ends, and only then does the log object go. All of this happens
    // before the catch block runs, so the save there is outside the failed transaction.
    integrations::LogAposTransacao log;
    platform::db::TransactionGuard tx(*platform::db::TDatabase::FindDatabase("Data_Base"));
    ++f.emTransacao;
    platform::UndoGuard fora([&f] { --f.emTransacao; });
    const bool lotes = listaLotes(chave);
    if (fechando) {
      if (lotes)
        ExecutaNota(
            "UPDATE TALVO_VEN.LOTE_DEVOLUCAO SET DATA_FIM_PROCESSO = SYSDATE, USUARIO_FIM_PROCESSO = USER\n"
            " WHERE ID_LOTE_DEVOLUCAO IN (SELECT NUMERO FROM TALVO.CLAUSULA_IN WHERE CHAVE = 80)",
            {});
      Verifica_Divergencia();
      // A close that ends at D or V is still saved and committed. It does not report, because
      // EnviaWebHooks was reset at the start and the check sets it to S only on reaching F.
      Tipo_Operacao = "I";
    } else {
      ExecutaNota(
          "BEGIN\n  TALVO.PKG_RPL.ENABLE_REPLICATION_MODE;\n"
          "  TALVO_FIN.PKG_TITULO_PAGAR.APAGAR_ITENS_OBS_TITULO(:SEQUENCIAL_NOTA);\n"
          "  TALVO.PKG_RPL.DISABLE_REPLICATION_MODE;\nEND;",
          {{"SEQUENCIAL_NOTA", vChave}});
      if (lotes)
        ExecutaNota(
            "UPDATE TALVO_VEN.LOTE_DEVOLUCAO SET DATA_FIM_PROCESSO = NULL, USUARIO_FIM_PROCESSO = NULL\n"
            " WHERE ID_LOTE_DEVOLUCAO IN (SELECT NUMERO FROM TALVO.CLAUSULA_IN WHERE CHAVE = 80)",
            {});
      ExecutaNota(
          "BEGIN\n"
          "  UPDATE TALVO_VEN.RECEPCAO_PRODUTO SET DATA_FIM_PROCESSO = NULL, USUARIO_FIM_PROCESSO = NULL\n"
          "   WHERE NUMERO_NOTA_ENTRADA = :NOTA AND SERIE = :SERIE;\n"
          "  TALVO.PKG_RPL.DISABLE_REPLICATION_MODE;\nEND;",
          {{"NOTA", nota.FieldByName("NOTA_ENTRADA").Value()}, {"SERIE", nota.FieldByName("SERIE").Value()}});
      EmEdicaoNota(nota);
      nota.FieldByName("SITUACAO").SetAsString("A");
      nota.FieldByName("DESCRICAO_SITUACAO").SetAsString("Aberta");
      // Clearing the settlement is what lets the invoice be closed again by saving: B_GravaClick
      // clicks the closing button only while DATA_BAIXA_DIVERGENCIA is null.
      nota.FieldByName("USUARIO_BAIXA_DIVERGENCIA").Clear();
      nota.FieldByName("DATA_BAIXA_DIVERGENCIA").Clear();
      nota.FieldByName("JUSTIFICATIVA_BAIXA_DIVERGEN").Clear();
      Tipo_Operacao = "D";
      // Set before Grava, as the report runs inside that save. Unlike a close, a reopening asks
      // for the report in every case.
      EnviaWebHooks = "S";
    }
    // 7
    Grava();
    // The commit comes after the save so that the row and the statements above become permanent
    // together. The row then returns to edit state for the user to carry on.
    tx.Commit();
    nota.Edit();
  } catch (...) {
    // Nothing of the action committed: the remembered situation goes back on the row, and the
    // pending edits are saved again without a report.
    f.janelaPendente = false;
    EmEdicaoNota(nota);
    lembrada.Em(nota);
    EnviaWebHooks = "N";
    // A failure of this second save is swallowed on purpose: the user needs the error that stopped
    // the action, not this one. The row stays in edit state with its changes.
    try {
      Grava();
      nota.Edit();
    } catch (...) {
      EmEdicaoNota(nota);
    }
    // The inner handler has finished, so this rethrows the exception that brought control here,
    // and the screen updates below are skipped.
    throw;
  }
  if (f.janelaPendente) mostraDivergencias();
  // 8
  AbreConferencia();
  // The screen follows the situation reached at once: a closed invoice reads "&Reabrir Nota".
  estadoTelaPorSituacao();
  const std::string sit = situacao();
  const bool final = sit == "F" || sit == "C" || sit == "R" || sit == "O";
  if (!final) AtualizaPropriedadeRural();
  // The payable buttons come with the payables area.
  if (PageControl1->ActivePage() == TabSheetCusto) reabreComChave(*Q_Titulo_Pagar);
  b_baixar->SetEnabled(sit == "D" || sit == "V");
  AtualizaConsultaSefaz();
  ConfiguraPainelTransporte();
}

// ---- the reclassification report ---------------------------------------------------------------

bool TF_Nota_Entrada_Detalhe_Novo::ItensCompostosNota(double SequencialNota) {
  // One row is enough, so only the presence of a result is tested. Both the item's material and
  // the component's material must have a product; the stock account and the item type are outer
  // joined, so their absence excludes nothing.
  return !ValorNota(
              "SELECT /*PRG #1754*/ 1\n"
              "  FROM TALVO_MAT.ITEM_ENTRADA_COMPOSTO C, TALVO_MAT.ITEM_ENTRADA I, TALVO_MAT.MATERIAL MI,\n"
              "       TALVO_MAT.MATERIAL MC, TALVO_VEN.PRODUTO PI, TALVO_VEN.PRODUTO PC,\n"
              "       TALVO_MAT.CONTA_CORRENTE_ESTOQUE CE, TALVO_FIS.TIPO_ITEM_EFD TE\n"
              " WHERE C.SEQUENCIAL_NOTA_ENTRADA = :SEQUENCIAL_NOTA\n"
              "   AND I.SEQUENCIAL_ITEM_ENTRADA = C.SEQUENCIAL_ITEM_ENTRADA\n"
              "   AND MI.CODIGO_MATERIAL = I.CODIGO_MATERIAL\n"
              "   AND MC.CODIGO_MATERIAL = C.CODIGO_MATERIAL\n"
              "   AND PI.CODIGO_MATERIAL = MI.CODIGO_MATERIAL\n"
              "   AND PC.CODIGO_MATERIAL = MC.CODIGO_MATERIAL\n"
              "   AND CE.SEQUENCIAL_MATERIAL(+) = C.SEQUENCIAL_ESTOQUE\n"
              "   AND TE.ID_TIPO_ITEM_EFD(+) = MC.ID_TIPO_ITEM_EFD",
              {{"SEQUENCIAL_NOTA", Variant(SequencialNota)}})
              .IsClear();
}

// Passes on the state that the close or reopen left in Tipo_Operacao and EnviaWebHooks, so those
// must be set before the save that reports. The lambda hands over the key it receives, which need
// not be chaveNota().
void TF_Nota_Entrada_Detalhe_Novo::EnviaReclassificacaoWebHooks(bool Exclusao) {
  integrations::EnviaReclassificacaoWebHooks(Exclusao, chaveNota(), Tipo_Operacao, EnviaWebHooks,
                                             [this](double n) { return ItensCompostosNota(n); });
}

}  // namespace entry_invoice
