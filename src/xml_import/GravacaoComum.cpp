// GravacaoComum.cpp - the steps the generation-2 and -3 saves share, inside
// their transaction: the supplier's codes (as written), the unit
// conversions and the category's four DE-PARA tables, the delivered
// purchase orders, the payable titles in due-date order with their cost
// rows and approval (generation 3 also links the chosen advances), the
// referenced documents, the items' box quantities and the CT-e components
// learned for the category (generation 1's too). Every value is bound;
// a refusal raises its text.
#include "xml_import/U_ImportacaoXML.h"

#include "xml_import/GravacaoComum.h"

#include "core/RotinasBanco.h"
#include "core/forms/NumEdit.h"
#include "core/utils/Valores.h"
#include "platform/SysUtils.h"
#include "platform/db/MemoryData.h"
#include "platform/db/Query.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/cxGrid.h"
#include "xml_import/Triagem.h"

#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace xml_import {

using platform::Variant;
using platform::db::TQuery;
using platform::db::TRxMemoryData;

namespace {

using gravacao::Consulta;
using gravacao::Linha;
using gravacao::Marcado;
using gravacao::TresDigitos;

// Throws the message for the user. Being noreturn, it lets callers continue without an else
// branch, and the exception leaves the save before its later steps run.
[[noreturn]] void recusa(const std::string& texto) { throw platform::Exception(texto); }



/// Letters a to z upper-cased; other bytes as read.
std::string maiusculas(std::string s) {
  // Only the ASCII letters change, so the bytes of accented characters pass through intact and the
  // text keeps its length.
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return s;
}



}  // namespace

// For each imported row the supplier's link to the chosen material is looked up, then its code is
// updated when different or a new link is inserted. The three statements are prepared once and
// rebound per row.
void TF_ImportacaoXML::AprendeCodigosFornecedor() {
  // Without a supplier code there is nothing to link to. AplicaEmitente leaves 0 here for an
  // issuer that is no supplier.
  if (!(codFornec > 0)) return;
  TRxMemoryData& it = *RxMemoryData;
  auto busca = Consulta(
      "SELECT MF.SEQUENCIAL_MATERIAL_FORNECEDOR, MF.CODIGO_MATERIAL_FORNECEDOR FROM TALVO_MAT.MATERIAL_FORNECEDOR "
      "MF, TALVO_MAT.MATERIAL M WHERE M.CODIGO_MATERIAL = MF.CODIGO_MATERIAL AND MF.CODIGO_FORNECEDOR = "
      ":FORNECEDOR AND MF.CODIGO_MATERIAL = :MATERIAL ORDER BY MF.SEQUENCIAL_MATERIAL_FORNECEDOR");
  busca->Name = "q_buscaMaterialFornecedor";
  auto altera = Consulta(
      "UPDATE TALVO_MAT.MATERIAL_FORNECEDOR SET CODIGO_MATERIAL_FORNECEDOR = :CODIGO WHERE "
      "SEQUENCIAL_MATERIAL_FORNECEDOR = :SEQ");
  auto insere = Consulta(
      "INSERT INTO TALVO_MAT.MATERIAL_FORNECEDOR (SEQUENCIAL_MATERIAL_FORNECEDOR, CODIGO_FORNECEDOR, "
      "CODIGO_MATERIAL, DESCRICAO, CODIGO_UNIDADE_MEDIDA, CODIGO_MATERIAL_FORNECEDOR) SELECT "
      "TALVO_MAT.SQ_MATERIAL_FORNECEDOR.NEXTVAL, :FORNECEDOR, M.CODIGO_MATERIAL, :DESCRICAO, "
      "M.CODIGO_UNIDADE_MEDIDA, :CODIGO FROM TALVO_MAT.MATERIAL M WHERE M.CODIGO_MATERIAL = :MATERIAL");
  for (int r = 1; r <= it.RecordCount(); ++r) {
    Linha l{it, r};
    const std::string de = l.s("ProdutoDe");
    // A source code without a single digit is not learned: "A12" goes on, "ABC" or an empty code
    // is skipped.
    if (!std::any_of(de.begin(), de.end(), [](char c) { return c >= '0' && c <= '9'; })) continue;
    const double material = core::TextoParaValor(l.s("ProdutoPara"), 0);
    busca->Close();
    busca->ParamByName("FORNECEDOR").SetAsFloat(codFornec);
    busca->ParamByName("MATERIAL").SetAsFloat(material);
    busca->Open();
    // The select is ordered by sequence, so the first link of this supplier and material is the
    // one compared and altered. Further links of the same pair stay as they are.
    if (!busca->IsEmpty()) {
      // The code is already stored as written in the document, so the update is spared.
      if (busca->FieldByName("CODIGO_MATERIAL_FORNECEDOR").AsString() == de) continue;
      altera->ParamByName("CODIGO").SetAsString(de);
      altera->ParamByName("SEQ").SetValue(busca->FieldByName("SEQUENCIAL_MATERIAL_FORNECEDOR").Value());
      altera->ExecSQL();
    } else {
      // The insert selects from MATERIAL, which supplies the unit of measure. If no material has
      // the bound code, the select returns no row and nothing is inserted, without an error.
      insere->ParamByName("FORNECEDOR").SetAsFloat(codFornec);
      insere->ParamByName("MATERIAL").SetAsFloat(material);
      insere->ParamByName("DESCRICAO").SetAsString(l.s("DescricaoProdutoPara"));
      insere->ParamByName("CODIGO").SetAsString(de);
      insere->ExecSQL();
    }
  }
}

// Walks the rows in the order given by ordem and learns two kinds of thing: the unit conversion of
// the material, and the code pairs of the entry category. The order matters, because when two rows
// map the same source code differently the later one is what remains stored.
void TF_ImportacaoXML::AprendeMapeamentos(const std::vector<int>& ordem) {
  TRxMemoryData& it = *RxMemoryData;
  const double categoria = core::TextoParaValor(edt_CategoriaEntrada->Text(), 0);
  auto conversao = Consulta(
      "SELECT 1 FROM TALVO_MAT.CONVERSAO_UNIDADE WHERE CODIGO_MATERIAL = :MATERIAL AND UNIDADE_MEDIDA_CONVERSAO = "
      ":UNIDADE");
  auto atualiza = Consulta(
      "UPDATE TALVO_MAT.CONVERSAO_UNIDADE SET FATOR_CONVERSAO = :FATOR WHERE CODIGO_MATERIAL = :MATERIAL AND "
      "UNIDADE_MEDIDA_CONVERSAO = :UNIDADE");
  atualiza->Name = "Q_AtualizaConversao";
  auto insere = Consulta(
      "INSERT INTO TALVO_MAT.CONVERSAO_UNIDADE (CODIGO_MATERIAL, UNIDADE_MEDIDA_CONVERSAO, FATOR_CONVERSAO, "
      "UNIDADE_DEFAULT) VALUES (:MATERIAL, :UNIDADE, :FATOR, 0)");
  insere->Name = "Q_InsereConversao";
  struct Tabela {
    const char *tabela, *id, *sequencia, *de, *para;
  };
  // The order of these entries is tied to pares below: entry k takes pair k, and the test for k ==
  // 3 means the PIS/COFINS table. A new table needs its pair at the same position.
  static const Tabela kTabelas[] = {
      {"TALVO_MAT.DEPARA_NATUREZA_OPERACAO", "ID_DEPARA_NATUREZA_OPERACAO", "TALVO_MAT.SQ_DEPARA_NATUREZA_OPERACAO",
       "CODIGO_NATUREZA_OPERACAO_DE", "CODIGO_NATUREZA_OPERACAO_PARA"},
      {"TALVO_MAT.DEPARA_SITUACAO_TRIBUTARIA", "ID_DEPARA_ST", "TALVO_MAT.SQ_DEPARA_SITUACAO_TRIBUTARIA",
       "CODIGO_ST_DE", "CODIGO_ST_PARA"},
      {"TALVO_MAT.DEPARA_SITUACAO_TRIBUTARIA_IPI", "ID_DEPARA_ST_IPI", "TALVO_MAT.SQ_DEPARA_ST_IPI",
       "CODIGO_SITUACAO_IPI_DE", "CODIGO_SITUACAO_IPI_PARA"},
      {"TALVO_MAT.DEPARA_ST_PIS_COFINS", "ID_DEPARA_ST_PIS_COFINS", "TALVO_MAT.SQ_DEPARA_ST_PIS_COFINS",
       "CODIGO_ST_PIS_COFINS_DE", "CODIGO_ST_PIS_COFINS_PARA"},
  };
  struct Comandos {
    std::unique_ptr<TQuery> existe, altera, insere;
    gravacao::Sequencia sequencia;
    std::map<std::string, std::string> escritos;  ///< de -> para as this save wrote them
  };
  // One set of statements per table, built once before the rows are walked. escritos lives as long
  // as this call, so it describes just the current save.
  std::vector<Comandos> comandos;
  for (const Tabela& t : kTabelas) {
    const std::string tab = t.tabela, de = t.de, para = t.para;
    // Table and column names cannot be bound, so they are joined into the text, and they come from
    // the constants above. The codes and the category are bound as parameters.
    comandos.push_back(
        {Consulta("SELECT 1 FROM " + tab + " WHERE SEQUENCIAL_CATEGORIA_ENTRADA = :CATEGORIA AND " + de + " = :DE"),
         Consulta("UPDATE " + tab + " SET " + para + " = :PARA WHERE SEQUENCIAL_CATEGORIA_ENTRADA = :CATEGORIA AND " +
                  de + " = :DE"),
         Consulta("INSERT INTO " + tab + " (" + t.id + ", SEQUENCIAL_CATEGORIA_ENTRADA, " + de + ", " + para +
                  ") VALUES (:ID, :CATEGORIA, :DE, :PARA)"),
         gravacao::Sequencia(t.sequencia), {}});
  }
  for (int r : ordem) {
    Linha l{it, r};
    // Generation 3 searches and stores the unit in upper case, so "cx" finds "CX". The other
    // generations use the unit as it was read.
    const std::string unidade = m_geracao == Geracao::V3 ? maiusculas(l.s("UnidadeMedida")) : l.s("UnidadeMedida");
    const double material = core::TextoParaValor(l.s("ProdutoPara"), 0);
    // A row without a unit skips the conversion but still goes on to the code mappings.
    if (!unidade.empty()) {
      conversao->Close();
      conversao->ParamByName("MATERIAL").SetAsFloat(material);
      conversao->ParamByName("UNIDADE").SetAsString(unidade);
      conversao->Open();
      // Generation 3 does not create units here: a unit the material lacks stops the save with a
      // message naming it. After this test an empty result belongs to another generation.
      if (conversao->IsEmpty() && m_geracao == Geracao::V3)
        recusa("Atenção! Para a conversão de unidade automática é necessário cadastrar o tipo de unidade " + unidade +
               " ou informar manualmente um tipo de unidade já cadastrado.");
      // generation 2 learns a conversion the material lacks
      TQuery& q = conversao->IsEmpty() ? *insere : *atualiza;
      q.ParamByName("FATOR").SetAsFloat(l.n("FatorConversao"));
      q.ParamByName("MATERIAL").SetAsFloat(material);
      q.ParamByName("UNIDADE").SetAsString(unidade);
      q.ExecSQL();
    }
    // A row marked for grouping has its conversion learned above, but contributes no code pairs.
    if (Marcado(l.v("AgruparMaterial"))) continue;
    const std::string icmsDe = l.s("IcmsDe"), ipiDe = l.s("IpiDe");
    // Source codes are normalised before they become keys. A missing ICMS code is stored as "000"
    // and a missing IPI code as "049", while an IPI code that is present passes through
    // TresDigitos, as does its target.
    const std::pair<std::string, std::string> pares[] = {
        {l.s("CfopDe"), l.s("CfopPara")},
        {icmsDe.empty() ? "000" : icmsDe, l.s("IcmsPara")},
        {ipiDe.empty() ? "049" : TresDigitos(ipiDe), TresDigitos(l.s("IpiPara"))},
        {l.s("CofinsDe"), l.s("CofinsPara")}};
    for (std::size_t k = 0; k < comandos.size(); ++k) {
      const auto& [de, para] = pares[k];
      // Only the PIS/COFINS pair is dropped when its source is empty. ICMS and IPI have received
      // their defaults by now, and an empty CFOP source is still processed.
      if (k == 3 && de.empty()) continue;
      Comandos& c = comandos[k];
      // a code written once in this save has its row: no second look, and no second write of the same value
      const auto escrito = c.escritos.find(de);
      // Many items of an invoice repeat the same codes, and this is where the repeats end. If
      // "000" went to "010" and a later item sends "000" to "020", the targets differ, so the row
      // is updated and "020" stays.
      if (escrito != c.escritos.end() && escrito->second == para) continue;
      // A source code found in escritos must have its row, since this save inserted or updated it.
      // The database is asked only about codes met for the first time.
      bool existe = escrito != c.escritos.end();
      if (!existe) {
        c.existe->Close();
        c.existe->ParamByName("CATEGORIA").SetAsFloat(categoria);
        c.existe->ParamByName("DE").SetAsString(de);
        c.existe->Open();
        existe = !c.existe->IsEmpty();
      }
      TQuery& q = existe ? *c.altera : *c.insere;
      // The sequence is advanced only for an insert. The update statement has no ID parameter, so
      // binding it there would address a parameter the text does not contain.
      if (!existe) q.ParamByName("ID").SetAsFloat(c.sequencia.Proxima());
      q.ParamByName("CATEGORIA").SetAsFloat(categoria);
      q.ParamByName("DE").SetAsString(de);
      q.ParamByName("PARA").SetAsString(para);
      q.ExecSQL();
      // Recorded after the statement ran, so a code counts as written only once its row is in
      // place.
      c.escritos[de] = para;
    }
  }
}

// Links the purchase orders typed in the memo to the saved invoice. The typed text is not inserted
// directly: it is matched against ORDEM_COMPRA, so an order that does not exist there gets no
// link.
void TF_ImportacaoXML::GravaOrdensCompra(double chave) {
  bool alguma = false;
  // The scan stops at the first line that is not blank. A memo holding just spaces or empty lines
  // counts as empty.
  for (std::size_t i = 0; i < Memo_OrdemCompra->Lines().Count() && !alguma; ++i)
    alguma = !platform::Trim(Memo_OrdemCompra->Lines()[i]).empty();
  // The order of the tests matters: the clause is prepared only when the memo has text, and the
  // select below reads its order keys from CLAUSULA_IN. A false result ends the step without an
  // error.
  if (!alguma || !ordensDoMemoNaClausula()) return;
  // Orders are compared as text, year, slash and number without padding: number 15 of year 2020
  // matches "2020/15", while "2020/015" finds nothing.
  auto ordens = Consulta(
      "SELECT O.ANO_ORDEM_COMPRA, O.NUMERO_ORDEM_COMPRA FROM TALVO_MAT.ORDEM_COMPRA O WHERE "
      "TO_CHAR(O.ANO_ORDEM_COMPRA) || '/' || TO_CHAR(O.NUMERO_ORDEM_COMPRA) IN (SELECT CARACTER FROM TALVO.CLAUSULA_IN "
      "WHERE CHAVE = " +
      std::to_string(kClausulaOrdensMemo) + ") ORDER BY O.ANO_ORDEM_COMPRA, O.NUMERO_ORDEM_COMPRA");
  ordens->Open();
  if (ordens->IsEmpty()) return;
  // Q_InsereOrdemCompra's steps, each a bound statement: the link, then the order's receipt unless the
  // configuration closes orders at the invoice's close from an earlier date.
  auto insere = Consulta(
      "INSERT INTO TALVO_MAT.ORDEM_COMPRA_ENTREGUE (SEQUENCIAL_NOTA_ENTRADA, ANO_ORDEM_COMPRA, NUMERO_ORDEM_COMPRA) "
      "VALUES (:sequencial_nota_entrada, :ano_ordem_compra, :numero_ordem_compra)");
  insere->Name = "Q_InsereOrdemCompra";
  const Variant inicio = core::BuscaConfiguracao("INICIO_BAIXA_OC_FECHAMENTO");
  // The receipt runs here when no start date is configured or the entry date falls before it.
  // DateOf drops the time on both sides, so an entry on the start day itself already counts as not
  // before it, whatever its hour.
  const bool atualiza =
      inicio.IsClear() || platform::DateOf(edt_Data->Date()) < platform::DateOf(inicio.AsDateTime());
  for (; !ordens->Eof(); ordens->Next()) {
    insere->ParamByName("sequencial_nota_entrada").SetAsFloat(chave);
    insere->ParamByName("ano_ordem_compra").SetValue(ordens->FieldByName("ANO_ORDEM_COMPRA").Value());
    insere->ParamByName("numero_ordem_compra").SetValue(ordens->FieldByName("NUMERO_ORDEM_COMPRA").Value());
    insere->ExecSQL();
    // With the receipt left to the invoice's close, the link alone is written.
    if (!atualiza) continue;
    // The procedure receives the invoice key and not the order, so it must follow the insert of
    // the link. It runs again after each order linked.
    auto q = Consulta("BEGIN talvo_mat.pkg_nota_entrada.AtualizaOrdemCompra(:sequencial_nota_entrada); END;");
    q->ParamByName("sequencial_nota_entrada").SetAsFloat(chave);
    q->ExecSQL();
  }
}

// Each row of the titles table either becomes a new payable or, when it is a chosen advance, has
// its existing title tied to the invoice. Both paths then share the cost rows and the approval.
// The invoice header must already be stored, because its index is read back by key and the titles
// refer to it.
void TF_ImportacaoXML::GravaTitulos(double chave) {
  TRxMemoryData& tit = *RxMTitulos;
  // An invoice without titles is accepted and leaves the step at once.
  if (!tit.Active() || tit.IsEmpty()) return;
  // 1. the billing company of the user
  double empresaLocal = CodigoEmpresa;
  {
    auto q = Consulta(
        "SELECT CODIGO_EMPRESA_LOCAL FROM TALVO_FIN.PARAMETRO_LOCAL_COBRANCA WHERE USUARIO = :USUARIO AND "
        "CODIGO_EMPRESA = :CODIGO_EMPRESA");
    q->Name = "Q_ParametroCobranca";
    q->ParamByName("USUARIO").SetAsString(platform::Trim(core::BuscaUsuarioBanco()));
    q->ParamByName("CODIGO_EMPRESA").SetAsFloat(CodigoEmpresa);
    q->Open();
    // A row whose company is null is treated like no row. Generation 2 then tries the company's
    // own parameter, and when that is empty too, or in generation 3, the invoice's company
    // remains.
    if (!q->IsEmpty() && !q->FieldByName("CODIGO_EMPRESA_LOCAL").IsNull()) {
      empresaLocal = q->FieldByName("CODIGO_EMPRESA_LOCAL").AsFloat();
    } else if (m_geracao == Geracao::V2) {
      // generation 2: the company's billing company of payables, when set
      const Variant v = core::BuscaValorCampo("TALVO_FIN.PARAMETROS", "CODIGO_EMPRESA_LOCAL_TIT_PAGAR",
                                              "CODIGO_EMPRESA", "", Variant(CodigoEmpresa));
      if (!v.IsClear()) empresaLocal = v.AsFloat();
    }
  }
  // Read once before the loop, as the species and the index are the same for the titles inserted
  // here. Both stay Variants so that a missing setting can be passed on as null.
  const Variant especie = core::BuscaValorCampo("TALVO_MAT.PARAMETRO_MATERIAIS", "SEQUENCIAL_ESPECIE_DEFAULT",
                                                "CODIGO_EMPRESA", "", Variant(CodigoEmpresa));
  const Variant indice = core::BuscaValorCampo("TALVO_MAT.NOTA_ENTRADA", "CODIGO_INDICE", "SEQUENCIAL_NOTA_ENTRADA", "",
                                               Variant(chave));
  // 2. by due date
  std::vector<int> linhas;
  for (int r = 1; r <= tit.RecordCount(); ++r) linhas.push_back(r);
  // Row numbers are sorted, not the table, so the grid keeps its order. The sort is stable: titles
  // due on the same date keep their order in the table, and with it their number suffix.
  std::stable_sort(linhas.begin(), linhas.end(), [&](int a, int b) {
    return Linha{tit, a}.n("DataVencimento") < Linha{tit, b}.n("DataVencimento");
  });
  // VENCIMENTO appears twice in the values, so one due date fills both the original and the
  // current column. The amounts for fines, interest, discounts and payments start at 0.
  auto insere = Consulta(
      "BEGIN INSERT INTO TALVO_FIN.TITULO_PAGAR (SEQUENCIAL_TITULO_PAGAR, CODIGO_FORNECEDOR, DATA_EMISSAO, "
      "DATA_VENCIMENTO_ORIGINAL, DATA_VENCIMENTO, VALOR, NUMERO_TITULO, MULTA, MORA_DIARIA, DESCONTO, VALOR_PAGO, "
      "ABATIMENTO, DESPESAS, DESCONTO_DIARIO, JUROS_MULTA, JUROS_MORA, SEQUENCIAL_ESPECIE_TITULO, ORIGEM, "
      "CODIGO_EMPRESA, CODIGO_INDICE, NUMERO_TITULO_BANCO, SEQUENCIAL_NOTA_ENTRADA, CODIGO_EMPRESA_LOCAL) VALUES "
      "(:SEQ, :FORNECEDOR, :EMISSAO, :VENCIMENTO, :VENCIMENTO, :VALOR, :NUMERO, 0, 0, 0, 0, 0, 0, 0, 0, 0, :ESPECIE, "
      "'M', :EMPRESA, :INDICE, '.', :NOTA, :EMPRESA_LOCAL); END;");
  insere->Name = "Q_TituloPagar";
  auto adiantamento = Consulta(
      "UPDATE TALVO_FIN.TITULO_PAGAR SET SEQUENCIAL_NOTA_ENTRADA = :NOTA WHERE SEQUENCIAL_TITULO_PAGAR = :SEQ");
  // Adds up what was paid on the titles tied to this invoice, leaving out those that came from a
  // tax entry. NVL turns the sum over no rows into 0.
  auto pago = Consulta(
      "SELECT /*PRG #1754*/ NVL(SUM(VN.VALOR_PAGO), 0) PAGO FROM TALVO_MAT.VENCIMENTOS_NOTA VN, TALVO_FIN.TITULO_PAGAR "
      "T WHERE T.SEQUENCIAL_TITULO_PAGAR = VN.SEQUENCIAL_TITULO_PAGAR AND T.SEQUENCIAL_TRIBUTACAO_ENTRADA IS NULL AND "
      "T.SEQUENCIAL_NOTA_ENTRADA = :NOTA");
  auto custo = Consulta(
      "BEGIN TALVO_MAT.PKG_NOTA_ENTRADA_CUSTO.GERA_CUSTO_TITULO_PAGAR(:NOTA, :TITULO); END;");
  // NVL makes a null status count as not approved, so such a title is updated too, while one
  // already at 'A' is left untouched. The replication calls must stay on either side of the
  // update.
  auto aprova = Consulta(
      "BEGIN TALVO.PKG_RPL.ENABLE_REPLICATION_MODE; UPDATE TALVO_FIN.TITULO_PAGAR SET SITUACAO_APROVACAO = 'A' WHERE "
      "SEQUENCIAL_TITULO_PAGAR = :TITULO AND NVL(SITUACAO_APROVACAO, ' ') <> 'A'; "
      "TALVO.PKG_RPL.DISABLE_REPLICATION_MODE; END;");
  gravacao::Sequencia sequencia("TALVO_FIN.SQ_TITULO_PAGAR");
  std::set<double> fornecedoresAtivos;  // each title's supplier checked once
  int posicao = 0;
  for (int r : linhas) {
    Linha l{tit, r};
    // Advances count as well, although they get no new number. With an advance due first, the next
    // title of invoice 123 becomes "123-2".
    ++posicao;
    if (!fornecedoresAtivos.count(l.n("Fornecedor"))) {
      const Variant entidade = core::BuscaValorCampo("talvo_mat.fornecedor", "id_entidade", "codigo_fornecedor", "",
                                                     Variant(l.n("Fornecedor")));
      // The supplier is the title's own, which may differ from the issuer of the invoice. Without
      // an entity the check is made with 0, and a result of 0 refuses the save.
      if (core::EntidadeAtiva(entidade.IsClear() ? 0 : entidade.AsFloat()) == 0)
        recusa(" - Atenção! Esse Fornecedor encontra-se inativado no Sistema. Verificar o Cadastro de Entidades! ");
      fornecedoresAtivos.insert(l.n("Fornecedor"));
    }
    double titulo = 0;
    // The column is tested first because the titles table may lack it. Without it the row is
    // handled as an ordinary title.
    if (tit.FindField("Adiantamento") && l.n("Adiantamento") == 1) {
      // The advance already has its title, so no sequence number is taken. The existing key is
      // used here and again for the cost rows and the approval.
      titulo = l.n("SequencialTitulo");
      adiantamento->ParamByName("NOTA").SetAsFloat(chave);
      adiantamento->ParamByName("SEQ").SetAsFloat(titulo);
      adiantamento->ExecSQL();
      // Reopened after the update, so the sum includes the advance just linked. With an invoice of
      // 1000, a first advance paid at 600 passes, and a second one paid at 500 brings the sum to
      // 1100 and is refused.
      pago->Close();
      pago->ParamByName("NOTA").SetAsFloat(chave);
      pago->Open();
      const double soma = pago->FieldByName("PAGO").AsFloat();
      // A total that cannot be read counts as 0, so a paid advance is then refused by one of the
      // two tests below.
      const double totalNota = NumeroXML(ValorTotal).value_or(0);
      if (soma == 0 && totalNota == 0)
        recusa("Atenção! Não é possível adicionar título, pois o valor total da nota é igual a zero!");
      // A sum equal to the invoice total is still accepted.
      if (soma > totalNota)
        recusa("Atenção! Não é possível adicionar título, pois a somatória dos títulos é superior ao valor total da "
               "nota!");
    } else {
      titulo = sequencia.Proxima();
      insere->ParamByName("SEQ").SetAsFloat(titulo);
      insere->ParamByName("FORNECEDOR").SetAsFloat(l.n("Fornecedor"));
      // The title's issue date comes from the entry date field, without its time, and not from the
      // issue date field that PreencheCabecalho writes as DATA_EMISSAO.
      insere->ParamByName("EMISSAO").SetAsDateTime(platform::DateOf(edt_Data->Date()));
      insere->ParamByName("VENCIMENTO").SetAsDateTime(l.v("DataVencimento").AsDateTime());
      insere->ParamByName("VALOR").SetAsFloat(l.n("Valor"));
      // The suffix is the position in due date order, starting at 1, not the row number in the
      // table.
      insere->ParamByName("NUMERO").SetAsString(NumeroNota + "-" + std::to_string(posicao));
      insere->ParamByName("ESPECIE").SetValue(especie);
      insere->ParamByName("EMPRESA").SetAsFloat(CodigoEmpresa);
      insere->ParamByName("INDICE").SetValue(indice);
      insere->ParamByName("NOTA").SetAsFloat(chave);
      insere->ParamByName("EMPRESA_LOCAL").SetAsFloat(empresaLocal);
      insere->ExecSQL();
    }
    // Runs for new titles and advances alike, after the row exists or has been tied to the
    // invoice, since the procedure works from the two keys.
    custo->ParamByName("NOTA").SetAsFloat(chave);
    custo->ParamByName("TITULO").SetAsFloat(titulo);
    custo->ExecSQL();
    // Titles not marked on the form keep the approval status they have.
    if (l.n("Aprovado") == 1) {
      aprova->ParamByName("TITULO").SetAsFloat(titulo);
      aprova->ExecSQL();
    }
  }
}


// Stores one row per related document, classified by what the lookup of its key or of its producer
// note returns. Q_BuscaNfe comes from the caller and is left open on the last key searched.
void TF_ImportacaoXML::GravaDocumentosRelacionados(double Nota, TQuery& Q_BuscaNfe) {
  const Variant relaciona =
      SeqCategoriaEntrada().IsClear()
          ? Variant::Null()
          : core::BuscaValorCampo("TALVO_MAT.CATEGORIA_NOTA_ENTRADA", "RELACIONAR_DOCUMENTOS",
                                  "SEQUENCIAL_CATEGORIA_ENTRADA", "", Variant(SeqCategoriaEntrada().AsFloat()));
  // The category must ask for related documents with the value 1. No category, no setting or
  // another value leaves the step without writing.
  if (relaciona.IsClear() || relaciona.AsInteger() != 1) return;
  platform::db::TRxMemoryData& r = *RxMemoryDocRelacionados;
  if (!r.Active()) return;
  auto insere = core::NovaQuery();
  insere->Name = "Q_insereDocReferenciado";
  insere->SQL.SetText(
      "INSERT INTO TALVO_MAT.NOTA_ENTRADA_DOCUMENTOS (ID_NOTA_ENTRADA_DOCUMENTOS, SEQUENCIAL_NOTA_ENTRADA, TIPO, "
      "NOTA_ENTRADA_RELACIONADA, NOTA_SAIDA_RELACIONADA, ID_NOTA_FISCAL_PRODUTOR, MODELO, SERIE, NUMERO_DOCUMENTO, "
      "DATA_EMISSAO, CHAVE_ACESSO) VALUES (:ID, :NOTA, :TIPO, :ENTRADA, :SAIDA, :PRODUTOR, :MODELO, :SERIE, :NUMERO, "
      ":DATA_EMISSAO, :CHAVE_ACESSO)");
  auto nfp = core::NovaQuery();
  for (int linha = 1; linha <= r.RecordCount(); ++linha) {
    auto valor = [&](const char* campo) { return r.RowValue(linha, campo); };
    auto texto = [&](const char* campo) {
      const Variant v = valor(campo);
      return v.IsClear() ? std::string() : v.AsString();
    };
    // The insert is reused for the rows, and the branches below fill different subsets of its
    // parameters. Without this reset, a link or number of the previous document would be stored
    // with the next one.
    for (const char* p : {"TIPO", "ENTRADA", "SAIDA", "PRODUTOR", "MODELO", "SERIE", "NUMERO", "DATA_EMISSAO",
                          "CHAVE_ACESSO"})
      insere->ParamByName(p).SetValue(Variant::Null());
    insere->ParamByName("ID").SetAsFloat(core::BuscaSequencia("talvo_mat.sq_nota_entrada_documentos"));
    insere->ParamByName("NOTA").SetAsFloat(Nota);
    const std::string chave = texto("chaveacesso"), mod = texto("Mod");
    // An access key decides the branch, whatever the model says. The model is looked at only for
    // documents without a key.
    if (!chave.empty()) {
      Q_BuscaNfe.Close();
      Q_BuscaNfe.ParamByName("chave_acesso").SetAsString(chave);
      Q_BuscaNfe.ParamByName("codigo_empresa").SetAsFloat(CodigoEmpresa);
      Q_BuscaNfe.Open();
      // Key and model are kept either way: the invoice editor shows such rows by their key.
      insere->ParamByName("MODELO").SetAsString("NFE");
      insere->ParamByName("CHAVE_ACESSO").SetAsString(chave);
      // TIPO tells which link is filled: "I" for a key not found and no link, "E" with ENTRADA for
      // an entry note, "S" with SAIDA when TIPO_DOCUMENTO is 1.
      if (Q_BuscaNfe.IsEmpty()) {
        insere->ParamByName("TIPO").SetAsString("I");
      } else if (Q_BuscaNfe.FieldByName("TIPO_DOCUMENTO").AsInteger() != 1) {
        insere->ParamByName("TIPO").SetAsString("E");
        insere->ParamByName("ENTRADA").SetValue(Q_BuscaNfe.FieldByName("SEQUENCIAL_NOTA").Value());
      } else {
        insere->ParamByName("TIPO").SetAsString("S");
        insere->ParamByName("SAIDA").SetValue(Q_BuscaNfe.FieldByName("SEQUENCIAL_NOTA").Value());
      }
    } else if (mod == "1" || mod == "01" || mod == "4" || mod == "04") {
      insere->ParamByName("MODELO").SetAsString(mod == "1" || mod == "01" ? "NF" : "NFP");
      const std::string v = texto("Valor");
      // The exact text "0" stands apart: it gives a total, so the search runs, but it also drops
      // the value condition from the SQL below.
      std::optional<double> total = v == "0" ? std::optional<double>(0) : NumeroXML(v);
      platform::TDateTime emissao = 0;
      // The outcome is kept because emissao holds a usable date only when the text was read. It
      // guards both the search and the DATA_EMISSAO written at the end.
      const bool data = platform::TryStrToDate(texto("DataEmissao"), emissao);
      bool achou = false;
      // A value that is not a number names no producer note.
      if (total && data) {
        nfp->Close();
        // The text is set again for each row because the value condition comes and goes, and the
        // VALOR parameter with it. Notes that have an access key are left out, since this branch
        // serves documents without one.
        nfp->SQL.SetText(std::string("SELECT n.ID_NOTA_FISCAL_PRODUTOR FROM TALVO_PEC.NOTA_FISCAL_PRODUTOR n "
                                     " WHERE n.CHAVE_ACESSO IS NULL AND TRUNC(n.DATA_EMISSAO) = :DATA "
                                     "   AND n.ESPECIE = :ESPECIE AND n.NUMERO = :NUMERO AND n.SERIE = :SERIE") +
                         (v == "0" ? "" : " and n.valor_total = :VALOR"));
        nfp->ParamByName("DATA").SetAsDateTime(emissao);
        nfp->ParamByName("ESPECIE").SetAsString(texto("especie"));
        nfp->ParamByName("NUMERO").SetValue(valor("Nota"));
        nfp->ParamByName("SERIE").SetAsString(texto("serie"));
        // Bound under the same condition that put the parameter into the text. The dereference is
        // covered by the test of total above.
        if (v != "0") nfp->ParamByName("VALOR").SetAsFloat(*total);
        nfp->Open();
        achou = !nfp->IsEmpty();
      }
      // A producer note that was found is referred to by its id alone. Otherwise the series, the
      // number and a readable date are copied, so the document can still be recognised without a
      // link.
      if (achou) {
        insere->ParamByName("PRODUTOR").SetValue(nfp->FieldByName("ID_NOTA_FISCAL_PRODUTOR").Value());
        insere->ParamByName("TIPO").SetAsString("R");
      } else {
        insere->ParamByName("TIPO").SetAsString("I");
        insere->ParamByName("SERIE").SetAsString(texto("serie"));
        insere->ParamByName("NUMERO").SetValue(valor("Nota"));
        if (data) insere->ParamByName("DATA_EMISSAO").SetAsDateTime(emissao);
      }
    }
    insere->ExecSQL();
  }
}

// Binds the header values to a statement supplied by the caller and does not execute it. The
// numeric fields of the form are texts from the document and are converted here.
void TF_ImportacaoXML::PreencheCabecalho(TQuery& q, double chave, bool devolucao, double codigoCliente) {
  // Empty and unreadable texts both become 0, so a missing amount does not stop the save.
  auto valor = [](const std::string& texto) { return texto.empty() ? 0 : NumeroXML(texto).value_or(0); };
  q.ParamByName("SEQUENCIAL_NOTA_ENTRADA").SetAsFloat(chave);
  // Exactly one of supplier and customer is filled. The other is cleared explicitly, so the return
  // of goods points at the customer and a common entry at the supplier.
  if (devolucao) {
    q.ParamByName("CODIGO_FORNECEDOR").Clear();
    q.ParamByName("CODIGO_CLIENTE").SetAsFloat(codigoCliente);
  } else {
    q.ParamByName("CODIGO_FORNECEDOR").SetAsFloat(codFornec);
    q.ParamByName("CODIGO_CLIENTE").Clear();
  }
  q.ParamByName("CODIGO_EMPRESA").SetAsFloat(CodigoEmpresa);
  q.ParamByName("NOTA_ENTRADA").SetAsString(NumeroNota);
  q.ParamByName("SERIE").SetAsString(Serie);
  // Both the model number and the name are accepted: "55" and "NFe" are stored as "NFe", "57" and
  // "CTe" as "CTe". Anything else, including an empty species, is stored as "NF".
  q.ParamByName("ESPECIE").SetAsString(Especie == "55" || Especie == "NFe"   ? "NFe"
                                       : Especie == "57" || Especie == "CTe" ? "CTe"
                                                                             : "NF");
  q.ParamByName("DATA_EMISSAO").SetAsDateTime(platform::DateOf(edt_DataEmi->Date()));
  // The entry date keeps its time of day, whereas the issue date and the book date below are cut
  // to the day.
  q.ParamByName("DATA_ENTRADA").SetAsDateTime(edt_Data->Date());
  q.ParamByName("DATA_LIVRO").SetAsDateTime(platform::DateOf(edt_Data->Date()));
  // Each call draws a new number from the sequence, even if the caller's statement is not executed
  // afterwards.
  q.ParamByName("SENHA").SetAsFloat(core::BuscaSequencia("TALVO_MAT.SQ_SENHA_NOTA"));
  q.ParamByName("USUARIO").SetAsString(core::BuscaUsuarioBanco());
  q.ParamByName("UF").SetAsString(UF);
  q.ParamByName("DESPESAS_ACESSORIAS").SetAsFloat(valor(DespesasAcessorias));
  q.ParamByName("VALOR_TOTAL").SetAsFloat(valor(ValorTotal));
  q.ParamByName("DESCONTOS").SetAsFloat(valor(Descontos));
  q.ParamByName("VALOR_IPI").SetAsFloat(valor(ValorIPINota));
  q.ParamByName("FRETE").SetAsFloat(valor(ValorFrete));
  q.ParamByName("PESO_BRUTO").SetAsFloat(valor(PesoBruto));
  q.ParamByName("PESO_LIQUIDO").SetAsFloat(valor(PesoLiquido));
  q.ParamByName("SUBSTITUICAO_ICMS").SetAsFloat(valor(SubstituicaoICMS));
  q.ParamByName("ESPECIE_VOLUMES").SetAsString(EspVol);
  q.ParamByName("PLACA_VEICULO").SetAsString(PlacaTransporte);
  q.ParamByName("UF_PLACA").SetAsString(UFTransportadora);
  std::string chaveAcesso = ChaveAcessoNFe;
  // The search restarts at the beginning after each removal until no "NFe" is left, so "NFe3512"
  // becomes "3512". The match is case-sensitive.
  for (std::size_t p; (p = chaveAcesso.find("NFe")) != std::string::npos;) chaveAcesso.erase(p, 3);
  q.ParamByName("CHAVE_ACESSO_NFE").SetAsString(chaveAcesso);
}

// The work is done by the database package, which receives just the invoice key. It therefore has
// to run after the items it reads have been stored.
void TF_ImportacaoXML::AtualizaQuantidadeCaixa(double chave) {
  auto q = Consulta(
      " begin \n   begin \n      talvo_pcp.pkg_ordem_transferencia.atualiza_qtde_cx_nota_entrada(:p_sequencial_nota_entrada); "
      "\n   end; \n end; ");
  q->ParamByName("p_sequencial_nota_entrada").SetAsFloat(chave);
  q->ExecSQL();
}

// Learns a CT-e component once per category: a description already present is left with its stored
// values, and a new one is inserted with the item's material, unit and tax codes.
void TF_ImportacaoXML::gravaParametrosCte(const ParametroCte& item) {
  const Variant categoria = SeqCategoriaEntrada();
  // Without a category the component is looked up and stored under 0.
  const double seq = categoria.IsClear() ? 0 : core::TextoParaValor(categoria.AsString(), 0);
  // looked up under the item's own name, as the generation's mapping finds it again
  auto existe = Consulta(
      m_geracao == Geracao::V1
          ? "SELECT 1 FROM TALVO_MAT.PARAMETRO_IMPORT_XML_CTE P, TALVO_MAT.MATERIAL M WHERE M.CODIGO_MATERIAL = "
            "P.CODIGO_MATERIAL AND P.SEQUENCIAL_CATEGORIA_ENTRADA = :SEQUENCIAL_CATEGORIA_ENTRADA AND "
            "P.MATERIAL_DESCRICAO_DE = UPPER(:MATERIAL_DESCRICAO_DE)"
          : "SELECT 1 FROM TALVO_MAT.PARAMETRO_IMPORT_XML_CTE P "
            " WHERE P.SEQUENCIAL_CATEGORIA_ENTRADA = :SEQUENCIAL_CATEGORIA_ENTRADA "
            "   AND UPPER(P.MATERIAL_DESCRICAO_DE) = UPPER(:MATERIAL_DESCRICAO_DE)");
  // Both forms of the lookup use the same parameter names, so they share this binding. Generation
  // 1 compares the stored text as it is, which works because the insert below stores it in upper
  // case, and it also requires the material to exist.
  existe->ParamByName("SEQUENCIAL_CATEGORIA_ENTRADA").SetAsFloat(seq);
  existe->ParamByName("MATERIAL_DESCRICAO_DE").SetAsString(item.ProdutoDescricao);
  existe->Open();
  // An existing mapping ends the step, so values adjusted there since are not overwritten by a
  // later import.
  if (!existe->IsEmpty()) return;
  auto q = Consulta(
      "BEGIN INSERT INTO TALVO_MAT.PARAMETRO_IMPORT_XML_CTE (ID_PARAMETRO_IMPORT_XML_CTE, "
      "SEQUENCIAL_CATEGORIA_ENTRADA, MATERIAL_DESCRICAO_DE, CODIGO_MATERIAL, UNIDADE_MEDIDA, CST_ICMS, "
      "ALIQUOTA_ICMS, CST_IPI, ALIQUOTA_IPI, CST_PIS_COFINS, ALIQUOTA_PIS, ALIQUOTA_COFINS) VALUES "
      "(:ID_PARAMETRO_IMPORT_XML_CTE, :SEQUENCIAL_CATEGORIA_ENTRADA, upper(:MATERIAL_DESCRICAO_DE), "
      ":CODIGO_MATERIAL, :UNIDADE_MEDIDA, :CST_ICMS, :ALIQUOTA_ICMS, :CST_IPI, :ALIQUOTA_IPI, :CST_PIS_COFINS, "
      ":ALIQUOTA_PIS, :ALIQUOTA_COFINS); END;");
  // The id is drawn after the lookup, so a component already known uses up no sequence number.
  q->ParamByName("ID_PARAMETRO_IMPORT_XML_CTE").SetAsFloat(core::BuscaSequencia("TALVO_MAT.SQ_PARAMETRO_IMPORT_XML_CTE"));
  q->ParamByName("SEQUENCIAL_CATEGORIA_ENTRADA").SetAsFloat(seq);
  q->ParamByName("MATERIAL_DESCRICAO_DE").SetAsString(item.ProdutoDescricao);
  q->ParamByName("CODIGO_MATERIAL").SetAsFloat(item.CodigoMaterial);
  q->ParamByName("UNIDADE_MEDIDA").SetAsString(item.UnidadeMedida);
  q->ParamByName("CST_ICMS").SetAsString(item.CstIcms);
  q->ParamByName("ALIQUOTA_ICMS").SetAsFloat(item.AliquotaIcms);
  q->ParamByName("CST_IPI").SetAsString(item.CstIpi);
  q->ParamByName("ALIQUOTA_IPI").SetAsFloat(item.AliquotaIpi);
  q->ParamByName("CST_PIS_COFINS").SetAsString(item.CstPisCofins);
  q->ParamByName("ALIQUOTA_PIS").SetAsFloat(item.AliquotaPis);
  q->ParamByName("ALIQUOTA_COFINS").SetAsFloat(item.AliquotaCofins);
  q->ExecSQL();
}

}  // namespace xml_import
