// ImportacaoV1_test.cpp - the generation-1 import form opened as the XML data
// dialog opens it (text loaded, ExecutaWS, supplier code, shown modally):
// binding, the load of NF-e 2.00 and CT-e 1.04, the CT-e titles from the
// document and from the carrier's rules, refused documents.
#include "xml_import/generation1/U_Nota_Entrada_DE_PARA_Produtos.h"

#include "core/forms/NumEdit.h"
#include "documents/cte/procCTe_v104.h"
#include "entry_invoice/tests/NotaSuite.h"
#include "platform/SysUtils.h"
#include "platform/db/MemoryData.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/cxGrid.h"
#include "xml_import/Triagem.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

using namespace xml_import;
using namespace xml_import::generation1;
using namespace platform::vcl;
using platform::Variant;

namespace {

constexpr const char* kForm = "F_Nota_Entrada_DE_PARA_Produtos";

std::string arquivo(const std::string& caminho) {
  std::ifstream in(caminho, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}
std::string nfe200() { return arquivo("../documents/tests/data/nfe200_autorizada.xml"); }
std::string cte104() { return arquivo("tests/data/cte104_autorizado.xml"); }

/// The title rows as "number:value[:A]" in table order ("-" for no value, A approved).
std::string Titulos(platform::db::TRxMemoryData& t) {
  std::string s;
  for (int r = 1; r <= t.RecordCount(); ++r) {
    const Variant v = t.RowValue(r, "Valor");
    char valor[32];
    std::snprintf(valor, sizeof valor, "%.2f", v.IsClear() ? -1.0 : v.AsFloat());
    s += (s.empty() ? "" : " ") + t.RowValue(r, "NumeroDuplicata").AsString() + ":" +
         (v.IsClear() ? std::string("-") : std::string(valor)) + (t.RowValue(r, "Aprovado").AsInteger() ? ":A" : "");
  }
  return s;
}

std::string Vencimento(platform::db::TRxMemoryData& t, int r) {
  return platform::DateToStr(t.RowValue(r, "DataVencimento").AsDateTime());
}

}  // namespace

class ImportacaoV1 : public entry_invoice::teste::NotaSuite {
 protected:
  void SetUp() override {
    NotaSuite::SetUp();
    Exec("INSERT INTO TALVO_VEN.ENTIDADE (ID_ENTIDADE, NOME, UF, CPF_CNPJ) "
         "VALUES (5301, 'EMBALAGENS SAO JOAO LTDA', 'SP', '09351726000143')");
    Exec("INSERT INTO TALVO_MAT.FORNECEDOR (CODIGO_FORNECEDOR, RAZAO_SOCIAL, CGC, UF, ID_ENTIDADE) "
         "VALUES (5301, 'EMBALAGENS SAO JOAO LTDA', '09351726000143', 'SP', 5301)");
    Exec("INSERT INTO TALVO_VEN.ENTIDADE (ID_ENTIDADE, NOME, UF, CPF_CNPJ) "
         "VALUES (5302, 'TRANSPORTES ROTA DO OESTE LTDA', 'SP', '08765432000252')");
    Exec("INSERT INTO TALVO_MAT.FORNECEDOR (CODIGO_FORNECEDOR, RAZAO_SOCIAL, CGC, UF, ID_ENTIDADE) "
         "VALUES (5302, 'TRANSPORTES ROTA DO OESTE LTDA', '08765432000252', 'SP', 5302)");
    for (const char* c : {"5310, 'FRETE SOBRE COMPRAS', 1", "5312, 'COMPRA PARA INDUSTRIALIZACAO', 0"})
      Exec(std::string("INSERT INTO TALVO_MAT.CATEGORIA_NOTA_ENTRADA (SEQUENCIAL_CATEGORIA_ENTRADA, DESCRICAO, "
                       "FRETE) VALUES (") +
           c + ")");
  }

  /// The carrier's plan of 5302: installments 30 %, 30 % and 40 % at 30, 60 and 90 days.
  void RegrasTransportadora(const char* criterio) {
    Exec("UPDATE TALVO.CONFIG_TALVO SET UTILIZA_FECHAMENTO_FIN_FRETE = 1");
    Exec("INSERT INTO TALVO_VEN.TRANSPORTADORA (SEQUENCIAL_TRANSPORTADORA, RAZAO_SOCIAL, ID_ENTIDADE, "
         "ID_TRANSP_PARAMETROS_REGRAS, CRITERIO_APROVACAO_PARCELAS) VALUES (5302, 'ROTA DO OESTE', 5302, 53, :c)",
         {{"c", Variant(criterio)}});
    for (const char* p : {"5301, 53, 1, 30, 30", "5302, 53, 2, 30, 60", "5303, 53, 3, 40, 90"})
      Exec(std::string("INSERT INTO TALVO_VEN.TRANSP_PARAMETROS_PARCELAS (ID_TRANSP_PARAMETROS_PARCELAS, "
                       "ID_TRANSP_PARAMETROS_REGRAS, NUMERO, PERCENTUAL, DIAS_VENCIMENTO) VALUES (") +
           p + ")");
  }

  /// Created and bound as the XML data dialog does; nullptr when ExecutaWS refused the text (erro says why).
  TF_Nota_Entrada_DE_PARA_Produtos* Abre(const std::string& xml, const char* especie, std::string* erro = nullptr,
                                         double fornecedor = 0) {
    auto* f = Create<TF_Nota_Entrada_DE_PARA_Produtos>(nullptr);
    f->CodigoEmpresa = 1;
    f->nEspecie = especie;
    f->nChaveAcesso = "35120809351726000143550020000918531602718351";
    f->CarregaXML(xml);
    const std::string e = Erro([&] { f->ExecutaWS(especie); });
    if (erro) *erro = e;
    if (!e.empty()) {
      f->Free();
      return nullptr;
    }
    f->codigo_fornecedor = fornecedor;
    return f;
  }

  /// Shows the form modally; `naTela` runs while it shows. The error the show raised, "" when none.
  std::string Mostra(TF_Nota_Entrada_DE_PARA_Produtos* f,
                     const std::function<void(TF_Nota_Entrada_DE_PARA_Produtos&)>& naTela, TScriptedDriver& script) {
    script.On(kForm, [naTela](TCustomForm& tela) {
      naTela(dynamic_cast<TF_Nota_Entrada_DE_PARA_Produtos&>(tela));
      tela.Close();
    });
    const std::string e = Erro([&] { f->ShowModal(); });
    f->Free();
    return e;
  }
};

TEST_F(ImportacaoV1, NFe200LoadsHeaderAndDupTitles) {
  TScriptedDriver script;
  auto* f = Abre(nfe200(), "NFE", nullptr, 5301);
  ASSERT_TRUE(f);
  EXPECT_EQ(f->CNPJEmitente, "09351726000143");
  EXPECT_EQ(f->CNPJDestinatario, "45182037000116");
  std::string visto;
  EXPECT_EQ(Mostra(f,
                   [&](TF_Nota_Entrada_DE_PARA_Produtos& t) {
                     EXPECT_EQ(t.Caption(), "Importação de XML");
                     EXPECT_FALSE(t.B_Novo->Visible());
                     EXPECT_TRUE(t.Confere);
                     EXPECT_EQ(TipoDocumentoXML, "NFe");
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
                     visto = Titulos(*t.RxMTitulos) + " " + Vencimento(*t.RxMTitulos, 1) + " " +
                             t.RxMTitulos->RowValue(1, "RazaoSocial").AsString();
                     // hand-made titles are a CT-e's only
                     t.sbInserirTituloClick(t.sbInserirTitulo);
                     EXPECT_EQ(t.RxMTitulos->RecordCount(), 2);
                   },
                   script),
            "");
  EXPECT_EQ(visto, "91853-A:6173.10 91853-B:6173.09 26/09/2012 EMBALAGENS SAO JOAO LTDA");
  EXPECT_TRUE(script.Done()) << script.Pending();
}

TEST_F(ImportacaoV1, IssuerFoundByCNPJWithoutSupplierCode) {
  TScriptedDriver script;
  auto* f = Abre(nfe200(), "NFE");
  ASSERT_TRUE(f);
  EXPECT_EQ(Mostra(f, [&](auto& t) { EXPECT_EQ(t.codigo_fornecedor, 5301); }, script), "");
}

TEST_F(ImportacaoV1, NoEntityStopsTheLoad) {
  Exec("DELETE FROM TALVO_MAT.FORNECEDOR WHERE ID_ENTIDADE = 5301");
  Exec("DELETE FROM TALVO_VEN.ENTIDADE WHERE ID_ENTIDADE = 5301");
  auto* f = Abre(nfe200(), "NFE");
  ASSERT_TRUE(f);
  EXPECT_EQ(Erro([&] { f->CarregaDadosNotaFiscal(); }), "<abort>");  // a box, then a silent abort
  EXPECT_EQ(Vezes("Entidade não cadastrada"), 1);
  EXPECT_FALSE(f->Confere);
  EXPECT_EQ(f->RxMTitulos->RecordCount(), 0);
  f->Free();
}

TEST_F(ImportacaoV1, CTe104LoadsPartyTitlesAndRelatedDocuments) {
  Exec("INSERT INTO TALVO_NFE.NOTA_FISCAL (ID_NOTA_FISCAL, CODIGO_EMPRESA, CHAVE_ACESSO, SERIE, NUMERO_DOCUMENTO, "
       "DATA_EMISSAO) VALUES (5301, 1, '35120809351726000143550020000918531602718351', '2', 91853, "
       "DATE '2012-08-27')");
  TScriptedDriver script;
  const std::string xml = cte104();
  auto* f = Abre(xml, "CTE");
  ASSERT_TRUE(f);
  EXPECT_EQ(f->CNPJEmitente, "08765432000252");
  EXPECT_EQ(f->CNPJDestinatario, "45182037000116");
  EXPECT_EQ(f->CNPJEmitenteCTe + " " + f->CNPJTipoCTe, "44555666000120 Expedidor");
  EXPECT_EQ(Mostra(f,
                   [&](TF_Nota_Entrada_DE_PARA_Produtos& t) {
                     EXPECT_EQ(TipoDocumentoXML, "CTe");
                     EXPECT_EQ(t.ChaveAcessoNFe, "35130808765432000252570010000004521304520017");
                     EXPECT_EQ(t.Especie + " " + t.NumeroNota + " " + t.DataEmissao, "57 452 19/08/2013");
                     EXPECT_EQ(t.ValorTotal + " " + t.valorServico + " " + t.PesoBruto, "1850.45 1850.45 0");
                     EXPECT_TRUE(t.pTituloPagar->Visible());
                     EXPECT_TRUE(t.sbInserirTitulo->Enabled());
                     EXPECT_FALSE(t.Memo_OrdemCompra->Visible());
                     EXPECT_FALSE(t.btnPreview->Visible());
                     EXPECT_TRUE(t.grpDocReferenciados->Visible());
                     // fat followed by two dup: one title, from vOrig
                     EXPECT_EQ(Titulos(*t.RxMTitulos), "452:1850.45");
                     EXPECT_EQ(Vencimento(*t.RxMTitulos, 1), "19/08/2013");
                     platform::db::TRxMemoryData& r = *t.RxMemoryDocRelacionados;
                     ASSERT_EQ(r.RecordCount(), 3);
                     EXPECT_EQ(r.RowValue(1, "especie").AsString() + r.RowValue(1, "Nota").AsString() + " " +
                                   r.RowValue(1, "DataEmissao").AsString() + " " + r.RowValue(1, "Valor").AsString(),
                               "NF4410 16/08/2013 2500.00");
                     EXPECT_EQ(r.RowValue(2, "especie").AsString(), "NFP");
                     EXPECT_EQ(r.RowValue(3, "especie").AsString() + "|" + r.RowValue(3, "serie").AsString() + "|" +
                                   r.RowValue(3, "DataEmissao").AsString() + "|" + r.RowValue(3, "Nota").AsString(),
                               "NFe|2|27/08/2012|91853");
                     // hand-made titles: added and deleted
                     t.sbInserirTituloClick(t.sbInserirTitulo);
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
  xml.replace(xml.find(antes), antes.size(), "<toma3><toma>2</toma></toma3>");
  auto* f = Abre(xml, "CTE");
  ASSERT_TRUE(f);
  EXPECT_EQ(f->CNPJEmitenteCTe + " " + f->CNPJTipoCTe, "55666777000131 Recebedor");
  EXPECT_EQ(f->DocXMLCTe->Get_CTe()->Get_infCte()->Get_ide()->Get_toma03()->Get_toma(), "2");
  EXPECT_EQ(f->TextoXML(), xml);  // the stored text stays as it came
  f->Free();
}

TEST_F(ImportacaoV1, CarrierRulesMakeTheTitlesOfAFreightCategory) {
  RegrasTransportadora("S");
  TScriptedDriver script;
  auto* f = Abre(cte104(), "CTE");
  ASSERT_TRUE(f);
  f->SetSeqCategoriaEntrada(5310);
  std::string visto;
  EXPECT_EQ(Mostra(f,
                   [&](TF_Nota_Entrada_DE_PARA_Produtos& t) {
                     EXPECT_FALSE(t.sbInserirTitulo->Enabled());
                     // 30 % and 30 % of 1850.45 rounded, the remainder to the last
                     visto = Titulos(*t.RxMTitulos) + " " + Vencimento(*t.RxMTitulos, 3);
                     // a category without freight: the document's titles, editable again
                     t.edt_CategoriaEntrada->SetText("5312");
                     t.geraTitulosAutomaticos();
                     EXPECT_TRUE(t.sbInserirTitulo->Enabled());
                     t.sbInserirTituloClick(t.sbInserirTitulo);
                     EXPECT_EQ(Titulos(*t.RxMTitulos), "452:1850.45 0:0.00");
                     // back to the freight category: rebuilt from scratch, the hand-made row is lost
                     t.edt_CategoriaEntrada->SetText("5310");
                     t.geraTitulosAutomaticos();
                     EXPECT_EQ(Titulos(*t.RxMTitulos), "452:555.14:A 452:555.14 452:740.17");
                     EXPECT_EQ(t.RxMTitulos->RowValue(1, "RazaoSocial").AsString(), "ROTA DO OESTE");
                   },
                   script),
            "");
  EXPECT_EQ(visto, "452:555.14:A 452:555.14 452:740.17 17/11/2013");
}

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
    EXPECT_FALSE(Abre(c.xml, c.especie, &erro));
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
