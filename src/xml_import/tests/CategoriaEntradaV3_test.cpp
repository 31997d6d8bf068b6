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
#include "platform/db/MemoryData.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"
#include "platform/db/Database.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/cxGrid.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

using namespace xml_import;
using namespace xml_import::generation3;
using namespace platform::vcl;
using platform::Variant;

namespace {

using Form = TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo;
constexpr const char* kForm = "F_Nota_Entrada_DE_PARA_Produtos_V3_Novo";
const std::string kChave = "35241112345678000195550010000123451876543219";

/// One det of an NF-e 4.00; `impostos` goes inside imposto.
std::string det(int nItem, const std::string& cProd, const std::string& prod, const std::string& impostos) {
  return "<det nItem=\"" + std::to_string(nItem) + "\"><prod><cProd>" + cProd + "</cProd><xProd>ITEM " + cProd +
         "</xProd><CFOP>5102</CFOP><uCom>UN</uCom>" + prod + "</prod><imposto>" + impostos + "</imposto></det>";
}

std::string nfe(const std::string& dets) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><nfeProc xmlns=\"http://www.portalfiscal.inf.br/nfe\" "
         "versao=\"4.00\"><NFe><infNFe versao=\"4.00\" Id=\"NFe" +
         kChave +
         "\"><ide><mod>55</mod><serie>1</serie><nNF>12345</nNF><dhEmi>2024-11-18T09:42:17-03:00</dhEmi></ide>"
         "<emit><CNPJ>12345678000195</CNPJ><xNome>FORNECEDOR XML LTDA</xNome></emit><dest><CNPJ>12345678000100"
         "</CNPJ></dest>" +
         dets + "<total><ICMSTot><vProd>30.00</vProd><vNF>30.00</vNF></ICMSTot></total></infNFe></NFe></nfeProc>";
}

const std::string kIcms00 =
    "<ICMS><ICMS00><orig>0</orig><CST>00</CST><vBC>10.00</vBC><pICMS>12.00</pICMS><vICMS>1.20</vICMS></ICMS00></ICMS>";
const std::string kIpi50 =
    "<IPI><cEnq>999</cEnq><IPITrib><CST>50</CST><vBC>10.00</vBC><pIPI>5.00</pIPI><vIPI>0.50</vIPI></IPITrib></IPI>";
// PIS 01 and COFINS 02: the learned pair is COFINS's.
const std::string kPisCofins =
    "<PIS><PISAliq><CST>01</CST><vBC>0.00</vBC><pPIS>0.00</pPIS><vPIS>0.00</vPIS></PISAliq></PIS>"
    "<COFINS><COFINSAliq><CST>02</CST><vBC>9.00</vBC><pCOFINS>7.60</pCOFINS><vCOFINS>0.68</vCOFINS></COFINSAliq>"
    "</COFINS>";

/// Items 1, 2 and 5: a mapped product with IPI, an unknown one and a mapped one without IPI.
std::string tresItens() {
  return nfe(det(1, "P-01",
                 "<qCom>2.0000</qCom><vUnCom>5.00</vUnCom><vProd>10.00</vProd><vDesc>2.00</vDesc><vOutro>1.00</vOutro>",
                 kIcms00 + kIpi50 + kPisCofins) +
             det(2, "X-99", "<qCom>1</qCom><vUnCom>10.00</vUnCom><vProd>10.00</vProd>", kIcms00 + kPisCofins) +
             det(5, "P-02", "<qCom>1</qCom><vUnCom>10.00</vUnCom><vProd>10.00</vProd>", kIcms00 + kPisCofins));
}

std::string arquivo(const std::string& nome) {
  std::ifstream in("../documents/tests/data/" + nome, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string troca(std::string s, const std::string& de, const std::string& para) {
  const std::size_t p = s.find(de);
  if (p != std::string::npos) s.replace(p, de.size(), para);
  return s;
}

std::string S(platform::db::TRxMemoryData& t, int r, const char* c) { return t.RowValue(r, c).AsString(); }
double N(platform::db::TRxMemoryData& t, int r, const char* c) {
  const Variant v = t.RowValue(r, c);
  return v.IsClear() ? -1 : v.AsFloat();
}

}  // namespace

class CategoriaEntradaV3 : public entry_invoice::teste::NotaSuite {
 protected:
  void SetUp() override {
    NotaSuite::SetUp();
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
    Configuracao("NULL");
  }

  void Configuracao(const std::string& inicio) {
    if (Valor("SELECT COUNT(*) FROM TALVO.CONFIG_TALVO").AsInteger() == 0)
      Exec("INSERT INTO TALVO.CONFIG_TALVO (ATIVA_NOTA_ENTRADA_UNIFICADA) VALUES (1)");
    Exec("UPDATE TALVO.CONFIG_TALVO SET INICIO_IMPOSTO_ENTRADA_AUTO = " + inicio);
  }
  /// The three rules of category 4910, SP to SP.
  void Regras(bool comIcms = true) {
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
    TScriptedDriver script;
    script.On(kForm, [naTela](TCustomForm& f) {
      naTela(dynamic_cast<Form&>(f));
      f.Close();
    });
    const std::string erro = Erro([&] { ImportaNFe(nullptr, {1, "SP", kChave, xml}); });
    EXPECT_TRUE(script.Done()) << script.Pending();
    return erro;
  }
  /// The multi-CT-e road: bound and loaded without showing.
  Form* CTe(const std::string& xml) {
    auto* f = Create<Form>(nullptr);
    f->CodigoEmpresa = 1;
    f->UfEmpresa = "SP";
    f->nChaveAcesso = "35240308765432000252570020000012871876543214";
    f->nEspecie = "CTE";
    f->CarregaXML(xml);
    f->ExecutaWS("CTE");
    f->HabilitaDesabilitaImpostoEntradaAutomatico();
    f->CarregaDadosNotaFiscal();
    return f;
  }
  /// The clerk types the date and the category and leaves the field.
  static std::string Categoria(Form& f, const std::string& texto, platform::TDateTime data = 0) {
    if (data != 0) f.edt_Data->SetDate(data);
    f.edt_CategoriaEntrada->SetText(texto);
    return Erro([&] { f.edt_CategoriaEntrada->DoExit(); });
  }
  static platform::TDateTime Dia(int d, int m, int a) { return platform::EncodeDate(a, m, d); }
};

TEST_F(CategoriaEntradaV3, NFeMappedByTheCategoryTables) {
  EXPECT_EQ(AbreNFe(tresItens(),
                    [&](Form& f) {
                      EXPECT_TRUE(f.lbPreenchimento->Visible());
                      EXPECT_EQ(Categoria(f, "4910", Dia(20, 11, 2024)), "");
                      EXPECT_FALSE(f.lbPreenchimento->Visible());
                      EXPECT_EQ(f.lblCategoria->Caption(), "COMPRA MERCADORIA XML");
                      EXPECT_FALSE(f.vImpostoEntradaAutomatico);
                      EXPECT_FALSE(f.btnVisualizaRegrasImpostos->Visible());
                      platform::db::TRxMemoryData& t = *f.RxMemoryData;
                      ASSERT_EQ(t.RecordCount(), 3);
                      // id_item is nItem, not the position
                      EXPECT_EQ(S(t, 1, "id_item") + S(t, 2, "id_item") + S(t, 3, "id_item"), "125");
                      // item 1: mapped product, IPI added to the net value (10 - 2 + 1 + 0.50)
                      EXPECT_EQ(S(t, 1, "ProdutoPara") + " " + S(t, 1, "DescricaoProdutoPara"),
                                "49101 PARAFUSO SEXTAVADO XML");
                      EXPECT_DOUBLE_EQ(N(t, 1, "ProdutoQtde"), 2);
                      EXPECT_DOUBLE_EQ(N(t, 1, "ProdutoValorLiquido"), 9.5);
                      EXPECT_EQ(S(t, 1, "CfopDe") + ">" + S(t, 1, "CfopPara"), "5102>1556");
                      EXPECT_EQ(S(t, 1, "IcmsDe") + ">" + S(t, 1, "IcmsPara"), "000>500");
                      EXPECT_EQ(S(t, 1, "IpiDe") + ">" + S(t, 1, "IpiPara"), "50>03");
                      EXPECT_DOUBLE_EQ(N(t, 1, "AliquotaIcms"), 12);
                      EXPECT_DOUBLE_EQ(N(t, 1, "ValorIPI"), 0.5);
                      // PIS 01, COFINS 02: COFINS's situation is shown and mapped
                      EXPECT_EQ(S(t, 1, "CofinsDe") + ">" + S(t, 1, "CofinsPara"), "02>56");
                      // the mapped situation's default rates (company 1 non-cumulative)
                      EXPECT_DOUBLE_EQ(N(t, 1, "AliquotaPis"), 1.65);
                      EXPECT_DOUBLE_EQ(N(t, 1, "BaseCalculoPIS"), 9.5);  // net value, then the IPI added
                      EXPECT_DOUBLE_EQ(N(t, 1, "ValorPIS"), 0.15);      // 1.65 % of 9.00, half to even
                      EXPECT_DOUBLE_EQ(N(t, 1, "AliquotaCofins"), 7.6);
                      EXPECT_DOUBLE_EQ(N(t, 1, "ValorCofins"), 0.68);
                      EXPECT_TRUE(f.permiteAlterarAliqPISCOFINS);
                      // item 2: nothing known, IPI looked up as "000" and not found
                      EXPECT_EQ(S(t, 2, "ProdutoPara") + "|" + S(t, 2, "IpiDe") + "|" + S(t, 2, "IpiPara"), "||");
                      EXPECT_DOUBLE_EQ(N(t, 2, "ProdutoValorLiquido"), 10);
                      // item 5: no IPI group: the supplier's latest entry of the material and CFOP
                      EXPECT_EQ(S(t, 3, "IpiPara"), "03");
                      EXPECT_EQ(S(t, 3, "AplicacaoDireta"), "1");
                    }),
            "");
}

TEST_F(CategoriaEntradaV3, ExitsCheckTheCategoryAndMapOnce) {
  EXPECT_EQ(AbreNFe(tresItens(),
                    [&](Form& f) {
                      platform::db::TRxMemoryData& t = *f.RxMemoryData;
                      // 0 and empty: nothing checked or mapped
                      for (const char* texto : {"0", ""}) {
                        EXPECT_EQ(Categoria(f, texto, Dia(20, 11, 2024)), "");
                        EXPECT_EQ(t.RecordCount(), 0);
                        EXPECT_EQ(f.lblCategoria->Caption(), "");
                        EXPECT_TRUE(f.lbPreenchimento->Visible());
                      }
                      // 999 is not registered
                      EXPECT_EQ(Categoria(f, "999"), "Categoria de entrada não cadastrada");
                      EXPECT_TRUE(f.SeqCategoriaEntrada().IsClear());
                      EXPECT_FALSE(f.ColunaItem("QtdeCxPc")->Visible);
                      EXPECT_EQ(t.RecordCount(), 0);
                      // 10: mapped, the category's flags applied
                      EXPECT_EQ(Categoria(f, "4910"), "");
                      EXPECT_EQ(t.RecordCount(), 3);
                      EXPECT_EQ(f.SeqCategoriaEntrada().AsFloat(), 4910);
                      EXPECT_TRUE(f.ColunaItem("QtdeCxPc")->Visible);
                      EXPECT_TRUE(f.ColunaItem("NotaRemessa")->Visible);
                      EXPECT_EQ(f.vIdModalidadeTransporte, 3);
                      // an order chosen under 4910 stays while the category does
                      f.RxMemoryOrdemCompra->Append();
                      f.RxMemoryOrdemCompra->FieldByName("NUMERO_ORDEM_COMPRA").SetAsString("2024/17");
                      f.RxMemoryOrdemCompra->Post();
                      EXPECT_EQ(Categoria(f, "4910"), "");
                      EXPECT_EQ(t.RecordCount(), 3);
                      EXPECT_EQ(f.RxMemoryOrdemCompra->RecordCount(), 1);
                      EXPECT_TRUE(f.permiteAlterarAliqPISCOFINS);
                      // 20: not mapped again; the flags and the linked documents follow the new category
                      EXPECT_EQ(Categoria(f, "4920"), "");
                      EXPECT_EQ(t.RecordCount(), 3);
                      EXPECT_EQ(S(t, 1, "CfopPara"), "1556");
                      EXPECT_EQ(f.SeqCategoriaEntrada().AsFloat(), 4920);
                      EXPECT_EQ(f.lblCategoria->Caption(), "COMPRA USO XML");
                      EXPECT_FALSE(f.permiteAlterarAliqPISCOFINS);
                      EXPECT_FALSE(f.ColunaItem("QtdeCxPc")->Visible);
                      EXPECT_FALSE(f.ColunaItem("NotaRemessa")->Visible);
                      EXPECT_EQ(f.vCategoriaServico, 1);
                      EXPECT_EQ(f.RxMemoryOrdemCompra->RecordCount(), 0);
                    }),
            "");
}

TEST_F(CategoriaEntradaV3, ModeByTheEntryDay) {
  Configuracao("DATE '2024-11-20'");
  Regras();
  // the day before the start: the category's tables
  EXPECT_EQ(AbreNFe(tresItens(),
                    [&](Form& f) {
                      EXPECT_EQ(Categoria(f, "4910", Dia(19, 11, 2024)), "");
                      EXPECT_FALSE(f.vImpostoEntradaAutomatico);
                      EXPECT_FALSE(f.btnVisualizaRegrasImpostos->Visible());
                      EXPECT_EQ(S(*f.RxMemoryData, 1, "CfopPara"), "1556");
                    }),
            "");
  // the start day, at any hour: the rules
  EXPECT_EQ(AbreNFe(tresItens(),
                    [&](Form& f) {
                      EXPECT_EQ(Categoria(f, "4910", Dia(20, 11, 2024) + 0.75), "");
                      EXPECT_TRUE(f.vImpostoEntradaAutomatico);
                      EXPECT_TRUE(f.btnVisualizaRegrasImpostos->Visible());
                      platform::db::TRxMemoryData& t = *f.RxMemoryData;
                      ASSERT_EQ(t.RecordCount(), 3);
                      EXPECT_EQ(S(t, 1, "CfopPara") + " " + S(t, 1, "IcmsPara") + " " + S(t, 1, "IpiPara") + " " +
                                    S(t, 1, "CofinsPara"),
                                "1551 020 49 56");
                      EXPECT_DOUBLE_EQ(N(t, 1, "AliquotaIcms"), 18);
                      EXPECT_DOUBLE_EQ(N(t, 1, "ReducaoIcms"), 33.33);
                      EXPECT_DOUBLE_EQ(N(t, 1, "FORMATO_ICMS_ST_RETIDO"), 2);
                      EXPECT_DOUBLE_EQ(N(t, 1, "AliquotaPis"), 1.65);
                      EXPECT_DOUBLE_EQ(N(t, 1, "id_parametro_imp_ent_IPI"), 49);
                      // no base or value from the document
                      EXPECT_DOUBLE_EQ(N(t, 1, "ValorIcms"), -1);
                      EXPECT_DOUBLE_EQ(N(t, 1, "ProdutoValorLiquido"), 9);
                    }),
            "");
}

TEST_F(CategoriaEntradaV3, NoIcmsRuleStopsTheExitAndMapsNoMore) {
  Configuracao("DATE '2024-11-20'");
  Regras(false);
  EXPECT_EQ(AbreNFe(tresItens(),
                    [&](Form& f) {
                      EXPECT_EQ(Categoria(f, "4910", Dia(21, 11, 2024)),
                                "Ocorreu um erro ao buscar as Regras de Impostos de ICMS: \r"
                                "Não foi encontrado uma Regra de impostos de ICMS para entrada desse produto: \r "
                                "Produto: 49101 - ITEM P-01\r Categoria: 4910 - COMPRA MERCADORIA XML\r UF Origem: SP"
                                "\r UF Destino: SP\r Natureza: 2\r Enquadramento: Nulo\r Data Entrada: 21/11/2024");
                      EXPECT_EQ(f.RxMemoryData->RecordCount(), 0);
                      EXPECT_EQ(f.RxMemoryData->State(), platform::db::TDataSetState::dsBrowse);
                      EXPECT_EQ(Categoria(f, "4910"), "");
                      EXPECT_EQ(f.RxMemoryData->RecordCount(), 0);
                    }),
            "");
}

TEST_F(CategoriaEntradaV3, ANumberThatDoesNotConvertNamesItsElement) {
  const std::string xml = troca(tresItens(), "<vOutro>1.00</vOutro>", "<vOutro>1,00</vOutro>");
  EXPECT_EQ(AbreNFe(xml,
                    [&](Form& f) {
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
  EXPECT_EQ(Categoria(*f, "4910", Dia(20, 3, 2024)), "");
  platform::db::TRxMemoryData& t = *f->RxMemoryData;
  ASSERT_EQ(t.RecordCount(), 2);
  EXPECT_EQ(S(t, 1, "ProdutoDescricao") + ":" + S(t, 1, "ProdutoValor") + " " + S(t, 2, "ProdutoDescricao") + ":" +
                S(t, 2, "ProdutoValor"),
            "FRETE VALOR:1200 ADVALOREM:133,4");
  EXPECT_EQ(S(t, 1, "id_item") + S(t, 2, "id_item"), "01");
  // remembered: the parameter's material and rates, the category's ICMS mapping prevails
  EXPECT_EQ(S(t, 1, "ProdutoPara") + " " + S(t, 1, "DescricaoProdutoPara") + " " + S(t, 1, "UnidadeMedida"),
            "49103 Frete Valor SV");
  EXPECT_EQ(S(t, 1, "CfopDe") + ">" + S(t, 1, "CfopPara") + " " + S(t, 1, "IcmsDe") + ">" + S(t, 1, "IcmsPara"),
            "6352>1556 20>500");
  EXPECT_EQ(S(t, 1, "IpiPara") + " " + S(t, 1, "CofinsPara"), "49 56");
  EXPECT_DOUBLE_EQ(N(t, 1, "AliquotaIcms"), 12);
  // not remembered: the CT-e's ICMS figures, no IPI (looked up as "000"), no PIS/COFINS
  EXPECT_EQ(S(t, 2, "ProdutoPara") + "|" + S(t, 2, "UnidadeMedida") + "|" + S(t, 2, "IpiDe") + "|" +
                S(t, 2, "CofinsDe"),
            "|||");
  EXPECT_DOUBLE_EQ(N(t, 2, "ProdutoQtde"), 1);
  EXPECT_DOUBLE_EQ(N(t, 2, "ValorIcms"), 106.68);
  EXPECT_DOUBLE_EQ(N(t, 2, "ValorIPI"), 0);
  EXPECT_DOUBLE_EQ(N(t, 2, "AliquotaPis"), 0);
  EXPECT_EQ(f->CstIPI, "053");
  f->Free();
}

TEST_F(CategoriaEntradaV3, CTeWithoutComponentsAndAccentedOnes) {
  {
    std::string xml = arquivo("cte300_autorizado.xml");
    xml = troca(xml, "<Comp><xNome>FRETE VALOR</xNome><vComp>1200.00</vComp></Comp>", "");
    xml = troca(xml, "<Comp><xNome>ADVALOREM</xNome><vComp>133.40</vComp></Comp>", "");
    auto* f = CTe(xml);
    EXPECT_EQ(Categoria(*f, "4910", Dia(20, 3, 2024)), "");
    ASSERT_EQ(f->RxMemoryData->RecordCount(), 1);
    EXPECT_EQ(S(*f->RxMemoryData, 1, "ProdutoDescricao") + ":" + S(*f->RxMemoryData, 1, "ProdutoValor"),
              "FRETE:1333,4");
    f->Free();
  }
  // a remembered accented name is found again as the document writes it
  Exec("INSERT INTO TALVO_MAT.PARAMETRO_IMPORT_XML_CTE (ID_PARAMETRO_IMPORT_XML_CTE, SEQUENCIAL_CATEGORIA_ENTRADA, "
       "MATERIAL_DESCRICAO_DE, CODIGO_MATERIAL, UNIDADE_MEDIDA) VALUES (2, 4910, UPPER('Pedágio'), 49103, 'SV')");
  auto* f = CTe(troca(arquivo("cte300_autorizado.xml"), "<xNome>ADVALOREM</xNome>", "<xNome>Pedágio</xNome>"));
  EXPECT_EQ(Categoria(*f, "4910", Dia(20, 3, 2024)), "");
  ASSERT_EQ(f->RxMemoryData->RecordCount(), 2);
  EXPECT_EQ(S(*f->RxMemoryData, 2, "ProdutoDescricao"), "Pedágio");
  EXPECT_EQ(S(*f->RxMemoryData, 2, "ProdutoPara"), "49103");
  f->Free();
}

namespace {

/// The title rows as "value@due:approved" in table order ("-" for no value).
std::string Titulos(platform::db::TRxMemoryData& t) {
  std::string s;
  for (int r = 1; r <= t.RecordCount(); ++r) {
    const Variant v = t.RowValue(r, "Valor");
    char valor[32];
    std::snprintf(valor, sizeof valor, "%.2f", v.IsClear() ? 0.0 : v.AsFloat());
    s += (s.empty() ? "" : " ") + (v.IsClear() ? std::string("-") : std::string(valor)) + "@" +
         platform::DateToStr(t.RowValue(r, "DataVencimento").AsDateTime()) + ":" + t.RowValue(r, "Aprovado").AsString();
  }
  return s;
}

}  // namespace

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
  int id = 0;
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.esperado);
    Exec("DELETE FROM TALVO_VEN.TRANSP_PARAMETROS_PARCELAS");
    for (const auto& [numero, percentual, dias] : c.parcelas)
      Exec("INSERT INTO TALVO_VEN.TRANSP_PARAMETROS_PARCELAS VALUES (:i, 49, :n, :p, :d)",
           {{"i", Variant(++id)}, {"n", Variant(numero)}, {"p", Variant(percentual)}, {"d", Variant(dias)}});
    std::string xml = arquivo("cte300_autorizado.xml");
    xml = troca(xml, "<vTPrest>1333.40</vTPrest>", std::string("<vTPrest>") + c.total + "</vTPrest>");
    xml = troca(xml, "<dhEmi>2024-03-11", std::string("<dhEmi>") + c.emissao);
    auto* f = CTe(xml);
    EXPECT_EQ(Categoria(*f, "4940", Dia(20, 3, 2024)), "");
    EXPECT_EQ(Titulos(*f->RxMTitulos), c.esperado);
    EXPECT_EQ(S(*f->RxMTitulos, 1, "RazaoSocial"), "ROTA DO OESTE (TRANSPORTADORA)");
    // the carrier's plan is locked
    EXPECT_FALSE(f->sbInserirTitulo->Enabled());
    EXPECT_FALSE(f->cxGrid2DBTableView1->OptionsData.Editing);
    f->Free();
  }
}

TEST_F(CategoriaEntradaV3, CTeTitleFromFatAndByHand) {
  auto* f = CTe(arquivo("cte300_autorizado.xml"));
  // fat followed by two dup: the fat alone
  EXPECT_EQ(Categoria(*f, "4910", Dia(20, 3, 2024)), "");
  EXPECT_EQ(Titulos(*f->RxMTitulos), "1333.40@11/03/2024:0");
  EXPECT_TRUE(f->sbInserirTitulo->Enabled());
  f->sbInserirTitulo->Click();
  EXPECT_EQ(Titulos(*f->RxMTitulos), "1333.40@11/03/2024:0 0.00@11/03/2024:");
  EXPECT_EQ(S(*f->RxMTitulos, 2, "NumeroDuplicata") + " " + S(*f->RxMTitulos, 2, "RazaoSocial"),
            "0 TRANSPORTES ROTA DO OESTE LTDA");
  // another supplier's code brings its name; a code that does not exist is refused
  f->RxMTitulos->Edit();
  f->RxMTitulos->FieldByName("Fornecedor").SetAsFloat(4901);
  EXPECT_EQ(f->RxMTitulos->FieldByName("RazaoSocial").AsString(), "FORNECEDOR XML LTDA");
  EXPECT_EQ(Erro([&] { f->RxMTitulos->FieldByName("Fornecedor").SetAsFloat(999999); }), "Fornecedor não existe!");
  f->RxMTitulos->Cancel();
  f->sbExcluirTitulo->Click();
  EXPECT_EQ(f->RxMTitulos->RecordCount(), 1);
  // the category entered again proposes again
  f->sbInserirTitulo->Click();
  EXPECT_EQ(Categoria(*f, "4920"), "");
  EXPECT_EQ(Titulos(*f->RxMTitulos), "1333.40@11/03/2024:0");
  f->Free();
}

TEST_F(CategoriaEntradaV3, NFeTitlesAreTheDocumentsOwn) {
  EXPECT_EQ(AbreNFe(tresItens(),
                    [&](Form& f) {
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
    EXPECT_EQ(Categoria(*f, "4920", Dia(20, 3, 2024)), "");
    platform::db::TRxMemoryData& t = *f->RxMemoryData;
    EXPECT_EQ(t.RecordCount(), 3);
    const std::string erro = Erro([&] {
      platform::db::TransactionGuard tx(*platform::db::TDatabase::FindDatabase("Data_Base"));
      for (int r = 1; r <= t.RecordCount(); ++r) {
        ParametroCteItem item;
        item.ProdutoDescricao = S(t, r, "ProdutoDescricao");
        item.CodigoMaterial = 49103;
        item.UnidadeMedida = "SV";
        item.CstIcms = "500";
        item.AliquotaIcms = 12 + r;
        f->gravaParametrosCte(item);
      }
      if (falha) throw platform::Exception("falha depois dos itens");
      tx.Commit();
    });
    f->Free();
    return erro;
  };
  EXPECT_EQ(salva(true), "falha depois dos itens");
  EXPECT_EQ(Valor("SELECT COUNT(*) FROM TALVO_MAT.PARAMETRO_IMPORT_XML_CTE").AsInteger(), 0);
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
  EXPECT_EQ(Valor("SELECT COUNT(*) FROM TALVO_MAT.PARAMETRO_IMPORT_XML_CTE").AsInteger(), 3);
  auto* f = CTe(xml);
  EXPECT_EQ(Categoria(*f, "4920", Dia(20, 3, 2024)), "");
  for (int r = 1; r <= 3; ++r) EXPECT_EQ(S(*f->RxMemoryData, r, "ProdutoPara"), "49103") << r;
  EXPECT_DOUBLE_EQ(N(*f->RxMemoryData, 3, "AliquotaIcms"), 15);
  f->Free();
}

TEST_F(CategoriaEntradaV3, GridRulesOfAMappedCTe) {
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
  ASSERT_EQ(muda("ProdutoPara", "49104"), "");
  EXPECT_EQ(campo("DescricaoProdutoPara") + " " + campo("UnidadeEstoque") + " " + campo("UnidadeMaterial") + " " +
                campo("FatorConversao") + " " + campo("QuantidadeCompra") + " " + campo("QuantidadeConvertida") +
                " " + campo("CodigoAlmoxarifado") + " " + campo("AplicacaoDireta"),
            "BALDE XML KX PX 0,5 1 0,5 4901 0");
  // quantities follow the factor, three decimals; clearing the factor keeps them
  t.Edit();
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
  EXPECT_EQ(campo("UnidadeMaterial"), "PX");
  t.Cancel();
  // a blocked material is refused and the mapping emptied
  EXPECT_EQ(muda("ProdutoPara", "49105"), "Material não existe ou está bloqueado!");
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
  t.FieldByName("AliquotaIcms").SetAsFloat(12);
  t.Post();
  EXPECT_EQ(muda("IcmsPara", "090"), "");
  EXPECT_DOUBLE_EQ(t.FieldByName("AliquotaIcms").AsFloat(), 0);
  EXPECT_FALSE(f->ColunaItem("AliquotaIcms")->Options.Editing);
  EXPECT_EQ(muda("IcmsPara", "500"), "");
  EXPECT_TRUE(f->ColunaItem("AliquotaIcms")->Options.Editing);
  // a taxed PIS/COFINS brings its rates, and the net value as the base
  EXPECT_EQ(muda("CofinsPara", "56"), "");
  EXPECT_DOUBLE_EQ(t.FieldByName("AliquotaPis").AsFloat(), 1.65);
  EXPECT_DOUBLE_EQ(t.FieldByName("BaseCalculoPIS").AsFloat(), 1200);
  EXPECT_DOUBLE_EQ(t.FieldByName("AliquotaCofins").AsFloat(), 7.6);
  // a typed material that is not a number fails the conversion; a direct one shows its distribution
  EXPECT_NE(muda("ProdutoPara", "49A"), "");
  t.Cancel();
  Exec("UPDATE TALVO_MAT.MATERIAL SET APLICACAO_DIRETA = 1 WHERE CODIGO_MATERIAL = 49104");
  EXPECT_EQ(muda("ProdutoPara", "49104"), "");
  EXPECT_TRUE(f->GBDistribuicao->Visible());
  // the remittance note must be the supplier's outgoing storage note of the material
  Exec("INSERT INTO TALVO_FIN.CLIENTE (CODIGO_CLIENTE, ID_ENTIDADE) VALUES (4903, 4903)");
  Exec("INSERT INTO TALVO_VEN.CATEGORIA_PEDIDO (SEQUENCIAL_CATEGORIA_PEDIDO, REMESSA_ARMAZENAGEM) VALUES (4901, 1)");
  Exec("INSERT INTO TALVO_MAT.NOTA_SAIDA (SEQUENCIAL_NOTA_SAIDA, NOTA_SAIDA, SITUACAO, CODIGO_CLIENTE, "
       "SEQUENCIAL_CATEGORIA_PEDIDO, DATA_SAIDA) VALUES (49001, 777, 'I', 4903, 4901, DATE '2024-03-01')");
  Exec("INSERT INTO TALVO_VEN.PRODUTO (CODIGO_PRODUTO, CODIGO_MATERIAL) VALUES (49001, 49104)");
  Exec("INSERT INTO TALVO_VEN.ITEM_SAIDA_PRODUTO (SEQUENCIAL_ITEM_SAIDA, SEQUENCIAL_NOTA_SAIDA, CODIGO_PRODUTO) "
       "VALUES (49001, 49001, 49001)");
  EXPECT_EQ(muda("NotaRemessa", "777"), "");
  EXPECT_EQ(campo("SequencialNotaSaida"), "49001");
  EXPECT_EQ(muda("NotaRemessa", "778"), "Nota Remessa inválido ou não localizada.");
  EXPECT_EQ(campo("SequencialNotaSaida"), "");
  t.Cancel();
  // the save's item checks
  EXPECT_TRUE(f->verificaAlmoxarifadoMaterial(4901, 49104));
  entry_invoice::ImportacaoMultiCTe = true;
  EXPECT_EQ(Erro([&] { f->verificaAlmoxarifadoMaterial(4902, 49104); }),
            "ATENÇÃO: O almoxarifado 4902 não está permitido para o material/produto 49104!\r\n"
            "Verifique no Cadastro de Materiais, aba Estoque, os almoxarifados permitidos.");
  entry_invoice::ImportacaoMultiCTe = false;
  EXPECT_EQ(Erro([&] { f->validaUnidadeMedida("px"); }), "");
  EXPECT_EQ(Erro([&] { f->validaUnidadeMedida("zz"); }), "Unidade de Medida informada não existe! Por Favor verifique!");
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
                      auto caixas = [&] {
                        std::string s;
                        for (TGroupBox* g : {f.gbOrdemCompra, f.gbBoletimOcorrencia, f.gbContratoDespesas,
                                             f.gbOrdemCompraAnimais, f.GRB_RegraFinanceira})
                          s += g->Visible() ? "1" : "0";
                        return s + " " + std::to_string(f.solicita_boletim_ocorrencia) +
                               std::to_string(f.contrato_despesa) + std::to_string(f.ordem_compra_animais);
                      };
                      const struct {
                        const char* categoria;
                        const char* esperado;
                      } casos[] = {{"4910", "10000 000"}, {"4961", "01000 100"}, {"4962", "00100 010"},
                                   {"4963", "00010 001"}};
                      for (const auto& c : casos) {
                        EXPECT_EQ(Categoria(f, c.categoria, Dia(20, 11, 2024)), "");
                        EXPECT_EQ(caixas(), c.esperado) << c.categoria;
                      }
                      // the memo's first order decides, hostile lines name nothing
                      for (const auto& [memo, direta] :
                           {std::pair<std::vector<std::string>, int>{{"2024/91", "2024/90"}, 0},
                            {{"' OR 1=1 --", "2024/90", "2024/91"}, 1},
                            {{"9999/1"}, 0}}) {
                        f.Memo_OrdemCompra->Lines().Clear();
                        for (const std::string& l : memo) f.Memo_OrdemCompra->Lines().Add(l);
                        f.verificaOrdemCompraDireta();
                        EXPECT_EQ(f.ordemCompraDireta, direta) << memo[0];
                      }
                      std::string numero = "x";
                      f.BuscaNumeroOrdemCompra("2024/90", numero);
                      EXPECT_EQ(numero, "2024/90");
                      f.BuscaNumeroOrdemCompra("' OR 1=1", numero);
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
  for (int n : {49003, 49004})
    Exec("INSERT INTO TALVO_MAT.NOTA_ENTRADA (SEQUENCIAL_NOTA_ENTRADA, CODIGO_EMPRESA, CODIGO_FORNECEDOR) "
         "VALUES (:n, 1, 4903)",
         {{"n", Variant(n)}});
  auto* f = CTe(arquivo("cte300_autorizado.xml"));
  EXPECT_EQ(Categoria(*f, "4950", Dia(20, 3, 2024)), "");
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
  EXPECT_EQ(gravados(49003),
            "R,NF,,,49001, | I,NFP,,,,125 | E,NFE,35240376543210000198550030000456781135724680,49001,, | "
            "I,NFE,35240376543210000198550030000456791246813572,,,");
  // a value that is not a number finds nothing and reaches no statement text
  platform::db::TRxMemoryData& r = *f->RxMemoryDocRelacionados;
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
                      f.edt_Data->SetDate(Dia(20, 11, 2024));
                      TScriptedDriver script;
                      script.On("F_PesquisaGlobal5", [](TCustomForm& d) {
                        platform::db::TQuery& q = *core::F_PesquisaGlobal5->Query;
                        ASSERT_TRUE(q.Locate("Código", Variant(4910)));
                        UserClick(d, "B_OK");
                      });
                      WORD k = VK_F3;
                      f.edt_CategoriaEntrada->KeyDown(k, 0);
                      EXPECT_TRUE(script.Done()) << script.Pending();
                      EXPECT_EQ(f.edt_CategoriaEntrada->Text(), "4910");
                      EXPECT_EQ(f.RxMemoryData->RecordCount(), 3);
                      EXPECT_FALSE(f.lbPreenchimento->Visible());
                    }),
            "");
  FreeAndNil(core::F_PesquisaGlobal5);
}
