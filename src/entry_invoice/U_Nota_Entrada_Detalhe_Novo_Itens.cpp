// U_Nota_Entrada_Detalhe_Novo_Itens.cpp - the record editor's items tab:
// the item editor registered and fed, the item buttons, the selection boxes
// and the item dataset's events but its before-post chain (_ItensGravacao.cpp).
//
// Transactions of an item's life:
//   - the item editor's save: the post (chain, after-post) marks the stored
//     item; after the save's apply, inside its unit, GravaItemPostado writes
//     the header's totals (the header save nests in the unit) and makes the
//     invoice's automatic taxes again. The save commits or rolls back the
//     whole; a refused header leaves the item in edit state with its values.
//   - a post outside that save (the average-cost update, the item editor
//     hidden): one transaction, opened by the before-post chain, for the
//     asset and CIAP writes, the item, the totals and the taxes.
//   - a delete: the item, its dependent and CIAP rows and, after the last
//     item, the invoice's DIFAL payables, in one transaction per item.
// The blocks that committed by themselves inside those steps run without
// their COMMIT: the enclosing transaction decides.
#include "entry_invoice/U_Nota_Entrada_Detalhe_Novo_p.h"
#include "entry_invoice/U_Nota_Entrada_Detalhe_Novo_Cabecalho_p.h"
#include "entry_invoice/U_Nota_Entrada_Detalhe_Novo_Fechamento_p.h"

#include "core/RotinasBanco.h"
#include "core/forms/Gravacao.h"
#include "entry_invoice/CriaControle.h"
#include "entry_invoice/items/U_Nota_Entrada_Detalhe_Item_Novo.h"
#include "platform/UndoGuard.h"
#include "platform/db/Database.h"
#include "platform/db/Transaction.h"
#include "platform/vcl/DBCtrls.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/cxGrid.h"

namespace entry_invoice {

using namespace platform::vcl;
using platform::Variant;
using platform::db::TDataSet;
using platform::db::TDataSetState;
using platform::db::TField;
using platform::db::TQuery;

namespace {

TCustomForm* criaEditorItem() { return Create<TF_Nota_Entrada_Detalhe_Item_Novo>(nullptr); }

const bool kRegistrado = CriaEditorItem().Registra(&criaEditorItem);

platform::db::TDatabase& banco() {
  platform::db::TDatabase* db = platform::db::TDatabase::FindDatabase("Data_Base");
  if (!db) throw platform::db::EDatabaseError("Unknown database: Data_Base");
  return *db;
}

double numero(const TField& f) { return f.IsNull() ? 0 : f.AsFloat(); }

/// The statement finds a row (its first column is not null).
bool temLinhas(const std::string& sql, std::initializer_list<std::pair<const char*, Variant>> params) {
  return !ValorNota(sql, params).IsClear();
}

/// The selection's new value differs from its old one: only the box changed.
bool soSelecao(TDataSet& ds) {
  const TField& s = ds.FieldByName("SELECIONADO");
  return !(s.Value() == s.OldValue());
}

}  // namespace

TF_Nota_Entrada_Detalhe_Item_Novo* EditorItemNota() {
  return dynamic_cast<TF_Nota_Entrada_Detalhe_Item_Novo*>(F_Nota_Entrada_Detalhe_Item_Novo);
}

// ---- wiring, at the editor's creation ---------------------------------------------------------------

void LigaEditorItem(TF_Nota_Entrada_Detalhe_Novo& e) {
  (void)kRegistrado;
  TQuery& itens = *e.Q_Item_Entrada;
  itens.BeforeInsert = [&e](TDataSet& ds) { e.Q_Item_EntradaBeforeInsert(ds); };
  itens.BeforeEdit = [&e](TDataSet& ds) { e.Q_Item_EntradaBeforeEdit(ds); };
  e.ItensEntrada->BeforePostItem = [&e](TDataSet& ds) { e.Q_Item_EntradaBeforePost(ds); };
  itens.AfterPost = [&e](TDataSet& ds) { e.Q_Item_EntradaAfterPost(ds); };
  // A post refused after its before-post chain (the dataset's own checks) and then cancelled: its writes go.
  itens.AfterCancel = [&e](TDataSet&) { e.transacaoPostItem.reset(); };
  itens.BeforeDelete = [&e](TDataSet& ds) { e.Q_Item_EntradaBeforeDelete(ds); };
  itens.AfterDelete = [&e](TDataSet& ds) { e.Q_Item_EntradaAfterDelete(ds); };
  itens.BeforeScroll = [&e](TDataSet& ds) { e.Q_Item_EntradaBeforeScroll(ds); };
  itens.AfterScroll = [&e](TDataSet& ds) { e.Q_Item_EntradaAfterScroll(ds); };
  e.DS_Item_Entrada->OnStateChange = [&e](platform::db::TDataSource&) { e.DS_Item_EntradaStateChange(&e); };

  e.b_add_item->OnClick = [&e](TObject* s) { e.b_add_itemClick(s); };
  e.b_modifica_item->OnClick = [&e](TObject* s) { e.b_modifica_itemClick(s); };
  e.b_exclui_item->OnClick = [&e](TObject* s) { e.b_exclui_itemClick(s); };
  e.view_ItensEntrada->OnDblClick = [&e](TObject*) { e.b_modifica_item->Click(); };
  e.view_ItensEntrada->OnRecordCollapsed = [&e](TcxGridTableView&, int) { e.b_Historico_OC->SetVisible(false); };
  e.b_Historico_OC->SetVisible(false);
  e.Panel28 = CriaControle<TPanel>(&e, e.TabSheetItens, "Panel28", 0, 242, 1000, 30);
  e.b_MarcarTodos = CriaControle<TSpeedButton>(&e, e.Panel28, "b_MarcarTodos", 0, 2, 110, 24);
  e.b_MarcarTodos->SetCaption("Selecionar Todos");
  e.b_MarcarTodos->OnClick = [&e](TObject* s) { e.b_MarcarTodosClick(s); };
  e.b_DesmarcarTodos = CriaControle<TSpeedButton>(&e, e.Panel28, "b_DesmarcarTodos", 112, 2, 110, 24);
  e.b_DesmarcarTodos->SetCaption("Desmarcar Todos");
  e.b_DesmarcarTodos->OnClick = [&e](TObject* s) { e.b_DesmarcarTodosClick(s); };
  e.PopupMenu4 = new TPopupMenu(&e);
  e.PopupMenu4->SetName("PopupMenu4");
  auto item = [&e](const char* nome, const char* caption, TSpeedButton* botao) {
    auto* m = new TMenuItem(&e);
    m->SetName(nome);
    m->Caption = caption;
    if (botao) m->OnClick = [botao](TObject*) { botao->Click(); };
    e.PopupMenu4->Items().Add(m);
    return m;
  };
  e.Adiciona3 = item("Adiciona3", "Adiciona", e.b_add_item);
  e.Modifica3 = item("Modifica3", "Modifica", e.b_modifica_item);
  e.Exclui3 = item("Exclui3", "Exclui", e.b_exclui_item);
  e.N5 = item("N5", "-", nullptr);
  e.Seleciona1 = item("Seleciona1", "Seleciona", nullptr);
  e.grd_ItensEntrada->SetPopupMenu(e.PopupMenu4);
  e.view_ItensEntradaSELECIONADO->Properties.ImmediatePost = true;
  e.view_ItensEntradaSELECIONADO->Properties.OnEditValueChanged = [&e](TObject* s) {
    e.view_ItensEntradaSELECIONADOPropertiesEditValueChanged(s);
  };
  e.m_atualizaItem = std::make_shared<TQuery>();
  e.Q_Atualiza_Item = e.m_atualizaItem.get();
  e.Q_Atualiza_Item->Name = "Q_Atualiza_Item";
  e.Q_Atualiza_Item->DatabaseName = "Data_Base";
  // The block's COMMIT is left out: the recalculation's transaction decides.
  e.Q_Atualiza_Item->SQL.SetText(
      "BEGIN\n"
      "  UPDATE /*PRG #1754*/ TALVO_MAT.ITEM_ENTRADA\n"
      "     SET despesas_acessorias = :despesas_acessorias, acrescimo_nota = :despesas_acessorias,\n"
      "         icms = :icms, reducao_icms = :reducao_icms, base_calculo_icms = :base_calculo_icms,\n"
      "         valor_icms_nfe = :valor_icms_nfe, tributacao_alterada_manual = :tributacao_alterada_manual,\n"
      "         desconto_nota = :desconto_nota, liberado_valor_icms_nfe = 0, liberado_valor_ipi_nfe = 0,\n"
      "         liberado_valor_pis_nfe = 0, liberado_valor_cofins_nfe = 0, liberado_valor_iss = 0\n"
      "   WHERE SEQUENCIAL_ITEM_ENTRADA = :sequencial_item_entrada;\n"
      "END;");

  auto* editor = EditorItemNota();
  if (!editor) return;
  editor->Nota.Cabecalho = e.Lista().Q_Nota_Entrada;
  editor->LigaItens(*e.ItensEntrada);
  editor->Nota.Q_Ordem_Compra_Entregue = e.Q_Ordem_Compra_Entregue;
  editor->Nota.ReabreTotalCusto = [&e] {
    TQuery& q = *e.Q_Total_Custo;
    q.Close();
    q.ParamByName("SEQUENCIAL_NOTA_ENTRADA")
        .SetValue(e.Lista().Q_Nota_Entrada->FieldByName("SEQUENCIAL_NOTA_ENTRADA").Value());
    q.Open();
  };
  editor->Nota.Atualiza = [&e](TNotaDoItem& n) {
    n.Estoque = e.Estoque;
    n.obriga_ordem_compra = e.obriga_ordem_compra;
    n.contrato_despesa = e.contrato_despesa;
    n.solicita_boletim_ocorrencia = e.solicita_boletim_ocorrencia;
    n.vInformarQtdeAuxMovEstoque = e.vInformarQtdeAuxMovEstoque;
    n.vRealizaApontamentoRetornoNotaRemessa = e.vRealizaApontamentoRetornoNotaRemessa;
    n.FsolicitarBoletimOcorrencia = e.FsolicitarBoletimOcorrencia;
    n.Q_BO = e.Q_BO;
    n.EditDescontos = e.DBEdit8;
  };
  // The item editor's save: a stored item's after-post work once the save has applied it.
  editor->OnCommit = [&e](bool exclusao) {
    if (exclusao || !e.itemPostadoPendente) return;
    e.itemPostadoPendente = false;
    e.GravaItemPostado();
  };
  if (!editor->excluirCiapItem)
    editor->excluirCiapItem = [](double item) {
      ExecutaNota("DELETE /*PRG #1754*/ FROM TALVO_MAT.ITEM_ENTRADA_BEM_CIAP WHERE SEQUENCIAL_ITEM_ENTRADA = :item",
              {{"item", Variant(item)}});
    };
}

// ---- buttons --------------------------------------------------------------------------------------------

void TF_Nota_Entrada_Detalhe_Novo::b_add_itemClick(TObject*) {
  auto* editor = EditorItemNota();
  if (!b_add_item->Enabled()) return;
  if (!editor) core::Indisponivel("O editor de itens");
  auto editando = [this] {
    const TDataSetState s = MainTable->State();
    if (s != TDataSetState::dsEdit && s != TDataSetState::dsInsert) MainTable->Edit();
  };
  editando();
  Grava();  // a refused header opens no item editor
  editando();
  editor->NovoRegistro(*Q_Item_Entrada);
  habilitaDesabilitaCampos();
  ItensEntrada->Abre(chaveNota());
}

void TF_Nota_Entrada_Detalhe_Novo::b_modifica_itemClick(TObject*) {
  auto* editor = EditorItemNota();
  if (!b_modifica_item->Enabled() || !Q_Item_Entrada->Active() || Q_Item_Entrada->IsEmpty()) return;
  if (!editor) core::Indisponivel("O editor de itens");
  editor->b_almoxarifado->SetEnabled(true);
  editor->DBEdit11->SetEnabled(true);
  editor->b_fornecedor->SetEnabled(false);
  Q_Item_Entrada->FieldByName("CODIGO_MATERIAL").ReadOnly = true;
  NotaImportadaXML = false;
  editor->AlteraRegistro(*Q_Item_Entrada);
  ItensEntrada->Abre(chaveNota());
}

void TF_Nota_Entrada_Detalhe_Novo::b_exclui_itemClick(TObject*) {
  TQuery& itens = *Q_Item_Entrada;
  if (!b_exclui_item->Enabled() || !itens.Active() || itens.IsEmpty()) return;
  TQuery& nota = *m_lista->Q_Nota_Entrada;
  // 1. An imported invoice loses its items all together or not at all.
  if (nota.FieldByName("IMPORTADA").AsInteger() == 1 && ContaItensSelecionados() != itens.RecordCount()) {
    MessageDlg("Atenção! \r\nSelecione Todos os itens para realizar a exclusão.\r\n"
               "Não é permitido excluir itens individuais quando a Nota Fiscal for importada por XML",
               TMsgDlgType::mtWarning, mbOK);
    platform::Abort();
  }
  // 2.
  if (ContaItensSelecionados() == 0) {
    MessageDlg("Não há ítens selecionados!", TMsgDlgType::mtInformation, mbOK);
    return;
  }
  // 3.
  if (MessageDlg("Deseja excluir todos os registros selecionados?", TMsgDlgType::mtConfirmation, mbYesNo) != mrYes)
    return;
  itens.DisableControls();
  platform::UndoGuard habilita([&itens] { itens.EnableControls(); });
  itens.First();
  while (!itens.Eof()) {
    if (itens.FieldByName("SELECIONADO").AsInteger() != 1) {
      itens.Next();
      continue;
    }
    // One item, its dependent rows, the automatic taxes made again and (after the last) the DIFAL payables: all
    // or nothing.
    const Variant descontos = nota.FieldByName("DESCONTOS").Value();
    platform::db::TransactionGuard tx(banco());
    bool excluido = false;
    try {
      itens.Delete();
      excluido = true;
      itens.ApplyUpdates();
      // The invoice's automatic tax rows without the item's share.
      GeraTributacaoAutomatica();
      tx.Commit();
    } catch (...) {
      // A refused delete changed nothing; a failed one comes back (with the ticks, pending changes too).
      if (excluido) itens.CancelUpdates();
      if (!(nota.FieldByName("DESCONTOS").Value() == descontos) && cabecalho::EmEdicao(nota))
        nota.FieldByName("DESCONTOS").SetValue(descontos);
      throw;
    }
    itens.CommitUpdates();
  }
}

void TF_Nota_Entrada_Detalhe_Novo::b_MarcarTodosClick(TObject*) { MarcaItens(1); }
void TF_Nota_Entrada_Detalhe_Novo::b_DesmarcarTodosClick(TObject*) { MarcaItens(0); }

void TF_Nota_Entrada_Detalhe_Novo::view_ItensEntradaSELECIONADOPropertiesEditValueChanged(TObject*) {
  vSelecao = true;
}

void TF_Nota_Entrada_Detalhe_Novo::DS_Item_EntradaStateChange(TObject*) {
  if (Destroying()) return;  // the data source lets go of its dataset after the grid is gone
  const TDataSetState s = Q_Item_Entrada->State();
  view_ItensEntradaSELECIONADO->Properties.ReadOnly = s == TDataSetState::dsEdit || s == TDataSetState::dsInsert;
}

void TF_Nota_Entrada_Detalhe_Novo::MarcaItens(int Valor) {
  TQuery& itens = *Q_Item_Entrada;
  if (!itens.Active()) return;
  itens.DisableControls();
  const int registro = itens.RecNo();
  platform::UndoGuard fim([&] {
    if (registro > 0 && registro <= itens.RecordCount()) itens.SetRecNo(registro);
    itens.EnableControls();
    vSelecao = false;
  });
  itens.First();
  while (!itens.Eof()) {
    itens.Edit();
    itens.FieldByName("SELECIONADO").SetAsInteger(Valor);
    vSelecao = true;
    itens.Post();
    itens.Next();
  }
}

// ---- dataset events --------------------------------------------------------------------------------------

void TF_Nota_Entrada_Detalhe_Novo::Q_Item_EntradaBeforeInsert(TDataSet&) { vSelecao = false; }
void TF_Nota_Entrada_Detalhe_Novo::Q_Item_EntradaBeforeEdit(TDataSet&) { vSelecao = false; }

void TF_Nota_Entrada_Detalhe_Novo::Q_Item_EntradaAfterPost(TDataSet& ds) {
  itemPostadoPendente = false;
  // The before-post's transaction of a post outside any save: rolled back unless the item is stored below.
  const std::shared_ptr<platform::db::TransactionGuard> avulsa = std::move(transacaoPostItem);
  transacaoPostItem.reset();
  // A selection's post (one box, or all while vSelecao is set) stores nothing: with
  // vSelecao set an unchanged box would otherwise write the item and its taxes.
  if (vSelecao || soSelecao(ds) || ds.FieldByName("CODIGO_MATERIAL").IsNull() ||
      !(numero(ds.FieldByName("VALOR_UNITARIO_ITEM")) > 0) || !(numero(ds.FieldByName("VALOR_MERCADORIA")) > 0))
    return;
  auto* editor = EditorItemNota();
  if (editor && core::TGravacaoAninhada::Ativa() && editor->Visible() && editor->MainTable == Q_Item_Entrada) {
    // 1. The item editor's save applies the row next; GravaItemPostado runs inside its unit.
    itemPostadoPendente = true;
    return;
  }
  // A post outside the item editor's save: its own transaction, the header's save nested in it.
  platform::db::TransactionGuard tx(banco());
  {
    core::TGravacaoAninhada aninha;
    Q_Item_Entrada->ApplyUpdates();
    GravaItemPostado();
  }
  tx.Commit();
  if (avulsa) avulsa->Commit();
  Q_Item_Entrada->CommitUpdates();
}

void TF_Nota_Entrada_Detalhe_Novo::GravaItemPostado() {
  const core::ConfiguracaoMantida mantida;
  TQuery& nota = *m_lista->Q_Nota_Entrada;
  auto* editor = EditorItemNota();
  // 2.
  if (editor && !DBEdit8->Enabled()) editor->configurarCampoDesconto(0, 0, "S");
  // 3.
  AtualizaValorNota();
  Valor_Total(this);
  // 4.
  if (editor) {
    const Variant grade = core::BuscaConfiguracao("COMPRA_GRADE");
    const bool travado = !grade.IsClear() && grade.AsFloat() == 1;
    editor->DBEdit1->SetReadOnly(travado);
    editor->b_fornecedor->SetEnabled(!travado);
  }
  // 5.
  const Variant dataCusto = core::BuscaConfiguracao("Data_Sistema_Custo_NE");
  const TField& entrada = nota.FieldByName("DATA_ENTRADA");
  DBDateEdit1->SetEnabled(!(!dataCusto.IsClear() && !entrada.IsNull() && dataCusto.AsFloat() > entrada.AsFloat()));
  // 6, 7. (8: the plates and series of the item's assets belong to the asset area.)
  GeraTributacaoAutomatica();
  // 9.
  AtualizaValorNota();
}

void TF_Nota_Entrada_Detalhe_Novo::Q_Item_EntradaBeforeDelete(TDataSet& ds) {
  // 1.
  vSelecao = false;
  const Variant item = ds.FieldByName("SEQUENCIAL_ITEM_ENTRADA").Value();
  // 2., 3. Both questions before anything is removed.
  if (temLinhas("SELECT /*PRG #1754*/ ID_LOTE_VALIDADE FROM TALVO_MAT.LOTE_VALIDADE "
                " WHERE ETIQUETA_IMPRESSA = 1 AND SEQUENCIAL_ITEM_ENTRADA = :item",
                {{"item", item}}) &&
      MessageDlg("Atenção!Existem etiquetas impressas para o lote de validade!Se confirmar a exclusão as etiquetas "
                 "deverão ser substituídas!Deseja continuar?",
                 TMsgDlgType::mtConfirmation, mbYesNo) != mrYes)
    platform::Abort();
  if (temLinhas("SELECT /*PRG #1754*/ 1 FROM TALVO_MAT.CONTA_CORRENTE_ESTOQUE_AJUSTE "
                " WHERE CODIGO_MATERIAL = :material AND SEQUENCIAL_NOTA_ENTRADA = :nota",
                {{"material", ds.FieldByName("CODIGO_MATERIAL").Value()}, {"nota", Variant(chaveNota())}}) &&
      MessageDlg("Atenção! Este item possui ajuste de recepção física, e caso seja excluído o ajuste será excluído "
                 "também. Deseja Continuar?",
                 TMsgDlgType::mtConfirmation, mbYesNo) != mrYes)
    platform::Abort();
  // 4. In the delete's transaction (the blocks' own COMMITs would end it).
  ExecutaNota("DELETE /*PRG #1754*/ FROM TALVO_MAT.ITEM_ENTRADA_ADICAO WHERE SEQUENCIAL_ITEM_ENTRADA = :item",
          {{"item", item}});
  ExecutaNota("DELETE /*PRG #1754*/ FROM TALVO_MAT.ITEM_ENTRADA_BEM WHERE SEQUENCIAL_ITEM_ENTRADA = :item",
          {{"item", item}});
  ExecutaNota("DELETE /*PRG #1754*/ FROM TALVO_FIS.LOCALIZACAO_BEM WHERE SEQUENCIAL_ITEM_ENTRADA = :item",
          {{"item", item}});
  auto* editor = EditorItemNota();
  if (editor && editor->excluirCiapItem) editor->excluirCiapItem(item.AsFloat());
  // The adjustment the question above spoke of, and the item's distribution lines (they belong to it by
  // material and warehouse: kept while another item of the invoice has both), their trip expenses let go.
  // Lots, processes and the assets the item made go with the item's row.
  const Variant material = ds.FieldByName("CODIGO_MATERIAL").Value();
  const Variant almoxarifado = ds.FieldByName("CODIGO_ALMOXARIFADO").Value();
  ExecutaNota("DELETE /*PRG #1754*/ FROM TALVO_MAT.CONTA_CORRENTE_ESTOQUE_AJUSTE\n"
              " WHERE CODIGO_MATERIAL = :material AND SEQUENCIAL_NOTA_ENTRADA = :nota",
              {{"material", material}, {"nota", Variant(chaveNota())}});
  const std::string linhas =
      "SELECT ID_OBJETO_CUSTO_ITEM_ENTRADA FROM TALVO_MAT.OBJETO_CUSTO_ITEM_ENTRADA\n"
      " WHERE SEQUENCIAL_NOTA_ENTRADA = :nota AND CODIGO_MATERIAL = :material AND CODIGO_ALMOXARIFADO = :almoxarifado";
  const std::string sozinho =
      " AND NOT EXISTS (SELECT 1 FROM TALVO_MAT.ITEM_ENTRADA\n"
      "                  WHERE SEQUENCIAL_NOTA_ENTRADA = :nota AND CODIGO_MATERIAL = :material\n"
      "                    AND CODIGO_ALMOXARIFADO = :almoxarifado AND SEQUENCIAL_ITEM_ENTRADA <> :item)";
  ExecutaNota("UPDATE /*PRG #1754*/ TALVO_FIS.CTE_VIAGEM_DESPESA SET ID_OBJETO_CUSTO_ITEM_ENTRADA = NULL\n"
              " WHERE ID_OBJETO_CUSTO_ITEM_ENTRADA IN (" + linhas + ")" + sozinho,
              {{"nota", Variant(chaveNota())}, {"material", material}, {"almoxarifado", almoxarifado}, {"item", item}});
  ExecutaNota("DELETE /*PRG #1754*/ FROM TALVO_MAT.OBJETO_CUSTO_ITEM_ENTRADA\n"
              " WHERE SEQUENCIAL_NOTA_ENTRADA = :nota AND CODIGO_MATERIAL = :material\n"
              "   AND CODIGO_ALMOXARIFADO = :almoxarifado" + sozinho,
              {{"nota", Variant(chaveNota())}, {"material", material}, {"almoxarifado", almoxarifado}, {"item", item}});
  // 5.
  if (editor && !DBEdit8->Enabled())
    editor->configurarCampoDesconto(0, -numero(ds.FieldByName("VALOR_DESCONTO_ITEM")), "S");
}

void TF_Nota_Entrada_Detalhe_Novo::Q_Item_EntradaAfterDelete(TDataSet& ds) {
  if (!ds.IsEmpty()) return;
  TQuery& nota = *m_lista->Q_Nota_Entrada;
  ExcluiTitulosDifal(chaveNota(), nota.FieldByName("CODIGO_EMPRESA").AsFloat());
}

void TF_Nota_Entrada_Detalhe_Novo::ExcluiTitulosDifal(double SequencialNotaEntrada, double CodigoEmpresa) {
  auto q = core::NovaQuery();
  q->SQL.Add("select nvl(pm.gerar_titulo_pagar_difal,0)gerar_titulo_pagar_difal");
  q->SQL.Add("  from talvo_mat.parametro_materiais pm where pm.codigo_empresa = :codigo_empresa");
  q->ParamByName("codigo_empresa").SetAsFloat(CodigoEmpresa);
  q->Open();
  if (q->IsEmpty() || q->Fields(0).AsFloat() != 1) return;
  ExecutaNota("DELETE /*PRG #1754*/ FROM TALVO_FIN.TITULO_PAGAR TP\n"
          " WHERE TP.SEQUENCIAL_NOTA_ENTRADA = :sequencial_nota_entrada\n"
          "   AND TP.SEQUENCIAL_TRIBUTACAO_ENTRADA IN (\n"
          "       SELECT TE.SEQUENCIAL_TRIBUTACAO_ENTRADA FROM TALVO_MAT.TRIBUTACAO_ENTRADA TE\n"
          "        WHERE TE.SEQUENCIAL_NOTA_ENTRADA = :sequencial_nota_entrada\n"
          "          AND TE.CODIGO_TIPO_TRIBUTACAO = 4\n"
          "          AND TE.DIFERENCIAL_ALIQUOTA IS NOT NULL\n"
          "          AND TE.CODIGO_TIPO_IMPOSTO = 1)",
          {{"sequencial_nota_entrada", Variant(SequencialNotaEntrada)}});
}

void TF_Nota_Entrada_Detalhe_Novo::Q_Item_EntradaBeforeScroll(TDataSet&) { view_ItensEntrada->CollapseAll(); }

void TF_Nota_Entrada_Detalhe_Novo::Q_Item_EntradaAfterScroll(TDataSet& ds) {
  if (vSelecao) return;
  if (auto* editor = EditorItemNota()) editor->Edit1->SetText(ds.FieldByName("CODIGO_MATERIAL_FORNECEDOR").AsString());
  ExibeHistoricoOC();
}

void TF_Nota_Entrada_Detalhe_Novo::ExibeHistoricoOC() {
  if (!Q_Ordem_Compra_Entregue->Active() || Q_Ordem_Compra_Entregue->IsEmpty() || !Q_Item_Entrada->Active() ||
      Q_Item_Entrada->IsEmpty()) {
    b_Historico_OC->SetVisible(false);
    return;
  }
  b_Historico_OC->SetVisible(temLinhas(
      "SELECT /*PRG #1754*/ IC.CODIGO_MATERIAL FROM TALVO_MAT.ORDEM_COMPRA_ENTREGUE OC, TALVO_MAT.ITEM_COMPRA IC\n"
      " WHERE IC.NUMERO_ORDEM_COMPRA = OC.NUMERO_ORDEM_COMPRA AND IC.ANO_ORDEM_COMPRA = OC.ANO_ORDEM_COMPRA\n"
      "   AND IC.CODIGO_MATERIAL = :codigo_material AND OC.SEQUENCIAL_NOTA_ENTRADA = :sequencial_nota_entrada",
      {{"codigo_material", Q_Item_Entrada->FieldByName("CODIGO_MATERIAL").Value()},
       {"sequencial_nota_entrada", Variant(chaveNota())}}));
}

// ---- the average unit cost of an imported invoice's items -------------------------------------------------

namespace {

const bool kCustoMedio = TF_Nota_Entrada_Detalhe_Novo::AtualizaCustoMedioUnitario().Registra(
    [](TF_Nota_Entrada_Detalhe_Novo& e) { e.atualizaDadosCustoMedioUnitario(); });

/// Whether the first item's situations can give credit (no situation row counts as yes).
bool creditaImpostos(TDataSet& item) {
  auto le = [](const char* sql, const Variant& cst) {
    auto q = core::NovaQuery();
    q->SQL.SetText(sql);
    q->Params()[0].SetValue(cst);
    q->Open();
    return q;
  };
  auto ipi = le("SELECT CODIGO_TIPO_TRIBUTACAO FROM TALVO_FIS.SITUACAO_TRIBUTARIA_IPI "
                "WHERE CODIGO_SITUACAO_IPI = :CODIGO_SITUACAO_IPI",
                item.FieldByName("SITUACAO_TRIBUTARIA_IPI").Value());
  if (ipi->IsEmpty() || ipi->Fields(0).AsInteger() == 1) return true;
  auto icms = le("SELECT CODIGO_TIPO_TRIBUTACAO, SUBSTITUICAO_TRIBUTARIA, CODIGO_TIPO_REDUCAO "
                 "FROM TALVO_FIS.SITUACAO_TRIBUTARIA WHERE CODIGO_SITUACAO_TRIBUTARIA = :CODIGO_SITUACAO_TRIBUTARIA",
                 item.FieldByName("CODIGO_SITUACAO_TRIBUTARIA").Value());
  if (icms->IsEmpty() || icms->Fields(0).AsInteger() == 1 || icms->Fields(1).AsInteger() == 1) return true;
  auto pis = le("SELECT CODIGO_TIPO_TRIBUTACAO, TRIBUTADO_ALIQUOTA_ZERO FROM TALVO_FIS.SITUACAO_TRIBUTARIA_PIS_COFINS "
                "WHERE CODIGO_SITUACAO_PIS_COFINS = :CODIGO_SITUACAO_PIS_COFINS",
                item.FieldByName("SITUACAO_TRIBUTARIA_PIS").Value());
  return pis->IsEmpty() || (pis->Fields(0).AsInteger() == 1 && pis->Fields(1).AsInteger() != 1);
}

}  // namespace

void TF_Nota_Entrada_Detalhe_Novo::atualizaDadosCustoMedioUnitario() {
  (void)kCustoMedio;
  TQuery& itens = *Q_Item_Entrada;
  // 1., 2.
  ItensEntrada->Abre(chaveNota());
  if (itens.IsEmpty() || !creditaImpostos(itens)) return;
  auto* editor = EditorItemNota();
  if (!editor) core::Indisponivel("O editor de itens");
  // 3.
  ItensEntrada->Abre(chaveNota());
  solicita_boletim_ocorrencia = 0;
  for (itens.First(); !itens.Eof(); itens.Next()) {
    editor->MainTable = &itens;
    MainTable = m_lista->Q_Nota_Entrada;
    itens.Edit();
    editor->Valor_Unitario(this);
    itens.Post();
  }
}

}  // namespace entry_invoice
