// DemoNotificacoes.cpp - what the notification composer (TF_Notify) reads on
// the demo database: the boleto process (10) with its default sender and two
// ready texts, and the finance e-mail addresses of supplier BOA VISTA's
// party (110) and customer JOAO's (120). Loaded once.
#include "suite/DemoNotas.h"

#include "platform/oracle/Session.h"

namespace suite {

void LoadDemoNotificacoes(platform::oracle::Session& s) {
  platform::oracle::Binds none;
  auto c = s.Query("SELECT COUNT(*) FROM TALVO.PROCESSO_NOTIFICACAO WHERE ID_PROCESSO_NOTIFICACAO = 10", none);
  if (c->Next() && c->Value(0).AsInteger() > 0) return;
  static const char* const kLinhas[] = {
      "INSERT INTO TALVO.PROCESSO_NOTIFICACAO (ID_PROCESSO_NOTIFICACAO, DESCRICAO, REMETENTE_DEFAULT) "
      "VALUES (10, 'BOLETO', 'cobranca@empresa-demonstracao.com.br')",
      "INSERT INTO TALVO.AUTO_TEXTO (ID_AUTO_TEXTO, ID_PROCESSO_NOTIFICACAO, ASSUNTO, MENSAGEM) "
      "VALUES (10, 10, 'Boleto em aberto', 'Prezado(a) <NOME>, seu boleto está em aberto.')",
      "INSERT INTO TALVO.AUTO_TEXTO (ID_AUTO_TEXTO, ID_PROCESSO_NOTIFICACAO, ASSUNTO, MENSAGEM) "
      "VALUES (11, 10, 'Boleto vencido', 'Prezado(a) <NOME>, seu boleto venceu.')",
      // Keys far above the sequence the composer adds addresses with (and the tests' own rows).
      "INSERT INTO TALVO_VEN.ENTIDADE_EMAIL (ID_ENTIDADE_EMAIL, ID_ENTIDADE, TIPO_MAIL, EMAIL) "
      "VALUES (91101, 110, 'FI', 'financeiro@boavista.com.br')",
      "INSERT INTO TALVO_VEN.ENTIDADE_EMAIL (ID_ENTIDADE_EMAIL, ID_ENTIDADE, TIPO_MAIL, EMAIL) "
      "VALUES (91201, 120, 'FI', 'joao.silva@exemplo.com.br')",
  };
  for (const char* l : kLinhas) s.Execute(l, none);
}

}  // namespace suite
