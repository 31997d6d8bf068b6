// AreasDemo_test.cpp - every optional area of the record editor is reached on
// the demo database (src/suite/DemoAreas.cpp) as the clerk reaches it: the
// list the library's export opens, the company chosen in its box, the
// invoice's row double-clicked, the area's tab brought forward; the area's
// control shows and takes a click, and where it opens a form, the form shows
// and is left. A table: the area, the company and invoice that show it, where
// it is and what shows it.
#include "entry_invoice/tests/NotaSuite.h"

#include "core/forms/U_PesquisaGlobal.h"
#include "entry_invoice/U_Nota_Entrada_Detalhe_Novo.h"
#include "platform/Exception.h"
#include "platform/db/Query.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/ScriptedDriver.h"
#include "platform/vcl/UserInput.h"

#include <string>

namespace entry_invoice {
namespace {

using namespace platform::vcl;
using platform::Variant;

constexpr const char* kLista = "F_Nota_Entrada_Novo";
constexpr const char* kNota = "F_Nota_Entrada_Detalhe_Novo";
constexpr const char* kItem = "F_Nota_Entrada_Detalhe_Item_Novo";

struct Area {
  const char* nome;
  int empresa;        ///< chosen in the list's box: its row, "( 01)" 0, "( 02)" 1
  int nota;           ///< SEQUENCIAL_NOTA_ENTRADA
  const char* aba;    ///< the record editor's tab brought forward
  const char* item;   ///< the item editor's tab of a new item ("Adiciona" on the items), nullptr: none
  const char* controle;  ///< shows and is enabled
  const char* abre;   ///< the form a click on `controle` opens, nullptr: not clicked
  const char* chave;  ///< what the demo sets to show it
  bool focoNoMaterial = false;  ///< the item editor's tab keeps the focus on the material
};

// clang-format off
constexpr Area kAreas[] = {
    // the invoice's own areas
    {"outros impostos",              2, 2101, "TabSheetImpostos",         nullptr, "b_add_tributacao",     nullptr,
     "categoria 81: CONTA_DEBITO"},
    {"documentos relacionados",      2, 2102, "tsDocumentosRelacionados", nullptr, "b_addDocumentosRelacionados",
     "F_Nota_entrada_Detalhe_Documento_Referenciados_Novo", "categoria 82: RELACIONAR_DOCUMENTOS"},
    {"histórico do bem",             2, 2103, "TabSheetEquipamento",      nullptr, "b_AdicionaHistorico",  nullptr,
     "categoria 83: INFORMAR_EQUIPAMENTO_ITEM"},
    {"invoices",                     2, 2104, "TabInvoice",               nullptr, "PanelInvoice",         nullptr,
     "categoria 84: UTILIZA_INVOICE"},
    {"boletim de ocorrência",        2, 2105, "TabSheetItens",            nullptr, "SpeedButton8",         nullptr,
     "categoria 85: SOLICITAR_BOLETIM_OCORRENCIA"},
    {"ordem de abastecimento",       2, 2106, "TabSheetItens",            nullptr, "gbOrdemAbastecimento", nullptr,
     "categoria 86: EXIGE_ORDEM_ABASTECIMENTO"},
    {"ordem de compra de animais",   2, 2107, "TabSheetItens",            nullptr, "btnAdicionaOc",        nullptr,
     "categoria 87: EXIGE_ORDEM_COMPRA_ANIMAIS"},
    {"distribuição financeira",      2, 2110, "TabSheetCusto",            nullptr, "b_AdicionaCusto",
     "F_Nota_Entrada_Detalhe_Custo_Novo", "DATA_SISTEMA_CUSTO_NE: o dia em que o banco foi feito"},
    {"confirmação do usuário",       2, 2111, "TabSheetConferencia",      nullptr, "b_baixar",
     "F_Login_Confirmacao", "empresa 2: PERMITE_BAIXAR_DIVERGENCIA_NE; nota com advertências (V)"},
    {"rateio de frete",              2, 2112, "TabSheetFrete",            nullptr, "B_Adiciona_Nota",
     "F_Nota_Entrada_Frete_Novo", "categoria 90: FRETE"},
    // the item editor's, on a new item
    {"despesas de viagem",           2, 2108, "TabSheetItens",            "TabSheet2",     "btnDespesa",   nullptr,
     "categoria 88: UTILIZA_DESPESA_VIAGEM; viagem 72"},
    {"declaração de importação",     2, 2109, "TabSheetItens",            "TS_Importacao", "PageControlImportacao", nullptr,
     "categoria 89: IMPORTACAO", true},
};
// clang-format on

class AreasDemo : public teste::NotaSuite {
 protected:
  void SetUp() override {
    NotaSuite::SetUp();
    if (!core::F_PesquisaGlobal) Application->CreateForm(core::F_PesquisaGlobal);
  }
  void TearDown() override {
    FreeAndNil(core::F_PesquisaGlobal);
    NotaSuite::TearDown();
  }

  /// A form left with "Sair" (a dialog without it with "Cancela"), the question on changed data answered No
  /// when it comes.
  static void Sai(TCustomForm& f) {
    TScriptedDriver talvez;
    talvez.Reply(mrNo, "Dados alterados");
    UserClick(f, f.FindComponent("B_Sair") ? "B_Sair" : "B_Cancela");
  }
  /// The control shows (its tab forward, its parents visible) and is enabled.
  static void Usavel(TCustomForm& f, const char* nome) {
    auto* c = dynamic_cast<TControl*>(&FindOn(f, nome));
    ASSERT_NE(c, nullptr) << nome;
    EXPECT_TRUE(c->Showing()) << nome;
    EXPECT_TRUE(c->EnabledChain()) << nome;
  }
  /// `nome` clicked; the form it opens shows and is left.
  static void Abre(TCustomForm& f, const char* nome, const char* forma) {
    bool mostrou = false;
    TScriptedDriver script;
    script.On(forma, [&](TCustomForm& s) {
      mostrou = s.Visible();
      Sai(s);
    });
    try {
      UserClick(f, nome);
    } catch (const platform::EAbort&) {
      // left without confirming: the action stops there, silently
    }
    EXPECT_TRUE(script.Done()) << script.Pending() << script.Error() << TranscriptText();
    EXPECT_TRUE(mostrou) << forma;
  }
};

// Each area from the list: the company chosen, the invoice double-clicked, the area shown and usable.
TEST_F(AreasDemo, CadaAreaDaListaAoControle) {
  TScriptedDriver script;
  script.On(kLista, [&](TCustomForm& lista) {
    TF_Nota_Entrada_Novo& l = *F_Nota_Entrada_Novo;
    for (const Area& a : kAreas) {
      SCOPED_TRACE(std::string(a.nome) + " (" + a.chave + ")");
      UserSelect(lista, "Combo_Empresa", a.empresa - 1);
      ASSERT_EQ(l.EmpresaSelecionada(), a.empresa);
      ASSERT_TRUE(l.Q_Nota_Entrada->Locate("SEQUENCIAL_NOTA_ENTRADA", Variant(a.nota))) << "listed";
      TScriptedDriver editor;
      editor.On(kNota, [&](TCustomForm& f) {
        UserSelectTab(f, a.aba);
        if (!a.item) {
          Usavel(f, a.controle);
          if (a.abre) Abre(f, a.controle, a.abre);
        } else {
          TScriptedDriver item;
          item.On(kItem, [&](TCustomForm& i) {
            UserSelectTab(i, a.item);
            Usavel(i, a.controle);
            UserClick(i, "B_Sair");
          });
          // The new item left empty. Where the focus stays on the material, "Sair" asks for it and keeps the
          // editor open: "Sair" again. Then the closing question.
          if (a.focoNoMaterial)
            item.Reply(mrOk, "Informe o material do item!").On(kItem, [](TCustomForm& i) { UserClick(i, "B_Sair"); });
          item.Reply(mrNo, "Dados alterados");
          UserClick(f, "b_add_item");
          EXPECT_TRUE(item.Done()) << item.Pending() << item.Error() << TranscriptText();
        }
        Sai(f);
      });
      UserDblClick(lista, "cxGrid1");
      EXPECT_TRUE(editor.Done()) << editor.Pending() << editor.Error() << TranscriptText();
    }
    UserClick(lista, "B_Sair");
  });
  Ex_F_Nota_Entrada_Novo(true);
  EXPECT_TRUE(script.Done()) << script.Pending() << script.Error() << TranscriptText();
  EXPECT_EQ(Orfaos(), "");
}

}  // namespace
}  // namespace entry_invoice
