// U_PesquisaGlobal.h - shared lookup dialogs, created at load and reused.
//
// TF_PesquisaGlobal runs a statement its caller writes; TF_PesquisaGlobal2
// and TF_PesquisaGlobal5 wrap the caller's statement with a search
// condition; TF_PesquisaGlobal5Report adds multiple selection and the
// active/inactive filter. Each holds its query on "Data_Base".
#pragma once

#include "platform/Variant.h"
#include "platform/vcl/Forms.h"

#include <memory>
#include <string>
#include <vector>

namespace platform::db {
class TQuery;
}

namespace core {

/// Without or with the search panel.
enum class pgStyle { pgSingle, pgWordSearch };

class TF_PesquisaGlobal : public platform::vcl::TForm {
 public:
  explicit TF_PesquisaGlobal(platform::vcl::TComponent* owner = nullptr);
  ~TF_PesquisaGlobal() override;
  VCL_CLASS(TF_PesquisaGlobal, TForm)

  /// 1-based column returned by the dialog.
  int ResultField = 1;
  bool WordSearch = false;
  /// Every column of the chosen row.
  std::vector<platform::Variant> Results;
  std::unique_ptr<platform::db::TQuery> Query;
};

class TF_PesquisaGlobal2 : public platform::vcl::TForm {
 public:
  explicit TF_PesquisaGlobal2(platform::vcl::TComponent* owner = nullptr);
  ~TF_PesquisaGlobal2() override;
  VCL_CLASS(TF_PesquisaGlobal2, TForm)

  std::unique_ptr<platform::db::TQuery> Query;
};

class TF_PesquisaGlobal5 : public platform::vcl::TForm {
 public:
  explicit TF_PesquisaGlobal5(platform::vcl::TComponent* owner = nullptr);
  ~TF_PesquisaGlobal5() override;
  VCL_CLASS(TF_PesquisaGlobal5, TForm)

  std::unique_ptr<platform::db::TQuery> Query;
};

struct TParametrosPesquisa {
  std::string Sql;
  platform::Variant ResultField = 1;
  platform::Variant DefaultField = 2;
  platform::Variant DefaultOperator = 3;
  std::string nomeCampoAtivo;
  pgStyle Style = pgStyle::pgWordSearch;
  bool utilizaMultiplasSelecao = false;
};

class TF_PesquisaGlobal5Report : public platform::vcl::TForm {
 public:
  explicit TF_PesquisaGlobal5Report(platform::vcl::TComponent* owner = nullptr);
  ~TF_PesquisaGlobal5Report() override;
  VCL_CLASS(TF_PesquisaGlobal5Report, TForm)

  /// Back to the defaults after every Open.
  TParametrosPesquisa parametrosPesquisa;
  std::unique_ptr<platform::db::TQuery> Query;
};

extern TF_PesquisaGlobal* F_PesquisaGlobal;
extern TF_PesquisaGlobal2* F_PesquisaGlobal2;
extern TF_PesquisaGlobal5* F_PesquisaGlobal5;
extern TF_PesquisaGlobal5Report* F_PesquisaGlobal5Report;

}  // namespace core
