// ImportacaoV1_test.cpp - the generation-1 import form opened as the XML data
// dialog opens it (text loaded, ExecutaWS, supplier code, shown modally):
// binding, the load of NF-e 2.00 and CT-e 1.04, the CT-e titles from the
// document and from the carrier's rules, refused documents.
#include "xml_import/generation1/U_Nota_Entrada_DE_PARA_Produtos.h"

#include "core/forms/NumEdit.h"
#include "core/forms/U_PesquisaGlobal.h"
#include "platform/db/Database.h"
#include "platform/db/Query.h"
#include "platform/vcl/UserInput.h"
#include "platform/print/ppReport.h"
#include "platform/http/Http.h"
#include "platform/http/tests/ServidorFalso.h"
#include "platform/os/Settings.h"
#include "platform/os/tests/FakeShell.h"
#include "entry_invoice/U_Nota_Entrada_Novo.h"
#include "documents/cte/procCTe_v104.h"
#include "entry_invoice/tests/NotaSuite.h"
#include "platform/SysUtils.h"
#include "platform/db/MemoryData.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/cxGrid.h"
#include "xml_import/Triagem.h"
#include "xml_import/U_Dados_XML_Novo.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <optional>
#include <sstream>

using namespace xml_import;
using namespace xml_import::generation1;
using namespace platform::vcl;
using platform::Variant;

namespace {

// The scripted driver matches a shown form by this name. Mostra registers its handler under it,
// and so do the tests that register their own handler on the import form.
constexpr const char* kForm = "F_Nota_Entrada_DE_PARA_Produtos";

// Reads the whole file in binary, so documents can be compared byte for byte with what the save
// stores. A path that cannot be opened yields an empty string rather than an error, and the test
// then fails later, at the binding of an empty text.
std::string arquivo(const std::string& caminho) {
  std::ifstream in(caminho, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}
// Both sample paths are relative, so the tests have to be started from the folder in which
// "../documents/tests/data" and "tests/data" resolve.
std::string nfe200() { return arquivo("../documents/tests/data/nfe200_autorizada.xml"); }
std::string cte104() { return arquivo("tests/data/cte104_autorizado.xml"); }

/// The title rows as "number:value[:A]" in table order ("-" for no value, A approved).
std::string Titulos(platform::db::TRxMemoryData& t) {
  // Rows are numbered from 1 and joined by one space, so the whole title table can be compared as
  // one string. "452:555.14:A 452:555.14" means two titles of invoice 452, the first one approved.
  std::string s;
  for (int r = 1; r <= t.RecordCount(); ++r) {
    const Variant v = t.RowValue(r, "Valor");
    char valor[32];
    // A cleared value formats a -1 that is then thrown away, since the branch below writes "-" for
    // it. That keeps a null title apart from a title of zero, which shows as "0.00". The expected
    // texts here use a decimal point, while values read through AsString, as in Linha, carry a
    // decimal comma.
    std::snprintf(valor, sizeof valor, "%.2f", v.IsClear() ? -1.0 : v.AsFloat());
    s += (s.empty() ? "" : " ") + t.RowValue(r, "NumeroDuplicata").AsString() + ":" +
         (v.IsClear() ? std::string("-") : std::string(valor)) + (t.RowValue(r, "Aprovado").AsInteger() ? ":A" : "");
  }
  return s;
}

// Due date of title row r, counted from 1, in the day/month/year form of the expected texts, such
// as 26/09/2012.
std::string Vencimento(platform::db::TRxMemoryData& t, int r) {
  return platform::DateToStr(t.RowValue(r, "DataVencimento").AsDateTime());
}

}  // namespace

// Base fixture of the generation-1 tests. SetUp seeds the two issuers and two categories, Abre
// creates and binds a form, and Mostra shows it, runs the test's checks while it is on screen, and
// frees it. A form that went through Mostra must not be touched again; one that was merely opened
// with Abre has to be freed by the test.
class ImportacaoV1 : public entry_invoice::teste::NotaSuite {
 protected:
  // The two companies are the issuers of the sample documents: 5301 issued the NF-e 2.00 and 5302
  // the CT-e 1.04, matched by CNPJ. Entity id and supplier code are the same number in this seed,
  // so tests that must tell the two apart first change the supplier code to 5499.
  void SetUp() override {
    NotaSuite::SetUp();
    // The entity comes before its supplier, because the supplier row points to it through
    // ID_ENTIDADE. The CNPJ has to equal the document's issuer:
    // IssuerFoundByCNPJWithoutSupplierCode depends on that match.
    Exec("INSERT INTO TALVO_VEN.ENTIDADE (ID_ENTIDADE, NOME, UF, CPF_CNPJ) "
         "VALUES (5301, 'EMBALAGENS SAO JOAO LTDA', 'SP', '09351726000143')");
    Exec("INSERT INTO TALVO_MAT.FORNECEDOR (CODIGO_FORNECEDOR, RAZAO_SOCIAL, CGC, UF, ID_ENTIDADE) "
         "VALUES (5301, 'EMBALAGENS SAO JOAO LTDA', '09351726000143', 'SP', 5301)");
    Exec("INSERT INTO TALVO_VEN.ENTIDADE (ID_ENTIDADE, NOME, UF, CPF_CNPJ) "
         "VALUES (5302, 'TRANSPORTES ROTA DO OESTE LTDA', 'SP', '08765432000252')");
    Exec("INSERT INTO TALVO_MAT.FORNECEDOR (CODIGO_FORNECEDOR, RAZAO_SOCIAL, CGC, UF, ID_ENTIDADE) "
         "VALUES (5302, 'TRANSPORTES ROTA DO OESTE LTDA', '08765432000252', 'SP', 5302)");
    // The last number is FRETE. Category 5310 is a freight category, for which the carrier's
    // installment rules may replace the document's titles; 5312 is not, so with it the document's
    // titles stand.
    for (const char* c : {"5310, 'FRETE SOBRE COMPRAS', 1", "5312, 'COMPRA PARA INDUSTRIALIZACAO', 0"})
      Exec(std::string("INSERT INTO TALVO_MAT.CATEGORIA_NOTA_ENTRADA (SEQUENCIAL_CATEGORIA_ENTRADA, DESCRICAO, "
                       "FRETE) VALUES (") +
           c + ")");
  }

  /// The carrier's plan of 5302: installments 30 %, 30 % and 40 % at 30, 60 and 90 days.
  void RegrasTransportadora(const char* criterio) {
    // Expected split for the CT-e's 1850.45: 30 % is 555.135, rounded to 555.14, twice, which
    // leaves 740.17 for the last installment. Taking 40 % directly would give 740.18 and a sum one
    // cent too high. The plan applies with this configuration flag on and a freight category
    // chosen.
    Exec("UPDATE TALVO.CONFIG_TALVO SET UTILIZA_FECHAMENTO_FIN_FRETE = 1");
    // The carrier is tied to the CT-e's issuer by ID_ENTIDADE 5302, and its installments by rule
    // set 53. Its name is shorter than the supplier's on purpose of comparison: a title reading
    // 'ROTA DO OESTE' was made from the carrier's rules. In the tests criterion S approves the
    // first installment and T none.
    Exec("INSERT INTO TALVO_VEN.TRANSPORTADORA (SEQUENCIAL_TRANSPORTADORA, RAZAO_SOCIAL, ID_ENTIDADE, "
         "ID_TRANSP_PARAMETROS_REGRAS, CRITERIO_APROVACAO_PARCELAS) VALUES (5302, 'ROTA DO OESTE', 5302, 53, :c)",
         {{"c", Variant(criterio)}});
    // Each text holds row id, rule set, installment number, percentage and days to the due date,
    // in the order of the column list below.
    for (const char* p : {"5301, 53, 1, 30, 30", "5302, 53, 2, 30, 60", "5303, 53, 3, 40, 90"})
      Exec(std::string("INSERT INTO TALVO_VEN.TRANSP_PARAMETROS_PARCELAS (ID_TRANSP_PARAMETROS_PARCELAS, "
                       "ID_TRANSP_PARAMETROS_REGRAS, NUMERO, PERCENTUAL, DIAS_VENCIMENTO) VALUES (") +
           p + ")");
  }

  /// Created and bound as the XML data dialog does; nullptr when ExecutaWS refused the text (erro says why).
  TF_Nota_Entrada_DE_PARA_Produtos* Abre(const std::string& xml, const char* especie, std::string* erro = nullptr,
                                         double fornecedor = 0) {
    // The order matters: company, kind and key are set first, then the text is loaded, then
    // ExecutaWS parses and binds it. Binding already fills the parties' CNPJs, so a test can check
    // those before the form is shown; titles and header fields come later, with the load.
    auto* f = Create<TF_Nota_Entrada_DE_PARA_Produtos>(nullptr);
    f->CodigoEmpresa = 1;
    f->nEspecie = especie;
    // This is the NF-e's key and it is given for a CT-e too. The CT-e test still expects the key
    // 3513..., so what ends up in ChaveAcessoNFe is read from the document and not from here.
    f->nChaveAcesso = "35120809351726000143550020000918531602718351";
    f->CarregaXML(xml);
    // The error is caught and handed back as text. On success the caller's string is overwritten
    // with "", so one variable can serve a loop of cases without keeping the previous case's
    // message.
    const std::string e = Erro([&] { f->ExecutaWS(especie); });
    if (erro) *erro = e;
    // A refused text leaves no usable form. It is freed here, which is why callers that expect a
    // refusal check for nullptr and have nothing to clean up.
    if (!e.empty()) {
      f->Free();
      return nullptr;
    }
    // Set after the binding and before the show, because the load reads it. The default 0 stands
    // for no code given, and the issuer is then looked up by its CNPJ.
    f->codigo_fornecedor = fornecedor;
    return f;
  }

  /// Shows the form modally; `naTela` runs while it shows. The error the show raised, "" when none.
  std::string Mostra(TF_Nota_Entrada_DE_PARA_Produtos* f,
                     const std::function<void(TF_Nota_Entrada_DE_PARA_Produtos&)>& naTela, TScriptedDriver& script) {
    // The checks have to run inside the handler, since ShowModal does not return until the form is
    // closed. A failing ASSERT in naTela leaves naTela alone, so Close still runs and the modal
    // loop ends.
    script.On(kForm, [naTela](TCustomForm& tela) {
      naTela(dynamic_cast<TF_Nota_Entrada_DE_PARA_Produtos&>(tela));
      tela.Close();
    });
    // Showing the form is what loads the header and the titles from the bound document, so an
    // error of that load surfaces here as text.
    const std::string e = Erro([&] { f->ShowModal(); });
    // The form is gone from here on. Tests that want to compare something after Mostra copy it
    // into a local string while the form shows, as the ones named visto do.
    f->Free();
    return e;
  }
};

// The supplier code is passed in, as the dialog does once it knows the supplier. The values
// checked as text, such as "832.00", keep the document's decimal point because they are the form's
// string fields, not table columns.
TEST_F(ImportacaoV1, NFe200LoadsHeaderAndDupTitles) {
  TScriptedDriver script;
  auto* f = Abre(nfe200(), "NFE", nullptr, 5301);
  ASSERT_TRUE(f);
  // Both CNPJs are there straight after the binding, before any show. The XML data dialog depends
  // on this to compare the recipient with the company before it lets the form appear.
  EXPECT_EQ(f->CNPJEmitente, "09351726000143");
  EXPECT_EQ(f->CNPJDestinatario, "45182037000116");
  std::string visto;
  EXPECT_EQ(Mostra(f,
                   [&](TF_Nota_Entrada_DE_PARA_Produtos& t) {
                     EXPECT_EQ(t.Caption(), "Importação de XML");
                     EXPECT_FALSE(t.B_Novo->Visible());
                     EXPECT_TRUE(t.Confere);
                     EXPECT_EQ(TipoDocumentoXML, "NFe");
                     // For an NF-e the field keeps the "NFe" prefix in front of the 44 digits,
                     // while for a CT-e it holds the bare digits. Code that compares keys has to
                     // allow for both forms.
                     EXPECT_EQ(t.ChaveAcessoNFe, "NFe35120809351726000143550020000918531602718351");
                     // dEmi dates the invoice: the date is not asked for
                     EXPECT_EQ(t.DataEmissao, "27/08/2012");
                     EXPECT_FALSE(t.edt_DataEmi->Enabled());
                     EXPECT_EQ(platform::DateToStr(t.edt_DataEmi->Date()), "27/08/2012");
                     EXPECT_EQ(t.codFornec, 5301);
                     EXPECT_EQ(t.codigo_fornecedor, 5301);
                     EXPECT_EQ(t.UF, "SP");
                     EXPECT_EQ(t.L_Remetente->Caption() + "|" + t.L_Documento->Caption() + "|" + t.L_Valor->Caption(),
                               "EMBALAGENS SAO JOAO LTDA|91853|12346.19");
                     EXPECT_EQ(t.GValorIPI + " " + t.ValorFrete + " " + t.DespesasAcessorias, "832.00 217.70 7.90");
                     EXPECT_FALSE(t.pTituloPagar->Visible());
                     EXPECT_FALSE(t.grpDocReferenciados->Visible());
                     EXPECT_TRUE(t.Memo_OrdemCompra->Visible());
                     EXPECT_EQ(t.RxMemoryData->RecordCount(), 0);  // the items come with the category
                     // Copied out now, because Mostra frees the form and its tables before the
                     // comparison below.
                     visto = Titulos(*t.RxMTitulos) + " " + Vencimento(*t.RxMTitulos, 1) + " " +
                             t.RxMTitulos->RowValue(1, "RazaoSocial").AsString();
                     // hand-made titles are a CT-e's only
                     t.sbInserirTituloClick(t.sbInserirTitulo);
                     // The click is ignored for an NF-e: the count stays at the document's two
                     // titles.
                     EXPECT_EQ(t.RxMTitulos->RecordCount(), 2);
                   },
                   script),
            "");
  // The two titles add up to the invoice total checked above: 6173.10 + 6173.09 = 12346.19. Their
  // numbers join the invoice number and the document's own suffix, A and B.
  EXPECT_EQ(visto, "91853-A:6173.10 91853-B:6173.09 26/09/2012 EMBALAGENS SAO JOAO LTDA");
  EXPECT_TRUE(script.Done()) << script.Pending();
}

// Abre is called without a supplier code here, so 5301 can come only from the lookup of the
// issuer's CNPJ.
TEST_F(ImportacaoV1, IssuerFoundByCNPJWithoutSupplierCode) {
  TScriptedDriver script;
  auto* f = Abre(nfe200(), "NFE");
  ASSERT_TRUE(f);
  EXPECT_EQ(Mostra(f, [&](auto& t) { EXPECT_EQ(t.codigo_fornecedor, 5301); }, script), "");
}

TEST_F(ImportacaoV1, NoEntityStopsTheLoad) {
  // The supplier row goes first because it refers to the entity.
  Exec("DELETE FROM TALVO_MAT.FORNECEDOR WHERE ID_ENTIDADE = 5301");
  Exec("DELETE FROM TALVO_VEN.ENTIDADE WHERE ID_ENTIDADE = 5301");
  // Binding succeeds although the issuer is unknown: it deals with the document alone. The lookup
  // in the database belongs to the load, which is where the refusal is expected.
  auto* f = Abre(nfe200(), "NFE");
  ASSERT_TRUE(f);
  // The load is called directly instead of through a modal show, so the form stays at hand and its
  // state after the abort can be inspected.
  EXPECT_EQ(Erro([&] { f->CarregaDadosNotaFiscal(); }), "<abort>");  // a box, then a silent abort
  EXPECT_EQ(Vezes("Entidade não cadastrada"), 1);
  // Confere staying false tells the caller that the load did not complete, and no title may be
  // left behind by the attempt. The form never went through Mostra, so the test frees it itself.
  EXPECT_FALSE(f->Confere);
  EXPECT_EQ(f->RxMTitulos->RecordCount(), 0);
  f->Free();
}

TEST_F(ImportacaoV1, CTe104LoadsPartyTitlesAndRelatedDocuments) {
  // The CT-e names its third related document by access key. A key carries the year and month,
  // 1208, but no day, so the expected date 27/08/2012 has to come from this invoice row.
  Exec("INSERT INTO TALVO_NFE.NOTA_FISCAL (ID_NOTA_FISCAL, CODIGO_EMPRESA, CHAVE_ACESSO, SERIE, NUMERO_DOCUMENTO, "
       "DATA_EMISSAO) VALUES (5301, 1, '35120809351726000143550020000918531602718351', '2', 91853, "
       "DATE '2012-08-27')");
  TScriptedDriver script;
  const std::string xml = cte104();
  auto* f = Abre(xml, "CTE");
  ASSERT_TRUE(f);
  EXPECT_EQ(f->CNPJEmitente, "08765432000252");
  EXPECT_EQ(f->CNPJDestinatario, "45182037000116");
  // The document's toma code picks the party that pays for the transport: 1 is the shipper
  // (Expedidor) and 2 the receiver (Recebedor), as the next test shows. The CNPJ is taken from
  // that party's block.
  EXPECT_EQ(f->CNPJEmitenteCTe + " " + f->CNPJTipoCTe, "44555666000120 Expedidor");
  EXPECT_EQ(Mostra(f,
                   [&](TF_Nota_Entrada_DE_PARA_Produtos& t) {
                     EXPECT_EQ(TipoDocumentoXML, "CTe");
                     EXPECT_EQ(t.ChaveAcessoNFe, "35130808765432000252570010000004521304520017");
                     // Especie is the fiscal model, 57 for a CT-e, and both it and the number 452
                     // can be read in the access key above: ...57 001 000000452...
                     EXPECT_EQ(t.Especie + " " + t.NumeroNota + " " + t.DataEmissao, "57 452 19/08/2013");
                     EXPECT_EQ(t.ValorTotal + " " + t.valorServico + " " + t.PesoBruto, "1850.45 1850.45 0");
                     EXPECT_TRUE(t.pTituloPagar->Visible());
                     EXPECT_TRUE(t.sbInserirTitulo->Enabled());
                     EXPECT_FALSE(t.Memo_OrdemCompra->Visible());
                     EXPECT_FALSE(t.btnPreview->Visible());
                     EXPECT_TRUE(t.grpDocReferenciados->Visible());
                     // fat followed by two dup: one title, from vOrig
                     EXPECT_EQ(Titulos(*t.RxMTitulos), "452:1850.45");
                     // The due date is the emission date checked above. The carrier's installments
                     // are counted from the same day in the test of the rules.
                     EXPECT_EQ(Vencimento(*t.RxMTitulos, 1), "19/08/2013");
                     platform::db::TRxMemoryData& r = *t.RxMemoryDocRelacionados;
                     // A fatal check, because the row reads that follow make sense only with all
                     // three documents loaded: a plain invoice, a producer's note and an NF-e
                     // given by key.
                     ASSERT_EQ(r.RecordCount(), 3);
                     EXPECT_EQ(r.RowValue(1, "especie").AsString() + r.RowValue(1, "Nota").AsString() + " " +
                                   r.RowValue(1, "DataEmissao").AsString() + " " + r.RowValue(1, "Valor").AsString(),
                               "NF4410 16/08/2013 2500.00");
                     EXPECT_EQ(r.RowValue(2, "especie").AsString(), "NFP");
                     EXPECT_EQ(r.RowValue(3, "especie").AsString() + "|" + r.RowValue(3, "serie").AsString() + "|" +
                                   r.RowValue(3, "DataEmissao").AsString() + "|" + r.RowValue(3, "Nota").AsString(),
                               "NFe|2|27/08/2012|91853");
                     // hand-made titles: added (Ins in the titles grid) and deleted
                     UserFocus(t, "cxGrid2");
                     UserKey(t, "Ins");
                     // A title added by hand starts with number 0 and value 0.00, not with nulls,
                     // so it prints as "0:0.00" and not with "-".
                     EXPECT_EQ(Titulos(*t.RxMTitulos), "452:1850.45 0:0.00");
                     t.sbExcluirTituloClick(t.sbExcluirTitulo);
                     EXPECT_EQ(t.RxMTitulos->RecordCount(), 1);
                   },
                   script),
            "");
  EXPECT_TRUE(script.Done()) << script.Pending();
}

TEST_F(ImportacaoV1, LaterLayoutsToma3IsWrittenIntoTheTreeOnly) {
  std::string xml = cte104();
  const std::string antes = "<toma03><toma>1</toma></toma03>";
  // The document is turned into one that uses the later layouts' element name, toma3, with another
  // payer code. The generated 1.04 classes know the element as toma03, so the form has to carry
  // the code over for them to see it.
  xml.replace(xml.find(antes), antes.size(), "<toma3><toma>2</toma></toma3>");
  auto* f = Abre(xml, "CTE");
  // No show is needed: the party is already resolved by the binding, which is also when the tree
  // is changed.
  ASSERT_TRUE(f);
  EXPECT_EQ(f->CNPJEmitenteCTe + " " + f->CNPJTipoCTe, "55666777000131 Recebedor");
  EXPECT_EQ(f->DocXMLCTe->Get_CTe()->Get_infCte()->Get_ide()->Get_toma03()->Get_toma(), "2");
  // The text has to remain the received one, because the save stores it whole in ARQUIVO_XML and
  // the save tests compare it byte for byte.
  EXPECT_EQ(f->TextoXML(), xml);  // the stored text stays as it came
  f->Free();
}

TEST_F(ImportacaoV1, CarrierRulesMakeTheTitlesOfAFreightCategory) {
  RegrasTransportadora("S");
  TScriptedDriver script;
  auto* f = Abre(cte104(), "CTE");
  ASSERT_TRUE(f);
  // The category is set before the show, so the load itself already makes the titles from the
  // carrier's plan and visto records what the load produced, not a later rebuild.
  f->SetSeqCategoriaEntrada(5310);
  std::string visto;
  EXPECT_EQ(Mostra(f,
                   [&](TF_Nota_Entrada_DE_PARA_Produtos& t) {
                     // Titles made by the rules are not open to additions by hand; the button
                     // comes back with a category that has no freight.
                     EXPECT_FALSE(t.sbInserirTitulo->Enabled());
                     // 30 % and 30 % of 1850.45 rounded, the remainder to the last
                     visto = Titulos(*t.RxMTitulos) + " " + Vencimento(*t.RxMTitulos, 3);
                     // a category without freight: the document's titles, editable again
                     t.edt_CategoriaEntrada->SetText("5312");
                     // The rebuild is called explicitly after the text of the category changes. It
                     // starts from an empty table every time, so the row count depends on the
                     // category and not on how often it runs.
                     t.geraTitulosAutomaticos();
                     EXPECT_TRUE(t.sbInserirTitulo->Enabled());
                     t.sbInserirTituloClick(t.sbInserirTitulo);
                     EXPECT_EQ(Titulos(*t.RxMTitulos), "452:1850.45 0:0.00");
                     // back to the freight category: rebuilt from scratch, the hand-made row is lost
                     t.edt_CategoriaEntrada->SetText("5310");
                     t.geraTitulosAutomaticos();
                     EXPECT_EQ(Titulos(*t.RxMTitulos), "452:555.14:A 452:555.14 452:740.17");
                     // The carrier's own name, not the supplier's 'TRANSPORTES ROTA DO OESTE
                     // LTDA': proof that the row came from the rules.
                     EXPECT_EQ(t.RxMTitulos->RowValue(1, "RazaoSocial").AsString(), "ROTA DO OESTE");
                   },
                   script),
            "");
  // The last due date is 90 days after the emission of 19/08/2013, which is 17/11/2013. The three
  // values add up to 1850.45: 555.14 + 555.14 + 740.17.
  EXPECT_EQ(visto, "452:555.14:A 452:555.14 452:740.17 17/11/2013");
}

// Same plan and same split as above, with another approval criterion. The missing ":A" is the
// whole difference.
TEST_F(ImportacaoV1, CriterionTApprovesNothingOnTheLoad) {
  RegrasTransportadora("T");
  TScriptedDriver script;
  auto* f = Abre(cte104(), "CTE");
  ASSERT_TRUE(f);
  f->SetSeqCategoriaEntrada(5310);
  std::string visto;
  EXPECT_EQ(Mostra(f, [&](auto& t) { visto = Titulos(*t.RxMTitulos); }, script), "");
  EXPECT_EQ(visto, "452:555.14 452:555.14 452:740.17");
}

// Refusals come at two stages. The cases in the table are stopped by ExecutaWS, so Abre returns
// nullptr; the number written with a comma is well-formed XML, binds, and is stopped when the load
// converts it.
TEST_F(ImportacaoV1, RefusedDocumentsBindAndLoadNothing) {
  const std::string bom = nfe200();
  std::string virgula = bom;
  virgula.replace(virgula.find("<vDup>6173.10</vDup>"), 20, "<vDup>6.173,10</vDup>");
  std::string erro;
  struct {
    const char* nome;
    std::string xml;
    const char* especie;
    const char* trecho;
  } casos[] = {
      {"truncated", bom.substr(0, bom.size() / 2), "NFE", "XML mal formado"},
      {"DOCTYPE", "<?xml version=\"1.0\"?><!DOCTYPE nfeProc [<!ENTITY a \"x\">]><nfeProc/>", "NFE", "DOCTYPE"},
      {"CT-e as NF-e", cte104(), "NFE", "não é nfeProc"},
      {"NF-e as CT-e", bom, "CTE", "não é cteProc"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    // nullptr is the expected result and Abre has already freed the form. The string erro is
    // filled anew by every call.
    EXPECT_FALSE(Abre(c.xml, c.especie, &erro));
    // rfind with position 0 matches at the very start only, so this demands the message to begin
    // with the text the user sees for every refused document; the detail after it differs by case.
    EXPECT_EQ(erro.rfind("Erro ao importar XML: ", 0), 0u) << erro;
    EXPECT_NE(erro.find(c.trecho), std::string::npos) << erro;
  }
  // a value that does not convert names its element and leaves the tables untouched
  auto* f = Abre(virgula, "NFE", nullptr, 5301);
  ASSERT_TRUE(f);
  erro = Erro([&] { f->CarregaDadosNotaFiscal(); });
  EXPECT_NE(erro.find("valor inválido em cobr/dup[1]/vDup: \"6.173,10\""), std::string::npos) << erro;
  EXPECT_FALSE(f->Confere);
  EXPECT_EQ(f->RxMTitulos->RecordCount(), 0);
  f->Free();
}

// ---------------------------------------------------------------- category and item mapping

class MapeamentoV1 : public ImportacaoV1 {
 protected:
  // Adds what the mapping needs: materials, the supplier's item code, a unit conversion, the
  // fiscal codes, and the pairs already learned. The codes in the 94x to 97x range serve as
  // targets, so a target in an expected row can be traced back to one of these inserts.
  void SetUp() override {
    ImportacaoV1::SetUp();
    // The company is placed in another state than the supplier, SP. That makes the purchase
    // interstate: the natures of type FE, such as 2102, fit it, and 1102 of type DE has to be
    // refused.
    Exec("UPDATE TALVO_FIS.EMPRESA SET UF = 'MS' WHERE CODIGO_EMPRESA = 1");
    Exec("INSERT INTO TALVO_MAT.MATERIAL (CODIGO_MATERIAL, NOME, SITUACAO, CODIGO_UNIDADE_MEDIDA, APLICACAO_DIRETA) "
         "VALUES (53001, 'CAIXA PAPELAO 40X30', 'D', 'PC', 0)");
    Exec("INSERT INTO TALVO_MAT.MATERIAL (CODIGO_MATERIAL, NOME, SITUACAO) VALUES (53002, 'BLOQUEADO', 'I')");
    Exec("INSERT INTO TALVO_MAT.MATERIAL (CODIGO_MATERIAL, NOME, SITUACAO, CODIGO_UNIDADE_MEDIDA) "
         "VALUES (53003, 'FRETE COMPRAS', 'D', 'SV')");
    // This pair is how item 1 finds its material: the document's supplier code CX-PAP-40 leads to
    // 53001. The NF-e's other items have no such row and start without a material.
    Exec("INSERT INTO TALVO_MAT.MATERIAL_FORNECEDOR (CODIGO_MATERIAL, CODIGO_FORNECEDOR, CODIGO_MATERIAL_FORNECEDOR) "
         "VALUES (53001, 5301, 'CX-PAP-40')");
    // One UN of the document counts as 0.3333 of the material's unit PC. For the sample's 2500
    // units that is 833.25, the quantity the save test expects.
    Exec("INSERT INTO TALVO_MAT.CONVERSAO_UNIDADE (CODIGO_MATERIAL, UNIDADE_MEDIDA_CONVERSAO, FATOR_CONVERSAO) "
         "VALUES (53001, 'UN', 0.3333)");
    // The last value is the nature's default IPI code. Having 953 on 2102 lets a test see whether
    // the default or the learned code, 949, won.
    for (const char* n : {"2102, 'COMPRA FORA XML', 'FE', 'E', '953'", "1102, 'COMPRA DENTRO XML', 'DE', 'E', NULL",
                          "2353, 'FRETE FORA XML', 'FE', 'E', NULL"})
      Exec(std::string("INSERT INTO TALVO_MAT.NATUREZA_OPERACAO (CODIGO_NATUREZA_OPERACAO, NOME, TIPO_NATUREZA, "
                       "OPERACAO, CST_PADRAO_IPI) VALUES (") +
           n + ")");
    Exec("INSERT INTO TALVO_FIS.SITUACAO_TRIBUTARIA (CODIGO_SITUACAO_TRIBUTARIA, DESCRICAO) VALUES ('941', 'ST XML')");
    for (const char* c : {"'949', 'IPI XML'", "'953', 'IPI PADRAO XML'"})
      Exec(std::string("INSERT INTO TALVO_FIS.SITUACAO_TRIBUTARIA_IPI (CODIGO_SITUACAO_IPI, DESCRICAO, OPERACAO) "
                       "VALUES (") +
           c + ", 'E')");
    for (const char* c : {"'970', 'PC XML 1'", "'976', 'PC XML 6'"})
      Exec(std::string("INSERT INTO TALVO_FIS.SITUACAO_TRIBUTARIA_PIS_COFINS (CODIGO_SITUACAO_PIS_COFINS, DESCRICAO, "
                       "OPERACAO) VALUES (") +
           c + ", 'E')");
    // learned with category 5312 only
    Exec("INSERT INTO TALVO_MAT.DEPARA_NATUREZA_OPERACAO VALUES (5301, 5312, '6102', 2102)");
    // The values are first number, category, code in the document and code of the company; the
    // first number 5301 is both entity and supplier code in this seed. There is no column list, so
    // the order has to follow the table.
    Exec("INSERT INTO TALVO_MAT.DEPARA_SITUACAO_TRIBUTARIA VALUES (5301, 5312, '101', '941')");
    // IPI codes are kept with three digits, 050, while the document's item carries 50. The lookup
    // has to bridge that, as the expected IpiPara=949 shows.
    Exec("INSERT INTO TALVO_MAT.DEPARA_SITUACAO_TRIBUTARIA_IPI VALUES (5301, 5312, '050', '949')");
    Exec("INSERT INTO TALVO_MAT.DEPARA_ST_PIS_COFINS VALUES (5301, 5312, '01', '970')");
    // A pair of the other issuer. In an import from 5301 the code 06 must not pick up 976 from it.
    Exec("INSERT INTO TALVO_MAT.DEPARA_ST_PIS_COFINS VALUES (5302, 5312, '06', '976')");
  }

  /// Row r of the item table as "field=value" for the fields asked.
  static std::string Linha(platform::db::TRxMemoryData& t, int r, std::initializer_list<const char*> campos) {
    std::string s;
    // A null column prints as nothing after the equals sign, so "IcmsPara=" means that no code was
    // found. Numbers come out with a decimal comma, as in "FatorConversao=0,3333".
    for (const char* c : campos) s += (s.empty() ? "" : " ") + std::string(c) + "=" + t.RowValue(r, c).AsString();
    return s;
  }

  // Types the category and then moves the focus away, as a clerk does when leaving the field. The
  // callers look at the item table after both steps, and a refused category raises its abort out
  // of this call.
  static void Categoria(TCustomForm& f, const char* valor) {
    UserType(f, "edt_CategoriaEntrada", valor);
    UserFocus(f, "edt_Data");
  }
};

TEST_F(MapeamentoV1, NFeItemsMappedOnceByTheFirstCategory) {
  // The sample is changed in item 1, so that a wrong source shows: a small quantity makes the
  // rounding of the conversion visible, and different PIS and COFINS codes tell which of the two
  // the mapping follows.
  std::string xml = nfe200();
  // item 1: 1.5 units, PIS 06 against COFINS 01
  xml.replace(xml.find("<qCom>2500.0000</qCom>"), 22, "<qCom>1.5000</qCom>");
  // The first occurrence is the one replaced, which is item 1's. With PIS 06 and COFINS 01 the
  // expected target 970 can come from the COFINS code only, since 5301 has learned nothing for 06.
  xml.replace(xml.find("<PISOutr><CST>99</CST>"), 22, "<PISOutr><CST>06</CST>");
  xml.replace(xml.find("<COFINSOutr><CST>99</CST>"), 25, "<COFINSOutr><CST>01</CST>");
  TScriptedDriver script;
  auto* f = Abre(xml, "NFE", nullptr, 5301);
  ASSERT_TRUE(f);
  EXPECT_EQ(Mostra(f,
                   [&](TF_Nota_Entrada_DE_PARA_Produtos& t) {
                     Categoria(t, "5312");
                     EXPECT_EQ(t.lblCategoria->Caption(), "COMPRA PARA INDUSTRIALIZACAO");
                     EXPECT_EQ(t.SeqCategoriaEntrada().AsString(), "5312");
                     platform::db::TRxMemoryData& r = *t.RxMemoryData;
                     ASSERT_EQ(r.RecordCount(), 4);
                     // The conversion rounds: 1.5 × 0.3333 = 0.49995, shown as 0,5. The unit PC is
                     // the material's own, not the document's.
                     EXPECT_EQ(Linha(r, 1, {"ProdutoDe", "ProdutoPara", "DescricaoProdutoPara", "UnidadeMaterial",
                                            "FatorConversao", "QuantidadeConvertida"}),
                               "ProdutoDe=CX-PAP-40 ProdutoPara=53001 DescricaoProdutoPara=CAIXA PAPELAO 40X30 "
                               "UnidadeMaterial=PC FatorConversao=0,3333 QuantidadeConvertida=0,5");
                     // the CFOP's default IPI code is replaced by the learned one
                     EXPECT_EQ(Linha(r, 1, {"CfopDe", "CfopPara", "IcmsDe", "IcmsPara", "IpiDe", "IpiPara",
                                            "CofinsDe", "CofinsPara"}),
                               "CfopDe=6102 CfopPara=2102 IcmsDe=101 IcmsPara=941 IpiDe=50 IpiPara=949 CofinsDe=01 "
                               "CofinsPara=970");
                     // The amounts are the document's and do not follow the quantity, which was
                     // cut from 2500 to 1.5 above: 3.95 % of the item's 4600.00 is 181.70 and 10 %
                     // is 460.00.
                     EXPECT_EQ(Linha(r, 1, {"AliquotaIcms", "ValorIcms", "AliquotaIPI", "ValorIPI", "ValorFrete"}),
                               "AliquotaIcms=3,95 ValorIcms=181,7 AliquotaIPI=10 ValorIPI=460 ValorFrete=92");
                     // the description stays as the document writes it
                     EXPECT_EQ(r.RowValue(1, "ProdutoDescricao").AsString(), "Caixa de papelão ondulado 40x30x20 cm");
                     // nothing learned for 102 nor for IPI 053
                     EXPECT_EQ(Linha(r, 2, {"ProdutoPara", "IcmsDe", "IcmsPara", "IpiDe", "IpiPara"}),
                               "ProdutoPara= IcmsDe=102 IcmsPara= IpiDe=53 IpiPara=");
                     // SN500: the retained values in the ST slots
                     EXPECT_EQ(Linha(r, 3, {"IcmsDe", "BaseCalculoIcms", "BaseCalculoIcmsST"}),
                               "IcmsDe=500 BaseCalculoIcms= BaseCalculoIcmsST=" +
                                   r.RowValue(3, "BaseCalculoIcmsST").AsString());
                     // The expected text above takes this column from the row itself, so it is
                     // this check that demands a value to be there.
                     EXPECT_FALSE(r.RowValue(3, "BaseCalculoIcmsST").IsClear());
                     // a second category maps nothing again
                     Categoria(t, "5310");
                     // Once the items are mapped the first category stays in force: typing 5310
                     // neither replaces 5312 nor adds the items a second time.
                     EXPECT_EQ(t.SeqCategoriaEntrada().AsString(), "5312");
                     EXPECT_EQ(r.RecordCount(), 4);
                   },
                   script),
            "");
  EXPECT_TRUE(script.Done()) << script.Pending();
}

TEST_F(MapeamentoV1, CategoryRefusalsAndNoOps) {
  TScriptedDriver script;
  auto* f = Abre(nfe200(), "NFE", nullptr, 5301);
  ASSERT_TRUE(f);
  EXPECT_EQ(Mostra(f,
                   [&](TF_Nota_Entrada_DE_PARA_Produtos& t) {
                     // Zero counts as no category: nothing is mapped, no message is expected and
                     // the field can be filled in later.
                     Categoria(t, "0");
                     EXPECT_EQ(t.RxMemoryData->RecordCount(), 0);
                     EXPECT_EQ(Erro([&] { Categoria(t, "5399"); }), "<abort>");
                     EXPECT_EQ(Vezes("Categoria de entrada não cadastrada"), 1);
                     // A refused category is not remembered as the last one used. If it were kept,
                     // the valid 5312 typed next could be mistaken for a second category and map
                     // nothing.
                     EXPECT_EQ(t.old_Categoria, 0);
                     Categoria(t, "5312");
                     EXPECT_EQ(t.RxMemoryData->RecordCount(), 4);
                   },
                   script),
            "");
}

TEST_F(MapeamentoV1, CodeChecksOnTheGrid) {
  TScriptedDriver script;
  auto* f = Abre(nfe200(), "NFE", nullptr, 5301);
  ASSERT_TRUE(f);
  EXPECT_EQ(Mostra(f,
                   [&](TF_Nota_Entrada_DE_PARA_Produtos& t) {
                     Categoria(t, "5312");
                     platform::db::TRxMemoryData& r = *t.RxMemoryData;
                     // Puts the table on item 1, which got all four codes from the learned pairs,
                     // so every column tested below has an old value to return to.
                     r.First();
                     struct {
                       const char *campo, *valor, *mensagem;
                     } casos[] = {
                         {"CfopPara", "1102", "CFOP inválido."},  // supplier out of the company's state
                         {"IcmsPara", "999", "ICMS inválido."},
                         {"IpiPara", "' OR 1=1 --", "IPI inválido."},
                         {"CofinsPara", "'", "PIS/Cofins inválido."},
                     };
                     for (const auto& c : casos) {
                       SCOPED_TRACE(c.campo);
                       // Remembered per column, to show that a refused code leaves the previous
                       // one in place.
                       const std::string antes = r.FieldByName(c.campo).AsString();
                       r.Edit();
                       // The check runs as the field is set, before any post, and ends in a
                       // message followed by a silent abort. The codes with quotes are refused
                       // with the same message as an unknown code, so the text is treated as data
                       // in the lookup.
                       EXPECT_EQ(Erro([&] { r.FieldByName(c.campo).SetAsString(c.valor); }), "<abort>");
                       EXPECT_EQ(r.FieldByName(c.campo).AsString(), antes);
                       // Leaves edit state without writing, so the next case starts from an
                       // untouched row.
                       r.Cancel();
                       EXPECT_EQ(Vezes(c.mensagem), 1);
                     }
                     // a blocked material empties the material columns
                     r.Edit();
                     // Unlike the four codes, a blocked material does not abort: the assignment is
                     // not wrapped in Erro here. The message appears and the material's columns
                     // are emptied, leaving the row open for another material.
                     r.FieldByName("ProdutoPara").SetAsString("53002");
                     EXPECT_EQ(Vezes("Material não existe ou está bloqueado!"), 1);
                     EXPECT_EQ(r.FieldByName("ProdutoPara").AsString() + r.FieldByName("DescricaoProdutoPara").AsString(),
                               "");
                   },
                   script),
            "");
}

TEST_F(MapeamentoV1, CTeComponentsLearnedOrNot) {
  // The learned row of a CT-e is found by category and component name, so the accent in PEDÁGIO
  // has to survive the document, the table and the database alike. The component FRETE PESO is
  // given no such row.
  Exec("INSERT INTO TALVO_MAT.PARAMETRO_IMPORT_XML_CTE (ID_PARAMETRO_IMPORT_XML_CTE, SEQUENCIAL_CATEGORIA_ENTRADA, "
       "MATERIAL_DESCRICAO_DE, CODIGO_MATERIAL, UNIDADE_MEDIDA, CST_ICMS, ALIQUOTA_ICMS, CST_IPI, CST_PIS_COFINS, "
       "ALIQUOTA_PIS, ALIQUOTA_COFINS) VALUES (5301, 5310, 'PEDÁGIO', 53003, 'SV', '941', 12, '949', '970', 1.65, 7.6)");
  // The IPI pair is learned for issuer and category, not for a component, so it applies to both
  // rows of this CT-e.
  Exec("INSERT INTO TALVO_MAT.DEPARA_SITUACAO_TRIBUTARIA_IPI VALUES (5302, 5310, '053', '953')");
  TScriptedDriver script;
  auto* f = Abre(cte104(), "CTE");
  ASSERT_TRUE(f);
  EXPECT_EQ(Mostra(f,
                   [&](TF_Nota_Entrada_DE_PARA_Produtos& t) {
                     Categoria(t, "5310");
                     platform::db::TRxMemoryData& r = *t.RxMemoryData;
                     ASSERT_EQ(r.RecordCount(), 2);
                     // The component without a parameter has neither unit nor COFINS code, yet
                     // gets IPI 953 from the pair above. Its ICMS is the whole document's: 12 % of
                     // 1850.45 is 222.05, where 12 % of its own 1500.00 would be 180.00.
                     EXPECT_EQ(Linha(r, 1, {"ProdutoDescricao", "ProdutoQtde", "ProdutoValor", "UnidadeMedida",
                                            "IpiDe", "IpiPara", "CofinsDe", "ValorPIS", "AliquotaIcms", "ValorIcms"}),
                               "ProdutoDescricao=FRETE PESO ProdutoQtde=1 ProdutoValor=1500 UnidadeMedida= IpiDe=053 "
                               "IpiPara=953 CofinsDe= ValorPIS=0 AliquotaIcms=12 ValorIcms=222,05");
                     // the accented component found by its learned parameter
                     EXPECT_EQ(Linha(r, 2, {"ProdutoDescricao", "ProdutoPara", "UnidadeMedida", "IcmsPara",
                                            "CofinsPara", "AliquotaCofins", "CfopDe"}),
                               "ProdutoDescricao=PEDÁGIO ProdutoPara=53003 UnidadeMedida=SV IcmsPara=941 "
                               "CofinsPara=970 AliquotaCofins=7,6 CfopDe=6353");
                   },
                   script),
            "");
}

TEST_F(MapeamentoV1, CTeWithoutComponentsIsOneFreightRow) {
  std::string xml = cte104();
  // The cut runs from the first opening tag to just past the last closing one, 7 being the length
  // of "</Comp>". The total of the service outside the components stays in the document.
  const std::size_t a = xml.find("<Comp>"), b = xml.rfind("</Comp>") + 7;
  xml.erase(a, b - a);
  TScriptedDriver script;
  auto* f = Abre(xml, "CTE");
  ASSERT_TRUE(f);
  EXPECT_EQ(Mostra(f,
                   [&](TF_Nota_Entrada_DE_PARA_Produtos& t) {
                     Categoria(t, "5312");
                     ASSERT_EQ(t.RxMemoryData->RecordCount(), 1);
                     // With no component to list, the freight total itself becomes the one item,
                     // under the name FRETE.
                     EXPECT_EQ(Linha(*t.RxMemoryData, 1, {"ProdutoDescricao", "ProdutoQtde", "ProdutoValor"}),
                               "ProdutoDescricao=FRETE ProdutoQtde=1 ProdutoValor=1850,45");
                   },
                   script),
            "");
}

TEST_F(MapeamentoV1, HostileMemoLinesAndCodesFindOnlyTheirRows) {
  Exec("INSERT INTO TALVO_MAT.ITEM_COMPRA (ID_ITEM_COMPRA, ANO_ORDEM_COMPRA, NUMERO_ORDEM_COMPRA, CODIGO_MATERIAL) "
       "VALUES (5301, 2023, 15, 53001)");
  // The lookup shows this global search form, so it must exist before PesquisaCodigoDePara is
  // called; the test frees it again at the end.
  platform::vcl::Application->CreateForm(core::F_PesquisaGlobal5);
  auto* f = Abre(nfe200(), "NFE", nullptr, 5301);
  ASSERT_TRUE(f);
  // Runs one lookup and returns the rows it listed as "code|order". The dialog is cancelled every
  // time, so the lookup itself has to return "". Rows are collected for kind 0 only.
  auto lista = [&](int tipo) {
    TScriptedDriver script;
    std::string vistos;
    script.On("F_PesquisaGlobal5", [&](TCustomForm& d) {
      platform::db::TQuery& q = *core::F_PesquisaGlobal5->Query;
      for (q.First(); !q.Eof(); q.Next())
        if (q.FieldCount() > 1 && !q.Fields(1).AsString().empty() && tipo == 0)
          vistos += (vistos.empty() ? "" : ";") + q.Fields(0).AsString() + "|" + q.Fields(1).AsString();
      UserClick(d, "B_Cancela");
    });
    EXPECT_EQ(f->PesquisaCodigoDePara(tipo), "");
    return vistos;
  };
  // One real order and two lines with quotes and SQL in them. If the lines went into the statement
  // as text, the list would hold other rows or the query would fail; the expected list is the one
  // item of 2023/15.
  f->Memo_OrdemCompra->Lines().Add("2023/15");
  f->Memo_OrdemCompra->Lines().Add("' OR 1=1 --");
  f->Memo_OrdemCompra->Lines().Add("2023/16') OR ('1'='1");
  EXPECT_EQ(lista(0), "53001|2023/15");
  // No handler is registered for this call: kind 8 has to return an empty code without showing
  // anything.
  EXPECT_EQ(f->PesquisaCodigoDePara(8), "");  // no dialog
  // a typed material that is no number lists by 0
  EXPECT_EQ(SqlPesquisaDePara(7, 1, 0, false).find("'"), std::string::npos);
  f->Free();
  FreeAndNil(core::F_PesquisaGlobal5);
}

// ---------------------------------------------------------------- grid lookups, purchase orders, DANFE

class GradeV1 : public MapeamentoV1 {
 protected:
  // Prepares the two search forms and four purchase orders. They are chosen so that each rule of
  // the order list has its own witness: 2023/15 is an ordinary order, 2023/16 a direct one,
  // 2023/17 belongs to a branch, and 2023/18 is closed.
  void SetUp() override {
    MapeamentoV1::SetUp();
    // The grid buttons and the order button show these global forms, so both must exist before any
    // test presses one.
    platform::vcl::Application->CreateForm(core::F_PesquisaGlobal5);
    platform::vcl::Application->CreateForm(core::F_PesquisaGlobal);
    Exec("INSERT INTO TALVO_FIN.INDICE (CODIGO_INDICE, DESCRICAO) VALUES (5301, 'INDICE XML')");
    // 2023/15 not direct, 2023/16 direct; a third of a branch with the same head office, one closed by hand
    Exec("UPDATE TALVO_MAT.FORNECEDOR SET CGC_MATRIZ = '09351726000100' WHERE CODIGO_FORNECEDOR = 5301");
    // The branch shares CGC_MATRIZ with 5301 and has its own CNPJ and code. That shared head
    // office is what brings its order into the list.
    Exec("INSERT INTO TALVO_MAT.FORNECEDOR (CODIGO_FORNECEDOR, RAZAO_SOCIAL, CGC, CGC_MATRIZ, UF) "
         "VALUES (5303, 'EMBALAGENS SAO JOAO FILIAL', '09351726000224', '09351726000100', 'SP')");
    // Year, number, order text, supplier, DIRETA and index. The remaining columns, the same for
    // all three orders, mark them as sent and approved.
    for (const char* o : {"2023, 15, 'OC-15', 5301, 0, NULL", "2023, 16, 'OC-16', 5301, 1, 5301",
                          "2023, 17, 'OC-17', 5303, 0, NULL"})
      Exec(std::string("INSERT INTO TALVO_MAT.ORDEM_COMPRA (ANO_ORDEM_COMPRA, NUMERO_ORDEM_COMPRA, NUMERO_ORDEM, "
                       "CODIGO_FORNECEDOR, DIRETA, CODIGO_INDICE, CODIGO_EMPRESA, ENVIADA, APROVADO, VALOR_TOTAL, "
                       "DATA_EMISSAO, PREVISAO_ENTREGA) VALUES (") +
           o + ", 1, 1, 'S', 1000, DATE '2012-08-01', DATE '2012-08-20')");
    // Sent and approved like the others, but with DATA_BAIXA filled in, which is what keeps it off
    // the list.
    Exec("INSERT INTO TALVO_MAT.ORDEM_COMPRA (ANO_ORDEM_COMPRA, NUMERO_ORDEM_COMPRA, NUMERO_ORDEM, CODIGO_FORNECEDOR, "
         "CODIGO_EMPRESA, ENVIADA, APROVADO, VALOR_TOTAL, DATA_BAIXA) "
         "VALUES (2023, 18, 'OC-18', 5301, 1, 1, 'S', 10, DATE '2012-08-02')");
    // Item id, year, order, material, quantity, quantity received and unit value. One item per
    // order, so the item count of a selection tells how many orders were taken into account.
    for (const char* i : {"5311, 2023, 15, 53001, 10, 4, 100", "5312, 2023, 16, 53001, 5, 0, 200",
                          "5313, 2023, 17, 53001, 1, 0, 50", "5314, 2023, 18, 53001, 1, 0, 10"})
      Exec(std::string("INSERT INTO TALVO_MAT.ITEM_COMPRA (ID_ITEM_COMPRA, ANO_ORDEM_COMPRA, NUMERO_ORDEM_COMPRA, "
                       "CODIGO_MATERIAL, QUANTIDADE, QUANTIDADE_RECEBIDA, VALOR_UNITARIO, APROVADO) VALUES (") +
           i + ", 1)");
  }
  void TearDown() override {
    // The forms are global and would outlive the test. They are freed before the base fixture
    // tears down, and set to null so that no later test finds a stale pointer.
    FreeAndNil(core::F_PesquisaGlobal5);
    FreeAndNil(core::F_PesquisaGlobal);
    MapeamentoV1::TearDown();
  }
};

TEST_F(GradeV1, ButtonsAndF3WriteOnlyAChosenCode) {
  TScriptedDriver script;
  auto* f = Abre(nfe200(), "NFE", nullptr, 5301);
  ASSERT_TRUE(f);
  EXPECT_EQ(Mostra(f,
                   [&](TF_Nota_Entrada_DE_PARA_Produtos& t) {
                     Categoria(t, "5312");
                     platform::db::TRxMemoryData& r = *t.RxMemoryData;
                     r.First();
                     // cancelled: unchanged
                     script.On("F_PesquisaGlobal5", [](TCustomForm& d) { UserClick(d, "B_Cancela"); });
                     t.BotaoColunaItem("IcmsPara");
                     // The learned code 941 is still there: a cancelled search returns an empty
                     // code, and that must not be written over a good one.
                     EXPECT_EQ(r.FieldByName("IcmsPara").AsString(), "941");
                     // chosen through F3 on the code column: written and posted
                     std::string listados;
                     // Notes every code offered, moves the query to 953 and confirms. The row the
                     // query stands on when B_OK is clicked is the one chosen.
                     script.On("F_PesquisaGlobal5", [&](TCustomForm& d) {
                       platform::db::TQuery& q = *core::F_PesquisaGlobal5->Query;
                       for (q.First(); !q.Eof(); q.Next()) listados += q.Fields(0).AsString() + ";";
                       q.Locate("Código", Variant("953"));
                       UserClick(d, "B_OK");
                     });
                     // 114 is the Windows virtual-key code of F3.
                     WORD f3 = 114;
                     t.cxGrid1DBBandedTableView1EditKeyDown(t.ColunaItem("IpiPara"), f3);
                     EXPECT_NE(listados.find("953;"), std::string::npos);
                     EXPECT_EQ(r.FieldByName("IpiPara").AsString(), "953");
                     // The chosen code is posted right away, so the row is not left in edit state
                     // after the search.
                     EXPECT_EQ(r.State(), platform::db::TDataSetState::dsBrowse);
                     // F3 on the factor opens nothing
                     t.cxGrid1DBBandedTableView1EditKeyDown(t.ColunaItem("FatorConversao"), f3);
                     // Also shows that F3 on the factor column asked for no further dialog.
                     EXPECT_TRUE(script.Done()) << script.Pending();
                   },
                   script),
            "");
}

TEST_F(GradeV1, PurchaseOrdersOfTheSupplierGroup) {
  TScriptedDriver script;
  auto* f = Abre(nfe200(), "NFE", nullptr, 5301);
  ASSERT_TRUE(f);
  EXPECT_EQ(Mostra(f,
                   [&](TF_Nota_Entrada_DE_PARA_Produtos& t) {
                     Categoria(t, "5312");
                     std::string listadas;
                     // Lists the orders as "number=text;" and then picks 2023/15, the order that
                     // is not direct.
                     script.On("F_PesquisaGlobal", [&](TCustomForm& d) {
                       platform::db::TQuery& q = *core::F_PesquisaGlobal->Query;
                       for (q.First(); !q.Eof(); q.Next())
                         listadas += q.Fields(0).AsString() + "=" + platform::Trim(q.Fields(7).AsString()) + ";";
                       q.Locate("Ordem Compra", Variant("2023/15"));
                       UserClick(d, "B_OK");
                     });
                     UserClick(t, "B_OrdemCompra");
                     // open, sent and approved orders of the supplier and of its head office's branches
                     EXPECT_EQ(listadas.substr(0, 8) + listadas.substr(listadas.find(";") + 1, 8) +
                                   std::to_string(std::count(listadas.begin(), listadas.end(), ';')),
                               "2023/15=2023/16=3");
                     // Choosing an order writes it into the memo, loads its items and sets
                     // ordemCompraDireta, all in the one click.
                     EXPECT_EQ(t.Memo_OrdemCompra->Lines().Count(), 1);
                     EXPECT_EQ(t.qryItensCompra->RecordCount(), 1);
                     EXPECT_EQ(t.ordemCompraDireta, 0);
                     // the memo's first order decides, whatever the database returns first
                     t.Memo_OrdemCompra->Lines().Add("2023/16");
                     t.verificaOrdemCompraDireta();
                     // The direct order 2023/16 now stands second, so the flag still follows
                     // 2023/15. Putting 2023/16 on the first line, as done next, turns it to 1.
                     EXPECT_EQ(t.ordemCompraDireta, 0);
                     t.Memo_OrdemCompra->Lines().Insert(0, "2023/16");
                     t.verificaOrdemCompraDireta();
                     EXPECT_EQ(t.ordemCompraDireta, 1);
                     // The memo now holds three lines, 2023/16, 2023/15 and 2023/16 again. Two
                     // items are expected, so an order named twice does not bring its items twice.
                     t.atualizaItensCompra();
                     EXPECT_EQ(t.qryItensCompra->RecordCount(), 2);
                     UserClick(t, "B_LimpaOC");
                     EXPECT_EQ(t.Memo_OrdemCompra->Lines().Count(), 0);
                     // Clearing leaves the item query open on an empty result, not closed, so
                     // whatever reads from it keeps working.
                     EXPECT_TRUE(t.qryItensCompra->Active());
                     EXPECT_EQ(t.qryItensCompra->RecordCount(), 0);
                   },
                   script),
            "");
}

TEST_F(ImportacaoV1, DanfePreviewOpensOnlyAWholePdf) {
  using platform::http::teste::Pedido;
  using platform::http::teste::Resposta;
  using platform::http::teste::ServidorFalso;
  // Two servers play two parts: the document manager answers with an address, and the PDF is then
  // fetched from the address it gave. Failures are tried on the second step.
  ServidorFalso download;
  download.Responde = [](const Pedido& p) {
    if (p.caminho == "/danfe.pdf") return Resposta{200, "%PDF-1.4\n%%EOF\n"};
    if (p.caminho == "/texto") return Resposta{200, "<html>login</html>"};
    return Resposta{500, "erro"};
  };
  // A server that refuses connections, for the case in which the address is well-formed but nobody
  // answers.
  ServidorFalso recusa(ServidorFalso::Modo::Recusa);
  // The manager's handler captures this by reference, so every case changes the reply by assigning
  // it, without a new server.
  std::string endereco;
  ServidorFalso gerenciador;
  gerenciador.Responde = [&](const Pedido&) { return Resposta{200, endereco}; };
  auto* lista = NovaLista();
  // The form has no address of its own in this test: the preview finds the manager through the
  // list form's ServerURL.
  lista->ServerURL = gerenciador.Url();
  const struct {
    const char* nome;
    std::string endereco;
    bool abre;
  } casos[] = {{"not an address", "file:///etc/passwd", false},
               {"500", download.Url() + "/falha", false},
               {"refused", recusa.Url() + "/danfe.pdf", false},
               {"not a PDF", download.Url() + "/texto", false},
               {"PDF", download.Url() + "/danfe.pdf", true}};
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    endereco = c.endereco;
    // Created anew for each case, so the calls recorded belong to that case alone.
    platform::os::FakeShell shell;
    TScriptedDriver script;
    auto* f = Abre(nfe200(), "NFE", nullptr, 5301);
    ASSERT_TRUE(f);
    // No case may raise an error out of the form, the failed downloads included.
    EXPECT_EQ(Mostra(f, [&](auto& t) { UserClick(t, "btnPreview"); }, script), "");
    // The reply of /texto has status 200 and still must not be opened: the content is checked, not
    // just the status.
    EXPECT_EQ(shell.chamadas.size(), c.abre ? 1u : 0u);
    // Drops the five characters in front of the file name in the recorded call and deletes the
    // file that was written for the viewer.
    for (const std::string& ch : shell.chamadas) std::remove(ch.substr(5).c_str());
  }
}

TEST_F(ImportacaoV1, InsRunsTheDivergenceReportOfToday) {
  Exec("INSERT INTO TALVO_MAT.DIVERGENCIAS_SEFAZ VALUES (217, 'NF-e não consta na base de dados da SEFAZ')");
  // recorded with its time: still one of today's; yesterday's is not
  Exec("INSERT INTO TALVO_MAT.DIVERGENCIA_XML VALUES (SYSDATE, 'DEMO', :k, 1, 217)",
       {{"k", Variant("35120809351726000143550020000918531602718351")}});
  Exec("INSERT INTO TALVO_MAT.DIVERGENCIA_XML VALUES (SYSDATE - 1, 'DEMO', :k, 1, 217)",
       {{"k", Variant("35120809351726000143550020000918531602718352")}});
  auto* f = Abre(nfe200(), "NFE", nullptr, 5301);
  ASSERT_TRUE(f);
  // The handlers below reach the report through this global, so it has to point to the form under
  // test before the form is shown.
  F_Nota_Entrada_DE_PARA_Produtos = f;
  TScriptedDriver script;
  // -1 is no possible row count, so a preview that never appears cannot pass for an empty report.
  int linhas = -1;
  script.On(kForm, [](TCustomForm& t) {
    EXPECT_FALSE(dynamic_cast<TF_Nota_Entrada_DE_PARA_Produtos&>(t).B_Novo->Visible());
    UserKey(t, "Ins");
    t.Close();
  });
  // The preview opens on top of the import form, from within the Ins key press. The rows are
  // counted there, while the report's data set is still open.
  script.On("F_Preview", [&](TCustomForm& p) {
    linhas = F_Nota_Entrada_DE_PARA_Produtos->ppRDivergencia->DataPipeline->DataSource->DataSet()->RecordCount();
    p.Close();
  });
  EXPECT_EQ(Erro([&] { f->ShowModal(); }), "");
  // Freed by hand because this test registers its own handler instead of using Mostra. After this
  // the global has to be null again, as checked below.
  f->Free();
  EXPECT_EQ(linhas, 1);
  EXPECT_EQ(F_Nota_Entrada_DE_PARA_Produtos, nullptr);
  EXPECT_TRUE(script.Done()) << script.Pending();
}

TEST_F(GradeV1, WarehouseAndDirectApplicationByTheMemosOrders) {
  // The lowest and the highest warehouse of the company, so that the material's own warehouse and
  // the purchase request's can be told apart in the results.
  const Variant almox = Valor("SELECT MIN(CODIGO_ALMOXARIFADO) FROM TALVO_MAT.ALMOXARIFADO WHERE CODIGO_EMPRESA = 1");
  const Variant outro = Valor("SELECT MAX(CODIGO_ALMOXARIFADO) FROM TALVO_MAT.ALMOXARIFADO WHERE CODIGO_EMPRESA = 1");
  Exec("UPDATE TALVO_MAT.MATERIAL SET CODIGO_ALMOXARIFADO = :a, APLICACAO_DIRETA = 0 WHERE CODIGO_MATERIAL = 53001",
       {{"a", almox}});
  // Tied to item 5311 of order 2023/15. Type 2 is the kind expected to make the item one of direct
  // application, and its warehouse is the other one.
  Exec("INSERT INTO TALVO_MAT.SOLICITACAO_COMPRA (ID_SOLICITACAO_COMPRA, TIPO, CODIGO_MATERIAL, ID_ITEM_COMPRA, "
       "CODIGO_ALMOXARIFADO) VALUES (5311, 2, 53001, 5311, :a)",
       {{"a", outro}});
  // Item 5312 belongs to the direct order 2023/16. There the order item's own application type
  // counts, with no purchase request involved.
  Exec("UPDATE TALVO_MAT.ITEM_COMPRA SET TIPO_APLICACAO = 'A' WHERE ID_ITEM_COMPRA = 5312");
  TScriptedDriver script;
  auto* f = Abre(nfe200(), "NFE", nullptr, 5301);
  ASSERT_TRUE(f);
  EXPECT_EQ(Mostra(f,
                   [&](TF_Nota_Entrada_DE_PARA_Produtos& t) {
                     Categoria(t, "5312");
                     platform::db::TRxMemoryData& r = *t.RxMemoryData;
                     r.First();
                     // With no order in the memo yet, the mapping took the warehouse from the
                     // material's record.
                     EXPECT_EQ(r.FieldByName("CodigoAlmoxarifado").AsString(), almox.AsString());
                     // Sets the same material again and refills its columns, then returns
                     // "application/warehouse". Running it after each change of the memo shows
                     // what the orders alone alter.
                     auto material = [&] {
                       r.Edit();
                       r.FieldByName("ProdutoPara").SetAsString("53001");
                       t.preencheDadosMaterial();
                       return r.FieldByName("AplicacaoDireta").AsString() + "/" +
                              r.FieldByName("CodigoAlmoxarifado").AsString();
                     };
                     // not direct: the purchase request's type and warehouse
                     t.Memo_OrdemCompra->Lines().Add("2023/15");
                     EXPECT_EQ(material(), "1/" + outro.AsString());
                     // a direct order: the order item's application, the material's warehouse
                     t.Memo_OrdemCompra->Lines().Clear();
                     t.Memo_OrdemCompra->Lines().Add("2023/16");
                     EXPECT_EQ(material(), "1/" + almox.AsString());
                     EXPECT_EQ(t.ordemCompraDireta, 1);
                   },
                   script),
            "");
}

TEST_F(GradeV1, TitleSupplierChosenOrRefused) {
  TScriptedDriver script;
  auto* f = Abre(cte104(), "CTE");
  ASSERT_TRUE(f);
  EXPECT_EQ(Mostra(f,
                   [&](TF_Nota_Entrada_DE_PARA_Produtos& t) {
                     platform::db::TRxMemoryData& r = *t.RxMTitulos;
                     // The CT-e's issuer is 5302, so choosing 5301 makes the change of the title's
                     // supplier visible.
                     script.On("F_PesquisaGlobal5", [](TCustomForm& d) {
                       core::F_PesquisaGlobal5->Query->Locate("Código", Variant(5301));
                       UserClick(d, "B_OK");
                     });
                     t.cxGrid2DBTableView1FornedeorPropertiesButtonClick(t.cxGrid2DBTableView1);
                     EXPECT_EQ(r.FieldByName("Fornecedor").AsString() + " " + r.FieldByName("RazaoSocial").AsString(),
                               "5301 EMBALAGENS SAO JOAO LTDA");
                     // a code that is no supplier is refused and the name stays
                     EXPECT_EQ(Erro([&] { r.FieldByName("Fornecedor").SetAsFloat(999999); }), "<abort>");
                     EXPECT_EQ(Vezes("Fornecedor não existe!"), 1);
                     r.Post();
                     EXPECT_EQ(r.FieldByName("Fornecedor").AsString(), "5301");
                   },
                   script),
            "");
}

// ---------------------------------------------------------------- the save

namespace {

// The tables whose content is compared before and after a failed or refused save. A table that the
// save starts to write has to be added here, or leftovers in it would go unnoticed.
constexpr std::initializer_list<const char*> kTabelasGravacao = {
    "TALVO_MAT.NOTA_ENTRADA",          "TALVO_MAT.ITEM_ENTRADA",
    "TALVO_MAT.MATERIAL_FORNECEDOR",   "TALVO_MAT.CONVERSAO_UNIDADE",
    "TALVO_MAT.DEPARA_NATUREZA_OPERACAO", "TALVO_MAT.DEPARA_SITUACAO_TRIBUTARIA",
    "TALVO_MAT.DEPARA_SITUACAO_TRIBUTARIA_IPI", "TALVO_MAT.DEPARA_ST_PIS_COFINS",
    "TALVO_MAT.PARAMETRO_IMPORT_XML_CTE", "TALVO_MAT.OBJETO_CUSTO_ITEM_ENTRADA",
    "TALVO_MAT.ORDEM_COMPRA_ENTREGUE", "TALVO_MAT.NOTA_ENTRADA_DOCUMENTOS",
    "TALVO_MAT.TRIBUTACAO_ENTRADA",    "TALVO_FIN.TITULO_PAGAR",
    "TALVO_FIN.CUSTO_TITULO_PAGAR",    "TALVO_MAT.ITEM_COMPRA"};

}  // namespace

// Tests of the save. The helpers build on each other: Corrige fixes one item row, MapeiaNFe and
// MapeiaCTe map and correct a whole document, Grava opens, maps and saves it, and FalhaCadaEscrita
// repeats Grava with one write failing at a time until a save goes through.
class GravacaoV1 : public MapeamentoV1 {
 protected:
  void SetUp() override {
    MapeamentoV1::SetUp();
    // The save refuses an inactive supplier, so both issuers are made active here; one refusal
    // case turns 5301 off again.
    Exec("UPDATE TALVO_VEN.ENTIDADE SET ATIVA = 1 WHERE ID_ENTIDADE IN (5301, 5302)");
    for (const char* m : {"53004, 'FITA ADESIVA 48MM', 'D', 'RL'", "53005, 'FILME STRETCH', 'D', 'BB'"})
      Exec(std::string("INSERT INTO TALVO_MAT.MATERIAL (CODIGO_MATERIAL, NOME, SITUACAO, CODIGO_UNIDADE_MEDIDA) "
                       "VALUES (") +
           m + ")");
    Exec("UPDATE TALVO_MAT.MATERIAL SET CODIGO_ALMOXARIFADO = 71 WHERE CODIGO_MATERIAL IN (53001, 53003, 53004, 53005)");
    // A material may enter only a warehouse that has a stock row for it. Without these rows the
    // save would stop with the message about warehouse 71.
    for (const char* m : {"53001", "53003", "53004", "53005"})
      Exec(std::string("INSERT INTO TALVO_MAT.ESTOQUE (CODIGO_ALMOXARIFADO, CODIGO_MATERIAL) VALUES (71, ") + m + ")");
    // the demo has its own service unit
    for (const char* u : {"'RL', 'ROLO'", "'BB', 'BOBINA'", "'SV', 'SERVICO'"})
      Exec(std::string("INSERT INTO TALVO_MAT.UNIDADE_MEDIDA (CODIGO_UNIDADE_MEDIDA, DESCRICAO) SELECT ") + u +
           " FROM DUAL WHERE NOT EXISTS (SELECT 1 FROM TALVO_MAT.UNIDADE_MEDIDA WHERE CODIGO_UNIDADE_MEDIDA = " +
           std::string(u).substr(0, 4) + ")");
    for (const char* n : {"2403, 'COMPRA ST XML', 'FE', 'E', NULL", "2101, 'COMPRA PROD XML', 'FE', 'E', NULL"})
      Exec(std::string("INSERT INTO TALVO_MAT.NATUREZA_OPERACAO (CODIGO_NATUREZA_OPERACAO, NOME, TIPO_NATUREZA, "
                       "OPERACAO, CST_PADRAO_IPI) VALUES (") +
           n + ")");
    // Lets the CT-e's related documents be stored: the category chosen decides whether they are
    // kept.
    Exec("UPDATE TALVO_MAT.CATEGORIA_NOTA_ENTRADA SET RELACIONAR_DOCUMENTOS = 1 WHERE SEQUENCIAL_CATEGORIA_ENTRADA = 5310");
    // ICMS 941 gives credit
    Exec("UPDATE TALVO_FIS.SITUACAO_TRIBUTARIA SET CODIGO_TIPO_TRIBUTACAO = 1 WHERE CODIGO_SITUACAO_TRIBUTARIA = '941'");
  }
  void TearDown() override {
    // The failure counter lives in the database layer, not in the fixture. Left armed by a test
    // that stopped early, it would break a write of some other test.
    platform::db::FailNthWrite(0);
    MapeamentoV1::TearDown();
  }

  /// Row r corrected as a clerk would: material, factor and the four codes.
  static void Corrige(platform::db::TRxMemoryData& t, int r, const char* material, const char* cfop, const char* icms,
                      const char* ipi, const char* cofins) {
    // Row numbers start at 1 and follow the order of the items in the document. A null argument
    // leaves the column as the mapping filled it.
    t.SetRecNo(r);
    t.Edit();
    if (material) {
      t.FieldByName("ProdutoPara").SetAsString(material);
      // Setting the material fills other columns and can leave the row posted, so edit state is
      // taken up again before the factor is written.
      if (t.State() == platform::db::TDataSetState::dsBrowse) t.Edit();
      // Factor 1 keeps the document's quantity as the converted one, so items 2 and 3 can be added
      // up without a conversion in between.
      t.FieldByName("FatorConversao").SetAsFloat(1);
    }
    for (auto [campo, valor] : {std::pair{"CfopPara", cfop}, {"IcmsPara", icms}, {"IpiPara", ipi}, {"CofinsPara", cofins}})
      if (valor) t.FieldByName(campo).SetAsString(valor);
    t.Post();
  }

  /// The NF-e 2.00 with item 4's PIS on 06 (its COFINS stays 03), mapped under category 5312 and corrected:
  /// items 2 and 3 to one material, item 4 to another, every code given.
  static std::string NFe() {
    std::string xml = nfe200();
    // Item 4 now has PIS 06 and COFINS 03. The pair learned from it must be 03 to 976, which shows
    // that the COFINS code is the one taught.
    xml.replace(xml.find("<PISQtde><CST>03</CST>"), 22, "<PISQtde><CST>06</CST>");
    return xml;
  }
  static void MapeiaNFe(TF_Nota_Entrada_DE_PARA_Produtos& t) {
    Categoria(t, "5312");
    platform::db::TRxMemoryData& r = *t.RxMemoryData;
    // Item 1 already has its material and other codes from the seeded pairs; its COFINS code 99
    // has none yet and is given by hand.
    Corrige(r, 1, nullptr, nullptr, nullptr, nullptr, "970");
    Corrige(r, 2, "53004", "2102", "941", "949", "970");
    // Same material as item 2 but another CFOP. The save folds both into one entry item, which
    // takes the CFOP of the first, 2102.
    Corrige(r, 3, "53004", "2403", "941", "949", "970");
    Corrige(r, 4, "53005", "2101", "941", "949", "976");
    // Today is the latest entry date the save accepts; tomorrow is one of the refusal cases.
    t.edt_Data->SetDate(platform::Date());
  }

  /// The CT-e 1.04 under category 5310, both components to the freight material.
  static void MapeiaCTe(TF_Nota_Entrada_DE_PARA_Produtos& t) {
    Categoria(t, "5310");
    platform::db::TRxMemoryData& r = *t.RxMemoryData;
    // Both components go to one material, so the save makes a single entry item of them.
    for (int i = 1; i <= r.RecordCount(); ++i) Corrige(r, i, "53003", "2353", "941", "953", "970");
    t.edt_Data->SetDate(platform::Date());
  }

  /// Opens the document, maps it with `mapeia` and saves; `antes` runs just before the save.
  /// The save's error, "" when it committed.
  std::string Grava(const std::string& xml, const char* especie, void (*mapeia)(TF_Nota_Entrada_DE_PARA_Produtos&),
                    const std::function<void(TF_Nota_Entrada_DE_PARA_Produtos&)>& antes = {}, double* chave = nullptr) {
    TScriptedDriver script;
    // An NF-e is opened with the supplier code 5301; a CT-e gets 0, so its issuer is found by
    // CNPJ. A test that needs another supplier code for an NF-e has to open the form itself.
    auto* f = Abre(xml, especie, nullptr, std::string(especie) == "NFE" ? 5301 : 0);
    // A text of its own, so a document that did not even bind can be mistaken neither for a
    // committed save, "", nor for a refused one.
    if (!f) return "<not bound>";
    std::string erro;
    EXPECT_EQ(Mostra(f,
                     [&](TF_Nota_Entrada_DE_PARA_Produtos& t) {
                       // Mapping comes first and antes after it. That way antes can undo what the
                       // mapping filled in, and a failure armed in it counts the writes of the
                       // save and none made earlier.
                       mapeia(t);
                       if (antes) antes(t);
                       erro = Erro([&] { t.B_GravaClick(t.B_Grava); });
                       // Disarmed as soon as the save is over, whatever its result, so that
                       // closing the form and the test's own statements run normally.
                       platform::db::FailNthWrite(0);
                       if (chave) *chave = t.UltimaNotaImportada;
                     },
                     script),
              "");
    return erro;
  }

  static std::string Linhas(const std::string& sql) {
    // Drops the first line of the listing and keeps the rows. A listing without a line break is
    // returned whole, since npos + 1 wraps to 0.
    const std::string r = Conteudo({sql});
    return r.substr(r.find('\n') + 1);
  }

  /// Every write of the save fails in turn: nothing remains; then the save commits. The writes failed.
  int FalhaCadaEscrita(const std::string& xml, const char* especie, void (*mapeia)(TF_Nota_Entrada_DE_PARA_Produtos&)) {
    // The reference picture is taken once. All failed attempts must leave exactly this content, so
    // a trace left by one attempt would show in the next ones too.
    const std::string antes = Foto(kTabelasGravacao);
    int falhas = 0;
    // n is the write that fails. The loop ends at the first n larger than the number of writes the
    // save makes, so the result is that number; 120 is just an upper bound against a loop without
    // end.
    for (int n = 1; n < 120; ++n) {
      SCOPED_TRACE(n);
      const std::string erro = Grava(xml, especie, mapeia, [n](auto&) { platform::db::FailNthWrite(n); });
      // Without the simulated error the save ran through, and then it must have reported nothing
      // at all. That last round commits, and the callers go on to check the invoice it left.
      if (erro.find("Simulated") == std::string::npos) {
        EXPECT_EQ(erro, "") << Mensagens();
        break;
      }
      ++falhas;
      EXPECT_EQ(Foto(kTabelasGravacao), antes);
    }
    return falhas;
  }
};

TEST_F(GravacaoV1, NFe200SavedWholeOrNotAtAll) {
  const std::string xml = NFe();
  // A lower bound, so the save may gain writes without breaking the test. Its real use is to show
  // that the loop did fail many different writes and not just one or two.
  EXPECT_GE(FalhaCadaEscrita(xml, "NFE", MapeiaNFe), 30);
  // The key of the invoice that the last round committed, as a whole number in text form so it can
  // be put into the queries below.
  const std::string k = std::to_string(static_cast<long long>(Valor("SELECT MAX(SEQUENCIAL_NOTA_ENTRADA) FROM "
                                                                         "TALVO_MAT.NOTA_ENTRADA WHERE NOTA_ENTRADA = '91853'")
                                                                       .AsFloat()));
  EXPECT_EQ(Linhas("SELECT CODIGO_FORNECEDOR, ESPECIE, SERIE, CHAVE_ACESSO_NFE, VALOR_TOTAL, TOTAL_PRODUTOS, VALOR_IPI, "
                   "DESCONTOS, FRETE, TIPO_FRETE, SEQUENCIAL_CATEGORIA_ENTRADA, IMPORTADA, ORIGEM, CONFERIDA "
                   "FROM TALVO_MAT.NOTA_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = " + k),
            "  5301|NFe|2|35120809351726000143550020000918531602718351|12346,19|10885|832|13,05|217,7|C|5312|1|M|N\n");
  // the document whole, byte for byte
  EXPECT_EQ(Valor("SELECT ARQUIVO_XML FROM TALVO_MAT.NOTA_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = " + k).AsString(), xml);
  // items 2 and 3 folded into one item of their material
  EXPECT_EQ(Linhas("SELECT CODIGO_MATERIAL, QUANTIDADE, QUANTIDADE_CONVERSAO, VALOR_TOTAL, CODIGO_NATUREZA_OPERACAO, "
                   "SITUACAO_TRIBUTARIA_IPI, SITUACAO_TRIBUTARIA_PIS, CODIGO_UNIDADE_MEDIDA, CODIGO_ALMOXARIFADO "
                   "FROM TALVO_MAT.ITEM_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = " + k),
            "  53001|833,25|2500|4600|2102|949|970|PC|71\n"
            "  53004|340|340|3791,95|2102|949|970|RL|71\n"
            "  53005|80|80|2480|2101|949|976|BB|71\n");
  // the supplier's codes as the document writes them
  EXPECT_EQ(Linhas("SELECT CODIGO_MATERIAL, CODIGO_FORNECEDOR, CODIGO_MATERIAL_FORNECEDOR FROM "
                   "TALVO_MAT.MATERIAL_FORNECEDOR WHERE CODIGO_FORNECEDOR = 5301"),
            "  53001|5301|CX-PAP-40\n  53004|5301|ETQ-TERM\n  53005|5301|FILME-STR\n");
  // learned: IPI "53" as "053", COFINS 03 (not PIS 06) for item 4
  EXPECT_EQ(Linhas("SELECT CODIGO_SITUACAO_IPI_DE, CODIGO_SITUACAO_IPI_PARA FROM "
                   "TALVO_MAT.DEPARA_SITUACAO_TRIBUTARIA_IPI WHERE SEQUENCIAL_CATEGORIA_ENTRADA = 5312"),
            "  050|949\n  052|949\n  053|949\n");
  // The query covers the category, not one issuer: 06 to 976 is the seeded pair of 5302, and 01 to
  // 970 was seeded for 5301. The save added 03, from item 4, and 07 and 99.
  EXPECT_EQ(Linhas("SELECT CODIGO_ST_PIS_COFINS_DE, CODIGO_ST_PIS_COFINS_PARA FROM TALVO_MAT.DEPARA_ST_PIS_COFINS "
                   "WHERE SEQUENCIAL_CATEGORIA_ENTRADA = 5312"),
            "  01|970\n  03|976\n  06|976\n  07|970\n  99|970\n");
  EXPECT_EQ(Linhas("SELECT CODIGO_NATUREZA_OPERACAO_DE, CODIGO_NATUREZA_OPERACAO_PARA FROM "
                   "TALVO_MAT.DEPARA_NATUREZA_OPERACAO WHERE SEQUENCIAL_CATEGORIA_ENTRADA = 5312"),
            "  6101|2101\n  6102|2102\n  6403|2403\n");
  // the titles against the document's total, numbered in due-date order
  EXPECT_EQ(Linhas("SELECT NUMERO_TITULO, VALOR, TO_CHAR(DATA_VENCIMENTO, 'DD/MM/YYYY'), CODIGO_FORNECEDOR FROM "
                   "TALVO_FIN.TITULO_PAGAR WHERE SEQUENCIAL_NOTA_ENTRADA = " + k),
            "  91853-1|6173,1|26/09/2012|5301\n  91853-2|6173,09|26/10/2012|5301\n");

  // the next import of the supplier finds what this one taught
  TScriptedDriver script;
  // The same text is opened again after the commit, this time without Corrige, so what the rows
  // show comes from the pairs just learned.
  auto* f = Abre(xml, "NFE", nullptr, 5301);
  ASSERT_TRUE(f);
  EXPECT_EQ(Mostra(f,
                   [&](TF_Nota_Entrada_DE_PARA_Produtos& t) {
                     Categoria(t, "5312");
                     // All of item 4 was corrected by hand the first time and now arrives filled
                     // in, its COFINS code by way of 03.
                     EXPECT_EQ(Linha(*t.RxMemoryData, 4, {"ProdutoPara", "CfopPara", "IpiPara", "CofinsDe", "CofinsPara"}),
                               "ProdutoPara=53005 CfopPara=2101 IpiPara=949 CofinsDe=03 CofinsPara=976");
                     // Items 2 and 3 share material 53004, for which a single supplier code is
                     // kept, ETQ-TERM. Item 2 therefore finds no material again, but its IPI code,
                     // 53 in the document and 053 in the table, is now known.
                     EXPECT_EQ(Linha(*t.RxMemoryData, 2, {"ProdutoPara", "IpiDe", "IpiPara"}),
                               "ProdutoPara= IpiDe=53 IpiPara=949");
                   },
                   script),
            "");
}

TEST_F(GravacaoV1, CTe104SavedWithItsComponentsAndRelatedDocuments) {
  // the referred NF-e is an outgoing invoice of the company; the producer note 118 of 17/08/2013 is registered
  Exec("INSERT INTO TALVO_NFE.NOTA_FISCAL (ID_NOTA_FISCAL, CODIGO_EMPRESA, CHAVE_ACESSO, SERIE, NUMERO_DOCUMENTO, "
       "DATA_EMISSAO, TIPO_DOCUMENTO, SEQUENCIAL_NOTA) VALUES (5301, 1, '35120809351726000143550020000918531602718351', "
       "'2', 91853, DATE '2012-08-27', 1, 77001)");
  // Number, series, kind and date are those of the producer's note in the CT-e, which is how the
  // save can link it by its id 5390.
  Exec("INSERT INTO TALVO_PEC.NOTA_FISCAL_PRODUTOR (ID_NOTA_FISCAL_PRODUTOR, SERIE, ESPECIE, DATA_EMISSAO, VALOR_TOTAL, "
       "NUMERO_NOTA_FISCAL_PRODUTOR) VALUES (5390, '2', 'NFP', DATE '2013-08-17', 800, 118)");
  const std::string xml = cte104();
  // The loop also commits the CT-e at its end; the checks below read that invoice.
  EXPECT_GE(FalhaCadaEscrita(xml, "CTE", MapeiaCTe), 10);
  const std::string k = std::to_string(static_cast<long long>(
      Valor("SELECT MAX(SEQUENCIAL_NOTA_ENTRADA) FROM TALVO_MAT.NOTA_ENTRADA WHERE NOTA_ENTRADA = '452'").AsFloat()));
  EXPECT_EQ(Linhas("SELECT CODIGO_FORNECEDOR, ESPECIE, CHAVE_ACESSO_NFE, VALOR_TOTAL, TOTAL_PRODUTOS, VALOR_SERVICO, "
                   "TIPO_FRETE FROM TALVO_MAT.NOTA_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = " + k),
            "  5302|CTe|35130808765432000252570010000004521304520017|1850,45|0|1850,45|C\n");
  EXPECT_EQ(Valor("SELECT ARQUIVO_XML FROM TALVO_MAT.NOTA_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = " + k).AsString(), xml);
  // The two components became one item: quantity 1 + 1 = 2 and value 1850.45, the full freight.
  EXPECT_EQ(Linhas("SELECT CODIGO_MATERIAL, QUANTIDADE, VALOR_TOTAL, ALIQUOTA_ICMS_NFE, SITUACAO_TRIBUTARIA_IPI FROM "
                   "TALVO_MAT.ITEM_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = " + k),
            "  53003|2|1850,45|12|953\n");
  // each component under its own name
  EXPECT_EQ(Linhas("SELECT MATERIAL_DESCRICAO_DE, CODIGO_MATERIAL, UNIDADE_MEDIDA, CST_ICMS, ALIQUOTA_ICMS, CST_IPI, "
                   "CST_PIS_COFINS FROM TALVO_MAT.PARAMETRO_IMPORT_XML_CTE WHERE SEQUENCIAL_CATEGORIA_ENTRADA = 5310"),
            "  FRETE PESO|53003|SV|941|12|953|970\n  PEDÁGIO|53003|SV|941|12|953|970\n");
  // the key of an outgoing invoice (S), the producer note found (R), the NF not found (I, with its number)
  EXPECT_EQ(Linhas("SELECT TIPO, MODELO, NOTA_SAIDA_RELACIONADA, ID_NOTA_FISCAL_PRODUTOR, NUMERO_DOCUMENTO, SERIE, "
                   "TO_CHAR(DATA_EMISSAO, 'DD/MM/YYYY'), CHAVE_ACESSO FROM TALVO_MAT.NOTA_ENTRADA_DOCUMENTOS WHERE "
                   "SEQUENCIAL_NOTA_ENTRADA = " + k),
            "  I|NF|<null>|<null>|4410|1|16/08/2013|<null>\n"
            "  R|NFP|<null>|5390|<null>|<null>|<null>|<null>\n"
            "  S|NFE|77001|<null>|<null>|<null>|<null>|35120809351726000143550020000918531602718351\n");
  EXPECT_EQ(Linhas("SELECT NUMERO_TITULO, VALOR, CODIGO_FORNECEDOR FROM TALVO_FIN.TITULO_PAGAR WHERE "
                   "SEQUENCIAL_NOTA_ENTRADA = " + k),
            "  452-1|1850,45|5302\n");

  // the next CT-e of the category is mapped by what this one learned, the accented name included
  TScriptedDriver script;
  auto* f = Abre(xml, "CTE");
  ASSERT_TRUE(f);
  EXPECT_EQ(Mostra(f,
                   [&](TF_Nota_Entrada_DE_PARA_Produtos& t) {
                     Categoria(t, "5310");
                     // In MapeamentoV1 the parameter for PEDÁGIO was inserted by hand. Here no
                     // such row was seeded, so it was the save that taught it.
                     EXPECT_EQ(Linha(*t.RxMemoryData, 2, {"ProdutoDescricao", "ProdutoPara", "UnidadeMedida", "IpiPara"}),
                               "ProdutoDescricao=PEDÁGIO ProdutoPara=53003 UnidadeMedida=SV IpiPara=953");
                   },
                   script),
            "");
}

TEST_F(GravacaoV1, RefusalsBeforeAnyWrite) {
  // One picture serves all the cases: a refusal must come before anything is written to these
  // tables. Stock and entities, which some cases change on purpose, are not among them.
  const std::string antes = Foto(kTabelasGravacao);
  // row r of table t edited: campo cleared, or set to valor
  auto muda = [](platform::db::TRxMemoryData& t, int r, const char* campo, std::optional<double> valor = {}) {
    t.SetRecNo(r);
    t.Edit();
    // Without a value the column is cleared to null, which is how a clerk's missing entry is
    // imitated.
    if (valor)
      t.FieldByName(campo).SetAsFloat(*valor);
    else
      t.FieldByName(campo).Clear();
    t.Post();
  };
  // Taken once, so that every case that needs tomorrow's date counts from the same day.
  const platform::TDateTime hoje = platform::Date();
  // Every case starts from a fully corrected NF-e that would save and spoils one thing in it, so
  // the expected message can come from that one rule only.
  struct {
    const char* nome;
    std::function<void(TF_Nota_Entrada_DE_PARA_Produtos&)> prepara;
    const char* mensagem;
  } casos[] = {
      {"entry date tomorrow", [&](auto& t) { t.edt_Data->SetDate(hoje + 1); },
       "Operação não realizada! Data Entrada não pode ser superior a data atual."},
      {"no emission date", [](auto& t) { t.edt_DataEmi->SetText(""); },
       "Operação não realizada! Data Emissão não pode ser superior a data atual ou Data Emissão não informada."},
      {"no category", [](auto& t) { t.edt_CategoriaEntrada->SetText("0"); },
       "Operação não realizada! Categoria de Entrada deve ser informada."},
      {"an item without CFOP", [&](auto& t) { muda(*t.RxMemoryData, 3, "CfopPara"); },
       "Existe campo Para do CFOP que deve ser informado."},
      {"titles a cent short of the total", [&](auto& t) { muda(*t.RxMTitulos, 2, "Valor", 6173.08); },
       "Valor dos Títulos não confere com os itens da nota."},
      {"an item without converted quantity", [&](auto& t) { muda(*t.RxMemoryData, 4, "QuantidadeConvertida"); },
       "Atenção! Existem itens sem quantidade informada!"},
      {"a warehouse that does not stock the material", [&](auto&) {
         Exec("DELETE FROM TALVO_MAT.ESTOQUE WHERE CODIGO_MATERIAL = 53005");
       },
       "ATENÇÃO: O almoxarifado 71 não está permitido para o material/produto 53005!\r\nVerifique no Cadastro de "
       "Materiais, aba Estoque, os almoxarifados permitidos."},
      {"a unit that is not registered", [](auto& t) {
         t.RxMemoryData->SetRecNo(4);
         t.RxMemoryData->Edit();
         t.RxMemoryData->FieldByName("UnidadeMaterial").SetAsString("XX");
         t.RxMemoryData->Post();
       },
       "Unidade de Medida informada não existe! Por Favor verifique!"},
      {"an inactive supplier", [&](auto&) { Exec("UPDATE TALVO_VEN.ENTIDADE SET ATIVA = 0 WHERE ID_ENTIDADE = 5301"); },
       "Atenção! Esse Fornecedor encontra-se inativado no Sistema."},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    // Starts the count of messages at zero for the case, so that exactly one box is demanded even
    // when an earlier case showed others.
    ClearTranscript();
    EXPECT_EQ(Grava(NFe(), "NFE", MapeiaNFe, c.prepara), "<abort>");
    EXPECT_EQ(Vezes(c.mensagem), 1) << Mensagens();
    EXPECT_EQ(Foto(kTabelasGravacao), antes);
    // Undoes what a case may have changed outside the form. It runs after every case, so it has to
    // do nothing when the stock row is still there, hence the NOT EXISTS.
    Exec("INSERT INTO TALVO_MAT.ESTOQUE (CODIGO_ALMOXARIFADO, CODIGO_MATERIAL) SELECT 71, 53005 FROM DUAL WHERE NOT "
         "EXISTS (SELECT 1 FROM TALVO_MAT.ESTOQUE WHERE CODIGO_MATERIAL = 53005)");
    Exec("UPDATE TALVO_VEN.ENTIDADE SET ATIVA = 1 WHERE ID_ENTIDADE = 5301");
  }
  // titles of 4115.40, 4115.40 and 4115.39 typed out of order: numbered by due date
  double chave = 0;
  EXPECT_EQ(Grava(NFe(), "NFE", MapeiaNFe,
                  [](TF_Nota_Entrada_DE_PARA_Produtos& t) {
                    platform::db::TRxMemoryData& r = *t.RxMTitulos;
                    // Closing and reopening the memory table empties it, which removes the
                    // document's two titles before the new ones are added.
                    r.Close();
                    r.Open();
                    // The three add up to 12346.19, so the check against the total passes. Their
                    // due dates lie before the emission of 27/08/2012, and the save accepts that.
                    for (auto [dia, valor] : {std::pair{"30/05/2012", 4115.40}, {"10/05/2012", 4115.40},
                                              {"20/05/2012", 4115.39}}) {
                      r.Append();
                      r.FieldByName("Fornecedor").SetAsFloat(5301);
                      r.FieldByName("DataVencimento").SetAsDateTime(platform::StrToDate(dia));
                      r.FieldByName("Valor").SetAsFloat(valor);
                      r.Post();
                    }
                  },
                  &chave),
            "");
  // The numbers 1 to 3 follow the due dates and not the order of typing: the title typed last, of
  // 20/05, becomes 91853-2.
  EXPECT_EQ(Linhas("SELECT TO_CHAR(DATA_VENCIMENTO, 'DD/MM'), NUMERO_TITULO, VALOR FROM TALVO_FIN.TITULO_PAGAR "
                   "WHERE SEQUENCIAL_NOTA_ENTRADA = " + std::to_string(static_cast<long long>(chave))),
            "  10/05|91853-1|4115,4\n  20/05|91853-2|4115,39\n  30/05|91853-3|4115,4\n");
}

TEST_F(GravacaoV1, DirectItemDistributedByItsOrdersWhichAreLinked) {
  // order 2023/15 (not direct) buys 53005 through two requests: cost objects 901 (75) and 902 (25)
  Exec("INSERT INTO TALVO_MAT.ORDEM_COMPRA (ANO_ORDEM_COMPRA, NUMERO_ORDEM_COMPRA, NUMERO_ORDEM, CODIGO_FORNECEDOR, "
       "DIRETA, CODIGO_EMPRESA, ENVIADA, APROVADO) VALUES (2023, 15, 'OC-15', 5301, 0, 1, 1, 'S')");
  // Item id, value and quantity. The values 75 and 25 give the shares of the two cost objects; the
  // quantities are equal, so a split by quantity would show as half and half.
  for (const char* i : {"5321, 75, 80", "5322, 25, 80"})
    Exec(std::string("INSERT INTO TALVO_MAT.ITEM_COMPRA (ID_ITEM_COMPRA, VALOR_TOTAL, QUANTIDADE, ANO_ORDEM_COMPRA, "
                     "NUMERO_ORDEM_COMPRA, CODIGO_MATERIAL, QUANTIDADE_RECEBIDA, APROVADO) VALUES (") +
         i + ", 2023, 15, 53005, 0, 1)");
  for (const char* s : {"5331, 5321, 901", "5332, 5322, 902"})
    Exec(std::string("INSERT INTO TALVO_MAT.SOLICITACAO_COMPRA (ID_SOLICITACAO_COMPRA, ID_ITEM_COMPRA, "
                     "CODIGO_OBJETO_CUSTO, TIPO) VALUES (") +
         s + ", 2)");
  // item 4 worth 100.01
  std::string xml = NFe();
  // Only the item's own value changes. The document's total stays at 12346.19, so the titles still
  // match and the save is not refused.
  xml.replace(xml.find("<vProd>2480.00</vProd>"), 22, "<vProd>100.01</vProd>");
  double chave = 0;
  EXPECT_EQ(Grava(xml, "NFE", MapeiaNFe,
                  [](TF_Nota_Entrada_DE_PARA_Produtos& t) {
                    // The memo names the order, and through it the save finds the items, their
                    // requests and the cost objects.
                    t.Memo_OrdemCompra->Lines().Add("2023/15");
                    platform::db::TRxMemoryData& r = *t.RxMemoryData;
                    r.SetRecNo(4);
                    r.Edit();
                    // Direct application is what calls for the split over cost objects; the other
                    // items stay as they are.
                    r.FieldByName("AplicacaoDireta").SetAsInteger(1);
                    r.Post();
                  },
                  &chave),
            "");
  EXPECT_EQ(Vezes("No documento importado existem itens de aplicação direta."), 1);
  const std::string k = std::to_string(static_cast<long long>(chave));
  // 75 % and 25 % of 100.01, each rounded (75.01, 25.00), plus the same shares of the freight 49.60 (37.20, 12.40)
  EXPECT_EQ(Linhas("SELECT CODIGO_MATERIAL, CODIGO_ALMOXARIFADO, CODIGO_OBJETO_CUSTO, VALOR FROM "
                   "TALVO_MAT.OBJETO_CUSTO_ITEM_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = " + k),
            "  53005|71|901|112,21\n  53005|71|902|37,4\n");
  // linked, and settled at once (no start date for settling at closing time): 80 received of 160
  EXPECT_EQ(Linhas("SELECT ANO_ORDEM_COMPRA, NUMERO_ORDEM_COMPRA FROM TALVO_MAT.ORDEM_COMPRA_ENTREGUE WHERE "
                   "SEQUENCIAL_NOTA_ENTRADA = " + k),
            "  2023|15\n");
  // The 80 units received fill the first order item completely before the second gets any: 5321
  // ends at 80 and 5322 stays at 0.
  EXPECT_EQ(Linhas("SELECT ID_ITEM_COMPRA, QUANTIDADE_RECEBIDA FROM TALVO_MAT.ITEM_COMPRA WHERE ID_ITEM_COMPRA IN "
                   "(5321, 5322)"),
            "  5321|80\n  5322|0\n");
}

TEST_F(GravacaoV1, TitlesOfAnIssuerWhoseSupplierCodeIsNotItsEntity) {
  // the carrier's entity is 5302, its supplier code 5499
  Exec("UPDATE TALVO_MAT.FORNECEDOR SET CODIGO_FORNECEDOR = 5499 WHERE CODIGO_FORNECEDOR = 5302");
  double chave = 0;
  EXPECT_EQ(Grava(cte104(), "CTE", MapeiaCTe,
                  [](TF_Nota_Entrada_DE_PARA_Produtos& t) {
                    // Already right while the form shows: the load looked up the supplier code and
                    // did not put the entity id into the title.
                    EXPECT_EQ(t.RxMTitulos->RowValue(1, "Fornecedor").AsString(), "5499");
                  },
                  &chave),
            "");
  const std::string k = std::to_string(static_cast<long long>(chave));
  EXPECT_EQ(Linhas("SELECT N.CODIGO_FORNECEDOR, T.CODIGO_FORNECEDOR FROM TALVO_MAT.NOTA_ENTRADA N, TALVO_FIN.TITULO_PAGAR "
                   "T WHERE T.SEQUENCIAL_NOTA_ENTRADA = N.SEQUENCIAL_NOTA_ENTRADA AND N.SEQUENCIAL_NOTA_ENTRADA = " + k),
            "  5499|5499\n");
  // a referred key found nowhere keeps its key and model
  EXPECT_EQ(Linhas("SELECT TIPO, MODELO, CHAVE_ACESSO FROM TALVO_MAT.NOTA_ENTRADA_DOCUMENTOS WHERE CHAVE_ACESSO IS NOT "
                   "NULL AND SEQUENCIAL_NOTA_ENTRADA = " + k),
            "  I|NFE|35120809351726000143550020000918531602718351\n");
}

// A return (its category says so) comes from a client: the supplier codes are learned under the supplier code
// of the same entity, never under the entity's id; the invoice names the client.
TEST_F(GravacaoV1, AReturnLearnsCodesUnderItsSupplierCode) {
  Exec("UPDATE TALVO_MAT.CATEGORIA_NOTA_ENTRADA SET DEVOLUCAO = 1 WHERE SEQUENCIAL_CATEGORIA_ENTRADA = 5312");
  // The client shares entity 5301 with the supplier. That common entity is the way from the client
  // of the return to the supplier code under which the item codes belong.
  Exec("INSERT INTO TALVO_FIN.CLIENTE (CODIGO_CLIENTE, RAZAO_SOCIAL, CGC, UF, ID_ENTIDADE) "
       "VALUES (7301, 'EMBALAGENS SAO JOAO LTDA', '09351726000143', 'SP', 5301)");
  // the issuer's supplier code is 5499, its entity 5301
  Exec("UPDATE TALVO_MAT.FORNECEDOR SET CODIGO_FORNECEDOR = 5499 WHERE CODIGO_FORNECEDOR = 5301");
  // The known item code moves along with the supplier. MapeiaNFe gives item 1 no material, so it
  // depends on this row to find 53001.
  Exec("UPDATE TALVO_MAT.MATERIAL_FORNECEDOR SET CODIGO_FORNECEDOR = 5499 WHERE CODIGO_FORNECEDOR = 5301");
  double chave = 0;
  std::string erro;
  TScriptedDriver script;
  // Opened here and not through Grava, because Grava passes 5301 for every NF-e and this issuer's
  // code is now 5499.
  auto* f = Abre(NFe(), "NFE", nullptr, 5499);
  ASSERT_TRUE(f);
  EXPECT_EQ(Mostra(f,
                   [&](TF_Nota_Entrada_DE_PARA_Produtos& t) {
                     MapeiaNFe(t);
                     erro = Erro([&] { t.B_GravaClick(t.B_Grava); });
                     chave = t.UltimaNotaImportada;
                   },
                   script),
            "");
  EXPECT_EQ(erro, "") << Mensagens();
  // 5301 is asked for as well, so that a row learned under the entity's id would appear in the
  // result and fail the comparison.
  EXPECT_EQ(Linhas("SELECT CODIGO_FORNECEDOR, CODIGO_MATERIAL FROM TALVO_MAT.MATERIAL_FORNECEDOR "
                   "WHERE CODIGO_FORNECEDOR IN (5301, 5499) ORDER BY 1, 2"),
            "  5499|53001\n  5499|53004\n  5499|53005\n");
  EXPECT_EQ(Linhas("SELECT CODIGO_CLIENTE FROM TALVO_MAT.NOTA_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = " +
                   std::to_string(static_cast<long long>(chave))),
            "  7301\n");
}

// Titles typed by the clerk against the document's total: thirds of 100.00 pass, a value the grid shows as
// 1.234,56 is stored as 1234.56, an approved one is written approved.
TEST_F(GravacaoV1, TitlesAsTypedAgainstTheDocumentTotal) {
  struct {
    const char* nome;
    const char* total;
    std::vector<std::pair<double, int>> titulos;  ///< value as typed, approved
    const char* mostrado;                         ///< the grid's text of the first value
    const char* esperado;                         ///< NUMERO_TITULO|VALOR|approved ...
  } casos[] = {
      {"thirds of 100.00", "100.00", {{33.33, 0}, {33.33, 0}, {33.34, 0}}, "33,33",
       "  91853-1|33,33|0\n  91853-2|33,33|0\n  91853-3|33,34|0\n"},
      {"a value with thousands", "1234.56", {{1234.56, 1}}, "1.234,56", "  91853-1|1234,56|1\n"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    std::string xml = NFe();
    // The total in the document is replaced while the items keep their values. That the save
    // accepts 100.00 shows that the titles are measured against the document's total, not against
    // the sum of the items.
    xml.replace(xml.find("<vNF>12346.19</vNF>"), 19, std::string("<vNF>") + c.total + "</vNF>");
    double chave = 0;
    std::string mostrado;
    EXPECT_EQ(Grava(xml, "NFE", MapeiaNFe,
                    [&](TF_Nota_Entrada_DE_PARA_Produtos& t) {
                      platform::db::TRxMemoryData& r = *t.RxMTitulos;
                      r.Close();
                      r.Open();
                      // Each title falls due one day after the previous one, which fixes the
                      // numbering the save gives them.
                      int dia = 10;
                      for (const auto& [valor, aprovado] : c.titulos) {
                        r.Append();
                        r.FieldByName("Fornecedor").SetAsFloat(5301);
                        r.FieldByName("DataVencimento").SetAsDateTime(platform::EncodeDate(2012, 9, dia++));
                        r.FieldByName("Aprovado").SetAsInteger(aprovado);
                        // The row is posted without a value first; the value then goes in through
                        // the grid, the way the clerk types it.
                        r.Post();
                        // the value typed in the grid's cell
                        TcxGridDBTableView& grade = *t.cxGrid2DBTableView1;
                        // The grid counts its rows from 0 and the table from 1, hence the minus
                        // one.
                        grade.UserSetValue(r.RecNo() - 1, grade.GetColumnByFieldName("Valor"), Variant(valor));
                        // Typing in the cell may leave the row in edit state; it is posted so that
                        // the next Append and the save see the value.
                        if (r.State() != platform::db::TDataSetState::dsBrowse) r.Post();
                      }
                      mostrado = t.cxGrid2DBTableView1->DisplayText(0, t.cxGrid2DBTableView1->GetColumnByFieldName("Valor"));
                    },
                    &chave),
              "")
        << Mensagens();
    EXPECT_EQ(mostrado, c.mostrado);
    // Approval is stored as a state letter, A for approved, and is turned into 1 or 0 here to
    // match the input of the case.
    EXPECT_EQ(Linhas("SELECT NUMERO_TITULO, VALOR, CASE WHEN SITUACAO_APROVACAO = 'A' THEN 1 ELSE 0 END FROM "
                     "TALVO_FIN.TITULO_PAGAR WHERE SEQUENCIAL_NOTA_ENTRADA = " +
                     std::to_string(static_cast<long long>(chave)) + " ORDER BY DATA_VENCIMENTO"),
              c.esperado);
    // Removes what the case saved, details before the rows they hang on: first the cost of the
    // titles, which is found through the titles, then the titles, then the parts of the invoice
    // and the invoice itself. The next case then starts without this invoice.
    Exec("DELETE FROM TALVO_FIN.CUSTO_TITULO_PAGAR WHERE SEQUENCIAL_TITULO_PAGAR IN (SELECT SEQUENCIAL_TITULO_PAGAR "
         "FROM TALVO_FIN.TITULO_PAGAR WHERE SEQUENCIAL_NOTA_ENTRADA = :k)",
         {{"k", Variant(chave)}});
    Exec("DELETE FROM TALVO_FIN.TITULO_PAGAR WHERE SEQUENCIAL_NOTA_ENTRADA = :k", {{"k", Variant(chave)}});
    for (const char* t : {"TALVO_MAT.TRIBUTACAO_ENTRADA", "TALVO_MAT.ITEM_ENTRADA", "TALVO_MAT.NOTA_ENTRADA"})
      Exec(std::string("DELETE FROM ") + t + " WHERE SEQUENCIAL_NOTA_ENTRADA = :k", {{"k", Variant(chave)}});
  }
}

// The success box comes once the invoice is committed; then the list and its editor stand on the new invoice
// for the average cost, not on the one the list showed. The cost step's refusal (the editor's check of the
// new item's CFOP, for which no credit base is registered) is shown and leaves the committed invoice in place.
TEST_F(GravacaoV1, AfterTheCommitTheBoxThenTheCostOfTheNewInvoice) {
  entry_invoice::TF_Nota_Entrada_Novo* lista = nullptr;
  // Creates the invoice list together with its editor; both are needed because the step after the
  // commit works on them.
  auto* editor = ListaComEditor(lista);
  ASSERT_NE(editor, nullptr);
  // A driver that runs acao while the success box is on screen and then answers as usual. That is
  // the one moment at which a test can see whether the commit came before the message.
  struct AoSucesso : TScriptedDriver {
    std::function<void()> acao;
    DialogAnswer Answer(const DialogRequest& r) override {
      if (r.text.find("Dados Importados com sucesso.") != std::string::npos) acao();
      return TScriptedDriver::Answer(r);
    }
  } script;
  const std::string gravadas = "SELECT COUNT(*) FROM TALVO_MAT.NOTA_ENTRADA WHERE NOTA_ENTRADA = '452'";
  // Both start with values that would fail, so a box that never appears is noticed.
  bool emTransacao = true;
  double naCaixa = -1;
  script.acao = [&] {
    // Asked from inside the box: the transaction must be closed by then, and the count below must
    // already find the invoice.
    emTransacao = platform::db::TDatabase::FindDatabase("Data_Base")->InTransaction();
    naCaixa = Valor(gravadas).AsFloat();
  };
  double chave = 0;
  std::string erro;
  auto* f = Abre(cte104(), "CTE");
  ASSERT_TRUE(f);
  EXPECT_EQ(Mostra(f,
                   [&](TF_Nota_Entrada_DE_PARA_Produtos& t) {
                     MapeiaCTe(t);
                     erro = Erro([&] { t.B_GravaClick(t.B_Grava); });
                     EXPECT_TRUE(t.geraCustoMedio);
                     chave = t.UltimaNotaImportada;
                   },
                   script),
            "");
  EXPECT_FALSE(emTransacao);
  EXPECT_EQ(naCaixa, 1);
  // The abort comes from the cost step, not from the save. The clerk sees the success message
  // first and the refusal after it, and the invoice is still counted once below.
  EXPECT_EQ(erro, "<abort>");
  EXPECT_EQ(Mensagens(), "Dados Importados com sucesso.\nBase de Crédito não permitido para o CFOP 2353! \n");
  EXPECT_EQ(Valor(gravadas).AsFloat(), 1);
  ASSERT_NE(chave, 0);
  // The editor and the list have both moved to the new key, which is what keeps the average cost
  // from being worked out for the invoice that was shown before.
  EXPECT_EQ(editor->SequenceNotaEntradaImportacao, chave);
  EXPECT_EQ(lista->Q_Nota_Entrada->FieldByName("SEQUENCIAL_NOTA_ENTRADA").AsFloat(), chave);
}

// A CT-e imported from a folder stays in it while its save fails, whichever write fails; the save that
// commits moves it to the backup folder.
TEST_F(GravacaoV1, AFolderDocumentMovesOnlyWithACommittedSave) {
  // The process number in the name keeps test runs that overlap from sharing a folder. The backup
  // folder is not created here, so the move itself has to bring it into being.
  const std::string pasta = "/tmp/importacaov1_test_" + std::to_string(::getpid());
  const std::string entrada = pasta + "/entrada", lidos = pasta + "/lidos";
  const std::string nome = entrada + "/cte_35130808765432000252570010000004521304520017.xml";
  const std::string movido = lidos + "/cte_35130808765432000252570010000004521304520017.xml";
  ::mkdir(pasta.c_str(), 0700);
  ::mkdir(entrada.c_str(), 0700);
  ::setenv("TALVO_PREFERENCIAS", (pasta + "/preferencias.ini").c_str(), 1);
  // Settings and environment outlive the test, so both are put back at the end.
  platform::os::SetSettingForTest("PermiteSenhaHttpSemTLS", "1");
  const std::string xml = cte104();
  // The temporary stream closes at the end of the statement, so the file is complete on disk
  // before the dialog looks for it.
  std::ofstream(nome, std::ios::binary) << xml;
  auto existe = [](const std::string& c) {
    struct stat st {};
    return ::stat(c.c_str(), &st) == 0;
  };
  Exec("DELETE FROM TALVO_NFE.PARAMETROS WHERE CODIGO_EMPRESA = 1");
  // The dialog does not open while one of its settings is missing, so the row is filled in
  // although a document from a folder is not fetched from the manager.
  Exec("INSERT INTO TALVO_NFE.PARAMETROS (CODIGO_EMPRESA, XML_HOST, XML_PORTA, XML_GRUPO, XML_USUARIO, XML_SENHA, "
       "EDOC_DELIMITADOR, IDENTIFICACAO_AMBIENTE_NFE) VALUES (1, '127.0.0.1', '1', 'GRUPO1', 'edoc', 's3nha', '|', 1)");
  const std::string antes = Foto(kTabelasGravacao);
  TScriptedDriver script;
  script.On("F_Dados_XML_Novo", [](TCustomForm& f) { f.Close(); });
  // The dialog is shown once and closed at once, which loads its settings; after that the test
  // drives it directly. FNotaEntradaNovo limits it to CT-e, and item 1 of RGTipoImportacao selects
  // the folder.
  auto* d = Create<TF_Dados_XML_Novo>(nullptr);
  d->FNotaEntradaNovo = true;
  d->ImportaXML(nullptr, Variant(1));
  d->RGTipoImportacao->SetItemIndex(1);
  // one import: the form shown, mapped and saved with write `falha` failing (0: none); the save's error
  auto importa = [&](int falha) {
    // Stays like this if the import form never appears, which then fails both kinds of expectation
    // below.
    std::string erro = "<not shown>";
    d->edt_ChaveAcesso->SetText(entrada);
    d->edtCaminhoBackup->SetText(lidos);
    d->edtChaveAcesso->SetText("35130808765432000252570010000004521304520017");
    script.On(kForm, [&](TCustomForm& tela) {
      auto& t = dynamic_cast<TF_Nota_Entrada_DE_PARA_Produtos&>(tela);
      MapeiaCTe(t);
      // Armed after the mapping, so the number counts the writes of the save.
      platform::db::FailNthWrite(falha);
      erro = Erro([&] { t.B_GravaClick(t.B_Grava); });
      platform::db::FailNthWrite(0);
      tela.Close();
    });
    // A failed save ends inside the import form, so the dialog's own click is expected to finish
    // without an error in every round, and only the commit decides about the file.
    EXPECT_EQ(Erro([&] { d->B_ImportaClick(d->B_Importa); }), "");
    return erro;
  };
  // An early write, a somewhat later one and one well into the save. A CT-e save makes at least
  // ten writes, as its own test demands, so all three numbers do hit one.
  for (int falha : {1, 3, 6}) {
    SCOPED_TRACE(falha);
    EXPECT_NE(importa(falha).find("Simulated"), std::string::npos);
    EXPECT_EQ(Foto(kTabelasGravacao), antes);
    // The document has to stay where it was, so that the same import can be tried again in the
    // next round.
    EXPECT_TRUE(existe(nome));
    EXPECT_FALSE(existe(movido));
  }
  // With 0 no write fails. This commit is the event that moves the file, and the copy in the
  // backup folder must equal the original byte for byte.
  EXPECT_EQ(importa(0), "") << Mensagens();
  EXPECT_FALSE(existe(nome));
  std::ifstream in(movido, std::ios::binary);
  std::stringstream lido;
  lido << in.rdbuf();
  EXPECT_EQ(lido.str(), xml);
  d->Free();
  platform::os::SetSettingForTest("PermiteSenhaHttpSemTLS", std::nullopt);
  ::unsetenv("TALVO_PREFERENCIAS");
  std::system(("rm -rf " + pasta).c_str());
}
