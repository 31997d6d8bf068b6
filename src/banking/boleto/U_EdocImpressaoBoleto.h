// U_EdocImpressaoBoleto.h - the boleto form of the document manager.
//
// TF_eDocImpressaoBoleto ("Detalhe Nota Faturada", a TFilter never shown)
// is the library's boleto engine: the document manager creates it, sets its
// fields, calls GerenciarGeracaoBoleto and releases it. A run selects the
// open receivables of the invoices of IN-list key 9 (origin "A") or the
// receivables of key 10 (sql_boleto_laser or sql_boleto_avulso); for each
// it reuses the newest stored boleto, or takes a nosso número from the
// suite's package, fills the boleto, checks the account's homologation,
// writes the PDF and stores it (TITULO_RECEBER_BOLETO and the receivable's
// payment line, both or neither); it queues the boleto e-mail of each
// (U_EdocImpressaoBoleto_Email.cpp) and at the end merges the PDFs listed and
// opens or prints the merged file.
//
// What the run decides beyond the steps it follows:
// - each receivable starts from a boleto with the component's design-time
//   values, so nothing of an earlier receivable (guarantor, discount, payee
//   address) reaches another's;
// - the result is false once any receivable's storage or e-mail failed, and
//   the merged print runs when any receivable asked for it;
// - instruction lines for storage: the observation split at each "." (the
//   text after the last one, or a text without any, is the next line);
// - a stored boleto is written back into the private temporary folder under
//   the last part of its stored name, whole, then renamed into place;
// - a receivable of an account that prints through the outside boleto
//   component is printed by it (no PDF, row or e-mail), and the run goes on
//   with the others.
#pragma once

#include "banking/blCobranca.h"
#include "banking/boleto/BoletoExt.h"
#include "banking/boleto/DadosBoleto.h"
#include "core/forms/C_Filter.h"
#include "platform/Exception.h"
#include "platform/StringList.h"
#include "platform/SysUtils.h"
#include "platform/Variant.h"

#include <array>
#include <memory>
#include <string>

namespace platform::db {
class TDataSource;
class TQuery;
}  // namespace platform::db
namespace platform::print {
class TppDBPipeline;
class TppImage;
class TppReport;
}  // namespace platform::print

namespace banking {

enum class TOperacaoBoleto { opEnviar, opReenviar, opVisualizar };

/// What GravaBoletoGerado stores of one boleto.
struct BoletoGerado {
  std::string Arquivo;  ///< the PDF's path
  std::string Origem;
  double SequencialTitulo = 0;
  double Valor = 0;
  std::string Justificativa;
  std::string LinhaDigitavel;
  std::array<std::string, 8> Linhas;  ///< instruction lines of at most 70 characters
  std::string LocalPagamento;
  platform::TStringList MensagemInstrucao;  ///< the instruction box as printed
};

class TF_eDocImpressaoBoleto : public core::TFilter {
 public:
  explicit TF_eDocImpressaoBoleto(platform::vcl::TComponent* owner = nullptr);
  ~TF_eDocImpressaoBoleto() override;
  VCL_CLASS(TF_eDocImpressaoBoleto, TFilter)

  // ---- fields the document manager sets -----------------------------------
  double Empresa = 0;
  int EnviaBoletoApenasSeNaoExistir() const { return FEnviaBoletoApenasSeNaoExistir; }
  void SetEnviaBoletoApenasSeNaoExistir(int valor) { FEnviaBoletoApenasSeNaoExistir = valor; }
  /// 1: the merged PDF goes to the printer; 0: it is opened.
  int Imprimir = 1;
  /// Non-zero: no merged print at the end.
  int Faturamento = 0;
  /// Non-zero: a generated boleto is stored on this credit-bureau item.
  double ID_SERASA_PEFIN_ITEM = 0;
  std::string sql_boleto_laser, sql_boleto_avulso;

  // ---- the current receivable ---------------------------------------------
  platform::Variant Banco_Correspondente, conta_correspondente;
  double banco_NN = 0, sequencial_conta = 0;
  /// V_PostoAgencia, V_DadosAgenciaBoleto, V_ObservacaoBoleto and the placeholder flags.
  EstadoBoletoTitulo Estado;
  bool VDivergenciaHomologacao = false;
  /// The boleto of the current receivable.
  std::unique_ptr<TblTitulo> blBoleto;

  platform::db::TQuery *Q_Impressao_Boleto_Laser, *Q_Impressao_Boleto_Avulsa_Laser, *Q_Parametros,
      *Q_ParametrosFinanceiro, *Q_DadosCedente, *Q_AgenciaBoleto, *Q_Observacao_Banco, *qryDadosEmail, *qryEntidade;
  /// The duplicates of the invoices of key 8 and their report (U_EdocImpressaoBoleto_Duplicata.cpp).
  platform::db::TQuery* Q_Duplicata;
  platform::db::TDataSource* DS_Duplicata;
  platform::print::TppDBPipeline* ppBDEPpDuplicata;
  platform::print::TppReport* ppRpDuplicata;
  platform::print::TppImage *ppLogoDuplicata1 = nullptr, *ppLogoDuplicata2 = nullptr;
  platform::vcl::TSpeedButton* b_Sair;            ///< "&Sair"
  platform::vcl::TSpeedButton* B_ImpressaoLaser;  ///< "&Impressão", hidden

  void FormCreate(platform::vcl::TObject* Sender);
  void FormShow(platform::vcl::TObject* Sender);
  void b_SairClick(platform::vcl::TObject* Sender);
  /// The direct print: every receivable of key 9 gets a new nosso número and its boleto printed (Imprimir
  /// not 0) or previewed, without PDF, storage, homologation or e-mail.
  void B_ImpressaoLaserClick(platform::vcl::TObject* Sender);
  /// The stored boleto of the receivable opened or printed through the shell; false when it has none.
  bool ImprimeBoletoGerado(double SequencialTitulo, bool Visualizar);

  /// The document manager's entry: the origin and operation letters, then GerarBoleto.
  bool GerenciarGeracaoBoleto(TOperacaoBoleto Operacao, bool Enviar, bool SomenteLinhaDigitavel);
  /// One run (see above). Aborts and errors reach the caller.
  bool GerarBoleto(const std::string& Origem, const std::string& Operacao, int OpcaoValor,
                   platform::TDateTime DataBase, const std::string& Justificativa, bool regerar, bool Enviar,
                   bool SomenteLinhaDigitavel);
  /// The newest stored boleto of the receivable written to the private temporary folder; its path, "" when
  /// it has none or anything fails.
  std::string carregarBoleto(double SequencialTitulo);
  /// Merges the files and opens or prints the result; false when that fails.
  bool ImprimeBoletosGerados(const platform::TStringList& Boletos);

  // ---- the boleto e-mail (U_EdocImpressaoBoleto_Email.cpp) -----------------
  /// Queues the e-mail of the receivable with the file (the stored boleto when empty).
  bool GerarNotificacaoEnvioBoleto(double SequencialTitulo, const std::string& Caminho, bool Enviar);
  bool GerarNotificacaoEnvioBoleto(double SequencialTitulo, bool Enviar);
  /// The entity's financial addresses joined by ";".
  std::string BuscaEmailsEntidade(const platform::Variant& IdEntidade);

  /// The eight instruction lines stored with a boleto: from the observation text when it is not blank,
  /// else from the boleto's instructions.
  static std::array<std::string, 8> LinhasInstrucao(const std::string& Observacao,
                                                    const platform::TStringList& Instrucoes);
  bool ExisteBoletoGerado(double SequencialTitulo);

  // ---- the outside boleto component (U_EdocImpressaoBoleto_Ext.cpp) --------
  /// The current row printed through the component (BoletoExt.h): account, document, print.
  void ImprimeBoletoExt();
  void ConfiguraContaBoletoExt(TBoletoExt& Boleto);
  void PreencheDocumentoBoletoExt(TBoletoExt& Boleto);
  /// The bank's HTML layout; "" when it has none.
  std::string BuscaHtmlBoletoBanco(const platform::Variant& Banco);
  /// The boleto's row and the receivable's payment line (or the credit-bureau item), in one transaction.
  void GravaBoletoGerado(const BoletoGerado& Boleto);

 private:
  /// Steps 1 to 7 of a run: the selection opened (the avulso or laser text, CRITERIO-01 or -00, the order),
  /// its refusals, the run's company data.
  void AbreSelecao(bool Avulso, bool PorNota, const std::string& Ordem, platform::TDateTime DataBase,
                   int OpcaoValor, bool SempreTestaPrimeira);
  void AbreParametrosFinanceiro(const platform::Variant& Empresa);
  /// The current row's nosso número and range check; true when the outside component printed it.
  bool NossoNumeroDaLinha();
  /// blBoleto filled anew for the current row; the observation with its placeholders replaced.
  std::string PreencheBoleto(int OpcaoValor, bool Direta);
  void CriaDuplicata();
  struct Impl;
  std::unique_ptr<Impl> d;
  int FEnviaBoletoApenasSeNaoExistir = 0;
  std::string Metodo_Faturamento, Calculo_Mora, Calculo_Multa;
  std::string CaminhoExe;  ///< the component's image folder
  std::string NumeroBoletoTitulo;
};

extern TF_eDocImpressaoBoleto* F_eDocImpressaoBoleto;

/// The document manager's failure to run a configured duplicate print procedure ("erro tratado").
class ErroCarregandoDll : public platform::Exception {
 public:
  using Exception::Exception;
};

// ---- the document manager's calls ----------------------------------------------------------------
// Each creates the form into F_eDocImpressaoBoleto (the application its owner), sets it up, runs and
// releases it, also on failure; the IN-list keys are the caller's to fill and empty.

/// A boleto run (GerenciarGeracaoBoleto) for the company, the flag and the operation.
bool GerenciarBoletosDocumentos(double Empresa, int EnviaBoletoApenasSeNaoExistir, TOperacaoBoleto Operacao,
                                bool Enviar, bool SomenteLinhaDigitavel);
/// The duplicates of key 8 previewed in the standard report; false when there is none.
bool VisualizaDuplicatas(double Empresa);

/// The unit-wide flag of the missing-address warning (cleared by each new form).
extern bool AvisoEmailBoletoDado;

}  // namespace banking
