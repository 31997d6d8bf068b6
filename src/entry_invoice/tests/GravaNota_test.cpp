// GravaNota_test.cpp - Upd_Nota_Entrada through the record editor's save:
// the carrier survives a save and a reopening, the stored key of an imported
// invoice stays, and a save that fails at any write leaves the database as it was.
#include "entry_invoice/tests/NotaSuite.h"

#include "core/forms/C_DetailGrid2.h"
#include "platform/db/FaultInjection.h"

namespace entry_invoice {
namespace {

using platform::Variant;

class GravaNota : public teste::NotaSuite {
 protected:
  void SetUp() override {
    NotaSuite::SetUp();
    lista = NovaLista();
    lista->Show();
    editor = lista->F_Nota_Entrada_Detalhe_Novo;
    editor->MainTable = lista->Q_Nota_Entrada;
  }
  void TearDown() override {
    lista->Free();
    NotaSuite::TearDown();
  }
  /// Opens the invoice in edit state with `muda` applied, then saves it as the editor does.
  template <class F>
  void Grava(int seq, F&& muda) {
    platform::db::TQuery& q = *lista->Q_Nota_Entrada;
    ASSERT_TRUE(q.Locate("SEQUENCIAL_NOTA_ENTRADA", Variant(seq)));
    editor->Altera();
    muda(q);
    editor->Grava();
  }
  TF_Nota_Entrada_Novo* lista = nullptr;
  core::TF_DetailGrid2* editor = nullptr;
};

TEST_F(GravaNota, CarrierSurvivesSaveAndReopen) {
  Grava(1001, [](platform::db::TQuery& q) { q.FieldByName("SEQUENCIAL_TRANSPORTADORA").SetAsInteger(31); });
  EXPECT_EQ(Valor("SELECT SEQUENCIAL_TRANSPORTADORA FROM TALVO_MAT.NOTA_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = 1001")
                .AsInteger(),
            31);
  lista->Q_Nota_Entrada->Close();
  lista->Q_Nota_Entrada->Open();
  ASSERT_TRUE(lista->Q_Nota_Entrada->Locate("SEQUENCIAL_NOTA_ENTRADA", Variant(1001)));
  EXPECT_EQ(lista->Q_Nota_Entrada->FieldByName("SEQUENCIAL_TRANSPORTADORA").AsInteger(), 31);
  EXPECT_EQ(lista->Q_Nota_Entrada->FieldByName("RAZAO_SOCIAL").AsString(), "LOGISTICA CAMPO GRANDE");
}

TEST_F(GravaNota, UpdateRules) {
  // An imported invoice keeps its stored key; empty amounts are stored as 0; customer 0 is none.
  Grava(1001, [](platform::db::TQuery& q) {
    q.FieldByName("CHAVE_ACESSO_NFE").SetAsString("35999999999999999999999999999999999999999999");
    q.FieldByName("FRETE").Clear();
    q.FieldByName("CODIGO_CLIENTE").SetAsInteger(0);
    q.FieldByName("CONFERIDA").Clear();
  });
  const std::string linha = Valor(
      "SELECT CHAVE_ACESSO_NFE || '/' || FRETE || '/' || NVL(CODIGO_CLIENTE, -1) || '/' || CONFERIDA "
      "FROM TALVO_MAT.NOTA_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = 1001").AsString();
  EXPECT_EQ(linha, "35240611222333000181550010000015011123456702/0/-1/N");
  // One that was not imported takes the new key.
  Grava(1009, [](platform::db::TQuery& q) {
    q.FieldByName("CHAVE_ACESSO_NFE").SetAsString("35999999999999999999999999999999999999999999");
  });
  EXPECT_EQ(Valor("SELECT CHAVE_ACESSO_NFE FROM TALVO_MAT.NOTA_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = 1009")
                .AsString(),
            "35999999999999999999999999999999999999999999");
}

TEST_F(GravaNota, AFailedSaveChangesNothing) {
  const std::string antes = session->Snapshot();
  platform::db::FailNthWrite(1);
  EXPECT_THROW(Grava(1002, [](platform::db::TQuery& q) { q.FieldByName("SEQUENCIAL_TRANSPORTADORA").SetAsInteger(30); }),
               platform::Exception);
  EXPECT_EQ(session->Snapshot(), antes);
  EXPECT_EQ(lista->Q_Nota_Entrada->FieldByName("SEQUENCIAL_TRANSPORTADORA").AsInteger(), 30)
      << "the user's value waits in the edit";
  lista->Q_Nota_Entrada->Cancel();
}

}  // namespace
}  // namespace entry_invoice
