// LayoutNota_test.cpp - invoices on pre-printed forms: the layout list and
// editor with its designer, the printer's custom form, and "Imprime" of the
// manager's print-only panel.
#include "edoc/U_eDoc.h"
#include "edoc/printing/U_LayoutNotaFiscal.h"
#include "edoc/printing/U_LayoutNotaFiscalDetalhe.h"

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
  std::vector<std::vector<std::string>> argumentos;
  std::vector<std::string> textos;
  void Open(const std::string&) override {}
  void Print(const std::string&, const std::string&) override {}
  std::optional<platform::os::ProcessId> Start(const std::string& programa, const std::vector<std::string>& args,
                                               bool) override {
    if (programa != "lp") return std::nullopt;
    argumentos.push_back(args);
    std::string t;
    if (F_eDoc && F_eDoc->CurrentReport)
      if (const auto* doc = static_cast<platform::print::TppReport*>(F_eDoc->CurrentReport)->Document())
        for (const auto& p : doc->pages) t += p.text;
    textos.push_back(t);
    return platform::os::ProcessId{1};
  }
  bool Wait(platform::os::ProcessId, int) override { return true; }
};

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
    Exec("INSERT INTO TALVO_VEN.CATEGORIA_PEDIDO (SEQUENCIAL_CATEGORIA_PEDIDO, DESCRICAO, ID_LAYOUT_NOTA_FISCAL) "
         "VALUES (91, 'REMESSA', 7)");
    Exec("INSERT INTO TALVO_VEN.CATEGORIA_PEDIDO (SEQUENCIAL_CATEGORIA_PEDIDO, DESCRICAO) VALUES (92, 'VENDA')");
    anterior = platform::os::SetShell(&spooler);
    platform::print::SetPrintersForTest(&umaImpressora);
    platform::print::ResetPrinterForms();
  }
  void TearDown() override {
    platform::print::ResetPrinterForms();
    platform::print::SetPrintersForTest(nullptr);
    platform::os::SetShell(anterior);
    EDocSuite::TearDown();
  }
  /// An outgoing invoice of manifest 500 with two items.
  void nota(int id, int numero, const char* situacao, int categoria = 91) {
    Exec("INSERT INTO TALVO_NFE.NOTA_FISCAL (ID_NOTA_FISCAL, EMITENTE, SITUACAO, FORMA_EMISSAO, CODIGO_EMPRESA, "
         "TIPO_DOCUMENTO, NUMERO_DOCUMENTO, SERIE, ESPECIE, NOME_DEST, DATA_CRIACAO) "
         "VALUES (:id, 0, :s, 1, 1, 1, :n, '1', 'NF', 'CLIENTE', SYSDATE + :id / 100000)",
         {{"id", Variant(id)}, {"s", Variant(situacao)}, {"n", Variant(numero)}});
    Exec("INSERT INTO TALVO_MAT.NOTA_SAIDA (SEQUENCIAL_NOTA_SAIDA, CODIGO_EMPRESA, NOTA_SAIDA, SEQUENCIAL_ROMANEIO, "
         "ID_NOTA_FISCAL, SEQUENCIAL_CATEGORIA_PEDIDO, VALOR_TOTAL) VALUES (:id, 1, :n, 500, :id, :c, 20)",
         {{"id", Variant(id)}, {"n", Variant(numero)}, {"c", Variant(categoria)}});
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
    Exec("DELETE FROM TALVO.CLAUSULA_IN WHERE CHAVE = 14");
    Exec("INSERT INTO TALVO.CLAUSULA_IN (CHAVE, NUMERO) VALUES (14, 500)");
    Application->CreateForm(F_eDoc);
    TScriptedDriver script;
    script.On("F_eDoc", [&](TCustomForm& f) {
      passos(script);
      UserClick(f, "b_SelecionarTodos");
      UserClick(f, "btnImprimeNota");
      UserClick(f, "B_Sair");
    });
    F_eDoc->gerenciarRomaneio();
    FreeAndNil(F_eDoc);
    EXPECT_TRUE(script.Done()) << script.Pending() << script.Error();
  }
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
  imprime([](TScriptedDriver& s) {
    confirma(s, "1801");
    s.Reply(mrOk, "Layout não cadastrado na Categoria VENDA! Por favor, verifique!");
  });
  ASSERT_EQ(spooler.textos.size(), 1u);
  const std::string& t = spooler.textos[0];
  for (const char* parte : {"NOTA", "1801", "REMESSA", "ITEM 1801-1", "ITEM 1801-2"})
    EXPECT_NE(t.find(parte), std::string::npos) << parte << " in " << t;
  const auto& a = spooler.argumentos[0];
  EXPECT_NE(std::find(a.begin(), a.end(), "media=Custom.180x180mm"), a.end());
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
  for (const Caso& c : {Caso{"51 notas", 51, "D", "Atenção! Envio não permitido, selecione no máximo 50 Notas"},
                        Caso{"uma autorizada", 2, "A", "Atenção! Somente é permitido imprimir Notas em Digitação!"}}) {
    SCOPED_TRACE(c.nome);
    Exec("DELETE FROM TALVO_NFE.ITEM_NOTA");
    Exec("DELETE FROM TALVO_MAT.NOTA_SAIDA");
    Exec("DELETE FROM TALVO_NFE.NOTA_FISCAL");
    for (int i = 0; i < c.notas; ++i) nota(900 + i, 1900 + i, i == 0 ? c.primeira : "D");
    imprime([&](TScriptedDriver& s) {
      if (c.notas > 50) s.Reply(mrNo, "50 primeiras");  // all of them ticked
      s.Reply(mrOk, c.aviso);
    });
    EXPECT_TRUE(spooler.textos.empty());
    EXPECT_EQ(situacao(901), "D");
  }
}

TEST_F(LayoutNota, NumeroNaoConfirmadoNadaImprime) {
  nota(801, 1801, "D");
  imprime([](TScriptedDriver& s) { s.On("F_eDocValidaNumeroNota", [](TCustomForm& d) { d.Close(); }); });
  EXPECT_TRUE(spooler.textos.empty());
  EXPECT_EQ(situacao(801), "D");
}

// A printer with a "Custom" form already: replaced, and the device mode points at the new one; no printer: nothing.
TEST_F(LayoutNota, FormularioCustomSubstituido) {
  using namespace platform::print;
  ASSERT_TRUE(AddForm({}, {"Custom", 100000, 100000}));
  ASSERT_TRUE(AddForm({}, {"Carta", 215900, 279400}));
  TF_LayoutNotaFiscal::SetCustomForm("Custom", 18, 18);
  const auto formas = EnumForms({});
  ASSERT_EQ(formas.size(), 2u);
  EXPECT_EQ(formas[1].Name, "Custom");
  EXPECT_EQ(formas[1].Width, 180000);
  EXPECT_EQ(GetDeviceMode({}).FormName, "Custom");
  EXPECT_EQ(GetDeviceMode({}).PaperSize, 2);
  EXPECT_EQ(FormOptions({}), (std::vector<std::string>{"-o", "media=Custom.180x180mm"}));
  TF_LayoutNotaFiscal::SetFormToPrinter("Carta");
  EXPECT_EQ(FormOptions({}), (std::vector<std::string>{"-o", "media=Custom.215.90x279.40mm"}));

  ResetPrinterForms();
  SetPrintersForTest(&nenhumaImpressora);
  TF_LayoutNotaFiscal::SetCustomForm("Custom", 18, 18);
  EXPECT_TRUE(EnumForms({}).empty());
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
  platform::db::FailNthWrite(1);
  lista([&](TCustomForm& l, TScriptedDriver& s) {
    novo(s);
    s.Reply(mrOk);  // the failed save's message
    s.On("F_LayoutNotaFiscalDetalhe", [](TCustomForm& d) { UserClick(d, "B_Sair"); });
    s.Reply(mrNo, "Dados alterados");  // leave without saving
    UserClick(l, "B_Novo");
  });
  platform::db::FailNthWrite(0);
  EXPECT_EQ(Valor("SELECT COUNT(*) FROM TALVO_FIS.LAYOUT_NOTA_FISCAL").AsInteger(), 1);
  lista([&](TCustomForm& l, TScriptedDriver& s) {
    novo(s);
    UserClick(l, "B_Novo");
  });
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
    script.On("F_LayoutNotaFiscal", [&f, id](TCustomForm& l) {
      ASSERT_TRUE(f->MainTable->Locate("ID_LAYOUT_NOTA_FISCAL", Variant(id)));
      UserClick(l, "B_Exclui");
    });
    script.Reply(mrYes, "excluir");
  };
  exclui(7);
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
  Exec("UPDATE TALVO_VEN.CATEGORIA_PEDIDO SET ID_LAYOUT_NOTA_FISCAL = NULL");
  Exec("DELETE FROM TALVO_FIS.LAYOUT_NOTA_FISCAL");
  Exec("INSERT INTO TALVO_FIS.LAYOUT_NOTA_FISCAL (ID_LAYOUT_NOTA_FISCAL, DESCRICAO) VALUES (8, 'VAZIO')");
  lista([&](TCustomForm& l, TScriptedDriver& s) {
    s.On("F_LayoutNotaFiscalDetalhe", [&](TCustomForm& d) {
      auto& e = static_cast<TF_LayoutNotaFiscalDetalhe&>(d);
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
