// DadosBoleto.cpp - the fill of a receivable's boleto, step by step.

#include "banking/boleto/DadosBoleto.h"

#include <cmath>

#include "core/utils/Caracteres.h"
#include "core/utils/Texto.h"
#include "platform/db/DataSet.h"

namespace banking {

namespace {

using platform::Currency;
using platform::db::TDataSet;

std::string texto(const TDataSet& d, std::string_view campo) { return d.FieldByName(campo).AsString(); }
double numero(const TDataSet& d, std::string_view campo) { return d.FieldByName(campo).AsFloat(); }
int inteiro(const TDataSet& d, std::string_view campo) { return d.FieldByName(campo).AsInteger(); }
bool nulo(const TDataSet& d, std::string_view campo) { return d.FieldByName(campo).IsNull(); }
// The order of the tests matters: the pointer first, then Active, so that IsEmpty is asked just of
// an open dataset. The optional datasets of the context pass through here before being read.
bool temLinha(const TDataSet* d) { return d != nullptr && d->Active() && !d->IsEmpty(); }
// Lets the fill read an optional dataset without testing it each time: no dataset, a closed one or
// an empty one gives "".
std::string textoDe(const TDataSet* d, std::string_view campo) { return temLinha(d) ? texto(*d, campo) : ""; }

Currency dinheiro(double v) { return Currency::FromDouble(v); }

/// The code as a number, zero-filled to the mask's width.
std::string codigoMascara(std::string_view mascara, const std::string& codigo) {
  // The code passes through an integer, so spaces around it and leading zeros are dropped before
  // the mask pads it: " 0012345" with nine zeros gives "000012345". A code longer than the mask is
  // not cut. Text that is not a number, empty text included, raises an exception that leaves the
  // fill.
  return platform::FormatFloat(mascara, static_cast<long double>(platform::StrToInt64(platform::Trim(codigo))));
}

void substituiTodos(std::string& s, std::string_view de, std::string_view para) {
  // An empty search text is found at every position, so the loop below would not end.
  if (de.empty()) return;
  // The search resumes after the inserted text, so a value that itself contains the placeholder is
  // not expanded again and the loop finishes.
  for (std::size_t p = s.find(de); p != std::string::npos; p = s.find(de, p + para.size()))
    s.replace(p, de.size(), para);
}

// No thousands grouping here, while milhar2 groups: 1234.5 keeps its four digits together in this
// form. The plain placeholders use this one; the rebate and the daily charge sentence use milhar2.
std::string valor2(double v) { return platform::FormatFloat("####0.00", v); }
std::string milhar2(double v) { return platform::FormatFloat(",0.00", v); }

// CARTEIRA_IMPRESSAO decides the path. When it is null the bank's fixed code applies, or CARTEIRA;
// when it is filled it wins, except for bank 741 and for bank 399 with collection type 0.
void preencheCarteira(TblTitulo& t, const TDataSet& l, int banco, const std::string& metodo) {
  const int registrada = inteiro(l, "COBRANCA_REGISTRADA");
  if (nulo(l, "CARTEIRA_IMPRESSAO")) {
    // Bank 422 has its fixed "02" just under METODO_H; under other methods it falls through to
    // CARTEIRA. For bank 399, a COBRANCA_REGISTRADA other than 1 gives "CNR".
    if (banco == 453) t.Carteira = "CS-46";
    else if (banco == 422 && metodo == "METODO_H") t.Carteira = "02";
    else if (banco == 399) t.Carteira = registrada == 1 ? "CSB" : "CNR";
    else if (banco == 741) t.Carteira = "19";
    else t.Carteira = texto(l, "CARTEIRA");
    return;
  }
  const int tipo = inteiro(l, "TIPO_COBRANCA_CARTEIRA");
  // Bank 741 prints "19" even over a filled CARTEIRA_IMPRESSAO. Bank 399 replaces the column when
  // the type is 0: registered 1 with type 0 gives "CSB", but registered 1 with type 2 prints the
  // column as it is.
  if (banco == 741) t.Carteira = "19";
  else if (banco == 399 && registrada == 1 && tipo == 0) t.Carteira = "CSB";
  else if (banco == 399 && registrada == 0 && tipo == 0) t.Carteira = "CNR";
  else t.Carteira = texto(l, "CARTEIRA_IMPRESSAO");
}

}  // namespace

std::string PrimeirosCaracteres(std::string_view Texto, int Quantidade) {
  std::size_t pos = 0;
  // Advances by the byte length LeCaractere reports, so the cut falls between characters. With a
  // two-byte "ã", two characters of "São" take 1 + 2 bytes and give "Sã". A quantity of zero or
  // less gives "", and one beyond the end gives the whole text.
  for (int n = 0; n < Quantidade && pos < Texto.size(); ++n) pos += core::LeCaractere(Texto, pos).tamanho;
  return std::string(Texto.substr(0, pos));
}

TTipoInscricao TipoInscricaoDocumento(std::string_view Documento) {
  // Punctuation is dropped before counting. An 11-digit number already padded with zeros to 14
  // would count as pessoa jurídica, so the document must come here before it is formatted, as step
  // 18 does.
  return core::SomenteNumeros(Documento).size() == 11 ? TTipoInscricao::tiPessoaFisica
                                                      : TTipoInscricao::tiPessoaJuridica;
}

std::string FormataDocumentoAvalista(std::string_view Texto) {
  std::string digitos = core::SomenteNumeros(Texto);
  // Without digits the result has 15 zeros, while digits that are all zeros end up as 14.
  if (digitos.empty()) return "000000000000000";
  std::size_t inicio = digitos.find_first_not_of('0');
  // Leading zeros go first, so the padding below does not depend on how the number was stored.
  // "012.345.678-90" becomes 1234567890, ten digits, then gets four zeros: "00001234567890".
  digitos = inicio == std::string::npos ? "0" : digitos.substr(inicio);
  // Fourteen is a minimum, not a limit: a number with more significant digits is returned whole.
  return digitos.size() >= 14 ? digitos : std::string(14 - digitos.size(), '0') + digitos;
}

// The replacements run one after the other on the same copy of the text, so a value inserted early
// is still scanned for the placeholders that come later. The two flags are raised here and not
// cleared, so the caller must zero them before each receivable, as step 12 does.
std::string SubstituiVariaveisObservacao(std::string Texto, int Modo, int OpcaoValor, const TDataSet& Linha,
                                         const ConsultasObservacao& Consultas, EstadoBoletoTitulo& Estado) {
  const double seq = numero(Linha, "SEQUENCIAL_TITULO_RECEBER");
  // Wraps a lookup so that an unset function and a platform exception both become nullopt, and the
  // boleto goes on with its placeholder left in. The return type follows the function passed,
  // because two lookups give a text and the third a pair.
  auto consulta = [&](const auto& f) -> decltype(f(seq)) {
    if (!f) return std::nullopt;
    try {
      return f(seq);
    } catch (const platform::Exception&) {
      return std::nullopt;
    }
  };
  // The lookups run whether or not the text holds their placeholders. A returned "" still counts
  // as a value and erases the placeholder.
  if (auto nota = consulta(Consultas.NumeroNota)) substituiTodos(Texto, "<numero nota>", *nota);
  if (auto pedido = consulta(Consultas.NumeroPedido)) substituiTodos(Texto, "<numero pedido>", *pedido);
  if (auto ca = consulta(Consultas.ClienteAgente)) {
    substituiTodos(Texto, "<codigo cliente>", ca->first);
    substituiTodos(Texto, "<codigo agente>", ca->second);
  }

  const double abatimento = numero(Linha, "DESCONTO_ABATIMENTO");
  if (Texto.find("<valor abatimento>") != std::string::npos) {
    // The flag marks that the placeholder was present, even when its replacement turns out empty.
    // Step 17 reads it and then leaves out the separate rebate amount.
    Estado.FlagAbatimento = 1;
    std::string por;
    // Mode 1 writes a whole sentence, and writes nothing when the rebate is not positive or
    // OpcaoValor is not 0. The other modes write the bare amount in both cases, a zero included.
    if (Modo == 1) {
      if (abatimento > 0 && OpcaoValor == 0)
        por = " Conceder Abatimento de R$" + milhar2(abatimento) + " sobre o Valor do Título";
    } else {
      por = milhar2(abatimento);
    }
    substituiTodos(Texto, "<valor abatimento>", por);
  }
  // The underscore spelling is accepted beside "<valor multa>" below; both print VALOR_MULTA.
  substituiTodos(Texto, "<valor_multa>", valor2(numero(Linha, "VALOR_MULTA")));
  if (Texto.find("<dias protesto>") != std::string::npos) {
    Estado.FlagProtesto = 1;
    const double dias = numero(Linha, "DIAS_PROTESTO");
    std::string por;
    // In mode 1, zero days remove the placeholder without a sentence, yet FlagProtesto stays at 1.
    // The other modes print the number of days, even 0.
    if (Modo == 1) {
      if (dias > 0) por = "Sujeito a Protesto após " + platform::FloatToStr(dias) + " dias do Vencimento";
    } else {
      por = platform::FloatToStr(dias);
    }
    substituiTodos(Texto, "<dias protesto>", por);
  }
  substituiTodos(Texto, "<valor multa>", valor2(numero(Linha, "VALOR_MULTA")));
  // "<multa>" prints the percentage in MULTA, the same as "<percentual multa>"; the amount is
  // under "<valor multa>".
  substituiTodos(Texto, "<multa>", valor2(numero(Linha, "MULTA")));
  substituiTodos(Texto, "<percentual multa>", valor2(numero(Linha, "MULTA")));
  substituiTodos(Texto, "<valor mora diaria>", valor2(numero(Linha, "MORA_DIARIA")));
  substituiTodos(Texto, "<percentual mora diaria>", valor2(numero(Linha, "PERCENTUAL_MORA_DIARIA")));
  substituiTodos(Texto, "<valor desconto>", valor2(numero(Linha, "VALOR_DESCONTO")));
  substituiTodos(Texto, "<percentual desconto>", valor2(numero(Linha, "DESCONTO")));

  // DATA_PROTESTO comes as text 'DD/MM/RRRR'; a date that does not read leaves its placeholder.
  auto data = [&](std::string_view marca, std::string_view campo) {
    // When the mark is absent, the column is neither read nor converted.
    if (Texto.find(marca) == std::string::npos) return;
    try {
      const auto& f = Linha.FieldByName(campo);
      std::string por;
      // A null date erases the mark, unlike a date that cannot be read, which leaves it in place.
      if (!f.IsNull()) {
        platform::TDateTime dt = 0;
        // The value's own type picks the conversion: text is parsed, a date is taken as it is, and
        // both print as dd/mm/yyyy.
        if (f.Value().Type() == platform::VarType::String) {
          dt = platform::StrToDate(f.AsString());
        } else {
          dt = f.AsDateTime();
        }
        por = platform::FormatDateTime("dd/mm/yyyy", dt);
      }
      // The text changes after the conversion has succeeded, so an exception above leaves it
      // exactly as it was.
      substituiTodos(Texto, marca, por);
    } catch (const platform::Exception&) {
    }
  };
  data("<data desconto>", "DATA_DESCONTO");
  data("<data protesto>", "DATA_PROTESTO");
  return Texto;
}

// The steps depend on their order: 7 overrides the agreement code set in 5 and reads the bank and
// correspondent set in 3 and 6, while 14 and 17 need the observation result of 12. Fields assigned
// under a condition, such as the guarantor or the document kind, keep what Titulo already held
// when the condition fails. An exception leaves Titulo partly filled.
void PreencheBoletoTitulo(TblTitulo& Titulo, const TDataSet& l, const ContextoBoletoTitulo& c,
                          EstadoBoletoTitulo& Estado) {
  TblTitulo& t = Titulo;
  const int banco = inteiro(l, "CODIGO_BANCO");
  const std::string& metodo = c.MetodoFaturamento;

  // 1-2
  t.Cedente.LinhaDigitavelRecibPagador = texto(l, "LINHA_DIGITAVEL_RECIB_PAGADOR");
  // When the column is null, bank 341 gets its fixed sentence and the other banks get the row's
  // CIDADE.
  if (!nulo(l, "LOCAL_PAGAMENTO")) t.LocalPagamento = texto(l, "LOCAL_PAGAMENTO");
  else t.LocalPagamento = banco == 341 ? "APÓS O VENCIMENTO PAGUE SOMENTE NO ITAÚ" : texto(l, "CIDADE");
  t.DataVencimento = l.FieldByName("DATA_VENCIMENTO").AsDateTime();
  t.DataJuliana = texto(l, "VENCIMENTO_JULIANO");
  t.Parcela = texto(l, "PARCELA");
  t.TipoIdentificadorBoleto = inteiro(l, "TIPO_IDENTIFICADOR_BOLETO");
  t.CobrancaRegistrada = inteiro(l, "COBRANCA_REGISTRADA");

  // 3
  auto& conta = t.Cedente.ContaBancaria;
  // Banks 107 and 741 are printed as bank 237. The local banco keeps the row's own code, so later
  // rules for 741 (carteira "19") and 107 (the METODO_H lines) still apply.
  conta.Banco.SetCodigo(banco == 107 || banco == 741 ? "237" : texto(l, "CODIGO_BANCO"));

  // 4
  const std::string nomeCedente = texto(l, "NOME_CEDENTE");
  // The account's own payee name comes first, then the company's; without a company row the name
  // is empty.
  t.Cedente.Nome = !nomeCedente.empty() ? nomeCedente : textoDe(c.DadosCedente, "CEDENTE");
  // For bank 604 this replaces the name chosen above, even with an empty NOME_BENEFICIARIO, so it
  // must stay after it.
  if (banco == 604 && !c.ImpressaoDireta) t.Cedente.Nome = texto(l, "NOME_BENEFICIARIO");
  if (inteiro(l, "IMPRIME_ENDERECO_CEDENTE") == 1) t.Cedente.EnderecoCedente = texto(l, "ENDERECO_CEDENTE");
  t.Cedente.IdentificacaoEmpresa = texto(l, "IDENTIFICACAO_EMPRESA_COBRANCA");
  t.Cedente.CodigoEmpresaBanco = texto(l, "CODIGO_EMPRESA_BANCO");

  // 5
  const std::string codigoCedente = texto(l, "CODIGO_CEDENTE");
  if (c.ImpressaoDireta) {
    t.Cedente.CodigoCedente = codigoMascara("000000000", codigoCedente);
    t.Cedente.DigitoCodigoCedente = texto(l, "DIGITO_CEDENTE");
    t.Cedente.CodigoConvenio = texto(l, "CODIGO_EMPRESA_BANCO");
  } else if (banco == 707) {
    // CODIGO_CEDENTE is not converted on this path, so bank 707 needs a numeric
    // CODIGO_CEDENTE_DAYCOVAL instead.
    t.Cedente.CodigoCedente = codigoMascara("000000000", texto(l, "CODIGO_CEDENTE_DAYCOVAL"));
    t.Cedente.DigitoCodigoCedente = texto(l, "DIGITO_CEDENTE_DAYCOVAL");
    t.Cedente.CodigoConvenio = texto(l, "OPERACAO_DAYCOVAL");
  } else {
    // For bank 33 the stored length chooses the mask: "12345" becomes "0012345" with seven places,
    // and "12345678" becomes "012345678" with nine. The length is measured before spaces are
    // trimmed.
    const bool sete = banco == 33 && core::ComprimentoTexto(codigoCedente) <= 7;
    t.Cedente.CodigoCedente = codigoMascara(sete ? "0000000" : "000000000", codigoCedente);
    t.Cedente.DigitoCodigoCedente = texto(l, "DIGITO_CEDENTE");
    // Bank 224 takes just the agreement from the DAYCOVAL column; its payee code and digit come
    // from the common columns.
    t.Cedente.CodigoConvenio = texto(l, banco == 224 ? "OPERACAO_DAYCOVAL" : "CODIGO_EMPRESA_BANCO");
  }
  // Needs exactly seven characters in the stored code, not in the zero-filled one, which by now
  // has nine. The direct print leaves the field untouched.
  if (!c.ImpressaoDireta) t.Cedente.Cedente7posicoes = banco == 104 && core::ComprimentoTexto(codigoCedente) == 7;

  // 6
  conta.NumeroConta = texto(l, "CONTA_CORRENTE_DEFAULT");
  conta.DigitoConta = texto(l, "DIGITO_CONTA_CORRENTE_DEFAULT");
  conta.TipoConta = texto(l, "TIPO_CONTA");
  conta.BancoCorrespondente = texto(l, "BANCO_CORRESPONDENTE");
  conta.UsoBanco = texto(l, "USO_BANCO_COBRANCA");
  conta.ImprimirDigitoBoleto = inteiro(l, "IMPRIME_DIGITO_VERIFICADOR");
  conta.CIP = texto(l, "CIP");
  conta.NossoNumeroRegraPadrao = inteiro(l, "NOSSO_NUMERO_REGRA_PADRAO");
  // A null responsibility is read as "B"; an empty text that is not null passes as it is.
  conta.BoletoResponsabilidade = nulo(l, "BOLETO_RESPONSABILIDADE") ? "B" : texto(l, "BOLETO_RESPONSABILIDADE");
  t.AceiteDocumento = texto(l, "ACEITE_COBRANCA") == "S" ? TAceiteDocumento::adSim : TAceiteDocumento::adNao;

  // 7
  const bool correspondente320 = conta.BancoCorrespondente == "320";
  // Replaces the agreement chosen in step 5 for these two banks, in the direct print as well, so
  // it must run after that step.
  if (banco == 246 || banco == 643) t.Cedente.CodigoConvenio = texto(l, "CODIGO_CONVENIO_PAGAMENTO");
  if (banco == 453) {
    // Copy counts from 1: characters 5-6 are the contract type, 7-13 its number and 14 its digit.
    // "ABCD1276543219" gives "12", "7654321" and "9". A shorter identification gives shorter or
    // empty pieces.
    const std::string id = texto(l, "IDENTIFICACAO_EMPRESA_COBRANCA");
    conta.TipoContrato = platform::Copy(id, 5, 2);
    conta.NumeroContrato = platform::Copy(id, 7, 7);
    conta.DigitoContrato = platform::Copy(id, 14, 1);
  }
  if (correspondente320) {
    // With correspondent bank 320 the payee's registration and address come from the company's
    // row; without that row the texts read from it are empty.
    t.Cedente.RazaoSocial = textoDe(c.DadosCedente, "CEDENTE");
    t.Cedente.NumeroCPFCGC = core::Numero15Digitos(textoDe(c.DadosCedente, "CGC"));
    auto& e = t.Cedente.Endereco;
    e.Rua = textoDe(c.DadosCedente, "ENDERECO");
    e.CEP = platform::Copy(textoDe(c.DadosCedente, "CEP"), 1, 8);
    e.Bairro = textoDe(c.DadosCedente, "BAIRRO");
    e.Cidade = textoDe(c.DadosCedente, "CIDADE");
    e.Estado = platform::Copy(textoDe(c.DadosCedente, "UF"), 1, 2);
  }
  // Stays after the block for correspondent 320: when both apply, the street from the account
  // replaces the company's street, while district, city and state remain the company's.
  if (conta.Banco.Codigo() == "399" && t.CobrancaRegistrada == 0) {
    t.Cedente.Endereco.Rua = texto(l, "ENDERECO_CEDENTE");
    t.Cedente.Endereco.Complemento = texto(l, "COMPLEMENTO_CEDENTE");
  }

  // 8
  {
    const TDataSet* a = c.AgenciaBoleto;
    // This dataset supplies the agency and the correspondent account; the default account's number
    // and digit were taken from the receivable in step 6.
    conta.CodigoAgencia = textoDe(a, "CODIGO_AGENCIA_DEFAULT");
    conta.DigitoAgencia = textoDe(a, "DIGITO_AGENCIA_DEFAULT");
    conta.CodigoAgenciaCorrespondente = textoDe(a, "CODIGO_AGENCIA_CORRESPONDENTE");
    conta.DigitoAgenciaCorrespondente = textoDe(a, "DIGITO_AGENCIA_CORRESPONDENTE");
    conta.NumeroContaCorrespondente = textoDe(a, "NUMERO_CONTA_CORRESPONDENTE");
    conta.DigitoContaCorrespondente = textoDe(a, "DIGITO_CONTA_CORRESPONDENTE");
    conta.PostoAgencia = textoDe(a, "POSTO_AGENCIA");
    if (!c.ImpressaoDireta) Estado.V_PostoAgencia = conta.PostoAgencia;
    // Empty parts keep their separators, so there are five bars whatever is missing: agency 1234,
    // digit 5 and no correspondent give "1234|5||||". The homologation key relies on these six
    // fields to label what follows, so adding or removing a part shifts its comparison.
    if (!c.ImpressaoDireta)
      Estado.V_DadosAgenciaBoleto = conta.CodigoAgencia + "|" + conta.DigitoAgencia + "|" +
                                  conta.CodigoAgenciaCorrespondente + "|" + conta.DigitoAgenciaCorrespondente +
                                  "|" + conta.NumeroContaCorrespondente + "|" + conta.DigitoContaCorrespondente;
  }

  // 9
  t.DataDocumento = l.FieldByName("DATA_EMISSAO").AsDateTime();
  t.NumeroDocumento = core::NomeArquivoValido(texto(l, "NUMERO_TITULO"));
  t.DataProcessamento = platform::Now();
  // The number comes from the context, not from the row, so the caller must have it ready before
  // the fill.
  t.NossoNumero = c.NumeroBoletoTitulo;

  // 10
  preencheCarteira(t, l, banco, metodo);

  // 11
  const double valor = numero(l, "VALOR");
  t.ValorDocumento = dinheiro(valor);
  // With option 2 no discount, rebate or daily interest is set; the lines of step 15 tell the
  // payer that the charged value already includes them. ValorDocumento is VALOR in every option.
  if (c.OpcaoValor != 2) {
    // The same VALOR_DESCONTO is a dated discount for most methods, but a rebate for METODO_C,
    // METODO_H and METODO_E. Of these three, METODO_E alone also carries the date.
    if (metodo != "METODO_C" && metodo != "METODO_H" && metodo != "METODO_E") {
      t.DataDesconto = l.FieldByName("DATA_DESCONTO").AsDateTime();
      t.ValorDesconto = dinheiro(numero(l, "VALOR_DESCONTO"));
    } else {
      t.ValorAbatimento = dinheiro(numero(l, "VALOR_DESCONTO"));
      if (metodo == "METODO_E") t.DataAbatimento = l.FieldByName("DATA_DESCONTO").AsDateTime();
    }
    const double mora = numero(l, "MORA_DIARIA");
    // Under METODO_C, MORA_DIARIA is a percentage of the value: 1000.00 at 0.5 gives 5.00 a day.
    // Otherwise it is already an amount, so 0.5 means 0.50.
    t.ValorMoraJuros = dinheiro(c.CalculoMora != "METODO_C" ? mora : valor * mora / 100.0);
  }

  // 12
  t.GeraObsevacaoPadraoVariaveis = 0;
  // The lines are built from nothing at each fill, so filling the same boleto again does not
  // repeat them.
  t.Instrucoes.Clear();
  // SubstituiVariaveisObservacao can just raise the flags, so without this reset a previous
  // receivable's observation would suppress this one's rebate.
  Estado.FlagAbatimento = 0;
  Estado.FlagProtesto = 0;
  bool comObservacao = false;
  const TDataSet* obs = c.ObservacaoBanco;
  if (temLinha(obs) && !nulo(*obs, "OBSERVACAO_BOLETO")) {
    if (!correspondente320) t.Instrucoes.Add("  ");
    t.GeraObsevacaoPadraoVariaveis = inteiro(*obs, "GERAR_OBS_PADRAO_VARIAVEIS");
    t.Instrucoes.Add(SubstituiVariaveisObservacao(texto(*obs, "OBSERVACAO_BOLETO"), t.GeraObsevacaoPadraoVariaveis,
                                                  c.OpcaoValor, l, c.Consultas, Estado));
    // Means that an observation was configured, even if its text came out empty after the
    // replacements. The fixed METODO_E lines of step 14 are used when this is false.
    comObservacao = true;
  }
  // Keeps the text before the placeholders are replaced. The homologation key takes this value, so
  // it does not change with each receivable's amounts and dates.
  if (!c.ImpressaoDireta) Estado.V_ObservacaoBoleto = textoDe(obs, "OBSERVACAO_BOLETO");

  // 13
  const std::string especie = platform::Trim(texto(l, "ESPECIE_BOLETO"));
  // Other codes leave the document kind as it was. Step 14 may still turn it into edFatura, which
  // is why this comes first.
  if (especie == "DM") t.EspecieDocumento = TEspecieDocumento::edDuplicataMercantil;
  else if (especie == "DMI") t.EspecieDocumento = TEspecieDocumento::edDuplicataMercantialIndicacao;

  // 14
  const std::string multa = platform::FloatToStr(numero(l, "MULTA"));
  if (metodo == "METODO_B" && inteiro(l, "EMPRESA_LOCAL") == 1) {
    t.Instrucoes.Add("  ");
    if (!c.ImpressaoDireta) {
      // The limit is strict: 300.01 gets 5 days, while exactly 300.00 gets 20.
      t.Instrucoes.Add(valor > 300 ? "PROTESTAR APOS 05 DIAS CORRIDOS DO VENCIMENTO"
                                   : "PROTESTAR APOS 20 DIAS CORRIDOS DO VENCIMENTO");
      t.Instrucoes.Add("  ");
    }
    t.Instrucoes.Add("C.N.P.J./CEDENTE - " + textoDe(c.DadosCedente, "CGC"));
    t.Instrucoes.Add("  ");
    // Two blank lines stand in for the missing observation before the customer and invoice line.
    if (!comObservacao) {
      t.Instrucoes.Add("  ");
      t.Instrucoes.Add("  ");
    }
    t.Instrucoes.Add("(" + texto(l, "CODIGO_CLIENTE_REPRESENTANTE") + ") (NF: " +
                     platform::FloatToStr(numero(l, "NOTA_SAIDA")) + ")");
  } else if (metodo == "METODO_E" && !comObservacao) {
    // Reached when METODO_E has no observation text. Bank 453 is tested before the correspondent,
    // so it gets its own lines even with correspondent 320.
    if (banco == 453) {
      t.EspecieDocumento = TEspecieDocumento::edFatura;
      if (c.OpcaoValor != 2) t.Instrucoes.Add("Apos o vencimento cobrar " + multa + "%");
      t.Instrucoes.Add("Sujeito a protesto apos 05 dias do vencimento");
    } else if (!correspondente320) {
      // Set before the split by bank, so bank 1 also becomes edFatura outside the direct print,
      // although it receives no lines there.
      t.EspecieDocumento = TEspecieDocumento::edFatura;
      if (c.ImpressaoDireta) {
        // The direct print writes the fine line whatever OpcaoValor is, whereas the branch below
        // omits it with option 2.
        t.Instrucoes.Add("Apos o vencimento cobrar " + multa + "%");
        if (Estado.FlagProtesto == 0) t.Instrucoes.Add("Sujeito a protesto apos 03 dias do vencimento");
        t.Instrucoes.Add("***Ordem de pagamento nao quita o boleto***");
      } else if (banco != 1) {
        if (c.OpcaoValor != 2) t.Instrucoes.Add("Apos o vencimento cobrar " + multa + "%");
        t.Instrucoes.Add("***Ordem de pagamento nao quita o boleto***");
        if (Estado.FlagProtesto == 0) t.Instrucoes.Add("Sujeito a protesto apos 03 dias do vencimento");
      }
    }
  } else if (metodo == "METODO_H" && banco == 107) {
    // The charge is worked out on the face value: 2000.00 with MULTA 2 prints 40.00 in the
    // sentence. With option 2 that sentence is left out, but the bank's notice is added all the
    // same.
    t.EspecieDocumento = TEspecieDocumento::edFatura;
    // MULTA is a percentage, as everywhere else in the selection.
    if (c.OpcaoValor != 2)
      t.Instrucoes.Add("Após o vencimento cobrar R$" + milhar2(valor * numero(l, "MULTA") / 100.0) +
                       " diários, referentes a mora.");
    t.Instrucoes.Add("Crédito empenhado ao banco BBM o pagamento somente pode ser feito por este boleto.");
  }

  // 15
  if (c.OpcaoValor == 2) {
    // Added last, so it follows the observation and the lines of the method.
    t.Instrucoes.Add("ESTE BOLETO DESTINA-SE A PAGAMENTO EXCLUSIVO ATÉ A DATA EXPRESSA NO CAMPO VENCIMENTO.");
    t.Instrucoes.Add("VALOR COBRADO ATUALIZADO COM JUROS, MULTA E DEDUÇÕES DEVIDOS.");
  }

  // 16
  t.Sacado.Nome = texto(l, "NOME_CLIENTE");
  // An individual's document is kept as stored. Other types, a blank one included, are treated as
  // companies and pass through Numero15Digitos.
  if (texto(l, "TIPO_INSCRICAO") == "F") {
    t.Sacado.TipoInscricao = TTipoInscricao::tiPessoaFisica;
    t.Sacado.NumeroCPFCGC = texto(l, "CNPJ_CLIENTE");
  } else {
    t.Sacado.TipoInscricao = TTipoInscricao::tiPessoaJuridica;
    t.Sacado.NumeroCPFCGC = core::Numero15Digitos(texto(l, "CNPJ_CLIENTE"));
  }
  t.Sacado.Endereco.Rua = texto(l, "ENDERECO");
  t.Sacado.Endereco.CEP = platform::Copy(texto(l, "CEP"), 1, 8);
  t.Sacado.Endereco.Bairro = texto(l, "BAIRRO");
  t.Sacado.Endereco.Cidade = texto(l, "CIDADE");
  t.Sacado.Endereco.Estado = platform::Copy(texto(l, "UF"), 1, 2);

  // 17
  const bool abatimentoBoleto =
      temLinha(c.Parametros) && inteiro(*c.Parametros, "DESCONTO_ABATIMENTO_BOLETO") == 1;
  // The amount needs the company's parameter at 1 and an observation without "<valor abatimento>".
  // Otherwise it is set to zero explicitly, so no rebate remains from an earlier fill.
  t.DescontoAbatimento =
      abatimentoBoleto && Estado.FlagAbatimento == 0 ? dinheiro(numero(l, "DESCONTO_ABATIMENTO")) : Currency();

  // 18
  if (!nulo(l, "BANCO_CORRESPONDENTE") || inteiro(l, "IMPRIME_SACADOR_AVALISTA") == 1) {
    // The type is taken from the document as stored, because padding to 14 digits would hide an
    // 11-digit one. A correspondent bank is enough to fill the guarantor, even with the print flag
    // off.
    const std::string documento = texto(l, "SACADOR_AVALISTA_CNPJ");
    t.SacadoAvalista.Nome = texto(l, "SACADOR_AVALISTA");
    t.SacadoAvalista.TipoInscricao = TipoInscricaoDocumento(documento);
    t.SacadoAvalista.NumeroCPFCGC = FormataDocumentoAvalista(documento);
  }

  // 19
  if (temLinha(c.ParametrosFinanceiro))
    t.ImprimeComprovanteEntrega = inteiro(*c.ParametrosFinanceiro, "IMPRIME_COMPROVANTE_ENTREGA") == 1
                                      ? TImprimeComprovanteEntrega::aSim
                                      : TImprimeComprovanteEntrega::aNao;
}

}  // namespace banking
