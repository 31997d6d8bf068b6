// Relatorios_test.cpp - the entry-invoice list's two reports that have no
// window of their own, printed on the demo database as a clerk prints them
// for the list's current invoice: the materials receipt (the receiving user
// confirmed, then the printer dialog) and the single entry-invoice report
// (the destination company typed on its parameter form, then the printer
// dialog). Each reaches the printer once and the paper shows the invoice:
// company 1's 1501 (1001), given here an item of material 7101 (the demo's
// list invoices have none; the item tests count what the demo holds).
#include "core/forms/U_Login_Confirmacao.h"
#include "host/telas/SuiteTelas.h"
#include "platform/os/tests/FakeShell.h"
#include "platform/print/tests/LeituraPdf.h"
#include "platform/vcl/ScriptedDriver.h"
#include "platform/vcl/UserInput.h"
#include "print_layouts/forms/U_Rel_Nota_Entrada_Unica.h"
#include "print_layouts/forms/U_Relatorio_Recibo_Nota.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace telas {
namespace {

using namespace platform::vcl;
using entry_invoice::TF_Nota_Entrada_Novo;

struct Relatorio {
  const char* nome;
  /// The clerk's part queued on the script.
  void (*roteiro)(TScriptedDriver& s);
  /// The list's command that prints it.
  void (*imprime)(TF_Nota_Entrada_Novo& lista);
  std::vector<std::string> textos;  ///< what the paper shows besides the invoice's number
};

const Relatorio kRelatorios[] = {
    {"Recibo",
     [](TScriptedDriver& s) {
       s.On("F_Login_Confirmacao", [](TCustomForm& f) {
         auto& d = static_cast<core::TF_Login_Confirmacao&>(f);
         d.conectou = true;
         d.current_user = "RECEBEDOR";
         d.SetModalResult(mrOk);
       });
       s.Reply(mrOk);  // the printer dialog
     },
     print_layouts::ImprimeReciboNota,
     {"Recibo Materiais", "BOA VISTA", "RECEBEDOR", "Qtd. Conferida", "7101"}},
    {"NotaEntradaUnica",
     [](TScriptedDriver& s) {
       s.On("F_Rel_Nota_Entrada_Unica", [](TCustomForm& f) {
         UserType(f, "EmpresaDestinoID", "2");
         UserFocus(f, "NotaEntradaID");
         UserClick(f, "B_Imprime");
         f.Close();
       });
       s.Reply(mrOk);  // the printer dialog
     },
     print_layouts::MostraRelatorioNotaEntradaUnica,
     {"Nota de Entrada", "Empresa Destino", "C.Médio (R$)", "LUVA NITRÍLICA", "759,60"}},
};

class Relatorios : public SuiteTelas {
 protected:
  void SetUp() override {
    SuiteTelas::SetUp();
    Exec("INSERT INTO TALVO_MAT.ITEM_ENTRADA (SEQUENCIAL_ITEM_ENTRADA, SEQUENCIAL_NOTA_ENTRADA, CODIGO_MATERIAL, "
         "CODIGO_ALMOXARIFADO, UNIDADE_ENTRADA, QUANTIDADE, QUANTIDADE_UND, QUANTIDADE_CONFERIDA, VALOR_UNITARIO, "
         "VALOR_UNITARIO_ITEM, VALOR_TOTAL, ICMS, CODIGO_NATUREZA_OPERACAO) "
         "VALUES (100101, 1001, 7101, 72, 'CX', 4, 4, 4, 189.9, 189.9, 759.6, 12, 1556)");
  }
};

TEST_F(Relatorios, PrintedForTheListsInvoice) {
  for (const Relatorio& r : kRelatorios) {
    SCOPED_TRACE(r.nome);
    platform::os::FakeShell shell;
    std::string numero;
    {
      TScriptedDriver script;
      r.roteiro(script);
      ComandoDaLista([&](TF_Nota_Entrada_Novo& l) {
        ASSERT_TRUE(l.Q_Nota_Entrada->Locate("SEQUENCIAL_NOTA_ENTRADA", platform::Variant(1001)));
        numero = l.Q_Nota_Entrada->FieldByName("NOTA_ENTRADA").AsString();
        r.imprime(l);
      });
      EXPECT_TRUE(script.Done()) << script.Pending() << script.Error() << TranscriptText();
    }
    ASSERT_EQ(shell.impressos.size(), 1u) << TranscriptText();
    const auto pdf = std::filesystem::path(::testing::TempDir()) / (std::string(r.nome) + ".pdf");
    std::ofstream(pdf, std::ios::binary) << shell.impressos.back();
    const std::string texto = platform::print::teste::PdfText(pdf, true);
    ASSERT_FALSE(numero.empty());
    EXPECT_NE(texto.find(numero), std::string::npos) << numero << "\n" << texto;
    for (const std::string& t : r.textos) EXPECT_NE(texto.find(t), std::string::npos) << t << "\n" << texto;
  }
  EXPECT_EQ(Orfaos(), "");
}

}  // namespace
}  // namespace telas
