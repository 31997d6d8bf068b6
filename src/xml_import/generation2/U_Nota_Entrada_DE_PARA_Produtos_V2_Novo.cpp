// U_Nota_Entrada_DE_PARA_Produtos_V2_Novo.cpp - the generation-2 import form:
// its queries, the binding, the document load and the tax readers.
#include "xml_import/generation2/U_Nota_Entrada_DE_PARA_Produtos_V2_Novo.h"

#include "core/RotinasBanco.h"
#include "core/forms/Contratos.h"
#include "core/forms/NumEdit.h"
#include "core/utils/Valores.h"
#include "documents/cte/procCTe_v200.h"
#include "documents/nfe_legacy/procNFe_v310.h"
#include "entry_invoice/ImportacaoDocumento.h"
#include "entry_invoice/U_Nota_Entrada_Novo.h"
#include "platform/SysUtils.h"
#include "platform/UndoGuard.h"
#include "platform/db/MemoryData.h"
#include "platform/db/Query.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/cxGrid.h"
#include "platform/xml/XMLDocument.h"
#include "suite/ValorDistribuirItem.h"
#include "xml_import/EmitenteDocumento.h"
#include "xml_import/PreviewDocumento.h"
#include "xml_import/Triagem.h"
#include "xml_import/generation2/MapeamentoV2.h"
#include "xml_import/generation3/LeituraDocumento.h"

namespace xml_import::generation2 {

using namespace platform::vcl;
using platform::Variant;
using platform::db::TQuery;
using generation3::DocumentoLido;
using generation3::ParcelaLida;

// Set by importaMultiCTe for the length of one import. The destructor and that function's guard
// reset it only while it still points to their own form.
TF_Nota_Entrada_DE_PARA_Produtos_V2_Novo* F_Nota_Entrada_DE_PARA_Produtos_V2_Novo = nullptr;
std::string TipoDocumentoXML;

namespace {

constexpr const char* kCaptionImportacao = "Importação XML";

/// "dd/mm/yyyy" as a date value; Null for "//" or text that is not a date.
Variant dataDe(const std::string& texto) {
  // Callers test the result with IsNull, so an unreadable date leaves a due date empty or the
  // issue date open for typing and does not stop the load.
  platform::TDateTime d = 0;
  if (texto == "//" || !platform::TryStrToDate(texto, d)) return Variant::Null();
  return Variant::FromDate(d);
}

// Leaves the table open and without rows whatever its earlier state, so the caller can Append at
// once and no row of the previous document remains.
void reabreVazia(platform::db::TRxMemoryData& t) {
  t.Close();
  t.Open();
  t.EmptyTable();
}

/// A refusal of the load: the box, then a silent abort.
[[noreturn]] void recusa(const std::string& texto, const char* caption) {
  // Because this never returns, a caller may use the checked value right after the test, as the
  // load does with emitente.
  Application->MessageBox(texto, caption, MB_OK | MB_ICONINFORMATION);
  platform::Abort();
}

/// A title row the load will post.
struct TituloProposto {
  // Without a value the posted row keeps its Valor field untouched, which is not the same as a
  // title of zero.
  std::optional<double> Valor;
  std::string NumeroDuplicata;
  Variant DataVencimento;
  int Aprovado = 0;
};

}  // namespace

// Owns the XML document and three of the queries. The form's Q_ pointers point into this object,
// so they are valid only as long as it lives.
struct TF_Nota_Entrada_DE_PARA_Produtos_V2_Novo::Impl {
  platform::xml::TXMLDocument xml;
  TQuery parametrosMateriais, verificaTransportadora, buscaNfe;
};

TF_Nota_Entrada_DE_PARA_Produtos_V2_Novo::TF_Nota_Entrada_DE_PARA_Produtos_V2_Novo(TComponent* owner)
    : TF_ImportacaoXML(owner, Geracao::V2), d(std::make_unique<Impl>()), m_mapeamento(std::make_unique<Mapeamento>()) {
  // Define comes first because it fills the mapping statements and hands the form its named
  // queries. The three carrier queries live in Impl instead, so their pointers must be set before
  // DefineConsultasTransportadora dereferences them.
  m_mapeamento->Define(*this);
  ligaRegrasGrade();
  criaOrdensCompra();
  Q_ParametrosMateriais = &d->parametrosMateriais;
  Q_VerificaTransportadora = &d->verificaTransportadora;
  Q_BuscaNfe = &d->buscaNfe;
  DefineConsultasTransportadora(*Q_ParametrosMateriais, *Q_VerificaTransportadora, *Q_BuscaNfe);
  btnPreview->OnClick = [this](TObject* s) { btnPreviewClick(s); };
}

TF_Nota_Entrada_DE_PARA_Produtos_V2_Novo::~TF_Nota_Entrada_DE_PARA_Produtos_V2_Novo() {
  // A form that is not the registered one must leave the global alone, or destroying it would
  // unregister another live form.
  if (F_Nota_Entrada_DE_PARA_Produtos_V2_Novo == this) F_Nota_Entrada_DE_PARA_Produtos_V2_Novo = nullptr;
}

platform::xml::TXMLDocument& TF_Nota_Entrada_DE_PARA_Produtos_V2_Novo::XMLDocument1() { return d->xml; }

// ---- binding -------------------------------------------------------------------------------

void TF_Nota_Entrada_DE_PARA_Produtos_V2_Novo::ExecutaWS(const std::string& sEspecie) {
  // Both bindings are dropped before the triage, so when it refuses the document neither is left
  // from an earlier one and CarregaDadosNotaFiscal raises its own error. Only the exact text "NFE"
  // selects the NF-e; any other value is handled as a CT-e.
  DocXML = nullptr;
  DocXMLCTe = nullptr;
  const bool nfe = sEspecie == "NFE";
  TriagemResult r = TriaXML(d->xml, nfe ? TipoDocumento::NFe : TipoDocumento::CTe);
  if (!r) throw EImportacaoXML(MensagemErroImportacao(r.motivo, nChaveAcesso));
  if (nfe) {
    DocXML = documents::nfe310::GetnfeProc(d->xml);
    auto* inf = DocXML->Get_NFe()->Get_infNFe();
    CNPJDestinatario = inf->Get_dest()->Get_CNPJ();
    // A party that is a natural person has a CPF and no CNPJ, so the CPF is read when the CNPJ
    // comes back empty.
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

void TF_Nota_Entrada_DE_PARA_Produtos_V2_Novo::CarregaDadosNotaFiscal() {
  // Needs ExecutaWS to have run for the same kind of document: nEspecie chooses which binding is
  // read, and a null one ends the load here.
  const bool cte = nEspecie != "NFE";
  if ((cte && !DocXMLCTe) || (!cte && !DocXML))
    throw EImportacaoXML(MensagemErroImportacao("documento não carregado", nChaveAcesso));

  // Everything is read, converted and looked up before the form changes.
  DocumentoLido lido;
  generation3::LeituraResult leitura =
      cte ? generation3::LeDocumentoCTe(*DocXMLCTe, lido) : generation3::LeDocumentoNFe(*DocXML, lido);
  if (!leitura) recusa(nNF + " - " + leitura.motivo, kCaptionImportacao);
  if (cte) {
    // a fat without vOrig gives a title without value
    platform::xml::TXMLNode* norm = DocXMLCTe->Get_CTe()->Get_infCte()->FindChild("infCTeNorm");
    platform::xml::TXMLNode* cobr = norm ? norm->FindChild("cobr") : nullptr;
    // Index i counts fat elements only, so whitespace and other nodes between them do not shift
    // it. It relies on lido.Parcelas holding one entry per fat in document order: with two fat
    // elements, the second lacking vOrig, entry 0 keeps its value and entry 1 loses it.
    std::size_t i = 0;
    for (platform::xml::TXMLNode* n = cobr ? cobr->FindChild("fat") : nullptr; n && i < lido.Parcelas.size();
         n = n->NextSibling()) {
      if (n->GetNodeType() != platform::xml::NodeType::Element || n->LocalName() != "fat") continue;
      if (n->FindChildText("vOrig").empty()) lido.Parcelas[i].Valor.reset();
      ++i;
    }
  }

  const std::optional<EmitenteLido> emitente = BuscaEmitente(codigo_fornecedor, CNPJEmitente);
  if (!emitente) recusa("Entidade não cadastrada", kCaptionImportacao);
  const double fornecedor = emitente->CodigoFornecedor;
  // A reference into emitente, which lives to the end of the method; the title rows read it much
  // further down.
  const std::string& nome = emitente->Nome;

  // ---- the titles to propose ----
  std::vector<TituloProposto> titulos;
  bool freteAutomatico = false;
  // Proposes the document's own installments, none of them approved. The number is cut to its
  // first seven characters: "123456789" becomes "1234567", and a shorter one stays whole.
  auto daDocumento = [&] {
    for (const ParcelaLida& p : lido.Parcelas)
      titulos.push_back({p.Valor, p.NumeroDuplicata.substr(0, 7), dataDe(p.DataVencimento), 0});
  };
  if (!cte) {
    daDocumento();
  } else {
    // Closed first because an earlier load may have left it open with other parameters. A missing
    // category is sent as 0.
    Q_VerificaTransportadora->Close();
    Q_VerificaTransportadora->ParamByName("codigo_fornecedor").SetAsFloat(fornecedor);
    const Variant categoria = SeqCategoriaEntrada();
    Q_VerificaTransportadora->ParamByName("sequencial_categoria_entrada")
        .SetAsFloat(categoria.IsClear() ? 0 : core::TextoParaValor(categoria.AsString(), 0));
    Q_VerificaTransportadora->Open();
    TQuery& t = *Q_VerificaTransportadora;
    // The flag is taken from the first row. No row, or a flag other than 1, falls back to the
    // installments in the document.
    freteAutomatico = !t.IsEmpty() && t.FieldByName("GERA_TITULO_FRETE_AUTO").AsInteger() == 1;
    if (!freteAutomatico) {
      daDocumento();
    } else {
      const double total = lido.nValotTotalNF;
      const Variant emissao = dataDe(lido.DataEmissao);
      // Sum of the percentage installments so far, from which the closing one is worked out. The
      // row whose NUMERO equals ULTIMA_PARCELA must therefore come after the others.
      double acumulado = 0;
      for (t.First(); !t.Eof(); t.Next()) {
        const std::string criterio = t.FieldByName("CRITERIO_APROVACAO_PARCELAS").AsString();
        const int numero = t.FieldByName("NUMERO").AsInteger();
        const int ultima = t.FieldByName("ULTIMA_PARCELA").AsInteger();
        double valor = 0;
        // Under criterion "S" the last installment takes what is left, so rounding cannot make the
        // titles differ from the total. With a total of 100.00 and 33.33 percent on rows 1 and 2,
        // each gives 33.33 and row 3 gets 100.00 - 66.66 = 33.34, whatever its own percentage.
        // Under other criteria every row uses its percentage.
        if (criterio == "S" && numero == ultima) {
          valor = suite::ArredondaCentavos(total - acumulado);
        } else {
          valor = suite::ArredondaCentavos(t.FieldByName("PERCENTUAL").AsFloat() * total / 100.0);
          acumulado += valor;
        }
        // An installment of zero or less gives no title, and since it never enters the list it
        // leaves no gap in the sequence numbers.
        if (valor <= 0) continue;
        Variant vencimento = Variant::Null();
        // Date values count in days, so the term is simply added: an issue date of 10/03/2024 and
        // 30 days give 09/04/2024. Without an issue date the due date stays Null.
        if (!emissao.IsNull())
          vencimento = Variant::FromDate(emissao.AsDateTime() + t.FieldByName("DIAS_VENCIMENTO").AsFloat());
        // All installments carry the same note number. Only the first of several under "S" is
        // marked approved: 1 of 3 gets 1, 2 of 3 gets 0, and a single installment, 1 of 1, also
        // gets 0.
        titulos.push_back({valor, lido.NumeroNota.substr(0, 7), vencimento,
                           criterio == "S" && numero == 1 && ultima > 1 ? 1 : 0});
      }
    }
  }
  // The supplier is checked only when there are titles to post. This is the last refusal in the
  // load and must stay above the form changes, so that a refused document leaves the fields as
  // they were.
  if (!titulos.empty()) {
    auto q = core::NovaQuery();
    q->SQL.SetText("SELECT RAZAO_SOCIAL   FROM TALVO_MAT.FORNECEDOR  WHERE CODIGO_FORNECEDOR = :CODIGO_FORNECEDOR");
    q->ParamByName("CODIGO_FORNECEDOR").SetAsFloat(fornecedor);
    q->Open();
    if (q->IsEmpty()) recusa(nNF + " - Fornecedor não existe!", "Títulos");
  }

  // ---- the form ----
  edt_CategoriaEntrada->SetText("");
  // Mixed case here, while nEspecie holds "NFE" or "CTE"; a comparison written for one does not
  // match the other.
  TipoDocumentoXML = cte ? "CTe" : "NFe";
  cxGrid1->SetHeight(cte ? 135 : 262);
  pTituloPagar->SetVisible(cte);
  for (platform::db::TRxMemoryData* t : {RxMemoryData, RxMDistribuicaoCusto, RxMemoryOrdemCompra}) reabreVazia(*t);
  Q_ParametrosMateriais->Close();
  Q_ParametrosMateriais->ParamByName("codigo_empresa").SetAsFloat(CodigoEmpresa);
  Q_ParametrosMateriais->Open();

  ChaveAcessoNFe = lido.ChaveAcessoNFe;
  DataEmissao = lido.DataEmissao;
  NumeroNota = lido.NumeroNota;
  Serie = lido.Serie;
  Especie = lido.Especie;
  DespesasAcessorias = lido.DespesasAcessorias;
  ValorTotal = lido.ValorTotal;
  Descontos = lido.Descontos;
  TotalProdutos = lido.TotalProdutos;
  ValorIPINota = lido.ValorIPINota;
  ValorFrete = lido.ValorFrete;
  SubstituicaoICMS = lido.SubstituicaoICMS;
  if (cte) {
    valorServico = lido.valorServico;
    ValorIPI = "0";
    cMunicipioOrigem = lido.cMunicipioOrigem;
    cMunicipioDestino = lido.cMunicipioDestino;
  }
  // FormShow gives the two order buttons the visibility of this memo, so what is set here decides
  // theirs as well.
  Memo_OrdemCompra->SetVisible(!cte);
  btnPreview->SetVisible(!cte);
  grpDocReferenciados->SetVisible(cte);

  AplicaEmitente(*this, *emitente);

  const Variant emissao = dataDe(DataEmissao);
  // An issue date read from the document is locked against editing. Without one the box is enabled
  // again, since an earlier load may have disabled it.
  if (!emissao.IsNull()) {
    edt_DataEmi->SetDate(emissao.AsDateTime());
    edt_DataEmi->SetEnabled(false);
  } else {
    edt_DataEmi->SetEnabled(true);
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
  reabreVazia(*RxMemoryDocRelacionados);
  if (cte) {
    // Titles worked out from the supplier's installments cannot be added to or removed by hand;
    // those taken from the document can.
    sbInserirTitulo->SetEnabled(!freteAutomatico);
    sbExcluirTitulo->SetEnabled(!freteAutomatico);
  }
  int sequencia = 1;
  for (const TituloProposto& p : titulos) {
    RxMTitulos->Append();
    if (p.Valor) RxMTitulos->FieldByName("Valor").SetAsFloat(*p.Valor);
    RxMTitulos->FieldByName("NumeroDuplicata").SetAsString(p.NumeroDuplicata);
    RxMTitulos->FieldByName("DataVencimento").SetValue(p.DataVencimento);
    RxMTitulos->FieldByName("Fornecedor").SetAsFloat(codFornec);
    RxMTitulos->FieldByName("RazaoSocial").SetAsString(nome);
    RxMTitulos->FieldByName("Sequencial").SetAsInteger(sequencia++);
    RxMTitulos->FieldByName("Aprovado").SetAsInteger(p.Aprovado);
    RxMTitulos->Post();
  }

  // ---- related documents ----
  if (cte) {
    PreencheDocumentosRelacionados(*this, *Q_BuscaNfe, lido.Relacionados);
  }

  Confere = true;
  // The reminder goes away only when the entry date is filled and the category is a number other
  // than zero. Blank or non-numeric text counts as 0, so it keeps the label visible.
  lbPreenchimento->SetVisible(!(!edt_Data->Text().empty() &&
                                platform::StrToIntDef(edt_CategoriaEntrada->Text(), 0) != 0));
  HabilitaDesabilitaColunasImpostoAuto();
}

void TF_Nota_Entrada_DE_PARA_Produtos_V2_Novo::btnPreviewClick(TObject*) {
  entry_invoice::TF_Nota_Entrada_Novo* lista = entry_invoice::F_Nota_Entrada_Novo;
  // The preview borrows the HTTP component and server address of the list form. Indisponivel has
  // to leave the method here, because the next line dereferences lista.
  if (!lista || lista->ServerURL.empty()) core::Indisponivel("O DANFE sem o gerenciador e-Doc configurado");
  const std::string erro = AbreDanfe(*lista->IdHTTP1, lista->ServerURL, lista->e_delimitador, nChaveAcesso);
  if (!erro.empty()) MessageDlg(erro, TMsgDlgType::mtWarning, mbOK);
}

// ---- tax readers -----------------------------------------------------------------------------

void leICMSNFe(platform::xml::TXMLNode& icms, std::string& Aliquota, std::string& AliquotaST, std::string& Base,
               std::string& BaseST, std::string& Valor, std::string& ValorST, std::string& CST) {
  // All seven outputs are overwritten, so nothing the caller had in them survives. They share one
  // type, which means that swapped arguments still compile; keep the order rate, ST rate, base, ST
  // base, value, ST value, CST.
  generation3::ICMSLido r = generation3::retornaICMSNFe(icms);
  Aliquota = r.Aliquota, AliquotaST = r.AliquotaST, Base = r.Base, BaseST = r.BaseST, Valor = r.Valor,
  ValorST = r.ValorST, CST = r.Situacao;
}

void leICMSCTe(documents::cte200::TXMLImp& imp, std::string& Aliquota, std::string& AliquotaST, std::string& Base,
               std::string& BaseST, std::string& Valor, std::string& ValorST, std::string& CST) {
  generation3::ICMSLido r = generation3::retornaICMSCTe(imp);
  Aliquota = r.Aliquota, AliquotaST = r.AliquotaST, Base = r.Base, BaseST = r.BaseST, Valor = r.Valor,
  ValorST = r.ValorST, CST = r.Situacao;
}

namespace {
// Shared by the IPI, COFINS and PIS readers, whose results have the same shape; Situacao is what
// goes out as CST.
void tributo(const generation3::TributoLido& r, std::string& Aliquota, std::string& Base, std::string& Valor,
             std::string& CST) {
  Aliquota = r.Aliquota, Base = r.Base, Valor = r.Valor, CST = r.Situacao;
}
}  // namespace

void leIPI(platform::xml::TXMLNode& ipi, std::string& Aliquota, std::string& Base, std::string& Valor,
           std::string& CST) {
  tributo(generation3::retornaIPI(ipi), Aliquota, Base, Valor, CST);
}

void leCOFINS(platform::xml::TXMLNode& cofins, std::string& Aliquota, std::string& Base, std::string& Valor,
              std::string& CST) {
  tributo(generation3::retornaCOFINS(cofins), Aliquota, Base, Valor, CST);
}

void lePIS(platform::xml::TXMLNode& pis, std::string& Aliquota, std::string& Base, std::string& Valor,
           std::string& CST) {
  tributo(generation3::retornaPIS(pis), Aliquota, Base, Valor, CST);
}

// ---- the multi-CT-e road ----------------------------------------------------------------------

TF_Nota_Entrada_DE_PARA_Produtos_V2_Novo* CarregaCTe(TComponent* owner, const TImportacaoCTe& cte) {
  auto* f = Create<TF_Nota_Entrada_DE_PARA_Produtos_V2_Novo>(owner);
  // Frees the form if any step below throws. Commit disarms it once the form is ready, and from
  // then on the caller has the form to work with.
  platform::UndoGuard libera([f] { f->Free(); });
  // The company, key and kind go in before the load because later steps read them: the key goes
  // into the error messages and the kind selects the binding. ExecutaWS must follow CarregaXML, as
  // it triages the parsed document.
  f->CodigoEmpresa = cte.CodigoEmpresa;
  f->UfEmpresa = cte.UfEmpresa;
  f->nChaveAcesso = cte.ChaveAcesso;
  f->nEspecie = "CTE";
  f->CarregaXML(cte.Xml);
  f->ExecutaWS("CTE");
  f->FormShow(f);
  libera.Commit();
  return f;
}

// ---- the list's multi-CT-e tab (layout 4.00) --------------------------------------------------------

namespace {

void importaMultiCTe(entry_invoice::TF_Nota_Entrada_Novo& lista, const entry_invoice::TDocumentoImportacao& doc,
                     const entry_invoice::TDadosMultiCTe& dados) {
  auto* f = Create<TF_Nota_Entrada_DE_PARA_Produtos_V2_Novo>(&lista);
  F_Nota_Entrada_DE_PARA_Produtos_V2_Novo = f;
  // Never committed, so it runs on success as well as on an exception: the form lasts for one
  // import only, and the global is reset before the form is released.
  platform::UndoGuard libera([f] {
    if (F_Nota_Entrada_DE_PARA_Produtos_V2_Novo == f) F_Nota_Entrada_DE_PARA_Produtos_V2_Novo = nullptr;
    f->Release();
  });
  f->CodigoEmpresa = doc.CodigoEmpresa;
  f->UfEmpresa = doc.UfEmpresa;
  f->nChaveAcesso = doc.ChaveAcesso;
  f->nEspecie = "CTE";
  entry_invoice::ImportacaoMultiCTe = true;
  f->CarregaXML(doc.Xml, doc.Lido);
  f->ExecutaWS("CTE");
  f->FormShow(f);
  // The values from the list go in after the load, because CarregaDadosNotaFiscal writes the issue
  // date and empties the category and would overwrite them.
  f->edt_DataEmi->SetDate(dados.Emissao);
  f->edt_Data->SetDate(dados.Emissao);
  f->edt_CategoriaEntrada->SetText(platform::FloatToStr(dados.Categoria));
  // Setting the text from code moves no focus, so the exit handler is called by hand to apply the
  // category before the save.
  f->edt_CategoriaEntradaExit(f->edt_CategoriaEntrada);
  f->B_GravaClick(f->B_Grava);
}

// Exists for its initializer, which registers the import during static initialization. The list
// can then call it without including this form, provided this unit is linked into the program.
const bool kRegistrado = entry_invoice::ImportaMultiCTeV2().Registra(&importaMultiCTe);

}  // namespace

}  // namespace xml_import::generation2
