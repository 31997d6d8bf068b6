// EDocSuite.h - the fixture of the document manager's screen tests: the
// entry-invoice fixture (NotaSuite: demo database, company 1, clean form
// layer), company 1 issuing NF-e, the test authority trusted, a 1-second
// time limit, and the company's manager settings pointed at a fake.
//
//   class Envio : public edoc::teste::EDocSuite {};
//   TEST_F(Envio, X) { ManagerFalso fake; Configura(fake.Host(), fake.Porta()); ... }
#pragma once

#include "edoc/tests/ManagerFalso.h"
#include "entry_invoice/tests/NotaSuite.h"
#include "platform/vcl/UserInput.h"

#include <functional>
#include <initializer_list>
#include <optional>
#include <string>

namespace edoc::teste {

/// The password of the fixture's settings; no log line or dialog may hold it.
constexpr const char* kSenha = "Senh@Secreta-42";

class EDocSuite : public entry_invoice::teste::NotaSuite {
 protected:
  void SetUp() override {
    NotaSuite::SetUp();
    Exec("UPDATE TALVO_VEN.PARAMETROS SET UTILIZA_NFE = 1 WHERE CODIGO_EMPRESA = 1");
  }
  AjustesTeste ajustes;
  /// Company 1's manager at host:porta, group G1, user fiscal, kSenha, delimiter "|".
  void Configura(const std::string& host, int porta) {
    Exec("DELETE FROM TALVO_NFE.PARAMETROS");
    Exec("INSERT INTO TALVO_NFE.PARAMETROS (CODIGO_EMPRESA, EDOC_HOST, EDOC_PORTA, EDOC_GRUPO, EDOC_USUARIO, "
         "EDOC_SENHA, EDOC_DELIMITADOR) VALUES (1, :h, :p, 'G1', 'fiscal', :s, '|')",
         {{"h", platform::Variant(host)}, {"p", platform::Variant(std::to_string(porta))},
          {"s", platform::Variant(kSenha)}});
  }
  /// Each request of a send (status, mode, send, consult) failing in each of `falhas` in turn: `prepara` puts
  /// the document back; `naTela` opens the screen, where the send is clicked with the fault armed (a silent
  /// manager waited for under the short time limit); `confere` then checks the round.
  template <class NaTela>
  void FalhaCadaPedidoDoEnvio(ManagerFalso& fake, std::initializer_list<Falha> falhas,
                              const std::function<void()>& prepara, NaTela naTela,
                              const std::function<void()>& confere) {
    for (const char* caminho : {"/status", "/modo", "/envia", "/consulta"})
      for (Falha falha : falhas) {
        SCOPED_TRACE(std::string(caminho) + " " + std::to_string(int(falha)));
        prepara();
        bool ativo = false;
        fake.Roteiro(RoteiroDeFalha(ativo, caminho, falha));
        std::optional<AjustesTeste::LimiteCurto> curto;
        if (falha == Falha::Demora) curto.emplace();
        naTela([&](auto& f) {
          ativo = true;
          platform::vcl::UserClick(f, "btnEnvia");
          ativo = false;
        });
        curto.reset();
        confere();
        fake.Roteiro(nullptr);
      }
  }
  /// A form text decoded ("+" a blank, "%XX" its byte).
  static std::string decodifica(const std::string& s) {
    std::string r;
    for (std::size_t i = 0; i < s.size(); ++i) {
      if (s[i] == '+') r += ' ';
      else if (s[i] == '%' && i + 2 < s.size()) {
        r += char(std::stoi(s.substr(i + 1, 2), nullptr, 16));
        i += 2;
      } else r += s[i];
    }
    return r;
  }
};

}  // namespace edoc::teste
