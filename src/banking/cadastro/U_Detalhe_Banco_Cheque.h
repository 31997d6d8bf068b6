// U_Detalhe_Banco_Cheque.h - the seven cheque position editors.
//
// Each is a single form (TF_Single_Form: "&Sair", Enter as Tab) with "Linha"
// and "Coluna" bound to the line and column of its element in
// F_Banco->DS_Banco, the bank row in memory; the year editor adds "Qtd.
// Caracteres" (4 - AAAA, 2 - AA), the due-date editor "Descrição". "&Sair"
// first takes the focus off every control so that a value being typed
// reaches the row. Nothing is stored until the bank is saved.
#pragma once

#include "core/forms/C_Form.h"

#include <memory>

namespace platform::db {
class TDataSource;
class TQuery;
}  // namespace platform::db
namespace platform::vcl {
class TDBEdit;
class TDBLookupComboBox;
}  // namespace platform::vcl

namespace banking {

/// What the seven share: the two position edits and the show and close rules.
class TF_Detalhe_Banco_Cheque : public core::TF_Single_Form {
 public:
  TF_Detalhe_Banco_Cheque(platform::vcl::TComponent* owner, const char* nome, const char* caption,
                          const char* linha, const char* coluna);
  ~TF_Detalhe_Banco_Cheque() override;
  VCL_CLASS(TF_Detalhe_Banco_Cheque, TF_Single_Form)

  platform::vcl::TDBEdit* SpinEdit1;  ///< "Linha"
  platform::vcl::TDBEdit* SpinEdit2;  ///< "Coluna"
  /// The base's show, then the focus on "Linha" (unless FocaLinha is false).
  void FormShow(platform::vcl::TObject* Sender) override;
  /// The pending value reaches the row, then the base closes.
  void B_SairClick(platform::vcl::TObject* Sender) override;

 protected:
  bool FocaLinha = true;
};

#define BANKING_CHEQUE_EDITOR(Classe)                                  \
  class Classe : public TF_Detalhe_Banco_Cheque {                      \
   public:                                                             \
    explicit Classe(platform::vcl::TComponent* owner = nullptr);       \
    ~Classe() override;                                                \
    VCL_CLASS(Classe, TF_Detalhe_Banco_Cheque)                         \
  };
BANKING_CHEQUE_EDITOR(TF_Detalhe_Banco_Cheque_Valores)
BANKING_CHEQUE_EDITOR(TF_Detalhe_Banco_Cheque_Extenso)
BANKING_CHEQUE_EDITOR(TF_Detalhe_Banco_Cheque_Extenso2)
BANKING_CHEQUE_EDITOR(TF_Detalhe_Banco_Cheque_Nominal)
BANKING_CHEQUE_EDITOR(TF_Detalhe_Banco_Cheque_Data)
#undef BANKING_CHEQUE_EDITOR

class TF_Detalhe_Banco_Cheque_Ano : public TF_Detalhe_Banco_Cheque {
 public:
  explicit TF_Detalhe_Banco_Cheque_Ano(platform::vcl::TComponent* owner = nullptr);
  ~TF_Detalhe_Banco_Cheque_Ano() override;
  VCL_CLASS(TF_Detalhe_Banco_Cheque_Ano, TF_Detalhe_Banco_Cheque)
  platform::vcl::TDBLookupComboBox* DBLookupComboBox1;  ///< "Qtd. Caracteres": ANO_QUANTIDADE_CASAS
  platform::db::TQuery* Q_Caracteres;                   ///< codigo 4 "4 - AAAA", 2 "2 - AA"
  /// Q_Caracteres reopened, then the base's rule.
  void FormShow(platform::vcl::TObject* Sender) override;

 private:
  struct Impl;
  std::unique_ptr<Impl> d;
};

class TF_Detalhe_Banco_Cheque_Vencimento : public TF_Detalhe_Banco_Cheque {
 public:
  explicit TF_Detalhe_Banco_Cheque_Vencimento(platform::vcl::TComponent* owner = nullptr);
  ~TF_Detalhe_Banco_Cheque_Vencimento() override;
  VCL_CLASS(TF_Detalhe_Banco_Cheque_Vencimento, TF_Detalhe_Banco_Cheque)
  platform::vcl::TDBEdit* DBEdit1;  ///< "Descrição": DESCRICAO_VENCIMENTO
};

}  // namespace banking
