// U_Dados_XML_Novo.h - the XML data dialog: fetches a supplier document and
// hands it to the import form of its layout generation.
//
// An NF-e comes by its access key from the document manager (or, in
// developer mode, which Ctrl+Shift+M switches on, from a local file named in
// the key field); a CT-e from a file or from a folder scanned for its key,
// with a folder the processed file is moved to after its invoice was
// committed. The text passes the import's checks (Triagem.h) before any form
// is made; the layout version chooses V1 (NF-e 2.00, CT-e 1.04), V3 (NF-e
// 4.00, CT-e 3.00/4.00) or V2, which is created with the dialog as owner,
// given the opener's company, state, key and kind, bound, checked (an NF-e:
// duplicate key, recipient in production, supplier) and shown modally.
//
// The CT-e folders are the user's preferences "caminho" and "caminhoBackup"
// (platform/os/Preferencias.h, key "NotaEntradaImportacaoXML").
#pragma once

#include "core/forms/C_Form5.h"
#include "platform/Variant.h"

#include <memory>
#include <string>

namespace platform::db {
class TQuery;
}
namespace platform::http {
class TIdHTTP;
}
namespace platform::vcl {
class TEdit;
class TFolderDialog;
class TLabel;
class TMenuItem;
class TOpenDialog;
class TRadioGroup;
class TSpeedButton;
}  // namespace platform::vcl

namespace xml_import {

class TF_ImportacaoXML;

class TF_Dados_XML_Novo : public core::TF_Single_Form5 {
 public:
  explicit TF_Dados_XML_Novo(platform::vcl::TComponent* owner = nullptr);
  ~TF_Dados_XML_Novo() override;
  VCL_CLASS(TF_Dados_XML_Novo, TF_Single_Form5)

  // ---- set by the opener ----
  platform::Variant codEmpresa;   ///< the company (ImportaXML)
  bool FNotaEntradaNovo = false;  ///< true: CT-e only
  std::string UfEmpresa;          ///< given to the import forms it creates
  std::string Erro, MsgErro, CNPJDestinatario;

  // ---- controls ----
  platform::vcl::TRadioGroup *RGPTIPO, *RGTipoImportacao;
  platform::vcl::TLabel *lblComando, *lblChaveAcesso, *lblCaminhoBackup;
  platform::vcl::TEdit *edt_ChaveAcesso, *edtChaveAcesso, *edtCaminhoBackup;
  platform::vcl::TSpeedButton *b_arquivo, *btnImportacaoPasta, *btnCaminhoBackup, *B_Importa;
  platform::vcl::TMenuItem* Importar1;
  platform::vcl::TOpenDialog* OpenDialog1;
  platform::vcl::TFolderDialog* SelecionaPasta;
  platform::db::TQuery *Q_ParametrosEDoc, *Q_ConsultaNota, *Q_CNPJDestinatario;
  platform::http::TIdHTTP& IdHTTP1();

  /// The company's document-manager settings (a missing one raises its "Atenção!" text), the
  /// client prepared, the kind chosen; then the dialog shown modally.
  void ImportaXML(platform::vcl::TObject* Sender, const platform::Variant& CodigoEmpresa);
  /// The file of the last folder import moved to the backup folder (nothing otherwise).
  void moverXML();
  /// Developer mode: an NF-e read from the local file named in the key field.
  bool ModoDesenvolvedor() const { return m_modoDesenvolvedor; }

  // ---- handlers ----
  void FormCreate(platform::vcl::TObject* Sender) override;
  void FormShow(platform::vcl::TObject* Sender) override;
  /// Ctrl+Shift+M switches developer mode.
  void FormKeyDown(platform::vcl::TObject* Sender, platform::vcl::WORD& Key, platform::vcl::TShiftState Shift);
  void rdgTipoDocumentoClick(platform::vcl::TObject* Sender);
  void RGTipoImportacaoClick(platform::vcl::TObject* Sender);
  void b_arquivoClick(platform::vcl::TObject* Sender);
  void btnImportacaoPastaClick(platform::vcl::TObject* Sender);
  void btnCaminhoBackupClick(platform::vcl::TObject* Sender);
  void edt_ChaveAcessoExit(platform::vcl::TObject* Sender);
  void edtCaminhoBackupExit(platform::vcl::TObject* Sender);
  /// Checks the fields, fetches the document and runs its import form.
  void B_ImportaClick(platform::vcl::TObject* Sender);

  /// The layout version of a text: a CT-e's root versao, an NF-e's versao="..." ("4.00" wins); "" when none.
  std::string retornaVersao(const std::string& texto) const;

 private:
  struct Impl;
  std::unique_ptr<Impl> d;
  bool m_modoDesenvolvedor = false;
  bool cte() const;
  bool pasta() const;
  /// The form of the version, created with the dialog as owner, given the opener's members, loaded and bound.
  TF_ImportacaoXML* inicializaDePara(const std::string& texto, const std::string& especie);
  void salvarRegistro(const std::string& pasta, const char* nome);
  std::string carregarRegistro(const char* nome) const;
  void mostraControlesPasta(bool sim);
};

/// The dialog the entry-invoice list keeps (nullptr when none).
extern TF_Dados_XML_Novo* F_Dados_XML_Novo;
/// True once the dialog is registered as the list's core::CriaDadosXML().
bool DadosXMLRegistrado();

}  // namespace xml_import
