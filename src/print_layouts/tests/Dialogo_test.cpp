// Dialogo_test.cpp - the entry-invoice print dialog driven on the list's
// current invoice, per billing mode.
#include "print_layouts/forms/U_Nota_Entrada_Impressao.h"

#include "core/forms/U_PesquisaGlobal.h"
#include "entry_invoice/U_Nota_Entrada_Novo.h"
#include "platform/db/FaultInjection.h"
#include "platform/db/Query.h"
#include "platform/vcl/DBCtrls.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/UserInput.h"
#include "print_layouts/tests/ImpressaoSuite.h"

namespace print_layouts::teste {
namespace {

using namespace platform::vcl;
using platform::Variant;
using platform::db::TQuery;

constexpr const char* kDialogo = "F_Nota_Entrada_Impressao";

class Dialogo : public ImpressaoSuite {
 protected:
  void SetUp() override {
    ImpressaoSuite::SetUp();
    platform::SetClock({});  // the list shows the demo's last 60 days
    Exec("BEGIN TALVO.PKG_TALVO.SET_EMPRESA(1); END;");
    Exec("INSERT INTO TALVO_COOP.PROPRIEDADE_RURAL (ID_PROPRIEDADE_RURAL, ID_ENTIDADE, ENDERECO) VALUES "
         "(61, 120, 'SITIO BOA VISTA, KM 12')");
    Exec("INSERT INTO TALVO_COOP.PROPRIEDADE_RURAL (ID_PROPRIEDADE_RURAL, ID_ENTIDADE, ENDERECO) VALUES "
         "(62, 999, 'FAZENDA OUTRA')");
    Application->CreateForm(core::F_PesquisaGlobal2);
    Application->CreateForm(entry_invoice::F_Nota_Entrada_Novo);
    lista = entry_invoice::F_Nota_Entrada_Novo;
    lista->Show();
    ASSERT_FALSE(lista->Q_Nota_Entrada->Eof());
    nota = lista->Q_Nota_Entrada->FieldByName("SEQUENCIAL_NOTA_ENTRADA").AsFloat();
    Exec("UPDATE TALVO_MAT.NOTA_ENTRADA SET CODIGO_CLIENTE = 20, ID_PROPRIEDADE_RURAL = 61, "
         "SEQUENCIAL_TRANSPORTADORA = 30 WHERE SEQUENCIAL_NOTA_ENTRADA = :n",
         {{"n", Variant(nota)}});
    lista->Q_Nota_Entrada->Close();
    lista->Q_Nota_Entrada->Open();
    lista->Q_Nota_Entrada->Locate("SEQUENCIAL_NOTA_ENTRADA", Variant(nota));
  }
  void TearDown() override {
    lista->Free();
    entry_invoice::F_Nota_Entrada_Novo = nullptr;
    FreeAndNil(core::F_PesquisaGlobal2);
    ImpressaoSuite::TearDown();
  }
  void Modo(const char* m) {
    Exec("UPDATE TALVO.CONFIG_TALVO SET CALCULO_FATURAMENTO = :m", {{"m", m ? Variant(m) : Variant::Null()}});
  }
  std::string Gravado(const char* coluna) {
    const Variant v = Valor(std::string("SELECT ") + coluna + " FROM TALVO_MAT.NOTA_ENTRADA WHERE "
                                                              "SEQUENCIAL_NOTA_ENTRADA = :n",
                            {{"n", Variant(nota)}});
    return v.IsClear() ? "<null>" : v.AsString();
  }
  TQuery& Q() { return *lista->Q_Nota_Entrada; }
  static TF_Nota_Entrada_Impressao& D(TCustomForm& f) { return static_cast<TF_Nota_Entrada_Impressao&>(f); }
  /// The next lookup: `linhas` rows listed, the first chosen (0: closed without a choice).
  static void Pesquisa(TScriptedDriver& s, int linhas, bool escolhe = true) {
    s.On("F_PesquisaGlobal2", [=](TCustomForm& f) {
      EXPECT_EQ(core::F_PesquisaGlobal2->Query->RecordCount(), linhas);
      if (!escolhe) return UserClick(f, "B_Cancela");
      UserSelect(f, "DBGrid1", 1);
      UserClick(f, "B_OK");
    });
  }

  entry_invoice::TF_Nota_Entrada_Novo* lista = nullptr;
  double nota = 0;
};

// What each mode shows, and what OK stores of the property.
TEST_F(Dialogo, Modos) {
  struct Caso {
    const char* modo;
    bool cliente, propriedade;
    const char* caixa;
    const char* rotulo;
    const char* gravada;  ///< the property after OK
  };
  const Caso casos[] = {
      {"METODO_A", true, true, "61", "SITIO BOA VISTA, KM 12", "61"},
      {"METODO_C", false, true, "61", "-", "61"},
      // the mode without property controls keeps the stored property
      {nullptr, true, false, "", "-", "61"},
      {"METODO_B", true, false, "", "-", "61"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.modo ? c.modo : "<null>");
    Modo(c.modo);
    TScriptedDriver script;
    script.On(kDialogo, [&](TCustomForm& f) {
      TF_Nota_Entrada_Impressao& d = D(f);
      EXPECT_EQ(f.Caption(), "Impressão");
      EXPECT_EQ(d.DBEdit1->Visible(), c.cliente);
      EXPECT_EQ(d.Edit_Propriedade->Visible(), c.propriedade);
      EXPECT_EQ(d.b_propriedade->Visible(), c.propriedade);
      EXPECT_EQ(d.Edit_Propriedade->Text(), c.caixa);
      EXPECT_EQ(d.Lb_Propriedade->Caption(), c.rotulo);
      EXPECT_EQ(d.Lb_Transportadora->Caption(), "TRANSPORTES RAPIDO SUL LTDA");
      EXPECT_EQ(Q().State(), platform::db::TDataSetState::dsEdit);
      UserClick(f, "B_OK");
    });
    EXPECT_TRUE(MostraDialogoImpressao(*lista));
    EXPECT_TRUE(script.Done()) << script.Pending();
    EXPECT_EQ(Gravado("ID_PROPRIEDADE_RURAL"), c.gravada);
    EXPECT_FALSE(Q().UpdatesPending());
  }
}

// Lookups: closed without a choice nothing changes; a choice sets the row and the label; F3 does
// what the button does; a code of no client gives an empty name.
TEST_F(Dialogo, Pesquisas) {
  Modo("METODO_A");
  const int transportadoras = Valor("SELECT COUNT(*) FROM TALVO_VEN.TRANSPORTADORA").AsInteger();
  const int clientes = Valor("SELECT COUNT(*) FROM TALVO_FIN.CLIENTE").AsInteger();
  TScriptedDriver script;
  script.On(kDialogo, [&](TCustomForm& f) {
    TF_Nota_Entrada_Impressao& d = D(f);
    UserClick(f, "b_transportadora");
    EXPECT_EQ(Q().FieldByName("SEQUENCIAL_TRANSPORTADORA").AsFloat(), 30);
    EXPECT_EQ(d.Lb_Transportadora->Caption(), "TRANSPORTES RAPIDO SUL LTDA");
    UserFocus(f, "DBEdit2");
    UserKey(f, VK_F3);
    EXPECT_FALSE(Q().FieldByName("SEQUENCIAL_TRANSPORTADORA").IsNull());
    EXPECT_FALSE(d.Lb_Transportadora->Caption().empty());
    // the customer's entity limits the properties: 61 only
    UserClick(f, "b_propriedade");
    EXPECT_EQ(d.Edit_Propriedade->Text(), "61");
    UserType(f, "DBEdit1", "999999");
    UserFocus(f, "DBEdit2");
    EXPECT_TRUE(Q().FieldByName("RAZAO_SOCIAL_CLIENTE").IsNull());
    UserClick(f, "b_Cliente");
    EXPECT_FALSE(Q().FieldByName("RAZAO_SOCIAL_CLIENTE").IsNull());
    // without a customer every property is listed; choosing one changes only the box and label
    Q().FieldByName("CODIGO_CLIENTE").Clear();
    UserClick(f, "b_propriedade");
    EXPECT_EQ(Q().FieldByName("ID_PROPRIEDADE_RURAL").AsFloat(), 61);
    UserClick(f, "B_Cancela");
  });
  Pesquisa(script, transportadoras, false);
  Pesquisa(script, transportadoras);
  Pesquisa(script, 1);
  Pesquisa(script, clientes);
  Pesquisa(script, 2);
  EXPECT_FALSE(MostraDialogoImpressao(*lista));
  EXPECT_TRUE(script.Done()) << script.Pending() << script.Error();
  // Cancel: nothing stored, the row's edit dropped
  EXPECT_EQ(Q().State(), platform::db::TDataSetState::dsBrowse);
  EXPECT_EQ(Q().FieldByName("SEQUENCIAL_TRANSPORTADORA").AsFloat(), 30);
  EXPECT_EQ(Gravado("CODIGO_CLIENTE"), "20");
  EXPECT_EQ(Gravado("SEQUENCIAL_TRANSPORTADORA"), "30");
}

// METODO_C: a customer of no client stops OK with the dialog open; an empty box clears the property.
TEST_F(Dialogo, MetodoCClienteInexistenteECaixaVazia) {
  Modo("METODO_C");
  Exec("UPDATE TALVO_MAT.NOTA_ENTRADA SET CODIGO_CLIENTE = 999999 WHERE SEQUENCIAL_NOTA_ENTRADA = :n",
       {{"n", Variant(nota)}});
  Q().Close();
  Q().Open();
  Q().Locate("SEQUENCIAL_NOTA_ENTRADA", Variant(nota));
  TScriptedDriver script;
  script.On(kDialogo, [&](TCustomForm& f) {
    EXPECT_THROW(UserClick(f, "B_OK"), platform::EAbort);  // the silent abort
    EXPECT_TRUE(f.Visible());
    Exec("UPDATE TALVO_MAT.NOTA_ENTRADA SET CODIGO_CLIENTE = 20 WHERE SEQUENCIAL_NOTA_ENTRADA = :n",
         {{"n", Variant(nota)}});
    Q().FieldByName("CODIGO_CLIENTE").SetAsFloat(20);
    UserType(f, "Edit_Propriedade", "");
    UserKey(f, VK_BACK);
    ASSERT_EQ(D(f).Edit_Propriedade->Text(), "");
    UserClick(f, "B_OK");
  });
  script.Reply(mrOk, "Cliente não cadastrado !");
  EXPECT_TRUE(MostraDialogoImpressao(*lista));
  EXPECT_TRUE(script.Done()) << script.Pending() << script.Error();
  EXPECT_EQ(Gravado("ID_PROPRIEDADE_RURAL"), "<null>");
}

// A box that is no number: the message, nothing stored; an empty customer CGC takes, in the row only,
// the CGC of a client with the supplier's CGC.
TEST_F(Dialogo, CaixaNaoNumericaECgcDoFornecedor) {
  Modo("METODO_A");
  const std::string cgcFornecedor = Q().FieldByName("CGC_FORNECEDOR").AsString();
  Exec("INSERT INTO TALVO_FIN.CLIENTE (CODIGO_CLIENTE, RAZAO_SOCIAL, CGC) VALUES (77, 'O FORNECEDOR', :c)",
       {{"c", Variant(cgcFornecedor)}});
  Exec("UPDATE TALVO_FIN.CLIENTE SET CGC = NULL WHERE CODIGO_CLIENTE = 20");
  Q().Close();
  Q().Open();
  Q().Locate("SEQUENCIAL_NOTA_ENTRADA", Variant(nota));
  ASSERT_TRUE(Q().FieldByName("CGC_CLIENTE").AsString().empty());
  TScriptedDriver script;
  script.On(kDialogo, [&](TCustomForm& f) {
    UserType(f, "Edit_Propriedade", "6x");
    try {
      UserClick(f, "B_OK");
      ADD_FAILURE() << "accepted";
    } catch (const platform::Exception& e) {
      EXPECT_STREQ(e.what(), "Informe um código de propriedade numérico.");
    }
    EXPECT_EQ(Gravado("ID_PROPRIEDADE_RURAL"), "61");
    UserType(f, "Edit_Propriedade", "62");
    UserClick(f, "B_OK");
  });
  EXPECT_TRUE(MostraDialogoImpressao(*lista));
  EXPECT_TRUE(script.Done()) << script.Pending() << script.Error();
  EXPECT_EQ(Gravado("ID_PROPRIEDADE_RURAL"), "62");
  EXPECT_EQ(Q().FieldByName("CGC_CLIENTE").AsString(), cgcFornecedor.empty() ? "" : cgcFornecedor);
  EXPECT_EQ(Valor("SELECT COUNT(*) FROM TALVO_FIN.CLIENTE WHERE CODIGO_CLIENTE = 20 AND CGC IS NULL").AsInteger(), 1);
}

// A failed apply: the error passes on, the dialog stays open, nothing stored; a second OK saves.
TEST_F(Dialogo, FalhaAoGravar) {
  Modo("METODO_A");
  TScriptedDriver script;
  script.On(kDialogo, [&](TCustomForm& f) {
    UserType(f, "Edit_Propriedade", "62");
    platform::db::FailNthWrite(1);
    EXPECT_THROW(UserClick(f, "B_OK"), platform::Exception);
    platform::db::FailNthWrite(0);
    EXPECT_TRUE(f.Visible());
    EXPECT_EQ(Gravado("ID_PROPRIEDADE_RURAL"), "61");
    EXPECT_EQ(D(f).Edit_Propriedade->Text(), "62");
    UserClick(f, "B_OK");
  });
  EXPECT_TRUE(MostraDialogoImpressao(*lista));
  EXPECT_TRUE(script.Done()) << script.Pending() << script.Error();
  EXPECT_EQ(Gravado("ID_PROPRIEDADE_RURAL"), "62");
}

}  // namespace
}  // namespace print_layouts::teste
