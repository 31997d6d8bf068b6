// U_EdocImpressaoBoleto_Ext.cpp - a receivable printed through the outside
// boleto component: the payee account, one collection document, the print
// without preview. The route's SMTP server, port, user and password and the
// vendor's two image addresses are settings (never shown or logged); the
// route never sends mail itself.
#include "banking/boleto/U_EdocImpressaoBoleto.h"

#include "banking/boleto/ConsultasBoleto.h"
#include "core/RotinasBanco.h"
#include "core/utils/Texto.h"
#include "platform/Exception.h"
#include "platform/SysUtils.h"
#include "platform/db/Query.h"
#include "platform/os/Settings.h"
#include "platform/vcl/Dialogs.h"

namespace banking {

using namespace platform::vcl;
using platform::Variant;
using platform::db::TQuery;
using platform::os::Setting;

namespace {

// The IS NOT NULL filter makes a bank without its own HTML look the same as an unknown bank: both
// give no row.
constexpr const char* kHtml =
    "SELECT B.HTML_BOLETO_EXT\n  FROM TALVO_FIN.BANCO B\n WHERE B.CODIGO_BANCO = :BANCO\n"
    "   AND B.HTML_BOLETO_EXT IS NOT NULL";

std::string texto(const TQuery& q, const char* campo) { return q.FieldByName(campo).AsString(); }

std::string data(const platform::db::TField& f) {
  return platform::FormatDateTime("dd/mm/yyyy", f.AsDateTime());
}

}  // namespace

// An empty string means "no custom receipt". PreencheDocumentoBoletoExt chooses the layout by that
// alone, so callers need no separate flag.
std::string TF_eDocImpressaoBoleto::BuscaHtmlBoletoBanco(const Variant& Banco) {
  auto q = core::NovaQuery();
  q->SQL.SetText(kHtml);
  q->ParamByName("BANCO").SetValue(Banco);
  q->Open();
  return q->IsEmpty() ? "" : q->Fields(0).AsString();
}

// The order matters: the account settings go in first, then the document, then the print. Either
// preparation step may leave by an exception, in which case nothing is printed and the unique_ptr
// still releases the component.
void TF_eDocImpressaoBoleto::ImprimeBoletoExt() {
  std::unique_ptr<TBoletoExt> boleto = CriaBoletoExt();
  ConfiguraContaBoletoExt(*boleto);
  PreencheDocumentoBoletoExt(*boleto);
  boleto->ImprimeBoletosSemPreview();
}

// Works on the current row of Q_Impressao_Boleto_Laser. Besides filling the component it sets the
// member CaminhoExe and leaves Q_AgenciaBoleto open on the accounts of that row.
void TF_eDocImpressaoBoleto::ConfiguraContaBoletoExt(TBoletoExt& b) {
  const TQuery& sel = *Q_Impressao_Boleto_Laser;
  // A missing parameter row and a null path are refused alike, before any setting reaches the
  // component.
  if (Q_ParametrosFinanceiro->IsEmpty() || Q_ParametrosFinanceiro->FieldByName("CAMINHO_IMAGENS_BOLETO_EXT").IsNull()) {
    MessageDlg("É necessário informar o caminho das imagens nos Parâmetros Financeiro! ", TMsgDlgType::mtError, mbOK);
    platform::Abort();
  }
  CaminhoExe = Q_ParametrosFinanceiro->FieldByName("CAMINHO_IMAGENS_BOLETO_EXT").AsString();
  // File names are appended directly to this path, so "C:\img" has to become "C:\img\". The
  // empty() test comes first because back() is undefined on an empty string.
  if (CaminhoExe.empty() || CaminhoExe.back() != '\\') CaminhoExe += '\\';
  TQuery& ag = *Q_AgenciaBoleto;
  // The query is a member and is used again for the next receivable; it is closed first so that
  // Open runs with the new parameters.
  ag.Close();
  ag.ParamByName("SEQUENCIAL_CONTA_CORRENTE").SetValue(sel.FieldByName("SEQ_CONTA_CORRENTE_DEFAULT").Value());
  ag.ParamByName("SEQ_CONTA_CORRESPONDENTE").SetValue(sel.FieldByName("SEQ_CONTA_CORRESPONDENTE").Value());
  ag.Open();
  // Agency 3064 with digit 1 gives "3064-1"; a blank digit gives "3064" with no dangling hyphen.
  // The account number below gets its hyphen in every case.
  const std::string digito = platform::Trim(texto(ag, "DIGITO_AGENCIA_DEFAULT"));
  b.Conta("CodigoAgencia", Variant(texto(ag, "CODIGO_AGENCIA_DEFAULT") + (digito.empty() ? "" : "-" + digito)));
  b.Conta("NumeroContaCorrente",
          Variant(texto(sel, "CONTA_CORRENTE_DEFAULT") + "-" + texto(sel, "DIGITO_CONTA_CORRENTE_DEFAULT")));
  b.Conta("CodigoCedente", Variant(platform::Trim(texto(sel, "CODIGO_CEDENTE_FORMATADO"))));
  // These three numbering values are constants and do not depend on the account. The receivable's
  // own number is set later on the document, from NumeroBoletoTitulo.
  b.Conta("InicioNossoNumero", Variant("1"));
  b.Conta("FimNossoNumero", Variant("4"));
  b.Conta("ProximoNossoNumero", Variant("2"));
  const std::string smtp = "PadroesBoleto/PadroesBoletoEmail/SMTP/";
  b.Conta(smtp + "Servidor", Variant(Setting("BoletoExtSmtpServidor", "localhost")));
  b.Conta(smtp + "Porta", Variant(Setting("BoletoExtSmtpPorta", "25")));
  b.Conta(smtp + "Usuario", Variant(Setting("BoletoExtSmtpUsuario")));
  b.Conta(smtp + "Senha", Variant(Setting("BoletoExtSmtpSenha")));
  const std::string email = "PadroesBoleto/PadroesBoletoEmail/";
  b.Conta(email + "URLImagensCodigoBarras", Variant(Setting("BoletoExtUrlImagensCodigoBarras")));
  b.Conta(email + "URLLogotipo", Variant(Setting("BoletoExtUrlLogotipo")));
  b.Conta(email + "PadroesEmail/Assunto", Variant("Boleto de Cobrança"));
  b.Conta(email + "PadroesEmail/EmailFrom/Endereco", Variant(texto(sel, "EMAIL_FINANCEIRO")));
  b.Conta(email + "PadroesEmail/EmailFrom/Nome", Variant(texto(sel, "NOME_EMPRESA")));
  b.Conta(email + "PadroesEmail/FormaEnvio", Variant(0));
  const std::string impresso = "PadroesBoleto/PadroesBoletoImpresso/";
  b.Conta(impresso + "CaminhoImagensCodigoBarras", Variant(CaminhoExe));
  b.Conta(impresso + "ArquivoLogotipo", Variant(CaminhoExe + "BannerBEX.gif"));
  b.Conta(impresso + "MargemSuperior", Variant(3));
}

// Builds a single document from the selected row. The number is checked only at the end, so a
// refused receivable leaves a filled document behind, but the exception keeps ImprimeBoletoExt
// from printing it.
void TF_eDocImpressaoBoleto::PreencheDocumentoBoletoExt(TBoletoExt& b) {
  const TQuery& sel = *Q_Impressao_Boleto_Laser;
  b.LimpaDocumentos();
  const std::string html = BuscaHtmlBoletoBanco(sel.FieldByName("CODIGO_BANCO").Value());
  const std::string layout = "PadroesBoleto/PadroesBoletoImpresso/LayoutBoleto";
  // The custom HTML has an effect only together with its layout name, so both are set in the same
  // branch; without HTML the fixed carnet layout is used.
  if (!html.empty()) {
    b.Conta(layout, Variant("PadraoReciboPersonalizado"));
    b.Conta("PadroesBoleto/PadroesBoletoImpresso/HTMLReciboPersonalizado", Variant(html));
  } else {
    b.Conta(layout, Variant("CarnetReciboTopo"));
  }
  // The Documento calls name a field and no document, so the new document has to exist before the
  // first of them.
  b.NovoDocumento();
  b.Documento("NumeroDocumento", Variant(core::NomeArquivoValido(texto(sel, "NUMERO_DOCUMENTO"))));
  b.Documento("NomeSacado", Variant(texto(sel, "NOME_CLIENTE")));
  // Only "F" selects the CPF field; any other value, blank included, selects CNPJ. Both read the
  // same column, CNPJ_CLIENTE.
  b.Documento(texto(sel, "TIPO_INSCRICAO") == "F" ? "CPFSacado" : "CNPJSacado", Variant(texto(sel, "CNPJ_CLIENTE")));
  b.Documento("EnderecoSacado", Variant(texto(sel, "ENDERECO")));
  b.Documento("BairroSacado", Variant(texto(sel, "BAIRRO")));
  b.Documento("CidadeSacado", Variant(texto(sel, "CIDADE")));
  b.Documento("EstadoSacado", Variant(texto(sel, "UF")));
  b.Documento("CepSacado", Variant(texto(sel, "CEP")));
  const std::string hoje = platform::FormatDateTime("dd/mm/yyyy", platform::Date());
  b.Documento("DataDocumento", Variant(hoje));
  b.Documento("DataProcessamento", Variant(hoje));
  // A null due date leaves the field unset instead of printing a zero date.
  if (!sel.FieldByName("DATA_VENCIMENTO").IsNull())
    b.Documento("DataVencimento", Variant(data(sel.FieldByName("DATA_VENCIMENTO"))));
  b.Documento("ValorDocumento", Variant(sel.FieldByName("VALOR").AsFloat()));
  // The calculation method changes only the name of the target field; the number is taken from the
  // same column either way. The interest turns into a percentage with METODO_C, the fine below
  // with METODO_A.
  b.Documento(Calculo_Mora == "METODO_C" ? "PercentualJurosDiaAtraso" : "ValorJurosDiaAtraso",
              Variant(sel.FieldByName("MORA_DIARIA").AsFloat()));
  b.Documento(Calculo_Multa == "METODO_A" ? "PercentualMultaAtraso" : "valorMultaAtraso",
              Variant(sel.FieldByName("MULTA").AsFloat()));

  // the observation as the boleto's instructions
  const bool correspondente = !sel.FieldByName("BANCO_CORRESPONDENTE").IsNull();
  TQuery& obs = *Q_Observacao_Banco;
  obs.Close();
  obs.ParamByName("SEQUENCIAL_CONTA_CORRENTE").SetValue(sel.FieldByName("SEQ_CONTA_CORRENTE_DEFAULT").Value());
  // A corresponding bank, when there is one, replaces the receivable's bank in the search for the
  // text.
  obs.ParamByName("BANCO").SetValue(correspondente ? sel.FieldByName("BANCO_CORRESPONDENTE").Value()
                                                   : sel.FieldByName("CODIGO_BANCO").Value());
  obs.Open();
  // SubstituiVariaveisObservacao receives this state, and the rebate test below reads
  // FlagAbatimento from it, so the substitution has to run before the discount is decided.
  EstadoBoletoTitulo estado;
  std::string instrucoes;
  if (!obs.IsEmpty() && !obs.FieldByName("OBSERVACAO_BOLETO").IsNull())
    instrucoes = SubstituiVariaveisObservacao(obs.FieldByName("OBSERVACAO_BOLETO").AsString(),
                                              obs.FieldByName("GERAR_OBS_PADRAO_VARIAVEIS").AsInteger(), 0, sel,
                                              ConsultasObservacaoBanco(), estado);
  obs.Close();
  // With the parameter at 1, FlagAbatimento still 0 and a rebate of 12.50, the discount is 12.50.
  // If the flag was raised or the parameter row is missing, it is 0.
  const bool abatimento = !Q_Parametros->IsEmpty() &&
                          Q_Parametros->FieldByName("DESCONTO_ABATIMENTO_BOLETO").AsInteger() == 1 &&
                          estado.FlagAbatimento == 0;
  b.Documento("ValorDesconto", Variant(abatimento ? sel.FieldByName("DESCONTO_ABATIMENTO").AsFloat() : 0.0));
  b.Documento("ValorOutrosAcrescimos", Variant(0));
  b.Documento("PadroesBoleto/Demonstrativo", Variant(std::string()));
  b.Documento("PadroesBoleto/InstrucoesCaixa", Variant(instrucoes));
  b.Documento("EnderecosEmailSacado/Add/Nome", Variant(texto(sel, "NOME_CLIENTE")));
  b.Documento("EnderecosEmailSacado/Add/Endereco", Variant(std::string()));
  for (const char* p : {"Imprime", "EnviaEmail", "GravaRemessa"})
    b.Documento(std::string("ControleProcessamentoDocumento/") + p, Variant(0));
  b.Documento("NossoNumero", Variant(NumeroBoletoTitulo));
  // With a mask of 11, a number of 11 characters or fewer sets the option and one of 12 does not.
  if (int(NumeroBoletoTitulo.size()) <= b.MascaraNossoNumero()) b.Documento("CalculaDacNossoNumero", Variant(true));
  double numero = 0;
  // Stops on "", "0" and "000". A text such as "12A" fails the conversion, so it passes this test
  // and is caught by the next one.
  if (NumeroBoletoTitulo.empty() || (platform::TryStrToFloat(NumeroBoletoTitulo, numero) && numero == 0)) {
    MessageDlg("Nosso Número em branco ou Inválido (" + NumeroBoletoTitulo + ")", TMsgDlgType::mtError, mbOK);
    platform::Abort();
  }
  if (!platform::TryStrToFloat(NumeroBoletoTitulo, numero))
    throw platform::EConvertError("'" + NumeroBoletoTitulo + "' is not a valid floating point value");
}

}  // namespace banking
