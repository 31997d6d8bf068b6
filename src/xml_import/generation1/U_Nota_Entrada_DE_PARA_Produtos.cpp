// U_Nota_Entrada_DE_PARA_Produtos.cpp - the generation-1 import form: its
// queries, the binding, the document load and the CT-e titles.
#include "xml_import/generation1/U_Nota_Entrada_DE_PARA_Produtos.h"

#include "core/RotinasBanco.h"
#include "core/forms/Contratos.h"
#include "core/forms/NumEdit.h"
#include "core/utils/Valores.h"
#include "documents/cte/procCTe_v104.h"
#include "documents/nfe_legacy/procNFe_v200.h"
#include "platform/SysUtils.h"
#include "platform/db/MemoryData.h"
#include "platform/db/Query.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/cxGrid.h"
#include "platform/xml/XMLDocument.h"
#include "xml_import/Triagem.h"
#include "xml_import/generation1/LeituraDocumento.h"

namespace xml_import::generation1 {

using namespace platform::vcl;
using platform::Variant;
using platform::db::TQuery;

TF_Nota_Entrada_DE_PARA_Produtos* F_Nota_Entrada_DE_PARA_Produtos = nullptr;
// Set by CarregaDadosNotaFiscal to "CTe" or "NFe", and compared with exactly that spelling, unlike
// nEspecie, which is compared with "NFE". It is empty until the first load, so the title buttons
// and F3 do nothing before then.
std::string TipoDocumentoXML;

namespace {

/// "dd/mm/yyyy" as a date value; Null for "//" or text that is not a date.
Variant dataDe(const std::string& texto) {
  platform::TDateTime d = 0;
  if (texto == "//" || !platform::TryStrToDate(texto, d)) return Variant::Null();
  return Variant::FromDate(d);
}

/// The carrier's installment rules, the rows of Q_VerificaTransportadora in their order.
std::vector<RegraParcela> regrasDaTransportadora(TQuery& q) {
  // The query sorts by installment number, and that order is kept here. ULTIMA_PARCELA comes from
  // a window maximum, so with three installments each row carries 3.
  std::vector<RegraParcela> regras;
  for (q.First(); !q.Eof(); q.Next())
    regras.push_back({q.FieldByName("NUMERO").AsInteger(), q.FieldByName("PERCENTUAL").AsFloat(),
                      q.FieldByName("DIAS_VENCIMENTO").AsInteger(),
                      q.FieldByName("CRITERIO_APROVACAO_PARCELAS").AsString(),
                      q.FieldByName("ULTIMA_PARCELA").AsInteger()});
  return regras;
}

// Leaves the memory table open with no rows, ready for Append, whatever state it was in.
void reabreVazia(platform::db::TRxMemoryData& t) {
  t.Close();
  t.Open();
  t.EmptyTable();
}

}  // namespace

// Owns what the form's Q_ pointers refer to, so those pointers are valid for as long as the form
// lives.
struct TF_Nota_Entrada_DE_PARA_Produtos::Impl {
  platform::xml::TXMLDocument xml;
  TQuery parametrosMateriais, verificaTransportadora, buscaNfe;
  // Kept after the load so that geraTitulosAutomaticos can go back to the document's own
  // installments without reading the XML again.
  DocumentoLido lido;  ///< the document as the load read it
};

// Wires the form on top of controls the base constructor has already built, such as L_Documento
// and RxMTitulos. The Q_ pointers are set before DefineSql uses them, and the two order buttons
// are made before criaOrdensCompra attaches their handlers.
TF_Nota_Entrada_DE_PARA_Produtos::TF_Nota_Entrada_DE_PARA_Produtos(TComponent* owner)
    : TF_ImportacaoXML(owner, Geracao::V1), d(std::make_unique<Impl>()) {
  SetName("F_Nota_Entrada_DE_PARA_Produtos");
  SetCaption("Importação de XML");
  Q_ParametrosMateriais = &d->parametrosMateriais;
  Q_VerificaTransportadora = &d->verificaTransportadora;
  Q_BuscaNfe = &d->buscaNfe;
  DefineSql(*Q_ParametrosMateriais, "Q_ParametrosMateriais",
            {"select p.codigo_tipo_ligacao,", "       p.codigo_grupo_tensao", "  from talvo_mat.parametro_materiais p",
             " where p.codigo_empresa = :codigo_empresa"});
  // Returns one row per installment of the carrier's rule. The flag is 1 when the category is
  // marked as freight, the carrier has a rule and the configuration turns the feature on. The
  // outer joins keep a supplier that is not a carrier, with flag 0. The category is matched by its
  // parameter alone, so an unknown one gives no rows at all; callers treat both cases as "use the
  // document's installments".
  DefineSql(*Q_VerificaTransportadora, "Q_VerificaTransportadora",
            {"SELECT CASE WHEN NVL(c.frete, 0) = 1 AND NVL(t.id_transp_parametros_regras, 0) > 0 and "
             "NVL(cs.utiliza_fechamento_fin_frete, 0) = 1 THEN 1 ELSE 0 END gera_titulo_frete_auto,",
             "       p.numero,", "       p.percentual,", "       p.dias_vencimento,", "       t.razao_social,",
             "       nvl(t.criterio_aprovacao_parcelas, 'T') criterio_aprovacao_parcelas,",
             "       max(p.numero) over() ultima_parcela", "  from talvo_mat.categoria_nota_entrada c,",
             "       talvo_mat.fornecedor f,", "       talvo_ven.transportadora t,",
             "       talvo_ven.transp_parametros_parcelas p,", "       talvo.config_talvo cs",
             " WHERE t.id_transp_parametros_regras = p.id_transp_parametros_regras(+)",
             "   AND f.id_entidade = t.id_entidade(+)", "   AND f.codigo_fornecedor = :codigo_fornecedor",
             "   AND c.sequencial_categoria_entrada = :sequencial_categoria_entrada", " ORDER BY p.numero"});
  // Looks up a related NF-e by access key within the current company, to complete the CT-e's
  // related documents.
  DefineSql(*Q_BuscaNfe, "Q_BuscaNfe",
            {"SELECT t.id_nota_fiscal,", "       t.tipo_documento,", "       t.sequencial_nota,", "       t.especie,",
             "       t.serie,", "       t.numero_documento,", "       t.data_emissao",
             "  FROM talvo_nfe.nota_fiscal t", " WHERE chave_Acesso  = :chave_acesso",
             "   AND t.codigo_empresa = :codigo_empresa"});

  auto* cabecalho = L_Documento->Parent();
  auto botao = [&](const char* nome, const char* caption, int x, const char* hint) {
    auto* b = new TSpeedButton(this);
    b->SetName(nome);
    b->SetParent(cabecalho);
    // under the orders memo, inside the header
    b->SetBounds(x, 111, 70, 18);
    b->SetCaption(caption);
    b->SetHint(hint);
    return b;
  };
  // At x 370 and 70 wide this button ends at 440, which leaves a gap of 2 before the next one at
  // 442.
  B_OrdemCompra = botao("B_OrdemCompra", "Ordem", 370, "Ordem de Compra");
  B_LimpaOC = botao("B_LimpaOC", "Limpar", 442, "Limpar");
  sbInserirTitulo->SetHint("Inclui Titulo");
  sbExcluirTitulo->SetHint("Exclui Titulo");
  sbInserirTitulo->OnClick = [this](TObject* s) { sbInserirTituloClick(s); };
  sbExcluirTitulo->OnClick = [this](TObject* s) { sbExcluirTituloClick(s); };
  // the supplier is checked before the value is taken, so a refused code leaves the one before
  RxMTitulos->FieldByName("Fornecedor").OnValidate = [this](platform::db::TField& f) { RxMTitulosfornecedorChange(f); };
  if (TcxGridColumn* fornecedor = cxGrid2DBTableView1->GetColumnByFieldName("Fornecedor"))
    fornecedor->Properties.OnButtonClick = [this](TObject* s, int) {
      cxGrid2DBTableView1FornedeorPropertiesButtonClick(s);
    };
  criaConsultasMapeamento();
  ligaEventosItens();
  criaOrdensCompra();
}

// The global is cleared only if it still points at this form, so destroying an older instance does
// not lose a newer one.
TF_Nota_Entrada_DE_PARA_Produtos::~TF_Nota_Entrada_DE_PARA_Produtos() {
  if (F_Nota_Entrada_DE_PARA_Produtos == this) F_Nota_Entrada_DE_PARA_Produtos = nullptr;
}

platform::xml::TXMLDocument& TF_Nota_Entrada_DE_PARA_Produtos::XMLDocument1() { return d->xml; }

// ---- binding -------------------------------------------------------------------------------

void TF_Nota_Entrada_DE_PARA_Produtos::ExecutaWS(const std::string& sEspecie) {
  // Everything from the previous document is dropped before parsing. If the triage then fails,
  // both bindings are null and CarregaDadosNotaFiscal refuses to load instead of showing stale
  // data.
  DocXML = nullptr;
  DocXMLCTe = nullptr;
  CNPJEmitente.clear();
  CNPJEmitenteCTe.clear();
  CNPJTipoCTe.clear();
  CNPJDestinatario.clear();
  // The test is case sensitive, and any text other than "NFE" is handled as a CT-e.
  const bool nfe = sEspecie == "NFE";
  // Triagem is given the XML text and the expected document type. A refusal becomes an import
  // error carrying its reason and the access key.
  TriagemResult r = Triagem(d->xml, TextoXML(), nfe ? TipoDocumento::NFe : TipoDocumento::CTe);
  if (!r) throw EImportacaoXML(MensagemErroImportacao(r.motivo, nChaveAcesso));
  if (nfe) {
    DocXML = documents::nfe200::GetnfeProc(d->xml);
    auto* inf = DocXML->Get_NFe()->Get_infNFe();
    CNPJDestinatario = inf->Get_dest()->Get_CNPJ();
    // A recipient who is a natural person has a CPF and no CNPJ, so the CPF takes its place in the
    // same field.
    if (CNPJDestinatario.empty()) CNPJDestinatario = inf->Get_dest()->Get_CPF();
    CNPJEmitente = inf->Get_emit()->Get_CNPJ();
    return;
  }
  DocXMLCTe = documents::cte104::GetcteProc(d->xml);
  auto* inf = DocXMLCTe->Get_CTe()->Get_infCte();
  CNPJDestinatario = inf->Get_dest()->Get_CNPJ();
  if (CNPJDestinatario.empty()) CNPJDestinatario = inf->Get_dest()->Get_CPF();
  CNPJEmitente = inf->Get_emit()->Get_CNPJ();
  TomadorCTe tomador = BuscaCNPJTomadorCTe(*inf);
  // Despite its name, this field receives the number of the party BuscaCNPJTomadorCTe returns; the
  // issuer's own CNPJ is in CNPJEmitente.
  CNPJEmitenteCTe = std::move(tomador.CNPJ);
  CNPJTipoCTe = std::move(tomador.Tipo);
}

// ---- load ----------------------------------------------------------------------------------

void TF_Nota_Entrada_DE_PARA_Produtos::CarregaDadosNotaFiscal() {
  const bool cte = nEspecie != "NFE";
  // The binding must match the document kind, so ExecutaWS has to have succeeded for this same
  // kind first.
  if ((cte && !DocXMLCTe) || (!cte && !DocXML))
    throw EImportacaoXML(MensagemErroImportacao("documento não carregado", nChaveAcesso));
  // Every value is read and converted before anything changes on the form.
  DocumentoLido lido;
  LeituraResult leitura = cte ? LeDocumentoCTe(*DocXMLCTe, lido) : LeDocumentoNFe(*DocXML, lido);
  // Thrown while the form still shows its previous contents, since the reading went into a local
  // variable.
  if (!leitura) throw EImportacaoXML(MensagemErroImportacao(leitura.motivo, nChaveAcesso));
  d->lido = lido;

  int sequencia = 1;
  edt_CategoriaEntrada->SetText("");
  // Set before the titles are built, because the title and key handlers decide by this value.
  TipoDocumentoXML = cte ? "CTe" : "NFe";
  // A CT-e's items leave room for its titles' buttons; an NF-e's reach the lower groups.
  cxGrid1->SetHeight(cte ? 135 : grpTituloPagar->Top() - cxGrid1->Top() - 6);
  pTituloPagar->SetVisible(cte);
  reabreVazia(*RxMemoryData);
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
  GValorIPI = ValorIPINota = lido.ValorIPINota;
  ValorFrete = lido.ValorFrete;
  SubstituicaoICMS = lido.SubstituicaoICMS;
  // Purchase orders and the DANFE preview apply to an NF-e; the related documents group below is
  // shown for a CT-e.
  for (TControl* c : std::initializer_list<TControl*>{Memo_OrdemCompra, B_OrdemCompra, btnPreview, B_LimpaOC})
    c->SetVisible(!cte);
  // Found by the name criaOrdensCompra gave it; if no such component exists, nothing happens.
  if (auto* itensCompra = dynamic_cast<TControl*>(FindComponent("grdItensCompra"))) itensCompra->SetVisible(!cte);
  grpDocReferenciados->SetVisible(cte);

  // ---- issuing entity ----
  auto entidade = core::NovaQuery();
  entidade->SQL.Add("SELECT E.ID_ENTIDADE, E.NOME, E.UF, F.CODIGO_FORNECEDOR");
  entidade->SQL.Add("  FROM TALVO_VEN.ENTIDADE E, TALVO_MAT.FORNECEDOR F, TALVO_FIN.CLIENTE C ");
  entidade->SQL.Add(" WHERE E.ID_ENTIDADE = F.ID_ENTIDADE(+)   ");
  entidade->SQL.Add("   AND E.ID_ENTIDADE = C.ID_ENTIDADE(+)   ");
  // A supplier code already known decides which entity is used. With code 0 the issuer's CNPJ
  // does, and the outer join then also accepts an entity that is not registered as a supplier.
  if (codigo_fornecedor != 0) {
    entidade->SQL.Add("AND F.CODIGO_FORNECEDOR = :CODIGO_FORNECEDOR");
    entidade->ParamByName("CODIGO_FORNECEDOR").SetAsFloat(codigo_fornecedor);
  } else {
    entidade->SQL.Add("AND E.CPF_CNPJ = :CNPJ");
    entidade->ParamByName("CNPJ").SetAsString(CNPJEmitente);
  }
  entidade->Open();
  if (entidade->IsEmpty()) {
    Application->MessageBox("Entidade não cadastrada", "Importação XML", MB_ICONINFORMATION);
    // Abort raises a silent exception, so the user sees just the message above and no titles are
    // built for an unknown issuer.
    platform::Abort();
  }
  codFornec = entidade->FieldByName("ID_ENTIDADE").AsFloat();
  codigo_fornecedor = codFornec;
  // the titles and the carrier's rules name the issuer's supplier code, not its entity
  const Variant fornecedor = entidade->FieldByName("CODIGO_FORNECEDOR").Value();
  // An entity without a supplier record has no code, so its entity number is used instead.
  m_fornecedorTitulos = fornecedor.IsClear() ? codFornec : fornecedor.AsFloat();
  UF = entidade->FieldByName("UF").AsString();
  const std::string nome = entidade->FieldByName("NOME").AsString();
  L_Remetente->SetCaption(nome);
  const Variant emissao = dataDe(DataEmissao);
  // A readable emission date is filled in and locked. If the text is no valid date, the field
  // stays enabled so that the user can type one.
  edt_DataEmi->SetEnabled(true);
  if (!emissao.IsNull()) {
    edt_DataEmi->SetDate(emissao.AsDateTime());
    edt_DataEmi->SetEnabled(false);
  }
  L_Documento->SetCaption(NumeroNota);
  L_Valor->SetCaption(ValorTotal);

  PesoBruto = lido.PesoBruto;
  PesoLiquido = lido.PesoLiquido;
  EspVol = lido.EspVol;
  PlacaTransporte = lido.PlacaTransporte;
  UFTransportadora = lido.UFTransportadora;

  // ---- titles ----
  reabreVazia(*RxMTitulos);
  if (cte) {
    Q_VerificaTransportadora->Close();
    Q_VerificaTransportadora->ParamByName("codigo_fornecedor").SetAsFloat(m_fornecedorTitulos);
    // With no category chosen, 0 is bound to the parameter.
    const Variant categoria = SeqCategoriaEntrada();
    Q_VerificaTransportadora->ParamByName("sequencial_categoria_entrada")
        .SetAsFloat(categoria.IsClear() ? 0 : core::TextoParaValor(categoria.AsString(), 0));
    Q_VerificaTransportadora->Open();
    sbInserirTitulo->SetEnabled(true);
    sbExcluirTitulo->SetEnabled(true);
    TQuery& q = *Q_VerificaTransportadora;
    // Without an automatic rule the document's installments become the titles, and the user may
    // insert and delete rows.
    if (q.IsEmpty() || q.FieldByName("GERA_TITULO_FRETE_AUTO").AsInteger() != 1) {
      // For a CT-e each of these titles takes the note's number and falls due on the emission
      // date. A missing amount is stored as null, not as zero.
      for (const ParcelaLida& p : lido.Parcelas)
        insereTitulo(p.Valor ? Variant(*p.Valor) : Variant::Null(), NumeroNota, dataDe(DataEmissao), nome,
                     sequencia++, 0);
    } else {
      // Titles computed from the carrier's rules are not to be changed by hand, so both buttons
      // are switched off.
      sbInserirTitulo->SetEnabled(false);
      sbExcluirTitulo->SetEnabled(false);
      for (const TituloFrete& t : TitulosFrete(regrasDaTransportadora(q), lido.nValotTotalNF, true)) {
        Variant vence = dataDe(DataEmissao);
        // Dates count in days, so the rule's term is simply added: 10/03 plus 30 days falls due on
        // 09/04. Without an emission date the due date stays null.
        if (!vence.IsNull()) vence = Variant::FromDate(vence.AsDateTime() + t.diasVencimento);
        insereTitulo(t.valor, NumeroNota, vence, nome, sequencia++, t.aprovado ? 1 : 0);
      }
    }
  } else {
    // An NF-e brings its own duplicate numbers and due dates, so these are used instead of the
    // note's number and date.
    for (const ParcelaLida& p : lido.Parcelas)
      insereTitulo(p.Valor ? Variant(*p.Valor) : Variant::Null(), p.NumeroDuplicata, dataDe(p.DataVencimento), nome,
                   sequencia++, 0);
  }

  // ---- related documents ----
  if (cte) {
    reabreVazia(*RxMemoryDocRelacionados);
    for (const DocumentoRelacionadoLido& r : lido.Relacionados) {
      RxMemoryDocRelacionados->Append();
      RxMemoryDocRelacionados->FieldByName("chaveacesso").SetAsString(r.chaveacesso);
      RxMemoryDocRelacionados->FieldByName("especie").SetAsString(r.especie);
      RxMemoryDocRelacionados->FieldByName("Mod").SetAsString(r.Mod);
      // For a related NF-e the document gives the key, and the date, series and number come from
      // the database. If the key is not found there, the row is still posted without them. Other
      // kinds take these values from the CT-e itself.
      if (r.Mod == "NFe") {
        Q_BuscaNfe->Close();
        Q_BuscaNfe->ParamByName("chave_acesso").SetAsString(r.chaveacesso);
        Q_BuscaNfe->ParamByName("codigo_empresa").SetAsFloat(CodigoEmpresa);
        Q_BuscaNfe->Open();
        if (!Q_BuscaNfe->IsEmpty()) {
          const Variant emissaoNfe = Q_BuscaNfe->FieldByName("DATA_EMISSAO").Value();
          RxMemoryDocRelacionados->FieldByName("DataEmissao")
              .SetAsString(emissaoNfe.IsClear() ? "" : platform::DateToStr(emissaoNfe.AsDateTime()));
          RxMemoryDocRelacionados->FieldByName("serie").SetAsString(Q_BuscaNfe->FieldByName("SERIE").AsString());
          RxMemoryDocRelacionados->FieldByName("Nota").SetValue(Q_BuscaNfe->FieldByName("NUMERO_DOCUMENTO").Value());
        }
      } else {
        RxMemoryDocRelacionados->FieldByName("DataEmissao").SetAsString(r.DataEmissao);
        RxMemoryDocRelacionados->FieldByName("serie").SetAsString(r.serie);
        if (!r.Nota.empty()) RxMemoryDocRelacionados->FieldByName("Nota").SetAsFloat(*NumeroXML(r.Nota));
        RxMemoryDocRelacionados->FieldByName("Valor").SetAsString(r.Valor);
      }
      RxMemoryDocRelacionados->Post();
    }
  }

  // Reached only when the whole load has succeeded; an error or Abort above skips it.
  Confere = true;
  // An emission date locked above cannot take focus, so the cursor goes to the entry date instead.
  if (edt_DataEmi->CanFocus())
    edt_DataEmi->SetFocus();
  else if (edt_Data->CanFocus())
    edt_Data->SetFocus();
}

// ---- titles --------------------------------------------------------------------------------

void TF_Nota_Entrada_DE_PARA_Produtos::insereTitulo(const Variant& valor, const std::string& numero,
                                                    const Variant& vencimento, const std::string& razaoSocial,
                                                    int sequencial, int aprovado) {
  RxMTitulos->Append();
  // Setting the supplier fires RxMTitulosfornecedorChange, which checks the code and fills in
  // RazaoSocial. The name passed by the caller is written after it on purpose; in the opposite
  // order the lookup would overwrite it.
  RxMTitulos->FieldByName("Fornecedor").SetAsFloat(m_fornecedorTitulos);
  RxMTitulos->FieldByName("RazaoSocial").SetAsString(razaoSocial);
  RxMTitulos->FieldByName("Sequencial").SetAsInteger(sequencial);
  RxMTitulos->FieldByName("Valor").SetValue(valor);
  // The number is cut to its first seven characters: 123456789 becomes 1234567, and a shorter one
  // is kept whole.
  RxMTitulos->FieldByName("NumeroDuplicata").SetAsString(numero.substr(0, 7));
  RxMTitulos->FieldByName("DataVencimento").SetValue(vencimento);
  RxMTitulos->FieldByName("Aprovado").SetAsInteger(aprovado);
  RxMTitulos->Post();
}

// Runs as the field's validation, before the new code is stored. An unknown code shows a message
// and aborts, which refuses the value; a known one brings its registered name into the same row. A
// null code passes unchecked.
void TF_Nota_Entrada_DE_PARA_Produtos::RxMTitulosfornecedorChange(platform::db::TField& campo) {
  if (campo.IsNull()) return;
  auto q = core::NovaQuery();
  q->SQL.Add("SELECT RAZAO_SOCIAL FROM TALVO_MAT.FORNECEDOR WHERE CODIGO_FORNECEDOR = :CODIGO_FORNECEDOR");
  q->ParamByName("CODIGO_FORNECEDOR").SetAsFloat(campo.AsFloat());
  q->Open();
  if (q->IsEmpty()) {
    Application->MessageBox("Fornecedor não existe!", "Títulos", MB_ICONINFORMATION);
    platform::Abort();
  }
  RxMTitulos->FieldByName("RazaoSocial").SetAsString(q->FieldByName("RAZAO_SOCIAL").AsString());
}

// Rebuilds the CT-e titles for the category now typed in edt_CategoriaEntrada, since the category
// decides whether the carrier's rules apply. Rows the user added or changed are discarded. It
// relies on the values the load left behind: the supplier code, NumeroNota, DataEmissao,
// ValorTotal and the stored document.
void TF_Nota_Entrada_DE_PARA_Produtos::geraTitulosAutomaticos() {
  if (TipoDocumentoXML != "CTe") return;
  Q_VerificaTransportadora->Close();
  Q_VerificaTransportadora->ParamByName("codigo_fornecedor").SetAsFloat(m_fornecedorTitulos);
  Q_VerificaTransportadora->ParamByName("sequencial_categoria_entrada")
      .SetAsFloat(core::TextoParaValor(edt_CategoriaEntrada->Text(), 0));
  Q_VerificaTransportadora->Open();
  TQuery& q = *Q_VerificaTransportadora;
  // Unlocked first and locked again further down when a rule applies, so moving from an automatic
  // category to an ordinary one gives the user back the buttons and the editing.
  sbInserirTitulo->SetEnabled(true);
  sbExcluirTitulo->SetEnabled(true);
  cxGrid2DBTableView1->OptionsData.Editing = true;
  reabreVazia(*RxMTitulos);
  // Read from the first row, before regrasDaTransportadora walks the query to its end.
  const std::string carrier = q.IsEmpty() ? std::string() : q.FieldByName("RAZAO_SOCIAL").AsString();
  int sequencia = 0;
  if (q.IsEmpty() || q.FieldByName("GERA_TITULO_FRETE_AUTO").AsInteger() != 1) {
    for (const ParcelaLida& p : d->lido.Parcelas)
      insereTitulo(p.Valor ? Variant(*p.Valor) : Variant::Null(), NumeroNota, dataDe(DataEmissao), carrier,
                   sequencia++, 0);
    return;
  }
  sbInserirTitulo->SetEnabled(false);
  sbExcluirTitulo->SetEnabled(false);
  // Beyond the two buttons, typing in the grid is blocked as well while the titles come from the
  // rules.
  cxGrid2DBTableView1->OptionsData.Editing = false;
  const std::vector<RegraParcela> regras = regrasDaTransportadora(q);
  // The total is kept as text from the document. If it does not convert, an import error is raised
  // rather than splitting a made-up amount among the installments.
  std::optional<double> total = NumeroXML(ValorTotal);
  if (!total) throw EImportacaoXML(MensagemErroImportacao("valor inválido em vPrest/vTPrest: \"" + ValorTotal + "\"",
                                                          nChaveAcesso));
  for (const TituloFrete& t : TitulosFrete(regras, *total, false)) {
    Variant vence = dataDe(DataEmissao);
    if (!vence.IsNull()) vence = Variant::FromDate(vence.AsDateTime() + t.diasVencimento);
    insereTitulo(t.valor, NumeroNota, vence, carrier, sequencia++, t.aprovado ? 1 : 0);
  }
}

// Insert without modifiers adds a title when the titles grid has the focus. The key is zeroed so
// that it is not handled a second time; other keys go on to the base form.
void TF_Nota_Entrada_DE_PARA_Produtos::FormKeyDown(TObject* Sender, WORD& Key, TShiftState Shift) {
  if (Key == VK_INSERT && Shift == 0 && ActiveControl() == cxGrid2) {
    Key = 0;
    sbInserirTituloClick(sbInserirTitulo);
    return;
  }
  TF_ImportacaoXML::FormKeyDown(Sender, Key, Shift);
}

void TF_Nota_Entrada_DE_PARA_Produtos::sbInserirTituloClick(TObject*) {
  if (TipoDocumentoXML != "CTe") return;
  // Starts a title with value 0 and number "0", due on the emission date, for the user to
  // complete. The sequence is the current row count, so after rows 0 and 1 the new one gets 2.
  insereTitulo(0.0, "0", dataDe(DataEmissao), L_Remetente->Caption(), RxMTitulos->RecordCount(), 0);
}

// Opens lookup 6 and puts the chosen code in the current title, which passes through the same
// supplier check as typing it. The row is left in edit, not posted.
void TF_Nota_Entrada_DE_PARA_Produtos::cxGrid2DBTableView1FornedeorPropertiesButtonClick(TObject*) {
  if (!RxMTitulos->Active() || RxMTitulos->IsEmpty()) return;
  const std::string codigo = PesquisaCodigoDePara(6);
  if (codigo.empty()) return;
  if (RxMTitulos->State() == platform::db::TDataSetState::dsBrowse) RxMTitulos->Edit();
  RxMTitulos->FieldByName("Fornecedor").SetAsString(codigo);
}

void TF_Nota_Entrada_DE_PARA_Produtos::sbExcluirTituloClick(TObject*) {
  if (TipoDocumentoXML != "CTe") return;
  // Removes the title the cursor is on; the count guards against deleting from an empty table.
  if (RxMTitulos->RecordCount() > 0) RxMTitulos->Delete();
}

}  // namespace xml_import::generation1
