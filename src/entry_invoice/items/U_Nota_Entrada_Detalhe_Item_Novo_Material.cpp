// U_Nota_Entrada_Detalhe_Item_Novo_Material.cpp - the item editor's first
// row and warehouse line: material search, the supplier's product code,
// the purchase unit, the warehouse and its check against the product
// reception, "Aplicação Direta" and the storage-remittance note.
//
// Every check shows its message and ends with a silent abort; the item
// keeps its state. Clearing "Aplicação Direta" deletes the item's cost
// distribution in a block that commits by itself: it runs only while no
// save of the caller is open.
#include "entry_invoice/items/U_Nota_Entrada_Detalhe_Item_Novo.h"

#include "core/RotinasBanco.h"
#include "core/forms/U_PesquisaGlobal.h"
#include "entry_invoice/items/ItensNotaEntrada.h"
#include "entry_invoice/items/U_Nota_Entrada_Detalhe_Item_Novo_p.h"
#include "platform/vcl/Dialogs.h"

namespace entry_invoice {

using namespace platform::vcl;
using platform::Variant;
using platform::db::TField;

namespace {

// Drops any fraction and prints plain digits, so 15.0 becomes "15". std::to_string on the double
// itself would give "15.000000". It is used where a code is written straight into SQL text instead
// of being bound.
std::string inteiro(double v) { return std::to_string(static_cast<long long>(v)); }

/// The outgoing invoices that return a storage remittance to the supplier's entity, of the material.
const char* const kNotasRemessa =
    "  FROM TALVO_MAT.NOTA_SAIDA NS, TALVO_VEN.CATEGORIA_PEDIDO CP, TALVO_FIN.CLIENTE CL,\n"
    "       TALVO_MAT.FORNECEDOR F\n"
    " WHERE NS.SITUACAO = 'I'\n"
    "   AND CP.SEQUENCIAL_CATEGORIA_PEDIDO = NS.SEQUENCIAL_CATEGORIA_PEDIDO\n"
    "   AND CP.REMESSA_ARMAZENAGEM = 1\n"
    "   AND CL.CODIGO_CLIENTE = NS.CODIGO_CLIENTE\n"
    "   AND F.CODIGO_FORNECEDOR = :CODIGO_FORNECEDOR\n"
    "   AND CL.ID_ENTIDADE = F.ID_ENTIDADE\n"
    "   AND EXISTS (SELECT 1 FROM TALVO_VEN.ITEM_SAIDA_PRODUTO IT, TALVO_VEN.PRODUTO P\n"
    "                WHERE IT.SEQUENCIAL_NOTA_SAIDA = NS.SEQUENCIAL_NOTA_SAIDA\n"
    "                  AND P.CODIGO_PRODUTO = IT.CODIGO_PRODUTO\n"
    "                  AND P.CODIGO_MATERIAL = :CODIGO_MATERIAL)\n";

}  // namespace

// ---- material ------------------------------------------------------------------------------------

TColor CorGridPesquisa(bool selecionada, bool gradeFocada, const std::string& situacao) {
  // The order of the tests decides the colour. A selected row in a focused grid is white even when
  // blocked, while a blocked row that is selected in an unfocused grid stays red.
  if (selecionada && gradeFocada) return clWhite;
  if (situacao == "Bloqueado") return clRed;
  return clWindowText;
}

// Builds the material search from optional pieces, stores the chosen code in the item and then
// runs DBEdit1Exit, so a picked code goes through the same handling as one typed into the field.
void TF_Nota_Entrada_Detalhe_Item_Novo::b_fornecedorClick(TObject*) {
  if (DBEdit1->CanFocus()) DBEdit1->SetFocus();
  const double fornecedor = h("CODIGO_FORNECEDOR");
  // The supplier columns need both the setting at 1 and a supplier already filled in on the
  // header. This one flag drives the column, the table and the join below, and the three must stay
  // in step or the statement will not parse.
  const bool porFornecedor = item_editor::Numero(core::BuscaConfiguracao("utiliza_material_fornecedor")) == 1 &&
                             !hs("CODIGO_FORNECEDOR").empty();
  std::string sql = "SELECT /*PRG #1757*/ M.NOME \"Nome\", M.CODIGO_MATERIAL \"Código\",\n";
  // The optional column goes after the material code, so the code is the second column in both
  // forms of the statement. The search is opened with 2 and its result is stored as
  // CODIGO_MATERIAL, so a new column must not be put before it.
  if (porFornecedor) sql += "       MF.CODIGO_MATERIAL_FORNECEDOR \"Código Fornecedor\",\n";
  sql +=
      "       P.CODIGO_PRODUTO \"Código Produto\",\n"
      "       DECODE(M.SITUACAO, 'D', 'Desbloqueado', 'B', 'Bloqueado') \"Situação\"\n"
      "  FROM TALVO_MAT.MATERIAL M, TALVO_VEN.PRODUTO P";
  if (porFornecedor) sql += ", TALVO_MAT.MATERIAL_FORNECEDOR MF";
  // The outer join keeps materials that have no product, with an empty product code. A material
  // with several products appears once for each of them.
  sql += "\n WHERE P.CODIGO_MATERIAL (+) = M.CODIGO_MATERIAL\n";
  // With supplier 15, a material without any supplier row passes, because NVL turns the missing
  // supplier into 15. A material linked to 15 passes too, and one linked just to supplier 20 drops
  // out.
  if (porFornecedor) {
    // The supplier's code is a number read from the header, written in as such.
    sql += "   AND MF.CODIGO_MATERIAL (+) = M.CODIGO_MATERIAL\n"
           "   AND NVL(MF.CODIGO_FORNECEDOR, " + inteiro(fornecedor) + ") = " + inteiro(fornecedor) + "\n";
  }
  // A category query that is closed or empty counts as 0, so the list is then not narrowed by
  // occurrence reports.
  const double boletim = Q_Categoria->Active() && !Q_Categoria->IsEmpty()
                             ? item_editor::Numero(Q_Categoria->FieldByName("SOLICITAR_BOLETIM_OCORRENCIA").Value())
                             : 0;
  // EXISTS narrows the list to materials with a product on an occurrence report item, without
  // repeating a material for each report it appears on.
  if (boletim == 1)
    sql += "   AND EXISTS (SELECT 1 FROM TALVO_VEN.BOLETIM_OCORRENCIA_DEV_ITEM BI, TALVO_VEN.PRODUTO P2\n"
           "                WHERE P2.CODIGO_MATERIAL = M.CODIGO_MATERIAL\n"
           "                  AND BI.SEQUENCIAL_PRODUTO = P2.SEQUENCIAL_PRODUTO)\n";
  // The blocked rows' colour is CorGridPesquisa's; the stand-in grid draws no cells.
  const Variant codigo = core::F_PesquisaGlobal2->Open(sql, 2, 1, 1, core::pgStyle::pgWordSearch);
  TField& material = MainTable->FieldByName("CODIGO_MATERIAL");
  // A search closed without a choice, or a material field that is locked, leaves the item
  // untouched.
  if (codigo.IsClear() || material.ReadOnly) return;
  material.SetValue(codigo);
  DBEdit1Exit();
}

// Turns the supplier's own product code into a material, then refreshes what depends on the
// material: units, purchase units and, on a new item, the warehouse. The look-ups after the first
// query read the material back from the item, so they must follow the assignment.
void TF_Nota_Entrada_Detalhe_Item_Novo::Edit1Exit(TObject*) {
  const std::string texto = Edit1->Text();
  if (texto.empty()) return;
  TField& material = MainTable->FieldByName("CODIGO_MATERIAL");
  auto q = core::NovaQuery();
  q->SQL.Add("SELECT /*PRG #1757*/ M.NOME, M.CODIGO_MATERIAL");
  q->SQL.Add("  FROM TALVO_MAT.MATERIAL M, TALVO_MAT.MATERIAL_FORNECEDOR MF");
  q->SQL.Add(" WHERE MF.CODIGO_MATERIAL = M.CODIGO_MATERIAL");
  q->SQL.Add("   AND MF.CODIGO_FORNECEDOR = :CODIGO_FORNECEDOR");
  q->SQL.Add("   AND MF.CODIGO_MATERIAL_FORNECEDOR = :CODIGO_MATERIAL_FORNECEDOR");
  q->ParamByName("CODIGO_FORNECEDOR").SetValue(Variant(h("CODIGO_FORNECEDOR")));
  q->ParamByName("CODIGO_MATERIAL_FORNECEDOR").SetValue(Variant(texto));
  q->Open();
  // FindField yields null for a column the dataset lacks, so such a column is skipped here,
  // whereas FieldByName would raise an error.
  auto escreve = [&](const char* campo, const Variant& v) {
    if (TField* c = MainTable->FindField(campo)) c->SetValue(v);
  };
  if (!q->IsEmpty()) {
    // Name and code change together or not at all. With a locked material, the item keeps both and
    // just the supplier's code is written.
    if (!material.ReadOnly) {
      escreve("NOME_MATERIAL", q->FieldByName("NOME").Value());
      material.SetValue(q->FieldByName("CODIGO_MATERIAL").Value());
    }
    escreve("CODIGO_MATERIAL_FORNECEDOR", Variant(texto));
    TWinControl* proximo = DBEdit19->Visible() ? static_cast<TWinControl*>(DBEdit19) : DBEdit13;
    if (proximo->CanFocus()) proximo->SetFocus();
  } else {
    MessageDlg("Código Material Fornecedor não Cadastrado !", TMsgDlgType::mtError, mbOK);
    if (DBEdit1->CanFocus()) DBEdit1->SetFocus();
  }
  // The unit and the purchase unit keep their values when their look-ups fail.
  try {
    const Variant unidade = core::BuscaValorCampo("TALVO_MAT.MATERIAL", "Codigo_Unidade_Medida", "CODIGO_MATERIAL",
                                                  "", Variant(f("CODIGO_MATERIAL")));
    escreve("UNIDADE_ENTRADA", unidade);
    escreve("DESC_UNIDADE_ENTRADA", core::BuscaValorCampo("TALVO_MAT.UNIDADE_MEDIDA", "DESCRICAO",
                                                          "CODIGO_UNIDADE_MEDIDA", "", unidade));
    escreve("CODIGO_MATERIAL_FORNECEDOR", Variant(texto));
  } catch (const platform::Exception&) {
  }
  try {
    item_editor::Reabre(*F_UNIDADE_COMPRA,
                        {{"SEQUENCIAL_NOTA_ENTRADA", Variant(static_cast<int>(h("SEQUENCIAL_NOTA_ENTRADA")))},
                         {"CODIGO_MATERIAL", Variant(static_cast<int>(f("CODIGO_MATERIAL")))}});
    TField& unidade = MainTable->FieldByName("CODIGO_UNIDADE_MEDIDA");
    // The first purchase unit found is a default for a blank field. A unit already chosen on the
    // item is kept.
    if (unidade.IsNull() || unidade.AsString().empty()) unidade.SetValue(F_UNIDADE_COMPRA->Fields(0).Value());
  } catch (const platform::Exception&) {
  }
  item_editor::Reabre(*Q_Unidade, {{"MATERIAL", Variant(static_cast<int>(f("CODIGO_MATERIAL")))}});
  // The material's default warehouse is applied just while inserting, so revisiting this field on
  // an existing item does not replace its warehouse. Material 0 means none is set yet.
  if (inserindo() && f("CODIGO_MATERIAL") != 0) {
    const Variant almoxarifado = core::BuscaValorCampo("TALVO_MAT.MATERIAL", "Codigo_Almoxarifado",
                                                       "CODIGO_MATERIAL", "", Variant(f("CODIGO_MATERIAL")));
    if (almoxarifado.IsClear()) {
      MessageDlg("Este material não possui almoxarifado !", TMsgDlgType::mtError, mbOK);
      platform::Abort();
    }
    MainTable->FieldByName("CODIGO_ALMOXARIFADO").SetValue(almoxarifado);
  }
}

void TF_Nota_Entrada_Detalhe_Item_Novo::DBLookupComboBox1KeyUp(TObject* Sender, WORD&, TShiftState) {
  // Runs the exit handling of DBEdit13 on each key release in the combo, so a change made by
  // keyboard is handled before focus leaves it.
  DBEdit13Exit(Sender);
}

// ---- warehouse ---------------------------------------------------------------------------------------

void TF_Nota_Entrada_Detalhe_Item_Novo::b_almoxarifadoClick(TObject*) {
  if (DBEdit11->CanFocus()) DBEdit11->SetFocus();
  core::TF_PesquisaGlobal& p = *core::F_PesquisaGlobal;
  // The search form is a shared object. Its query has to be closed and its SQL emptied first, or
  // the lines added below would be appended to the previous caller's statement.
  p.Query->Close();
  p.Query->SQL.Clear();
  p.Query->SQL.Add("SELECT /*PRG #1757*/ A.NOME \"Nome\", A.CODIGO_ALMOXARIFADO \"Código\"");
  p.Query->SQL.Add("  FROM TALVO_MAT.v_Almoxarifado A, talvo_mat.estoque E");
  // The list is limited to warehouses of the header's company that hold an active stock record for
  // the item's material, so the material has to be set before searching.
  p.Query->SQL.Add(" WHERE E.CODIGO_ALMOXARIFADO = A.CODIGO_ALMOXARIFADO");
  p.Query->SQL.Add("   AND A.Codigo_Empresa = :empresa");
  p.Query->SQL.Add("   AND E.ativo = 1");
  p.Query->SQL.Add("   AND E.codigo_material = :codigo_material");
  p.Query->ParamByName("empresa").SetValue(Variant(h("CODIGO_EMPRESA")));
  p.Query->ParamByName("codigo_material").SetValue(Variant(f("CODIGO_MATERIAL")));
  p.WordSearch = false;
  // Points at the second column of the SELECT, the warehouse code. Reordering the columns means
  // changing this number too.
  p.ResultField = 2;
  const Variant codigo = p.Open();
  if (codigo.IsClear()) return;
  MainTable->FieldByName("CODIGO_ALMOXARIFADO").SetValue(codigo);
  // Assigning the field does not fire the control's exit event, so the handler is called directly
  // to validate the code and fill in the name.
  DBEdit11Exit(DBEdit11);
}

void TF_Nota_Entrada_Detalhe_Item_Novo::DBEdit11KeyDown(TObject*, WORD& Key, TShiftState) {
  if (Key == VK_F3 && b_almoxarifado->Enabled()) b_almoxarifado->Click();
}

void TF_Nota_Entrada_Detalhe_Item_Novo::DBEdit11Exit(TObject*) {
  // Nothing is checked or written when the field is disabled or read-only, or when the item is not
  // being edited.
  if (!DBEdit11->Enabled() || DBEdit11->ReadOnly() || !editando()) return;
  std::string nome;
  // A code of 0 skips validation and leaves the name blank, so the name field is cleared. An empty
  // result for a positive code aborts before the write below, and the previous name remains.
  if (f("CODIGO_ALMOXARIFADO") > 0) {
    nome = ValidaAlmoxarifado(f("CODIGO_ALMOXARIFADO"), h("CODIGO_EMPRESA"), f("CODIGO_MATERIAL"));
    if (nome.empty()) platform::Abort();
  }
  if (TField* c = MainTable->FindField("NOME_ALMOXARIFADO")) c->SetValue(Variant(nome));
}

// Returns true when no row disagrees. A divergence leaves through the abort, so callers do not
// receive false. An item without material, or an invoice with no matching rows, passes.
bool TF_Nota_Entrada_Detalhe_Item_Novo::ValidaNotaAlmoxarifado() {
  if (f("CODIGO_MATERIAL") == 0) return true;
  item_editor::Reabre(*Q_ValidaNotaAlmoxarifado, {{"CODIGO_EMPRESA", Variant(h("CODIGO_EMPRESA"))},
                                                  {"NOTA_ENTRADA", Variant(h("NOTA_ENTRADA"))},
                                                  {"SERIE", Variant(hs("SERIE"))},
                                                  {"ENTIDADE", Variant(h("CODIGO_FORNECEDOR"))}});
  // Every row of the item's material is judged, not only the first of the invoice.
  platform::db::TQuery& q = *Q_ValidaNotaAlmoxarifado;
  for (q.First(); !q.Eof(); q.Next()) {
    // For an item with material 500 in warehouse 3, a row of material 400 in warehouse 7 is
    // skipped, a row of 500 in warehouse 3 agrees, and a row of 500 in warehouse 7 shows the
    // message and aborts.
    if (item_editor::Numero(q.FieldByName("CODIGO_MATERIAL").Value()) != f("CODIGO_MATERIAL")) continue;
    if (item_editor::Numero(q.FieldByName("ALMOXARIFADO_RECEPCAO").Value()) == f("CODIGO_ALMOXARIFADO")) continue;
    MessageDlg("O Almoxarifado: " + DBEdit11->Text() + " - " + DBText3->Text() + " está Divergente do Almoxarifado " +
                   q.FieldByName("ALMOXARIFADO_RECEPCAO").AsString() + " - " +
                   q.FieldByName("NOME_ALMOXARIFADO").AsString() + " Informado nos Itens da Nota: " +
                   q.FieldByName("NOTA_ENTRADA").AsString() + " Série: " + q.FieldByName("SERIE").AsString() +
                   " Emitida Dia: " + q.FieldByName("DATA_EMISSAO").AsString() +
                   " Por Favor, Verifique o Almoxarifado!",
               TMsgDlgType::mtError, mbOK);
    platform::Abort();
  }
  return true;
}

// ---- direct application --------------------------------------------------------------------------

void TF_Nota_Entrada_Detalhe_Item_Novo::cbTipoAplicacaoClick(TObject*) {
  // On an existing item that already has cost distributions, unchecking is refused and the mark is
  // put back. This has to come before the branch below that deletes those distributions.
  if (Q_Objeto_Custo_Empenho->Active() && !Q_Objeto_Custo_Empenho->IsEmpty() && Showing() && !Novo &&
      !cbTipoAplicacao->Checked()) {
    item_editor::Marca(*cbTipoAplicacao, true);
    MessageDlg("Não é possível desabilitar esta opção, pois existe uma ou mais distribuições financeiras "
               "relacionadas !",
               TMsgDlgType::mtError, mbOK);
    platform::Abort();
  }
  // Changes to the box made while the form is not showing stop here, so loading an item neither
  // switches the tab nor deletes anything.
  if (!Showing()) return;
  // Runs before the tab and the deletion because it may abort, or may itself set the item's direct
  // application flag.
  VerificaAplicacaoDireta();
  const double objetoCusto = item_editor::Numero(
      core::BuscaValorCampo("TALVO_MAT.CATEGORIA_NOTA_ENTRADA", "NVL(OBJETO_CUSTO_ITEM_NOTA_ENTRADA, 0)",
                            "SEQUENCIAL_CATEGORIA_ENTRADA", "", Variant(h("SEQUENCIAL_CATEGORIA_ENTRADA"))));
  // A category that requires a cost object keeps the tab visible even with the box unchecked. With
  // category 0, a checked box shows the tab and enables the memo; unchecked, the tab is hidden,
  // the memo disabled and the distributions deleted.
  if (objetoCusto != 0 || cbTipoAplicacao->Checked()) {
    TabSheet2->SetTabVisible(true);
    TabSheet2Show();
    if (objetoCusto == 0) item_editor::Habilita(*DBMemo1, true);
  } else {
    TabSheet2->SetTabVisible(false);
    item_editor::Habilita(*DBMemo1, false);
    // The block commits by itself: it must not end a save of the caller's.
    item_editor::SemTransacaoAberta();
    auto q = core::NovaQuery();
    q->SQL.Add("Begin");
    q->SQL.Add("Delete /*PRG #1757*/ talvo_mat.objeto_custo_item_entrada");
    q->SQL.Add("WHERE sequencial_nota_entrada = :sequencial_nota");
    q->SQL.Add("  AND codigo_material = :codigo_material");
    q->SQL.Add("  AND codigo_almoxarifado = :codigo_almoxarifado;");
    q->SQL.Add("Commit;");
    q->SQL.Add("End;");
    // The rows are found by the item's current material and warehouse, so the deletion reaches
    // just what was stored under those values.
    q->ParamByName("sequencial_nota").SetValue(Variant(h("SEQUENCIAL_NOTA_ENTRADA")));
    q->ParamByName("codigo_material").SetValue(Variant(f("CODIGO_MATERIAL")));
    q->ParamByName("codigo_almoxarifado").SetValue(Variant(f("CODIGO_ALMOXARIFADO")));
    q->ExecSQL();
    // Reopening drops the deleted rows from memory. The guard at the top of this handler reads
    // this same dataset and would otherwise still see distributions.
    Q_Objeto_Custo_Empenho->Close();
    Q_Objeto_Custo_Empenho->Open();
  }
  AjustaForm();
}

// Applies the material's own rules to the box. Type P may not be checked, type M may have the box
// forced and locked, and other types or an unknown material change nothing.
void TF_Nota_Entrada_Detalhe_Item_Novo::VerificaAplicacaoDireta() {
  auto q = core::NovaQuery();
  q->SQL.Add("SELECT /*PRG #1757*/ NVL(APLICACAO_DIRETA, 0) APLICACAO_DIRETA, TIPO_MATERIAL");
  q->SQL.Add("  FROM TALVO_MAT.Material WHERE CODIGO_MATERIAL = :CODIGO_MATERIAL");
  q->ParamByName("CODIGO_MATERIAL").SetValue(Variant(f("CODIGO_MATERIAL")));
  q->Open();
  if (q->IsEmpty()) return;
  const std::string tipo = q->FieldByName("TIPO_MATERIAL").AsString();
  if (tipo == "P" && cbTipoAplicacao->Checked()) {
    MessageDlg("ATENÇÃO! Não é possível selecionar a opção Aplicação Direta pois se trata de um produto e "
               "Aplicação Direta somente é permitido para Material e Serviço. Por favor verifique.",
               TMsgDlgType::mtError, mbOK);
    // The mark is removed before aborting, so the refused choice does not stay on screen.
    item_editor::Marca(*cbTipoAplicacao, false);
    platform::Abort();
  }
  // The purchase order query runs last, just for type M while editing. When an approved order item
  // exists for this invoice, the box and the flag are left as they are.
  if (tipo == "M" && editando() &&
      !ExisteOrdemCompraEntregueMaterial(f("CODIGO_MATERIAL"), h("SEQUENCIAL_NOTA_ENTRADA"))) {
    if (item_editor::Numero(q->FieldByName("APLICACAO_DIRETA").Value()) == 1) {
      // Writes the flag just when it differs, then locks the box so the user cannot undo what the
      // material demands. The other branch unlocks it again after a change of material.
      if (f("APLICACAO_DIRETA") != 1) MainTable->FieldByName("APLICACAO_DIRETA").SetValue(Variant(1));
      cbTipoAplicacao->SetEnabled(false);
    } else {
      cbTipoAplicacao->SetEnabled(true);
    }
  }
}

// True when an order delivered on this invoice has an approved item of the material. Number and
// year are joined together, since a number alone could match an order of another year.
bool TF_Nota_Entrada_Detalhe_Item_Novo::ExisteOrdemCompraEntregueMaterial(double CodigoMaterial,
                                                                         double SequencialNota) {
  auto q = core::NovaQuery();
  q->SQL.Add("SELECT /*PRG #1757*/ 1 FROM TALVO_MAT.V_ORDEM_COMPRA_ENTREGUE V, TALVO_MAT.ITEM_COMPRA I");
  q->SQL.Add(" WHERE I.NUMERO_ORDEM_COMPRA = V.NUMERO_ORDEM_COMPRA");
  q->SQL.Add("   AND I.ANO_ORDEM_COMPRA = V.ANO_ORDEM_COMPRA");
  q->SQL.Add("   AND V.SEQUENCIAL_NOTA_ENTRADA = :SEQUENCIAL_NOTA_ENTRADA");
  q->SQL.Add("   AND I.CODIGO_MATERIAL = :CODIGO_MATERIAL");
  q->SQL.Add("   AND I.APROVADO = 1");
  q->ParamByName("SEQUENCIAL_NOTA_ENTRADA").SetValue(Variant(SequencialNota));
  q->ParamByName("CODIGO_MATERIAL").SetValue(Variant(CodigoMaterial));
  q->Open();
  return !q->IsEmpty();
}

// Both group and family must equal the company's fuel parameters. If the company has no parameter
// row, or either parameter is null, the comparison fails and the result is false.
bool TF_Nota_Entrada_Detalhe_Item_Novo::MaterialFamiliaCombustivel() {
  auto q = core::NovaQuery();
  q->SQL.Add("SELECT /*PRG #1757*/ 1 FROM TALVO_MAT.MATERIAL M, TALVO_FRO.PARAMETRO_EMPRESA P");
  q->SQL.Add(" WHERE M.CODIGO_MATERIAL = :CODIGO_MATERIAL");
  q->SQL.Add("   AND P.CODIGO_EMPRESA = :CODIGO_EMPRESA");
  q->SQL.Add("   AND M.CODIGO_GRUPO = P.CODIGO_GRUPO_COMBUSTIVEL");
  q->SQL.Add("   AND M.CODIGO_FAMILIA = P.CODIGO_FAMILIA_COMBUSTIVEL");
  q->ParamByName("CODIGO_MATERIAL").SetValue(Variant(f("CODIGO_MATERIAL")));
  q->ParamByName("CODIGO_EMPRESA").SetValue(Variant(h("CODIGO_EMPRESA")));
  q->Open();
  return !q->IsEmpty();
}

// ---- remittance note ---------------------------------------------------------------------------------

void TF_Nota_Entrada_Detalhe_Item_Novo::PosicionaPaineisCodigo() {
  const bool remessa = Nota.vRealizaApontamentoRetornoNotaRemessa == 1;
  pnlNotaSaida->SetVisible(remessa);
  // x is the running left edge. With the product panel at 100 and 80 wide, x is 180; a visible 60
  // wide note panel takes 180 and pushes the manufacturer panel to 240. Without it, that panel
  // moves back to 180 and leaves no gap.
  int x = pnlCodigoProduto->Left() + pnlCodigoProduto->Width();
  if (remessa) {
    pnlNotaSaida->SetLeft(x);
    x += pnlNotaSaida->Width();
  }
  pnlFabricante->SetLeft(x);
  pnlAplicacaoDireta->SetLeft(x + pnlFabricante->Width());
}

void TF_Nota_Entrada_Detalhe_Item_Novo::btnNotaRemessaClick(TObject*) {
  // This test also covers the F3 key, whose handler clicks the button without checking the field.
  if (!edtNotaRemessa->Enabled()) return;
  if (edtNotaRemessa->CanFocus()) edtNotaRemessa->SetFocus();
  // The dialog wraps the statement, so the two keys are written in as numbers.
  std::string sql = std::string("SELECT DISTINCT /*PRG #1757*/ NS.NOTA_SAIDA \"Nota Saída\", NS.DATA_SAIDA "
                                "\"Data Saída\"\n") +
                    kNotasRemessa + " ORDER BY NS.DATA_SAIDA";
  // Both placeholders of the shared text must be replaced here, because no parameters are bound on
  // this path. The exit handler binds the same names instead.
  sql = core::SubstituiTexto(sql, ":CODIGO_FORNECEDOR", inteiro(h("CODIGO_FORNECEDOR")));
  sql = core::SubstituiTexto(sql, ":CODIGO_MATERIAL", inteiro(f("CODIGO_MATERIAL")));
  const Variant nota = core::F_PesquisaGlobal2->Open(sql, 1, 1, 1, core::pgStyle::pgWordSearch);
  if (nota.IsClear()) return;
  MainTable->FieldByName("NOTA_REMESSA").SetValue(nota);
  // The dialog returns the note's number, not its key, so the exit handler is called to find
  // SEQUENCIAL_NOTA_SAIDA.
  edtNotaRemessaExit(edtNotaRemessa);
}

void TF_Nota_Entrada_Detalhe_Item_Novo::edtNotaRemessaExit(TObject*) {
  if (!editando()) return;
  TField& chave = MainTable->FieldByName("SEQUENCIAL_NOTA_SAIDA");
  const std::string texto = edtNotaRemessa->Text();
  // Emptying the number also removes the link to the outgoing invoice, so no old key stays behind.
  if (texto.empty()) {
    chave.Clear();
    return;
  }
  auto q = core::NovaQuery();
  // Uses the same conditions as the search list, so a typed number is held to the same rules as a
  // picked one. If keys 812 and 940 share the number, MIN takes 812.
  q->SQL.Add(std::string("SELECT /*PRG #1757*/ MIN(NS.SEQUENCIAL_NOTA_SAIDA) SEQUENCIAL_NOTA_SAIDA\n") + kNotasRemessa +
             "   AND NS.NOTA_SAIDA = :NOTA_SAIDA");
  q->ParamByName("CODIGO_FORNECEDOR").SetValue(Variant(h("CODIGO_FORNECEDOR")));
  q->ParamByName("CODIGO_MATERIAL").SetValue(Variant(f("CODIGO_MATERIAL")));
  q->ParamByName("NOTA_SAIDA").SetValue(Variant(texto));
  q->Open();
  // MIN without grouping returns one row even when nothing matches, so the test is on a null
  // value. IsEmpty would not detect a missing note.
  const Variant encontrada = q->Fields(0).Value();
  if (encontrada.IsClear()) {
    MessageDlg("Atenção! Nota Remessa não localizada. Por favor verifique.", TMsgDlgType::mtInformation, mbOK);
    // The key is cleared before the abort, so the item cannot keep the key of an earlier note
    // beside a number that was not found.
    chave.Clear();
    platform::Abort();
  }
  chave.SetValue(encontrada);
}

void TF_Nota_Entrada_Detalhe_Item_Novo::edtNotaRemessaKeyDown(TObject*, WORD& Key, TShiftState) {
  if (Key == VK_F3) btnNotaRemessa->Click();
}

}  // namespace entry_invoice
