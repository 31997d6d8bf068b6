// blCobranca.h - the boleto title and the people, accounts and bank on it.
//
// TblTitulo describes one boleto: payee (TblCedente), payer and guarantor
// (TblPessoa) with their address and bank account, dates, money and texts.
// It computes its 44-digit barcode (TblCobCodBar, which gives the payment
// line and the bar image) through the rule class of the payee's bank, found
// by name in the bank registry (BancoBase.h). Objects own what they contain
// by value; Assign copies values as each class defines, never sharing.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <typeinfo>
#include <vector>

#include "banking/CodigoBarraImagem.h"
#include "platform/Currency.h"
#include "platform/StringList.h"
#include "platform/SysUtils.h"

namespace platform::print {
class TMonoPicture;
}

namespace banking {

struct ClasseBanco;
class TFormBoleto;
class TBoleto;
class TBoletoSemRegistro;
class TBoleto104;
class TBoleto021;
enum class MetodoBanco : unsigned;

/// Missing bank rules, out-of-range values: a message for the user, in Portuguese.
class EBoletoError : public platform::Exception {
 public:
  using Exception::Exception;
};

/// A list index out of bounds ("List index out of bounds (5)").
using platform::EListError;

enum class TTipoInscricao { tiPessoaFisica, tiPessoaJuridica, tiOutro };
enum class TAceiteDocumento { adSim, adNao };
enum class TImprimeComprovanteEntrega { aSim, aNao };
enum class TImprimeFichaRegistro { tSim, tNao };
enum class TEmissaoBoleto { ebBancoEmite, ebClienteEmite, ebBancoReemite, ebBancoNaoReemite };

enum class TEspecieDocumento {
  edAluguel, edApoliceSeguro, edCheque, edContrato, edContribuicaoConfederativa, edCosseguros,
  edDividaAtivaEstado, edDividaAtivaMunicipio, edDividaAtivaUniao, edDuplicataMercantil,
  edDuplicataMercantialIndicacao, edDuplicataRural, edDuplicataServico,
  edDuplicataServicoIndicacao, edFatura, edLetraCambio, edMensalidadeEscolar,
  edNotaCreditoComercial, edNotaCreditoExportacao, edNotaCreditoIndustrial, edNotaCreditoRural,
  edNotaDebito, edNotaPromissoria, edNotaPromissoriaRural, edNotaSeguro, edOutros,
  edParcelaConsorcio, edRecibo, edTriplicataMercantil, edTriplicataServico, edWarrant,
};

enum class TTipoOcorrencia {
  // remittance instructions
  toRemessaRegistrar, toRemessaBaixar, toRemessaDebitarEmConta, toRemessaConcederAbatimento,
  toRemessaCancelarAbatimento, toRemessaConcederDesconto, toRemessaCancelarDesconto,
  toRemessaAlterarVencimento, toRemessaProtestar, toRemessaCancelarInstrucaoProtesto,
  toRemessaDispensarJuros, toRemessaAlterarNomeEnderecoSacado, toRemessaAlterarNumeroControle,
  toRemessaOutrasOcorrencias,
  // return occurrences
  toRetornoRegistroConfirmado, toRetornoRegistroRecusado, toRetornoComandoRecusado,
  toRetornoLiquidado, toRetornoLiquidadoEmCartorio, toRetornoLiquidadoParcialmente,
  toRetornoLiquidadoSaldoRestante, toRetornoLiquidadoSemRegistro, toRetornoLiquidadoPorConta,
  toRetornoBaixaSolicitada, toRetornoBaixado, toRetornoBaixadoPorDevolucao,
  toRetornoBaixadoFrancoPagamento, toRetornoBaixaPorProtesto,
  toRetornoRecebimentoInstrucaoBaixar, toRetornoBaixaOuLiquidacaoEstornada,
  toRetornoTituloEmSer, toRetornoRecebimentoInstrucaoConcederAbatimento,
  toRetornoAbatimentoConcedido, toRetornoRecebimentoInstrucaoCancelarAbatimento,
  toRetornoAbatimentoCancelado, toRetornoRecebimentoInstrucaoConcederDesconto,
  toRetornoDescontoConcedido, toRetornoRecebimentoInstrucaoCancelarDesconto,
  toRetornoDescontoCancelado, toRetornoRecebimentoInstrucaoAlterarDados,
  toRetornoDadosAlterados, toRetornoRecebimentoInstrucaoAlterarVencimento,
  toRetornoVencimentoAlterado, toRetornoAlteracaoDadosNovaEntrada,
  toRetornoAlteracaoDadosBaixa, toRetornoRecebimentoInstrucaoProtestar, toRetornoProtestado,
  toRetornoRecebimentoInstrucaoSustarProtesto, toRetornoProtestoSustado,
  toRetornoInstrucaoProtestoRejeitadaSustadaOuPendente, toRetornoDebitoEmConta,
  toRetornoRecebimentoInstrucaoAlterarNomeSacado, toRetornoNomeSacadoAlterado,
  toRetornoRecebimentoInstrucaoAlterarEnderecoSacado, toRetornoEnderecoSacadoAlterado,
  toRetornoEncaminhadoACartorio, toRetornoRetiradoDeCartorio,
  toRetornoRecebimentoInstrucaoDispensarJuros, toRetornoJurosDispensados,
  toRetornoManutencaoTituloVencido, toRetornoRecebimentoInstrucaoAlterarTipoCobranca,
  toRetornoTipoCobrancaAlterado, toRetornoDespesasProtesto,
  toRetornoDespesasSustacaoProtesto, toRetornoDebitoCustasAntecipadas,
  toRetornoCustasCartorioDistribuidor, toRetornoCustasEdital,
  toRetornoProtestoOuSustacaoEstornado, toRetornoDebitoTarifas, toRetornoAcertoDepositaria,
  toRetornoOutrasOcorrencias,
};

/// Postal address.
class TblEndereco {
 public:
  std::string Rua, Numero, Complemento, Bairro, Cidade;
  std::string Estado;  ///< state code, two letters
  std::string CEP;     ///< postcode, eight digits
  std::string EMail;
  /// Copies all eight fields.
  void Assign(const TblEndereco& Source);
};

/// Bank of an account: its three-digit code, check digit and name.
class TblBanco {
 public:
  const std::string& Codigo() const { return m_codigo; }
  /// Formats to three digits (keeping the rightmost); "000" or "" clears it.
  void SetCodigo(std::string_view valor);
  /// Modulo 11 of the code; "" when the code is empty.
  std::string Digito() const;
  /// From the bank's rule class; throws EBoletoError when there is none.
  std::string Nome() const;
  /// Copies the code.
  void Assign(const TblBanco& Source) { SetCodigo(Source.m_codigo); }

 private:
  std::string m_codigo;
};

/// Bank account of a person.
class TblContaBancaria {
 public:
  TblBanco Banco;
  std::string CodigoAgencia, DigitoAgencia, PostoAgencia;
  std::string NumeroConta, DigitoConta;
  std::string BancoCorrespondente;
  std::string CodigoAgenciaCorrespondente, DigitoAgenciaCorrespondente;
  std::string NumeroContaCorrespondente, DigitoContaCorrespondente;
  std::string CIP, NomeCliente, TipoConta, UsoBanco;
  std::string TipoContrato, NumeroContrato, DigitoContrato;
  int ImprimirDigitoBoleto = 0;
  int NossoNumeroRegraPadrao = 0;
  std::string BoletoResponsabilidade;
  /// Copies bank, agency, account, client, type, bank use and contract; the
  /// correspondent fields, CIP and the print choices stay.
  void Assign(const TblContaBancaria& Source);
};

/// Payer, guarantor, and the base of the payee.
class TblPessoa {
 public:
  virtual ~TblPessoa() = default;
  TTipoInscricao TipoInscricao = TTipoInscricao::tiPessoaFisica;
  std::string NumeroCPFCGC, Nome, EnderecoCedente, RazaoSocial;
  TblEndereco Endereco;
  TblContaBancaria ContaBancaria;
  /// Copies all seven (address and account through their own Assign).
  void Assign(const TblPessoa& Source);
};

/// Payee.
class TblCedente : public TblPessoa {
 public:
  std::string CodigoConvenio, IdentificacaoEmpresa, CodigoEmpresaBanco;
  std::string CodigoCedente, DigitoCodigoCedente;
  std::string LinhaDigitavelRecibPagador;
  bool Cedente7posicoes = false;
  /// The person's Assign plus agreement, payee code and digit, receipt choice
  /// and seven-position flag; IdentificacaoEmpresa and CodigoEmpresaBanco stay.
  void Assign(const TblCedente& Source);
};

/// The 44-digit barcode of a boleto.
class TblCobCodBar {
 public:
  std::string Codigo;
  /// Five groups, 54 characters; throws EConvertError when Codigo is not 44 digits.
  std::string LinhaDigitavel() const;
  /// A new picture of the bars; the "Erro" picture when Codigo has a non-digit.
  ImagemCodigoBarra Imagem() const { return ImagemCodigoBarra::De(Codigo); }
};

/// One boleto title.
class TblTitulo {
 public:
  virtual ~TblTitulo() = default;

  std::string Name;
  int Tag = 0;

  TTipoOcorrencia TipoOcorrencia = TTipoOcorrencia::toRemessaRegistrar;
  std::string OcorrenciaOriginal, MotivoRejeicaoComando;
  std::string LocalPagamento = "PAGÁVEL EM QUALQUER BANCO ATÉ O VENCIMENTO";
  TblCedente Cedente;
  TblPessoa Sacado;
  TblPessoa SacadoAvalista;
  std::string SeuNumero, NossoNumero, NumeroDocumento, Carteira;
  TAceiteDocumento AceiteDocumento = TAceiteDocumento::adNao;
  TImprimeComprovanteEntrega ImprimeComprovanteEntrega = TImprimeComprovanteEntrega::aNao;
  TImprimeFichaRegistro ImprimeFichaRegistro = TImprimeFichaRegistro::tNao;
  TEspecieDocumento EspecieDocumento = TEspecieDocumento::edRecibo;
  platform::TDateTime DataProcessamento = 0, DataDocumento = 0, DataVencimento = 0,
                      DataOcorrencia = 0, DataCredito = 0, DataAbatimento = 0,
                      DataDesconto = 0, DataMoraJuros = 0, DataProtesto = 0, DataBaixa = 0;
  platform::Currency ValorDocumento, DescontoAbatimento, ValorCobrado;
  platform::Currency ValorDespesaCobranca, ValorAbatimento, ValorDesconto, ValorMoraJuros,
      ValorIOF, ValorOutrasDespesas, ValorOutrosCreditos;
  platform::TStringList Instrucoes;
  TEmissaoBoleto EmissaoBoleto = TEmissaoBoleto::ebClienteEmite;
  std::string Parcela;
  int TipoIdentificadorBoleto = 4;
  int CobrancaRegistrada = 1;
  std::string DataJuliana;
  std::string ChaveASBACE;
  int GeraObsevacaoPadraoVariaveis = 0;

  /// Builds the barcode through the bank's rules and sets ChaveASBACE (the
  /// free field for bank 021, else ""). Throws EBoletoError or EConvertError
  /// with the reason; nothing is stored in the title then.
  TblCobCodBar CodigoBarra();
  /// The nosso-número check digit from the bank's rules; throws as CodigoBarra.
  std::string CalcularDigitoNossoNumero() const;
  std::string DigitoNossoNumero() const { return CalcularDigitoNossoNumero(); }

  /// Copies every value but DataJuliana and ChaveASBACE (and Name and Tag).
  void Assign(const TblTitulo& ATitulo);

  /// The three texts as numbers, summed, as text; throws EConvertError.
  std::string ModuloHsbc(std::string_view Valor1, std::string_view Valor2,
                         std::string_view Valor3) const;

  // The printed boleto (blBoletoSaida.cpp). Each call makes and frees its
  // own form; the layout preparation's failures propagate.
  /// Shows the preview of the form of the payee's bank.
  void Visualizar();
  /// Prints that form on the report's printer.
  void Imprimir();
  /// Writes the PDF into the private temporary folder and returns its path;
  /// MensagemInstrucao gets the printed instruction lines. Operacao "I" also
  /// prints, "V" also previews; OrigemGeracao "A" keeps the report's printer.
  std::string GerarPDF(const std::string& Operacao, const std::string& OrigemGeracao,
                       platform::TStringList& MensagemInstrucao);
  /// The first page of the generic form, monochrome at 96 dpi (794 x 1123).
  std::unique_ptr<platform::print::TMonoPicture> ImagemBoleto();
  /// The compensation part of ImagemBoleto: x 35 to 762, y 720 to the foot, stretched.
  std::unique_ptr<platform::print::TMonoPicture> ImagemFichaCompensacao();
  /// The form chosen for the payee's bank, filled; the caller owns it.
  std::unique_ptr<TFormBoleto> CriarBoleto();

 private:
  void PrepararBoleto(TBoleto& ABoleto);
  void PrepararBoletoSemRegistro(TBoletoSemRegistro& ABoleto);
  void PrepararBoleto104(TBoleto104& ABoleto);
  void PrepararBoleto021(TBoleto021& ABoleto);
};

enum class CodigoBarraStatus {
  Ok,
  BancoIndisponivel,   ///< no rule class for the bank
  MetodoIndisponivel,  ///< the class lacks GetCampoLivreCodigoBarra
  VencimentoInvalido,  ///< due date before 07/10/1997
  ValorInvalido,       ///< negative, or 100.000.000,00 and above
  CampoLivreInvalido,  ///< the bank's free field is not 25 characters
  DigitoInvalido,      ///< a non-digit reached the digits
};

/// Outcome of a barcode computation.
struct CodigoBarraResultado {
  CodigoBarraStatus status = CodigoBarraStatus::Ok;
  std::string codigo;      ///< the 44 digits when Ok
  std::string campoLivre;  ///< the bank's 25 characters
  std::string mensagem;    ///< the user's message when not Ok
  explicit operator bool() const { return status == CodigoBarraStatus::Ok; }
};

/// The barcode of a title, without touching it; never throws on bad data.
CodigoBarraResultado MontaCodigoBarra(const TblTitulo& ATitulo);

/// The rule class that serves a bank code for one published method.
struct ClasseBancoResultado {
  const ClasseBanco* classe = nullptr;  ///< nullptr: see mensagem
  bool semClasse = false;               ///< no class at all, rather than no such method
  std::string codigo;                   ///< the code as the messages name it (229 as 237)
  std::string mensagem;
  explicit operator bool() const { return classe != nullptr; }
};

/// Finds the class "TblBanco" + code (three digits, 229 served by 237) and
/// checks that it publishes metodo; otherwise the message is semClasse or
/// semMetodo with "%s" replaced by the code ("O banco %s não está disponível").
ClasseBancoResultado ClasseBancoPara(std::string_view codigo, MetodoBanco metodo,
                                     std::string_view semClasse, std::string_view semMetodo);

/// The payment line of a 44-digit code; false (and linha untouched) otherwise.
bool MontaLinhaDigitavel(std::string_view codigo, std::string& linha);

/// Titles owned by the list.
class TblTituloList {
 public:
  int Count() const { return static_cast<int>(m_itens.size()); }
  /// Adds a copy made by Assign; the caller keeps its object.
  int Add(const TblTitulo& ATitulo);
  /// Stores the object itself; the list owns it.
  void Insert(int Index, std::unique_ptr<TblTitulo> ATitulo);
  /// Replaces (and frees) the item at Index.
  void SetItem(int Index, std::unique_ptr<TblTitulo> ATitulo);
  /// Throws EListError when Index is out of range.
  TblTitulo* GetItem(int Index) const;
  int IndexOf(const TblTitulo* ATitulo) const;
  /// Frees the item; its former index, or -1.
  int Remove(const TblTitulo* ATitulo);
  /// First index from AStartAt whose item is a T (exactly, when AExact); -1 when none.
  template <class T>
  int FindInstanceOf(bool AExact = true, int AStartAt = 0) const {
    for (int i = AStartAt < 0 ? 0 : AStartAt; i < Count(); ++i) {
      const TblTitulo* t = m_itens[static_cast<std::size_t>(i)].get();
      if (t == nullptr) continue;
      if (AExact ? typeid(*t) == typeid(T) : dynamic_cast<const T*>(t) != nullptr) return i;
    }
    return -1;
  }

 private:
  void verificaIndice(int Index, int limite) const;
  std::vector<std::unique_ptr<TblTitulo>> m_itens;
};

}  // namespace banking
