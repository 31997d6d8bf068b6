// ImportacaoV3_test.cpp - the generation-3 import form opened as the list's
// XML tab and the multi-CT-e import open it: binding, the load, the
// supplier's advances (questions and picker), installments, related
// documents, refused documents, the divergence report on Ins.
#include "xml_import/generation3/U_Nota_Entrada_DE_PARA_Produtos_V3_Novo.h"
#include "xml_import/generation3/U_Nota_Entrada_Detalhe_Titulo_Adiantamento_V3.h"

#include "core/RotinasBanco.h"
#include "core/forms/U_PesquisaGlobal.h"
#include "entry_invoice/U_Nota_Entrada_Novo_MultiCTe.h"
#include "entry_invoice/tests/NotaSuite.h"
#include "platform/db/MemoryData.h"
#include "platform/os/Settings.h"
#include "platform/vcl/DBCtrls.h"
#include "platform/print/ppReport.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/cxGrid.h"
#include "platform/xml/XMLDocument.h"
#include "xml_import/Triagem.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

using namespace xml_import;
using namespace xml_import::generation3;
using namespace platform::vcl;
using platform::Variant;

namespace {

// The name under which script.On registers the handler for the import form; kPicker does the same
// for the advances picker. It has to match the form's own name, or the handler is not found when
// the form shows.
constexpr const char* kForm = "F_Nota_Entrada_DE_PARA_Produtos_V3_Novo";
constexpr const char* kPicker = "F_Nota_Entrada_Detalhe_Titulo_Adiantamento_V3";
// A 44-digit access key that agrees with the document nfe() builds: state 35, 2411 for November
// 2024, the issuer CNPJ 12345678000195 of supplier 4801, model 55, series 001, number 000012345.
// The Id in the XML is this key with "NFe" in front.
const std::string kChave = "35241112345678000195550010000123451876543219";

// Builds a one-line NF-e. `emit` and `cobr` are XML fragments pasted in as they are, so a test
// chooses CNPJ or CPF for the issuer and supplies any number of installments, or none. `vNF` fills
// both vProd and vNF without a check, which lets a test send "1.500,00". The XML declaration is
// exactly 38 characters long, and RefusedDocumentsLoadNothing relies on that when it cuts it off
// with substr(38).
std::string nfe(const std::string& emit, const std::string& vNF, const std::string& cobr) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><nfeProc xmlns=\"http://www.portalfiscal.inf.br/nfe\" "
         "versao=\"4.00\"><NFe><infNFe versao=\"4.00\" Id=\"NFe" +
         kChave +
         "\"><ide><mod>55</mod><serie>1</serie><nNF>12345</nNF><dhEmi>2024-11-18T09:42:17-03:00</dhEmi></ide>"
         "<emit>" +
         emit +
         "<xNome>FORNECEDOR XML LTDA</xNome></emit><dest><CNPJ>12345678000100</CNPJ></dest>"
         "<total><ICMSTot><vProd>" +
         vNF + "</vProd><vNF>" + vNF + "</vNF></ICMSTot></total><cobr>" + cobr + "</cobr></infNFe></NFe></nfeProc>";
}

// Three installments of 500.00 due a month apart, 1500.00 together. Some tests pair them with a
// total of 10.00 or 0, so a document whose installments do not add up to its total is ordinary
// input here.
std::string tresDup() {
  return "<dup><nDup>001</nDup><dVenc>2024-12-18</dVenc><vDup>500.00</vDup></dup>"
         "<dup><nDup>002</nDup><dVenc>2025-01-18</dVenc><vDup>500.00</vDup></dup>"
         "<dup><nDup>003</nDup><dVenc>2025-02-18</dVenc><vDup>500.00</vDup></dup>";
}

std::string arquivo(const std::string& nome) {
  // the binding tests' authorised documents
  std::ifstream in("../documents/tests/data/" + nome, std::ios::binary);
  // The path is relative, so the tests must run from a directory where it resolves. A file that
  // cannot be opened yields an empty string here, and the failure shows up later, when the form is
  // given that text.
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

/// The installment rows as "number:value:advance" in table order.
std::string Titulos(platform::db::TRxMemoryData& t) {
  // Rows are counted from 1. A null value is written as "-", which keeps it apart from a real
  // 0.00, and ":A" is added when Adiantamento is not null, whatever it holds. An advance of 300.00
  // reads "ADT-1:300.00:A", an installment without a value "001:-".
  std::string s;
  for (int r = 1; r <= t.RecordCount(); ++r) {
    const Variant v = t.RowValue(r, "Valor");
    char valor[32];
    // The -1.0 only keeps AsFloat away from a null; it does not reach the result, because the same
    // null test below picks "-" instead.
    std::snprintf(valor, sizeof valor, "%.2f", v.IsClear() ? -1.0 : v.AsFloat());
    s += (s.empty() ? "" : " ") + t.RowValue(r, "NumeroDuplicata").AsString() + ":" +
         (v.IsClear() ? std::string("-") : std::string(valor)) +
         (t.RowValue(r, "Adiantamento").IsClear() ? "" : ":A");
  }
  return s;
}

}  // namespace

// Fixture for the whole import. It registers three issuers and offers two ways in: AbreNFe runs
// ImportaNFe with the form shown and scripted, CTe makes the load calls one by one on a form that
// stays hidden. Both depend on the rows inserted in SetUp, because the load looks up the issuer by
// its CNPJ or CPF.
class ImportacaoV3 : public entry_invoice::teste::NotaSuite {
 protected:
  // Each issuer gets a row in ENTIDADE and one in FORNECEDOR, as the load treats them differently:
  // without the entity it stops with "Entidade não cadastrada", without the supplier it goes on
  // with codFornec 0. Supplier 4801 carries SIMPLES_NACIONAL 1 and nature 2, the source of the
  // "Simples Nacional" and "Fabricante" texts checked below. 4802 is known by a CPF, and 4803 is
  // the issuer of the CT-e.
  void SetUp() override {
    NotaSuite::SetUp();
    Exec("INSERT INTO TALVO_VEN.ENTIDADE (ID_ENTIDADE, NOME, UF, CPF_CNPJ, SIMPLES_NACIONAL) "
         "VALUES (4801, 'FORNECEDOR XML LTDA', 'SP', '12345678000195', 1)");
    Exec("INSERT INTO TALVO_MAT.FORNECEDOR (CODIGO_FORNECEDOR, RAZAO_SOCIAL, CGC, UF, ID_ENTIDADE, "
         "NATUREZA_ESTABELECIMENTO) VALUES (4801, 'FORNECEDOR XML LTDA', '12345678000195', 'SP', 4801, 2)");
    Exec("INSERT INTO TALVO_VEN.ENTIDADE (ID_ENTIDADE, NOME, UF, CPF_CNPJ) "
         "VALUES (4802, 'PRODUTOR PESSOA FISICA', 'PR', '12345678909')");
    Exec("INSERT INTO TALVO_MAT.FORNECEDOR (CODIGO_FORNECEDOR, RAZAO_SOCIAL, CGC, UF, ID_ENTIDADE) "
         "VALUES (4802, 'PRODUTOR PESSOA FISICA', '12345678909', 'PR', 4802)");
    Exec("INSERT INTO TALVO_VEN.ENTIDADE (ID_ENTIDADE, NOME, UF, CPF_CNPJ) "
         "VALUES (4803, 'TRANSPORTES ROTA DO OESTE LTDA', 'SP', '08765432000252')");
    Exec("INSERT INTO TALVO_MAT.FORNECEDOR (CODIGO_FORNECEDOR, RAZAO_SOCIAL, CGC, UF, ID_ENTIDADE) "
         "VALUES (4803, 'TRANSPORTES ROTA DO OESTE LTDA', '08765432000252', 'SP', 4803)");
  }
  // Takes back the 20000-byte limit that RefusedDocumentsLoadNothing sets, so that it does not
  // reach the tests that follow. It runs after every test, including one that failed halfway.
  void TearDown() override {
    platform::os::SetSettingForTest("xml_import.tamanho_maximo", std::nullopt);
    NotaSuite::TearDown();
  }

  /// An open advance title of supplier 4801 for company 1 (settled unless `liquidado` is false).
  void Adiantamento(int seq, const char* numero, double valor, bool liquidado = true) {
    // The settlement date is joined into the SQL text because it is either a DATE literal or NULL.
    // VALOR_COMPENSADO is 0, so the whole `valor` is still open. The same number serves as title
    // and advance key, which means each call in a test needs its own `seq`.
    Exec("INSERT INTO TALVO_FIN.TITULO_PAGAR (SEQUENCIAL_TITULO_PAGAR, NUMERO_TITULO, VALOR, ORIGEM, "
         "SITUACAO_APROVACAO, CODIGO_EMPRESA, CODIGO_FORNECEDOR, DATA_EMISSAO, DATA_VENCIMENTO, DATA_BAIXA) "
         "VALUES (:s, :n, :v, 'A', 'A', 1, 4801, DATE '2024-10-01', DATE '2024-10-30', " +
             std::string(liquidado ? "DATE '2024-10-02'" : "NULL") + ")",
         {{"s", Variant(seq)}, {"n", Variant(numero)}, {"v", Variant(valor)}});
    Exec("INSERT INTO TALVO_FIN.ADIANTAMENTO_FORNECEDOR (ID_ADIANTAMENTO_FORNECEDOR, SEQUENCIAL_TITULO_PAGAR, "
         "VALOR_COMPENSADO) VALUES (:s, :s, 0)",
         {{"s", Variant(seq)}});
  }

  /// Opens the form as the XML tab does; `naTela` runs while it shows.
  std::string AbreNFe(const std::string& xml, const std::function<void(TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo&)>& naTela,
                      TScriptedDriver& script, const std::function<void()>& depois = {}) {
    // The handler has to close the form, since ImportaNFe returns only after that. `naTela` is
    // captured by value, and anything a test wants to know about the form must be copied out
    // inside it, while the form is showing.
    script.On(kForm, [naTela](TCustomForm& f) {
      naTela(dynamic_cast<TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo&>(f));
      f.Close();
    });
    // Runs after the form's handler is registered and before the import starts, so a test can add
    // handlers for windows that open on top of the form, as the divergence report does.
    if (depois) depois();
    // Company 1 in SP with kChave as the key, also when the XML is another document. The result is
    // the error text, or "" when the import ends without one.
    return Erro([&] { ImportaNFe(nullptr, {1, "SP", kChave, xml}); });
  }

  /// The multi-CT-e road: bound and loaded without showing.
  TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo* CTe(const std::string& xml) {
    // The order matters: company, key and kind are set first, CarregaXML hands over the text,
    // ExecutaWS parses it according to the kind, and only then can CarregaDadosNotaFiscal fill the
    // form from the tree. The caller owns the form and must free it.
    auto* f = Create<TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo>(nullptr);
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
};

// The plain case: no advance exists for the supplier, so no question is scripted and the three
// installments arrive unchanged.
TEST_F(ImportacaoV3, NFeWithThreeDupAndNoAdvance) {
  TScriptedDriver script;
  std::string visto;
  EXPECT_EQ(AbreNFe(nfe("<CNPJ>12345678000195</CNPJ>", "1500.00", tresDup()),
                    [&](TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo& f) {
                      EXPECT_EQ(f.Caption(), "Importação de XML CTe 3.00 e NFe 4.00");
                      EXPECT_EQ(f.B_Grava->Caption(), "&Importar");
                      EXPECT_FALSE(f.B_Novo->Visible());
                      // Confere is the sign that the load went through to the end. It stays false
                      // when the issuer has no entity, as NoEntityStopsTheLoad checks.
                      EXPECT_TRUE(f.Confere);
                      EXPECT_EQ(TipoDocumentoXML, "NFe");
                      EXPECT_EQ(f.CNPJEmitente, "12345678000195");
                      EXPECT_EQ(f.CNPJDestinatario, "12345678000100");
                      // For an NF-e the "NFe" prefix of the Id is kept in ChaveAcessoNFe, giving
                      // 47 characters. For a CT-e the same field holds the bare 44 digits, so code
                      // that compares keys has to allow for both.
                      EXPECT_EQ(f.ChaveAcessoNFe, "NFe" + kChave);
                      EXPECT_EQ(f.codigo_fornecedor, 4801);
                      EXPECT_EQ(f.EnquadramentoFornecedorDescricao, "Simples Nacional");
                      EXPECT_EQ(f.NaturezaEstabelecimentoDescricao, "Fabricante");
                      // The dest element built by nfe() holds only a CNPJ, so this state does not
                      // come from the document.
                      EXPECT_EQ(f.UfDestinatario, "SP");
                      EXPECT_EQ(f.L_Remetente->Caption(), "FORNECEDOR XML LTDA");
                      EXPECT_EQ(f.L_Documento->Caption() + " " + f.L_Valor->Caption(), "12345 1500.00");
                      // The date is locked because the document carries dhEmi. LoadEdgeCases
                      // checks the opposite, an open field when the issue date is absent.
                      EXPECT_FALSE(f.edt_DataEmi->Enabled());
                      EXPECT_TRUE(f.btnPreview->Visible());
                      EXPECT_FALSE(f.grpDocReferenciados->Visible());
                      EXPECT_FALSE(f.pTituloPagar->Visible());
                      visto = Titulos(*f.RxMTitulos);
                    },
                    script),
            "");
  EXPECT_EQ(visto, "001:500.00 002:500.00 003:500.00");
  EXPECT_EQ(Vezes("adiantamento"), 0);
  EXPECT_TRUE(script.Done()) << script.Pending();
}

// An issuer without a CNPJ is identified by its CPF. The 11 digits go into CNPJEmitente and lead
// to supplier 4802. The empty cobr leaves the installment table with no rows.
TEST_F(ImportacaoV3, IssuerByCPF) {
  TScriptedDriver script;
  EXPECT_EQ(AbreNFe(nfe("<CPF>12345678909</CPF>", "10.00", ""),
                    [&](TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo& f) {
                      EXPECT_EQ(f.CNPJEmitente, "12345678909");
                      EXPECT_EQ(f.codFornec, 4802);
                      EXPECT_EQ(f.RxMTitulos->RecordCount(), 0);
                    },
                    script),
            "");
}

// Calls the steps directly rather than through ImportaNFe, so that the form can still be inspected
// after the error.
TEST_F(ImportacaoV3, NoEntityStopsTheLoad) {
  auto* f = Create<TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo>(nullptr);
  f->CodigoEmpresa = 1;
  f->nEspecie = "NFE";
  f->CarregaXML(nfe("<CNPJ>99999999000199</CNPJ>", "10.00", tresDup()));
  f->ExecutaWS("NFE");
  // Parsing accepts the document, since it does not look at the issuer's registration; the refusal
  // comes from CarregaDadosNotaFiscal. It comes before any title is written, so the table has 0
  // rows although the document has three installments.
  EXPECT_EQ(Erro([&] { f->CarregaDadosNotaFiscal(); }), "Entidade não cadastrada");
  EXPECT_FALSE(f->Confere);
  EXPECT_EQ(f->RxMTitulos->RecordCount(), 0);
  f->Free();
}

TEST_F(ImportacaoV3, OneAdvanceAnsweredYesOrNo) {
  // 500.00 open against a document of 300.00: the advance counts 300.00 and no installment is left.
  Adiantamento(48001, "ADT-1", 500.0);
  {
    // With Yes, 300.00 of the advance is taken and the only installment, 300.00 - 300.00 = 0, is
    // dropped. An advance that covers the whole document leaves no installment row, unlike one
    // that covers a part, where an installment brought down to 0.00 stays in the table.
    TScriptedDriver script;
    script.Reply(mrYes, "Foi localizado um título de adiantamento");
    std::string visto;
    EXPECT_EQ(AbreNFe(nfe("<CNPJ>12345678000195</CNPJ>", "300.00",
                          "<dup><nDup>001</nDup><dVenc>2024-12-18</dVenc><vDup>300.00</vDup></dup>"),
                      [&](auto& f) { visto = Titulos(*f.RxMTitulos); }, script),
              "");
    EXPECT_EQ(visto, "ADT-1:300.00:A");
  }
  {
    // The same advance is offered again, so the Yes of the first run used up nothing: the import
    // was closed without being recorded. With No the installment keeps its 300.00.
    TScriptedDriver script;
    script.Reply(mrNo, "Foi localizado um título de adiantamento");
    std::string visto;
    EXPECT_EQ(AbreNFe(nfe("<CNPJ>12345678000195</CNPJ>", "300.00",
                          "<dup><nDup>001</nDup><dVenc>2024-12-18</dVenc><vDup>300.00</vDup></dup>"),
                      [&](auto& f) { visto = Titulos(*f.RxMTitulos); }, script),
              "");
    EXPECT_EQ(visto, "001:300.00");
  }
}

TEST_F(ImportacaoV3, AdvanceDeductedOverThreeInstallmentsInDueOrder) {
  // 700.00 is used up in order of due date. The first installment takes 500.00 and falls to 0.00,
  // the second takes the remaining 200.00 and falls to 300.00, the third is untouched. With the
  // advance's own row the titles still add up to 1500.00.
  Adiantamento(48001, "ADT-1", 700.0);
  TScriptedDriver script;
  script.Reply(mrYes, "Foi localizado");
  std::string visto;
  EXPECT_EQ(AbreNFe(nfe("<CNPJ>12345678000195</CNPJ>", "1500.00", tresDup()),
                    [&](auto& f) { visto = Titulos(*f.RxMTitulos); }, script),
            "");
  // each installment no longer loses the whole 700.00
  EXPECT_EQ(visto, "ADT-1:700.00:A 001:0.00 002:300.00 003:500.00");
}

TEST_F(ImportacaoV3, TwoAdvancesThroughThePicker) {
  Adiantamento(48001, "ADT-1", 400.0);
  Adiantamento(48002, "ADT-2", 300.0);
  Adiantamento(48003, "ADT-3", 800.0);
  // Not settled, since DATA_BAIXA is null. It is listed all the same, hence the count of 4 in the
  // picker, and is refused only when it is added.
  Adiantamento(48004, "ADT-4", 50.0, false);
  TScriptedDriver script;
  script.Reply(mrYes, "Foram localizados adiantamentos");
  std::string visto, listadosDepois;
  // Plays six additions in one showing of the picker. Each depends on what the previous ones left
  // in the list and in RxMTitulos, so the steps cannot be reordered without new expected values.
  script.On(kPicker, [&](TCustomForm& p) {
    auto& picker = dynamic_cast<TF_Nota_Entrada_Detalhe_Titulo_Adiantamento_V3&>(p);
    EXPECT_EQ(picker.Caption(), "Titulo Adiantamento");
    EXPECT_DOUBLE_EQ(picker.rVALOR_TOTAL, 500.0);
    // The query belongs to the import form, not to the picker, and is reached through the global
    // form pointer. The picker's grid shows it, so moving its cursor moves the current grid row.
    auto& q = *F_Nota_Entrada_DE_PARA_Produtos_V3_Novo->Q_Titulo_Adiantamento;
    EXPECT_EQ(q.RecordCount(), 4);
    // Replaces the selection by walking the query and toggling the row on which the cursor stands.
    // Clearing first is necessary, because toggling a row that is still selected would take it
    // out.
    auto seleciona = [&](std::initializer_list<const char*> numeros) {
      picker.DBGrid1->ClearSelection();
      for (q.First(); !q.Eof(); q.Next())
        for (const char* n : numeros)
          if (q.FieldByName("NUMERO_TITULO").AsString() == n) picker.DBGrid1->ToggleCurrentRowSelected();
    };
    // nothing selected
    UserClick(picker, "btnAdicionaVencimento");
    // 400 + 300 over a document of 500
    seleciona({"ADT-1", "ADT-2"});
    // 700.00 is more than the 500.00 of the document, so the addition is refused as a whole and
    // neither title is taken.
    UserClick(picker, "btnAdicionaVencimento");
    // one of 800: taken as 500
    seleciona({"ADT-3"});
    // One title alone is not refused for its size. 800.00 is cut to the document's 500.00, and
    // ADT-3 leaves the list, which drops from 4 to 3.
    UserClick(picker, "btnAdicionaVencimento");
    listadosDepois = std::to_string(q.RecordCount());
    // a second addition (one title: not compared with the total) empties set 1 first: ADT-3 is listed again
    seleciona({"ADT-1"});
    // 400.00 is accepted although 500.00 is already taken, so the advances now add up to 900.00
    // for a document of 500.00. ADT-1 leaves the list as ADT-3 returns, and the count stays at 3.
    UserClick(picker, "btnAdicionaVencimento");
    listadosDepois += "," + std::to_string(q.RecordCount());
    // choosing it again adds nothing
    seleciona({"ADT-3"});
    // ADT-3 is already among the titles, so RxMTitulos stays at 2 rows. Nothing is taken out of
    // the list this time, and ADT-1 is back in it, so the count is 4.
    UserClick(picker, "btnAdicionaVencimento");
    listadosDepois += "," + std::to_string(q.RecordCount()) + "," +
                      std::to_string(F_Nota_Entrada_DE_PARA_Produtos_V3_Novo->RxMTitulos->RecordCount());
    // an unsettled one stops with its number
    seleciona({"ADT-4"});
    UserClick(picker, "btnAdicionaVencimento");
    p.Close();
  });
  // The replies stand in the order in which the clicks above raise the messages: the empty
  // selection, the sum above the total, the unsettled title. The accepted additions raise none.
  script.Reply(mrOk, "É necessário selecionar o(s) Titulo(s)");
  script.Reply(mrOk, "somatória dos títulos é superior ao valor total da nota");
  script.Reply(mrOk, "Efetue a liquidação deste título (ADT-4)");
  EXPECT_EQ(AbreNFe(nfe("<CNPJ>12345678000195</CNPJ>", "500.00",
                        "<dup><nDup>001</nDup><dVenc>2024-12-18</dVenc><vDup>500.00</vDup></dup>"),
                    [&](auto& f) { visto = Titulos(*f.RxMTitulos); }, script),
            "");
  EXPECT_EQ(listadosDepois, "3,3,4,2");  // an added title leaves the list until the next addition
  // Titles stand in the order they were added. The document's installment 001 is gone because the
  // first advance covered the whole total.
  EXPECT_EQ(visto, "ADT-3:500.00:A ADT-1:400.00:A");
  EXPECT_TRUE(script.Done()) << script.Pending();
}

TEST_F(ImportacaoV3, CTeKeyFatOnlyAndRelatedDocuments) {
  // Stores the document behind the third related key. Its series, number and date are what the
  // form must show for that key; the fourth related key has no such row.
  Exec("INSERT INTO TALVO_NFE.NOTA_FISCAL (ID_NOTA_FISCAL, CODIGO_EMPRESA, CHAVE_ACESSO, SERIE, NUMERO_DOCUMENTO, "
       "DATA_EMISSAO) VALUES (48001, 1, '35240376543210000198550030000456781135724680', '3', 45678, "
       "DATE '2024-03-08')");
  auto* f = CTe(arquivo("cte300_autorizado.xml"));
  EXPECT_EQ(TipoDocumentoXML, "CTe");
  EXPECT_TRUE(f->Confere);
  EXPECT_EQ(f->ChaveAcessoNFe, "35240308765432000252570020000012871876543214");  // the 47-character Id
  EXPECT_EQ(f->CNPJEmitente, "08765432000252");
  // Especie is the model 57 read from the document, not the "CTE" put into nEspecie.
  EXPECT_EQ(f->Especie + " " + f->NumeroNota + " " + f->DataEmissao, "57 1287 11/03/2024");
  // Four values run together: SP, PR, then the municipality codes 3541406 and 4115200.
  EXPECT_EQ(f->UFIni + f->UFFim + f->cMunicipioOrigem + f->cMunicipioDestino, "SPPR35414064115200");
  // The panels are the reverse of those for an NF-e: the title panel and the related documents
  // show and the preview button is hidden.
  EXPECT_TRUE(f->pTituloPagar->Visible());
  EXPECT_FALSE(f->btnPreview->Visible());
  EXPECT_TRUE(f->grpDocReferenciados->Visible());
  // fat followed by two dup: one title, from vOrig, numbered and due as the CT-e
  EXPECT_EQ(Titulos(*f->RxMTitulos), "1287:1333.40");
  EXPECT_EQ(platform::DateToStr(f->RxMTitulos->RowValue(1, "DataVencimento").AsDateTime()), "11/03/2024");
  platform::db::TRxMemoryData& r = *f->RxMemoryDocRelacionados;
  // The count must hold before the rows are read one by one, hence ASSERT. The rows follow the
  // document: a paper NF, a producer's note and two electronic keys.
  ASSERT_EQ(r.RecordCount(), 4);
  EXPECT_EQ(r.RowValue(1, "especie").AsString() + r.RowValue(1, "Nota").AsString() + " " +
                r.RowValue(1, "DataEmissao").AsString(),
            "NF8841 08/03/2024");
  EXPECT_EQ(r.RowValue(2, "especie").AsString(), "NFP");
  // Series, date and number come from the NOTA_FISCAL row inserted above. The next check shows
  // that a key alone does not fill series and date.
  EXPECT_EQ(r.RowValue(3, "especie").AsString() + "|" + r.RowValue(3, "serie").AsString() + "|" +
                r.RowValue(3, "DataEmissao").AsString() + "|" + r.RowValue(3, "Nota").AsString(),
            "NFe|3|08/03/2024|45678");
  // a key the company's documents do not hold
  EXPECT_EQ(r.RowValue(4, "especie").AsString() + "|" + r.RowValue(4, "serie").AsString() + "|" +
                r.RowValue(4, "DataEmissao").AsString(),
            "NFe||");
  f->Free();
}

TEST_F(ImportacaoV3, RealDocumentsLoad) {
  // Only the entity is inserted for this issuer, without a supplier row. That is enough for the
  // load to finish.
  Exec("INSERT INTO TALVO_VEN.ENTIDADE (ID_ENTIDADE, NOME, UF, CPF_CNPJ) "
       "VALUES (4804, 'TRANSPORTES ROTA DO OESTE LTDA - PR', 'PR', '08765432000171')");
  auto* f = CTe(arquivo("cte400_autorizado.xml"));
  EXPECT_TRUE(f->Confere);
  EXPECT_EQ(f->ChaveAcessoNFe.size(), 44u);
  EXPECT_EQ(f->codFornec, 0);  // an entity that is not a supplier
  f->Free();
  TScriptedDriver script;
  std::string visto;
  EXPECT_EQ(AbreNFe(arquivo("nfe400_autorizada.xml"),
                    [&](auto& n) {
                      visto = Titulos(*n.RxMTitulos) + " | " + n.ValorTotal + " " + n.PlacaTransporte;
                    },
                    script),
            "");
  // The rounding cent of the real document must survive: 5957.02 + 5957.02 + 5957.01 = 17871.05.
  // The installments are taken as the document states them, not recalculated from a total.
  EXPECT_EQ(visto.substr(0, visto.find(" | ")), "001:5957.02 002:5957.02 003:5957.01");
}

TEST_F(ImportacaoV3, RefusedDocumentsLoadNothing) {
  // Lowered so that a small text can exceed it; the other cases stay well below it and fail for
  // their own reasons.
  platform::os::SetSettingForTest("xml_import.tamanho_maximo", "20000");
  // The good document from which the bad ones are made, so that each differs in one respect.
  // Cutting 20 characters removes the last two closing tags and breaks the text inside </infNFe>.
  // The 30000 blanks would still be well formed after the root, which leaves size as the only
  // objection.
  const std::string bom = nfe("<CNPJ>12345678000195</CNPJ>", "10.00", tresDup());
  struct {
    const char* nome;
    std::string xml;
    const char* trecho;
  } casos[] = {
      {"truncated", bom.substr(0, bom.size() - 20), "XML mal formado na linha 1"},
      {"DOCTYPE with entities",
       "<?xml version=\"1.0\"?><!DOCTYPE nfeProc [<!ENTITY a \"x\"><!ENTITY b \"&a;&a;\">]>" + bom.substr(38),
       "DOCTYPE"},
      {"wrong root", "<cteProc xmlns=\"http://www.portalfiscal.inf.br/cte\"/>", "não é nfeProc"},
      {"oversize", bom + std::string(30000, ' '), "acima do limite de 20000 bytes"},
      {"non-numeric vNF", nfe("<CNPJ>12345678000195</CNPJ>", "1.500,00", tresDup()),
       "valor inválido em total/ICMSTot/vNF: \"1.500,00\""},
  };
  // Each refusal must come before the form is shown: the script has no handler for it. The message
  // is tested in three parts, the fixed beginning (rfind at position 0 means "starts with"), the
  // reason, and the key that tells the user which document failed.
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    TScriptedDriver script;  // the form never shows
    const std::string erro = Erro([&] { ImportaNFe(nullptr, {1, "SP", kChave, c.xml}); });
    EXPECT_EQ(erro.rfind("Erro ao importar XML: ", 0), 0u) << erro;
    EXPECT_NE(erro.find(c.trecho), std::string::npos) << erro;
    EXPECT_NE(erro.find(" - Chave de Acesso: " + kChave), std::string::npos) << erro;
    EXPECT_TRUE(script.Done());
  }
}

TEST_F(ImportacaoV3, InsRunsTheDivergenceReport) {
  Exec("INSERT INTO TALVO_MAT.DIVERGENCIAS_SEFAZ VALUES (217, 'NF-e não consta na base de dados da SEFAZ')");
  // recorded with its time: still one of today's
  Exec("INSERT INTO TALVO_MAT.DIVERGENCIA_XML VALUES (SYSDATE, 'DEMO', :k, 1, 217)", {{"k", Variant(kChave)}});
  TScriptedDriver script;
  // Starts at -1 so that a report which never opened can be told from one that opened with 0 rows.
  int linhas = -1;
  EXPECT_EQ(AbreNFe(nfe("<CNPJ>12345678000195</CNPJ>", "10.00", ""), [&](auto& f) { UserKey(f, "Ins"); }, script,
                    [&] {
                      // The count is read through the report's own chain from pipeline to data
                      // source to dataset, so it covers the binding as well as the query. The
                      // preview has to close itself, or the key handler in the form would not
                      // return.
                      script.On("F_Preview", [&](TCustomForm& p) {
                        linhas = F_Nota_Entrada_DE_PARA_Produtos_V3_Novo->ppRDivergencia->DataPipeline->DataSource
                                     ->DataSet()
                                     ->RecordCount();
                        p.Close();
                      });
                    }),
            "");
  EXPECT_EQ(linhas, 1);
  EXPECT_TRUE(script.Done()) << script.Pending();
}

// ---------------------------------------------------------------- lookups and CFOP scope

class PesquisasV3 : public ImportacaoV3 {
 protected:
  // Prepares the form without any XML: the fields a load would fill are set by hand. The lookup
  // form must exist first, since pesquisaCodigo works through the global F_PesquisaGlobal5.
  // RxMemoryData must be open before Item puts the first row into it.
  void SetUp() override {
    ImportacaoV3::SetUp();
    platform::vcl::Application->CreateForm(core::F_PesquisaGlobal5);
    // Company 1 is put in SP, the state of supplier 4801, so that the CFOP lookup starts from an
    // in-state purchase.
    Exec("UPDATE TALVO_FIS.EMPRESA SET UF = 'SP' WHERE CODIGO_EMPRESA = 1");
    // Material 48001 has all that the lookups need: an order item, a unit conversion and stock in
    // the company's warehouses. 48002 exists only to be left out, as it is inactive.
    Exec("INSERT INTO TALVO_MAT.MATERIAL (CODIGO_MATERIAL, NOME, SITUACAO, CODIGO_PRODUTO_IMPORTACAO) "
         "VALUES (48001, 'PARAFUSO XML', 'D', 'PX-1')");
    Exec("INSERT INTO TALVO_MAT.MATERIAL (CODIGO_MATERIAL, NOME, SITUACAO) VALUES (48002, 'INATIVO XML', 'I')");
    Exec("INSERT INTO TALVO_MAT.ITEM_COMPRA (ID_ITEM_COMPRA, ANO_ORDEM_COMPRA, NUMERO_ORDEM_COMPRA, CODIGO_MATERIAL) "
         "VALUES (48001, 2024, 77, 48001)");
    // One code for each side of the scope rules: 1948 enters from within the state (DE), 2948 from
    // outside (FE), 5948 is an exit. Each text is the value list of the INSERT without its last
    // parenthesis.
    for (const char* l : {"1948, 'ENTRADA DENTRO XML', 'DE', 'E'", "2948, 'ENTRADA FORA XML', 'FE', 'E'",
                          "5948, 'SAIDA XML', 'DS', 'S'"})
      Exec(std::string("INSERT INTO TALVO_MAT.NATUREZA_OPERACAO (CODIGO_NATUREZA_OPERACAO, NOME, TIPO_NATUREZA, "
                       "OPERACAO) VALUES (") +
           l + ")");
    Exec("INSERT INTO TALVO_MAT.UNIDADE_MEDIDA (CODIGO_UNIDADE_MEDIDA, DESCRICAO) VALUES ('CXX', 'CAIXA XML')");
    Exec("INSERT INTO TALVO_MAT.CONVERSAO_UNIDADE (CODIGO_MATERIAL, UNIDADE_MEDIDA_CONVERSAO, FATOR_CONVERSAO) "
         "VALUES (48001, 'CXX', 10)");
    Exec("INSERT INTO TALVO_MAT.ESTOQUE (CODIGO_MATERIAL, CODIGO_ALMOXARIFADO, ATIVO) "
         "SELECT 48001, CODIGO_ALMOXARIFADO, 1 FROM TALVO_MAT.ALMOXARIFADO WHERE CODIGO_EMPRESA = 1");
    f = Create<TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo>(nullptr);
    f->CodigoEmpresa = 1;
    f->UfEmpresa = "SP";
    f->nEspecie = "NFE";
    f->CNPJEmitente = "12345678000195";
    f->codigo_fornecedor = 4801;
    f->RxMemoryData->Open();
    Item("48001", "5102");
  }
  void TearDown() override {
    // The import form goes before the lookup form it uses, and both before the base class cleans
    // up. FreeAndNil also clears the global pointer, so the next SetUp creates a fresh one.
    f->Free();
    FreeAndNil(core::F_PesquisaGlobal5);
    ImportacaoV3::TearDown();
  }
  /// The row as the grid holds it; the material rules are left out (a hostile code is refused by them).
  void Item(const std::string& material, const std::string& cfopDe, const std::string& cfopPara = "") {
    // The table is emptied first, so the grid holds exactly one row and the lookups have no doubt
    // about the current item.
    f->RxMemoryData->EmptyTable();
    f->RxMemoryData->Append();
    platform::db::TField& produto = f->RxMemoryData->FieldByName("ProdutoPara");
    // Both handlers are lifted only while ProdutoPara is written and put back at once, so the
    // other fields and later edits run with the form's normal rules. This is how a code such as "'
    // OR 1=1 --" gets into the row at all.
    auto regra = std::exchange(produto.OnChange, nullptr);
    auto valida = std::exchange(produto.OnValidate, nullptr);
    produto.SetAsString(material);
    produto.OnChange = regra;
    produto.OnValidate = valida;
    f->RxMemoryData->FieldByName("CfopDe").SetAsString(cfopDe);
    f->RxMemoryData->FieldByName("CfopPara").SetAsString(cfopPara);
    f->RxMemoryData->FieldByName("id_item").SetAsInteger(1);
    f->RxMemoryData->Post();
  }
  /// What the lookup of `tipo` lists (first column, then "|" and the second), the dialog cancelled.
  std::string Lista(int tipo) {
    TScriptedDriver script;
    // Stays in place if the dialog does not open, which separates "not shown" from an empty list,
    // returned as "".
    std::string vistos = "<não mostrada>";
    script.On("F_PesquisaGlobal5", [&](TCustomForm& d) {
      platform::db::TQuery& q = *core::F_PesquisaGlobal5->Query;
      vistos.clear();
      // Only kind 0 gets its second column, the purchase order, as in "48001|2024/77". For the
      // other kinds the codes alone are joined with ";".
      for (q.First(); !q.Eof(); q.Next())
        vistos += (vistos.empty() ? "" : ";") + q.Fields(0).AsString() +
                  (q.FieldCount() > 1 && tipo == 0 ? "|" + q.Fields(1).AsString() : "");
      UserClick(d, "B_Cancela");
    });
    const std::string codigo = f->pesquisaCodigo(tipo);
    // Cancelling must give back an empty code, so every use of Lista checks this as well.
    EXPECT_EQ(codigo, "");
    return vistos;
  }
  static bool Tem(const std::string& lista, const std::string& codigo) {
    // Separators are put around both texts so that only a whole code matches: "948" is not found
    // in "1948;2948". The second search covers kind 0, where the code is followed by "|" instead
    // of ";".
    return (";" + lista + ";").find(";" + codigo + ";") != std::string::npos ||
           (";" + lista).find(";" + codigo + "|") != std::string::npos;
  }
  TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo* f = nullptr;
};

TEST_F(PesquisasV3, KindsList) {
  // `dentro` must be listed and `fora` must not. Where both are empty, the case only asks that the
  // lookup's query runs and its dialog opens. Kind 7 depends on the current row: CXX is a
  // conversion unit of material 48001.
  struct {
    int tipo;
    const char* dentro;
    const char* fora;
  } casos[] = {
      {0, "48001", "48002"},  // active materials only
      {2, "", ""},            // the tables themselves
      {3, "", ""},
      {4, "", ""},
      {5, "", ""},
      {6, "4801", ""},
      {7, "CXX", ""},
      {8, "", ""},
      {9, "", ""},
      {10, "", ""},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.tipo);
    const std::string l = Lista(c.tipo);
    EXPECT_NE(l, "<não mostrada>");
    if (*c.dentro) {
      EXPECT_TRUE(Tem(l, c.dentro)) << l;
    }
    if (*c.fora) {
      EXPECT_FALSE(Tem(l, c.fora)) << l;
    }
  }
  EXPECT_EQ(f->pesquisaCodigo(11), "");  // an unknown kind shows nothing
}

TEST_F(PesquisasV3, MaterialsOfTheMemoOrdersFirst) {
  // Year and number as typed in the memo; it matches the order item that SetUp gave to material
  // 48001. Active materials outside the order stay in the list with an empty second column.
  f->Memo_OrdemCompra->Lines().Add("2024/77");
  std::string l = Lista(0);
  const std::string primeiro = l.substr(0, l.find(';'));
  EXPECT_EQ(primeiro.substr(primeiro.find('|')), "|") << l;  // ordered by order: the empty ones first
  EXPECT_TRUE(Tem(l, "48001")) << l;
  EXPECT_NE(l.find("48001|2024/77"), std::string::npos) << l;
  // a hostile line finds no order, and lists nothing more than the active materials
  f->Memo_OrdemCompra->Lines().Clear();
  f->Memo_OrdemCompra->Lines().Add("2024/77' OR 1=1 --");
  l = Lista(0);
  EXPECT_EQ(l.find("2024/77"), std::string::npos) << l;
  EXPECT_FALSE(Tem(l, "48002")) << l;
}

TEST_F(PesquisasV3, HostileMaterialCodesFindNothing) {
  // Kinds 5, 7 and 10 depend on the material of the current row. The expected "" means that the
  // dialog opened with no rows; an unopened dialog would give "<não mostrada>". "0" is a
  // well-formed number that matches no material.
  for (const char* codigo : {"' OR 1=1 --", "48001' OR '1'='1", "0"}) {
    SCOPED_TRACE(codigo);
    Item(codigo, "5102");
    for (int tipo : {5, 7, 10}) EXPECT_EQ(Lista(tipo), "") << tipo;
  }
}

TEST_F(PesquisasV3, CfopLookupFollowsScopeAndState) {
  // CfopDe 5102: entry codes beginning with 1 only
  std::string l = Lista(1);
  // Set by the lookup itself, so it is meaningful only after Lista has run. It tells that the
  // supplier's CFOP decided the scope.
  EXPECT_TRUE(f->ExisteRegraNFE);
  EXPECT_TRUE(Tem(l, "1948")) << l;
  EXPECT_FALSE(Tem(l, "2948")) << l;
  // no scope (an entry CFOP on the document): the supplier of the company's state gets type DE
  Item("48001", "1102");
  // CfopDe 1102 gives no rule, so the supplier's state decides: SP against the company's SP leaves
  // the in-state entries. The exit code 5948 is out in any case.
  l = Lista(1);
  EXPECT_FALSE(f->ExisteRegraNFE);
  EXPECT_TRUE(Tem(l, "1948")) << l;
  EXPECT_FALSE(Tem(l, "2948")) << l;
  EXPECT_FALSE(Tem(l, "5948")) << l;
  // a supplier from RO: every entry code
  Exec("UPDATE TALVO_VEN.ENTIDADE SET UF = 'RO' WHERE ID_ENTIDADE = 4801");
  // Neither the row nor the form changed since the last call, only the entity's state in the
  // database. The lookup must therefore read that state each time; a value kept from the earlier
  // call would still hide 2948.
  l = Lista(1);
  EXPECT_TRUE(Tem(l, "1948") && Tem(l, "2948")) << l;
}

TEST_F(PesquisasV3, ValidaCFOPPara) {
  // For an NF-e the first digit of CfopDe fixes that of CfopPara: 5 needs 1, 6 needs 2, 7 needs 3,
  // and a CfopDe beginning with 1 is not checked. For a CT-e the two states decide and CfopDe does
  // not count: 6352 with SP and SP still needs a 1. RO accepts 2352 within the state.
  struct {
    const char* nome;
    const char* especie;
    const char *uf, *ufDest, *de, *para;
    const char* erro;  ///< "" passes
  } casos[] = {
      // NF-e: by the supplier's CFOP
      {"5 and 1", "NFE", "", "", "5102", "1102", ""},
      {"5 and 2", "NFE", "", "", "5102", "2102", " - O CFOP informado 2102 está inválido para esta operação! Somente "
                                                 "é permitido gravar CFOP de Entrada para utilização Dentro do Estado! "
                                                 "Por favor, verifique!"},
      {"6 and 2", "NFE", "", "", "6102", "2102", ""},
      {"6 and 1", "NFE", "", "", "6102", "1102", "Fora do Estado"},
      {"7 and 3", "NFE", "", "", "7102", "3102", ""},
      {"7 and 1", "NFE", "", "", "7102", "1102", "em Exportação"},
      {"1: no check", "NFE", "", "", "1102", "2102", ""},
      // CT-e: by the states
      {"same state, 2", "CTE", "SP", "SP", "6352", "2352", "Dentro do Estado"},
      {"same state, 1", "CTE", "SP", "SP", "6352", "1352", ""},
      {"RO", "CTE", "RO", "RO", "6352", "2352", ""},
      {"other state, 1", "CTE", "SP", "PR", "6352", "1352", "Fora do Estado"},
      // not numbers
      {"empty", "NFE", "", "", "5102", "", "is not a valid integer"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    f->nEspecie = c.especie;
    // Both states are set in every case, blank for an NF-e, so nothing remains from the case
    // before. `erro` may be just a part of the message, except in the first refusal, where the
    // text is given in full.
    f->UF = c.uf;
    f->UfDestinatario = c.ufDest;
    Item("48001", c.de, c.para);
    const std::string erro = Erro([&] { f->ValidaCFOPPara(); });
    if (!*c.erro)
      EXPECT_EQ(erro, "");
    else
      EXPECT_NE(erro.find(c.erro), std::string::npos) << erro;
  }
}

TEST_F(PesquisasV3, AutomaticModeAndCTeSilenceTheButtonsAndF3) {
  // In automatic mode the taxes are not chosen by hand, so a column button ends in a silent abort,
  // which Erro reports as "<abort>".
  f->vImpostoEntradaAutomatico = true;
  {
    TScriptedDriver script;  // nothing may show
    for (const char* campo : {"CfopPara", "IcmsPara", "IpiPara", "CofinsPara"})
      EXPECT_EQ(Erro([&] { f->BotaoColunaItem(campo); }), "<abort>") << campo;
    WORD k = VK_F3;
    f->cxGrid1DBBandedTableView1EditKeyDown(f->ColunaItem("ProdutoPara"), k);
    // The key keeps its value when the form does not act on it, and is set to 0 when it does, as
    // the last check shows.
    EXPECT_EQ(k, VK_F3);
    EXPECT_TRUE(script.Done());
  }
  f->vImpostoEntradaAutomatico = false;
  f->nEspecie = "CTE";
  // With automatic mode off again, the kind CTE alone must be enough to leave F3 without effect.
  WORD k = VK_F3;
  f->cxGrid1DBBandedTableView1EditKeyDown(f->ColunaItem("IcmsPara"), k);
  EXPECT_EQ(k, VK_F3);
  // an NF-e: F3 runs the column's lookup
  f->nEspecie = "NFE";
  TScriptedDriver script;
  bool mostrada = false;
  script.On("F_PesquisaGlobal5", [&](TCustomForm& d) {
    mostrada = true;
    UserClick(d, "B_Cancela");
  });
  // `k` still holds VK_F3 here, since the CT-e call before left it alone.
  f->cxGrid1DBBandedTableView1EditKeyDown(f->ColunaItem("IcmsPara"), k);
  EXPECT_TRUE(mostrada);
  EXPECT_EQ(k, 0);
}

TEST_F(PesquisasV3, MaterialOfADirectOrderSeedsItsDistributionOnce) {
  // Set to 0 so that the 1 expected later can come only from the purchase request of type 2, not
  // from the material's own record.
  Exec("UPDATE TALVO_MAT.MATERIAL SET APLICACAO_DIRETA = 0 WHERE CODIGO_MATERIAL = 48001");
  Exec("INSERT INTO TALVO_MAT.ORDEM_COMPRA (ANO_ORDEM_COMPRA, NUMERO_ORDEM_COMPRA, NUMERO_ORDEM, CODIGO_EMPRESA, "
       "CODIGO_FORNECEDOR, ANO_PROCESSO_COMPRA, NUMERO_PROCESSO_COMPRA) VALUES (2024, 77, '2024/77', 1, 4801, 2024, 5)");
  // The two items of the order are worth 100 and 300, each requested for a different account. An
  // invoice item of 200 is therefore split 200 * 100 / 400 = 50 and 200 * 300 / 400 = 150.
  Exec("UPDATE TALVO_MAT.ITEM_COMPRA SET VALOR_TOTAL = 100 WHERE ID_ITEM_COMPRA = 48001");
  Exec("INSERT INTO TALVO_MAT.ITEM_COMPRA (ID_ITEM_COMPRA, ANO_ORDEM_COMPRA, NUMERO_ORDEM_COMPRA, CODIGO_MATERIAL, "
       "VALOR_TOTAL) VALUES (48002, 2024, 77, 48001, 300)");
  Exec("INSERT INTO TALVO_FIS.CONTA_CONTABIL (CODIGO_CONTA_CONTABIL, CODIGO_EMPRESA, CONTA, DESCRICAO) "
       "VALUES (48001, 1, 48001, 'CONTA XML A')");
  Exec("INSERT INTO TALVO_FIS.CONTA_CONTABIL (CODIGO_CONTA_CONTABIL, CODIGO_EMPRESA, CONTA, DESCRICAO) "
       "VALUES (48002, 1, 48002, 'CONTA XML B')");
  Exec("INSERT INTO TALVO_GER.EMPENHO (CODIGO_EMPENHO, DESCRICAO) VALUES (48001, 'CONTA XML A')");
  Exec("INSERT INTO TALVO_GER.EMPENHO (CODIGO_EMPENHO, DESCRICAO) VALUES (48002, 'CONTA XML B')");
  Exec("INSERT INTO TALVO_MAT.SOLICITACAO_COMPRA (ID_SOLICITACAO_COMPRA, ANO_PROCESSO_COMPRA, NUMERO_PROCESSO_COMPRA, "
       "TIPO, CODIGO_MATERIAL, ID_ITEM_COMPRA, CODIGO_EMPENHO) VALUES (48001, 2024, 5, 2, 48001, 48001, 48001)");
  Exec("INSERT INTO TALVO_MAT.SOLICITACAO_COMPRA (ID_SOLICITACAO_COMPRA, ANO_PROCESSO_COMPRA, NUMERO_PROCESSO_COMPRA, "
       "TIPO, CODIGO_MATERIAL, ID_ITEM_COMPRA, CODIGO_EMPENHO) VALUES (48002, 2024, 5, 2, 48001, 48002, 48002)");
  // Set by hand because no document is loaded here. The order is put both in the memo, which the
  // material lookup reads, and in RxMemoryOrdemCompra.
  f->codFornec = 4801;
  f->Memo_OrdemCompra->Lines().Add("2024/77");
  f->RxMemoryOrdemCompra->Open();
  f->RxMemoryOrdemCompra->AppendRecord({"2024/77"});
  f->RxMDistribuicaoCusto->Open();
  f->RxMemoryData->Edit();
  f->RxMemoryData->FieldByName("ProdutoValor").SetAsFloat(200);
  f->RxMemoryData->Post();
  // Chooses the material as a user would, through the column's button and the dialog, so the rules
  // of ProdutoPara run. Item() skips them and would seed nothing. The ASSERT inside the handler
  // leaves only the handler; the check of script.Done() still follows.
  auto escolhe = [&] {
    TScriptedDriver script;
    script.On("F_PesquisaGlobal5", [](TCustomForm& d) {
      platform::db::TQuery& q = *core::F_PesquisaGlobal5->Query;
      ASSERT_TRUE(q.Locate("Código", Variant(48001)));
      UserClick(d, "B_OK");
    });
    f->BotaoColunaItem("ProdutoPara");
    EXPECT_TRUE(script.Done()) << script.Pending();
  };
  escolhe();
  EXPECT_EQ(f->RxMemoryData->FieldByName("AplicacaoDireta").AsInteger(), 1);  // requested with type 2
  EXPECT_TRUE(f->GBDistribuicao->Visible());
  auto linhas = [&] {
    std::string s;
    platform::db::TRxMemoryData& t = *f->RxMDistribuicaoCusto;
    for (int r = 1; r <= t.RecordCount(); ++r)
      s += (s.empty() ? "" : " ") + t.RowValue(r, "CodigoContaContabil").AsString() + "=" +
           platform::FloatToStr(t.RowValue(r, "Valor").AsFloat());
    return s;
  };
  const std::string primeira = linhas();
  // Searched for rather than compared as a whole, since the order of the two accounts is not part
  // of the rule.
  EXPECT_NE(primeira.find("48001=50"), std::string::npos) << primeira;
  EXPECT_NE(primeira.find("48002=150"), std::string::npos) << primeira;
  // Choosing the same material again must not add its rows a second time or change the amounts, or
  // the distribution would exceed the item.
  escolhe();
  EXPECT_EQ(linhas(), primeira);  // seeded once
}

TEST_F(PesquisasV3, OrderMemoMergedDistinct) {
  f->Memo_OrdemCompra->Lines().Add("2024/77");
  // with no order rows the memo stays as typed
  f->RxMemoryOrdemCompra->Open();
  // An empty order table must not wipe what the user typed, so the memo is rebuilt only from a
  // table that has rows.
  f->atualizaOrdensCompra();
  EXPECT_EQ(f->Memo_OrdemCompra->Lines().Count(), 1u);
  Exec("INSERT INTO TALVO_MAT.ORDEM_COMPRA (ANO_ORDEM_COMPRA, NUMERO_ORDEM_COMPRA, NUMERO_ORDEM) "
       "VALUES (2024, 77, '2024/77')");
  f->RxMemoryOrdemCompra->AppendRecord({"2024/77"});  // its post rebuilds the memo from the table
  f->Memo_OrdemCompra->Lines().Add("  ");
  f->Memo_OrdemCompra->Lines().Add("2024/78' OR 1=1 --");
  // The memo now holds the rebuilt "2024/77", a blank line and one more text. Merging it with the
  // table drops the blank, keeps the shared order once and leaves two lines.
  f->atualizaOrdensCompra();
  const platform::TStringList& l = f->Memo_OrdemCompra->Lines();
  ASSERT_EQ(l.Count(), 2u);
  EXPECT_EQ(l[0], "2024/77");
  EXPECT_EQ(l[1], "2024/78' OR 1=1 --");  // kept as text, never run
}

TEST_F(PesquisasV3, ReducaoIcmsOnlyOn020And070) {
  struct {
    const char* icms;
    const char* mensagem;  ///< "" accepted
  } casos[] = {{"020", ""},
               {"070", ""},
               {"000", "Não é possível informar o % Redução para o ICMS Informado. Por Favor, Verifique!"},
               {"", "Para informar uma % Redução é necessário informar o ICMS. Por Favor, Verifique!"}};
  for (const auto& c : casos) {
    SCOPED_TRACE(c.icms);
    f->RxMemoryData->Edit();
    f->RxMemoryData->FieldByName("IcmsPara").SetAsString(c.icms);
    // Cleared before each try so that a refused value reads as 0.0 and not as the 10.0 accepted in
    // the case before.
    f->RxMemoryData->FieldByName("ReducaoIcms").Clear();
    f->RxMemoryData->Post();
    TScriptedDriver script;
    if (*c.mensagem) script.Reply(mrOk, c.mensagem);
    const std::string erro = Erro(
        [&] { f->cxGrid1DBBandedTableView1->UserSetValue(0, f->ColunaItem("ReducaoIcms"), Variant(10.0)); });
    EXPECT_EQ(erro, *c.mensagem ? "<abort>" : "");
    // The row may still be in edit state after the attempt. It is posted so that the next case can
    // start with Edit from a settled row.
    if (f->RxMemoryData->State() != platform::db::TDataSetState::dsBrowse) f->RxMemoryData->Post();
    EXPECT_EQ(f->RxMemoryData->FieldByName("ReducaoIcms").AsFloat(), *c.mensagem ? 0.0 : 10.0);
    EXPECT_TRUE(script.Done()) << script.Pending();
  }
  // the unattended import gets the text as an error
  entry_invoice::ImportacaoMultiCTe = true;
  const std::string erro = Erro([&] { f->ValidaReducaoIcms(Variant(5.0)); });
  entry_invoice::ImportacaoMultiCTe = false;
  EXPECT_EQ(erro, "Para informar uma % Redução é necessário informar o ICMS. Por Favor, Verifique!");
  EXPECT_EQ(Erro([&] { f->ValidaReducaoIcms(Variant()); }), "");  // empty always passes
}

TEST_F(ImportacaoV3, LoadEdgeCases) {
  struct {
    const char* nome;
    std::string xml;
    std::vector<std::pair<int, const char*>> respostas;  ///< dialogs answered, in order
    const char* titulos;
    bool dataEmiHabilitada;
  } casos[] = {
      {"no issue date, a dup without value",
       "<nfeProc xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\"><NFe><infNFe Id=\"NFe" + kChave +
           "\"><emit><CNPJ>12345678000195</CNPJ></emit><total><ICMSTot><vNF>10.00</vNF></ICMSTot></total>"
           "<cobr><dup><nDup>001</nDup></dup></cobr></infNFe></NFe></nfeProc>",
       {},
       "001:-",
       true},
      {"a total of 0 still has installments", nfe("<CNPJ>12345678000195</CNPJ>", "0", tresDup()), {},
       "001:500.00 002:500.00 003:500.00", false},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    TScriptedDriver script;
    std::string titulos;
    bool habilitada = false;
    EXPECT_EQ(AbreNFe(c.xml,
                      [&](auto& f) {
                        titulos = Titulos(*f.RxMTitulos);
                        habilitada = f.edt_DataEmi->Enabled();
                        // Without an issue date only the separators of the date remain. With one,
                        // 2024-11-18T09:42:17-03:00 is reduced to its day, 18/11/2024.
                        EXPECT_EQ(f.DataEmissao, habilitada ? "//" : "18/11/2024");
                      },
                      script),
              "");
    EXPECT_EQ(titulos, c.titulos);
    EXPECT_EQ(habilitada, c.dataEmiHabilitada);
  }
}

TEST_F(ImportacaoV3, TwoAdvancesAnsweredNo) {
  Adiantamento(48001, "ADT-1", 400.0);
  Adiantamento(48002, "ADT-2", 300.0);
  TScriptedDriver script;
  // No handler is registered for the picker: after No it must not open, and the installments keep
  // their full values.
  script.Reply(mrNo, "Foram localizados adiantamentos");
  std::string visto;
  EXPECT_EQ(AbreNFe(nfe("<CNPJ>12345678000195</CNPJ>", "1500.00", tresDup()),
                    [&](auto& f) { visto = Titulos(*f.RxMTitulos); }, script),
            "");
  EXPECT_EQ(visto, "001:500.00 002:500.00 003:500.00");
  EXPECT_TRUE(script.Done()) << script.Pending();
}

TEST_F(ImportacaoV3, KindsAreExact) {
  // "nfe" in lower case is a CT-e: an NF-e text is then refused before any read
  auto* f = Create<TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo>(nullptr);
  f->nChaveAcesso = kChave;
  f->CarregaXML(nfe("<CNPJ>12345678000195</CNPJ>", "10.00", ""));
  const std::string erro = Erro([&] { f->ExecutaWS("nfe"); });
  EXPECT_NE(erro.find("não é cteProc"), std::string::npos) << erro;
  // A refused document leaves neither tree behind, so later code cannot read from a half-accepted
  // one.
  EXPECT_EQ(f->DocXML, nullptr);
  EXPECT_EQ(f->DocXMLCTe, nullptr);
  // a CT-e without emit/CNPJ has no issuer CNPJ (no CPF taken)
  f->CarregaXML("<cteProc xmlns=\"http://www.portalfiscal.inf.br/cte\"><CTe><infCte><emit><CPF>12345678909</CPF>"
                "</emit><dest><CPF>98765432100</CPF></dest></infCte></CTe></cteProc>");
  // The same form accepts a new text after the refusal. The recipient may be known by a CPF in a
  // CT-e, while the issuer may not.
  f->ExecutaWS("CTE");
  EXPECT_EQ(f->CNPJEmitente, "");
  EXPECT_EQ(f->CNPJDestinatario, "98765432100");
  f->Free();
}

TEST_F(ImportacaoV3, ATreeTheVersionCheckLeftIsTakenOverForItsOwnTextOnly) {
  // Two of these texts differ only in the issuer's CNPJ, so the CNPJ found afterwards tells which
  // text the form really read.
  auto cte = [](const char* cnpj) {
    return std::string("<cteProc xmlns=\"http://www.portalfiscal.inf.br/cte\" versao=\"3.00\"><CTe><infCte><emit><CNPJ>") +
           cnpj + "</CNPJ></emit></infCte></CTe></cteProc>";
  };
  struct Case {
    const char* name;
    std::string loaded;  ///< the text the form is given with the tree of cte("11111111000191")
    const char* emitente;  ///< nullptr: refused
    bool tomada;           ///< the form took the tree over (the one handed on is left empty)
  } cases[] = {
      {"the same text: its tree", cte("11111111000191"), "11111111000191", true},
      {"another text: parsed", cte("22222222000191"), "22222222000191", false},
      {"another kind: refused", nfe("<CNPJ>12345678000195</CNPJ>", "10.00", ""), nullptr, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Shared ownership, because the test keeps its hold on the tree after giving it to the form
    // and looks at it again at the end.
    auto lido = std::make_shared<platform::xml::TXMLDocument>();
    std::string versao;
    entry_invoice::RetornaVersaoXML(cte("11111111000191"), "CTE", versao, lido.get());
    EXPECT_EQ(versao, "3.00");
    EXPECT_FALSE(lido->Modified());  // the version read creates nothing in the tree handed on
    auto* f = Create<TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo>(nullptr);
    f->nChaveAcesso = kChave;
    // The form gets the text and the tree together. The tree spares a second parse only if it was
    // built from this very text; otherwise the text wins.
    f->CarregaXML(c.loaded, lido);
    if (c.emitente) {
      f->ExecutaWS("CTE");
      EXPECT_EQ(f->CNPJEmitente, c.emitente);
      EXPECT_EQ(f->XMLDocument1().OriginalXML(), c.loaded);
    } else {
      EXPECT_NE(Erro([&] { f->ExecutaWS("CTE"); }).find("não é cteProc"), std::string::npos);
      EXPECT_EQ(f->DocXMLCTe, nullptr);
    }
    // An active tree here means that the form left it alone. Once taken over, the shared object is
    // empty and must not be read again by whoever handed it on.
    EXPECT_EQ(lido->Active(), !c.tomada);
    f->Free();
  }
}

TEST_F(ImportacaoV3, OpenAdvancesOfTheSupplierGroupAndTheCompany) {
  // The branch is tied to supplier 4801 by CGC_MATRIZ alone; its own CNPJ is different. The query
  // is given the head office's CNPJ and still has to find it.
  Exec("INSERT INTO TALVO_MAT.FORNECEDOR (CODIGO_FORNECEDOR, RAZAO_SOCIAL, CGC, CGC_MATRIZ) "
       "VALUES (4805, 'FORNECEDOR XML FILIAL', '12345678000276', '12345678000195')");
  // All titles are settled, so DATA_BAIXA plays no part in which ones are listed. The number is
  // "T" plus the key, which makes the expected text easy to match with the calls below.
  auto titulo = [&](int seq, const char* origem, int fornecedor, int empresa, double valor) {
    Exec("INSERT INTO TALVO_FIN.TITULO_PAGAR (SEQUENCIAL_TITULO_PAGAR, NUMERO_TITULO, VALOR, ORIGEM, CODIGO_EMPRESA, "
         "CODIGO_FORNECEDOR, DATA_BAIXA) VALUES (:s, :n, :v, :o, :e, :f, DATE '2024-10-02')",
         {{"s", Variant(seq)}, {"n", Variant("T" + std::to_string(seq))}, {"v", Variant(valor)},
          {"o", Variant(origem)}, {"e", Variant(empresa)}, {"f", Variant(fornecedor)}});
  };
  titulo(1, "A", 4801, 1, 500);  // listed whole
  titulo(2, "M", 4801, 1, 500);  // not an advance nor a contract
  titulo(3, "T", 4805, 1, 250);  // a contract of a branch of the supplier
  titulo(4, "A", 4801, 2, 500);  // another company
  titulo(5, "A", 4801, 1, 500);  // 200 used by an invoice
  titulo(6, "A", 4801, 1, 500);  // used whole
  titulo(7, "A", 4801, 1, 500);  // 100 reimbursed, 40 of it still to receive
  titulo(8, "A", 4801, 1, 500);  // already taken into this import (IN-list set 1)
  // Any existing entry invoice will do; the rows of VENCIMENTOS_NOTA only need one to refer to.
  // Title 5 keeps 500 - 200 = 300 open, title 6 keeps nothing and falls out of the list.
  const int nota = Valor("SELECT MIN(SEQUENCIAL_NOTA_ENTRADA) FROM TALVO_MAT.NOTA_ENTRADA").AsInteger();
  Exec("INSERT INTO TALVO_MAT.VENCIMENTOS_NOTA (SEQUENCIAL_NOTA_ENTRADA, SEQUENCIAL_TITULO_PAGAR, VALOR_PAGO) VALUES (:n, 5, 200)", {{"n", Variant(nota)}});
  Exec("INSERT INTO TALVO_MAT.VENCIMENTOS_NOTA (SEQUENCIAL_NOTA_ENTRADA, SEQUENCIAL_TITULO_PAGAR, VALOR_PAGO) VALUES (:n, 6, 500)", {{"n", Variant(nota)}});
  // For title 7 the reimbursement of 100 lowers the advance to 400. Of that 100, 60 has been
  // received, which leaves the 40 shown as RESSARCIMENTO_ABERTO.
  Exec("INSERT INTO TALVO_FIN.ADIANTAMENTO_FORNECEDOR (ID_ADIANTAMENTO_FORNECEDOR, SEQUENCIAL_TITULO_PAGAR, VALOR_COMPENSADO) VALUES (7, 7, 0)");
  Exec("INSERT INTO TALVO_FIN.TITULO_RECEBER (SEQUENCIAL_TITULO_RECEBER, CODIGO_EMPRESA, VALOR, VALOR_RECEBIDO) "
       "VALUES (7, 1, 100, 60)");
  Exec("INSERT INTO TALVO_FIN.ADIANTAMENTO_RESARCIMENTO VALUES (7, 7, 7, 100)");
  auto* f = Create<TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo>(nullptr);
  // The set is shared beyond this form, so it is emptied before title 8 goes in; numbers left by
  // an earlier import would hide other titles.
  core::LimpaClausulaIn(1);
  core::InsereClausulaIn(1, Variant(8));
  platform::db::TQuery& q = *f->Q_Titulo_Adiantamento;
  q.ParamByName("CGC_FORNECEDOR").SetAsString("12345678000195");
  q.ParamByName("CODIGO_EMPRESA").SetAsFloat(1);
  q.Open();
  std::string visto;
  for (q.First(); !q.Eof(); q.Next())
    visto += (visto.empty() ? "" : " ") + q.FieldByName("NUMERO_TITULO").AsString() + ":" +
             q.FieldByName("VALOR_ABERTO").DisplayText() + "/" + q.FieldByName("RESSARCIMENTO_ABERTO").DisplayText() +
             ":" + q.FieldByName("DESCRICAO_ORIGEM").AsString();
  EXPECT_EQ(visto,
            "T1:500,00/0,00:Adiantamento T3:250,00/0,00:Contratos T5:300,00/0,00:Adiantamento "
            "T7:400,00/40,00:Adiantamento");
  f->Free();
}

// Thirds of an order's split: the last row takes the rest, so the rows add up to the item exactly.
TEST_F(PesquisasV3, ThirdsOfTheOrderSplitAddUpToTheItem) {
  Exec("INSERT INTO TALVO_MAT.ORDEM_COMPRA (ANO_ORDEM_COMPRA, NUMERO_ORDEM_COMPRA, NUMERO_ORDEM, CODIGO_EMPRESA, "
       "CODIGO_FORNECEDOR) VALUES (2024, 78, '2024/78', 1, 4801)");
  // Items, accounts and requests share the numbers 48011 to 48013, one account per item, each item
  // worth 100.
  for (int i = 1; i <= 3; ++i) {
    const std::string n = std::to_string(48010 + i);
    Exec("INSERT INTO TALVO_MAT.ITEM_COMPRA (ID_ITEM_COMPRA, ANO_ORDEM_COMPRA, NUMERO_ORDEM_COMPRA, CODIGO_MATERIAL, "
         "VALOR_TOTAL) VALUES (" + n + ", 2024, 78, 48001, 100)");
    Exec("INSERT INTO TALVO_FIS.CONTA_CONTABIL (CODIGO_CONTA_CONTABIL, CODIGO_EMPRESA, CONTA, DESCRICAO) VALUES (" + n +
         ", 1, " + n + ", 'CONTA " + n + "')");
    Exec("INSERT INTO TALVO_MAT.SOLICITACAO_COMPRA (ID_SOLICITACAO_COMPRA, TIPO, CODIGO_MATERIAL, ID_ITEM_COMPRA, "
         "CODIGO_EMPENHO) VALUES (" + n + ", 2, 48001, " + n + ", " + n + ")");
  }
  f->RxMemoryOrdemCompra->Open();
  f->RxMemoryOrdemCompra->AppendRecord({"78", 2024});
  f->RxMDistribuicaoCusto->Open();
  f->RxMemoryData->Edit();
  f->RxMemoryData->FieldByName("ProdutoValor").SetAsFloat(100);
  f->RxMemoryData->Post();
  // Called directly, without the material lookup. Each third of 100 is 33.33; the last row gets
  // 100 - 33.33 - 33.33 = 33.34.
  f->carregaDistribuicaoOrdemCompra(48001);
  platform::db::TRxMemoryData& t = *f->RxMDistribuicaoCusto;
  ASSERT_EQ(t.RecordCount(), 3);
  std::string s;
  for (int r = 1; r <= 3; ++r) s += platform::FormatFloat("0.00", t.RowValue(r, "Valor").AsFloat()) + " ";
  EXPECT_EQ(s, "33,33 33,33 33,34 ");
  // A direct order splits by its items' cost rows instead of their requests.
  Exec("INSERT INTO TALVO_MAT.ITEM_COMPRA_CUSTO (ID_ITEM_COMPRA_CUSTO, ID_ITEM_COMPRA, CODIGO_EMPENHO, VALOR) "
       "VALUES (1, 48011, 48012, 30)");
  Exec("INSERT INTO TALVO_MAT.ITEM_COMPRA_CUSTO (ID_ITEM_COMPRA_CUSTO, ID_ITEM_COMPRA, CODIGO_EMPENHO, VALOR) "
       "VALUES (2, 48012, 48013, 60)");
  Exec("INSERT INTO TALVO_MAT.ITEM_COMPRA_CUSTO (ID_ITEM_COMPRA_CUSTO, ID_ITEM_COMPRA, CODIGO_EMPENHO, VALOR) "
       "VALUES (3, 48013, 48013, 10)");
  // The rows of the first split are removed, with the filter off, so that the count of 2 below
  // comes from the second split alone.
  t.SetFiltered(false);
  t.EmptyTable();
  f->ordemCompraDireta = 1;
  f->carregaDistribuicaoOrdemCompra(48001);
  ASSERT_EQ(t.RecordCount(), 2);
  s.clear();
  // The cost rows add up to 100, the value of the item, so the shares equal the costs. 48013
  // appears in two cost rows, 60 and 10, and must come out as one row of 70. Account 48011 occurs
  // only in the requests; its absence shows that they were not used.
  for (int r = 1; r <= 2; ++r)
    s += t.RowValue(r, "CodigoContaContabil").AsString() + "=" +
         platform::FormatFloat("0.00", t.RowValue(r, "Valor").AsFloat()) + " ";
  EXPECT_EQ(s, "48012=30,00 48013=70,00 ");
}
