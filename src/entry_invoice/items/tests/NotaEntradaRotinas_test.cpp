// NotaEntradaRotinas_test.cpp - the items' tax checks and DIFAL routines on a
// private suite database, with the item row in memory behind real edits and
// boxes; messages read from the dialog transcript.
#include "entry_invoice/items/U_NotaEntradaRotinas.h"

#include "core/tests/BancoSuite.h"
#include "platform/db/MemoryData.h"
#include "platform/vcl/DBCtrls.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/ScriptedDriver.h"

#include <string>

using namespace entry_invoice;
using platform::Variant;
using platform::db::TFieldType;
using platform::vcl::TMsgDlgType;

namespace {

// Each name here becomes a float field of the row and is bound by that same name to one edit in
// SetUp. A value added here therefore also needs its edit and its SetDataField line, or no control
// will show it.
constexpr const char* kCamposValor[] = {
    "ICMS", "VALOR_ICMS_NFE", "IPI", "VALOR_IPI_NFE", "ALIQUOTA_PERCENTUAL_PIS", "VALOR_PIS_NFE",
    "ALIQUOTA_PERCENTUAL_COFINS", "VALOR_COFINS_NFE", "BASE_CALCULO_ISS", "ALIQUOTA_ISS", "VALOR_ISS"};
// The order matters: SetUp pairs entry i with box i of its own array (ICMS, IPI, PIS, COFINS,
// ISS). Moving a name without moving the box would tie a tick to another tax's field.
constexpr const char* kCamposLiberado[] = {"LIBERADO_VALOR_ICMS_NFE1", "LIBERADO_VALOR_IPI_NFE1",
                                           "LIBERADO_VALOR_PIS_NFE1", "LIBERADO_VALOR_COFINS_NFE1",
                                           "LIBERADO_VALOR_ISS1"};

// The item row being edited, with the editor's edits and boxes bound to it.
class Rotinas : public core::teste::BancoSuite {
 protected:
  // The fields must exist before Open, and the row must be there before the controls are used. The
  // row is appended and never posted by these tests, so each check runs against a row still being
  // edited, as it would in the editor.
  void SetUp() override {
    BancoSuite::SetUp();
    for (const char* c : kCamposValor) item.AddField(c, TFieldType::ftFloat);
    for (const char* c : kCamposLiberado) item.AddField(c, TFieldType::ftInteger);
    item.AddField("DESCRICAO_TIPO_CREDITO", TFieldType::ftString, 200);
    item.AddField("DESCRICAO_BASE_CREDITO", TFieldType::ftString, 200);
    item.Open();
    // Append leaves the data set in insert state, so poe can write a field straight away without a
    // call to Edit before it.
    item.Append();
    fonte.SetDataSet(&item);
    // All the edits share one data source, so a value written to a field is what the matching edit
    // shows, and a value a check writes through an edit can be read back with campo.
    for (TDBEdit* e : {&icms, &valorIcms, &ipi, &valorIpi, &pis, &valorPis, &cofins, &valorCofins,
                       &baseIss, &aliquotaIss, &valorIss})
      e->SetDataSource(&fonte);
    icms.SetDataField("ICMS");
    valorIcms.SetDataField("VALOR_ICMS_NFE");
    ipi.SetDataField("IPI");
    valorIpi.SetDataField("VALOR_IPI_NFE");
    pis.SetDataField("ALIQUOTA_PERCENTUAL_PIS");
    valorPis.SetDataField("VALOR_PIS_NFE");
    cofins.SetDataField("ALIQUOTA_PERCENTUAL_COFINS");
    valorCofins.SetDataField("VALOR_COFINS_NFE");
    baseIss.SetDataField("BASE_CALCULO_ISS");
    aliquotaIss.SetDataField("ALIQUOTA_ISS");
    valorIss.SetDataField("VALOR_ISS");
    TDBCheckBox* caixas[] = {&liberadoIcms, &liberadoIpi, &liberadoPis, &liberadoCofins, &liberadoIss};
    // Position is the link between the two arrays: box 0 gets LIBERADO_VALOR_ICMS_NFE1 and box 4
    // gets LIBERADO_VALOR_ISS1. The bound 5 must follow both arrays if a tax is added.
    for (std::size_t i = 0; i < 5; ++i) {
      caixas[i]->SetDataSource(&fonte);
      caixas[i]->SetDataField(kCamposLiberado[i]);
      // The tick is stored as 1 or 0 in an integer field, so the tests tick a box by writing 1
      // with poe and find it cleared when the field reads 0.
      caixas[i]->ValueChecked = "1";
      caixas[i]->ValueUnchecked = "0";
    }
    tipoCredito.SetDataSource(&fonte);
    tipoCredito.SetDataField("DESCRICAO_TIPO_CREDITO");
    baseCredito.SetDataSource(&fonte);
    baseCredito.SetDataField("DESCRICAO_BASE_CREDITO");
    // The transcript outlives a single test, so it is emptied last; otherwise the first call to
    // mensagens could return text left by earlier work.
    platform::vcl::ClearTranscript();
  }

  double campo(const char* nome) { return item.FieldByName(nome).AsFloat(); }
  /// A PIS/COFINS situation: "code, operation, tax type, taxed at rate zero, natural persons allowed".
  void PisCofins(const std::string& valores) {
    // The five values are pasted into the statement as SQL literals, so the caller supplies the
    // quotes and may pass NULL, as in "'51', 'E', 1, 0, NULL".
    Exec("INSERT INTO TALVO_FIS.SITUACAO_TRIBUTARIA_PIS_COFINS (CODIGO_SITUACAO_PIS_COFINS, OPERACAO, "
         "CODIGO_TIPO_TRIBUTACAO, TRIBUTADO_ALIQUOTA_ZERO, PERMITE_PESSOA_FISICA) VALUES (" + valores + ")");
  }
  // Taking a Variant lets a case write a null as well as a number, which the null rate in the ISS
  // table depends on.
  void poe(const char* nome, const Variant& v) { item.FieldByName(nome).SetValue(v); }
  /// The messages shown since the last call, "|"-joined.
  std::string mensagens() {
    // Because the texts are joined, comparing with one message also proves that no second one
    // followed it, and comparing with an empty string proves silence. Reading empties the
    // transcript, so a second call in a row returns nothing.
    std::string r;
    for (const auto& e : platform::vcl::Transcript()) r += (r.empty() ? "" : "|") + e.text;
    platform::vcl::ClearTranscript();
    return r;
  }

  platform::vcl::TScriptedDriver script;
  // Members are destroyed in reverse order of declaration, so the edits and boxes go first, then
  // the source, then the data set. Keep this order: the controls hold pointers to the source, and
  // the source holds one to the data set.
  platform::db::TRxMemoryData item;
  platform::db::TDataSource fonte;
  TDBEdit icms, valorIcms, ipi, valorIpi, pis, valorPis, cofins, valorCofins, baseIss, aliquotaIss,
      valorIss;
  TDBCheckBox liberadoIcms, liberadoIpi, liberadoPis, liberadoCofins, liberadoIss;
  TDBText tipoCredito, baseCredito;
};

// The state the checks leave a value edit in.
void esperaValorAberto(const TDBEdit& valor, bool aberto) {
  // An open value is writable, in the released colour with black text; a locked one is read-only
  // on the button-face colour. Enabled is a separate state that this helper does not look at, so
  // tests that care about it check it themselves.
  EXPECT_EQ(valor.ReadOnly(), !aberto);
  EXPECT_EQ(valor.Color(), aberto ? kCorLiberado : platform::vcl::clBtnFace);
  EXPECT_EQ(valor.Font().Color, aberto ? platform::vcl::clBlack : kCorTextoBloqueado);
}

// ---- field toggles -------------------------------------------------------------------

TEST_F(Rotinas, LiberaCampoSegueACaixaEAsDuasBases) {
  EXPECT_TRUE(LiberaCampoImposto(valorIcms, nullptr));
  EXPECT_FALSE(valorIcms.ReadOnly());  // no box: left as it was
  // The tick goes in through the field, not the box, so the call sees it only by way of the box's
  // data binding.
  poe("LIBERADO_VALOR_ICMS_NFE1", Variant(1));
  LiberaCampoImposto(valorIcms, &liberadoIcms);
  esperaValorAberto(valorIcms, true);
  poe("LIBERADO_VALOR_ICMS_NFE1", Variant(0));
  LiberaCampoImposto(valorIcms, &liberadoIcms);
  esperaValorAberto(valorIcms, false);

  // `marcado` is the tick before the call, `caixa` whether the box may be used afterwards, and
  // `aberto` whether the value may be typed. The value opens only when base and rate are both
  // positive and the box is ticked.
  struct Caso {
    const char* nome;
    Variant base, aliquota;
    int marcado;
    bool caixa, aberto;
  } const casos[] = {
      {"ambas positivas, marcada", Variant(100.0), Variant(5.0), 1, true, true},
      {"ambas positivas, desmarcada", Variant(100.0), Variant(5.0), 0, true, false},
      {"base zero desmarca", Variant(0.0), Variant(5.0), 1, false, false},
      {"aliquota nula desmarca", Variant(100.0), Variant::Null(), 1, false, false},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    poe("BASE_CALCULO_ISS", c.base);
    poe("ALIQUOTA_ISS", c.aliquota);
    poe("LIBERADO_VALOR_ISS1", Variant(c.marcado));
    // The answer is true even in the rows that end locked: this routine sets the state of the
    // controls and does not refuse the item.
    EXPECT_TRUE(LiberaCampoValorImposto(baseIss, aliquotaIss, valorIss, &liberadoIss));
    EXPECT_EQ(liberadoIss.Enabled(), c.caixa);
    // A tick survives only while the box stays enabled. With base 0 and rate 5 the row goes in
    // ticked (1), the box ends disabled, and the expected tick is 1 == 1 && false, that is,
    // cleared.
    EXPECT_EQ(liberadoIss.Checked(), c.marcado == 1 && c.caixa);
    esperaValorAberto(valorIss, c.aberto);
  }
}

// ---- ICMS situation --------------------------------------------------------------------

class SituacaoICMS : public Rotinas {
 protected:
  // '000' and '051' share tax type 1 and differ only in DIFERIMENTO, and the two categories differ
  // only in RESSARCIMENTO_ST. A different outcome between such rows can thus be traced to that one
  // column.
  void SetUp() override {
    Rotinas::SetUp();
    for (const char* sql : {
             "INSERT INTO TALVO_FIS.SITUACAO_TRIBUTARIA (CODIGO_SITUACAO_TRIBUTARIA, CODIGO_TIPO_TRIBUTACAO, "
             "DIFERIMENTO) VALUES ('000', 1, 0)",
             "INSERT INTO TALVO_FIS.SITUACAO_TRIBUTARIA (CODIGO_SITUACAO_TRIBUTARIA, CODIGO_TIPO_TRIBUTACAO, "
             "DIFERIMENTO) VALUES ('051', 1, 1)",
             "INSERT INTO TALVO_FIS.SITUACAO_TRIBUTARIA (CODIGO_SITUACAO_TRIBUTARIA, CODIGO_TIPO_TRIBUTACAO, "
             "DIFERIMENTO) VALUES ('040', 2, 0)",
             "INSERT INTO TALVO_FIS.SITUACAO_TRIBUTARIA (CODIGO_SITUACAO_TRIBUTARIA, CODIGO_TIPO_TRIBUTACAO, "
             "DIFERIMENTO) VALUES ('090', 3, 0)",
             "INSERT INTO TALVO_MAT.CATEGORIA_NOTA_ENTRADA (SEQUENCIAL_CATEGORIA_ENTRADA, RESSARCIMENTO_ST) "
             "VALUES (1, 0)",
             "INSERT INTO TALVO_MAT.CATEGORIA_NOTA_ENTRADA (SEQUENCIAL_CATEGORIA_ENTRADA, RESSARCIMENTO_ST) "
             "VALUES (2, 1)",
         })
      Exec(sql);
  }
};

// The text is compared whole, accents and punctuation included, so a change of wording in the
// routine has to be made here too.
constexpr const char* kAliquotaICMS = "A alíquota de ICMS deve ser maior que zero. Por favor verifique!";
constexpr const char* kValorICMS = "O valor de ICMS deve ser maior que zero. Por favor verifique!";

// Every row expects the answer true, including those that show a message: for ICMS a missing rate
// or value only warns, while the IPI and PIS/COFINS checks refuse the item for it.
TEST_F(SituacaoICMS, EstadoDasEditsEDaCaixa) {
  struct Caso {
    const char* nome;
    const char* cst;
    // True stands for the check made when saving, false for leaving a field. Saving asks for the
    // missing numbers; with rate and value both 0 just the rate message appears, so the rate is
    // looked at first and the value is not reported as well.
    bool mensagens;
    // Either of these above zero changes how the situation is judged. "040" while saving normally
    // keeps 12 and 60, but with transferencia at 1 the same call locks the rate and zeroes both.
    double transferencia, regime;
    // The category arrives as text. "x" is not a number, yet it is accepted and behaves like a
    // category without ST reimbursement: the missing rate is still reported.
    const char* categoria;
    double aliquota, valor;
    // expected
    const char* mensagem;
    bool aliquotaAberta;
    double aliquotaDepois, valorDepois;
    bool caixa, valorAberto;
  } const casos[] = {
      // taxed: the rate stays open; the box is offered
      {"tributada", "000", false, 0, 0, "1", 12, 60, "", true, 12, 60, true, true},
      {"sem aliquota avisa", "000", true, 0, 0, "1", 0, 0, kAliquotaICMS, true, 0, 0, true, true},
      {"sem valor avisa", "000", true, 0, 0, "1", 12, 0, kValorICMS, true, 12, 0, true, true},
      {"diferida nao pede valor", "051", true, 0, 0, "1", 12, 0, "", true, 12, 0, true, true},
      {"ressarcimento de ST nao pede", "000", true, 0, 0, "2", 0, 0, "", true, 0, 0, true, true},
      {"categoria que nao e numero", "000", true, 0, 0, "x", 0, 0, kAliquotaICMS, true, 0, 0, true, true},
      // untaxed: locked and zeroed at the exits, left alone by the save check
      {"nao tributada na saida do campo", "040", false, 0, 0, "1", 12, 60, "", false, 0, 0, false, false},
      {"nao tributada ao gravar", "040", true, 0, 0, "1", 12, 60, "", true, 12, 60, false, false},
      // transfer or special regime: "090" keeps the rate and the box
      {"transferencia 090", "090", false, 1, 0, "1", 12, 60, "", true, 12, 60, true, true},
      {"transferencia outra", "040", true, 1, 0, "1", 12, 60, "", false, 0, 0, false, false},
      {"regime especial 090", "090", true, 0, 1, "1", 12, 60, "", true, 12, 60, true, true},
      {"090 sem transferencia", "090", false, 0, 0, "1", 12, 60, "", false, 0, 0, false, false},
  };
  // The enabled state of the rate edit and of the box is not reset between rows. The exit with
  // "040" leaves the rate locked and the very next row expects it open, so the routine itself has
  // to reopen it; the order of the rows is part of the test.
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    poe("ICMS", Variant(c.aliquota));
    poe("VALOR_ICMS_NFE", Variant(c.valor));
    // The box always starts ticked, so a 0 found afterwards can only come from the call clearing
    // it.
    poe("LIBERADO_VALOR_ICMS_NFE1", Variant(1));
    EXPECT_TRUE(ValidaSituacaoTributariaICMS(c.cst, c.mensagens, icms, c.transferencia, valorIcms,
                                             &liberadoIcms, c.categoria, c.regime));
    EXPECT_EQ(mensagens(), c.mensagem);
    EXPECT_EQ(icms.Enabled(), c.aliquotaAberta);
    EXPECT_EQ(icms.Color(), c.aliquotaAberta ? platform::vcl::clWindow : platform::vcl::clMenu);
    EXPECT_DOUBLE_EQ(campo("ICMS"), c.aliquotaDepois);
    EXPECT_DOUBLE_EQ(campo("VALOR_ICMS_NFE"), c.valorDepois);
    EXPECT_EQ(liberadoIcms.Enabled(), c.caixa);
    // Disabling the box must also write 0 to the row. If only the control changed, the item would
    // keep a release that its situation does not allow.
    EXPECT_DOUBLE_EQ(campo("LIBERADO_VALOR_ICMS_NFE1"), c.caixa ? 1 : 0);
    esperaValorAberto(valorIcms, c.valorAberto);
  }
}

// An unknown code is the one ICMS case here that answers false, and it reports its error although
// messages were turned off. A null box is accepted on this path.
TEST_F(SituacaoICMS, SituacaoDesconhecidaRecusaMesmoSemMensagensENadaMuda) {
  poe("ICMS", Variant(12.0));
  poe("VALOR_ICMS_NFE", Variant(60.0));
  // Known situations can reopen the rate edit, so it is locked beforehand: finding it still locked
  // shows that the refusal came before any control was touched.
  icms.SetEnabled(false);
  EXPECT_FALSE(ValidaSituacaoTributariaICMS("999", false, icms, 0, valorIcms, nullptr, "1", 0));
  // Size and type are read first because mensagens empties the transcript. The size is asserted,
  // not merely expected, so that index 0 is never read from an empty list.
  ASSERT_EQ(platform::vcl::Transcript().size(), 1u);
  EXPECT_EQ(platform::vcl::Transcript()[0].type, TMsgDlgType::mtError);
  EXPECT_EQ(mensagens(), "Código Situação Tributária de ICMS não cadastrado. Por Favor verifique!");
  EXPECT_FALSE(icms.Enabled());
  EXPECT_DOUBLE_EQ(campo("ICMS"), 12);
  EXPECT_DOUBLE_EQ(campo("VALOR_ICMS_NFE"), 60);
}

// ---- IPI and PIS/COFINS situations -------------------------------------------------------

class SituacoesIPIPisCofins : public Rotinas {
 protected:
  // IPI codes '00', '01' and '02' differ only in the rate-zero flag (0, 1 and NULL), which shows
  // that NULL counts as not set. Code '50' is an exit here and an entry in the PIS/COFINS table,
  // so the two lookups must not be mixed.
  void SetUp() override {
    Rotinas::SetUp();
    // code, operation, tax type, taxed at rate zero
    for (const char* v : {"'00', 'E', 1, 0", "'01', 'E', 1, 1", "'02', 'E', 1, NULL", "'49', 'E', 2, 0",
                          "'50', 'S', 1, 0"})
      Exec(std::string("INSERT INTO TALVO_FIS.SITUACAO_TRIBUTARIA_IPI (CODIGO_SITUACAO_IPI, OPERACAO, "
                       "CODIGO_TIPO_TRIBUTACAO, TRIBUTADO_ALIQUOTA_ZERO) VALUES (") + v + ")");
    for (const char* v : {"'50', 'E', 1, 0, 0", "'73', 'E', 1, 1, 0", "'70', 'E', 2, 0, 1", "'98', 'E', 3, 0, 1",
                          "'01', 'S', 1, 0, 1", "'99', 'E', 4, 0, 1"})
      PisCofins(v);
  }
};

TEST_F(SituacoesIPIPisCofins, IPI) {
  struct Caso {
    const char* nome;
    const char* cst;
    bool mensagens;
    double aliquota, valor;
    // Unlike ICMS, a missing rate or value gives false. Rate 0 with value 5 under "00" is refused,
    // while "01", flagged as taxed at rate zero, accepts 0 and 0.
    bool resposta;
    const char* mensagem;
    bool aliquotaAberta;
    double aliquotaDepois, valorDepois;
    // Being taxed at rate zero and being exempt both zero the numbers when the field is left (10
    // and 5 become 0 and 0), but only the exempt code "49" takes the box away as well, and it does
    // so on saving too.
    bool caixa;
  } const casos[] = {
      {"desconhecida", "77", false, 10, 5, false,
       "Código Situação Tributária de IPI não cadastrado. Por Favor verifique!", true, 10, 5, true},
      {"de saida", "50", false, 10, 5, false,
       "Código Situação Tributária de IPI informado não é de operações de entrada. Por Favor verifique!",
       true, 10, 5, true},
      // taxed: rate and value required by the save check
      {"sem aliquota", "00", true, 0, 5, false, "A alíquota de IPI deve ser maior que zero. Por favor verifique!",
       true, 0, 5, true},
      {"sem valor", "00", true, 10, 0, false, "O valor de IPI deve ser maior que zero. Por favor verifique!",
       true, 10, 0, true},
      {"tributada", "00", true, 10, 5, true, "", true, 10, 5, true},
      {"aliquota zero nula pede", "02", true, 0, 0, false,
       "A alíquota de IPI deve ser maior que zero. Por favor verifique!", true, 0, 0, true},
      // taxed at rate zero: nothing required; locked at the exits only
      {"aliquota zero ao gravar", "01", true, 0, 0, true, "", true, 0, 0, true},
      {"aliquota zero na saida", "01", false, 10, 5, true, "", false, 0, 0, true},
      {"isenta na saida", "49", false, 10, 5, true, "", false, 0, 0, false},
      {"isenta ao gravar", "49", true, 10, 5, true, "", true, 10, 5, false},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    // The edit and the box are opened again for each row, because the refused rows expect them as
    // they were before the call. Without this a lock left by an earlier row would be taken for the
    // result of the current one.
    ipi.SetEnabled(true);
    liberadoIpi.SetEnabled(true);
    poe("IPI", Variant(c.aliquota));
    poe("VALOR_IPI_NFE", Variant(c.valor));
    poe("LIBERADO_VALOR_IPI_NFE1", Variant(1));
    EXPECT_EQ(ValidaSituacaoTributariaIPI(c.cst, c.mensagens, ipi, valorIpi, &liberadoIpi), c.resposta);
    EXPECT_EQ(mensagens(), c.mensagem);
    EXPECT_EQ(ipi.Enabled(), c.aliquotaAberta);
    EXPECT_DOUBLE_EQ(campo("IPI"), c.aliquotaDepois);
    EXPECT_DOUBLE_EQ(campo("VALOR_IPI_NFE"), c.valorDepois);
    EXPECT_EQ(liberadoIpi.Enabled(), c.caixa);
    // The value edit is judged only when the situation is accepted. The box was ticked above, so
    // the value is open exactly when the box is still enabled.
    if (c.resposta) esperaValorAberto(valorIpi, c.caixa);
  }
}

TEST_F(SituacoesIPIPisCofins, PisCofins) {
  struct Caso {
    const char* nome;
    const char* cst;
    bool mensagens;
    // Only the PIS rate and the COFINS value vary; the PIS value stays at 16.5 and the COFINS rate
    // at 7.6. One missing number in either tax is thus enough to refuse the pair.
    double aliquotaPis, valorCofins;
    bool resposta;
    const char* mensagem;
    bool abertas;
    double zeradas;  // 1 when the four fields keep their values, 0 when zeroed
    bool caixas;
  } const casos[] = {
      {"desconhecida", "77", false, 1.65, 7.6, false,
       "Código Situação Tributária de PIS/Cofins não cadastrado. Por Favor verifique!", true, 1, true},
      // the boxes still follow the type
      {"de saida", "01", false, 1.65, 7.6, false,
       "Código Situação Tributária de PIS/Cofins informado não é de operações de entrada. Por Favor verifique!",
       true, 1, true},
      {"sem aliquota de PIS", "50", true, 0, 7.6, false,
       "A alíquota de PIS/Cofins deve ser maior que zero. Por favor verifique!", true, 1, true},
      {"sem valor de COFINS", "50", true, 1.65, 0, false,
       "O valor de PIS/Cofins deve ser maior que zero. Por favor verifique!", true, 1, true},
      {"tributada", "50", true, 1.65, 7.6, true, "", true, 1, true},
      {"outras operacoes", "98", false, 1.65, 7.6, true, "", true, 1, true},
      // type 2 or rate zero: zeroed and locked, even by the save check
      {"sem credito ao gravar", "70", true, 1.65, 7.6, true, "", false, 0, false},
      {"aliquota zero", "73", false, 1.65, 7.6, true, "", false, 0, true},
      // any other type refuses, and now says why
      {"tipo desconhecido", "99", true, 1.65, 7.6, false,
       "Código Situação Tributária de PIS/Cofins 99 tem o tipo de tributação 4, que não é 1, 2 nem 3. "
       "Por Favor verifique o cadastro de Situação Tributária de Pis/Cofins!",
       true, 1, false},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    for (TDBEdit* e : {&pis, &valorPis, &cofins, &valorCofins}) e->SetEnabled(true);
    liberadoPis.SetEnabled(true);
    liberadoCofins.SetEnabled(true);
    poe("ALIQUOTA_PERCENTUAL_PIS", Variant(c.aliquotaPis));
    poe("VALOR_PIS_NFE", Variant(16.5));
    poe("ALIQUOTA_PERCENTUAL_COFINS", Variant(7.6));
    poe("VALOR_COFINS_NFE", Variant(c.valorCofins));
    // PIS goes in ticked and COFINS unticked, so one pass covers both states: with the boxes
    // enabled, the PIS value opens and the COFINS value stays read-only.
    poe("LIBERADO_VALOR_PIS_NFE1", Variant(1));
    poe("LIBERADO_VALOR_COFINS_NFE1", Variant(0));
    EXPECT_EQ(ValidaSituacaoTributariaPisCofins(c.cst, c.mensagens, pis, valorPis, cofins, valorCofins,
                                                &liberadoPis, &liberadoCofins),
              c.resposta);
    EXPECT_EQ(mensagens(), c.mensagem);
    // Enabled and read-only move independently here. Code "73" disables all four edits but keeps
    // the boxes, while "99" leaves the edits enabled and disables the boxes, which makes the
    // values read-only.
    for (TDBEdit* e : {&pis, &valorPis, &cofins, &valorCofins}) EXPECT_EQ(e->Enabled(), c.abertas);
    // `zeradas` is a factor: 1.65 * 1 keeps the rate and 1.65 * 0 expects it cleared.
    EXPECT_DOUBLE_EQ(campo("ALIQUOTA_PERCENTUAL_PIS"), c.aliquotaPis * c.zeradas);
    EXPECT_DOUBLE_EQ(campo("VALOR_PIS_NFE"), 16.5 * c.zeradas);
    EXPECT_DOUBLE_EQ(campo("VALOR_COFINS_NFE"), c.valorCofins * c.zeradas);
    EXPECT_EQ(liberadoPis.Enabled(), c.caixas);
    EXPECT_EQ(liberadoCofins.Enabled(), c.caixas);
    // The right side is a std::string so that the texts are compared, not two pointers. The
    // unknown code has no tax type to set the value edits by, so their state is not asserted for
    // it.
    if (c.cst != std::string("77")) {
      esperaValorAberto(valorPis, c.caixas);  // ticked
      esperaValorAberto(valorCofins, false);  // not ticked
    }
  }
}

// ---- CFOP, credits, natural persons -------------------------------------------------------

TEST_F(Rotinas, CFOPDeEntrada) {
  Exec("INSERT INTO TALVO_MAT.NATUREZA_OPERACAO (CODIGO_NATUREZA_OPERACAO, TIPO_NATUREZA, OPERACAO) "
       "VALUES (1102, 'DE', 'E')");
  Exec("INSERT INTO TALVO_MAT.NATUREZA_OPERACAO (CODIGO_NATUREZA_OPERACAO, TIPO_NATUREZA, OPERACAO) "
       "VALUES (5102, 'DS', 'S')");
  EXPECT_TRUE(ValidaCFOPEntrada(1102));
  EXPECT_EQ(mensagens(), "");
  EXPECT_FALSE(ValidaCFOPEntrada(5102));
  EXPECT_EQ(mensagens(), "O CFOP informado não é de Entrada! Por favor, verifique! ");
  // Zero means that no CFOP was given and has a message of its own, distinct from the one for a
  // code that exists but is an exit.
  EXPECT_FALSE(ValidaCFOPEntrada(0));
  EXPECT_EQ(mensagens(), "É necessário informar um CFOP válido! Por favor verifique!");
}

TEST_F(Rotinas, CreditoPermitidoPeloCFOP) {
  // Both credit bases exist, but base 2 is linked to CFOP 1101 only. Its refusal for 1102
  // therefore comes from the missing link, not from an unknown credit.
  for (const char* sql : {
           "INSERT INTO TALVO_FIS.TIPO_CREDITO_PIS_COFINS (CODIGO_CREDITO, DESCRICAO) VALUES (101, 'Alíquota básica')",
           "INSERT INTO TALVO_FIS.TIPO_CREDITO_CFOP (CODIGO_TIPO_CREDITO, CODIGO_NATUREZA_OPERACAO) VALUES (101, 1102)",
           "INSERT INTO TALVO_FIS.BASE_CREDITO_PIS_COFINS (CODIGO_CREDITO, DESCRICAO) "
           "VALUES (1, 'Aquisição de bens para revenda')",
           "INSERT INTO TALVO_FIS.BASE_CREDITO_PIS_COFINS (CODIGO_CREDITO, DESCRICAO) "
           "VALUES (2, 'Aquisição de bens insumo')",
           "INSERT INTO TALVO_FIS.BASE_CREDITO_CFOP (CODIGO_BASE_CREDITO, CODIGO_NATUREZA_OPERACAO) VALUES (1, 1102)",
           "INSERT INTO TALVO_FIS.BASE_CREDITO_CFOP (CODIGO_BASE_CREDITO, CODIGO_NATUREZA_OPERACAO) VALUES (2, 1101)",
       })
    Exec(sql);
  EXPECT_TRUE(ValidaTipoCreditoPisCofins(tipoCredito, 1102, 101));
  EXPECT_TRUE(ValidaBaseCreditoPisCofins(baseCredito, 1102, 1));
  EXPECT_EQ(mensagens(), "");
  EXPECT_EQ(item.FieldByName("DESCRICAO_TIPO_CREDITO").AsString(), "Alíquota básica");
  EXPECT_EQ(item.FieldByName("DESCRICAO_BASE_CREDITO").AsString(), "Aquisição de bens para revenda");

  // a credit of another CFOP, and none at all
  EXPECT_FALSE(ValidaBaseCreditoPisCofins(baseCredito, 1102, 2));
  EXPECT_EQ(mensagens(), "Base de Crédito não permitido para o CFOP 1102! ");
  // The accepted call above filled this description, so finding it empty shows that a refusal also
  // clears the old text, which would otherwise describe a credit the item does not have.
  EXPECT_EQ(item.FieldByName("DESCRICAO_BASE_CREDITO").AsString(), "");
  EXPECT_FALSE(ValidaTipoCreditoPisCofins(tipoCredito, 1102, 0));
  EXPECT_EQ(mensagens(), "Tipo de Crédito não permitido para o CFOP 1102! ");
  EXPECT_EQ(item.FieldByName("DESCRICAO_TIPO_CREDITO").AsString(), "");
}

TEST_F(Rotinas, PessoaFisicaSoComSituacaoQuePermite) {
  for (const char* sql : {
           "INSERT INTO TALVO_VEN.ENTIDADE (ID_ENTIDADE, TIPO_ENTIDADE) VALUES (1, 'F')",
           "INSERT INTO TALVO_VEN.ENTIDADE (ID_ENTIDADE, TIPO_ENTIDADE) VALUES (2, 'J')",
           "INSERT INTO TALVO_MAT.FORNECEDOR (CODIGO_FORNECEDOR, ID_ENTIDADE) VALUES (10, 1)",
           "INSERT INTO TALVO_MAT.FORNECEDOR (CODIGO_FORNECEDOR, ID_ENTIDADE) VALUES (20, 2)",
       })
    Exec(sql);
  // A NULL permission must count as not allowed, which code '51' is there to show.
  for (const char* v : {"'50', 'E', 1, 0, 0", "'51', 'E', 1, 0, NULL", "'70', 'E', 2, 0, 1"}) PisCofins(v);
  struct Caso {
    const char* nome;
    const char* cst;
    // Suppliers 10 and 20 lead through their entity to a natural person ('F') and a company ('J').
    // Number 99 has no row, and an unknown supplier or situation passes: this check refuses only
    // when it finds a natural person together with a situation that does not permit one.
    double fornecedor;
    bool resposta;
  } const casos[] = {
      {"pessoa fisica, nao permite", "50", 10, false},
      {"pessoa fisica, permissao nula", "51", 10, false},
      {"pessoa fisica, permite", "70", 10, true},
      {"pessoa juridica", "50", 20, true},
      {"fornecedor desconhecido", "50", 99, true},
      {"situacao desconhecida", "77", 10, true},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    EXPECT_EQ(ValidaPessoaFisicaPisCofins(c.cst, c.fornecedor), c.resposta);
    // This is a reference to the live transcript, not a copy, so everything is read from it before
    // the clear at the end of the loop. The size assertion guards t[0].
    const auto& t = platform::vcl::Transcript();
    ASSERT_EQ(t.size(), c.resposta ? 0u : 1u);
    if (!c.resposta) {
      EXPECT_EQ(t[0].kind, platform::vcl::DialogKind::MessageBox);
      EXPECT_EQ(t[0].caption, "..:: Atenção ::..");
      EXPECT_EQ(t[0].type, TMsgDlgType::mtWarning);
      EXPECT_EQ(t[0].text, std::string("Situação Tributária ") + c.cst +
                               " de Pis/Cofins não permitida para pessoa física!\r\n"
                               "Verifique o parâmetro \"Permite Lançamento para Pessoa Fisica\" no "
                               "cadastro de Situação Tributária de Pis/Cofins.");
    }
    platform::vcl::ClearTranscript();
  }
}

// ---- ICMS relief ----------------------------------------------------------------------------

TEST(CalculaICMSDesonerado, Tabela) {
  struct Caso {
    const char* nome;
    // `desoneracao` is a percentage of the tax, not of the base: 1000 at 12% gives 120, of which
    // 10% is relieved (12.00), leaving 108.00.
    double base, icms, desoneracao, valor, desonerado;
  } const casos[] = {
      {"caso do cadastro", 1000, 12, 10, 108.00, 12.00},
      {"sem desoneracao", 1000, 12, 0, 120, 0},
      {"desoneracao total", 1000, 12, 100, 0, 120},
      // halves go to the even cent: 0.125 -> 0.12
      {"meio no valor", 1, 12.5, 0, 0.12, 0},
      {"meio no desonerado", 1, 12.5, 100, 0, 0.12},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    // The outputs start at -1 so that an expected 0 proves the routine wrote it. The difference
    // matters in the rows without relief and with total relief.
    double valor = -1, desonerado = -1;
    CalculaICMSDesonerado(valor, desonerado, c.base, c.icms, c.desoneracao);
    EXPECT_DOUBLE_EQ(valor, c.valor);
    EXPECT_DOUBLE_EQ(desonerado, c.desonerado);
  }
}

// ---- DIFAL ------------------------------------------------------------------------------------

class Difal : public Rotinas {
 protected:
  // Each source of the form gets its own letter, so the answer tells where it came from: 'X' is
  // the classification's exception, 'Y' the supplier's form. The configuration row sets both the
  // unified invoice and a start date, and the rules are used only when both are there.
  void SetUp() override {
    Rotinas::SetUp();
    Exec("INSERT INTO TALVO.CONFIG_TALVO (ATIVA_NOTA_ENTRADA_UNIFICADA, INICIO_IMPOSTO_ENTRADA_AUTO) "
         "VALUES (1, TO_DATE('01/01/2024', 'DD/MM/YYYY'))");
    Exec("INSERT INTO TALVO_MAT.FORNECEDOR (CODIGO_FORNECEDOR, FORMA_CALCULO_DIFAL) VALUES (10, 'Y')");
    Exec("INSERT INTO TALVO_MAT.FORNECEDOR (CODIGO_FORNECEDOR, FORMA_CALCULO_DIFAL) VALUES (11, NULL)");
    // Classification 31 has a form, 'Z', but its exception flag is 0, so 'Z' must never be the
    // answer; material 101 uses it to fall through to the supplier.
    for (const char* v : {"30, 1, 'X'", "31, 0, 'Z'"})
      Exec(std::string("INSERT INTO TALVO_FIS.CLASSIFICACAO_FISCAL (ID_CLASSIFICACAO_FISCAL, "
                       "POSSUI_EXCECAO_REGRA_DIFAL, FORMA_CALCULO_DIFAL) VALUES (") + v + ")");
    Exec("INSERT INTO TALVO_MAT.MATERIAL (CODIGO_MATERIAL, ID_CLASSIFICACAO_FISCAL) VALUES (100, 30)");
    Exec("INSERT INTO TALVO_MAT.MATERIAL (CODIGO_MATERIAL, ID_CLASSIFICACAO_FISCAL) VALUES (101, 31)");
  }
  /// A rule of category 5 from SP to PR valid in 2024, with the keys given (Null = empty).
  void Regra(int id, const char* forma, Variant natureza, Variant enquadramento, Variant classificacao,
             Variant cfop = Variant::Null(), Variant cst = Variant::Null()) {
    // The keys are bound as parameters so that a Null reaches the table as an empty column. The
    // validity ends on 31/12/2024 at 18:00 on purpose, earlier in the day than the default item's
    // time.
    Exec("INSERT INTO TALVO_FIS.PARAMETRO_IMP_ENT_ICMS (ID_PARAMETRO_IMP_ENT_ICMS, "
         "SEQUENCIAL_CATEGORIA_ENTRADA, UF_ORIGEM, UF_DESTINO, NATUREZA_ESTABELECIMENTO, "
         "ENQUADRAMENTO_ESTABELECIMENTO, ID_CLASSIFICACAO_FISCAL, CODIGO_NATUREZA_OPERACAO, "
         "CODIGO_SITUACAO_TRIBUTARIA, DATA_INICIAL, DATA_FINAL, DIFAL_FORMA_CALCULO) "
         "VALUES (:id, 5, 'SP', 'PR', :n, :e, :c, :cfop, :cst, TO_DATE('01/01/2024', 'DD/MM/YYYY'), "
         "TO_DATE('31/12/2024 18:00', 'DD/MM/YYYY HH24:MI'), :f)",
         {{"id", Variant(id)}, {"n", natureza}, {"e", enquadramento}, {"c", classificacao},
          {"cfop", cfop}, {"cst", cst}, {"f", Variant(forma)}});
  }
  /// The lookup for an item of the default invoice; what differs is given.
  struct Item {
    // The defaults agree with the keys the rules are given, so a case can change one field and see
    // its effect alone. Classification 3 is what rules are matched on; the exception is found
    // through the material instead, where 100 leads to classification 30.
    const char* cst = "000";
    const char* ufOrigem = "SP";
    double fornecedor = 10, material = 100, categoria = 5, natureza = 1, enquadramento = 2,
           classificacao = 3, cfop = 2102;
    // At 23:00 on the last day the item is later than the rule's 18:00 end, yet it must still
    // match: the end date counts by day.
    platform::TDateTime data = platform::EncodeDate(2024, 12, 31) + platform::EncodeTime(23, 0, 0, 0);
  };
  std::string Forma(const Item& i) {
    return BuscaFormaCalculoDifal(i.cst, i.ufOrigem, "PR", i.fornecedor, i.material, i.categoria,
                                  i.natureza, i.enquadramento, i.classificacao, i.cfop, i.data);
  }
};

TEST_F(Difal, RegrasPelaOrdemDePreferenciaDepoisClassificacaoEFornecedor) {
  // These equal the default item's nature, framing and classification, so every rule below matches
  // it and only the preference decides. Rule "I" carries 0 as framing while the item has 2, which
  // shows that a 0 in the rule counts as empty.
  const Variant n(1), e(2), c(3), nada = Variant::Null();
  // inserted from the least preferred up, so the order cannot come from the keys
  Regra(8, "I", nada, Variant(0), nada);
  Regra(7, "H", nada, e, nada);
  Regra(6, "G", nada, nada, c);
  Regra(5, "F", n, nada, nada);
  Regra(4, "E", nada, e, c);
  Regra(3, "C", n, nada, c);
  Regra(2, "B", n, e, nada);
  Regra(1, "A", n, e, c);
  // Each pass removes the rule that has just won, so the next letter must come from the next
  // preference. Nature with framing (B) beats nature with classification (C), and framing with
  // classification (E) beats nature alone (F).
  for (const char* esperada : {"A", "B", "C", "E", "F", "G", "H", "I", "X", "Y"}) {
    SCOPED_TRACE(esperada);
    EXPECT_EQ(Forma(Item{}), esperada);
    Exec("DELETE FROM TALVO_FIS.PARAMETRO_IMP_ENT_ICMS WHERE DIFAL_FORMA_CALCULO = :f",
         {{"f", Variant(esperada)}});
    // "X" is not a rule, so the delete above removes nothing for it. Dropping the material takes
    // the exception away and leaves the supplier's "Y" for the last pass.
    if (std::string(esperada) == "X") Exec("DELETE FROM TALVO_MAT.MATERIAL WHERE CODIGO_MATERIAL = 100");
  }
}

TEST_F(Difal, QuandoUmaRegraCasa) {
  struct Caso {
    const char* nome;
    // An empty key, Null or "0", on the rule or on the item restricts nothing: an item with CFOP 0
    // matches a rule for 1102, while an item with 2102 does not.
    Variant cfopRegra, cstRegra, naturezaRegra;
    Item item;
    const char* esperada;  // "R" the rule, "Y" the supplier's
  };
  const Variant nada = Variant::Null();
  // Starts from the default item and applies one change, so each row states only what sets it
  // apart.
  auto item = [](auto ajusta) {
    Item i;
    ajusta(i);
    return i;
  };
  const Caso casos[] = {
      {"cfop igual", Variant(2102), nada, nada, Item{}, "R"},
      {"cfop diferente", Variant(1102), nada, nada, Item{}, "Y"},
      {"item sem cfop", Variant(1102), nada, nada, item([](Item& i) { i.cfop = 0; }), "R"},
      {"cst diferente", nada, Variant("040"), nada, Item{}, "Y"},
      {"cst zero na regra", nada, Variant("0"), nada, Item{}, "R"},
      {"item com cst zero", nada, Variant("040"), nada, item([](Item& i) { i.cst = "0"; }), "R"},
      {"natureza diferente", nada, nada, Variant(2), Item{}, "Y"},
      {"item sem natureza", nada, nada, Variant(2), item([](Item& i) { i.natureza = 0; }), "R"},
      // the rule's own keys and its validity window
      {"outra categoria", nada, nada, nada, item([](Item& i) { i.categoria = 6; }), "Y"},
      {"outra origem", nada, nada, nada, item([](Item& i) { i.ufOrigem = "MG"; }), "Y"},
      {"ultimo dia vale o dia todo", nada, nada, nada, Item{}, "R"},
      {"depois da validade", nada, nada, nada,
       item([](Item& i) { i.data = platform::EncodeDate(2025, 1, 1); }), "Y"},
      {"antes da validade", nada, nada, nada,
       item([](Item& i) { i.data = platform::EncodeDate(2023, 12, 31); }), "Y"},
  };
  // The rules are emptied on each pass, so id 1 can be used again and a single rule is ever in
  // play.
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    Exec("DELETE FROM TALVO_FIS.PARAMETRO_IMP_ENT_ICMS");
    Regra(1, "R", c.naturezaRegra, nada, nada, c.cfopRegra, c.cstRegra);
    // With the material left in place, a rule that does not match would give "X"; without it the
    // answer falls to the supplier, and "Y" plainly means no match.
    Exec("DELETE FROM TALVO_MAT.MATERIAL");  // no classification exception in the way
    EXPECT_EQ(Forma(c.item), c.esperada);
  }
}

TEST_F(Difal, SemModoAutomaticoFicamClassificacaoEFornecedor) {
  // This rule has no optional keys and matches every item below, so any answer other than "R"
  // means that the rules were not consulted.
  Regra(1, "R", Variant::Null(), Variant::Null(), Variant::Null());
  struct Caso {
    const char* nome;
    // The change stays in force for the rows after it, so their order matters. The start date
    // cleared in the second row keeps the rules off for the next three; the last row sets it again
    // but turns the unified invoice off, showing that this flag alone is enough.
    const char* configuracao;
    Item item;
    // A supplier with an empty form gives an empty answer, while a supplier that does not exist
    // gives the default "U". Callers must be ready for both.
    const char* esperada;
  };
  auto item = [](double material, double fornecedor) {
    Item i;
    i.material = material;
    i.fornecedor = fornecedor;
    return i;
  };
  const Caso casos[] = {
      {"automatico", "", item(100, 10), "R"},
      {"sem data de inicio", "UPDATE TALVO.CONFIG_TALVO SET INICIO_IMPOSTO_ENTRADA_AUTO = NULL", item(100, 10), "X"},
      {"classificacao sem excecao", "", item(101, 10), "Y"},
      {"fornecedor sem forma", "", item(101, 11), ""},
      {"nada decide", "", item(101, 99), "U"},
      {"nota nao unificada", "UPDATE TALVO.CONFIG_TALVO SET ATIVA_NOTA_ENTRADA_UNIFICADA = 0, "
                             "INICIO_IMPOSTO_ENTRADA_AUTO = SYSDATE",
       item(999, 10), "Y"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    // An empty text means the configuration is left as the previous row had it.
    if (*c.configuracao) Exec(c.configuracao);
    EXPECT_EQ(Forma(c.item), c.esperada);
  }
}

TEST_F(Difal, DiferencialBaseEValorPeloPacote) {
  EXPECT_DOUBLE_EQ(CalculaDiferencialAliquota(12, 18), 6);
  // The result is the distance between the two rates whichever is larger: 18 and 7 give 11, not
  // -11.
  EXPECT_DOUBLE_EQ(CalculaDiferencialAliquota(18, 7), 11);
  struct Caso {
    const char* nome;
    const char* forma;
    double vm, diferencial, origem, interna, libera, informada;
    // "U" takes the difference on the base: 1000 * 6% = 60, or 900 * 6% = 54 when `libera` is 1
    // and the informed base replaces `vm`. An empty form behaves as "U". For "D", (1000 - 120) /
    // 0.82 = 1073.17, and 18% of that less the 120 of origin gives 73.17, not 6% of the base.
    double base, valor;
  } const casos[] = {
      {"unica", "U", 1000, 6, 12, 18, 0, 0, 1000, 60.00},
      {"unica, base informada", "U", 1000, 6, 12, 18, 1, 900, 900, 54.00},
      {"forma vazia", "", 1000, 6, 12, 18, 0, 0, 1000, 60.00},
      {"dupla", "D", 1000, 6, 12, 18, 0, 0, 1073.17, 73.17},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    double valor = -1, base = -1;
    // The routine returns the value before the base, the reverse of the order in the table, and
    // both are doubles, so a swap would compile.
    CalculaDifal(c.forma, valor, base, c.vm, c.diferencial, c.origem, c.interna, c.libera, c.informada);
    EXPECT_DOUBLE_EQ(base, c.base);
    EXPECT_DOUBLE_EQ(valor, c.valor);
  }
}

}  // namespace
