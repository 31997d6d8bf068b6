// U_Nota_Entrada_Detalhe_Novo_Partes.cpp - the header's parties: the
// supplier or customer named by code or CNPJ, the placeholders over the two
// empty fields, the company and the rural property. Typed codes and CNPJs
// reach the statements, and the shared lookups, only as bound values.
#include "core/forms/U_PesquisaGlobal.h"
#include "entry_invoice/U_Nota_Entrada_Detalhe_Novo_Cabecalho_p.h"
#include "platform/vcl/DBCtrls.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/StdCtrls.h"

namespace entry_invoice {

using namespace platform::vcl;
using namespace cabecalho;
using platform::Variant;
using platform::db::TField;
using platform::db::TQuery;

namespace {

// CEP and CIDADE are joined outer, so a property whose CEP or city is not registered still gives
// its row, with a null UF. An empty result therefore means that the property itself was not found.
constexpr const char* kPropriedade =
    "SELECT /*PRG #6753*/ PR.ID_PROPRIEDADE_RURAL, PR.DESCRICAO, CI.UF\n"
    "  FROM TALVO_VEN.V_PROPRIEDADE_RURAL PR, TALVO_FIN.CEP CE, TALVO_FIN.CIDADE CI\n"
    " WHERE PR.ID_PROPRIEDADE_RURAL = :ID_PROPRIEDADE_RURAL\n"
    "   AND CE.CEP(+) = PR.CEP\n"
    "   AND CI.ID_CIDADE(+) = CE.ID_CIDADE";

/// The rural property's description and its city's state; empty when there is none.
std::unique_ptr<TQuery> propriedade(const Variant& id) {
  auto q = core::NovaQuery();
  q->SQL.SetText(kPropriedade);
  q->ParamByName("ID_PROPRIEDADE_RURAL").SetValue(id);
  q->Open();
  return q;
}

/// The F_PesquisaGlobal5 dialog over `sql`, with `valores` bound before it opens.
Variant pesquisa5(const std::string& sql, int resultado, int campo, int operador,
                  std::initializer_list<std::pair<const char*, Variant>> valores = {}) {
  // The dialog is shared, so its Query may still hold an earlier search. The new text goes in
  // before the binding because ParamByName looks names up in the current statement. A clear result
  // means that nothing was chosen, which the callers test.
  core::TF_PesquisaGlobal5& p = *core::F_PesquisaGlobal5;
  if (valores.size() > 0) {
    // The dialog rewrites the statement around ours: names that remain keep their values.
    p.Query->Close();
    p.Query->SQL.SetText(sql);
    for (const auto& [nome, valor] : valores) p.Query->ParamByName(nome).SetValue(valor);
  }
  return p.Open(sql, resultado, campo, operador, core::pgStyle::pgWordSearch, "");
}

}  // namespace

// The mode is not kept in a flag: it is read from the field DBEdit1 is bound to. Rebinding DBEdit1
// switches the lookups, the magnifier and the property search together, and a binding other than
// CODIGO_FORNECEDOR counts as customer.
bool TF_Nota_Entrada_Detalhe_Novo::modoCliente() const { return DBEdit1->DataField() != "CODIGO_FORNECEDOR"; }

// ---- the party fields ----------------------------------------------------------------------

void TF_Nota_Entrada_Detalhe_Novo::DBEdit1Enter(TObject*) {
  // In spite of its name this holds the supplier's code, not the CNPJ. BuscaFornecedor compares
  // with it to skip the lookup of an unchanged code.
  vCGCFornecedorold = m_lista->Q_Nota_Entrada->FieldByName("CODIGO_FORNECEDOR").AsString();
  AlternaCamposFornecedor();
}

void TF_Nota_Entrada_Detalhe_Novo::DBEdit1Change(TObject*) {
  TQuery& nota = *m_lista->Q_Nota_Entrada;
  if (!DBEdit1->Focused() || !EmEdicao(nota)) return;
  if (valida_comissao && !nota.FieldByName("ID_CONTA_CORRENTE_AGENTE").IsNull())
    nota.FieldByName("ID_CONTA_CORRENTE_AGENTE").Clear();
  if ((valida_comissao_compra || valida_fechamento_frete_compra) &&
      !nota.FieldByName("ID_CONTA_CORRENTE_ENTIDADE").IsNull())
    nota.FieldByName("ID_CONTA_CORRENTE_ENTIDADE").Clear();
}

void TF_Nota_Entrada_Detalhe_Novo::DBEdit1Exit(TObject*) { saiDoParceiro(DBEdit1, DBEdtCNPJPessoa); }

void TF_Nota_Entrada_Detalhe_Novo::DBEdtCNPJPessoaExit(TObject*) { saiDoParceiro(DBEdtCNPJPessoa, DBEdit1); }

// Common exit of the code and CNPJ fields: `campo` is the one being left, `outro` its counterpart.
// Emptying one empties the other, the party is looked up, the property's state may replace the
// party's, and `fim` closes the normal, the read-only and the failing path alike.
void TF_Nota_Entrada_Detalhe_Novo::saiDoParceiro(TDBEdit* campo, TDBEdit* outro) {
  TQuery& nota = *m_lista->Q_Nota_Entrada;
  auto F = [&](const char* c) -> TField& { return nota.FieldByName(c); };
  auto fim = [&] {
    vCGCFornecedorold = F("CODIGO_FORNECEDOR").AsString();
    alternaCampos(campo);  // the focus is leaving it
  };
  // 1
  if (!EmEdicao(nota)) {
    codigo_fornecedor_pesquisa_lupa = 0;
    fim();
    return;
  }
  try {
    // 2, 3, 4
    if (Vazio(F(campo->DataField().c_str()))) F(outro->DataField().c_str()).Clear();
    // The lookups read `ctrl` to decide whether the CNPJ or the code is the search key, so it has
    // to be set before either is called.
    ctrl = campo;
    if (modoCliente()) BuscaCliente();
    else BuscaFornecedor();
    // 5
    if (!F("ID_PROPRIEDADE_RURAL").IsNull()) {
      // Has to follow the lookup, which writes the party's own state and drops the property when
      // the party has none. A property that remains overrides that state: a party in SP with a
      // property in MG ends with MG.
      auto p = propriedade(F("ID_PROPRIEDADE_RURAL").Value());
      if (!p->IsEmpty()) F("UF_CLIENTE_FORNECEDOR").SetValue(p->FieldByName("UF").Value());
    }
    // 6, 7
    if (F("CODIGO_CLIENTE").AsFloat() != v_codigo_cliente_old ||
        F("CODIGO_FORNECEDOR").AsFloat() != v_codigo_fornecedor_old)
      SugereTransportadoraCTe();
    // Recorded after the suggestion, so an exception in it leaves the former codes in place and
    // the next exit suggests again.
    v_codigo_cliente_old = F("CODIGO_CLIENTE").AsFloat();
    v_codigo_fornecedor_old = F("CODIGO_FORNECEDOR").AsFloat();
  } catch (...) {
    fim();
    throw;
  }
  // 8
  fim();
}

// Finds the supplier by the field last left. No row leaves the party fields empty, one row is
// copied after the active check, and several rows sharing a CNPJ go to the user through
// EscolheFornecedorPorCNPJ. The last two cases then bring the property panel in line.
void TF_Nota_Entrada_Detalhe_Novo::BuscaFornecedor() {
  TQuery& nota = *m_lista->Q_Nota_Entrada;
  auto F = [&](const char* c) -> TField& { return nota.FieldByName(c); };
  if (!EmEdicao(nota)) return;
  // An unchanged code needs no lookup, which also spares the contract and title fields from being
  // cleared when the user merely passes through. Zero is looked up regardless, and
  // b_fornecedorClick stores "0" in the variable to force the search.
  if (F("CODIGO_FORNECEDOR").AsString() == vCGCFornecedorold && F("CODIGO_FORNECEDOR").AsFloat() != 0) return;
  // 1
  auto q = core::NovaQuery();
  q->SQL.Add(" SELECT /*PRG #1754*/ codigo_fornecedor, Razao_Social, CGC, UF, ID_ENTIDADE FROM TALVO_MAT.FORNECEDOR ");
  q->SQL.Add(" WHERE CODIGO_FORNECEDOR = :CODIGO_FORNECEDOR     OR CGC = :CGC_FORNECEDOR ");
  const bool porCnpj = ctrl == DBEdtCNPJPessoa || ctrl == edtCNPJTransparente;
  if (porCnpj) {
    // The statement carries both names, so both are bound: one with the real key, the other with a
    // filler. This has to precede the clears below, which empty the same fields.
    q->ParamByName("CGC_FORNECEDOR").SetValue(F("CGC_FORNECEDOR").Value());
    q->ParamByName("CODIGO_FORNECEDOR").SetAsFloat(0);
  } else {
    q->ParamByName("CODIGO_FORNECEDOR").SetValue(F("CODIGO_FORNECEDOR").Value());
    q->ParamByName("CGC_FORNECEDOR").SetAsString("");
  }
  // 2
  F("CODIGO_CLIENTE").Clear();
  for (const char* c : {"RAZAO_SOCIAL_CLIENTE", "CODIGO_CLIENTE_FORNECEDOR", "NOME_CLIENTE_FORNECEDOR",
                        "UF_CLIENTE_FORNECEDOR", "ID_CONTRATO", "DESCRICAO_CONTRATO", "VALOR_TITULO", "NUMERO_TITULO",
                        "VENCIMENTO_PARCELA"})
    F(c).Clear();
  q->Open();
  // Cleared after Open, so a failing query leaves the supplier's fields as typed, and before the
  // result is examined, so an unknown code ends with blank fields instead of the former supplier's
  // name beside it.
  for (const char* c : {"CODIGO_FORNECEDOR", "RAZAO_SOCIAL_FORNECEDOR", "NOME_CLIENTE_FORNECEDOR",
                        "CODIGO_CLIENTE_FORNECEDOR", "UF_CLIENTE_FORNECEDOR", "CGC_FORNECEDOR"})
    F(c).Clear();
  // 3
  if (q->IsEmpty()) return;
  if (q->RecordCount() == 1) {
    // 4
    if (core::EntidadeAtiva(q->FieldByName("ID_ENTIDADE").AsFloat()) == 0)
      Recusa("Atenção! Esse Fornecedor encontra-se inativado no Sistema. Verificar o Cadastro de Entidades! ");
    F("CODIGO_FORNECEDOR").SetValue(q->FieldByName("codigo_fornecedor").Value());
    F("CODIGO_CLIENTE_FORNECEDOR").SetValue(q->FieldByName("codigo_fornecedor").Value());
    F("RAZAO_SOCIAL_FORNECEDOR").SetValue(q->FieldByName("Razao_Social").Value());
    F("NOME_CLIENTE_FORNECEDOR").SetValue(q->FieldByName("Razao_Social").Value());
    F("UF_CLIENTE_FORNECEDOR").SetValue(q->FieldByName("UF").Value());
    F("CGC_FORNECEDOR").SetValue(q->FieldByName("CGC").Value());
  } else {
    // 5
    const std::string cnpj = q->FieldByName("CGC").AsString();
    // These stay null when the dialog is cancelled. The assignments then blank the supplier's
    // fields, and the CNPJ is cleared too so that it does not stand without a supplier.
    Variant codigo, uf, razao;
    EscolheFornecedorPorCNPJ(cnpj, codigo, uf, razao);
    F("CODIGO_FORNECEDOR").SetValue(codigo);
    F("CODIGO_CLIENTE_FORNECEDOR").SetValue(codigo);
    F("RAZAO_SOCIAL_FORNECEDOR").SetValue(razao);
    F("NOME_CLIENTE_FORNECEDOR").SetValue(razao);
    F("UF_CLIENTE_FORNECEDOR").SetValue(uf);
    if (codigo.IsClear()) F("CGC_FORNECEDOR").Clear();
    else F("CGC_FORNECEDOR").SetAsString(cnpj);
  }
  // 6
  VerificaPropriedadeRuralFornecedor();
}

// One query tells whether the supplier has a rural property, its country and its entity type. The
// outer joins keep a supplier without property or country, and MAX with GROUP BY folds several
// properties into one row. A null or unknown code gives no row, which hides the property and
// leaves the masks as they were.
void TF_Nota_Entrada_Detalhe_Novo::VerificaPropriedadeRuralFornecedor() {
  TQuery& nota = *m_lista->Q_Nota_Entrada;
  auto q = Consulta({"SELECT /*PRG #1754*/ P.CODIGO_PAIS, E.TIPO_ENTIDADE, MAX(PR.ID_PROPRIEDADE_RURAL) PROPRIEDADE_RURAL",
                     "  FROM TALVO_MAT.FORNECEDOR F, TALVO_VEN.V_PROPRIEDADE_RURAL PR, TALVO_VEN.ENTIDADE E,",
                     "       TALVO_FIS.PAIS P",
                     " WHERE F.CODIGO_FORNECEDOR = :CODIGO_FORNECEDOR",
                     "   AND PR.ID_ENTIDADE(+) = F.ID_ENTIDADE",
                     "   AND E.ID_ENTIDADE = F.ID_ENTIDADE",
                     "   AND P.ID_PAIS(+) = E.ID_PAIS",
                     " GROUP BY P.CODIGO_PAIS, E.TIPO_ENTIDADE"},
                    {{"CODIGO_FORNECEDOR", nota.FieldByName("CODIGO_FORNECEDOR").Value()}});
  HabilitaPropriedadeRural(!q->IsEmpty() && !q->FieldByName("PROPRIEDADE_RURAL").IsNull());
  if (q->IsEmpty()) return;
  // In the mask L asks for a letter, 0 for a digit and A for either, so ABC 1234 and ABC 1D23 both
  // fit. Other country codes leave the plate without a mask.
  nota.FieldByName("PLACA_VEICULO").EditMask = q->FieldByName("CODIGO_PAIS").AsFloat() == 55 ? "LLL 0A00" : "";
  TField& numero = nota.FieldByName("NOTA_ENTRADA");
  if (q->FieldByName("TIPO_ENTIDADE").AsString() != "E") {
    TQuery& p = *m_lista->Q_NotaEntradaParametro;
    const std::string mascara = p.Active() && !p.IsEmpty() ? p.FieldByName("MASCARA_NUMERO_DOCUMENTO").AsString() : "";
    numero.DisplayFormat = mascara;
    numero.EditMask = mascara;
  } else {
    numero.DisplayFormat.clear();
    numero.EditMask.clear();
  }
}

void TF_Nota_Entrada_Detalhe_Novo::EscolheFornecedorPorCNPJ(const std::string& CNPJ, Variant& Codigo, Variant& UF,
                                                            Variant& RazaoSocial) {
  // Null from the start, so after a cancelled dialog the caller sees no choice in Codigo. The
  // dialog hands back one column, the code; name and state are then read by it.
  Codigo = UF = RazaoSocial = Variant::Null();
  const Variant v = pesquisa5(
      "SELECT F.CODIGO_FORNECEDOR \"Código\", F.RAZAO_SOCIAL \"Razão Social\", F.ENDERECO \"Endereço\", F.UF \"UF\""
      " FROM TALVO_MAT.FORNECEDOR F WHERE F.CGC = :CGC_PESQUISA",
      1, 2, 3, {{"CGC_PESQUISA", Variant(CNPJ)}});
  if (v.IsClear()) return;
  Codigo = v;
  RazaoSocial = core::BuscaValorCampo("TALVO_MAT.FORNECEDOR", "RAZAO_SOCIAL", "CODIGO_FORNECEDOR", "", v);
  UF = core::BuscaValorCampo("TALVO_MAT.FORNECEDOR", "UF", "CODIGO_FORNECEDOR", "", v);
}

// Customer counterpart of BuscaFornecedor, without the test for an unchanged code and without a
// dialog. It writes fields without checking for edit mode, so the caller must have the invoice in
// edit, as saiDoParceiro makes sure.
void TF_Nota_Entrada_Detalhe_Novo::BuscaCliente() {
  if (!V_Carrega_CPF_CNPJ) return;
  TQuery& nota = *m_lista->Q_Nota_Entrada;
  auto F = [&](const char* c) -> TField& { return nota.FieldByName(c); };
  // 1
  for (const char* c : {"CODIGO_FORNECEDOR", "RAZAO_SOCIAL_FORNECEDOR", "NOME_CLIENTE_FORNECEDOR",
                        "CODIGO_CLIENTE_FORNECEDOR", "UF_CLIENTE_FORNECEDOR"})
    F(c).Clear();
  // 2
  auto q = core::NovaQuery();
  q->SQL.Add(" SELECT /*PRG #1754*/ codigo_cliente, Razao_Social, UF, cgc, id_entidade FROM TALVO_FIN.CLIENTE ");
  q->SQL.Add("  WHERE CODIGO_CLIENTE = :codigo_cliente     OR CGC = :CGC_CLIENTE ");
  // The clears above spare CODIGO_CLIENTE and CGC_CLIENTE because one of them is the key read
  // here; adding them to that list would leave the search without its value.
  if (ctrl == DBEdtCNPJPessoa || ctrl == edtCNPJTransparente) {
    q->ParamByName("CGC_CLIENTE").SetValue(F("CGC_CLIENTE").Value());
    q->ParamByName("codigo_cliente").SetAsFloat(0);
  } else {
    q->ParamByName("codigo_cliente").SetValue(F("CODIGO_CLIENTE").Value());
    q->ParamByName("CGC_CLIENTE").SetAsString("");
  }
  q->Open();
  // 3
  if (!q->IsEmpty()) {
    if (core::EntidadeAtiva(q->FieldByName("id_entidade").AsFloat()) == 0)
      Recusa("Atenção! Esse Cliente encontra-se inativado no Sistema. Verificar o Cadastro de Entidades! ");
    F("CODIGO_CLIENTE").SetValue(q->FieldByName("codigo_cliente").Value());
    F("CODIGO_CLIENTE_FORNECEDOR").SetValue(q->FieldByName("codigo_cliente").Value());
    F("RAZAO_SOCIAL_CLIENTE").SetValue(q->FieldByName("Razao_Social").Value());
    F("NOME_CLIENTE_FORNECEDOR").SetValue(q->FieldByName("Razao_Social").Value());
    F("UF_CLIENTE_FORNECEDOR").SetValue(q->FieldByName("UF").Value());
    F("CGC_CLIENTE").SetAsString(q->FieldByName("cgc").AsString());
  } else {
    for (const char* c : {"CODIGO_CLIENTE", "CODIGO_CLIENTE_FORNECEDOR", "RAZAO_SOCIAL_CLIENTE",
                          "NOME_CLIENTE_FORNECEDOR", "UF_CLIENTE_FORNECEDOR", "CGC_CLIENTE"})
      F(c).Clear();
  }
  // 4
  VerificaPropriedadeRuralCliente();
}

// COUNT without GROUP BY returns one row even for a null or unknown customer, so the column is
// read without an IsEmpty test, and zero hides the property.
void TF_Nota_Entrada_Detalhe_Novo::VerificaPropriedadeRuralCliente() {
  auto q = Consulta({"SELECT /*PRG #6753*/ COUNT(*) FROM TALVO_VEN.V_PROPRIEDADE_RURAL PR, TALVO_FIN.CLIENTE C",
                     " WHERE C.CODIGO_CLIENTE = :CODIGO_CLIENTE AND PR.ID_ENTIDADE = C.ID_ENTIDADE"},
                    {{"CODIGO_CLIENTE", m_lista->Q_Nota_Entrada->FieldByName("CODIGO_CLIENTE").Value()}});
  HabilitaPropriedadeRural(q->Fields(0).AsInteger() > 0);
}

void TF_Nota_Entrada_Detalhe_Novo::b_fornecedorClick(TObject*) {
  TQuery& nota = *m_lista->Q_Nota_Entrada;
  if (!DBEdit1->CanFocus()) return;
  // 1
  DBEdit1->SetFocus();
  // Comes after SetFocus because DBEdit1Enter stores the current code in the same variable. With
  // "0" here BuscaFornecedor does not take the picked code for an unchanged one.
  vCGCFornecedorold = "0";
  // 2
  const bool cliente = modoCliente();
  const Variant v = pesquisa5(
      cliente ? "SELECT /*PRG #1754*/ C.RAZAO_SOCIAL \"Razão Social\", C.CODIGO_CLIENTE \"Código\", C.CGC \"CGC\", "
                "C.NOME_FANTAZIA \"Fantasia\" FROM TALVO_FIN.CLIENTE C, TALVO_VEN.V_ENTIDADE E "
                "WHERE C.ID_ENTIDADE = E.ID_ENTIDADE ORDER BY 1"
              : "SELECT /*PRG #1754*/ F.RAZAO_SOCIAL \"Razão Social\", F.CODIGO_FORNECEDOR \"Código\", F.CGC \"CGC\", "
                "F.NOME_FANTASIA \"Fantasia\" FROM TALVO_MAT.FORNECEDOR F, TALVO_VEN.V_ENTIDADE E "
                "WHERE F.ID_ENTIDADE = E.ID_ENTIDADE ORDER BY 1",
      2, 1, 1);
  if (!v.IsClear()) {
    // 3
    const char* tabela = cliente ? "TALVO_FIN.CLIENTE" : "TALVO_MAT.FORNECEDOR";
    const char* chave = cliente ? "CODIGO_CLIENTE" : "CODIGO_FORNECEDOR";
    codigo_fornecedor_pesquisa_lupa = v.AsFloat();
    Edita(nota);
    // Read before the code is written, since the bound control then shows the new one. With 120
    // shown, 345 picked and the origin field visible, the user is warned and the origin's number
    // and series are emptied further down; a blank field or the same code triggers neither.
    const std::string mostrado = DBEdit1->Text();
    const Variant lido = core::BuscaValorCampo(tabela, chave, chave, "", v);
    nota.FieldByName("ID_ENTIDADE").SetValue(core::BuscaValorCampo(tabela, "ID_ENTIDADE", chave, "", v));
    // 4
    const bool outraOrigem = !lido.IsClear() && lido.AsString() != mostrado && !platform::Trim(mostrado).empty() &&
                             dbNFOrigem->Visible();
    if (outraOrigem) Aviso("A Nota Fiscal de origem informada não pertence a esse fornecedor!");
    nota.FieldByName(chave).SetValue(lido.IsClear() ? v : lido);
    // Writing the field by code fires no exit event, so the handler is called directly to load the
    // party.
    DBEdit1Exit(DBEdit1);
    if (outraOrigem) {
      nota.FieldByName("NOTA_COMPLEMENTO").Clear();
      nota.FieldByName("SERIE_COMPLEMENTO").Clear();
    }
  }
  // 5
  Panel1->SetHeight(grbContratoDespesas->Visible() ? 320 : 220);
  dispoeTela();
}

// ---- placeholders ------------------------------------------------------------------------------

void TF_Nota_Entrada_Detalhe_Novo::edtCodTransparenteEnter(TObject*) {
  edtCodTransparente->SetVisible(false);
  Foca(DBEdit1);
}

void TF_Nota_Entrada_Detalhe_Novo::edtCNPJTransparenteEnter(TObject*) {
  edtCNPJTransparente->SetVisible(false);
  Foca(DBEdtCNPJPessoa);
}

void TF_Nota_Entrada_Detalhe_Novo::edtCodTransparenteExit(TObject*) { AlternaCamposFornecedor(); }

// ---- company -----------------------------------------------------------------------------------

void TF_Nota_Entrada_Detalhe_Novo::b_empresaClick(TObject* Sender) {
  Foca(DBEdit5);
  core::TF_PesquisaGlobal& p = *core::F_PesquisaGlobal;
  p.Query->Close();
  p.Query->SQL.Clear();
  // the table named as its own alias: the condition qualifies its column by it
  p.Query->SQL.Add("select /*PRG #1754*/ codigo_empresa \"Código Empresa\", razao_social \"Razão Social\" "
                   "from talvo_fis.empresa empresa ");
  // DBEdit5Exit filters by the same permission function. The two conditions have to change
  // together, or the list would offer companies that the exit refuses.
  p.Query->SQL.Add(" where talvo.permissao_empresa(empresa.codigo_empresa) = 1 ");
  p.ResultField = 1;
  p.WordSearch = false;
  const Variant v = p.Open();
  if (v.IsClear()) return;
  Edita(*m_lista->Q_Nota_Entrada);
  m_lista->Q_Nota_Entrada->FieldByName("CODIGO_EMPRESA").SetValue(v);
  DBEdit5Exit(Sender);
}

void TF_Nota_Entrada_Detalhe_Novo::DBEdit5Exit(TObject*) {
  TQuery& nota = *m_lista->Q_Nota_Entrada;
  if (!EmEdicao(nota)) return;
  // PAIS is joined inner, so a company without a country gives no row and is refused like one that
  // is missing or not permitted. The results are read by position below, so the column order
  // matters.
  auto q = Consulta({"SELECT /*PRG #1754*/ E.RAZAO_SOCIAL, E.UF, P.CODIGO_PAIS FROM TALVO_FIS.EMPRESA E, TALVO_FIS.PAIS P",
                     " WHERE E.ID_PAIS = P.ID_PAIS AND E.CODIGO_EMPRESA = :CODIGO_EMPRESA",
                     "   AND TALVO.PERMISSAO_EMPRESA(E.CODIGO_EMPRESA) = 1 "},
                    {{"CODIGO_EMPRESA", nota.FieldByName("CODIGO_EMPRESA").Value()}});
  if (q->IsEmpty()) {
    nota.FieldByName("CODIGO_EMPRESA").Clear();
    MessageDlg("Empresa não permitida ou não cadastrada!", TMsgDlgType::mtError, mbOK);
    Foca(DBEdit5);
    platform::Abort();
  }
  nota.FieldByName("RAZAO_SOCIAL_EMPRESA").SetValue(q->Fields(0).Value());
  nota.FieldByName("UF_EMPRESA").SetValue(q->Fields(1).Value());
  nota.FieldByName("CODIGO_PAIS").SetValue(q->Fields(2).Value());
  AtualizaConsultaSefaz();
  if (!Vazio(nota.FieldByName("CHAVE_ACESSO_NFE"))) {
    // The key already filled in is put through its own exit handler again for the accepted
    // company. The remembered key and the error mark are reset first, so that the former result
    // does not carry over.
    v_ChaveAcessoNfe.clear();
    ErroChaveAcessoSefaz = "N";
    DBEdit_ChaveAcessoNFeExit(DBEdit_ChaveAcessoNFe);
  }
}

// ---- rural property ---------------------------------------------------------------------------------

void TF_Nota_Entrada_Detalhe_Novo::AtualizaPropriedadeRural() {
  if (modoCliente()) VerificaPropriedadeRuralCliente();
  else VerificaPropriedadeRuralFornecedor();
}

void TF_Nota_Entrada_Detalhe_Novo::HabilitaPropriedadeRural(bool Habilita) {
  TQuery& nota = *m_lista->Q_Nota_Entrada;
  // Fields can be written only while the invoice is in edit; when it is merely browsed, the
  // controls are switched and the stored property stays. The IsNull tests avoid writing to fields
  // that are already empty.
  if (!Habilita && EmEdicao(nota)) {
    if (!nota.FieldByName("ID_PROPRIEDADE_RURAL").IsNull()) nota.FieldByName("ID_PROPRIEDADE_RURAL").Clear();
    if (!nota.FieldByName("DESC_PROPRIEDADE_RURAL").IsNull()) nota.FieldByName("DESC_PROPRIEDADE_RURAL").Clear();
  }
  panel_propriedade->SetVisible(Habilita);
  DBEdit32->SetEnabled(Habilita);
  DBEdit32->SetReadOnly(!Habilita);
  b_propriedade->SetEnabled(Habilita);
}

void TF_Nota_Entrada_Detalhe_Novo::b_propriedadeClick(TObject* Sender) {
  TQuery& nota = *m_lista->Q_Nota_Entrada;
  Foca(DBEdit32);
  const bool cliente = modoCliente();
  // Both variants use the name PARTE_PESQUISA, so one binding serves customer and supplier. The
  // list is limited to properties of the party's entity; with no party filled in, the bound null
  // finds none.
  const Variant v = pesquisa5(
      std::string("SELECT PR.ID_PROPRIEDADE_RURAL \"Código\", PR.INSCRICAO_PRODUTOR \"Inscrição\", "
                  "PR.DESCRICAO \"Nome\", PR.ENDERECO \"Endereço\" FROM TALVO_VEN.PROPRIEDADE_RURAL PR, ") +
          (cliente ? "TALVO_FIN.CLIENTE P WHERE P.CODIGO_CLIENTE = :PARTE_PESQUISA"
                   : "TALVO_MAT.FORNECEDOR P WHERE P.CODIGO_FORNECEDOR = :PARTE_PESQUISA") +
          " AND PR.ID_ENTIDADE = P.ID_ENTIDADE",
      1, 4, 1, {{"PARTE_PESQUISA", nota.FieldByName(cliente ? "CODIGO_CLIENTE" : "CODIGO_FORNECEDOR").Value()}});
  if (v.IsClear()) return;
  Edita(nota);
  nota.FieldByName("ID_PROPRIEDADE_RURAL").SetValue(v);
  DBEdit32Exit(Sender);
}

void TF_Nota_Entrada_Detalhe_Novo::DBEdit32Exit(TObject*) {
  TQuery& nota = *m_lista->Q_Nota_Entrada;
  if (!EmEdicao(nota)) return;
  if (Vazio(nota.FieldByName("ID_PROPRIEDADE_RURAL"))) {
    nota.FieldByName("DESC_PROPRIEDADE_RURAL").Clear();
    return;
  }
  auto p = propriedade(nota.FieldByName("ID_PROPRIEDADE_RURAL").Value());
  if (p->IsEmpty()) return;
  // The property's state replaces the party's, the same rule that saiDoParceiro applies after a
  // lookup; keep the two in step.
  nota.FieldByName("UF_CLIENTE_FORNECEDOR").SetValue(p->FieldByName("UF").Value());
  nota.FieldByName("DESC_PROPRIEDADE_RURAL").SetValue(p->FieldByName("DESCRICAO").Value());
}

}  // namespace entry_invoice
