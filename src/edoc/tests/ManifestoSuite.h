// ManifestoSuite.h - the document manager on the notes of manifest 500
// (or on one NF-e of services) against the fake manager, as a clerk works
// it: notes added to the manifest, the manifest opened, every note ticked,
// one button clicked and its dialogs answered in order (an error it raises
// kept as the application's error box would show it); the requests the fake
// received, their form lines decoded.
//
//   class Impressao : public edoc::teste::ManifestoSuite {};
#pragma once

#include "edoc/U_eDoc.h"
#include "edoc/tests/EDocSuite.h"
#include "platform/Exception.h"
#include "platform/vcl/StdCtrls.h"

#include <functional>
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
  /// The NF-e of services 301 (number 41, issued 03/02/2026) of series `serie`, in the services list's set 20.
  void notaNFSe(const char* serie) {
    Exec("INSERT INTO TALVO_NFE.NOTA_FISCAL (ID_NOTA_FISCAL, EMITENTE, SITUACAO, FORMA_EMISSAO, CODIGO_EMPRESA, "
         "TIPO_DOCUMENTO, NUMERO_DOCUMENTO, SERIE, ESPECIE, NOME_DEST, DATA_EMISSAO) "
         "VALUES (301, 0, 'A', 1, 1, 1, 41, :s, 'NFS', 'CLIENTE', DATE '2026-02-03')",
         {{"s", platform::Variant(serie)}});
    Exec("INSERT INTO TALVO_MAT.NOTA_SAIDA (SEQUENCIAL_NOTA_SAIDA, CODIGO_EMPRESA, NOTA_SAIDA, ID_NOTA_FISCAL) "
         "VALUES (301, 1, 41, 301)");
    Exec("INSERT INTO TALVO.CLAUSULA_IN (CHAVE, NUMERO) VALUES (20, 301)");
  }
  /// An answer of clica that is the folder dialog's, given that folder.
  static constexpr int kPasta = -1;
  /// The list the manager opens on: manifest 500, or the NF-e of services of set 20 (notaNFSe).
  enum class Lista { Manifesto, NFSe };
  /// The list opened, every note ticked, `botao` clicked, the dialogs answered in order; `dialogos` queues
  /// the script's handlers of the forms the button opens, ahead of the answers.
  void clica(const char* botao, const std::vector<std::pair<int, std::string>>& respostas,
             const std::function<void(platform::vcl::TScriptedDriver&)>& dialogos = {},
             Lista lista = Lista::Manifesto) {
    using namespace platform::vcl;
    Application->CreateForm(F_eDoc);
    TScriptedDriver script;
    erro.clear();
    script.On("F_eDoc", [&](TCustomForm& f) {
      UserClick(f, "b_SelecionarTodos");
      if (antesDoClique) antesDoClique(*F_eDoc);
      try {
        UserClick(f, botao);
      } catch (const platform::EAbort&) {
        // a silent stop, as the application lets it pass
      } catch (const EModalDriverError&) {
        throw;
      } catch (const std::exception& e) {
        // what the application's error box would show
        erro = e.what();
      }
      log = F_eDoc->RichProgresso->Lines().Lines();
      UserClick(f, "B_Sair");
    });
    if (dialogos) dialogos(script);
    for (const auto& [r, t] : respostas) {
      if (r == kPasta) script.ReplyText(t);
      else script.Reply(r, t);
    }
    if (lista == Lista::NFSe) F_eDoc->gerenciarNFSe(20);
    else F_eDoc->gerenciarRomaneio();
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
  /// The progress log of the last clica, and the error its button raised ("" for none).
  std::vector<std::string> log;
  std::string erro;
  /// Run by clica on the shown form after every note is ticked, before the button.
  std::function<void(TF_eDoc&)> antesDoClique;
};

}  // namespace edoc::teste
