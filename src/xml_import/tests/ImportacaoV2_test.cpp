// ImportacaoV2_test.cpp - the generation-2 import form on the authorised
// NF-e 3.10 and CT-e 4.00 documents: binding, the load run by FormShow, the
// refusals as boxes (nothing changed on the form), the carrier's automatic
// freight titles, the multi-CT-e road and the tax readers.
#include "xml_import/generation2/U_Nota_Entrada_DE_PARA_Produtos_V2_Novo.h"

#include "documents/nfe_legacy/procNFe_v310.h"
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

constexpr const char* kForm = "F_Nota_Entrada_DE_PARA_Produtos_V2_Novo";

std::string arquivo(const std::string& nome) {
  // the binding tests' authorised documents
  std::ifstream in("../documents/tests/data/" + nome, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string troca(std::string texto, const std::string& de, const std::string& para) {
  const std::size_t p = texto.find(de);
  EXPECT_NE(p, std::string::npos) << de;
  if (p != std::string::npos) texto.replace(p, de.size(), para);
  return texto;
}

/// The title rows as "number:value[:approved]" in table order.
std::string Titulos(platform::db::TRxMemoryData& t) {
  std::string s;
  for (int r = 1; r <= t.RecordCount(); ++r) {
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

class ImportacaoV2 : public entry_invoice::teste::NotaSuite {
 protected:
  void SetUp() override {
    NotaSuite::SetUp();
    // the NF-e 3.10's producer (CPF) and the CT-e 4.00's carrier
    Exec("INSERT INTO TALVO_VEN.ENTIDADE (ID_ENTIDADE, NOME, UF, CPF_CNPJ) "
         "VALUES (5101, 'JOAO BATISTA FERREIRA', 'PR', '31857492005')");
    Exec("INSERT INTO TALVO_MAT.FORNECEDOR (CODIGO_FORNECEDOR, RAZAO_SOCIAL, CGC, UF, ID_ENTIDADE, "
         "NATUREZA_ESTABELECIMENTO) VALUES (5101, 'JOAO BATISTA FERREIRA', '31857492005', 'PR', 5101, 3)");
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
    const std::string erro = Erro([&] {
      f->CarregaXML(xml);
      f->ExecutaWS("NFE");
      script.On(kForm, [naTela](TCustomForm& form) {
        naTela(dynamic_cast<TF_Nota_Entrada_DE_PARA_Produtos_V2_Novo&>(form));
        form.Close();
      });
      f->ShowModal();
    });
    f->Free();
    return erro;
  }
};

TEST_F(ImportacaoV2, NFe310LoadsHeaderTransportAndDuplicates) {
  TScriptedDriver script;
  bool visto = false;
  EXPECT_EQ(AbreNFe(arquivo("nfe310_autorizada.xml"),
                    [&](TF_Nota_Entrada_DE_PARA_Produtos_V2_Novo& f) {
                      visto = true;
                      EXPECT_EQ(f.Caption(), "Importação de XML CTe 2.00 e NFe 3.10");
                      EXPECT_EQ(f.CNPJEmitente, "31857492005");  // CPF when there is no CNPJ
                      EXPECT_EQ(f.CNPJDestinatario, "76413985000149");
                      EXPECT_EQ(f.ChaveAcessoNFe, "NFe41151000031857492005550010000041271385194675");
                      EXPECT_EQ(f.NumeroNota, "4127");
                      EXPECT_EQ(f.Especie, "55");
                      EXPECT_EQ(f.DataEmissao, "19/10/2015");
                      EXPECT_FALSE(f.edt_DataEmi->Enabled());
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
                      EXPECT_EQ(TipoDocumentoXML, "NFe");
                      EXPECT_FALSE(f.pTituloPagar->Visible());
                      EXPECT_FALSE(f.grpDocReferenciados->Visible());
                      EXPECT_TRUE(f.btnPreview->Visible());
                      EXPECT_TRUE(f.Confere);
                      // dup elements only, in order; the fat before them is no title
                      EXPECT_EQ(Titulos(*f.RxMTitulos), "4127/1:26294.93 4127/2:26294.93 4127/3:26294.92");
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

TEST_F(ImportacaoV2, RefusalsAreBoxesAndLeaveTheFormUntouched) {
  const std::string xml = arquivo("nfe310_autorizada.xml");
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
    if (c.antes) c.antes();
    auto* f = Create<TF_Nota_Entrada_DE_PARA_Produtos_V2_Novo>(nullptr);
    f->CodigoEmpresa = 1;
    f->nEspecie = "NFE";
    f->NumeroNota = "anterior";
    f->CarregaXML(c.xml);
    f->ExecutaWS("NFE");
    TScriptedDriver script;
    script.Reply(IDOK, c.texto);
    ClearTranscript();
    EXPECT_EQ(Erro([&] { f->CarregaDadosNotaFiscal(); }), "<abort>");
    EXPECT_TRUE(script.Done()) << script.Pending();
    ASSERT_FALSE(Transcript().empty());
    EXPECT_EQ(Transcript().back().caption, c.caption);
    EXPECT_EQ(f->NumeroNota, "anterior");
    EXPECT_FALSE(f->Confere);
    EXPECT_FALSE(f->RxMTitulos->Active() && f->RxMTitulos->RecordCount() > 0);
    f->Free();
  }
}

TEST_F(ImportacaoV2, MultiCTeRoadLoadsCTe400) {
  TScriptedDriver script;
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
  EXPECT_EQ(f->ValorIPI, "0");
  EXPECT_EQ(f->cMunicipioOrigem, "4127700");
  EXPECT_EQ(f->cMunicipioDestino, "4115200");
  EXPECT_EQ(f->PesoBruto, "0");
  EXPECT_EQ(f->EnquadramentoFornecedorDescricao, "Simples Nacional");
  EXPECT_EQ(TipoDocumentoXML, "CTe");
  EXPECT_TRUE(f->pTituloPagar->Visible());
  EXPECT_TRUE(f->grpDocReferenciados->Visible());
  EXPECT_FALSE(f->btnPreview->Visible());
  EXPECT_TRUE(f->sbInserirTitulo->Enabled());
  // the fat only (the dup siblings are no CT-e titles), numbered and due as the CT-e
  EXPECT_EQ(Titulos(*f->RxMTitulos), "4521:2000.00");
  EXPECT_EQ(f->RxMTitulos->RowValue(1, "DataVencimento").AsDateTime(), platform::EncodeDate(2024, 11, 19));
  ASSERT_EQ(f->RxMemoryDocRelacionados->RecordCount(), 3);
  EXPECT_EQ(f->RxMemoryDocRelacionados->RowValue(1, "chaveacesso").AsString(),
            "41241112345678000195550010000123451876543216");
  EXPECT_EQ(f->RxMemoryDocRelacionados->RowValue(1, "especie").AsString(), "NFe");
  // a second load replaces everything
  f->CarregaDadosNotaFiscal();
  EXPECT_EQ(f->RxMTitulos->RecordCount(), 1);
  EXPECT_EQ(f->RxMemoryDocRelacionados->RecordCount(), 3);
  f->Free();
  EXPECT_TRUE(script.Done()) << script.Pending();

  // a refused document leaves no form
  EXPECT_NE(Erro([&] { CarregaCTe(nullptr, {1, "PR", "x", "<cteProc"}); }), "");
}

TEST_F(ImportacaoV2, CarrierFreightTitlesByCriterion) {
  Exec("INSERT INTO TALVO_MAT.CATEGORIA_NOTA_ENTRADA (SEQUENCIAL_CATEGORIA_ENTRADA, DESCRICAO, FRETE) "
       "VALUES (5190, 'FRETE', 1)");
  Exec("INSERT INTO TALVO_VEN.TRANSPORTADORA (SEQUENCIAL_TRANSPORTADORA, RAZAO_SOCIAL, ID_ENTIDADE, "
       "ID_TRANSP_PARAMETROS_REGRAS) VALUES (5190, 'ROTA DO OESTE', 5102, 77)");
  for (int n = 1; n <= 3; ++n)
    Exec("INSERT INTO TALVO_VEN.TRANSP_PARAMETROS_PARCELAS (ID_TRANSP_PARAMETROS_PARCELAS, "
         "ID_TRANSP_PARAMETROS_REGRAS, NUMERO, PERCENTUAL, DIAS_VENCIMENTO) VALUES (:i, 77, :n, 33.33, :d)",
         {{"i", Variant(5190 + n)}, {"n", Variant(n)}, {"d", Variant(30 * n)}});
  Exec("UPDATE TALVO.CONFIG_TALVO SET UTILIZA_FECHAMENTO_FIN_FRETE = 1");
  const std::string xml = troca(arquivo("cte400_autorizado.xml"), "<vTPrest>2000.00</vTPrest>",
                                "<vTPrest>1000.00</vTPrest>");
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
    f->SetSeqCategoriaEntrada(Variant(5190));
    EXPECT_EQ(Erro([&] { f->FormShow(f); }), "");
    EXPECT_EQ(Titulos(*f->RxMTitulos), c.titulos);
    EXPECT_EQ(f->RxMTitulos->RowValue(2, "DataVencimento").AsDateTime(), platform::EncodeDate(2025, 1, 18));
    EXPECT_FALSE(f->sbInserirTitulo->Enabled());
    f->Free();
  }
}

TEST_F(ImportacaoV2, TaxReadersOfNFe310) {
  auto item = [](const std::string& imposto) {
    return "<nfeProc xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"3.10\"><NFe><infNFe Id=\"NFe1\">"
           "<det nItem=\"1\"><imposto>" +
           imposto + "</imposto></det></infNFe></NFe></nfeProc>";
  };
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
  std::string a = "x", b = "x", v = "x", cst = "x";
  leIPI(*imp->Get_IPI(), a, b, v, cst);
  EXPECT_EQ(a + "|" + b + "|" + v + "|" + cst, "5|100|5|50");
  lePIS(*imp->Get_PIS(), a, b, v, cst);
  EXPECT_EQ(a + "|" + b + "|" + v + "|" + cst, "|||07");
  leCOFINS(*imp->Get_COFINS(), a, b, v, cst);
  EXPECT_EQ(a + "|" + b + "|" + v + "|" + cst, "||1.20|03");
}
