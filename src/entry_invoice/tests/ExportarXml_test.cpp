// ExportarXml_test.cpp - the XML export dialog: what it lists, the ticks,
// the files it writes (once, byte for byte, one folder per month, under the
// company's CNPJ digits), the refusals, hostile keys and a folder that
// cannot be made.
#include "entry_invoice/U_Nota_Entrada_ExportarXml.h"

#include "entry_invoice/tests/NotaSuite.h"
#include "platform/db/DataSet.h"
#include "platform/vcl/DBCtrls.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/cxGrid.h"
#include "platform/vcl/UserInput.h"

#include <filesystem>
#include <fstream>
#include <sstream>

namespace entry_invoice {
namespace {

namespace fs = std::filesystem;
using namespace platform::vcl;
using platform::Variant;

constexpr const char* kChave1 = "35240611222333000181550010000015011123456702";
constexpr const char* kChave2 = "35240611222333000181550010000015021123456718";
constexpr const char* kChave3 = "35240611222333000181550010000015031123456723";

std::string le(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

class ExportarXml : public teste::NotaSuite {
 protected:
  void SetUp() override {
    NotaSuite::SetUp();
    base = fs::path(::testing::TempDir()) / ("exportar_xml_" + std::to_string(::getpid()));
    fs::remove_all(base);
    fs::create_directories(base);
    Exec("INSERT INTO TALVO_FIS.PARAMETRO_LIVROS (CODIGO_EMPRESA, CAMINHO_BASE) VALUES (1, :b)",
         {{"b", Variant(base.string())}});
    // Two months: 1001 and 1003 in May, 1002 in April.
    Exec("UPDATE TALVO_MAT.NOTA_ENTRADA SET DATA_ENTRADA = TO_DATE('15/05/2024', 'DD/MM/YYYY') "
         "WHERE SEQUENCIAL_NOTA_ENTRADA IN (1001, 1003)");
    Exec("UPDATE TALVO_MAT.NOTA_ENTRADA SET DATA_ENTRADA = TO_DATE('10/04/2024', 'DD/MM/YYYY') "
         "WHERE SEQUENCIAL_NOTA_ENTRADA = 1002");
    lista = NovaLista();
    lista->Show();
  }
  void TearDown() override {
    lista->Free();
    fs::remove_all(base);
    NotaSuite::TearDown();
  }
  /// Opens the dialog, types the period of April and May, runs `dentro`, leaves with B_Sair.
  void NoDialogo(const std::function<void(TF_Nota_Entrada_ExportarXml&)>& dentro, TScriptedDriver& script) {
    script.On("F_Nota_Entrada_ExportarXml", [&](TCustomForm& f) {
      auto& d = static_cast<TF_Nota_Entrada_ExportarXml&>(f);
      EXPECT_EQ(d.DataInicialEd->Date(), platform::Date()) << "opens on the server's day";
      UserType(f, "DataInicialEd", "01/04/2024");
      UserType(f, "DataFinalEd", "31/05/2024");
      dentro(d);
      script.On("F_Nota_Entrada_ExportarXml", [](TCustomForm& f) { UserClick(f, "B_Sair"); });
    });
    UserSelectTab(*lista, "tsImportacaoXML");
    UserClick(*lista, "b_Exporta_Xml");
    EXPECT_TRUE(script.Done()) << script.Pending();
    EXPECT_EQ(F_Nota_Entrada_ExportarXml, nullptr);
  }
  /// Ticks every row and exports, answering the confirmation with `resposta`.
  static void Exporta(TF_Nota_Entrada_ExportarXml& d, TScriptedDriver& script, int resposta = mrYes) {
    UserClick(d, "b_SelecionarTodos");
    script.Reply(resposta, "Deseja exportar o arquivo XML das Notas selecionadas?");
    if (resposta == mrYes) script.Reply(mrOk, "Arquivos exportados com sucesso no caminho \"");
    try {
      UserClick(d, "B_Grava");
    } catch (const platform::EAbort&) {
    }
  }
  static int Marcadas(platform::db::TDataSet& q) {
    int n = 0;
    for (int r = 1; r <= q.RecordCount(); ++r) n += q.RowValue(r, "CHECK").AsInteger();
    return n;
  }
  fs::path Arquivo(const char* mes, const char* chave) const {
    return base / "12345678000195" / mes / (std::string("NF") + chave + ".xml");
  }
  std::string Armazenado(const char* chave) {
    return Valor("SELECT ARQUIVO_XML FROM TALVO_FIS.MDE_XMLNFE WHERE CHAVE = :c", {{"c", Variant(chave)}})
        .AsString();
  }

  fs::path base;
  TF_Nota_Entrada_Novo* lista = nullptr;
};

TEST_F(ExportarXml, WritesEachTickedFileOnceByteForByte) {
  TScriptedDriver script;
  NoDialogo(
      [&](TF_Nota_Entrada_ExportarXml& d) {
        EXPECT_EQ(Listadas(*d.Q_Nota_Entrada), "1001;1002;1003") << "only invoices with downloaded XML";
        EXPECT_EQ(d.lbCaminho->Caption(), base.string());
        EXPECT_EQ(d.lbLegendaDivergentes->Font().Color, clRed);
        Exporta(d, script);
        EXPECT_EQ(Marcadas(*d.Q_Nota_Entrada), 0) << "every tick cleared";
        EXPECT_EQ(le(Arquivo("2024-05", kChave1)), Armazenado(kChave1));
        EXPECT_EQ(le(Arquivo("2024-04", kChave2)), Armazenado(kChave2));
        EXPECT_EQ(le(Arquivo("2024-05", kChave3)), Armazenado(kChave3));
        // an existing file is left as it is
        std::ofstream(Arquivo("2024-05", kChave1), std::ios::binary) << "editado";
        Exporta(d, script);
        EXPECT_EQ(le(Arquivo("2024-05", kChave1)), "editado");
        // no temporary left behind
        std::size_t arquivos = 0;
        for (const auto& e : fs::recursive_directory_iterator(base)) arquivos += e.is_regular_file();
        EXPECT_EQ(arquivos, 3u);
        script.Reply(mrOk, "Não há notas fiscais selecionadas.");
        try {
          UserClick(d, "B_Grava");
        } catch (const platform::EAbort&) {
        }
      },
      script);
}

TEST_F(ExportarXml, RefusalsWriteNothing) {
  TScriptedDriver script;
  NoDialogo(
      [&](TF_Nota_Entrada_ExportarXml& d) {
        Exporta(d, script, mrNo);
        EXPECT_EQ(Marcadas(*d.Q_Nota_Entrada), 3) << "No keeps the ticks";
        // "<Todas>" has no base path
        UserSelect(d, "Combo_Empresa", 2);
        EXPECT_EQ(Marcadas(*d.Q_Nota_Entrada), 0) << "reopened";
        ASSERT_TRUE(d.Q_Nota_Entrada->Locate("SEQUENCIAL_NOTA_ENTRADA", Variant(1002)));
        UserClick(d, "b_InverterSelecao");
        EXPECT_EQ(Marcadas(*d.Q_Nota_Entrada), 3);
        EXPECT_EQ(d.Q_Nota_Entrada->FieldByName("SEQUENCIAL_NOTA_ENTRADA").AsInteger(), 1002)
            << "the current row comes back";
        script.Reply(mrOk, "É necessário configurar o Caminho Base na aba \"Importação XML\" dos Parâmetros Fiscais.");
        try {
          UserClick(d, "B_Grava");
        } catch (const platform::EAbort&) {
        }
        // a date change brings the list's company back
        UserType(d, "DataFinalEd", "30/06/2024");
        EXPECT_EQ(d.Combo_Empresa->KeyValue().AsInteger(), 1);
        EXPECT_EQ(d.Q_Empresa->FieldByName("CODIGO_EMPRESA").AsInteger(), 1);
        UserClick(d, "b_DesmarcarTodos");
        EXPECT_EQ(Marcadas(*d.Q_Nota_Entrada), 0);
      },
      script);
  EXPECT_FALSE(fs::exists(base / "12345678000195"));
}

// A key that is not 44 digits names no file: skipped and reported; the others are written.
TEST_F(ExportarXml, HostileKeyIsSkippedAndReported) {
  for (const char* t : {"TALVO_MAT.NOTA_ENTRADA SET CHAVE_ACESSO_NFE", "TALVO_FIS.MDE_XMLNFE SET CHAVE"})
    Exec(std::string("UPDATE ") + t + " = '../../fora' WHERE " + (t[6] == 'M' ? "CHAVE_ACESSO_NFE" : "CHAVE") +
         " = :c",
         {{"c", Variant(kChave3)}});
  TScriptedDriver script;
  NoDialogo(
      [&](TF_Nota_Entrada_ExportarXml& d) {
        UserClick(d, "b_SelecionarTodos");
        script.Reply(mrYes, "Deseja exportar");
        script.Reply(mrOk, "Arquivos exportados com sucesso");
        script.Reply(mrOk, "Chaves de acesso que não têm 44 dígitos não foram exportadas:\r\n../../fora");
        UserClick(d, "B_Grava");
        EXPECT_EQ(d.ChavesIgnoradas(), std::vector<std::string>{"../../fora"});
      },
      script);
  EXPECT_TRUE(fs::exists(Arquivo("2024-05", kChave1)));
  EXPECT_FALSE(fs::exists(base.parent_path().parent_path() / "fora.xml"));
  EXPECT_FALSE(fs::exists(base / "12345678000195" / "2024-05" / "NF../../fora.xml"));
}

// A folder that cannot be made stops the export with the error: what was
// written stays, the rows after it keep their ticks.
TEST_F(ExportarXml, AFolderThatCannotBeMadeStopsTheExport) {
  fs::create_directories(base / "12345678000195");
  std::ofstream(base / "12345678000195" / "2024-05") << "um arquivo no lugar da pasta";
  Application->OnException = [](TObject*, const std::exception& e) { MessageDlg(e.what(), TMsgDlgType::mtError, mbOK); };
  TScriptedDriver script;
  NoDialogo(
      [&](TF_Nota_Entrada_ExportarXml& d) {
        UserClick(d, "b_SelecionarTodos");
        script.Reply(mrYes, "Deseja exportar");
        script.Reply(mrOk, "Não foi possível criar a pasta");
        try {
          UserClick(d, "B_Grava");
        } catch (const platform::Exception& e) {
          Application->HandleException(&d);
        }
        // in entry order: 1002 (April) written, 1001 (May) failed, 1003 not reached
        EXPECT_TRUE(fs::exists(Arquivo("2024-04", kChave2)));
        EXPECT_EQ(Marcadas(*d.Q_Nota_Entrada), 2);
      },
      script);
}

}  // namespace
}  // namespace entry_invoice
