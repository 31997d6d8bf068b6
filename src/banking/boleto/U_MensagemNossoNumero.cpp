// U_MensagemNossoNumero.cpp - the range check and its window.
//
// One query reads the numbering kind ('B' per bank, 'C' per account), the
// last number used, the account's range end, the warning margin and flag.
// Exhausted: the range end at or below the next number (true only when
// below: the end itself is still free). Running out: the end within the
// margin of the last number, with the flag set. Message lines are joined by
// a carriage return.
#include "banking/boleto/U_MensagemNossoNumero.h"

#include "core/RotinasBanco.h"
#include "core/forms/CriaControle.h"
#include "platform/Exception.h"
#include "platform/SysUtils.h"
#include "platform/UndoGuard.h"
#include "platform/db/Query.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"

#include <string>

namespace banking {

using namespace platform::vcl;
using platform::Variant;

// Set only while the warning window is open; mostraMensagemNossoNumero puts it back to null.
TF_MensagemNossoNumero* F_MensagemNossoNumero = nullptr;

namespace {

// A null numbering kind counts as 'B' and a null last number as 0. The range end, margin and flag
// come from the account even when the numbering is per bank. The bank is joined through the
// agency, so an account of another bank gives no row.
constexpr const char* kFaixa =
    "SELECT /*PRG# 4405*/ NVL(B.TIPO_NUMERACAO_BOLETO, 'B') TIPO_NUMERACAO_BOLETO,\n"
    "       NVL(DECODE(NVL(B.TIPO_NUMERACAO_BOLETO, 'B'), 'B', B.NUMERO_BOLETO, C.NUMERO_BOLETO), 0) NUMERO_BOLETO,\n"
    "       B.NOME NOME_BANCO,\n"
    "       C.NUMERO_CONTA || '-' || C.DIGITO_CONTA || '(' || C.NOME || ')' NOME_CONTA,\n"
    "       C.NOSSO_NUMERO_FIM, C.QUANTIDADE_RESTA_MSG, C.FLAG_MENSAGEM\n"
    "  FROM TALVO_FIN.BANCO B, TALVO_FIN.AGENCIA A, TALVO_FIN.CONTA_CORRENTE C\n"
    " WHERE A.CODIGO_BANCO = B.CODIGO_BANCO\n"
    "   AND C.SEQUENCIAL_AGENCIA = A.SEQUENCIAL_AGENCIA\n"
    "   AND B.CODIGO_BANCO = :CODIGO_BANCO\n"
    "   AND C.SEQUENCIAL_CONTA_CORRENTE = :SEQ_NUMERO_CONTA";

// ShowModal blocks until the user closes the window. The guard then frees the form and clears the
// global pointer, also when an exception leaves the function.
void mostraMensagemNossoNumero(const std::string& mensagem, const Variant& conta) {
  F_MensagemNossoNumero = Create<TF_MensagemNossoNumero>(nullptr);
  platform::UndoGuard libera([] {
    F_MensagemNossoNumero->Free();
    F_MensagemNossoNumero = nullptr;
  });
  F_MensagemNossoNumero->lblMensagem->SetCaption(mensagem);
  F_MensagemNossoNumero->SeqNumeroConta = conta;
  F_MensagemNossoNumero->ShowModal();
}

TLabel* rotulo(TF_MensagemNossoNumero* f, const char* nome, const char* texto, int y, int h) {
  auto* l = core::CriaControle<TLabel>(f, f, nome, 8, y, 440, h);
  l->SetCaption(texto);
  // With AutoSize off the label keeps its given size, and WordWrap breaks long messages inside the
  // 440 pixels.
  l->AutoSize = false;
  l->WordWrap = true;
  return l;
}

/// SeIgualVariant: `igual` when a equals b, else `outro`.
std::string seIgual(const std::string& a, const std::string& b, const std::string& igual, const std::string& outro) {
  return a == b ? igual : outro;
}

}  // namespace

TF_MensagemNossoNumero::TF_MensagemNossoNumero(TComponent* owner) : TF_Single_Form(owner) {
  SetName("F_MensagemNossoNumero");
  SetCaption("Limite da Faixa de Nosso Número atingido ...");
  SetBounds(0, 0, 460, 260);
  B_Sair->SetCaption("&Ok");
  lblMensagem = rotulo(this, "lblMensagem", "", 40, 150);
  lblMensagem->Font().Color = clRed;
  lblMensagem->Font().Style = fsBold;
  lblMensagem->SetAlignment(TAlignment::taCenter);
  Label1 = rotulo(this, "Label1",
                  "Para não exibir mais este aviso, desmarque a opção \"Exibir aviso de término da faixa\" "
                  "no cadastro de Contas Correntes.",
                  200, 40);
}

TF_MensagemNossoNumero::~TF_MensagemNossoNumero() = default;

bool VerificaFaixaNossoNumero(const Variant& CodigoBanco, const Variant& SeqNumeroConta) {
  bool esgotada = false;
  try {
    auto q = core::NovaQuery();
    q->Name = "Q_FaixaNossoNumero";
    q->SQL.SetText(kFaixa);
    q->ParamByName("CODIGO_BANCO").SetValue(CodigoBanco);
    q->ParamByName("SEQ_NUMERO_CONTA").SetValue(SeqNumeroConta);
    q->Open();
    // Without a row or without a range end there is no limit to check, so the answer is false and
    // no window appears.
    if (q->IsEmpty() || q->FieldByName("NOSSO_NUMERO_FIM").IsNull()) return false;
    const std::string tipo = q->FieldByName("TIPO_NUMERACAO_BOLETO").AsString();
    const std::string conta = q->FieldByName("NOME_CONTA").AsString();
    // Doubles hold whole numbers exactly up to 2^53, about 9.0e15, so adding 1 and comparing is
    // exact within that range.
    const double numero = q->FieldByName("NUMERO_BOLETO").AsFloat();
    const double fim = q->FieldByName("NOSSO_NUMERO_FIM").AsFloat();
    const double resta = q->FieldByName("QUANTIDADE_RESTA_MSG").AsFloat();
    const double proximo = numero + 1;
    // Reads NOME_BANCO from the open query, so it must be called before q goes out of scope. The
    // "Atual" line shows the next number, not the last one used.
    auto mensagem = [&](const std::string& primeira) {
      const std::string cr = "\r";
      return primeira + cr + "Nosso-Número: " + cr + " Atual  -> " + platform::FloatToStr(proximo) + cr +
             " Limite -> " + platform::FloatToStr(fim) + cr + cr + "Entre em contato com o Banco " +
             q->FieldByName("NOME_BANCO").AsString() + ", para obter uma nova faixa.";
    };
    // With the end at 1000: last number 998 does not enter here; 999 shows the window but returns
    // false, since 1000 can still be used; 1000 shows it and returns true. FLAG_MENSAGEM is not
    // consulted in this branch.
    if (fim <= proximo) {
      // Decided before the window opens, so a failure while showing it does not lose the answer.
      esgotada = fim < proximo;
      mostraMensagemNossoNumero(
          mensagem("A faixa de nosso-número " +
                   seIgual(tipo, "B", "acabou!", "da conta corrente " + conta + " acabou!")),
          SeqNumeroConta);
    } else if (fim <= numero + resta && q->FieldByName("FLAG_MENSAGEM").AsInteger() == 1) {
      // With the end at 1000 and a margin of 50, the warning starts at last number 950. A margin
      // of 0 or 1 has no effect, because the end is already known to be above the last number plus
      // 1.
      mostraMensagemNossoNumero(
          mensagem("A faixa de nosso-número atual " +
                   seIgual(tipo, "B", "está acabando!!", "da conta corrente " + conta + " está acabando!!")),
          SeqNumeroConta);
    }
  } catch (const platform::Exception&) {
  }
  return esgotada;
}

}  // namespace banking
