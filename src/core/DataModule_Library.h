// DataModule_Library.h - the data module: the one main connection and the
// interface language.
#pragma once

#include "core/Localizer.h"
#include "platform/StringList.h"
#include "platform/vcl/Classes.h"

#include <memory>

namespace platform::db {
class TDatabase;
}
namespace platform::vcl {
class TsiLangDispatcher;
}

namespace core {

class TDataModule_Library : public platform::vcl::TComponent {
 public:
  /// Runs DataModuleCreate once built.
  explicit TDataModule_Library(platform::vcl::TComponent* owner = nullptr);
  ~TDataModule_Library() override;
  VCL_CLASS(TDataModule_Library, TComponent)

  /// "Data_Base", driver "ORACLE", no login prompt; load-time parameters until DBSync.
  std::unique_ptr<platform::db::TDatabase> Database1;
  /// Portuguese (1), Spanish (2), English (3); 1 until DBSync.
  platform::vcl::TsiLangDispatcher* siLangDispatcher_Main;
  TcxLocalizer cxLocalizer;

  /// Loads "traducaodevexpress.ini" from the host's folder when it exists.
  void DataModuleCreate(platform::vcl::TObject* Sender);
  /// Own connections only: role, NLS, then the company of "DEFAULT COMPANY" (1 when absent).
  void Database1AfterConnect(platform::db::TDatabase& Sender);
  void SetEmpresa(double Empresa);
};

extern TDataModule_Library* DataModule_Library;

/// The parameter list Database1 carries at load: fixed driver settings plus the
/// deployment's server, user and password (settings ServidorBanco, UsuarioBanco, SenhaBanco).
platform::TStringList ParametrosIniciais();

}  // namespace core
