// U_Nota_Entrada_Detalhe_Novo_Validacao.cpp - the header dataset's events:
// the defaults of a new invoice, the validation chain before every post, the
// effects after it, and the origin walk.
//
// A refusal shows its message and aborts the post silently: the save's unit
// rolls back and the row stays in edit state with the user's values and the
// corrections already made. Values typed by the user reach statements as
// bound parameters only.
#include "core/ConsultasMantidas.h"
#include "core/RotinasBanco.h"
#include "core/utils/DigitoVerificador.h"
#include "core/utils/Texto.h"
#include "entry_invoice/ConsultaSefaz.h"
#include "entry_invoice/U_Nota_Entrada_Detalhe_Novo_p.h"
#include "platform/SysUtils.h"
#include "platform/vcl/DBCtrls.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/StdCtrls.h"

#include <cmath>
#include <set>

namespace entry_invoice {

using namespace platform::vcl;
using platform::Variant;
using platform::db::TDataSet;
using platform::db::TDataSetState;
using platform::db::TField;
using platform::db::TQuery;

// Control does not come back from here: Abort raises the platform's silent exception, so callers
// go on as if the refused condition were false. Code after a call to Recusa can rely on the test
// having passed, and a refusal put inside a catch-all handler would lose its effect.
void Recusa(const std::string& texto, TMsgDlgType tipo) {
  MessageDlg(texto, tipo, mbOK);
  platform::Abort();
}

// Ends the post as Recusa does, but shows its text through the application's message box with a
// caption and a warning icon. The chain uses it where the invoice clashes with the one it
// complements, or lacks it.
void Adverte(const std::string& texto) {
  Application->MessageBox(texto, kAdvertencia, MB_OK | MB_ICONWARNING);
  platform::Abort();
}

namespace {

// Blanks count as empty, so a field filled with spaces does not satisfy a mandatory check. Use
// this in place of IsNull wherever the user types text.
bool vazio(const TField& f) { return f.IsNull() || platform::Trim(f.AsString()).empty(); }

/// The first row of a statement with its parameters bound; the query stays open for reading.
core::Consulta consulta(std::initializer_list<std::string_view> linhas,
                        std::initializer_list<std::pair<const char*, Variant>> params) {
  core::Consulta q(linhas);
  // Each name must match a placeholder of the statement. A null value is bound as null, and in SQL
  // an equality with null is never true, so such a statement finds no row; several refusals of the
  // chain rest on this.
  for (const auto& [nome, valor] : params) q->ParamByName(nome).SetValue(valor);
  q->Open();
  // The query is handed over open and may hold no row. Callers for which a missing row matters
  // test IsEmpty before they read the fields.
  return q;
}

// Setting the focus on a control that is hidden or disabled raises an exception in the VCL, which
// would replace the refusal under way. CanFocus guards against that; passing mostrando as true
// leaves CanFocus as the only guard.
void foca(TWinControl* c, bool mostrando) {
  if (mostrando && c->CanFocus()) c->SetFocus();
}

}  // namespace

// ---- defaults of a new header --------------------------------------------------------------------

void TF_Nota_Entrada_Detalhe_Novo::Q_Nota_EntradaAfterInsert(TDataSet& ds) {
  ds.FieldByName("TIPO_FRETE").SetAsString("C");
  // The key is drawn at insertion and not at the post, so that statements run before the row is
  // saved can already use it. An insertion that is given up leaves a gap in the sequence.
  ds.FieldByName("SEQUENCIAL_NOTA_ENTRADA").SetAsFloat(core::BuscaSequencia("TALVO_MAT.SQ_NOTA_ENTRADA"));
  TQuery& empresas = *m_lista->Q_Empresa;
  if (!empresas.Active()) empresas.Open();
  double empresa = m_lista->EmpresaSelecionada();
  // Zero means the list has no single company selected; the current company then takes its place,
  // so the new invoice starts with one company even when the list shows them all.
  if (empresa == 0) empresa = core::BuscaEmpresaAtual().AsFloat();
  ds.FieldByName("CODIGO_EMPRESA").SetAsFloat(empresa);
  // The outer join on the country keeps the company's row when it has no country registered: name
  // and state are still filled in, and only CODIGO_PAIS stays null.
  auto e = consulta({"SELECT E.RAZAO_SOCIAL, E.UF, P.CODIGO_PAIS FROM TALVO_FIS.EMPRESA E, TALVO_FIS.PAIS P",
                     " WHERE E.CODIGO_EMPRESA = :E AND P.ID_PAIS(+) = E.ID_PAIS"},
                    {{"E", Variant(empresa)}});
  ds.FieldByName("RAZAO_SOCIAL_EMPRESA").SetValue(e->Fields(0).Value());
  ds.FieldByName("UF_EMPRESA").SetValue(e->Fields(1).Value());
  ds.FieldByName("CODIGO_PAIS").SetValue(e->Fields(2).Value());
  if (e->Fields(2).AsFloat() == 598) ds.FieldByName("SERIE").SetAsString("A");
  ds.FieldByName("CONFERIDA").SetAsString("N");
  // The time of day is cut off because the chain compares this date with others directly. With
  // 14:30 kept in it, an instalment due on the same day at 00:00 would count as due before the
  // entry, and step 26 would refuse the invoice.
  ds.FieldByName("DATA_ENTRADA").SetAsDateTime(platform::DateOf(core::BuscaDataServidor()));
  ds.FieldByName("SENHA").SetAsFloat(core::BuscaSequencia("TALVO_MAT.SQ_SENHA_NOTA"));
  for (const char* f : {"SUBSTITUICAO_ICMS", "FRETE", "DESCONTOS", "DESPESAS_ACESSORIAS", "VALOR_IPI", "VALOR_SERVICO"})
    ds.FieldByName(f).SetAsFloat(0);
  ds.FieldByName("SITUACAO").SetAsString("A");
  // The description is set by hand next to the code, as the new row has not been read from the
  // server. Keep the pair in step: the handler after the post decides by the description, the
  // chain by the code.
  ds.FieldByName("DESCRICAO_SITUACAO").SetAsString("ABERTA");
  ds.FieldByName("ORIGEM").SetAsString("M");
  ds.FieldByName("TRANSFERENCIA").SetAsFloat(0);
  ds.FieldByName("CODIGO_INDICE").SetAsFloat(1);
  ds.FieldByName("IMPORTADA").SetAsFloat(0);
  // The column holds one character: "NE" is stored as its first, as the server truncates it.
  ds.FieldByName("TIPO_DOCUMENTOS_RELACIONADOS").SetAsString("NE");
  for (const char* f : {"RATEIO_MANUAL", "VOUCHER", "VOUCHER_UTILIZADO"}) ds.FieldByName(f).SetAsFloat(0);
  HabilitaFornecedorOuCliente(0);
  // Forgets the number drawn for an earlier invoice. Step 22 keeps a draw across refused saves,
  // and that must not reach from one new invoice to the next.
  d->sorteado.reset();
}

// ---- effects after a post ----------------------------------------------------------------------------

void TF_Nota_Entrada_Detalhe_Novo::Q_Nota_EntradaAfterPost(TDataSet& ds) {
  // Once a post has stored a category, its edit and its search button are closed to the user; a
  // null category leaves both open so that it can still be filled in. The company below follows
  // the same rule. Nothing in this handler enables them again.
  if (!ds.FieldByName("SEQUENCIAL_CATEGORIA_ENTRADA").IsNull()) {
    DBEdit28->SetEnabled(false);
    DBEdit28->SetColor(clMenu);
    b_categoria->SetEnabled(false);
  }
  if (!ds.FieldByName("CODIGO_EMPRESA").IsNull()) {
    DBEdit5->SetEnabled(false);
    DBEdit5->SetColor(clMenu);
    b_empresa->SetEnabled(false);
  }
  // All three conditions must hold: the invoice is closed, it is not one the company prints, and
  // it is linked to a return bulletin. The statement sets a fixed value, so running it again at a
  // later post of the same closed invoice changes nothing more.
  if (ds.FieldByName("DESCRICAO_SITUACAO").AsString() == "FECHADA" && ds.FieldByName("IMPRIME_NOTA").AsInteger() == 0 &&
      !ds.FieldByName("ID_BOLETIM_OCORRENCIA_DEV").IsNull()) {
    auto q = core::NovaQuery();
    q->SQL.Add("UPDATE /*PRG #1753*/ talvo_ven.boletim_ocorrencia_dev");
    q->SQL.Add("SET situacao = 'I'");
    q->SQL.Add("WHERE id_boletim_ocorrencia_dev = :id_boletim_ocorrencia_dev");
    q->ParamByName("id_boletim_ocorrencia_dev").SetAsFloat(ds.FieldByName("ID_BOLETIM_OCORRENCIA_DEV").AsFloat());
    q->ExecSQL();
  }
}

// ---- the origin walk ------------------------------------------------------------------------------------

TRetornoNFOrigem BuscaNFOrigem(const TRetornoNFOrigem& origem) {
  TRetornoNFOrigem atual = origem;
  // Two copies with separate roles: atual supplies the parameters of the next search, and
  // resultado is the last invoice accepted. When the first search finds nothing, the caller gets
  // back exactly what it passed in.
  TRetornoNFOrigem resultado = origem;
  // The starting key is put in beforehand, so a chain that leads back to the invoice being saved
  // is noticed as well. If 10 complements 7 and 7 complements 10, the walk accepts 7, meets 10
  // again and returns 7.
  std::set<double> visitadas{origem.sequencial_nota_entrada};
  auto q = core::NovaQuery();
  q->SQL.SetText(sql_editor::BuscaNFOrigem());
  for (;;) {
    // The statement is set once and run again for each step; it has to be closed before new
    // parameters are bound and it is reopened. On the first pass the close has nothing to do.
    q->Close();
    q->ParamByName("CODIGO_EMPRESA").SetAsFloat(atual.codigo_empresa);
    q->ParamByName("NOTA_COMPLEMENTO").SetAsFloat(atual.Nota_Complemento);
    q->ParamByName("SERIE_COMPLEMENTO").SetAsString(atual.Serie_Complemento);
    q->ParamByName("COD_CLI_FOR").SetAsFloat(atual.cod_cli_for);
    q->ParamByName("DEVOLUCAO").SetAsInteger(atual.devolucao);
    q->Open();
    // This is the normal end: no invoice matches the complement's number, series, company, party
    // and return flag. If 10 complements 7, 7 complements 3 and 3 complements none that is found,
    // the result is 3.
    if (q->IsEmpty()) return resultado;
    const double chave = q->FieldByName("SEQUENCIAL_NOTA_ENTRADA").AsFloat();
    // Invoices that complement each other: the walk ends at the last new one.
    if (!visitadas.insert(chave).second) return resultado;
    // Every field is replaced, since the next search filters by the company, party and return flag
    // of the invoice just found and not by those of the start. A field left behind would mix two
    // invoices in one search.
    atual.sequencial_nota_entrada = chave;
    atual.codigo_empresa = q->FieldByName("CODIGO_EMPRESA").AsFloat();
    atual.Nota_Entrada = q->FieldByName("NOTA_ENTRADA").AsFloat();
    atual.Serie = q->FieldByName("SERIE").AsString();
    atual.Nota_Complemento = q->FieldByName("NOTA_COMPLEMENTO").AsFloat();
    atual.Serie_Complemento = q->FieldByName("SERIE_COMPLEMENTO").AsString();
    atual.cod_cli_for = q->FieldByName("COD_CLI_FOR").AsFloat();
    atual.devolucao = q->FieldByName("DEVOLUCAO").AsInteger();
    resultado = atual;
  }
}

// ---- the chain ---------------------------------------------------------------------------------------------

void TF_Nota_Entrada_Detalhe_Novo::Q_Nota_EntradaBeforePost(TDataSet& ds) {
  // Returns a reference to the live field, so what the steps assign through F becomes part of the
  // row being posted. Later steps see the corrections of earlier ones, which makes the order of
  // the chain matter.
  auto F = [&](const char* nome) -> TField& { return ds.FieldByName(nome); };
  // A new invoice whose save failed after its post waits, posted to the cache, in edit state: it is still
  // being inserted.
  const bool inserindo =
      ds.State() == TDataSetState::dsInsert || ds.UpdateStatus() == platform::db::TUpdateStatus::usInserted;
  // False when the editor is hidden, as in the XML import. It decides whether most steps move the
  // focus and whether a failed access key check stops the save.
  const bool mostrando = Showing();
  // The key, company and category are read once here and shared by the queries of all the steps
  // below. A step that changed one of these fields would leave the copies behind.
  const Variant chave = F("SEQUENCIAL_NOTA_ENTRADA").Value();
  const Variant empresa = F("CODIGO_EMPRESA").Value();
  const Variant categoria = F("SEQUENCIAL_CATEGORIA_ENTRADA").Value();

  // 1
  if (!F("IMPORTACAO_BRIVANTA_API").IsNull())
    Recusa("Esse Documento foi importado pela API Contábil e não pode ser Reaberto! Para manutenção utilizar o "
           "cadastro de Manutenção Nota Entrada! ");
  // 2
  // A denied NF-e has no legal effect: it blocks the save as a cancelled or unknown one does.
  if (SefazImpedeGravacao(ErroChaveAcessoSefaz) && !vazio(F("CHAVE_ACESSO_NFE")))
    Recusa("Não é permitido gravar essa Nota com a Chave de acesso " + F("CHAVE_ACESSO_NFE").AsString() +
           " pois ela se encontra com a situação " + ErroChaveAcessoSefaz + ", na SEFAZ! Por favor,verifique! ");
  // 3
  if (vNFE_Produtor_Rural == 1 && !vazio(F("SERIE"))) {
    double serie = 0;
    // The bounds belong to the range: 920 and 969 pass, 919 and 970 are refused, and so is a
    // series that is not a number, such as "A". A blank series never gets this far.
    if (!platform::TryStrToFloat(platform::Trim(F("SERIE").AsString()), serie) || serie < 920 || serie > 969)
      Recusa("Série de NF-e Produtor Rural fora do invervalo permitido (920 a 969)! Por favor, verifique "
             "configuração nos Parametros Comerciais, aba Faturamento!");
  }
  // 4
  if (!NotaImportadaXML && vazio(F(DBEdit1->DataField().c_str())))
    Recusa("Informe o " + Label1->Caption() + " para prosseguir com o cadastro da Nota de Entrada");
  // 5
  {
    // An invoice has either a supplier or a customer as its party. The supplier decides when it is
    // filled in, and the query repeats that choice with DECODE and NVL.
    const bool fornecedor = !F("CODIGO_FORNECEDOR").IsNull();
    const bool propriedade = !F("ID_PROPRIEDADE_RURAL").IsNull();
    // The kind of party is compared along with its code because suppliers and customers have
    // separate codes: without :TIPO, supplier 50 would match customer 50. Excluding the invoice's
    // own key lets an existing invoice be saved again without finding itself.
    const std::string_view linhas[] = {
        "SELECT /*PRG #1753*/ COUNT(*) FROM TALVO_MAT.NOTA_ENTRADA N",
        " WHERE N.CODIGO_EMPRESA = :EMPRESA",
        "   AND DECODE(N.CODIGO_FORNECEDOR, NULL, 'C', 'F') = :TIPO",
        "   AND NVL(N.CODIGO_FORNECEDOR, N.CODIGO_CLIENTE) = :PARTE",
        "   AND N.NOTA_ENTRADA = :NUMERO AND N.SERIE = :SERIE",
        "   AND UPPER(N.ESPECIE) = UPPER(:ESPECIE) AND N.ORIGEM = :ORIGEM",
        "   AND N.SEQUENCIAL_NOTA_ENTRADA <> :CHAVE",
        "   AND N.ID_PROPRIEDADE_RURAL = :PROPRIEDADE",
    };
    // The rural property condition must stay last: without a property the span takes only the
    // first 7 of the 8 lines, and :PROPRIEDADE is not in the statement. The binding below depends
    // on the same flag. A condition added above it raises both counts by one.
    core::Consulta q(std::span<const std::string_view>(linhas, propriedade ? 8 : 7));
    q->ParamByName("EMPRESA").SetValue(empresa);
    q->ParamByName("TIPO").SetAsString(fornecedor ? "F" : "C");
    q->ParamByName("PARTE").SetValue(fornecedor ? F("CODIGO_FORNECEDOR").Value() : F("CODIGO_CLIENTE").Value());
    q->ParamByName("NUMERO").SetAsFloat(F("NOTA_ENTRADA").AsFloat());
    q->ParamByName("SERIE").SetValue(F("SERIE").Value());
    q->ParamByName("ESPECIE").SetValue(F("ESPECIE").Value());
    q->ParamByName("ORIGEM").SetValue(F("ORIGEM").Value());
    q->ParamByName("CHAVE").SetValue(chave);
    if (propriedade) q->ParamByName("PROPRIEDADE").SetValue(F("ID_PROPRIEDADE_RURAL").Value());
    q->Open();
    // A match does not forbid the save: the user may confirm it, and the chain goes on.
    if (q->Fields(0).AsInteger() > 0 &&
        MessageDlg("Já existe uma Nota Fiscal lançada com os dados informados, divergindo apenas caracteres em "
                   "maiúsculo ou minúsculo no campo \"Espécie\".\rDeseja realmente gravar essa Nota Fiscal?",
                   TMsgDlgType::mtConfirmation, mbYesNo) == mrNo)
      platform::Abort();
  }
  // 6 (a party whose entity cannot be read is not tested)
  struct Parte {
    // The code's name serves twice, as the field of the invoice and as the column searched in the
    // party's table, so both must be spelled the same. The name field only shows whether the party
    // was resolved on the invoice.
    const char *codigo, *nome, *tabela, *erro;
  };
  const Parte partes[] = {
      {"CODIGO_FORNECEDOR", "RAZAO_SOCIAL_FORNECEDOR", "TALVO_MAT.FORNECEDOR",
       "Atenção! Esse Fornecedor encontra-se inativado no Sistema. Verificar o Cadastro de Entidades! "},
      {"CODIGO_CLIENTE", "RAZAO_SOCIAL_CLIENTE", "TALVO_FIN.CLIENTE",
       "Atenção! Esse Cliente encontra-se inativado no Sistema. Verificar o Cadastro de Entidades! "},
      {"SEQUENCIAL_TRANSPORTADORA", "RAZAO_SOCIAL", "TALVO_VEN.TRANSPORTADORA",
       "Atenção! Essa Transportadora encontra-se inativada no Sistema. Verificar o Cadastro de Entidades! "},
      {"CODIGO_FUNCIONARIO", "NOME", "TALVO_RH.FUNCIONARIO",
       "Atenção! Esse Solicitante encontra-se inativado no Sistema. Verificar o Cadastro de Entidades! "},
  };
  for (const Parte& p : partes) {
    // Null and zero both mean that the invoice has no such party. One whose name is blank is
    // passed over too.
    if (F(p.codigo).IsNull() || F(p.codigo).AsFloat() == 0 || vazio(F(p.nome))) continue;
    const Variant entidade = core::BuscaValorCampo(p.tabela, "ID_ENTIDADE", p.codigo, "", F(p.codigo).Value());
    if (entidade.IsClear()) continue;
    if (core::EntidadeAtiva(entidade.AsFloat()) == 0) Recusa(p.erro);
  }
  // 7
  if (NotaAberta() && vazio(F("CODIGO_MODELO_DOCUMENTO"))) {
    MessageDlg("É necessário informar o Modelo do Documento na Aba Dados! ", TMsgDlgType::mtError, mbOK);
    // The page comes to the front before the focus moves, because a control on a hidden page
    // cannot take the focus and foca would do nothing.
    PageControl1->SetActivePage(TabSheetItens);
    foca(DBEdtModeloDocumento, mostrando);
    platform::Abort();
  }
  // 8
  auto cat = consulta({"SELECT /*PRG #1754*/ NVL(DEVOLUCAO, 0) DEVOLUCAO, NVL(EXIGE_ORDEM_COMPRA_ANIMAIS, 0) EXIGE_OCA,",
                       "       ATIVA, NVL(IMPRIME_NOTA_DEVOLUCAO, 0) IMPRIME_NOTA_DEVOLUCAO,",
                       "       ATUALIZA_ESTOQUE_ENTRADA, NVL(NOTA_COMPLEMENTO, 0) NOTA_COMPLEMENTO,",
                       "       NVL(SOLICITA_NUMERO_RECEPCAO, 0) SOLICITA_RECEPCAO,",
                       "       NVL(UTILIZA_PERMISSAO_USUARIO, 0) UTILIZA_PERMISSAO_USUARIO,",
                       "       NVL(POSSUI_RECEPCAO_FISICA, 0) POSSUI_RECEPCAO_FISICA",
                       "  FROM TALVO_MAT.CATEGORIA_NOTA_ENTRADA WHERE SEQUENCIAL_CATEGORIA_ENTRADA = :C"},
                      {{"C", categoria}});
  const bool temCategoria = !cat->IsEmpty();
  const int devolucao = cat->FieldByName("DEVOLUCAO").AsInteger();
  // An invoice without a category is not refused here. It goes on to step 27, whose query finds no
  // row for a null category.
  if (temCategoria) {
    // Returns skip the supplier test, as their party may be a customer. For the others a missing
    // supplier code is refused as well, since a null code matches no row.
    if (devolucao != 1) {
      auto f = consulta({"SELECT /*PRG #1754*/ codigo_fornecedor, Razao_Social, UF, forma_calculo_difal",
                         "  FROM TALVO_MAT.FORNECEDOR WHERE CODIGO_FORNECEDOR = :F AND SITUACAO = 'A'"},
                        {{"F", F("CODIGO_FORNECEDOR").Value()}});
      if (f->IsEmpty()) {
        MessageDlg("Fornecedor inexistente ou inativo!", TMsgDlgType::mtError, mbOK);
        foca(DBEdit1, mostrando);
        platform::Abort();
      }
      // The supplier's calculation form replaces the invoice's at every post that gets here,
      // whatever was in the field. When the supplier has none, the invoice keeps its own.
      if (!vazio(f->FieldByName("forma_calculo_difal")))
        F("FORMA_CALCULO_DIFAL").SetValue(f->FieldByName("forma_calculo_difal").Value());
    }
    if (!cat->FieldByName("ATIVA").IsNull() && cat->FieldByName("ATIVA").AsInteger() == 0 && inserindo)
      Recusa("Categoria informada não está ativa!");
  }
  // 9: the issuer's CPF or CNPJ
  std::string cnpjEmitente;
  if (!F("ID_PROPRIEDADE_RURAL").IsNull()) {
    // The first document that is filled in wins: the property's CNPJ, then that of the PECUARISTA
    // row, where POSSUI_CNPJ chooses between two columns, then the entity's. The outer joins keep
    // the property when either of those two rows is missing.
    auto p = consulta({"SELECT NVL(NVL(PR.CNPJ_PROPRIEDADE, DECODE(NVL(PE.POSSUI_CNPJ, 0), 0, PE.CPF_CNPJ, PE.CNPJ)),",
                       "           EN.CPF_CNPJ) DOCUMENTO",
                       "  FROM TALVO_VEN.PROPRIEDADE_RURAL PR, TALVO_PEC.PECUARISTA PE, TALVO_VEN.ENTIDADE EN,",
                       "       TALVO_FIN.CEP CE, TALVO_FIN.CIDADE CI, TALVO_MAT.ESTADO ES",
                       " WHERE PR.ID_PROPRIEDADE_RURAL = :P AND PE.ID_ENTIDADE(+) = PR.ID_ENTIDADE",
                       "   AND EN.ID_ENTIDADE(+) = PR.ID_ENTIDADE AND CE.CEP = PR.CEP",
                       "   AND CI.ID_CIDADE = CE.ID_CIDADE AND ES.UF = CI.UF"},
                      {{"P", F("ID_PROPRIEDADE_RURAL").Value()}});
    cnpjEmitente = core::SomenteNumeros(p->Fields(0).AsString());
  } else {
    cnpjEmitente = F(F("CODIGO_FORNECEDOR").IsNull() ? "CGC_CLIENTE" : "CGC_FORNECEDOR").AsString();
  }
  // 10: the invoice's own company (not the list's filter, which is empty under "<Todas>")
  const std::string cnpjEmpresa = core::SomenteNumeros(
      core::BuscaValorCampo("TALVO_FIS.EMPRESA", "CGC", "CODIGO_EMPRESA", "", empresa).AsString());
  // 11, 12
  if (ModeloDocumentoEletronico()) {
    // A missing key or a series that is not numeric stops even a hidden save; only the outcome of
    // the full key check further down is relaxed. Both come first because that check needs the
    // key's text and the series as a number.
    if (vazio(F("CHAVE_ACESSO_NFE"))) {
      MessageDlg("Para o Modelo de Documento Digitado é Obrigatório Informar a Chave de Acesso!",
                 TMsgDlgType::mtWarning, mbOK);
      foca(DBEdit_ChaveAcessoNFe, true);
      platform::Abort();
    }
    double serie = 0;
    if (!platform::TryStrToFloat(platform::Trim(F("SERIE").AsString()), serie)) {
      MessageDlg("Para Documento Eletrônico é Permitido Apenas Série Numérica, Por Favor Verifique!",
                 TMsgDlgType::mtWarning, mbOK);
      foca(DBEdit3, true);
      platform::Abort();
    }
    const std::string uf = F("UF_CLIENTE_FORNECEDOR").AsString();
    auto es = consulta({"SELECT CODIGO_ORGAO_SEFAZ FROM TALVO_MAT.ESTADO WHERE UF = :UF"}, {{"UF", Variant(uf)}});
    if (es->IsEmpty())
      Recusa("Estado (" + uf + ") Informado no Cadastro do fornecedor, Não Informado no Cadastro de Estado, Por "
             "Favor Verifique o Cadastro!", TMsgDlgType::mtWarning);
    // This catches a state whose code is zero or was never filled in, before it is passed on as
    // the expected issuer state of the key.
    if (es->Fields(0).AsInteger() == 0)
      Recusa("É Necessário informar o Código do Orgão Sefaz para o Estado " + uf +
             ", Esse Código deve ser informado no Cadastro de estado!", TMsgDlgType::mtWarning);
    const std::string erro = core::ValidaChaveAcesso(
        F("CHAVE_ACESSO_NFE").AsString(), es->Fields(0).AsInteger(), cnpjEmitente, F("DATA_EMISSAO").AsDateTime(),
        F("CODIGO_MODELO_DOCUMENTO").AsInteger(), static_cast<int>(serie),
        static_cast<int>(F("NOTA_ENTRADA").AsFloat()), cnpjEmpresa);
    if (!erro.empty()) {
      MessageDlg(erro, TMsgDlgType::mtWarning, mbOK);
      // With the editor hidden (the XML import) the key is the supplier's own document: it only warns.
      if (mostrando) {
        foca(DBEdit_ChaveAcessoNFe, true);
        platform::Abort();
      }
    }
  } else {
    // For the other document models a key left over from an earlier choice is dropped silently, so
    // none is stored with them.
    F("CHAVE_ACESSO_NFE").Clear();
  }
  // 13 (only for an invoice that names the one it complements: two empty numbers are no match)
  if (!F("NOTA_COMPLEMENTO").IsNull() && F("NOTA_COMPLEMENTO").AsFloat() == F("NOTA_ENTRADA").AsFloat() &&
      F("SERIE").AsString() == F("SERIE_COMPLEMENTO").AsString())
    Adverte("O N° da NF(" + F("NOTA_ENTRADA").AsString() + "/" + F("SERIE").AsString() + ")" +
                " não pode ser igual ao N° da NF Complementar(" + F("NOTA_COMPLEMENTO").AsString() + "/" +
                F("SERIE_COMPLEMENTO").AsString() + ")");
  // 15
  if (validar_emissao_compra()) {
    // Both dates are cut to the day, so an order issued on the same day as the invoice passes
    // whatever its hour. An order of the 10th at 15:00 fits an invoice of the 10th; one of the
    // 11th does not.
    auto oc = consulta({"SELECT 1 FROM TALVO_MAT.V_ORDEM_COMPRA_ENTREGUE V",
                        " WHERE V.SEQUENCIAL_NOTA_ENTRADA = :N AND TRUNC(V.DATA_EMISSAO) > TRUNC(:EMISSAO)"},
                       {{"N", chave}, {"EMISSAO", F("DATA_EMISSAO").Value()}});
    if (!oc->IsEmpty()) Recusa("ATENÇÃO: Há orden(s) de compra(s) com a emissão maior que a emissão da nota !");
  }
  // 16
  if (inserindo && devolucao == 1)
    F("ORIGEM").SetAsString(cat->FieldByName("IMPRIME_NOTA_DEVOLUCAO").AsInteger() == 1 ? "D" : "M");
  // 17
  const bool pedeRecepcao = cat->FieldByName("SOLICITA_RECEPCAO").AsInteger() == 1;
  if (m_lista->vFluxoEntrada == "EN" && devolucao != 1) {
    TRetornoNFOrigem r;
    r.codigo_empresa = empresa.AsFloat();
    r.sequencial_nota_entrada = chave.AsFloat();
    r.Nota_Entrada = F("NOTA_ENTRADA").AsFloat();
    r.Serie = F("SERIE").AsString();
    r.Nota_Complemento = F("NOTA_COMPLEMENTO").AsFloat();
    r.Serie_Complemento = F("SERIE_COMPLEMENTO").AsString();
    r.devolucao = devolucao;
    r.cod_cli_for = F("CODIGO_FORNECEDOR").AsFloat();
    // For a complement category, the reception is searched under the number, series and supplier
    // of the origin that the walk found. The other categories keep the invoice's own data in r.
    if (cat->FieldByName("NOTA_COMPLEMENTO").AsInteger() == 1) r = BuscaNFOrigem(r);
    auto rp = consulta({"SELECT 1 FROM TALVO_VEN.RECEPCAO_PRODUTO R, TALVO_MAT.FORNECEDOR F",
                        " WHERE R.NUMERO_NOTA_ENTRADA = :NUMERO AND R.SERIE = :SERIE",
                        "   AND F.CODIGO_FORNECEDOR = :FORNECEDOR AND R.ID_ENTIDADE = F.ID_ENTIDADE"},
                       {{"NUMERO", Variant(r.Nota_Entrada)}, {"SERIE", Variant(r.Serie)},
                        {"FORNECEDOR", Variant(r.cod_cli_for)}});
    const bool existe = !rp->IsEmpty();
    if (cat->FieldByName("ATUALIZA_ESTOQUE_ENTRADA").AsString() == "S") {
      if (existe && pedeRecepcao && F("ID_RECEPCAO_PRODUTO").IsNull())
        Recusa("Não existe recepção para esta nota. É necessário recepcionar a mercadoria.");
    } else if (existe) {
      // A category that does not update stock is refused as soon as any reception exists for the
      // number, series and supplier, whether or not the invoice is linked to it.
      Recusa("A categoria usada é do tipo \"não atualiza estoque entrada\", porém existe recepção para esta "
             "nota.\rNão é possível gravar a nota.");
    }
  }
  // Unlike the block above, this applies to every entry flow and to returns too: a category that
  // asks for a reception cannot be saved without its link.
  if (pedeRecepcao && F("ID_RECEPCAO_PRODUTO").IsNull())
    Recusa("A categoria usada esta marcada que Solicita Recepção , porém não existe recepção para esta nota.\r"
           "Informe uma Recepção!");
  // 18
  if (plano_contas_unificado == 1) {
    // This call must come before the tests below, which read the account from Q_ContaContabil.
    verifica_conta_contabil(F("CODIGO_EMPENHO").AsFloat());
    const bool conta = !Q_ContaContabil->IsEmpty();
    if (conta && Q_ContaContabil->FieldByName("POSSUI_OBJETO_CUSTO").AsInteger() >= 1) {
      // When the account has cost objects, one becomes mandatory: a null object matches no row and
      // is refused like one that is inactive or belongs to another account.
      auto oc = consulta({"SELECT 1 FROM TALVO_GER.OBJETO_CUSTO O, TALVO_FIS.CONTA_CONTABIL_OBJETO_CUSTO CO",
                          " WHERE O.CODIGO_OBJETO_CUSTO = :OBJETO AND O.ATIVO = 1",
                          "   AND CO.CODIGO_OBJETO_CUSTO = O.CODIGO_OBJETO_CUSTO AND CO.CODIGO_CONTA_CONTABIL = :CONTA"},
                         {{"OBJETO", F("CODIGO_OBJETO_CUSTO").Value()},
                          {"CONTA", Q_ContaContabil->FieldByName("CODIGO_CONTA_CONTABIL").Value()}});
      if (oc->IsEmpty()) Recusa("Objeto de Custo não permitido para esta Conta Contábil! Verificar Tabela de Rateio! ");
    }
    // A cost object the account has no use for is removed instead of refused, for instance one
    // left over after the account was changed.
    if ((!conta || Q_ContaContabil->FieldByName("POSSUI_CENTRO_CUSTO").AsInteger() == 0) &&
        !F("CODIGO_OBJETO_CUSTO").IsNull())
      F("CODIGO_OBJETO_CUSTO").Clear();
    if (!F("CODIGO_EMPENHO").IsNull()) {
      // The account may belong to the invoice's company or to one that has this company as a
      // branch. If company 2 is a branch of company 1, accounts of both are accepted. It must also
      // have no accounts below it.
      auto em = consulta({"SELECT 1 FROM TALVO_GER.EMPENHO E, TALVO_FIS.CONTA_CONTABIL C",
                          " WHERE E.CODIGO_EMPENHO = :EMPENHO AND E.ATIVO = 1 AND E.TIPO_EMPENHO_FINANCEIRO = 1",
                          "   AND C.CONTA = E.CODIGO_EMPENHO",
                          "   AND (C.CODIGO_EMPRESA = :EMPRESA OR C.CODIGO_EMPRESA IN",
                          "        (SELECT FI.CODIGO_EMPRESA FROM TALVO_FIS.FILIAL FI WHERE FI.CODIGO_EMPRESA_FILIAL = :EMPRESA))",
                          "   AND TALVO_FIS.PKG_CONTA_CONTABIL.POSSUI_FILHOS(C.CODIGO_CONTA_CONTABIL) = 0"},
                         {{"EMPENHO", F("CODIGO_EMPENHO").Value()}, {"EMPRESA", empresa}});
      if (em->IsEmpty())
        Recusa("Conta Contábil inválida, não pertencente á empresa ou não visível no Módulo Financeiro! É "
               "necessário configurá-la no cadastro de Plano de Contas! ");
    }
  }
  // 19
  if (cat->FieldByName("NOTA_COMPLEMENTO").AsInteger() == 1 && devolucao == 1) {
    auto o = consulta({"SELECT SEQUENCIAL_NOTA_ENTRADA FROM TALVO_MAT.NOTA_ENTRADA",
                       " WHERE NOTA_ENTRADA = :NUMERO AND SERIE = :SERIE",
                       "   AND NVL(CODIGO_CLIENTE, CODIGO_FORNECEDOR) = :CLIENTE"},
                      {{"NUMERO", F("NOTA_COMPLEMENTO").Value()}, {"SERIE", F("SERIE_COMPLEMENTO").Value()},
                       {"CLIENTE", F("CODIGO_CLIENTE").Value()}});
    // A missing origin is refused only in the post that moves the invoice to "F". While it is open
    // it can be saved without one, and a post of an invoice already stored as "F" is not stopped
    // here.
    if (o->IsEmpty() && F("SITUACAO").AsString() == "F" && F("SITUACAO").OldValue().AsString() != "F")
      Adverte("A categoria Informada (" + F("NOME_CATEGORIA").AsString() +
                  ") é do tipo \"Nota de Complemento\" e necessita da NF de Origem. \rA NF informada (" +
                  F("NOTA_COMPLEMENTO").AsString() + "-" + F("SERIE_COMPLEMENTO").AsString() + ") não existe.");
  }
  // 20
  if (m_lista->utiliza_nfe == 1 && m_lista->tipo_ambiente == 1 && F("ORIGEM").AsString() == "D" && inserindo) {
    // Other sessions can still read both tables but cannot write to them until this transaction
    // ends. The number confirmed right below therefore stays free until the row is saved. Step 16
    // must run earlier, as it sets the ORIGEM tested here.
    auto q = core::NovaQuery();
    q->SQL.Add("begin");
    q->SQL.Add("  lock table /*PRG #1753*/ talvo_mat.nota_saida, talvo_mat.nota_entrada in exclusive mode;");
    q->SQL.Add("end;");
    q->ExecSQL();
  }
  // A return the company numbers itself keeps that number (checked again under the lock).
  const bool numeroDevolucao = ConfirmaNumeroDevolucao();
  // 21
  if (retornaSituacaoNfe() == "C" && F("SITUACAO").AsString() != "C") F("SITUACAO").SetAsString("C");
  // 22: drawn once per new invoice, company and kind; a refused save keeps it for the next attempt
  if (inserindo && F("IMPRIME_NOTA").AsInteger() == 1 && !numeroDevolucao) {
    // The return takes precedence: a return under the rural producer's NF-e draws from "DS" and
    // not from "NEP". The number drawn then replaces whatever NOTA_ENTRADA held.
    const std::string tipo = devolucao == 1 ? "DS" : vNFE_Produtor_Rural == 1 ? "NEP" : "NE";
    F("NOTA_ENTRADA").SetValue(d->SorteiaNumeroNFe(*Q_NumeroNFe, chave.AsFloat(), empresa.AsFloat(), tipo));
  }
  // 23
  if (cat->FieldByName("EXIGE_OCA").AsInteger() == 1 && valida_ordem_compra_animais) {
    // A list that is already open is tested as it stands; only a closed one is loaded first,
    // because emptiness means nothing before that.
    if (!qryOrdCompAnimais->Active()) reabreComChave(*qryOrdCompAnimais);
    if (qryOrdCompAnimais->IsEmpty())
      Recusa("A Categoria informada exige que seja informada ao menos uma ordem de compra de animais!!");
  }
  // 24
  if (F("VALOR_TOTAL").AsFloat() < 0)
    Recusa("O valor total não pode ser negativo! Por favor, verifique se já foi informado o valor total dos "
           "Produtos ou dos Serviços ou se o valor do desconto não está deixando o total da nota com valor "
           "Negativo!", TMsgDlgType::mtWarning);
  // 25
  TQuery& config = *m_lista->Q_ConfigTalvo;
  if (!config.Active()) config.Open();
  if (config.FieldByName("CODIGO_PAIS_EMPRESA").AsFloat() == 5860 && !F("NUMERO_TIMBRADO").IsNull()) {
    // A customer is accepted through the supplier record that shares its entity. If several rows
    // match, the one with the earliest validity date is used: between 30 June and 31 December, the
    // invoice gets 30 June and that row's id.
    auto t = consulta({"SELECT CT.ID_CONTROLE_TIMBRADO, CT.DATA_VALIDADE FROM TALVO_FIS.CONTROLE_TIMBRADO CT",
                       " WHERE CT.NUMERO_TIMBRADO = :NUMERO",
                       "   AND (CT.CODIGO_FORNECEDOR = :FORNECEDOR OR CT.CODIGO_FORNECEDOR IN",
                       "        (SELECT F.CODIGO_FORNECEDOR FROM TALVO_MAT.FORNECEDOR F, TALVO_FIN.CLIENTE C",
                       "          WHERE F.ID_ENTIDADE = C.ID_ENTIDADE AND C.CODIGO_CLIENTE = :CLIENTE))",
                       " ORDER BY CT.DATA_VALIDADE"},
                      {{"NUMERO", F("NUMERO_TIMBRADO").Value()}, {"FORNECEDOR", F("CODIGO_FORNECEDOR").Value()},
                       {"CLIENTE", F("CODIGO_CLIENTE").Value()}});
    if (t->IsEmpty()) Recusa("Número Timbrado inválido ou não cadastrado! Por favor, verifique!");
    F("ID_CONTROLE_TIMBRADO").SetValue(t->Fields(0).Value());
    F("DATA_VALIDADE").SetValue(t->Fields(1).Value());
  }
  // 26
  if (contrato_despesa == 1 && !F("ID_CONTRATO").IsNull() &&
      (F("VENCIMENTO_PARCELA").IsNull() || F("VENCIMENTO_PARCELA").AsDateTime() < F("DATA_ENTRADA").AsDateTime()))
    Recusa("Atenção! A data de entrada da nota não pode ser maior que a data de vencimento da parcela do título "
           "do contrato!");
  // 27
  {
    // USER is the Oracle account of the session, so the permission follows the database login.
    // Categories that do not use permissions pass for everyone as long as they are active.
    auto u = consulta({"SELECT 1 FROM TALVO_MAT.CATEGORIA_NOTA_ENTRADA T",
                       " WHERE T.SEQUENCIAL_CATEGORIA_ENTRADA = :C AND T.ATIVA = 1",
                       "   AND (NVL(T.UTILIZA_PERMISSAO_USUARIO, 0) = 0 OR EXISTS",
                       "        (SELECT 1 FROM TALVO_MAT.CATEGORIA_ENTRADA_USUARIO CU",
                       "          WHERE CU.SEQUENCIAL_CATEGORIA_ENTRADA = T.SEQUENCIAL_CATEGORIA_ENTRADA",
                       "            AND CU.USUARIO = USER))"},
                      {{"C", categoria}});
    if (u->IsEmpty()) Recusa("Usuário não possui permissão para a Categoria escolhida! Por favor, verifique!");
  }
  // 28
  if (NotaAberta()) {
    if (cat->FieldByName("POSSUI_RECEPCAO_FISICA").AsInteger() == 1) {
      // If the same document was received more than once, the reception with the lowest id is the
      // one compared.
      auto r = consulta({"SELECT R.ID_RECEPCAO_PRODUTO, R.DATA_RECEPCAO FROM TALVO_VEN.RECEPCAO_PRODUTO R, TALVO_VEN.ENTIDADE E",
                         " WHERE R.NUMERO_NOTA_ENTRADA = :NUMERO AND R.SERIE = :SERIE AND R.CODIGO_EMPRESA = :EMPRESA",
                         "   AND R.TIPO_DOCUMENTO = 'N' AND E.ID_ENTIDADE = R.ID_ENTIDADE",
                         "   AND E.CODIGO_ENTIDADE = :FORNECEDOR",
                         " ORDER BY R.ID_RECEPCAO_PRODUTO"},
                        {{"NUMERO", F("NOTA_ENTRADA").Value()}, {"SERIE", F("SERIE").Value()}, {"EMPRESA", empresa},
                         {"FORNECEDOR", F("CODIGO_FORNECEDOR").Value()}});
      // Issued on the 3rd, received on the 5th and entered on the 8th, the invoice brings up the
      // question, and Yes moves the entry to the 5th. Issued on the 6th and received on the 5th,
      // it is refused outright, since changing the entry date would not cure that.
      if (!r->IsEmpty() && r->Fields(1).AsDateTime() != F("DATA_ENTRADA").AsDateTime()) {
        const std::string rec = " Recepção Física no. " + r->Fields(0).AsString() + " feita na data: " +
                                platform::DateTimeToStr(r->Fields(1).AsDateTime()) + "! ";
        if (F("DATA_EMISSAO").AsDateTime() > r->Fields(1).AsDateTime())
          Recusa("Atenção! Existem problemas com a Data Emissão e Entrada da Nota. A Data Emissão da Nota está "
                 "maior que a Data da Recepção Física das mercadorias!" + rec + "Verifique!", TMsgDlgType::mtWarning);
        // Anything but Yes aborts the post, including closing the dialog. The invoice cannot go on
        // with an entry date that differs from the reception's.
        if (MessageDlg("Atenção! A Data Entrada da Nota está diferente da Data da Recepção Física das mercadorias!" +
                           rec + "Deseja atualizar a Data Entrada da Nota? (S/N)",
                       TMsgDlgType::mtInformation, mbYesNo) != mrYes)
          platform::Abort();
        F("DATA_ENTRADA").SetValue(r->Fields(1).Value());
      }
    }
    const std::string modelo = platform::Trim(F("CODIGO_MODELO_DOCUMENTO").AsString());
    // The old value is the one stored before this edit: an invoice that was already "F" is spared,
    // so older ones without the two cities can still be posted. A new invoice is tested in any
    // case.
    if ((modelo == "57" || modelo == "63" || modelo == "67") &&
        (inserindo || F("SITUACAO").OldValue().AsString() != "F")) {
      if (F("ORIGEM_FRETE").IsNull())
        Recusa("Atenção! Para os Modelos Documento 57, 63 e 67 é obrigatório informar o campo Município Origem. "
               "Por favor, verifique!");
      if (F("DESTINO_FRETE").IsNull())
        Recusa("Atenção! Para os Modelos Documento 57, 63 e 67 é obrigatório informar o campo Município Destino. "
               "Por favor, verifique!");
    }
  }
}

}  // namespace entry_invoice
