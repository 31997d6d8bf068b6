// U_Nota_Entrada_Novo_Impressao.cpp - the list's print command and the
// lookup of the print procedures by name.
//
// ImprimeNotaEntrada shows the print dialog first (installed by the print
// layouts); a dialog not confirmed prints nothing. A company
// that issues NF-e gets its NF-e text file (not available yet) and, only in
// the test environment, the layout too. The layout: the export named by
// TALVO.CONFIG_TALVO's imprime_nota_entrada, found in the library's export
// table, called with the list, its print component and the current
// invoice's key. A name that does not resolve shows "Não foi possível
// executar a impressão da nota!"; everything the procedure raises passes on.
#include "entry_invoice/ImpressaoNota.h"

#include "core/RotinasBanco.h"
#include "core/utils/Texto.h"
#include "entry_invoice/U_Nota_Entrada_Novo.h"
#include "platform/SysUtils.h"
#include "platform/db/Query.h"
#include "platform/print/RDprint.h"
#include "platform/vcl/Dialogs.h"

#include <string>

namespace entry_invoice {

namespace {

TProcuraExportacao& exportacoes() {
  static TProcuraExportacao p = nullptr;
  return p;
}

TDialogoImpressao& dialogo() {
  static TDialogoImpressao d = nullptr;
  return d;
}

constexpr const char* kErroTratado = "erro tratado";

}  // namespace

void DefineExportacoes(TProcuraExportacao procura) { exportacoes() = procura; }
void DefineDialogoImpressao(TDialogoImpressao d) { dialogo() = d; }

TProcedimentoImpressao ProcuraProcedimentoImpressao(std::string_view nome) {
  const std::string n = platform::Trim(nome);
  if (n.empty()) throw ErroCarregandoDll(kErroTratado);
  if (!exportacoes()) throw ErroCarregandoDll(kErroTratado);
  TProcedimentoImpressao p = exportacoes()(n);
  if (!p) throw ErroCarregandoDll(kErroTratado);
  return p;
}

platform::print::TRDprint* NovoRDprint(platform::vcl::TComponent* owner) {
  auto* rd = new platform::print::TRDprint(owner);
  rd->SetName("RDprint");
  rd->Transliteracao = [](std::string_view t) { return core::RemoveAcentos(t); };
  return rd;
}

void TF_Nota_Entrada_Novo::ImprimeNotaEntrada() {
  if (dialogo() && !dialogo()(*this)) return;
  // A company that issues NF-e prints its text file; in the test environment the layout as well.
  if (utiliza_nfe == 1) {
    platform::vcl::MessageDlg("A geração do arquivo texto da NF-e ainda não está disponível nesta versão.",
                              platform::vcl::TMsgDlgType::mtInformation, platform::vcl::mbOK);
    if (tipo_ambiente != 2) return;
  }
  TProcedimentoImpressao procedimento = nullptr;
  try {
    const platform::Variant v = core::BuscaConfiguracao("imprime_nota_entrada");
    procedimento = ProcuraProcedimentoImpressao(v.IsClear() ? std::string() : v.AsString());
  } catch (const ErroCarregandoDll&) {
    platform::vcl::MessageDlg("Não foi possível executar a impressão da nota!", platform::vcl::TMsgDlgType::mtError,
                              platform::vcl::mbOK);
    return;
  }
  // What the procedure raises is the caller's: the silent abort ends quietly, the rest reaches the error form.
  procedimento(this, RDprint, Q_Nota_Entrada->FieldByName("SEQUENCIAL_NOTA_ENTRADA").AsFloat());
}

}  // namespace entry_invoice
