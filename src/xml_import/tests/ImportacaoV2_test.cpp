// ImportacaoV2_test.cpp - the generation-2 import form on the authorised
// NF-e 3.10 and CT-e 4.00 documents: binding, the load run by FormShow, the
// refusals as boxes (nothing changed on the form), the carrier's automatic
// freight titles, the multi-CT-e road and the tax readers.
#include "xml_import/generation2/U_Nota_Entrada_DE_PARA_Produtos_V2_Novo.h"

#include "core/RotinasBanco.h"
#include "core/forms/NumEdit.h"
#include "core/forms/U_PesquisaGlobal.h"
#include "documents/nfe_legacy/procNFe_v310.h"
#include "entry_invoice/U_Nota_Entrada_Novo.h"
#include "platform/db/Database.h"
#include "platform/db/FaultInjection.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"
#include "entry_invoice/tests/NotaSuite.h"
#include "platform/db/MemoryData.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/cxGrid.h"
#include "xml_import/Triagem.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

using namespace xml_import;
using namespace xml_import::generation2;
using namespace platform::vcl;
using platform::Variant;

namespace {

// TScriptedDriver finds its handler by this name. It is the form's name, so it starts with "F_",
// while the class starts with "TF_".
constexpr const char* kForm = "F_Nota_Entrada_DE_PARA_Produtos_V2_Novo";

// The path is relative, so the tests have to run from a directory that is a sibling of documents.
// A file that cannot be opened gives an empty string and no failure here; it shows later, when
// troca finds no text or the load has nothing to bind. Binary mode keeps the bytes as they are,
// which the test of the stored document needs for its exact comparison.
std::string arquivo(const std::string& nome) {
  // the binding tests' authorised documents
  std::ifstream in("../documents/tests/data/" + nome, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Replaces the first occurrence of `de` and leaves later ones alone, so a caller has to pass
// enough surrounding text to hit the right element. When `de` is absent the text comes back
// unchanged and a failure is recorded with the text searched for. A changed sample document is
// then reported, instead of a test quietly running on the unaltered one.
std::string troca(std::string texto, const std::string& de, const std::string& para) {
  const std::size_t p = texto.find(de);
  EXPECT_NE(p, std::string::npos) << de;
  if (p != std::string::npos) texto.replace(p, de.size(), para);
  return texto;
}

/// The title rows as "number:value[:approved]" in table order.
std::string Titulos(platform::db::TRxMemoryData& t) {
  std::string s;
  // Memory table rows count from 1, here and in every other RowValue call of these tests. Three
  // rows of 333.30 with the first approved come out as "4521:333.30:A 4521:333.30 4521:333.30".
  for (int r = 1; r <= t.RecordCount(); ++r) {
    // A null value is written as "-", so it cannot be mistaken for 0.00. The -1.0 only gives
    // snprintf something to format and does not reach the result.
    const Variant v = t.RowValue(r, "Valor");
    char valor[32];
    std::snprintf(valor, sizeof valor, "%.2f", v.IsClear() ? -1.0 : v.AsFloat());
    s += (s.empty() ? "" : " ") + t.RowValue(r, "NumeroDuplicata").AsString() + ":" +
         (v.IsClear() ? std::string("-") : std::string(valor)) +
         (t.RowValue(r, "Aprovado").AsInteger() == 1 ? ":A" : "");
  }
  return s;
}

}  // namespace

// The base of three fixtures that build on each other: this one supplies the two issuers,
// ImportacaoV2Gravacao the materials and a form ready to save, MapeamentoV2 the tables the
// category exit reads. Each SetUp calls its parent first, because the later statements update or
// refer to rows the earlier ones inserted.
class ImportacaoV2 : public entry_invoice::teste::NotaSuite {
 protected:
  void SetUp() override {
    NotaSuite::SetUp();
    // the NF-e 3.10's producer (CPF) and the CT-e 4.00's carrier
    Exec("INSERT INTO TALVO_VEN.ENTIDADE (ID_ENTIDADE, NOME, UF, CPF_CNPJ) "
         "VALUES (5101, 'JOAO BATISTA FERREIRA', 'PR', '31857492005')");
    // The supplier is tied to its entity by ID_ENTIDADE, and both carry the code 5101 and the CPF
    // the document gives for its issuer. Deleting this row alone leaves an issuer that is known as
    // an entity but is no supplier, which is one of the refusals tested below.
    Exec("INSERT INTO TALVO_MAT.FORNECEDOR (CODIGO_FORNECEDOR, RAZAO_SOCIAL, CGC, UF, ID_ENTIDADE, "
         "NATUREZA_ESTABELECIMENTO) VALUES (5101, 'JOAO BATISTA FERREIRA', '31857492005', 'PR', 5101, 3)");
    // SIMPLES_NACIONAL is set on this entity and left out for the producer 5101. The CT-e test
    // therefore expects "Simples Nacional" as the supplier's description, and the NF-e test
    // expects "Nulo".
    Exec("INSERT INTO TALVO_VEN.ENTIDADE (ID_ENTIDADE, NOME, UF, CPF_CNPJ, SIMPLES_NACIONAL) "
         "VALUES (5102, 'TRANSPORTES ROTA DO OESTE LTDA', 'PR', '08765432000171', 1)");
    Exec("INSERT INTO TALVO_MAT.FORNECEDOR (CODIGO_FORNECEDOR, RAZAO_SOCIAL, CGC, UF, ID_ENTIDADE) "
         "VALUES (5102, 'ROTA DO OESTE', '08765432000171', 'PR', 5102)");
  }

  /// A V2 form bound to an NF-e 3.10, shown; `naTela` runs while it shows.
  std::string AbreNFe(const std::string& xml, const std::function<void(TF_Nota_Entrada_DE_PARA_Produtos_V2_Novo&)>& naTela,
                      TScriptedDriver& script) {
    auto* f = Create<TF_Nota_Entrada_DE_PARA_Produtos_V2_Novo>(nullptr);
    f->CodigoEmpresa = 1;
    f->UfEmpresa = "PR";
    f->nChaveAcesso = "41151000031857492005550010000041271385194675";
    f->nEspecie = "NFE";
    // Erro runs the steps and gives back the error text: "" when nothing was raised and "<abort>"
    // for a silent abort. The error does not leave this method, so the form is freed below on
    // either road. The document must be bound by CarregaXML and ExecutaWS before ShowModal, since
    // showing the form runs the load.
    const std::string erro = Erro([&] {
      f->CarregaXML(xml);
      f->ExecutaWS("NFE");
      // The handler is registered before ShowModal because that call does not return until the
      // form closes. `naTela` therefore holds every check that needs the form on screen.
      script.On(kForm, [naTela](TCustomForm& form) {
        naTela(dynamic_cast<TF_Nota_Entrada_DE_PARA_Produtos_V2_Novo&>(form));
        // Closes the form from inside the handler; without it the modal loop would have nothing to
        // end it.
        form.Close();
      });
      f->ShowModal();
    });
    f->Free();
    return erro;
  }
};

// Runs the load through a shown form and reads the result while it is still open. The checks go
// from the header to the issuer looked up in the database, then to what is visible for this kind
// of document, and last to the titles.
TEST_F(ImportacaoV2, NFe310LoadsHeaderTransportAndDuplicates) {
  TScriptedDriver script;
  // The checks live in the callback, so a form that was never shown would skip them and still
  // pass. This flag, tested after the form is gone, rules that out.
  bool visto = false;
  EXPECT_EQ(AbreNFe(arquivo("nfe310_autorizada.xml"),
                    [&](TF_Nota_Entrada_DE_PARA_Produtos_V2_Novo& f) {
                      visto = true;
                      EXPECT_EQ(f.Caption(), "Importação de XML CTe 2.00 e NFe 3.10");
                      EXPECT_EQ(f.CNPJEmitente, "31857492005");  // CPF when there is no CNPJ
                      EXPECT_EQ(f.CNPJDestinatario, "76413985000149");
                      // The form keeps the "NFe" prefix of the document's Id in front of the 44
                      // digits. The saved invoice holds the digits alone, as the save test reads
                      // from CHAVE_ACESSO_NFE, and the CT-e's field has no prefix either.
                      EXPECT_EQ(f.ChaveAcessoNFe, "NFe41151000031857492005550010000041271385194675");
                      EXPECT_EQ(f.NumeroNota, "4127");
                      EXPECT_EQ(f.Especie, "55");
                      EXPECT_EQ(f.DataEmissao, "19/10/2015");
                      EXPECT_FALSE(f.edt_DataEmi->Enabled());
                      // Header amounts and weights are texts with a point before the decimals, as
                      // here and in PesoBruto. Values read back from the database as text show a
                      // comma instead, 78884,78 for this one, so expected strings differ between
                      // the load tests and the save tests.
                      EXPECT_EQ(f.ValorTotal, "78884.78");
                      EXPECT_EQ(f.L_Valor->Caption(), "78884.78");
                      EXPECT_EQ(f.L_Documento->Caption(), "4127");
                      EXPECT_EQ(f.L_Remetente->Caption(), "JOAO BATISTA FERREIRA");
                      // the last volume's
                      EXPECT_EQ(f.EspVol, "SACOS");
                      EXPECT_EQ(f.PesoBruto, "362.400");
                      EXPECT_EQ(f.codFornec, 5101);
                      EXPECT_EQ(f.codigo_fornecedor, 5101);
                      EXPECT_EQ(f.UF, "PR");
                      EXPECT_EQ(f.NaturezaEstabelecimentoDescricao, "Operador Logístico");
                      EXPECT_EQ(f.EnquadramentoFornecedorDescricao, "Nulo");
                      // TipoDocumentoXML is not a member of the form but state shared outside it.
                      // It tells the kind of the document loaded last, so it is to be read before
                      // another load takes place.
                      EXPECT_EQ(TipoDocumentoXML, "NFe");
                      // The title panel and the referenced documents are hidden and the preview is
                      // offered for an NF-e. The CT-e test expects the opposite of all three, so a
                      // change to one of these rules has to be checked against both tests.
                      EXPECT_FALSE(f.pTituloPagar->Visible());
                      EXPECT_FALSE(f.grpDocReferenciados->Visible());
                      EXPECT_TRUE(f.btnPreview->Visible());
                      // Confere turns true when the load has ended. While it is false the grid's
                      // checks of typed codes do not run, which lets the load write its own rows
                      // and lets the tests below write rows as plain data.
                      EXPECT_TRUE(f.Confere);
                      // dup elements only, in order; the fat before them is no title
                      EXPECT_EQ(Titulos(*f.RxMTitulos), "4127/1:26294.93 4127/2:26294.93 4127/3:26294.92");
                      // The title's supplier is the code found through the issuer's entity, the
                      // same one codigo_fornecedor holds. The three values add up to 26294.93 +
                      // 26294.93 + 26294.92 = 78884.78, the document's total, and the save later
                      // insists on that.
                      EXPECT_EQ(f.RxMTitulos->RowValue(1, "Fornecedor").AsFloat(), 5101);
                      EXPECT_EQ(f.RxMTitulos->RowValue(3, "Sequencial").AsInteger(), 3);
                      EXPECT_EQ(f.RxMTitulos->RowValue(1, "RazaoSocial").AsString(), "JOAO BATISTA FERREIRA");
                      EXPECT_EQ(f.RxMemoryDocRelacionados->RecordCount(), 0);
                    },
                    script),
            "");
  EXPECT_TRUE(visto);
  EXPECT_TRUE(script.Done()) << script.Pending();
}

// Each case spoils one thing and expects one box with its text and caption, a silent abort, and a
// form that looks as it did before. The texts name the path of the bad element and the value found
// there, so renaming an element or moving a check changes what is expected here.
TEST_F(ImportacaoV2, RefusalsAreBoxesAndLeaveTheFormUntouched) {
  const std::string xml = arquivo("nfe310_autorizada.xml");
  // The replaced issuer text runs from the CPF over the line break to the name, so the change hits
  // the issuer's CPF and depends on the sample's indentation. The last case deletes the supplier
  // for the rest of the test and must stay last. An empty `antes` means the database is left as
  // SetUp made it.
  struct {
    const char* nome;
    std::string xml;
    std::function<void()> antes;
    const char* texto;
    const char* caption;
  } casos[] = {
      {"unknown issuer", troca(xml, "<CPF>31857492005</CPF>\n        <xNome>JOAO", "<CPF>99999999999</CPF>\n        <xNome>JOAO"),
       {}, "Entidade não cadastrada", "Importação XML"},
      {"a total that is no number", troca(xml, "<vNF>78884.78</vNF>", "<vNF>1,234.56</vNF>"), {},
       " - valor inválido em total/ICMSTot/vNF: \"1,234.56\"", "Importação XML"},
      {"a due date that is no date", troca(xml, "<dVenc>2015-11-18</dVenc>", "<dVenc>18/11/2015</dVenc>"), {},
       " - data inválida em cobr/dup[1]/dVenc: \"18/11/2015\"", "Importação XML"},
      {"an issuer that is no supplier, with titles", xml,
       [this] { Exec("DELETE FROM TALVO_MAT.FORNECEDOR WHERE CODIGO_FORNECEDOR = 5101"); },
       " - Fornecedor não existe!", "Títulos"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    // An empty std::function converts to false; calling it would throw std::bad_function_call.
    if (c.antes) c.antes();
    auto* f = Create<TF_Nota_Entrada_DE_PARA_Produtos_V2_Novo>(nullptr);
    f->CodigoEmpresa = 1;
    f->nEspecie = "NFE";
    // A marker that a load would overwrite with 4127. Finding it again after the refusal shows
    // that the load does its checks before it assigns the first header field, and not halfway
    // through.
    f->NumeroNota = "anterior";
    f->CarregaXML(c.xml);
    f->ExecutaWS("NFE");
    TScriptedDriver script;
    script.Reply(IDOK, c.texto);
    ClearTranscript();
    // The load is called directly here, not through FormShow. The user gets the reason from the
    // box, and the abort that follows carries no text of its own, so Erro reports "<abort>".
    EXPECT_EQ(Erro([&] { f->CarregaDadosNotaFiscal(); }), "<abort>");
    EXPECT_TRUE(script.Done()) << script.Pending();
    // The test has to stop here when no box was shown, since back() on an empty transcript is
    // undefined.
    ASSERT_FALSE(Transcript().empty());
    EXPECT_EQ(Transcript().back().caption, c.caption);
    EXPECT_EQ(f->NumeroNota, "anterior");
    EXPECT_FALSE(f->Confere);
    // A refusal may come before the title table is opened, so the count is read only when the
    // table is active. Both a closed table and an open empty one are accepted.
    EXPECT_FALSE(f->RxMTitulos->Active() && f->RxMTitulos->RecordCount() > 0);
    f->Free();
  }
}

// CarregaCTe creates the form, binds the CT-e and loads it without showing it, from the company,
// its state, the access key and the XML. The caller owns the form it returns and frees it. The
// expected values cover the points where a CT-e differs from an NF-e: service value,
// municipalities, related documents and a title taken from the fat.
TEST_F(ImportacaoV2, MultiCTeRoadLoadsCTe400) {
  TScriptedDriver script;
  // Declared outside the lambda because the checks below need the form after Erro has returned. It
  // stays null when CarregaCTe raises, and the ASSERT_NE stops the test before it is used.
  TF_Nota_Entrada_DE_PARA_Produtos_V2_Novo* f = nullptr;
  EXPECT_EQ(Erro([&] {
              f = CarregaCTe(nullptr, {1, "PR", "41241108765432000171570010000045211123456782",
                                       arquivo("cte400_autorizado.xml")});
            }),
            "");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->ChaveAcessoNFe, "41241108765432000171570010000045211123456782");  // "CTe" + 44 digits
  EXPECT_EQ(f->NumeroNota, "4521");
  EXPECT_EQ(f->Especie, "57");
  EXPECT_EQ(f->ValorTotal, "2000.00");
  EXPECT_EQ(f->valorServico, "2000.00");
  // ValorIPI and PesoBruto hold the text "0" for this CT-e and not an empty string, so code that
  // turns them into numbers finds one.
  EXPECT_EQ(f->ValorIPI, "0");
  EXPECT_EQ(f->cMunicipioOrigem, "4127700");
  EXPECT_EQ(f->cMunicipioDestino, "4115200");
  EXPECT_EQ(f->PesoBruto, "0");
  EXPECT_EQ(f->EnquadramentoFornecedorDescricao, "Simples Nacional");
  EXPECT_EQ(TipoDocumentoXML, "CTe");
  EXPECT_TRUE(f->pTituloPagar->Visible());
  EXPECT_TRUE(f->grpDocReferenciados->Visible());
  EXPECT_FALSE(f->btnPreview->Visible());
  // The title made from the fat may be joined by hand-made ones. With titles made from the
  // carrier's rules the same button is disabled, as the next test expects.
  EXPECT_TRUE(f->sbInserirTitulo->Enabled());
  // the fat only (the dup siblings are no CT-e titles), numbered and due as the CT-e
  EXPECT_EQ(Titulos(*f->RxMTitulos), "4521:2000.00");
  EXPECT_EQ(f->RxMTitulos->RowValue(1, "DataVencimento").AsDateTime(), platform::EncodeDate(2024, 11, 19));
  // The count is asserted before row 1 is read. Each related document keeps its own key and kind,
  // so an NF-e can be listed under a CT-e.
  ASSERT_EQ(f->RxMemoryDocRelacionados->RecordCount(), 3);
  EXPECT_EQ(f->RxMemoryDocRelacionados->RowValue(1, "chaveacesso").AsString(),
            "41241112345678000195550010000123451876543216");
  EXPECT_EQ(f->RxMemoryDocRelacionados->RowValue(1, "especie").AsString(), "NFe");
  // a second load replaces everything
  f->CarregaDadosNotaFiscal();
  // Loading the same document again has to leave 1 title and 3 documents. Tables filled without
  // being emptied first would now hold 2 and 6.
  EXPECT_EQ(f->RxMTitulos->RecordCount(), 1);
  EXPECT_EQ(f->RxMemoryDocRelacionados->RecordCount(), 3);
  f->Free();
  EXPECT_TRUE(script.Done()) << script.Pending();

  // a refused document leaves no form
  EXPECT_NE(Erro([&] { CarregaCTe(nullptr, {1, "PR", "x", "<cteProc"}); }), "");
}

// Builds a carrier whose instalment rules replace the title the CT-e itself would give. What has
// to come together is a freight category, a carrier tied to the issuer's entity, the instalments
// of its rule set and the setting in CONFIG_TALVO.
TEST_F(ImportacaoV2, CarrierFreightTitlesByCriterion) {
  Exec("INSERT INTO TALVO_MAT.CATEGORIA_NOTA_ENTRADA (SEQUENCIAL_CATEGORIA_ENTRADA, DESCRICAO, FRETE) "
       "VALUES (5190, 'FRETE', 1)");
  // The carrier is tied to the CT-e's issuer through entity 5102 and to its instalments through
  // rule set 77. The same two numbers must appear in the rows inserted next and in SetUp.
  Exec("INSERT INTO TALVO_VEN.TRANSPORTADORA (SEQUENCIAL_TRANSPORTADORA, RAZAO_SOCIAL, ID_ENTIDADE, "
       "ID_TRANSP_PARAMETROS_REGRAS) VALUES (5190, 'ROTA DO OESTE', 5102, 77)");
  // Three instalments of 33.33 % are due 30, 60 and 90 days after the CT-e. They add up to 99.99
  // %, not 100 %, which leaves a remainder for the criterion to deal with.
  for (int n = 1; n <= 3; ++n)
    Exec("INSERT INTO TALVO_VEN.TRANSP_PARAMETROS_PARCELAS (ID_TRANSP_PARAMETROS_PARCELAS, "
         "ID_TRANSP_PARAMETROS_REGRAS, NUMERO, PERCENTUAL, DIAS_VENCIMENTO) VALUES (:i, 77, :n, 33.33, :d)",
         {{"i", Variant(5190 + n)}, {"n", Variant(n)}, {"d", Variant(30 * n)}});
  Exec("UPDATE TALVO.CONFIG_TALVO SET UTILIZA_FECHAMENTO_FIN_FRETE = 1");
  // The service value becomes 1000.00 so that the remainder is easy to see: 33.33 % is 333.30,
  // three of them are 999.90, and 0.10 is left over.
  const std::string xml = troca(arquivo("cte400_autorizado.xml"), "<vTPrest>2000.00</vTPrest>",
                                "<vTPrest>1000.00</vTPrest>");
  // Under "T" each instalment keeps its own 333.30 and none is approved, so the titles add up to
  // 999.90. Under "S" the first title is approved and the last takes what is left, 1000.00 -
  // 666.60 = 333.40, so they add up to the whole value.
  struct {
    const char* criterio;
    const char* titulos;
  } casos[] = {{"T", "4521:333.30 4521:333.30 4521:333.30"}, {"S", "4521:333.30:A 4521:333.30 4521:333.40"}};
  for (const auto& c : casos) {
    SCOPED_TRACE(c.criterio);
    Exec("UPDATE TALVO_VEN.TRANSPORTADORA SET CRITERIO_APROVACAO_PARCELAS = :c WHERE SEQUENCIAL_TRANSPORTADORA = 5190",
         {{"c", Variant(c.criterio)}});
    auto* f = Create<TF_Nota_Entrada_DE_PARA_Produtos_V2_Novo>(nullptr);
    f->CodigoEmpresa = 1;
    f->nEspecie = "CTE";
    f->CarregaXML(xml);
    f->ExecutaWS("CTE");
    // The category has to be known before FormShow, because the titles are proposed during that
    // load and the carrier's rules belong to a freight category. Here it is set straight on the
    // form, without the exit of the category field.
    f->SetSeqCategoriaEntrada(Variant(5190));
    EXPECT_EQ(Erro([&] { f->FormShow(f); }), "");
    EXPECT_EQ(Titulos(*f->RxMTitulos), c.titulos);
    // The second instalment is due 60 days after 19 November 2024: 30 days reach 19 December and
    // 30 more reach 18 January 2025.
    EXPECT_EQ(f->RxMTitulos->RowValue(2, "DataVencimento").AsDateTime(), platform::EncodeDate(2025, 1, 18));
    // Titles that come from the carrier's rules are closed to additions by hand, unlike the title
    // taken from the fat.
    EXPECT_FALSE(f->sbInserirTitulo->Enabled());
    f->Free();
  }
}

// Calls the tax readers on small documents built in the test, without a form or a database. Each
// reader receives strings to fill and has to set every one of them, blank when its tax group lacks
// the element.
TEST_F(ImportacaoV2, TaxReadersOfNFe310) {
  // Wraps a tax fragment in the least structure the binding needs to reach it: namespace, version,
  // one invoice and one item. The item is then found at index 0, since Get_Item counts from 0
  // while memory table rows count from 1.
  auto item = [](const std::string& imposto) {
    return "<nfeProc xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"3.10\"><NFe><infNFe Id=\"NFe1\">"
           "<det nItem=\"1\"><imposto>" +
           imposto + "</imposto></det></infNFe></NFe></nfeProc>";
  };
  // The seventh value joins the origin and the CST: origin 0 with CST 00 gives "000", origin 1
  // with CST 20 gives "120". A CSOSN stands alone, so 500 stays "500" with no origin in front.
  // When two groups are present the first supplies all values and the second adds nothing: no 18
  // and no ST base of 50 appear. Numbers stay as written, "6.30" included.
  struct {
    const char* nome;
    std::string icms;
    std::vector<std::string> esperado;  ///< Aliquota, AliquotaST, Base, BaseST, Valor, ValorST, CST
  } casos[] = {
      {"ICMS00 before ICMS10",
       "<ICMS00><orig>0</orig><CST>00</CST><pICMS>12</pICMS><vBC>100</vBC><vICMS>12</vICMS></ICMS00>"
       "<ICMS10><orig>0</orig><CST>10</CST><pICMS>18</pICMS><vBCST>50</vBCST></ICMS10>",
       {"12", "", "100", "", "12", "", "000"}},
      {"ICMS20 without its reduction",
       "<ICMS20><orig>1</orig><CST>20</CST><pRedBC>10</pRedBC><pICMS>7</pICMS><vBC>90</vBC><vICMS>6.30</vICMS></ICMS20>",
       {"7", "", "90", "", "6.30", "", "120"}},
      {"SN500's retained ST as ST outputs",
       "<ICMSSN500><orig>0</orig><CSOSN>500</CSOSN><vBCSTRet>80</vBCSTRet><vICMSSTRet>9.60</vICMSSTRet></ICMSSN500>",
       {"", "", "", "80", "", "9.60", "500"}},
      {"nothing", "", {"", "", "", "", "", "", ""}},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    platform::xml::TXMLDocument doc;
    doc.SetXML(item("<ICMS>" + c.icms + "</ICMS>"));
    doc.SetActive(true);
    auto* det = documents::nfe310::GetnfeProc(doc)->Get_NFe()->Get_infNFe()->Get_det()->Get_Item(0);
    // Filled with a word no reader would produce, so an output that leICMSNFe forgets to set shows
    // up as "lixo". The case without any group depends on this, as it expects seven blanks.
    std::vector<std::string> r(7, "lixo");
    leICMSNFe(*det->Get_imposto()->Get_ICMS(), r[0], r[1], r[2], r[3], r[4], r[5], r[6]);
    EXPECT_EQ(r, c.esperado);
  }
  platform::xml::TXMLDocument doc;
  doc.SetXML(item("<IPI><IPITrib><CST>50</CST><vBC>100</vBC><pIPI>5</pIPI><vIPI>5</vIPI></IPITrib></IPI>"
                  "<PIS><PISNT><CST>07</CST></PISNT></PIS>"
                  "<COFINS><COFINSQtde><CST>03</CST><vCOFINS>1.20</vCOFINS></COFINSQtde></COFINS>"));
  doc.SetActive(true);
  auto* imp = documents::nfe310::GetnfeProc(doc)->Get_NFe()->Get_infNFe()->Get_det()->Get_Item(0)->Get_imposto();
  // The same idea as above, with one difference: the four strings are not reset between the
  // readers, so each reader starts on what the one before it left behind.
  std::string a = "x", b = "x", v = "x", cst = "x";
  leIPI(*imp->Get_IPI(), a, b, v, cst);
  EXPECT_EQ(a + "|" + b + "|" + v + "|" + cst, "5|100|5|50");
  // The strings still hold 5, 100 and 5 from the IPI. The blanks expected here show that lePIS
  // clears rate, base and value when the group has nothing but a CST.
  lePIS(*imp->Get_PIS(), a, b, v, cst);
  EXPECT_EQ(a + "|" + b + "|" + v + "|" + cst, "|||07");
  // A COFINS charged by quantity gives a value but no percentage and no base, so those two have to
  // be blank while 1.20 and 03 are read.
  leCOFINS(*imp->Get_COFINS(), a, b, v, cst);
  EXPECT_EQ(a + "|" + b + "|" + v + "|" + cst, "||1.20|03");
}

// ---- the save ----------------------------------------------------------------------------------

namespace {

// The tables compared before and after a save that must leave nothing behind. A table missing from
// this list could keep rows of a failed save without these tests noticing.
constexpr std::initializer_list<const char*> kTabelasSave = {
    "TALVO_MAT.NOTA_ENTRADA", "TALVO_MAT.ITEM_ENTRADA", "TALVO_MAT.OBJETO_CUSTO_ITEM_ENTRADA"};

// Gives the first column of the first row as a number. No row and a null both give 0, so a SUM or
// MAX over nothing is 0 too, and a caller cannot tell a missing row from a stored zero.
double Numero(const std::string& sql) {
  auto q = core::NovaQuery();
  q->SQL.SetText(sql);
  q->Open();
  return q->IsEmpty() || q->Fields(0).IsNull() ? 0 : q->Fields(0).AsFloat();
}

/// A test form whose opening of the new invoice can fail after the commit.
class V2ComFalhaAposCommit : public TF_Nota_Entrada_DE_PARA_Produtos_V2_Novo {
 public:
  using TF_Nota_Entrada_DE_PARA_Produtos_V2_Novo::TF_Nota_Entrada_DE_PARA_Produtos_V2_Novo;
  // Off by default, so the form loads and maps like the real one until the test turns the failure
  // on.
  bool falha = false;

 protected:
  void AbreNotaImportada(double chave) override {
    // The real opening runs first and the failure comes after it. When this method is reached the
    // invoice has been committed, so the exception tests how the error is reported and not whether
    // the save is undone.
    TF_Nota_Entrada_DE_PARA_Produtos_V2_Novo::AbreNotaImportada(chave);
    if (falha) throw platform::Exception("lista indisponível");
  }
};

}  // namespace

// Adds what a save needs: active entities, category 5191, and six materials with unit CB stocked
// in warehouse 3. Tests take a finished form from NFeMapeada, or write rows with Item, spoil or
// complete one detail, press B_Grava and read the tables back.
class ImportacaoV2Gravacao : public ImportacaoV2 {
 protected:
  void SetUp() override {
    ImportacaoV2::SetUp();
    Exec("UPDATE TALVO_VEN.ENTIDADE SET ATIVA = 1 WHERE ID_ENTIDADE IN (5101, 5102)");
    Exec("INSERT INTO TALVO_MAT.CATEGORIA_NOTA_ENTRADA (SEQUENCIAL_CATEGORIA_ENTRADA, DESCRICAO) "
         "VALUES (5191, 'COMPRA DE GADO')");
    // the materials the rows are mapped onto
    for (const char* m : {"1001", "1002", "2001", "2002", "3001", "3002"}) {
      Exec(std::string("INSERT INTO TALVO_MAT.MATERIAL (CODIGO_MATERIAL, NOME, CODIGO_UNIDADE_MEDIDA, SITUACAO, "
                       "CODIGO_ALMOXARIFADO) VALUES (") + m + ", 'MATERIAL " + m + "', 'CB', 'D', 3)");
      // the warehouse the items are written to stocks them
      Exec(std::string("INSERT INTO TALVO_MAT.ESTOQUE (CODIGO_ALMOXARIFADO, CODIGO_MATERIAL) VALUES (3, ") + m + ")");
    }
    // Inserted only when the unit is not there yet, because another script or suite may already
    // have created CB and a second row would clash with it.
    Exec("INSERT INTO TALVO_MAT.UNIDADE_MEDIDA (CODIGO_UNIDADE_MEDIDA, DESCRICAO) SELECT 'CB', 'CABECA' FROM DUAL "
         "WHERE NOT EXISTS (SELECT 1 FROM TALVO_MAT.UNIDADE_MEDIDA WHERE CODIGO_UNIDADE_MEDIDA = 'CB')");
  }
  // The failure counter and NotaImportadaXML outlive the fixture object. A test that stops at an
  // ASSERT skips its own reset, so both are cleared here, and before the parent's TearDown, so
  // that no armed failure is left when that runs.
  void TearDown() override {
    platform::db::FailNthWrite(0);
    entry_invoice::NotaImportadaXML = false;
    ImportacaoV2::TearDown();
  }

  /// The rows of a query, without the query's text.
  static std::string Linhas(const std::string& sql) {
    // Conteudo puts the query's text on the first line and the rows below it. Cutting after the
    // first line break leaves rows such as "  1001|18\n": two blanks, the fields joined by "|",
    // decimals with a comma. Without a line break, find gives npos, npos + 1 wraps to 0 and the
    // whole text is returned.
    const std::string r = Conteudo({sql});
    return r.substr(r.find('\n') + 1);
  }

  /// An item row as the category exit leaves it mapped.
  /// (Written as data, past the grid's checks of typed codes.)
  static void Item(TF_Nota_Entrada_DE_PARA_Produtos_V2_Novo& f, const char* material, double qtde, double valor,
                   bool agrupar = false, int aplicacao = 0, double reducao = 0) {
    auto& t = *f.RxMemoryData;
    // The old state is kept and put back, not simply set to true, so Item can also be used by a
    // test that has switched the checks off itself.
    const bool confere = f.Confere;
    // With the checks on, some of these values would be refused. The IPI code "2" is an example:
    // typed in the grid it brings the box " - IPI inválido.", while here it has to reach the save
    // as it stands.
    f.Confere = false;
    t.Append();
    t.FieldByName("ProdutoDe").SetAsString("BOI-GORDO");
    t.FieldByName("ProdutoPara").SetAsString(material);
    t.FieldByName("CfopDe").SetAsString("5101");
    t.FieldByName("CfopPara").SetAsString("1101");
    t.FieldByName("IcmsPara").SetAsString("090");
    t.FieldByName("IpiPara").SetAsString("2");
    t.FieldByName("CofinsPara").SetAsString("70");
    t.FieldByName("ProdutoQtde").SetAsFloat(qtde);
    t.FieldByName("QuantidadeConvertida").SetAsFloat(qtde);
    t.FieldByName("ProdutoValor").SetAsFloat(valor);
    t.FieldByName("ProdutoValorLiquido").SetAsFloat(valor);
    t.FieldByName("UnidadeMedida").SetAsString("CB");
    t.FieldByName("UnidadeMaterial").SetAsString("CB");
    t.FieldByName("CodigoAlmoxarifado").SetAsFloat(3);
    t.FieldByName("AplicacaoDireta").SetAsInteger(aplicacao);
    // A reduction of 0 leaves the field null instead of writing a zero, the state of a row whose
    // document gave no reduction.
    if (reducao) t.FieldByName("ReducaoIcms").SetAsFloat(reducao);
    if (agrupar) t.FieldByName("AgruparMaterial").SetAsString("True");
    t.Post();
    f.Confere = confere;
  }

  /// `campo` := `valor` on the two lines of material 1001.
  static void Linhas1001(TF_Nota_Entrada_DE_PARA_Produtos_V2_Novo& f, const char* campo, const Variant& valor) {
    // The two lines of 1001 are saved as one item. Both get the value, so the outcome does not
    // depend on which line the save takes it from. The table is left standing on the last line
    // changed.
    auto& t = *f.RxMemoryData;
    for (int r = 1; r <= t.RecordCount(); ++r) {
      if (t.RowValue(r, "ProdutoPara").AsString() != "1001") continue;
      t.SetRecNo(r);
      t.Edit();
      t.FieldByName(campo).SetValue(valor);
      t.Post();
    }
  }

  /// The NF-e 3.10 loaded and mapped onto two materials, the second of direct application.
  template <class Form = TF_Nota_Entrada_DE_PARA_Produtos_V2_Novo>
  Form* NFeMapeada() {
    // The form's type is a parameter so that V2ComFalhaAposCommit can go through the same
    // preparation. The caller owns the form and frees it.
    auto* f = Create<Form>(nullptr);
    f->CodigoEmpresa = 1;
    f->nEspecie = "NFE";
    f->CarregaXML(arquivo("nfe310_autorizada.xml"));
    f->ExecutaWS("NFE");
    // The handler is called directly, which runs the load without a modal loop, so no script is
    // needed up to this point.
    f->FormShow(f);
    // Today is the latest entry date the save accepts; tomorrow is one of the refusals tested
    // below.
    f->edt_Data->SetDate(platform::Date());
    // Only the text is set. The exit handler is what maps the document's items, and it is not
    // called here, so the rows added next are the only ones in the table.
    f->edt_CategoriaEntrada->SetText("5191");
    // The values are chosen to add up: 30000 + 14559 + 34325.78 = 78884.78, the document's total
    // and the sum of its three duplicates. Change one of them and the save refuses the titles.
    Item(*f, "1001", 10, 30000, false, 0, 10);
    Item(*f, "1001", 8, 14559, false, 0, 10);
    Item(*f, "1002", 1, 34325.78, false, 1);
    auto& d = *f->RxMDistribuicaoCusto;
    // Material 1002 is of direct application, so its value has to be distributed: 20000 + 14325.78
    // = 34325.78, its item value to the cent.
    for (double v : {20000.0, 14325.78}) {
      d.Append();
      d.FieldByName("ProdutoPara").SetAsString("1002");
      d.FieldByName("CodigoContaContabil").SetAsFloat(411);
      d.FieldByName("Valor").SetAsFloat(v);
      d.Post();
    }
    return f;
  }
};

// First lets write 1, 2, 3 and so on fail until a save gets through, comparing the tables after
// each failure. Then it clears what that last round saved and checks a clean save column by
// column.
TEST_F(ImportacaoV2Gravacao, SavesInvoiceItemsAndDistributionInOneTransaction) {
  const std::string antes = Foto(kTabelasSave);
  // every write of the save fails in turn: nothing remains, the error is the V2 wrapper's
  int falhas = 0;
  // The number of writes is not fixed in the test. The loop ends at the first n beyond the last
  // write, and 50 is only a ceiling that keeps it finite.
  for (int n = 1; n < 50; ++n) {
    SCOPED_TRACE(n);
    // A new form for each round, so nothing a failed save changed on the form can help or hinder
    // the next one.
    auto* f = NFeMapeada();
    // Armed after the form is ready, so n counts from the first write of the save and not from the
    // preparation.
    platform::db::FailNthWrite(n);
    const std::string erro = Erro([&] { f->B_GravaClick(f->B_Grava); });
    // Disarmed at once, before anything else in the round can write and meet a failure that is
    // still waiting.
    platform::db::FailNthWrite(0);
    f->Free();
    // Without a simulated failure the save has run past all its writes. Another error may still
    // appear, but it must not start with the text that stands for a save undone as a whole.
    if (erro.empty() || erro.find("Simulated") == std::string::npos) {
      EXPECT_EQ(erro.rfind("Importação não realizada!", 0), std::string::npos) << erro;
      break;
    }
    ++falhas;
    EXPECT_EQ(erro.rfind("Importação não realizada!\r\r", 0), 0u) << erro;
    EXPECT_EQ(Foto(kTabelasSave), antes);
  }
  EXPECT_GE(falhas, 5) << "header, two items, two distribution rows";
  // The last round of the loop did commit, so its rows have to go before the clean save. The order
  // matters: the first two statements find their rows through the invoice number, and with the
  // header deleted first they would match nothing.
  Exec("DELETE FROM TALVO_MAT.OBJETO_CUSTO_ITEM_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA IN "
       "(SELECT SEQUENCIAL_NOTA_ENTRADA FROM TALVO_MAT.NOTA_ENTRADA WHERE NOTA_ENTRADA = '4127')");
  Exec("DELETE FROM TALVO_MAT.ITEM_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA IN "
       "(SELECT SEQUENCIAL_NOTA_ENTRADA FROM TALVO_MAT.NOTA_ENTRADA WHERE NOTA_ENTRADA = '4127')");
  Exec("DELETE FROM TALVO_MAT.NOTA_ENTRADA WHERE NOTA_ENTRADA = '4127'");

  // a clean save, then the retry of a failed one passes
  auto* f = NFeMapeada();
  TScriptedDriver script;
  script.Reply(IDOK, "Documento 4127 - Dados Importados com sucesso.");
  EXPECT_EQ(Erro([&] { f->B_GravaClick(f->B_Grava); }), "");
  EXPECT_TRUE(script.Done()) << script.Pending();
  // Read before the form is freed, as the number of the new invoice is kept on the form.
  const double chave = f->UltimaNotaImportada;
  EXPECT_NE(chave, 0);
  // No list is open in this test, so nothing clears the mark. When the editor opens on the new
  // invoice the mark is already cleared, as EditorOpensOnTheNewInvoice shows.
  EXPECT_TRUE(entry_invoice::NotaImportadaXML);
  f->Free();
  // The key is held as a double. Passed to to_string as such it would carry six decimals into the
  // SQL text, so it is cut to a whole number first.
  const std::string k = std::to_string(static_cast<long long>(chave));
  // The stored key is the form's without the "NFe" prefix, and ESPECIE is "NFe" although the
  // form's own Especie holds "55". IMPORTADA marks the invoice as one that came from a file.
  EXPECT_EQ(Linhas("SELECT CODIGO_FORNECEDOR, NOTA_ENTRADA, ESPECIE, CHAVE_ACESSO_NFE, VALOR_TOTAL, "
                   "SEQUENCIAL_CATEGORIA_ENTRADA, IMPORTADA, SITUACAO FROM TALVO_MAT.NOTA_ENTRADA "
                   "WHERE SEQUENCIAL_NOTA_ENTRADA = " + k),
            "  5101|4127|NFe|41151000031857492005550010000041271385194675|78884,78|5191|1|A\n");
  EXPECT_EQ(Linhas("SELECT UF, TIPO_FRETE, CASE WHEN USUARIO IS NULL THEN 0 ELSE 1 END, "
                   "CASE WHEN DATA_LIVRO = TRUNC(DATA_ENTRADA) THEN 1 ELSE 0 END FROM TALVO_MAT.NOTA_ENTRADA "
                   "WHERE SEQUENCIAL_NOTA_ENTRADA = " + k),
            "  PR|C|1|1\n");  // modFrete 0: paid by the issuer
  // 1001's two lines are one item, its reduction the last line's (not 20)
  // (QUANTIDADE is the group's first converted quantity, QUANTIDADE_CONVERSAO the summed one)
  EXPECT_EQ(Linhas("SELECT CODIGO_MATERIAL, QUANTIDADE_CONVERSAO, VALOR_MERCADORIA, REDUCAO_ICMS, "
                   "SITUACAO_TRIBUTARIA_IPI FROM TALVO_MAT.ITEM_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = " + k +
                   " ORDER BY CODIGO_MATERIAL"),
            "  1001|18|44559|10|2\n  1002|1|34325,78|0|2\n");
  // the auxiliary quantity: the purchase factor of the unit (1 for the material's own) × the document quantity
  EXPECT_EQ(Linhas("SELECT CODIGO_MATERIAL, QUANTIDADE_UND FROM TALVO_MAT.ITEM_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = " +
                   k + " ORDER BY CODIGO_MATERIAL"),
            "  1001|18\n  1002|1\n");
  // The two distribution rows, 20000 and 14325.78, have to give the item's value again to the
  // cent.
  EXPECT_EQ(Numero("SELECT SUM(VALOR) FROM TALVO_MAT.OBJETO_CUSTO_ITEM_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = " + k),
            34325.78);
  // the distribution rows without warehouse take their own material's
  EXPECT_EQ(Numero("SELECT MIN(CODIGO_ALMOXARIFADO) FROM TALVO_MAT.OBJETO_CUSTO_ITEM_ENTRADA "
                   "WHERE SEQUENCIAL_NOTA_ENTRADA = " + k),
            3);
}

// Starts each case from a form that would save and changes one thing. The cases follow the order
// of the checks, from the header through the rows and the totals to the checks made while items
// are written. In each case the three tables must be as they were.
TEST_F(ImportacaoV2Gravacao, ChecksBeforeAnyWriteAndTotalsToTheCent) {
  const std::string antes = Foto(kTabelasSave);
  struct {
    const char* nome;
    std::function<void(TF_Nota_Entrada_DE_PARA_Produtos_V2_Novo&)> prepara;
    const char* texto;
    const char* caption;
  } casos[] = {
      {"no entry date", [](auto& f) { f.edt_Data->SetText(""); },
       " - Operação não realizada! Data Entrada deve ser informada", ".:: Informação ::."},
      {"entry date tomorrow", [](auto& f) { f.edt_Data->SetDate(platform::Date() + 1); },
       " - Operação não realizada! Data Entrada não pode ser superior a data atual.", ".:: Informação ::."},
      {"emission date tomorrow", [](auto& f) { f.edt_DataEmi->SetDate(platform::Date() + 1); },
       " - Operação não realizada! Data Emissão não pode ser superior a data atual ou Data Emissão não informada.",
       ".:: Informação ::."},
      {"no category", [](auto& f) { f.edt_CategoriaEntrada->SetText(""); },
       " - Operação não realizada! Categoria de Entrada deve ser informada.", ".:: Informação ::."},
      {"no CFOP", [](auto& f) {
         // One row without a CFOP is enough for the refusal; the other two rows keep theirs.
         f.RxMemoryData->First();
         f.RxMemoryData->Edit();
         f.RxMemoryData->FieldByName("CfopPara").SetAsString("");
         f.RxMemoryData->Post();
       },
       " - Existe campo Para do CFOP que deve ser informado.", "Informação"},
      {"a return whose issuer is no customer", [this](auto&) {
         // This changes the database and not the form, so it stays in force after the case is
         // over. The next case puts it back.
         Exec("UPDATE TALVO_MAT.CATEGORIA_NOTA_ENTRADA SET DEVOLUCAO = 1 WHERE SEQUENCIAL_CATEGORIA_ENTRADA = 5191");
       },
       " - Atenção! Para notas de devolução a entidade cadastrada deve ser um Cliente.", "Informação"},
      {"an item without quantity", [this](auto& f) {
         // Undoes the return flag of the case before, which would otherwise be refused first and
         // hide the missing quantity.
         Exec("UPDATE TALVO_MAT.CATEGORIA_NOTA_ENTRADA SET DEVOLUCAO = 0 WHERE SEQUENCIAL_CATEGORIA_ENTRADA = 5191");
         f.RxMemoryData->Last();
         f.RxMemoryData->Edit();
         // Clear makes the field null, which is what the check looks for. A category marked as
         // complementary accepts the same row, as a later test shows.
         f.RxMemoryData->FieldByName("QuantidadeConvertida").Clear();
         f.RxMemoryData->Post();
       },
       " - Atenção! Existem itens sem quantidade informada!\r\nPara gravar o item é necessário que a quantidade esteja "
       "preenchida! Por Favor Verifique os itens!",
       "Informação"},
      // 1234.50 against 1234.49 passed when compared in whole units
      {"titles a cent short", [](auto& f) {
         f.RxMTitulos->Last();
         f.RxMTitulos->Edit();
         // The last duplicate drops from 26294.92 to 26294.91, so the titles add up to 78884.77
         // against items of 78884.78. One cent has to be enough for the refusal.
         f.RxMTitulos->FieldByName("Valor").SetAsFloat(26294.91);
         f.RxMTitulos->Post();
       },
       " - Valor dos Títulos não confere com os itens da nota.", "Informação"},
      // checked as each item is written, inside the transaction
      {"a warehouse that does not stock the material", [](auto& f) { Linhas1001(f, "CodigoAlmoxarifado", Variant(9)); },
       "ATENÇÃO: O almoxarifado 9 não está permitido para o material/produto 1001!\r\nVerifique no Cadastro de "
       "Materiais, aba Estoque, os almoxarifados permitidos.",
       "Informação"},
      {"a unit that does not exist", [](auto& f) { Linhas1001(f, "UnidadeMaterial", Variant("ZZ")); },
       " - Unidade de Medida informada não existe! Por Favor verifique!", "Nota Entrada"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    auto* f = NFeMapeada();
    c.prepara(*f);
    TScriptedDriver script;
    script.Reply(IDOK, c.texto);
    ClearTranscript();
    const std::string erro = Erro([&] { f->B_GravaClick(f->B_Grava); });
    EXPECT_TRUE(script.Done()) << script.Pending();
    ASSERT_FALSE(Transcript().empty());
    // The first box is the one that explains the refusal. It is the one compared, whatever else
    // the transcript may hold.
    EXPECT_EQ(Transcript().front().caption, c.caption);
    // the checks before the transaction abort silently; those inside it reach the wrapper
    if (std::string(c.caption) == ".:: Informação ::.")
      EXPECT_EQ(erro, "<abort>");
    else
      EXPECT_EQ(erro, "Importação não realizada!\r\rOperation aborted");
    EXPECT_EQ(Foto(kTabelasSave), antes);
    f->Free();
  }

  // a distribution a cent away from its items is refused (100.40 against 100.30 passed in whole units)
  auto* f = NFeMapeada();
  f->RxMDistribuicaoCusto->Last();
  f->RxMDistribuicaoCusto->Edit();
  // The distribution becomes 20000 + 14325.79 = 34325.79 against an item of 34325.78. The text
  // names material 1002, so a user with several direct items knows which one to correct.
  f->RxMDistribuicaoCusto->FieldByName("Valor").SetAsFloat(14325.79);
  f->RxMDistribuicaoCusto->Post();
  TScriptedDriver script;
  script.Reply(mrOk, "Valor da Distribuição Financeira não confere com os itens da nota. Item:1002");
  EXPECT_EQ(Erro([&] { f->B_GravaClick(f->B_Grava); }), "Importação não realizada!\r\rOperation aborted");
  EXPECT_TRUE(script.Done()) << script.Pending();
  EXPECT_EQ(Foto(kTabelasSave), antes);
  f->Free();
}

// An error while the new invoice is being opened comes too late to undo the import. The message
// therefore says "Importado com inconsistências", not "não realizada", and names the document, so
// the user can tell a kept import from a refused one.
TEST_F(ImportacaoV2Gravacao, ErrorAfterTheCommitNamesTheDocument) {
  auto* f = NFeMapeada<V2ComFalhaAposCommit>();
  f->falha = true;
  TScriptedDriver script;
  EXPECT_EQ(Erro([&] { f->B_GravaClick(f->B_Grava); }),
            "Documento 4127 - Importado com inconsistências!\r\rlista indisponível");
  EXPECT_TRUE(script.Done()) << script.Pending();
  f->Free();
  // The invoice is there exactly once: the failure after the commit took nothing back.
  EXPECT_EQ(Numero("SELECT COUNT(*) FROM TALVO_MAT.NOTA_ENTRADA WHERE NOTA_ENTRADA = '4127'"), 1);
}

// Shows that the save does not end a transaction it did not start. Its own commit is bound to the
// outer one, which here ends without a commit.
TEST_F(ImportacaoV2Gravacao, SaveNestsInACallersTransaction) {
  auto* f = NFeMapeada();
  TScriptedDriver script;
  {
    // The guard is never committed, so leaving the block rolls back. The name "Data_Base" must be
    // that of the connection the form writes to, or the rollback would not touch the import.
    platform::db::TransactionGuard externa(*platform::db::TDatabase::FindDatabase("Data_Base"));
    script.Reply(IDOK, "Documento 4127 - Dados Importados com sucesso.");
    EXPECT_EQ(Erro([&] { f->B_GravaClick(f->B_Grava); }), "");
    // Inside the block the invoice can already be read, although the outer transaction has not
    // been committed. The count after the block is 0 again.
    EXPECT_EQ(Numero("SELECT COUNT(*) FROM TALVO_MAT.NOTA_ENTRADA WHERE NOTA_ENTRADA = '4127'"), 1);
    // the caller's rollback takes the import with it
  }
  EXPECT_EQ(Numero("SELECT COUNT(*) FROM TALVO_MAT.NOTA_ENTRADA WHERE NOTA_ENTRADA = '4127'"), 0);
  EXPECT_TRUE(script.Done()) << script.Pending();
  f->Free();
}

/// A small NF-e 3.10 of the producer 5101, number 4128, of total `total` and no duplicates, padded with blanks
/// to `tamanho` characters (0: as it is).
static std::string NFePequena(const std::string& total, std::size_t tamanho = 0) {
  std::string x =
      "<nfeProc xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"3.10\"><NFe><infNFe Id=\"NFe4115\">"
      "<ide><mod>55</mod><serie>1</serie><nNF>4128</nNF><dhEmi>2015-10-19T07:55:12-02:00</dhEmi></ide>"
      "<emit><CPF>31857492005</CPF></emit><total><ICMSTot><vNF>" + total + "</vNF><vProd>" + total +
      "</vProd></ICMSTot></total><transp><modFrete>0</modFrete></transp></infNFe></NFe>";
  const std::string fim = "</nfeProc>";
  // The blanks go between the closing NFe and nfeProc tags, where they are white space without
  // meaning, and the total length is exactly `tamanho`. The subtraction is unsigned, so `tamanho`
  // must be 0 or at least the length of the bare document; 4999 and 5000, the sizes used here, are
  // well above it.
  if (tamanho) x += std::string(tamanho - x.size() - fim.size(), ' ');
  return x + fim;
}

TEST_F(ImportacaoV2Gravacao, DocumentStoredWholeWithTheInvoice) {
  // padded to an exact length; the short store kept only texts under 5,000 characters
  std::vector<std::string> textos = {NFePequena("10.00", 4999), NFePequena("10.00", 5000),
                                     arquivo("nfe310_autorizada.xml")};
  // Each text goes through a whole save and is read back. The sizes 4999 and 5000 lie on either
  // side of the limit named above, and the sample document lies well beyond it.
  for (const std::string& texto : textos) {
    SCOPED_TRACE(texto.size());
    auto* f = Create<TF_Nota_Entrada_DE_PARA_Produtos_V2_Novo>(nullptr);
    f->CodigoEmpresa = 1;
    f->nEspecie = "NFE";
    f->CarregaXML(texto);
    f->ExecutaWS("NFE");
    f->FormShow(f);
    f->edt_Data->SetDate(platform::Date());
    f->edt_CategoriaEntrada->SetText("5191");
    Item(*f, "1001", 1, 10);
    // The sample is the one text longer than 5000. It has a total of 78884.78 and three titles, so
    // an item of 10 would be refused. Its value is raised on the row Item has just added, which is
    // still the current one.
    if (texto.size() > 5000) {
      f->RxMemoryData->Edit();
      f->RxMemoryData->FieldByName("ProdutoValor").SetAsFloat(78884.78);
      f->RxMemoryData->Post();
    }
    TScriptedDriver script;
    // No text is given, because the number in the success box differs: 4128 for the small
    // documents and 4127 for the sample.
    script.Reply(IDOK);
    EXPECT_EQ(Erro([&] { f->B_GravaClick(f->B_Grava); }), "");
    const double chave = f->UltimaNotaImportada;
    f->Free();
    auto q = core::NovaQuery();
    q->SQL.SetText("SELECT ARQUIVO_XML FROM TALVO_MAT.NOTA_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = :S");
    q->ParamByName("S").SetAsFloat(chave);
    q->Open();
    // Compares the whole text, padding included. A stored copy that was cut, trimmed or written
    // anew from the parsed document would fail here.
    EXPECT_EQ(q->FieldByName("ARQUIVO_XML").AsString(), texto);
  }
}

// Titles typed by the clerk in the grid: a value shown as 1.234,56 is stored as 1234.56 and an approved one
// approved; two due on the same day keep the grid's order in their numbers.
TEST_F(ImportacaoV2Gravacao, TitlesAsTypedInTheGrid) {
  // A title as the clerk enters it: its value, the days from today to its due date, and whether it
  // is approved.
  struct Titulo {
    double valor;
    int dia, aprovado;
  };
  // The second case shows the numbering. The title of 10 is due on day 11 and becomes 4128-1
  // although it was typed last. The 60 and the 30 are both due on day 12 and keep their order in
  // the grid, so they become 4128-2 and 4128-3.
  struct {
    const char* nome;
    const char* total;
    std::vector<Titulo> titulos;
    const char* mostrado;  ///< the grid's text of the first value
    const char* esperado;  ///< NUMERO_TITULO|VALOR|approved, by due date then number
  } casos[] = {
      {"a value with thousands", "1234.56", {{1234.56, 10, 1}}, "1.234,56", "  4128-1|1234,56|1\n"},
      {"two on the same day", "100.00", {{60, 12, 0}, {30, 12, 0}, {10, 11, 0}}, "60,00",
       "  4128-1|10|0\n  4128-2|60|0\n  4128-3|30|0\n"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    auto* f = Create<TF_Nota_Entrada_DE_PARA_Produtos_V2_Novo>(nullptr);
    f->CodigoEmpresa = 1;
    f->nEspecie = "NFE";
    f->CarregaXML(NFePequena(c.total));
    f->ExecutaWS("NFE");
    f->FormShow(f);
    f->edt_Data->SetDate(platform::Date());
    f->edt_CategoriaEntrada->SetText("5191");
    // One item with the document's total, which is also the sum of the titles in each case, so the
    // save's check of titles against items passes.
    Item(*f, "1001", 1, std::stod(c.total));
    platform::db::TRxMemoryData& r = *f->RxMTitulos;
    // The small document has no duplicates, so the table must start empty. A row proposed by the
    // load would shift the numbers expected below.
    ASSERT_TRUE(r.IsEmpty());
    TcxGridDBTableView& grade = *f->cxGrid2DBTableView1;
    for (const Titulo& t : c.titulos) {
      r.Append();
      r.FieldByName("Fornecedor").SetAsFloat(5101);
      r.FieldByName("DataVencimento").SetAsDateTime(platform::Date() + t.dia);
      r.FieldByName("Aprovado").SetAsInteger(t.aprovado);
      r.Post();
      // the value typed in the grid's cell
      grade.UserSetValue(r.RecNo() - 1, grade.GetColumnByFieldName("Valor"), Variant(t.valor));
      // Setting a cell may leave the table in edit or may already have posted it. The post is made
      // only when it is still needed, so the next Append starts from a settled row.
      if (r.State() != platform::db::TDataSetState::dsBrowse) r.Post();
    }
    // The grid shows a point for thousands and a comma for decimals. Read back from that text
    // carelessly, 1.234,56 would become another number, so the stored VALOR is checked as well.
    EXPECT_EQ(grade.DisplayText(0, grade.GetColumnByFieldName("Valor")), c.mostrado);
    TScriptedDriver script;
    script.Reply(IDOK, "Documento 4128 - Dados Importados com sucesso.");
    EXPECT_EQ(Erro([&] { f->B_GravaClick(f->B_Grava); }), "") << Mensagens();
    EXPECT_TRUE(script.Done()) << script.Pending();
    const std::string k = std::to_string(static_cast<long long>(f->UltimaNotaImportada));
    f->Free();
    EXPECT_EQ(Linhas("SELECT NUMERO_TITULO, VALOR, CASE WHEN SITUACAO_APROVACAO = 'A' THEN 1 ELSE 0 END FROM "
                     "TALVO_FIN.TITULO_PAGAR WHERE SEQUENCIAL_NOTA_ENTRADA = " + k +
                     " ORDER BY DATA_VENCIMENTO, NUMERO_TITULO"),
              c.esperado);
  }
}

TEST_F(ImportacaoV2Gravacao, MultiCTeSaveWithItsBoxesAnsweredByScript) {
  Exec("INSERT INTO TALVO_MAT.CATEGORIA_NOTA_ENTRADA (SEQUENCIAL_CATEGORIA_ENTRADA, DESCRICAO, FRETE) "
       "VALUES (5192, 'FRETE SOBRE COMPRAS', 1)");
  // Builds a new CT-e form ready to save. It is called once for each failing write and once more
  // for the clean save, so each save starts from the same state.
  auto cte = [&] {
    TF_Nota_Entrada_DE_PARA_Produtos_V2_Novo* f =
        CarregaCTe(nullptr, {1, "PR", "41241108765432000171570010000045211123456782", arquivo("cte400_autorizado.xml")});
    f->edt_DataEmi->SetDate(platform::EncodeDate(2024, 11, 19));
    f->edt_Data->SetDate(platform::Date());
    f->edt_CategoriaEntrada->SetText("5192");
    // two freight items: the CT-e's bases shared by value, the last taking the rest (written as data, past the
    // grid's checks of typed codes)
    f->Confere = false;
    // Two items of 1000 make up the CT-e's 2000.00, so the title check passes and each item
    // receives half of the base: 1000 and 1000.
    for (auto [material, valor] : {std::pair{"2001", 1000.0}, std::pair{"2002", 1000.0}}) {
      auto& t = *f->RxMemoryData;
      t.Append();
      t.FieldByName("ProdutoPara").SetAsString(material);
      t.FieldByName("CfopDe").SetAsString("5352");
      t.FieldByName("CfopPara").SetAsString("1352");
      t.FieldByName("IcmsPara").SetAsString("000");
      t.FieldByName("IpiPara").SetAsString("49");
      t.FieldByName("CofinsPara").SetAsString("50");
      t.FieldByName("ProdutoQtde").SetAsFloat(1);
      t.FieldByName("QuantidadeConvertida").SetAsFloat(1);
      t.FieldByName("ProdutoValor").SetAsFloat(valor);
      t.FieldByName("CodigoAlmoxarifado").SetAsFloat(3);
      t.Post();
    }
    // Switched on again before the form is handed over, so the save runs in the state a finished
    // load leaves.
    f->Confere = true;
    return f;
  };
  const std::string antes = Foto(kTabelasSave);
  int falhas = 0;
  // The same walk through the failing writes as for the NF-e. It ends with the first round in
  // which no simulated failure is reported.
  for (int n = 1; n < 30; ++n) {
    SCOPED_TRACE(n);
    auto* f = cte();
    platform::db::FailNthWrite(n);
    const std::string erro = Erro([&] { f->B_GravaClick(f->B_Grava); });
    platform::db::FailNthWrite(0);
    f->Free();
    if (erro.find("Simulated") == std::string::npos) break;
    ++falhas;
    EXPECT_EQ(Foto(kTabelasSave), antes);
  }
  EXPECT_GE(falhas, 4) << "header, two items, the stored document";
  // The round that ended the loop has saved the CT-e, so it is removed before the clean save. The
  // items go first, because they are found through the header. These rows have no distribution, so
  // there is none to delete.
  Exec("DELETE FROM TALVO_MAT.ITEM_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA IN "
       "(SELECT SEQUENCIAL_NOTA_ENTRADA FROM TALVO_MAT.NOTA_ENTRADA WHERE NOTA_ENTRADA = '4521')");
  Exec("DELETE FROM TALVO_MAT.NOTA_ENTRADA WHERE NOTA_ENTRADA = '4521'");

  // the unattended road still shows the V2 boxes, answered here by script
  auto* f = cte();
  TScriptedDriver script;
  script.Reply(IDOK, "Documento 4521 - Dados Importados com sucesso.");
  EXPECT_EQ(Erro([&] { f->B_GravaClick(f->B_Grava); }), "");
  EXPECT_TRUE(script.Done()) << script.Pending();
  const std::string k = std::to_string(static_cast<long long>(f->UltimaNotaImportada));
  f->Free();
  // For a CT-e the amount is stored as VALOR_SERVICO and TOTAL_PRODUTOS stays 0. The key holds the
  // 44 digits alone.
  EXPECT_EQ(Linhas("SELECT ESPECIE, TIPO_FRETE, VALOR_SERVICO, TOTAL_PRODUTOS, CHAVE_ACESSO_NFE FROM "
                   "TALVO_MAT.NOTA_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = " + k),
            "  CTe|C|2000|0|41241108765432000171570010000045211123456782\n");
  EXPECT_EQ(Linhas("SELECT CODIGO_MATERIAL, BASE_CALCULO_ICMS FROM TALVO_MAT.ITEM_ENTRADA "
                   "WHERE SEQUENCIAL_NOTA_ENTRADA = " + k + " ORDER BY CODIGO_MATERIAL"),
            "  2001|1000\n  2002|1000\n");
}

// Follows the save into the invoice list and its editor. The values of interest exist only while
// the editor is open, so the handler copies them and they are compared with the new key
// afterwards.
TEST_F(ImportacaoV2Gravacao, EditorOpensOnTheNewInvoice) {
  entry_invoice::TF_Nota_Entrada_Novo* lista = nullptr;
  auto* editor = ListaComEditor(lista);
  ASSERT_NE(editor, nullptr);
  auto* f = NFeMapeada();
  TScriptedDriver script;
  script.Reply(IDOK, "Documento 4127 - Dados Importados com sucesso.");
  bool marcada = false;
  double sequencia = 0, naLista = 0;
  script.On("F_Nota_Entrada_Detalhe_Novo", [&](TCustomForm& e) {
    marcada = entry_invoice::NotaImportadaXML;
    // Both the editor and the list have to stand on the invoice just saved, so the handler notes
    // the editor's sequence and the key of the list's current row.
    sequencia = editor->SequenceNotaEntradaImportacao;
    naLista = lista->Q_Nota_Entrada->FieldByName("SEQUENCIAL_NOTA_ENTRADA").AsFloat();
    e.Close();
  });
  // Closing the editor brings up its question about unsaved changes. The answer is no, so the
  // editor adds nothing to what the import wrote.
  script.Reply(mrNo, "Dados alterados. Deseja gravar o registro?");
  const std::string erro = Erro([&] { f->B_GravaClick(f->B_Grava); });
  EXPECT_TRUE(script.Done()) << script.Pending();
  EXPECT_TRUE(erro.empty() || erro.rfind("Documento 4127 - Importado com inconsistências!", 0) == 0) << erro;
  EXPECT_EQ(erro, "");
  EXPECT_NE(f->UltimaNotaImportada, 0);
  EXPECT_EQ(naLista, f->UltimaNotaImportada);
  EXPECT_EQ(sequencia, f->UltimaNotaImportada);
  EXPECT_FALSE(marcada) << "the list's edit clears the mark before the editor opens";
  EXPECT_FALSE(entry_invoice::NotaImportadaXML);
  EXPECT_EQ(lista->Q_Nota_Entrada->RecordCount(), 1);
  f->Free();
}

// The list the import reopens on the new invoice carries every column of the invoice but the document stored
// with it, which each listed row would otherwise carry whole.
TEST_F(ImportacaoV2Gravacao, TheListCarriesEveryInvoiceColumnButTheStoredDocument) {
  entry_invoice::TF_Nota_Entrada_Novo* lista = nullptr;
  ASSERT_NE(ListaComEditor(lista), nullptr);
  auto* f = NFeMapeada();
  TScriptedDriver script;
  script.AutoOk = true;
  script.On("F_Nota_Entrada_Detalhe_Novo", [](TCustomForm& e) { e.Close(); });
  script.Reply(mrNo, "Dados alterados. Deseja gravar o registro?");
  EXPECT_EQ(Erro([&] { f->B_GravaClick(f->B_Grava); }), "");
  f->Free();
  platform::db::TQuery& nota = *lista->Q_Nota_Entrada;
  ASSERT_TRUE(nota.Active());
  ASSERT_EQ(nota.RecordCount(), 1);
  // The column names come from the database's own catalogue and not from a list in the test. A
  // column added to NOTA_ENTRADA later but forgotten in the list's query then appears by name in
  // `faltam`.
  auto colunas = core::NovaQuery();
  colunas->SQL.SetText("SELECT COLUMN_NAME FROM ALL_TAB_COLUMNS WHERE OWNER = 'TALVO_MAT' AND "
                       "TABLE_NAME = 'NOTA_ENTRADA' ORDER BY COLUMN_ID");
  colunas->Open();
  std::string faltam;
  int lidas = 0;
  for (; !colunas->Eof(); colunas->Next(), ++lidas) {
    const std::string c = colunas->Fields(0).AsString();
    if (c != "ARQUIVO_XML" && !nota.FindField(c)) faltam += " " + c;
  }
  // Guards against a catalogue query that finds nothing: with no columns read, `faltam` would be
  // empty and the check below would pass without having compared anything.
  EXPECT_GT(lidas, 90);
  EXPECT_EQ(faltam, "") << "columns of NOTA_ENTRADA the list does not carry (entry_invoice/SqlNotaEntrada.h)";
  EXPECT_EQ(nota.FindField("ARQUIVO_XML"), nullptr);
  // The document is missing from the list but not from the database. Its length there shows that
  // the column was left out of the query and not left unsaved.
  EXPECT_GT(Numero("SELECT LENGTH(ARQUIVO_XML) FROM TALVO_MAT.NOTA_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = " +
                   nota.FieldByName("SEQUENCIAL_NOTA_ENTRADA").AsString()),
            5000);
}

// Decides each credit from the situation tables, including codes that have no row in them. The
// test sets up its own rows, saves two items that differ in their situations and compares five
// columns of each.
TEST_F(ImportacaoV2Gravacao, CreditDecisionsByTheSituationTables) {
  // Rows are deleted before they are inserted, so the outcome does not depend on what was there.
  // After this, IPI 99 and PIS/COFINS 50 have no row at all, while 002 and 041 are of type 2, 010
  // is type 1 with tax substitution, and 70 is type 1 marked as taxed at zero rate.
  for (const char* sql :
       {"DELETE FROM TALVO_FIS.SITUACAO_TRIBUTARIA_IPI WHERE CODIGO_SITUACAO_IPI IN ('002', '099', '2', '99')",
        "INSERT INTO TALVO_FIS.SITUACAO_TRIBUTARIA_IPI (CODIGO_SITUACAO_IPI, CODIGO_TIPO_TRIBUTACAO) VALUES ('002', 2)",
        "DELETE FROM TALVO_FIS.SITUACAO_TRIBUTARIA WHERE CODIGO_SITUACAO_TRIBUTARIA IN ('041', '010', '090')",
        "INSERT INTO TALVO_FIS.SITUACAO_TRIBUTARIA (CODIGO_SITUACAO_TRIBUTARIA, CODIGO_TIPO_TRIBUTACAO, "
        "SUBSTITUICAO_TRIBUTARIA) VALUES ('041', 2, 0)",
        "INSERT INTO TALVO_FIS.SITUACAO_TRIBUTARIA (CODIGO_SITUACAO_TRIBUTARIA, CODIGO_TIPO_TRIBUTACAO, "
        "SUBSTITUICAO_TRIBUTARIA) VALUES ('010', 1, 1)",
        "DELETE FROM TALVO_FIS.SITUACAO_TRIBUTARIA_PIS_COFINS WHERE CODIGO_SITUACAO_PIS_COFINS IN ('70', '50')",
        "INSERT INTO TALVO_FIS.SITUACAO_TRIBUTARIA_PIS_COFINS (CODIGO_SITUACAO_PIS_COFINS, CODIGO_TIPO_TRIBUTACAO, "
        "TRIBUTADO_ALIQUOTA_ZERO) VALUES ('70', 1, 1)"})
    Exec(sql);
  // For 3001, type 2 denies the IPI and ICMS credits, and the zero-rate mark denies the PIS
  // although its type is 1. For 3002, IPI 99 and PIS 50 have no row and are credited, with the IPI
  // base at the item's 1000. ICMS 010 gives its own credit and, through its substitution flag, the
  // ST credit too.
  struct {
    const char *material, *ipi, *icms, *cofins;
    const char* esperado;  ///< CREDITA_IPI|BASE_CALCULO_IPI|CREDITA_ICMS|CREDITA_ICMS_ST|CREDITA_PIS
  } casos[] = {
      // "2" is looked up as "002", a non-taxed type: no credit, no base
      {"3001", "2", "041", "70", "0|0|0|0|0"},
      // a code without a row credits the IPI on the item base (value less discount plus expenses and freight)
      {"3002", "99", "010", "50", "1|1000|1|1|1"},
  };
  auto* f = Create<TF_Nota_Entrada_DE_PARA_Produtos_V2_Novo>(nullptr);
  f->CodigoEmpresa = 1;
  f->nEspecie = "NFE";
  f->CarregaXML(arquivo("nfe310_autorizada.xml"));
  f->ExecutaWS("NFE");
  f->FormShow(f);
  f->edt_Data->SetDate(platform::Date());
  f->edt_CategoriaEntrada->SetText("5191");
  // The two rows add up to 2000 while the document's duplicates add up to 78884.78. With the title
  // table emptied there is nothing to compare, and the save goes on.
  f->RxMTitulos->EmptyTable();
  // the rows written as data, past the grid's checks of typed codes: the save decides on what the tables hold
  f->Confere = false;
  for (const auto& c : casos) {
    auto& t = *f->RxMemoryData;
    t.Append();
    t.FieldByName("ProdutoPara").SetAsString(c.material);
    t.FieldByName("CfopDe").SetAsString("5101");
    t.FieldByName("CfopPara").SetAsString("1101");
    t.FieldByName("IcmsPara").SetAsString(c.icms);
    t.FieldByName("IpiPara").SetAsString(c.ipi);
    t.FieldByName("CofinsPara").SetAsString(c.cofins);
    t.FieldByName("ProdutoQtde").SetAsFloat(1);
    t.FieldByName("QuantidadeConvertida").SetAsFloat(1);
    t.FieldByName("ProdutoValor").SetAsFloat(1000);
    t.FieldByName("AliquotaIPI").SetAsFloat(5);
    t.FieldByName("CodigoAlmoxarifado").SetAsFloat(3);
    t.FieldByName("UnidadeMaterial").SetAsString("CB");
    t.Post();
  }
  TScriptedDriver script;
  script.Reply(IDOK);
  EXPECT_EQ(Erro([&] { f->B_GravaClick(f->B_Grava); }), "");
  EXPECT_TRUE(f->geraCustoMedio);
  const std::string k = std::to_string(static_cast<long long>(f->UltimaNotaImportada));
  f->Free();
  for (const auto& c : casos) {
    SCOPED_TRACE(c.material);
    EXPECT_EQ(Linhas("SELECT CREDITA_IPI, BASE_CALCULO_IPI, CREDITA_ICMS, CREDITA_ICMS_ST, CREDITA_PIS FROM "
                     "TALVO_MAT.ITEM_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = " + k + " AND CODIGO_MATERIAL = " +
                     c.material),
              std::string("  ") + c.esperado + "\n");
  }
}

// The same missing quantity that is refused for a normal category passes once NOTA_COMPLEMENTO is
// set, since such an invoice may add value without goods. The two lines of 1001 still become one
// item, so 2 items are saved and not 3.
TEST_F(ImportacaoV2Gravacao, ComplementaryCategoryAcceptsItemsWithoutQuantity) {
  Exec("UPDATE TALVO_MAT.CATEGORIA_NOTA_ENTRADA SET NOTA_COMPLEMENTO = 1 WHERE SEQUENCIAL_CATEGORIA_ENTRADA = 5191");
  auto* f = NFeMapeada();
  f->RxMemoryData->First();
  f->RxMemoryData->Edit();
  f->RxMemoryData->FieldByName("QuantidadeConvertida").Clear();
  f->RxMemoryData->Post();
  TScriptedDriver script;
  script.Reply(IDOK, "Documento 4127 - Dados Importados com sucesso.");
  EXPECT_EQ(Erro([&] { f->B_GravaClick(f->B_Grava); }), "");
  EXPECT_TRUE(script.Done()) << script.Pending();
  EXPECT_EQ(Numero("SELECT COUNT(*) FROM TALVO_MAT.ITEM_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = " +
                   std::to_string(static_cast<long long>(f->UltimaNotaImportada))),
            2);
  f->Free();
}

// What the save learns and links: the supplier's code, the conversion a material lacked, the DE-PARA pairs of
// the category, the memo's order, and the document's three duplicates as titles numbered in due-date order.
TEST_F(ImportacaoV2Gravacao, TitlesLearnedPairsAndOrdersWithTheInvoice) {
  // NUMERO_ORDEM holds the text a memo line has to match, while the link to the invoice is written
  // with the year and the number. That is why the row read back below is 2015|7.
  Exec("INSERT INTO TALVO_MAT.ORDEM_COMPRA (ANO_ORDEM_COMPRA, NUMERO_ORDEM_COMPRA, NUMERO_ORDEM, CODIGO_EMPRESA, "
       "CODIGO_FORNECEDOR) VALUES (2015, 7, '2015/7', 1, 5101)");
  auto* f = NFeMapeada();
  f->Memo_OrdemCompra->Lines().Add("2015/7");
  // This line is no order's number. It must be compared as plain text and link nothing, so just
  // the order 2015/7 may appear below.
  f->Memo_OrdemCompra->Lines().Add("2015/8' OR 1=1 --");
  TScriptedDriver script;
  script.Reply(IDOK, "Documento 4127 - Dados Importados com sucesso.");
  EXPECT_EQ(Erro([&] { f->B_GravaClick(f->B_Grava); }), "");
  const std::string k = std::to_string(static_cast<long long>(f->UltimaNotaImportada));
  f->Free();
  const std::string titulos = Linhas("SELECT NUMERO_TITULO, VALOR, CODIGO_FORNECEDOR FROM TALVO_FIN.TITULO_PAGAR "
                                     "WHERE SEQUENCIAL_NOTA_ENTRADA = " + k + " ORDER BY DATA_VENCIMENTO");
  // Linhas ends each row with a line break, so counting the breaks counts the titles.
  EXPECT_EQ(std::count(titulos.begin(), titulos.end(), '\n'), 3) << titulos;
  EXPECT_EQ(titulos.rfind("  4127-1|", 0), 0u) << titulos;
  EXPECT_NE(titulos.find("  4127-3|"), std::string::npos) << titulos;
  EXPECT_EQ(Linhas("SELECT ANO_ORDEM_COMPRA, NUMERO_ORDEM_COMPRA FROM TALVO_MAT.ORDEM_COMPRA_ENTREGUE "
                   "WHERE SEQUENCIAL_NOTA_ENTRADA = " + k),
            "  2015|7\n");
  // The three rows carry the same pair 5101 and 1101. It is learned once, not once for each row.
  EXPECT_EQ(Linhas("SELECT CODIGO_NATUREZA_OPERACAO_DE, CODIGO_NATUREZA_OPERACAO_PARA FROM "
                   "TALVO_MAT.DEPARA_NATUREZA_OPERACAO WHERE SEQUENCIAL_CATEGORIA_ENTRADA = 5191"),
            "  5101|1101\n");
  // Item leaves IpiDe blank, and the pair is learned with 049 on that side. The "2" of IpiPara is
  // filled up to three digits, 002, the same form in which the credit rules look it up.
  EXPECT_EQ(Linhas("SELECT CODIGO_SITUACAO_IPI_DE, CODIGO_SITUACAO_IPI_PARA FROM "
                   "TALVO_MAT.DEPARA_SITUACAO_TRIBUTARIA_IPI WHERE SEQUENCIAL_CATEGORIA_ENTRADA = 5191"),
            "  049|002\n");
  // Neither material had a conversion for CB, and the save adds one row for each. The two lines of
  // 1001 share a row, so the count is 2.
  EXPECT_EQ(Numero("SELECT COUNT(*) FROM TALVO_MAT.CONVERSAO_UNIDADE WHERE UNIDADE_MEDIDA_CONVERSAO = 'CB' AND "
                   "CODIGO_MATERIAL IN (1001, 1002)"),
            2);
  EXPECT_EQ(Numero("SELECT COUNT(*) FROM TALVO_MAT.MATERIAL_FORNECEDOR WHERE CODIGO_FORNECEDOR = 5101 AND "
                   "CODIGO_MATERIAL_FORNECEDOR = 'BOI-GORDO'"),
            0)
      << "a code without digits learns nothing";
}

// ---- the category exit and the mapping ---------------------------------------------------------

namespace {

// Wider than kTabelasSave: it also covers what a save learns, the orders it links and the titles
// with their costs. An import that fails must leave no trace in these either.
constexpr std::initializer_list<const char*> kTabelasImportacao = {
    "TALVO_MAT.NOTA_ENTRADA",           "TALVO_MAT.ITEM_ENTRADA",
    "TALVO_MAT.OBJETO_CUSTO_ITEM_ENTRADA", "TALVO_MAT.ORDEM_COMPRA_ENTREGUE",
    "TALVO_MAT.MATERIAL_FORNECEDOR",    "TALVO_MAT.CONVERSAO_UNIDADE",
    "TALVO_MAT.DEPARA_NATUREZA_OPERACAO", "TALVO_MAT.DEPARA_SITUACAO_TRIBUTARIA",
    "TALVO_MAT.DEPARA_SITUACAO_TRIBUTARIA_IPI", "TALVO_MAT.DEPARA_ST_PIS_COFINS",
    "TALVO_MAT.NOTA_ENTRADA_DOCUMENTOS", "TALVO_FIN.TITULO_PAGAR",
    "TALVO_FIN.CUSTO_TITULO_PAGAR"};

/// The listed fields of row r as "campo=valor ...".
std::string Linha(platform::db::TRxMemoryData& t, int r, std::initializer_list<const char*> campos) {
  std::string s;
  // A null or empty field prints as its name with nothing after the equals sign, such as
  // "ProdutoPara=", which is how the tests recognise a row without material.
  for (const char* c : campos) s += (s.empty() ? "" : " ") + std::string(c) + "=" + t.RowValue(r, c).AsString();
  return s;
}

}  // namespace

// Adds what the exit of the category field reads: the supplier's own product codes, the pairs
// learned under a category, and the company's CFOPs and situations. Tests show the sample document
// with Mostra, enter a category with Categoria as a user would, and then read the mapped rows.
class MapeamentoV2 : public ImportacaoV2Gravacao {
 protected:
  void SetUp() override {
    ImportacaoV2Gravacao::SetUp();
    // The parent's SetUp has already made this row, so the condition finds it and nothing is
    // inserted.
    Exec("INSERT INTO TALVO_MAT.UNIDADE_MEDIDA (CODIGO_UNIDADE_MEDIDA, DESCRICAO) SELECT 'CB', 'CABECA' FROM DUAL "
         "WHERE NOT EXISTS (SELECT 1 FROM TALVO_MAT.UNIDADE_MEDIDA WHERE CODIGO_UNIDADE_MEDIDA = 'CB')");
    // Each text is the start of a VALUES list: code, name, unit and the flag for direct
    // application. 5202 is the one with the flag set, so its row needs a cost distribution when it
    // is saved.
    for (const char* m : {"5201, 'BOI GORDO', 'CB', 0", "5202, 'VACA GORDA', 'CB', 1", "5203, 'NOVILHO', 'CB', 0",
                          "5204, 'SAL MINERAL', 'SC', 0", "5205, 'BLOQUEADO', 'CB', 0"})
      Exec(std::string("INSERT INTO TALVO_MAT.MATERIAL (CODIGO_MATERIAL, NOME, CODIGO_UNIDADE_MEDIDA, "
                       "APLICACAO_DIRETA, SITUACAO, CODIGO_ALMOXARIFADO) VALUES (") + m + ", 'D', 3)");
    // Blocked after being inserted like the others. The supplier's code SAL-MIN-30 points to this
    // material, so its row is found by the code and then refused because of the material's state.
    Exec("UPDATE TALVO_MAT.MATERIAL SET SITUACAO = 'B' WHERE CODIGO_MATERIAL = 5205");
    // 5205 gets no stock row here. The test that saves the whole document adds one when it
    // unblocks the material.
    for (const char* m : {"5201", "5202", "5203", "5204"})
      Exec(std::string("INSERT INTO TALVO_MAT.ESTOQUE (CODIGO_ALMOXARIFADO, CODIGO_MATERIAL) VALUES (3, ") + m + ")");
    // the issuer's codes of three of the five items (BEZERRO unknown, SAL-MIN-30 blocked)
    for (const char* mf : {"5201, 'BOI-GORDO'", "5202, 'VACA-GORDA'", "5203, 'NOVILHO'", "5205, 'SAL-MIN-30'"})
      Exec(std::string("INSERT INTO TALVO_MAT.MATERIAL_FORNECEDOR (CODIGO_MATERIAL, CODIGO_FORNECEDOR, "
                       "CODIGO_MATERIAL_FORNECEDOR) VALUES (") +
           std::string(mf).insert(std::string(mf).find(','), ", 5101") + ")");
    // what category 5191 learned before
    for (const char* sql :
         {"INSERT INTO TALVO_MAT.DEPARA_NATUREZA_OPERACAO VALUES (5201, 5191, '5101', '1101')",
          "INSERT INTO TALVO_MAT.DEPARA_NATUREZA_OPERACAO VALUES (5202, 5192, '5101', '2101')",
          "INSERT INTO TALVO_MAT.DEPARA_SITUACAO_TRIBUTARIA VALUES (5201, 5191, '000', '090')",
          "INSERT INTO TALVO_MAT.DEPARA_SITUACAO_TRIBUTARIA VALUES (5202, 5191, '010', '060')",
          "INSERT INTO TALVO_MAT.DEPARA_SITUACAO_TRIBUTARIA_IPI VALUES (5201, 5191, '050', '049')",
          "INSERT INTO TALVO_MAT.DEPARA_SITUACAO_TRIBUTARIA_IPI VALUES (5202, 5191, '053', '002')",
          "INSERT INTO TALVO_MAT.DEPARA_ST_PIS_COFINS VALUES (5201, 5191, '01', '50')",
          // learned under the COFINS situation: item 3's PIS is 99 as its COFINS, item 4's both 03
          "INSERT INTO TALVO_MAT.DEPARA_ST_PIS_COFINS VALUES (5202, 5191, '03', '70')"})
      Exec(sql);
    // This is the order that Mostra writes into the document in place of its own reference, so the
    // items' orders can be found.
    Exec("INSERT INTO TALVO_MAT.ORDEM_COMPRA (ANO_ORDEM_COMPRA, NUMERO_ORDEM_COMPRA, NUMERO_ORDEM, CODIGO_EMPRESA, "
         "CODIGO_FORNECEDOR) VALUES (2015, 871, '2015/871', 1, 5101)");
    // the company's codes the mapping writes, checked as typed ones once the load is done
    for (const char* sql :
         {"INSERT INTO TALVO_MAT.NATUREZA_OPERACAO (CODIGO_NATUREZA_OPERACAO, NOME, TIPO_NATUREZA, OPERACAO) "
          "VALUES (1101, 'COMPRA PARA INDUSTRIALIZACAO', 'DE', 'E')",
          "INSERT INTO TALVO_MAT.NATUREZA_OPERACAO (CODIGO_NATUREZA_OPERACAO, NOME, TIPO_NATUREZA, OPERACAO) "
          "VALUES (2101, 'COMPRA PARA INDUSTRIALIZACAO', 'FE', 'E')"})
      Exec(sql);
    // Each text holds a quoted code and its type. The first five characters are the quoted code,
    // such as '000', and serve the NOT EXISTS test. The codes must have three digits for that to
    // work, and rows already there keep their own type.
    for (const char* cst : {"'000', 1", "'041', 2", "'060', 3", "'090', 3"})
      Exec(std::string("INSERT INTO TALVO_FIS.SITUACAO_TRIBUTARIA (CODIGO_SITUACAO_TRIBUTARIA, CODIGO_TIPO_TRIBUTACAO) "
                       "SELECT ") + cst + " FROM DUAL WHERE NOT EXISTS (SELECT 1 FROM TALVO_FIS.SITUACAO_TRIBUTARIA "
                       "WHERE CODIGO_SITUACAO_TRIBUTARIA = " + std::string(cst).substr(0, 5) + ")");
    // The operation is pushed in after the comma: "'049', 2" becomes "'049','E',  2", matching the
    // three columns. Position 6 and the five characters cut below both assume a code of three
    // digits.
    for (const char* cst : {"'049', 2", "'002', 2", "'000', 1"})
      Exec(std::string("INSERT INTO TALVO_FIS.SITUACAO_TRIBUTARIA_IPI (CODIGO_SITUACAO_IPI, OPERACAO, "
                       "CODIGO_TIPO_TRIBUTACAO) SELECT ") + std::string(cst).insert(6, "'E', ") +
           " FROM DUAL WHERE NOT EXISTS (SELECT 1 FROM TALVO_FIS.SITUACAO_TRIBUTARIA_IPI WHERE CODIGO_SITUACAO_IPI = " +
           std::string(cst).substr(0, 5) + ")");
    // The same construction for codes of two digits, so the position is 5 and the quoted code
    // takes four characters.
    for (const char* cst : {"'50', 1", "'70', 2", "'56', 1"})
      Exec(std::string("INSERT INTO TALVO_FIS.SITUACAO_TRIBUTARIA_PIS_COFINS (CODIGO_SITUACAO_PIS_COFINS, OPERACAO, "
                       "CODIGO_TIPO_TRIBUTACAO) SELECT ") + std::string(cst).insert(5, "'E', ") +
           " FROM DUAL WHERE NOT EXISTS (SELECT 1 FROM TALVO_FIS.SITUACAO_TRIBUTARIA_PIS_COFINS WHERE "
           "CODIGO_SITUACAO_PIS_COFINS = " + std::string(cst).substr(0, 4) + ")");
    // Automatic taxes are switched off for each test, so the mapping uses the learned pairs. A
    // test that needs the rules switches them on itself.
    InicioImpostoAutomatico("NULL");
  }
  /// The start of the automatic entry-tax rules (NULL: none).
  void InicioImpostoAutomatico(const std::string& inicio) {
    // Without a row in the settings table the UPDATE below would change nothing and report no
    // error, so one is created first.
    if (Numero("SELECT COUNT(*) FROM TALVO.CONFIG_TALVO") == 0)
      Exec("INSERT INTO TALVO.CONFIG_TALVO (ATIVA_NOTA_ENTRADA_UNIFICADA) VALUES (1)");
    // `inicio` goes into the statement as an SQL expression and not as a quoted value. That is
    // what lets callers pass both NULL and TRUNC(SYSDATE) - 10.
    Exec("UPDATE TALVO.CONFIG_TALVO SET INICIO_IMPOSTO_ENTRADA_AUTO = " + inicio);
  }

  /// The NF-e 3.10 (its xPed the order 2015/871), loaded and shown; `naTela` runs while it shows.
  std::string Mostra(const std::string& xml, const std::function<void(TF_Nota_Entrada_DE_PARA_Produtos_V2_Novo&)>& naTela,
                     TScriptedDriver& script) {
    std::string texto = xml;
    // Replaces every occurrence, since more than one item names the order. The 12 is the length of
    // the text replaced. The new text does not contain the old one, so the loop comes to an end.
    for (std::size_t p; (p = texto.find("PC-2015-0871")) != std::string::npos;) texto.replace(p, 12, "2015/871");
    return AbreNFe(texto, naTela, script);
  }
  // Does what leaving the field does: the text first, then the exit handler. It is the handler
  // that checks the category and maps the items; the text alone, as NFeMapeada sets it, maps
  // nothing.
  static void Categoria(TF_Nota_Entrada_DE_PARA_Produtos_V2_Novo& f, const char* categoria) {
    f.edt_CategoriaEntrada->SetText(categoria);
    f.edt_CategoriaEntradaExit(f.edt_CategoriaEntrada);
  }
};

// Walks through the life of the category field: values that name no category, the first real one
// that maps the rows, and a second one that is taken over without mapping again. The rows are read
// after the first and compared once more after the second.
TEST_F(MapeamentoV2, NFeItemsMappedOnceUnderTheFirstCategory) {
  TScriptedDriver script;
  EXPECT_EQ(Mostra(arquivo("nfe310_autorizada.xml"),
                   [&](TF_Nota_Entrada_DE_PARA_Produtos_V2_Novo& f) {
                     f.edt_Data->SetDate(platform::Date());
                     // 0, empty or no number: nothing
                     for (const char* c : {"0", "", "abc"}) {
                       Categoria(f, c);
                       EXPECT_TRUE(f.RxMemoryData->IsEmpty()) << c;
                       EXPECT_TRUE(f.lbPreenchimento->Visible());
                     }
                     ClearTranscript();
                     Categoria(f, "5191");
                     // SAL-MIN-30's material is blocked: cleared with its box, and the mapping goes on
                     EXPECT_EQ(Vezes(" - Material não existe ou está bloqueado!"), 1) << TranscriptText();
                     EXPECT_EQ(Transcript().back().caption, "Material");
                     // Two fields with different tasks: SeqCategoriaEntrada is the category in
                     // force, and old_Categoria is the one the rows were mapped under. They agree
                     // here and part when the second category is entered.
                     EXPECT_EQ(f.SeqCategoriaEntrada().AsFloat(), 5191);
                     EXPECT_EQ(f.old_Categoria, 5191);
                     EXPECT_EQ(f.lblCategoria->Caption(), "COMPRA DE GADO");
                     EXPECT_FALSE(f.lbPreenchimento->Visible());
                     auto& t = *f.RxMemoryData;
                     ASSERT_EQ(t.RecordCount(), 5);
                     EXPECT_EQ(Linha(t, 1, {"id_item", "ProdutoDe", "ProdutoPara", "DescricaoProdutoPara",
                                            "UnidadeMaterial", "CodigoAlmoxarifado", "AplicacaoDireta"}),
                               "id_item=1 ProdutoDe=BOI-GORDO ProdutoPara=5201 DescricaoProdutoPara=BOI GORDO "
                               "UnidadeMaterial=CB CodigoAlmoxarifado=3 AplicacaoDireta=0");
                     // the DE side as the document writes it, the PARA side learned under 5191 (not 5192's 2101)
                     EXPECT_EQ(Linha(t, 1, {"CfopDe", "CfopPara", "IcmsDe", "IcmsPara", "IpiDe", "IpiPara",
                                            "CofinsDe", "CofinsPara"}),
                               "CfopDe=5101 CfopPara=1101 IcmsDe=000 IcmsPara=090 IpiDe=50 IpiPara=049 "
                               "CofinsDe=01 CofinsPara=50");
                     // IPI 53 looked up as "053"; a direct material; value less discount plus other expenses
                     EXPECT_EQ(Linha(t, 2, {"IcmsPara", "IpiDe", "IpiPara", "AplicacaoDireta", "ProdutoValorLiquido",
                                            "BaseCalculoIcmsST", "ValorIcmsST"}),
                               "IcmsPara=060 IpiDe=53 IpiPara=002 AplicacaoDireta=1 ProdutoValorLiquido=11895,5 "
                               "BaseCalculoIcmsST=14256 ValorIcmsST=1140,48");
                     EXPECT_EQ(Linha(t, 1, {"ProdutoValorLiquido", "ValorFrete", "DescontoItem"}),
                               "ProdutoValorLiquido=44500 ValorFrete=350 DescontoItem=59");
                     // COFINS 03 learned, found again
                     EXPECT_EQ(Linha(t, 4, {"ProdutoPara", "CofinsDe", "CofinsPara", "ValorCofins"}),
                               "ProdutoPara= CofinsDe=03 CofinsPara=70 ValorCofins=57,6");
                     // The row stays in the table with no material for the user to fill in; it is
                     // not dropped. The item has no IPI situation, and category 5191 has learned
                     // nothing for a blank one, so both IPI fields stay empty.
                     EXPECT_EQ(Linha(t, 5, {"ProdutoPara", "DescricaoProdutoPara", "IpiDe", "IpiPara"}),
                               "ProdutoPara= DescricaoProdutoPara= IpiDe= IpiPara=");
                     // the items' orders join the list and the memo
                     EXPECT_EQ(f.RxMemoryOrdemCompra->RecordCount(), 2);
                     // The list keeps two entries and both name the same order, but the memo shows
                     // that order once.
                     ASSERT_EQ(f.Memo_OrdemCompra->Lines().Count(), 1u);
                     EXPECT_EQ(f.Memo_OrdemCompra->Lines()[0], "2015/871");
                     // a second category is checked and taken, and maps nothing again
                     Exec("INSERT INTO TALVO_MAT.CATEGORIA_NOTA_ENTRADA (SEQUENCIAL_CATEGORIA_ENTRADA, DESCRICAO) "
                          "VALUES (5192, 'COMPRA DE GADO DE OUTRO ESTADO')");
                     Categoria(f, "5192");
                     EXPECT_EQ(t.RecordCount(), 5);
                     EXPECT_EQ(f.SeqCategoriaEntrada().AsFloat(), 5192);
                     EXPECT_EQ(f.old_Categoria, 5191);
                     // SetUp taught category 5192 the pair 5101 to 2101. Had the rows been mapped
                     // again they would now show 2101, so the 1101 proves that they were left
                     // alone.
                     EXPECT_EQ(t.RowValue(1, "CfopPara").AsString(), "1101");
                   },
                   script),
            "");
  EXPECT_TRUE(script.Done()) << script.Pending();
}

// Two matters on one form: a category that does not exist is refused before and after the mapping,
// and the conversion factor turns the purchase quantity into the stock quantity, both when it is
// looked up and when it is typed.
TEST_F(MapeamentoV2, UnknownCategoryIsABoxAndTheFactorConverts) {
  Exec("INSERT INTO TALVO_MAT.CONVERSAO_UNIDADE (CODIGO_MATERIAL, UNIDADE_MEDIDA_CONVERSAO, FATOR_CONVERSAO) "
       "VALUES (5201, 'CB', 0.3333)");
  TScriptedDriver script;
  EXPECT_EQ(Mostra(arquivo("nfe310_autorizada.xml"),
                   [&](TF_Nota_Entrada_DE_PARA_Produtos_V2_Novo& f) {
                     f.edt_Data->SetDate(platform::Date());
                     ClearTranscript();
                     EXPECT_EQ(Erro([&] { Categoria(f, "999"); }), "<abort>");
                     EXPECT_EQ(Vezes(" - Categoria de entrada não cadastrada"), 1) << TranscriptText();
                     ASSERT_FALSE(Transcript().empty());
                     EXPECT_EQ(Transcript().front().caption, ".:: Informação ::.");
                     // The refused category leaves nothing behind: no category in force and none
                     // recorded as mapped. The valid one entered next is therefore still the first
                     // and does the mapping.
                     EXPECT_TRUE(f.SeqCategoriaEntrada().IsClear());
                     EXPECT_EQ(f.old_Categoria, 0);
                     Categoria(f, "5191");
                     auto& t = *f.RxMemoryData;
                     // 18 head at 0.3333: 5.999 (three decimals, halves to even)
                     EXPECT_EQ(Linha(t, 1, {"FatorConversao", "QuantidadeCompra", "QuantidadeConvertida"}),
                               "FatorConversao=0,3333 QuantidadeCompra=18 QuantidadeConvertida=5,999");
                     // the factor typed: 1.5 of 18
                     t.SetRecNo(1);
                     t.Edit();
                     t.FieldByName("FatorConversao").SetAsFloat(1.5);
                     // The change of the factor may already have posted the row, so Post is called
                     // only when the table is still being edited. The quantity follows the factor:
                     // 18 times 1.5 is 27.
                     if (t.State() != platform::db::TDataSetState::dsBrowse) t.Post();
                     EXPECT_EQ(t.RowValue(1, "QuantidadeConvertida").AsFloat(), 27);
                     // a later category is checked as the first: refused, the mapped one stays
                     ClearTranscript();
                     EXPECT_EQ(Erro([&] { Categoria(f, "998"); }), "<abort>");
                     EXPECT_EQ(Vezes(" - Categoria de entrada não cadastrada"), 1) << TranscriptText();
                     EXPECT_EQ(f.SeqCategoriaEntrada().AsInteger(), 5191);
                     EXPECT_EQ(f.old_Categoria, 5191);
                   },
                   script),
            "");
  EXPECT_TRUE(script.Done()) << script.Pending();
}

// The CT-e: a component found by its parameter in another letter case, the others by the DE-PARA tables
// (the first without IPI situation, the next "053"); its titles proposed at every exit of the category.
TEST_F(MapeamentoV2, CTeComponentsAndTitlesAtEveryExit) {
  Exec("INSERT INTO TALVO_MAT.CATEGORIA_NOTA_ENTRADA (SEQUENCIAL_CATEGORIA_ENTRADA, DESCRICAO, FRETE) "
       "VALUES (5192, 'FRETE SOBRE COMPRAS', 1)");
  Exec("INSERT INTO TALVO_MAT.MATERIAL (CODIGO_MATERIAL, NOME, CODIGO_UNIDADE_MEDIDA, SITUACAO, CODIGO_ALMOXARIFADO) "
       "VALUES (5210, 'FRETE', 'SV', 'D', 3)");
  // The parameter names the component in small letters while the document has FRETE PESO, and they
  // still have to match. It gives ICMS 090 and 12 %, which the category's own pair then overrides,
  // so the row below shows 041 and a rate of 0.
  Exec("INSERT INTO TALVO_MAT.PARAMETRO_IMPORT_XML_CTE (ID_PARAMETRO_IMPORT_XML_CTE, SEQUENCIAL_CATEGORIA_ENTRADA, "
       "MATERIAL_DESCRICAO_DE, CODIGO_MATERIAL, UNIDADE_MEDIDA, CST_ICMS, ALIQUOTA_ICMS, CST_IPI, CST_PIS_COFINS) "
       "VALUES (5201, 5192, 'frete peso', 5210, 'SV', '090', 12, '049', '70')");
  // A CT-e's ICMS situation has two digits, so the pair is learned under '00' and not '000' as for
  // an NF-e.
  Exec("INSERT INTO TALVO_MAT.DEPARA_SITUACAO_TRIBUTARIA VALUES (5203, 5192, '00', '041')");
  // A component without an IPI situation is looked up as 000. That is how PEDAGIO below has a
  // blank IpiDe and still receives 049.
  Exec("INSERT INTO TALVO_MAT.DEPARA_SITUACAO_TRIBUTARIA_IPI VALUES (5203, 5192, '000', '049')");
  auto* f = CarregaCTe(nullptr, {1, "PR", "41241108765432000171570010000045211123456782", arquivo("cte400_autorizado.xml")});
  f->edt_Data->SetDate(platform::Date());
  // The load has already proposed the CT-e's title. It is removed here, so the one found later can
  // only come from the exit of the category.
  f->RxMTitulos->EmptyTable();
  f->edt_CategoriaEntrada->SetText("5192");
  f->edt_CategoriaEntradaExit(f->edt_CategoriaEntrada);
  auto& t = *f->RxMemoryData;
  ASSERT_EQ(t.RecordCount(), 4);
  // the parameter's material and situations, the category's ICMS mapping over the parameter's
  EXPECT_EQ(Linha(t, 1, {"ProdutoDescricao", "ProdutoPara", "UnidadeMedida", "CfopDe", "IcmsDe", "IcmsPara", "IpiPara",
                         "CofinsPara", "AliquotaIcms", "ProdutoValor"}),
            "ProdutoDescricao=FRETE PESO ProdutoPara=5210 UnidadeMedida=SV CfopDe=5352 IcmsDe=00 IcmsPara=041 "
            "IpiPara=049 CofinsPara=70 AliquotaIcms=0 ProdutoValor=1850");  // 041 untaxed: a CT-e's rate 0
  // The base is the full service value of 2000 and not the toll's own amount, and the ICMS of 240
  // is 12 % of it. The situations come from the category's pairs, because no parameter names this
  // component.
  EXPECT_EQ(Linha(t, 2, {"ProdutoDescricao", "ProdutoPara", "IpiDe", "IpiPara", "IcmsPara", "BaseCalculoIcms",
                         "ValorIcms", "ValorIPI"}),
            "ProdutoDescricao=PEDAGIO ProdutoPara= IpiDe= IpiPara=049 IcmsPara=041 BaseCalculoIcms=2000 "
            "ValorIcms=240 ValorIPI=0");
  EXPECT_EQ(t.RowValue(3, "IpiDe").AsString(), "053");
  // the CT-e's fat as its title, open to the user
  EXPECT_EQ(Titulos(*f->RxMTitulos), "4521:2000.00");
  EXPECT_TRUE(f->sbInserirTitulo->Enabled());
  // A second title made by hand. Its loss at the next exit is what shows that the titles are
  // proposed anew there, not added to.
  f->sbInserirTituloClick(f->sbInserirTitulo);
  EXPECT_EQ(f->RxMTitulos->RecordCount(), 2);

  // the carrier's rules, 40 % and 60 % of 100.01: a later exit proposes them again, the hand-made title lost
  Exec("INSERT INTO TALVO_VEN.TRANSPORTADORA (SEQUENCIAL_TRANSPORTADORA, RAZAO_SOCIAL, ID_ENTIDADE, "
       "ID_TRANSP_PARAMETROS_REGRAS) VALUES (5190, 'ROTA DO OESTE', 5102, 77)");
  for (auto [n, p] : {std::pair{1, 40}, {2, 60}})
    Exec("INSERT INTO TALVO_VEN.TRANSP_PARAMETROS_PARCELAS (ID_TRANSP_PARAMETROS_PARCELAS, "
         "ID_TRANSP_PARAMETROS_REGRAS, NUMERO, PERCENTUAL, DIAS_VENCIMENTO) VALUES (:i, 77, :n, :p, 30)",
         {{"i", Variant(5190 + n)}, {"n", Variant(n)}, {"p", Variant(p)}});
  Exec("UPDATE TALVO.CONFIG_TALVO SET UTILIZA_FECHAMENTO_FIN_FRETE = 1");
  // The total is changed on the form to get an amount that does not divide evenly. 40 % of 100.01
  // is 40.004 and becomes 40.00; the last title takes the remaining 60.01, so the cent is not
  // lost.
  f->ValorTotal = "100.01";
  f->edt_CategoriaEntradaExit(f->edt_CategoriaEntrada);
  // The second exit proposes the titles again but does not map again: still four rows.
  EXPECT_EQ(t.RecordCount(), 4);
  EXPECT_EQ(Titulos(*f->RxMTitulos), "4521:40.00:A 4521:60.01");
  // Both instalments are due after 30 days, counted from the CT-e's date, 19 November 2024.
  EXPECT_EQ(f->RxMTitulos->RowValue(1, "DataVencimento").AsDateTime(), platform::EncodeDate(2024, 12, 19));
  EXPECT_FALSE(f->sbInserirTitulo->Enabled());
  // Besides the button, the grid itself is closed to editing, so titles made by the carrier's
  // rules can be neither added nor changed by hand.
  EXPECT_FALSE(f->cxGrid2DBTableView1->OptionsData.Editing);
  f->Free();
}

// The memo's picker: the issuer's open orders, the chosen one a new line and every row's material resolved
// again (a row without material has its box); the memo's first order decides the direct flag, whatever the
// database returns first, and a hostile line names nothing.
TEST_F(MapeamentoV2, PurchaseOrderPickerAddsLinesAndTheMemosFirstOrderDecides) {
  // Three orders make the difference: 880 is direct, 881 is not, and 882 belongs to supplier 5102.
  // The issuer's own 871 from SetUp is set as neither sent nor approved and has no items. The
  // picker therefore has to offer two orders, 880 and 881.
  for (const char* sql :
       {"INSERT INTO TALVO_MAT.ALMOXARIFADO (CODIGO_ALMOXARIFADO, NOME, CODIGO_EMPRESA) SELECT 3, 'ALMOX XML', 1 "
        "FROM DUAL WHERE NOT EXISTS (SELECT 1 FROM TALVO_MAT.ALMOXARIFADO WHERE CODIGO_ALMOXARIFADO = 3)",
        "INSERT INTO TALVO_MAT.ORDEM_COMPRA (ANO_ORDEM_COMPRA, NUMERO_ORDEM_COMPRA, NUMERO_ORDEM, CODIGO_EMPRESA, "
        "CODIGO_FORNECEDOR, ENVIADA, APROVADO, VALOR_TOTAL, DIRETA) VALUES (2015, 880, '2015/880', 1, 5101, 1, 'S', "
        "90, 1)",
        "INSERT INTO TALVO_MAT.ORDEM_COMPRA (ANO_ORDEM_COMPRA, NUMERO_ORDEM_COMPRA, NUMERO_ORDEM, CODIGO_EMPRESA, "
        "CODIGO_FORNECEDOR, ENVIADA, APROVADO, VALOR_TOTAL, DIRETA) VALUES (2015, 881, '2015/881', 1, 5101, 1, 'S', "
        "40, 0)",
        // another supplier's order is not offered
        "INSERT INTO TALVO_MAT.ORDEM_COMPRA (ANO_ORDEM_COMPRA, NUMERO_ORDEM_COMPRA, NUMERO_ORDEM, CODIGO_EMPRESA, "
        "CODIGO_FORNECEDOR, ENVIADA, APROVADO, VALOR_TOTAL, DIRETA) VALUES (2015, 882, '2015/882', 1, 5102, 1, 'S', "
        "40, 1)",
        "INSERT INTO TALVO_MAT.ITEM_COMPRA (ID_ITEM_COMPRA, ANO_ORDEM_COMPRA, NUMERO_ORDEM_COMPRA, CODIGO_MATERIAL, "
        "QUANTIDADE, VALOR_UNITARIO, VALOR_TOTAL, APROVADO, TIPO_APLICACAO) VALUES (5880, 2015, 880, 5201, 9, 10, 90, "
        "1, 'A')",
        "INSERT INTO TALVO_MAT.ITEM_COMPRA_CUSTO (ID_ITEM_COMPRA_CUSTO, ID_ITEM_COMPRA, CODIGO_EMPENHO, VALOR) "
        "VALUES (5880, 5880, 58, 90)",
        "INSERT INTO TALVO_MAT.ITEM_COMPRA (ID_ITEM_COMPRA, ANO_ORDEM_COMPRA, NUMERO_ORDEM_COMPRA, CODIGO_MATERIAL, "
        "QUANTIDADE, VALOR_UNITARIO, VALOR_TOTAL, APROVADO) VALUES (5881, 2015, 881, 5203, 4, 10, 40, 1)",
        "INSERT INTO TALVO_MAT.ITEM_COMPRA (ID_ITEM_COMPRA, ANO_ORDEM_COMPRA, NUMERO_ORDEM_COMPRA, CODIGO_MATERIAL, "
        "QUANTIDADE, VALOR_UNITARIO, VALOR_TOTAL, APROVADO) VALUES (5882, 2015, 882, 5203, 4, 10, 40, 1)"})
    Exec(sql);
  // The picker lives in a global variable, and pressing B_OrdemCompra uses the form found there,
  // so the test creates it. It is freed and set to null at the end, so that no later test finds a
  // dead pointer.
  Application->CreateForm(core::F_PesquisaGlobal);
  // Makes a handler that picks one order by its number and confirms. It also checks the number of
  // offered orders each time the picker opens.
  auto escolhe = [](const char* numero) {
    return [numero](TCustomForm& d) {
      platform::db::TQuery& q = *core::F_PesquisaGlobal->Query;
      EXPECT_EQ(q.RecordCount(), 2);
      ASSERT_TRUE(q.Locate("Documento", Variant(numero))) << numero;
      UserClick(d, "B_OK");
    };
  };
  // Joins the memo's lines with blanks, so their order can be compared as one text.
  auto memo = [](TF_Nota_Entrada_DE_PARA_Produtos_V2_Novo& f) {
    std::string s;
    for (std::size_t i = 0; i < f.Memo_OrdemCompra->Lines().Count(); ++i)
      s += (i ? " " : "") + f.Memo_OrdemCompra->Lines()[i];
    return s;
  };
  TScriptedDriver script;
  EXPECT_EQ(Mostra(arquivo("nfe310_autorizada.xml"),
                   [&](TF_Nota_Entrada_DE_PARA_Produtos_V2_Novo& f) {
                     EXPECT_TRUE(f.B_OrdemCompra->Visible());
                     EXPECT_TRUE(f.B_LimpaOC->Visible());
                     f.edt_Data->SetDate(platform::Date());
                     Categoria(f, "5191");
                     auto& t = *f.RxMemoryData;
                     ASSERT_EQ(memo(f), "2015/871");
                     // the refresh runs from a row with material (the last row has none)
                     t.SetRecNo(1);
                     // the document's order, not direct, comes first: the rows stay as mapped
                     ClearTranscript();
                     script.On("F_PesquisaGlobal", escolhe("2015/880"));
                     f.B_OrdemCompra->Click();
                     EXPECT_EQ(memo(f), "2015/871 2015/880");
                     // 880 is direct, but 2015/871 stands first in the memo and is not, so the
                     // flag stays 0.
                     EXPECT_EQ(f.ordemCompraDireta, 0);
                     EXPECT_EQ(t.RowValue(1, "AplicacaoDireta").AsInteger(), 0);
                     // rows 4 and 5 have no material: a box each
                     EXPECT_EQ(Vezes(" - Material não existe ou está bloqueado!"), 2) << TranscriptText();
                     // cancelled: nothing changes
                     script.On("F_PesquisaGlobal", [](TCustomForm& d) { UserClick(d, "B_Cancela"); });
                     f.B_OrdemCompra->Click();
                     EXPECT_EQ(memo(f), "2015/871 2015/880");
                     // the direct order alone: its item's application, and the distribution from its cost split
                     f.B_LimpaOC->Click();
                     EXPECT_EQ(memo(f), "");
                     script.On("F_PesquisaGlobal", escolhe("2015/880"));
                     f.B_OrdemCompra->Click();
                     EXPECT_EQ(f.ordemCompraDireta, 1);
                     EXPECT_EQ(Linha(t, 1, {"AplicacaoDireta", "CodigoAlmoxarifado"}),
                               "AplicacaoDireta=1 CodigoAlmoxarifado=3");
                     auto& dist = *f.RxMDistribuicaoCusto;
                     // Any filter on the distribution is lifted first, so that the count covers
                     // the whole table and not only the rows of the current item.
                     dist.SetFiltered(false);
                     ASSERT_EQ(dist.RecordCount(), 1);
                     // The account 58 is the CODIGO_EMPENHO in the order item's cost row inserted
                     // above. The distribution was filled from the order, without the user typing
                     // it.
                     EXPECT_EQ(Linha(dist, 1, {"ProdutoPara", "CodigoContaContabil"}),
                               "ProdutoPara=5201 CodigoContaContabil=58");
                     // a second order after it: the first still decides
                     script.On("F_PesquisaGlobal", escolhe("2015/881"));
                     f.B_OrdemCompra->Click();
                     EXPECT_EQ(memo(f), "2015/880 2015/881");
                     EXPECT_EQ(f.ordemCompraDireta, 1);
                     EXPECT_TRUE(script.Done()) << script.Pending();
                     // hostile lines are bound and name no order
                     for (const auto& [linhas, direta] :
                          {std::pair<std::vector<std::string>, int>{{"' OR 1=1 --", "2015/881", "2015/880"}, 0},
                           {{"2015/880' OR '1'='1"}, 0},
                           {{"x' OR DIRETA = 1 --", "2015/880"}, 1},
                           {{}, 0}}) {
                       f.Memo_OrdemCompra->Lines().Clear();
                       for (const std::string& l : linhas) f.Memo_OrdemCompra->Lines().Add(l);
                       // Called directly after the memo is refilled. In the first case the first
                       // line matches no order and 2015/881 comes before 2015/880, so the flag is
                       // 0. In the third the unmatched line is passed over and 2015/880 gives 1.
                       // An empty memo gives 0.
                       f.verificaOrdemCompraDireta();
                       EXPECT_EQ(f.ordemCompraDireta, direta) << (linhas.empty() ? "(empty)" : linhas[0]);
                     }
                     // and the refresh under a hostile line alone finds no order item
                     f.Memo_OrdemCompra->Lines().Clear();
                     f.Memo_OrdemCompra->Lines().Add("' OR 1=1 --");
                     t.SetRecNo(1);
                     // Row 1 was of direct application through order 880. With no order recognised
                     // it falls back to the material's own flag, which is 0 for 5201.
                     f.atualizaMateriaisItens();
                     EXPECT_EQ(Linha(t, 1, {"AplicacaoDireta", "CodigoAlmoxarifado"}),
                               "AplicacaoDireta=0 CodigoAlmoxarifado=3");
                     // from a row without material the refresh does nothing
                     ClearTranscript();
                     // Row 5 is the one whose material was cleared. The refresh starts from the
                     // current row and stops when that row has no material, so none of the boxes
                     // for rows 4 and 5 appear.
                     t.SetRecNo(5);
                     f.atualizaMateriaisItens();
                     EXPECT_EQ(Vezes(" - Material não existe ou está bloqueado!"), 0) << TranscriptText();
                   },
                   script),
            "");
  FreeAndNil(core::F_PesquisaGlobal);
}

// A material typed in the grid resolves every row again, those without material with their box (a name changed
// meanwhile reaches the other rows); a cell emptied refreshes nothing.
TEST_F(MapeamentoV2, MaterialTypedInTheGridRefreshesEveryRow) {
  TScriptedDriver script;
  EXPECT_EQ(Mostra(arquivo("nfe310_autorizada.xml"),
                   [&](TF_Nota_Entrada_DE_PARA_Produtos_V2_Novo& f) {
                     f.edt_Data->SetDate(platform::Date());
                     Categoria(f, "5191");
                     auto& t = *f.RxMemoryData;
                     auto& grade = *f.cxGrid1DBBandedTableView1;
                     ASSERT_EQ(t.RowValue(2, "ProdutoPara").AsString(), "5202");
                     // The name is changed behind the form's back. Row 2 can only show the new one
                     // if it is read from the database again, so this tells a refresh of every row
                     // from one of the edited row alone.
                     Exec("UPDATE TALVO_MAT.MATERIAL SET NOME = 'VACA GORDA PO' WHERE CODIGO_MATERIAL = 5202");
                     ClearTranscript();
                     // Index 0 of the grid is row 1 of the table. The value goes in through the
                     // grid, as the refresh belongs to typing and not to a plain field assignment
                     // by the load.
                     grade.UserSetValue(0, f.ColunaItem("ProdutoPara"), Variant("5203"));
                     // Posts a row that is still being edited, so the values read next are the
                     // settled ones.
                     t.CheckBrowseMode();
                     EXPECT_EQ(Linha(t, 1, {"ProdutoPara", "DescricaoProdutoPara"}),
                               "ProdutoPara=5203 DescricaoProdutoPara=NOVILHO");
                     EXPECT_EQ(t.RowValue(2, "DescricaoProdutoPara").AsString(), "VACA GORDA PO");
                     // Rows 4 and 5 have no material, and each shows its box once during the
                     // refresh.
                     EXPECT_EQ(Vezes(" - Material não existe ou está bloqueado!"), 2) << TranscriptText();
                     Exec("UPDATE TALVO_MAT.MATERIAL SET NOME = 'VACA GORDA' WHERE CODIGO_MATERIAL = 5202");
                     ClearTranscript();
                     grade.UserSetValue(0, f.ColunaItem("ProdutoPara"), Variant(""));
                     t.CheckBrowseMode();
                     // The name was set back to VACA GORDA just before. The old text with PO still
                     // standing here proves that emptying the cell read nothing again.
                     EXPECT_EQ(t.RowValue(2, "DescricaoProdutoPara").AsString(), "VACA GORDA PO");
                     EXPECT_EQ(Vezes(" - Material não existe ou está bloqueado!"), 0) << TranscriptText();
                   },
                   script),
            "");
}

// A typed CFOP and typed situations once the load is done: a refusal is a box (the CFOP's a warning, the
// situations' prefixed and captioned) that aborts and keeps the old value; nothing is checked before the load.
// A supplier from RO is restricted to its state's CFOPs as any other. A situation's change makes an NF-e's rate
// columns read-only.
TEST_F(MapeamentoV2, TypedCfopAndSituationsAreCheckedAndDecideTheRateColumns) {
  TScriptedDriver script;
  EXPECT_EQ(Mostra(arquivo("nfe310_autorizada.xml"),
                   [&](TF_Nota_Entrada_DE_PARA_Produtos_V2_Novo& f) {
                     f.edt_Data->SetDate(platform::Date());
                     Categoria(f, "5191");
                     auto& t = *f.RxMemoryData;
                     ASSERT_EQ(t.RowValue(1, "CfopDe").AsString(), "5101");
                     // The cases run one after the other on row 1, and each starts from the value
                     // the last accepted one left. The document's CFOP is 5101, within the state,
                     // so 2101 is refused although it is registered: SetUp gives it type FE. The
                     // IPI code "2" is refused as well; a typed code is not filled up to three
                     // digits as it is when saving.
                     const struct {
                       const char* campo;
                       const char* valor;
                       const char* texto;  ///< the box, "" when taken
                       const char* caption;
                     } casos[] = {
                         {"CfopPara", "1556", "", ""},
                         {"CfopPara", "", "", ""},
                         {"CfopPara", "1999", "CFOP Inválido, ou não cadastrado!", "Aviso"},
                         {"CfopPara", "2101",
                          "O CFOP informado 2101 está inválido para esta operação! Somente é permitido gravar CFOP de "
                          "Entrada para utilização Dentro do Estado! Por favor, verifique!",
                          "Aviso"},
                         {"IcmsPara", "041", "", ""},
                         {"IcmsPara", "999", " - ICMS inválido.", "ICMS"},
                         {"IpiPara", "002", "", ""},
                         {"IpiPara", "2", " - IPI inválido.", "IPI"},
                         {"CofinsPara", "56", "", ""},
                         {"CofinsPara", "88", " - PIS/Cofins inválido.", "PIS/Cofins"},
                         {"CofinsPara", "", "", ""},
                     };
                     for (const auto& c : casos) {
                       SCOPED_TRACE(std::string(c.campo) + "=" + c.valor);
                       t.SetRecNo(1);
                       // Kept so that a refusal can be shown to leave the field exactly as it was,
                       // and not merely blank.
                       const std::string antes = t.FieldByName(c.campo).AsString();
                       ClearTranscript();
                       t.Edit();
                       // The check runs while the field is being set and not at the post, so the
                       // error has to be caught around the assignment.
                       const std::string erro = Erro([&] { t.FieldByName(c.campo).SetAsString(c.valor); });
                       if (*c.texto) {
                         EXPECT_EQ(erro, "<abort>");
                         EXPECT_EQ(t.FieldByName(c.campo).AsString(), antes);
                         ASSERT_EQ(Transcript().size(), 1u) << TranscriptText();
                         EXPECT_EQ(Transcript().back().text, c.texto);
                         EXPECT_EQ(Transcript().back().caption, c.caption);
                         // After a refusal the row is still in edit. Cancel ends that, so the next
                         // case can begin with its own Edit.
                         t.Cancel();
                       } else {
                         EXPECT_EQ(erro, "");
                         EXPECT_EQ(TranscriptText(), "");
                         t.Post();
                         EXPECT_EQ(t.FieldByName(c.campo).AsString(), c.valor);
                       }
                     }
                     // an NF-e's situations leave their rates as the document gave them, read-only
                     for (const char* coluna : {"AliquotaIcms", "AliquotaIPI", "AliquotaPis", "AliquotaCofins"}) {
                       // Stops at a column that does not exist, since the next line would go
                       // through a null pointer.
                       ASSERT_NE(f.ColunaItem(coluna), nullptr) << coluna;
                       EXPECT_FALSE(f.ColunaItem(coluna)->Options.Editing) << coluna;
                     }
                     // a supplier from RO, an item without scope: in-state CFOPs refused as for any state
                     Exec("UPDATE TALVO_MAT.FORNECEDOR SET UF = 'RO' WHERE CODIGO_FORNECEDOR = 5101");
                     t.SetRecNo(1);
                     // Switched off while CfopDe is changed, so that only the CfopPara typed
                     // afterwards is judged, against the new document code.
                     f.Confere = false;
                     t.Edit();
                     t.FieldByName("CfopDe").SetAsString("1102");
                     t.Post();
                     f.Confere = true;
                     ClearTranscript();
                     t.Edit();
                     EXPECT_EQ(Erro([&] { t.FieldByName("CfopPara").SetAsString("1556"); }), "<abort>");
                     EXPECT_EQ(Vezes("CFOP Inválido, ou não cadastrado!"), 1) << TranscriptText();
                     // The refused value left the row in edit, so the next one can be set without
                     // another Edit. 2556 is taken where 1556 was not.
                     EXPECT_EQ(Erro([&] { t.FieldByName("CfopPara").SetAsString("2556"); }), "");
                     t.Post();
                     // before the load is done nothing is checked
                     f.Confere = false;
                     ClearTranscript();
                     t.Edit();
                     for (const char* c : {"CfopPara", "IcmsPara", "IpiPara", "CofinsPara"})
                       EXPECT_EQ(Erro([&] { t.FieldByName(c).SetAsString("77"); }), "") << c;
                     t.Post();
                     EXPECT_EQ(TranscriptText(), "");
                   },
                   script),
            "");
  EXPECT_TRUE(script.Done()) << script.Pending();
}

// A CT-e's situation decides its rate column: taxed keeps the rate and lets it be typed, untaxed sets it to 0
// read-only; PIS and COFINS go together.
TEST_F(MapeamentoV2, CTeRateColumnsFollowTheSituationsTaxation) {
  TScriptedDriver script;
  auto* f = CarregaCTe(nullptr, {1, "PR", "41241108765432000171570010000045211123456782",
                                 arquivo("cte400_autorizado.xml")});
  ASSERT_NE(f, nullptr);
  // The rate columns follow a situation only when the checks are on, so the test is worth nothing
  // without this.
  ASSERT_TRUE(f->Confere);
  auto& t = *f->RxMemoryData;
  if (!t.Active()) t.Open();
  t.Append();
  // Each rate starts above zero. A rate set to 0 by an untaxed situation can then be told from one
  // that was 0 all along.
  for (auto [c, v] : {std::pair{"AliquotaIcms", 12.0}, {"AliquotaIPI", 5.0}, {"AliquotaPis", 1.65},
                      {"AliquotaCofins", 7.6}})
    t.FieldByName(c).SetAsFloat(v);
  t.Post();
  // The taxed cases come first on purpose of order: they have to find a rate above zero and keep
  // it. After the untaxed ones the rates are 0, and a taxed case would then compare 0 with 0. In
  // SetUp type 1 belongs to the taxed codes here, type 3 to 090, and type 2 to 049 and 70.
  const struct {
    const char* campo;
    const char* cst;
    std::vector<const char*> colunas;
    bool tributado;
  } casos[] = {
      {"IcmsPara", "000", {"AliquotaIcms"}, true},
      {"IpiPara", "000", {"AliquotaIPI"}, true},
      {"CofinsPara", "50", {"AliquotaPis", "AliquotaCofins"}, true},
      {"IcmsPara", "090", {"AliquotaIcms"}, false},
      {"IpiPara", "049", {"AliquotaIPI"}, false},
      {"CofinsPara", "70", {"AliquotaPis", "AliquotaCofins"}, false},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(std::string(c.campo) + "=" + c.cst);
    std::vector<double> antes;
    // Taken before the change, because a taxed situation must leave exactly these rates in place.
    for (const char* a : c.colunas) antes.push_back(t.RowValue(1, a).AsFloat());
    t.SetRecNo(1);
    t.Edit();
    EXPECT_EQ(Erro([&] { t.FieldByName(c.campo).SetAsString(c.cst); }), "");
    t.Post();
    for (std::size_t i = 0; i < c.colunas.size(); ++i) {
      ASSERT_NE(f->ColunaItem(c.colunas[i]), nullptr);
      EXPECT_EQ(f->ColunaItem(c.colunas[i])->Options.Editing, c.tributado) << c.colunas[i];
      EXPECT_EQ(t.RowValue(1, c.colunas[i]).AsFloat(), c.tributado ? antes[i] : 0) << c.colunas[i];
    }
  }
  f->Free();
  EXPECT_TRUE(script.Done()) << script.Pending();
}

// Switches the automatic entry taxes on without giving them a single rule. The boxes are counted,
// and the form must have closed itself while all five rows were still gone through.
TEST_F(MapeamentoV2, AutomaticModeMissingRuleWarnsAndClosesTheForm) {
  // The rules start ten days ago, so an entry date of today falls within them, while an empty date
  // leaves them off.
  InicioImpostoAutomatico("TRUNC(SYSDATE) - 10");
  TScriptedDriver script;
  bool fechou = false;
  // every row lacks its three rules: each block warns, shows its error and closes the form
  EXPECT_EQ(Mostra(arquivo("nfe310_autorizada.xml"),
                   [&](TF_Nota_Entrada_DE_PARA_Produtos_V2_Novo& f) {
                     // shown with the entry date empty: off; the date typed decides it again
                     EXPECT_FALSE(f.vImpostoEntradaAutomatico);
                     EXPECT_FALSE(f.btnVisualizaRegrasImpostos->Visible());
                     f.edt_Data->SetDate(platform::Date());
                     ASSERT_TRUE(f.vImpostoEntradaAutomatico);
                     ClearTranscript();
                     Categoria(f, "5191");
                     EXPECT_EQ(Vezes("Não foi encontrado uma Regra de impostos de ICMS para entrada desse produto: "
                                     "\r Produto: 5201 - BOVINO MACHO VIVO PARA ABATE\r Categoria: 5191 - "
                                     "COMPRA DE GADO\r"),
                               1)
                         << TranscriptText();
                     // Noted inside the handler, before AbreNFe's own Close; read afterwards it
                     // would not tell which of the two closed the form.
                     fechou = f.ModalResult() != 0 || !f.Visible();
                     // The five rows are all there, so the first missing rule did not cut the
                     // mapping short.
                     EXPECT_EQ(f.RxMemoryData->RecordCount(), 5);
                     EXPECT_TRUE(f.btnVisualizaRegrasImpostos->Visible());
                   },
                   script),
            "");
  EXPECT_TRUE(fechou);
  // One box for each of the five items. The transcript outlives the form, so it can be counted
  // here.
  EXPECT_EQ(Vezes("Ocorreu um erro ao buscar as Regras de Impostos de IPI: \r"), 5);
}

// The NF-e 3.10 as a clerk imports it: mapped by category 5191, the two unmapped items given their materials,
// the direct item's distribution, the order of its items' xPed; every write of the save fails in turn and
// nothing remains, learned rows and titles included; the retry passes.
TEST_F(MapeamentoV2, NFe310SavedWholeOrNotAtAll) {
  Exec("INSERT INTO TALVO_MAT.MATERIAL (CODIGO_MATERIAL, NOME, CODIGO_UNIDADE_MEDIDA, SITUACAO, CODIGO_ALMOXARIFADO) "
       "VALUES (5206, 'BEZERRO', 'CB', 'D', 3)");
  Exec("INSERT INTO TALVO_MAT.ESTOQUE (CODIGO_ALMOXARIFADO, CODIGO_MATERIAL) VALUES (3, 5206)");
  // Unblocked for this test, so that the mapping finds the material of the fifth item and just the
  // fourth is left for the clerk to type.
  Exec("UPDATE TALVO_MAT.MATERIAL SET SITUACAO = 'D' WHERE CODIGO_MATERIAL = 5205");
  Exec("INSERT INTO TALVO_MAT.ESTOQUE (CODIGO_ALMOXARIFADO, CODIGO_MATERIAL) VALUES (3, 5205)");
  Exec("INSERT INTO TALVO_MAT.DEPARA_NATUREZA_OPERACAO VALUES (5203, 5191, '5405', '1403')");
  Exec("INSERT INTO TALVO_MAT.NATUREZA_OPERACAO (CODIGO_NATUREZA_OPERACAO, NOME, TIPO_NATUREZA, OPERACAO) "
       "VALUES (1403, 'COMPRA EM OPERACAO COM SUBSTITUICAO TRIBUTARIA', 'DE', 'E')");
  // Taken after the test's own inserts and before the first save, so a difference can only come
  // from an import.
  const std::string antes = Foto(kTabelasImportacao);
  // One complete import from a fresh form, with write number `falha` of the save failing. It
  // returns the error text of the save, while an error of the load or the mapping is reported by
  // the EXPECT_EQ around Mostra.
  auto importa = [&](int falha) {
    TScriptedDriver script;
    std::string erro;
    EXPECT_EQ(Mostra(arquivo("nfe310_autorizada.xml"),
                     [&](TF_Nota_Entrada_DE_PARA_Produtos_V2_Novo& f) {
                       f.edt_Data->SetDate(platform::Date());
                       Categoria(f, "5191");
                       auto& t = *f.RxMemoryData;
                       t.SetRecNo(4);
                       t.Edit();
                       t.FieldByName("ProdutoPara").SetAsString("5206");
                       // Typing the material refreshes the rows and may already have posted this
                       // one, so Post is called only while the table is still in edit.
                       if (t.State() != platform::db::TDataSetState::dsBrowse) t.Post();
                       for (int r = 1; r <= 5; ++r) {
                         t.SetRecNo(r);
                         t.Edit();
                         // Only blank situations are filled, so what the mapping found is kept.
                         // The ones filled here are what the save learns: 020, 040 and 060 each
                         // appear with 090 in the last check of this test, next to the two pairs
                         // SetUp already had.
                         for (auto [c, v] : {std::pair{"IcmsPara", "090"}, {"IpiPara", "049"}, {"CofinsPara", "70"}})
                           if (t.FieldByName(c).AsString().empty()) t.FieldByName(c).SetAsString(v);
                         // A row without a converted quantity would be refused, so it takes the
                         // document's quantity, as if the factor were 1.
                         if (t.FieldByName("QuantidadeConvertida").IsNull())
                           t.FieldByName("QuantidadeConvertida").SetAsFloat(t.FieldByName("ProdutoQtde").AsFloat());
                         t.Post();
                       }
                       auto& d = *f.RxMDistribuicaoCusto;
                       d.Append();
                       // 5202 is the material of direct application. Its distribution must equal
                       // the item's net value of 11895.50 to the cent, or the save is refused
                       // before the write under test is reached.
                       d.FieldByName("ProdutoPara").SetAsString("5202");
                       d.FieldByName("CodigoContaContabil").SetAsFloat(411);
                       d.FieldByName("Valor").SetAsFloat(11895.5);  // its value plus other expenses
                       d.Post();
                       // Armed only now, with the mapping done, so that n counts the writes of the
                       // save alone. It is disarmed right after, before the form closes.
                       platform::db::FailNthWrite(falha);
                       erro = Erro([&] { f.B_GravaClick(f.B_Grava); });
                       platform::db::FailNthWrite(0);
                     },
                     script),
              "");
    return erro;
  };
  int falhas = 0;
  // Goes on until a save meets no simulated failure. That last round is the retry, and the checks
  // below read the invoice it saved.
  for (int n = 1; n < 80; ++n) {
    SCOPED_TRACE(n);
    const std::string erro = importa(n);
    if (erro.find("Simulated") == std::string::npos) {
      EXPECT_EQ(erro, "") << TranscriptText();
      break;
    }
    ++falhas;
    EXPECT_EQ(erro.rfind("Importação não realizada!\r\r", 0), 0u) << erro;
    EXPECT_EQ(Foto(kTabelasImportacao), antes);
  }
  EXPECT_GE(falhas, 15) << "header, items, learned rows, distribution, order, three titles";
  // The form is gone when Mostra returns, and its key with it, so the newest invoice numbered 4127
  // is looked up instead.
  const std::string k = std::to_string(static_cast<long long>(
      Numero("SELECT MAX(SEQUENCIAL_NOTA_ENTRADA) FROM TALVO_MAT.NOTA_ENTRADA WHERE NOTA_ENTRADA = '4127'")));
  EXPECT_EQ(Linhas("SELECT ANO_ORDEM_COMPRA, NUMERO_ORDEM_COMPRA FROM TALVO_MAT.ORDEM_COMPRA_ENTREGUE "
                   "WHERE SEQUENCIAL_NOTA_ENTRADA = " + k),
            "  2015|871\n");
  EXPECT_EQ(Linhas("SELECT NUMERO_TITULO, VALOR FROM TALVO_FIN.TITULO_PAGAR WHERE SEQUENCIAL_NOTA_ENTRADA = " + k +
                   " ORDER BY DATA_VENCIMENTO"),
            "  4127-1|26294,93\n  4127-2|26294,93\n  4127-3|26294,92\n");
  // Five items of five different materials, so none are joined into one as the two lines of 1001
  // were in the earlier tests.
  EXPECT_EQ(Numero("SELECT COUNT(*) FROM TALVO_MAT.ITEM_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = " + k), 5);
  EXPECT_EQ(Numero("SELECT COUNT(*) FROM TALVO_MAT.OBJETO_CUSTO_ITEM_ENTRADA WHERE CODIGO_MATERIAL = 5202 AND "
                   "SEQUENCIAL_NOTA_ENTRADA = " + k),
            1);
  // what the clerk completed is learned under the category
  EXPECT_EQ(Linhas("SELECT CODIGO_ST_DE, CODIGO_ST_PARA FROM TALVO_MAT.DEPARA_SITUACAO_TRIBUTARIA WHERE "
                   "SEQUENCIAL_CATEGORIA_ENTRADA = 5191 ORDER BY CODIGO_ST_DE"),
            "  000|090\n  010|060\n  020|090\n  040|090\n  060|090\n");
}
