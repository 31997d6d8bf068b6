// NFeTexto_test.cpp - the NF-e TXT of entry invoices: the records of kind
// "ES" against a hand-checked golden and the layout's edge cases (ICMS 00
// and none, IPI with and without RECUPERA_IPI, PIS 1 and 7, carrier X04 and
// none, ISENTO, accents, a "|" in a name, codes outside the tables); the
// writer's run through gerarNFe: emitter 2 with two invoices (file name,
// header, text rows), count 0, an invoice the header query misses listed
// in TF_NFe_Msg, emitter 1 with the question to transmit, another emitter
// type, a failed text-row write and a folder that refuses the file (no rows,
// no file); the other six kinds, one record of each identifier against a
// hand-checked golden, with the test numbering of sales invoices.
#include "edoc/nfe_txt/U_NFe.h"
#include "edoc/nfe_txt/U_NFe_Layout.h"
#include "edoc/nfe_txt/U_NFe_Msg.h"

#include "core/forms/U_Preview.h"
#include "edoc/tests/EDocSuite.h"
#include "platform/db/FaultInjection.h"
#include "platform/os/tests/FakeShell.h"
#include "platform/print/ppReport.h"
#include "platform/vcl/cxGrid.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace edoc {
namespace {

using namespace platform::vcl;
using platform::Variant;
namespace fs = std::filesystem;

// Runs the NF-e text writer on seeded invoices and checks what it leaves behind: the file in a
// private folder, the text row kept per invoice, the dialogs shown and the work keys. SetUp builds
// three entry invoices (15 with full data, 12 with codes outside the tables, 123 on a supplier
// whose CEP is not registered), and each test scripts the dialogs before it starts the run, since
// the run blocks on them. The derived fixture adds outgoing invoices and the remaining entry kinds
// on the same rows, so a change to a seeded value here also reaches its golden records.
class NFeTexto : public teste::EDocSuite {
 protected:
  void SetUp() override {
    EDocSuite::SetUp();
    // The process id keeps test processes that run at the same time out of each other's folder.
    // The folder is emptied before use because tests count its files, and a leftover from an
    // aborted run would be counted too.
    pasta = fs::path(::testing::TempDir()) / ("edoc_nfe_txt_" + std::to_string(::getpid()));
    fs::remove_all(pasta);
    fs::create_directories(pasta);
    Exec("UPDATE TALVO_VEN.PARAMETROS SET TIPO_EMISSOR = 2, PASTA_DESTINO_NFE = :p, VERSAO_XML_NFE = '4.00', "
         "IDENTIFICACAO_AMBIENTE_NFE = 2, IMPRIME_DANFE_CONFERENCIA = 0, IP_NFE = ' 10.0.0.5 ', PORTA_NFE = '8080' "
         "WHERE CODIGO_EMPRESA = 1",
         {{"p", Variant(pasta.string())}});
    Exec("INSERT INTO TALVO_FIN.CIDADE (ID_CIDADE, DESCRICAO, UF, CODIGO_MUNICIPIO_IBGE) "
         "VALUES (99001, 'SÃO JOSÉ DOS PINHAIS', 'PR', '4125506')");
    // Both codes lead to the one city above, the first for the company and the second for the
    // entities. The 11111111 of entity 99003 gets no row here.
    for (const char* cep : {"99000001", "99000002"})
      Exec("INSERT INTO TALVO_FIN.CEP (CEP, ID_CIDADE) VALUES (:c, 99001)", {{"c", Variant(cep)}});
    Exec("UPDATE TALVO_FIS.EMPRESA SET CEP = '99000001', UF = 'PR', FONE = '(41) 3333-4444', "
         "INSCRICAO_ESTADUAL = '90.123.456-78', FANTASIA = 'DEMO' WHERE CODIGO_EMPRESA = 1");
    // Each string is a ready SQL value list in the column order of the insert below, so a column
    // added there needs a value in all three. The documents are punctuated on purpose: the
    // carrier's 98.765.432/0001-10 has to come out as 98765432000110. The "|" in the first name
    // would split a record if written as it is, because it is the field separator.
    const char* entidades[] = {
        "99001, 'FRIGORÍFICO SÃO JOÃO | FILIAL', 'J', '11.222.333/0001-81', '123.456.789', '99000002', "
        "'RUA DAS FLORES', '100', 'CENTRO', '(45) 3222-1111'",
        "99002, 'TRANSPORTES CÉU AZUL', 'J', '98.765.432/0001-10', NULL, '99000002', NULL, NULL, NULL, NULL",
        "99003, 'FORNECEDOR SEM CEP', 'F', '12345678909', NULL, '11111111', NULL, NULL, NULL, NULL",
    };
    for (const char* e : entidades)
      Exec(std::string("INSERT INTO TALVO_VEN.ENTIDADE (ID_ENTIDADE, NOME, TIPO_ENTIDADE, CPF_CNPJ, RG_INSCRICAO, "
                       "CEP, ENDERECO, NUMERO, BAIRRO, FONE) VALUES (") + e + ")");
    Exec("INSERT INTO TALVO_MAT.FORNECEDOR (CODIGO_FORNECEDOR, RAZAO_SOCIAL, ID_ENTIDADE) VALUES "
         "(99001, 'FRIGORIFICO SAO JOAO', 99001)");
    Exec("INSERT INTO TALVO_MAT.FORNECEDOR (CODIGO_FORNECEDOR, RAZAO_SOCIAL, ID_ENTIDADE) VALUES "
         "(99003, 'FORNECEDOR SEM CEP', 99003)");
    Exec("INSERT INTO TALVO_VEN.TRANSPORTADORA (SEQUENCIAL_TRANSPORTADORA, RAZAO_SOCIAL, ID_ENTIDADE, "
         "INSCRICAO_ESTADUAL, ENDERECO, NUMERO, CIDADE, UF, PLACA_VEICULO, UF_PLACA) VALUES "
         "(99001, 'TRANSPORTES CÉU AZUL', 99002, 'ISENTO', 'AV BRASIL', '5', 'CURITIBA', 'PR', 'ABC-1.234', 'PR')");
    Exec("INSERT INTO TALVO_MAT.MATERIAL (CODIGO_MATERIAL, NOME_MATERIAL) VALUES (99001, 'CARNE BOVINA')");
    Exec("INSERT INTO TALVO_MAT.MATERIAL (CODIGO_MATERIAL, NOME_MATERIAL) VALUES (99002, 'MIUDOS')");
    nota(99015, 15, 99001);
    // The two items of invoice 15 take different branches. The first has ICMS 000, IPI 050 and PIS
    // 001, while the second has no ICMS or PIS code, which shows the defaults (N06 with 40, Q04
    // with 07), and carries accented details.
    item(99151, 99015, 99001, "'000'", "'050'", "'001'", "NULL");
    item(99152, 99015, 99002, "NULL", "'052'", "NULL", "'MIÚDOS ç'");
    // The keys are 99000 plus the type, so 99002 to 99004, which leaves 99001 free for the ICMS
    // row inserted next. The amounts equal the IPI, PIS and COFINS values that item() gives one
    // item.
    for (const auto& [tipo, valor] : std::vector<std::pair<int, double>>{{2, 50}, {3, 16.5}, {4, 76}})
      Exec("INSERT INTO TALVO_MAT.TRIBUTACAO_ENTRADA (SEQUENCIAL_TRIBUTACAO_ENTRADA, SEQUENCIAL_NOTA_ENTRADA, "
           "IMPOSTO, CODIGO_TIPO_IMPOSTO, IMPOSTO_CREDITADO) VALUES (:s, 99015, 'X', :t, :v)",
           {{"s", Variant(99000 + tipo)}, {"t", Variant(tipo)}, {"v", Variant(valor)}});
    Exec("INSERT INTO TALVO_MAT.TRIBUTACAO_ENTRADA (SEQUENCIAL_TRIBUTACAO_ENTRADA, SEQUENCIAL_NOTA_ENTRADA, "
         "IMPOSTO, BASE_CALCULO, IMPOSTO_CALCULADO) VALUES (99001, 99015, 'ICMS', 1000, 180)");
    nota(99012, 12, 99001);
    // ICMS 061 and PIS 005 are codes the layout tables do not hold. They are kept on an invoice of
    // their own so that the golden of invoice 15 stays free of the cut-off records they produce.
    item(99121, 99012, 99001, "'061'", "'050'", "'005'", "NULL");
    // This invoice has no items and its supplier's CEP is not registered. The tests count on the
    // header query missing it, so giving 99003 a known CEP would undo the list-of-missing-invoices
    // case.
    nota(99123, 123, 99003);
  }
  void TearDown() override {
    fs::remove_all(pasta);
    EDocSuite::TearDown();
  }
  // The same amounts serve each entry invoice, with products 1100 plus freight 80 giving the total
  // 1180. Only sequence 99015 gets the carrier; the others bind NULL and so reach the records for
  // "no carrier". The line break inside OBSERVACOES is there to be removed: the text comes out as
  // "Entregana doca", with no blank put in its place.
  void nota(int seq, int numero, int fornecedor) {
    Exec("INSERT INTO TALVO_MAT.NOTA_ENTRADA (SEQUENCIAL_NOTA_ENTRADA, CODIGO_EMPRESA, CODIGO_FORNECEDOR, "
         "NOTA_ENTRADA, SERIE, DATA_EMISSAO, DATA_ENTRADA, VALOR_TOTAL, TOTAL_PRODUTOS, FRETE, DESCONTOS, "
         "DESPESAS_ACESSORIAS, SEQUENCIAL_CATEGORIA_ENTRADA, TIPO_FRETE, SEQUENCIAL_TRANSPORTADORA, OBSERVACOES, "
         "OBSERVACOES_ADICIONAIS, PESO_LIQUIDO, PESO_BRUTO, ESPECIE_VOLUMES, SITUACAO) VALUES (:s, 1, :f, :n, '1', "
         "TO_DATE('05/01/2026', 'DD/MM/YYYY'), TO_DATE('06/01/2026', 'DD/MM/YYYY'), 1180, 1100, 80, 0, 0, 1, 'C', "
         ":t, 'Entrega' || CHR(13) || CHR(10) || 'na doca', 'Pedido 77', 100.1234, 110, 'CAIXA', 'A')",
         {{"s", Variant(seq)},
          {"f", Variant(fornecedor)},
          {"n", Variant(numero)},
          {"t", seq == 99015 ? Variant(99001) : Variant::Null()}});
  }
  // `icms`, `ipi`, `pis` and `detalhes` are pasted into the statement as SQL text, so the caller
  // passes the quotes too, or the bare word NULL. `pis` is used twice, for the PIS and for the
  // COFINS code, so both taxes of an item share one code. Base 1000 gives ICMS 180 at 18 percent,
  // IPI 50 at 5, PIS 16.5 at 1.65 and COFINS 76 at 7.6.
  void item(int seq, int nota, int material, const char* icms, const char* ipi, const char* pis,
            const char* detalhes) {
    Exec(std::string("INSERT INTO TALVO_MAT.ITEM_ENTRADA (SEQUENCIAL_ITEM_ENTRADA, SEQUENCIAL_NOTA_ENTRADA, "
                     "CODIGO_MATERIAL, NCM, CODIGO_NATUREZA_OPERACAO, UNIDADE_ENTRADA, QUANTIDADE, VALOR_UNITARIO, "
                     "VALOR_TOTAL, SITUACAO_TRIBUTARIA_ICMS, BASE_CALCULO_ICMS, ALIQUOTA_ICMS_NFE, VALOR_ICMS_NFE, "
                     "SITUACAO_TRIBUTARIA_IPI, VALOR_IPI_NFE, BASE_CALCULO_IPI, ALIQUOTA_IPI_NFE, "
                     "SITUACAO_TRIBUTARIA_PIS, BASE_CALCULO_PIS, ALIQUOTA_PERCENTUAL_PIS, VALOR_PIS_NFE, "
                     "SITUACAO_TRIBUTARIA_COFINS, BASE_CALCULO_COFINS, ALIQUOTA_PERCENTUAL_COFINS, "
                     "VALOR_COFINS_NFE, QUANTIDADE_UND, DETALHES) VALUES (:s, :n, :m, '0201.30.00', 1101, 'KG', 100, "
                     "10, 1000, ") +
         icms + ", 1000, 18, 180, " + ipi + ", 50, 1000, 5, " + pis + ", 1000, 1.65, 16.5, " + pis +
         ", 1000, 7.6, 76, 10, " + detalhes + ")",
         {{"s", Variant(seq)}, {"n", Variant(nota)}, {"m", Variant(material)}});
  }
  /// gerarNFe on the keys, interactive, kind ES.
  void gera(std::vector<int> chaves, int funcao = 1) {
    TNronf n{};
    // The writer reads its keys from position 1, so the first invoice goes to n[1] and n[0] stays
    // unused. The count is passed separately, which is how an empty list becomes a run with count
    // 0.
    for (std::size_t i = 0; i < chaves.size(); ++i) n[i + 1] = chaves[i];
    Application->CreateForm(F_NFe);
    // Frees the form on each way out, including an exception thrown by gerarNFe. The failed-write
    // test calls gera inside EXPECT_THROW and creates the form again in the next turn of its loop.
    struct Libera {
      ~Libera() { FreeAndNil(F_NFe); }
    } libera;
    // The -1 stands in the place of a starting number, and with it the invoices keep their own
    // numbers, as the numbering test further down shows.
    F_NFe->gerarNFe(n, int(chaves.size()), "ES", -1, funcao);
  }
  std::vector<fs::path> arquivos() const {
    std::vector<fs::path> r;
    // The iterator throws when the folder does not exist, so a test that removes the folder must
    // create it again before calling this. The order of the entries is unspecified, so only the
    // count, or the single file, may be relied on.
    for (const auto& e : fs::directory_iterator(pasta)) r.push_back(e.path());
    return r;
  }
  static std::string le(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  /// The records of an invoice's text, one per element.
  static std::vector<std::string> registros(const std::string& t) {
    std::vector<std::string> r;
    std::istringstream in(t);
    // Records end in a bare CR. The one that closes the last record adds no empty element, so
    // "A|\rB|\r" gives two records and not three.
    for (std::string l; std::getline(in, l, '\r');) r.push_back(l);
    return r;
  }
  std::string textoDe(int seq) {
    // For an invoice without a text row this gives an empty string, and the tests use that to tell
    // that nothing was stored.
    return Valor("SELECT NFE FROM TALVO_MAT.ARQUIVO_TEXTO_NFE_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = :s",
                 {{"s", Variant(seq)}})
        .AsString();
  }
  fs::path pasta;
};

TEST_F(NFeTexto, RegistrosDaNotaDeEntradaContraOGabarito) {
  TScriptedDriver script;
  // Only the start of the message is given, because the rest of the file name varies with the run.
  // 15-15 are the lowest and highest invoice numbers in it, here the same one.
  script.Reply(mrOk, "Arquivo NFe_15-15_");
  gera({99015});
  EXPECT_TRUE(script.Done()) << script.Pending() << script.Error();
  std::string t = textoDe(99015);
  ASSERT_FALSE(t.empty());
  // The stored text separates records by CR while the golden file is read by lines, so the CRs
  // become LFs before both sides are split in the same way. The golden's path is relative, so the
  // test needs a working directory that holds tests/data.
  std::replace(t.begin(), t.end(), '\r', '\n');
  std::ifstream in("tests/data/nfe_txt_entrada.txt", std::ios::binary);
  ASSERT_TRUE(in);
  std::vector<std::string> esperado, obtido;
  for (std::string l; std::getline(in, l);) esperado.push_back(l);
  std::istringstream g(t);
  for (std::string l; std::getline(g, l);) obtido.push_back(l);
  // Running to the longer of the two lists makes a missing or surplus record fail as well: the
  // side that has ended is shown as "<fim>" instead of being read past its end.
  for (std::size_t i = 0; i < std::max(esperado.size(), obtido.size()); ++i)
    EXPECT_EQ(i < obtido.size() ? obtido[i] : "<fim>", i < esperado.size() ? esperado[i] : "<fim>") << "linha " << i + 1;
}

TEST_F(NFeTexto, CasosDoLeiaute) {
  TScriptedDriver script;
  script.Reply(mrOk, "Arquivo NFe_12-15_");
  // The invoice with unusual codes runs together with the normal one, which also shows that the
  // cut-off records of 12 do not disturb the text of 15.
  gera({99015, 99012});
  EXPECT_TRUE(script.Done()) << script.Pending() << script.Error();
  const std::vector<std::string> r15 = registros(textoDe(99015));
  auto tem = [](const std::vector<std::string>& r, const std::string& s) {
    return std::find(r.begin(), r.end(), s) != r.end();
  };
  EXPECT_TRUE(tem(r15, "N02|0|00|3|1000.00|18.00|180.00|")) << "ICMS 00, modality 3";
  EXPECT_TRUE(tem(r15, "N06|0|40|")) << "no ICMS code";
  EXPECT_FALSE(tem(r15, "O| | | | |999|")) << "RECUPERA_IPI off: no IPI records";
  EXPECT_TRUE(tem(r15, "Q02|01|1000.00|1.65|16.50|"));
  EXPECT_TRUE(tem(r15, "R|16.50|"));
  EXPECT_TRUE(tem(r15, "R02|1000.00|1.65|"));
  EXPECT_TRUE(tem(r15, "Q04|07|")) << "PIS 7 by default, no R records after it";
  EXPECT_TRUE(tem(r15, "X03|TRANSPORTES CEU AZUL| |AV BRASIL 5|PR|CURITIBA|")) << "ISENTO as a blank, no accents";
  EXPECT_TRUE(tem(r15, "X04|98765432000110|"));
  EXPECT_TRUE(tem(r15, "X18|ABC1234|PR| |"));
  // The name reads "JOAO | FILIAL" in the table. The bar turns into a blank between the two blanks
  // already there, which explains the three in a row.
  EXPECT_TRUE(tem(r15, "E|FRIGORIFICO SAO JOAO   FILIAL|123456789| |")) << "the \"|\" of the name as a blank";
  // codes outside the tables end their records
  const std::vector<std::string> r12 = registros(textoDe(99012));
  EXPECT_TRUE(tem(r12, "N|"));
  EXPECT_TRUE(tem(r12, "N06|0|")) << "ICMS 61: the tag and the origin, ended";
  EXPECT_TRUE(tem(r12, "Q04|")) << "PIS 5: the tag alone, ended";
  EXPECT_TRUE(tem(r12, "X05||")) << "no carrier";
  EXPECT_TRUE(tem(r12, "X03| | | | | |"));

  // with RECUPERA_IPI the IPI groups: 50 taxed, 52 not
  Exec("UPDATE TALVO.CONFIG_TALVO SET RECUPERA_IPI = 1");
  script.Reply(mrOk, "Arquivo NFe_15-15_");
  // The same invoice is generated a second time after the parameter changed, so textoDe has to
  // find the new text and not that of the first run.
  gera({99015});
  const std::vector<std::string> ipi = registros(textoDe(99015));
  EXPECT_TRUE(tem(ipi, "O| | | | |999|"));
  // Code 50 is followed by the IPI value, 50.00, and the next record holds the base and rate it
  // comes from, 1000.00 at 5.00 percent. Code 52, on the second item, gives a single record
  // without amounts.
  EXPECT_TRUE(tem(ipi, "O07|50|50.00|"));
  EXPECT_TRUE(tem(ipi, "O10|1000.00|5.00|"));
  EXPECT_TRUE(tem(ipi, "O08|52|"));
  EXPECT_TRUE(script.Done()) << script.Pending() << script.Error();
}

TEST_F(NFeTexto, EmissorDoisComDuasNotas) {
  TScriptedDriver script;
  script.Reply(mrOk, "Arquivo NFe_12-15_");
  // The keys are given as 15 and then 12, against the number order, so the file order checked
  // below cannot come from the order of the keys.
  gera({99015, 99012});
  EXPECT_TRUE(script.Done()) << script.Pending() << script.Error();
  const auto lista = arquivos();
  ASSERT_EQ(lista.size(), 1u);
  const std::string nome = lista[0].filename().string();
  EXPECT_EQ(nome.rfind("NFe_12-15_", 0), 0u) << nome;
  EXPECT_EQ(nome.substr(nome.size() - 4), ".txt");
  EXPECT_NE(TranscriptText().find(nome + " gerado com sucesso!\rSalvo em: " + pasta.string()), std::string::npos)
      << TranscriptText();
  const std::string conteudo = le(lista[0]);
  EXPECT_EQ(conteudo.rfind("NOTA FISCAL|2|\rA|4.00|NFe", 0), 0u) << conteudo.substr(0, 40);
  EXPECT_EQ(conteudo.find('\n'), std::string::npos) << "CR alone";
  // the file holds the two invoices in number order, each as its text row after its header
  const std::string t12 = textoDe(99012), t15 = textoDe(99015);
  EXPECT_EQ(t12.rfind("NOTA FISCAL|1|\r", 0), 0u);
  // Each text row opens with its own "NOTA FISCAL|1|" and a CR, which is 15 characters. The file
  // has one such header with the total count, so the expected content is that header followed by
  // both rows with their first 15 characters cut off.
  EXPECT_EQ(conteudo, "NOTA FISCAL|2|\r" + t12.substr(15) + t15.substr(15));
  EXPECT_EQ(Valor("SELECT COUNT(*) FROM TALVO.CLAUSULA_IN WHERE CHAVE = 2").AsInteger(), 0) << "emptied";
}

TEST_F(NFeTexto, NotaForaDaConsultaNaListaECountZero) {
  TScriptedDriver script;
  script.Reply(mrOk, "Arquivo NFe_15-15_");
  // This dialog is scripted after the file message because the run shows them in that order:
  // invoice 15 is written first, and only then is the missed one listed.
  script.On("F_NFe_Msg", [](TCustomForm& f) {
    auto& m = static_cast<TF_NFe_Msg&>(f);
    EXPECT_EQ(f.Height(), 233);
    EXPECT_FALSE(m.Panel_Dica->Visible());
    TcxGridTableView& v = *m.StringGrid1View;
    ASSERT_EQ(v.RecordCount(), 1);
    // The list pads what the table holds, so number 123 is shown with nine digits and series 1
    // with three. The supplier's code and name are joined into one cell.
    EXPECT_EQ(v.Values(0, v.Columns(0)).AsString(), "Nota: 000000123");
    EXPECT_EQ(v.Values(0, v.Columns(1)).AsString(), "Série: 001");
    EXPECT_EQ(v.Values(0, v.Columns(2)).AsString(), "Destinatário: 99003 - FORNECEDOR SEM CEP");
    EXPECT_EQ(v.Columns(0)->Width, 100);
    EXPECT_EQ(v.Columns(2)->Width, 326);
    // The button works as a toggle. The first click opens the hint and grows the form from 233 to
    // 370, the second restores it, and the form is still open for the closing click.
    UserClick(f, "BitBtn_Dica");
    EXPECT_EQ(f.Height(), 370);
    EXPECT_EQ(m.BitBtn_Dica->Caption(), "Dica <<");
    UserClick(f, "BitBtn_Dica");
    EXPECT_EQ(f.Height(), 233);
    UserClick(f, "BitBtn_Ok");
  });
  gera({99015, 99123});
  EXPECT_TRUE(script.Done()) << script.Pending() << script.Error();
  EXPECT_EQ(arquivos().size(), 1u);
  EXPECT_TRUE(textoDe(99123).empty());

  // nothing to do: no file, no dialog
  fs::remove_all(pasta);
  // The folder has to exist again before arquivos() runs, and it must be empty so that a file
  // written by the count 0 run would show.
  fs::create_directories(pasta);
  gera({});
  EXPECT_TRUE(arquivos().empty());
}

TEST_F(NFeTexto, EmissorUmPerguntaETransmite) {
  Exec("UPDATE TALVO_VEN.PARAMETROS SET TIPO_EMISSOR = 1, IMPRIME_DANFE_CONFERENCIA = 1 WHERE CODIGO_EMPRESA = 1");
  // The conference print works from the marked fiscal document, so the entry invoice needs a link
  // to one. Without it the preview scripted below would have no document to show.
  Exec("UPDATE TALVO_MAT.NOTA_ENTRADA SET ID_NOTA_FISCAL = 1 WHERE SEQUENCIAL_NOTA_ENTRADA = 99015");
  // Must be alive while the writer runs: it records the request to open the address, and the test
  // compares that record at the end.
  platform::os::FakeShell shell;
  TScriptedDriver script;
  // Starts at -1 so that a preview which was never opened cannot pass for one with no pages.
  int paginas = -1;
  script.On("F_Preview", [&](TCustomForm& p) {
    // the conference DANFE of the marked fiscal document, before the question
    platform::print::TppReport* r = static_cast<core::TF_Preview&>(p).ppViewer1->Report();
    ASSERT_NE(r, nullptr);
    paginas = r->Generate().PageCount();
    UserClick(p, "B_Sair");
  });
  script.Reply(mrYes, "NF-e(s) gerada(s) com sucesso!\rDeseja transmití-la(s)?");
  gera({99015});
  EXPECT_TRUE(script.Done()) << script.Pending() << script.Error();
  EXPECT_TRUE(arquivos().empty()) << "no file";
  EXPECT_TRUE(textoDe(99015).empty()) << "no text row";
  EXPECT_EQ(shell.chamadas, (std::vector<std::string>{"open http://10.0.0.5:8080/talvo-nfe/"}));
  EXPECT_EQ(paginas, 1);
  EXPECT_EQ(Valor("SELECT COUNT(*) FROM TALVO.CLAUSULA_IN WHERE CHAVE = 2").AsInteger(), 0);
}

TEST_F(NFeTexto, OutroEmissorSoPercorreEMostraAConferencia) {
  Exec("UPDATE TALVO_VEN.PARAMETROS SET TIPO_EMISSOR = 3, IMPRIME_DANFE_CONFERENCIA = 1 WHERE CODIGO_EMPRESA = 1");
  TScriptedDriver script;
  bool conferencia = false;
  script.On("F_Preview", [&](TCustomForm& p) {
    conferencia = true;
    UserClick(p, "B_Sair");
  });
  // Calls gerarNFe directly and not through gera, because the gauge has to be read before the form
  // is freed. Two keys are given and the gauge stops at 1, since the header query finds only
  // invoice 15.
  TNronf n{};
  n[1] = 99015, n[2] = 99123;
  Application->CreateForm(F_NFe);
  F_NFe->gerarNFe(n, 2, "ES", -1, 1);
  EXPECT_EQ(F_NFe->GaugeProgressao->Position, 1) << "the invoice of the header query walked";
  FreeAndNil(F_NFe);
  EXPECT_TRUE(script.Done()) << script.Pending() << script.Error();  // no question, no list of invoices without file
  EXPECT_TRUE(conferencia);
  EXPECT_TRUE(arquivos().empty());
  EXPECT_EQ(Valor("SELECT COUNT(*) FROM TALVO_MAT.ARQUIVO_TEXTO_NFE_ENTRADA").AsInteger(), 0);
}

TEST_F(NFeTexto, FalhasNaoDeixamLinhasNemArquivo) {
  // a failed text-row write (the first, then the second invoice's)
  for (int n = 1; n <= 2; ++n) {
    SCOPED_TRACE(n);
    // writes of a run: set 1 emptied, its two keys, set 2 emptied, then each invoice's text row (no
    // fiscal document to mark)
    platform::db::FailNthWrite(4 + n);
    // With two keys the text rows are writes 5 and 6. The turn with n = 2 is the stricter one: the
    // row of the first invoice has already been written when the second fails, and it must be
    // undone too.
    EXPECT_THROW(gera({99015, 99012}), platform::Exception);
    // Switches the fault off before anything else runs, so that no later write in this test fails
    // by accident.
    platform::db::FailNthWrite(0);
    EXPECT_EQ(Valor("SELECT COUNT(*) FROM TALVO_MAT.ARQUIVO_TEXTO_NFE_ENTRADA").AsInteger(), 0);
    EXPECT_TRUE(arquivos().empty());
  }
  // a folder that refuses the file
  Exec("UPDATE TALVO_VEN.PARAMETROS SET PASTA_DESTINO_NFE = :p WHERE CODIGO_EMPRESA = 1",
       {{"p", Variant((pasta / "nao-existe").string())}});
  try {
    // Caught by hand and not with EXPECT_THROW because the message is examined as well. It must
    // name the file and the folder that could not be reached.
    gera({99015});
    FAIL() << "the folder refused the file";
  } catch (const platform::Exception& e) {
    EXPECT_EQ(std::string(e.what()).rfind(" - Erro ao salvar o arquivo: NFe_15-15_", 0), 0u) << e.what();
    EXPECT_NE(std::string(e.what()).find("Verifique se o caminho " + (pasta / "nao-existe").string() + " está acessível."),
              std::string::npos);
  }
  // The file is refused after a run that had no write fault, so a count of zero shows that the
  // text row does not outlive a file that could not be saved.
  EXPECT_EQ(Valor("SELECT COUNT(*) FROM TALVO_MAT.ARQUIVO_TEXTO_NFE_ENTRADA").AsInteger(), 0);
  EXPECT_TRUE(arquivos().empty());
  // more than 200 invoices: refused before anything is written
  TNronf n{};
  Application->CreateForm(F_NFe);
  // The limit is checked on the count alone: the array is left zeroed, and 201 has to be refused
  // without its entries mattering.
  EXPECT_THROW(F_NFe->gerarNFe(n, 201, "ES", -1, 1), platform::Exception);
  FreeAndNil(F_NFe);
}

// One invoice of each of the other six kinds, on the fixture above: a sales
// invoice (F) with its manifest, order, delivery place, two titles and a
// tax-guideline price; a complement (A) of it; a purchase return (DE) of
// entry invoice 15; a sales return (DS) of the sales invoice; a cattle
// purchase (FE) with its property, order, producer note and settlement;
// a cooperative member's invoice (EC) with the member's property.
class NFeTiposDeNota : public NFeTexto {
 protected:
  // Builds on the rows of the base fixture, so that one runs first: the city, the CEPs, supplier
  // 99001, the carrier and entry invoice 15 are referred to by key here. Within this method a row
  // is inserted before those that point to it.
  void SetUp() override {
    NFeTexto::SetUp();
    Exec("INSERT INTO TALVO_VEN.ENTIDADE (ID_ENTIDADE, NOME, TIPO_ENTIDADE, CPF_CNPJ, RG_INSCRICAO, CEP, ENDERECO, "
         "NUMERO, BAIRRO, FONE, UF) VALUES (99004, 'MERCADO BOA VISTA LTDA', 'J', '22.333.444/0001-05', '90.111.222-33', "
         "'99000002', 'AV CENTRAL', '200', 'JARDIM', '(41) 3030-4040', 'PR')");
    // The SUFRAMA number has ten digits on purpose. Record E shows the first nine, 123456789,
    // while the free text of record Z prints it whole.
    Exec("INSERT INTO TALVO_FIN.CLIENTE (CODIGO_CLIENTE, RAZAO_SOCIAL, ID_ENTIDADE, UF, TIPO_PESSOA, "
         "INSCRICAO_SUFRAMA) VALUES (99004, 'MERCADO BOA VISTA', 99004, 'PR', 'J', '1234567890')");
    Exec("INSERT INTO TALVO_FIS.CLASSIFICACAO_FISCAL (ID_CLASSIFICACAO_FISCAL, CODIGO_NCM) VALUES (99001, '0201.30.00')");
    Exec("INSERT INTO TALVO_VEN.PRODUTO (CODIGO_PRODUTO, DESCRICAO_FATURAMENTO, ID_CLASSIFICACAO_FISCAL) VALUES "
         "(99001, 'PICANHA RESFRIADA', 99001)");
    Exec("UPDATE TALVO_VEN.PARAMETROS SET TABELA_PRECO_PAUTA_FISCAL = 7 WHERE CODIGO_EMPRESA = 1");
    Exec("INSERT INTO TALVO_VEN.ITEM_TABELA_PRECO (ID_TABELA_PRECO, CODIGO_PRODUTO, PRECO) VALUES (7, 99001, 12)");
    Exec("INSERT INTO TALVO_VEN.CATEGORIA_PEDIDO (SEQUENCIAL_CATEGORIA_PEDIDO, DESCRICAO) VALUES (99001, 'VENDA')");
    Exec("INSERT INTO TALVO_VEN.CATEGORIA_PEDIDO (SEQUENCIAL_CATEGORIA_PEDIDO, DESCRICAO, COMPLEMENTO) VALUES "
         "(99002, 'COMPLEMENTO', 1)");
    Exec("INSERT INTO TALVO_VEN.MOTORISTA (CODIGO_MOTORISTA, NOME) VALUES (99001, 'JOSÉ DA SILVA')");
    Exec("INSERT INTO TALVO_VEN.ROMANEIO (SEQUENCIAL_ROMANEIO, NUMERO_LACRE, CODIGO_MOTORISTA) VALUES "
         "(99001, 'L-77', 99001)");
    Exec("INSERT INTO TALVO_FIN.LOCAL_ENTREGA (SEQUENCIAL_LOCAL_ENTREGA, CODIGO_CLIENTE, ENDERECO, NUMERO, BAIRRO, "
         "CNPJ, CEP) VALUES (99001, 99004, 'RUA DO PORTO', '9', 'CAIS', '22.333.444/0002-88', '99000002')");
    Exec("INSERT INTO TALVO_VEN.PEDIDO (NUMERO_PEDIDO, ORDEM_CARREGAMENTO, SEQUENCIAL_LOCAL_ENTREGA, "
         "VALOR_FRETE_PAGAR, BASE_ICMS_FRETE) VALUES (5501, 3, 99001, 1250.5, 1000)");
    // The optional columns decide what each outgoing invoice is. 99301 has a customer, manifest
    // and order, 99302 points to 99301 as the invoice it complements, and 99303 has a supplier in
    // place of a customer because it returns goods to one.
    saida(99301, 301, "CODIGO_CLIENTE, SEQUENCIAL_CATEGORIA_PEDIDO, SEQUENCIAL_ROMANEIO, NUMERO_PEDIDO",
          "99004, 99001, 99001, 5501");
    saida(99302, 302, "CODIGO_CLIENTE, SEQUENCIAL_CATEGORIA_PEDIDO, SEQUENCIAL_NOTA_COMPLEMENTADA", "99004, 99002, 99301");
    saida(99303, 303, "CODIGO_FORNECEDOR", "99001");
    for (int n : {99301, 99302, 99303}) itemSaida(n * 10 + 1, n);
    Exec("INSERT INTO TALVO_FIN.ESPECIE_COBRANCA (ID_ESPECIE_COBRANCA, IMPRESSAO_VENCIMENTO_FAT) VALUES (99001, 'O')");
    // Original and current due dates are five days apart on both titles, and only the first has a
    // collection kind and a discount, so the golden can tell which date a title was printed with.
    Exec("INSERT INTO TALVO_FIN.TITULO_RECEBER (SEQUENCIAL_TITULO_RECEBER, VALOR, NUMERO_TITULO, "
         "DATA_VENCIMENTO_ORIGINAL, DATA_VENCIMENTO, ID_ESPECIE_COBRANCA, DESCONTO) VALUES (99001, 500, '301/1', "
         "TO_DATE('04/02/2026', 'DD/MM/YYYY'), TO_DATE('09/02/2026', 'DD/MM/YYYY'), 99001, 2)");
    Exec("INSERT INTO TALVO_FIN.TITULO_RECEBER (SEQUENCIAL_TITULO_RECEBER, VALOR, NUMERO_TITULO, "
         "DATA_VENCIMENTO_ORIGINAL, DATA_VENCIMENTO) VALUES (99002, 500, '301/2', TO_DATE('04/03/2026', 'DD/MM/YYYY'), "
         "TO_DATE('09/03/2026', 'DD/MM/YYYY'))");
    for (int t : {99001, 99002})
      Exec("INSERT INTO TALVO_FIN.RELACIONAMENTO_TITULO_RECEBER (SEQUENCIAL_TITULO_RECEBER, SEQUENCIAL_NOTA_SAIDA) "
           "VALUES (:t, 99301)",
           {{"t", Variant(t)}});
    // DE returns entry invoice 15 (its key stored), DS refers to the sales invoice (none stored)
    Exec("UPDATE TALVO_MAT.NOTA_ENTRADA SET CHAVE_ACESSO_NFE = '41260111222333000181550010000000151000000150' "
         "WHERE SEQUENCIAL_NOTA_ENTRADA = 99015");
    Exec("INSERT INTO TALVO_MAT.NOTA_DEVOLUCAO (ID_NOTA_DEVOLUCAO, SEQUENCIAL_NOTA_SAIDA) VALUES (99001, 99303)");
    Exec("INSERT INTO TALVO_MAT.ENTRADA_NOTA_DEVOLUCAO (SEQUENCIAL_NOTA_ENTRADA, ID_NOTA_DEVOLUCAO) VALUES (99015, 99001)");
    // The sales return is an entry invoice that belongs to a customer, so nota() creates it with a
    // supplier and the update after it adds the customer. The document row then ties it to sales
    // invoice 99301.
    nota(99401, 401, 99001);
    Exec("UPDATE TALVO_MAT.NOTA_ENTRADA SET CODIGO_CLIENTE = 99004 WHERE SEQUENCIAL_NOTA_ENTRADA = 99401");
    Exec("INSERT INTO TALVO_MAT.NOTA_ENTRADA_DOCUMENTOS (ID_NOTA_ENTRADA_DOCUMENTOS, SEQUENCIAL_NOTA_ENTRADA, "
         "NOTA_SAIDA_RELACIONADA) VALUES (99001, 99401, 99301)");
    // the cattle purchase
    nota(99402, 402, 99001);
    Exec("INSERT INTO TALVO_PEC.PROPRIEDADE_RURAL (ID_PROPRIEDADE_RURAL, DESCRICAO, INSCRICAO_PRODUTOR, CEP, ENDERECO, "
         "BAIRRO) VALUES (99001, 'FAZENDA BOA ESPERANCA', '555.666.777', '99000002', 'ESTRADA DO GADO KM 4', 'RURAL')");
    Exec("UPDATE TALVO_MAT.NOTA_ENTRADA SET ID_PROPRIEDADE_RURAL = 99001 WHERE SEQUENCIAL_NOTA_ENTRADA = 99402");
    Exec("INSERT INTO TALVO_PEC.ORDEM_COMPRA_GADO (ID_ORDEM_COMPRA_GADO, ID_PROPRIEDADE_RURAL) VALUES (99001, 99001)");
    Exec("INSERT INTO TALVO_MAT.NOTA_ENTRADA_ORDEM_COMPRA_GADO (ID_NOTA_ENTRADA_ORD_COMP_GADO, SEQUENCIAL_NOTA_ENTRADA, "
         "ID_ORDEM_COMPRA_GADO) VALUES (99001, 99402, 99001)");
    Exec("INSERT INTO TALVO_PEC.NOTA_FISCAL_PRODUTOR (ID_NOTA_FISCAL_PRODUTOR, ID_ORDEM_COMPRA_GADO, "
         "ID_PROPRIEDADE_RURAL, VALOR_TOTAL) VALUES (99001, 99001, 99001, 12345.6)");
    Exec("INSERT INTO TALVO_PEC.ACERTO (ID_ACERTO, ID_ORDEM_COMPRA_GADO) VALUES (99001, 99001)");
    Exec("INSERT INTO TALVO_PEC.ACERTO_NOTA_FISCAL (ID_ACERTO, SEQUENCIAL_NOTA_ENTRADA) VALUES (99001, 99402)");
    Exec("INSERT INTO TALVO_FIN.TITULO_PAGAR (SEQUENCIAL_TITULO_PAGAR, VALOR, DATA_VENCIMENTO) VALUES "
         "(99001, 6000, TO_DATE('10/02/2026', 'DD/MM/YYYY'))");
    Exec("INSERT INTO TALVO_PEC.ACERTO_FORMA_PAGAMENTO (ID_ACERTO, SEQUENCIAL_TITULO_PAGAR) VALUES (99001, 99001)");
    // the cooperative member's
    nota(99403, 403, 99001);
    // This table belongs to another schema than the cattle purchase's property. The key 99002
    // differs from the 99001 used there, so a lookup in the wrong schema would find no row.
    Exec("INSERT INTO TALVO_COOP.PROPRIEDADE_RURAL (ID_PROPRIEDADE_RURAL, ID_ENTIDADE, INSCRICAO_PRODUTOR, CEP, "
         "ENDERECO, BAIRRO) VALUES (99002, 99001, '888.999', '99000002', 'LINHA SAO PEDRO', 'INTERIOR')");
    Exec("UPDATE TALVO_MAT.NOTA_ENTRADA SET ID_PROPRIEDADE_RURAL = 99002 WHERE SEQUENCIAL_NOTA_ENTRADA = 99403");
    // Added after all three entry invoices exist. The item key is the invoice's with a 1 appended,
    // so 99401 gets 994011, and the reduction set next touches these three and leaves invoices 12
    // and 15 as the base tests expect them.
    for (int n : {99401, 99402, 99403}) item(n * 10 + 1, n, 99001, "'020'", "'050'", "'099'", "NULL");
    Exec("UPDATE TALVO_MAT.ITEM_ENTRADA SET REDUCAO_ICMS = 33.33 WHERE SEQUENCIAL_NOTA_ENTRADA IN (99401, 99402, 99403)");
  }
  // `colunas` and `valores` are pasted into the statement and must match one to one, in the same
  // order. They carry what distinguishes the kinds, while the rest is fixed. The total 1140 is the
  // weight of 120 times the price 9.5 of the line that itemSaida() adds.
  void saida(int seq, int numero, const std::string& colunas, const std::string& valores) {
    Exec("INSERT INTO TALVO_MAT.NOTA_SAIDA (SEQUENCIAL_NOTA_SAIDA, CODIGO_EMPRESA, NOTA_SAIDA, SERIE, DATA_EMISSAO, "
         "DATA_SAIDA, VALOR_TOTAL, TOTAL_PRODUTOS, FRETE, DESCONTOS, DESPESAS_ACESSORIAS, TIPO_FRETE, "
         "SEQUENCIAL_TRANSPORTADORA, OBSERVACOES, OBSERVACOES_CORPO, OBSERVACOES_ADICIONAIS, PESO_LIQUIDO, "
         "PESO_BRUTO, ESPECIE_VOLUMES, " + colunas + ") VALUES (:s, 1, :n, '1', TO_DATE('05/01/2026', 'DD/MM/YYYY'), "
         "TO_DATE('07/01/2026', 'DD/MM/YYYY'), 1140, 1140, 0, 0, 0, 'F', 99001, 'Fisco' || CHR(10) || 'ok', "
         "'Manter refrigerado', 'Obs adicional', 118.5, 120, 'CAIXA', " + valores + ")",
         {{"s", Variant(seq)}, {"n", Variant(numero)}});
  }
  // The line is priced by weight and not by pieces: 120 times 9.5 makes 1140, while the quantity
  // 10 appears only in the description, as "(10)". The taxes follow from 1140: ICMS 136.8 at 12
  // percent, PIS 18.81 at 1.65 and COFINS 86.64 at 7.6.
  void itemSaida(int seq, int nota) {
    Exec("INSERT INTO TALVO_VEN.ITEM_SAIDA_PRODUTO (SEQUENCIAL_ITEM_SAIDA, SEQUENCIAL_NOTA_SAIDA, CODIGO_PRODUTO, "
         "CODIGO_UNIDADE_MEDIDA, TIPO_UNIDADE, QUANTIDADE, PESO, VALOR_UNITARIO, PERCENTUAL_DESCONTO, "
         "CODIGO_NATUREZA_OPERACAO, SITUACAO_TRIBUTARIA_ICMS, BASE_CALCULO_ICMS, ALIQUOTA_ICMS_NFE, VALOR_ICMS_NFE, "
         "SITUACAO_TRIBUTARIA_IPI, SITUACAO_TRIBUTARIA_PIS, BASE_CALCULO_PIS, ALIQUOTA_PERCENTUAL_PIS, VALOR_PIS_NFE, "
         "SITUACAO_TRIBUTARIA_COFINS, BASE_CALCULO_COFINS, ALIQUOTA_PERCENTUAL_COFINS, VALOR_COFINS_NFE) VALUES "
         "(:s, :n, 99001, 'KG', 'P', 10, 120, 9.5, 0, 5101, '000', 1140, 12, 136.8, '053', '001', 1140, 1.65, 18.81, "
         "'001', 1140, 7.6, 86.64)",
         {{"s", Variant(seq)}, {"n", Variant(nota)}});
  }
  /// The first record of each identifier of the kind's text row, in the order they come.
  std::vector<std::string> umPorRegistro(const std::string& tipo, int seq) {
    TNronf n{};
    n[1] = seq;
    TScriptedDriver script;
    script.Reply(mrOk, "gerado com sucesso!");
    Application->CreateForm(F_NFe);
    F_NFe->gerarNFe(n, 1, tipo, -1, 1);
    FreeAndNil(F_NFe);
    EXPECT_TRUE(script.Done()) << tipo << script.Pending() << script.Error();
    // The kind decides which table holds the text. F, A and DE are outgoing invoices, stored by
    // the outgoing sequence; the other kinds are entries, stored by the entry sequence.
    const bool saida = tipo == "F" || tipo == "A" || tipo == "DE";
    const std::string t =
        Valor(saida ? "SELECT NFE FROM TALVO_MAT.ARQUIVO_TEXTO_NFE WHERE SEQUENCIAL_NOTA_SAIDA = :s"
                    : "SELECT NFE FROM TALVO_MAT.ARQUIVO_TEXTO_NFE_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = :s",
              {{"s", Variant(seq)}})
            .AsString();
    std::vector<std::string> r, vistos;
    for (const std::string& l : registros(t)) {
      // The identifier is what stands before the first "|". Later records with an identifier
      // already seen are dropped, so a second item or title is not compared, and the last element
      // is the last identifier that appears for the first time.
      const std::string id = l.substr(0, l.find('|'));
      if (std::find(vistos.begin(), vistos.end(), id) != vistos.end()) continue;
      vistos.push_back(id);
      r.push_back(l);
    }
    return r;
  }
};

TEST_F(NFeTiposDeNota, UmaLinhaPorRegistroDeCadaTipoContraOGabarito) {
  // the golden holds, per kind after its "# kind seq" line, the first record of each identifier
  std::ifstream in("tests/data/nfe_txt_tipos.txt", std::ios::binary);
  ASSERT_TRUE(in);
  std::vector<std::pair<std::string, std::vector<std::string>>> gabarito;
  int sequencial[8] = {};
  for (std::string l; std::getline(in, l);) {
    if (l.rfind("# ", 0) == 0) {
      std::istringstream cab(l.substr(2));
      std::string tipo;
      // The sequence goes to the index the kind is about to take, so it has to be read before the
      // push below enlarges the list. Record lines are added to the latest kind, so the golden
      // must open with a "# " line.
      cab >> tipo >> sequencial[gabarito.size()];
      gabarito.push_back({tipo, {}});
    } else if (!l.empty()) {
      gabarito.back().second.push_back(l);
    }
  }
  ASSERT_EQ(gabarito.size(), 6u);
  for (std::size_t k = 0; k < gabarito.size(); ++k) {
    const auto& [tipo, esperado] = gabarito[k];
    SCOPED_TRACE(tipo);
    const std::vector<std::string> obtido = umPorRegistro(tipo, sequencial[k]);
    // Runs to the longer list, so a record type that is missing from the text or new in it fails
    // against "<fim>".
    for (std::size_t i = 0; i < std::max(esperado.size(), obtido.size()); ++i)
      EXPECT_EQ(i < obtido.size() ? obtido[i] : "<fim>", i < esperado.size() ? esperado[i] : "<fim>");
  }
}

TEST_F(NFeTiposDeNota, NumeracaoDeTesteEIcmsDescontadoDeOrgaoPublico) {
  // three sales invoices in the test environment from nfini 100, in number order whatever their numbers
  saida(99304, 290, "CODIGO_CLIENTE, SEQUENCIAL_CATEGORIA_PEDIDO, SEQUENCIAL_ROMANEIO", "99004, 99001, 99001");
  saida(99305, 310, "CODIGO_CLIENTE, SEQUENCIAL_CATEGORIA_PEDIDO, SEQUENCIAL_ROMANEIO", "99004, 99001, 99001");
  Exec("UPDATE TALVO_VEN.CATEGORIA_PEDIDO SET ORGAO_PUBLICO = 1 WHERE SEQUENCIAL_CATEGORIA_PEDIDO = 99001");
  // Halves the ICMS of the one invoice that has an item: 136.80 at 50 percent leaves the 68,40
  // that the additional text must name as discounted.
  Exec("UPDATE TALVO_VEN.ITEM_SAIDA_PRODUTO SET REDUCAO_ICMS = 50 WHERE SEQUENCIAL_NOTA_SAIDA = 99301");
  auto gera3 = [&](double nfini) {
    TNronf n{};
    // The keys go in as 310, 301 and 290, so the numbers 100, 101 and 102 read back in the order
    // 290, 301, 310 prove that the writer sorts before it numbers.
    n[1] = 99305, n[2] = 99301, n[3] = 99304;
    TScriptedDriver script;
    script.Reply(mrOk, "gerado com sucesso!");
    Application->CreateForm(F_NFe);
    F_NFe->gerarNFe(n, 3, "F", nfini, 1);
    FreeAndNil(F_NFe);
    EXPECT_TRUE(script.Done()) << script.Pending() << script.Error();
    std::vector<std::string> numeros;
    for (int seq : {99304, 99301, 99305}) {
      const std::string t =
          Valor("SELECT NFE FROM TALVO_MAT.ARQUIVO_TEXTO_NFE WHERE SEQUENCIAL_NOTA_SAIDA = :s", {{"s", Variant(seq)}})
              .AsString();
      // The third record holds the invoice number in the eighth field, counting its tag as the
      // first. at() makes a text that is too short fail with an exception instead of reading past
      // the end.
      const std::string b = registros(t).at(2);
      std::vector<std::string> campos;
      std::istringstream in(b);
      for (std::string c; std::getline(in, c, '|');) campos.push_back(c);
      numeros.push_back(campos.at(7));
      if (seq == 99301) EXPECT_NE(t.find("Obs adicionalVALOR DO ICMS DESCONTADO R$ 68,40 |"), std::string::npos) << t;
    }
    return numeros;
  };
  EXPECT_EQ(gera3(100), (std::vector<std::string>{"100", "101", "102"}));
  EXPECT_NE(TranscriptText().find("NFe_100-102_"), std::string::npos);
  EXPECT_NE(TranscriptText().find("(Romaneio_99001).txt gerado com sucesso!"), std::string::npos) << TranscriptText();
  EXPECT_EQ(gera3(-1), (std::vector<std::string>{"290", "301", "310"}));
  // in production nfini is not used
  Exec("UPDATE TALVO_VEN.PARAMETROS SET IDENTIFICACAO_AMBIENTE_NFE = 1 WHERE CODIGO_EMPRESA = 1");
  // Starting number 100 is passed again, but the environment has just been switched from 2 to 1,
  // and the invoices must come out with their own numbers.
  EXPECT_EQ(gera3(100), (std::vector<std::string>{"290", "301", "310"}));
}

TEST_F(NFeTiposDeNota, FaturamentoExteriorPropriedadeRuralEFrasesFixas) {
  // One row of a table-driven test. `ajustes` runs before the invoice is generated and `desfaz`
  // after the checks. What `desfaz` does not restore stays for the cases that follow, because they
  // share one database, so their order matters.
  struct Caso {
    const char* nome;
    std::vector<const char*> ajustes;
    std::vector<std::string> linhas;  // whole records expected
    std::vector<std::string> noZ;     // texts record Z holds
    std::vector<const char*> desfaz;
  };
  // The first two cases show the fallbacks of the address record. A foreign customer without CEP
  // gets 9999999, Exterior and EX, and a property without number or district gets SN and "Sem
  // bairro", while its city comes from the CEP.
  const std::vector<Caso> casos = {
      {"cliente estrangeiro sem CEP",
       {"INSERT INTO TALVO_FIS.PAIS (ID_PAIS, DESCRICAO) VALUES (99001, 'PARAGUAI')",
        "UPDATE TALVO_VEN.ENTIDADE SET ID_PAIS = 99001, CEP = NULL WHERE ID_ENTIDADE = 99004",
        "UPDATE TALVO_FIN.CLIENTE SET TIPO_PESSOA = 'E', UF = 'EX' WHERE CODIGO_CLIENTE = 99004",
        "UPDATE TALVO_VEN.PRODUTO SET DESCRICAO_EXPORTACAO = 'CHILLED BEEF' WHERE CODIGO_PRODUTO = 99001"},
       {"E|MERCADO BOA VISTA LTDA| |123456789|", "E02| |",
        "E05|AV CENTRAL|200| |JARDIM|9999999|Exterior|EX| |1058|BRASIL|4130304040|"},
       {"Pais destino: PARAGUAI. Romaneio: 99001."},
       {"UPDATE TALVO_VEN.ENTIDADE SET ID_PAIS = NULL, CEP = '99000002' WHERE ID_ENTIDADE = 99004",
        "UPDATE TALVO_FIN.CLIENTE SET TIPO_PESSOA = 'J', UF = 'PR' WHERE CODIGO_CLIENTE = 99004"}},
      {"empresa agricola e propriedade rural",
       {"UPDATE TALVO_FIS.EMPRESA SET RAMO_ATIVIDADE = 'AGRI' WHERE CODIGO_EMPRESA = 1",
        "INSERT INTO TALVO_VEN.PROPRIEDADE_RURAL (ID_PROPRIEDADE_RURAL, ID_ENTIDADE, INSCRICAO_PRODUTOR, CEP, "
        "ENDERECO) VALUES (99001, 99004, '777.888', '99000002', 'SITIO ALEGRE')",
        "UPDATE TALVO_MAT.NOTA_SAIDA SET ID_PROPRIEDADE_RURAL = 99001 WHERE SEQUENCIAL_NOTA_SAIDA = 99301"},
       {"E|MERCADO BOA VISTA LTDA|777888|123456789|",
        "E05|SITIO ALEGRE|SN| |Sem bairro|4125506|Sao Jose Dos Pinhais|PR|99000002|1058|BRASIL|4130304040|"},
       {},
       {"UPDATE TALVO_FIS.EMPRESA SET RAMO_ATIVIDADE = NULL WHERE CODIGO_EMPRESA = 1"}},
      {"SIF, SUFRAMA valido e selo fiscal",
       {"UPDATE TALVO_FIS.EMPRESA SET SIF = '1234' WHERE CODIGO_EMPRESA = 1",
        "UPDATE TALVO_VEN.PARAMETROS SET CNPJ_SIF_NFE = '11111111000191;12345678000195', UTILIZA_SELO_FISCAL = 1 "
        "WHERE CODIGO_EMPRESA = 1",
        "UPDATE TALVO_VEN.CATEGORIA_PEDIDO SET VALIDA_SUFRAMA = 1 WHERE SEQUENCIAL_CATEGORIA_PEDIDO = 99001",
        "UPDATE TALVO_FIN.CLIENTE SET VALIDADE_SUFRAMA = TO_DATE('31/12/2026', 'DD/MM/YYYY') "
        "WHERE CODIGO_CLIENTE = 99004",
        "UPDATE TALVO_MAT.NOTA_SAIDA SET SELO_FISCAL = 'S-123' WHERE SEQUENCIAL_NOTA_SAIDA = 99301"},
       {},
       {"|MERCADORIA PRODUZIDA POR Empresa Demonstracao Ltda SIF 1234. Romaneio: 99001.",
        "Manter refrigerado. Cadastro SUFRAMA nro: 1234567890 validade: 31/12/2026. Esta NF-e acompanha selo fiscal "
        "nro. S-123. Obs adicional|"},
       {}},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    for (const char* a : c.ajustes) Exec(a);
    const std::vector<std::string> r = umPorRegistro("F", 99301);
    for (const std::string& l : c.linhas)
      EXPECT_NE(std::find(r.begin(), r.end(), l), r.end()) << l;
    // Record Z closes the text, so it is the last element. The check for an empty list lets a run
    // without any text fail in the expectations below instead of reading back() of nothing.
    const std::string z = r.empty() ? std::string() : r.back();
    for (const std::string& t : c.noZ) EXPECT_NE(z.find(t), std::string::npos) << z;
    // The export description belongs to the first case alone, which is recognised by the start of
    // its name. Renaming that case would silently drop this check.
    if (std::string(c.nome).rfind("cliente", 0) == 0)
      EXPECT_NE(std::find(r.begin(), r.end(),
                          "I|99001| |CHILLED BEEF (10)|02013000| | |5101|KG|120.0000|9.5000|1140.00| |KG|120.0000|"
                          "9.5000| | | |"),
                r.end());
    // Reached even when an expectation above failed, since EXPECT does not leave the test, so one
    // bad case does not pass its settings on to the next.
    for (const char* d : c.desfaz) Exec(d);
  }
}

TEST_F(NFeTiposDeNota, TextoAdicionalCortadoEm4344) {
  // 130 instalments of the settlement: the cattle purchase's additional text passes 4344 characters
  for (int i = 2; i <= 130; ++i) {
    // Starts at 2 because the fixture already holds title 99001. The due date moves on by the
    // instalment's number of days, so title 99002 falls on 12/02/2026.
    Exec("INSERT INTO TALVO_FIN.TITULO_PAGAR (SEQUENCIAL_TITULO_PAGAR, VALOR, DATA_VENCIMENTO) VALUES "
         "(:t, 6000, TO_DATE('10/02/2026', 'DD/MM/YYYY') + :t - 99000)",
         {{"t", Variant(99000 + i)}});
    Exec("INSERT INTO TALVO_PEC.ACERTO_FORMA_PAGAMENTO (ID_ACERTO, SEQUENCIAL_TITULO_PAGAR) VALUES (99001, :t)",
         {{"t", Variant(99000 + i)}});
  }
  const std::vector<std::string> r = umPorRegistro("FE", 99402);
  ASSERT_FALSE(r.empty());
  const std::string z = r.back(), inicio = "Z| |Pedido 77. Entregana docaTotal NFP.: 12.345,60; Desdobramento";
  ASSERT_EQ(z.rfind(inicio, 0), 0u) << z.substr(0, 80);
  // The limit covers only the additional text, not the whole record. The observations in front of
  // it and the "|" that ends the record are therefore taken off the size before it is compared
  // with 4344.
  EXPECT_EQ(z.size() - std::string("Z| |Pedido 77. Entregana doca|").size(), 4344u);
}

TEST_F(NFeTiposDeNota, FalhaNaLinhaDeTextoDeSaidaNadaDeixa) {
  // writes of the run: set 1 emptied, the key, set 2 emptied, then the invoice's text row
  platform::db::FailNthWrite(4);
  TNronf n{};
  n[1] = 99301;
  Application->CreateForm(F_NFe);
  try {
    F_NFe->gerarNFe(n, 1, "F", -1, 1);
    ADD_FAILURE() << "the text row's write failed";
  } catch (const platform::Exception& e) {
    // A row that cannot be stored is reported with its own message, different from the one for a
    // refused folder, so the two failures can be told apart.
    EXPECT_EQ(std::string(e.what()).rfind(" - Erro ao registro de log: \r", 0), 0u) << e.what();
  }
  platform::db::FailNthWrite(0);
  FreeAndNil(F_NFe);
  EXPECT_EQ(Valor("SELECT COUNT(*) FROM TALVO_MAT.ARQUIVO_TEXTO_NFE").AsInteger(), 0);
  EXPECT_TRUE(arquivos().empty());
}

// Needs no fixture, since the name is built from the arguments alone. The backslash, colon and
// slash are removed without a replacement, in the user part and in the manifest suffix alike, so
// "5/6" becomes "56". The parentheses stay.
TEST(NFeArquivo, NomeSemOsSinaisProibidos) {
  EXPECT_EQ(TF_NFe::NomeArquivo(12, 15, "DOM\\fiscal:1", "05012026103000", ""), "NFe_12-15_DOMfiscal1_05012026103000.txt");
  EXPECT_EQ(TF_NFe::NomeArquivo(7, 7, "u", "01012026000000", "(Romaneio_5/6)"), "NFe_7-7_u_01012026000000(Romaneio_56).txt");
}

// Each UTF-8 character becomes a single byte: the two bytes of "ã" give E3 and the three of the
// euro sign give 80. The snowman, which the code page does not have, becomes one "?" and not
// three.
TEST(NFeArquivo, Windows1252) {
  EXPECT_EQ(nfe_txt::ParaWindows1252("açã€\xE2\x98\x83x"), "a\xE7\xE3\x80?x");
}

}  // namespace
}  // namespace edoc
