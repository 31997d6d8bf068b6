// ImpressaoSuite.h - the fixture of the print layouts' tests.
//
// TelaSuite (a private suite database with the demo data, DEMO as the user)
// with the host demo's printable invoice 1901 (src/suite/DemoImpressao.cpp) at
// fixed dates and the clock at 15/06/2024 14:30:00, a fake shell that keeps
// what lp is handed, the print files in a folder of the test's own, the
// export table installed and a print component set up as the list form's.
#pragma once

#include "core/tests/TelaSuite.h"
#include "entry_invoice/ImpressaoNota.h"
#include "entry_invoice/U_Nota_Entrada_Novo.h"
#include "platform/vcl/Forms.h"
#include "platform/SysUtils.h"
#include "platform/os/Settings.h"
#include "platform/os/tests/FakeShell.h"
#include "platform/print/RDprint.h"
#include "platform/print/tests/LeitorEscP.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/ScriptedDriver.h"
#include "print_layouts/Exportacoes.h"
#include "suite/DemoNotas.h"

#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

namespace print_layouts::teste {

constexpr double kNota = 1901;

class ImpressaoSuite : public core::teste::TelaSuite {
 protected:
  void SetUp() override {
    TelaSuite::SetUp();
    suite::LoadDemoImpressao(*session);
    shell.chamadas.clear();
    shell.impressos.clear();
    platform::SetClock([] { return platform::EncodeDate(2024, 6, 15) + platform::EncodeTime(14, 30, 0, 0); });
    Exec("UPDATE TALVO_MAT.NOTA_ENTRADA SET DATA_EMISSAO = TO_DATE('10/06/2024','DD/MM/YYYY'), "
         "DATA_ENTRADA = TO_DATE('12/06/2024','DD/MM/YYYY') WHERE SEQUENCIAL_NOTA_ENTRADA = 1901");
    Exec("UPDATE TALVO_FIN.TITULO_PAGAR SET DATA_VENCIMENTO = TO_DATE('12/06/2024','DD/MM/YYYY') + "
         "30 * (SEQUENCIAL_TITULO_PAGAR - 190100) WHERE SEQUENCIAL_NOTA_ENTRADA = 1901");
    char modelo[] = "/tmp/impressao-teste-XXXXXX";
    ASSERT_NE(::mkdtemp(modelo), nullptr);
    m_pasta = modelo;
    platform::os::SetSettingForTest("PastaImpressaoMatricial", m_pasta);
    platform::os::SetSettingForTest("FilaImpressoraLPT1", std::nullopt);
    InstalaExportacoes();
    rd.reset(entry_invoice::NovoRDprint(nullptr));
  }
  void TearDown() override {
    rd.reset();
    platform::os::SetSettingForTest("PastaImpressaoMatricial", std::nullopt);
    std::error_code ec;
    std::filesystem::remove_all(m_pasta, ec);
    platform::SetClock({});
    TelaSuite::TearDown();
  }

  /// The bytes of the last job handed to lp; "" when none was.
  std::string UltimoTrabalho() const { return shell.impressos.empty() ? "" : shell.impressos.back(); }
  platform::print::teste::LeituraEscP Leitura() const { return platform::print::teste::LeEscP(UltimoTrabalho()); }
  /// USO_INTERNO of the invoice ("<null>" when empty).
  std::string Marca(double nota = kNota) {
    const platform::Variant v =
        Valor("SELECT USO_INTERNO FROM TALVO_MAT.NOTA_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = :n",
              {{"n", platform::Variant(nota)}});
    return v.IsClear() ? "<null>" : v.AsString();
  }
  /// Makes the invoice's items `n` copies of material 7101 (quantity 1, value 10).
  void Itens(int n) {
    Exec("DELETE FROM TALVO_MAT.ITEM_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = 1901");
    for (int k = 1; k <= n; ++k)
      Exec("INSERT INTO TALVO_MAT.ITEM_ENTRADA (SEQUENCIAL_ITEM_ENTRADA, SEQUENCIAL_NOTA_ENTRADA, CODIGO_MATERIAL, "
           "UNIDADE_ENTRADA, QUANTIDADE_UND, VALOR_UNITARIO_ITEM, VALOR_TOTAL, ICMS) VALUES (:s, 1901, 7101, 'CX', "
           "1, 10, 10, 12)",
           {{"s", platform::Variant(190200 + k)}});
  }
  void Observacoes(const std::string& texto) {
    Exec("UPDATE TALVO_MAT.NOTA_ENTRADA SET OBSERVACOES = :o WHERE SEQUENCIAL_NOTA_ENTRADA = 1901",
         {{"o", texto.empty() ? platform::Variant::Null() : platform::Variant(texto)}});
  }
  /// Compares with the golden file tests/data/<nome> (written instead when TALVO_GRAVA_GOLDEN is set).
  static void ConfereGolden(const std::string& nome, const std::string& obtido) {
    const std::string caminho = std::string("tests/data/") + nome;
    if (::getenv("TALVO_GRAVA_GOLDEN")) {
      std::ofstream(caminho, std::ios::binary) << obtido;
      return;
    }
    std::ifstream in(caminho, std::ios::binary);
    ASSERT_TRUE(in) << caminho << " is missing (TALVO_GRAVA_GOLDEN=1 writes it)";
    std::stringstream s;
    s << in.rdbuf();
    EXPECT_EQ(obtido, s.str()) << "differs from " << caminho;
  }

  platform::os::FakeShell shell;
  std::unique_ptr<platform::print::TRDprint> rd;

 private:
  std::string m_pasta;
};

/// The layouts that read the list row: invoice 1901 moved to company 1 (with the demo's index,
/// so that the list shows it), the company's form numbers from 1233, the customer 1921 with its
/// address; Lista() opens the entry-invoice list on that invoice alone.
class ImpressaoLista : public ImpressaoSuite {
 protected:
  void SetUp() override {
    ImpressaoSuite::SetUp();
    Exec("UPDATE TALVO_MAT.NOTA_ENTRADA SET CODIGO_EMPRESA = 1, CODIGO_INDICE = (SELECT MIN(CODIGO_INDICE) FROM "
         "TALVO_MAT.NOTA_ENTRADA WHERE CODIGO_EMPRESA = 1) WHERE SEQUENCIAL_NOTA_ENTRADA = 1901");
    Exec("BEGIN TALVO.PKG_TALVO.SET_EMPRESA(1); END;");
    Exec("INSERT INTO TALVO_MAT.NOTA_SAIDA_SEQUENCIA (CODIGO_EMPRESA, SEQUENCIA_NOTA) VALUES (1, 1233)");
    Exec("UPDATE TALVO_FIN.CLIENTE SET ENDERECO = 'RUA DAS PALMEIRAS', NUMERO = '250', BAIRRO = 'CENTRO', "
         "CIDADE = 'DOURADOS', CEP = '79800000', FONE = '6734210000', UF = 'MS', INSCRICAO_ESTADUAL = '283001122' "
         "WHERE CODIGO_CLIENTE = 1921");
  }
  void TearDown() override {
    if (lista) lista->Free();
    entry_invoice::F_Nota_Entrada_Novo = nullptr;
    ImpressaoSuite::TearDown();
  }
  /// The list opened on invoice 1901 alone (as the programs that show one invoice open it), on its row.
  void Lista() {
    if (!lista) {
      platform::vcl::Application->CreateForm(entry_invoice::F_Nota_Entrada_Novo);
      lista = entry_invoice::F_Nota_Entrada_Novo;
      lista->Show();
    }
    lista->Q_Nota_Entrada->Close();
    lista->Q_Nota_Entrada->ParamByName("CHAVE").SetAsFloat(kNota);
    lista->Q_Nota_Entrada->ParamByName("ELIMINAR_FILTRO_DATA").SetAsInteger(1);
    lista->Q_Nota_Entrada->Open();
    ASSERT_TRUE(lista->Q_Nota_Entrada->Locate("SEQUENCIAL_NOTA_ENTRADA", platform::Variant(kNota)));
  }
  std::string Numero() {
    return Valor("SELECT NOTA_ENTRADA FROM TALVO_MAT.NOTA_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = 1901").AsString();
  }

  entry_invoice::TF_Nota_Entrada_Novo* lista = nullptr;
};

}  // namespace print_layouts::teste
