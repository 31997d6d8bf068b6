// U_eDocSetaChaveNFSe.cpp - the NFS-e key entry: its edits and the one
// UPDATE of the manager's TspdNFSe, values bound.
//
//   TspdNFSe column  value
//   nprotocolo       key + "_" + today dd/mm/yyyy + " 00:00:00_1_2705101"
//   dtautorizacao    today (the client's date)
//   nnota            the RPS number
//   codverificacao   ""
//   situacao         'ENVIADA'        (only rows of the RPS in 'REJEITADA')
#include "edoc/dialogs/U_eDocSetaChaveNFSe.h"

#include "core/forms/CriaControle.h"
#include "platform/SysUtils.h"
#include "platform/oracle/Session.h"
#include "platform/os/Settings.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/StdCtrls.h"

#include <filesystem>

namespace edoc {

using namespace platform::vcl;
using platform::Variant;

// Puts a typed NFS-e key on the rejected rows of one RPS. The constructor builds the controls with
// the RPS box disabled, so the caller must fill edNFSe before showing the dialog. B_OKClick checks
// both texts, opens the configured database just for this write and runs one UPDATE. The number of
// rows touched sets Aplicada; the base's OK then runs whether or not a row matched, so a caller
// has to read Aplicada to know if the key was taken.
TF_eDocSetaChaveNFSe* F_eDocSetaChaveNFSe = nullptr;

namespace {

// The state test in the WHERE makes a repeat change nothing: the first run moves the rows to
// ENVIADA, so a second one matches none. :rps serves both as the filter and as the new nnota.
constexpr const char* kSetaChave =
    "UPDATE TspdNFSe SET nprotocolo = :protocolo, dtautorizacao = :data, nnota = :rps, codverificacao = '', "
    "situacao = 'ENVIADA' WHERE nrps = :rps AND situacao = 'REJEITADA'";

/// The manager's NFS-e database (setting EdocNFSe); raises when unset or missing.
std::unique_ptr<platform::oracle::Session> abreEdocNFSe() {
  const std::string caminho = platform::Trim(platform::os::Setting("EdocNFSe"));
  if (caminho.empty())
    throw platform::Exception("O ajuste EdocNFSe (banco de dados de NFS-e do Manager eDoc) não está configurado.");
  // With the error_code overload a path that cannot be examined does not throw here; it counts as
  // not found and gets the message below.
  std::error_code ec;
  if (!std::filesystem::exists(caminho, ec))
    throw platform::Exception("O banco de dados de NFS-e do Manager eDoc (EdocNFSe) não foi encontrado: " + caminho);
  return platform::oracle::Session::Open(caminho);
}

}  // namespace

TF_eDocSetaChaveNFSe::TF_eDocSetaChaveNFSe(TComponent* owner) : TFilter(owner) {
  SetName("F_eDocSetaChaveNFSe");
  SetCaption("Informe Chave NFSe");
  SetBounds(0, 0, 420, 200);
  auto rotulo = [&](const char* nome, const char* caption, int x, int y, int w, int h) {
    auto* l = core::CriaControle<TLabel>(this, this, nome, x, y, w, h);
    l->SetCaption(caption);
    return l;
  };
  Label1 = rotulo("Label1", "Informe Chave Consultada na Prefeitura", 8, 42, 300, 16);
  Label3 = rotulo("Label3",
                  "É necessário informar manualmente a chave da nota consultada na prefeitura. Porque por algum "
                  "motivo a prefeitura não retornou essa chave da nota que é composta por 8 letras separadas por um "
                  "hifen, por exemplo: ABCD-XYZW",
                  8, 110, 400, 60);
  edChave = core::CriaControle<TEdit>(this, this, "edChave", 8, 60, 200, 21);
  edChave->SetCharCase(TEditCharCase::ecUpperCase);
  edChave->SetHint("Informe Chave Consultada na Prefeitura");
  Label2 = rotulo("Label2", "NFSe", 220, 62, 40, 16);
  edNFSe = core::CriaControle<TEdit>(this, this, "edNFSe", 260, 60, 140, 21);
  edNFSe->SetEnabled(false);
  edNFSe->SetHint("NFSe");
}

TF_eDocSetaChaveNFSe::~TF_eDocSetaChaveNFSe() = default;

void TF_eDocSetaChaveNFSe::B_OKClick(TObject* Sender) {
  const std::string chave = edChave->Text();
  const std::string rps = platform::Trim(edNFSe->Text());
  // ABCD-XYZW has 9 characters and passes; ABC-XYZ has 7 and is refused. The return skips the
  // base's OK, so the dialog stays open for another try.
  if (chave.size() < 8 || rps.empty()) {
    ShowMessage("Informe a chave!");
    return;
  }
  auto banco = abreEdocNFSe();
  // Read once, so the date inside the protocol text and the one bound to dtautorizacao cannot
  // differ around midnight.
  const platform::TDateTime hoje = platform::Date();
  platform::oracle::Binds b{
      {"protocolo", Variant(chave + "_" + platform::FormatDateTime("dd/mm/yyyy", hoje) + " 00:00:00_1_2705101")},
      {"data", Variant::FromDate(hoje)},
      {"rps", Variant(rps)}};
  Aplicada = banco->Execute(kSetaChave, b) > 0;
  if (Aplicada) ShowMessage("Ok, chave aplicada!");
  else ShowMessage("Nenhum RPS " + rps + " rejeitado foi encontrado no Manager eDoc: a chave não foi aplicada.");
  TFilter::B_OKClick(Sender);
}

}  // namespace edoc
