// CategoriaEntradaV3_test.cpp - the generation-3 category exit as a clerk
// drives it on the XML tab's form and as the multi-CT-e import drives it:
// the category checked, the items of an NF-e 4.00 and of real CT-e
// documents mapped once by the category's DE-PARA tables or by the
// automatic entry-tax rules, and the category's flags.
#include "xml_import/generation3/U_Nota_Entrada_DE_PARA_Produtos_V3_Novo.h"

#include "core/RotinasBanco.h"
#include "core/forms/NumEdit.h"
#include "core/forms/U_PesquisaGlobal.h"
#include "entry_invoice/tests/NotaSuite.h"
#include "platform/SysUtils.h"
#include "platform/UndoGuard.h"
#include "platform/db/MemoryData.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"
#include "platform/db/Database.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/cxGrid.h"
#include "suite/Suite.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

using namespace xml_import;
using namespace xml_import::generation3;
using namespace platform::vcl;
using platform::Variant;

namespace {

using Form = TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo;
// Name under which AbreNFe's script waits for the import form. If the form were shown under
// another name, the handler would not run and script.Done() would report it as pending.
constexpr const char* kForm = "F_Nota_Entrada_DE_PARA_Produtos_V3_Novo";
// The key holds the same CNPJ, model, series and number that nfe() writes into the document:
// 12345678000195, 55, 001 and 000012345. Change one side and the other has to follow.
const std::string kChave = "35241112345678000195550010000123451876543219";

/// One det of an NF-e 4.00; `impostos` goes inside imposto.
std::string det(int nItem, const std::string& cProd, const std::string& prod, const std::string& impostos) {
  // The arguments are pasted into the markup without escaping, so they must already be well-formed
  // XML. CFOP 5102 and unit UN are the same for every item built here, and the code is repeated in
  // the description, which is why error texts later show "ITEM P-01".
  return "<det nItem=\"" + std::to_string(nItem) + "\"><prod><cProd>" + cProd + "</cProd><xProd>ITEM " + cProd +
         "</xProd><CFOP>5102</CFOP><uCom>UN</uCom>" + prod + "</prod><imposto>" + impostos + "</imposto></det>";
}

// The totals are fixed at 30.00, so the items passed in have to add up to that: three of 10.00 in
// tresItens, 10.00 and 20.00 in doisItens. The issuer's CNPJ is the one SetUp registers for
// supplier 4901. troca() later relies on the literal "<total>" that follows the items.
std::string nfe(const std::string& dets) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><nfeProc xmlns=\"http://www.portalfiscal.inf.br/nfe\" "
         "versao=\"4.00\"><NFe><infNFe versao=\"4.00\" Id=\"NFe" +
         kChave +
         "\"><ide><mod>55</mod><serie>1</serie><nNF>12345</nNF><dhEmi>2024-11-18T09:42:17-03:00</dhEmi></ide>"
         "<emit><CNPJ>12345678000195</CNPJ><xNome>FORNECEDOR XML LTDA</xNome></emit><dest><CNPJ>12345678000100"
         "</CNPJ></dest>" +
         dets + "<total><ICMSTot><vProd>30.00</vProd><vNF>30.00</vNF></ICMSTot></total></infNFe></NFe></nfeProc>";
}

// The figures agree with each other: 12 % of 10.00 is 1.20. Origin 0 followed by CST 00 is the
// "000" that the category's ICMS table is keyed by.
const std::string kIcms00 =
    "<ICMS><ICMS00><orig>0</orig><CST>00</CST><vBC>10.00</vBC><pICMS>12.00</pICMS><vICMS>1.20</vICMS></ICMS00></ICMS>";
// 5 % of 10.00 is 0.50. Situation 50 finds the learned row stored as '050', which maps it to '03'.
const std::string kIpi50 =
    "<IPI><cEnq>999</cEnq><IPITrib><CST>50</CST><vBC>10.00</vBC><pIPI>5.00</pIPI><vIPI>0.50</vIPI></IPITrib></IPI>";
// PIS 01 and COFINS 02: the learned pair is COFINS's.
const std::string kPisCofins =
    "<PIS><PISAliq><CST>01</CST><vBC>0.00</vBC><pPIS>0.00</pPIS><vPIS>0.00</vPIS></PISAliq></PIS>"
    "<COFINS><COFINSAliq><CST>02</CST><vBC>9.00</vBC><pCOFINS>7.60</pCOFINS><vCOFINS>0.68</vCOFINS></COFINSAliq>"
    "</COFINS>";

/// Items 1, 2 and 5: a mapped product with IPI, an unknown one and a mapped one without IPI.
std::string tresItens() {
  // The last item carries nItem 5 on purpose, so that a mapping that numbered rows by position
  // would give 3 and be noticed. Item 1 is the one with discount and other expenses: 10.00 - 2.00
  // + 1.00 leaves 9.00 before the IPI.
  return nfe(det(1, "P-01",
                 "<qCom>2.0000</qCom><vUnCom>5.00</vUnCom><vProd>10.00</vProd><vDesc>2.00</vDesc><vOutro>1.00</vOutro>",
                 kIcms00 + kIpi50 + kPisCofins) +
             det(2, "X-99", "<qCom>1</qCom><vUnCom>10.00</vUnCom><vProd>10.00</vProd>", kIcms00 + kPisCofins) +
             det(5, "P-02", "<qCom>1</qCom><vUnCom>10.00</vUnCom><vProd>10.00</vProd>", kIcms00 + kPisCofins));
}

// Reads a sample document in binary mode, since some tests compare the stored text with it byte
// for byte. The path is relative, so the working directory matters; a file that cannot be opened
// gives an empty string instead of an error.
std::string arquivo(const std::string& nome) {
  std::ifstream in("../documents/tests/data/" + nome, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Replaces the first occurrence and leaves the rest. When the searched text is absent the string
// comes back unchanged and nothing is reported, so a sample document whose markup changes shows up
// later, as a failed expectation in the test that altered it.
std::string troca(std::string s, const std::string& de, const std::string& para) {
  const std::size_t p = s.find(de);
  if (p != std::string::npos) s.replace(p, de.size(), para);
  return s;
}

std::string S(platform::db::TRxMemoryData& t, int r, const char* c) { return t.RowValue(r, c).AsString(); }
// An empty cell reads as -1, which keeps it apart from a stored 0. The tests use both: ValorIcms
// is expected at -1 under the automatic rules, while ValorIPI of an unremembered CT-e component is
// expected at 0.
double N(platform::db::TRxMemoryData& t, int r, const char* c) {
  const Variant v = t.RowValue(r, c);
  return v.IsClear() ? -1 : v.AsFloat();
}

}  // namespace

// Fixture for the category exit. SetUp registers suppliers, categories, materials and what
// category 4910 has learned; AbreNFe and CTe then bring a document into the form by the two roads,
// and Categoria plays the exit that maps the items. The tests read the result from the form's
// memory tables.
class CategoriaEntradaV3 : public entry_invoice::teste::NotaSuite {
 protected:
  // The base fixture runs first because the statements below need its database session. Entities
  // come before the suppliers that carry their ids, and materials before their supplier codes and
  // unit conversions.
  void SetUp() override {
    NotaSuite::SetUp();
    // Supplier 4901 has the CNPJ of nfe()'s issuer and 4903 is the CT-e carrier. Category 4910 has
    // flags and learned pairs, 4920 is a service category with nothing learned, 4930 is for
    // returns. Materials 49101 and 49102 answer to codes P-01 and P-02; 49103 has no supplier
    // code, and X-99 is not registered.
    const char* const linhas[] = {
        "INSERT INTO TALVO_VEN.ENTIDADE (ID_ENTIDADE, NOME, UF, CPF_CNPJ) "
        "VALUES (4901, 'FORNECEDOR XML LTDA', 'SP', '12345678000195')",
        "INSERT INTO TALVO_MAT.FORNECEDOR (CODIGO_FORNECEDOR, RAZAO_SOCIAL, CGC, UF, ID_ENTIDADE, "
        "NATUREZA_ESTABELECIMENTO) VALUES (4901, 'FORNECEDOR XML LTDA', '12345678000195', 'SP', 4901, 2)",
        "INSERT INTO TALVO_VEN.ENTIDADE (ID_ENTIDADE, NOME, UF, CPF_CNPJ) "
        "VALUES (4903, 'TRANSPORTES ROTA DO OESTE LTDA', 'SP', '08765432000252')",
        "INSERT INTO TALVO_MAT.FORNECEDOR (CODIGO_FORNECEDOR, RAZAO_SOCIAL, CGC, UF, ID_ENTIDADE) "
        "VALUES (4903, 'TRANSPORTES ROTA DO OESTE LTDA', '08765432000252', 'SP', 4903)",
        "INSERT INTO TALVO_MAT.CATEGORIA_NOTA_ENTRADA (SEQUENCIAL_CATEGORIA_ENTRADA, DESCRICAO, "
        "UTILIZA_QUANTIDADE_CAIXA, REALIZAR_APONTAMENTO_RET_REM, SERVICOS, ID_MODALIDADE_TRANSPORTE) "
        "VALUES (4910, 'COMPRA MERCADORIA XML', 1, 1, 0, 3)",
        "INSERT INTO TALVO_MAT.CATEGORIA_NOTA_ENTRADA (SEQUENCIAL_CATEGORIA_ENTRADA, DESCRICAO, SERVICOS) "
        "VALUES (4920, 'COMPRA USO XML', 1)",
        "INSERT INTO TALVO_MAT.CATEGORIA_NOTA_ENTRADA (SEQUENCIAL_CATEGORIA_ENTRADA, DESCRICAO, DEVOLUCAO) "
        "VALUES (4930, 'DEVOLUCAO CLIENTE XML', 1)",
        "INSERT INTO TALVO_MAT.MATERIAL (CODIGO_MATERIAL, NOME, ID_CLASSIFICACAO_FISCAL, CODIGO_UNIDADE_MEDIDA, "
        "SITUACAO, APLICACAO_DIRETA) VALUES (49101, 'PARAFUSO SEXTAVADO XML', 71, 'PC', 'D', 0)",
        "INSERT INTO TALVO_MAT.MATERIAL (CODIGO_MATERIAL, NOME, ID_CLASSIFICACAO_FISCAL, CODIGO_UNIDADE_MEDIDA, "
        "SITUACAO, APLICACAO_DIRETA) VALUES (49102, 'ARRUELA XML', 71, 'PC', 'D', 1)",
        "INSERT INTO TALVO_MAT.MATERIAL (CODIGO_MATERIAL, NOME, ID_CLASSIFICACAO_FISCAL, CODIGO_UNIDADE_MEDIDA, "
        "SITUACAO) VALUES (49103, 'SERVICO DE FRETE XML', 72, 'SV', 'D')",
        "INSERT INTO TALVO_MAT.MATERIAL_FORNECEDOR (CODIGO_MATERIAL, CODIGO_FORNECEDOR, CODIGO_MATERIAL_FORNECEDOR) "
        "VALUES (49101, 4901, 'P-01')",
        "INSERT INTO TALVO_MAT.MATERIAL_FORNECEDOR (CODIGO_MATERIAL, CODIGO_FORNECEDOR, CODIGO_MATERIAL_FORNECEDOR) "
        "VALUES (49102, 4901, 'P-02')",
        "INSERT INTO TALVO_MAT.CONVERSAO_UNIDADE (CODIGO_MATERIAL, UNIDADE_MEDIDA_CONVERSAO, FATOR_CONVERSAO, "
        "UNIDADE_DEFAULT) VALUES (49101, 'PC', 1, 1)",
        "INSERT INTO TALVO_MAT.CONVERSAO_UNIDADE (CODIGO_MATERIAL, UNIDADE_MEDIDA_CONVERSAO, FATOR_CONVERSAO, "
        "UNIDADE_DEFAULT) VALUES (49102, 'PC', 1, 1)",
        "INSERT INTO TALVO_MAT.CONVERSAO_UNIDADE (CODIGO_MATERIAL, UNIDADE_MEDIDA_CONVERSAO, FATOR_CONVERSAO, "
        "UNIDADE_DEFAULT) VALUES (49103, 'SV', 1, 1)",
        "INSERT INTO TALVO_FIS.SITUACAO_TRIBUTARIA (CODIGO_SITUACAO_TRIBUTARIA, DESCRICAO, CODIGO_TIPO_TRIBUTACAO, "
        "CODIGO_TIPO_REDUCAO) VALUES ('020', 'COM REDUCAO', 1, 1)",
        "INSERT INTO TALVO_FIS.SITUACAO_TRIBUTARIA (CODIGO_SITUACAO_TRIBUTARIA, DESCRICAO, CODIGO_TIPO_TRIBUTACAO, "
        "CODIGO_TIPO_REDUCAO) VALUES ('090', 'OUTRAS', 3, 0)",
        "INSERT INTO TALVO_FIS.SITUACAO_TRIBUTARIA_IPI (CODIGO_SITUACAO_IPI, DESCRICAO, OPERACAO, "
        "CODIGO_TIPO_TRIBUTACAO) VALUES ('49', 'OUTRAS ENTRADAS', 'E', 2)",
        // what category 4910 learned
        "INSERT INTO TALVO_MAT.DEPARA_NATUREZA_OPERACAO VALUES (1, 4910, '5102', 1556)",
        "INSERT INTO TALVO_MAT.DEPARA_NATUREZA_OPERACAO VALUES (2, 4910, '6352', 1556)",
        "INSERT INTO TALVO_MAT.DEPARA_SITUACAO_TRIBUTARIA VALUES (1, 4910, '000', '500')",
        "INSERT INTO TALVO_MAT.DEPARA_SITUACAO_TRIBUTARIA VALUES (2, 4910, '20', '500')",
        "INSERT INTO TALVO_MAT.DEPARA_SITUACAO_TRIBUTARIA_IPI VALUES (1, 4910, '050', '03')",
        "INSERT INTO TALVO_MAT.DEPARA_SITUACAO_TRIBUTARIA_IPI VALUES (2, 4910, '053', '49')",
        "INSERT INTO TALVO_MAT.DEPARA_ST_PIS_COFINS VALUES (1, 4910, '02', '56')",
        "INSERT INTO TALVO_MAT.DEPARA_ST_PIS_COFINS VALUES (2, 4910, '01', '70')",
        // two earlier entries of P-02 with the mapped CFOP: the later one decides the IPI
        "INSERT INTO TALVO_MAT.NOTA_ENTRADA (SEQUENCIAL_NOTA_ENTRADA, CODIGO_EMPRESA, CODIGO_FORNECEDOR, "
        "DATA_ENTRADA) VALUES (49001, 1, 4901, DATE '2024-01-10')",
        "INSERT INTO TALVO_MAT.NOTA_ENTRADA (SEQUENCIAL_NOTA_ENTRADA, CODIGO_EMPRESA, CODIGO_FORNECEDOR, "
        "DATA_ENTRADA) VALUES (49002, 1, 4901, DATE '2024-06-10')",
        "INSERT INTO TALVO_MAT.ITEM_ENTRADA (SEQUENCIAL_ITEM_ENTRADA, SEQUENCIAL_NOTA_ENTRADA, CODIGO_MATERIAL, "
        "CODIGO_NATUREZA_OPERACAO, SITUACAO_TRIBUTARIA_IPI) VALUES (49001, 49001, 49102, 1556, '02')",
        "INSERT INTO TALVO_MAT.ITEM_ENTRADA (SEQUENCIAL_ITEM_ENTRADA, SEQUENCIAL_NOTA_ENTRADA, CODIGO_MATERIAL, "
        "CODIGO_NATUREZA_OPERACAO, SITUACAO_TRIBUTARIA_IPI) VALUES (49002, 49002, 49102, 1556, '03')",
    };
    for (const char* l : linhas) Exec(l);
    // With no start date the tests begin under the category's DE-PARA tables; those about the
    // automatic rules set a date themselves.
    Configuracao("NULL");
  }

  // The argument becomes part of the statement, so it has to be an SQL expression such as NULL or
  // DATE '2024-11-20', not a bare date. The row is created when the table is empty, because the
  // UPDATE would otherwise touch nothing; having no WHERE, it sets every row there is.
  void Configuracao(const std::string& inicio) {
    if (Valor("SELECT COUNT(*) FROM TALVO.CONFIG_TALVO").AsInteger() == 0)
      Exec("INSERT INTO TALVO.CONFIG_TALVO (ATIVA_NOTA_ENTRADA_UNIFICADA) VALUES (1)");
    Exec("UPDATE TALVO.CONFIG_TALVO SET INICIO_IMPOSTO_ENTRADA_AUTO = " + inicio);
  }
  /// The three rules of category 4910, SP to SP.
  void Regras(bool comIcms = true) {
    // Leaving the ICMS rule out gives a category with IPI and PIS/COFINS rules but none for ICMS,
    // the case NoIcmsRuleStopsTheExitAndMapsNoMore needs. The rule's CFOP 1551 differs from the
    // 1556 in the learned tables, so one look at CfopPara tells which mode ran.
    if (comIcms)
      Exec("INSERT INTO TALVO_FIS.PARAMETRO_IMP_ENT_ICMS (ID_PARAMETRO_IMP_ENT_ICMS, SEQUENCIAL_CATEGORIA_ENTRADA, "
           "UF_ORIGEM, UF_DESTINO, CODIGO_NATUREZA_OPERACAO, CODIGO_SITUACAO_TRIBUTARIA, ALIQUOTA, ALIQUOTA_REDUCAO, "
           "FORMATO_ICMS_ST_RETIDO) VALUES (49, 4910, 'SP', 'SP', 1551, '020', 18, 33.33, 2)");
    Exec("INSERT INTO TALVO_FIS.PARAMETRO_IMP_ENT_IPI (ID_PARAMETRO_IMP_ENT_IPI, SEQUENCIAL_CATEGORIA_ENTRADA, "
         "CODIGO_SITUACAO_TRIBUTARIA, ALIQUOTA) VALUES (49, 4910, '49', 5)");
    Exec("INSERT INTO TALVO_FIS.PARAMETRO_IMP_ENT_PISCOFINS (ID_PARAMETRO_IMP_ENT_PISCOFINS, "
         "SEQUENCIAL_CATEGORIA_ENTRADA, CODIGO_SITUACAO_TRIBUTARIA, ALIQUOTA_PIS, ALIQUOTA_COFINS) "
         "VALUES (49, 4910, '56', 1.65, 7.6)");
  }

  /// The XML tab's road; `naTela` runs on the shown form.
  std::string AbreNFe(const std::string& xml, const std::function<void(Form&)>& naTela) {
    // The script is set up before the import starts, because ImportaNFe shows the form and the
    // handler has to be waiting by then. What comes back is the text of an error that escaped
    // ImportaNFe, or an empty string; errors raised inside naTela's own steps are checked there.
    TScriptedDriver script;
    // naTela is copied into the handler. The reference form of dynamic_cast throws if a form of
    // another class appears under this name, so the checks cannot run on the wrong object. An
    // ASSERT inside naTela leaves that lambda and not the test, and the form is still closed.
    script.On(kForm, [naTela](TCustomForm& f) {
      naTela(dynamic_cast<Form&>(f));
      f.Close();
    });
    const std::string erro = Erro([&] { ImportaNFe(nullptr, {1, "SP", kChave, xml}); });
    // Fails the test when the form never came up; without this a naTela that did not run would
    // pass with its checks skipped.
    EXPECT_TRUE(script.Done()) << script.Pending();
    return erro;
  }
  /// The multi-CT-e road: bound and loaded without showing.
  Form* CTe(const std::string& xml, const std::string& chave = "35240308765432000252570020000012871876543214") {
    // The form is created without an owner and handed to the caller, who ends with f->Free(). The
    // company, its state, the key and the kind of document are set before CarregaXML and
    // ExecutaWS, and the invoice data is loaded last, after the tax mode has been settled.
    auto* f = Create<Form>(nullptr);
    f->CodigoEmpresa = 1;
    f->UfEmpresa = "SP";
    f->nChaveAcesso = chave;
    f->nEspecie = "CTE";
    f->CarregaXML(xml);
    f->ExecutaWS("CTE");
    f->HabilitaDesabilitaImpostoEntradaAutomatico();
    f->CarregaDadosNotaFiscal();
    return f;
  }
  /// The clerk types the date and the category and leaves the field.
  static std::string Categoria(Form& f, const std::string& texto, platform::TDateTime data = 0) {
    // A date of 0 means "do not touch the field", so a later exit on the same form can change the
    // category and keep the day typed before.
    if (data != 0) f.edt_Data->SetDate(data);
    f.edt_CategoriaEntrada->SetText(texto);
    // DoExit runs the field's exit handler as if focus had left it. An error raised there comes
    // back as its text and success as an empty string, which lets callers compare both with one
    // EXPECT_EQ.
    return Erro([&] { f.edt_CategoriaEntrada->DoExit(); });
  }
  // Takes day, month, year as the dates are written in the tests and turns them round for
  // EncodeDate.
  static platform::TDateTime Dia(int d, int m, int a) { return platform::EncodeDate(a, m, d); }
};

TEST_F(CategoriaEntradaV3, NFeMappedByTheCategoryTables) {
  EXPECT_EQ(AbreNFe(tresItens(),
                    [&](Form& f) {
                      // The label is the visible sign that the category is still to be filled in:
                      // it is shown on opening and goes away when the exit accepts the category.
                      EXPECT_TRUE(f.lbPreenchimento->Visible());
                      EXPECT_EQ(Categoria(f, "4910", Dia(20, 11, 2024)), "");
                      EXPECT_FALSE(f.lbPreenchimento->Visible());
                      EXPECT_EQ(f.lblCategoria->Caption(), "COMPRA MERCADORIA XML");
                      EXPECT_FALSE(f.vImpostoEntradaAutomatico);
                      EXPECT_FALSE(f.btnVisualizaRegrasImpostos->Visible());
                      platform::db::TRxMemoryData& t = *f.RxMemoryData;
                      // Asserted and not just expected, since the cells of rows 1 to 3 are read
                      // below.
                      ASSERT_EQ(t.RecordCount(), 3);
                      // id_item is nItem, not the position
                      EXPECT_EQ(S(t, 1, "id_item") + S(t, 2, "id_item") + S(t, 3, "id_item"), "125");
                      // item 1: mapped product, IPI added to the net value (10 - 2 + 1 + 0.50)
                      EXPECT_EQ(S(t, 1, "ProdutoPara") + " " + S(t, 1, "DescricaoProdutoPara"),
                                "49101 PARAFUSO SEXTAVADO XML");
                      EXPECT_DOUBLE_EQ(N(t, 1, "ProdutoQtde"), 2);
                      EXPECT_DOUBLE_EQ(N(t, 1, "ProdutoValorLiquido"), 9.5);
                      // Category 4910 learned 5102 as 1556, so the item's outgoing CFOP becomes
                      // the entry CFOP. The cells keep both sides, the document's code in the De
                      // column and the mapped one in the Para column.
                      EXPECT_EQ(S(t, 1, "CfopDe") + ">" + S(t, 1, "CfopPara"), "5102>1556");
                      EXPECT_EQ(S(t, 1, "IcmsDe") + ">" + S(t, 1, "IcmsPara"), "000>500");
                      // The De cell shows the document's two-digit 50 although the learned row is
                      // keyed '050', so the lookup pads the code and the grid does not.
                      EXPECT_EQ(S(t, 1, "IpiDe") + ">" + S(t, 1, "IpiPara"), "50>03");
                      EXPECT_DOUBLE_EQ(N(t, 1, "AliquotaIcms"), 12);
                      // Rate and value come from the document's own groups in this mode; compare
                      // ModeByTheEntryDay, where the rules give the rate and ValorIcms stays
                      // empty.
                      EXPECT_DOUBLE_EQ(N(t, 1, "ValorIPI"), 0.5);
                      // PIS 01, COFINS 02: COFINS's situation is shown and mapped
                      EXPECT_EQ(S(t, 1, "CofinsDe") + ">" + S(t, 1, "CofinsPara"), "02>56");
                      // the mapped situation's default rates (company 1 non-cumulative)
                      EXPECT_DOUBLE_EQ(N(t, 1, "AliquotaPis"), 1.65);
                      EXPECT_DOUBLE_EQ(N(t, 1, "BaseCalculoPIS"), 9.5);  // net value, then the IPI added
                      EXPECT_DOUBLE_EQ(N(t, 1, "ValorPIS"), 0.15);      // 1.65 % of 9.00, half to even
                      EXPECT_DOUBLE_EQ(N(t, 1, "AliquotaCofins"), 7.6);
                      // 7.6 % of the 9.00 net value is 0.684, kept as 0.68. As with PIS, the value
                      // is taken on 9.00 while the base shown includes the 0.50 of IPI.
                      EXPECT_DOUBLE_EQ(N(t, 1, "ValorCofins"), 0.68);
                      EXPECT_TRUE(f.permiteAlterarAliqPISCOFINS);
                      // item 2: nothing known, IPI looked up as "000" and not found
                      EXPECT_EQ(S(t, 2, "ProdutoPara") + "|" + S(t, 2, "IpiDe") + "|" + S(t, 2, "IpiPara"), "||");
                      EXPECT_DOUBLE_EQ(N(t, 2, "ProdutoValorLiquido"), 10);
                      // item 5: no IPI group: the supplier's latest entry of the material and CFOP
                      EXPECT_EQ(S(t, 3, "IpiPara"), "03");
                      // Comes from the material: 49102 was registered with APLICACAO_DIRETA 1.
                      EXPECT_EQ(S(t, 3, "AplicacaoDireta"), "1");
                    }),
            "");
}

// One form goes through a series of exits, so each step starts from what the previous one left:
// nothing entered, a code that does not exist, 4910, 4910 again, then 4920. The order of the steps
// is part of the test.
TEST_F(CategoriaEntradaV3, ExitsCheckTheCategoryAndMapOnce) {
  EXPECT_EQ(AbreNFe(tresItens(),
                    [&](Form& f) {
                      platform::db::TRxMemoryData& t = *f.RxMemoryData;
                      // 0 and empty: nothing checked or mapped
                      for (const char* texto : {"0", ""}) {
                        // The date is typed in both rounds, so the empty result is due to the
                        // category alone and not to a missing entry date.
                        EXPECT_EQ(Categoria(f, texto, Dia(20, 11, 2024)), "");
                        EXPECT_EQ(t.RecordCount(), 0);
                        EXPECT_EQ(f.lblCategoria->Caption(), "");
                        EXPECT_TRUE(f.lbPreenchimento->Visible());
                      }
                      // 999 is not registered
                      EXPECT_EQ(Categoria(f, "999"), "Categoria de entrada não cadastrada");
                      // The refused code is not kept as the form's category. The column of box
                      // quantities stays hidden too, as no category has switched it on yet.
                      EXPECT_TRUE(f.SeqCategoriaEntrada().IsClear());
                      EXPECT_FALSE(f.ColunaItem("QtdeCxPc")->Visible);
                      EXPECT_EQ(t.RecordCount(), 0);
                      // 10: mapped, the category's flags applied
                      EXPECT_EQ(Categoria(f, "4910"), "");
                      EXPECT_EQ(t.RecordCount(), 3);
                      EXPECT_EQ(f.SeqCategoriaEntrada().AsFloat(), 4910);
                      // The two columns follow flags of category 4910, UTILIZA_QUANTIDADE_CAIXA
                      // for QtdeCxPc and REALIZAR_APONTAMENTO_RET_REM for NotaRemessa. The
                      // transport mode 3 is that row's ID_MODALIDADE_TRANSPORTE.
                      EXPECT_TRUE(f.ColunaItem("QtdeCxPc")->Visible);
                      EXPECT_TRUE(f.ColunaItem("NotaRemessa")->Visible);
                      EXPECT_EQ(f.vIdModalidadeTransporte, 3);
                      // an order chosen under 4910 stays while the category does
                      f.RxMemoryOrdemCompra->Append();
                      f.RxMemoryOrdemCompra->FieldByName("NUMERO_ORDEM_COMPRA").SetAsString("2024/17");
                      f.RxMemoryOrdemCompra->Post();
                      EXPECT_EQ(Categoria(f, "4910"), "");
                      // Three rows after a second exit with the same category: the items were not
                      // appended again, which would have given six.
                      EXPECT_EQ(t.RecordCount(), 3);
                      EXPECT_EQ(f.RxMemoryOrdemCompra->RecordCount(), 1);
                      EXPECT_TRUE(f.permiteAlterarAliqPISCOFINS);
                      // 20: not mapped again; the flags and the linked documents follow the new category
                      EXPECT_EQ(Categoria(f, "4920"), "");
                      EXPECT_EQ(t.RecordCount(), 3);
                      // Category 4920 has no learned CFOP, so a new mapping would have lost 1556.
                      // That it is still there proves the items were left as 4910 mapped them.
                      EXPECT_EQ(S(t, 1, "CfopPara"), "1556");
                      EXPECT_EQ(f.SeqCategoriaEntrada().AsFloat(), 4920);
                      EXPECT_EQ(f.lblCategoria->Caption(), "COMPRA USO XML");
                      // Category 4920 was registered without the box and remittance flags, so both
                      // columns are hidden again, and with SERVICOS 1, which reaches
                      // vCategoriaServico.
                      EXPECT_FALSE(f.permiteAlterarAliqPISCOFINS);
                      EXPECT_FALSE(f.ColunaItem("QtdeCxPc")->Visible);
                      EXPECT_FALSE(f.ColunaItem("NotaRemessa")->Visible);
                      EXPECT_EQ(f.vCategoriaServico, 1);
                      EXPECT_EQ(f.RxMemoryOrdemCompra->RecordCount(), 0);
                    }),
            "");
}

// The entry date typed by the clerk, compared with the configured start day, picks between the
// learned tables and the automatic rules. Both sources are filled with different values, so the
// mapped codes show which one was used.
TEST_F(CategoriaEntradaV3, ModeByTheEntryDay) {
  Configuracao("DATE '2024-11-20'");
  Regras();
  // the day before the start: the category's tables
  EXPECT_EQ(AbreNFe(tresItens(),
                    [&](Form& f) {
                      EXPECT_EQ(Categoria(f, "4910", Dia(19, 11, 2024)), "");
                      EXPECT_FALSE(f.vImpostoEntradaAutomatico);
                      EXPECT_FALSE(f.btnVisualizaRegrasImpostos->Visible());
                      // 1556 is the table's CFOP; the rule would have given 1551. The rules exist
                      // already at this point, so it is the date that keeps them out.
                      EXPECT_EQ(S(*f.RxMemoryData, 1, "CfopPara"), "1556");
                    }),
            "");
  // the start day, at any hour: the rules
  EXPECT_EQ(AbreNFe(tresItens(),
                    [&](Form& f) {
                      // 0.75 of a day is 18:00. With the start stored as midnight of the 20th, the
                      // time part must not affect the choice.
                      EXPECT_EQ(Categoria(f, "4910", Dia(20, 11, 2024) + 0.75), "");
                      EXPECT_TRUE(f.vImpostoEntradaAutomatico);
                      EXPECT_TRUE(f.btnVisualizaRegrasImpostos->Visible());
                      platform::db::TRxMemoryData& t = *f.RxMemoryData;
                      ASSERT_EQ(t.RecordCount(), 3);
                      // All four codes come from the rules that Regras inserted, none from the
                      // learned pairs, which would give 1556, 500, 03 and 56. PIS/COFINS is 56
                      // both ways, so it is the first three that tell the modes apart.
                      EXPECT_EQ(S(t, 1, "CfopPara") + " " + S(t, 1, "IcmsPara") + " " + S(t, 1, "IpiPara") + " " +
                                    S(t, 1, "CofinsPara"),
                                "1551 020 49 56");
                      EXPECT_DOUBLE_EQ(N(t, 1, "AliquotaIcms"), 18);
                      EXPECT_DOUBLE_EQ(N(t, 1, "ReducaoIcms"), 33.33);
                      EXPECT_DOUBLE_EQ(N(t, 1, "FORMATO_ICMS_ST_RETIDO"), 2);
                      EXPECT_DOUBLE_EQ(N(t, 1, "AliquotaPis"), 1.65);
                      // The row remembers which rule supplied its values; 49 is the id Regras
                      // gives its rules.
                      EXPECT_DOUBLE_EQ(N(t, 1, "id_parametro_imp_ent_IPI"), 49);
                      // no base or value from the document
                      EXPECT_DOUBLE_EQ(N(t, 1, "ValorIcms"), -1);
                      // 10.00 - 2.00 + 1.00. The document's 0.50 of IPI, which made this 9.50
                      // under the learned tables, is not taken in this mode.
                      EXPECT_DOUBLE_EQ(N(t, 1, "ProdutoValorLiquido"), 9);
                    }),
            "");
}

// A return category looks the ICMS and PIS/COFINS rules up with the issuer's enquadramento as a customer.
TEST_F(CategoriaEntradaV3, AReturnCategoryTakesTheCustomersEnquadramento) {
  Configuracao("DATE '2024-11-20'");
  // The ICMS and PIS/COFINS rules come in pairs, 4971 for enquadramento 1 and 4972 for none, with
  // different codes in each. IPI has one rule, which should serve both rounds. Rule 4973 leaves
  // the fiscal classification empty as well, so it does not depend on the item having a material.
  const char* const linhas[] = {
      "INSERT INTO TALVO_FIN.CLIENTE (CODIGO_CLIENTE, ID_ENTIDADE, CONSUMIDOR_FINAL) VALUES (4901, 4901, 1)",
      "INSERT INTO TALVO_FIS.PARAMETRO_IMP_ENT_ICMS (ID_PARAMETRO_IMP_ENT_ICMS, SEQUENCIAL_CATEGORIA_ENTRADA, "
      "UF_ORIGEM, UF_DESTINO, ENQUADRAMENTO_ESTABELECIMENTO, CODIGO_NATUREZA_OPERACAO, CODIGO_SITUACAO_TRIBUTARIA, "
      "ALIQUOTA) VALUES (4971, 4930, 'SP', 'SP', 1, 1556, '020', 7)",
      "INSERT INTO TALVO_FIS.PARAMETRO_IMP_ENT_ICMS (ID_PARAMETRO_IMP_ENT_ICMS, SEQUENCIAL_CATEGORIA_ENTRADA, "
      "UF_ORIGEM, UF_DESTINO, ENQUADRAMENTO_ESTABELECIMENTO, CODIGO_NATUREZA_OPERACAO, CODIGO_SITUACAO_TRIBUTARIA, "
      "ALIQUOTA) VALUES (4972, 4930, 'SP', 'SP', NULL, 1551, '020', 18)",
      "INSERT INTO TALVO_FIS.PARAMETRO_IMP_ENT_IPI (ID_PARAMETRO_IMP_ENT_IPI, SEQUENCIAL_CATEGORIA_ENTRADA, "
      "CODIGO_SITUACAO_TRIBUTARIA, ALIQUOTA) VALUES (4971, 4930, '49', 5)",
      "INSERT INTO TALVO_FIS.PARAMETRO_IMP_ENT_PISCOFINS (ID_PARAMETRO_IMP_ENT_PISCOFINS, "
      "SEQUENCIAL_CATEGORIA_ENTRADA, ID_CLASSIFICACAO_FISCAL, ENQUADRAMENTO_ESTABELECIMENTO, "
      "CODIGO_SITUACAO_TRIBUTARIA, ALIQUOTA_PIS, ALIQUOTA_COFINS) VALUES (4971, 4930, 71, 1, '56', 1.65, 7.6)",
      "INSERT INTO TALVO_FIS.PARAMETRO_IMP_ENT_PISCOFINS (ID_PARAMETRO_IMP_ENT_PISCOFINS, "
      "SEQUENCIAL_CATEGORIA_ENTRADA, ID_CLASSIFICACAO_FISCAL, ENQUADRAMENTO_ESTABELECIMENTO, "
      "CODIGO_SITUACAO_TRIBUTARIA, ALIQUOTA_PIS, ALIQUOTA_COFINS) VALUES (4972, 4930, 71, NULL, '70', 0, 0)",
      "INSERT INTO TALVO_FIS.PARAMETRO_IMP_ENT_PISCOFINS (ID_PARAMETRO_IMP_ENT_PISCOFINS, "
      "SEQUENCIAL_CATEGORIA_ENTRADA, ID_CLASSIFICACAO_FISCAL, ENQUADRAMENTO_ESTABELECIMENTO, "
      "CODIGO_SITUACAO_TRIBUTARIA, ALIQUOTA_PIS, ALIQUOTA_COFINS) VALUES (4973, 4930, NULL, NULL, '70', 0, 0)",
  };
  for (const char* l : linhas) Exec(l);
  // a final consumer (enquadramento 1), then not: the supplier's enquadramento is 0 both times
  for (const auto& [consumidor, esperado] : {std::pair{1, "1556 020 49 56 | 4971 4971 4971"},
                                             std::pair{0, "1551 020 49 70 | 4972 4971 4972"}}) {
    // Names the round in a failure message, since both run the same checks.
    SCOPED_TRACE(consumidor);
    // Customer 4901 shares entity 4901 with the supplier, which links the document's issuer to its
    // record as a customer. Only the final-consumer flag changes between the rounds.
    Exec("UPDATE TALVO_FIN.CLIENTE SET CONSUMIDOR_FINAL = :c WHERE CODIGO_CLIENTE = 4901",
         {{"c", Variant(consumidor)}});
    EXPECT_EQ(AbreNFe(tresItens(),
                      [&](Form& f) {
                        ASSERT_EQ(Categoria(f, "4930", Dia(20, 11, 2024)), "");
                        platform::db::TRxMemoryData& t = *f.RxMemoryData;
                        // Codes and rule ids are joined into one string so that a mismatch shows
                        // the whole picture. As a final consumer the item takes 1556 and 56 from
                        // rules 4971; otherwise 1551 and 70 from 4972. The IPI part, 49 by rule
                        // 4971, is the same in both.
                        EXPECT_EQ(S(t, 1, "CfopPara") + " " + S(t, 1, "IcmsPara") + " " + S(t, 1, "IpiPara") + " " +
                                      S(t, 1, "CofinsPara") + " | " + S(t, 1, "id_parametro_imp_ent_ICMS") + " " +
                                      S(t, 1, "id_parametro_imp_ent_IPI") + " " +
                                      S(t, 1, "id_parametro_imp_ent_PISCOFINS"),
                                  esperado);
                      }),
              "");
  }
}

// A missing rule must stop the mapping as a whole: the clerk sees which rule is lacking, and no
// partly mapped items stay in the grid.
TEST_F(CategoriaEntradaV3, NoIcmsRuleStopsTheExitAndMapsNoMore) {
  Configuracao("DATE '2024-11-20'");
  Regras(false);
  EXPECT_EQ(AbreNFe(tresItens(),
                    [&](Form& f) {
                      // The text gives the values a rule was searched with. Natureza 2 is what
                      // SetUp stored for supplier 4901, and the product line joins the mapped
                      // material 49101 with the document's own description. The carriage returns
                      // are part of the expected text.
                      EXPECT_EQ(Categoria(f, "4910", Dia(21, 11, 2024)),
                                "Ocorreu um erro ao buscar as Regras de Impostos de ICMS: \r"
                                "Não foi encontrado uma Regra de impostos de ICMS para entrada desse produto: \r "
                                "Produto: 49101 - ITEM P-01\r Categoria: 4910 - COMPRA MERCADORIA XML\r UF Origem: SP"
                                "\r UF Destino: SP\r Natureza: 2\r Enquadramento: Nulo\r Data Entrada: 21/11/2024");
                      // The failure comes while item 1 is being mapped. No row is left, and the
                      // dataset is back in browse state, so no half-filled append is pending for a
                      // later call to post.
                      EXPECT_EQ(f.RxMemoryData->RecordCount(), 0);
                      EXPECT_EQ(f.RxMemoryData->State(), platform::db::TDataSetState::dsBrowse);
                      // Leaving the field again with the same category raises no second message
                      // and maps nothing.
                      EXPECT_EQ(Categoria(f, "4910"), "");
                      EXPECT_EQ(f.RxMemoryData->RecordCount(), 0);
                    }),
            "");
}

TEST_F(CategoriaEntradaV3, ANumberThatDoesNotConvertNamesItsElement) {
  // The document's numbers use a point as decimal separator, so 1,00 is a value that does not
  // convert.
  const std::string xml = troca(tresItens(), "<vOutro>1.00</vOutro>", "<vOutro>1,00</vOutro>");
  EXPECT_EQ(AbreNFe(xml,
                    [&](Form& f) {
                      // The message gives the element's path with the item's index, the text as it
                      // was found, and the document's key, so the faulty place can be found in the
                      // file.
                      EXPECT_EQ(Categoria(f, "4910", Dia(20, 11, 2024)),
                                "Erro ao importar XML: valor inválido em det[1]/prod/vOutro: \"1,00\" - Chave de "
                                "Acesso: " +
                                    kChave);
                      EXPECT_EQ(f.RxMemoryData->RecordCount(), 0);
                    }),
            "");
}

TEST_F(CategoriaEntradaV3, CTeComponentsByTheRememberedParameters) {
  // FRETE VALOR remembered in another letter case; ADVALOREM not remembered
  Exec("INSERT INTO TALVO_MAT.PARAMETRO_IMPORT_XML_CTE (ID_PARAMETRO_IMPORT_XML_CTE, SEQUENCIAL_CATEGORIA_ENTRADA, "
       "MATERIAL_DESCRICAO_DE, CODIGO_MATERIAL, UNIDADE_MEDIDA, CST_ICMS, ALIQUOTA_ICMS, CST_IPI, ALIQUOTA_IPI, "
       "CST_PIS_COFINS, ALIQUOTA_PIS, ALIQUOTA_COFINS) "
       "VALUES (1, 4910, 'Frete Valor', 49103, 'SV', '090', 12, '49', 0, '56', 1.65, 7.6)");
  auto* f = CTe(arquivo("cte300_autorizado.xml"));
  // Maps the two components of the sample CT-e, FRETE VALOR with 1200.00 and ADVALOREM with
  // 133.40, which together make its 1333.40.
  EXPECT_EQ(Categoria(*f, "4910", Dia(20, 3, 2024)), "");
  platform::db::TRxMemoryData& t = *f->RxMemoryData;
  ASSERT_EQ(t.RecordCount(), 2);
  // AsString writes numbers with a decimal comma and without trailing zeros, hence 1200 and 133,4.
  EXPECT_EQ(S(t, 1, "ProdutoDescricao") + ":" + S(t, 1, "ProdutoValor") + " " + S(t, 2, "ProdutoDescricao") + ":" +
                S(t, 2, "ProdutoValor"),
            "FRETE VALOR:1200 ADVALOREM:133,4");
  // Components of a CT-e are numbered from 0, whereas an NF-e row takes the nItem written in the
  // document.
  EXPECT_EQ(S(t, 1, "id_item") + S(t, 2, "id_item"), "01");
  // remembered: the parameter's material and rates, the category's ICMS mapping prevails
  EXPECT_EQ(S(t, 1, "ProdutoPara") + " " + S(t, 1, "DescricaoProdutoPara") + " " + S(t, 1, "UnidadeMedida"),
            "49103 Frete Valor SV");
  // The parameter holds CST 090, yet 500 is expected: category 4910 learned '20' as '500' and that
  // pair wins. The CT-e's code is looked up with two digits, unlike the three-digit "000" of the
  // NF-e items.
  EXPECT_EQ(S(t, 1, "CfopDe") + ">" + S(t, 1, "CfopPara") + " " + S(t, 1, "IcmsDe") + ">" + S(t, 1, "IcmsPara"),
            "6352>1556 20>500");
  // IPI and PIS/COFINS come from the remembered parameter and not from the document.
  EXPECT_EQ(S(t, 1, "IpiPara") + " " + S(t, 1, "CofinsPara"), "49 56");
  EXPECT_DOUBLE_EQ(N(t, 1, "AliquotaIcms"), 12);
  // not remembered: the CT-e's ICMS figures, no IPI (looked up as "000"), no PIS/COFINS
  EXPECT_EQ(S(t, 2, "ProdutoPara") + "|" + S(t, 2, "UnidadeMedida") + "|" + S(t, 2, "IpiDe") + "|" +
                S(t, 2, "CofinsDe"),
            "|||");
  EXPECT_DOUBLE_EQ(N(t, 2, "ProdutoQtde"), 1);
  // Each mapped row can show the ICMS of the whole CT-e: 106.68 here sits on the component of
  // 133.40. The save is what shares it out, as
  // CTeSavesFailingAtEachWriteLearnNothingAndThenEveryComponent checks.
  EXPECT_DOUBLE_EQ(N(t, 2, "ValorIcms"), 106.68);
  EXPECT_DOUBLE_EQ(N(t, 2, "ValorIPI"), 0);
  EXPECT_DOUBLE_EQ(N(t, 2, "AliquotaPis"), 0);
  EXPECT_EQ(f->CstIPI, "053");
  // Forms from CTe() have no owner, so the test releases them itself.
  f->Free();
}

TEST_F(CategoriaEntradaV3, CTeWithoutComponentsAndAccentedOnes) {
  {
    std::string xml = arquivo("cte300_autorizado.xml");
    // Both components are cut out by their exact markup. Should the sample file change, troca
    // would remove nothing and the record count below would no longer be 1.
    xml = troca(xml, "<Comp><xNome>FRETE VALOR</xNome><vComp>1200.00</vComp></Comp>", "");
    xml = troca(xml, "<Comp><xNome>ADVALOREM</xNome><vComp>133.40</vComp></Comp>", "");
    auto* f = CTe(xml);
    EXPECT_EQ(Categoria(*f, "4910", Dia(20, 3, 2024)), "");
    ASSERT_EQ(f->RxMemoryData->RecordCount(), 1);
    // With no components left, one item named FRETE takes the service total of 1333.40.
    EXPECT_EQ(S(*f->RxMemoryData, 1, "ProdutoDescricao") + ":" + S(*f->RxMemoryData, 1, "ProdutoValor"),
              "FRETE:1333,4");
    f->Free();
  }
  // a remembered accented name is found again as the document writes it
  Exec("INSERT INTO TALVO_MAT.PARAMETRO_IMPORT_XML_CTE (ID_PARAMETRO_IMPORT_XML_CTE, SEQUENCIAL_CATEGORIA_ENTRADA, "
       "MATERIAL_DESCRICAO_DE, CODIGO_MATERIAL, UNIDADE_MEDIDA) VALUES (2, 4910, UPPER('Pedágio'), 49103, 'SV')");
  auto* f = CTe(troca(arquivo("cte300_autorizado.xml"), "<xNome>ADVALOREM</xNome>", "<xNome>Pedágio</xNome>"));
  // The parameter was stored through the database's UPPER, while the document writes Pedágio, so
  // the lookup has to match upper and lower case for the accented letter too.
  EXPECT_EQ(Categoria(*f, "4910", Dia(20, 3, 2024)), "");
  ASSERT_EQ(f->RxMemoryData->RecordCount(), 2);
  // The row keeps the document's spelling even though the stored name is in capitals.
  EXPECT_EQ(S(*f->RxMemoryData, 2, "ProdutoDescricao"), "Pedágio");
  EXPECT_EQ(S(*f->RxMemoryData, 2, "ProdutoPara"), "49103");
  f->Free();
}

namespace {

/// The title rows as "value@due:approved" in table order ("-" for no value).
std::string Titulos(platform::db::TRxMemoryData& t) {
  // Builds one comparable line per table. A title of 100.00 due on 21 March and not approved reads
  // "100.00@21/03/2024:0"; rows are separated by a space, and an empty approval leaves nothing
  // after the colon.
  std::string s;
  for (int r = 1; r <= t.RecordCount(); ++r) {
    const Variant v = t.RowValue(r, "Valor");
    char valor[32];
    // Two decimals are forced, so 1333.4 and 1333.40 cannot differ in the comparison. The 0.0 for
    // an empty value is just a filler, as the next line writes "-" in that case.
    std::snprintf(valor, sizeof valor, "%.2f", v.IsClear() ? 0.0 : v.AsFloat());
    s += (s.empty() ? "" : " ") + (v.IsClear() ? std::string("-") : std::string(valor)) + "@" +
         platform::DateToStr(t.RowValue(r, "DataVencimento").AsDateTime()) + ":" + t.RowValue(r, "Aprovado").AsString();
  }
  return s;
}

}  // namespace

// Category 4940 is a freight category and the configuration turns on the carrier's financial
// closing, so the titles follow the installment plan of the carrier's rule set 49 instead of the
// document's billing data.
TEST_F(CategoriaEntradaV3, CTeTitlesByTheCarrierRules) {
  Exec("INSERT INTO TALVO_MAT.CATEGORIA_NOTA_ENTRADA (SEQUENCIAL_CATEGORIA_ENTRADA, DESCRICAO, FRETE) "
       "VALUES (4940, 'FRETE SOBRE COMPRAS XML', 1)");
  Exec("UPDATE TALVO.CONFIG_TALVO SET UTILIZA_FECHAMENTO_FIN_FRETE = 1");
  Exec("INSERT INTO TALVO_VEN.TRANSPORTADORA (SEQUENCIAL_TRANSPORTADORA, RAZAO_SOCIAL, ID_ENTIDADE, "
       "ID_TRANSP_PARAMETROS_REGRAS) VALUES (4901, 'ROTA DO OESTE (TRANSPORTADORA)', 4903, 49)");
  struct Caso {
    const char* total;
    const char* emissao;
    std::vector<std::tuple<int, double, int>> parcelas;  // number, percent, days
    const char* esperado;
  };
  // The last installment takes the rest: 40 % of 100.01 is 40.00 and 60.01 remains, and three
  // times 33.33 % end in 33.34. An installment of 0 % makes no row. Thirty days from 31 January
  // end on 2 March in 2023 and on 1 March in the leap year 2024. In these cases the approved title
  // is installment 1 due on the emission day.
  const Caso casos[] = {
      {"100.01", "2024-03-11", {{1, 40, 0}, {2, 60, 30}}, "40.00@11/03/2024:1 60.01@10/04/2024:0"},
      {"100.00", "2024-03-11", {{1, 33.33, 0}, {2, 33.33, 0}, {3, 33.33, 0}},
       "33.33@11/03/2024:1 33.33@11/03/2024:0 33.34@11/03/2024:0"},
      {"100.00", "2024-03-11", {{1, 0, 0}, {2, 100, 10}}, "100.00@21/03/2024:0"},
      {"100.00", "2024-03-11", {{1, 100, 0}, {2, 0, 10}}, "100.00@11/03/2024:1"},
      {"250.00", "2023-01-31", {{1, 100, 30}}, "250.00@02/03/2023:0"},
      {"250.00", "2024-01-31", {{1, 100, 30}}, "250.00@01/03/2024:0"},
      // a rule set without installments: the whole total on the emission date
      {"80.00", "2024-03-11", {}, "80.00@11/03/2024:0"},
  };
  // Runs on through all the cases, so no installment id is used twice, even though the table is
  // emptied before each one.
  int id = 0;
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.esperado);
    // Clears the previous case's plan; rows left over would be added to the next plan of rule set
    // 49.
    Exec("DELETE FROM TALVO_VEN.TRANSP_PARAMETROS_PARCELAS");
    for (const auto& [numero, percentual, dias] : c.parcelas)
      Exec("INSERT INTO TALVO_VEN.TRANSP_PARAMETROS_PARCELAS VALUES (:i, 49, :n, :p, :d)",
           {{"i", Variant(++id)}, {"n", Variant(numero)}, {"p", Variant(percentual)}, {"d", Variant(dias)}});
    std::string xml = arquivo("cte300_autorizado.xml");
    // Changes the service total and leaves the components as they are, so the expected values show
    // that the titles are split from the total and not from the items.
    xml = troca(xml, "<vTPrest>1333.40</vTPrest>", std::string("<vTPrest>") + c.total + "</vTPrest>");
    // Replaces the date at the start of the element and keeps the time and zone that follow it.
    xml = troca(xml, "<dhEmi>2024-03-11", std::string("<dhEmi>") + c.emissao);
    auto* f = CTe(xml);
    EXPECT_EQ(Categoria(*f, "4940", Dia(20, 3, 2024)), "");
    EXPECT_EQ(Titulos(*f->RxMTitulos), c.esperado);
    // The name is the one in the carrier table; the supplier with the same entity is called
    // TRANSPORTES ROTA DO OESTE LTDA.
    EXPECT_EQ(S(*f->RxMTitulos, 1, "RazaoSocial"), "ROTA DO OESTE (TRANSPORTADORA)");
    // the carrier's plan is locked
    EXPECT_FALSE(f->sbInserirTitulo->Enabled());
    // The clerk can neither insert a title nor edit one in the grid, so the plan reaches the save
    // as it was worked out.
    EXPECT_FALSE(f->cxGrid2DBTableView1->OptionsData.Editing);
    f->Free();
  }
}

// Category 4910 is no freight category, so the titles come from the document's billing data and
// stay open to changes. The test then inserts, edits and deletes a title and sees the proposal
// return with another category.
TEST_F(CategoriaEntradaV3, CTeTitleFromFatAndByHand) {
  auto* f = CTe(arquivo("cte300_autorizado.xml"));
  // fat followed by two dup: the fat alone
  EXPECT_EQ(Categoria(*f, "4910", Dia(20, 3, 2024)), "");
  EXPECT_EQ(Titulos(*f->RxMTitulos), "1333.40@11/03/2024:0");
  EXPECT_TRUE(f->sbInserirTitulo->Enabled());
  // A title added by hand starts with value 0, the emission day as due date, number 0 and the
  // carrier as supplier. Its approval is empty, which is why the second title ends in a colon.
  f->sbInserirTitulo->Click();
  EXPECT_EQ(Titulos(*f->RxMTitulos), "1333.40@11/03/2024:0 0.00@11/03/2024:");
  EXPECT_EQ(S(*f->RxMTitulos, 2, "NumeroDuplicata") + " " + S(*f->RxMTitulos, 2, "RazaoSocial"),
            "0 TRANSPORTES ROTA DO OESTE LTDA");
  // another supplier's code brings its name; a code that does not exist is refused
  f->RxMTitulos->Edit();
  // Setting the field runs its change handler, which fills RazaoSocial at once, before any Post.
  f->RxMTitulos->FieldByName("Fornecedor").SetAsFloat(4901);
  EXPECT_EQ(f->RxMTitulos->FieldByName("RazaoSocial").AsString(), "FORNECEDOR XML LTDA");
  // The error leaves the assignment itself, so the row is still being edited afterwards and the
  // Cancel below is needed to drop it.
  EXPECT_EQ(Erro([&] { f->RxMTitulos->FieldByName("Fornecedor").SetAsFloat(999999); }), "Fornecedor não existe!");
  f->RxMTitulos->Cancel();
  // The cursor is on the row that was inserted by hand, so that one goes and the document's title
  // stays.
  f->sbExcluirTitulo->Click();
  EXPECT_EQ(f->RxMTitulos->RecordCount(), 1);
  // the category entered again proposes again
  f->sbInserirTitulo->Click();
  // The title inserted just before is gone: the new category's exit rebuilds the list from the
  // document and does not add to it.
  EXPECT_EQ(Categoria(*f, "4920"), "");
  EXPECT_EQ(Titulos(*f->RxMTitulos), "1333.40@11/03/2024:0");
  f->Free();
}

// The counts are compared and not the contents: with an NF-e neither the insert nor the delete
// button may change the number of titles, before or after the category is known.
TEST_F(CategoriaEntradaV3, NFeTitlesAreTheDocumentsOwn) {
  EXPECT_EQ(AbreNFe(tresItens(),
                    [&](Form& f) {
                      // Taken before the category exit, so the check also covers titles that the
                      // exit might have added.
                      const int antes = f.RxMTitulos->RecordCount();
                      EXPECT_EQ(Categoria(f, "4910", Dia(20, 11, 2024)), "");
                      f.sbInserirTitulo->Click();
                      EXPECT_EQ(f.RxMTitulos->RecordCount(), antes);
                      f.sbExcluirTitulo->Click();
                      EXPECT_EQ(f.RxMTitulos->RecordCount(), antes);
                    }),
            "");
}

TEST_F(CategoriaEntradaV3, EachCommittedSaveLearnsEveryNewComponent) {
  const std::string xml =
      troca(arquivo("cte300_autorizado.xml"), "</Comp></vPrest>",
            "</Comp><Comp><xNome>Pedágio</xNome><vComp>0.00</vComp></Comp></vPrest>");
  // what a save of the grid learns, one call per written item with that item's values
  auto salva = [&](bool falha) {
    auto* f = CTe(xml);
    // Category 4920 has nothing learned for CT-e components, so the rows counted below can only
    // come from this test.
    EXPECT_EQ(Categoria(*f, "4920", Dia(20, 3, 2024)), "");
    platform::db::TRxMemoryData& t = *f->RxMemoryData;
    EXPECT_EQ(t.RecordCount(), 3);
    const std::string erro = Erro([&] {
      // The guard rolls back when it is left without Commit. The exception thrown for falha passes
      // through it, and Erro catches it outside, after the rollback.
      platform::db::TransactionGuard tx(*platform::db::TDatabase::FindDatabase("Data_Base"));
      for (int r = 1; r <= t.RecordCount(); ++r) {
        xml_import::ParametroCte item;
        item.ProdutoDescricao = S(t, r, "ProdutoDescricao");
        item.CodigoMaterial = 49103;
        item.UnidadeMedida = "SV";
        item.CstIcms = "500";
        // Gives each row its own rate: 13, 14 and 15. The later checks expect 14 for ADVALOREM and
        // 15 for the third component, which would fail if one item's values were written for all
        // of them.
        item.AliquotaIcms = 12 + r;
        f->gravaParametrosCte(item);
      }
      // Stands for a failure later in the same transaction, after the components were written but
      // before the commit.
      if (falha) throw platform::Exception("falha depois dos itens");
      tx.Commit();
    });
    f->Free();
    return erro;
  };
  // the demo's multi-CT-e category has its own learned components (src/suite/DemoMde.cpp)
  const std::string aprendidos = "SELECT COUNT(*) FROM TALVO_MAT.PARAMETRO_IMPORT_XML_CTE WHERE "
                                 "SEQUENCIAL_CATEGORIA_ENTRADA = 4920";
  // Runs first, so that the count of 0 is taken while nothing has been committed yet.
  EXPECT_EQ(salva(true), "falha depois dos itens");
  EXPECT_EQ(Valor(aprendidos).AsInteger(), 0);
  EXPECT_EQ(salva(false), "");
  EXPECT_EQ(Valor("SELECT COUNT(*) FROM TALVO_MAT.PARAMETRO_IMPORT_XML_CTE WHERE SEQUENCIAL_CATEGORIA_ENTRADA = 4920")
                .AsInteger(),
            3);
  // each row with its own item's values; names upper-cased
  EXPECT_EQ(Valor("SELECT ALIQUOTA_ICMS FROM TALVO_MAT.PARAMETRO_IMPORT_XML_CTE WHERE "
                  "MATERIAL_DESCRICAO_DE = 'ADVALOREM'")
                .AsFloat(),
            14);
  // a third save learns nothing new; the accented component is found again
  EXPECT_EQ(salva(false), "");
  // Still 3 after another save: a component already stored is recognised and not inserted twice.
  EXPECT_EQ(Valor(aprendidos).AsInteger(), 3);
  auto* f = CTe(xml);
  EXPECT_EQ(Categoria(*f, "4920", Dia(20, 3, 2024)), "");
  // All three components now bring back material 49103 by themselves, the accented one included.
  // The streamed row number tells which one failed.
  for (int r = 1; r <= 3; ++r) EXPECT_EQ(S(*f->RxMemoryData, r, "ProdutoPara"), "49103") << r;
  EXPECT_DOUBLE_EQ(N(*f->RxMemoryData, 3, "AliquotaIcms"), 15);
  f->Free();
}

TEST_F(CategoriaEntradaV3, GridRulesOfAMappedCTe) {
  // Material 49104 is kept in KX and converts PX at 0.5; 49105 is blocked by situation I.
  // Warehouse 4901 belongs to company 1 and has the stock row of 49104, while 4902 belongs to
  // company 2 and has none.
  const char* const linhas[] = {
      "INSERT INTO TALVO_MAT.UNIDADE_MEDIDA (CODIGO_UNIDADE_MEDIDA, DESCRICAO) VALUES ('KX', 'QUILO XML')",
      "INSERT INTO TALVO_MAT.UNIDADE_MEDIDA (CODIGO_UNIDADE_MEDIDA, DESCRICAO) VALUES ('PX', 'PECA XML')",
      "INSERT INTO TALVO_MAT.ALMOXARIFADO (CODIGO_ALMOXARIFADO, NOME, CODIGO_EMPRESA) VALUES (4901, 'XML 1', 1)",
      "INSERT INTO TALVO_MAT.ALMOXARIFADO (CODIGO_ALMOXARIFADO, NOME, CODIGO_EMPRESA) VALUES (4902, 'XML 2', 2)",
      "INSERT INTO TALVO_MAT.MATERIAL (CODIGO_MATERIAL, NOME, CODIGO_UNIDADE_MEDIDA, SITUACAO, APLICACAO_DIRETA, "
      "CODIGO_ALMOXARIFADO) VALUES (49104, 'BALDE XML', 'KX', 'D', 0, 4901)",
      "INSERT INTO TALVO_MAT.MATERIAL (CODIGO_MATERIAL, NOME, CODIGO_UNIDADE_MEDIDA, SITUACAO) "
      "VALUES (49105, 'BLOQUEADO XML', 'KX', 'I')",
      "INSERT INTO TALVO_MAT.CONVERSAO_UNIDADE (CODIGO_MATERIAL, UNIDADE_MEDIDA_CONVERSAO, FATOR_CONVERSAO) "
      "VALUES (49104, 'KX', 1)",
      "INSERT INTO TALVO_MAT.CONVERSAO_UNIDADE (CODIGO_MATERIAL, UNIDADE_MEDIDA_CONVERSAO, FATOR_CONVERSAO) "
      "VALUES (49104, 'PX', 0.5)",
      "INSERT INTO TALVO_MAT.ESTOQUE (CODIGO_MATERIAL, CODIGO_ALMOXARIFADO, ATIVO) VALUES (49104, 4901, 1)",
  };
  for (const char* l : linhas) Exec(l);
  auto* f = CTe(arquivo("cte300_autorizado.xml"));
  EXPECT_EQ(Categoria(*f, "4920", Dia(20, 3, 2024)), "");
  platform::db::TRxMemoryData& t = *f->RxMemoryData;
  auto campo = [&](const char* c) { return t.FieldByName(c).AsString(); };
  // Edits one cell of the current row the way the grid does and returns the error text. When the
  // assignment raises, Post is skipped and the row stays in edit state, so refused changes below
  // are followed by t.Cancel().
  auto muda = [&](const char* c, const std::string& v) {
    return Erro([&] {
      t.Edit();
      t.FieldByName(c).SetAsString(v);
      t.Post();
    });
  };
  t.First();
  // the document unit converts: it becomes the company unit, with its factor
  ASSERT_EQ(muda("UnidadeMedida", "px"), "");
  // The order of these two edits matters: the document unit must be in the row before the material
  // is typed, because the material's handler looks for a conversion of that unit. Typed in lower
  // case, it still finds PX.
  ASSERT_EQ(muda("ProdutoPara", "49104"), "");
  // KX is the material's own unit and PX the document's, with factor 0.5. One unit bought becomes
  // 1 x 0.5 = 0.5 converted; warehouse 4901 and direct application 0 come from the material.
  EXPECT_EQ(campo("DescricaoProdutoPara") + " " + campo("UnidadeEstoque") + " " + campo("UnidadeMaterial") + " " +
                campo("FatorConversao") + " " + campo("QuantidadeCompra") + " " + campo("QuantidadeConvertida") +
                " " + campo("CodigoAlmoxarifado") + " " + campo("AplicacaoDireta"),
            "BALDE XML KX PX 0,5 1 0,5 4901 0");
  // quantities follow the factor, three decimals; clearing the factor keeps them
  t.Edit();
  // Quantity and factor each run the recalculation: 3 x 2.5 is 7.5, and 10 x 0.33333 is 3.3333,
  // kept as 3.333.
  t.FieldByName("ProdutoQtde").SetAsFloat(3);
  t.FieldByName("FatorConversao").SetAsFloat(2.5);
  EXPECT_DOUBLE_EQ(t.FieldByName("QuantidadeConvertida").AsFloat(), 7.5);
  t.FieldByName("ProdutoQtde").SetAsFloat(10);
  t.FieldByName("FatorConversao").SetAsFloat(0.33333);
  EXPECT_DOUBLE_EQ(t.FieldByName("QuantidadeConvertida").AsFloat(), 3.333);
  t.FieldByName("FatorConversao").Clear();
  EXPECT_DOUBLE_EQ(t.FieldByName("QuantidadeConvertida").AsFloat(), 3.333);
  t.Post();
  // a unit the material does not convert is refused
  EXPECT_EQ(muda("UnidadeMaterial", "SV"), "Unidade de Medida não cadastrada para este material!");
  // The refused unit has not replaced the previous one, even before the Cancel.
  EXPECT_EQ(campo("UnidadeMaterial"), "PX");
  t.Cancel();
  // a blocked material is refused and the mapping emptied
  EXPECT_EQ(muda("ProdutoPara", "49105"), "Material não existe ou está bloqueado!");
  // Here the refusal empties the cells, in contrast to the unit above, so a blocked material
  // cannot stay in the row with an old description.
  EXPECT_EQ(campo("ProdutoPara") + campo("DescricaoProdutoPara"), "");
  t.Cancel();
  // the CFOP must be a registered entry CFOP of the supplier's state
  EXPECT_EQ(muda("CfopPara", "1999"), "CFOP Inválido, ou não cadastrado!");
  t.Cancel();
  EXPECT_EQ(muda("CfopPara", "1556"), "");
  // the tax situations must exist; a CT-e's untaxed ICMS has no rate
  EXPECT_EQ(muda("IcmsPara", "999"), "ICMS inválido.");
  EXPECT_EQ(campo("IcmsPara"), "");  // the refused code is not taken
  t.Cancel();
  EXPECT_EQ(muda("IpiPara", "77"), "IPI inválido.");
  t.Cancel();
  EXPECT_EQ(muda("CofinsPara", "99"), "PIS/Cofins inválido.");
  t.Cancel();
  t.Edit();
  // A rate is stored first, so that the 0 expected after choosing 090 is the effect of the choice
  // and not what the cell held before.
  t.FieldByName("AliquotaIcms").SetAsFloat(12);
  t.Post();
  EXPECT_EQ(muda("IcmsPara", "090"), "");
  EXPECT_DOUBLE_EQ(t.FieldByName("AliquotaIcms").AsFloat(), 0);
  // The column is locked along with the rate, and choosing 500 unlocks it again two lines below.
  // The switch belongs to the column, so it shows the state of the row edited last.
  EXPECT_FALSE(f->ColunaItem("AliquotaIcms")->Options.Editing);
  EXPECT_EQ(muda("IcmsPara", "500"), "");
  EXPECT_TRUE(f->ColunaItem("AliquotaIcms")->Options.Editing);
  // a taxed PIS/COFINS brings its rates, and the net value as the base
  EXPECT_EQ(muda("CofinsPara", "56"), "");
  EXPECT_DOUBLE_EQ(t.FieldByName("AliquotaPis").AsFloat(), 1.65);
  // The base is the row's net value, 1200.00 of the first component.
  EXPECT_DOUBLE_EQ(t.FieldByName("BaseCalculoPIS").AsFloat(), 1200);
  EXPECT_DOUBLE_EQ(t.FieldByName("AliquotaCofins").AsFloat(), 7.6);
  // a typed material that is not a number fails the conversion; a direct one shows its distribution
  EXPECT_NE(muda("ProdutoPara", "49A"), "");
  t.Cancel();
  // The flag is changed in the database after the material was mapped once, so the distribution
  // box can only appear if typing the material reads it again.
  Exec("UPDATE TALVO_MAT.MATERIAL SET APLICACAO_DIRETA = 1 WHERE CODIGO_MATERIAL = 49104");
  EXPECT_EQ(muda("ProdutoPara", "49104"), "");
  EXPECT_TRUE(f->GBDistribuicao->Visible());
  // the remittance note must be the supplier's outgoing storage note of the material
  Exec("INSERT INTO TALVO_FIN.CLIENTE (CODIGO_CLIENTE, ID_ENTIDADE) VALUES (4903, 4903)");
  // A remittance note is recognised through a chain: note 777 of customer 4903, who shares the
  // carrier's entity, under an order category marked as storage remittance, with an item whose
  // product is material 49104. The rows up to the item build that chain.
  Exec("INSERT INTO TALVO_VEN.CATEGORIA_PEDIDO (SEQUENCIAL_CATEGORIA_PEDIDO, REMESSA_ARMAZENAGEM) VALUES (4901, 1)");
  Exec("INSERT INTO TALVO_MAT.NOTA_SAIDA (SEQUENCIAL_NOTA_SAIDA, NOTA_SAIDA, SITUACAO, CODIGO_CLIENTE, "
       "SEQUENCIAL_CATEGORIA_PEDIDO, DATA_SAIDA) VALUES (49001, 777, 'I', 4903, 4901, DATE '2024-03-01')");
  Exec("INSERT INTO TALVO_VEN.PRODUTO (CODIGO_PRODUTO, CODIGO_MATERIAL) VALUES (49001, 49104)");
  Exec("INSERT INTO TALVO_VEN.ITEM_SAIDA_PRODUTO (SEQUENCIAL_ITEM_SAIDA, SEQUENCIAL_NOTA_SAIDA, CODIGO_PRODUTO) "
       "VALUES (49001, 49001, 49001)");
  EXPECT_EQ(muda("NotaRemessa", "777"), "");
  EXPECT_EQ(campo("SequencialNotaSaida"), "49001");
  EXPECT_EQ(muda("NotaRemessa", "778"), "Nota Remessa inválido ou não localizada.");
  // A refused number also clears the key found for 777, so the row cannot point at a note that is
  // no longer typed in it.
  EXPECT_EQ(campo("SequencialNotaSaida"), "");
  t.Cancel();
  // the save's item checks
  EXPECT_TRUE(f->verificaAlmoxarifadoMaterial(4901, 49104));
  // This global flag turns the refusal into an exception, because no clerk is there to answer a
  // box. Without it the same check shows a box and returns false, as
  // EveryRowRefreshedAndTheWarehouseOfNoOrder expects. It is put back to false so that later tests
  // do not inherit it.
  entry_invoice::ImportacaoMultiCTe = true;
  EXPECT_EQ(Erro([&] { f->verificaAlmoxarifadoMaterial(4902, 49104); }),
            "ATENÇÃO: O almoxarifado 4902 não está permitido para o material/produto 49104!\r\n"
            "Verifique no Cadastro de Materiais, aba Estoque, os almoxarifados permitidos.");
  entry_invoice::ImportacaoMultiCTe = false;
  // The unit is accepted in lower case although it is registered as PX.
  EXPECT_EQ(Erro([&] { f->validaUnidadeMedida("px"); }), "");
  EXPECT_EQ(Erro([&] { f->validaUnidadeMedida("zz"); }), "Unidade de Medida informada não existe! Por Favor verifique!");
  // With 0 the quantity is converted by the material's factor: 4 x 0.5 is 2. The same call with 1
  // gives 0.
  f->calcula_qtd = 0;
  EXPECT_DOUBLE_EQ(f->retornaQtd("PX", 49104, 4, 0), 2);
  f->calcula_qtd = 1;
  EXPECT_DOUBLE_EQ(f->retornaQtd("PX", 49104, 4, 0), 0);
  f->Free();
}

TEST_F(CategoriaEntradaV3, CategoryBoxesAndTheDirectOrderOfTheMemo) {
  Exec("INSERT INTO TALVO_MAT.CATEGORIA_NOTA_ENTRADA (SEQUENCIAL_CATEGORIA_ENTRADA, DESCRICAO, "
       "SOLICITAR_BOLETIM_OCORRENCIA, CONTRATO_DESPESA, EXIGE_ORDEM_COMPRA_ANIMAIS) VALUES "
       "(4961, 'DEVOLUCAO XML', 1, 0, 0)");
  Exec("INSERT INTO TALVO_MAT.CATEGORIA_NOTA_ENTRADA (SEQUENCIAL_CATEGORIA_ENTRADA, DESCRICAO, "
       "SOLICITAR_BOLETIM_OCORRENCIA, CONTRATO_DESPESA, EXIGE_ORDEM_COMPRA_ANIMAIS) VALUES "
       "(4962, 'CONTRATO XML', 0, 1, 0)");
  Exec("INSERT INTO TALVO_MAT.CATEGORIA_NOTA_ENTRADA (SEQUENCIAL_CATEGORIA_ENTRADA, DESCRICAO, "
       "SOLICITAR_BOLETIM_OCORRENCIA, CONTRATO_DESPESA, EXIGE_ORDEM_COMPRA_ANIMAIS) VALUES "
       "(4963, 'GADO XML', 1, 0, 1)");
  Exec("INSERT INTO TALVO_MAT.ORDEM_COMPRA (ANO_ORDEM_COMPRA, NUMERO_ORDEM_COMPRA, NUMERO_ORDEM, CODIGO_EMPRESA, "
       "CODIGO_FORNECEDOR, DIRETA) VALUES (2024, 91, '2024/91', 1, 4901, 0)");
  Exec("INSERT INTO TALVO_MAT.ORDEM_COMPRA (ANO_ORDEM_COMPRA, NUMERO_ORDEM_COMPRA, NUMERO_ORDEM, CODIGO_EMPRESA, "
       "CODIGO_FORNECEDOR, DIRETA) VALUES (2024, 90, '2024/90', 1, 4901, 1)");
  EXPECT_EQ(AbreNFe(tresItens(),
                    [&](Form& f) {
                      // Writes five digits for the visible boxes, in the order orders, B.O.,
                      // contract, cattle orders, financial rule, then three for the flags of B.O.,
                      // contract and cattle. "01000 100" is a category that asks for a B.O. and
                      // shows that box alone.
                      auto caixas = [&] {
                        std::string s;
                        for (TGroupBox* g : {f.gbOrdemCompra, f.gbBoletimOcorrencia, f.gbContratoDespesas,
                                             f.gbOrdemCompraAnimais, f.GRB_RegraFinanceira})
                          s += g->Visible() ? "1" : "0";
                        return s + " " + std::to_string(f.solicita_boletim_ocorrencia) +
                               std::to_string(f.contrato_despesa) + std::to_string(f.ordem_compra_animais);
                      };
                      // Category 4963 asks for both a B.O. and a cattle order, yet just the cattle
                      // box and flag are expected: the cattle order takes precedence.
                      const struct {
                        const char* categoria;
                        const char* esperado;
                      } casos[] = {{"4910", "10000 000"}, {"4961", "01000 100"}, {"4962", "00100 010"},
                                   {"4963", "00010 001"}};
                      // All categories run on the same form, so each round also checks that the
                      // box of the previous category is hidden again.
                      for (const auto& c : casos) {
                        EXPECT_EQ(Categoria(f, c.categoria, Dia(20, 11, 2024)), "");
                        EXPECT_EQ(caixas(), c.esperado) << c.categoria;
                      }
                      // the memo's first order decides, hostile lines name nothing
                      for (const auto& [memo, direta] :
                           {std::pair<std::vector<std::string>, int>{{"2024/91", "2024/90"}, 0},
                            {{"' OR 1=1 --", "2024/90", "2024/91"}, 1},
                            {{"9999/1"}, 0}}) {
                        // The memo is emptied for each round, as its first line is what decides.
                        // Order 2024/91 is not direct and 2024/90 is. A line that matches no order
                        // is passed over, so in the second list 2024/90 decides, and a list
                        // without a known order gives 0.
                        f.Memo_OrdemCompra->Lines().Clear();
                        for (const std::string& l : memo) f.Memo_OrdemCompra->Lines().Add(l);
                        f.verificaOrdemCompraDireta();
                        EXPECT_EQ(f.ordemCompraDireta, direta) << memo[0];
                      }
                      // Starts with a value that is no order number, so the check can tell that
                      // the call wrote its result.
                      std::string numero = "x";
                      f.BuscaNumeroOrdemCompra("2024/90", numero);
                      EXPECT_EQ(numero, "2024/90");
                      f.BuscaNumeroOrdemCompra("' OR 1=1", numero);
                      // An unknown number empties the output instead of leaving the 2024/90 found
                      // before.
                      EXPECT_EQ(numero, "");
                      EXPECT_FALSE(f.CategoriaExigeOrdemCompra(4910));
                    }),
            "");
}

TEST_F(CategoriaEntradaV3, ReferencedDocumentsOfACTe) {
  Exec("INSERT INTO TALVO_MAT.CATEGORIA_NOTA_ENTRADA (SEQUENCIAL_CATEGORIA_ENTRADA, DESCRICAO, "
       "RELACIONAR_DOCUMENTOS) VALUES (4950, 'FRETE COM DOCUMENTOS XML', 1)");
  Exec("INSERT INTO TALVO_NFE.NOTA_FISCAL (ID_NOTA_FISCAL, CODIGO_EMPRESA, CHAVE_ACESSO, SERIE, NUMERO_DOCUMENTO, "
       "DATA_EMISSAO, TIPO_DOCUMENTO, SEQUENCIAL_NOTA) VALUES (49001, 1, "
       "'35240376543210000198550030000456781135724680', '3', 45678, DATE '2024-03-08', 0, 49001)");
  Exec("INSERT INTO TALVO_PEC.NOTA_FISCAL_PRODUTOR (ID_NOTA_FISCAL_PRODUTOR, NUMERO, SERIE, ESPECIE, DATA_EMISSAO, "
       "VALOR_TOTAL) VALUES (49001, 8841, '1', 'NF', DATE '2024-03-08', 21400)");
  Exec("INSERT INTO TALVO_PEC.NOTA_FISCAL_PRODUTOR (ID_NOTA_FISCAL_PRODUTOR, NUMERO, SERIE, ESPECIE, DATA_EMISSAO, "
       "VALOR_TOTAL) VALUES (49002, 125, '3', 'NFP', DATE '2024-03-09', 100)");
  // Two entry invoices to hang the documents on: 49003 takes them as the CT-e lists them, 49004
  // takes them after one value has been altered. Separate numbers keep the two results apart.
  for (int n : {49003, 49004})
    Exec("INSERT INTO TALVO_MAT.NOTA_ENTRADA (SEQUENCIAL_NOTA_ENTRADA, CODIGO_EMPRESA, CODIGO_FORNECEDOR) "
         "VALUES (:n, 1, 4903)",
         {{"n", Variant(n)}});
  auto* f = CTe(arquivo("cte300_autorizado.xml"));
  EXPECT_EQ(Categoria(*f, "4950", Dia(20, 3, 2024)), "");
  // Reads back what was written for one invoice, columns joined by commas and rows by " | ", in
  // the order of their ids. A null column shows as nothing between two commas.
  auto gravados = [&](int nota) {
    std::string s;
    auto q = core::NovaQuery();
    q->SQL.SetText(
        "SELECT TIPO, MODELO, CHAVE_ACESSO, NOTA_ENTRADA_RELACIONADA, ID_NOTA_FISCAL_PRODUTOR, NUMERO_DOCUMENTO "
        "FROM TALVO_MAT.NOTA_ENTRADA_DOCUMENTOS WHERE SEQUENCIAL_NOTA_ENTRADA = " +
        std::to_string(nota) + " ORDER BY ID_NOTA_ENTRADA_DOCUMENTOS");
    q->Open();
    for (q->First(); !q->Eof(); q->Next()) {
      s += s.empty() ? "" : " | ";
      for (int c = 0; c < q->FieldCount(); ++c) s += (c ? "," : "") + q->Fields(c).AsString();
    }
    return s;
  };
  // each producer note with its own value; a key found nowhere keeps key and model
  f->GravaDocumentosReferenciados(49003);
  // Producer note 8841 is found and linked by its id (R). Note 125 exists with a value of 100 but
  // is not linked, so it is kept as typed, with its number (I). The first NF-e key leads to the
  // registered document and its note 49001 (E), and the second key is not registered.
  EXPECT_EQ(gravados(49003),
            "R,NF,,,49001, | I,NFP,,,,125 | E,NFE,35240376543210000198550030000456781135724680,49001,, | "
            "I,NFE,35240376543210000198550030000456791246813572,,,");
  // a value that is not a number finds nothing and reaches no statement text
  platform::db::TRxMemoryData& r = *f->RxMemoryDocRelacionados;
  // The first referenced document is producer note 8841, which the earlier call had linked.
  r.First();
  r.Edit();
  r.FieldByName("Valor").SetAsString("21400.00 or 1=1");
  r.Post();
  f->GravaDocumentosReferenciados(49004);
  EXPECT_EQ(gravados(49004).substr(0, 14), "I,NF,,,,8841 |");
  f->Free();
}

TEST_F(CategoriaEntradaV3, F3OpensTheCategorySearchAndAChoiceRunsTheExit) {
  platform::vcl::Application->CreateForm(core::F_PesquisaGlobal5);
  EXPECT_EQ(AbreNFe(tresItens(),
                    [&](Form& f) {
                      // The date goes in before the search, so that the exit run by the choice has
                      // all it needs to map.
                      f.edt_Data->SetDate(Dia(20, 11, 2024));
                      // A second driver inside the form's handler answers the search dialog, which
                      // opens on top of the import form.
                      TScriptedDriver script;
                      script.On("F_PesquisaGlobal5", [](TCustomForm& d) {
                        platform::db::TQuery& q = *core::F_PesquisaGlobal5->Query;
                        // Moves the search's result to category 4910 before OK is pressed, since
                        // the dialog returns its current row.
                        ASSERT_TRUE(q.Locate("Código", Variant(4910)));
                        UserClick(d, "B_OK");
                      });
                      // The key is passed as a variable because a VCL key handler takes it by
                      // reference and may change it.
                      WORD k = VK_F3;
                      f.edt_CategoriaEntrada->KeyDown(k, 0);
                      EXPECT_TRUE(script.Done()) << script.Pending();
                      EXPECT_EQ(f.edt_CategoriaEntrada->Text(), "4910");
                      // The choice does more than fill in the code: the exit has run, so the three
                      // items are mapped and the label is gone.
                      EXPECT_EQ(f.RxMemoryData->RecordCount(), 3);
                      EXPECT_FALSE(f.lbPreenchimento->Visible());
                    }),
            "");
  // The search form was created through the application for this test. FreeAndNil also resets its
  // variable, so nothing later finds a pointer to a freed form.
  FreeAndNil(core::F_PesquisaGlobal5);
}

// Rule 7 by the memo's orders: a direct order takes the order item's application and the material's warehouse
// when it is the company's; an order that is not direct takes the purchase request's.
TEST_F(CategoriaEntradaV3, WarehouseAndApplicationByTheListedOrders) {
  // Order 2024/80 is direct and its item says 'A'. Order 2024/81 is not, and its item 4981 leads
  // to a purchase request of type 2 for warehouse 4942. The materials' own warehouse is 4941, so
  // 4942 can come from the request alone.
  const char* const linhas[] = {
      "INSERT INTO TALVO_MAT.ALMOXARIFADO (CODIGO_ALMOXARIFADO, NOME, CODIGO_EMPRESA) VALUES (4941, 'CENTRAL', 1)",
      "INSERT INTO TALVO_MAT.ALMOXARIFADO (CODIGO_ALMOXARIFADO, NOME, CODIGO_EMPRESA) VALUES (4942, 'OBRA', 1)",
      "UPDATE TALVO_MAT.MATERIAL SET CODIGO_ALMOXARIFADO = 4941 WHERE CODIGO_MATERIAL IN (49101, 49102)",
      "INSERT INTO TALVO_MAT.ORDEM_COMPRA (ANO_ORDEM_COMPRA, NUMERO_ORDEM_COMPRA, NUMERO_ORDEM, CODIGO_EMPRESA, "
      "CODIGO_FORNECEDOR, DIRETA) VALUES (2024, 80, '2024/80', 1, 4901, 1)",
      "INSERT INTO TALVO_MAT.ORDEM_COMPRA (ANO_ORDEM_COMPRA, NUMERO_ORDEM_COMPRA, NUMERO_ORDEM, CODIGO_EMPRESA, "
      "CODIGO_FORNECEDOR, DIRETA) VALUES (2024, 81, '2024/81', 1, 4901, 0)",
      "INSERT INTO TALVO_MAT.ITEM_COMPRA (ID_ITEM_COMPRA, ANO_ORDEM_COMPRA, NUMERO_ORDEM_COMPRA, CODIGO_MATERIAL, "
      "TIPO_APLICACAO) VALUES (4980, 2024, 80, 49101, 'A')",
      "INSERT INTO TALVO_MAT.ITEM_COMPRA (ID_ITEM_COMPRA, ANO_ORDEM_COMPRA, NUMERO_ORDEM_COMPRA, CODIGO_MATERIAL, "
      "TIPO_APLICACAO) VALUES (4981, 2024, 81, 49101, NULL)",
      "INSERT INTO TALVO_MAT.SOLICITACAO_COMPRA (ID_SOLICITACAO_COMPRA, ID_ITEM_COMPRA, TIPO, CODIGO_MATERIAL, "
      "CODIGO_ALMOXARIFADO) VALUES (4981, 4981, 2, 49101, 4942)",
  };
  for (const char* l : linhas) Exec(l);
  EXPECT_EQ(AbreNFe(tresItens(),
                    [&](Form& f) {
                      ASSERT_EQ(Categoria(f, "4910", Dia(20, 11, 2024)), "");
                      platform::db::TRxMemoryData& t = *f.RxMemoryData;
                      // Writes the given orders into the memo, goes to item 1, runs the material's
                      // change again and returns "warehouse/direct application/direct order".
                      // "4942/1/0" means warehouse 4942, applied directly, by an order that is not
                      // direct.
                      auto linha = [&](const std::vector<std::string>& memo) {
                        f.Memo_OrdemCompra->Lines().Clear();
                        for (const std::string& l : memo) f.Memo_OrdemCompra->Lines().Add(l);
                        t.SetRecNo(1);
                        f.rxmDataProdutoChange();
                        return S(t, 1, "CodigoAlmoxarifado") + "/" + S(t, 1, "AplicacaoDireta") + "/" +
                               std::to_string(f.ordemCompraDireta);
                      };
                      // With an empty memo the material decides both: its warehouse 4941 and its
                      // direct application 0.
                      EXPECT_EQ(linha({}), "4941/0/0");                    // the material's own
                      EXPECT_EQ(linha({"2024/80"}), "4941/1/1");           // direct: the order item's 'A'
                      EXPECT_EQ(linha({"2024/81"}), "4942/1/0");  // not direct: the request's type 2 and warehouse
                      // The last character is ordemCompraDireta. Here 2024/81 comes first and is
                      // not direct, so the direct order after it has no say.
                      EXPECT_EQ(linha({"2024/81", "2024/80"}).back(), '0');  // the memo's first order decides
                      EXPECT_EQ(linha({"' OR 1=1 --"}), "4941/0/0");       // a hostile line names no order
                    }),
            "");
}

// Without orders a material kept in another company's warehouse takes the company's lowest (or a company-less
// one) that stocks it, else its own. The refresh of every row skips rows without material, binds the document
// unit as it stands and empties, with a box, a row whose material was blocked meanwhile.
TEST_F(CategoriaEntradaV3, EveryRowRefreshedAndTheWarehouseOfNoOrder) {
  // Material 49101 is kept in 4943 of company 2. Of the others, 4944 is the lowest of company 1
  // but has no stock row, 4945 has one marked inactive and 4946 belongs to no company. The unit UN
  // is added with a conversion, as the document uses it.
  const char* const linhas[] = {
      "INSERT INTO TALVO_MAT.ALMOXARIFADO (CODIGO_ALMOXARIFADO, NOME, CODIGO_EMPRESA) VALUES (4943, 'OUTRA', 2)",
      "INSERT INTO TALVO_MAT.ALMOXARIFADO (CODIGO_ALMOXARIFADO, NOME, CODIGO_EMPRESA) VALUES (4944, 'SEM ESTOQUE', 1)",
      "INSERT INTO TALVO_MAT.ALMOXARIFADO (CODIGO_ALMOXARIFADO, NOME, CODIGO_EMPRESA) VALUES (4945, 'CENTRAL', 1)",
      "INSERT INTO TALVO_MAT.ALMOXARIFADO (CODIGO_ALMOXARIFADO, NOME, CODIGO_EMPRESA) VALUES (4946, 'COMUM', NULL)",
      "UPDATE TALVO_MAT.MATERIAL SET CODIGO_ALMOXARIFADO = 4943 WHERE CODIGO_MATERIAL = 49101",
      "INSERT INTO TALVO_MAT.ESTOQUE (CODIGO_MATERIAL, CODIGO_ALMOXARIFADO, ATIVO) VALUES (49101, 4946, 1)",
      "INSERT INTO TALVO_MAT.ESTOQUE (CODIGO_MATERIAL, CODIGO_ALMOXARIFADO, ATIVO) VALUES (49101, 4945, 0)",
      "INSERT INTO TALVO_MAT.UNIDADE_MEDIDA (CODIGO_UNIDADE_MEDIDA, DESCRICAO) SELECT 'UN', 'UNIDADE' FROM DUAL "
      "WHERE NOT EXISTS (SELECT 1 FROM TALVO_MAT.UNIDADE_MEDIDA WHERE CODIGO_UNIDADE_MEDIDA = 'UN')",
      "INSERT INTO TALVO_MAT.CONVERSAO_UNIDADE (CODIGO_MATERIAL, UNIDADE_MEDIDA_CONVERSAO, FATOR_CONVERSAO) "
      "VALUES (49101, 'UN', 12)",
  };
  for (const char* l : linhas) Exec(l);
  EXPECT_EQ(AbreNFe(tresItens(),
                    [&](Form& f) {
                      ASSERT_EQ(Categoria(f, "4910", Dia(20, 11, 2024)), "");
                      platform::db::TRxMemoryData& t = *f.RxMemoryData;
                      // Shows item 1's warehouse and unit, then the materials of items 3 and 2, in
                      // that order. Item 2 has no material, so the string ends with the slash.
                      auto linha = [&] {
                        return S(t, 1, "CodigoAlmoxarifado") + "/" + S(t, 1, "UnidadeMaterial") + "/" +
                               S(t, 3, "ProdutoPara") + "/" + S(t, 2, "ProdutoPara");
                      };
                      // the stock rows decide, whatever their state
                      EXPECT_EQ(linha(), "4945/UN/49102/");
                      // Without stock rows no other warehouse qualifies, and the material's own
                      // 4943 is expected although it belongs to company 2.
                      Exec("DELETE FROM TALVO_MAT.ESTOQUE WHERE CODIGO_MATERIAL = 49101");
                      t.SetRecNo(1);
                      t.Edit();
                      t.FieldByName("UnidadeMedida").SetAsString("un");
                      t.Post();
                      // typed: the unit upper-cased converts
                      f.rxmDataProdutoChange();
                      EXPECT_EQ(linha(), "4943/UN/49102/");
                      // every row: "un" as it stands does not, the main unit is taken; 49102 is blocked now
                      Exec("UPDATE TALVO_MAT.MATERIAL SET SITUACAO = 'I' WHERE CODIGO_MATERIAL = 49102");
                      // Drops earlier entries, so the boxes counted below belong to the refresh of
                      // all rows.
                      platform::vcl::ClearTranscript();
                      t.SetRecNo(1);
                      f.atualizaMateriaisItens();
                      EXPECT_EQ(linha(), "4943/PC//");
                      // The refresh goes through the whole table and comes back to the row it
                      // started from.
                      EXPECT_EQ(t.RecNo(), 1);
                      int caixas = 0;
                      for (const platform::vcl::TranscriptEntry& e : platform::vcl::Transcript())
                        if (e.kind == platform::vcl::DialogKind::MessageBox) {
                          // One box is expected for three rows: item 1 resolves, item 2 has no
                          // material and is skipped, and item 3's material has just been blocked.
                          ++caixas;
                          EXPECT_EQ(e.caption + ": " + e.text, "Material: Material não existe ou está bloqueado!");
                        }
                      EXPECT_EQ(caixas, 1);
                      // a CFOP typed before the load's check is taken unchecked; an NF-e's CST locks its rate
                      f.Confere = false;
                      // Confere switches the check off: 1999 is not registered and would raise
                      // "CFOP Inválido" otherwise. It is turned back on before the ICMS situation
                      // is edited.
                      t.Edit();
                      t.FieldByName("CfopPara").SetAsString("1999");
                      t.Post();
                      EXPECT_EQ(S(t, 1, "CfopPara"), "1999");
                      f.Confere = true;
                      t.Edit();
                      t.FieldByName("IcmsPara").SetAsString("090");
                      t.Post();
                      EXPECT_FALSE(f.ColunaItem("AliquotaIcms")->Options.Editing);
                      // a warehouse without the material's stock row: an information box, refused
                      platform::vcl::ClearTranscript();
                      // In single-import mode the refusal is a box and a false result; the count
                      // below makes sure it was shown once.
                      EXPECT_FALSE(f.verificaAlmoxarifadoMaterial(4944, 49101));
                      EXPECT_EQ(Vezes("ATENÇÃO: O almoxarifado 4944 não está permitido para o material/produto 49101!"),
                                1);
                    }),
            "");
}

// A material typed in the grid resolves every row again (a name changed meanwhile reaches the other rows);
// a cell emptied refreshes nothing.
TEST_F(CategoriaEntradaV3, MaterialTypedInTheGridRefreshesEveryRow) {
  EXPECT_EQ(AbreNFe(tresItens(),
                    [&](Form& f) {
                      ASSERT_EQ(Categoria(f, "4910", Dia(20, 11, 2024)), "");
                      platform::db::TRxMemoryData& t = *f.RxMemoryData;
                      ASSERT_EQ(S(t, 3, "ProdutoPara"), "49102");
                      auto& grade = *f.cxGrid1DBBandedTableView1;
                      // The name changes in the database while row 3 already shows the old one,
                      // which makes it visible whether that row is read again.
                      Exec("UPDATE TALVO_MAT.MATERIAL SET NOME = 'ARRUELA LISA XML' WHERE CODIGO_MATERIAL = 49102");
                      // The grid counts its records from 0, so this types into the second item,
                      // the one without a material.
                      grade.UserSetValue(1, f.ColunaItem("ProdutoPara"), Variant("49101"));
                      // Posts the pending edit, so that the table holds the typed value before it
                      // is read.
                      t.CheckBrowseMode();
                      EXPECT_EQ(S(t, 2, "ProdutoPara") + " " + S(t, 2, "DescricaoProdutoPara") + " / " +
                                    S(t, 3, "DescricaoProdutoPara"),
                                "49101 PARAFUSO SEXTAVADO XML / ARRUELA LISA XML");
                      Exec("UPDATE TALVO_MAT.MATERIAL SET NOME = 'ARRUELA XML' WHERE CODIGO_MATERIAL = 49102");
                      // The name has been changed back first. Row 3 still showing ARRUELA LISA XML
                      // proves that emptying a cell sets off no refresh.
                      grade.UserSetValue(0, f.ColunaItem("ProdutoPara"), Variant(""));
                      t.CheckBrowseMode();
                      EXPECT_EQ(S(t, 1, "ProdutoPara") + " / " + S(t, 3, "DescricaoProdutoPara"), " / ARRUELA LISA XML");
                    }),
            "");
}

// The pickers: an order of the issuer's family into the order table (the memo follows), a sales return of the
// issuer as a customer, a cattle order, a contract and its installment; hostile values find nothing.
TEST_F(CategoriaEntradaV3, PickersOfOrdersReturnsCattleAndContract) {
  // The rows form one case for each picker: an approved order with 6 of 10 units still open, a
  // return with an item (4971) and one without (4972), a cattle order with its breeder and
  // property, and a contract with an open and a settled installment.
  const char* const linhas[] = {
      "INSERT INTO TALVO_MAT.ORDEM_COMPRA (ANO_ORDEM_COMPRA, NUMERO_ORDEM_COMPRA, NUMERO_ORDEM, CODIGO_EMPRESA, "
      "CODIGO_FORNECEDOR, ENVIADA, APROVADO, VALOR_TOTAL, CODIGO_EMPENHO, DIRETA) "
      "VALUES (2024, 95, '2024/95', 1, 4901, 1, 'S', 50, 7, 0)",
      "INSERT INTO TALVO_MAT.ITEM_COMPRA (ID_ITEM_COMPRA, ANO_ORDEM_COMPRA, NUMERO_ORDEM_COMPRA, CODIGO_MATERIAL, "
      "QUANTIDADE, QUANTIDADE_RECEBIDA, VALOR_UNITARIO, APROVADO) VALUES (4995, 2024, 95, 49101, 10, 4, 5, 1)",
      "INSERT INTO TALVO_FIN.CLIENTE (CODIGO_CLIENTE, RAZAO_SOCIAL, CGC, ID_ENTIDADE) "
      "VALUES (4901, 'FORNECEDOR XML LTDA', '12345678000195', 4901)",
      "INSERT INTO TALVO_VEN.BOLETIM_OCORRENCIA_DEV (ID_BOLETIM_OCORRENCIA_DEV, OPERACAO, DATA, SEQUENCIAL_PEDIDO, "
      "CODIGO_CLIENTE, CODIGO_EMPRESA, GERA_RECEPCAO_FISICA, NOTA_ENTRADA) "
      "VALUES (4971, 'P', DATE '2024-11-10', 4971, 4901, 1, 1, 0)",
      "INSERT INTO TALVO_VEN.BOLETIM_OCORRENCIA_DEV_ITEM (ID_BOLETIM_OCORRENCIA_DEV_ITEM, ID_BOLETIM_OCORRENCIA_DEV, "
      "CODIGO_PRODUTO) VALUES (4971, 4971, 1)",
      "INSERT INTO TALVO_VEN.BOLETIM_OCORRENCIA_DEV (ID_BOLETIM_OCORRENCIA_DEV, OPERACAO, CODIGO_CLIENTE, "
      "CODIGO_EMPRESA, NOTA_ENTRADA) VALUES (4972, 'I', 4901, 1, 0)",
      "INSERT INTO TALVO_MAT.NOTA_SAIDA (SEQUENCIAL_NOTA_SAIDA, NOTA_SAIDA, SEQUENCIAL_PEDIDO) VALUES (4971, 777, 4971)",
      "INSERT INTO TALVO_VEN.ENTIDADE (ID_ENTIDADE, NOME) VALUES (4981, 'JOSE PECUARISTA')",
      "INSERT INTO TALVO_PEC.PECUARISTA (ID_ENTIDADE, ID_PECUARISTA) VALUES (4981, 4981)",
      "INSERT INTO TALVO_PEC.PROPRIEDADE_RURAL (ID_PROPRIEDADE_RURAL, DESCRICAO, ID_PECUARISTA) "
      "VALUES (4981, 'FAZENDA BOA VISTA', 4981)",
      "INSERT INTO TALVO_PEC.ORDEM_COMPRA_GADO (ID_ORDEM_COMPRA_GADO, ID_PROPRIEDADE_RURAL, DATA_EMISSAO, "
      "VALOR_TOTAL) VALUES (4981, 4981, DATE '2024-11-01', 1500)",
      "INSERT INTO TALVO_FIN.CONTRATO (ID_CONTRATO, DESCRICAO, CODIGO_FORNECEDOR) VALUES (4991, 'ALUGUEL XML', 4901)",
      "INSERT INTO TALVO_FIN.TITULO_PAGAR (SEQUENCIAL_TITULO_PAGAR, CODIGO_EMPRESA, NUMERO_TITULO, VALOR, "
      "DATA_VENCIMENTO, ID_CONTRATO) VALUES (49911, 1, '1/3', 300, DATE '2024-12-10', 4991)",
      "INSERT INTO TALVO_FIN.TITULO_PAGAR (SEQUENCIAL_TITULO_PAGAR, CODIGO_EMPRESA, NUMERO_TITULO, VALOR, "
      "DATA_VENCIMENTO, ID_CONTRATO, DATA_BAIXA) VALUES (49913, 1, '0/3', 300, DATE '2024-11-10', 4991, "
      "DATE '2024-11-10')",
  };
  for (const char* l : linhas) Exec(l);
  platform::vcl::Application->CreateForm(core::F_PesquisaGlobal);
  platform::vcl::Application->CreateForm(core::F_PesquisaGlobal5);
  // Makes a handler that selects a row in the named search and presses OK. Everything is captured
  // by value, because the handler runs later, when the arguments of this call are gone.
  auto escolhe = [](const char* dialogo, const char* coluna, const Variant& valor) {
    return [=](TCustomForm& d) {
      platform::db::TQuery& q = std::string(dialogo) == "F_PesquisaGlobal" ? *core::F_PesquisaGlobal->Query
                                                                            : *core::F_PesquisaGlobal5->Query;
      ASSERT_TRUE(q.Locate(coluna, valor)) << dialogo << " " << coluna;
      UserClick(d, "B_OK");
    };
  };
  EXPECT_EQ(AbreNFe(tresItens(),
                    [&](Form& f) {
                      ASSERT_EQ(Categoria(f, "4910", Dia(20, 11, 2024)), "");
                      {
                        TScriptedDriver script;
                        script.On("F_PesquisaGlobal", [&](TCustomForm& d) {
                          platform::db::TQuery& q = *core::F_PesquisaGlobal->Query;
                          EXPECT_EQ(q.RecordCount(), 1);
                          // Ten ordered less four received leaves 6, at 5.00 each: 30,00. The trim
                          // takes off the padding of the formatted number.
                          EXPECT_EQ(platform::Trim(q.FieldByName("Vr.Pendente").AsString()), "30,00");  // 6 left of 5.00
                          escolhe("F_PesquisaGlobal", "Documento", Variant("2024/95"))(d);
                        });
                        f.b_add_ordem->Click();
                        EXPECT_TRUE(script.Done()) << script.Pending();
                      }
                      ASSERT_EQ(f.RxMemoryOrdemCompra->RecordCount(), 1);
                      EXPECT_EQ(S(*f.RxMemoryOrdemCompra, 1, "CODIGO_EMPENHO"), "7");
                      // The memo is filled from the order table, so adding the order through the
                      // picker also gives it its line there.
                      ASSERT_EQ(f.Memo_OrdemCompra->Lines().Count(), 1u);
                      EXPECT_EQ(f.Memo_OrdemCompra->Lines()[0], "2024/95");
                      // an issuer CNPJ that is SQL lists nothing
                      {
                        // Kept aside and put back at the end of the block, as the pickers that
                        // follow need the true issuer.
                        const std::string cnpj = f.CNPJEmitente;
                        f.CNPJEmitente = "x' OR '1'='1";
                        TScriptedDriver script;
                        script.On("F_PesquisaGlobal", [](TCustomForm& d) {
                          EXPECT_EQ(core::F_PesquisaGlobal->Query->RecordCount(), 0);
                          UserClick(d, "B_Cancela");
                        });
                        f.b_add_ordem->Click();
                        EXPECT_TRUE(script.Done()) << script.Pending();
                        f.CNPJEmitente = cnpj;
                      }
                      {
                        TScriptedDriver script;
                        // The replies are used in order: the first click is answered No and
                        // changes nothing, the second Yes and removes the order together with its
                        // memo line.
                        script.Reply(mrNo, "Confirma exclusão").Reply(mrYes, "Confirma exclusão");
                        f.b_exclui_ordem->Click();
                        EXPECT_EQ(f.RxMemoryOrdemCompra->RecordCount(), 1);
                        f.b_exclui_ordem->Click();
                        EXPECT_EQ(f.RxMemoryOrdemCompra->RecordCount(), 0);
                        EXPECT_EQ(f.Memo_OrdemCompra->Lines().Count(), 0u);
                      }
                      // sales returns: one with items, one without
                      {
                        TScriptedDriver script;
                        script.On("F_PesquisaGlobal5", escolhe("F_PesquisaGlobal5", "Número", Variant(4972)))
                            .Reply(mrOk, "Não foram encontrados itens para este B.O.")
                            .On("F_PesquisaGlobal5", escolhe("F_PesquisaGlobal5", "Número", Variant(4971)));
                        // The empty return leads to its message and then a silent abort, which
                        // Erro reports as "<abort>". No row is added for it, so the count after
                        // the next click is 1.
                        EXPECT_EQ(Erro([&] { f.btnAdicionaBO->Click(); }), "<abort>");
                        f.btnAdicionaBO->Click();
                        EXPECT_TRUE(script.Done()) << script.Pending();
                      }
                      ASSERT_EQ(f.RxMemoryBO->RecordCount(), 1);
                      // 777 is the outgoing note of the return's order 4971, operation 'P' is
                      // shown as Parcial, and GERA_RECEPCAO_FISICA 1 as Sim.
                      EXPECT_EQ(S(*f.RxMemoryBO, 1, "NF") + " " + S(*f.RxMemoryBO, 1, "TIPO_DEVOLUCAO") + " " +
                                    S(*f.RxMemoryBO, 1, "DESC_RECEPCAO_FISICA"),
                                "777 Parcial Sim");
                      EXPECT_DOUBLE_EQ(f.ClienteBOCodigo, 4901);
                      {
                        // With entity 0 no customer can be found for the issuer. The message is
                        // followed by an abort, the customer's CNPJ is left empty, and the real
                        // entity is restored for the steps that follow.
                        const double entidade = f.IdEntidade;
                        f.IdEntidade = 0;
                        TScriptedDriver script;
                        script.Reply(mrOk, "Cliente não encontrado!");
                        EXPECT_EQ(Erro([&] { f.btnAdicionaBO->Click(); }), "<abort>");
                        EXPECT_TRUE(script.Done()) << script.Pending();
                        EXPECT_EQ(f.ClienteBOCnpj, "");
                        f.IdEntidade = entidade;
                      }
                      // cattle orders
                      {
                        TScriptedDriver script;
                        script.On("F_PesquisaGlobal5", escolhe("F_PesquisaGlobal5", "Número", Variant(4981)));
                        f.btnAdicionaOcAnimais->Click();
                        EXPECT_TRUE(script.Done()) << script.Pending();
                      }
                      ASSERT_EQ(f.RxMemoryOcAnimais->RecordCount(), 1);
                      // The breeder's name is reached from the order through its rural property:
                      // order 4981, property 4981, breeder 4981, entity 4981.
                      EXPECT_EQ(S(*f.RxMemoryOcAnimais, 1, "PECUARISTA") + " " +
                                    S(*f.RxMemoryOcAnimais, 1, "PROPRIEDADE") + " " +
                                    S(*f.RxMemoryOcAnimais, 1, "VALOR_TOTAL"),
                                "JOSE PECUARISTA FAZENDA BOA VISTA 1500");
                      // the contract and its open installment (the settled one is not offered)
                      {
                        // Two handlers for the same dialog are queued: the first answers the
                        // contract search and the second the installment search, matching the
                        // order of the clicks.
                        TScriptedDriver script;
                        script.On("F_PesquisaGlobal5", [&](TCustomForm& d) {
                          // Just the open installment of 300 counts as pending; with the settled
                          // one it would be 600,00.
                          EXPECT_EQ(core::F_PesquisaGlobal5->Query->FieldByName("Valor Pendente").AsString(),
                                    "300,00");
                          escolhe("F_PesquisaGlobal5", "Contrato", Variant(4991))(d);
                        });
                        script.On("F_PesquisaGlobal5", [&](TCustomForm& d) {
                          EXPECT_EQ(core::F_PesquisaGlobal5->Query->RecordCount(), 1);
                          escolhe("F_PesquisaGlobal5", "Sequencial", Variant(49911))(d);
                        });
                        f.btnContrato->Click();
                        f.btnParcela->Click();
                        EXPECT_TRUE(script.Done()) << script.Pending();
                      }
                      EXPECT_EQ(f.txtContrato->Caption(), "ALUGUEL XML");
                      EXPECT_EQ(f.NumeroTitulo + " " + f.txtValor->Caption(), "1/3 300,00");
                      EXPECT_DOUBLE_EQ(f.SeqTituloPagar, 49911);
                      EXPECT_EQ(f.edtDataVencimento->Text(), "10/12/2024");
                      // hostile typing: a contract that is no number empties the choice, an installment finds nothing
                      f.edtParcela->SetText("' OR 1=1 --");
                      // An installment that is not found leaves the chosen one, 1/3, in place.
                      f.edtParcelaExit(f.edtParcela);
                      EXPECT_EQ(f.NumeroTitulo, "1/3");
                      f.edtContrato->SetText("4991 OR 1=1");
                      f.edtContratoExit(f.edtContrato);
                      // A contract that cannot be read as a number has a wider effect: its text,
                      // its caption and the installment chosen under it are emptied.
                      EXPECT_EQ(f.edtContrato->Text() + f.NumeroTitulo + f.txtContrato->Caption(), "");
                      // the category changed: every choice is dropped
                      ASSERT_EQ(Categoria(f, "4920"), "");
                      EXPECT_EQ(f.RxMemoryBO->RecordCount() + f.RxMemoryOcAnimais->RecordCount(), 0);
                      // without a supplier the contract picker warns and shows nothing
                      f.codFornec = 0;
                      TScriptedDriver script;
                      script.Reply(mrOk, "É necessário informar o fornecedor!");
                      // The warning comes before any search, so no handler for the dialog is
                      // queued; an unexpected dialog would not find an answer.
                      EXPECT_EQ(Erro([&] { f.btnContrato->Click(); }), "<abort>");
                      EXPECT_TRUE(script.Done()) << script.Pending();
                    }),
            "");
  FreeAndNil(core::F_PesquisaGlobal5);
  FreeAndNil(core::F_PesquisaGlobal);
}

// Two suppliers of the issuer's CNPJ: the supplier's material cannot be told, so the lookup fails as Oracle's does.
TEST_F(CategoriaEntradaV3, ACnpjOfTwoSuppliersFailsTheMaterialLookup) {
  Exec("INSERT INTO TALVO_MAT.FORNECEDOR (CODIGO_FORNECEDOR, RAZAO_SOCIAL, CGC, UF, ID_ENTIDADE) "
       "VALUES (4902, 'FORNECEDOR XML FILIAL', '12345678000195', 'SP', 4901)");
  EXPECT_EQ(AbreNFe(tresItens(),
                    [&](Form& f) {
                      const std::string erro = Categoria(f, "4910", Dia(20, 11, 2024));
                      // ORA-01427 is Oracle's error for a single-row subquery that returns more
                      // than one row, here the two suppliers with this CNPJ. Just the code is
                      // compared, not the full message.
                      EXPECT_NE(erro.find("ORA-01427"), std::string::npos) << erro;
                    }),
            "");
}

// ---- the save ----------------------------------------------------------------------------------

namespace {

// Tables whose contents are photographed before and after a save. A table left out would not be
// checked for leftovers, so a new write in the save needs its table added here.
constexpr std::initializer_list<const char*> kTabelasGravacao = {
    "TALVO_MAT.NOTA_ENTRADA",          "TALVO_MAT.ITEM_ENTRADA",
    "TALVO_MAT.OBJETO_CUSTO_ITEM_ENTRADA", "TALVO_MAT.DEPARA_NATUREZA_OPERACAO",
    "TALVO_MAT.DEPARA_SITUACAO_TRIBUTARIA", "TALVO_MAT.DEPARA_SITUACAO_TRIBUTARIA_IPI",
    "TALVO_MAT.DEPARA_ST_PIS_COFINS",   "TALVO_MAT.CONVERSAO_UNIDADE",
    "TALVO_MAT.MATERIAL_FORNECEDOR",    "TALVO_FIN.TITULO_PAGAR",
    "TALVO_MAT.NOTA_ENTRADA_ORDEM_COMPRA_GADO", "TALVO_VEN.BOLETIM_OCORRENCIA_DEV",
    "TALVO_MAT.ORDEM_COMPRA_ENTREGUE",  "TALVO_MAT.NOTA_ENTRADA_DOCUMENTOS",
    "TALVO_MAT.PARAMETRO_IMPORT_XML_CTE", "TALVO_FIN.CUSTO_TITULO_PAGAR"};

/// Items 1 and 2: two mapped products, the second of direct application; two due dates.
std::string doisItens() {
  // The items come to 10.00 and 20.00, the 30.00 of nfe()'s totals.
  std::string x = nfe(det(1, "P-01", "<qCom>2.0000</qCom><vUnCom>5.00</vUnCom><vProd>10.00</vProd>",
                          kIcms00 + kIpi50 + kPisCofins) +
                      det(2, "P-02", "<qCom>1</qCom><vUnCom>20.00</vUnCom><vProd>20.00</vProd>", kIcms00 + kPisCofins));
  // The billing group goes in before the totals. Its 12.00 and 18.00 make the same 30.00, and the
  // one listed first falls due last, so numbering by due date differs from the document's order.
  return troca(x, "<total>",
               "<cobr><dup><nDup>001</nDup><dVenc>2024-12-20</dVenc><vDup>12.00</vDup></dup>"
               "<dup><nDup>002</nDup><dVenc>2024-12-10</dVenc><vDup>18.00</vDup></dup></cobr><total>");
}

}  // namespace

// Adds to the category fixture what a save needs: an account, units, a warehouse and stock rows. A
// test prepares the form with Prepara, may spoil something or arm a write failure, and then calls
// Grava, which returns the error text.
class GravacaoV3 : public CategoriaEntradaV3 {
 protected:
  // The remittance flag of 4910 is cleared here, so a save is not held up for remittance notes.
  // The materials get warehouse 4941 together with a stock row there, because the save refuses a
  // warehouse in which the material has none.
  void SetUp() override {
    CategoriaEntradaV3::SetUp();
    for (const char* l : {
             "UPDATE TALVO_VEN.ENTIDADE SET ATIVA = 1",
             "INSERT INTO TALVO_FIS.CONTA_CONTABIL (CODIGO_CONTA_CONTABIL, CODIGO_EMPRESA, CONTA, DESCRICAO) "
             "VALUES (4911, 1, 411, 'MATERIAL DE USO')",
             "UPDATE TALVO_MAT.CATEGORIA_NOTA_ENTRADA SET REALIZAR_APONTAMENTO_RET_REM = 0 "
             "WHERE SEQUENCIAL_CATEGORIA_ENTRADA = 4910",
             "INSERT INTO TALVO_MAT.UNIDADE_MEDIDA (CODIGO_UNIDADE_MEDIDA, DESCRICAO) SELECT 'UN', 'UNIDADE' FROM DUAL "
             "WHERE NOT EXISTS (SELECT 1 FROM TALVO_MAT.UNIDADE_MEDIDA WHERE CODIGO_UNIDADE_MEDIDA = 'UN')",
             "INSERT INTO TALVO_MAT.CONVERSAO_UNIDADE (CODIGO_MATERIAL, UNIDADE_MEDIDA_CONVERSAO, FATOR_CONVERSAO) "
             "VALUES (49101, 'UN', 1)",
             "INSERT INTO TALVO_MAT.CONVERSAO_UNIDADE (CODIGO_MATERIAL, UNIDADE_MEDIDA_CONVERSAO, FATOR_CONVERSAO) "
             "VALUES (49102, 'UN', 1)",
             "INSERT INTO TALVO_MAT.ALMOXARIFADO (CODIGO_ALMOXARIFADO, NOME, CODIGO_EMPRESA) VALUES (4941, 'CENTRAL', 1)",
             "UPDATE TALVO_MAT.MATERIAL SET CODIGO_ALMOXARIFADO = 4941 WHERE CODIGO_MATERIAL IN (49101, 49102)",
             "INSERT INTO TALVO_MAT.ESTOQUE (CODIGO_MATERIAL, CODIGO_ALMOXARIFADO) VALUES (49101, 4941)",
             "INSERT INTO TALVO_MAT.ESTOQUE (CODIGO_MATERIAL, CODIGO_ALMOXARIFADO) VALUES (49102, 4941)",
         })
      Exec(l);
    // the fixture's learned rows took the first ids by hand
    for (const char* s : {"SQ_DEPARA_NATUREZA_OPERACAO", "SQ_DEPARA_SITUACAO_TRIBUTARIA", "SQ_DEPARA_ST_IPI",
                          "SQ_DEPARA_ST_PIS_COFINS"})
      for (int i = 0; i < 2; ++i) core::BuscaSequencia(std::string("TALVO_MAT.") + s);
  }
  // Write failures and the import flag are global. They are reset before the base class cleans up,
  // so that its own writes cannot be made to fail and the next test starts afresh.
  void TearDown() override {
    platform::db::FailNthWrite(0);
    entry_invoice::NotaImportadaXML = false;
    CategoriaEntradaV3::TearDown();
  }
  /// The mapped form under category 4910 today, the direct-application item distributed.
  static std::string Prepara(Form& f) {
    // The result of the exit is kept and returned at the end; the distribution row is added in
    // either case, so callers must check the returned text.
    const std::string erro = Categoria(f, "4910", platform::Date());
    auto& d = *f.RxMDistribuicaoCusto;
    if (!d.Active()) d.Open();
    d.Append();
    d.FieldByName("ProdutoPara").SetAsString("49102");
    d.FieldByName("CodigoContaContabil").SetAsFloat(411);
    // 49102 is of direct application and its item is worth 20.00, so the save wants that amount
    // distributed. A smaller figure, or no row, is refused; see "undistributed" in
    // ChecksBeforeAnyWrite.
    d.FieldByName("Valor").SetAsFloat(20);
    d.Post();
    return erro;
  }
  // Calls the button's handler directly and returns what it raised. An empty string means that no
  // error left the save.
  static std::string Grava(Form& f) { return Erro([&] { f.B_GravaClick(f.B_Grava); }); }
};

TEST_F(GravacaoV3, EveryWriteFailingLeavesNothingAndARetryPasses) {
  // Taken once, before the first attempt, so a later round is measured against the untouched
  // database.
  const std::string antes = Foto(kTabelasGravacao);
  int falhas = 0;
  // Round n makes the n-th write of the save fail. The loop ends at the first n beyond the number
  // of writes, when the save goes through; 80 is just an upper bound. Each round opens a new form.
  for (int n = 1; n < 80; ++n) {
    SCOPED_TRACE(n);
    std::string erro;
    EXPECT_EQ(AbreNFe(doisItens(),
                      [&](Form& f) {
                        ASSERT_EQ(Prepara(f), "");
                        // Armed after the preparation and disarmed right after the save, so the
                        // count starts at the save's own first write.
                        platform::db::FailNthWrite(n);
                        erro = Grava(f);
                        platform::db::FailNthWrite(0);
                      }),
              "");
    if (erro.find("Simulated") == std::string::npos) {
      EXPECT_EQ(erro, "") << "the first attempt that failed nothing saves";
      break;
    }
    ++falhas;
    // rfind with position 0 tests for a prefix: the message must begin with the invoice it
    // concerns.
    EXPECT_EQ(erro.rfind("Erro ao importar nota 12345 - ", 0), 0u) << erro;
    // Asserted, so that the loop stops at the first leftover; the rounds after it would start from
    // a changed database and report the same fault again.
    ASSERT_EQ(Foto(kTabelasGravacao), antes);
  }
  // Guards against a loop that ends too early, for instance if failures were no longer simulated
  // and the first round already saved.
  EXPECT_GE(falhas, 12) << "header, learned pairs, items, distribution, titles, costs, boxes, text";
}

TEST_F(GravacaoV3, TheSavedInvoiceItsItemsTitlesAndTextWhole) {
  const std::string xml = doisItens();
  EXPECT_EQ(AbreNFe(xml,
                    [&](Form& f) {
                      ASSERT_EQ(Prepara(f), "");
                      EXPECT_EQ(Grava(f), "");
                    }),
            "");
  EXPECT_TRUE(entry_invoice::NotaImportadaXML);
  // The save takes the key from a sequence, so it is looked up by the invoice number.
  const double chave = Valor("SELECT MAX(SEQUENCIAL_NOTA_ENTRADA) FROM TALVO_MAT.NOTA_ENTRADA WHERE NOTA_ENTRADA = '12345'")
                           .AsFloat();
  const std::string k = platform::FloatToStr(chave);
  EXPECT_EQ(Valor("SELECT CODIGO_FORNECEDOR || '|' || ESPECIE || '|' || VALOR_TOTAL || '|' || IMPORTADA || '|' || "
                  "SITUACAO || '|' || TIPO_FRETE || '|' || BASE_ICMS FROM TALVO_MAT.NOTA_ENTRADA "
                  "WHERE SEQUENCIAL_NOTA_ENTRADA = " + k)
                .AsString(),
            "4901|NFe|30|1|A|F|0");
  // the text as received, byte for byte
  EXPECT_EQ(Valor("SELECT ARQUIVO_XML FROM TALVO_MAT.NOTA_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = " + k).AsString(),
            xml);
  EXPECT_EQ(Valor("SELECT COUNT(*) FROM TALVO_MAT.ITEM_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = " + k).AsInteger(), 2);
  // The distribution row of 20.00 was stored with the key of the new invoice.
  EXPECT_EQ(Valor("SELECT SUM(VALOR) FROM TALVO_MAT.OBJETO_CUSTO_ITEM_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = " + k)
                .AsFloat(),
            20);
  // titles numbered by due date, with their cost rows
  const std::string titulos = Conteudo({"SELECT NUMERO_TITULO, VALOR, TO_CHAR(DATA_VENCIMENTO, 'DD/MM') FROM "
                                         "TALVO_FIN.TITULO_PAGAR WHERE SEQUENCIAL_NOTA_ENTRADA = " + k +
                                         " ORDER BY NUMERO_TITULO"});
  // Title 1 is the document's second one, 18.00 due on 10 December; the 12.00 due on 20 December
  // comes after it.
  EXPECT_NE(titulos.find("12345-1|18|10/12\n  12345-2|12|20/12"), std::string::npos) << titulos;

  // what the mapping taught is found again
  EXPECT_EQ(Valor("SELECT COUNT(*) FROM TALVO_MAT.DEPARA_ST_PIS_COFINS WHERE SEQUENCIAL_CATEGORIA_ENTRADA = 4910 "
                  "AND CODIGO_ST_PIS_COFINS_DE = '02'")
                .AsInteger(),
            1);
}

// Checks 1 to 10 raise their texts before anything is written.
TEST_F(GravacaoV3, ChecksBeforeAnyWrite) {
  const std::string antes = Foto(kTabelasGravacao);
  // Each case starts from a form that would save and spoils one thing, so the expected text can be
  // traced to that change. The name goes into the failure message.
  const struct {
    const char* nome;
    std::function<void(Form&)> prepara;
    const char* texto;
  } casos[] = {
      {"no entry date", [](Form& f) { f.edt_Data->SetText(""); },
       " - Operação não realizada! Data Entrada deve ser informada."},
      {"tomorrow", [](Form& f) { f.edt_Data->SetDate(platform::Date() + 1); },
       " - Operação não realizada! Data Entrada não pode ser superior a data atual."},
      {"future emission", [](Form& f) { f.edt_DataEmi->SetDate(platform::Date() + 3); },
       " - Operação não realizada! Data Emissão não pode ser superior a data atual ou Data Emissão não informada."},
      {"category 0", [](Form& f) { f.edt_CategoriaEntrada->SetText("0"); },
       " - Operação não realizada! Categoria de Entrada deve ser informada."},
      {"contract", [](Form& f) { f.contrato_despesa = 1; },
       " - Operação não realizada! Contrato de Despesa deve ser preenchido, pois na Categoria Informada é Obrigatório."},
      {"cattle order", [](Form& f) { f.ordem_compra_animais = 1; },
       " - Operação não realizada! Uma Ordem de Compra de Animais deve ser informada, pois na Categoria Informada é "
       "Obrigatório."},
      {"B.O.", [](Form& f) { f.solicita_boletim_ocorrencia = 1; },
       " - Operação não realizada! Um Boletim de Ocorrência deve ser informado, pois na Categoria Informada é "
       "Obrigatório."},
      {"undistributed", [](Form& f) { f.RxMDistribuicaoCusto->EmptyTable(); },
       "Erro ao importar nota 12345 -  - Valor da Distribuição Financeira 0,00 não confere com os itens da nota. "
       "Item:49102 = 20,00"},
      {"titles off by a cent",
       [](Form& f) {
         // Raises a title from 12.00 to 12.01, which brings the titles to 30.01 against items of
         // 30.00. One cent is enough to be refused.
         f.RxMTitulos->First();
         f.RxMTitulos->Edit();
         f.RxMTitulos->FieldByName("Valor").SetAsFloat(12.01);
         f.RxMTitulos->Post();
       },
       "Erro ao importar nota 12345 - Valor dos Títulos não confere com os itens da nota."},
      {"an unmapped CFOP",
       [](Form& f) {
         // With the check on, the cell's own handler would deal with the cleared CFOP first;
         // turning it off lets the empty value reach the save.
         f.Confere = false;
         f.RxMemoryData->First();
         f.RxMemoryData->Edit();
         f.RxMemoryData->FieldByName("CfopPara").Clear();
         f.RxMemoryData->Post();
       },
       "Erro ao importar nota 12345 -  - Existe campo Para do CFOP que deve ser informado."},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    EXPECT_EQ(AbreNFe(doisItens(),
                      [&](Form& f) {
                        ASSERT_EQ(Prepara(f), "");
                        c.prepara(f);
                        EXPECT_EQ(Grava(f), c.texto);
                      }),
              "");
    // Compared after each case, so that a check placed behind a write is caught in the very case
    // that triggers it.
    EXPECT_EQ(Foto(kTabelasGravacao), antes);
  }
  // a title of another supplier asks; No stops
  EXPECT_EQ(AbreNFe(doisItens(),
                    [&](Form& f) {
                      ASSERT_EQ(Prepara(f), "");
                      f.RxMTitulos->First();
                      f.RxMTitulos->Edit();
                      f.RxMTitulos->FieldByName("Fornecedor").SetAsFloat(4903);
                      f.RxMTitulos->Post();
                      TScriptedDriver script;
                      // The driver finds the question by part of its text and answers No. Done()
                      // then confirms that the question was in fact asked.
                      script.Reply(mrNo, "O Fornecedor informado no Título a Pagar é diferente do Fornecedor");
                      EXPECT_EQ(Grava(f), " - Operação não realizada!");
                      EXPECT_TRUE(script.Done()) << script.Pending();
                    }),
            "");
  EXPECT_EQ(Foto(kTabelasGravacao), antes);
}

// The linked documents go with the invoice: a B.O., a cattle order, a delivered order and an advance; every
// write failing in turn leaves them as they were.
TEST_F(GravacaoV3, LinksOfReturnsCattleOrdersAndAdvancesRollBackWithTheInvoice) {
  for (const char* l : {
           "INSERT INTO TALVO_VEN.BOLETIM_OCORRENCIA_DEV (ID_BOLETIM_OCORRENCIA_DEV, OPERACAO, CODIGO_EMPRESA, "
           "NOTA_ENTRADA) VALUES (4971, 'P', 1, 0)",
           "INSERT INTO TALVO_VEN.BOLETIM_OCORRENCIA_DEV (ID_BOLETIM_OCORRENCIA_DEV, OPERACAO, CODIGO_EMPRESA, "
           "NOTA_ENTRADA) VALUES (4972, 'R', 1, 0)",
           "INSERT INTO TALVO_PEC.ORDEM_COMPRA_GADO (ID_ORDEM_COMPRA_GADO, VALOR_TOTAL) VALUES (4981, 1500)",
           "INSERT INTO TALVO_MAT.ORDEM_COMPRA (ANO_ORDEM_COMPRA, NUMERO_ORDEM_COMPRA, NUMERO_ORDEM, CODIGO_EMPRESA, "
           "CODIGO_FORNECEDOR, DIRETA) VALUES (2024, 95, '2024/95', 1, 4901, 0)",
           "INSERT INTO TALVO_MAT.ITEM_COMPRA (ID_ITEM_COMPRA, ANO_ORDEM_COMPRA, NUMERO_ORDEM_COMPRA, CODIGO_MATERIAL, "
           "QUANTIDADE, QUANTIDADE_RECEBIDA, APROVADO) VALUES (4995, 2024, 95, 49101, 10, 4, 1)",
           // an advance of another company, added among the titles as the advance picker adds it
           "INSERT INTO TALVO_FIN.TITULO_PAGAR (SEQUENCIAL_TITULO_PAGAR, CODIGO_EMPRESA, CODIGO_FORNECEDOR, "
           "NUMERO_TITULO, VALOR, DATA_VENCIMENTO, ORIGEM) VALUES (49951, 2, 4901, 'AD-7', 10, DATE '2024-12-01', 'A')",
       })
    Exec(l);
  // A list of its own, because this test also watches the cattle links, the returns and the
  // received quantities of order items, in ITEM_COMPRA.
  const std::initializer_list<const char*> tabelas = {
      "TALVO_MAT.NOTA_ENTRADA", "TALVO_MAT.ITEM_ENTRADA", "TALVO_MAT.NOTA_ENTRADA_ORDEM_COMPRA_GADO",
      "TALVO_VEN.BOLETIM_OCORRENCIA_DEV", "TALVO_MAT.ORDEM_COMPRA_ENTREGUE", "TALVO_MAT.ITEM_COMPRA",
      "TALVO_FIN.TITULO_PAGAR", "TALVO_FIN.CUSTO_TITULO_PAGAR"};
  const std::string antes = Foto(tabelas);
  // Links one of each kind to the prepared form. The two flags are set by hand, as if the category
  // had asked for a B.O. and a cattle order.
  auto liga = [](Form& f) {
    f.solicita_boletim_ocorrencia = 1;
    f.ordem_compra_animais = 1;
    for (const char* bo : {"4971", "4972"}) f.RxMemoryBO->AppendRecord({Variant(platform::StrToFloat(bo))});
    // The order's id is the third column of the table; the first two are left null.
    f.RxMemoryOcAnimais->AppendRecord({Variant::Null(), Variant::Null(), Variant(4981)});
    f.RxMemoryOrdemCompra->AppendRecord({Variant("95"), Variant(2024)});
    platform::db::TRxMemoryData& t = *f.RxMTitulos;
    t.First();
    while (!t.Eof() && t.FieldByName("Valor").AsFloat() != 12) t.Next();
    t.Edit();
    // Makes room for the advance: 12.00 becomes 2.00, and with 10.00 of advance and the other
    // 18.00 the titles still come to 30.00. Without this the save would refuse the titles.
    t.FieldByName("Valor").SetAsFloat(2);
    t.Post();
    t.Append();
    t.FieldByName("Fornecedor").SetAsFloat(4901);
    t.FieldByName("Valor").SetAsFloat(10);
    t.FieldByName("DataVencimento").SetAsDateTime(platform::EncodeDate(2024, 12, 1));
    t.FieldByName("Adiantamento").SetAsInteger(1);
    // Points at the existing title 49951. Together with Adiantamento 1 it tells the save to link
    // that title instead of creating one.
    t.FieldByName("SequencialTitulo").SetAsFloat(49951);
    t.Post();
  };
  int falhas = 0, nomeados = 0;
  for (int n = 1; n < 80; ++n) {
    SCOPED_TRACE(n);
    std::string erro;
    EXPECT_EQ(AbreNFe(doisItens(),
                      [&](Form& f) {
                        ASSERT_EQ(Prepara(f), "");
                        liga(f);
                        platform::db::FailNthWrite(n);
                        erro = Grava(f);
                        platform::db::FailNthWrite(0);
                      }),
              "");
    if (erro.find("Simulated") == std::string::npos) {
      EXPECT_EQ(erro, "");
      break;
    }
    ++falhas;
    // the cattle and B.O. steps name themselves
    for (const char* passo : {"Problemas ao adicionar o Ordem de Compra de Animais!", "Problemas ao adicionar o B.O.!"})
      nomeados += erro.find(passo) != std::string::npos;
    // Covers the linked documents as well as the invoice: a return or an order item changed by a
    // failed save would differ here.
    ASSERT_EQ(Foto(tabelas), antes);
  }
  EXPECT_GE(falhas, 16);
  // At least one failure has to fall in the cattle step and one in the B.O. step for both messages
  // to have been seen; the count alone does not tell them apart.
  EXPECT_GE(nomeados, 2);
  const std::string k =
      Valor("SELECT TO_CHAR(MAX(SEQUENCIAL_NOTA_ENTRADA)) FROM TALVO_MAT.NOTA_ENTRADA WHERE NOTA_ENTRADA = '12345'")
          .AsString();
  // a return of operation R is never linked
  EXPECT_EQ(Valor("SELECT TO_CHAR(SEQUENCIAL_NOTA_ENTRADA) FROM TALVO_VEN.BOLETIM_OCORRENCIA_DEV "
                  "WHERE ID_BOLETIM_OCORRENCIA_DEV = 4971").AsString(), k);
  EXPECT_TRUE(Valor("SELECT SEQUENCIAL_NOTA_ENTRADA FROM TALVO_VEN.BOLETIM_OCORRENCIA_DEV "
                    "WHERE ID_BOLETIM_OCORRENCIA_DEV = 4972").IsNull());
  EXPECT_EQ(Valor("SELECT COUNT(*) FROM TALVO_MAT.NOTA_ENTRADA_ORDEM_COMPRA_GADO WHERE SEQUENCIAL_NOTA_ENTRADA = " + k)
                .AsInteger(),
            1);
  EXPECT_EQ(Valor("SELECT COUNT(*) FROM TALVO_MAT.ORDEM_COMPRA_ENTREGUE WHERE SEQUENCIAL_NOTA_ENTRADA = " + k)
                .AsInteger(),
            1);
  // the order received the invoice's 2 units of its material
  EXPECT_EQ(Valor("SELECT QUANTIDADE_RECEBIDA FROM TALVO_MAT.ITEM_COMPRA WHERE ID_ITEM_COMPRA = 4995").AsFloat(), 6);
  // The advance now carries the new invoice's key, although it belongs to company 2.
  EXPECT_EQ(Valor("SELECT TO_CHAR(SEQUENCIAL_NOTA_ENTRADA) FROM TALVO_FIN.TITULO_PAGAR WHERE SEQUENCIAL_TITULO_PAGAR = "
                  "49951").AsString(),
            k);
}

// After the commit the invoice stays: a close that fails in the multi-CT-e road names the imported document.
TEST_F(GravacaoV3, AFailureAfterTheCommitNamesTheDocumentAndTheInvoiceStaysOnce) {
  // The list is needed because, after the commit, the save brings the new invoice up in it; that
  // is the part this test makes fail.
  entry_invoice::TF_Nota_Entrada_Novo* lista = nullptr;
  auto* editor = ListaComEditor(lista);
  ASSERT_NE(editor, nullptr);
  std::string erro;
  // The number of writes before the commit is not fixed here. The loop moves the failure one write
  // further each time, until the message about inconsistencies shows that it fell after the
  // commit.
  for (int n = 1; n < 120 && erro.find("Importado com inconsistências!") == std::string::npos; ++n) {
    SCOPED_TRACE(n);
    // A round may have saved the invoice, so its rows are removed before the next. Items and costs
    // go before the header, because they are found through the invoice's number.
    Exec("DELETE FROM TALVO_MAT.ITEM_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA IN (SELECT SEQUENCIAL_NOTA_ENTRADA FROM "
         "TALVO_MAT.NOTA_ENTRADA WHERE NOTA_ENTRADA = '12345')");
    Exec("DELETE FROM TALVO_FIN.TITULO_PAGAR WHERE NUMERO_TITULO LIKE '12345-%'");
    Exec("DELETE FROM TALVO_MAT.OBJETO_CUSTO_ITEM_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA IN (SELECT "
         "SEQUENCIAL_NOTA_ENTRADA FROM TALVO_MAT.NOTA_ENTRADA WHERE NOTA_ENTRADA = '12345')");
    Exec("DELETE FROM TALVO_MAT.NOTA_ENTRADA WHERE NOTA_ENTRADA = '12345'");
    EXPECT_EQ(AbreNFe(doisItens(),
                      [&](Form& f) {
                        ASSERT_EQ(Prepara(f), "");
                        // Turns on the multi-CT-e way of reporting, where a problem after the
                        // commit comes back as an error text. It is switched off again in the same
                        // handler, after the save.
                        entry_invoice::ImportacaoMultiCTe = true;
                        f.MultiCte_CONTA = 411;  // the list's account for the multi-CT-e row
                        platform::db::FailNthWrite(n);
                        TScriptedDriver script;
                        script.AutoOk = true;
                        erro = Grava(f);
                        platform::db::FailNthWrite(0);
                        entry_invoice::ImportacaoMultiCTe = false;
                      }),
              "");
    // An empty text means that no write failed any more. The loop ends, and the expectation below
    // then fails, since no failure after the commit was seen.
    if (erro.empty()) break;
  }
  EXPECT_EQ(erro.rfind("Documento 12345 - Importado com inconsistências!\r\r", 0), 0u) << erro;
  EXPECT_NE(erro.find("Multi CTe importado com inconsistências"), std::string::npos) << erro;
  // The failure came too late to undo the invoice, and the retry-free path must not have stored it
  // twice.
  EXPECT_EQ(Valor("SELECT COUNT(*) FROM TALVO_MAT.NOTA_ENTRADA WHERE NOTA_ENTRADA = '12345'").AsInteger(), 1);
  EXPECT_EQ(lista->Q_Nota_Entrada->RecordCount(), 1);
}

// The distribution's row rules, and the freight row a save proposes: gone again when the save fails, so the
// retry on the same form passes with one.
TEST_F(GravacaoV3, DistributionRulesAndTheFreightRowOfEachAttempt) {
  Exec("UPDATE TALVO_MAT.CATEGORIA_NOTA_ENTRADA SET FRETE = 1, EMPENHO_FRETE = 411 WHERE "
       "SEQUENCIAL_CATEGORIA_ENTRADA = 4910");
  EXPECT_EQ(AbreNFe(doisItens(),
                    [&](Form& f) {
                      ASSERT_EQ(Prepara(f), "");
                      platform::db::TRxMemoryData& d = *f.RxMDistribuicaoCusto;
                      // The button adds a row next to the one from Prepara, and the edits below
                      // work on this new row.
                      f.BIncluirDistribuicao->Click();
                      ASSERT_EQ(d.RecordCount(), 2);
                      d.Last();
                      d.Edit();
                      // Account and cost object are checked as they are set, so the error leaves
                      // the assignment and the row remains open for a corrected value.
                      EXPECT_EQ(Erro([&] { d.FieldByName("CodigoContaContabil").SetAsFloat(999); }),
                                "Conta Contábil não existe!");
                      d.FieldByName("CodigoContaContabil").SetAsFloat(411);
                      EXPECT_EQ(d.FieldByName("ContaContabil").AsString(), "MATERIAL DE USO");
                      EXPECT_EQ(Erro([&] { d.FieldByName("CodigoObjetoCusto").SetAsString("77"); }),
                                "Objeto de Custo não existe!");
                      d.FieldByName("CodigoObjetoCusto").Clear();
                      // The value is checked at Post and not in the field, since a row may be
                      // filled in any order.
                      EXPECT_EQ(Erro([&] { d.Post(); }), "É necessário informar o Valor! ");
                      d.Cancel();
                      f.BExcluirDistribuicao->Click();
                      ASSERT_EQ(d.RecordCount(), 1);
                      // a failed attempt leaves the rows as they were
                      platform::db::FailNthWrite(3);
                      // The third write fails with a freight row already proposed for this
                      // attempt.
                      EXPECT_NE(Grava(f).find("Simulated"), std::string::npos);
                      platform::db::FailNthWrite(0);
                      // Removes a filter the save may have left, so the count covers the whole
                      // table. One row means that the proposed freight row was taken out again;
                      // with it left behind, the retry would carry two.
                      d.SetFiltered(false);
                      EXPECT_EQ(d.RecordCount(), 1);
                      EXPECT_EQ(Grava(f), "");
                    }),
            "");
  // the freight row: the items' net total on the first item's material
  const std::string r = Conteudo({"SELECT CODIGO_MATERIAL, CODIGO_EMPENHO, VALOR, CODIGO_ALMOXARIFADO FROM "
                                  "TALVO_MAT.OBJETO_CUSTO_ITEM_ENTRADA ORDER BY CODIGO_MATERIAL"});
  // The freight row falls on 49101, the first item, with 30,5: 10.00 plus 0.50 of IPI plus 20.00.
  // The first line of the text is skipped, as it holds no data row.
  EXPECT_EQ(r.substr(r.find('\n') + 1), "  49101|411|30,5|4941\n  49102|411|20|4941\n");
}

// A CT-e 3.00 of three components and a CT-e 4.00 of four (from another state) mapped onto the materials: each
// write of the save failing in turn leaves nothing, not even a learned component; the save that passes learns
// every component and keeps the document byte for byte. The CT-e's total and ICMS are shared by component value, the last taking the
// rest.
TEST_F(GravacaoV3, CTeSavesFailingAtEachWriteLearnNothingAndThenEveryComponent) {
  for (const char* l : {
           "INSERT INTO TALVO_MAT.UNIDADE_MEDIDA (CODIGO_UNIDADE_MEDIDA, DESCRICAO) SELECT 'SV', 'SERVICO' FROM DUAL "
           "WHERE NOT EXISTS (SELECT 1 FROM TALVO_MAT.UNIDADE_MEDIDA WHERE CODIGO_UNIDADE_MEDIDA = 'SV')",
           "INSERT INTO TALVO_MAT.ESTOQUE (CODIGO_MATERIAL, CODIGO_ALMOXARIFADO) VALUES (49103, 4941)",
           "UPDATE TALVO_MAT.MATERIAL SET APLICACAO_DIRETA = 0, CODIGO_ALMOXARIFADO = 4941",
           // the transported documents go with the invoice
           "UPDATE TALVO_MAT.CATEGORIA_NOTA_ENTRADA SET RELACIONAR_DOCUMENTOS = 1 WHERE SEQUENCIAL_CATEGORIA_ENTRADA = "
           "4910",
       })
    Exec(l);
  // the CT-e 4.00's carrier, from another state than the company's: an out-of-state entry CFOP
  Exec("INSERT INTO TALVO_VEN.ENTIDADE (ID_ENTIDADE, NOME, UF, CPF_CNPJ, ATIVA) "
       "VALUES (4904, 'TRANSPORTES ROTA DO OESTE LTDA', 'PR', '08765432000171', 1)");
  // This carrier is registered in PR while the company is in SP, so its entry CFOP is 2556 where
  // the carrier from SP gets 1556.
  Exec("INSERT INTO TALVO_MAT.FORNECEDOR (CODIGO_FORNECEDOR, RAZAO_SOCIAL, CGC, UF, ID_ENTIDADE) "
       "VALUES (4904, 'ROTA DO OESTE PR', '08765432000171', 'PR', 4904)");
  // the IPI situation a remembered component brings back
  Exec("INSERT INTO TALVO_FIS.SITUACAO_TRIBUTARIA_IPI (CODIGO_SITUACAO_IPI, DESCRICAO, OPERACAO, "
       "CODIGO_TIPO_TRIBUTACAO) VALUES ('049', 'OUTRAS ENTRADAS', 'E', 2)");
  // The expected ICMS strings are read as base|value|items for the invoice and base|value for
  // material 49101. In the first case 1200 of 1333.40 takes 106.68 x 1200 / 1333.40 = 96.01.
  const struct {
    const char* nome;
    std::string xml, chave;
    const char* cfop;
    int aprendidos, titulos;
    const char* base_icms;
    const char* base_icms_49101;
  } casos[] = {
      {"CT-e 3.00",
       troca(arquivo("cte300_autorizado.xml"), "</Comp></vPrest>",
             "</Comp><Comp><xNome>Pedágio</xNome><vComp>0.00</vComp></Comp></vPrest>"),
       "35240308765432000252570020000012871876543214", "1556", 3, 1, "1333,4|106,68|3", "1200|96,01"},
      // four components on three materials: FRETE PESO and SEC/CAT are one item, its ICMS counted once
      {"CT-e 4.00", arquivo("cte400_autorizado.xml"), "41241108765432000171570010000045211123456782", "2556", 3, 1,
       "2000|240|3", "1875,85|225,1"},
  };
  // salva reads this variable by reference, so setting it in the loop over the cases is enough to
  // change the CFOP of the saves.
  const char* cfop = "1556";
  auto salva = [&](const std::string& xml, const std::string& chave, int falha) {
    auto* f = CTe(xml, chave);
    EXPECT_EQ(Categoria(*f, "4910", platform::Date()), "");
    platform::db::TRxMemoryData& t = *f->RxMemoryData;
    // The cells are filled by the test, so the grid's checks are switched off before the codes are
    // assigned.
    f->Confere = false;
    // The fourth entry repeats the first material, which makes two components of the CT-e 4.00 end
    // up in one item. The loop below stops at 4 so that it stays within this array.
    const char* materiais[] = {"49101", "49102", "49103", "49101"};
    for (int r = 1; r <= t.RecordCount() && r <= 4; ++r) {
      t.SetRecNo(r);
      t.Edit();
      t.FieldByName("ProdutoPara").SetAsString(materiais[r - 1]);
      for (auto [c, v] : {std::pair{"CfopPara", cfop}, {"IcmsPara", "500"}, {"IpiPara", "49"}, {"CofinsPara", "56"}})
        t.FieldByName(c).SetAsString(v);
      t.FieldByName("QuantidadeConvertida").SetAsFloat(1);
      t.Post();
    }
    TScriptedDriver script;
    script.AutoOk = true;
    // Set just before the click and cleared right after it, so neither the mapping above nor the
    // queries that follow are counted.
    platform::db::FailNthWrite(falha);
    const std::string erro = Erro([&] { f->B_GravaClick(f->B_Grava); });
    platform::db::FailNthWrite(0);
    f->Free();
    return erro;
  };
  const std::string kAprendidos =
      "SELECT COUNT(*) FROM TALVO_MAT.PARAMETRO_IMPORT_XML_CTE WHERE SEQUENCIAL_CATEGORIA_ENTRADA = 4910";
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    cfop = c.cfop;
    // Taken anew for each case, since the invoice saved by the previous case stays in the
    // database.
    const std::string antes = Foto(kTabelasGravacao);
    const int aprendidos = Valor(kAprendidos).AsInteger();
    int falhas = 0;
    for (int n = 1; n < 80; ++n) {
      SCOPED_TRACE(n);
      const std::string erro = salva(c.xml, c.chave, n);
      if (erro.find("Simulated") == std::string::npos) {
        EXPECT_EQ(erro, "");
        break;
      }
      ++falhas;
      ASSERT_EQ(Foto(kTabelasGravacao), antes);
    }
    EXPECT_GE(falhas, 8) << "header, learned components, items, distribution, title, text";
    // Compared with the count before the case, as the parameters learned in the case before belong
    // to the same category and are still there.
    EXPECT_EQ(Valor(kAprendidos).AsInteger(), aprendidos + c.aprendidos);
    const std::string k =
        Valor("SELECT TO_CHAR(MAX(SEQUENCIAL_NOTA_ENTRADA)) FROM TALVO_MAT.NOTA_ENTRADA WHERE ESPECIE = 'CTe'")
            .AsString();
    EXPECT_EQ(Valor("SELECT ARQUIVO_XML FROM TALVO_MAT.NOTA_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = " + k).AsString(),
              c.xml);
    EXPECT_EQ(Valor("SELECT SUM(BASE_CALCULO_ICMS) || '|' || SUM(VALOR_ICMS_NFE) || '|' || COUNT(*) FROM "
                    "TALVO_MAT.ITEM_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = " + k)
                  .AsString(),
              c.base_icms);
    EXPECT_EQ(Valor("SELECT COUNT(*) FROM TALVO_FIN.TITULO_PAGAR WHERE SEQUENCIAL_NOTA_ENTRADA = " + k).AsInteger(),
              c.titulos);
    EXPECT_GT(
        Valor("SELECT COUNT(*) FROM TALVO_MAT.NOTA_ENTRADA_DOCUMENTOS WHERE SEQUENCIAL_NOTA_ENTRADA = " + k).AsInteger(),
        0);
    // 49101 receives the share of its own components. In the CT-e 4.00 these are two, and 12 % of
    // their 1875.85 is 225.10, so the ICMS was not counted once per component.
    EXPECT_EQ(Valor("SELECT BASE_CALCULO_ICMS || '|' || VALOR_ICMS_NFE FROM TALVO_MAT.ITEM_ENTRADA WHERE "
                    "SEQUENCIAL_NOTA_ENTRADA = " + k + " AND CODIGO_MATERIAL = 49101")
                  .AsString(),
              c.base_icms_49101);
  }
}

// What the save keeps of the rows, one invoice number per case: the supplier's code as written (not its digits),
// a retained-ST rate of two grouped rows kept as a rate (18 %, not 36 %), a distribution row without
// warehouse on its own material's (not the last item's, of another material), and no supplier code learned
// for a return from a customer that is no supplier.
TEST_F(GravacaoV3, SupplierCodesRatesAndWarehousesAsTheRowsHoldThem) {
  // Finds the row that holds a material, counting from 1; 0 means it was not found, which the
  // callers assert against before they use the number.
  auto linha = [](Form& f, const char* material) {
    platform::db::TRxMemoryData& t = *f.RxMemoryData;
    for (int r = 1; r <= t.RecordCount(); ++r)
      if (t.RowValue(r, "ProdutoPara").AsString() == material) return r;
    return 0;
  };
  // Makes several changes to one row under a single Edit and Post, so the row is posted once with
  // all of them in place.
  auto altera = [](Form& f, int r, std::initializer_list<std::pair<const char*, Variant>> valores) {
    platform::db::TRxMemoryData& t = *f.RxMemoryData;
    t.SetRecNo(r);
    t.Edit();
    for (const auto& [campo, v] : valores) t.FieldByName(campo).SetValue(v);
    t.Post();
  };
  // The statements in antes stay in force for the cases after them, so their order matters: the
  // last case deletes supplier 4901, which the others need. ":K" in a query stands for the key of
  // the invoice just saved.
  const struct {
    const char* nome;
    std::vector<const char*> antes;
    std::string xml;
    std::function<void(Form&)> prepara;
    const char* consulta;
    const char* esperado;
  } casos[] = {
      // an unknown code given a material the supplier knows under another code: that code replaced
      {"supplier code 0012",
       {"INSERT INTO TALVO_MAT.MATERIAL_FORNECEDOR (SEQUENCIAL_MATERIAL_FORNECEDOR, CODIGO_MATERIAL, "
        "CODIGO_FORNECEDOR, CODIGO_MATERIAL_FORNECEDOR) VALUES (49103, 49103, 4901, 'P-03')",
        "UPDATE TALVO_MAT.MATERIAL SET CODIGO_ALMOXARIFADO = 4941 WHERE CODIGO_MATERIAL = 49103",
        "INSERT INTO TALVO_MAT.ESTOQUE (CODIGO_MATERIAL, CODIGO_ALMOXARIFADO) VALUES (49103, 4941)",
        "INSERT INTO TALVO_MAT.CONVERSAO_UNIDADE (CODIGO_MATERIAL, UNIDADE_MEDIDA_CONVERSAO, FATOR_CONVERSAO) "
        "VALUES (49103, 'UN', 1)"},
       troca(doisItens(), "<cProd>P-01</cProd>", "<cProd>0012</cProd>"),
       [&](Form& f) {
         ASSERT_EQ(Prepara(f), "");
         platform::db::TRxMemoryData& t = *f.RxMemoryData;
         // Looks the row up by the document's code, because 0012 is unknown and has no material to
         // search by.
         int r = 1;
         while (r <= t.RecordCount() && t.RowValue(r, "ProdutoDe").AsString() != "0012") ++r;
         ASSERT_LE(r, t.RecordCount());
         altera(f, r, {{"ProdutoPara", Variant("49103")}});
       },
       "SELECT MIN(CODIGO_MATERIAL_FORNECEDOR) || '/' || COUNT(*) FROM TALVO_MAT.MATERIAL_FORNECEDOR "
       "WHERE CODIGO_FORNECEDOR = 4901 AND CODIGO_MATERIAL = 49103",
       "0012/1"},
      {"retained ST 18 % on two grouped rows", {}, troca(doisItens(), "<cProd>P-02</cProd>", "<cProd>P-01</cProd>"),
       [&](Form& f) {
         // Both items are P-01 here, so both map to material 49101, which is not of direct
         // application. No distribution is needed, and the exit is enough preparation.
         ASSERT_EQ(Categoria(f, "4910", platform::Date()), "");
         // Two rows with base 100, rate 18 and value 18 become one item: base 200 and value 36 are
         // added up, while the rate remains 18.
         for (int r = 1; r <= f.RxMemoryData->RecordCount(); ++r)
           altera(f, r,
                  {{"IpiPara", Variant("49")}, {"ALIQUOTA_ICMS_ST_RETIDO", Variant(18)},
                   {"BASE_CALCULO_ICMS_ST_RETIDO", Variant(100)}, {"VALOR_ICMS_ST_RETIDO", Variant(18)}});
       },
       "SELECT COUNT(*) || '|' || MAX(ALIQUOTA_ICMS_ST_RETIDO) || '|' || SUM(BASE_CALCULO_ICMS_ST_RETIDO) || '|' || "
       "SUM(VALOR_ICMS_ST_RETIDO) FROM TALVO_MAT.ITEM_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = :K",
       "1|18|200|36"},
      // one PIS/COFINS code of the document given two codes: the row visited last holds, written once
      {"one code learned twice",
       {"UPDATE TALVO_MAT.MATERIAL SET APLICACAO_DIRETA = 0 WHERE CODIGO_MATERIAL IN (49101, 49102)"}, doisItens(),
       [&](Form& f) {
         ASSERT_EQ(Categoria(f, "4910", platform::Date()), "");
         const int primeira = linha(f, "49101"), segunda = linha(f, "49102");
         ASSERT_TRUE(primeira > 0 && segunda > 0);
         // Both rows say 02 for the document's code, one mapped to 56 and the other to 70. The
         // query expects a single learned row with 70.
         altera(f, primeira, {{"IpiPara", Variant("49")}, {"CofinsDe", Variant("02")}, {"CofinsPara", Variant("56")}});
         altera(f, segunda, {{"IpiPara", Variant("49")}, {"CofinsDe", Variant("02")}, {"CofinsPara", Variant("70")}});
       },
       "SELECT MIN(CODIGO_ST_PIS_COFINS_PARA) || '/' || COUNT(*) FROM TALVO_MAT.DEPARA_ST_PIS_COFINS "
       "WHERE SEQUENCIAL_CATEGORIA_ENTRADA = 4910 AND CODIGO_ST_PIS_COFINS_DE = '02'",
       "70/1"},
      // the direct material first, the last item of another warehouse
      {"distribution row without warehouse",
       {"UPDATE TALVO_MAT.MATERIAL SET APLICACAO_DIRETA = CASE CODIGO_MATERIAL WHEN 49101 THEN 1 ELSE 0 END "
        "WHERE CODIGO_MATERIAL IN (49101, 49102)",
        "INSERT INTO TALVO_MAT.ALMOXARIFADO (CODIGO_ALMOXARIFADO, NOME, CODIGO_EMPRESA) VALUES (4942, 'FILIAL', 1)",
        "UPDATE TALVO_MAT.MATERIAL SET CODIGO_ALMOXARIFADO = 4942 WHERE CODIGO_MATERIAL = 49102",
        "INSERT INTO TALVO_MAT.ESTOQUE (CODIGO_MATERIAL, CODIGO_ALMOXARIFADO) VALUES (49102, 4942)"},
       doisItens(),
       [&](Form& f) {
         ASSERT_EQ(Categoria(f, "4910", platform::Date()), "");
         platform::db::TRxMemoryData& t = *f.RxMemoryData;
         const int r = linha(f, "49101"), outra = linha(f, "49102");
         ASSERT_TRUE(r > 0 && outra > 0) << S(t, 1, "ProdutoPara") << " " << S(t, 2, "ProdutoPara");
         // Checked first, since the case means something only if the two items are in different
         // warehouses: 4941 for the distributed material and 4942 for the other.
         ASSERT_EQ(t.RowValue(r, "CodigoAlmoxarifado").AsFloat(), 4941);
         ASSERT_EQ(t.RowValue(outra, "CodigoAlmoxarifado").AsFloat(), 4942);
         auto& d = *f.RxMDistribuicaoCusto;
         if (!d.Active()) d.Open();
         EXPECT_EQ(Erro([&] {
                     d.Append();
                     d.FieldByName("ProdutoPara").SetAsString("49101");
                     d.FieldByName("CodigoContaContabil").SetAsFloat(411);
                     const Variant st = t.RowValue(r, "ValorIcmsST");
                     // The distributed amount has to match the item, so it is taken from the row:
                     // net value plus ICMS-ST, with an empty ST counted as 0. The warehouse field
                     // is left empty on purpose.
                     d.FieldByName("Valor").SetAsFloat(t.RowValue(r, "ProdutoValorLiquido").AsFloat() +
                                                       (st.IsClear() ? 0 : st.AsFloat()));
                     d.Post();
                   }),
                   "");
       },
       "SELECT CODIGO_MATERIAL || '|' || CODIGO_ALMOXARIFADO FROM TALVO_MAT.OBJETO_CUSTO_ITEM_ENTRADA "
       "WHERE SEQUENCIAL_NOTA_ENTRADA = :K",
       "49101|4941"},
      // (last: the issuer stops being a supplier) a return from a customer that is no supplier learns no code
      // (none under supplier 0)
      {"return from a customer that is no supplier",
       {"UPDATE TALVO_MAT.CATEGORIA_NOTA_ENTRADA SET DEVOLUCAO = 1 WHERE SEQUENCIAL_CATEGORIA_ENTRADA = 4910",
        "UPDATE TALVO_MAT.MATERIAL SET APLICACAO_DIRETA = 0 WHERE CODIGO_MATERIAL = 49101",
        "INSERT INTO TALVO_FIN.CLIENTE (CODIGO_CLIENTE, ID_ENTIDADE) VALUES (4901, 4901)",
        "DELETE FROM TALVO_MAT.FORNECEDOR WHERE CODIGO_FORNECEDOR = 4901"},
       troca(doisItens(), "<cProd>P-02</cProd>", "<cProd>P-01</cProd>"),
       [&](Form& f) {
         // With supplier 4901 deleted the issuer is known as a customer and no longer as a
         // supplier, and the form holds 0 for it.
         EXPECT_EQ(f.codFornec, 0);
         ASSERT_EQ(Categoria(f, "4910", platform::Date()), "");
         f.RxMTitulos->EmptyTable();
         for (int r = 1; r <= f.RxMemoryData->RecordCount(); ++r)
           altera(f, r, {{"ProdutoPara", Variant("49101")}, {"IpiPara", Variant("49")}});
       },
       "SELECT COUNT(*) FROM TALVO_MAT.MATERIAL_FORNECEDOR WHERE NVL(CODIGO_FORNECEDOR, 0) = 0", "0"},
  };
  // the IPI situations the rows bring back from the entries the cases save
  for (const char* ipi : {"02", "002", "003", "049", "050"})
    Exec(std::string("INSERT INTO TALVO_FIS.SITUACAO_TRIBUTARIA_IPI (CODIGO_SITUACAO_IPI, OPERACAO, "
                     "CODIGO_TIPO_TRIBUTACAO) SELECT '") + ipi + "', 'E', 2 FROM DUAL WHERE NOT EXISTS (SELECT 1 FROM "
                     "TALVO_FIS.SITUACAO_TRIBUTARIA_IPI WHERE CODIGO_SITUACAO_IPI = '" + ipi + "')");
  // Each case gets its own invoice number, from 12401 on, so its key can be found among the
  // invoices the earlier cases saved.
  int numero = 12400;
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    for (const char* l : c.antes) Exec(l);
    const std::string nota = std::to_string(++numero);
    EXPECT_EQ(AbreNFe(troca(c.xml, "<nNF>12345</nNF>", "<nNF>" + nota + "</nNF>"),
                      [&](Form& f) {
                        c.prepara(f);
                        EXPECT_EQ(Grava(f), "");
                      }),
              "");
    const std::string k = Valor("SELECT TO_CHAR(MAX(SEQUENCIAL_NOTA_ENTRADA)) FROM TALVO_MAT.NOTA_ENTRADA WHERE "
                                "NOTA_ENTRADA = '" + nota + "'")
                              .AsString();
    // Stops before the query if no invoice was stored; with an empty key the statement built below
    // would not be valid.
    ASSERT_FALSE(k.empty());
    std::string consulta = c.consulta;
    if (const std::size_t p = consulta.find(":K"); p != std::string::npos) consulta.replace(p, 2, k);
    EXPECT_EQ(Valor(consulta).AsString(), c.esperado);
  }
}

// A close that fails after the commit warns (the invoice kept once) and still opens the editor on it.
TEST_F(GravacaoV3, AFailingCloseWarnsAndOpensTheEditorOnTheNewInvoice) {
  entry_invoice::TF_Nota_Entrada_Novo* lista = nullptr;
  auto* editor = ListaComEditor(lista);
  ASSERT_NE(editor, nullptr);
  bool aviso = false, abriu = false;
  double naLista = 0;
  // Works like the multi-CT-e test above but in the ordinary road, where a failure after the
  // commit is shown as a warning box and the save itself returns no error.
  for (int n = 1; n < 120 && !aviso; ++n) {
    SCOPED_TRACE(n);
    Exec("DELETE FROM TALVO_FIN.TITULO_PAGAR WHERE NUMERO_TITULO LIKE '12345-%'");
    Exec("DELETE FROM TALVO_MAT.NOTA_ENTRADA WHERE NOTA_ENTRADA = '12345'");
    platform::vcl::ClearTranscript();
    std::string erro;
    EXPECT_EQ(AbreNFe(doisItens(),
                      [&](Form& f) {
                        ASSERT_EQ(Prepara(f), "");
                        TScriptedDriver script;
                        script.AutoOk = true;
                        // Answers the invoice editor when it opens. The list's current record is
                        // read at that moment, which shows whether the editor was opened on the
                        // new invoice.
                        script.On("F_Nota_Entrada_Detalhe_Novo", [&](TCustomForm& e) {
                          abriu = true;
                          naLista = lista->Q_Nota_Entrada->FieldByName("SEQUENCIAL_NOTA_ENTRADA").AsFloat();
                          e.Close();
                        });
                        // Declines the question about changed data on the way out of the editor,
                        // so that closing it writes nothing more.
                        script.Reply(mrNo, "Dados alterados");
                        platform::db::FailNthWrite(n);
                        erro = Grava(f);
                        platform::db::FailNthWrite(0);
                      }),
              "");
    // An error of this kind leaves the save when the write failed before the commit. The invoice
    // was rolled back then, so the next round moves the failure one write further.
    if (erro.find("Simulated") != std::string::npos) continue;  // failed before the commit: nothing kept
    // Exactly one warning is expected; with none, the save ran to its end and the success message
    // must be there instead.
    aviso = Vezes("Documento 12345 - Importado com inconsistências!") == 1;
    if (!aviso) {
      // no write after the commit failed: the save passed as a whole
      EXPECT_EQ(Vezes("Documento 12345 - Dados Importados com sucesso."), 1);
      break;
    }
  }
  EXPECT_TRUE(aviso);
  EXPECT_TRUE(abriu);
  EXPECT_EQ(Valor("SELECT COUNT(*) FROM TALVO_MAT.NOTA_ENTRADA WHERE NOTA_ENTRADA = '12345'").AsInteger(), 1);
  // The record under the list's cursor when the editor opened is the invoice just saved.
  EXPECT_EQ(naLista, Valor("SELECT SEQUENCIAL_NOTA_ENTRADA FROM TALVO_MAT.NOTA_ENTRADA WHERE NOTA_ENTRADA = '12345'")
                         .AsFloat());
}

// An advance among the titles: its own title is linked to the invoice (nothing inserted for it), the others are
// new titles numbered in due-date order counting the advance; a failed save leaves the advance unlinked.
TEST_F(GravacaoV3, AnAdvanceTitleIsLinkedWithTheInvoice) {
  // (of another company, so that the load does not offer it: the row is added as the advance picker adds it)
  Exec("INSERT INTO TALVO_FIN.TITULO_PAGAR (SEQUENCIAL_TITULO_PAGAR, CODIGO_EMPRESA, CODIGO_FORNECEDOR, NUMERO_TITULO, "
       "VALOR, DATA_VENCIMENTO, ORIGEM) VALUES (49951, 2, 4901, 'AD-7', 10, DATE '2024-12-01', 'A')");
  // Lowers the 12.00 title to 2.00 and adds the advance of 10.00, so that with the 18.00 the
  // titles keep matching the items' 30.00. The row has the fields that mark it as an existing
  // title.
  auto comAdiantamento = [](Form& f) {
    platform::db::TRxMemoryData& t = *f.RxMTitulos;
    t.First();
    while (!t.Eof() && t.FieldByName("Valor").AsFloat() != 12) t.Next();
    t.Edit();
    t.FieldByName("Valor").SetAsFloat(2);
    t.Post();
    t.Append();
    t.FieldByName("Fornecedor").SetAsFloat(4901);
    t.FieldByName("Valor").SetAsFloat(10);
    t.FieldByName("DataVencimento").SetAsDateTime(platform::EncodeDate(2024, 12, 1));
    t.FieldByName("Adiantamento").SetAsInteger(1);
    t.FieldByName("SequencialTitulo").SetAsFloat(49951);
    t.Post();
  };
  // The first round fails at the fourth write and must leave the advance unlinked; 0 arms no
  // failure, so the second round saves. The order matters, as after a good save the title is
  // already linked.
  for (int falha : {4, 0}) {
    SCOPED_TRACE(falha);
    EXPECT_EQ(AbreNFe(doisItens(),
                      [&](Form& f) {
                        ASSERT_EQ(Prepara(f), "");
                        comAdiantamento(f);
                        platform::db::FailNthWrite(falha);
                        const std::string erro = Grava(f);
                        platform::db::FailNthWrite(0);
                        // Both sides are booleans: an error has to appear exactly in the round in
                        // which one was simulated.
                        EXPECT_EQ(erro.find("Simulated") != std::string::npos, falha != 0) << erro;
                      }),
              "");
    if (falha) {
      EXPECT_TRUE(Valor("SELECT SEQUENCIAL_NOTA_ENTRADA FROM TALVO_FIN.TITULO_PAGAR WHERE SEQUENCIAL_TITULO_PAGAR = "
                        "49951").IsNull());
    }
  }
  const std::string k =
      Valor("SELECT TO_CHAR(MAX(SEQUENCIAL_NOTA_ENTRADA)) FROM TALVO_MAT.NOTA_ENTRADA WHERE NOTA_ENTRADA = '12345'")
          .AsString();
  EXPECT_EQ(Valor("SELECT TO_CHAR(SEQUENCIAL_NOTA_ENTRADA) FROM TALVO_FIN.TITULO_PAGAR WHERE SEQUENCIAL_TITULO_PAGAR = "
                  "49951").AsString(),
            k);
  const std::string r = Conteudo({"SELECT NUMERO_TITULO, VALOR FROM TALVO_FIN.TITULO_PAGAR WHERE "
                                  "SEQUENCIAL_NOTA_ENTRADA = " + k + " ORDER BY NUMERO_TITULO"});
  // the advance, due first, is position 1
  EXPECT_EQ(r.substr(r.find('\n') + 1), "  12345-2|18\n  12345-3|2\n  AD-7|10\n");
}

// An import in a process of its own, killed at 20 random moments of its save: the database it leaves holds the
// invoice whole (items, distribution, titles, learned pairs, the text as received) or nothing of it.
TEST_F(GravacaoV3, AnImportKilledAtRandomMomentsLeavesTheInvoiceWholeOrAbsent) {
  const std::string xml = doisItens();
  const std::string antes = Foto(kTabelasGravacao);
  // A write takes the floors of the numbers the fixture took into the file: the copy goes on from them.
  Exec("DELETE FROM TALVO_MAT.NOTA_ENTRADA WHERE 1 = 0");
  // The database's image as bytes. Every round starts from a fresh file written from it, so a
  // killed import cannot affect the next one.
  const std::string imagem = session->Snapshot();
  // The process id in the name keeps two runs of the test on one machine from using the same
  // files.
  const std::string base =
      (std::filesystem::temp_directory_path() / ("importacao_v3_" + std::to_string(::getpid()))).string();
  // Removes the file along with its journals and sequence files. A journal left from a killed
  // round would otherwise be applied to a new database of the same name; files that are not there
  // are simply passed over.
  auto apaga = [](const std::string& caminho) {
    for (const char* sufixo : {"", "-wal", "-shm", "-journal", "-seq", "-seq-wal", "-seq-shm"})
      std::filesystem::remove(caminho + sufixo);
  };
  // One round: the fixture's database as a file, the save in a child killed `espera` after it starts (never
  // when espera < 0); what the child measured of its save, in microseconds.
  auto rodada = [&](const std::string& caminho, std::int64_t espera) -> std::int64_t {
    apaga(caminho);
    {
      std::ofstream(caminho, std::ios::binary).write(imagem.data(), static_cast<std::streamsize>(imagem.size()));
      std::ofstream(caminho + "-seq");  // the sequences' marks start empty: the numbers go on from the image's
    }
    // The pipe takes two messages from the child: one byte when it is about to save, then the
    // measured duration.
    int canal[2];
    if (::pipe(canal) != 0) return -1;
    const pid_t filho = ::fork();
    if (filho == 0) {
      ::close(canal[0]);
      // The child works on its own session over the copied file and puts it in place of the
      // inherited one, so the fixture's database, which it shares by fork, is not what it writes
      // to.
      auto arquivo = suite::CreateDatabase(caminho);
      arquivo->SetUser(suite::kDemoUser, 101);
      platform::oracle::Binds nenhum;
      arquivo->Execute("BEGIN TALVO.PKG_TALVO.SET_EMPRESA(1); END;", nenhum);
      session.swap(arquivo);
      database.SetHandle(session.get());
      // Stays at -1 unless the save returned without an error, which makes a failed save
      // recognisable to the parent.
      std::int64_t micros = -1;
      AbreNFe(xml, [&](Form& f) {
        if (!Prepara(f).empty()) return;
        // Sent after the form has been prepared, so that the waiting time counts from the start of
        // the save and the kill falls inside it, not in the loading.
        const char pronto = 1;
        (void)!::write(canal[1], &pronto, 1);
        const auto inicio = std::chrono::steady_clock::now();
        if (Grava(f).empty())
          micros = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - inicio)
                       .count();
      });
      (void)!::write(canal[1], &micros, sizeof micros);
      ::_exit(micros >= 0 ? 0 : 3);
    }
    ::close(canal[1]);
    // The parent has closed its writing end, so a child that dies before sending ends this read
    // with 0 bytes instead of leaving the parent blocked.
    char pronto = 0;
    std::int64_t micros = -1;
    if (::read(canal[0], &pronto, 1) == 1) {
      // A delay of 0 or more ends in SIGKILL, which gives the child no chance to roll back or
      // clean up. A negative delay lets it finish and waits for the duration.
      if (espera >= 0) {
        ::usleep(static_cast<useconds_t>(espera));
        ::kill(filho, SIGKILL);
      } else if (::read(canal[0], &micros, sizeof micros) != static_cast<ssize_t>(sizeof micros)) {
        micros = -1;
      }
    }
    ::close(canal[0]);
    // Waiting for the child makes sure that it is gone before its file is opened for checking, and
    // leaves no zombie behind.
    int estado = 0;
    ::waitpid(filho, &estado, 0);
    return micros;
  };
  // What a round left: 0 nothing, 1 the invoice whole; the differences are reported.
  auto confere = [&](const std::string& caminho) -> int {
    // Opens the file anew, as the next program start would after a crash, so whatever recovery the
    // database does has happened before the tables are read.
    auto arquivo = platform::oracle::Session::Open(caminho);
    session.swap(arquivo);
    database.SetHandle(session.get());
    // Swaps the fixture's session back on both ways out of the function. It is declared after
    // arquivo and therefore runs first, while arquivo still holds the fixture's session.
    platform::UndoGuard volta([&] {
      session.swap(arquivo);
      database.SetHandle(session.get());
    });
    const std::string k =
        Valor("SELECT TO_CHAR(MAX(SEQUENCIAL_NOTA_ENTRADA)) FROM TALVO_MAT.NOTA_ENTRADA WHERE NOTA_ENTRADA = '12345'")
            .AsString();
    // MAX over no rows is null and reads as an empty string, so this is the case without an
    // invoice. Then all the watched tables must be as they were, the learned pairs included.
    if (k.empty()) {
      EXPECT_EQ(Foto(kTabelasGravacao), antes);
      return 0;
    }
    EXPECT_EQ(Valor("SELECT COUNT(*) FROM TALVO_MAT.NOTA_ENTRADA WHERE NOTA_ENTRADA = '12345'").AsInteger(), 1);
    EXPECT_EQ(Valor("SELECT ARQUIVO_XML FROM TALVO_MAT.NOTA_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = " + k).AsString(),
              xml);
    // One string for the rest of the invoice: 2 items, 20 distributed, 2 titles adding up to 30,
    // and a single learned pair for PIS/COFINS 02. A part missing from the save would change one
    // of the figures.
    EXPECT_EQ(Valor("SELECT COUNT(*) || '|' || (SELECT SUM(VALOR) FROM TALVO_MAT.OBJETO_CUSTO_ITEM_ENTRADA WHERE "
                    "SEQUENCIAL_NOTA_ENTRADA = " + k + ") || '|' || (SELECT COUNT(*) || '/' || SUM(VALOR) FROM "
                    "TALVO_FIN.TITULO_PAGAR WHERE SEQUENCIAL_NOTA_ENTRADA = " + k + ") || '|' || (SELECT COUNT(*) "
                    "FROM TALVO_MAT.DEPARA_ST_PIS_COFINS WHERE CODIGO_ST_PIS_COFINS_DE = '02') FROM "
                    "TALVO_MAT.ITEM_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = " + k)
                  .AsString(),
              "2|20|2/30|1");
    return 1;
  };
  const std::string inteira = base + "_inteira.db";
  // A first round without a kill both proves that the save works in a child process and measures
  // how long it takes, which sets the range for the random moments.
  const std::int64_t duracao = rodada(inteira, -1);
  ASSERT_GT(duracao, 0) << "the save that nobody kills passes";
  EXPECT_EQ(confere(inteira), 1);
  apaga(inteira);
  // A fixed seed keeps the draws repeatable; the moments themselves still vary with the measured
  // duration.
  std::mt19937 sorteio(49);
  // From 0 to the full duration, both included, so a kill may fall before the first write as well
  // as around the commit.
  std::uniform_int_distribution<std::int64_t> momento(0, duracao);
  int ausentes = 0;
  for (int vez = 0; vez < 20; ++vez) {
    const std::int64_t espera = momento(sorteio);
    SCOPED_TRACE("killed after " + std::to_string(espera) + " of " + std::to_string(duracao) + " us");
    const std::string caminho = base + "_" + std::to_string(vez) + ".db";
    rodada(caminho, espera);
    // Either result is fine for a single round, as confere has already reported a half-saved
    // invoice. The count is kept for the check after the loop.
    ausentes += confere(caminho) == 0;
    apaga(caminho);
  }
  // If each kill came after the commit, the rounds would say nothing about interrupted saves, so
  // at least one has to have left no invoice.
  EXPECT_GT(ausentes, 0) << "no round killed the import before its commit";
}
