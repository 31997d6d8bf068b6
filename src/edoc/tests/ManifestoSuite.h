// ManifestoSuite.h - the document manager on the notes of manifest 500
// against the fake manager, as a clerk works it: notes added to the
// manifest, the manifest opened, every note ticked, one button clicked and
// its dialogs answered in order; the requests the fake received.
//
//   class Impressao : public edoc::teste::ManifestoSuite {};
#pragma once

#include "edoc/U_eDoc.h"
#include "edoc/tests/EDocSuite.h"
#include "platform/Exception.h"
#include "platform/vcl/StdCtrls.h"

#include <string>
#include <utility>
#include <vector>

namespace edoc::teste {

class ManifestoSuite : public EDocSuite {
 protected:
  void SetUp() override {
    EDocSuite::SetUp();
    Configura(fake.Host(), fake.Porta());
    Exec("INSERT INTO TALVO.CLAUSULA_IN (CHAVE, NUMERO) VALUES (14, 500)");
  }
  /// The access key of note `id` (three digits).
  static std::string chave(int id) {
    return "3526011234567800019555001000000" + std::to_string(id) + "1000012340";
  }
  /// An outgoing note of manifest 500: number, situation, mode, recipient (0: none).
  void nota(int id, int numero, const char* situacao, int forma = 1, int entidade = 0) {
    Exec("INSERT INTO TALVO_NFE.NOTA_FISCAL (ID_NOTA_FISCAL, EMITENTE, SITUACAO, FORMA_EMISSAO, CODIGO_EMPRESA, "
         "TIPO_DOCUMENTO, NUMERO_DOCUMENTO, SERIE, NOME_DEST, ID_ENTIDADE_DEST, CHAVE_ACESSO, DATA_CRIACAO) "
         "VALUES (:id, 0, :s, :f, 1, 1, :n, '1', 'CLIENTE', :e, :k, SYSDATE + :id / 100000)",
         {{"id", platform::Variant(id)}, {"s", platform::Variant(situacao)}, {"f", platform::Variant(forma)},
          {"n", platform::Variant(numero)},
          {"e", entidade ? platform::Variant(entidade) : platform::Variant::Null()},
          {"k", platform::Variant(chave(id))}});
    Exec("INSERT INTO TALVO_MAT.NOTA_SAIDA (SEQUENCIAL_NOTA_SAIDA, CODIGO_EMPRESA, NOTA_SAIDA, SEQUENCIAL_ROMANEIO, "
         "ID_NOTA_FISCAL) VALUES (:id, 1, :n, 500, :id)",
         {{"id", platform::Variant(id)}, {"n", platform::Variant(numero)}});
  }
  /// An answer of clica that is the folder dialog's, given that folder.
  static constexpr int kPasta = -1;
  /// The manifest opened, every note ticked, `botao` clicked, the dialogs answered in order.
  void clica(const char* botao, const std::vector<std::pair<int, std::string>>& respostas) {
    using namespace platform::vcl;
    Application->CreateForm(F_eDoc);
    TScriptedDriver script;
    script.On("F_eDoc", [&](TCustomForm& f) {
      UserClick(f, "b_SelecionarTodos");
      try {
        UserClick(f, botao);
      } catch (const platform::EAbort&) {
        // a silent stop, as the application lets it pass
      }
      log = F_eDoc->RichProgresso->Lines().Lines();
      UserClick(f, "B_Sair");
    });
    for (const auto& [r, t] : respostas) {
      if (r == kPasta) script.ReplyText(t);
      else script.Reply(r, t);
    }
    F_eDoc->gerenciarRomaneio();
    FreeAndNil(F_eDoc);
    EXPECT_TRUE(script.Done()) << script.Pending() << script.Error();
    Exec("INSERT INTO TALVO.CLAUSULA_IN (CHAVE, NUMERO) VALUES (14, 500)");
  }
  /// The requests whose path holds `trecho`, in order.
  std::vector<Pedido> pedidos(const std::string& trecho) {
    std::vector<Pedido> r;
    for (const Pedido& p : fake.Pedidos())
      if (p.caminho.find(trecho) != std::string::npos) r.push_back(p);
    return r;
  }

  ManagerFalso fake;
  /// The progress log of the last clica.
  std::vector<std::string> log;
};

}  // namespace edoc::teste
