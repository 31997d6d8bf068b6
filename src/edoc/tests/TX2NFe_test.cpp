// TX2NFe_test.cpp - the NF-e TX2 builder on fixture notes: the line rule as
// a table, golden blocks checked in beside the tests (tests/data/*.tx2,
// compared line by line), the checks that refuse a note and the payments'
// technical-note rules.
#include "edoc/U_eDoc.h"

#include "core/RotinasBanco.h"
#include "edoc/tests/Gabarito.h"
#include "edoc/tests/NFeSuite.h"
#include "edoc/pdv/Global_Library.h"
#include "platform/db/Query.h"
#include "platform/os/Settings.h"
#include "platform/vcl/StdCtrls.h"

#include <algorithm>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace edoc {
namespace {

using platform::Variant;

using teste::kChaveEntrada;
using teste::kChaveSaida;

// Fixture for the builder tests. Each test gets its own form, reading the parameters of company 1,
// and reaches the builder mostly through gera, which returns the finished block as text. The notes
// themselves come from the base suite's notaSaida and notaEntrada, so a test calls one of these
// first, then adjusts the rows with Exec and only then builds.
class TX2 : public teste::NFeSuite {
 protected:
  // The base runs first because the form's query is opened right here and needs the database the
  // suite prepares. Q_Parametros is opened once per test, so a test that changes a parameter the
  // form reads from this dataset has to close and reopen it, as HashDoResponsavelTecnico does.
  void SetUp() override {
    NFeSuite::SetUp();
    form = std::make_unique<TF_eDoc>();
    form->Q_Parametros->ParamByName("CODIGO_EMPRESA").SetValue(Variant(1));
    form->Q_Parametros->Open();
    // The caption names the production environment. The builder tests therefore register their
    // technical-note dates with AMBIENTE 'P', and the refusal text they expect ends in "ambiente
    // de Produção".
    form->lblAmbiente->SetCaption("Produção");  // as the status reading leaves it
  }
  // Reverse order of SetUp: the form and its open queries go before the base dismantles what they
  // were opened on.
  void TearDown() override {
    form.reset();
    NFeSuite::TearDown();
  }
  /// The golden file tests/data/<nome>, line by line.
  void confere(const std::string& gerado, const std::string& nome) { teste::ConfereGabarito(gerado, nome); }
  // Returns a copy of the progress box's lines, so a test calls it again after a further run
  // instead of keeping an earlier result.
  std::vector<std::string> log() const { return form->RichProgresso->Lines().Lines(); }
  // Builds the block of one note from a fresh record that holds nothing but the id. Every line,
  // the last included, ends in "\n", so a search for "TPAG_YA02=17\n" matches the full value and
  // not just its beginning. Exceptions from the builder pass through, which lets callers wrap the
  // call in Erro or EXPECT_THROW.
  std::string gera(int id) {
    TNFe r;
    r.id_nota = id;
    form->gerarTX2NFe(r);
    std::string t;
    for (const std::string& l : r.NFe) t += l + "\n";
    return t;
  }
  // Owned by the fixture and rebuilt for each test, so the progress lines and open datasets of one
  // test do not reach the next.
  std::unique_ptr<TF_eDoc> form;
};

// ---- the line rule ---------------------------------------------------------------------------

struct CasoLinha {
  // Shown by SCOPED_TRACE when the case fails; it has no part in the check.
  const char* nome;
  // Must be empty or end in a comma, because " 99 CHAVE FROM DUAL" is appended to it. The empty
  // string gives a query with the key column alone.
  const char* select;  // the columns before the key column
  // Compared as a whole vector, so the order counts and one extra line fails the case.
  std::vector<std::string> esperado;
};

// The last column of the query is the key and is never written: the value 99 is in every row, yet
// no case expects CHAVE=99. Traced for the case of skipped nulls: SELECT '1' A, NULL B, '3' C, 99
// CHAVE gives A=1 and C=3. A null column drops its line, while a blank text that is not null keeps
// it with an empty value, as in VAZIO_X=.
TEST_F(TX2, RegraDaLinha) {
  const CasoLinha casos[] = {
      {"uma coluna só: nada", "", {}},
      {"só a chave não nula", "NULL A, NULL B,", {}},
      {"nome em maiúsculas, valor aparado", "'  x  ' campo_B01,", {"CAMPO_B01=x"}},
      {"várias linhas viram uma", ":MULTI OBS_Z03,",
       {"OBS_Z03=linha 1 linha 2 fim"}},
      {"texto em branco não nulo", "' ' VAZIO_X,", {"VAZIO_X="}},
      {"nulos saltados, ordem das colunas", "'1' A, NULL B, '3' C,", {"A=1", "C=3"}},
      // a bare number is written with the platform's separator: the tag queries format theirs
      {"número sem formato", "12.5 N,", {"N=12,5"}},
  };
  for (const CasoLinha& c : casos) {
    SCOPED_TRACE(c.nome);
    auto q = core::NovaQuery();
    q->SQL.SetText(std::string("SELECT ") + c.select + " 99 CHAVE FROM DUAL");
    // The parameter exists only in the SQL that names it, so it is bound for that case alone. Its
    // value mixes CR LF, a bare LF and padding around the breaks, and each break with the spaces
    // beside it must come out as one space: "linha 1 linha 2 fim".
    if (std::string(c.select).find(":MULTI") != std::string::npos)
      q->ParamByName("MULTI").SetValue(Variant("linha 1\r\n   linha 2  \nfim"));
    q->Open();
    std::vector<std::string> l;
    // Called on the class, without a form: the rule depends only on the open query and the list it
    // fills.
    TF_eDoc::adicionarCamposTX2(l, *q);
    EXPECT_EQ(l, c.esperado);
  }
}

// Two calls must give consecutive numbers. The list starts with a dummy "x", so finding the batch
// line at index 1 shows that it is appended and that the existing content stays in place.
TEST_F(TX2, NumeroDoLote) {
  std::vector<std::string> l{"x"};
  const double a = form->gerarNumeroLote(l);
  const double b = form->gerarNumeroLote(l);
  EXPECT_EQ(b, a + 1);
  // The number is a double. It goes through long long because std::to_string on a double would add
  // decimals, giving "5.000000" for 5.
  EXPECT_EQ(l.at(1), "NumLote=" + std::to_string(static_cast<long long>(a)));
}

// ---- golden blocks ---------------------------------------------------------------------------

TEST_F(TX2, NotaDeEntrada) {
  // The category of this note needs a reversal movement type, set by the update that follows; with
  // that column null and stock updating off, CategoriaSemEstornoRecusada expects the same note to
  // be refused.
  notaEntrada();
  Exec("UPDATE TALVO_MAT.CATEGORIA_NOTA_ENTRADA SET TIPO_MOVIMENTACAO_CANCELAMENTO = 7 "
       "WHERE SEQUENCIAL_CATEGORIA_ENTRADA = 1");
  // Uses its own record instead of gera because the test also reads back the access key, which the
  // builder fills from the note; only the id is given here.
  TNFe r;
  r.id_nota = 902;
  form->gerarTX2NFe(r);
  EXPECT_EQ(r.chave_acesso, kChaveEntrada);
  std::string t;
  for (const std::string& l : r.NFe) t += l + "\n";
  confere(t, "nfe_entrada.tx2");
  // stored on the note, CR LF
  const std::string guardado = Valor("SELECT ARQUIVO_TX2 FROM TALVO_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = 902").AsString();
  // "INCLUIR" plus CR LF is 9 characters. The stored text uses CR LF, while the list in the record
  // holds bare lines that the test joins with LF for the golden file.
  EXPECT_EQ(guardado.substr(0, 9), "INCLUIR\r\n");
  // "SALVAR" plus CR LF is 8 characters. A search that starts 8 from the end can only match at the
  // very end, so this also proves that nothing follows the closing line.
  EXPECT_EQ(guardado.find("SALVAR\r\n", guardado.size() - 8), guardado.size() - 8);
  // The whole log is compared, so any further progress line written for a good entry note fails
  // here.
  EXPECT_EQ(log(), (std::vector<std::string>{"Validando Categoria da Nota de Entrada",
                                             "Categoria da Nota de Entrada Validada!!"}));
}

// The widest golden comparison: the complete block of the exit note with its attachments. It
// guards the order of the fields as well as their values, which the rule tables further down do
// not check.
TEST_F(TX2, NotaDeSaidaComTudo) {
  notaSaida();
  anexosSaida();
  confere(gera(901), "nfe_saida.tx2");
}

TEST_F(TX2, ComplementoDeEntradaRefereNFeOuCTe) {
  // an entry complement's key of model 57 is a CT-e's; a return's key stays an NF-e's whatever its digits
  notaSaida();
  // An access key has 44 digits: state (2), year and month (4), CNPJ (14), then the model. In this
  // key the first 20 are 35 2511 12345678000195, so the model is 57, that of a CT-e.
  const char* cte = "35251112345678000195570010000000991000000995";
  // The same model 57 key is stored twice, as type 'CE' here and as type 'DV' in row 3, with an
  // ordinary NF-e key between them. Only the type differs between rows 1 and 3, so a different
  // field name in the result must come from the type.
  Exec("INSERT INTO TALVO_NFE.NOTA_FISCAL_REFERENCIADA (ID_NOTA_FISCAL_REFERENCIADA, ID_NOTA_FISCAL, TIPO, CHAVE_ACESSO) "
       "VALUES (1, 901, 'CE', :k)", {{"k", Variant(cte)}});
  Exec(std::string("INSERT INTO TALVO_NFE.NOTA_FISCAL_REFERENCIADA (ID_NOTA_FISCAL_REFERENCIADA, ID_NOTA_FISCAL, TIPO, "
       "CHAVE_ACESSO) VALUES (2, 901, 'CE', '") + kChaveEntrada + "')");
  Exec("INSERT INTO TALVO_NFE.NOTA_FISCAL_REFERENCIADA (ID_NOTA_FISCAL_REFERENCIADA, ID_NOTA_FISCAL, TIPO, CHAVE_ACESSO) "
       "VALUES (3, 901, 'DV', :k)", {{"k", Variant(cte)}});
  const std::string t = gera(901);
  const std::string nref = "INCLUIRPARTE=Nref\n";
  // One unbroken string checks three things at once: each reference has its own Nref part, the
  // parts follow one another with nothing between, and they come in the order of the rows. The
  // fields are REFCTE, REFNFE, REFNFE.
  EXPECT_NE(t.find(nref + "REFCTE_BA19=" + cte + "\nSALVARPARTE=Nref\n" + nref + "REFNFE_BA02=" + kChaveEntrada +
                   "\nSALVARPARTE=Nref\n" + nref + "REFNFE_BA02=" + cte + "\nSALVARPARTE=Nref\n"),
            std::string::npos)
      << t;
}

TEST_F(TX2, ObservacaoDoContribuintePorOrigem) {
  // the pair written after the export fields: the first source that applies, one pair only
  auto obs = [&](int id) {
    // Cuts out the text from XCAMPO_Z05 up to the end of the XTEXTO_Z06 line, without its line
    // break. When the block has no such field the result is empty, which the test uses to assert
    // that no pair was written.
    const std::string t = gera(id);
    const std::size_t p = t.find("XCAMPO_Z05=");
    return p == std::string::npos ? std::string() : t.substr(p, t.find('\n', t.find("XTEXTO_Z06=", p)) - p);
  };
  notaSaida();
  notaEntrada();
  Exec("UPDATE TALVO_MAT.CATEGORIA_NOTA_ENTRADA SET TIPO_MOVIMENTACAO_CANCELAMENTO = 7 "
       "WHERE SEQUENCIAL_CATEGORIA_ENTRADA = 1");
  Exec("INSERT INTO TALVO_VEN.PEDIDO (NUMERO_PEDIDO, SEQUENCIAL_PEDIDO, OBS_CONT) VALUES (9077, 9077, 'FILIAL 02')");
  // Links note 901 to order 9077. Both the branch text in OBS_CONT and the container's value hang
  // on that order, so without this row neither could be found from the note.
  Exec("INSERT INTO TALVO_MAT.NOTA_SAIDA (SEQUENCIAL_NOTA_SAIDA, CODIGO_EMPRESA, NOTA_SAIDA, ID_NOTA_FISCAL, "
       "SEQUENCIAL_PEDIDO, NUMERO_PEDIDO) VALUES (9901, 1, 1234, 901, 9077, 9077)");
  Exec("INSERT INTO TALVO_VEN.CONTAINER_PEDIDO (NUMERO_PEDIDO, NUMERO_CONTAINER, CODIGO_PRODUTO, VALOR_COBERTURA) "
       "VALUES (9077, 'MSKU1234567', 1001, 85000.5)");
  // The container row already exists at this point, but the export settings do not, so the branch
  // text is what the note yields.
  EXPECT_EQ(obs(901), "XCAMPO_Z05=Filial\nXTEXTO_Z06=FILIAL 02");
  // a note not of a branch: the container's value only once the export settings ask for it
  Exec("UPDATE TALVO_NFE.NOTA_FISCAL SET ORIGEM = 'A' WHERE ID_NOTA_FISCAL = 901");
  EXPECT_EQ(obs(901), "");
  Exec("INSERT INTO TALVO_VEN.PARAMETROS_EXPORTACAO (CODIGO_EMPRESA, INFORMA_VALOR_CONTAINER) VALUES (1, 1)");
  // The stored 85000.5 is written as 85000.50, with a point and two decimals. A bare number would
  // carry the platform's comma, as the line rule shows with 12,5, so this value has to be
  // formatted on its way out.
  EXPECT_EQ(obs(901), "XCAMPO_Z05=ValorContainer\nXTEXTO_Z06=85000.50");
  // the entry note settling a cattle purchase with an early-slaughter map
  EXPECT_EQ(obs(902), "");
  // First link of the path to the map number: note 902, entry note 9902, settlement 78 through
  // ACERTO_NOTA_FISCAL, then purchase order 77 with NUMERO_MAPA_PRECOCE. The call before these
  // inserts shows that without the path no pair is written.
  Exec("INSERT INTO TALVO_MAT.NOTA_ENTRADA (SEQUENCIAL_NOTA_ENTRADA, CODIGO_EMPRESA, ID_NOTA_FISCAL) VALUES (9902, 1, 902)");
  Exec("INSERT INTO TALVO_PEC.ORDEM_COMPRA_GADO (ID_ORDEM_COMPRA_GADO, NUMERO_MAPA_PRECOCE) VALUES (77, 'MAPA 2026/0042')");
  Exec("INSERT INTO TALVO_PEC.ACERTO (ID_ACERTO, ID_ORDEM_COMPRA_GADO) VALUES (78, 77)");
  Exec("INSERT INTO TALVO_PEC.ACERTO_NOTA_FISCAL (ID_ACERTO, SEQUENCIAL_NOTA_ENTRADA) VALUES (78, 9902)");
  EXPECT_EQ(obs(902), "XCAMPO_Z05=Precoce_MS\nXTEXTO_Z06=MAPA 2026/0042");
}

TEST_F(TX2, EmailsDoDestinatarioEDaTransportadora) {
  // the lines just before SALVAR, by which addresses the note has
  notaSaida();
  // The recipient is entity 9201. The carrier is 92, whose addresses belong to its own entity
  // 9202. The number 4321 is the one expected at the end of the subject.
  Exec("UPDATE TALVO_NFE.NOTA_FISCAL SET ID_ENTIDADE_DEST = 9201, SEQUENCIAL_TRANSPORTADORA = 92, "
       "NUMERO_DOCUMENTO = 4321 WHERE ID_NOTA_FISCAL = 901");
  Exec("INSERT INTO TALVO_VEN.TRANSPORTADORA (SEQUENCIAL_TRANSPORTADORA, RAZAO_SOCIAL, ID_ENTIDADE) "
       "VALUES (92, 'TRANSPORTES', 9202)");
  // Adds one address. The type decides its use: 'FA' addresses receive the note, and the 'CO' one
  // below must never show up in the block.
  const auto email = [&](int id, int entidade, const char* tipo, const char* endereco) {
    Exec("INSERT INTO TALVO_VEN.ENTIDADE_EMAIL (ID_ENTIDADE_EMAIL, ID_ENTIDADE, TIPO_MAIL, EMAIL) "
         "VALUES (:i, :e, :t, :m)",
         {{"i", Variant(id)}, {"e", Variant(entidade)}, {"t", Variant(tipo)}, {"m", Variant(endereco)}});
  };
  // Returns the e-mail lines at the end of the block, or an empty string when they are not
  // directly in front of the final SALVAR. Searching "SALVAR\n" with its line break keeps the
  // SALVARPARTE lines from matching.
  const auto fim = [&] {
    const std::string t = gera(901);
    const auto salvar = t.rfind("SALVAR\n");
    const auto antes = t.rfind("AnexaPDF=1\n", salvar);
    // "AnexaPDF=1\n" is 11 characters long, so this sum holds only when that line touches SALVAR,
    // with no other field between them.
    if (antes == std::string::npos || antes + 11 != salvar) return std::string();
    return t.substr(t.rfind("EmailDestinatario=", salvar), salvar - t.rfind("EmailDestinatario=", salvar));
  };
  const std::string assunto =
      "Assunto=NOTA FISCAL ELETRÔNICA : 4321\nTexto=Segue em anexo o XML e o PDF da Nota Fiscal Eletrônica \n"
      "AnexaPDF=1\n";
  email(1, 9201, "CO", "compras@cliente");
  EXPECT_EQ(fim(), "") << "no FA address, no lines";
  // The helper also returns an empty string when the lines stand elsewhere, so this looks through
  // the whole block for the field.
  EXPECT_EQ(gera(901).find("EmailDestinatario"), std::string::npos);
  // With no 'FA' address for the recipient, the carrier's takes the main field and no copy line is
  // written. Once the recipient has addresses, the same carrier address moves to EmailCCo.
  email(2, 9202, "FA", "t@transp");
  EXPECT_EQ(fim(), "EmailDestinatario=t@transp\n" + assunto) << "the carrier's only";
  email(3, 9201, "FA", "a@cliente");
  email(4, 9201, "FA", "b@cliente");
  // Two recipient addresses share one line, joined with a comma in the order of their ids, and the
  // 'CO' address of the same entity stays out.
  EXPECT_EQ(fim(), "EmailDestinatario=a@cliente,b@cliente\nEmailCCo=t@transp\n" + assunto);
  // an NFS-e's block: the addresses joined with ';', its subject and text, no "AnexaPDF"
  std::vector<std::string> nfse;
  // Runs on an empty list and on its own, so the exact comparison covers every line this method
  // adds.
  form->incluirEmailsTX2NFSe(nfse, 901);
  EXPECT_EQ(nfse, (std::vector<std::string>{
                      "EmailDestinatario=a@cliente;b@cliente", "EmailCCo=t@transp",
                      "Assunto=NOTA FISCAL DE SERVICO ELETRONICA : 4321",
                      "Texto=Segue em anexo o XML e o PDF da Nota Fiscal de Serviço Eletrônica "}));
}

// Calls the reference step alone, not the whole builder, so the golden file holds just the
// reference parts of layout 2.00. The exit note and its attachments are the ones used for the full
// golden block.
TEST_F(TX2, ReferenciasDoLeiaute2) {
  notaSaida();
  anexosSaida();
  Exec("UPDATE TALVO_NFE.PARAMETROS SET VERSAO_XML = '2.00'");
  std::vector<std::string> l;
  form->gerarReferenciasTX2NFe(l, 901);
  std::string t;
  for (const std::string& x : l) t += x + "\n";
  confere(t, "nfe_referencias_leiaute2.tx2");
}

// ---- checks ----------------------------------------------------------------------------------

TEST_F(TX2, SeriePessoaFisica) {
  // The cases stand on both sides of each limit: 919 refused and 920 accepted, 969 accepted and
  // 970 refused, so both ends belong to the range. The last case shows that the range binds
  // individuals only: a company may use series 1.
  const struct {
    int serie;
    bool fisica, aceita;
  } casos[] = {{1, true, false}, {919, true, false}, {920, true, true}, {969, true, true},
               {970, true, false}, {1, false, true}};
  for (const auto& c : casos) {
    SCOPED_TRACE(c.serie);
    // Erro gives the message of the exception or an empty string when nothing is thrown, which is
    // why an accepted series is compared with "".
    const std::string erro = Erro([&] { form->validarSerieEmitentePessoaFisica(c.serie, c.fisica); });
    if (c.aceita)
      EXPECT_EQ(erro, "");
    else
      EXPECT_EQ(erro, "Atenção! Série " + std::to_string(c.serie) +
                          " não permitida para emitente Pessoa Física. Para este tipo de emitente utilize série "
                          "entre 920 e 969");
  }
  // through the builder: an individual issuer with series 1, nothing stored
  notaSaida();
  // Turns the issuer into an individual while the note keeps series 1, the first refused case of
  // the table.
  Exec("UPDATE TALVO_FIS.EMPRESA SET TIPO_PESSOA = 'F' WHERE CODIGO_EMPRESA = 1");
  EXPECT_NE(Erro([&] { gera(901); }).find("Série 1 não permitida"), std::string::npos);
  // The refusal must come before the block is written to the note, so the column is still null.
  EXPECT_TRUE(Valor("SELECT ARQUIVO_TX2 FROM TALVO_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = 901").IsClear());
}

TEST_F(TX2, CategoriaSemEstornoRecusada) {
  notaEntrada();
  // Both columns matter to the case: the category does not update stock on entry and has no
  // reversal movement type.
  Exec("UPDATE TALVO_MAT.CATEGORIA_NOTA_ENTRADA SET ATUALIZA_ESTOQUE_ENTRADA = 'N', "
       "TIPO_MOVIMENTACAO_CANCELAMENTO = NULL WHERE SEQUENCIAL_CATEGORIA_ENTRADA = 1");
  // Read from the database because the message ends with it; the test then does not depend on the
  // fixture's wording.
  const std::string desc =
      Valor("SELECT DESCRICAO FROM TALVO_MAT.CATEGORIA_NOTA_ENTRADA WHERE SEQUENCIAL_CATEGORIA_ENTRADA = 1").AsString();
  // The message separates its two lines with a single carriage return, without a line feed, and
  // the comparison is exact.
  EXPECT_EQ(Erro([&] { gera(902); }),
            "Atenção! Operação não permitida! É necessário parametrizar o Tipo de Movimentação de Estorno(Saída) na "
            "Categoria da Nota!\rCategoria de Entrada: 1-" + desc);
  EXPECT_TRUE(Valor("SELECT ARQUIVO_TX2 FROM TALVO_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = 902").IsClear());
}

// Two ways to have no key give the same message: a note whose key is null, and an id that the test
// never creates. The second shows that a missing note is stopped by this check and does not yield
// an empty block.
TEST_F(TX2, SemChaveDeAcesso) {
  notaSaida();
  Exec("UPDATE TALVO_NFE.NOTA_FISCAL SET CHAVE_ACESSO = NULL WHERE ID_NOTA_FISCAL = 901");
  EXPECT_EQ(Erro([&] { gera(901); }), "Atenção! A Chave de acesso não foi gerada corretamente!");
  EXPECT_EQ(Erro([&] { gera(12345); }), "Atenção! A Chave de acesso não foi gerada corretamente!");
}

// ---- payments and technical notes ------------------------------------------------------------

TEST_F(TX2, VigenciaNasDuasConexoes) {
  // One date, registered for model 65 in environment 'H'. The lookups must match on the
  // environment too, since the same query for 'P' finds nothing.
  Exec("INSERT INTO TALVO_PDV.VIGENCIA_NOTA_TECNICA (CODIGO_TECNICO, MODELO_DOCUMENTO, VERSAO, AMBIENTE, DATA_VIGENCIA) "
       "VALUES ('2020.006', '65', '1.00', 'H', TO_DATE('05/04/2021', 'DD/MM/YYYY'))");
  // The database date has no time part, so the two doubles are equal and can be compared exactly.
  const double data = platform::EncodeDate(2021, 4, 5);
  EXPECT_EQ(form->buscarVigenciaNotaTecnica("2020.006", "65", "H", "1.00", 1), data);
  // the point of sale's twin needs its connection
  EXPECT_THROW(form->buscarVigenciaNotaTecnicaFD("2020.006", "65", "H", "1.00", 1), std::exception);
  // The connection is set on the class, not on the form, so it outlives this test's objects. It is
  // put back to null at the end; otherwise later tests would find a pointer to a session that may
  // be gone, and the throw expected above would depend on test order.
  Global_Library::DefineDBXConnection(session.get());
  EXPECT_EQ(form->buscarVigenciaNotaTecnicaFD("2020.006", "65", "H", "1.00", 1), data);
  // A missing row is reported as 0.0 and not as an error, so callers have to tell "no date
  // registered" from a real date.
  EXPECT_EQ(form->buscarVigenciaNotaTecnicaFD("2020.006", "65", "P", "1.00", 1), 0.0) << "none for production";
  Global_Library::DefineDBXConnection(nullptr);
}

TEST_F(TX2, MeioDePagamento17AntesDaVigencia) {
  notaSaida();
  Exec("UPDATE TALVO_NFE.NOTA_FISCAL SET FORMA_PAGAMENTO_SEFAZ = '17' WHERE ID_NOTA_FISCAL = 901");
  // A date far in the future keeps this case on the "not yet valid" side whenever the tests run.
  Exec("INSERT INTO TALVO_PDV.VIGENCIA_NOTA_TECNICA (CODIGO_TECNICO, MODELO_DOCUMENTO, VERSAO, AMBIENTE, DATA_VIGENCIA) "
       "VALUES ('2020.006', '55', '1.00', 'P', TO_DATE('01/01/2099 00:00:00', 'DD/MM/YYYY HH24:MI:SS'))");
  // The refusal is an EAbort, the VCL's silent exception, so the reason has to be read from the
  // progress lines.
  EXPECT_THROW(gera(901), platform::EAbort);
  // The note's status is stored as 'D' even though the build was aborted, so this update must
  // survive the exception.
  EXPECT_EQ(Valor("SELECT SITUACAO FROM TALVO_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = 901").AsString(), "D");
  // A fatal check, because back() on an empty vector is undefined behaviour.
  ASSERT_FALSE(log().empty());
  EXPECT_EQ(log().back(),
            "Atenção! Os Códigos de Meio de Pagamento (16, 17, 18 e 19) só estarão válidos a partir do dia "
            "01/01/2099 para o ambiente de Produção.");
  // in force: the payment goes
  Exec("UPDATE TALVO_PDV.VIGENCIA_NOTA_TECNICA SET DATA_VIGENCIA = TO_DATE('01/01/2021', 'DD/MM/YYYY')");
  // Moving the date to the past is enough: the same note builds on a second call, and the 'D' left
  // by the refusal does not hold it back.
  EXPECT_NE(gera(901).find("TPAG_YA02=17\n"), std::string::npos);
}

TEST_F(TX2, IndicadorDeIntermediador) {
  notaSaida();
  Exec("INSERT INTO TALVO_VEN.CATEGORIA_PEDIDO (SEQUENCIAL_CATEGORIA_PEDIDO, DESCRICAO, CNPJ_INTERMEDIADOR, "
       "IDENTIFICACAO_PERFIL) VALUES (901, 'MARKETPLACE', '55666777000199', 'LOJA-42')");
  // Both values are needed for the intermediary: the flag on the note, and the category that
  // supplies the CNPJ and the profile name.
  Exec("UPDATE TALVO_NFE.NOTA_FISCAL SET CATEGORIA = 901, UTILIZA_INTERMEDIADOR = 1 WHERE ID_NOTA_FISCAL = 901");
  // not registered: no indicator, no intermediary
  std::string t = gera(901);
  EXPECT_EQ(t.find("INDINTERMED_B25C"), std::string::npos);
  // Searches for the bare group code, so it catches the part's opening line as well as any of its
  // fields. Fixture text containing "YB" would break this check.
  EXPECT_EQ(t.find("YB"), std::string::npos);
  // in force for the header (1.10) and the payments (1.00): indicator 1, YA with the intermediary, YB
  for (const char* v : {"1.00", "1.10"})
    Exec(std::string("INSERT INTO TALVO_PDV.VIGENCIA_NOTA_TECNICA (CODIGO_TECNICO, MODELO_DOCUMENTO, VERSAO, AMBIENTE, "
         "DATA_VIGENCIA) VALUES ('2020.006', '55', '") + v + "', 'P', TO_DATE('05/04/2021', 'DD/MM/YYYY'))");
  t = gera(901);
  EXPECT_NE(t.find("INDINTERMED_B25C=1\n"), std::string::npos) << t;
  // The unbroken string fixes the order: the payment with the intermediary's CNPJ, then the YB
  // part, then SALVAR at once. The amount 1500.50 is the note's own.
  EXPECT_NE(t.find("INCLUIRPARTE=YA\nTPAG_YA02=01\nVPAG_YA03=1500.50\nTPINTEGRA_YA04A=1\n"
                   "CNPJ_YA05=55666777000199\nSALVARPARTE=YA\n"
                   "INCLUIRPARTE=YB\nCNPJ_YB02=55666777000199\nIDCADINTTRAN_YB03=LOJA-42\nSALVARPARTE=YB\nSALVAR\n"),
            std::string::npos)
      << t;
  // the header in force, the payments' date not yet: the line is dropped
  Exec("UPDATE TALVO_PDV.VIGENCIA_NOTA_TECNICA SET DATA_VIGENCIA = TO_DATE('01/01/2099', 'DD/MM/YYYY') "
       "WHERE VERSAO = '1.00'");
  // Version 1.10 alone would allow indicator 1 in the header, but the intermediary's data follow
  // version 1.00. The two have to agree, so the indicator must disappear when the payments cannot
  // carry the intermediary.
  t = gera(901);
  EXPECT_EQ(t.find("INDINTERMED_B25C"), std::string::npos) << t;
  EXPECT_EQ(t.find("YB"), std::string::npos);
}

TEST_F(TX2, PagamentoComCartaoAntesEDepoisDaVigencia) {
  notaSaida();
  Exec("INSERT INTO TALVO_FIN.CREDENCIADORA_CARTAO (ID_CREDENCIADORA, NOME, CNPJ) VALUES (1, 'CIELO', '01027058000191')");
  // The acquirer is reached through several rows: note 901, its exit note, order 9077, billing
  // kind 905 of type 'CT', then acquirer 1 with its CNPJ. Break one link and the card data cannot
  // be found from the note.
  Exec("INSERT INTO TALVO_FIN.ESPECIE_COBRANCA (ID_ESPECIE_COBRANCA, DESCRICAO, TIPO, ID_CREDENCIADORA) "
       "VALUES (905, 'CARTAO DE CREDITO', 'CT', 1)");
  Exec("INSERT INTO TALVO_VEN.PEDIDO (NUMERO_PEDIDO, SEQUENCIAL_PEDIDO, ID_ESPECIE_COBRANCA) VALUES (9077, 9077, 905)");
  Exec("INSERT INTO TALVO_MAT.NOTA_SAIDA (SEQUENCIAL_NOTA_SAIDA, CODIGO_EMPRESA, NOTA_SAIDA, ID_NOTA_FISCAL, "
       "SEQUENCIAL_PEDIDO) VALUES (9901, 1, 1234, 901, 9077)");
  // Two card transactions on one order, with different brands and authorisation codes, so the
  // golden files also fix how the builder deals with more than one.
  Exec("INSERT INTO TALVO_VEN.TRANSACAO_CARTAO_PEDIDO (ID_TRANSACAO, SEQUENCIAL_PEDIDO, BANDEIRA, CODIGO_AUTORIZACAO) "
       "VALUES (1, 9077, 'Visa', 'OLD001')");
  Exec("INSERT INTO TALVO_VEN.TRANSACAO_CARTAO_PEDIDO (ID_TRANSACAO, SEQUENCIAL_PEDIDO, BANDEIRA, CODIGO_AUTORIZACAO) "
       "VALUES (2, 9077, 'MasterCard', 'A1B2C3')");
  Exec("INSERT INTO TALVO_VEN.CATEGORIA_PEDIDO (SEQUENCIAL_CATEGORIA_PEDIDO, DESCRICAO, CNPJ_INTERMEDIADOR, "
       "IDENTIFICACAO_PERFIL) VALUES (901, 'MARKETPLACE', '55666777000199', 'LOJA-42')");
  Exec("UPDATE TALVO_NFE.NOTA_FISCAL SET CATEGORIA = 901, UTILIZA_INTERMEDIADOR = 1 WHERE ID_NOTA_FISCAL = 901");
  // Both versions start in the future, so the header and the payments are on the "before" side
  // together. The later update has no WHERE and moves both at once.
  for (const char* v : {"1.00", "1.10"})
    Exec(std::string("INSERT INTO TALVO_PDV.VIGENCIA_NOTA_TECNICA (CODIGO_TECNICO, MODELO_DOCUMENTO, VERSAO, AMBIENTE, "
         "DATA_VIGENCIA) VALUES ('2020.006', '55', '") + v + "', 'P', TO_DATE('01/01/2099', 'DD/MM/YYYY'))");
  // Keeps the text from the first payment part to the end of the block, so the golden files do not
  // depend on the header or the items. If there is no payment part, substr throws and the test
  // fails.
  auto pagamentos = [](const std::string& t) { return t.substr(t.find("INCLUIRPARTE=YA")); };
  // before the technical note: the acquirer's CNPJ, no intermediary
  std::string t = gera(901);
  EXPECT_EQ(t.find("INDINTERMED_B25C"), std::string::npos);
  confere(pagamentos(t), "nfe_cartao_antes.tx2");
  // from its date on: the intermediary in YA and its YB part
  Exec("UPDATE TALVO_PDV.VIGENCIA_NOTA_TECNICA SET DATA_VIGENCIA = TO_DATE('05/04/2021', 'DD/MM/YYYY')");
  t = gera(901);
  EXPECT_NE(t.find("INDINTERMED_B25C=1\n"), std::string::npos);
  // Same note and same transactions as in the first comparison; only the date has changed, so the
  // differences between the two golden files come from the technical note alone.
  confere(pagamentos(t), "nfe_cartao_depois.tx2");
}

TEST_F(TX2, HashDoResponsavelTecnico) {
  notaSaida();
  Exec("UPDATE TALVO_NFE.PARAMETROS SET ENVIA_HASH_RESP_TECNICO = 1, ID_CSRT_RESP_TECNICO = '01'");
  // The form read its parameters in SetUp, before the update above. Without reopening, the hash
  // switch and the CSRT id would still have their old values.
  form->Q_Parametros->Close();
  form->Q_Parametros->Open();
  Exec("INSERT INTO TALVO_PDV.VIGENCIA_NOTA_TECNICA (CODIGO_TECNICO, MODELO_DOCUMENTO, VERSAO, AMBIENTE, DATA_VIGENCIA) "
       "VALUES ('2020.005', '55', '1.20', 'P', TO_DATE('01/06/2021', 'DD/MM/YYYY'))");
  // no technician's code: no hash, a red line
  std::string t = gera(901);
  // A missing technician's code does not stop the note: both fields are left out together and the
  // log says why.
  EXPECT_EQ(t.find("HASHCSRT_ZD09"), std::string::npos);
  EXPECT_EQ(t.find("IDCSRT_ZD08"), std::string::npos);
  ASSERT_FALSE(log().empty());
  EXPECT_EQ(log().back(), "Código do Responsável Técnico não configurado: NF-e enviada sem o hash do CSRT.");
  // with it: SHA-1 of code + this note's key, whatever key the record held before
  platform::os::SetSettingForTest("CodigoResponsavelTecnico", std::string("CSRT-TESTE-0001"));
  // The record starts with the key of the entry note on purpose. The hash must come from the key
  // of note 901, so a builder that used the stale key would give another value.
  TNFe r;
  r.id_nota = 901;
  r.chave_acesso = kChaveEntrada;
  form->gerarTX2NFe(r);
  // This setting lives outside the fixture, so it is cleared as soon as the block is built; other
  // tests rely on finding no code.
  platform::os::SetSettingForTest("CodigoResponsavelTecnico", std::nullopt);
  t.clear();
  for (const std::string& l : r.NFe) t += l + "\n";
  // The hash is expected as 40 lower-case hexadecimal digits. It depends on the code's text, on
  // the key and on the order in which they are joined, so changing any of them in the fixture
  // means computing this constant again.
  EXPECT_NE(t.find("IDCSRT_ZD08=01\nHASHCSRT_ZD09=79eb1f442c385db4c116244120caabade5ef6646\n"), std::string::npos)
      << t;
}


// ---- the telling rules of the header and the items ------------------------------------------

/// A case: statements on note 901 (and its items), the lines the block must
/// hold and the fields it must not name.
struct CasoRegra {
  const char* nome;
  // Run in the order given, after the note has been rebuilt. When two statements set the same
  // column the last one wins, which lets a case start from a shared statement and override part of
  // it.
  std::vector<std::string> preparo;
  // Complete lines, value and decimals included. They may stand anywhere in the block, so this
  // does not check order or tell which item wrote the line.
  std::vector<std::string> tem;
  // Bare field names, without "=". They must be missing from the entire block, so the other item
  // of the note counts as well.
  std::vector<std::string> semCampo;
};

// Runs tables of rules against note 901. Each case starts from a newly built note, changes a few
// columns with SQL, and then states which lines must appear and which fields must not. A new rule
// normally needs just a new row in one of the tables.
class Regras : public TX2 {
 protected:
  void confereCasos(const std::vector<CasoRegra>& casos) {
    for (const CasoRegra& c : casos) {
      SCOPED_TRACE(c.nome);
      // The items go first because they belong to the note; deleting the note before them would
      // leave rows pointing to nothing.
      for (const char* t : {"TALVO_NFE.ITEM_NOTA", "TALVO_NFE.NOTA_FISCAL"})
        Exec(std::string("DELETE FROM ") + t + " WHERE ID_NOTA_FISCAL = 901");
      // Restores the company, layout and transport settings that some cases change. Beyond these
      // resets and the rebuilt note the loop puts nothing back itself, so a case that changes some
      // other setting needs its reset added here.
      Exec("UPDATE TALVO_FIS.EMPRESA SET REGIME_TRIBUTARIO = NULL, CIDADE = NULL WHERE CODIGO_EMPRESA = 1");
      // The layout case relies on the builder seeing this column change without Q_Parametros being
      // reopened, unlike the hash switch.
      Exec("UPDATE TALVO_NFE.PARAMETROS SET VERSAO_XML = '4.00'");
      Exec("UPDATE TALVO_VEN.PARAMETROS SET NAO_ENVIAR_TRANSP_OP_INTERMUN = 0 WHERE CODIGO_EMPRESA = 1");
      notaSaida();
      for (const std::string& sql : c.preparo) Exec(sql);
      std::vector<std::string> linhas;
      // The block is split again so that expected lines are compared whole: "QVOL_X27=1" would be
      // found inside "QVOL_X27=12" by a plain text search.
      std::istringstream in(gera(901));
      for (std::string l; std::getline(in, l);) linhas.push_back(l);
      for (const std::string& t : c.tem)
        EXPECT_NE(std::find(linhas.begin(), linhas.end(), t), linhas.end()) << "falta " << t;
      // rfind with position 0 tests only the start of the line. The added "=" stops a short name
      // from matching a longer one, so VFCP_W04 would not hit VFCP_W04H.
      for (const std::string& n : c.semCampo)
        for (const std::string& l : linhas) EXPECT_NE(l.rfind(n + "=", 0), 0u) << "sobra " << l;
    }
  }
  // Changes item 9011 only. The second item, 9012, keeps its fixture values, so totals expected in
  // a case include whatever that item contributes.
  static std::string item(const std::string& sets) {
    return "UPDATE TALVO_NFE.ITEM_NOTA SET " + sets + " WHERE ID_ITEM_NOTA = 9011";
  }
  // Same idea for the note's own row; cases chain it after a shared statement to change one more
  // column.
  static std::string nota(const std::string& sets) {
    return "UPDATE TALVO_NFE.NOTA_FISCAL SET " + sets + " WHERE ID_NOTA_FISCAL = 901";
  }
};

// How to read the inputs: under the normal regime CST_ICMS has the origin digit followed by the
// two-digit code, so '010' is origin 0 with CST 10 and '200' is origin 2 with CST 00. For the
// simple regime the three digits are the CSOSN itself. Code 900 under the normal regime is the odd
// one: it expects origin 0, CST 00 and CSOSN 900 together.
TEST_F(Regras, ItensPorSituacao) {
  // a simple-regime issuer with item 1 only
  const std::string simples = "UPDATE TALVO_FIS.EMPRESA SET REGIME_TRIBUTARIO = 1 WHERE CODIGO_EMPRESA = 1";
  // Forbidden fields are looked for on every line, so item 2 is removed wherever its own fields or
  // totals could blur a simple-regime check.
  const std::string soItem1 = "DELETE FROM TALVO_NFE.ITEM_NOTA WHERE ID_ITEM_NOTA = 9012";
  // The fund's share is taken out of the ICMS figures: rate 20 - 2 = 18 and value 200 - 20 = 180;
  // for ST, 18 - 2 = 16 and 102 - 28 = 74. The discount case adds it back to the product value,
  // 1240 + 10 = 1250, which is also 100 units at 12.50. The customer's order 'PO-4567/A' keeps
  // only its digits, 4567, and item 3 is padded to 000003.
  confereCasos({
      {"CST 00 com FCP: alíquota e valor sem a parte do fundo",
       {item("BASE_ICMS = 1000, ALIQUOTA_ICMS = 20, VALOR_ICMS = 200, ALIQUOTA_FCP = 2, VALOR_FCP = 20")},
       {"VBC_N15=1000.00", "PICMS_N16=18.0000", "VICMS_N17=180.00", "VBCFCP_N17A=1000.00", "PFCP_N17B=2.0000",
        "VFCP_N17C=20.00", "MODBC_N13=3", "VICMS_W04=180.00", "VFCP_W04H=20.00"},
       {"MODBCST_N18", "VBCSTRET_N26", "CSOSN_N12A"}},
      {"FCP não vai ao consumidor final de outro estado",
       {item("BASE_ICMS = 1000, ALIQUOTA_ICMS = 20, VALOR_ICMS = 200, ALIQUOTA_FCP = 2, VALOR_FCP = 20"),
        nota("IND_IE_DEST = 9, UF_DEST = 'MS'")},
       {"PICMS_N16=18.0000", "INDFINAL_B25A=1"},
       {"VBCFCP_N17A", "PFCP_N17B", "VFCP_N17C"}},
      {"CST 10 com ST, margem e FCP-ST",
       {item("CST_ICMS = '010', MODALIDADE_BC_ST = 4, MVA_ST = 40, BASE_ICMS_ST = 1400, ALIQUOTA_ICMS_ST = 18, "
             "VALOR_ICMS_ST = 102, BASE_FCP_ST = 1400, ALIQUOTA_FCP_ST = 2, VALOR_FCP_ST = 28")},
       {"CST_N12=10", "MODBCST_N18=4", "PMVAST_N19=40.0000", "VBCST_N21=1400.00", "PICMSST_N22=16.0000",
        "VICMSST_N23=74.00", "VBCFCPST_N23A=1400.00", "PFCPST_N23B=2.0000", "VFCPST_N23D=28.00",
        "VBCST_W05=1400.00", "VST_W06=74.00", "VFCPST_W06A=28.00"},
       {}},
      {"CST 30 por pauta: sem margem, sem modalidade do ICMS próprio",
       {item("CST_ICMS = '030', MODALIDADE_BC_ST = 1, MVA_ST = 40, BASE_ICMS_ST = 100, ALIQUOTA_ICMS_ST = 12, "
             "VALOR_ICMS_ST = 12, PERCENTUAL_REDUCAO_BC_ST = 10")},
       {"MODBCST_N18=1", "PREDBCST_N20=10.0000"},
       {"PMVAST_N19", "MODBC_N13", "VBC_N15", "PFCPST_N23B"}},
      {"CST 60: retido e destino, zeros quando vazios",
       {item("CST_ICMS = '060', BASE_ICMS_ST_RETIDO = 500, VALOR_ICMS_ST_RETIDO = 60, "
             "ALIQUOTA_CONSUMIDOR_FINAL = 18, VALOR_ICMS_SUBSTITUTO = 30")},
       {"VBCSTRET_N26=500.00", "VICMSSTRET_N27=60.00", "VBCSTDEST_N31=0.00", "VICMSSTDEST_N32=0.00",
        "PST_N26A=18.0000", "VICMSSUBSTITUTO_N26B=30.00"},
       {"MODBC_N13", "VBC_N15", "VBCFCPSTRET_N27A", "VICMSDESON_N27A"}},
      {"CST 20: redução e desoneração com motivo",
       {item("CST_ICMS = '020', PERCENTUAL_REDUCAO_BC = 33.33, VALOR_ICMS_DESONERADO = 50, MOTIVO_DESONERACAO = 9")},
       {"PREDBC_N14=33.3300", "VICMSDESON_N28A=50.00", "MOTDESICMS_N28=9", "VICMSDESON_W04A=50.00"},
       {}},
      {"CST 20 sem redução nem desoneração",
       {item("CST_ICMS = '020', PERCENTUAL_REDUCAO_BC = 0")},
       {"CST_N12=20"},
       {"PREDBC_N14", "VICMSDESON_N28A", "MOTDESICMS_N28"}},
      {"CST 51 de base zero com diferimento",
       {item("CST_ICMS = '051', BASE_ICMS = 0, VALOR_ICMS_OPERACAO = 30, PERCENTUAL_DIFERIMENTO = 100, "
             "VALOR_ICMS_DIFERIDO = 30")},
       {"VICMSOP_N16A=30.00", "PDIF_N16B=100.0000", "VICMSDIF_N16C=30.00"},
       {"VBC_N15", "PICMS_N16", "VICMS_N17"}},
      {"Simples 101: CSOSN e crédito, sem CST e sem modalidade",
       {simples, soItem1, item("CST_ICMS = '101', ALIQUOTA_CREDITO_SN = 1.25, VALOR_CREDITO_SN = 15.63")},
       {"ORIG_N11=0", "CSOSN_N12A=101", "PCREDSN_N29=1.2500", "VCREDICMSSN_N30=15.63", "CRT_C21=1",
        "VBC_W03=0", "VICMS_W04=0"},
       {"CST_N12", "MODBC_N13", "VBC_N15"}},
      {"Simples 102 sem crédito",
       {simples, soItem1, item("CST_ICMS = '102', ALIQUOTA_CREDITO_SN = 0")},
       {"CSOSN_N12A=102"},
       {"CST_N12", "PCREDSN_N29", "VCREDICMSSN_N30"}},
      {"Simples com um item 900: os totais do ICMS vão",
       {simples, soItem1, item("CST_ICMS = '900', BASE_ICMS = 1250, VALOR_ICMS = 150")},
       {"CSOSN_N12A=900", "MODBC_N13=3", "VBC_N15=1250.00", "VBC_W03=1250.00", "VICMS_W04=150.00"},
       {"CST_N12"}},
      {"Código 900 em regime normal: origem 9 vira 0, CST e CSOSN",
       {item("CST_ICMS = '900'")},
       {"ORIG_N11=0", "CST_N12=00", "CSOSN_N12A=900"},
       {}},
      {"Origem 2",
       {item("CST_ICMS = '200'")},
       {"ORIG_N11=2", "CST_N12=00"},
       {}},
      {"IPI tributado (07)",
       {item("TAG_IPI = '07', CODIGO_ENQUADRAMENTO_IPI = '99', CST_IPI = '50', BASE_IPI = 1250, ALIQUOTA_IPI = 10, "
             "VALOR_IPI = 125")},
       {"CENQ_O06=099", "CST_O09=50", "VBC_O10=1250.00", "PIPI_O13=10.0000", "VIPI_O14=125.00", "VIPI_W12=125.00"},
       {}},
      {"IPI não tributado: só enquadramento e CST",
       {item("TAG_IPI = '08', CODIGO_ENQUADRAMENTO_IPI = '301', CST_IPI = '53', VALOR_IPI = 9")},
       {"CENQ_O06=301", "CST_O09=53", "VIPI_W12=0"},
       {"VBC_O10", "PIPI_O13", "VIPI_O14"}},
      {"Imposto de importação",
       {item("BASE_II = 1000, VALOR_II = 80, VALOR_IOF = 5")},
       {"VBC_P02=1000.00", "VDESPADU_P03=0.00", "VII_P04=80.00", "VIOF_P05=5.00", "VII_W11=80.00"},
       {}},
      {"PIS e COFINS por quantidade (CST 03)",
       {item("CST_PIS = '03', ALIQUOTA_PIS = 0.1234, VALOR_PIS = 12.34, CST_COFINS = '03', ALIQUOTA_COFINS = 0.5, "
             "VALOR_COFINS = 50")},
       {"QBCPROD_Q10=100.0000", "VALIQPROD_Q11=0.1234", "VPIS_Q09=12.34", "QBCPROD_S09=100.0000",
        "VALIQPROD_S10=0.5000", "VCOFINS_S11=50.00", "VPIS_W13=12.34", "VCOFINS_W14=50.00"},
       {"VBC_Q07", "PPIS_Q08", "VBC_S07", "PCOFINS_S08"}},
      {"PIS e COFINS alíquota (CST 01)",
       {item("BASE_PIS = 1250, ALIQUOTA_PIS = 1.65, VALOR_PIS = 20.63")},
       {"VBC_Q07=1250.00", "PPIS_Q08=1.6500", "VPIS_Q09=20.63"},
       {"QBCPROD_Q10"}},
      {"Combustível: UF de consumo é a do destinatário",
       {item("CODIGO_ANP = '210203001', DESCRICAO_ANP = 'GLP'")},
       {"CPRODANP_LA02=210203001", "DESCANP_LA03=GLP", "UFCONS_LA06=SP"},
       {"CPRODANP_L102", "UFCONS_L120"}},
      {"Partilha do ICMS interestadual",
       {item("ALIQUOTA_ICMS_UF_DEST = 18, ALIQUOTA_ICMS_INTER = 12, BASE_ICMS_UF_DEST = 1250, VALOR_ICMS_UF_DEST = 75, "
             "VALOR_FCP_UF_DEST = 25")},
       {"VBCUFDEST_NA03=1250.00", "PICMSUFDEST_NA07=18.0000", "PICMSINTER_NA09=12.00",
        "PICMSINTERPART_NA11=100.0000", "VICMSUFDEST_NA15=75.00", "VFCPUFDEST_NA13=25.00",
        "VICMSUFDEST_W04E=75.00", "VFCPUFDEST_W04C=25.00"},
       {}},
      {"Sem partilha: nada do destino",
       {item("ALIQUOTA_ICMS_UF_DEST = 0, VALOR_ICMS_UF_DEST = 75")},
       {},
       {"VBCUFDEST_NA03", "PICMSUFDEST_NA07", "VICMSUFDEST_W04E"}},
      {"Pedido e produto do cliente, CEST",
       {item("CODIGO_PRODUTO_CLIENTE = 'C-9', NUMERO_PEDIDO_CLIENTE = 'PO-4567/A', ITEM_PEDIDO_CLIENTE = 3, "
             "CEST = '1700100', CODIGO_BENEFICIO = 'SP123456'")},
       {"XPROD_I04=C-9 - CARNE BOVINA DIANTEIRO", "XPED_I60=4567", "NITEMPED_I61=000003", "CEST_I05C=1700100",
        "INDESCALA_I05D=S", "CBENEF_I05F=SP123456"},
       {"XPED_I30", "NITEMPED_I31"}},
      {"Devolução só de valor: quantidades zero",
       {nota("TIPO_DEVOLUCAO = 'V'")},
       {"QCOM_I10=0", "QTRIB_I14=0"},
       {}},
      {"Origem A com desconto: produto pela quantidade",
       {item("ORIGEM = 'A', VALOR_DESCONTO = 10, VALOR_TOTAL = 1240")},
       {"VPROD_I11=1250.00", "VDESC_I17=10.00"},
       {}},
      {"Frete, seguro e outras do item só quando não zero",
       {item("VALOR_FRETE = 12.3, VALOR_SEGURO = 0, VALOR_OUTRAS = 1.5")},
       {"VFRETE_I15=12.30", "VOUTRO_I17A=1.50", "VFRETE_W08=12.30", "VOUTRO_W15=1.50"},
       {"VSEG_I16", "VDESC_I17"}},
      {"Unidade tributável própria",
       {item("UNIDADE_TRIBUTAVEL = 'CX', QUANTIDADE_TRIBUTAVEL = 4, VALOR_UNITARIO_TRIBUTAVEL = 312.5")},
       {"UCOM_I09=KG", "UTRIB_I13=CX", "QTRIB_I14=4.0000", "VUNTRIB_I14A=312.5000000000"},
       {}},
      {"Código de 14 dígitos do produto",
       {item("SEQUENCIAL_PRODUTO = 77"),
        "INSERT INTO TALVO_VEN.PRODUTO_EAN (SEQUENCIAL_PRODUTO, CODIGO_EMPRESA, CODIGO_EAN, PADRAO) "
        "VALUES (77, 1, '17891234567892', '14')"},
       {"CEAN_I03=17891234567892", "CEANTRIB_I12=7891234567895", "UCOM_I09=KG"},
       {}},
  });
}

TEST_F(Regras, CaixasDaInstalacao) {
  // Inserted before the delete, which spares this name, so the table ends up holding only this
  // parameter whatever the fixture had put there. Both statements run once, before the cases, and
  // the case loop does not touch this table.
  Exec("INSERT INTO TALVO.PARAMETERS (NAME, VALUE) VALUES ('DudidivOZIR', 'x')");
  Exec("DELETE FROM TALVO.PARAMETERS WHERE NAME <> 'DudidivOZIR'");
  // Only the start of the statement; each case appends its own VALUES.
  const std::string ean = "INSERT INTO TALVO_VEN.PRODUTO_EAN (SEQUENCIAL_PRODUTO, CODIGO_EMPRESA, CODIGO_EAN, PADRAO) ";
  // With 10 per package, 100 KG become 100 / 10 = 10 boxes at 12.50 x 10 = 125.00, while the
  // taxable unit stays in KG with 100. The 14-digit code is used only if its check digit is right:
  // the first 13 digits of 17891234567892 weigh 34 x 3 + 36 = 138, and 140 - 138 = 2. Ending in 1
  // it fails, and the item's own EAN is written.
  confereCasos({
      {"caixa de 10: quantidade e valor por caixa, código de 14 válido",
       {item("SEQUENCIAL_PRODUTO = 77, QUANTIDADE_POR_EMBALAGEM = 10"), ean + "VALUES (77, 1, '17891234567892', '14')"},
       {"UCOM_I09=CX", "QCOM_I10=10.0000", "VUNCOM_I10A=125.0000000000", "CEAN_I03=17891234567892",
        "UTRIB_I13=KG", "QTRIB_I14=100.0000"},
       {}},
      {"código de 14 com dígito errado: o EAN do item",
       {item("SEQUENCIAL_PRODUTO = 77, QUANTIDADE_POR_EMBALAGEM = 10"), ean + "VALUES (77, 1, '17891234567891', '14')"},
       {"CEAN_I03=7891234567895", "UCOM_I09=CX"},
       {}},
      {"uma unidade por embalagem não é caixa",
       {item("QUANTIDADE_POR_EMBALAGEM = 1")},
       {"UCOM_I09=KG", "QCOM_I10=100.0000"},
       {}},
  });
}

TEST_F(Regras, CabecalhoPorLeiauteTransporteEEmitente) {
  const std::string transportadora =
      "INSERT INTO TALVO_VEN.TRANSPORTADORA (SEQUENCIAL_TRANSPORTADORA, RAZAO_SOCIAL, CGC, INSCRICAO_ESTADUAL, "
      "ENDERECO, NUMERO, CIDADE, UF) VALUES ";
  // Shared start of the transport cases: freight, carrier 71, a truck plate in lower case with a
  // hyphen, and shipment 601 for the trailer. The plate must come out as ABC1D23.
  const std::string comPlacas =
      nota("MODALIDADE_FRETE = 0, SEQUENCIAL_TRANSPORTADORA = 71, PLACA_VEICULO = 'abc-1d23', UF_VEICULO = 'SP', "
           "RNTC = '12345678', SEQUENCIAL_ROMANEIO = 601");
  const std::string romaneios =
      "INSERT INTO TALVO_VEN.ROMANEIO (SEQUENCIAL_ROMANEIO, PLACA_REBOQUE, UF_REBOQUE, TRANSBORDO_CARGA, "
      "SEQUENCIAL_ROMANEIO_MESTRE) VALUES ";
  // The CNPJ is stored with punctuation and expected as digits only. Carriers, shipments and the
  // recipient are inserted once, before the table, because the case loop clears only the note and
  // its items.
  Exec(transportadora + "(71, 'TRANSPORTES RAPIDO', '11.222.333/0001-81', '123456', 'RUA A', '10', 'CAMPINAS', 'SP')");
  // No document and a Brazilian state: the case expects the whole carrier group to be left out.
  // Carrier 73 lacks a document too, but its state is 'EX', and there the group is written without
  // one.
  Exec(transportadora + "(72, 'CARRETEIRO SEM DOC', NULL, NULL, NULL, NULL, 'CURITIBA', 'PR')");
  Exec(transportadora + "(73, 'TRANSPORTE URUGUAIO', NULL, NULL, 'AV X', NULL, 'MONTEVIDEU', 'EX')");
  // The trailer's plate has a space and a point and is expected as XYZ9876.
  Exec(romaneios + "(601, 'xyz 9.876', 'SP', 0, NULL)");
  // Marked as transshipped, with 603 as its master shipment. The trailer must then come from the
  // master, MST0001 of MG, and not from this row's own plate.
  Exec(romaneios + "(602, 'LOC-0002', 'PR', 1, 603)");
  Exec(romaneios + "(603, 'MST-0001', 'MG', 0, NULL)");
  Exec("INSERT INTO TALVO_VEN.ENTIDADE (ID_ENTIDADE, NOME, ENDERECO, NUMERO, BAIRRO, CIDADE, UF, CEP, FONE) VALUES "
       "(9101, 'FRIGORIFICO BOM BOI LTDA', 'RUA DO GADO', '55', 'CENTRO', 'CAMPINAS', 'SP', '13010-000', "
       "'(19) 3333-4444')");
  // Longer than the 60 characters the field takes. The expected line stops after
  // "empresa-de-exemplo-lon", which is exactly the 60th character.
  Exec("INSERT INTO TALVO_VEN.ENTIDADE_EMAIL (ID_ENTIDADE_EMAIL, ID_ENTIDADE, TIPO_MAIL, EMAIL) VALUES "
       "(1, 9101, 'FA', 'faturamento.bomboi.frigorifico.carnes@empresa-de-exemplo-longa.com.br')");
  // The loop sets the company's city to NULL before each case, so without this statement the
  // recipient in CAMPINAS counts as being in another city.
  const std::string mesmaCidade = "UPDATE TALVO_FIS.EMPRESA SET CIDADE = 'CAMPINAS' WHERE CODIGO_EMPRESA = 1";
  // Turns off transport data between cities of the same state. It affects the plates only: the
  // case with another city still expects the carrier's name.
  const std::string naoEnvia =
      "UPDATE TALVO_VEN.PARAMETROS SET NAO_ENVIAR_TRANSP_OP_INTERMUN = 1 WHERE CODIGO_EMPRESA = 1";
  // The truck and trailer fields, shared by the two cases in which none of them may appear.
  const std::vector<std::string> placas{"PLACA_X19", "UF_X20", "RNTC_X21", "PLACA_X23", "UF_X24"};
  // For the plates the cases give this rule: written within the state and for a recipient abroad,
  // left out for another state, and left out between cities when the setting says so. For
  // contingency the form of issue decides, not the stored data: with form 5 the date and reason
  // are written, while a normal note drops them even though both columns are filled.
  confereCasos({
      {"leiaute 3: indicador de pagamento, sem os campos do leiaute seguinte nem pagamentos",
       {"UPDATE TALVO_NFE.PARAMETROS SET VERSAO_XML = '3.10'", nota("INDICADOR_PAGAMENTO = 1")},
       {"VERSAO_A02=3.10", "INDPAG_B05=1", "VST_W06=0"},
       {"VFCPST_W06A", "VFCPSTRET_W06B", "VIPIDEVOL_W12A", "VFCP_W04H", "INDINTERMED_B25C", "TPAG_YA02"}},
      {"leiaute 4: sem indicador de pagamento",
       {nota("INDICADOR_PAGAMENTO = 1")},
       {"VIPIDEVOL_W12A=0", "VFCPST_W06A=0"},
       {"INDPAG_B05"}},
      {"transportadora e placas dentro do estado, reboque do romaneio",
       {comPlacas},
       {"MODFRETE_X02=0", "CNPJ_X04=11222333000181", "XNOME_X06=TRANSPORTES RAPIDO", "IE_X07=123456",
        "XENDER_X08=RUA A, 10", "XMUN_X09=CAMPINAS", "UF_X10=SP", "PLACA_X19=ABC1D23", "UF_X20=SP",
        "RNTC_X21=12345678", "PLACA_X23=XYZ9876", "UF_X24=SP"},
       {"CPF_X05"}},
      {"outro estado: sem placas",
       {comPlacas, nota("UF_DEST = 'MS'")},
       {"CNPJ_X04=11222333000181"},
       placas},
      {"exterior: placas",
       {comPlacas, nota("UF_DEST = 'EX', DOCUMENTO_DEST = 'AR-123'")},
       {"PLACA_X19=ABC1D23", "IDESTRANGEIRO_E03A=AR-123", "XMUN_E11=EXTERIOR"},
       {"CPAIS_E14"}},
      {"não enviar transporte intermunicipal: outra cidade do estado sem placas",
       {comPlacas, naoEnvia, nota("ID_ENTIDADE_DEST = 9101")},
       {"XNOME_X06=TRANSPORTES RAPIDO"},
       placas},
      {"não enviar transporte intermunicipal: mesma cidade com placas",
       {comPlacas, naoEnvia, mesmaCidade, nota("ID_ENTIDADE_DEST = 9101")},
       {"PLACA_X19=ABC1D23", "PLACA_X23=XYZ9876", "XMUN_C11=CAMPINAS"},
       {}},
      {"carga transbordada: reboque do romaneio mestre",
       {comPlacas, nota("SEQUENCIAL_ROMANEIO = 602")},
       {"PLACA_X23=MST0001", "UF_X24=MG"},
       {}},
      {"transportadora sem documento: nada dela",
       {nota("MODALIDADE_FRETE = 1, SEQUENCIAL_TRANSPORTADORA = 72")},
       {"MODFRETE_X02=1"},
       {"CNPJ_X04", "CPF_X05", "XNOME_X06", "XMUN_X09", "UF_X10"}},
      {"transportadora estrangeira sem documento: o grupo vai",
       {nota("MODALIDADE_FRETE = 1, SEQUENCIAL_TRANSPORTADORA = 73")},
       {"XNOME_X06=TRANSPORTE URUGUAIO", "UF_X10=EX"},
       {"CNPJ_X04", "CPF_X05"}},
      {"endereço do destinatário e e-mail de até 60",
       {nota("ID_ENTIDADE_DEST = 9101")},
       {"XLGR_E06=RUA DO GADO", "NRO_E07=55", "XBAIRRO_E09=CENTRO", "XMUN_E11=CAMPINAS", "CEP_E13=13010000",
        "CPAIS_E14=1058", "XPAIS_E15=BRASIL", "FONE_E16=1933334444",
        "EMAIL_E19=faturamento.bomboi.frigorifico.carnes@empresa-de-exemplo-lon"},
       {}},
      {"contingência: data e justificativa",
       {nota("FORMA_EMISSAO = 5, DATA_CONTINGENCIA = TO_DATE('05/01/2026 11:00:00', 'DD/MM/YYYY HH24:MI:SS'), "
             "JUSTIFICATIVA_CONTINGENCIA = 'SEFAZ FORA DO AR HA MAIS DE UMA HORA'")},
       {"TPEMIS_B22=5", "DHCONT_B28=2026-01-05T11:00:00", "XJUST_B29=SEFAZ FORA DO AR HA MAIS DE UMA HORA"},
       {}},
      {"emissão normal: sem data de contingência",
       {nota("DATA_CONTINGENCIA = SYSDATE, JUSTIFICATIVA_CONTINGENCIA = 'X'")},
       {},
       {"DHCONT_B28", "XJUST_B29"}},
      {"saída, volumes e contato do responsável técnico",
       {nota("DATA_SAIDA_ENTRADA = TO_DATE('06/01/2026 07:15:00', 'DD/MM/YYYY HH24:MI:SS'), QUANTIDADE_VOLUMES = 12, "
             "ESPECIE_VOLUMES = 'CAIXA', PESO_LIQUIDO = 100, PESO_BRUTO = 112.5"),
        "UPDATE TALVO_NFE.PARAMETROS SET CNPJ_RESP_TECNICO = '99888777000166', CONTATO_RESP_TECNICO = 'SUPORTE', "
        "EMAIL_RESP_TECNICO = 'suporte@exemplo.com', FONE_RESP_TECNICO = '4533334444'",
        "UPDATE TALVO_FIS.EMPRESA SET INSCRICAO_ESTADUAL = '123.456.789.110', FANTASIA = 'DEMO', "
        "REGIME_TRIBUTARIO = 3 WHERE CODIGO_EMPRESA = 1"},
       {"DHSAIENT_B10=2026-01-06T07:15:00", "QVOL_X27=12", "ESP_X28=CAIXA", "PESOL_X31=100.000",
        "PESOB_X32=112.500", "CNPJ_ZD02=99888777000166", "XCONTATO_ZD04=SUPORTE", "EMAIL_ZD05=suporte@exemplo.com",
        "FONE_ZD06=4533334444", "IE_C17=123456789110", "XFANT_C04=DEMO", "CRT_C21=3"},
       {}},
  });
}

}  // namespace
}  // namespace edoc
