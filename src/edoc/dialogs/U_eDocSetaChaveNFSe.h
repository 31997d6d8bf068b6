// U_eDocSetaChaveNFSe.h - the verification key of a rejected RPS typed by
// hand ("Informe Chave NFSe", TF_eDocSetaChaveNFSe).
//
// The NFS-e send fills edNFSe with the RPS number and shows the dialog when
// the city hall gave no key. OK writes key, protocol, number and date into
// the outside manager's own table TspdNFSe (the database the setting
// EdocNFSe names), on the RPS's rows in 'REJEITADA' only, so the manager
// treats it as sent. When no such row exists nothing is written and the
// message says so. A database that cannot be opened or written raises to
// the application's handler, the dialog stays open.
#pragma once

#include "core/forms/C_Filter.h"

namespace platform::vcl {
class TEdit;
class TLabel;
}  // namespace platform::vcl

namespace edoc {

class TF_eDocSetaChaveNFSe : public core::TFilter {
 public:
  explicit TF_eDocSetaChaveNFSe(platform::vcl::TComponent* owner = nullptr);
  ~TF_eDocSetaChaveNFSe() override;
  VCL_CLASS(TF_eDocSetaChaveNFSe, TFilter)

  platform::vcl::TLabel *Label1, *Label2, *Label3;
  platform::vcl::TEdit* edChave;  ///< upper case
  platform::vcl::TEdit* edNFSe;   ///< the RPS number, disabled
  bool Aplicada = false;          ///< a row took the key

  /// Refuses a key shorter than 8 or no RPS ("Informe a chave!"); writes; then the base's OK.
  void B_OKClick(platform::vcl::TObject* Sender) override;
};

extern TF_eDocSetaChaveNFSe* F_eDocSetaChaveNFSe;

}  // namespace edoc
