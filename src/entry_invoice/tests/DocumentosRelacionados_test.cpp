// DocumentosRelacionados_test.cpp - the record editor's referenced
// documents (the kinds, the checks of a posted row, manual apportionment,
// the romaneio road, the producer's key), the referenced-document editor's
// tabs and exits, the equipment history and the expenses by export invoice,
// driven through the scripted modal driver, and failed writes of their saves.
#include "entry_invoice/tests/NotaSuite.h"

#include "entry_invoice/U_Nota_Entrada_Detalhe_Historico_Equipamento_Novo.h"
#include "entry_invoice/U_Nota_Entrada_Detalhe_Novo.h"
#include "entry_invoice/U_Nota_entrada_Detalhe_Documento_Referenciados_Novo.h"
#include "platform/db/FaultInjection.h"
#include "platform/oracle/Session.h"
#include "platform/vcl/DBCtrls.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/UserInput.h"
#include "platform/vcl/cxGrid.h"

#include <functional>

namespace entry_invoice {
namespace {

using namespace platform::vcl;
using platform::Variant;
using platform::db::TDataSetState;
using platform::db::TQuery;
using Referenciados = TF_Nota_entrada_Detalhe_Documento_Referenciados_Novo;

constexpr const char* kEditorDoc = "F_Nota_entrada_Detalhe_Documento_Referenciados_Novo";

class DocumentosRelacionados : public teste::NotaSuite {
 protected:
  void SetUp() override {
    NotaSuite::SetUp();
    lista = NovaLista();
    lista->Show();
    editor = dynamic_cast<TF_Nota_Entrada_Detalhe_Novo*>(lista->F_Nota_Entrada_Detalhe_Novo);
    ASSERT_NE(editor, nullptr);
    editor->MainTable = lista->Q_Nota_Entrada;
  }
  void TearDown() override {
    lista->Free();
    NotaSuite::TearDown();
  }
  TQuery& Q() { return *lista->Q_Nota_Entrada; }
  TQuery& Docs() { return *editor->q_DocumentosRelacionados; }
  /// The invoice in the editor, in edit state, with its tabs' datasets open (kind and rateio as given).
  void Abre(int seq, const char* tipo = "NE", int rateio = 0) {
    Exec("UPDATE TALVO_MAT.NOTA_ENTRADA SET TIPO_DOCUMENTOS_RELACIONADOS = :t, RATEIO_MANUAL = :r "
         "WHERE SEQUENCIAL_NOTA_ENTRADA = :s",
         {{"t", Variant(tipo)}, {"r", Variant(rateio)}, {"s", Variant(seq)}});
    Q().Close();
    Q().Open();
    ASSERT_TRUE(Q().Locate("SEQUENCIAL_NOTA_ENTRADA", Variant(seq)));
    editor->Altera();
    editor->AbreDocumentosRelacionados();
    editor->AbreNotaEntradaInvoice();
  }
  /// A reference row as the import or an earlier session wrote it.
  void Referencia(int id, int seq, const char* tipo, const char* colunas = "", const char* valores = "") {
    Exec(std::string("INSERT INTO TALVO_MAT.NOTA_ENTRADA_DOCUMENTOS (ID_NOTA_ENTRADA_DOCUMENTOS, "
                     "SEQUENCIAL_NOTA_ENTRADA, TIPO") + colunas + ") VALUES (:id, :s, :t" + valores + ")",
         {{"id", Variant(id)}, {"s", Variant(seq)}, {"t", Variant(tipo)}});
  }
  std::string Referencias(int seq) {
    return Coluna("SELECT TIPO || ':' || NVL(TO_CHAR(NOTA_ENTRADA_RELACIONADA), '-') || ':' || "
                  "NVL(TO_CHAR(NOTA_SAIDA_RELACIONADA), '-') || ':' || NVL(TO_CHAR(SEQUENCIAL_ROMANEIO), '-') || ':' || "
                  "NVL(TO_CHAR(VALOR_RATEIO), '-') FROM TALVO_MAT.NOTA_ENTRADA_DOCUMENTOS "
                  "WHERE SEQUENCIAL_NOTA_ENTRADA = " + std::to_string(seq) + " ORDER BY ID_NOTA_ENTRADA_DOCUMENTOS");
  }
  /// The editor left without saving: Sair and No to the closing question.
  static void Desiste(TScriptedDriver& script) {
    script.On(kEditorDoc, [](TCustomForm& f) { UserClick(f, "B_Sair"); }).Reply(mrNo, "Deseja gravar");
  }
  static Referenciados& Doc(TCustomForm& f) { return dynamic_cast<Referenciados&>(f); }

  TF_Nota_Entrada_Novo* lista = nullptr;
  TF_Nota_Entrada_Detalhe_Novo* editor = nullptr;
};

TEST_F(DocumentosRelacionados, AnEntryInvoiceTypedByCnpjAndNumberIsReferencedAndListed) {
  Abre(1001);
  TScriptedDriver script;
  script.On(kEditorDoc, [&](TCustomForm& f) {
    EXPECT_EQ(f.Caption(), "Detalhes Documentos Relacionados");
    Referenciados& d = Doc(f);
    EXPECT_TRUE(d.ts_nota_entrada->TabVisible());
    EXPECT_FALSE(d.ts_nota_saida->TabVisible() || d.TabNFP->TabVisible() || d.TabNP->TabVisible());
    EXPECT_FALSE(d.DBEditValorRateio->Visible()) << "no manual apportionment";
    UserType(f, "edt_fornecedor_cliente_ne", "11222333000181");
    UserType(f, "edt_numero_nota_ne", "1502");
    UserFocus(f, "edt_fornecedor_cliente_ne");
    EXPECT_EQ(Docs().FieldByName("CLIENTE_FORNECEDOR").AsString(), "AGROPECUARIA BOA VISTA LTDA");
    EXPECT_EQ(Docs().FieldByName("SERIE").AsString(), "1");
    EXPECT_EQ(Docs().FieldByName("ESPECIE").AsString(), "NFE");
    EXPECT_EQ(d.nota_entrada_relacionada.AsInteger(), 1002);
    UserClick(f, "B_Grava");
  });
  editor->b_addDocumentosRelacionados->Click();
  EXPECT_TRUE(script.Done()) << script.Pending() << script.Error();
  EXPECT_EQ(Referencias(1001), "E:1002:-:-:-");
  ASSERT_EQ(Docs().RecordCount(), 1);
  EXPECT_EQ(Docs().FieldByName("TIPO").AsString(), "Entrada");
  EXPECT_EQ(Docs().FieldByName("NUMERO_DOCUMENTO").AsInteger(), 1502);
  EXPECT_EQ(Docs().FieldByName("VALOR_TOTAL").DisplayText(), "8100,00");
  EXPECT_FALSE(editor->dbcomboTipo->Enabled()) << "the kind is fixed once rows exist";
  EXPECT_FALSE(editor->checkRateioManual->Enabled());
  EXPECT_EQ(F_Nota_entrada_Detalhe_Documento_Referenciados_Novo, nullptr) << "the editor is released";
}

}  // namespace
}  // namespace entry_invoice
