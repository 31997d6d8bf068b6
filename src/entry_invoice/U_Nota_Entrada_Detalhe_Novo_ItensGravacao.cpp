// U_Nota_Entrada_Detalhe_Novo_ItensGravacao.cpp - the item-save chain: the
// checks and derivations every posted item passes (Q_Item_Entrada's
// before-post), the derivations the item editor also runs before its own
// intermediate saves (BeforePostItemEntrada), the import data and the
// distribution and warehouse checks the item editor shares.
//
// To refuse: the message, the focus where the step says, a silent abort; the
// row stays in edit or insert state with what the steps derived so far. Under
// the multi-CT-e import the steps marked "or raise" throw the import's text
// instead, for the import to log. A check routine that answers false has
// shown its own message; the chain then aborts silently.
#include "entry_invoice/U_Nota_Entrada_Detalhe_Novo_p.h"
#include "entry_invoice/U_Nota_Entrada_Detalhe_Novo_Fechamento_p.h"

#include "core/RotinasBanco.h"
#include "core/RotinasTela.h"
#include "entry_invoice/U_Nota_Entrada_Novo_MultiCTe.h"
#include "entry_invoice/items/U_Nota_Entrada_Detalhe_Item_Novo.h"
#include "entry_invoice/items/U_NotaEntradaRotinas.h"
#include "platform/Exception.h"
#include "platform/SysUtils.h"
#include "platform/db/Database.h"
#include "platform/db/Transaction.h"
#include "platform/vcl/DBCtrls.h"
#include "platform/vcl/Forms.h"

namespace entry_invoice {

using namespace platform::vcl;
using platform::Variant;
using platform::db::TDataSet;
using platform::db::TDataSetState;
using platform::db::TField;
using platform::db::TQuery;

namespace {

// Carries no detail of what failed: recusaOuLevanta and the inline import branches throw this same
// text whatever the refused check was.
constexpr const char* kMultiCTe = "Multi CTe importado com inconsistências.";
constexpr const char* kMascara = "##,###,###,##0.00";

/// The item editor's control of that name, when it has one.
TWinControl* controle(const char* nome) {
  // A null answer covers three cases: no item editor, no component of that name, or a component
  // that is not a windowed control. Callers must cope with null; foca and mostraAba do.
  auto* editor = EditorItemNota();
  return editor ? dynamic_cast<TWinControl*>(editor->FindComponent(nome)) : nullptr;
}

/// The item editor's data control bound to the field, when it has one.
TWinControl* controleDoCampo(const std::string& campo) {
  auto* editor = EditorItemNota();
  if (!editor) return nullptr;
  // Only TDBEdit controls are compared, with field names matched regardless of case, and the first
  // in component order wins. A field edited through another kind of control gives null, so no
  // focus moves.
  for (int i = 0; i < editor->ComponentCount(); ++i)
    if (auto* e = dynamic_cast<TDBEdit*>(editor->Components(i)))
      if (platform::SameText(e->DataField(), campo)) return e;
  return nullptr;
}

// Takes null so that callers can pass a lookup's result straight in. The catch keeps a focus
// failure from replacing the silent abort that the callers raise next.
void foca(TWinControl* c) {
  if (!c) return;
  try {
    core::FocaControle(*c);
  } catch (const platform::Exception&) {
    // a hidden editor cannot take the focus: the refusal stands
  }
}

/// The message, the focus, a silent abort.
[[noreturn]] void recusa(const std::string& texto, TMsgDlgType tipo, TWinControl* foco = nullptr) {
  // The dialog is modal, so the focus moves only after the user closes it. Abort comes last
  // because it leaves by exception; callers rely on nothing running after recusa.
  MessageDlg(texto, tipo, mbOK);
  foca(foco);
  platform::Abort();
}

/// As recusa; under the multi-CT-e import the import's exception instead.
[[noreturn]] void recusaOuLevanta(const std::string& texto, TMsgDlgType tipo, TWinControl* foco = nullptr) {
  // Tested before recusa so that the import gets an exception and no dialog opens; the text, icon
  // and focus control are then unused.
  if (ImportacaoMultiCTe) throw platform::Exception(kMultiCTe);
  recusa(texto, tipo, foco);
}

/// A check routine answered false: it has shown its message.
void exige(bool ok) {
  // Adds no message of its own, since a second dialog would follow the one the check has shown.
  if (!ok) platform::Abort();
}

// A null reads as 0, so tests built on this cannot tell an unfilled field from a stored 0. Where
// the difference matters the code asks IsNull on the field instead.
double numero(const Variant& v) { return v.IsClear() ? 0 : v.AsFloat(); }

/// The item editor's tab shown, when it exists.
void mostraAba(const char* pagina, const char* aba) {
  // Does nothing unless both the page control and the tab are found, so it can be called without
  // an item editor.
  auto* pc = dynamic_cast<TPageControl*>(controle(pagina));
  auto* ts = dynamic_cast<TTabSheet*>(controle(aba));
  if (pc && ts) pc->SetActivePage(ts);
}

}  // namespace

// Runs the numbered steps in order and lets the post go on only if none of them throws. The order
// matters: the unit value is worked out in step 6 before its sign is tested in step 11, step 13
// sets quebraPeso for step 16, and the transaction is handed over only after the last check.
void TF_Nota_Entrada_Detalhe_Novo::Q_Item_EntradaBeforePost(TDataSet& ds) {
  TQuery& nota = *m_lista->Q_Nota_Entrada;
  auto* editor = EditorItemNota();
  // A post that changes SELECIONADO to a non-null value, one made while vSelecao is set, or one
  // without a material leaves here, before any check or derivation.
  TField& sel = ds.FieldByName("SELECIONADO");
  // 0.
  if ((!sel.IsNull() && !(sel.Value() == sel.OldValue())) || vSelecao || ds.FieldByName("CODIGO_MATERIAL").IsNull())
    return;
  // Outside any save (the item editor hidden) the asset and CIAP steps write in the transaction the after-post
  // ends with the item's own writes; a refusal further down rolls them back.
  transacaoPostItem.reset();
  // Held in a local until the last line so that an exception from a step destroys the guard on the
  // way out. It stays empty when a transaction is already open, whose owner then decides the
  // outcome, or when the database is not found.
  std::shared_ptr<platform::db::TransactionGuard> avulsa;
  if (platform::db::TDatabase* db = platform::db::TDatabase::FindDatabase("Data_Base"); db && !db->InTransaction())
    avulsa = std::make_shared<platform::db::TransactionGuard>(*db);
  // campo gives the field itself, for writes and null tests; f and s read the item as number and
  // text, and h reads the invoice row as a number. f and h go through numero, so null counts as 0.
  auto campo = [&](const char* nome) -> TField& { return ds.FieldByName(nome); };
  auto f = [&](const char* nome) { return numero(campo(nome).Value()); };
  auto s = [&](const char* nome) { return campo(nome).AsString(); };
  auto h = [&](const char* nome) { return numero(nota.FieldByName(nome).Value()); };
  const Variant categoria = nota.FieldByName("SEQUENCIAL_CATEGORIA_ENTRADA").Value();
  const bool inserindo = ds.State() == TDataSetState::dsInsert;

  // The item editor's Q_Categoria (the invoice's category); 0 without the editor or the row.
  auto categoriaItem = [&](const char* coluna) {
    // Opened on the first call and left open, so later calls read the same row without another
    // query. The parameter is set only while the query is closed; one already active is read as it
    // stands.
    if (!editor) return 0.0;
    if (!editor->Q_Categoria->Active()) {
      editor->Q_Categoria->ParamByName("SEQUENCIAL_CATEGORIA_ENTRADA").SetValue(categoria);
      editor->Q_Categoria->Open();
    }
    return editor->Q_Categoria->IsEmpty() ? 0.0 : numero(editor->Q_Categoria->FieldByName(coluna).Value());
  };
  // 1.
  if (f("QUANTIDADE_UND") <= 0 && (Estoque != 0 || obriga_ordem_compra != 0 || contrato_despesa != 0)) {
    // A quantity of zero is accepted when either category flag is set. With Estoque 1 and quantity
    // 0, NOTA_COMPLEMENTO 1 passes, while both flags at 0 refuse. Without the editor both read 0,
    // so the refusal applies.
    if (categoriaItem("NOTA_COMPLEMENTO") == 0 && categoriaItem("NOTA_TRANSFERENCIA_ICMS") == 0)
      recusaOuLevanta("Quantidade de estoque deve ser maior que ZERO!\rVerifique a quantidade de compra ou o fator "
                      "de conversão(Cadastro do Material) da unidade de medida informada!",
                      TMsgDlgType::mtError, editor ? editor->DBEdit13 : nullptr);
  }
  // 2.
  if (h("CODIGO_PAIS") == 55) {
    const double cfop = f("CODIGO_NATUREZA_OPERACAO");
    // The import skips this check altogether; the ones below still run for it.
    if (!ImportacaoMultiCTe) exige(ValidaCFOPEntrada(cfop));
    // The same choice as recusaOuLevanta, but with the application's message box and without
    // moving the focus.
    auto diferido = [](const char* texto) {
      if (ImportacaoMultiCTe) throw platform::Exception(kMultiCTe);
      Application->MessageBox(texto, "Atenção", MB_OK | MB_ICONERROR);
      platform::Abort();
    };
    // Both limits are accepted: 0 and 100 pass, 100.5 and -1 are refused, and a null passes as 0.
    if (f("ICMS_DIFERIDO") > 100)
      diferido("Atenção! O Porcentagem de ICMS Diferido não pode ser maior 100%. Por favor verifique!");
    if (f("ICMS_DIFERIDO") < 0)
      diferido("Atenção! O Porcentagem de ICMS Diferido não pode ser Menor que 0(zero)%. Por favor verifique!");
    // These checks take the editor's controls as arguments, so they run only when it exists. Each
    // exige stops at the first false answer, and the later checks are not reached.
    if (editor) {
      // Without the PIS/COFINS tab's description labels the descriptions go nowhere.
      TDBText semRotulo(nullptr);
      // Returns a reference, so semRotulo has to live as long as the calls that use it; it is
      // declared in the same block for that reason.
      auto rotulo = [&](const char* nome) -> TDBText& {
        auto* t = dynamic_cast<TDBText*>(editor->FindComponent(nome));
        return t ? *t : semRotulo;
      };
      exige(ValidaBaseCreditoPisCofins(rotulo("DBText14"), cfop, f("CODIGO_BASE_CREDITO")));
      exige(ValidaTipoCreditoPisCofins(rotulo("DBText15"), cfop, f("CODIGO_TIPO_CREDITO")));
      exige(ValidaSituacaoTributariaICMS(s("CODIGO_SITUACAO_TRIBUTARIA"), true, *editor->DBEdit4,
                                         NFE_transferenciaICMS, *editor->DBEdit44, nullptr,
                                         platform::FloatToStr(numero(categoria)),
                                         categoriaItem("POSSUI_REGIME_ESPECIAL")));
      exige(ValidaSituacaoTributariaIPI(s("SITUACAO_TRIBUTARIA_IPI"), true, *editor->DBEdit5, *editor->DBEdit48,
                                        nullptr));
      exige(ValidaSituacaoTributariaPisCofins(s("SITUACAO_TRIBUTARIA_PIS"), true, *editor->DBEdit53,
                                              *editor->DBEdit56, *editor->DBEdit54, *editor->DBEdit57, nullptr,
                                              nullptr));
    }
    // Needs no control, so it also runs when there is no item editor.
    exige(ValidaPessoaFisicaPisCofins(s("SITUACAO_TRIBUTARIA_PIS"), h("CODIGO_FORNECEDOR")));
  }
  // 3.
  if (editor && editor->validaSomaParcelaCIAPBem) exige(editor->validaSomaParcelaCIAPBem());
  // 4.
  if (editor) {
    // The row's state picks one of the two: a new row goes to GerarBem, a stored one to
    // atualizaDadosBemPatrimonio. Either hook may be unset and is tested before the call. Both run
    // ahead of most checks, which is why the transaction is opened at the top.
    if (!inserindo && editor->atualizaDadosBemPatrimonio) editor->atualizaDadosBemPatrimonio();
    if (inserindo && editor->GerarBem) editor->GerarBem();
  }
  // 5.
  if (s("UF_DESEMBARACO") == "EX") {
    // The tab has to be in front before recusaOuLevanta tries the focus, since a control on a
    // hidden tab cannot take it.
    if (!ImportacaoMultiCTe) mostraAba("PageControl1", "TS_Importacao");
    recusaOuLevanta("UF do desembaraço deve ser diferente de EX!", TMsgDlgType::mtWarning, controle("DBEdit66"));
  }
  if (editor) {
    // 6.
    editor->Valor_Unitario(this);
    // 7.
    editor->verifica_situacao(s("CODIGO_SITUACAO_TRIBUTARIA"), s("SITUACAO_TRIBUTARIA_IPI"),
                              s("SITUACAO_TRIBUTARIA_PIS"), false, false, false, false, false, false, false, false,
                              false, false, false);
  }
  // 8.
  {
    const Variant distribui =
        ValorNota("select /*PRG #1754*/ OBJETO_CUSTO_ITEM_NOTA_ENTRADA from talvo_mat.categoria_nota_entrada"
                " where sequencial_categoria_entrada = :sequencial_categoria_entrada",
                {{"sequencial_categoria_entrada", categoria}});
    // Either flag is enough: the category's, read fresh from the database, or the item's own
    // APLICACAO_DIRETA. With neither at 1 the distribution is not checked.
    if ((numero(distribui) == 1 || f("APLICACAO_DIRETA") == 1) && !Verifica_RateioItem()) platform::Abort();
  }
  // 9.
  if (campo("CODIGO_AGREGADO").IsNull()) {
    // Description and id are derived from CODIGO_AGREGADO, so they are emptied with it; otherwise
    // the item would keep the data of a code it no longer has.
    campo("DESC_AGREGADO").Clear();
    campo("ID_AGREGADO").Clear();
  } else {
    auto bem = core::NovaQuery();
    bem->SQL.Add("SELECT /*PRG #1754*/ ID_BEM, DESCRICAO FROM TALVO_FIS.BEM WHERE CODIGO_BEM = :codigo_bem");
    bem->ParamByName("codigo_bem").SetAsString(s("CODIGO_AGREGADO"));
    bem->Open();
    if (!bem->IsEmpty()) {
      campo("DESC_AGREGADO").SetValue(bem->FieldByName("DESCRICAO").Value());
      campo("ID_AGREGADO").SetValue(bem->FieldByName("ID_BEM").Value());
    }
  }
  // 10.
  if (numero(ValorNota("SELECT /*PRG #1754*/ nvl(importacao,0) importacao FROM TALVO_MAT.CATEGORIA_NOTA_ENTRADA"
                     " WHERE SEQUENCIAL_CATEGORIA_ENTRADA = :categoria",
                     {{"categoria", categoria}})) == 1)
    validaDadosImportacao();
  // 11.
  if (f("VALOR_UNITARIO") < 0)
    recusaOuLevanta("O Custo Médio Unitário não pode ficar negativo!  Por favor, verifique se o o valor de desconto "
                    "do item não está maior que o Total de Produtos/Serviços!",
                    TMsgDlgType::mtWarning);
  // 12.
  BeforePostItemEntrada();
  // 13.
  quebraPeso = 0;
  // With the flag off, quebraPeso keeps the 0 just set, so a value left by an earlier item cannot
  // relax step 16.
  if (solicita_boletim_ocorrencia == 1) {
    auto q = core::NovaQuery();
    q->SQL.Add("SELECT /*PRG #1754*/ M.QUEBRA_PESO");
    q->SQL.Add("  FROM TALVO_VEN.BOLETIM_OCORRENCIA_DEV_ITEM I, TALVO_VEN.BOLETIM_OCORRENCIA_DEV B,");
    q->SQL.Add("       TALVO_VEN.PRODUTO P, TALVO_VEN.MOTIVO_DEVOLUCAO_VENDA M");
    q->SQL.Add(" WHERE B.ID_BOLETIM_OCORRENCIA_DEV = I.ID_BOLETIM_OCORRENCIA_DEV");
    q->SQL.Add("   AND P.CODIGO_PRODUTO = I.CODIGO_PRODUTO");
    // The outer join keeps an item that has no return reason: its row comes back with a null
    // QUEBRA_PESO, which counts as 0. With a plain join the result would be empty and the material
    // would be refused as not belonging to the report.
    q->SQL.Add("   AND M.ID_MOTIVO_DEVOLUCAO (+) = I.ID_MOTIVO_DEVOLUCAO");
    q->SQL.Add("   AND P.CODIGO_MATERIAL = :codigo_material");
    q->SQL.Add("   AND B.SEQUENCIAL_NOTA_ENTRADA = :sequencial_nota_entrada");
    q->ParamByName("codigo_material").SetValue(campo("CODIGO_MATERIAL").Value());
    q->ParamByName("sequencial_nota_entrada").SetAsFloat(chaveNota());
    q->Open();
    if (q->IsEmpty())
      recusaOuLevanta("O Material deverá pertencer ao Boletim de Ocorrência selecionado! ", TMsgDlgType::mtError);
    quebraPeso = static_cast<int>(numero(q->Fields(0).Value()));
  }
  // 14.
  if (f("GERAR_CIAP_BEM") != 1) {
    // Any value but 1, null included, lands here, so an original value typed before the option was
    // switched off is not saved.
    campo("VALOR_ORIGINAL_CIAP_BEM").SetAsFloat(0);
  } else if (editor && editor->controle_patrimonial == 1) {
    // For "A" and "R" the original value is a copy of the base value and whatever was typed is
    // overwritten. For "T" it is the user's own figure and is checked. Any other operation leaves
    // the field as it is.
    const std::string& operacao = editor->vOperacaoControlePatrimonial;
    if (operacao == "A" || operacao == "R") {
      campo("VALOR_ORIGINAL_CIAP_BEM").SetValue(campo("VALOR_BASE_CIAP_BEM").Value());
    } else if (operacao == "T") {
      if (f("VALOR_ORIGINAL_CIAP_BEM") == 0)
        recusaOuLevanta("Por Favor Informe o Valor Original do CIAP!", TMsgDlgType::mtError);
      // With 36 parcels, a base of 1000 and an original value of 900, 36 is below 48 and 1000 is
      // not below 900, so the item is refused. An original value of 1200 passes, and from 48
      // parcels on the two values are not compared.
      if (f("NUMERO_PARCELA_CIAP_BEM") < 48 && f("VALOR_BASE_CIAP_BEM") >= f("VALOR_ORIGINAL_CIAP_BEM")) {
        if (ImportacaoMultiCTe) throw platform::Exception(kMultiCTe);
        // Cleared before the refusal, and the row stays in edit with it: saving again unchanged
        // stops at the test for 0 above until a new value is typed. The import throws one line
        // earlier and leaves the value alone.
        campo("VALOR_ORIGINAL_CIAP_BEM").SetAsFloat(0);
        recusa("O Valor Original do CIAP tem que ser maior que o Valor Base do Ciap, pois a Quantidade de Parcelas "
               "é menor que 48. Por Favor Verifique!",
               TMsgDlgType::mtError);
      }
    }
  }
  // 15.
  if (f("IMPRIME_OBS_LIVROS") == 1)
    for (const char* obs : {"IMPRIME_OBS_CST_ICMS_NOTA", "IMPRIME_OBS_ALIQUOTA_ICMS", "IMPRIME_OBS_ALIQUOTA_REDUCAO",
                            "IMPRIME_OBS_BASE_CALCULO_ICMS", "IMPRIME_OBS_VALOR_ICMS"})
      if (campo(obs).IsNull() || campo(obs).AsString().empty())
        recusa("Após marcar a opção \"Imprime na OBS. dos Livros\" é obrigatório preencher os campos referente ao "
               "ICMS da nota do fornecedor!",
               TMsgDlgType::mtError);
  // 16.
  if (quebraPeso == 0 && utilizaQuantidadeCaixa == 1) {
    // The quantity is required unless the editor's hook says otherwise, and the hook is asked only
    // when vInformarQtdeAuxMovEstoque is 1. Without the editor or the hook the requirement stands.
    // A quebraPeso other than 0 skips the whole step.
    bool exigida = true;
    if (vInformarQtdeAuxMovEstoque == 1)
      exigida = editor && editor->Nota.ItemPedidoBOComLinhas ? editor->Nota.ItemPedidoBOComLinhas() : true;
    if (exigida && f("QUANTIDADE_CAIXA") <= 0)
      recusa(solicita_boletim_ocorrencia == 1
                 ? "Não é permitido informar \"Quantidade Caixas / Peças\" igual a zero se o Motivo da Devolução "
                   "informado neste Item do B.O. não estiver configurado como Quebra de Peso! "
                 : "A quantidade de \"Quantidade Caixas / Peças\" deve ser maior que zero!",
             TMsgDlgType::mtError);
  }
  // 17. The invoice's company: the warehouse must be one of the company the stock enters.
  {
    // The returned name is also the verdict: empty means refused. It is written to the row before
    // the abort, so after a refusal the row shows no warehouse name.
    const std::string nome =
        ValidaAlmoxarifado(f("CODIGO_ALMOXARIFADO"), h("CODIGO_EMPRESA"), f("CODIGO_MATERIAL"));
    campo("NOME_ALMOXARIFADO").SetAsString(nome);
    if (nome.empty()) platform::Abort();
  }
  // 18. The intermediation type (the import tab's radio group shows it: 2 and 3 are its items 1 and 2).
  {
    const double tipo = f("IMPORT_TIPO_INTERMEDIADOR");
    if ((tipo == 2 || tipo == 3) && campo("IMPORT_ID_ENTIDADE_INTER").IsNull()) {
      MessageDlg("Campo Intermediador não informado.(Aba Importação / Intermediador) \rPor favor, verifique!",
                 TMsgDlgType::mtWarning, mbOK);
      // CanFocus is asked first because SetFocus is called directly here, without foca's catch; an
      // exception from it would take the place of the silent abort.
      if (TWinControl* c = controle("DBIntermediador"); c && c->CanFocus()) c->SetFocus();
      platform::Abort();
    }
  }
  // 19.
  if (vRealizaApontamentoRetornoNotaRemessa == 1) {
    // A null link counts as 0 and is refused too.
    if (f("SEQUENCIAL_NOTA_SAIDA") == 0)
      recusa("Operação não permitida! A Categoria Nota Entrada está configurada para Realizar apontamento de Retorno "
             "por Nota de Remessa, portanto, torna-se obrigatório o preenchimento da Nota Remessa!",
             TMsgDlgType::mtError, editor ? editor->edtNotaRemessa : nullptr);
  } else {
    // A link left on the row is dropped when the category does not use it, so that it is not saved
    // with the item.
    campo("SEQUENCIAL_NOTA_SAIDA").Clear();
  }
  // 20.
  {
    // Compares the current value with the one the row had before the edit, both as numbers, so
    // going from null to 0 is no change.
    auto mudou = [&](const char* nome) {
      const TField& c = campo(nome);
      return numero(c.Value()) != numero(c.OldValue());
    };
    // Derived only when the operation code changed and OPERACAO_ST_DIEF did not, so a value the
    // user changed in the same edit is kept. With ICMS ST of 30 and retained ICMS ST of 20 the
    // lookup receives 50.
    if (mudou("CODIGO_NATUREZA_OPERACAO") && !mudou("OPERACAO_ST_DIEF"))
      campo("OPERACAO_ST_DIEF")
          .SetValue(core::BuscaOperacaoSTDief("'DE','FE'", f("CODIGO_NATUREZA_OPERACAO"),
                                              f("VALOR_ICMS_ST") + f("VALOR_ICMS_ST_RETIDO")));
  }
  // 21.
  if (!campo("CODIGO_SITUACAO_TRIBUTARIA").IsNull()) {
    auto q = core::NovaQuery();
    q->SQL.Add("SELECT /*PRG #1754*/ NVL(CODIGO_TIPO_REDUCAO, 0) CODIGO_TIPO_REDUCAO FROM TALVO_FIS.Situacao_Tributaria");
    q->SQL.Add(" WHERE CODIGO_SITUACAO_TRIBUTARIA = :situacao");
    q->ParamByName("situacao").SetAsString(s("CODIGO_SITUACAO_TRIBUTARIA"));
    q->Open();
    if (q->IsEmpty()) recusaOuLevanta("Código Situação Tributária ICMS inválido!", TMsgDlgType::mtError);
    // A code with a reduction type above 0 needs a rate: type 1 with REDUCAO_ICMS 0 or null is
    // refused, type 1 with 10 passes. NVL turns a null type into 0, which asks for nothing.
    if (q->Fields(0).AsFloat() > 0 && f("REDUCAO_ICMS") == 0)
      recusaOuLevanta("Atenção! Para CST de ICMS que utilize Redução da Base de Cálculo, é necessário informar a "
                      "Aliquota de Redução.",
                      TMsgDlgType::mtError, editor ? editor->DBEdit16 : nullptr);
  }
  // 22.
  if (nota.FieldByName("FORMA_CALCULO_DIFAL").AsString() == "D" && f("DIFERENCIAL_ALIQUOTA") > 0 &&
      !(f("ALIQUOTA_ICMS_INTERNO") > 0))
    recusaOuLevanta("Atenção! Para Forma de Base Calculo Dupla é necessário Informar a Aliquota Interna referente ao "
                    "Diferencial de Alíquota.",
                    TMsgDlgType::mtError, editor ? editor->DBEdit37 : nullptr);
  // Must stay the last statement: from here on the guard outlives this method and belongs to the
  // after-post. If no transaction was opened above, an empty pointer is handed over.
  transacaoPostItem = std::move(avulsa);
}

// Works on Q_Item_Entrada itself instead of a dataset passed in, so the item editor can call it
// without posting. The row must be in edit or insert state, since fields are written. As step 12
// of the before-post it runs after the unit value is set and before the CIAP, box and warehouse
// checks.
void TF_Nota_Entrada_Detalhe_Novo::BeforePostItemEntrada() {
  TQuery& ds = *Q_Item_Entrada;
  TQuery& nota = *m_lista->Q_Nota_Entrada;
  auto* editor = EditorItemNota();
  auto campo = [&](const char* nome) -> TField& { return ds.FieldByName(nome); };
  auto f = [&](const char* nome) { return numero(campo(nome).Value()); };
  const Variant categoria = nota.FieldByName("SEQUENCIAL_CATEGORIA_ENTRADA").Value();
  // 1.
  {
    auto q = core::NovaQuery();
    q->SQL.Add("SELECT /*PRG #1754*/ TALVO_MAT.PKG_CONTA_CORRENTE_ESTOQUE.QUANTIDADE_CONVERTIDA(:MATERIAL,:QUANTIDADE,"
               ":UNIDADE) QTDE FROM DUAL ");
    q->ParamByName("MATERIAL").SetValue(campo("CODIGO_MATERIAL").Value());
    q->ParamByName("QUANTIDADE").SetAsFloat(f("QUANTIDADE_UND"));
    q->ParamByName("UNIDADE").SetValue(campo("UNIDADE_ENTRADA").Value());
    q->Open();
    const double qtde = numero(q->Fields(0).Value());
    // A null, zero or negative conversion falls back to QUANTIDADE_CONVERSAO. If 10 entered units
    // convert to 120, 120 is stored. The source is QUANTIDADE_UND, which is not changed here, so
    // running this again does not convert twice.
    campo("QUANTIDADE").SetAsFloat(qtde > 0 ? qtde : f("QUANTIDADE_CONVERSAO"));
  }
  // 2. A stored item only: a new item whose first save failed is back in edit, still not in the database and
  // without lots. Under the multi-CT-e import the difference is noted on the CT-e's row and the checks go on.
  if (campo("UTILIZA_LOTE_VALIDADE").AsString() == "S" && ds.State() == TDataSetState::dsEdit &&
      ds.UpdateStatus() != platform::db::TUpdateStatus::usInserted && editor && !editor->ClickAdiciona) {
    // Closed first so that the total is read again for this item, with the lots as they are now
    // and not as at the last opening.
    editor->Q_TotalLote->Close();
    editor->Q_TotalLote->ParamByName("SEQUENCIAL_ITEM_ENTRADA").SetValue(campo("SEQUENCIAL_ITEM_ENTRADA").Value());
    editor->Q_TotalLote->Open();
    // The comparison is exact and an item without lots totals 0: 10 units against lots of 10 pass,
    // against 9.5 or none they do not.
    if (numero(editor->Q_TotalLote->FieldByName("QUANTIDADE").Value()) != f("QUANTIDADE_UND")) {
      if (!ImportacaoMultiCTe) recusa("Quantidade da Nota divergente da Quantidade do Lote!", TMsgDlgType::mtError);
      // Reached only under the import, as recusa does not return. The note needs the entry form,
      // its importer and a current CT-e row; if one is absent nothing is logged and the steps
      // still go on.
      if (F_Nota_Entrada_Novo)
        if (TMultiCTe* multi = MultiCTeDa(*F_Nota_Entrada_Novo); multi && F_Nota_Entrada_Novo->Q_MultiCTE->Active() &&
                                                                 !F_Nota_Entrada_Novo->Q_MultiCTE->IsEmpty())
          multi->GravaLogErroMultiCTE(
              std::int64_t(F_Nota_Entrada_Novo->Q_MultiCTE->FieldByName("PROTOCOLO_INTEGRACAO").AsFloat()),
              "Multi CTe importado com inconsistências.");
    }
  }
  // 3.
  if (!campo("CODIGO_MARCA_BEM").IsNull())
    campo("ID_MARCA_BEM").SetValue(core::BuscaValorCampo("TALVO_FIS.MARCA_BEM", "ID_MARCA_BEM", "CODIGO_MARCA_BEM",
                                                         "", campo("CODIGO_MARCA_BEM").Value()));
  // Has to follow the brand lookup, because the model is searched within the ID_MARCA_BEM just
  // derived; a model code is therefore resolved for that brand only. A null brand searches under
  // 0.
  if (!campo("CODIGO_MODELO_BEM").IsNull())
    campo("ID_MODELO_BEM")
        .SetValue(core::BuscaValorCampo("TALVO_FIS.MODELO_BEM", "ID_MODELO_BEM", "CODIGO_MODELO_BEM",
                                        "ID_MARCA_BEM = " + platform::FloatToStr(f("ID_MARCA_BEM")),
                                        campo("CODIGO_MODELO_BEM").Value()));
  // 4.
  if (editor && editor->controle_patrimonial == 1) {
    // The two controls are enabled, in the window colour, only while the item has no CODIGO_BEM.
    // They are found by name, and one that is absent is skipped.
    const bool semBem = campo("CODIGO_BEM").IsNull();
    for (const char* nome : {"DBEdit29", "SpeedButton8"})
      if (auto* c = dynamic_cast<TControl*>(editor->FindComponent(nome))) {
        c->SetEnabled(semBem);
        c->SetColor(semBem ? clWindow : clMenu);
      }
    if (!campo("ID_CATEGORIA_BEM").IsNull())
      campo("CALCULAR_DEPRECIACAO")
          .SetValue(core::BuscaValorCampo("talvo_fis.categoria", "calcular_depreciacao", "id_categoria", "",
                                          campo("ID_CATEGORIA_BEM").Value()));
    // A null option counts as 0 here, so the base value is zeroed for it as well.
    if (f("GERAR_CIAP_BEM") == 0) campo("VALOR_BASE_CIAP_BEM").SetAsFloat(0);
  }
  // 5.
  if (numero(ValorNota("select ressarcimento_st from talvo_mat.categoria_nota_entrada "
                     " where sequencial_categoria_entrada = :categoria",
                     {{"categoria", categoria}})) == 0) {
    // Reached only when the category's ressarcimento_st is 0 or null. A result of 1 selects the
    // branch with ST credit; anything else, including a situation that is not found, selects the
    // one without.
    const Variant st = ValorNota("SELECT SUBSTITUICAO_TRIBUTARIA FROM TALVO_FIS.SITUACAO_TRIBUTARIA"
                               " WHERE CODIGO_SITUACAO_TRIBUTARIA = :situacao",
                               {{"situacao", Variant(campo("CODIGO_SITUACAO_TRIBUTARIA").AsString())}});
    // Brings the ST tab forward before the focus, since the control named lies there.
    auto recusaST = [&](const char* texto, const char* nome) {
      MessageDlg(texto, TMsgDlgType::mtError, mbOK);
      mostraAba("PageControl4", "TSICMSST");
      foca(controle(nome));
      platform::Abort();
    };
    auto vazio = [&](const char* nome) { return f(nome) == 0; };
    // With credit, base, rate and value must all be other than 0, and the retained format, base
    // and rates are emptied so that the item does not carry both sets.
    if (numero(st) == 1) {
      if (vazio("BASE_CALCULO_ICMS_ST"))
        recusaST("Informe Base Calculo ICMS ST ", "DbEdtBaseCalculoAproveitamentoICMSST");
      if (vazio("ALIQUOTA_ICMS_ST")) recusaST("Informe Aliquota ICMS ST ", "DbEdtAliquotaAproveitamentoICMSST");
      if (vazio("VALOR_ICMS_ST")) recusaST("Informe Valor ICMS ST ", "DbEdtValorAproveitamentoICMSST");
      campo("FORMATO_ICMS_ST_RETIDO").Clear();
      for (const char* c : {"BASE_CALCULO_ICMS_ST_RETIDO", "ALIQUOTA_ICMS_ST_RETIDO", "ALIQUOTA_RED_ICMS_ST_RETIDO"})
        campo(c).SetAsFloat(0);
    } else {
      // The reverse case: the credit's base and rates are zeroed, and the format decides which
      // amounts must be present.
      for (const char* c : {"BASE_CALCULO_ICMS_ST", "ALIQUOTA_ICMS_ST", "ALIQUOTA_REDUCAO_ICMS_ST"})
        campo(c).SetAsFloat(0);
      const double formato = f("FORMATO_ICMS_ST_RETIDO");
      // Format 2 drops VALOR_ICMS_ST and then demands the retained base, rate and value. Format 1
      // keeps it and demands only the retained value. With no format, a VALOR_ICMS_ST of 50 is
      // refused, while 0 or null passes as 0.
      if (formato == 2 || campo("VALOR_ICMS_ST").IsNull()) campo("VALOR_ICMS_ST").SetAsFloat(0);
      if (f("VALOR_ICMS_ST") > 0 && formato != 1 && formato != 2)
        recusaST("Quando ICMS ST Sem Aproveitamento de Crédito e for informado o valor de ICMS ST, é Obrigatório "
                 "Informar o Formato!",
                 "DBLCBFormatoICMSST");
      if (formato == 2 && (vazio("BASE_CALCULO_ICMS_ST_RETIDO") || vazio("ALIQUOTA_ICMS_ST_RETIDO")))
        recusaST("Quando ICMS ST Sem Aproveitamento de Crédito e Formato ICMS/ST Apurado no Momento da Entrada no "
                 "Estabecimento, é Obrigatório Informar Base de Calculo, Aliquota e Valor!",
                 "DBLCBFormatoICMSST");
      if ((formato == 1 || formato == 2) && vazio("VALOR_ICMS_ST_RETIDO"))
        recusaST("Quando ICMS ST Sem Aproveitamento de Crédito e for informado o Formato, é Obrigatório Informar o "
                 "valor de ICMS ST!",
                 "DBLCBFormatoICMSST");
    }
  }
  // 6.
  campo("SITUACAO_TRIBUTARIA_COFINS").SetValue(campo("SITUACAO_TRIBUTARIA_PIS").Value());
  // These two copies last only when there is no item editor; with one, the loop below overwrites
  // both.
  campo("ALIQUOTA_PIS").SetValue(campo("ALIQUOTA_PERCENTUAL_PIS").Value());
  campo("ALIQUOTA_COFINS").SetValue(campo("ALIQUOTA_PERCENTUAL_COFINS").Value());
  // The stock credit's rates: 100 times the credit aliquot where the item credits the tax, else 0
  // (a failing lookup aborts the save: no rate is stored as 0 by mistake).
  if (editor) {
    // Pairs each credit flag with the rate it fills and the tax code handed to
    // BuscaAliquotaPisCofins: 3 for PIS, 4 for COFINS.
    const struct {
      const char* credita;
      const char* aliquota;
      int imposto;
    } kCreditos[] = {{"CREDITA_PIS", "ALIQUOTA_PIS", 3}, {"CREDITA_COFINS", "ALIQUOTA_COFINS", 4}};
    // The lookup answers a fraction and the field holds a percentage: 0.0165 is stored as 1.65. A
    // credit flag other than 1, null included, stores 0 without a lookup.
    for (const auto& c : kCreditos)
      campo(c.aliquota).SetAsFloat(f(c.credita) == 1 ? 100 * editor->BuscaAliquotaPisCofins(ds, c.imposto) : 0);
  }
  // 7.
  if (f("VALOR_ICMS_DESTACADO_NFE") == 0) campo("BASE_CALCULO_COFINS").SetValue(campo("BASE_CALCULO_PIS").Value());
}

// Hands the check to ItensEntrada together with the editor's cost object query, or null when there
// is no editor. Step 8 of the before-post aborts on false.
bool TF_Nota_Entrada_Detalhe_Novo::Verifica_RateioItem() {
  auto* editor = EditorItemNota();
  // The supplier-XML mapping form is not built here: it is never on screen.
  return ItensEntrada->Verifica_RateioItem(editor ? editor->Q_Objeto_Custo_Empenho : nullptr, false);
}

std::string TF_Nota_Entrada_Detalhe_Novo::ValidaAlmoxarifado(double codigo_almoxarifado, double codigo_empresa,
                                                             double codigo_material) {
  // The namespace qualifier is needed: the bare name would find this method and call it again
  // without end. An empty result means the warehouse was refused.
  return entry_invoice::ValidaAlmoxarifado(codigo_almoxarifado, codigo_empresa, codigo_material);
}

// Goes through a table of required fields and stops at the first one missing, so the user gets one
// message at a time, in table order. Step 10 of the before-post calls it for categories marked as
// import; by then step 5 has already refused "EX" as the customs state.
void TF_Nota_Entrada_Detalhe_Novo::validaDadosImportacao() {
  TQuery& ds = *Q_Item_Entrada;
  struct Exigencia {
    const char* campo;
    // A plain function pointer, so the predicates assigned to it must be lambdas that capture
    // nothing.
    bool (*falta)(const TField&);
    const char* texto;
  };
  // The three predicates differ in what they accept: nulo lets a typed 0 through, vazio also
  // rejects empty text, and zero rejects 0 as well. An IOF of 0 is therefore valid, while a
  // BASE_CALCULO_IMPORTACAO of 0 is refused.
  static const auto nulo = [](const TField& c) { return c.IsNull(); };
  static const auto vazio = [](const TField& c) { return c.IsNull() || c.AsString().empty(); };
  static const auto zero = [](const TField& c) { return c.IsNull() || c.AsFloat() == 0; };
  static const Exigencia kExigencias[] = {
      {"TIPO_DI", nulo, "Para nota de importação é necessário informar o Tipo DI!"},
      {"NUMERO_DI", vazio, "Para nota de importação é necessário informar o Número DI!"},
      {"DATA_REGISTRO_DI", vazio, "Para nota de importação é necessário informar a Data Registro DI!"},
      {"ID_ENTIDADE_EXPORTADOR", vazio, "Código do exportador incorreto ou não informado!"},
      {"UF_DESEMBARACO", vazio, "Para nota de importação é necessário informar a UF Desembaraço!"},
      {"LOCAL_DESEMBARACO", vazio, "Para nota de importação é necessário informar o Local Desembaraço!"},
      {"DATA_DESEMBARACO", vazio, "Para nota de importação é necessário informar a Data Desembaraco!"},
      {"BASE_CALCULO_IMPORTACAO", zero,
       "Para nota de importação é necessário informar a base de Cálculo do Imposto de Importação!"},
      {"DESPESAS_ADUANEIRAS", nulo, "Para nota de importação é necessário informar o valor de despesas aduaneiras!"},
      {"IOF", nulo, "Para nota de importação é necessário informar o imposto sobre operações financeiras (IOF)!"},
  };
  for (const Exigencia& x : kExigencias)
    if (x.falta(ds.FieldByName(x.campo))) {
      MessageDlg(x.texto, TMsgDlgType::mtWarning, mbOK);
      mostraAba("PageControl1", "TS_Importacao");
      // The control is found through the field name, so a new table row needs no control name. If
      // no TDBEdit shows the field, the user still gets the message and the import tab.
      foca(controleDoCampo(x.campo));
      platform::Abort();
    }
}

}  // namespace entry_invoice
