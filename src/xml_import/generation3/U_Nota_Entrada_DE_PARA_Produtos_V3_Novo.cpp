// U_Nota_Entrada_DE_PARA_Produtos_V3_Novo.cpp - the generation-3 import form:
// its queries, the binding and the document load.
#include "xml_import/generation3/U_Nota_Entrada_DE_PARA_Produtos_V3_Novo.h"

#include "core/RotinasBanco.h"
#include "core/forms/Contratos.h"
#include "core/forms/NumEdit.h"
#include "core/utils/Valores.h"
#include "documents/cte/procCTe_v200.h"
#include "documents/nfe400/procNFe_v400.h"
#include "entry_invoice/ImportacaoDocumento.h"
#include "entry_invoice/U_Nota_Entrada_Novo.h"
#include "platform/SysUtils.h"
#include "platform/UndoGuard.h"
#include "platform/db/MemoryData.h"
#include "platform/db/Query.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/cxGrid.h"
#include "platform/xml/XMLDocument.h"
#include "xml_import/EmitenteDocumento.h"
#include "xml_import/PreviewDocumento.h"
#include "xml_import/Triagem.h"
#include "xml_import/generation3/ConsultasCategoria.h"
#include "xml_import/generation3/LeituraDocumento.h"
#include "xml_import/generation3/U_Nota_Entrada_Detalhe_Titulo_Adiantamento_V3.h"

namespace xml_import::generation3 {

using namespace platform::vcl;
using platform::Variant;
using platform::db::TQuery;

// Shared handle to the form, not an owner. ImportaNFe and FormDaLista set it for as long as they
// hold the form, and CarregaDadosNotaFiscal points it at itself while the advance picker is open.
// Whoever clears it compares it first, so a newer form in the variable is left alone.
TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo* F_Nota_Entrada_DE_PARA_Produtos_V3_Novo = nullptr;
// Spelled "NFe" or "CTe", unlike the upper-case "NFE" and "CTE" in nEspecie, so the two texts must
// not be compared with each other.
std::string TipoDocumentoXML;

namespace {

// Open advances of the issuer's supplier family, for the company, its parent and the branches of
// either. The family is the same CGC, those sharing its CGC_MATRIZ, the head office itself and the
// suppliers whose head office it is. VALOR_ABERTO is the title less payments, compensations and
// reimbursements: 1000 with 300 paid, 100 compensated and 50 reimbursed gives 550. The grouping
// folds several payment rows into one title, and the outer SELECT exists because the alias cannot
// be filtered at the level that computes it.
constexpr const char* kTituloAdiantamento[] = {
    "SELECT TMP.*",
    "  FROM (",
    "SELECT /*PRG 1766*/ T.CODIGO_EMPRESA,",
    "       T.SEQUENCIAL_TITULO_PAGAR,",
    "       T.DATA_EMISSAO,",
    "       T.NUMERO_TITULO,",
    "       T.DATA_VENCIMENTO,",
    "       T.VALOR,",
    "       T.VALOR - (SUM(NVL(VN.VALOR_PAGO,0))+ "
    "NVL(TALVO_FIN.PKG_TITULO_PAGAR.ValorCompensacaoAdiantamento(T.SEQUENCIAL_TITULO_PAGAR),0) + "
    "TALVO_FIN.PKG_ADIANTAMENTO_FORNECEDOR.VALOR_RESSARCIMENTO(AF.ID_ADIANTAMENTO_FORNECEDOR) )  VALOR_ABERTO,",
    "       NVL((SELECT sum(TALVO_FIN.PKG_TITULO_RECEBER.VALOR_ABERTO(TR.SEQUENCIAL_TITULO_RECEBER)) VALOR",
    "                        FROM TALVO_FIN.TITULO_RECEBER TR,",
    "                             TALVO_FIN.ADIANTAMENTO_RESARCIMENTO AR",
    "                       WHERE TR.SEQUENCIAL_TITULO_RECEBER = AR.SEQUENCIAL_TITULO_RECEBER",
    "                         AND AR.ID_ADIANTAMENTO_FORNECEDOR = AF.ID_ADIANTAMENTO_FORNECEDOR),0) "
    "ressarcimento_Aberto,",
    "       T.DATA_BAIXA,",
    "       DECODE(T.ORIGEM,'M', 'Materiais','T', 'Contratos','A', 'Adiantamento', 'D', 'Diversos', 'P', "
    "'Previsões', '')  DESCRICAO_ORIGEM,",
    "       T.CODIGO_FORNECEDOR,",
    "       F.RAZAO_SOCIAL RAZAO_SOCIAL_FORNECEDOR,",
    "       CASE WHEN T.SITUACAO_APROVACAO = 'A' THEN 1 ELSE 0 END SITUACAO_APROVACAO",
    "  FROM TALVO_FIN.TITULO_PAGAR T,",
    "       TALVO_MAT.FORNECEDOR F,",
    "       TALVO_FIN.ADIANTAMENTO_FORNECEDOR AF,",
    "       TALVO_MAT.VENCIMENTOS_NOTA VN",
    " WHERE F.CODIGO_FORNECEDOR       = T.CODIGO_FORNECEDOR",
    "   AND T.SEQUENCIAL_TITULO_PAGAR = VN.SEQUENCIAL_TITULO_PAGAR(+)",
    "   AND T.ORIGEM IN ('A','T')",
    "",
    "   AND NOT EXISTS (SELECT NUMERO FROM TALVO.CLAUSULA_IN WHERE CHAVE = 1 AND NUMERO = T.SEQUENCIAL_TITULO_PAGAR)",
    "",
    "   AND AF.SEQUENCIAL_TITULO_PAGAR(+) = T.SEQUENCIAL_TITULO_PAGAR",
    "   AND T.CODIGO_FORNECEDOR IN (SELECT CODIGO_FORNECEDOR",
    "                                   FROM TALVO_MAT.FORNECEDOR FORNECEDOR",
    "                                   WHERE FORNECEDOR.CGC    = (SELECT DISTINCT CGC",
    "                                                                FROM TALVO_MAT.FORNECEDOR",
    "                                                                WHERE CGC = :CGC_FORNECEDOR)",
    "                                  UNION",
    "                                 SELECT CODIGO_FORNECEDOR",
    "                                    FROM TALVO_MAT.FORNECEDOR FORNECEDOR",
    "                                   WHERE FORNECEDOR.CGC_MATRIZ = (SELECT DISTINCT CGC_MATRIZ",
    "                                                                    FROM TALVO_MAT.FORNECEDOR",
    "                                                                   WHERE CGC = :CGC_FORNECEDOR)",
    "                                  UNION",
    "                                  SELECT CODIGO_FORNECEDOR",
    "                                    FROM TALVO_MAT.FORNECEDOR FORNECEDOR",
    "                                   WHERE FORNECEDOR.CGC = (SELECT DISTINCT CGC_MATRIZ",
    "                                                             FROM TALVO_MAT.FORNECEDOR",
    "                                                            WHERE CGC = :CGC_FORNECEDOR)",
    "                                  UNION",
    "                                         SELECT CODIGO_FORNECEDOR",
    "                                            FROM TALVO_MAT.FORNECEDOR FORNECEDOR",
    "                                         WHERE FORNECEDOR.CGC_MATRIZ =  :CGC_FORNECEDOR",
    "                                 )",
    "",
    "   AND (  (",
    "            NOT EXISTS (SELECT 1 FROM TALVO_MAT.VENCIMENTOS_NOTA VN",
    "                         WHERE VN.SEQUENCIAL_TITULO_PAGAR = T.SEQUENCIAL_TITULO_PAGAR)",
    "            AND T.SEQUENCIAL_NOTA_ENTRADA IS NULL",
    "           )",
    "        OR( T.VALOR > (SELECT nvl(SUM(VALOR_PAGO),0) + "
    "TALVO_FIN.PKG_ADIANTAMENTO_FORNECEDOR.VALOR_RESSARCIMENTO(AF.ID_ADIANTAMENTO_FORNECEDOR)",
    "                         FROM TALVO_MAT.VENCIMENTOS_NOTA VN,",
    "                              TALVO_FIN.ADIANTAMENTO_FORNECEDOR AF",
    "                        WHERE VN.SEQUENCIAL_TITULO_PAGAR    = T.SEQUENCIAL_TITULO_PAGAR",
    "                          AND AF.SEQUENCIAL_TITULO_PAGAR(+) = VN.SEQUENCIAL_TITULO_PAGAR",
    "                          GROUP BY VN.SEQUENCIAL_TITULO_PAGAR, AF.ID_ADIANTAMENTO_FORNECEDOR)",
    "           )",
    "        )",
    "   AND T.CODIGO_EMPRESA IN (SELECT E.CODIGO_EMPRESA",
    "                              FROM TALVO_FIS.EMPRESA E",
    "                             WHERE E.CODIGO_EMPRESA = :CODIGO_EMPRESA",
    "                             UNION",
    "                            SELECT FI.CODIGO_EMPRESA",
    "                              FROM TALVO_FIS.FILIAL FI",
    "                             WHERE FI.CODIGO_EMPRESA_FILIAL = :CODIGO_EMPRESA",
    "                             UNION",
    "                            SELECT FI.CODIGO_EMPRESA_FILIAL",
    "                              FROM TALVO_FIS.FILIAL FI",
    "                             WHERE FI.CODIGO_EMPRESA IN (SELECT F.CODIGO_EMPRESA",
    "                                                           FROM TALVO_FIS.FILIAL F",
    "                                                          WHERE F.CODIGO_EMPRESA_FILIAL = :CODIGO_EMPRESA",
    "                                                          UNION",
    "                                                         SELECT E.CODIGO_EMPRESA",
    "                                                           FROM TALVO_FIS.EMPRESA E",
    "                                                          WHERE E.CODIGO_EMPRESA = :CODIGO_EMPRESA))",
    " GROUP BY T.SEQUENCIAL_TITULO_PAGAR,",
    "          T.DATA_EMISSAO,",
    "          T.NUMERO_TITULO,",
    "          T.DATA_VENCIMENTO,",
    "          T.VALOR,",
    "          T.VALOR,",
    "          T.DATA_BAIXA,",
    "          T.ORIGEM,",
    "          T.SITUACAO_APROVACAO,",
    "          T.CODIGO_FORNECEDOR,",
    "          F.RAZAO_SOCIAL,",
    "          AF.ID_ADIANTAMENTO_FORNECEDOR,",
    "          T.CODIGO_EMPRESA) TMP WHERE TMP.VALOR_ABERTO > 0",
};

/// "dd/mm/yyyy" as a date value; Null for "//" or text that is not a date.
Variant dataDe(const std::string& texto) {
  platform::TDateTime d = 0;
  // "//" is a date whose day, month and year are all blank. It is tested first, and d is used only
  // after a successful conversion, so its initial 0 never becomes a date.
  if (texto == "//" || !platform::TryStrToDate(texto, d)) return Variant::Null();
  return Variant::FromDate(d);
}

// Leaves the table open and without rows whatever its state before, so a caller can Append
// straight away.
void reabreVazia(platform::db::TRxMemoryData& t) {
  t.Close();
  t.Open();
  t.EmptyTable();
}

}  // namespace

// Owns the document and the queries behind the form's public Q_ pointers. The data sources are
// declared after the queries they point to: members are destroyed in reverse order, so a source
// goes before its query.
struct TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo::Impl {
  platform::xml::TXMLDocument xml;
  TQuery formatoST, parametrosMateriais, verificaTransportadora, buscaNfe, tituloAdiantamento;
  platform::db::TDataSource dsFormatoST{&formatoST}, dsTituloAdiantamento{&tituloAdiantamento};
};

// Builds the queries first, then publishes their addresses, then gives them their SQL and hooks
// the handlers. The handlers capture this, so they must not outlive the form.
TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo::TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo(TComponent* owner)
    : TF_ImportacaoXML(owner, Geracao::V3), d(std::make_unique<Impl>()),
      m_consultas(std::make_unique<ConsultasCategoria>()) {
  m_consultas->Define(*this);
  ligaRegrasGrade();
  criaDocumentosVinculados();
  ligaRegrasDistribuicao();
  // Borrowed addresses of the queries inside Impl: never delete them. They must be assigned before
  // the DefineSql and DefineConsultasTransportadora calls below dereference them.
  Q_FormatoST = &d->formatoST;
  Q_ParametrosMateriais = &d->parametrosMateriais;
  Q_VerificaTransportadora = &d->verificaTransportadora;
  Q_BuscaNfe = &d->buscaNfe;
  Q_Titulo_Adiantamento = &d->tituloAdiantamento;
  DS_Titulo_Adiantamento = &d->dsTituloAdiantamento;
  // Fixed choices for the ICMS/ST format. In a UNION the column names come from the first SELECT,
  // and "order by 3" sorts on the index, which puts the blank choice (null ID) at the top.
  DefineSql(*Q_FormatoST, "Q_FormatoST",
            {" select null ID, '' DESCRICAO, 0 idx from dual", " union",
             " select 1 ID, 'ICMS Retido por ST' DESCRICAO, 1 idx from dual", " union",
             " select 2 ID, 'ICMS/ST Apurado no Momento da Entrada no Estabelecimento', 2 idxDESCRICAO from dual",
             " order by 3"});
  DefineConsultasTransportadora(*Q_ParametrosMateriais, *Q_VerificaTransportadora, *Q_BuscaNfe);
  btnPreview->OnClick = [this](TObject* s) { btnPreviewClick(s); };
  sbInserirTitulo->OnClick = [this](TObject* s) { sbInserirTituloClick(s); };
  sbExcluirTitulo->OnClick = [this](TObject* s) { sbExcluirTituloClick(s); };
  // As in the VCL, this runs on assignments made by code too, so the load's own appended rows
  // trigger the supplier lookup, not just the user's typing.
  RxMTitulos->FieldByName("Fornecedor").OnChange = [this](platform::db::TField&) { RxMTitulosfornecedorChange(); };
  Q_Titulo_Adiantamento->Name = "Q_Titulo_Adiantamento";
  Q_Titulo_Adiantamento->DatabaseName = "Data_Base";
  for (const char* l : kTituloAdiantamento) Q_Titulo_Adiantamento->SQL.Add(l);
  // Formats are applied after each opening, when the fields are there; a column that is not found
  // is skipped. ",0.00" shows 1234.5 with a thousands separator and two decimals.
  Q_Titulo_Adiantamento->AfterOpen = [](platform::db::TDataSet& q) {
    for (const char* campo : {"VALOR", "VALOR_ABERTO", "RESSARCIMENTO_ABERTO"})
      if (platform::db::TField* f = q.FindField(campo)) f->DisplayFormat = ",0.00";
  };
}

TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo::~TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo() {
  // Another opener may have put its own form in the global meanwhile, so it is cleared only when
  // it still points here.
  if (F_Nota_Entrada_DE_PARA_Produtos_V3_Novo == this) F_Nota_Entrada_DE_PARA_Produtos_V3_Novo = nullptr;
}

platform::xml::TXMLDocument& TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo::XMLDocument1() { return d->xml; }

void TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo::FormCreate(TObject* Sender) {
  TF_ImportacaoXML::FormCreate(Sender);
  // The flag is global, so a value left by an earlier multi-CT-e import would otherwise carry over
  // into this form. importaMultiCTe has to set it after the form is created for the same reason.
  entry_invoice::ImportacaoMultiCTe = false;
}

void TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo::FormClose(TObject* Sender, TCloseAction& Action) {
  // Set before the base handler, which takes Action by reference and so has the last word on it.
  Action = TCloseAction::caFree;
  TF_ImportacaoXML::FormClose(Sender, Action);
}

// ---- binding -------------------------------------------------------------------------------

void TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo::ExecutaWS(const std::string& sEspecie) {
  // Both bindings are dropped before the check. If the document is refused, CarregaDadosNotaFiscal
  // finds a null pointer and raises, instead of reading the previous document.
  DocXML = nullptr;
  DocXMLCTe = nullptr;
  const bool nfe = sEspecie == "NFE";
  // The text is not a parameter: the openers call CarregaXML first, and what gets checked here is
  // the form's own document.
  TriagemResult r = TriaXML(d->xml, nfe ? TipoDocumento::NFe : TipoDocumento::CTe);
  if (!r) throw EImportacaoXML(MensagemErroImportacao(r.motivo, nChaveAcesso));
  if (nfe) {
    DocXML = documents::nfe400::GetnfeProc(d->xml);
    auto* inf = DocXML->Get_NFe()->Get_infNFe();
    CNPJDestinatario = inf->Get_dest()->Get_CNPJ();
    // A recipient or issuer who is an individual has a CPF and no CNPJ. The CNPJ members may
    // therefore hold a CPF, and the supplier searches by CGC then run with that number.
    if (CNPJDestinatario.empty()) CNPJDestinatario = inf->Get_dest()->Get_CPF();
    CNPJEmitente = inf->Get_emit()->Get_CNPJ();
    if (CNPJEmitente.empty()) CNPJEmitente = inf->Get_emit()->Get_CPF();
    return;
  }
  DocXMLCTe = documents::cte200::GetcteProc(d->xml);
  auto* inf = DocXMLCTe->Get_CTe()->Get_infCte();
  CNPJDestinatario = inf->Get_dest()->Get_CNPJ();
  if (CNPJDestinatario.empty()) CNPJDestinatario = inf->Get_dest()->Get_CPF();
  CNPJEmitente = inf->Get_emit()->Get_CNPJ();
}

// ---- load ----------------------------------------------------------------------------------

double TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo::TotalAdiantamentos() {
  // Walks the table and leaves its cursor at the end, so a caller that needs a certain row must
  // position itself again. Rows of 300 and 200 flagged as advances and an installment of 500 give
  // 500.
  double total = 0;
  for (RxMTitulos->First(); !RxMTitulos->Eof(); RxMTitulos->Next())
    if (RxMTitulos->FieldByName("Adiantamento").AsInteger() == 1) total += RxMTitulos->FieldByName("Valor").AsFloat();
  return total;
}

// Runs in a fixed order: read the document, reset the form, copy the values, resolve the issuer,
// offer the advances, then create the installments from what the advances leave. The advances need
// the issuer's code, and the installments need the advance total, so these stages cannot change
// places.
void TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo::CarregaDadosNotaFiscal() {
  // nEspecie is set by the opener and must agree with the text given to ExecutaWS. If they differ,
  // the binding tested below is the null one and the load is refused.
  const bool cte = nEspecie != "NFE";
  if ((cte && !DocXMLCTe) || (!cte && !DocXML))
    throw EImportacaoXML(MensagemErroImportacao("documento não carregado", nChaveAcesso));
  // Every value is read and converted before anything changes on the form.
  DocumentoLido lido;
  LeituraResult leitura = cte ? LeDocumentoCTe(*DocXMLCTe, lido) : LeDocumentoNFe(*DocXML, lido);
  if (!leitura) throw EImportacaoXML(MensagemErroImportacao(leitura.motivo, nChaveAcesso));

  Q_FormatoST->Close();
  Q_FormatoST->Open();
  // Running number of the installments, advanced inside geraParcelas. Advance rows do not use it:
  // their Sequencial is the key of the payable title.
  int sequencia = 1;
  edt_CategoriaEntrada->SetText("");
  DataEmissao.clear();
  edt_DataEmi->SetText("");
  TipoDocumentoXML = cte ? "CTe" : "NFe";
  cxGrid1->SetHeight(cte ? 210 : 262);
  pTituloPagar->SetVisible(cte);
  // RxMTitulos and RxMemoryDocRelacionados are not in this list: they are emptied further down,
  // once the issuer is known. An unknown issuer therefore stops the load with these five tables
  // already empty and the titles untouched.
  for (platform::db::TRxMemoryData* t : {RxMemoryData, RxMDistribuicaoCusto, RxMemoryOrdemCompra, RxMemoryBO,
                                          RxMemoryOcAnimais})
    reabreVazia(*t);
  Q_ParametrosMateriais->Close();
  Q_ParametrosMateriais->ParamByName("codigo_empresa").SetAsFloat(CodigoEmpresa);
  Q_ParametrosMateriais->Open();

  ChaveAcessoNFe = lido.ChaveAcessoNFe;
  DataEmissao = lido.DataEmissao;
  NumeroNota = lido.NumeroNota;
  Serie = lido.Serie;
  Especie = lido.Especie;
  ValorTotal = lido.ValorTotal;
  valorServico = lido.valorServico;
  DespesasAcessorias = lido.DespesasAcessorias;
  Descontos = lido.Descontos;
  TotalProdutos = lido.TotalProdutos;
  ValorIPINota = lido.ValorIPINota;
  ValorFrete = lido.ValorFrete;
  SubstituicaoICMS = lido.SubstituicaoICMS;
  if (cte) {
    // A transport document carries no IPI, so the value is fixed at zero. The municipalities and
    // states of the route are likewise assigned for a CT-e alone; an NF-e leaves these members as
    // they were.
    ValorIPI = "0";
    cMunicipioOrigem = lido.cMunicipioOrigem;
    cMunicipioDestino = lido.cMunicipioDestino;
    UFIni = lido.UFIni;
    UFFim = lido.UFFim;
  }
  btnPreview->SetVisible(!cte);
  grpDocReferenciados->SetVisible(cte);

  // ---- issuer entity ----
  const std::optional<EmitenteLido> emitente = BuscaEmitente(codigo_fornecedor, CNPJEmitente);
  if (!emitente) throw platform::Exception("Entidade não cadastrada");
  AplicaEmitente(*this, *emitente);
  // Copied after AplicaEmitente has worked on the form, so that a supplier code it sets is the one
  // kept here.
  codFornecNf = codFornec;
  // A reference into emitente, which lives until the end of the method; the title rows below reuse
  // it.
  const std::string& nome = emitente->Nome;
  const Variant emissao = dataDe(DataEmissao);
  // A date that came from the document is shown and locked. With "//" or text that is not a date,
  // the box stays blank, as cleared above, and open for typing.
  if (DataEmissao != "//" && !emissao.IsNull()) {
    edt_DataEmi->SetDate(emissao.AsDateTime());
    edt_DataEmi->SetEnabled(false);
  } else {
    edt_DataEmi->SetEnabled(true);
  }

  auto empresa = core::NovaQuery();
  empresa->SQL.Add("SELECT UF FROM TALVO_FIS.EMPRESA WHERE CODIGO_EMPRESA = :CODIGO_EMPRESA");
  empresa->ParamByName("CODIGO_EMPRESA").SetAsFloat(CodigoEmpresa);
  empresa->Open();
  UfDestinatario = empresa->IsEmpty() ? "" : empresa->FieldByName("UF").AsString();
  L_Documento->SetCaption(NumeroNota);
  L_Valor->SetCaption(ValorTotal);

  PesoBruto = lido.PesoBruto;
  EspVol = lido.EspVol;
  PesoLiquido = lido.PesoLiquido;
  PlacaTransporte = lido.PlacaTransporte;
  UFTransportadora = lido.UFTransportadora;

  // ---- advances ----
  reabreVazia(*RxMTitulos);
  reabreVazia(*RxMemoryDocRelacionados);
  // The advance query leaves out titles listed in TALVO.CLAUSULA_IN under key 1. This call uses
  // the same key and must come before the Open, or numbers left from an earlier selection would
  // hide open advances.
  core::LimpaClausulaIn(1);
  Q_Titulo_Adiantamento->Close();
  Q_Titulo_Adiantamento->ParamByName("CGC_FORNECEDOR").SetAsString(CNPJEmitente);
  Q_Titulo_Adiantamento->ParamByName("CODIGO_EMPRESA").SetAsFloat(CodigoEmpresa);
  Q_Titulo_Adiantamento->Open();
  // Needed before the advances are handled: it caps the single advance and is the total handed to
  // the picker.
  nValotTotalNF = lido.nValotTotalNF;
  // None found asks nothing, exactly one is offered directly, and two or more go through the
  // picker.
  const int adiantamentos = Q_Titulo_Adiantamento->RecordCount();
  if (adiantamentos == 1) {
    if (MessageDlg("Foi localizado um título de adiantamento lançado para esse fornecedor. Deseja adicionar esse "
                   "título na Nota Entrada?",
                   TMsgDlgType::mtConfirmation, mbYesNo) == mrYes) {
      TQuery& t = *Q_Titulo_Adiantamento;
      const double aberto = t.FieldByName("VALOR_ABERTO").AsFloat();
      RxMTitulos->Append();
      // The advance never exceeds the document: 800 open against a total of 500 takes 500, while
      // 300 open takes 300. A document total of 0 gives a row of 0.
      RxMTitulos->FieldByName("Valor").SetAsFloat(aberto > nValotTotalNF ? nValotTotalNF : aberto);
      RxMTitulos->FieldByName("NumeroDuplicata").SetAsString(t.FieldByName("NUMERO_TITULO").AsString());
      RxMTitulos->FieldByName("DataVencimento").SetValue(t.FieldByName("DATA_VENCIMENTO").Value());
      // The document's issuer, even when the title belongs to another supplier of the same family.
      // The code goes in before RazaoSocial because its change handler looks up the name; the
      // issuer's name written next is the one that stays.
      RxMTitulos->FieldByName("Fornecedor").SetAsFloat(codFornec);
      RxMTitulos->FieldByName("RazaoSocial").SetAsString(nome);
      RxMTitulos->FieldByName("Sequencial").SetValue(t.FieldByName("SEQUENCIAL_TITULO_PAGAR").Value());
      RxMTitulos->FieldByName("SequencialTitulo").SetValue(t.FieldByName("SEQUENCIAL_TITULO_PAGAR").Value());
      RxMTitulos->FieldByName("Aprovado").SetValue(t.FieldByName("SITUACAO_APROVACAO").Value());
      // This mark is what TotalAdiantamentos adds up; installment rows never set it.
      RxMTitulos->FieldByName("Adiantamento").SetAsInteger(1);
      RxMTitulos->Post();
    }
  } else if (adiantamentos >= 2) {
    if (MessageDlg("Foram localizados adiantamentos lançados para esse fornecedor. Deseja selecionar os títulos "
                   "para adicionar na Nota Entrada?",
                   TMsgDlgType::mtConfirmation, mbYesNo) == mrYes) {
      // The picker finds its caller through the global, so it must point here while the picker is
      // open. The guards unwind in reverse order: the picker is freed first, then the previous
      // form is put back, also when an exception passes through.
      auto* anterior = F_Nota_Entrada_DE_PARA_Produtos_V3_Novo;
      F_Nota_Entrada_DE_PARA_Produtos_V3_Novo = this;
      platform::UndoGuard volta([anterior] { F_Nota_Entrada_DE_PARA_Produtos_V3_Novo = anterior; });
      auto* picker = Create<TF_Nota_Entrada_Detalhe_Titulo_Adiantamento_V3>(Application);
      F_Nota_Entrada_Detalhe_Titulo_Adiantamento_V3 = picker;
      platform::UndoGuard libera([picker] {
        F_Nota_Entrada_Detalhe_Titulo_Adiantamento_V3 = nullptr;
        picker->Free();
      });
      // Must be set before the form is shown. The result of ShowModal is not used: a selection
      // counts only through the advance rows found in RxMTitulos afterwards.
      picker->rVALOR_TOTAL = nValotTotalNF;
      picker->ShowModal();
    }
  }

  // ---- installments ----
  const double A = TotalAdiantamentos();
  // The list is taken by value because the deduction changes it, leaving the document's own
  // installments intact. Advances are used up in due order: 500 against installments of 300 and
  // 400 leaves 0 and 200.
  auto geraParcelas = [&](std::vector<ParcelaLida> parcelas) {
    DeduzAdiantamentos(parcelas, A);
    for (const ParcelaLida& p : parcelas) {
      RxMTitulos->Append();
      RxMTitulos->FieldByName("Fornecedor").SetAsFloat(codFornec);
      RxMTitulos->FieldByName("RazaoSocial").SetAsString(nome);
      RxMTitulos->FieldByName("Sequencial").SetAsInteger(sequencia++);
      // An installment without a value leaves the field unset rather than writing 0.
      if (p.Valor) RxMTitulos->FieldByName("Valor").SetAsFloat(*p.Valor);
      RxMTitulos->FieldByName("NumeroDuplicata").SetAsString(p.NumeroDuplicata);
      // A missing or unreadable due date becomes Null and does not stop the load.
      RxMTitulos->FieldByName("DataVencimento").SetValue(dataDe(p.DataVencimento));
      RxMTitulos->FieldByName("Aprovado").SetAsInteger(0);
      RxMTitulos->Post();
    }
  };
  // Advances that reach the total leave nothing to pay in installments: with a total of 1000,
  // advances of 400 still create them and advances of 1000 do not. A document total of 0 is let
  // through explicitly, because 0 < 0 would otherwise drop its installments.
  if (nValotTotalNF == 0 || A < nValotTotalNF) {
    if (!cte) {
      geraParcelas(lido.Parcelas);
    } else {
      Q_VerificaTransportadora->Close();
      Q_VerificaTransportadora->ParamByName("codigo_fornecedor").SetAsFloat(codFornec);
      const Variant categoria = SeqCategoriaEntrada();
      // With no category, or a text that is not a number, the search runs with category 0.
      Q_VerificaTransportadora->ParamByName("sequencial_categoria_entrada")
          .SetAsFloat(categoria.IsClear() ? 0 : core::TextoParaValor(categoria.AsString(), 0));
      Q_VerificaTransportadora->Open();
      // Manual insertion and deletion are allowed first, undoing a lock left by an earlier load,
      // and are switched off again below when the carrier's rules own the titles.
      sbInserirTitulo->SetEnabled(true);
      sbExcluirTitulo->SetEnabled(true);
      // Without a row for this carrier and category, or with the automatic flag not at 1, the
      // CT-e's own installments are used.
      if (Q_VerificaTransportadora->IsEmpty() ||
          Q_VerificaTransportadora->FieldByName("GERA_TITULO_FRETE_AUTO").AsInteger() != 1) {
        geraParcelas(lido.Parcelas);
      } else {
        // The carrier's plan is applied once the category is chosen (geraTitulosAutomaticos).
        sbInserirTitulo->SetEnabled(false);
        sbExcluirTitulo->SetEnabled(false);
      }
    }
  }

  // ---- related documents ----
  if (cte) {
    reabreVazia(*RxMemoryDocRelacionados);
    PreencheDocumentosRelacionados(*this, *Q_BuscaNfe, lido.Relacionados);
  }

  Confere = true;
  // The label disappears only when the entry date is filled in and the category is a number other
  // than zero; StrToIntDef turns blank or non-numeric text into 0.
  lbPreenchimento->SetVisible(!(!edt_Data->Text().empty() &&
                                platform::StrToIntDef(edt_CategoriaEntrada->Text(), 0) != 0));
  HabilitaDesabilitaColunasImpostoAuto();
}

void TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo::AbrePesquisaDePara(const std::string& SQL, Variant& Valor,
                                                                  int CampoPadrao) {
  Valor = abrePesquisa(SQL, CampoPadrao);
}

void TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo::btnPreviewClick(TObject*) {
  entry_invoice::TF_Nota_Entrada_Novo* lista = entry_invoice::F_Nota_Entrada_Novo;
  // The next line dereferences lista, so this relies on Indisponivel not returning. The server
  // address, the HTTP component and the delimiter all belong to the list form.
  if (!lista || lista->ServerURL.empty()) core::Indisponivel("O DANFE sem o gerenciador e-Doc configurado");
  const std::string erro = AbreDanfe(*lista->IdHTTP1, lista->ServerURL, lista->e_delimitador, nChaveAcesso);
  if (!erro.empty()) MessageDlg(erro, TMsgDlgType::mtWarning, mbOK);
}

// ---- the XML tab's road ----------------------------------------------------------------------

void ImportaNFe(TComponent* owner, const TImportacaoNFe& nota) {
  // The order matters: the text is loaded before ExecutaWS checks it, and ExecutaWS supplies the
  // CNPJ the supplier search needs. The data load is not called here, unlike in importaMultiCTe,
  // which does it without showing the form.
  auto* f = Create<TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo>(owner);
  F_Nota_Entrada_DE_PARA_Produtos_V3_Novo = f;
  // Covers every way out, including a refusal raised by ExecutaWS before the form is ever shown.
  platform::UndoGuard libera([f] {
    if (F_Nota_Entrada_DE_PARA_Produtos_V3_Novo == f) F_Nota_Entrada_DE_PARA_Produtos_V3_Novo = nullptr;
    f->Release();
  });
  f->CodigoEmpresa = nota.CodigoEmpresa;
  f->UfEmpresa = nota.UfEmpresa;
  f->nChaveAcesso = nota.ChaveAcesso;
  f->CarregaXML(nota.Xml);
  f->ExecutaWS("NFE");
  auto q = core::NovaQuery();
  // Several suppliers may share one CGC; the ordering makes the lowest code the one taken, so the
  // choice is repeatable. With none found the code is 0 and the load decides on the issuer.
  q->SQL.Add("SELECT CODIGO_FORNECEDOR FROM TALVO_MAT.FORNECEDOR WHERE CGC = :CGC ORDER BY CODIGO_FORNECEDOR");
  q->ParamByName("CGC").SetAsString(f->CNPJEmitente);
  q->Open();
  f->codigo_fornecedor = q->IsEmpty() ? 0 : q->FieldByName("CODIGO_FORNECEDOR").AsFloat();
  f->nEspecie = "NFE";
  f->ShowModal();
}

// ---- the list's import tabs ------------------------------------------------------------------------

namespace {

/// The form into its global, owned by the list; released however the work ends.
class FormDaLista {
 public:
  explicit FormDaLista(entry_invoice::TF_Nota_Entrada_Novo& lista)
      : f(Create<TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo>(&lista)) {
    F_Nota_Entrada_DE_PARA_Produtos_V3_Novo = f;
  }
  // The global is cleared before the release, so nobody can reach through it a form that is on its
  // way out.
  ~FormDaLista() {
    if (F_Nota_Entrada_DE_PARA_Produtos_V3_Novo == f) F_Nota_Entrada_DE_PARA_Produtos_V3_Novo = nullptr;
    f->Release();
  }
  // A copy would release the same form twice.
  FormDaLista(const FormDaLista&) = delete;
  FormDaLista& operator=(const FormDaLista&) = delete;
  TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo* const f;
};

// Returns the layout version of a CT-e, or "" when the root has no versao attribute. When the
// caller passes a document, the text is parsed into it and can be reused by the import; otherwise
// a local one serves and is dropped, which is why the result is a string of its own.
std::string versaoLayoutCTe(const std::string& xml, platform::xml::TXMLDocument* lido) {
  platform::xml::TXMLDocument proprio;
  platform::xml::TXMLDocument& doc = lido ? *lido : proprio;
  TriagemResult r = Triagem(doc, xml, TipoDocumento::CTe);
  if (!r) throw EImportacaoXML(r.motivo);
  // read without creating the attribute: the tree goes on to the form as it was loaded
  platform::xml::TXMLNode* raiz = doc.DocumentElement();
  return raiz->HasAttribute("versao") ? raiz->GetAttribute("versao") : std::string();
}

// Imports and saves one CT-e without showing the form, filling in by code what a user would type.
// An exception at any step leaves through FormDaLista, which releases the form.
void importaMultiCTe(entry_invoice::TF_Nota_Entrada_Novo& lista, const entry_invoice::TDocumentoImportacao& doc,
                     const entry_invoice::TDadosMultiCTe& dados) {
  FormDaLista forma(lista);
  TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo& f = *forma.f;
  f.CodigoEmpresa = doc.CodigoEmpresa;
  f.UfEmpresa = doc.UfEmpresa;
  f.nChaveAcesso = doc.ChaveAcesso;
  f.nEspecie = "CTE";
  // Must follow the creation of the form, because FormCreate clears this flag.
  entry_invoice::ImportacaoMultiCTe = true;
  f.CarregaXML(doc.Xml, doc.Lido);
  f.ExecutaWS("CTE");
  f.HabilitaDesabilitaImpostoEntradaAutomatico();
  f.CarregaDadosNotaFiscal();
  // Placed after the load, which fills in the emission date from the document and blanks the
  // category. Emission and entry date both take the date given by the list.
  f.edt_DataEmi->SetDate(dados.Emissao);
  f.edt_Data->SetDate(dados.Emissao);
  f.edt_CategoriaEntrada->SetText(platform::FloatToStr(dados.Categoria));
  // Setting the text by code does not leave the field, so the exit handler that checks and applies
  // the category is called by hand.
  f.edt_CategoriaEntradaExit(f.edt_CategoriaEntrada);
  f.MultiCte_CONTA = dados.Conta;
  f.MultiCte_OBJETO_CUSTO = dados.ObjetoCusto;
  f.MultiCte_DESCR_CONTA_CONTABIL_MC = dados.DescricaoConta;
  f.MultiCte_DESCR_OBJETO_CUSTO_MC = dados.DescricaoObjetoCusto;
  // Comes last, once dates, category, account and cost object are in place. A failed save raises,
  // and the caller receives the exception.
  f.B_GravaClick(f.B_Grava);
}

// Opens the form for the user with either kind of document. The supplier lookup belongs to the
// caller and arrives as a function, because the issuer's CNPJ is known only after ExecutaWS.
void geraEntrada(entry_invoice::TF_Nota_Entrada_Novo& lista, const entry_invoice::TDocumentoImportacao& doc,
                 const std::function<double(const std::string&)>& fornecedor) {
  FormDaLista forma(lista);
  TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo& f = *forma.f;
  f.CodigoEmpresa = doc.CodigoEmpresa;
  f.UfEmpresa = doc.UfEmpresa;
  f.nChaveAcesso = doc.ChaveAcesso;
  f.CarregaXML(doc.Xml, doc.Lido);
  f.ExecutaWS(doc.Especie);
  // Called for a CT-e as well, though its code is kept only for an NF-e; whatever the function
  // raises stops the import before the form appears.
  const double codigo = fornecedor(f.CNPJEmitente);
  if (doc.Especie == "NFE") f.codigo_fornecedor = codigo;
  // Company and key are assigned again after the binding and the supplier lookup, so the form
  // opens with the list's values whatever those steps did to it.
  f.CodigoEmpresa = doc.CodigoEmpresa;
  f.nChaveAcesso = doc.ChaveAcesso;
  f.nEspecie = doc.Especie;
  f.ShowModal();
}

// The constant exists for its side effect: its initialization at program start registers the three
// functions with the list's module. The && chain stops at the first registration that returns
// false, leaving the later ones undone. This object file must be linked in for the hooks to exist.
const bool kRegistrado = entry_invoice::VersaoLayoutCTe().Registra(&versaoLayoutCTe) &&
                         entry_invoice::ImportaMultiCTeV3().Registra(&importaMultiCTe) &&
                         entry_invoice::GeraEntradaV3().Registra(&geraEntrada);

}  // namespace

}  // namespace xml_import::generation3
