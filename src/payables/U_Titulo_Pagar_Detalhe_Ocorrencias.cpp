// U_Titulo_Pagar_Detalhe_Ocorrencias.cpp - the payable editor's tabs
// "Ocorrências" and "Anexos": the occurrence history with its rights and
// order rules, the title read again after each change (without writing it),
// and the title's attachments, each stored with its content in one unit.
#include "core/RotinasBanco.h"
#include "core/forms/Contratos.h"
#include "core/forms/CriaControle.h"
#include "core/forms/Montagem.h"
#include "entry_invoice/AnexoTemporario.h"
#include "entry_invoice/U_Nota_Entrada_Detalhe_Novo.h"
#include "payables/U_Titulo_Pagar.h"
#include "payables/U_Titulo_Pagar_Detalhe_Anexos.h"
#include "payables/U_Titulo_Pagar_Detalhe_Ocorrencia.h"
#include "payables/U_Titulo_Pagar_Detalhe_p.h"
#include "payables/U_Titulo_Pagar_Ocorrencia.h"
#include "payables/U_Titulo_Pagar_p.h"
#include "platform/Exception.h"
#include "platform/SysUtils.h"
#include "platform/UndoGuard.h"
#include "platform/vcl/DBCtrls.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/cxGrid.h"

namespace payables {

using namespace aba;

namespace {

/// The columns RecarregaTitulo copies from the stored title.
constexpr const char* kTituloRelido =
    "SELECT /*PRG #4043*/ T.SEQUENCIAL_TITULO_PAGAR, T.CODIGO_OBJETO_CUSTO, T.CODIGO_EMPENHO, T.CODIGO_FORNECEDOR,\n"
    "       T.DATA_EMISSAO, T.DATA_VENCIMENTO_ORIGINAL, T.DATA_VENCIMENTO, T.VALOR, T.NUMERO_TITULO, T.MULTA,\n"
    "       T.MORA_DIARIA, T.DESCONTO, T.DATA_DESCONTO, T.DATA_BAIXA, T.VALOR_PAGO, T.SEQUENCIAL_ESPECIE_TITULO,\n"
    "       T.ORIGEM, T.JUSTIFICATIVA, T.USUARIO_BAIXA, T.ABATIMENTO, T.DESPESAS, T.CODIGO_EMPRESA, T.CODIGO_INDICE,\n"
    "       T.NUMERO_TITULO_BANCO, T.CODIGO_TIPO_BAIXA, T.NUMERO_RECNO_DATAFLEX, T.CODIGO_USUARIO, T.CODIGO_BANCO,\n"
    "       T.DESCONTO_DIARIO, T.SEQUENCIAL_NOTA_ENTRADA, T.JUROS_MULTA, T.JUROS_MORA, T.FINALIDADE_CHEQUE,\n"
    "       T.OBSERVACAO, T.FINALIDADE_TITULO, T.CODIGO_REPRESENTANTE, T.CODIGO_CLIENTE, T.PEDIDO_CHEQUE,\n"
    "       T.CODIGO_BANCO_FORNECEDOR, T.CODIGO_AGENCIA_FORNECEDOR, T.DIGITO_AGENCIA_FORNECEDOR,\n"
    "       T.CONTA_CORRENTE_FORNECEDOR, T.DIGITO_CONTA_FORNECEDOR, T.NOSSO_NUMERO, T.ANO_NOSSO_NUMERO,\n"
    "       T.STATUS_PAGFOR, T.DATA_BAIXA_PAGFOR, T.CARTEIRA, T.VALOR_DOCUMENTO, T.FATOR_VENCIMENTO,\n"
    "       T.MODALIDADE_PAGAMENTO, T.CAMPO_LIVRE, T.FINALIDADE_DOC, T.DIGITO_CODIGO_BARRA, T.TIPO_DOCUMENTO,\n"
    "       T.USUARIO_APROVACAO_PAGTO, T.DATA_APROVACAO_PAGTO, T.INSTRUCAO, T.ID_CONTRATO, T.VALOR_JUROS,\n"
    "       T.SITUACAO_APROVACAO, T.DOCUMENTO, T.USUARIO_CRIACAO, T.CODIGO_EMPRESA_LOCAL, T.TIPO_CONTA,\n"
    "       T.USUARIO_REDIRECIONAMENTO, T.DATA_INTEGRACAO, T.DATA_ENVIO, T.DATA_CRIACAO, T.RAZAO_SOCIAL_FAVORECIDO,\n"
    "       T.TIPO_PESSOA_FAVORECIDO, T.CNPJ_CPF_FAVORECIDO, T.VALOR_CARTEIRA, T.EXCLUIR_FLUXO_CAIXA,\n"
    "       T.DATA_REDIRECIONAMENTO, T.TAXA_BOLETO, T.TIPO_DESCONTO, T.DATA_FECHAMENTO_CAMBIO,\n"
    "       T.VALOR_FECHAMENTO_CAMBIO, T.COMPRA_GADO_APROVADA, T.ID_INTEGRACAO_CONTABIL, T.ID_BOLETIM_OCORRENCIA_DEV,\n"
    "       T.ID_BOLETIM_OCORRENCIA_GNRE, T.SEQUENCIAL_TRIBUTACAO_ENTRADA, T.CODIGO_FAVORECIDO, T.ID_CTE_VIAGEM,\n"
    "       T.TITULO_ICMS_FRETE, T.ID_ADIANTAMENTO_FORNECEDOR, T.PAGAMENTO_ANTECIPADO_LIBERADO,\n"
    "       T.SEQUENCIAL_ROMANEIO, T.OBSERVACAO_PAGFOR, E.CODIGO_ESPECIE,\n"
    "       TALVO_FIN.PKG_TITULO_PAGAR.VALOR_ATUALIZADO(T.SEQUENCIAL_TITULO_PAGAR, TRUNC(SYSDATE)) VALOR_LIQUIDO,\n"
    "       TALVO_FIN.PKG_TITULO_PAGAR.VALOR_ATUALIZADO(T.SEQUENCIAL_TITULO_PAGAR, TRUNC(SYSDATE)) VALOR_ATUALIZADO\n"
    "  FROM TALVO_FIN.TITULO_PAGAR T, TALVO_FIN.ESPECIE_TITULO E\n"
    " WHERE T.SEQUENCIAL_TITULO_PAGAR = :SEQUENCIAL_TITULO_PAGAR\n"
    "   AND E.SEQUENCIAL_ESPECIE_TITULO(+) = T.SEQUENCIAL_ESPECIE_TITULO";

/// The occurrence type of the row: its complement rules and whether the user may use it.
std::unique_ptr<TQuery> tipoOcorrencia(const Variant& id) {
  // A null id binds as null and matches no row, as does an unknown code, so callers test IsEmpty
  // before they read the rules. The permission comes back as a column of the same row, which saves
  // a second query.
  auto o = core::NovaQuery();
  o->SQL.SetText(
      "SELECT /*PRG #4044*/ tipo_complemento, descricao, campo_modificacao, complemento, atualiza_titulo,\n"
      "       TALVO_FIN.PKG_OCORRENCIA_PAGAR.PERMISSAO_USUARIO(id_ocorrencia_pagar) permissao\n"
      "  FROM TALVO_FIN.OCORRENCIA_PAGAR WHERE id_ocorrencia_pagar = :id");
  o->ParamByName("id").SetValue(id);
  o->Open();
  return o;
}

// Null gives empty text, so an unpaid title logs "Baixa: " with nothing after it and not a zero
// date.
std::string dataCurta(const platform::db::TField& f) {
  return f.IsNull() ? std::string() : platform::DateToStr(f.AsDateTime());
}

// The mask keeps two decimals and groups thousands: 1234.5 becomes 1.234,50 with Brazilian
// separators, and 0 becomes 0,00. Null gives empty text, which keeps "no value" apart from zero in
// the log.
std::string dinheiro(const platform::db::TField& f) {
  return f.IsNull() ? std::string() : platform::FormatFloat("###,###,##0.00", f.AsFloat());
}

}  // namespace

// Sets the member pointers, the SQL and the events, then builds the tab's controls. It does not
// open the query: abreOcorrenciasEAnexos does that through the pointer set here, so this has to
// run first.
void TF_Titulo_Pagar_Detalhe::montaOcorrencias() {
  TQuery& q = d->historicoOcorrencia;
  Q_HistoricoOcorrencia = &q;
  Upd_HistoricoOcorrencia = &d->updHistoricoOcorrencia;
  DS_HistoricoOcorrencia = &d->dsHistoricoOcorrencia;
  q.Name = "Q_HistoricoOcorrencia";
  q.DatabaseName = "Data_Base";
  // The outer joins keep a history row whose type is gone or that has no logistics occurrence;
  // inner joins would hide it from the grid. OBSERVACAO_MOSTRAR is the first 250 characters for
  // the grid, while H.* still brings the full OBSERVACAO.
  q.SQL.SetText(
      "SELECT /*PRG #4044*/ H.*, O.DESCRICAO DESCRICAO_OCORRENCIA, O.CAMPO_MODIFICACAO,\n"
      "       SUBSTR(H.OBSERVACAO, 1, 250) OBSERVACAO_MOSTRAR, L.ID_OCORRENCIA_LOGISTICA\n"
      "  FROM TALVO_FIN.HISTORICO_OCORRENCIA H, TALVO_FIN.OCORRENCIA_PAGAR O, TALVO_FIN.OCORRENCIA_LOGISTICA L\n"
      " WHERE H.SEQUENCIAL_TITULO_PAGAR = :sequencial_titulo_pagar\n"
      "   AND O.ID_OCORRENCIA_PAGAR(+) = H.ID_OCORRENCIA_PAGAR\n"
      "   AND L.ID_HISTORICO_OCORRENCIA(+) = H.ID_HISTORICO_OCORRENCIA\n"
      " ORDER BY H.DATA_CRIACAO, H.SEQUENCIAL_TITULO_PAGAR");
  Upd_HistoricoOcorrencia->Name = "Upd_HistoricoOcorrencia";
  Upd_HistoricoOcorrencia->InsertSQL.SetText(
      "INSERT /*PRG #4044*/ INTO TALVO_FIN.HISTORICO_OCORRENCIA (ID_HISTORICO_OCORRENCIA, ID_OCORRENCIA_PAGAR,\n"
      "  SEQUENCIAL_TITULO_PAGAR, DATA, USUARIO, COMPLEMENTO, OBSERVACAO, DATA_CRIACAO)\n"
      "VALUES (:ID_HISTORICO_OCORRENCIA, :ID_OCORRENCIA_PAGAR, :SEQUENCIAL_TITULO_PAGAR, :DATA, :USUARIO,\n"
      "  :COMPLEMENTO, :OBSERVACAO, :DATA_CRIACAO)");
  // DATA_CRIACAO is left out on purpose of the SET list's reach: an edit cannot move a row in the
  // creation order that the delete rule compares. The OLD_ parameter finds the row by the key it
  // was read with.
  Upd_HistoricoOcorrencia->ModifySQL.SetText(
      "UPDATE /*PRG #4044*/ TALVO_FIN.HISTORICO_OCORRENCIA\n"
      "   SET ID_OCORRENCIA_PAGAR = :ID_OCORRENCIA_PAGAR, SEQUENCIAL_TITULO_PAGAR = :SEQUENCIAL_TITULO_PAGAR,\n"
      "       DATA = :DATA, USUARIO = :USUARIO, COMPLEMENTO = :COMPLEMENTO, OBSERVACAO = :OBSERVACAO\n"
      " WHERE ID_HISTORICO_OCORRENCIA = :OLD_ID_HISTORICO_OCORRENCIA");
  Upd_HistoricoOcorrencia->DeleteSQL.SetText(
      "DELETE /*PRG #4044*/ FROM TALVO_FIN.HISTORICO_OCORRENCIA\n"
      " WHERE ID_HISTORICO_OCORRENCIA = :OLD_ID_HISTORICO_OCORRENCIA");
  q.UpdateObject = Upd_HistoricoOcorrencia;
  // With cached updates a Post or Delete changes only memory. The three statements above reach the
  // database at ApplyUpdates, and CommitUpdates then empties the cache.
  q.SetCachedUpdates(true);
  q.AfterInsert = [this](TDataSet& ds) { Q_HistoricoOcorrenciaAfterInsert(ds); };
  q.BeforePost = [this](TDataSet& ds) { Q_HistoricoOcorrenciaBeforePost(ds); };
  q.AfterPost = [this](TDataSet& ds) { Q_HistoricoOcorrenciaAfterPost(ds); };
  q.BeforeDelete = [this](TDataSet& ds) { Q_HistoricoOcorrenciaBeforeDelete(ds); };
  // a typed occurrence code that is no number: the message, the focus kept, nothing set
  q.AfterOpen = [](TDataSet& ds) {
    // Set again at each opening, as the query is closed and reopened after an add. Blank text
    // clears the code to null, and " 12 " is trimmed and stored as 12.
    ds.FieldByName("ID_OCORRENCIA_PAGAR").OnSetText = [](platform::db::TField& f, const std::string& texto) {
      if (platform::Trim(texto).empty()) {
        f.Clear();
        return;
      }
      exigeNumero(F_Titulo_Pagar_Detalhe_Ocorrencia ? F_Titulo_Pagar_Detalhe_Ocorrencia->DBEdit1 : nullptr, texto);
      f.SetAsFloat(platform::StrToFloat(platform::Trim(texto)));
    };
  };

  b_add_ocorrencia = core::CriaControle<TSpeedButton>(this, TabSheet5, "b_add_ocorrencia", 0, 0, 80, 24);
  b_add_ocorrencia->SetCaption("Adiciona");
  b_add_ocorrencia->OnClick = [this](TObject* s) { b_add_ocorrenciaClick(s); };
  b_del_ocorrencia = core::CriaControle<TSpeedButton>(this, TabSheet5, "b_del_ocorrencia", 82, 0, 80, 24);
  b_del_ocorrencia->SetCaption("Exclui");
  b_del_ocorrencia->OnClick = [this](TObject* s) { b_del_ocorrenciaClick(s); };
  DBGrid4 = core::CriaControle<TDBGrid>(this, TabSheet5, "DBGrid4", 0, 28, 892, 380);
  DBGrid4->SetDataSource(DS_HistoricoOcorrencia);
  DBGrid4->ReadOnly = true;
  for (auto [campo, titulo, largura] :
       {std::tuple{"ID_HISTORICO_OCORRENCIA", "Id", 50}, std::tuple{"DATA", "Data", 80},
        std::tuple{"USUARIO", "Usuário", 90}, std::tuple{"ID_OCORRENCIA_PAGAR", "Ocorrência", 70},
        std::tuple{"DESCRICAO_OCORRENCIA", "Descrição", 220}, std::tuple{"COMPLEMENTO", "Complemento", 110},
        std::tuple{"OBSERVACAO_MOSTRAR", "Observação", 260}})
    DBGrid4->AddColumn(campo, titulo, largura);
  DBGrid4->OnCellClick = [this](TColumn* c) { DBGrid4CellClick(c ? c->Index() : -1); };
  auto* menu = core::forms::NovoMenu(*this, "PopupMenu7");
  core::forms::NovoItem(*this, *menu, "Adiciona2", "Adiciona", "Ins")->OnClick = [this](TObject*) {
    // The menu item and its shortcut do not follow the button's state by themselves, so it is
    // tested here; otherwise Ins would add an occurrence while the button is disabled.
    if (b_add_ocorrencia->Enabled()) b_add_ocorrencia->Click();
  };
  core::forms::NovoItem(*this, *menu, "Exclui2", "Exclui", "Ctrl+Del")->OnClick = [this](TObject*) {
    if (b_del_ocorrencia->Enabled()) b_del_ocorrencia->Click();
  };
  DBGrid4->SetPopupMenu(menu);
}

// The same pattern as montaOcorrencias for the attachments: pointers, SQL and events first, then
// the controls. The query stays closed until abreOcorrenciasEAnexos gives it the title's key.
void TF_Titulo_Pagar_Detalhe::montaAnexos() {
  TQuery& q = d->anexos;
  Q_TituloPagarAnexos = &q;
  UPD_TituloPagarAnexos = &d->updAnexos;
  DS_TituloPagarAnexos = &d->dsAnexos;
  q.Name = "Q_TituloPagarAnexos";
  q.DatabaseName = "data_base";
  // The file content (ARQUIVO) is not selected, so listing the attachments does not fetch the
  // files.
  q.SQL.SetText(
      "SELECT /*PRG #4044*/ ID_TITULO_PAGAR_ANEXOS, SEQUENCIAL_TITULO_PAGAR, DESCRICAO, NOME_ARQUIVO\n"
      "  FROM TALVO_FIN.TITULO_PAGAR_ANEXOS WHERE SEQUENCIAL_TITULO_PAGAR = :SEQUENCIAL_TITULO_PAGAR\n"
      " ORDER BY ID_TITULO_PAGAR_ANEXOS");
  UPD_TituloPagarAnexos->Name = "UPD_TituloPagarAnexos";
  // ARQUIVO is absent here and from the update below; gravaConteudoAnexo writes it with a
  // statement of its own once the row exists.
  UPD_TituloPagarAnexos->InsertSQL.SetText(
      "INSERT INTO TALVO_FIN.TITULO_PAGAR_ANEXOS (ID_TITULO_PAGAR_ANEXOS, SEQUENCIAL_TITULO_PAGAR, DESCRICAO,\n"
      "  NOME_ARQUIVO) VALUES (:ID_TITULO_PAGAR_ANEXOS, :SEQUENCIAL_TITULO_PAGAR, :DESCRICAO, :NOME_ARQUIVO)");
  UPD_TituloPagarAnexos->ModifySQL.SetText(
      "UPDATE TALVO_FIN.TITULO_PAGAR_ANEXOS SET ID_TITULO_PAGAR_ANEXOS = :ID_TITULO_PAGAR_ANEXOS,\n"
      "       SEQUENCIAL_TITULO_PAGAR = :SEQUENCIAL_TITULO_PAGAR, DESCRICAO = :DESCRICAO, NOME_ARQUIVO = :NOME_ARQUIVO\n"
      " WHERE ID_TITULO_PAGAR_ANEXOS = :OLD_ID_TITULO_PAGAR_ANEXOS");
  UPD_TituloPagarAnexos->DeleteSQL.SetText(
      "DELETE FROM TALVO_FIN.TITULO_PAGAR_ANEXOS WHERE ID_TITULO_PAGAR_ANEXOS = :OLD_ID_TITULO_PAGAR_ANEXOS");
  q.UpdateObject = UPD_TituloPagarAnexos;
  q.SetCachedUpdates(true);
  q.AfterInsert = [this](TDataSet& ds) { Q_TituloPagarAnexosAfterInsert(ds); };
  q.BeforePost = [this](TDataSet& ds) { Q_TituloPagarAnexosBeforePost(ds); };
  q.AfterOpen = [this](TDataSet& ds) { Q_TituloPagarAnexosAfterOpen(ds); };

  // Takes the member pointer by reference and fills it. The three calls must come before the menu
  // is built, because the menu items keep copies of these pointers.
  auto botao = [&](TSpeedButton*& b, const char* nome, const char* caption, int x) {
    b = core::CriaControle<TSpeedButton>(this, tabAnexos, nome, x, 0, 90, 24);
    b->SetCaption(caption);
  };
  botao(B_AdicionaAnexos, "B_AdicionaAnexos", "&Adiciona", 0);
  botao(B_ModificaAnexos, "B_ModificaAnexos", "&Modifica", 92);
  botao(B_ExcluiAnexos, "B_ExcluiAnexos", "E&xclui   ", 184);
  B_AdicionaAnexos->OnClick = [this](TObject* s) { B_AdicionaAnexosClick(s); };
  B_ModificaAnexos->OnClick = [this](TObject* s) { B_ModificaAnexosClick(s); };
  B_ExcluiAnexos->OnClick = [this](TObject* s) { B_ExcluiAnexosClick(s); };
  cxGridAnexos = core::CriaControle<TcxGrid>(this, tabAnexos, "cxGridAnexos", 0, 28, 892, 380);
  cxGridAnexosDBTV = core::CriaVisao(this, *cxGridAnexos, "cxGridAnexosDBTV", DS_TituloPagarAnexos,
                                     {{"Descrição", "DESCRICAO"}, {"Arquivo", "NOME_ARQUIVO"}});
  cxGridAnexosDBTV->OptionsData.Editing = false;
  cxGridAnexosDBTV->OnDblClick = [this](TObject* s) { cxGridAnexosDBTVDblClick(s); };
  cxGridAnexosDBTV->GetColumnByFieldName("NOME_ARQUIVO")->Properties.OnStartClick = [this](TObject* s) {
    cxGridAnexosDBTVNOME_ARQUIVOPropertiesStartClick(s);
  };
  // These items press the buttons without testing Enabled, since the three click handlers test it
  // themselves.
  auto* menu = core::forms::NovoMenu(*this, "PopupMenu8");
  for (auto [nome, caption, atalho, botao] : {std::tuple{"Adiciona3", "&Adiciona", "Ins", B_AdicionaAnexos},
                                               std::tuple{"Modifica3", "&Modifica", "Alt+Enter", B_ModificaAnexos},
                                               std::tuple{"Exclui3", "&Exclui", "Ctrl+Del", B_ExcluiAnexos}})
    core::forms::NovoItem(*this, *menu, nome, caption, atalho)->OnClick = [b = botao](TObject*) { b->Click(); };
  cxGridAnexos->SetPopupMenu(menu);
  tabAnexos->OnShow = [this](TObject* s) { tabAnexosShow(s); };
}

// Points both detail queries at the list's current title and reads them again. Both
// montaOcorrencias and montaAnexos must have run, as their pointers are used without a test.
void TF_Titulo_Pagar_Detalhe::abreOcorrenciasEAnexos() {
  const Variant chave = m_lista.Q_TituloPagar->FieldByName("SEQUENCIAL_TITULO_PAGAR").Value();
  for (auto [q, p] : {std::pair{Q_HistoricoOcorrencia, "sequencial_titulo_pagar"},
                      std::pair{Q_TituloPagarAnexos, "SEQUENCIAL_TITULO_PAGAR"}}) {
    // A new parameter value does not refresh an open query, so each one is closed, given the key
    // and opened again.
    q->Close();
    q->ParamByName(p).SetValue(chave);
    q->Open();
  }
}

// Saves the pending title before an occurrence is handled. A title in edit is saved while
// DATA_BAIXA is null; one being inserted is saved only when tambemInsercao is true. A title in
// browse, or in edit with DATA_BAIXA filled, is left as it is.
void TF_Titulo_Pagar_Detalhe::gravaAntes(bool tambemInsercao) {
  TQuery& t = *MainTable;
  const bool edicao = t.State() == TDataSetState::dsEdit && t.FieldByName("DATA_BAIXA").IsNull();
  const bool insercao = tambemInsercao && t.State() == TDataSetState::dsInsert;
  if (edicao || insercao) gravaTitulo();
}

// Saves by one of two routes chosen by the list's utiliza_devolucao. The Grava route puts the
// title back in edit afterwards, so the user can go on typing; the Gravar route leaves the state
// as that call left it.
void TF_Titulo_Pagar_Detalhe::gravaTitulo() {
  TQuery& t = *MainTable;
  if (m_lista.utiliza_devolucao != 0) {
    Gravar(t);
  } else {
    Grava();
    if (!editando(t)) t.Edit();
  }
}

// ---- occurrences ---------------------------------------------------------------------------

void TF_Titulo_Pagar_Detalhe::b_add_ocorrenciaClick(TObject*) {
  // True, so that a title still being inserted is stored before a history row takes its key. It
  // also has to precede RecarregaTitulo, which overwrites the row's fields with the stored values.
  gravaAntes(true);
  // The next line dereferences the pointer, so Indisponivel must leave the method by an exception.
  if (!F_Titulo_Pagar_Detalhe_Ocorrencia) core::Indisponivel("O detalhe da ocorrência");
  F_Titulo_Pagar_Detalhe_Ocorrencia->NovoRegistro(*Q_HistoricoOcorrencia);
  // An occurrence type can be set to update the title (atualiza_titulo), so the stored title may
  // differ from the one on screen after the add.
  RecarregaTitulo();
  if (!editando(*MainTable)) MainTable->Edit();
  // Reopening fills the joined columns, such as the type's description, which the inserted row
  // does not get from its own INSERT.
  Q_HistoricoOcorrencia->Close();
  Q_HistoricoOcorrencia->Open();
}

// The checks run from the user's rights to the row's origin, then the row is deleted and the title
// read again. Each refusal relies on recusa not returning; if it did, the code would fall through
// to the delete.
void TF_Titulo_Pagar_Detalhe::b_del_ocorrenciaClick(TObject*) {
  TQuery& h = *Q_HistoricoOcorrencia;
  if (!h.Active() || h.IsEmpty()) return;
  // 1 to 3
  auto q = core::NovaQuery();
  // One query brings both rights: the employee's general right to delete and the user's permission
  // on this row's type. A database user with no employee row gets an empty result, which is
  // refused like a missing right.
  q->SQL.SetText("SELECT /*PRG #4044*/ F.PERMITE_EXCLUIR_OCORRENCIA,\n"
                 "       TALVO_FIN.PKG_OCORRENCIA_PAGAR.PERMISSAO_USUARIO(:id) PERMISSAO\n"
                 "  FROM TALVO_RH.FUNCIONARIO F WHERE F.USERNAME = TRIM(USER)");
  q->ParamByName("id").SetValue(h.FieldByName("ID_OCORRENCIA_PAGAR").Value());
  q->Open();
  if (q->IsEmpty() || valorDe(q->FieldByName("PERMITE_EXCLUIR_OCORRENCIA").Value()) == 0)
    recusa("Usuário não possui permissão para excluir a Ocorrência !", TMsgDlgType::mtInformation);
  if (valorDe(q->FieldByName("PERMISSAO").Value()) == 0)
    recusa("Operação não permitida! Usuário: \"" + core::BuscaUsuarioBanco() +
               "\", não tem permissão na Ocorrência à pagar.  Por favor, verifique!",
           TMsgDlgType::mtError);
  // 4, 5
  gravaAntes(false);
  // The outer join leaves this null for a row with no logistics occurrence. A value above zero
  // means the row belongs to one and has to be deleted from that screen; the message shows the
  // number without decimals.
  const double logistica = valorDe(h.FieldByName("ID_OCORRENCIA_LOGISTICA").Value());
  if (logistica > 0)
    recusa("Operação não permitida! A Ocorrência pertence a Ocorrência de Logística (" +
               platform::FormatFloat("0", logistica) +
               "). Por favor, efetue a exclusão pela tela de Ocorrência de Logística.",
           TMsgDlgType::mtInformation);
  // 6, 7
  if (m_lista.utiliza_devolucao != 0) {
    // Delete fires BeforeDelete, which can still refuse, and then puts the removal in the cache.
    // ApplyUpdates sends the DELETE and CommitUpdates clears the cache; without ApplyUpdates the
    // row would come back at the next opening.
    h.Delete();
    h.ApplyUpdates();
    h.CommitUpdates();
  } else {
    if (!F_Titulo_Pagar_Detalhe_Ocorrencia) core::Indisponivel("O detalhe da ocorrência");
    F_Titulo_Pagar_Detalhe_Ocorrencia->ExcluiRegistro(h);
  }
  // Deleting an occurrence may also change the stored title, so it is read again. That leaves the
  // title posted, hence the return to edit on the next line.
  RecarregaTitulo();
  if (!editando(*MainTable)) MainTable->Edit();
}

// A click outside a column arrives as -1 and is ignored, as are a closed or empty history and a
// row with no observation.
void TF_Titulo_Pagar_Detalhe::DBGrid4CellClick(int coluna) {
  TQuery& h = *Q_HistoricoOcorrencia;
  if (coluna != 4 || !h.Active() || h.IsEmpty() || h.FieldByName("OBSERVACAO_MOSTRAR").AsString().empty()) return;
  auto* f = Create<TF_Titulo_Pagar_Ocorrencia>(nullptr);
  F_Titulo_Pagar_Ocorrencia = f;
  // The guard frees the window and clears the global on every way out, so an exception in
  // ShowModal leaves no dangling pointer behind.
  platform::UndoGuard libera([f] {
    f->Free();
    F_Titulo_Pagar_Ocorrencia = nullptr;
  });
  // The full text, not the grid's cut: of a 600-character observation the grid holds the first 250
  // and this window shows all 600.
  f->mObservacao->SetText(h.FieldByName("OBSERVACAO").AsString());
  f->ShowModal();
}

// Fills the fields the user does not type, right after the row is put in insert and before the
// sub-form's values are posted.
void TF_Titulo_Pagar_Detalhe::Q_HistoricoOcorrenciaAfterInsert(TDataSet& ds) {
  // The server's time is read once so that both dates agree: an insert at 14:35 on 10 May gets
  // DATA 10 May and DATA_CRIACAO 10 May 14:35. Two readings around midnight could give different
  // days.
  const platform::TDateTime agora = core::BuscaDataServidor();
  // The number is drawn at insert, not at save, so a cancelled row leaves a gap in the sequence.
  ds.FieldByName("ID_HISTORICO_OCORRENCIA").SetValue(core::BuscaSequencia("talvo_fin.sq_historico_ocorrencia"));
  ds.FieldByName("SEQUENCIAL_TITULO_PAGAR").SetValue(MainTable->FieldByName("SEQUENCIAL_TITULO_PAGAR").Value());
  ds.FieldByName("USUARIO").SetAsString(core::BuscaUsuarioBanco());
  ds.FieldByName("DATA").SetAsDateTime(platform::DateOf(agora));
  ds.FieldByName("DATA_CRIACAO").SetAsDateTime(agora);
}

// Last check before the row enters the cache. Both refusals show their message, return the focus
// to the type field and call Abort, a silent exception that stops the Post and keeps the row open
// for correction.
void TF_Titulo_Pagar_Detalhe::Q_HistoricoOcorrenciaBeforePost(TDataSet& ds) {
  auto foco = [] {
    if (F_Titulo_Pagar_Detalhe_Ocorrencia) foca(F_Titulo_Pagar_Detalhe_Ocorrencia->DBEdit1);
  };
  auto o = tipoOcorrencia(ds.FieldByName("ID_OCORRENCIA_PAGAR").Value());
  // An id that finds no type skips this test, since there is no permission to read; the complement
  // test below still applies.
  if (!o->IsEmpty() && valorDe(o->FieldByName("permissao").Value()) == 0) {
    MessageDlg("Operação não permitida! Usuário: \"" + core::BuscaUsuarioBanco() +
                   "\", não tem permissão na oocorrencia a pagar: \"" + o->FieldByName("descricao").AsString() +
                   "\".  Por favor, verifique!",
               TMsgDlgType::mtError, mbOK);
    foco();
    platform::Abort();
  }
  // Spaces alone count as missing, because the text is trimmed before the test.
  if (platform::Trim(ds.FieldByName("COMPLEMENTO").AsString()).empty()) {
    MessageDlg("Por Favor informe o Complemento!", TMsgDlgType::mtWarning, mbOK);
    foco();
    platform::Abort();
  }
}

// Composes the title's summary in the list's Log_Talvo. On an add this runs at the Post, before
// RecarregaTitulo, so the text carries the title's values as they stood before being read again.
void TF_Titulo_Pagar_Detalhe::Q_HistoricoOcorrenciaAfterPost(TDataSet&) {
  TQuery& t = *m_lista.Q_TituloPagar;
  auto F = [&](const char* c) -> platform::db::TField& { return t.FieldByName(c); };
  m_lista.Log_Talvo = "Chave: " + F("SEQUENCIAL_TITULO_PAGAR").AsString() + "; Emissao: " + dataCurta(F("DATA_EMISSAO")) +
                      "; Vencimento: " + dataCurta(F("DATA_VENCIMENTO")) + "; Valor: " + dinheiro(F("VALOR")) +
                      "; Baixa: " + dataCurta(F("DATA_BAIXA")) + "; Valor Pago: " + dinheiro(F("VALOR_PAGO")) +
                      "; Local de cobrança: " + F("CODIGO_EMPRESA_LOCAL").AsString();
}

// Runs inside Delete, before the row leaves the dataset, so a refusal has to leave by an exception
// to keep the row.
void TF_Titulo_Pagar_Detalhe::Q_HistoricoOcorrenciaBeforeDelete(TDataSet& ds) {
  // 1: the fixed-day due-date rule's rows stay
  if (!ds.FieldByName("SEQUENCIAL_NOTA_ENTRADA").IsNull() && ds.FieldByName("ORIGEM").AsString() == "A" &&
      ds.FieldByName("OBSERVACAO").AsString().rfind("(CVF)", 0) == 0)
    recusa("Operação não Permitida. A Ocorrência foi gerada automaticamente conforme Regra de Vencimento em dias "
           "Fixo. Por favor verifique.",
           TMsgDlgType::mtError);
  // 2: title-updating occurrences go newest first
  auto o = tipoOcorrencia(ds.FieldByName("ID_OCORRENCIA_PAGAR").Value());
  // A type that is not found, or one that does not update the title, may be deleted in any order;
  // the newest-first rule below does not apply to it.
  if (o->IsEmpty() || valorDe(o->FieldByName("atualiza_titulo").Value()) != 1) return;
  // The newest creation time among this title's occurrences whose type updates the title. Other
  // rows are left out, so a later plain occurrence does not block the delete.
  const Variant ultima =
      busca("SELECT /*PRG #4044*/ MAX(H.DATA_CRIACAO) FROM TALVO_FIN.HISTORICO_OCORRENCIA H, TALVO_FIN.OCORRENCIA_PAGAR O\n"
            " WHERE H.SEQUENCIAL_TITULO_PAGAR = :t AND O.ID_OCORRENCIA_PAGAR = H.ID_OCORRENCIA_PAGAR\n"
            "   AND O.ATUALIZA_TITULO = 1",
            {{"t", ds.FieldByName("SEQUENCIAL_TITULO_PAGAR").Value()}});
  // With updating rows created at 10:00 and 11:00, only the 11:00 one passes; once it is gone, the
  // 10:00 one becomes the newest. A row with no creation time is refused whenever a newest one
  // exists, as its place in the order is unknown.
  if (!ultima.IsClear() && (ds.FieldByName("DATA_CRIACAO").IsNull() ||
                            ultima.AsFloat() != ds.FieldByName("DATA_CRIACAO").AsFloat()))
    recusa("Exclusão Não Permitida! As instruções que estão configuradas para atualizar dados do titulo devem ser "
           "excluídas de acordo com a ordem de criação das mesmas, a última criada deverá ser a primeira a ser "
           "excluída.",
           TMsgDlgType::mtError);
}

// Replaces the title's fields in memory with the stored ones. Unsaved edits to the copied columns
// are lost, which is why the occurrence handlers call gravaAntes first.
void TF_Titulo_Pagar_Detalhe::RecarregaTitulo() {
  TQuery& t = *m_lista.Q_TituloPagar;
  // Runs reabreCusto on every way out, including the early return below and an exception from the
  // query.
  platform::UndoGuard custo([this] { reabreCusto(); });
  auto q = core::NovaQuery();
  q->SQL.SetText(kTituloRelido);
  q->ParamByName("SEQUENCIAL_TITULO_PAGAR").SetValue(t.FieldByName("SEQUENCIAL_TITULO_PAGAR").Value());
  q->Open();
  if (!q->IsEmpty()) {
    // The stored values become the row's own: the cache is emptied, nothing is written.
    if (!editando(t)) t.Edit();
    // Columns are matched by name, and one the title's dataset does not have is skipped, so the
    // SELECT may carry more columns than the dataset.
    for (int i = 0; i < q->FieldCount(); ++i)
      if (platform::db::TField* f = t.FindField(q->Fields(i).FieldName())) f->SetValue(q->Fields(i).Value());
    // Post moves the values into the cache and CommitUpdates marks it as done with no ApplyUpdates
    // between them, so no UPDATE is sent. Leaving out CommitUpdates would make the next save write
    // these values back as if the user had changed them.
    t.Post();
    t.CommitUpdates();
  }
  // While the invoice editor exists, the fields keep whatever state they have and the locking
  // below is skipped.
  if (entry_invoice::F_Nota_Entrada_Detalhe_Novo) return;
  // 5: outside an invoice editor the invoice's own fields are locked
  for (TControl* c : std::initializer_list<TControl*>{RG_Origem, DBEdit20, b_Empresa, DBEdit15, B_Especie, DBEdit1,
                                                      DBDateEdit2, DBDateEdit3, DBEdit4, b_indice, DBEdit7, DBEdit2,
                                                      b_Fornecedor})
    c->SetEnabled(false);
  Label32->SetVisible(false);
  TabSheet6->SetTabVisible(false);
}

// ---- attachments ---------------------------------------------------------------------------

namespace {

// Active is tested first, so a closed query counts as having no attachments and its rows are not
// consulted.
bool comAnexos(const TQuery& q) { return q.Active() && !q.IsEmpty(); }

}  // namespace

/// The attachment sub-form on a new row or the current one; in return mode the row is put in insert or
/// edit and the sub-form only shown.
void TF_Titulo_Pagar_Detalhe::abreAnexo(bool novo) {
  TQuery& t = *MainTable;
  // A title still being inserted is stored first, so the attachment has a stored title to refer
  // to.
  if (t.State() == TDataSetState::dsInsert) gravaTitulo();
  if (!F_Titulo_Pagar_Detalhe_Anexos) core::Indisponivel("O anexo do título");
  if (m_lista.utiliza_devolucao != 0) {
    if (novo) Q_TituloPagarAnexos->Insert();
    else Q_TituloPagarAnexos->Edit();
    // Insert or Edit has already fired its events here, so a new row has its key and title number
    // when the window appears.
    F_Titulo_Pagar_Detalhe_Anexos->ShowModal();
  } else if (novo) {
    F_Titulo_Pagar_Detalhe_Anexos->NovoRegistro(*Q_TituloPagarAnexos);
  } else {
    F_Titulo_Pagar_Detalhe_Anexos->AlteraRegistro(*Q_TituloPagarAnexos);
  }
}

// The query is reopened even when no sub-form was shown. A disabled button or a title not in edit
// skips the attachment but still runs the steps below.
void TF_Titulo_Pagar_Detalhe::B_AdicionaAnexosClick(TObject*) {
  TQuery& t = *MainTable;
  if (B_AdicionaAnexos->Enabled() && editando(t)) abreAnexo(true);
  // Saving a new title through gravaTitulo may leave it out of edit, so it is put back, unless
  // v_nota_entrada_fechado is set.
  if (!v_nota_entrada_fechado && !editando(t)) t.Edit();
  // Reopening shows the rows as stored and fires AfterOpen, which sets the Modifica and Exclui
  // buttons for the new row count.
  Q_TituloPagarAnexos->Close();
  Q_TituloPagarAnexos->Open();
}

void TF_Titulo_Pagar_Detalhe::B_ModificaAnexosClick(TObject*) {
  if (B_ModificaAnexos->Enabled() && comAnexos(*Q_TituloPagarAnexos)) abreAnexo(false);
}

// Tests the button's state itself, since the popup menu presses the button without looking. In
// both modes the list is reopened at the end, so deleting the last attachment disables Modifica
// and Exclui.
void TF_Titulo_Pagar_Detalhe::B_ExcluiAnexosClick(TObject*) {
  if (!B_ExcluiAnexos->Enabled() || !comAnexos(*Q_TituloPagarAnexos)) return;
  if (m_lista.utiliza_devolucao != 0) {
    // This route sends the DELETE itself through the cache; the other one leaves the deletion to
    // the sub-form.
    Q_TituloPagarAnexos->Delete();
    Q_TituloPagarAnexos->ApplyUpdates();
    Q_TituloPagarAnexos->CommitUpdates();
  } else {
    if (!F_Titulo_Pagar_Detalhe_Anexos) core::Indisponivel("O anexo do título");
    F_Titulo_Pagar_Detalhe_Anexos->ExcluiRegistro(*Q_TituloPagarAnexos, true, 0);
  }
  Q_TituloPagarAnexos->Close();
  Q_TituloPagarAnexos->Open();
}

void TF_Titulo_Pagar_Detalhe::cxGridAnexosDBTVDblClick(TObject* Sender) { B_ModificaAnexosClick(Sender); }

void TF_Titulo_Pagar_Detalhe::cxGridAnexosDBTVNOME_ARQUIVOPropertiesStartClick(TObject*) {
  // Without a row there is no key to open a file by.
  if (!comAnexos(*Q_TituloPagarAnexos)) return;
  entry_invoice::AbreAnexo(false, Q_TituloPagarAnexos->FieldByName("ID_TITULO_PAGAR_ANEXOS").Value());
}

// Sets the buttons each time the tab appears, from the rows already loaded. A closed query
// disables Modifica and Exclui, while Adiciona is enabled whatever the rows are.
void TF_Titulo_Pagar_Detalhe::tabAnexosShow(TObject*) {
  const bool tem = comAnexos(*Q_TituloPagarAnexos);
  B_ModificaAnexos->SetEnabled(tem);
  B_ExcluiAnexos->SetEnabled(tem);
  B_AdicionaAnexos->SetEnabled(true);
}

// Keeps the two buttons in step with the list after each reopening, when the tab is already
// showing and its OnShow does not fire.
void TF_Titulo_Pagar_Detalhe::Q_TituloPagarAnexosAfterOpen(TDataSet& ds) {
  const bool tem = !ds.IsEmpty();
  B_ModificaAnexos->SetEnabled(tem);
  B_ExcluiAnexos->SetEnabled(tem);
}

void TF_Titulo_Pagar_Detalhe::Q_TituloPagarAnexosAfterInsert(TDataSet& ds) {
  // The key is needed before the Post, because gravaConteudoAnexo later finds the row by it to
  // write the content.
  ds.FieldByName("ID_TITULO_PAGAR_ANEXOS").SetValue(core::BuscaSequencia("TALVO_FIN.SQ_TITULO_PAGAR_ANEXOS"));
  ds.FieldByName("SEQUENCIAL_TITULO_PAGAR").SetValue(MainTable->FieldByName("SEQUENCIAL_TITULO_PAGAR").Value());
}

// Requires a file name and a description, each with more than spaces, then loads the chosen file
// for gravaConteudoAnexo. The refusals come first, so no file is read for a row that will not be
// posted.
void TF_Titulo_Pagar_Detalhe::Q_TituloPagarAnexosBeforePost(TDataSet& ds) {
  if (platform::Trim(ds.FieldByName("NOME_ARQUIVO").AsString()).empty())
    recusa("OPERAÇÃO NÃO PERMITIDA! É Obrigatório anexar um arquivo. Por favor verifique.", TMsgDlgType::mtError);
  if (platform::Trim(ds.FieldByName("DESCRICAO").AsString()).empty())
    recusa("OPERAÇÃO NÃO PERMITIDA! É Obrigatório informar a Descrição do Arquivo. Por favor verifique.",
           TMsgDlgType::mtError);
  // The chosen file is read before anything is written: an unreadable one writes nothing. Its
  // content goes with the row, in the sub-form's unit (gravaConteudoAnexo); the path stays until
  // the sub-form shows again, so a save that fails keeps it for the next try.
  d->conteudoAnexo.reset();
  const std::string caminho = F_Titulo_Pagar_Detalhe_Anexos ? F_Titulo_Pagar_Detalhe_Anexos->arquivoAnexado : "";
  // With no path chosen the content stays unset, and gravaConteudoAnexo then leaves the stored
  // file alone. This is what lets a user change just the description of an attachment.
  if (!caminho.empty()) d->conteudoAnexo = entry_invoice::LeAnexo(caminho);
}

// Writes the content loaded by BeforePost into the attachment's row. The row must already be in
// the database, because an UPDATE by a key that is not there changes nothing and raises no error.
// A deletion, or a save with no file loaded, has nothing to write.
void TF_Titulo_Pagar_Detalhe::gravaConteudoAnexo(bool exclusao) {
  if (exclusao || !d->conteudoAnexo) return;
  auto u = core::NovaQuery();
  u->SQL.SetText("UPDATE TALVO_FIN.TITULO_PAGAR_ANEXOS\n   SET ARQUIVO = :ARQUIVO\n"
                 "WHERE ID_TITULO_PAGAR_ANEXOS = :ID_TITULO_PAGAR_ANEXOS");
  platform::db::TParam& p = u->ParamByName("ARQUIVO");
  // The type is set before the value so the content is bound as binary data and not as text.
  p.DataType = platform::db::TFieldType::ftBlob;
  p.SetValue(Variant(*d->conteudoAnexo));
  u->ParamByName("ID_TITULO_PAGAR_ANEXOS").SetValue(Q_TituloPagarAnexos->FieldByName("ID_TITULO_PAGAR_ANEXOS").Value());
  u->ExecSQL();
}

}  // namespace payables
