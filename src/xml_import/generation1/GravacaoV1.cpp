// GravacaoV1.cpp - the generation-1 import save.
//
// B_GravaClick checks the dates, the category, the mapped items, the titles
// against the document's total and the issuing entity, then writes in one
// transaction (a savepoint inside a caller's): the invoice header, the
// supplier codes as the document writes them, the items grouped by material
// with their credit decisions, what the mapping taught (unit conversions,
// the four DE-PARA tables, a CT-e's components), the cost distribution of
// direct-application items, the item taxes, the purchase-order links, the
// payable titles with their cost and approval, the related documents and the
// document text whole. Only after the commit does it say so, tell its opener
// (AoImportar), close and recompute the unit costs of the new invoice.
// Memo lines reach the statements through IN-list key 0, never as text.
#include "xml_import/generation1/U_Nota_Entrada_DE_PARA_Produtos.h"

#include "core/RotinasBanco.h"
#include "core/forms/NumEdit.h"
#include "core/utils/Valores.h"
#include "documents/nfe_legacy/procNFe_v200.h"
#include "entry_invoice/U_Nota_Entrada_Detalhe_Novo.h"
#include "entry_invoice/U_Nota_Entrada_Novo.h"
#include "platform/SysUtils.h"
#include "platform/db/Database.h"
#include "platform/db/MemoryData.h"
#include "platform/db/Params.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/cxGrid.h"
#include "xml_import/Triagem.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace xml_import::generation1 {

using namespace platform::vcl;
using platform::Variant;
using platform::db::TQuery;
using platform::db::TRxMemoryData;

namespace {

// Does not return: once the box is closed, Abort unwinds the whole click handler. Callers rely on
// this and read the values they tested straight afterwards without an else. Used inside the
// transaction, it leaves the block before Commit.
[[noreturn]] void caixa(const std::string& texto, const char* caption) {
  Application->MessageBox(texto, caption, MB_OK | MB_ICONINFORMATION);
  platform::Abort();
}

/// A header text of the document ("." decimal point); 0 when empty or not a number.
double numeroDoc(const std::string& texto) { return texto.empty() ? 0 : NumeroXML(texto).value_or(0); }

/// Cents, halves to the even cent.
double centavos(double v) { return std::nearbyint(std::round(v * 100 * 1e6) / 1e6) / 100; }

// Left-pads a tax situation code to three characters: "49" becomes "049", "5" becomes "005" and an
// empty text "000". Codes of three or more characters come back unchanged.
std::string zeros3(const std::string& codigo) {
  return codigo.size() >= 3 ? codigo : std::string(3 - codigo.size(), '0') + codigo;
}

// Reads a number from a memory-table row, counted from 1, with a null read as 0. Where null and 0
// must be told apart, as with QuantidadeConvertida, gravaItens reads RowValue directly instead.
double f(TRxMemoryData& t, int r, const char* campo) {
  const Variant v = t.RowValue(r, campo);
  return v.IsClear() ? 0 : v.AsFloat();
}
// The text counterpart of f: a null reads as an empty string, so one empty() test covers both a
// blank and an unfilled column.
std::string s(TRxMemoryData& t, int r, const char* campo) {
  const Variant v = t.RowValue(r, campo);
  return v.IsClear() ? std::string() : v.AsString();
}

/// One item of the invoice: a run of rows of one material.
struct ItemV1 {
  // Kept after the amounts are summed because a CT-e still needs the description of each single
  // row when its components are saved.
  std::vector<int> linhas;  ///< the rows of RxMemoryData folded into it
  // Taken from the first row of the run; the later rows add amounts but do not change these codes.
  // ProdutoPara holds the material number formatted again, not the text of the grid.
  std::string ProdutoPara, DescricaoProdutoPara, CfopPara, IcmsPara, CofinsPara, IpiPara, UnidadeMedida,
      UnidadeMaterial;
  // Also from the first row, so one item has one warehouse however many rows were folded into it.
  double FatorConversao = 0, CodigoAlmoxarifado = 0;
  // The value 1 marks direct application. It triggers the cost distribution and the reminder shown
  // after the commit.
  int AplicacaoDireta = 0;
  // Sums over the run, except ProdutoUnitario, which is derived from them afterwards. ProdutoQtde
  // is the quantity before conversion and QuantidadeConvertida the one after it.
  double ProdutoValor = 0, ProdutoQtde = 0, QuantidadeConvertida = 0, ProdutoUnitario = 0;
  // Rates are copied from a row, not summed, since adding two percentages would mean nothing.
  // Which row supplies them depends on the document type; see the aliquotas lambda in gravaItens.
  double AliquotaIPI = 0, AliquotaPis = 0, AliquotaCofins = 0, AliquotaIcms = 0, AliquotaIcmsST = 0, ReducaoIcms = 0;
  // The tax bases and tax values here are summed over the run. A base still 0 after the sum is
  // replaced before the item is inserted.
  double BaseCalculoIcmsST = 0, ValorIcmsST = 0, BaseCalculoIPI = 0, ValorIPI = 0, BaseCalculoPIS = 0,
         BaseCalculoCofins = 0, ValorPIS = 0, ValorCofins = 0, BaseCalculoIcms = 0, ValorIcms = 0, DescontoItem = 0,
         DespesasAcessorias = 0, ValorFrete = 0;
};

// Returns a query with its text set but not yet run; the caller binds the parameters and owns it
// through the unique_ptr, so it goes away with the scope that asked for it.
std::unique_ptr<TQuery> consulta(const std::string& sql) {
  auto q = core::NovaQuery();
  q->SQL.SetText(sql);
  return q;
}

// The order list as a subselect over the rows with key 0. Statements using it compare
// year||'/'||number, so an entry such as 2020/15 selects order 15 of 2020. The rows have to be in
// place first, which is why ordensNaClausula runs before gravaItens and gravaOrdensCompra.
constexpr const char* kOrdensMemo =
    "(SELECT C.CARACTER FROM TALVO.CLAUSULA_IN C WHERE C.CHAVE = 0)";

}  // namespace

// ---- checks --------------------------------------------------------------------------------

bool TF_Nota_Entrada_DE_PARA_Produtos::validaAlmoxarifadoMaterial(double Almoxarifado, double Material) {
  // Built at the first call and kept in the form, so a document with many items prepares the
  // statement once and changes only the two parameters.
  if (!m_estoque)
    m_estoque = consulta("SELECT 1 FROM TALVO_MAT.ESTOQUE WHERE CODIGO_ALMOXARIFADO = :A AND CODIGO_MATERIAL = :M");
  TQuery& q = *m_estoque;
  // A result from the previous item may still be open; it is closed before new parameters are set,
  // otherwise Open would not run the query again.
  q.Close();
  q.ParamByName("A").SetAsFloat(Almoxarifado);
  q.ParamByName("M").SetAsFloat(Material);
  q.Open();
  // A stock row for the pair is the permission itself; its contents are not read. On a refusal the
  // method shows the message and returns false, leaving it to the caller to abort.
  if (!q.IsEmpty()) return true;
  MessageDlg("ATENÇÃO: O almoxarifado " + platform::FloatToStr(Almoxarifado) +
                 " não está permitido para o material/produto " + platform::FloatToStr(Material) + "!\r\n" +
                 "Verifique no Cadastro de Materiais, aba Estoque, os almoxarifados permitidos.",
             TMsgDlgType::mtInformation, mbOK);
  return false;
}

// Unlike validaAlmoxarifadoMaterial, this one reports nothing to its caller: an unknown unit ends
// the operation through caixa, so simply returning means the unit exists.
void TF_Nota_Entrada_DE_PARA_Produtos::validaUnidadeMedida(const std::string& unidade_medida) {
  if (!m_unidade) m_unidade = consulta("SELECT 1 FROM TALVO_MAT.UNIDADE_MEDIDA WHERE CODIGO_UNIDADE_MEDIDA = :U");
  TQuery& q = *m_unidade;
  q.Close();
  // The entered unit is upper-cased before the lookup, so "kg" finds a unit registered as "KG".
  q.ParamByName("U").SetAsString(platform::AnsiUpperCase(unidade_medida));
  q.Open();
  if (q.IsEmpty()) caixa("Unidade de Medida informada não existe! Por Favor verifique!", "Nota Entrada");
}

// ---- the save ------------------------------------------------------------------------------

void TF_Nota_Entrada_DE_PARA_Produtos::B_GravaClick(TObject*) {
  // 1. start
  geraCustoMedio = false;
  // A category of 0 means none was entered. It leaves the stored property untouched here and is
  // refused a few checks further down, before anything is written.
  const double categoria = static_cast<double>(edt_CategoriaEntrada->Value());
  if (categoria != 0) SetSeqCategoriaEntrada(Variant(categoria));

  // 2. dates and category
  auto informacao = [](TWinControl* controle, const char* texto) {
    // Focus moves to the faulty control before Abort, because nothing after Abort runs. CanFocus
    // is asked first since a hidden or disabled control cannot take the focus.
    Application->MessageBox(texto, ".:: Informação ::.", MB_OK | MB_ICONINFORMATION);
    if (controle && controle->CanFocus()) controle->SetFocus();
    platform::Abort();
  };
  // Today without a time part. The dates compared with it go through DateOf, so an entry stamped
  // today at 15:00 is not taken for a future one.
  const platform::TDateTime hoje = platform::Date();
  // The entry date has separate messages for missing and future, while the emission date below
  // joins both cases in one. The empty test stands first so that a blank field is not judged by
  // its date value.
  if (edt_Data->Text().empty()) informacao(edt_Data, "Operação não realizada! Data Entrada deve ser informada");
  if (platform::DateOf(edt_Data->Date()) > hoje)
    informacao(edt_Data, "Operação não realizada! Data Entrada não pode ser superior a data atual.");
  if (edt_DataEmi->Text().empty() || platform::DateOf(edt_DataEmi->Date()) > hoje)
    informacao(edt_DataEmi,
               "Operação não realizada! Data Emissão não pode ser superior a data atual ou Data Emissão não "
               "informada.");
  if (categoria == 0) informacao(edt_CategoriaEntrada, "Operação não realizada! Categoria de Entrada deve ser informada.");

  // 3. items
  TRxMemoryData& it = *RxMemoryData;
  if (!it.Active()) it.Open();
  // A row still being edited in the grid is posted first, so the row reads below see what the user
  // typed last.
  if (it.State() != platform::db::TDataSetState::dsBrowse) it.Post();
  const struct {
    const char *campo, *texto, *caption;
  } exigidos[] = {
      {"ProdutoPara", "Existe campo Para do produto que deve ser informado.", "informação"},
      {"CfopPara", "Existe campo Para do CFOP que deve ser informado.", "Informação"},
      {"IcmsPara", "Existe campo Para do ICMS que deve ser informado.", "Informação"},
      {"IpiPara", "Existe campo Para do IPI que deve ser informado.", "Informação"},
      {"CofinsPara", "Existe campo Para do Pis/Cofins que deve ser informado.", "Informação"},
  };
  // The field is the outer loop, so messages follow the order of the table above and not that of
  // the rows. If row 1 lacks CfopPara and row 5 lacks ProdutoPara, the missing product is reported
  // first.
  for (const auto& e : exigidos)
    for (int r = 1; r <= it.RecordCount(); ++r)
      if (s(it, r, e.campo).empty()) caixa(e.texto, e.caption);

  // 4. the titles add up to the document's total
  TRxMemoryData& tit = *RxMTitulos;
  // A document without titles passes this check, and gravaTitulos later returns without writing
  // any.
  if (tit.Active() && tit.RecordCount() > 0) {
    double soma = 0;
    for (int r = 1; r <= tit.RecordCount(); ++r) soma += f(tit, r, "Valor");
    // Both sides are rounded to cents, so binary noise in the sum cannot cause a refusal: 33.33 +
    // 33.33 + 33.34 equals 100.00. centavos first clears noise at the sixth decimal of a cent,
    // then rounds: 1.015 becomes 101.5 cents and gives 1.02, while 1.005 becomes 100.5 and gives
    // 1.00.
    if (centavos(soma) != centavos(numeroDoc(ValorTotal)))
      caixa("Valor dos Títulos não confere com os itens da nota.", "Informação");
  }

  // 5. the issuing entity
  auto cat = consulta(
      "SELECT NVL(DEVOLUCAO, 0) DEVOLUCAO, NVL(NOTA_COMPLEMENTO, 0) NOTA_COMPLEMENTO, "
      "NVL(RELACIONAR_DOCUMENTOS, 0) RELACIONAR_DOCUMENTOS FROM TALVO_MAT.CATEGORIA_NOTA_ENTRADA "
      "WHERE SEQUENCIAL_CATEGORIA_ENTRADA = :SEQ");
  cat->ParamByName("SEQ").SetAsFloat(categoria);
  cat->Open();
  // A category with no row leaves this flag and the next two false, so the document is handled as
  // an ordinary purchase from a supplier.
  const bool devolucao = !cat->IsEmpty() && cat->FieldByName("DEVOLUCAO").AsInteger() == 1;
  // Read by gravaItens: a complementary invoice may carry items with quantity 0, which are refused
  // otherwise.
  m_notaComplemento = !cat->IsEmpty() && cat->FieldByName("NOTA_COMPLEMENTO").AsInteger() != 0;
  // Decides whether gravaDocumentosRelacionados writes anything at all.
  m_relacionaDocumentos = !cat->IsEmpty() && cat->FieldByName("RELACIONAR_DOCUMENTOS").AsInteger() == 1;
  // codFornec arrives here as an entity id and is overwritten below with a supplier code. The copy
  // keeps the id for the client lookup and for the EntidadeAtiva test.
  const double entidade = codFornec;
  double cliente = 0;
  // Stays 0 when no supplier belongs to the entity; gravaItens then skips learning supplier codes
  // altogether.
  m_fornecedorCodigos = 0;
  if (!devolucao) {
    auto q = consulta("SELECT CODIGO_FORNECEDOR FROM TALVO_MAT.FORNECEDOR WHERE ID_ENTIDADE = :ID_ENTIDADE");
    q->ParamByName("ID_ENTIDADE").SetAsFloat(entidade);
    q->Open();
    if (q->IsEmpty()) {
      codFornec = 0;
      caixa("Atenção! Para notas de entrada a entidade cadastrada deve ser um Fornecedor.", "Informação");
    }
    // From here on codFornec is the supplier code, which is what gravaCabecalho writes. The same
    // value serves for learning the supplier's material codes.
    codFornec = codigo_fornecedor = m_fornecedorCodigos = q->FieldByName("CODIGO_FORNECEDOR").AsFloat();
  } else {
    // A return is identified by client. codFornec keeps the entity id in this branch, and
    // gravaCabecalho clears the supplier column instead of using it.
    auto q = consulta("SELECT CODIGO_CLIENTE FROM TALVO_FIN.CLIENTE WHERE ID_ENTIDADE = :ID_ENTIDADE");
    q->ParamByName("ID_ENTIDADE").SetAsFloat(entidade);
    q->Open();
    if (q->IsEmpty()) caixa("Atenção! Para notas de devolução a entidade cadastrada deve ser um Cliente.", "Informação");
    cliente = q->FieldByName("CODIGO_CLIENTE").AsFloat();
    // a return learns supplier codes only for an entity that is also a supplier
    auto fq = consulta("SELECT CODIGO_FORNECEDOR FROM TALVO_MAT.FORNECEDOR WHERE ID_ENTIDADE = :ID_ENTIDADE");
    fq->ParamByName("ID_ENTIDADE").SetAsFloat(entidade);
    fq->Open();
    if (!fq->IsEmpty()) m_fornecedorCodigos = fq->FieldByName("CODIGO_FORNECEDOR").AsFloat();
  }
  // Tested with the entity id in both branches, so an inactive client blocks a return just as an
  // inactive supplier blocks a purchase.
  if (core::EntidadeAtiva(entidade) == 0) {
    MessageDlg("Atenção! Esse Fornecedor encontra-se inativado no Sistema. Verificar o Cadastro de Entidades! ",
               TMsgDlgType::mtError, mbOK);
    platform::Abort();
  }

  // 6. the writes, all or nothing
  bool aplicacaoDireta = false;
  // Declared outside the transaction block because the key is still needed once the guard is gone,
  // for UltimaNotaImportada and the cost update.
  double chave = 0;
  {
    // The checks inside the writing methods may still abort or throw. Leaving this block by any
    // such path skips Commit, so the header and items written up to then are not kept.
    platform::db::TransactionGuard tx(*platform::db::TDatabase::FindDatabase("Data_Base"));
    // The header goes first: items, order links, titles and related documents carry its key,
    // gravaTitulos reads a column back from it and gravaArquivoXML updates it.
    chave = gravaCabecalho(devolucao, cliente);
    verificaOrdemCompraDireta();
    // Must precede gravaItens and gravaOrdensCompra, whose statements read the order list from the
    // database. The result says whether there are orders; without any, cost distribution and order
    // links are skipped.
    const bool comOrdens = ordensNaClausula();
    gravaItens(chave, comOrdens, aplicacaoDireta);
    // The procedure receives nothing but the invoice key, so the item rows have to be inserted
    // before it is called.
    auto tributos = consulta("begin TALVO_MAT.PKG_TRIBUTACAO_ENTRADA.GERA_TRIBUTACAO_ITEM(:SEQUENCIAL_NOTA_ENTRADA); end;");
    tributos->ParamByName("SEQUENCIAL_NOTA_ENTRADA").SetAsFloat(chave);
    tributos->ExecSQL();
    if (comOrdens) gravaOrdensCompra(chave);
    gravaTitulos(chave);
    gravaDocumentosRelacionados(chave);
    gravaArquivoXML(chave);
    tx.Commit();
  }
  UltimaNotaImportada = chave;

  // 7. after the commit
  Application->MessageBox("Dados Importados com sucesso.", "Informação", MB_OK | MB_ICONINFORMATION);
  // gravaItens raised this flag for at least one item. The reminder waits until after the commit,
  // so it cannot appear for an invoice that was rolled back.
  if (aplicacaoDireta)
    Application->MessageBox("No documento importado existem itens de aplicação direta.\r\nAntes de fechar esta nota "
                            "de entrada deverá ser informado a distribuição de custos do item.",
                            "Importação XML", MB_OK | MB_ICONINFORMATION);
  // The callback is optional. It runs while the form is still open and after the commit, so an
  // opener that reloads its data can already find the new invoice.
  if (AoImportar) AoImportar();
  Close();
  // Runs outside the transaction, on the committed invoice. It returns at once unless an item with
  // a tax credit set geraCustoMedio during the save.
  atualizaDadosCustoMedioUnitario(chave);
}

// Draws the key from the sequence before inserting and returns it, so the dependent rows can use
// it without reading the header back. Header texts of the document are converted with numeroDoc,
// which turns an empty or unreadable amount into 0.
double TF_Nota_Entrada_DE_PARA_Produtos::gravaCabecalho(bool devolucao, double cliente) {
  const bool cte = TipoDocumentoXML == "CTe";
  const double chave = core::BuscaSequencia("TALVO_MAT.SQ_NOTA_ENTRADA");
  // Looks the model up by its code. An unregistered one does not stop the save: the code stays
  // empty and the model id is written as 0.
  auto modelo = consulta("select * from talvo_fis.modelo_documento_efd where codigo = :codigo");
  modelo->ParamByName("codigo").SetAsString(Especie);
  modelo->Open();
  const std::string codigoModelo = modelo->IsEmpty() ? "" : modelo->FieldByName("CODIGO").AsString();
  std::string tipoFrete = "C";
  if (!cte && DocXML) {
    // Freight is "C" only when modFrete is "0"; a missing transp group or another value gives "F".
    // A CT-e, or a save without a parsed document, keeps the initial "C".
    auto* transp = DocXML->Get_NFe()->Get_infNFe()->FindChild("transp");
    if (!transp || transp->FindChildText("modFrete") != "0") tipoFrete = "F";
  }
  auto q = consulta(
      "BEGIN INSERT INTO TALVO_MAT.NOTA_ENTRADA (SEQUENCIAL_NOTA_ENTRADA, CODIGO_FORNECEDOR, CODIGO_CLIENTE, "
      "CODIGO_EMPRESA, NOTA_ENTRADA, SERIE, ESPECIE, DATA_EMISSAO, DATA_ENTRADA, DESPESAS_ACESSORIAS, VALOR_TOTAL, "
      "DESCONTOS, TOTAL_PRODUTOS, VALOR_SERVICO, SENHA, CONFERIDA, VALOR_IPI, FRETE, SITUACAO, "
      "SEQUENCIAL_CATEGORIA_ENTRADA, USUARIO, TIPO_FRETE, PESO_BRUTO, PESO_LIQUIDO, ESPECIE_VOLUMES, DATA_LIVRO, "
      "SUBSTITUICAO_ICMS, ORIGEM, UF, PLACA_VEICULO, CODIGO_INDICE, CHAVE_ACESSO_NFE, UF_PLACA, "
      "VALOR_IMPOSTO_IMPORTACAO, ID_MODELO_DOCUMENTO_EFD, IMPORTADA, CODIGO_TIPO_LIGACAO, CODIGO_GRUPO_TENSAO) "
      "VALUES (:SEQUENCIAL_NOTA_ENTRADA, :CODIGO_FORNECEDOR, :CODIGO_CLIENTE, :CODIGO_EMPRESA, :NOTA_ENTRADA, "
      ":SERIE, :ESPECIE, :DATA_EMISSAO, :DATA_ENTRADA, :DESPESAS_ACESSORIAS, :VALOR_TOTAL, :DESCONTOS, "
      ":TOTAL_PRODUTOS, :VALOR_SERVICO, :SENHA, 'N', :VALOR_IPI, :FRETE, 'A', :SEQUENCIAL_CATEGORIA_ENTRADA, "
      ":USUARIO, :TIPO_FRETE, :PESO_BRUTO, :PESO_LIQUIDO, :ESPECIE_VOLUMES, :DATA_LIVRO, :SUBSTITUICAO_ICMS, 'M', "
      ":UF, :PLACA_VEICULO, 1, :CHAVE_ACESSO_NFE, :UF_PLACA, 0, :ID_MODELO_DOCUMENTO_EFD, 1, :CODIGO_TIPO_LIGACAO, "
      ":CODIGO_GRUPO_TENSAO); END;");
  auto p = [&](const char* nome) -> platform::db::TParam& { return q->ParamByName(nome); };
  p("SEQUENCIAL_NOTA_ENTRADA").SetAsFloat(chave);
  // Exactly one of the two party columns is filled, and the other is explicitly null.
  if (devolucao) {
    p("CODIGO_FORNECEDOR").Clear();
    p("CODIGO_CLIENTE").SetAsFloat(cliente);
  } else {
    p("CODIGO_FORNECEDOR").SetAsFloat(codFornec);
    p("CODIGO_CLIENTE").Clear();
  }
  p("CODIGO_EMPRESA").SetAsFloat(CodigoEmpresa);
  p("NOTA_ENTRADA").SetAsString(NumeroNota);
  p("SERIE").SetAsString(Serie);
  // Folds the model code into three kinds: "55" or "NFe" gives NFe, "57" or "CTe" gives CTe, and
  // anything else, such as "06", gives NF.
  p("ESPECIE").SetAsString(Especie == "55" || Especie == "NFe"   ? "NFe"
                           : Especie == "57" || Especie == "CTe" ? "CTe"
                                                                 : "NF");
  p("DATA_EMISSAO").SetAsDateTime(platform::DateOf(edt_DataEmi->Date()));
  // The entry date keeps its time of day, whereas the book date on the next line takes the day
  // alone from the same control.
  p("DATA_ENTRADA").SetAsDateTime(edt_Data->Date());
  p("DATA_LIVRO").SetAsDateTime(platform::DateOf(edt_Data->Date()));
  p("DESPESAS_ACESSORIAS").SetAsFloat(numeroDoc(DespesasAcessorias));
  p("VALOR_TOTAL").SetAsFloat(numeroDoc(ValorTotal));
  p("DESCONTOS").SetAsFloat(numeroDoc(Descontos));
  // A CT-e has its amount in the service column and 0 in products; other documents have it the
  // other way round, so the two columns are not both filled.
  p("TOTAL_PRODUTOS").SetAsFloat(cte ? 0 : numeroDoc(TotalProdutos));
  p("VALOR_SERVICO").SetAsFloat(cte ? numeroDoc(valorServico) : 0);
  p("SENHA").SetAsFloat(core::BuscaSequencia("TALVO_MAT.SQ_SENHA_NOTA"));
  p("VALOR_IPI").SetAsFloat(numeroDoc(GValorIPI));
  p("FRETE").SetAsFloat(numeroDoc(ValorFrete));
  p("SEQUENCIAL_CATEGORIA_ENTRADA").SetValue(SeqCategoriaEntrada());
  p("USUARIO").SetAsString(core::BuscaUsuarioBanco());
  p("TIPO_FRETE").SetAsString(tipoFrete);
  p("PESO_BRUTO").SetAsFloat(numeroDoc(PesoBruto));
  p("PESO_LIQUIDO").SetAsFloat(numeroDoc(PesoLiquido));
  p("ESPECIE_VOLUMES").SetAsString(EspVol);
  p("SUBSTITUICAO_ICMS").SetAsFloat(numeroDoc(SubstituicaoICMS));
  p("UF").SetAsString(UF);
  p("PLACA_VEICULO").SetAsString(PlacaTransporte);
  std::string chaveAcesso = ChaveAcessoNFe;
  // Removes every "NFe" in the key, so an Id of "NFe" followed by digits is stored as digits
  // alone. Each pass shortens the text by three characters, so the loop ends.
  for (std::size_t at; (at = chaveAcesso.find("NFe")) != std::string::npos;) chaveAcesso.erase(at, 3);
  p("CHAVE_ACESSO_NFE").SetAsString(chaveAcesso);
  p("UF_PLACA").SetAsString(UFTransportadora);
  p("ID_MODELO_DOCUMENTO_EFD").SetAsFloat(modelo->IsEmpty() ? 0 : modelo->FieldByName("ID_MODELO_DOCUMENTO_EFD").AsFloat());
  // Both columns start as null and receive values solely for the three models tested below.
  p("CODIGO_TIPO_LIGACAO").Clear();
  p("CODIGO_GRUPO_TENSAO").Clear();
  // Models 06, 28 and 29 take connection type and voltage group from the material parameters. If
  // that query is closed or empty, the columns stay null and the save goes on.
  if ((codigoModelo == "06" || codigoModelo == "28" || codigoModelo == "29") && Q_ParametrosMateriais->Active() &&
      !Q_ParametrosMateriais->IsEmpty()) {
    p("CODIGO_TIPO_LIGACAO").SetValue(Q_ParametrosMateriais->FieldByName("CODIGO_TIPO_LIGACAO").Value());
    p("CODIGO_GRUPO_TENSAO").SetValue(Q_ParametrosMateriais->FieldByName("CODIGO_GRUPO_TENSAO").Value());
  }
  q->ExecSQL();
  return chave;
}

// Works in four passes over the rows: learn the supplier's codes, fold the rows by material, learn
// the mappings, insert the items. aplicacaoDireta is an output that is only ever raised to true,
// so the caller must start it as false.
void TF_Nota_Entrada_DE_PARA_Produtos::gravaItens(double chave, bool comOrdens, bool& aplicacaoDireta) {
  const bool cte = TipoDocumentoXML == "CTe";
  TRxMemoryData& it = *RxMemoryData;
  // the rows in material order (the table sorted on ProdutoPara)
  std::vector<int> ordem;
  // Row numbers are sorted instead of the table, so the grid keeps its order and the numbers
  // remain valid for RowValue.
  for (int r = 1; r <= it.RecordCount(); ++r) ordem.push_back(r);
  // The comparison is of texts, so "10" comes before "9"; what matters is that rows of one
  // material end up side by side. The stable sort keeps document order within a material.
  std::stable_sort(ordem.begin(), ordem.end(),
                   [&](int a, int b) { return s(it, a, "ProdutoPara") < s(it, b, "ProdutoPara"); });

  // 1. the supplier's code of each material, as the document writes it
  auto busca = consulta(
      "SELECT MF.CODIGO_MATERIAL, M.NOME DESCRICAO, CODIGO_MATERIAL_FORNECEDOR, SEQUENCIAL_MATERIAL_FORNECEDOR "
      "FROM TALVO_MAT.MATERIAL_FORNECEDOR MF, TALVO_MAT.MATERIAL M WHERE M.CODIGO_MATERIAL = MF.CODIGO_MATERIAL "
      "AND MF.CODIGO_MATERIAL = :CODIGO_MATERIAL AND MF.CODIGO_FORNECEDOR = :CODIGO_FORNECEDOR");
  auto altera = consulta(
      "BEGIN UPDATE TALVO_MAT.MATERIAL_FORNECEDOR SET CODIGO_MATERIAL_FORNECEDOR = :CODIGO_MATERIAL_FORNECEDOR "
      "WHERE SEQUENCIAL_MATERIAL_FORNECEDOR = :SEQUENCIAL_MATERIAL_FORNECEDOR; END;");
  auto insere = consulta(
      "INSERT INTO TALVO_MAT.MATERIAL_FORNECEDOR (SEQUENCIAL_MATERIAL_FORNECEDOR, CODIGO_FORNECEDOR, CODIGO_MATERIAL, "
      "DESCRICAO, CODIGO_UNIDADE_MEDIDA, CODIGO_MATERIAL_FORNECEDOR) VALUES (TALVO_MAT.SQ_MATERIAL_FORNECEDOR.NEXTVAL, "
      ":CODIGO_FORNECEDOR, :CODIGO_MATERIAL, :DESCRICAO, (SELECT CODIGO_UNIDADE_MEDIDA FROM TALVO_MAT.MATERIAL "
      "WHERE CODIGO_MATERIAL = :CODIGO_MATERIAL), :CODIGO_MATERIAL_FORNECEDOR)");
  // With no supplier code the loop body is never entered, as for a return from an entity that is
  // not a supplier.
  for (std::size_t k = 0; k < ordem.size() && m_fornecedorCodigos != 0; ++k) {
    const int r = ordem[k];
    const double material = core::TextoParaValor(s(it, r, "ProdutoPara"), 0);
    const std::string de = s(it, r, "ProdutoDe");
    if (de.empty()) continue;  // a CT-e's components carry no supplier code
    busca->Close();
    busca->ParamByName("CODIGO_MATERIAL").SetAsFloat(material);
    busca->ParamByName("CODIGO_FORNECEDOR").SetAsFloat(m_fornecedorCodigos);
    busca->Open();
    if (!busca->IsEmpty()) {
      // An unchanged code costs no write. If two rows give codes A and then B for one material,
      // the second finds A and replaces it, so the last row of the material wins.
      if (busca->FieldByName("CODIGO_MATERIAL_FORNECEDOR").AsString() == de) continue;
      altera->ParamByName("CODIGO_MATERIAL_FORNECEDOR").SetAsString(de);
      altera->ParamByName("SEQUENCIAL_MATERIAL_FORNECEDOR").SetValue(busca->FieldByName("SEQUENCIAL_MATERIAL_FORNECEDOR").Value());
      altera->ExecSQL();
    } else {
      // First purchase of this material from this supplier: the link is created with the
      // material's own unit, read by the subselect, and not with the unit of the document.
      insere->ParamByName("CODIGO_FORNECEDOR").SetAsFloat(m_fornecedorCodigos);
      insere->ParamByName("CODIGO_MATERIAL").SetAsFloat(material);
      insere->ParamByName("DESCRICAO").SetAsString(s(it, r, "DescricaoProdutoPara"));
      insere->ParamByName("CODIGO_MATERIAL_FORNECEDOR").SetAsString(de);
      insere->ExecSQL();
    }
  }

  // 2. one item per run of rows of a material
  std::vector<ItemV1> itens;
  // The header has no increment because the inner loop advances k. That loop accepts at least the
  // row standing at k, so every pass moves forward.
  for (std::size_t k = 0; k < ordem.size();) {
    int r = ordem[k];
    // Read as a Variant since f would turn a missing quantity into 0. A missing one is refused for
    // any invoice, while an explicit 0 is accepted on a complementary one.
    const Variant convertida = it.RowValue(r, "QuantidadeConvertida");
    if ((!m_notaComplemento && !convertida.IsClear() && convertida.AsFloat() == 0) || convertida.IsClear())
      caixa("Atenção! Existem itens sem quantidade informada!\r\nPara gravar o item é necessário que a quantidade "
            "esteja preenchida! Por Favor Verifique os itens!",
            "Informação");
    ItemV1 g;
    const double material = core::TextoParaValor(s(it, r, "ProdutoPara"), 0);
    // Going through a number normalises the text: "00123" becomes "123". The same numeric value is
    // what the inner loop compares to find the end of the run.
    g.ProdutoPara = platform::FloatToStr(material);
    g.DescricaoProdutoPara = s(it, r, "DescricaoProdutoPara");
    g.CfopPara = s(it, r, "CfopPara");
    g.IcmsPara = s(it, r, "IcmsPara");
    g.CofinsPara = s(it, r, "CofinsPara");
    g.IpiPara = s(it, r, "IpiPara");
    g.UnidadeMedida = s(it, r, "UnidadeMedida");
    g.UnidadeMaterial = s(it, r, "UnidadeMaterial");
    g.FatorConversao = f(it, r, "FatorConversao");
    g.CodigoAlmoxarifado = f(it, r, "CodigoAlmoxarifado");
    g.AplicacaoDireta = static_cast<int>(f(it, r, "AplicacaoDireta"));
    // Copies the rates of one row over those already held. A CT-e calls it once with the first
    // row, other documents call it on each row so the last one stands. With rows at 12 and 18
    // percent, a CT-e keeps 12 and an NF-e 18.
    auto aliquotas = [&](int linha) {
      g.AliquotaIPI = f(it, linha, "AliquotaIPI");
      g.AliquotaPis = f(it, linha, "AliquotaPis");
      g.AliquotaCofins = f(it, linha, "AliquotaCofins");
      g.AliquotaIcms = f(it, linha, "AliquotaIcms");
      g.AliquotaIcmsST = f(it, linha, "AliquotaIcmsST");
    };
    if (cte) aliquotas(r);
    // Ends at the first row of another material or at the end of the list, leaving k at the start
    // of the next item.
    for (; k < ordem.size() && core::TextoParaValor(s(it, ordem[k], "ProdutoPara"), 0) == material; ++k) {
      r = ordem[k];
      g.linhas.push_back(r);
      g.ProdutoValor += f(it, r, "ProdutoValor");
      g.ProdutoQtde += f(it, r, "ProdutoQtde");
      g.QuantidadeConvertida += f(it, r, "QuantidadeConvertida");
      g.BaseCalculoIcmsST += f(it, r, "BaseCalculoIcmsST");
      g.ValorIcmsST += f(it, r, "ValorIcmsST");
      g.BaseCalculoIPI += f(it, r, "BaseCalculoIPI");
      g.ValorIPI += f(it, r, "ValorIPI");
      g.BaseCalculoPIS += f(it, r, "BaseCalculoPIS");
      g.BaseCalculoCofins += f(it, r, "BaseCalculoCofins");
      g.ValorPIS += f(it, r, "ValorPIS");
      g.ValorCofins += f(it, r, "ValorCofins");
      g.BaseCalculoIcms += f(it, r, "BaseCalculoIcms");
      g.ValorIcms += f(it, r, "ValorIcms");
      g.DescontoItem += f(it, r, "DescontoItem");
      g.DespesasAcessorias += f(it, r, "DespesasAcessorias");
      g.ReducaoIcms = f(it, r, "ReducaoIcms");
      g.ValorFrete = f(it, r, "ValorFrete");
      if (!cte) aliquotas(r);
    }
    // An average weighted by quantity: 10 units for 20.00 and 30 units for 120.00 give 140.00 / 40
    // = 3.50. With quantity 0 the price is 0 and no division takes place.
    g.ProdutoUnitario = g.ProdutoQtde > 0 ? g.ProdutoValor / g.ProdutoQtde : 0;
    itens.push_back(std::move(g));
  }
  // Receives one summary row for each folded item. The inserts further down read the itens vector
  // and do not depend on this table.
  TRxMemoryData& aux = *RxMemoryDataAux;
  aux.Close();
  aux.Open();
  for (const ItemV1& g : itens) {
    aux.Append();
    aux.FieldByName("ProdutoPara").SetAsString(g.ProdutoPara);
    aux.FieldByName("DescricaoProdutoPara").SetAsString(g.DescricaoProdutoPara);
    aux.FieldByName("ProdutoValor").SetAsFloat(g.ProdutoValor);
    aux.FieldByName("ProdutoQtde").SetAsFloat(g.ProdutoQtde);
    aux.FieldByName("QuantidadeConvertida").SetAsFloat(g.QuantidadeConvertida);
    aux.FieldByName("ProdutoUnitario").SetAsFloat(g.ProdutoUnitario);
    aux.Post();
  }

  // 3. what the mapping taught
  // each learned code updates its row, or adds one when there is none
  struct Aprendizado {
    // A pair of statements for one mapping table. Both must name their parameters SEQ, DE and
    // PARA, because Aprende binds the same three on either.
    const char *atualiza, *insere;
  };
  const Aprendizado natureza{
      "UPDATE TALVO_MAT.DEPARA_NATUREZA_OPERACAO SET CODIGO_NATUREZA_OPERACAO_PARA = :PARA WHERE "
      "SEQUENCIAL_CATEGORIA_ENTRADA = :SEQ AND CODIGO_NATUREZA_OPERACAO_DE = :DE",
      "INSERT INTO TALVO_MAT.DEPARA_NATUREZA_OPERACAO (ID_DEPARA_NATUREZA_OPERACAO, SEQUENCIAL_CATEGORIA_ENTRADA, "
      "CODIGO_NATUREZA_OPERACAO_DE, CODIGO_NATUREZA_OPERACAO_PARA) VALUES "
      "(TALVO_MAT.SQ_DEPARA_NATUREZA_OPERACAO.NEXTVAL, :SEQ, :DE, :PARA)"};
  const Aprendizado icms{
      "UPDATE TALVO_MAT.DEPARA_SITUACAO_TRIBUTARIA SET CODIGO_ST_PARA = :PARA WHERE SEQUENCIAL_CATEGORIA_ENTRADA = :SEQ "
      "AND CODIGO_ST_DE = :DE",
      "INSERT INTO TALVO_MAT.DEPARA_SITUACAO_TRIBUTARIA (SEQUENCIAL_CATEGORIA_ENTRADA, CODIGO_ST_DE, CODIGO_ST_PARA, "
      "ID_DEPARA_ST) VALUES (:SEQ, :DE, :PARA, TALVO_MAT.SQ_DEPARA_SITUACAO_TRIBUTARIA.NEXTVAL)"};
  const Aprendizado ipi{
      "UPDATE TALVO_MAT.DEPARA_SITUACAO_TRIBUTARIA_IPI SET CODIGO_SITUACAO_IPI_PARA = :PARA WHERE "
      "SEQUENCIAL_CATEGORIA_ENTRADA = :SEQ AND CODIGO_SITUACAO_IPI_DE = :DE",
      "INSERT INTO TALVO_MAT.DEPARA_SITUACAO_TRIBUTARIA_IPI (SEQUENCIAL_CATEGORIA_ENTRADA, CODIGO_SITUACAO_IPI_DE, "
      "CODIGO_SITUACAO_IPI_PARA, ID_DEPARA_ST_IPI) VALUES (:SEQ, :DE, :PARA, TALVO_MAT.SQ_DEPARA_ST_IPI.NEXTVAL)"};
  const Aprendizado piscofins{
      "UPDATE TALVO_MAT.DEPARA_ST_PIS_COFINS SET CODIGO_ST_PIS_COFINS_PARA = :PARA WHERE "
      "SEQUENCIAL_CATEGORIA_ENTRADA = :SEQ AND CODIGO_ST_PIS_COFINS_DE = :DE",
      "INSERT INTO TALVO_MAT.DEPARA_ST_PIS_COFINS (SEQUENCIAL_CATEGORIA_ENTRADA, CODIGO_ST_PIS_COFINS_DE, "
      "CODIGO_ST_PIS_COFINS_PARA, ID_DEPARA_ST_PIS_COFINS) VALUES (:SEQ, :DE, :PARA, "
      "TALVO_MAT.SQ_DEPARA_ST_PIS_COFINS.NEXTVAL)"};
  // Holds the two prepared statements of one mapping table for the whole loop, so a learned row
  // costs executions but no new preparation.
  struct Aprende {
    std::unique_ptr<TQuery> atualiza, insere;
    explicit Aprende(const Aprendizado& a) : atualiza(consulta(a.atualiza)), insere(consulta(a.insere)) {}
    // Tries the update and inserts only if it touched no row. A first mapping of 5102 to 1102
    // updates nothing and is inserted; a later change to 1403 updates that row and returns before
    // the insert. The order matters: inserting first would add a duplicate on each import.
    void operator()(double seq, const std::string& de, const std::string& para) {
      for (TQuery* q : {atualiza.get(), insere.get()}) {
        q->ParamByName("SEQ").SetAsFloat(seq);
        q->ParamByName("DE").SetAsString(de);
        q->ParamByName("PARA").SetAsString(para);
        q->ExecSQL();
        if (q->RowsAffected() > 0) return;
      }
    }
  } aprendeNatureza(natureza), aprendeIcms(icms), aprendeIpi(ipi), aprendePisCofins(piscofins);
  // A conversion learned here is added with unidade_default 0, so it does not become the default
  // unit of the material. The update below leaves that flag as it is.
  auto insereConversao = consulta(
      "insert into talvo_mat.conversao_unidade (codigo_material, unidade_medida_conversao, fator_conversao, "
      "unidade_default) values (:codigo_material, :unidade_medida_conversao, :fator_conversao, 0)");
  auto atualizaConversao = consulta(
      "update talvo_mat.conversao_unidade set fator_conversao = :fator_conversao where codigo_material = "
      ":codigo_material and unidade_medida_conversao = :unidade_medida_conversao");
  const double seq = core::TextoParaValor(SeqCategoriaEntrada().AsString(), 0);
  // Goes over the rows and not the folded items, because rows of one material may carry different
  // source codes and each has its own mapping. For a repeated source code the last row wins.
  for (int r : ordem) {
    const std::string unidade = s(it, r, "UnidadeMedida");
    // A row without a document unit teaches no conversion but still goes on to teach its tax
    // mappings.
    if (!unidade.empty()) {
      const double material = core::TextoParaValor(s(it, r, "ProdutoPara"), 0);
      for (TQuery* q : {atualizaConversao.get(), insereConversao.get()}) {
        q->ParamByName("codigo_material").SetAsFloat(material);
        q->ParamByName("unidade_medida_conversao").SetAsString(unidade);
        // Bound as a Variant, so a missing factor reaches the database as null and not as the 0
        // that f would give.
        q->ParamByName("fator_conversao").SetValue(it.RowValue(r, "FatorConversao"));
        q->ExecSQL();
        if (q->RowsAffected() > 0) break;
      }
    }
    aprendeNatureza(seq, s(it, r, "CfopDe"), s(it, r, "CfopPara"));
    const std::string icmsDe = s(it, r, "IcmsDe");
    // An empty source code is learned under "000", so documents that omit it still share one
    // mapping entry.
    aprendeIcms(seq, icmsDe.empty() ? "000" : icmsDe, s(it, r, "IcmsPara"));
    const std::string ipiDe = s(it, r, "IpiDe");
    // Here an empty source code is learned as "049" and shorter ones are padded on both sides:
    // "50" to "0" is stored as "050" to "000".
    aprendeIpi(seq, ipiDe.empty() ? "049" : zeros3(ipiDe), zeros3(s(it, r, "IpiPara")));
    if (!s(it, r, "CofinsDe").empty()) aprendePisCofins(seq, s(it, r, "CofinsDe"), s(it, r, "CofinsPara"));
  }

  // 4. the item rows
  auto tipoIpi = consulta("SELECT CODIGO_TIPO_TRIBUTACAO FROM TALVO_FIS.SITUACAO_TRIBUTARIA_IPI WHERE CODIGO_SITUACAO_IPI = :C");
  auto tipoIcms = consulta(
      "SELECT CODIGO_TIPO_TRIBUTACAO, SUBSTITUICAO_TRIBUTARIA, CODIGO_TIPO_REDUCAO FROM TALVO_FIS.SITUACAO_TRIBUTARIA "
      "WHERE CODIGO_SITUACAO_TRIBUTARIA = :C");
  auto tipoPisCofins = consulta(
      "SELECT CODIGO_TIPO_TRIBUTACAO, TRIBUTADO_ALIQUOTA_ZERO FROM TALVO_FIS.SITUACAO_TRIBUTARIA_PIS_COFINS "
      "WHERE CODIGO_SITUACAO_PIS_COFINS = :C");
  // Several columns share a parameter, so one binding feeds, for example, both QUANTIDADE and
  // QUANTIDADE_UND. The credit type and credit base come from the CFOP: MIN reduces several
  // registrations to one value, as a scalar subselect must return at most one row, and a CFOP
  // without registration gives null.
  auto insereItem = consulta(
      "INSERT INTO TALVO_MAT.ITEM_ENTRADA (SEQUENCIAL_ITEM_ENTRADA, CODIGO_ALMOXARIFADO, CODIGO_MATERIAL, "
      "SEQUENCIAL_NOTA_ENTRADA, QUANTIDADE, QUANTIDADE_UND, QUANTIDADE_CONVERSAO, VALOR_UNITARIO, VALOR_TOTAL, "
      "VALOR_MERCADORIA, VALOR_UNITARIO_ITEM, CODIGO_UNIDADE_MEDIDA, UNIDADE_ENTRADA, APLICACAO_DIRETA, IPI, "
      "CREDITA_IPI, VALOR_IPI, ALIQUOTA_IPI_NFE, BASE_CALCULO_IPI, VALOR_IPI_NFE, ICMS, ALIQUOTA_ICMS_NFE, "
      "VALOR_ICMS_NFE, CREDITA_ICMS, CREDITA_ICMS_ST, REDUCAO_ICMS, ALIQUOTA_REDUCAO_ICMS_ST, CODIGO_NATUREZA_OPERACAO, "
      "CODIGO_SITUACAO_TRIBUTARIA, SITUACAO_TRIBUTARIA_ICMS, BASE_CALCULO_ICMS, BASE_CALCULO_ICMS_ST, ALIQUOTA_ICMS_ST, "
      "VALOR_ICMS_ST, SITUACAO_TRIBUTARIA_IPI, SITUACAO_TRIBUTARIA_PIS, SITUACAO_TRIBUTARIA_COFINS, CREDITA_PIS, "
      "CREDITA_COFINS, ALIQUOTA_PIS, ALIQUOTA_PERCENTUAL_PIS, VALOR_PIS_NFE, ALIQUOTA_COFINS, ALIQUOTA_PERCENTUAL_COFINS, "
      "VALOR_COFINS_NFE, BASE_CALCULO_PIS, BASE_CALCULO_COFINS, VALOR_DESCONTO_ITEM, DESCONTO_NOTA, DESPESAS_ACESSORIAS, "
      "VALOR_FRETE, CODIGO_TIPO_CREDITO, CODIGO_BASE_CREDITO, PERCENTUAL_DESCONTO, PERCENTUAL_ACRESCIMO, "
      "VALOR_DESCONTO, VALOR_ACRESCIMO, PERCENTUAL_DESCONTO_ITEM, ACRESCIMO_NOTA, CREDITO_PRESUMIDO_PIS_COFINS, "
      "BASE_CALCULO_ISS, ALIQUOTA_ISS, VALOR_ISS, TRIBUTACAO_ALTERADA_MANUAL, NUMERO_PARCELA_CIAP_BEM, "
      "VALOR_ORIGINAL_CIAP_BEM, DESTACA_IPI_BASE_CALCULO_ICMS, DESPESAS_ADUANEIRAS, BASE_CALCULO_IMPORTACAO, "
      "VALOR_IMPOSTO_IMPORTACAO, IOF, LIBERADO_VALOR_ICMS_NFE, LIBERADO_VALOR_IPI_NFE, LIBERADO_VALOR_PIS_NFE, "
      "LIBERADO_VALOR_COFINS_NFE, LIBERADO_VALOR_ISS) VALUES (TALVO_MAT.SQ_ITEM_ENTRADA.NEXTVAL, :CODIGO_ALMOXARIFADO, "
      ":CODIGO_MATERIAL, :SEQUENCIAL_NOTA_ENTRADA, :QUANTIDADE, :QUANTIDADE, :QUANTIDADE_CONVERSAO, :VALOR_UNITARIO, "
      ":VALOR_TOTAL, :VALOR_TOTAL, :VALOR_UNITARIO_ITEM, :CODIGO_UNIDADE_MEDIDA, :CODIGO_UNIDADE_MEDIDA, "
      ":APLICACAO_DIRETA, :IPI, :CREDITA_IPI, :VALOR_IPI, :ALIQUOTA_IPI_NFE, :BASE_CALCULO_IPI, :VALOR_IPI_NFE, "
      ":ICMS, :ICMS, :VALOR_ICMS_NFE, :CREDITA_ICMS, :CREDITA_ICMS_ST, :REDUCAO_ICMS, :REDUCAO_ICMS, "
      ":CODIGO_NATUREZA_OPERACAO, :SITUACAO_ICMS, :SITUACAO_ICMS, :BASE_CALCULO_ICMS, :BASE_CALCULO_ICMS_ST, "
      ":ALIQUOTA_ICMS_ST, :VALOR_ICMS_ST, :SITUACAO_TRIBUTARIA_IPI, :SITUACAO_PIS_COFINS, :SITUACAO_PIS_COFINS, "
      ":CREDITA_PIS_COFINS, :CREDITA_PIS_COFINS, :ALIQUOTA_PIS, :ALIQUOTA_PIS, :VALOR_PIS_NFE, :ALIQUOTA_COFINS, "
      ":ALIQUOTA_COFINS, :VALOR_COFINS_NFE, :BASE_CALCULO_PIS, :BASE_CALCULO_COFINS, :VALOR_DESCONTO_ITEM, 0, "
      ":DESPESAS_ACESSORIAS, :VALOR_FRETE, "
      "(SELECT TC.CODIGO_CREDITO FROM TALVO_FIS.TIPO_CREDITO_PIS_COFINS TC WHERE TC.CODIGO_CREDITO = "
      " (SELECT MIN(T.CODIGO_TIPO_CREDITO) FROM TALVO_FIS.TIPO_CREDITO_CFOP T WHERE T.CODIGO_NATUREZA_OPERACAO = "
      "  :CODIGO_NATUREZA_OPERACAO)), "
      "(SELECT BC.CODIGO_CREDITO FROM TALVO_FIS.BASE_CREDITO_PIS_COFINS BC WHERE BC.CODIGO_CREDITO = "
      " (SELECT MIN(B.CODIGO_BASE_CREDITO) FROM TALVO_FIS.BASE_CREDITO_CFOP B WHERE B.CODIGO_NATUREZA_OPERACAO = "
      "  :CODIGO_NATUREZA_OPERACAO)), "
      "0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1)");
  // Warehouse and unit are checked item by item between the inserts. A refusal at the third item
  // therefore also discards the header, the first two items and what was learned above.
  for (ItemV1& g : itens) {
    const double material = core::TextoParaValor(g.ProdutoPara, 0);
    if (!validaAlmoxarifadoMaterial(g.CodigoAlmoxarifado, material)) platform::Abort();
    // The unit tested is the material's, which is the one written to the item, and not the unit of
    // the document.
    validaUnidadeMedida(g.UnidadeMaterial);
    // The default tax base, each part rounded to cents before adding: 100.00 less a discount of
    // 5.00 plus 2.50 of expenses and 10.00 of freight gives 107.50.
    const double base = centavos(g.ProdutoValor) - centavos(g.DescontoItem) + centavos(g.DespesasAcessorias) +
                        centavos(g.ValorFrete);
    // Runs one of the three situation lookups again for another code. The query must be closed
    // first, and its result is valid until the next call with the same query.
    auto le = [](TQuery& q, const std::string& codigo) {
      q.Close();
      q.ParamByName("C").SetAsString(codigo);
      q.Open();
    };
    // IPI: credit unless the situation says otherwise (none registered counts as credit)
    le(*tipoIpi, zeros3(g.IpiPara));
    // IsEmpty is tested before the field is read. Type 1 means credit, and so does a code that is
    // not registered.
    const bool creditaIpi = tipoIpi->IsEmpty() || tipoIpi->Fields(0).AsInteger() == 1;
    if (creditaIpi) {
      geraCustoMedio = true;
      // Filled only when there is a credit; without one the document's base is dropped at the
      // binding below and the net value takes its place.
      if (g.BaseCalculoIPI == 0) g.BaseCalculoIPI = base;
    }
    le(*tipoIcms, zeros3(g.IcmsPara));
    const bool creditaIcms = tipoIcms->IsEmpty() || tipoIcms->Fields(0).AsInteger() == 1;
    // Here an unregistered situation means no credit, the reverse of the other flags.
    const bool creditaSt = !tipoIcms->IsEmpty() && tipoIcms->Fields(1).AsInteger() == 1;
    if (creditaIcms || creditaSt) geraCustoMedio = true;
    // Filled whether or not there is a credit, since the ICMS base is saved in both cases.
    if (g.BaseCalculoIcms == 0) g.BaseCalculoIcms = base;
    le(*tipoPisCofins, g.CofinsPara);
    // Two conditions are needed for a registered code: taxation type 1 and not marked as taxed at
    // rate zero. One flag covers both PIS and COFINS.
    const bool creditaPis = tipoPisCofins->IsEmpty() ||
                            (tipoPisCofins->Fields(0).AsInteger() == 1 && tipoPisCofins->Fields(1).AsInteger() != 1);
    if (creditaPis) geraCustoMedio = true;
    if (g.BaseCalculoPIS == 0) g.BaseCalculoPIS = g.BaseCalculoCofins = base;

    // One statement serves all the items, and its parameters keep their values between executions.
    // A parameter added here must be set in every round, or it would carry over the previous
    // item's value.
    TQuery& q = *insereItem;
    auto p = [&](const char* nome) -> platform::db::TParam& { return q.ParamByName(nome); };
    p("CODIGO_ALMOXARIFADO").SetAsFloat(g.CodigoAlmoxarifado);
    p("CODIGO_MATERIAL").SetAsFloat(material);
    p("SEQUENCIAL_NOTA_ENTRADA").SetAsFloat(chave);
    // QUANTIDADE takes the converted quantity and QUANTIDADE_CONVERSAO the one before conversion.
    // A row of 2 converted to 24 saves 24 here and 2 on the next line.
    p("QUANTIDADE").SetAsFloat(g.QuantidadeConvertida);
    p("QUANTIDADE_CONVERSAO").SetAsFloat(g.ProdutoQtde);
    // The price per converted unit: 240.00 for 24 units gives 10.00, while VALOR_UNITARIO_ITEM
    // holds 240.00 / 2 = 120.00. With quantity 0, possible on a complementary invoice, the whole
    // value is used.
    p("VALOR_UNITARIO").SetAsFloat(g.QuantidadeConvertida > 0 ? g.ProdutoValor / g.QuantidadeConvertida : g.ProdutoValor);
    p("VALOR_TOTAL").SetAsFloat(g.ProdutoValor - g.DescontoItem);
    p("VALOR_UNITARIO_ITEM").SetAsFloat(g.ProdutoUnitario);
    p("CODIGO_UNIDADE_MEDIDA").SetAsString(g.UnidadeMaterial);
    p("APLICACAO_DIRETA").SetAsInteger(g.AplicacaoDireta);
    p("IPI").SetAsFloat(g.AliquotaIPI);
    p("CREDITA_IPI").SetAsInteger(creditaIpi ? 1 : 0);
    // A credited IPI is 0 in this column, an uncredited one keeps its amount. VALOR_IPI_NFE holds
    // the document's amount either way: for 15.00 with credit the pair is 0 and 15.00.
    p("VALOR_IPI").SetAsFloat(creditaIpi ? 0 : g.ValorIPI);
    p("ALIQUOTA_IPI_NFE").SetAsFloat(creditaIpi ? g.AliquotaIPI : 0);
    p("VALOR_IPI_NFE").SetAsFloat(g.ValorIPI);
    // Without a credit the rate and the amount are both saved as 0, and the PIS and COFINS pairs
    // below follow the same rule.
    p("ICMS").SetAsFloat(creditaIcms ? g.AliquotaIcms : 0);
    p("VALOR_ICMS_NFE").SetAsFloat(creditaIcms ? g.ValorIcms : 0);
    p("CREDITA_ICMS").SetAsInteger(creditaIcms ? 1 : 0);
    p("CREDITA_ICMS_ST").SetAsInteger(creditaSt ? 1 : 0);
    p("REDUCAO_ICMS").SetAsFloat(g.ReducaoIcms);
    p("CODIGO_NATUREZA_OPERACAO").SetAsFloat(core::TextoParaValor(g.CfopPara, 0));
    p("SITUACAO_ICMS").SetAsString(g.IcmsPara);
    p("ALIQUOTA_ICMS_ST").SetAsFloat(g.AliquotaIcmsST);
    p("VALOR_ICMS_ST").SetAsFloat(g.ValorIcmsST);
    p("SITUACAO_TRIBUTARIA_IPI").SetAsString(g.IpiPara);
    p("SITUACAO_PIS_COFINS").SetAsString(g.CofinsPara);
    p("CREDITA_PIS_COFINS").SetAsInteger(creditaPis ? 1 : 0);
    p("ALIQUOTA_PIS").SetAsFloat(creditaPis ? g.AliquotaPis : 0);
    p("VALOR_PIS_NFE").SetAsFloat(creditaPis ? g.ValorPIS : 0);
    p("ALIQUOTA_COFINS").SetAsFloat(creditaPis ? g.AliquotaCofins : 0);
    p("VALOR_COFINS_NFE").SetAsFloat(creditaPis ? g.ValorCofins : 0);
    // the last fallback: a base still 0 is the item's value less its discount
    const double liquido = g.ProdutoValor - g.DescontoItem;
    auto base0 = [&](double v) { return v != 0 ? v : liquido; };
    p("BASE_CALCULO_PIS").SetAsFloat(base0(g.BaseCalculoPIS));
    p("BASE_CALCULO_COFINS").SetAsFloat(base0(g.BaseCalculoCofins));
    p("BASE_CALCULO_ICMS").SetAsFloat(base0(g.BaseCalculoIcms));
    p("BASE_CALCULO_ICMS_ST").SetAsFloat(base0(g.BaseCalculoIcmsST));
    // Without an IPI credit the 0 passed here makes base0 choose the net value, whatever base the
    // document stated.
    p("BASE_CALCULO_IPI").SetAsFloat(base0(creditaIpi ? g.BaseCalculoIPI : 0));
    p("VALOR_DESCONTO_ITEM").SetAsFloat(g.DescontoItem);
    p("DESPESAS_ACESSORIAS").SetAsFloat(g.DespesasAcessorias);
    p("VALOR_FRETE").SetAsFloat(g.ValorFrete);
    q.ExecSQL();
    // Raised for the caller, which shows the reminder about cost distribution after the commit.
    if (g.AplicacaoDireta == 1) aplicacaoDireta = true;
    // Uses the original rows, since several component descriptions may map to one material and
    // each is remembered separately. The rates passed follow the credit decisions, so a rate
    // without credit is passed as 0.
    if (cte)
      for (int r : g.linhas)
        gravaParametrosCte({s(it, r, "ProdutoDescricao"), material, g.UnidadeMaterial, g.IcmsPara,
                            creditaIcms ? g.AliquotaIcms : 0, g.IpiPara, creditaIpi ? g.AliquotaIPI : 0, g.CofinsPara,
                            creditaPis ? g.AliquotaPis : 0, creditaPis ? g.AliquotaCofins : 0});
    // The shares come from the purchase orders, so a direct-application item without orders gets
    // no distribution here.
    if (g.AplicacaoDireta == 1 && comOrdens) gravaRateioCusto(chave, g.ProdutoPara, g.CodigoAlmoxarifado,
                                                              g.ProdutoValor, g.DescontoItem, g.DespesasAcessorias,
                                                              g.ValorFrete);
  }
}

// Splits one item's amounts among the cost objects of the listed orders, in proportion to what
// those orders hold for the same material. Must run after the order list is in place; if no order
// holds the material, nothing is written.
void TF_Nota_Entrada_DE_PARA_Produtos::gravaRateioCusto(double chave, const std::string& material, double almoxarifado,
                                                         double valor, double desconto, double despesas, double frete) {
  // A nonzero ordemCompraDireta takes the costs recorded on the order items, otherwise they come
  // from the purchase requests. The outer join there keeps order items without a request, with a
  // null cost object. The window sum divides each group by the total: groups of 300 and 100 give
  // shares of 0.75 and 0.25.
  auto rateio = consulta(
      ordemCompraDireta != 0
          ? std::string("SELECT ITC.CODIGO_MATERIAL, IT.CODIGO_EMPENHO, IT.CODIGO_OBJETO_CUSTO, SUM(IT.VALOR) VALOR_TOTAL, "
                        "SUM(IT.VALOR)/SUM(SUM(IT.VALOR)) OVER() RATEIO FROM TALVO_MAT.ITEM_COMPRA_CUSTO IT, "
                        "TALVO_MAT.ITEM_COMPRA ITC WHERE ITC.ANO_ORDEM_COMPRA||'/'||ITC.NUMERO_ORDEM_COMPRA IN ") +
                kOrdensMemo +
                " AND IT.ID_ITEM_COMPRA = ITC.ID_ITEM_COMPRA AND ITC.CODIGO_MATERIAL = :codigo_material "
                "GROUP BY ITC.CODIGO_MATERIAL, IT.CODIGO_EMPENHO, IT.CODIGO_OBJETO_CUSTO"
          : std::string("select i.codigo_material, s.codigo_empenho, s.codigo_objeto_custo, SUM(i.valor_total) "
                        "valor_total, SUM(i.valor_total)/SUM(sum(i.valor_total)) over() rateio from "
                        "talvo_mat.item_compra i, talvo_mat.solicitacao_compra s where "
                        "i.ano_ordem_compra||'/'||i.numero_ordem_compra in ") +
                kOrdensMemo +
                " and s.id_item_compra(+) = i.id_item_compra and i.codigo_material = :codigo_material "
                "group by i.codigo_material, s.codigo_empenho, s.codigo_objeto_custo");
  rateio->ParamByName("codigo_material").SetAsFloat(core::TextoParaValor(material, 0));
  rateio->Open();
  auto insere = consulta(
      "insert into talvo_mat.objeto_custo_item_entrada (id_objeto_custo_item_entrada, codigo_material, "
      "codigo_almoxarifado, sequencial_nota_entrada, codigo_objeto_custo, codigo_empenho, valor) values "
      "(:id_objeto_custo_item_entrada, :codigo_material, :codigo_almoxarifado, :sequencial_nota_entrada, "
      "decode(:codigo_objeto_custo,0,null,:codigo_objeto_custo), :codigo_empenho, :valor)");
  // One row per combination of empenho and cost object, each with its own key from the sequence.
  for (rateio->First(); !rateio->Eof(); rateio->Next()) {
    const double parte = rateio->FieldByName("RATEIO").AsFloat();
    insere->ParamByName("id_objeto_custo_item_entrada")
        .SetAsFloat(core::BuscaSequencia("TALVO_MAT.SQ_OBJETO_CUSTO_ITEM_ENTRADA"));
    insere->ParamByName("codigo_material").SetValue(rateio->FieldByName("CODIGO_MATERIAL").Value());
    insere->ParamByName("codigo_almoxarifado").SetAsFloat(almoxarifado);
    insere->ParamByName("sequencial_nota_entrada").SetAsFloat(chave);
    const Variant objeto = rateio->FieldByName("CODIGO_OBJETO_CUSTO").Value();
    // A null cost object is sent as 0, which the decode in the insert turns back into null, so
    // both 0 and null end up as null.
    insere->ParamByName("codigo_objeto_custo").SetValue(objeto.IsClear() ? Variant(0) : objeto);
    insere->ParamByName("codigo_empenho").SetValue(rateio->FieldByName("CODIGO_EMPENHO").Value());
    // Each part is rounded to cents before adding. For a share of 0.75 of value 200.00, discount
    // 10.00, expenses 0 and freight 20.00, that is 150.00 - 7.50 + 0 + 15.00 = 157.50.
    insere->ParamByName("valor").SetAsFloat(centavos(valor * parte) - centavos(desconto * parte) +
                                            centavos(despesas * parte) + centavos(frete * parte));
    insere->ExecSQL();
  }
}

// Links the invoice to the listed orders that exist in the order table; an entry matching none is
// passed over without a message. Called only when ordensNaClausula reported orders.
void TF_Nota_Entrada_DE_PARA_Produtos::gravaOrdensCompra(double chave) {
  auto ordens = consulta(std::string("select o.ano_ordem_compra, o.numero_ordem_compra from talvo_mat.ordem_compra o "
                                     "where o.ano_ordem_compra||'/'||o.numero_ordem_compra in ") +
                         kOrdensMemo);
  ordens->Open();
  auto insere = consulta(
      "INSERT INTO TALVO_MAT.ORDEM_COMPRA_ENTREGUE (SEQUENCIAL_NOTA_ENTRADA, ANO_ORDEM_COMPRA, NUMERO_ORDEM_COMPRA) "
      "VALUES (:sequencial_nota_entrada, :ano_ordem_compra, :numero_ordem_compra)");
  auto inicio = consulta("SELECT INICIO_BAIXA_OC_FECHAMENTO FROM TALVO.CONFIG_TALVO");
  auto baixa = consulta("BEGIN TALVO_MAT.PKG_NOTA_ENTRADA.AtualizaOrdemCompra(:sequencial_nota_entrada); END;");
  for (ordens->First(); !ordens->Eof(); ordens->Next()) {
    insere->ParamByName("sequencial_nota_entrada").SetAsFloat(chave);
    insere->ParamByName("ano_ordem_compra").SetValue(ordens->FieldByName("ANO_ORDEM_COMPRA").Value());
    insere->ParamByName("numero_ordem_compra").SetValue(ordens->FieldByName("NUMERO_ORDEM_COMPRA").Value());
    // The link is inserted before the settlement procedure runs, because that procedure is given
    // the invoice key and no order number.
    insere->ExecSQL();
    inicio->Close();
    inicio->Open();
    // A missing configuration row and an empty date are both reduced to null, which the test below
    // treats as settling now.
    const Variant data = inicio->IsEmpty() ? Variant::Null() : inicio->Fields(0).Value();
    // before the start of settlement at closing time (or without one) the orders are settled now
    if (data.IsClear() || platform::DateOf(edt_Data->Date()) < platform::DateOf(data.AsDateTime())) {
      baixa->ParamByName("sequencial_nota_entrada").SetAsFloat(chave);
      baixa->ExecSQL();
    }
  }
}

// Writes the payable titles in due-date order, then generates the cost of each and, where marked,
// approves it. An unknown or inactive supplier ends the whole save, not just the one title.
void TF_Nota_Entrada_DE_PARA_Produtos::gravaTitulos(double chave) {
  TRxMemoryData& tit = *RxMTitulos;
  if (!tit.Active() || tit.RecordCount() == 0) return;
  // Offers up to two sources for the collecting company: the setting of the database user (order
  // 0) and the company's default (order 1). Only the first row is read, so the user's setting
  // wins.
  auto cobranca = consulta(
      "SELECT T.* FROM (SELECT P.CODIGO_EMPRESA_LOCAL CODIGO_EMPRESA_LOCAL, 0 ORDEM FROM "
      "TALVO_FIN.PARAMETRO_LOCAL_COBRANCA P WHERE P.USUARIO = TRIM(USER) AND P.CODIGO_EMPRESA = :P_CODIGO_EMPRESA "
      "union all SELECT P.CODIGO_EMPRESA_LOCAL_TIT_PAGAR CODIGO_EMPRESA_LOCAL, 1 ORDEM FROM TALVO_FIN.PARAMETROS P "
      "WHERE P.CODIGO_EMPRESA = :P_CODIGO_EMPRESA AND P.CODIGO_EMPRESA_LOCAL_TIT_PAGAR IS NOT NULL) T ORDER BY ORDEM");
  cobranca->ParamByName("P_CODIGO_EMPRESA").SetAsFloat(CodigoEmpresa);
  cobranca->Open();
  // Falls back to the invoice's own company if neither source has a row or the winning row holds
  // null.
  const double empresaLocal = cobranca->IsEmpty() || cobranca->Fields(0).IsNull()
                                  ? CodigoEmpresa
                                  : cobranca->Fields(0).AsFloat();
  cobranca->Close();
  // in due-date order (the grid sorted on its due date column)
  std::vector<int> linhas;
  for (int r = 1; r <= tit.RecordCount(); ++r) linhas.push_back(r);
  // The sorted position gives the title its number. The stable sort keeps titles due on the same
  // day in grid order.
  std::stable_sort(linhas.begin(), linhas.end(), [&](int a, int b) {
    return tit.RowValue(a, "DataVencimento").AsDateTime() < tit.RowValue(b, "DataVencimento").AsDateTime();
  });
  // The index code is selected from the invoice header, so gravaCabecalho must have run in the
  // same transaction. One due-date parameter fills both the original and the current due date.
  auto insere = consulta(
      "BEGIN INSERT INTO TALVO_FIN.TITULO_PAGAR (SEQUENCIAL_TITULO_PAGAR, CODIGO_FORNECEDOR, DATA_EMISSAO, "
      "DATA_VENCIMENTO_ORIGINAL, DATA_VENCIMENTO, VALOR, NUMERO_TITULO, MULTA, MORA_DIARIA, DESCONTO, VALOR_PAGO, "
      "ABATIMENTO, DESPESAS, DESCONTO_DIARIO, JUROS_MULTA, JUROS_MORA, SEQUENCIAL_ESPECIE_TITULO, ORIGEM, "
      "CODIGO_EMPRESA, CODIGO_INDICE, NUMERO_TITULO_BANCO, SEQUENCIAL_NOTA_ENTRADA, CODIGO_EMPRESA_LOCAL) VALUES "
      "(:SEQUENCIAL_TITULO_PAGAR, :CODIGO_FORNECEDOR, :DATA_EMISSAO, :DATA_VENCIMENTO, :DATA_VENCIMENTO, :VALOR, "
      ":NUMERO_TITULO, 0, 0, 0, 0, 0, 0, 0, 0, 0, (SELECT SEQUENCIAL_ESPECIE_DEFAULT FROM TALVO_MAT.PARAMETRO_MATERIAIS "
      "WHERE CODIGO_EMPRESA = :CODIGO_EMPRESA), 'M', :CODIGO_EMPRESA, (SELECT CODIGO_INDICE FROM TALVO_MAT.NOTA_ENTRADA "
      "WHERE SEQUENCIAL_NOTA_ENTRADA = :SEQUENCIAL_NOTA_ENTRADA), '.', :SEQUENCIAL_NOTA_ENTRADA, "
      ":CODIGO_EMPRESA_LOCAL); END;");
  for (std::size_t i = 0; i < linhas.size(); ++i) {
    const int r = linhas[i];
    const double fornecedor = f(tit, r, "Fornecedor");
    // The supplier is taken from the title's own row and may differ from the invoice's, so its
    // entity is looked up and tested again for every title.
    const Variant entidade = core::BuscaValorCampo("talvo_mat.fornecedor", "id_entidade", "codigo_fornecedor", "",
                                                   Variant(platform::FloatToStr(fornecedor)));
    // i + 1 is the position in due-date order, the same number the title would have received, and
    // not its row in the grid.
    if (entidade.IsClear())
      throw platform::Exception("Fornecedor " + platform::FloatToStr(fornecedor) + " do título " +
                                std::to_string(i + 1) + " não cadastrado.");
    if (core::EntidadeAtiva(entidade.AsFloat()) == 0) {
      MessageDlg("Atenção! Esse Fornecedor encontra-se inativado no Sistema. Verificar o Cadastro de Entidades! ",
                 TMsgDlgType::mtError, mbOK);
      platform::Abort();
    }
    const double titulo = core::BuscaSequencia("TALVO_FIN.SQ_TITULO_PAGAR");
    insere->ParamByName("SEQUENCIAL_TITULO_PAGAR").SetAsFloat(titulo);
    insere->ParamByName("CODIGO_FORNECEDOR").SetAsFloat(fornecedor);
    insere->ParamByName("DATA_EMISSAO").SetAsDateTime(platform::DateOf(edt_Data->Date()));
    insere->ParamByName("DATA_VENCIMENTO").SetAsDateTime(platform::DateOf(tit.RowValue(r, "DataVencimento").AsDateTime()));
    // Rounded with the same function as the check against the document's total.
    insere->ParamByName("VALOR").SetAsFloat(centavos(f(tit, r, "Valor")));
    // For invoice 1500 with titles due in March and in February, the February one becomes 1500-1
    // and the March one 1500-2, whatever their order in the grid.
    insere->ParamByName("NUMERO_TITULO").SetAsString(NumeroNota + "-" + std::to_string(i + 1));
    insere->ParamByName("CODIGO_EMPRESA").SetAsFloat(CodigoEmpresa);
    insere->ParamByName("SEQUENCIAL_NOTA_ENTRADA").SetAsFloat(chave);
    insere->ParamByName("CODIGO_EMPRESA_LOCAL").SetAsFloat(empresaLocal);
    insere->ExecSQL();
    // The title must be inserted before this block runs, since the block refers to it by key. Cost
    // generation comes first and the optional approval follows in the same block.
    std::string bloco =
        "BEGIN TALVO_MAT.PKG_NOTA_ENTRADA_CUSTO.GERA_CUSTO_TITULO_PAGAR(:SEQUENCIAL_NOTA_ENTRADA,:SEQUENCIAL_TITULO_PAGAR); ";
    // Adds the approval for marked titles. The update runs between enabling and disabling the
    // replication mode, and its last condition passes over a title that is already approved.
    if (f(tit, r, "Aprovado") == 1)
      bloco +=
          "TALVO.PKG_RPL.ENABLE_REPLICATION_MODE; UPDATE TALVO_FIN.TITULO_PAGAR SET SITUACAO_APROVACAO = 'A' WHERE "
          "SEQUENCIAL_TITULO_PAGAR = :SEQUENCIAL_TITULO_PAGAR AND NVL(SITUACAO_APROVACAO, ' ') <> 'A'; "
          "TALVO.PKG_RPL.DISABLE_REPLICATION_MODE; ";
    bloco += "END;";
    auto custo = consulta(bloco);
    // Both names occur in the block with or without the approval, so the two bindings hold for
    // either form.
    custo->ParamByName("SEQUENCIAL_NOTA_ENTRADA").SetAsFloat(chave);
    custo->ParamByName("SEQUENCIAL_TITULO_PAGAR").SetAsFloat(titulo);
    custo->ExecSQL();
  }
}

// ---- related documents, the document text, the unit costs ----------------------------------

void TF_Nota_Entrada_DE_PARA_Produtos::gravaDocumentosRelacionados(double SequencialNota) {
  // The flag was read from the category in B_GravaClick; a category that does not relate documents
  // ignores rows present in the grid.
  if (!m_relacionaDocumentos) return;
  TRxMemoryData& docs = *RxMemoryDocRelacionados;
  if (!docs.Active()) return;
  auto insere = consulta(
      "BEGIN INSERT INTO TALVO_MAT.NOTA_ENTRADA_DOCUMENTOS (ID_NOTA_ENTRADA_DOCUMENTOS, SEQUENCIAL_NOTA_ENTRADA, "
      "NOTA_ENTRADA_RELACIONADA, NOTA_SAIDA_RELACIONADA, CHAVE_ACESSO, ID_NOTA_FISCAL_PRODUTOR, TIPO, MODELO, "
      "NUMERO_DOCUMENTO, SERIE, DATA_EMISSAO) VALUES (:ID, :SEQUENCIAL_NOTA_ENTRADA, :NOTA_ENTRADA_RELACIONADA, "
      ":NOTA_SAIDA_RELACIONADA, :CHAVE_ACESSO, :ID_NOTA_FISCAL_PRODUTOR, :TIPO, :MODELO, :NUMERO_DOCUMENTO, :SERIE, "
      ":DATA_EMISSAO); END;");
  for (int r = 1; r <= docs.RecordCount(); ++r) {
    // The statement is reused and the branches below fill different columns. Without this reset a
    // document identified by number would inherit the access key of the one before it.
    for (const char* p : {"NOTA_ENTRADA_RELACIONADA", "NOTA_SAIDA_RELACIONADA", "CHAVE_ACESSO", "ID_NOTA_FISCAL_PRODUTOR",
                          "TIPO", "MODELO", "NUMERO_DOCUMENTO", "SERIE", "DATA_EMISSAO"})
      insere->ParamByName(p).Clear();
    insere->ParamByName("ID").SetAsFloat(core::BuscaSequencia("talvo_mat.sq_nota_entrada_documentos"));
    insere->ParamByName("SEQUENCIAL_NOTA_ENTRADA").SetAsFloat(SequencialNota);
    const std::string chaveAcesso = s(docs, r, "chaveacesso");
    const std::string mod = s(docs, r, "Mod");
    // The access key takes precedence: when it is present, the model, number and series of the row
    // are not consulted.
    if (!chaveAcesso.empty()) {
      Q_BuscaNfe->Close();
      Q_BuscaNfe->ParamByName("chave_acesso").SetAsString(chaveAcesso);
      Q_BuscaNfe->ParamByName("codigo_empresa").SetAsFloat(CodigoEmpresa);
      Q_BuscaNfe->Open();
      // a key found nowhere keeps its key and model
      insere->ParamByName("MODELO").SetAsString("NFE");
      insere->ParamByName("CHAVE_ACESSO").SetAsString(chaveAcesso);
      // "I" stands if the search finds nothing. A match replaces it with "S" for an outgoing
      // document or "E" for an incoming one.
      insere->ParamByName("TIPO").SetAsString("I");
      // If the key finds more than one document, the last one read determines the type and the
      // link.
      for (Q_BuscaNfe->First(); !Q_BuscaNfe->Eof(); Q_BuscaNfe->Next()) {
        const bool saida = Q_BuscaNfe->FieldByName("TIPO_DOCUMENTO").AsInteger() == 1;
        insere->ParamByName("TIPO").SetAsString(saida ? "S" : "E");
        // One of the two link columns is set and the other cleared on the next statement, because
        // an earlier pass of this loop may have filled it.
        insere->ParamByName(saida ? "NOTA_SAIDA_RELACIONADA" : "NOTA_ENTRADA_RELACIONADA")
            .SetValue(Q_BuscaNfe->FieldByName("SEQUENCIAL_NOTA").Value());
        insere->ParamByName(saida ? "NOTA_ENTRADA_RELACIONADA" : "NOTA_SAIDA_RELACIONADA").Clear();
      }
    } else if (mod == "1" || mod == "01" || mod == "4" || mod == "04") {
      // Models 1 and 01 are stored as NF, 4 and 04 as NFP. A row with neither a key nor one of
      // these models is still inserted, with just its id and the invoice key.
      insere->ParamByName("MODELO").SetAsString(mod == "1" || mod == "01" ? "NF" : "NFP");
      const std::string data = s(docs, r, "DataEmissao");
      const std::string valor = s(docs, r, "Valor");
      std::string sql =
          "SELECT ID_NOTA_FISCAL_PRODUTOR FROM TALVO_PEC.NOTA_FISCAL_PRODUTOR WHERE TRUNC(DATA_EMISSAO) = :DATA "
          "AND ESPECIE = :ESPECIE AND NUMERO_NOTA_FISCAL_PRODUTOR = :NUMERO AND SERIE = :SERIE AND CHAVE_ACESSO IS NULL";
      // The value narrows the search unless it is "0". The parameter exists only when this text
      // was added, so the binding below repeats the same condition.
      if (valor != "0") sql += " AND VALOR_TOTAL = :VALOR";
      auto nfp = consulta(sql);
      const std::string numero = platform::FloatToStr(f(docs, r, "Nota"));
      const std::string serie = s(docs, r, "serie");
      platform::TDateTime emissao = 0;
      // If the text is not a date, emissao stays at day zero. The search then runs with that day,
      // and temData keeps it from being saved as the emission date.
      const bool temData = platform::TryStrToDate(data, emissao);
      nfp->ParamByName("DATA").SetAsDateTime(emissao);
      nfp->ParamByName("ESPECIE").SetAsString(s(docs, r, "especie"));
      nfp->ParamByName("NUMERO").SetAsString(numero);
      nfp->ParamByName("SERIE").SetAsString(serie);
      if (valor != "0") nfp->ParamByName("VALOR").SetAsFloat(numeroDoc(valor));
      nfp->Open();
      // With no matching record, the series, number and date are saved instead, so the related
      // document can still be recognised from the row.
      if (nfp->IsEmpty()) {
        insere->ParamByName("TIPO").SetAsString("I");
        insere->ParamByName("SERIE").SetAsString(serie);
        insere->ParamByName("NUMERO_DOCUMENTO").SetAsString(numero);
        if (temData) insere->ParamByName("DATA_EMISSAO").SetAsDateTime(emissao);
      }
      for (nfp->First(); !nfp->Eof(); nfp->Next()) {
        // A found record is linked by its id and typed "R"; its number and series are not copied,
        // as they can be read through the link. With several matches the last id is kept.
        insere->ParamByName("ID_NOTA_FISCAL_PRODUTOR").SetValue(nfp->Fields(0).Value());
        insere->ParamByName("TIPO").SetAsString("R");
      }
    }
    insere->ExecSQL();
  }
}

// Needs the header row inserted by gravaCabecalho, since it updates that row instead of inserting
// one.
void TF_Nota_Entrada_DE_PARA_Produtos::gravaArquivoXML(double SequencialNota) {
  // the text as received, whole, inside the save's transaction
  auto q = consulta(
      "UPDATE TALVO_MAT.NOTA_ENTRADA SET ARQUIVO_XML = :ARQUIVO_XML WHERE SEQUENCIAL_NOTA_ENTRADA = "
      ":SEQUENCIAL_NOTA_ENTRADA");
  q->ParamByName("ARQUIVO_XML").SetAsString(TextoXML());
  q->ParamByName("SEQUENCIAL_NOTA_ENTRADA").SetAsFloat(SequencialNota);
  q->ExecSQL();
}

// Hands the new invoice to the editor form, which does the actual recomputation. It does nothing
// if no item had a credit or if the list or its editor is not available; the import is already
// committed by then and stands.
void TF_Nota_Entrada_DE_PARA_Produtos::atualizaDadosCustoMedioUnitario(double SQ_NotaEntrada) {
  if (!geraCustoMedio) return;
  entry_invoice::TF_Nota_Entrada_Novo* lista = entry_invoice::F_Nota_Entrada_Novo;
  // The cast gives null when the list holds no editor or a form of another type, and the method
  // then leaves without touching the list's query.
  auto* editor = lista ? dynamic_cast<entry_invoice::TF_Nota_Entrada_Detalhe_Novo*>(lista->F_Nota_Entrada_Detalhe_Novo)
                       : nullptr;
  if (!editor) return;
  // the new invoice, not the one the list stands on
  platform::db::TQuery& nota = *lista->Q_Nota_Entrada;
  // The list's query is closed, pointed at the new key and opened again, which changes what the
  // list itself shows.
  nota.Close();
  nota.ParamByName("CODIGO_EMPRESA").SetAsFloat(CodigoEmpresa);
  nota.ParamByName("CHAVE").SetAsFloat(SQ_NotaEntrada);
  nota.Open();
  // The editor receives the address of the list's own query and does not take it over. It is set
  // together with the key before the call, because the recomputation takes no arguments.
  editor->MainTable = &nota;
  editor->solicita_boletim_ocorrencia = 0;
  editor->SequenceNotaEntradaImportacao = SQ_NotaEntrada;
  editor->atualizaDadosCustoMedioUnitario();
}

}  // namespace xml_import::generation1
