// ImportacaoV2_test.cpp - the generation-2 import form on the authorised
// NF-e 3.10 and CT-e 4.00 documents: binding, the load run by FormShow, the
// refusals as boxes (nothing changed on the form), the carrier's automatic
// freight titles, the multi-CT-e road and the tax readers.
#include "xml_import/generation2/U_Nota_Entrada_DE_PARA_Produtos_V2_Novo.h"

#include "core/RotinasBanco.h"
#include "core/forms/NumEdit.h"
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

// ---- the save ----------------------------------------------------------------------------------

namespace {

constexpr std::initializer_list<const char*> kTabelasSave = {
    "TALVO_MAT.NOTA_ENTRADA", "TALVO_MAT.ITEM_ENTRADA", "TALVO_MAT.OBJETO_CUSTO_ITEM_ENTRADA"};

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
  bool falha = false;

 protected:
  void AbreNotaImportada(double chave) override {
    TF_Nota_Entrada_DE_PARA_Produtos_V2_Novo::AbreNotaImportada(chave);
    if (falha) throw platform::Exception("lista indisponível");
  }
};

}  // namespace

class ImportacaoV2Gravacao : public ImportacaoV2 {
 protected:
  void SetUp() override {
    ImportacaoV2::SetUp();
    Exec("UPDATE TALVO_VEN.ENTIDADE SET ATIVA = 1 WHERE ID_ENTIDADE IN (5101, 5102)");
    Exec("INSERT INTO TALVO_MAT.CATEGORIA_NOTA_ENTRADA (SEQUENCIAL_CATEGORIA_ENTRADA, DESCRICAO) "
         "VALUES (5191, 'COMPRA DE GADO')");
  }
  void TearDown() override {
    platform::db::FailNthWrite(0);
    entry_invoice::NotaImportadaXML = false;
    ImportacaoV2::TearDown();
  }

  /// The rows of a query, without the query's text.
  static std::string Linhas(const std::string& sql) {
    const std::string r = Conteudo({sql});
    return r.substr(r.find('\n') + 1);
  }

  /// An item row as the category exit leaves it mapped.
  static void Item(TF_Nota_Entrada_DE_PARA_Produtos_V2_Novo& f, const char* material, double qtde, double valor,
                   bool agrupar = false, int aplicacao = 0, double reducao = 0) {
    auto& t = *f.RxMemoryData;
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
    if (reducao) t.FieldByName("ReducaoIcms").SetAsFloat(reducao);
    if (agrupar) t.FieldByName("AgruparMaterial").SetAsString("True");
    t.Post();
  }

  /// The NF-e 3.10 loaded and mapped onto two materials, the second of direct application.
  template <class Form = TF_Nota_Entrada_DE_PARA_Produtos_V2_Novo>
  Form* NFeMapeada() {
    auto* f = Create<Form>(nullptr);
    f->CodigoEmpresa = 1;
    f->nEspecie = "NFE";
    f->CarregaXML(arquivo("nfe310_autorizada.xml"));
    f->ExecutaWS("NFE");
    f->FormShow(f);
    f->edt_Data->SetDate(platform::Date());
    f->edt_CategoriaEntrada->SetText("5191");
    Item(*f, "1001", 10, 30000, false, 0, 10);
    Item(*f, "1001", 8, 14559, false, 0, 10);
    Item(*f, "1002", 1, 34325.78, false, 1);
    auto& d = *f->RxMDistribuicaoCusto;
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

TEST_F(ImportacaoV2Gravacao, SavesInvoiceItemsAndDistributionInOneTransaction) {
  const std::string antes = Foto(kTabelasSave);
  // every write of the save fails in turn: nothing remains, the error is the V2 wrapper's
  int falhas = 0;
  for (int n = 1; n < 50; ++n) {
    SCOPED_TRACE(n);
    auto* f = NFeMapeada();
    platform::db::FailNthWrite(n);
    const std::string erro = Erro([&] { f->B_GravaClick(f->B_Grava); });
    platform::db::FailNthWrite(0);
    f->Free();
    if (erro.empty() || erro.find("Simulated") == std::string::npos) {
      EXPECT_EQ(erro.rfind("Importação não realizada!", 0), std::string::npos) << erro;
      break;
    }
    ++falhas;
    EXPECT_EQ(erro.rfind("Importação não realizada!\r\r", 0), 0u) << erro;
    EXPECT_EQ(Foto(kTabelasSave), antes);
  }
  EXPECT_GE(falhas, 5) << "header, two items, two distribution rows";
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
  const double chave = f->UltimaNotaImportada;
  EXPECT_NE(chave, 0);
  EXPECT_TRUE(entry_invoice::NotaImportadaXML);
  f->Free();
  const std::string k = std::to_string(static_cast<long long>(chave));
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
  EXPECT_EQ(Numero("SELECT SUM(VALOR) FROM TALVO_MAT.OBJETO_CUSTO_ITEM_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = " + k),
            34325.78);
  // the distribution rows without warehouse take their own material's
  EXPECT_EQ(Numero("SELECT MIN(CODIGO_ALMOXARIFADO) FROM TALVO_MAT.OBJETO_CUSTO_ITEM_ENTRADA "
                   "WHERE SEQUENCIAL_NOTA_ENTRADA = " + k),
            3);
}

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
         f.RxMemoryData->First();
         f.RxMemoryData->Edit();
         f.RxMemoryData->FieldByName("CfopPara").SetAsString("");
         f.RxMemoryData->Post();
       },
       " - Existe campo Para do CFOP que deve ser informado.", "Informação"},
      {"a return whose issuer is no customer", [this](auto&) {
         Exec("UPDATE TALVO_MAT.CATEGORIA_NOTA_ENTRADA SET DEVOLUCAO = 1 WHERE SEQUENCIAL_CATEGORIA_ENTRADA = 5191");
       },
       " - Atenção! Para notas de devolução a entidade cadastrada deve ser um Cliente.", "Informação"},
      {"an item without quantity", [this](auto& f) {
         Exec("UPDATE TALVO_MAT.CATEGORIA_NOTA_ENTRADA SET DEVOLUCAO = 0 WHERE SEQUENCIAL_CATEGORIA_ENTRADA = 5191");
         f.RxMemoryData->Last();
         f.RxMemoryData->Edit();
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
         f.RxMTitulos->FieldByName("Valor").SetAsFloat(26294.91);
         f.RxMTitulos->Post();
       },
       " - Valor dos Títulos não confere com os itens da nota.", "Informação"},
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
  f->RxMDistribuicaoCusto->FieldByName("Valor").SetAsFloat(14325.79);
  f->RxMDistribuicaoCusto->Post();
  TScriptedDriver script;
  script.Reply(mrOk, "Valor da Distribuição Financeira não confere com os itens da nota. Item:1002");
  EXPECT_EQ(Erro([&] { f->B_GravaClick(f->B_Grava); }), "Importação não realizada!\r\rOperation aborted");
  EXPECT_TRUE(script.Done()) << script.Pending();
  EXPECT_EQ(Foto(kTabelasSave), antes);
  f->Free();
}

TEST_F(ImportacaoV2Gravacao, ErrorAfterTheCommitNamesTheDocument) {
  auto* f = NFeMapeada<V2ComFalhaAposCommit>();
  f->falha = true;
  TScriptedDriver script;
  EXPECT_EQ(Erro([&] { f->B_GravaClick(f->B_Grava); }),
            "Documento 4127 - Importado com inconsistências!\r\rlista indisponível");
  EXPECT_TRUE(script.Done()) << script.Pending();
  f->Free();
  EXPECT_EQ(Numero("SELECT COUNT(*) FROM TALVO_MAT.NOTA_ENTRADA WHERE NOTA_ENTRADA = '4127'"), 1);
}

TEST_F(ImportacaoV2Gravacao, SaveNestsInACallersTransaction) {
  auto* f = NFeMapeada();
  TScriptedDriver script;
  {
    platform::db::TransactionGuard externa(*platform::db::TDatabase::FindDatabase("Data_Base"));
    script.Reply(IDOK, "Documento 4127 - Dados Importados com sucesso.");
    EXPECT_EQ(Erro([&] { f->B_GravaClick(f->B_Grava); }), "");
    EXPECT_EQ(Numero("SELECT COUNT(*) FROM TALVO_MAT.NOTA_ENTRADA WHERE NOTA_ENTRADA = '4127'"), 1);
    // the caller's rollback takes the import with it
  }
  EXPECT_EQ(Numero("SELECT COUNT(*) FROM TALVO_MAT.NOTA_ENTRADA WHERE NOTA_ENTRADA = '4127'"), 0);
  EXPECT_TRUE(script.Done()) << script.Pending();
  f->Free();
}

TEST_F(ImportacaoV2Gravacao, DocumentStoredWholeWithTheInvoice) {
  // a small NF-e 3.10 padded to an exact length; the short store kept only texts under 5,000 characters
  auto nfe = [](std::size_t tamanho) {
    std::string x =
        "<nfeProc xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"3.10\"><NFe><infNFe Id=\"NFe4115\">"
        "<ide><mod>55</mod><serie>1</serie><nNF>4128</nNF><dhEmi>2015-10-19T07:55:12-02:00</dhEmi></ide>"
        "<emit><CPF>31857492005</CPF></emit><total><ICMSTot><vNF>10.00</vNF><vProd>10.00</vProd></ICMSTot></total>"
        "<transp><modFrete>0</modFrete></transp></infNFe></NFe>";
    const std::string fim = "</nfeProc>";
    x += std::string(tamanho - x.size() - fim.size(), ' ') + fim;
    return x;
  };
  std::vector<std::string> textos = {nfe(4999), nfe(5000), arquivo("nfe310_autorizada.xml")};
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
    if (texto.size() > 5000) {
      f->RxMemoryData->Edit();
      f->RxMemoryData->FieldByName("ProdutoValor").SetAsFloat(78884.78);
      f->RxMemoryData->Post();
    }
    TScriptedDriver script;
    script.Reply(IDOK);
    EXPECT_EQ(Erro([&] { f->B_GravaClick(f->B_Grava); }), "");
    const double chave = f->UltimaNotaImportada;
    f->Free();
    auto q = core::NovaQuery();
    q->SQL.SetText("SELECT ARQUIVO_XML FROM TALVO_MAT.NOTA_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = :S");
    q->ParamByName("S").SetAsFloat(chave);
    q->Open();
    EXPECT_EQ(q->FieldByName("ARQUIVO_XML").AsString(), texto);
  }
}

TEST_F(ImportacaoV2Gravacao, MultiCTeSaveWithItsBoxesAnsweredByScript) {
  Exec("INSERT INTO TALVO_MAT.CATEGORIA_NOTA_ENTRADA (SEQUENCIAL_CATEGORIA_ENTRADA, DESCRICAO, FRETE) "
       "VALUES (5192, 'FRETE SOBRE COMPRAS', 1)");
  auto cte = [&] {
    TF_Nota_Entrada_DE_PARA_Produtos_V2_Novo* f =
        CarregaCTe(nullptr, {1, "PR", "41241108765432000171570010000045211123456782", arquivo("cte400_autorizado.xml")});
    f->edt_DataEmi->SetDate(platform::EncodeDate(2024, 11, 19));
    f->edt_Data->SetDate(platform::Date());
    f->edt_CategoriaEntrada->SetText("5192");
    // two freight items: the CT-e's bases shared by value, the last taking the rest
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
    return f;
  };
  const std::string antes = Foto(kTabelasSave);
  int falhas = 0;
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
  EXPECT_EQ(Linhas("SELECT ESPECIE, TIPO_FRETE, VALOR_SERVICO, TOTAL_PRODUTOS, CHAVE_ACESSO_NFE FROM "
                   "TALVO_MAT.NOTA_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = " + k),
            "  CTe|C|2000|0|41241108765432000171570010000045211123456782\n");
  EXPECT_EQ(Linhas("SELECT CODIGO_MATERIAL, BASE_CALCULO_ICMS FROM TALVO_MAT.ITEM_ENTRADA "
                   "WHERE SEQUENCIAL_NOTA_ENTRADA = " + k + " ORDER BY CODIGO_MATERIAL"),
            "  2001|1000\n  2002|1000\n");
}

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
    sequencia = editor->SequenceNotaEntradaImportacao;
    naLista = lista->Q_Nota_Entrada->FieldByName("SEQUENCIAL_NOTA_ENTRADA").AsFloat();
    e.Close();
  });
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

TEST_F(ImportacaoV2Gravacao, CreditDecisionsByTheSituationTables) {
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
  f->RxMTitulos->EmptyTable();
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
