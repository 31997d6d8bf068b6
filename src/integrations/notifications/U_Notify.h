// U_Notify.h - the e-mail queue and its composer.
//
// An e-mail is described by a TNotificacoes (recipient party TEntidade with
// its message variables TTag, attached files TAnexo) and queued by
// TF_Notify::notificar as one row of TALVO.NOTIFICACAO and one row of
// TALVO.NOTIFICACAO_ANEXO per file; the mail sender (sender/) delivers them.
// A caller that only queues creates TF_Notify without showing it; the form
// is also the interactive composer (gerenciarNotificacoes, then Show).
//
// Ownership: the lists hold shared objects, so one attachment or one party
// may sit in several notifications (the composer shares them) and goes when
// the last holder does.
#pragma once

#include "core/forms/C_Form5.h"
#include "platform/Variant.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform::db {
class TDataSource;
class TQuery;
class TRxMemoryData;
}  // namespace platform::db
namespace platform::vcl {
class TDBLookupComboBox;
class TEdit;
class TGroupBox;
class TLabel;
class TMemo;
class TOpenDialog;
class TPanel;
class TcxGrid;
class TcxGridDBTableView;
}  // namespace platform::vcl

namespace integrations {

/// A list of texts each with an object, as the system's string lists hold them.
template <class T>
class TListaObjetos {
 public:
  /// Index of the new entry.
  int Add(std::string texto, std::shared_ptr<T> objeto) {
    m_itens.emplace_back(std::move(texto), std::move(objeto));
    return int(m_itens.size()) - 1;
  }
  int Count() const { return int(m_itens.size()); }
  const std::string& Strings(int i) const { return m_itens.at(std::size_t(i)).first; }
  /// nullptr for an entry added without object.
  T* Objects(int i) const { return m_itens.at(std::size_t(i)).second.get(); }
  const std::shared_ptr<T>& Objeto(int i) const { return m_itens.at(std::size_t(i)).second; }
  /// First entry whose text equals texto ignoring letter case; -1 when none.
  int IndexOf(std::string_view texto) const {
    for (std::size_t i = 0; i < m_itens.size(); ++i)
      if (platform::SameText(m_itens[i].first, texto)) return int(i);
    return -1;
  }
  void Delete(int i) { m_itens.erase(m_itens.begin() + i); }
  void Clear() { m_itens.clear(); }

 private:
  std::vector<std::pair<std::string, std::shared_ptr<T>>> m_itens;
};

/// One message variable: the placeholder as written ("<LISTA_ANEXO>") and its value.
class TTag {
 public:
  platform::Variant variavel;
  platform::Variant valor;
};

/// The recipient party of one e-mail and its variables.
class TEntidade {
 public:
  platform::Variant idEntidade;
  TListaObjetos<TTag> ListaTags;

  /// Appends the tag under its variavel; the entity holds it from then on.
  void adicionarTag(std::shared_ptr<TTag> tag);
  /// A new tag holding copies of both values.
  void adicionarTag(const platform::Variant& variavel, const platform::Variant& valor);
};

/// One attached file.
class TAnexo {
 public:
  platform::Variant nomeArquivo;     ///< without folder; the attachment's name
  platform::Variant caminhoArquivo;  ///< full path of the stored bytes
  platform::Variant tamanhoArquivo;  ///< shown only
  platform::Variant idEntidade;      ///< unset or 0: every e-mail of the list
};

/// One e-mail.
class TNotificacoes {
 public:
  platform::Variant chave, tabela, remetente, destinatario, assunto, mensagem, nome, codigoEmpresa,
      idProcesso;
  TListaObjetos<TAnexo> ListaAnexos;
  std::shared_ptr<TEntidade> Entidade = std::make_shared<TEntidade>();
};

class TF_Notify : public core::TF_Single_Form5 {
 public:
  explicit TF_Notify(platform::vcl::TComponent* AOwner);
  ~TF_Notify() override;
  VCL_CLASS(TF_Notify, TF_Single_Form5)

  // ---- the queue ----------------------------------------------------------

  /// Queues each e-mail with its files, all or nothing per e-mail; true only
  /// when every one was queued (false for an empty list). A failed e-mail
  /// shows an error box and queues nothing. Inside a transaction of the
  /// caller the rows join it; otherwise each e-mail commits on its own.
  /// A sequence that cannot be drawn raises.
  bool notificar(const TListaObjetos<TNotificacoes>& pListaNotificacoes);
  /// Every tag in list order, case ignored, each step on the previous result.
  std::string SubstituiVariavelMensagem(const TListaObjetos<TTag>& ListaTags,
                                        const std::string& mensagemOriginal);
  /// "1,5 Kb", "1 Mb", "1024 bytes"; a missing file gives "-1 bytes".
  std::string getTamanhoArquivoFormatado(const std::string& Caminho);
  /// -1 when no file is at the path.
  static std::int64_t TamanhoArquivoBytes(const std::string& arquivo);

  // ---- the composer -------------------------------------------------------

  /// Prepares the form for the process, table, parties and company; the caller shows it.
  void gerenciarNotificacoes(double idTipoProcesso, const std::string& tabela,
                             const TListaObjetos<TEntidade>& ListaEntidade, double vCodigoEmpresa,
                             bool vExibiListaAnexos);
  /// False when a file of that name (any case) is attached already.
  bool adicionarAnexo(const TAnexo& anexo, double idEntidade);
  /// Nothing when no attachment has that name.
  void removerAnexo(const std::string& arquivo);
  /// The composer's address rules (one "@", a ".", no edge or forbidden character).
  static bool ValidarEmail(std::string_view email);
  /// Registers the e-mail's new addresses for the party; false (with a box) when one failed.
  bool gravarEmailsEntidade(const TNotificacoes& notificacao);

  /// The attachments chosen, in order.
  const TListaObjetos<TAnexo>& listaAnexos() const;

  platform::vcl::TSpeedButton* btnEnviar;
  platform::vcl::TPanel* pnlRemetente;
  platform::vcl::TLabel* lblRemetente;
  platform::vcl::TDBLookupComboBox* cbRemetente;
  platform::vcl::TGroupBox* gbDestinatarios;
  platform::vcl::TcxGrid* grdDestinatarios;
  platform::vcl::TcxGridDBTableView* grdDestinatariosDBTableView1;
  platform::vcl::TSpeedButton* btnEmailDestinatario;
  platform::vcl::TSpeedButton *b_SelecionarTodos, *b_DesmarcarTodos, *b_InverterSelecao;
  platform::vcl::TLabel* lblAssunto;
  platform::vcl::TEdit* edtAssunto;
  platform::vcl::TSpeedButton* btnLocalizarAssunto;
  platform::vcl::TLabel* lblMensagem;
  platform::vcl::TMemo* meMensagens;
  platform::vcl::TPanel* pnlAnexo;
  platform::vcl::TcxGrid* lvAnexos;
  platform::vcl::TcxGridDBTableView* lvAnexosDBTableView1;
  platform::vcl::TSpeedButton *btnAnexarArquivo, *btnRemoverAnexo;
  platform::vcl::TOpenDialog* OpenDialog1;
  platform::db::TRxMemoryData* mdDestinatarios;
  platform::db::TQuery* qryRemetente;

  void FormShow(platform::vcl::TObject* Sender) override;
  void btnEnviarClick(platform::vcl::TObject* Sender);
  void btnEmailDestinatarioClick(platform::vcl::TObject* Sender);
  void btnLocalizarAssuntoClick(platform::vcl::TObject* Sender);
  void b_SelecionarTodosClick(platform::vcl::TObject* Sender);
  void b_DesmarcarTodosClick(platform::vcl::TObject* Sender);
  void b_InverterSelecaoClick(platform::vcl::TObject* Sender);
  void btnAnexarArquivoClick(platform::vcl::TObject* Sender);
  void btnRemoverAnexoClick(platform::vcl::TObject* Sender);
  /// Opens the file with the program the system associates with it.
  void lvAnexosDblClick(platform::vcl::TObject* Sender);

 private:
  struct Impl;
  std::unique_ptr<Impl> d;
};

}  // namespace integrations
