// ListasDocumentos_test.cpp - the manager's CT-e, trip, NFS-e and MDF-e tabs
// driven as their callers and a clerk drive them: each entry point on an
// empty and a filled list, the SEL presets, marking and inverting each row
// by its own id, the work sets, a hand-typed CT-e's tick, the trip and MDF-e
// of a manifest, and the CT-e and MDF-e observations (Yes, refusals, a
// failed write at each statement).
#include "edoc/U_eDoc.h"
#include "edoc/dialogs/U_eDocObservacao.h"

#include "edoc/tests/EDocSuite.h"
#include "platform/db/FaultInjection.h"
#include "platform/db/Query.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/cxGrid.h"

#include <string>
#include <vector>

namespace edoc {
namespace {

using namespace platform::vcl;
using platform::Variant;

// Shared base of the tests below: a fresh database seed, helpers that insert documents with fixed
// values, helpers that read a query back as text, and a fake manager that logs the requests it
// gets. Tests queue their steps in a TScriptedDriver first and call the entry point afterwards,
// because the handlers run while the form is open inside that call.
class Listas : public teste::EDocSuite {
 protected:
  void SetUp() override {
    EDocSuite::SetUp();
    // The program is pointed at the fake's own host and port, so what the forms ask the manager
    // ends up in fake.Pedidos(), where pediu() looks.
    Configura(fake.Host(), fake.Porta());
    // 9001 is the default issuer of CTe(), 9002 the foreign issuer used for CT-e 513, and 9003 the
    // recipient that CTe() writes into its rows.
    for (const char* e : {"9001, 'TRANSPORTES ALVO', '12.345.678/0001-95'", "9002, 'OUTRA TRANSPORTADORA', '98765432000110'",
                          "9003, 'FRIGORIFICO CLIENTE', '11222333000144'"})
      Exec(std::string("INSERT INTO TALVO_VEN.ENTIDADE (ID_ENTIDADE, NOME, CPF_CNPJ) VALUES (") + e + ")");
    // Category 1 is the ordinary one and category 2 has both manual flags set. The difference
    // decides whether a CT-e starts ticked and which buttons its tick leaves enabled.
    Exec("INSERT INTO TALVO_FIS.CATEGORIA_CTE (ID_CATEGORIA_CTE, DESCRICAO, DOCUMENTO_MANUAL, "
         "DOCUMENTO_EMITIDO_FORA_SISTEMA) VALUES (1, 'FRETE', 0, 0)");
    Exec("INSERT INTO TALVO_FIS.CATEGORIA_CTE (ID_CATEGORIA_CTE, DESCRICAO, DOCUMENTO_MANUAL, "
         "DOCUMENTO_EMITIDO_FORA_SISTEMA) VALUES (2, 'MANUAL', 1, 1)");
  }
  /// One CT-e of company 1 to recipient 9003.
  void CTe(int id, int numero, const char* situacao, const char* especie = "CTe", int categoria = 1, int fechado = 1,
           int emitente = 9001, const Variant& viagemPedido = Variant::Null()) {
    // The constants are relied on further down: 1500.5 is read back as the service total, and the
    // observation 'antes' is the text that must survive a refused or failed save.
    // ID_CTE_VIAGEM_PEDIDO stays NULL unless the caller links the CT-e to a trip order.
    Exec("INSERT INTO TALVO_FIS.CTE (ID_CTE, NUMERO_DOCUMENTO, SERIE, ESPECIE, SITUACAO, ID_CATEGORIA_CTE, FECHADO, "
         "EMITENTE_ID_ENTIDADE, DESTINATARIO_ID_ENTIDADE, CODIGO_EMPRESA, FORMA_EMISSAO, TIPO_CTE, "
         "VALOR_PRESTACAO_SERVICO_TOTAL, ID_CTE_VIAGEM_PEDIDO, OBSERVACOES_GERAIS) "
         "VALUES (:id, :n, 1, :e, :s, :c, :f, :em, 9003, 1, 1, 0, 1500.5, :vp, 'antes')",
         {{"id", Variant(id)},
          {"n", Variant(numero)},
          {"e", Variant(especie)},
          {"s", Variant(situacao)},
          {"c", Variant(categoria)},
          {"f", Variant(fechado)},
          {"em", Variant(emitente)},
          {"vp", viagemPedido}});
  }
  /// One closed MDF-e of company 1.
  void MDFe(int id, int numero, const char* situacao, const char* fechamento = "F", int viagem = 0,
            int romaneio = 0) {
    // A zero viagem or romaneio is bound as NULL, so the MDF-e belongs to no trip or manifest
    // instead of to number 0. The totals 2 and 3 must add up to the 5 that the MDF-e list shows as
    // its document count. Passing "A" as fechamento gives a row the lists leave out.
    Exec("INSERT INTO TALVO_FIS.MDFE (ID_MDFE, NUMERO_MDFE, SERIE, MODELO, CODIGO_EMPRESA, EMITENTE_CNPJ, "
         "EMITENTE_NOME, TIPO_EMITENTE, SITUACAO_FECHAMENTO, SITUACAO_MDFE, FORMA_EMISSAO, ID_CTE_VIAGEM, "
         "SEQUENCIAL_ROMANEIO, TOTAL_QUANTIDADE_CTE, TOTAL_QUANTIDADE_NFE, INFORMACAO_COMPLEMENTAR) "
         "VALUES (:id, :n, 1, '58', 1, '12345678000195', 'TRANSPORTES ALVO', 1, :fe, :s, 1, :v, :r, 2, 3, 'antes')",
         {{"id", Variant(id)},
          {"n", Variant(numero)},
          {"fe", Variant(fechamento)},
          {"s", Variant(situacao)},
          {"v", viagem ? Variant(viagem) : Variant::Null()},
          {"r", romaneio ? Variant(romaneio) : Variant::Null()}});
  }
  /// Trip 900 of issuer 9001: its trip order 9100 carries order 7000, trip
  /// order 9101 names CT-e 512; 511 names 9100; 513 (another issuer) and 514
  /// (open) are not the trip's listed CT-e.
  void Viagem() {
    // A CT-e can reach its trip in two ways, by its own trip order column or by being named in the
    // trip order, and the data holds one of each. Order 7000 is what later ties a manifest's
    // outgoing note to this trip.
    Exec("INSERT INTO TALVO_FIS.CTE_VIAGEM (ID_CTE_VIAGEM, EMITENTE_ID_ENTIDADE) VALUES (900, 9001)");
    Exec("INSERT INTO TALVO_FIS.CTE_VIAGEM_PEDIDO (ID_CTE_VIAGEM_PEDIDO, ID_CTE_VIAGEM, SEQUENCIAL_PEDIDO) "
         "VALUES (9100, 900, 7000)");
    Exec("INSERT INTO TALVO_FIS.CTE_VIAGEM_PEDIDO (ID_CTE_VIAGEM_PEDIDO, ID_CTE_VIAGEM, ID_CTE) "
         "VALUES (9101, 900, 512)");
    CTe(511, 21, "D", "CTe", 1, 1, 9001, Variant(9100));
    CTe(512, 22, "D");
    // 513 differs from 511 in its issuer and 514 in its closed flag, besides their ids and
    // numbers, so if either shows up in a list it is clear which condition failed.
    CTe(513, 23, "D", "CTe", 1, 1, 9002, Variant(9100));
    CTe(514, 24, "D", "CTe", 1, 0, 9001, Variant(9100));
  }
  /// `campo` of the rows with SEL 1 in the whole query (filter off), in its order, ';'-separated.
  static std::string marcadas(platform::db::TQuery& q, const char* campo) {
    // The filter is lifted so that a tick on a hidden row is seen too, then put back as found,
    // because callers go on clicking with the filter in force.
    const bool filtrada = q.Filtered();
    q.SetFiltered(false);
    std::string r;
    // RowValue counts rows from 1. With 501 and 502 ticked the result is "501;502"; with nothing
    // ticked it is an empty string.
    for (int i = 1; i <= q.RecordCount(); ++i)
      if (q.RowValue(i, "SEL").AsInteger() == 1) r += (r.empty() ? "" : ";") + q.RowValue(i, campo).AsString();
    q.SetFiltered(filtrada);
    return r;
  }
  // Unlike marcadas, this leaves the filter as it is and ignores SEL, so it also serves for the
  // work sets.
  static std::string todas(platform::db::TQuery& q, const char* campo) {
    std::string r;
    for (int i = 1; i <= q.RecordCount(); ++i) r += (r.empty() ? "" : ";") + q.RowValue(i, campo).AsString();
    return r;
  }
  // Ticks or unticks one row straight in the dataset, found by id because document numbers repeat
  // in the test data. A failed ASSERT leaves this helper only, not the calling test, and requires
  // the helper to return void.
  static void defineSel(platform::db::TQuery& q, const char* campo, int id, int valor) {
    ASSERT_TRUE(q.Locate(campo, Variant(id))) << id;
    q.Edit();
    q.FieldByName("SEL").SetAsInteger(valor);
    q.Post();
  }
  // Looks through the whole request log for an exact path, so the moment and the number of
  // requests do not matter.
  bool pediu(const std::string& caminho) {
    for (const auto& p : fake.Pedidos())
      if (p.caminho == caminho) return true;
    return false;
  }
  // Being a member, it exists before SetUp reads its address and lives as long as the test, with a
  // log that starts empty for each one.
  teste::ManagerFalso fake;
};

// ---- CT-e -------------------------------------------------------------------------------------

TEST_F(Listas, CTeVazioAvisaESemTela) {
  Application->CreateForm(F_eDoc);
  TScriptedDriver script;
  // Only a message is scripted and no F_eDoc step, so the list must be found empty before the form
  // is shown. The empty request log checked at the end shows the manager was not contacted either.
  script.Reply(mrOk, "Nenhum documento eletrônico (Próprio) a ser gerenciado");
  F_eDoc->gerenciarCTe();
  FreeAndNil(F_eDoc);
  EXPECT_TRUE(script.Done()) << script.Pending() << script.Error();
  EXPECT_TRUE(fake.Pedidos().empty());
}

TEST_F(Listas, CTeMarcaEInverteCadaUmPorSeuId) {
  CTe(501, 10, "D");
  CTe(502, 10, "P");  // two CT-e of number 10
  CTe(503, 11, "A");
  CTe(504, 12, "D", "CT", 2);  // hand-typed, issued elsewhere
  CTe(505, 13, "D", "CTe", 1, 0);  // open: not listed
  // Key 15 is where the CT-e entry point finds its ids. The open 505 is put there as well, so its
  // absence from the list comes from its state and not from a missing id.
  for (int id : {501, 502, 503, 504, 505}) Exec("INSERT INTO TALVO.CLAUSULA_IN (CHAVE, NUMERO) VALUES (15, :id)", {{"id", Variant(id)}});
  Application->CreateForm(F_eDoc);
  TScriptedDriver script;
  script.On("F_eDoc", [&](TCustomForm& f) {
    TF_eDoc& e = *F_eDoc;
    for (TTabSheet* t : {e.TabSheetNFe, e.TabSheetNFSe, e.TabSheetRomaneio, e.TabSheetOrdemCompra, e.TabSheetViagem,
                         e.TabSheetMDFe})
      EXPECT_FALSE(t->TabVisible()) << t->Name();
    EXPECT_TRUE(e.TabSheetCTe->TabVisible());
    EXPECT_TRUE(e.abaCTeAtiva());
    EXPECT_EQ(e.LblDanfeDacte->Caption(), "DACTE");
    EXPECT_TRUE(e.Panel4->Visible());
    EXPECT_EQ(e.comboModo->Items().Count(), 4);
    EXPECT_FALSE(e.FSemControle);
    platform::db::TQuery& q = *e.Q_Cte;
    EXPECT_EQ(todas(q, "ID_CTE"), "501;502;503;504") << "closed ones only";
    // 503 is left out for its situation A, and 504 for its category although its situation is D.
    EXPECT_EQ(marcadas(q, "ID_CTE"), "501;502") << "P and D outside the hand-typed category";
    EXPECT_DOUBLE_EQ(q.RowValue(1, "VALOR_PREST_SERVICO_TOTAL").AsFloat(), 1500.5);
    EXPECT_EQ(e.retornarQueryAtiva(), &q);
    UserClick(f, "b_DesmarcarTodos");
    EXPECT_EQ(marcadas(q, "ID_CTE"), "");
    defineSel(q, "ID_CTE", 502, 1);  // the second CT-e numbered 10
    // Number 12 is filtered out, which hides 504, and the grid is then sorted opposite to the
    // query. Inverting by row position or by document number would now hit the wrong CT-e.
    q.SetFilter("NUMERO_DOCUMENTO <= 11");
    q.SetFiltered(true);
    e.cxGridDBTCTeAvulso->GetColumnByFieldName("ID_CTE")->SortOrder = TcxDataSortOrder::soDescending;
    UserClick(f, "b_InverterSelecao");
    // Before the click only 502 was ticked. Among the visible rows 501 and 503 turn on and 502
    // turns off, while 504 keeps its 0. The second click brings back 502 alone.
    EXPECT_EQ(marcadas(q, "ID_CTE"), "501;503") << "both 10s, each by its id; 504 hidden";
    UserClick(f, "b_InverterSelecao");
    EXPECT_EQ(marcadas(q, "ID_CTE"), "502");
    // The work set is built while the filter is still on and must hold the ticked id, not the
    // other CT-e of number 10.
    platform::db::TQuery& w = e.selecionarCTe();
    EXPECT_EQ(todas(w, "ID_CTE"), "502");
    // The filter has to go first, since "select all" is expected to reach 504 as well.
    q.SetFilter("");
    q.SetFiltered(false);
    UserClick(f, "b_SelecionarTodos");
    EXPECT_EQ(marcadas(q, "ID_CTE"), "501;502;503;504");
    UserClick(f, "b_DesmarcarTodos");
    // ticking the hand-typed CT-e leaves printing, and cancelling as it was issued elsewhere
    TcxGridDBTableView& v = *e.cxGridDBTCTeAvulso;
    // The view is still sorted by descending id, so the row of 504 is searched for instead of
    // assumed. View records count from 0, unlike RowValue.
    int linha = -1;
    for (int i = 0; i < v.RecordCount(); ++i)
      if (v.Values(i, v.GetColumnByFieldName("ID_CTE")).AsInteger() == 504) linha = i;
    ASSERT_GE(linha, 0);
    // The tick goes through the grid, as a clerk's would, rather than through the dataset as in
    // defineSel. All rows were unticked just before, so 504 alone decides the button states.
    v.UserSetValue(linha, v.GetColumnByFieldName("SEL"), Variant(1));
    EXPECT_TRUE(e.btnImprime->Enabled());
    EXPECT_TRUE(e.btnPreview->Enabled());
    EXPECT_TRUE(e.btnCancela->Enabled());
    for (TBitBtn* b : {e.btnEnvia, e.btnResolve, e.btnReenvia, e.btnExporta, e.btnInutiliza, e.btnDocumentos})
      EXPECT_FALSE(b->Enabled()) << b->Name();
    UserClick(f, "B_Sair");
  });
  F_eDoc->gerenciarCTe();
  FreeAndNil(F_eDoc);
  // Done() catches steps that never came up, such as an expected message that was not shown;
  // Pending() and Error() tell which.
  EXPECT_TRUE(script.Done()) << script.Pending() << script.Error();
  EXPECT_TRUE(pediu("/ManagerAPIWeb/cte/modo")) << "the CT-e mode asks whether the manager answers";
}

// ---- trips ------------------------------------------------------------------------------------

TEST_F(Listas, ViagemVaziaAvisa) {
  Application->CreateForm(F_eDoc);
  TScriptedDriver script;
  script.Reply(mrOk, "Nenhum documento eletrônico a ser gerenciado");
  F_eDoc->gerenciarViagem();
  FreeAndNil(F_eDoc);
  EXPECT_TRUE(script.Done()) << script.Pending() << script.Error();
}

// Adds trip 900 with its CT-e and one listed MDF-e, and runs the observation dialog from opening
// to saving. Both listed CT-e are in situation D and start ticked, so a save covers two rows.
class ObservacoesViagem : public Listas {
 protected:
  void SetUp() override {
    // The base goes first because the trip's CT-e refer to the entities and category it inserts.
    Listas::SetUp();
    Viagem();
    MDFe(801, 5, "D", "F", 900);
    MDFe(802, 6, "D", "A", 900);  // not closed: not listed
    // Key 14 holds the trip's id here; the manifest test puts a manifest number under the same
    // key.
    Exec("INSERT INTO TALVO.CLAUSULA_IN (CHAVE, NUMERO) VALUES (14, 900)");
  }
  std::string gravadas() {
    // Reads the table itself, not the form's query, so it shows what was really stored. Sorting on
    // the joined text works because both ids have three digits.
    return Coluna("SELECT ID_CTE || ':' || OBSERVACOES_GERAIS FROM TALVO_FIS.CTE WHERE ID_CTE IN (511, 512) "
                  "ORDER BY 1");
  }
  /// The trip tab, all selected, "Observações", the text typed and "&Grava" (falha: the failing UPDATE, 0 none).
  void edita(const std::string& texto, int falha = 0) {
    // Form and script are made anew in each call, so a test can run edita several times in a row.
    Application->CreateForm(F_eDoc);
    TScriptedDriver script;
    script.On("F_eDoc", [&](TCustomForm& f) {
      TF_eDoc& e = *F_eDoc;
      EXPECT_TRUE(e.TabSheetViagem->TabVisible());
      EXPECT_FALSE(e.TabSheetCTe->TabVisible());
      EXPECT_EQ(todas(*e.Q_Viagem, "ID_CTE"), "511;512") << "the trip issuer's closed CT-e, both ways";
      EXPECT_EQ(marcadas(*e.Q_Viagem, "ID_CTE"), "511;512");
      EXPECT_TRUE(e.TabSheetMDFe->TabVisible()) << "the trip's MDF-e";
      EXPECT_EQ(todas(*e.Q_MDFe, "ID_MDFE"), "801");
      UserClick(f, "btnObservacoesViagem");
    });
    // The dialog must open with the stored text before the new one is typed over it.
    script.On("F_eDocObservacao", [&](TCustomForm& f) {
      EXPECT_EQ(dynamic_cast<TCustomEdit&>(*f.FindComponent("DBMemo1")).Text(), "antes");
      UserType(f, "DBMemo1", texto);
      // the save rebuilds the CT-e work set: key 1 emptied, the two ids inserted
      platform::db::FailNthWrite(falha ? 3 + falha : 0);
      UserClick(f, "B_Grava");
      // Disarmed at once, so that later writes, including those of the next round, go through.
      platform::db::FailNthWrite(0);
    });
    script.Reply(IDYES, "Atenção! Existe mais de uma CTe selecionada. Esta observação será aplicada em todas CTe´s "
                        "selecionadas.\rCofirma a operação?");
    // The failure message comes after the Yes, so it is queued between the confirmation and the
    // closing of the main form.
    if (falha) script.Reply(mrOk, "Problemas ao gravar Observações!\rSimulated write failure");
    script.On("F_eDoc", [](TCustomForm& f) { UserClick(f, "B_Sair"); });
    F_eDoc->gerenciarViagem();
    FreeAndNil(F_eDoc);
    EXPECT_TRUE(script.Done()) << script.Pending() << script.Error();
  }
};

TEST_F(ObservacoesViagem, SimGravaNosDoisCTe) {
  edita("carga refrigerada");
  EXPECT_EQ(gravadas(), "511:carga refrigerada;512:carga refrigerada");
}

TEST_F(ObservacoesViagem, FalhaEmCadaEscritaDeixaComoEstava) {
  // Round 2 is the telling one: the UPDATE before the failing one has already gone through, so
  // finding 'antes' in both rows shows that it was undone.
  for (int n = 1; n <= 2; ++n) {
    SCOPED_TRACE(n);
    edita("falha", n);
    EXPECT_EQ(gravadas(), "511:antes;512:antes");
  }
}

TEST_F(ObservacoesViagem, SomenteEmDigitacaoOuNenhum) {
  // One CT-e in situation P among the ticked ones is enough to refuse the change, even though 511
  // is still in D.
  Exec("UPDATE TALVO_FIS.CTE SET SITUACAO = 'P' WHERE ID_CTE = 512");
  Application->CreateForm(F_eDoc);
  TScriptedDriver script;
  script.On("F_eDoc", [](TCustomForm& f) {
    UserClick(f, "b_SelecionarTodos");
    // A refusal shows its message and then raises EAbort, which comes out of the click. The form
    // stays usable, as the following clicks show.
    EXPECT_THROW(UserClick(f, "btnObservacoesViagem"), platform::EAbort);
    UserClick(f, "b_DesmarcarTodos");
    EXPECT_THROW(UserClick(f, "btnObservacoesViagem"), platform::EAbort);
    UserClick(f, "B_Sair");
  });
  // The two messages are queued in the order of the clicks: first the mixed selection, then the
  // empty one.
  script.Reply(mrOk, "Somente é permitido alterar observações de conhecimento de transporte em digitaçao!");
  script.Reply(mrOk, "Selecione um conhecimento para prosseguir!");
  F_eDoc->gerenciarViagem();
  FreeAndNil(F_eDoc);
  EXPECT_TRUE(script.Done()) << script.Pending() << script.Error();
  EXPECT_EQ(gravadas(), "511:antes;512:antes");
}

// ---- a manifest with trip CT-e and an MDF-e ------------------------------------------------------

/// No two visible controls of the panel overlap.
void semSobreposicao(TWinControl& painel) {
  // Hidden controls are left out, since buttons of different tabs may share a place as long as
  // they are not shown together.
  std::vector<TControl*> v;
  for (int i = 0; i < painel.ControlCount(); ++i)
    if (painel.Controls(i)->Visible()) v.push_back(painel.Controls(i));
  // Starting j after i compares a pair once and never a control with itself: three controls give
  // 0-1, 0-2 and 1-2.
  for (std::size_t i = 0; i < v.size(); ++i)
    for (std::size_t j = i + 1; j < v.size(); ++j) {
      const TControl& a = *v[i];
      const TControl& b = *v[j];
      // The comparisons are strict, so controls that merely touch pass. One at Left 0 with Width
      // 100 and a neighbour at Left 100 do not cross, because 100 < 100 is false.
      const bool cruza = a.Left() < b.Left() + b.Width() && b.Left() < a.Left() + a.Width() &&
                         a.Top() < b.Top() + b.Height() && b.Top() < a.Top() + a.Height();
      EXPECT_FALSE(cruza) << a.Name() << " over " << b.Name();
    }
}

TEST_F(Listas, RomaneioMostraAViagemEOMDFe) {
  Viagem();
  // Tied to manifest 500 and to no trip, so it can reach the MDF-e tab only through the manifest.
  MDFe(803, 7, "D", "F", 0, 500);
  Exec("INSERT INTO TALVO_VEN.ROMANEIO (SEQUENCIAL_ROMANEIO, CODIGO_EMPRESA) VALUES (500, 1)");
  Exec("INSERT INTO TALVO_NFE.NOTA_FISCAL (ID_NOTA_FISCAL, EMITENTE, SITUACAO, FORMA_EMISSAO, CODIGO_EMPRESA, "
       "TIPO_DOCUMENTO, NUMERO_DOCUMENTO, SERIE) VALUES (101, 0, 'D', 1, 1, 1, 101, '1')");
  // This note closes the chain: manifest 500 holds a note of order 7000, trip order 9100 carries
  // the same order, and 9100 belongs to trip 900.
  Exec("INSERT INTO TALVO_MAT.NOTA_SAIDA (SEQUENCIAL_NOTA_SAIDA, CODIGO_EMPRESA, NOTA_SAIDA, SEQUENCIAL_ROMANEIO, "
       "ID_NOTA_FISCAL, SEQUENCIAL_PEDIDO) VALUES (101, 1, 101, 500, 101, 7000)");
  Exec("INSERT INTO TALVO.CLAUSULA_IN (CHAVE, NUMERO) VALUES (14, 500)");
  Application->CreateForm(F_eDoc);
  TScriptedDriver script;
  script.On("F_eDoc", [&](TCustomForm& f) {
    TF_eDoc& e = *F_eDoc;
    EXPECT_TRUE(e.TabSheetRomaneio->TabVisible());
    EXPECT_TRUE(e.TabSheetViagem->TabVisible()) << "the manifest's order travels on trip 900";
    EXPECT_EQ(e.v_id_viagem_romaneio, 900);
    EXPECT_EQ(e.v_sequencial_romaneio_viagem, 500);
    EXPECT_EQ(todas(*e.Q_Viagem, "ID_CTE"), "511;512");
    EXPECT_TRUE(e.TabSheetMDFe->TabVisible());
    EXPECT_EQ(todas(*e.Q_MDFe, "ID_MDFE"), "803");
    // Opened from the MDF-e entry point, the same kind of row starts ticked instead.
    EXPECT_EQ(marcadas(*e.Q_MDFe, "ID_MDFE"), "") << "a manifest's MDF-e start unticked";
    // turning to the trip tab: the CT-e heading and buttons
    EXPECT_TRUE(e.PageControl1->UserSelect(e.TabSheetViagem));
    EXPECT_EQ(e.LblDanfeDacte->Caption(), "DACTE");
    EXPECT_TRUE(e.abaCTeAtiva());
    EXPECT_FALSE(e.btnComprovante->Visible());
    EXPECT_TRUE(e.btnInutiliza->Visible());
    EXPECT_EQ(e.retornarQueryAtiva(), e.Q_Viagem.get());
    // These positions are checked again after the return to the manifest tab, so a layout shift on
    // the way through the tabs would show.
    EXPECT_EQ(e.LblDanfeDacte->Left(), 273);
    EXPECT_EQ(e.btnImprime->Left(), 274);
    // Repeated after each change of tab, because the set of visible buttons changes with it.
    semSobreposicao(*e.Panel1);
    EXPECT_TRUE(e.PageControl1->UserSelect(e.TabSheetMDFe));
    EXPECT_EQ(e.LblDanfeDacte->Caption(), "DAMDFE");
    EXPECT_FALSE(e.btnPreview->Visible());
    semSobreposicao(*e.Panel1);
    // back on the manifest tab: its print heading and Imprime in their places, nothing over another
    EXPECT_TRUE(e.PageControl1->UserSelect(e.TabSheetRomaneio));
    EXPECT_EQ(e.LblDanfeDacte->Caption(), "DANFE");
    EXPECT_EQ(e.LblDanfeDacte->Left(), 273);
    EXPECT_EQ(e.btnImprime->Left(), 274);
    EXPECT_TRUE(e.btnTermoCompromisso->Visible());
    EXPECT_TRUE(e.btnExportaRomaneioExcel->Visible());
    semSobreposicao(*e.Panel1);
    UserClick(f, "B_Sair");
  });
  F_eDoc->gerenciarRomaneio();
  FreeAndNil(F_eDoc);
  EXPECT_TRUE(script.Done()) << script.Pending() << script.Error();
}

// ---- MDF-e ------------------------------------------------------------------------------------

TEST_F(Listas, MDFeListaMarcaEGravaObservacoes) {
  MDFe(801, 5, "D");
  MDFe(803, 5, "D");  // two MDF-e of number 5
  MDFe(804, 9, "A");
  MDFe(805, 10, "D", "A");  // not closed
  // Key 16 feeds the MDF-e list. 805 is included so that only its open state can keep it out.
  for (int id : {801, 803, 804, 805}) Exec("INSERT INTO TALVO.CLAUSULA_IN (CHAVE, NUMERO) VALUES (16, :id)", {{"id", Variant(id)}});
  Application->CreateForm(F_eDoc);
  TScriptedDriver script;
  script.On("F_eDoc", [&](TCustomForm& f) {
    TF_eDoc& e = *F_eDoc;
    EXPECT_TRUE(e.TabSheetMDFe->TabVisible());
    EXPECT_TRUE(e.abaMDFeAtiva());
    EXPECT_EQ(e.LblDanfeDacte->Caption(), "DAMDFE");
    EXPECT_TRUE(e.btnEncerra->Visible());
    EXPECT_TRUE(e.btnInserirCondutor->Visible()) << "the driver inclusion is offered";
    EXPECT_EQ(e.comboModo->Items().Count(), 2);
    platform::db::TQuery& q = *e.Q_MDFe;
    EXPECT_EQ(todas(q, "ID_MDFE"), "801;803;804");
    EXPECT_EQ(marcadas(q, "ID_MDFE"), "801;803;804") << "every MDF-e starts ticked";
    // The 2 CT-e and 3 NF-e that MDFe() writes, added together.
    EXPECT_EQ(q.RowValue(1, "TOTAL_QUANTIDADE_DOC").AsInteger(), 5);
    EXPECT_EQ(q.RowValue(1, "DESCRICAO_SITUACAO").AsString(), "DIGITAÇÃO");
    // All three rows are still ticked at this point, and the one in situation A is enough to
    // refuse the edit.
    EXPECT_THROW(UserClick(f, "btnObservacaoMDFe"), platform::EAbort) << "804 is authorised";
    UserClick(f, "b_DesmarcarTodos");
    // Ticking 804 alone and inverting leaves exactly the two in situation D, which the observation
    // dialog accepts.
    defineSel(q, "ID_MDFE", 804, 1);
    UserClick(f, "b_InverterSelecao");
    EXPECT_EQ(marcadas(q, "ID_MDFE"), "801;803") << "both 5s by their ids";
    EXPECT_EQ(todas(e.selecionarMDFe(), "ID_MDFE"), "801;803");
    UserClick(f, "btnObservacaoMDFe");
    UserClick(f, "B_Sair");
  });
  // Queued in the order the clicks raise them: the refusal from the first try, the dialog of the
  // second, then the confirmation for more than one MDF-e.
  script.Reply(mrOk, "Somente é permitido alterar observações de MDFe em digitaçao!");
  script.On("F_eDocObservacao", [](TCustomForm& f) {
    UserType(f, "DBMemo1", "motorista João");
    UserClick(f, "B_Grava");
  });
  script.Reply(IDYES, "Atenção! Existe mais de uma MDFe selecionada.");
  F_eDoc->gerenciarMDFe();
  FreeAndNil(F_eDoc);
  EXPECT_TRUE(script.Done()) << script.Pending() << script.Error();
  // 804 was listed but unticked and 805 was not listed, so both must keep their old text.
  EXPECT_EQ(Coluna("SELECT ID_MDFE || ':' || INFORMACAO_COMPLEMENTAR FROM TALVO_FIS.MDFE WHERE ID_MDFE < 900 ORDER BY 1"),
            "801:motorista João;803:motorista João;804:antes;805:antes");
  EXPECT_TRUE(pediu("/ManagerAPIWeb/nfe/modo"));
}

// ---- NFS-e ------------------------------------------------------------------------------------

TEST_F(Listas, NFSeSelecionaALinhaESeuTitulo) {
  // 301 gets situation D and 302 gets A, so only 301 should start ticked although both are listed.
  for (int id : {301, 302}) {
    Exec("INSERT INTO TALVO_NFE.NOTA_FISCAL (ID_NOTA_FISCAL, EMITENTE, SITUACAO, FORMA_EMISSAO, CODIGO_EMPRESA, "
         "TIPO_DOCUMENTO, NUMERO_DOCUMENTO, SERIE, ESPECIE, NOME_DEST, VALOR_TOTAL) "
         "VALUES (:id, 0, :s, 1, 1, 1, :id, '1', 'NFS', 'CLIENTE', 1234.5)",
         {{"id", Variant(id)}, {"s", Variant(id == 301 ? "D" : "A")}});
    Exec("INSERT INTO TALVO_MAT.NOTA_SAIDA (SEQUENCIAL_NOTA_SAIDA, CODIGO_EMPRESA, NOTA_SAIDA, ID_NOTA_FISCAL) "
         "VALUES (:id, 1, :id, :id)",
         {{"id", Variant(id)}});
    Exec("INSERT INTO TALVO.CLAUSULA_IN (CHAVE, NUMERO) VALUES (20, :id)", {{"id", Variant(id)}});
  }
  // Only 301 has a receivable, which the work set must find through the outgoing note.
  Exec("INSERT INTO TALVO_FIN.RELACIONAMENTO_TITULO_RECEBER (SEQUENCIAL_TITULO_RECEBER, SEQUENCIAL_NOTA_SAIDA) "
       "VALUES (7001, 301)");
  Application->CreateForm(F_eDoc);
  TScriptedDriver script;
  script.On("F_eDoc", [&](TCustomForm& f) {
    TF_eDoc& e = *F_eDoc;
    EXPECT_TRUE(e.TabSheetNFSe->TabVisible());
    EXPECT_TRUE(e.abaNFSeAtiva());
    EXPECT_EQ(e.Height(), 600);
    platform::db::TQuery& q = *e.Q_NFSe;
    EXPECT_EQ(todas(q, "ID_NOTA_FISCAL"), "301;302");
    EXPECT_EQ(marcadas(q, "ID_NOTA_FISCAL"), "301");
    // The field shows 1234.5 in Brazilian form, with a point for thousands, a comma for decimals
    // and two places.
    EXPECT_EQ(q.FieldByName("VALOR_TOTAL").DisplayText(), "1.234,50");
    // the work set: the current row and its receivable
    platform::db::TQuery& w = e.selecionarNFe();
    EXPECT_EQ(todas(w, "ID_NOTA_FISCAL"), "301");
    // Building the work set leaves the note's id under key 1 and the receivable under key 10. The
    // sort is on text, and '0' comes before ':', so "10:7001" precedes "1:301".
    EXPECT_EQ(Coluna("SELECT CHAVE || ':' || NUMERO FROM TALVO.CLAUSULA_IN WHERE CHAVE IN (1, 10) ORDER BY 1"),
              "10:7001;1:301");
    EXPECT_EQ(todas(e.selecionarNFSe(), "ID_NOTA_FISCAL"), "301") << "the ticked rows";
    UserClick(f, "B_Sair");
  });
  // This entry point is told which key holds its ids, so the 20 must match the key used in the
  // inserts above.
  F_eDoc->gerenciarNFSe(20);
  // Read after the form has closed but before it is freed, while F_eDoc still points to it.
  EXPECT_EQ(F_eDoc->comboModo->Items().Count(), 1) << "Normal only";
  FreeAndNil(F_eDoc);
  EXPECT_TRUE(script.Done()) << script.Pending() << script.Error();
  EXPECT_TRUE(pediu("/ManagerAPIWeb/nfse/modo")) << "the certificate of the NFS-e";
}

}  // namespace
}  // namespace edoc
