// EnviaNotificacoes.cpp - the mail sender beside the host stand-in.
//
//   enviador_notificacoes --data DIR [--limite N]
//
// One pass over the e-mail queue of DIR/suite.db: every row the library
// queued (TALVO.NOTIFICACAO, ENVIADO 0, TIPO "E") goes to the SMTP server of
// the settings (SmtpServidor, SmtpPorta, SmtpSeguranca, SmtpUsuario,
// SmtpSenha, CertificadosCA, TempoLimiteSmtp) and is marked; run it from a
// timer (cron, a systemd timer) for the next passes. Prints one line per row
// not delivered with the server's reply, then the counts. Exit status: 0
// after a pass, 1 when the settings or the database cannot be used, 2 when a
// delivered row could not be marked (it will be delivered again).
// The password is read from the settings only and never printed.
#include "integrations/notifications/EnviaNotificacoes.h"
#include "platform/Exception.h"
#include "platform/db/Database.h"
#include "platform/oracle/Session.h"
#include "suite/Suite.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

int main(int argc, char** argv) {
  std::string pasta;
  int limite = 200;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--data" && i + 1 < argc) {
      pasta = argv[++i];
    } else if (a == "--limite" && i + 1 < argc) {
      limite = std::atoi(argv[++i]);
    } else {
      std::fprintf(stderr, "uso: %s --data PASTA [--limite N]\n", argv[0]);
      return 1;
    }
  }
  if (pasta.empty() || limite <= 0) {
    std::fprintf(stderr, "uso: %s --data PASTA [--limite N]\n", argv[0]);
    return 1;
  }
  try {
    const platform::http::SmtpServidor servidor = integrations::ServidorSmtpDasConfiguracoes();
    const std::filesystem::path banco = std::filesystem::path(pasta) / "suite.db";
    if (!std::filesystem::is_regular_file(banco)) {
      std::fprintf(stderr, "Banco de dados não encontrado: %s\n", banco.string().c_str());
      return 1;
    }
    std::unique_ptr<platform::oracle::Session> sessao = suite::CreateDatabase(banco.string());
    platform::db::TDatabase db;
    db.DatabaseName = "Enviador";
    db.SetHandle(sessao.get());
    const integrations::ResumoEnvio r = integrations::EnviaPendentes(
        db,
        [&](const std::string& de, const std::vector<std::string>& para, const std::string& mensagem) {
          return platform::http::EnviaEmail(servidor, de, para, mensagem);
        },
        limite);
    db.SetHandle(nullptr);
    for (const std::string& o : r.ocorrencias) std::printf("Não enviada %s\n", o.c_str());
    std::printf("Enviadas: %d; recusadas: %d; adiadas: %d\n", r.aceitas, r.recusadas, r.adiadas);
    if (!r.falhaMarcacao.empty()) {
      std::fprintf(stderr, "Não foi possível marcar a notificação %s; ela será enviada de novo.\n",
                   r.falhaMarcacao.c_str());
      return 2;
    }
    return 0;
  } catch (const platform::Exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
}
