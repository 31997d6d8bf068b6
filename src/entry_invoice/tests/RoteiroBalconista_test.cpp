// RoteiroBalconista_test.cpp - a clerk's road through the main job on the
// demo database, from the list the library's export opens: the list, invoice
// 1501 read against the database, a stock item and an asset item, save,
// close, reopen, a new invoice deleted, the list exported. After each step
// the database holds what the step should (a table of expected rows) and no
// row anywhere names an invoice, an item or an asset that is gone.
//
// 1501 came from its supplier's XML (its items are not typed), so the items
// go on invoices the clerk types from supplier 10 on the day: a stock
// invoice of category 71 (material 7101 with its cost line) and an asset
// invoice of category 72 (two scales, 7103, with their CIAP credit). Saving
// closes an invoice without divergences.
#include "entry_invoice/tests/NotaSuite.h"

#include "core/forms/U_PesquisaGlobal.h"
#include "core/tests/Externos.h"
#include "entry_invoice/U_Nota_Entrada_Detalhe_Novo.h"
#include "entry_invoice/items/U_Nota_Entrada_Detalhe_Item_Novo.h"
#include "platform/Exception.h"
#include "platform/SysUtils.h"
#include "platform/db/Query.h"
#include "platform/vcl/DBCtrls.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/ScriptedDriver.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/UserInput.h"
#include "platform/vcl/WindowDriver.h"

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace entry_invoice {
namespace {

using namespace platform::vcl;
using platform::Variant;
using platform::db::TQuery;

constexpr const char* kLista = "F_Nota_Entrada_Novo";
constexpr const char* kNota = "F_Nota_Entrada_Detalhe_Novo";
constexpr const char* kItem = "F_Nota_Entrada_Detalhe_Item_Novo";

class RoteiroBalconista : public teste::NotaSuite {
 protected:
  void SetUp() override {
    NotaSuite::SetUp();
    // The lookups the library's main block creates.
    if (!core::F_PesquisaGlobal) Application->CreateForm(core::F_PesquisaGlobal);
    inicial = Notas();
    ASSERT_EQ(Orfaos(), "") << "the demo data";
  }
  void TearDown() override {
    FreeAndNil(core::F_PesquisaGlobal);
    NotaSuite::TearDown();
  }

  // ---- what the database holds ----

  /// Every row of the invoices and of what hangs off them: what a step that changes nothing leaves as it was.
  static std::string Notas() {
    return Foto({"TALVO_MAT.NOTA_ENTRADA", "TALVO_MAT.ITEM_ENTRADA", "TALVO_MAT.TRIBUTACAO_ENTRADA",
                 "TALVO_MAT.OBJETO_CUSTO_ITEM_ENTRADA", "TALVO_MAT.LOTE_VALIDADE", "TALVO_FIS.BEM",
                 "TALVO_MAT.ITEM_ENTRADA_BEM", "TALVO_MAT.ITEM_ENTRADA_BEM_CIAP", "TALVO_FIN.TITULO_PAGAR",
                 "TALVO_MAT.VENCIMENTOS_NOTA", "TALVO_MAT.NOTA_ENTRADA_DIVERGENCIA"});
  }
  /// The rows of every table of the suite whose invoice, item or asset key names a row that is not there,
  /// "TABLE.COLUMN: n" a line, declared key or not, then those of every declared key; "" when there is none.
  std::string Orfaos() {
    struct Chave {
      const char* coluna;
      const char* pai;
    };
    const Chave chaves[] = {{"SEQUENCIAL_NOTA_ENTRADA", "TALVO_MAT.NOTA_ENTRADA"},
                            {"SEQUENCIAL_ITEM_ENTRADA", "TALVO_MAT.ITEM_ENTRADA"},
                            {"ID_BEM", "TALVO_FIS.BEM"}};
    std::string r;
    for (const Chave& c : chaves) {
      const std::string tabelas =
          Coluna(std::string("SELECT C.OWNER || '.' || C.TABLE_NAME FROM ALL_TAB_COLUMNS C WHERE C.COLUMN_NAME = '") +
                 c.coluna +
                 "' AND EXISTS (SELECT 1 FROM ALL_TABLES T WHERE T.OWNER = C.OWNER AND T.TABLE_NAME = C.TABLE_NAME "
                 "AND T.TEMPORARY = 'N') ORDER BY 1");
      for (std::size_t p = 0; p < tabelas.size();) {
        const std::size_t fim = std::min(tabelas.find(';', p), tabelas.size());
        const std::string t = tabelas.substr(p, fim - p);
        p = fim + 1;
        if (t == c.pai) continue;
        const int n = Valor("SELECT COUNT(*) FROM " + t + " X WHERE X." + c.coluna + " IS NOT NULL AND NOT EXISTS "
                            "(SELECT 1 FROM " + c.pai + " P WHERE P." + c.coluna + " = X." + c.coluna + ")")
                          .AsInteger();
        if (n) r += t + "." + c.coluna + ": " + std::to_string(n) + "\n";
      }
    }
    return r + NotaSuite::Orfaos();
  }

  // ---- what the screens show ----

  /// Every header control of the record editor bound to the list's invoice, against the stored row of `seq`:
  /// the field holds the stored value and the control shows it (a date as dd/mm/yyyy). One line per
  /// difference, "" when the screen shows what the database holds.
  std::string CabecalhoContraOBanco(TF_Nota_Entrada_Detalhe_Novo& editor, TF_Nota_Entrada_Novo& lista, int seq,
                                    const std::vector<std::string>& fora = {}) {
    const std::string colunas =
        ";" + Coluna("SELECT COLUMN_NAME FROM ALL_TAB_COLUMNS WHERE OWNER = 'TALVO_MAT' AND TABLE_NAME = "
                     "'NOTA_ENTRADA'") + ";";
    // What the renderers draw: the form as its window system receives it.
    std::map<std::string, std::string> mostrado;
    for (const ControlView& v : DescribeForm(editor).controls)
      mostrado[v.name] = v.kind == WidgetKind::Label ? v.caption : v.text;
    std::string r;
    int lidos = 0;
    for (int i = 0; i < editor.ComponentCount(); ++i) {
      TComponent* c = editor.Components(i);
      platform::db::TDataSource* fonte = nullptr;
      std::string campo;
      bool data = false;
      if (auto* e = dynamic_cast<TDBDateEdit*>(c)) {
        fonte = e->DataSource(), campo = e->DataField(), data = true;
      } else if (auto* e = dynamic_cast<TDBEdit*>(c)) {
        fonte = e->DataSource(), campo = e->DataField();
      } else if (auto* e = dynamic_cast<TDBMemo*>(c)) {
        fonte = e->DataSource(), campo = e->DataField();
      } else if (auto* e = dynamic_cast<TDBText*>(c)) {
        fonte = e->DataSource(), campo = e->DataField();
      }
      if (fonte != lista.DS_Nota_Entrada || campo.empty()) continue;
      if (std::find(fora.begin(), fora.end(), campo) != fora.end()) continue;
      const std::string tela = mostrado[c->Name()];
      ++lidos;
      const std::string nome = c->Name() + "(" + campo + ")";
      platform::db::TField& f = lista.Q_Nota_Entrada->FieldByName(campo);
      if (colunas.find(";" + campo + ";") == std::string::npos) {
        // a looked-up name: shown as the list read it
        if (tela != f.DisplayText()) r += nome + ": tela '" + tela + "', campo '" + f.DisplayText() + "'\n";
        continue;
      }
      const Variant banco = Valor("SELECT " + campo + " FROM TALVO_MAT.NOTA_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = " +
                                  std::to_string(seq));
      const std::string guardado = banco.IsNull() ? "" : data ? platform::DateToStr(banco.AsDateTime()) : banco.AsString();
      const std::string lido = f.IsNull() ? "" : data ? platform::DateToStr(f.AsDateTime()) : f.AsString();
      if (lido != guardado) r += nome + ": campo '" + lido + "', banco '" + guardado + "'\n";
      const std::string esperado = banco.IsNull() ? "" : data ? guardado : f.DisplayText();
      const bool focado = editor.ActiveControl() == c;
      if (tela != esperado && !(focado && tela == f.Text()))
        r += nome + ": tela '" + tela + "', banco '" + guardado + "'\n";
    }
    if (lidos < 20) r += "only " + std::to_string(lidos) + " header controls found\n";
    return r;
  }

  TF_Nota_Entrada_Novo& Lista() { return *F_Nota_Entrada_Novo; }
  TF_Nota_Entrada_Detalhe_Novo& Editor() {
    return *dynamic_cast<TF_Nota_Entrada_Detalhe_Novo*>(Lista().F_Nota_Entrada_Detalhe_Novo);
  }
  TQuery& Q() { return *Lista().Q_Nota_Entrada; }

  /// The list as the export opens it (modally), `passos` while it shows, then "Sair".
  void NaLista(const std::function<void(TCustomForm&)>& passos) {
    TScriptedDriver script;
    script.On(kLista, [&](TCustomForm& f) {
      passos(f);
      UserClick(f, "B_Sair");
    });
    Ex_F_Nota_Entrada_Novo(true);
    EXPECT_TRUE(script.Done()) << script.Pending() << script.Error() << TranscriptText();
    EXPECT_EQ(F_Nota_Entrada_Novo, nullptr) << "freed after the modal loop";
  }
  /// In the list: invoice `seq` opened by a double click, `passos` in the record editor, then its "Sair".
  void AbreNota(int seq, const std::function<void(TCustomForm&)>& passos) {
    ASSERT_TRUE(Q().Locate("SEQUENCIAL_NOTA_ENTRADA", Variant(seq)));
    TScriptedDriver script;
    script.On(kNota, [&](TCustomForm& f) {
      passos(f);
      UserClick(f, "B_Sair");
    });
    Lista().view_NotasEntradaDblClick(nullptr);
    EXPECT_TRUE(script.Done()) << script.Pending() << script.Error() << TranscriptText();
  }

  // ---- what the clerk does ----

  /// The new invoice's header: category, supplier 10, number, issued today, products and total amount.
  static void DigitaCabecalho(TCustomForm& f, const char* categoria, const char* numero, const char* total) {
    const std::string hoje = platform::DateToStr(platform::Date());
    for (const auto& [campo, texto] : {std::pair<const char*, std::string>{"DBEdit28", categoria}, {"DBEdit1", "10"},
                                       {"DBEdit4", numero}, {"dbDataEmissao", hoje}, {"DBEdit7", total},
                                       {"DBEdit10", total}}) {
      UserFocus(f, campo);
      if (f.ActiveControl()->Name() != campo) UserFocus(f, campo);  // the category's exit moves the focus on
      UserType(f, campo, texto);
      UserFocus(f, "DBMemo1");
    }
  }
  /// The stock item: 10 boxes of gloves at 18,50, its cost all on commitment 101 and cost object 11.
  static void ItemDeEstoque(TScriptedDriver& script) {
    script.On(kItem, [](TCustomForm& f) {
      DigitaItem(f, "7101", "10", "18,5");
      UserClick(f, "b_add_obj_custo_empenho");
      ClearTranscript();
      UserClick(f, "B_Grava");
      EXPECT_EQ(TranscriptText(), "") << "the item goes through without a word";
    });
    script.On("F_Nota_Entrada_Detalhe_Item_Objeto_Custo_Detalhe_Novo", [](TCustomForm& f) {
      UserType(f, "DBEdit2", "101");
      UserType(f, "DBEdit1", "11");
      UserFocus(f, "DBEdit3");
      UserClick(f, "B_Grava");
    });
  }
  /// The asset item: 2 scales at 15.000,00, described, the CIAP credit of 5.400,00 in installments. With
  /// `icms` the supplier's ICMS base and value are typed on the ICMS tab first.
  static void ItemDeAtivo(TScriptedDriver& script, bool icms) {
    script.On(kItem, [icms](TCustomForm& f) {
      DigitaItem(f, "7103", "2", "15000");
      if (icms) DigitaIcms(f, "30000", "5400");
      DescreveBalanca(f);
      ClearTranscript();
      UserClick(f, "bGerarParcelas");
      UserClick(f, "B_Grava");
      EXPECT_EQ(TranscriptText(), "") << "the item goes through without a word";
    });
  }
  /// In the list: "Novo", the header typed, one item added by `item`, "Grava" (which closes it), "Sair".
  /// The new invoice's key.
  int NovaNota(TCustomForm& lista, const char* categoria, const char* numero, const char* total,
               const std::function<void(TScriptedDriver&)>& item) {
    int seq = 0;
    TScriptedDriver script;
    script.On(kNota, [&](TCustomForm& f) {
      DigitaCabecalho(f, categoria, numero, total);
      seq = Q().FieldByName("SEQUENCIAL_NOTA_ENTRADA").AsInteger();
      UserClick(f, "b_add_item");
      ClearTranscript();
      UserClick(f, "B_Grava");
      EXPECT_EQ(TranscriptText(), "") << "saved and closed without a word";
      UserClick(f, "B_Sair");
    });
    item(script);
    UserClick(lista, "B_Novo");
    EXPECT_TRUE(script.Done()) << script.Pending() << script.Error() << TranscriptText();
    return seq;
  }
  /// The list's "Fechadas" ticked (when it is not) and the search run again.
  void ListaAsFechadas(TCustomForm& lista) {
    if (!Lista().CkbFechadas->Checked()) UserClick(lista, "CkbFechadas");
    UserClick(lista, "btnLocaliza");
  }
  /// The list's "Excel" with the name typed without its extension: the spreadsheet written, the database
  /// untouched.
  void Exporta(TCustomForm& lista) {
    const std::string antes = Notas();
    TScriptedDriver script;
    script.ReplyText(pasta / "notas");
    script.Reply(mrOk, "Exportação do grid concluída.");
    UserClick(lista, "btn_ExportaExcelNotaEntrada");
    EXPECT_TRUE(script.Done()) << script.Pending() << script.Error() << TranscriptText();
    EXPECT_TRUE(std::filesystem::exists(pasta / "notas.xlsx"));
    EXPECT_EQ(Notas(), antes);
  }
  /// The list's "Exclui" on invoice `seq`, answered Yes.
  void Exclui(TCustomForm& lista, int seq) {
    ASSERT_TRUE(Q().Locate("SEQUENCIAL_NOTA_ENTRADA", Variant(seq)));
    TScriptedDriver script;
    script.Reply(mrYes, "Deseja excluir registro?");
    UserClick(lista, "B_Exclui");
    EXPECT_TRUE(script.Done()) << script.Pending() << script.Error() << TranscriptText();
  }

  /// What the new stock invoice `seq` holds once saved: the header closed, the item, its tax line and its cost.
  std::vector<teste::Linha> NotaDeEstoque(int seq, const char* situacao) {
    const std::string n = std::to_string(seq);
    const std::string nota = " FROM TALVO_MAT.NOTA_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = " + n;
    const std::string item = " FROM TALVO_MAT.ITEM_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = " + n;
    return {
        {"SELECT CODIGO_EMPRESA || '/' || CODIGO_FORNECEDOR || '/' || NOTA_ENTRADA || '/' || "
         "SEQUENCIAL_CATEGORIA_ENTRADA || '/' || ORIGEM" + nota, "1/10/9001/71/M"},
        {"SELECT SITUACAO || '/' || TOTAL_PRODUTOS || '/' || VALOR_TOTAL" + nota, std::string(situacao) + "/185/185"},
        {"SELECT TO_CHAR(DATA_ENTRADA, 'DD/MM/YYYY') || '/' || TO_CHAR(DATA_EMISSAO, 'DD/MM/YYYY')" + nota,
         platform::DateToStr(platform::Date()) + "/" + platform::DateToStr(platform::Date())},
        {"SELECT COUNT(*)" + item, "1"},
        {"SELECT CODIGO_MATERIAL || '/' || CODIGO_ALMOXARIFADO || '/' || QUANTIDADE_UND || '/' || VALOR_UNITARIO_ITEM "
         "|| '/' || VALOR_MERCADORIA" + item, "7101/71/10/18,5/185"},
        {"SELECT CODIGO_NATUREZA_OPERACAO || '/' || CODIGO_SITUACAO_TRIBUTARIA" + item, "1556/500"},
        {"SELECT COUNT(*) || '/' || SUM(BASE_CALCULO) FROM TALVO_MAT.TRIBUTACAO_ENTRADA WHERE "
         "SEQUENCIAL_NOTA_ENTRADA = " + n, "1/185"},
        {"SELECT COUNT(*) || '/' || SUM(VALOR) FROM TALVO_MAT.OBJETO_CUSTO_ITEM_ENTRADA WHERE "
         "SEQUENCIAL_NOTA_ENTRADA = " + n, "1/185"},
    };
  }
  /// What the new asset invoice `seq` holds once saved: its item, the two assets of the item and the 48
  /// installments of the CIAP credit.
  std::vector<teste::Linha> NotaDeAtivo(int seq) {
    const std::string n = std::to_string(seq);
    const std::string item = "(SELECT SEQUENCIAL_ITEM_ENTRADA FROM TALVO_MAT.ITEM_ENTRADA WHERE "
                             "SEQUENCIAL_NOTA_ENTRADA = " + n + ")";
    return {
        {"SELECT SEQUENCIAL_CATEGORIA_ENTRADA || '/' || TOTAL_PRODUTOS FROM TALVO_MAT.NOTA_ENTRADA WHERE "
         "SEQUENCIAL_NOTA_ENTRADA = " + n, "72/30000"},
        {"SELECT COUNT(*) || '/' || MAX(CODIGO_MATERIAL) || '/' || MAX(QUANTIDADE_UND) || '/' || MAX(VALOR_MERCADORIA) "
         "FROM TALVO_MAT.ITEM_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = " + n, "1/7103/2/30000"},
        {"SELECT COUNT(*) || '/' || MIN(DESCRICAO) || '/' || SUM(VALOR_AQUISICAO) FROM TALVO_FIS.BEM WHERE "
         "SEQUENCIAL_ITEM_ENTRADA IN " + item, "2/BALANÇA RODOVIÁRIA 80 T/30000"},
        {"SELECT COUNT(*) FROM TALVO_MAT.ITEM_ENTRADA_BEM WHERE SEQUENCIAL_ITEM_ENTRADA IN " + item, "2"},
        {"SELECT COUNT(*) || '/' || SUM(VALOR) FROM TALVO_MAT.ITEM_ENTRADA_BEM_CIAP WHERE SEQUENCIAL_ITEM_ENTRADA IN " +
         item, "48/5400"},
    };
  }
  /// Nothing of invoice `seq` is left, in any table.
  std::vector<teste::Linha> NadaDe(int seq) {
    const std::string n = std::to_string(seq);
    return {{"SELECT COUNT(*) FROM TALVO_MAT.NOTA_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = " + n, "0"},
            {"SELECT COUNT(*) FROM TALVO_MAT.ITEM_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = " + n, "0"},
            {"SELECT COUNT(*) FROM TALVO_MAT.TRIBUTACAO_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = " + n, "0"}};
  }

  /// The record editor's state for the invoice's situation: the close button's caption, the items'
  /// "Adiciona", "Protocolo".
  void EstadoDaTela(const char* legenda, bool adiciona, bool protocolo) {
    EXPECT_EQ(Editor().b_conferir_nota->Caption(), legenda);
    EXPECT_EQ(Editor().b_add_item->Enabled(), adiciona) << "Adiciona";
    EXPECT_EQ(Editor().btnProtocolo->Enabled(), protocolo) << "Protocolo";
  }

  std::string inicial;
  core::teste::PastaDeTeste pasta{"roteiro_balconista"};
};

// ---- the road ------------------------------------------------------------------------------------------------

// The whole road as the clerk walks it: the list; 1501 read with its dates and left; a stock invoice typed and
// saved (which closes it), listed with the closed ones, reopened and closed again with the screen following at
// once; an asset invoice typed without its ICMS (the rule gives it) and saved with its assets and CIAP
// installments; an invoice without items typed, saved and deleted; the asset invoice deleted with all it made;
// the list exported with a name typed without its extension.
TEST_F(RoteiroBalconista, DaListaAExportacao) {
  NaLista([&](TCustomForm& lista) {
    // 1. the list: company 1's invoices of the last 60 days; nothing written
    EXPECT_EQ(Listadas(Q()), "1001;1002;1003;1004;1005;1009;1010");
    EXPECT_EQ(Notas(), inicial);

    // 2. invoice 1501 opened and left: every header field as stored, its dates too
    AbreNota(1001, [&](TCustomForm&) { EXPECT_EQ(CabecalhoContraOBanco(Editor(), Lista(), 1001), ""); });
    EXPECT_EQ(Notas(), inicial) << "looking changes nothing";
    EXPECT_EQ(Orfaos(), "");

    // 3. a new invoice of a stock item, saved: closed, with its item, tax line and cost line
    const int estoque = NovaNota(lista, "71", "9001", "185", ItemDeEstoque);
    Confere(NotaDeEstoque(estoque, "F"));
    EXPECT_EQ(Orfaos(), "");

    // 4. listed with the closed ones, reopened and closed again: the screen follows each situation at once
    ListaAsFechadas(lista);
    EXPECT_EQ(Listadas(Q()), "1001;1002;1003;1004;1005;1006;1009;1010;" + std::to_string(estoque));
    AbreNota(estoque, [&](TCustomForm& f) {
      EstadoDaTela("&Reabrir Nota", false, true);
      ClearTranscript();
      UserClick(f, "b_conferir_nota");
      EXPECT_EQ(TranscriptText(), "");
      Confere(NotaDeEstoque(estoque, "A"));
      EstadoDaTela("&Fechar Nota", true, false);
      UserClick(f, "b_conferir_nota");
      EXPECT_EQ(TranscriptText(), "");
      Confere(NotaDeEstoque(estoque, "F"));
      EstadoDaTela("&Reabrir Nota", false, true);
    });

    // 5. a new invoice of an asset item, its ICMS from the rule, saved: the assets and the CIAP installments
    const int ativo = NovaNota(lista, "72", "9002", "30000", [](TScriptedDriver& s) { ItemDeAtivo(s, false); });
    Confere(NotaDeAtivo(ativo));
    EXPECT_EQ(Orfaos(), "");

    // 6. a new invoice typed and saved without items, then deleted from the list: nothing of it is left
    int vazia = 0;
    {
      TScriptedDriver script;
      script.On(kNota, [&](TCustomForm& f) {
        DigitaCabecalho(f, "71", "9003", "0");
        vazia = Q().FieldByName("SEQUENCIAL_NOTA_ENTRADA").AsInteger();
        ClearTranscript();
        UserClick(f, "B_Grava");
        EXPECT_EQ(TranscriptText(), "");
      });
      UserClick(lista, "B_Novo");
      EXPECT_TRUE(script.Done()) << script.Pending() << script.Error() << TranscriptText();
    }
    Confere({{"SELECT COUNT(*) FROM TALVO_MAT.NOTA_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = " + std::to_string(vazia),
              "1"}});
    ListaAsFechadas(lista);
    Exclui(lista, vazia);
    Confere(NadaDe(vazia));
    Confere(NotaDeEstoque(estoque, "F"));
    Confere(NotaDeAtivo(ativo));
    EXPECT_EQ(Orfaos(), "");

    // 7. the asset invoice deleted: its item, tax line, assets and installments go with it
    Exclui(lista, ativo);
    Confere(NadaDe(ativo));
    Confere({{"SELECT COUNT(*) FROM TALVO_FIS.BEM", "0"}, {"SELECT COUNT(*) FROM TALVO_MAT.ITEM_ENTRADA_BEM_CIAP", "0"}});
    Confere(NotaDeEstoque(estoque, "F"));
    EXPECT_EQ(Orfaos(), "");

    // 8. the list exported: the filter's extension added to the typed name; nothing written
    Exporta(lista);
  });
  EXPECT_EQ(Orfaos(), "");
}

// Both invoices the road types, deleted from the list: the database as the demo made it.
TEST_F(RoteiroBalconista, NotasNovasExcluidasNadaFica) {
  NaLista([&](TCustomForm& lista) {
    const int estoque = NovaNota(lista, "71", "9001", "185", ItemDeEstoque);
    const int ativo = NovaNota(lista, "72", "9002", "30000", [](TScriptedDriver& s) { ItemDeAtivo(s, true); });
    ListaAsFechadas(lista);
    for (int seq : {ativo, estoque}) {
      SCOPED_TRACE(seq);
      Exclui(lista, seq);
      Confere(NadaDe(seq));
      EXPECT_EQ(Orfaos(), "");
    }
    Confere({{"SELECT COUNT(*) FROM TALVO_FIS.BEM", "0"},
             {"SELECT COUNT(*) FROM TALVO_MAT.ITEM_ENTRADA_BEM_CIAP", "0"},
             {"SELECT COUNT(*) FROM TALVO_MAT.OBJETO_CUSTO_ITEM_ENTRADA", "0"}});
    EXPECT_TRUE(Notas() == inicial) << "the database as the demo made it";
  });
}

}  // namespace
}  // namespace entry_invoice
