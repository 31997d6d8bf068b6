// LayoutNota_test.cpp - invoices on pre-printed forms: the layout list and
// editor with its designer, the printer's custom form, and "Imprime" of the
// manager's print-only panel.
#include "edoc/U_eDoc.h"
#include "edoc/printing/U_LayoutNotaFiscal.h"
#include "edoc/printing/U_LayoutNotaFiscalDetalhe.h"

#include "core/RotinasBanco.h"
#include "edoc/tests/EDocSuite.h"
#include "platform/db/FaultInjection.h"
#include "platform/os/Shell.h"
#include "platform/print/Devices.h"
#include "platform/print/Modelo.h"
#include "platform/print/ppReport.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/UserInput.h"

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace edoc {
namespace {

using namespace platform::vcl;
using platform::Variant;

// The template seeded as layout 7 and later typed into the designer, where the saved text must
// match it line for line. The detail band holds the label and two invoice fields, the subdetail
// band one field of RBpp_ItemNota, so a printed page carries the number and category once and a
// line for each item. The 180 180 of PAGINA comes back as the paper size given to lp.
constexpr const char* kModelo =
    "MODELO 1\n"
    "PAGINA 180 180 R 5 5 5 5\n"
    "DADOS RBpp_NotaFiscal\n"
    "BANDA DETALHE 40\n"
    "ROTULO 0 0 80 17 NOTA\n"
    "CAMPO 90 0 100 17 RBpp_NotaFiscal NUMERO_DOCUMENTO\n"
    "CAMPO 200 0 200 17 RBpp_NotaFiscal DESC_CATEGORIA\n"
    "BANDA SUBDETALHE 20 RBpp_ItemNota\n"
    "CAMPO 0 0 300 17 RBpp_ItemNota DESCRICAO\n";

/// The spooler: each lp's arguments and the text of the invoice report's pages.
class Spooler : public platform::os::TShell {
 public:
  // Filled together, one entry in each per lp started, so the same index in both vectors means the
  // same print.
  std::vector<std::vector<std::string>> argumentos;
  std::vector<std::string> textos;
  void Open(const std::string&) override {}
  void Print(const std::string&, const std::string&) override {}
  std::optional<platform::os::ProcessId> Start(const std::string& programa, const std::vector<std::string>& args,
                                               bool) override {
    // Programs other than lp are reported as not started and leave no record.
    if (programa != "lp") return std::nullopt;
    argumentos.push_back(args);
    std::string t;
    // The text has to be taken while lp is being started: the report hangs on F_eDoc, which
    // imprime frees before the test looks at the results. A missing form, report or document gives
    // an empty text.
    if (F_eDoc && F_eDoc->CurrentReport)
      if (const auto* doc = static_cast<platform::print::TppReport*>(F_eDoc->CurrentReport)->Document())
        for (const auto& p : doc->pages) t += p.text;
    // Pushed even when empty, to keep textos level with argumentos.
    textos.push_back(t);
    return platform::os::ProcessId{1};
  }
  // Start hands out a made-up process id, so waiting reports success at once.
  bool Wait(platform::os::ProcessId, int) override { return true; }
};

// Plain functions, because SetPrintersForTest is given their address; TearDown passes nullptr to
// take the substitute away.
std::vector<std::string> umaImpressora() { return {"EPSON"}; }
std::vector<std::string> nenhumaImpressora() { return {}; }

class LayoutNota : public teste::EDocSuite {
 protected:
  void SetUp() override {
    EDocSuite::SetUp();
    Configura(fake.Host(), fake.Porta());
    Exec("UPDATE TALVO_VEN.PARAMETROS SET UTILIZA_NFE = 0 WHERE CODIGO_EMPRESA = 1");
    Exec("INSERT INTO TALVO_FIS.LAYOUT_NOTA_FISCAL (ID_LAYOUT_NOTA_FISCAL, DESCRICAO, LAYOUT) VALUES (7, 'FORMULARIO A', :l)",
         {{"l", Variant(kModelo)}});
    // Category 91 points at layout 7, so the layout row must be in first: a foreign key ties the
    // two. Category 92 below is left without a layout, for the refusal at printing.
    Exec("INSERT INTO TALVO_VEN.CATEGORIA_PEDIDO (SEQUENCIAL_CATEGORIA_PEDIDO, DESCRICAO, ID_LAYOUT_NOTA_FISCAL) "
         "VALUES (91, 'REMESSA', 7)");
    Exec("INSERT INTO TALVO_VEN.CATEGORIA_PEDIDO (SEQUENCIAL_CATEGORIA_PEDIDO, DESCRICAO) VALUES (92, 'VENDA')");
    // The spooler is a member of the fixture and dies with it, so the shell it replaces is kept
    // and put back in TearDown; otherwise the platform would hold a pointer to a destroyed object.
    anterior = platform::os::SetShell(&spooler);
    platform::print::SetPrintersForTest(&umaImpressora);
    platform::print::ResetPrinterForms();
  }
  void TearDown() override {
    // The forms live in the platform and not in the fixture, so they are cleared here as well as
    // in SetUp; a "Custom" form left by one test would change what the next one finds.
    platform::print::ResetPrinterForms();
    platform::print::SetPrintersForTest(nullptr);
    platform::os::SetShell(anterior);
    EDocSuite::TearDown();
  }
  /// An outgoing invoice of manifest 500 with two items.
  void nota(int id, int numero, const char* situacao, int categoria = 91) {
    // SYSDATE + :id / 100000 adds a fraction of a day that grows with the id: 801 gives 0.00801
    // day, about 692 seconds, and each further id some 0.86 second more. Invoices inserted in a
    // row therefore get rising creation dates. TIPO_DOCUMENTO 1 makes the invoice an outgoing one.
    Exec("INSERT INTO TALVO_NFE.NOTA_FISCAL (ID_NOTA_FISCAL, EMITENTE, SITUACAO, FORMA_EMISSAO, CODIGO_EMPRESA, "
         "TIPO_DOCUMENTO, NUMERO_DOCUMENTO, SERIE, ESPECIE, NOME_DEST, DATA_CRIACAO) "
         "VALUES (:id, 0, :s, 1, 1, 1, :n, '1', 'NF', 'CLIENTE', SYSDATE + :id / 100000)",
         {{"id", Variant(id)}, {"s", Variant(situacao)}, {"n", Variant(numero)}});
    // The outgoing record reuses the invoice's id as its own key, which lets later statements
    // address both with one number. It carries the category, and through it the layout.
    Exec("INSERT INTO TALVO_MAT.NOTA_SAIDA (SEQUENCIAL_NOTA_SAIDA, CODIGO_EMPRESA, NOTA_SAIDA, SEQUENCIAL_ROMANEIO, "
         "ID_NOTA_FISCAL, SEQUENCIAL_CATEGORIA_PEDIDO, VALOR_TOTAL) VALUES (:id, 1, :n, 500, :id, :c, 20)",
         {{"id", Variant(id)}, {"n", Variant(numero)}, {"c", Variant(categoria)}});
    // Item keys are id * 10 + i, so invoice 801 owns 8011 and 8012, which the data test updates by
    // key. Each item is 2 KG at 5, that is 10, and the two add up to the 20 of the outgoing
    // record. The description holds the invoice number, so printed text can be traced to its
    // invoice.
    for (int i = 1; i <= 2; ++i)
      Exec("INSERT INTO TALVO_NFE.ITEM_NOTA (ID_ITEM_NOTA, ID_NOTA_FISCAL, NUMERO_ITEM, CODIGO_PRODUTO, DESCRICAO, "
           "UNIDADE, QUANTIDADE, VALOR_UNITARIO, VALOR_TOTAL) VALUES (:k, :id, :i, 'P1', :d, 'KG', 2, 5, 10)",
           {{"k", Variant(id * 10 + i)}, {"id", Variant(id)}, {"i", Variant(i)},
            {"d", Variant("ITEM " + std::to_string(numero) + "-" + std::to_string(i))}});
  }
  std::string situacao(int id) {
    return Valor("SELECT SITUACAO FROM TALVO_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = " + std::to_string(id)).AsString();
  }
  /// The manifest's invoices ticked, "Imprime" clicked; `passos` queued before both.
  void imprime(const std::function<void(TScriptedDriver&)>& passos) {
    // Manifest 500 is handed to the manager through the rows of key 14. They are deleted first
    // because a test may call imprime twice, and a second row would select the manifest again.
    Exec("DELETE FROM TALVO.CLAUSULA_IN WHERE CHAVE = 14");
    Exec("INSERT INTO TALVO.CLAUSULA_IN (CHAVE, NUMERO) VALUES (14, 500)");
    Application->CreateForm(F_eDoc);
    TScriptedDriver script;
    script.On("F_eDoc", [&](TCustomForm& f) {
      // The answers must be queued before the clicks, since the dialogs open while the clicks are
      // still running. The script is passed in because it lives in this function.
      passos(script);
      UserClick(f, "b_SelecionarTodos");
      UserClick(f, "btnImprimeNota");
      UserClick(f, "B_Sair");
    });
    F_eDoc->gerenciarRomaneio();
    // Sets F_eDoc back to null as well, which is what the spooler tests before it looks for a
    // report.
    FreeAndNil(F_eDoc);
    // Expected dialogs that never opened fail here, so a queued answer is itself a check that the
    // question was asked.
    EXPECT_TRUE(script.Done()) << script.Pending() << script.Error();
  }
  // The handler keeps the bare pointer and runs later, when the dialog opens, so `numero` must
  // outlive the call: pass a literal, not the c_str() of a temporary.
  static void confirma(TScriptedDriver& s, const char* numero) {
    s.On("F_eDocValidaNumeroNota", [numero](TCustomForm& d) {
      UserType(d, "Edit1", numero);
      UserClick(d, "SpeedButton2");
    });
  }
  teste::ManagerFalso fake;
  Spooler spooler;
  platform::os::TShell* anterior = nullptr;
};

// The second invoice's category has no layout: the first is printed on its
// layout, on the custom form, and set to A; then the category's error.
TEST_F(LayoutNota, ImprimeAteACategoriaSemLayout) {
  nota(801, 1801, "D");
  nota(802, 1802, "D", 92);
  // One number confirmation is queued for two invoices: the missing layout of 1802 is reported
  // before its number is asked for.
  imprime([](TScriptedDriver& s) {
    confirma(s, "1801");
    s.ReplyText("LASER");  // the printer chosen
    s.Reply(mrOk, "Layout não cadastrado na Categoria VENDA! Por favor, verifique!");
  });
  // Stops the test before textos[0] and argumentos[0] are read; both vectors grow in the same
  // call, so this one check covers the two.
  ASSERT_EQ(spooler.textos.size(), 1u);
  const std::string& t = spooler.textos[0];
  // The first three come from the detail band and the items from the subdetail band, so a band
  // that is skipped or prints only its first row shows up here.
  for (const char* parte : {"NOTA", "1801", "REMESSA", "ITEM 1801-1", "ITEM 1801-2"})
    EXPECT_NE(t.find(parte), std::string::npos) << parte << " in " << t;
  const auto& a = spooler.argumentos[0];
  // The size is that of the template's PAGINA line, 180 by 180 mm, carried through the custom form
  // into lp's options.
  EXPECT_NE(std::find(a.begin(), a.end(), "media=Custom.180x180mm"), a.end()) << "the form on the printer chosen";
  ASSERT_GE(a.size(), 2u);
  EXPECT_EQ(a[0], "-d");
  EXPECT_EQ(a[1], "LASER");
  EXPECT_EQ(situacao(801), "A");
  EXPECT_EQ(situacao(802), "D");
}

TEST_F(LayoutNota, SelecoesRecusadas) {
  struct Caso {
    const char* nome;
    int notas;
    const char* primeira;
    const char* aviso;
  };
  // 51 is the first count above the limit of 50. In the second case only the first of two invoices
  // is already A, which shows that one such invoice is enough to refuse the whole selection.
  for (const Caso& c : {Caso{"51 notas", 51, "D", "Atenção! Envio não permitido, selecione no máximo 50 Notas"},
                        Caso{"uma autorizada", 2, "A", "Atenção! Somente é permitido imprimir Notas em Digitação!"}}) {
    SCOPED_TRACE(c.nome);
    // Both cases number their invoices from 900, so the rows of the previous one must go before
    // the inserts, items and outgoing records ahead of the invoices they refer to.
    Exec("DELETE FROM TALVO_NFE.ITEM_NOTA");
    Exec("DELETE FROM TALVO_MAT.NOTA_SAIDA");
    Exec("DELETE FROM TALVO_NFE.NOTA_FISCAL");
    for (int i = 0; i < c.notas; ++i) nota(900 + i, 1900 + i, i == 0 ? c.primeira : "D");
    imprime([&](TScriptedDriver& s) {
      // Ticking more than 50 asks whether to keep to the first 50. No leaves all 51 ticked, so the
      // limit is met again, and refused, when "Imprime" is clicked.
      if (c.notas > 50) s.Reply(mrNo, "50 primeiras");  // all of them ticked
      s.Reply(mrOk, c.aviso);
    });
    EXPECT_TRUE(spooler.textos.empty());
    // Invoice 901 is looked at because it starts as D in both cases, while 900 starts as A in the
    // second.
    EXPECT_EQ(situacao(901), "D");
  }
}

TEST_F(LayoutNota, NumeroNaoConfirmadoNadaImprime) {
  nota(801, 1801, "D");
  // The dialog is closed without its button. No answer is queued for a printer choice or an error,
  // so the run has to end there in silence.
  imprime([](TScriptedDriver& s) { s.On("F_eDocValidaNumeroNota", [](TCustomForm& d) { d.Close(); }); });
  EXPECT_TRUE(spooler.textos.empty());
  EXPECT_EQ(situacao(801), "D");
}

// The printer's choice cancelled prints nothing; a failed D → A shows its message, the invoice
// stays D and the next one is not printed.
TEST_F(LayoutNota, EscolhaCanceladaEFalhaAoMarcarImpressa) {
  nota(801, 1801, "D");
  nota(803, 1803, "D");
  // Two invoices are ticked but only one confirmation is scripted: cancelling the printer ends the
  // run and does not move on to 1803.
  imprime([](TScriptedDriver& s) {
    confirma(s, "1801");
    s.Reply(mrCancel);
  });
  EXPECT_TRUE(spooler.textos.empty());
  EXPECT_EQ(situacao(801), "D");

  imprime([](TScriptedDriver& s) {
    // The failure is armed inside the dialog so that earlier writes, such as the CLAUSULA_IN rows
    // of imprime, cannot use it up.
    s.On("F_eDocValidaNumeroNota", [](TCustomForm& d) {
      UserType(d, "Edit1", "1801");
      platform::db::FailNthWrite(1);  // the first write after the confirmation: setting the invoice to A
      UserClick(d, "SpeedButton2");
    });
    // Accepts the printer choice without typing a name.
    s.Reply(mrOk);
    s.Reply(mrOk, "Problemas ao setar a situação da Nota para Impressa! ");
  });
  platform::db::FailNthWrite(0);
  // The page reaches lp before the situation is written, so a failed write leaves a printed
  // invoice that is still D.
  EXPECT_EQ(spooler.textos.size(), 1u) << "the first printed, the second not";
  EXPECT_EQ(situacao(801), "D");
  EXPECT_EQ(situacao(803), "D");
}

// The invoice data a layout reads: an outgoing invoice with its order, manifest,
// carrier, driver and export order, and an incoming one through the union.
TEST_F(LayoutNota, DadosDaNotaSaidaEEntrada) {
  nota(801, 1801, "D");
  Exec("INSERT INTO TALVO_FIN.INDICE (CODIGO_INDICE, DESCRICAO, CIFRA) VALUES (95, 'Dolar', 'US$')");
  Exec("INSERT INTO TALVO_VEN.ENTIDADE (ID_ENTIDADE, NOME, ENDERECO, NUMERO, CIDADE) "
       "VALUES (9801, 'CLIENTE', 'RUA DAS FLORES', '12', 'ASUNCION')");
  Exec("INSERT INTO TALVO_VEN.CONDICAO_PAGAMENTO (CODIGO_CONDICAO_PAGAMENTO, DESCRICAO, TIPO_CONDICAO) "
       "VALUES (9801, '30/60 DIAS', 1)");
  // d / 30 numbers the instalments 1 and 2. PRAZO is expected to be 60, the longer term and not
  // the sum of 90.
  for (int d : {30, 60})
    Exec("INSERT INTO TALVO_VEN.PARCELA_CONDICAO (CODIGO_CONDICAO_PAGAMENTO, NUMERO_PARCELA, QUANTIDADE_DIAS) "
         "VALUES (9801, :n, :d)", {{"n", Variant(d / 30)}, {"d", Variant(d)}});
  Exec("INSERT INTO TALVO_VEN.PEDIDO (NUMERO_PEDIDO, SEQUENCIAL_PEDIDO, CODIGO_CONDICAO_PAGAMENTO, CODIGO_INDICE) "
       "VALUES (9801, 9801, 9801, 95)");
  Exec("INSERT INTO TALVO_VEN.MARCA_VEICULO (ID_MARCA_VEICULO, DESCRICAO) VALUES (9801, 'SCANIA')");
  Exec("INSERT INTO TALVO_VEN.VEICULO (PLACA, ID_MARCA_VEICULO) VALUES ('ABC1D23', 9801)");
  Exec("INSERT INTO TALVO_VEN.MOTORISTA (CODIGO_MOTORISTA, NOME, RG, ENDERECO) VALUES (9801, 'JOSE', '123', 'RUA B')");
  Exec("INSERT INTO TALVO_VEN.ROMANEIO (SEQUENCIAL_ROMANEIO, DATA, PLACA_VEICULO, CODIGO_MOTORISTA) "
       "VALUES (9801, TO_DATE('05/01/2027', 'DD/MM/YYYY'), 'ABC1D23', 9801)");
  Exec("INSERT INTO TALVO_VEN.TRANSPORTADORA (SEQUENCIAL_TRANSPORTADORA, RAZAO_SOCIAL, CGC, ENDERECO, NUMERO, CIDADE, "
       "UF, INSCRICAO_ESTADUAL) VALUES (9801, 'TRANSPORTES SUL', '11222333000144', 'AV C', '9', 'CIUDAD', 'PR', '77')");
  Exec("INSERT INTO TALVO_VEN.INCOTERMS (ID_INCOTERMS, CODIGO, DESCRICAO) VALUES (9801, 'FOB', 'FREE ON BOARD')");
  Exec("INSERT INTO TALVO_VEN.ORDEM_VENDA (ID_ORDEM_VENDA, DESCRICAO) VALUES (9801, 'OV 2027/1')");
  // The advance of 21.50 is taken from the invoice total of 121.50 to give the VALOR_LIQUIDO of
  // 100 expected below.
  Exec("INSERT INTO TALVO_VEN.PEDIDO_EXPORTACAO (SEQUENCIAL_PEDIDO, ID_ORDEM_VENDA, NUMERO_INVOICE, NUMERO_CONTAINER, "
       "NOME_NAVIO, ID_INCOTERMS, VALOR_ADIANTAMENTO, NUMERO_REFERENCIA_FRIGORIFICO) "
       "VALUES (9801, 9801, 'INV-1', 'MSCU1', 'NAVIO AZUL', 9801, 21.50, 'REF-9')");
  // Moves the outgoing record from manifest 500 to 9801 and ties it to the order. Payment terms,
  // currency, vehicle, driver and export data are reached through these two links.
  Exec("UPDATE TALVO_MAT.NOTA_SAIDA SET SEQUENCIAL_PEDIDO = 9801, NUMERO_PEDIDO = 9801, SEQUENCIAL_ROMANEIO = 9801, "
       "OBSERVACOES_CORPO = 'OBS' WHERE ID_NOTA_FISCAL = 801");
  // Several values are chosen to show how the query reshapes them: '5101 VENDA' is split into code
  // and description, the protocol is joined to its authorization date, and the recipient's 14
  // digits come out with a dash before the last one.
  Exec("UPDATE TALVO_NFE.NOTA_FISCAL SET VALOR_TOTAL = 121.50, DOCUMENTO_DEST = '12345678000195', "
       "ID_ENTIDADE_DEST = 9801, SEQUENCIAL_TRANSPORTADORA = 9801, NATUREZA_OPERACAO = '5101 VENDA', "
       "PROTOCOLO = '135', DATA_AUTORIZACAO = TO_DATE('06/01/2027 10:20:30', 'DD/MM/YYYY HH24:MI:SS'), "
       "PESO_BRUTO = 12.5 WHERE ID_NOTA_FISCAL = 801");
  // One item at 5% and one at 10%, so each rate has its own sum: 0.5 and 1, together the 1,5 of
  // VALOR_IVA.
  Exec("UPDATE TALVO_NFE.ITEM_NOTA SET ALIQUOTA_IVA = 5, VALOR_IVA = 0.5 WHERE ID_ITEM_NOTA = 8011");
  Exec("UPDATE TALVO_NFE.ITEM_NOTA SET ALIQUOTA_IVA = 10, VALOR_IVA = 1 WHERE ID_ITEM_NOTA = 8012");
  // the incoming invoice: an entry invoice of category 9802
  Exec("INSERT INTO TALVO_MAT.CATEGORIA_NOTA_ENTRADA (SEQUENCIAL_CATEGORIA_ENTRADA, DESCRICAO) VALUES (9802, 'COMPRA')");
  Exec("INSERT INTO TALVO_MAT.NOTA_ENTRADA (SEQUENCIAL_NOTA_ENTRADA, CODIGO_EMPRESA, SEQUENCIAL_CATEGORIA_ENTRADA) "
       "VALUES (9802, 1, 9802)");
  // TIPO_DOCUMENTO 0 marks an incoming invoice, and SEQUENCIAL_NOTA leads to the entry record and
  // its category. With no order there is no currency to read, and the amount in words is expected
  // in REAL.
  Exec("INSERT INTO TALVO_NFE.NOTA_FISCAL (ID_NOTA_FISCAL, EMITENTE, SITUACAO, FORMA_EMISSAO, CODIGO_EMPRESA, "
       "TIPO_DOCUMENTO, SEQUENCIAL_NOTA, NUMERO_DOCUMENTO, VALOR_TOTAL) VALUES (802, 0, 'D', 1, 1, 0, 9802, 1802, 3)");

  auto nf = core::NovaQuery("Q_NotaFiscal", kSqlNotaFiscalLayout);
  // One query object serves both invoices, closed before its parameter changes. The single row
  // matters because invoice 801 has two items and two instalments: a join that multiplied rows, or
  // an invoice matched by both halves of the union, would give more than one.
  const auto abre = [&](int id) {
    nf->Close();
    nf->ParamByName("ID_NOTA_FISCAL").SetAsFloat(id);
    nf->Open();
    EXPECT_EQ(nf->RecordCount(), 1) << id;
  };
  abre(801);
  const std::pair<const char*, const char*> saida[] = {
      {"SEL", "1"}, {"CNPJ_CPF_DEST", "1234567800019-5"}, {"MUNICIPIO_DEST", "ASUNCION"},
      {"ENDERECO_DEST", "RUA DAS FLORES, 12"}, {"TIPO", "Saída"}, {"SAIDA", "X"}, {"ENTRADA", ""},
      {"SITUACAO_NOTA", "DIGITAÇÃO"}, {"MODO", "NORMAL"}, {"PROTOCOLO", "135 - 06/01/2027 10:20:30"},
      {"ID_LAYOUT_NOTA_FISCAL", "7"}, {"DESC_CATEGORIA", "REMESSA"}, {"FORMA_PAGAMENTO", "30/60 DIAS"},
      {"CONDICAO_VENDA", "CREDITO"}, {"PRAZO", "60"}, {"VALOR_IVA_5", "0,5"}, {"VALOR_IVA_10", "1"},
      {"VALOR_IVA", "1,5"}, {"DESC_MARCA_VEICULO", "SCANIA"}, {"RAZAO_SOCIAL_TRANSP", "TRANSPORTES SUL"},
      {"NOME_MOTORISTA", "JOSE"}, {"RG_MOTORISTA", "123"}, {"ENDERECO_MOTORISTA", "RUA B"},
      {"PONTO_CHEGADA", "RUA DAS FLORES, 12 - ASUNCION"}, {"RODAPE", "EMBARQUE No.: 9801 Pedido: 9801 NF: 1801"},
      {"VALOR_TOTAL_EXTENSO", "CIENTO VEINTIUN DOLAR CON 50/100"},
      {"VALOR_TOTAL_EXTENSO_INGLES", "ONE HUNDRED TWENTY-ONE DOLAR AND 50/100"}, {"VALOR_LIQUIDO", "100"},
      {"NUMERO_REFERENCIA_FRIGORIFICO", "REF-9"}, {"DESC_ORDEM_VENDA", "OV 2027/1"}, {"NOME_NAVIO", "NAVIO AZUL"},
      {"CODIGO_INCOTERMS", "FOB"}, {"DESC_INCOTERMS", "FREE ON BOARD"}, {"NUMERO_CONTAINER", "MSCU1"},
      {"NUMERO_INVOICE", "INV-1"}, {"OBSERVACOES_CORPO", "OBS"}, {"NATUREZA_OPERACAO", "5101"},
      {"CODIGO_NATUREZA_OPERACAO", "5101"}, {"DESC_NATUREZA_OPERACAO", "VENDA"}, {"XENDER_TRANS", "AV C, 9"},
      {"XMUN_TRANS", "CIUDAD"}, {"UF_TRANS", "PR"}, {"IE_TRANS", "77"}, {"CPF_CNPJ_TRANS", "11222333000144"},
      {"PESO_BRUTO", "12.500"}, {"TOTAL_PRODUTOS", "0.00"}, {"NUMERO_DOCUMENTO", "1801"}};
  // Compared as text, so the formatting done by the query is checked too: a decimal comma in
  // "0,5", three decimals in "12.500".
  for (const auto& [campo, valor] : saida) EXPECT_EQ(nf->FieldByName(campo).AsString(), valor) << campo;
  // The time comes from the clock, so only its length can be checked.
  EXPECT_EQ(nf->FieldByName("HORA_EMISSAO").AsString().size(), 8u);

  abre(802);
  // What an entry invoice lacks must come out empty and not drop the row: the layout reads as 0,
  // and RODAPE keeps its labels with nothing after the first two.
  const std::pair<const char*, const char*> entrada[] = {
      {"TIPO", "Entrada"}, {"ENTRADA", "X"}, {"SAIDA", ""}, {"DESC_CATEGORIA", "COMPRA"},
      {"ID_LAYOUT_NOTA_FISCAL", "0"}, {"OBSERVACOES_CORPO", ""}, {"VALOR_TOTAL_EXTENSO", "TRES REAL CON 00/100"},
      {"RODAPE", "EMBARQUE No.:  Pedido:  NF: 1802"}};
  for (const auto& [campo, valor] : entrada) EXPECT_EQ(nf->FieldByName(campo).AsString(), valor) << campo;

  // the items: pieces and weight by the unit, VAT bases by rate and the invoice's sums
  Exec("INSERT INTO TALVO_VEN.ITEM_SAIDA_PRODUTO (SEQUENCIAL_ITEM_SAIDA, SEQUENCIAL_NOTA_SAIDA, SEQUENCIAL_PRODUTO, "
       "QUANTIDADE, PESO) VALUES (9801, 801, 55, 4, 2)");
  // Product 55 links item 8011 to the shipped row above, so its 4 pieces and weight of 2 replace
  // the 2 KG of the invoice line.
  Exec("UPDATE TALVO_NFE.ITEM_NOTA SET SEQUENCIAL_PRODUTO = 55 WHERE ID_ITEM_NOTA = 8011");
  // Item 8012 has no shipped row. Sold by CX, it counts its own quantity, 3, as pieces and has
  // weight 0, which makes the invoice totals 4 + 3 = 7 and 2 + 0 = 2.
  Exec("UPDATE TALVO_NFE.ITEM_NOTA SET UNIDADE = 'CX', QUANTIDADE = 3 WHERE ID_ITEM_NOTA = 8012");
  auto it = core::NovaQuery("Q_ItemNota", kSqlItemNotaLayout);
  it->ParamByName("ID_NOTA_FISCAL").SetAsFloat(801);
  it->Open();
  ASSERT_EQ(it->RecordCount(), 2);
  const char* campos[] = {"QUANTIDADE", "PESO", "DESC_ITEM", "BASE_IVA_5", "BASE_IVA_10", "TOTAL_IVA_5",
                          "TOTAL_IVA_10", "QUANTIDADE_TOTAL", "PESO_TOTAL", "TOTAL_ITEM"};
  // Each item puts its value of 10 in the base of its own rate and 0 in the other, while the
  // totals are the invoice's and repeat on both rows.
  const char* esperado[2][10] = {
      {"4", "2", "4 UNID. ITEM 1801-1 2,000 KG.", "10", "0", "10", "10", "7", "2", "10.00000"},
      {"3", "0", "3 UNID. ITEM 1801-2 0,000 KG.", "0", "10", "10", "10", "7", "2", "10.00000"}};
  for (int r = 0; r < 2; ++r, it->Next())
    for (int c = 0; c < 10; ++c) EXPECT_EQ(it->FieldByName(campos[c]).AsString(), esperado[r][c]) << r << campos[c];
}

// The VAT-withholding voucher the designer offers: its titles with the voucher's total in Spanish words.
TEST_F(LayoutNota, ComprovanteRetencaoIva) {
  Exec("INSERT INTO TALVO_FIN.INDICE (CODIGO_INDICE, DESCRICAO, CIFRA) VALUES (96, 'Guarani', 'G$')");
  Exec("INSERT INTO TALVO_MAT.FORNECEDOR (CODIGO_FORNECEDOR, RAZAO_SOCIAL, CGC) VALUES (9801, 'PROVEEDOR SA', '8001')");
  Exec("INSERT INTO TALVO_FIN.RELACIONAMENTO_RETENCAO_IVA (ID_RELACIONAMENTO_RETENCAO_IVA, NUMERO_COMPROVANTE, "
       "DATA_PAGAMENTO, CODIGO_FORNECEDOR, CODIGO_INDICE) VALUES (1, '001-001-7', SYSDATE, 9801, 96)");
  // Each title withholds 1500 + 500 = 2000, so the voucher's total over the two is 4000. The due
  // dates lie one and two days ahead, T1 first.
  for (int t : {1, 2}) {
    Exec("INSERT INTO TALVO_FIN.TITULO_PAGAR (SEQUENCIAL_TITULO_PAGAR, NUMERO_TITULO, DATA_VENCIMENTO) "
         "VALUES (:t, :n, SYSDATE + :t)", {{"t", Variant(98000 + t)}, {"n", Variant("T" + std::to_string(t))}});
    Exec("INSERT INTO TALVO_FIN.RETENCAO_IVA_TITULO (ID_RELACIONAMENTO_RETENCAO_IVA, SEQUENCIAL_TITULO_PAGAR, "
         "VALOR_TRANSACAO_5, VALOR_TRANSACAO_10, VALOR_RETENCAO_5, VALOR_RETENCAO_10) VALUES (1, :t, 100, 200, 1500, 500)",
         {{"t", Variant(98000 + t)}});
  }
  auto q = core::NovaQuery("Q_Imprime_Comprovante_Retencao", kSqlComprovanteRetencao);
  q->ParamByName("ID_RELACIONAMENTO_RETENCAO_IVA").SetAsInteger(1);
  q->Open();
  ASSERT_EQ(q->RecordCount(), 2);
  EXPECT_EQ(q->FieldByName("NUMERO_TITULO").AsString(), "T1");
  EXPECT_EQ(q->FieldByName("NOME_FORNECEDOR").AsString(), "PROVEEDOR SA");
  EXPECT_EQ(q->FieldByName("VALOR_RETENCAO").AsFloat(), 2000);
  // Read from the first row, yet it covers both titles: the total repeats on each row, and the
  // words below are made from it and not from the row's own 2000.
  EXPECT_EQ(q->FieldByName("TOTAL_RETENCAO").AsFloat(), 4000);
  EXPECT_EQ(q->FieldByName("VALOR_EXTENSO").AsString(), "CUATRO MIL GUARANI CON 00/100");
  EXPECT_EQ(q->FieldByName("CIFRA").AsString(), "G$");
}

// The values sit where the wording changes: 100 alone is CIEN, 1001 begins with MIL and not UN
// MIL, one million is singular and two are plural, and cents are two digits over 100, as 05/100
// for 16.05. A negative value gives empty text. With 0 as the second argument no currency name
// appears.
TEST_F(LayoutNota, ValoresPorExtensoEmEspanholEIngles) {
  struct Caso {
    double valor;
    const char* espanhol;
    const char* ingles;
  } casos[] = {
      {0, "CERO CON 00/100", "ZERO AND 00/100"},
      {1, "UN CON 00/100", "ONE AND 00/100"},
      {16.05, "DIECISEIS CON 05/100", "SIXTEEN AND 05/100"},
      {100, "CIEN CON 00/100", "ONE HUNDRED AND 00/100"},
      {1001, "MIL UN CON 00/100", "ONE THOUSAND ONE AND 00/100"},
      {2500000.99, "DOS MILLONES QUINIENTOS MIL CON 99/100", "TWO MILLION FIVE HUNDRED THOUSAND AND 99/100"},
      {1234567, "UN MILLON DOSCIENTOS TREINTA Y CUATRO MIL QUINIENTOS SESENTA Y SIETE CON 00/100",
       "ONE MILLION TWO HUNDRED THIRTY-FOUR THOUSAND FIVE HUNDRED SIXTY-SEVEN AND 00/100"},
      {-1, "", ""},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.valor);
    EXPECT_EQ(Valor("SELECT TALVO.EXTENSO_ESPANHOL(:v, 0) FROM DUAL", {{"v", Variant(c.valor)}}).AsString(), c.espanhol);
    EXPECT_EQ(Valor("SELECT TALVO.EXTENSO_INGLES(:v, 0) FROM DUAL", {{"v", Variant(c.valor)}}).AsString(), c.ingles);
  }
}

// A printer with a "Custom" form already: replaced, and the device mode points at the new one; no printer: nothing.
TEST_F(LayoutNota, FormularioCustomSubstituido) {
  using namespace platform::print;
  // Form sizes are in thousandths of a millimetre, so this "Custom" is 100 mm square and "Carta"
  // 215.9 by 279.4 mm. SetCustomForm below takes centimetres: 18 becomes 180000.
  ASSERT_TRUE(AddForm({}, {"Custom", 100000, 100000}));
  ASSERT_TRUE(AddForm({}, {"Carta", 215900, 279400}));
  TF_LayoutNotaFiscal::SetCustomForm("Custom", 18, 18);
  const auto formas = EnumForms({});
  // Still two forms, since the old "Custom" was removed and not joined by a second. The new one
  // stands last, after "Carta", and PaperSize 2 agrees with that place counted from 1.
  ASSERT_EQ(formas.size(), 2u);
  EXPECT_EQ(formas[1].Name, "Custom");
  EXPECT_EQ(formas[1].Width, 180000);
  EXPECT_EQ(GetDeviceMode({}).FormName, "Custom");
  EXPECT_EQ(GetDeviceMode({}).PaperSize, 2);
  EXPECT_EQ(FormOptions({}), (std::vector<std::string>{"-o", "media=Custom.180x180mm"}));
  TF_LayoutNotaFiscal::SetFormToPrinter("Carta");
  // Whole millimetres are written without decimals, as 180 above, and others with two.
  EXPECT_EQ(FormOptions({}), (std::vector<std::string>{"-o", "media=Custom.215.90x279.40mm"}));

  ResetPrinterForms();
  SetPrintersForTest(&nenhumaImpressora);
  TF_LayoutNotaFiscal::SetCustomForm("Custom", 18, 18);
  EXPECT_TRUE(EnumForms({}).empty());
  // Without a printer SetCustomForm returns quietly, but choosing a form directly raises.
  EXPECT_THROW(TF_LayoutNotaFiscal::SetFormToPrinter("Custom"), platform::Exception);
}

// ---- the list and the editor -------------------------------------------------------------

class LayoutCadastro : public LayoutNota {
 protected:
  /// The list shown with `passos` for it.
  void lista(const std::function<void(TCustomForm&, TScriptedDriver&)>& passos) {
    auto* f = Create<TF_LayoutNotaFiscal>(Application);
    TScriptedDriver script;
    script.On("F_LayoutNotaFiscal", [&](TCustomForm& l) {
      passos(l, script);
      UserClick(l, "B_Sair");
    });
    f->ShowModal();
    f->Free();
    EXPECT_TRUE(script.Done()) << script.Pending() << script.Error();
  }
  std::string layout(const std::string& descricao) {
    // NVL turns a layout that was never written into '-', which tests can tell from real template
    // text. Carriage returns are removed below so the text compares with kModelo, whose lines end
    // in \n alone.
    std::string t = Valor("SELECT NVL(LAYOUT, '-') FROM TALVO_FIS.LAYOUT_NOTA_FISCAL WHERE DESCRICAO = :d",
                          {{"d", Variant(descricao)}}).AsString();
    std::erase(t, '\r');
    return t;
  }
};

TEST_F(LayoutCadastro, NovoLayoutGravaTudoOuNada) {
  const auto novo = [&](TScriptedDriver& s) {
    s.On("F_LayoutNotaFiscalDetalhe", [](TCustomForm& d) {
      UserType(d, "DBEditDescricao", "formulario b");
      UserClick(d, "B_Grava");
    });
  };
  // Armed before the list opens, so the save of the new layout must be the first write made.
  platform::db::FailNthWrite(1);
  lista([&](TCustomForm& l, TScriptedDriver& s) {
    novo(s);
    s.Reply(mrOk);  // the failed save's message
    // The editor stays open after the failed save, so the same dialog gets a second handler, which
    // leaves it. Unsaved data then raises the question answered with No.
    s.On("F_LayoutNotaFiscalDetalhe", [](TCustomForm& d) { UserClick(d, "B_Sair"); });
    s.Reply(mrNo, "Dados alterados");  // leave without saving
    UserClick(l, "B_Novo");
  });
  platform::db::FailNthWrite(0);
  // Only the layout seeded in SetUp remains.
  EXPECT_EQ(Valor("SELECT COUNT(*) FROM TALVO_FIS.LAYOUT_NOTA_FISCAL").AsInteger(), 1);
  lista([&](TCustomForm& l, TScriptedDriver& s) {
    novo(s);
    UserClick(l, "B_Novo");
  });
  // Found under capitals although typed in small letters, and with its template still null because
  // the designer was not opened.
  EXPECT_EQ(layout("FORMULARIO B"), "-");
  EXPECT_GT(Valor("SELECT ID_LAYOUT_NOTA_FISCAL FROM TALVO_FIS.LAYOUT_NOTA_FISCAL WHERE DESCRICAO = 'FORMULARIO B'")
                .AsInteger(), 0);
}

// A layout a category prints on is not deleted: the refusal is shown and the row stays; an unused one goes.
TEST_F(LayoutCadastro, LayoutEmUsoNaoEExcluido) {
  Exec("INSERT INTO TALVO_FIS.LAYOUT_NOTA_FISCAL (ID_LAYOUT_NOTA_FISCAL, DESCRICAO) VALUES (8, 'LIVRE')");
  auto* f = Create<TF_LayoutNotaFiscal>(Application);
  TScriptedDriver script;
  const auto exclui = [&](int id) {
    // Each deletion is a separate action on the list, which stays open between them. `id` is
    // captured by value because the handler runs after exclui has returned; `f` is a local of the
    // test and still alive then.
    script.On("F_LayoutNotaFiscal", [&f, id](TCustomForm& l) {
      ASSERT_TRUE(f->MainTable->Locate("ID_LAYOUT_NOTA_FISCAL", Variant(id)));
      UserClick(l, "B_Exclui");
    });
    script.Reply(mrYes, "excluir");
  };
  exclui(7);
  // The message carries the name of the foreign key, so it is the database that refuses the
  // deletion.
  script.Reply(mrOk, "FK_CATEGORIA_PEDIDO_LAYOUT");
  exclui(8);
  script.On("F_LayoutNotaFiscal", [](TCustomForm& l) { UserClick(l, "B_Sair"); });
  f->ShowModal();
  f->Free();
  EXPECT_TRUE(script.Done()) << script.Pending() << script.Error();
  EXPECT_EQ(Valor("SELECT COUNT(*) FROM TALVO_FIS.LAYOUT_NOTA_FISCAL WHERE ID_LAYOUT_NOTA_FISCAL = 7").AsInteger(), 1);
  EXPECT_EQ(Valor("SELECT ID_LAYOUT_NOTA_FISCAL FROM TALVO_VEN.CATEGORIA_PEDIDO WHERE SEQUENCIAL_CATEGORIA_PEDIDO = 91")
                .AsInteger(), 7);
  EXPECT_EQ(Valor("SELECT COUNT(*) FROM TALVO_FIS.LAYOUT_NOTA_FISCAL").AsInteger(), 1);
}

// The designer on an empty template asks nothing when left unchanged; an edited
// template that does not read is refused and the designer stays; a good one is saved.
TEST_F(LayoutCadastro, DesignerModificadoOuNao) {
  // The category has to let go of layout 7 before that row can be deleted. "VAZIO" is then the
  // only row, so B_Altera opens it without a search.
  Exec("UPDATE TALVO_VEN.CATEGORIA_PEDIDO SET ID_LAYOUT_NOTA_FISCAL = NULL");
  Exec("DELETE FROM TALVO_FIS.LAYOUT_NOTA_FISCAL");
  Exec("INSERT INTO TALVO_FIS.LAYOUT_NOTA_FISCAL (ID_LAYOUT_NOTA_FISCAL, DESCRICAO) VALUES (8, 'VAZIO')");
  lista([&](TCustomForm& l, TScriptedDriver& s) {
    s.On("F_LayoutNotaFiscalDetalhe", [&](TCustomForm& d) {
      auto& e = static_cast<TF_LayoutNotaFiscalDetalhe&>(d);
      // No question is queued for this first opening, so closing an unchanged designer must not
      // ask to save.
      s.On("ppDesigner", [&](TCustomForm& g) {
        EXPECT_EQ(e.CurrentReport->PrinterName, "Epson LX-300");
        EXPECT_EQ(static_cast<platform::print::TppDesigner&>(g).TemplateText(), "");
        UserClick(g, "B_Fechar");
      });
      UserClick(d, "B_AbrirArquivo");
      EXPECT_EQ(layout("VAZIO"), "-");
      // the designer closes only after the action: each text is its own action
      s.On("ppDesigner", [](TCustomForm& g) {
        static_cast<platform::print::TppDesigner&>(g).Texto->SetText(
            "MODELO 1\nBANDA DETALHE 20\nCAMPO 0 0 10 10 RBpp_Outro X");
        UserClick(g, "B_Fechar");
      });
      s.Reply(mrYes, "Deseja salvar as alterações?");
      // The refusal leaves the designer open, so the next handler acts on the same window and a
      // single click of B_AbrirArquivo covers both attempts.
      s.Reply(mrOk, "fonte de dados desconhecida \"RBpp_Outro\"");
      s.On("ppDesigner", [&](TCustomForm& g) {
        EXPECT_EQ(layout("VAZIO"), "-") << "refused: nothing written";
        static_cast<platform::print::TppDesigner&>(g).Texto->SetText(kModelo);
        UserClick(g, "B_Fechar");
      });
      s.Reply(mrYes, "Deseja salvar as alterações?");
      UserClick(d, "B_AbrirArquivo");
      UserClick(d, "B_Sair");
    });
    UserClick(l, "B_Altera");
  });
  EXPECT_EQ(layout("VAZIO"), kModelo);
}

}  // namespace
}  // namespace edoc
