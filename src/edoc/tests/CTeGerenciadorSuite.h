// CTeGerenciadorSuite.h - the CT-e fixture on the fake manager: company 1's
// manager pointed at a fake in Normal mode, CT-e 700 with one vehicle, copies
// of it with their own keys, the CT-e tab opened on a list of CT-e, and the
// outcomes the fake gives a key.
#pragma once

#include "edoc/U_eDoc.h"
#include "edoc/tests/CTeSuite.h"
#include "platform/vcl/ScriptedDriver.h"
#include "platform/vcl/StdCtrls.h"

#include <functional>
#include <string>
#include <vector>

namespace edoc::teste {

using namespace platform::vcl;
using platform::Variant;

inline constexpr const char* kStatus = "AMBIENTE=Produção|MODOATUAL=Normal|SCAN=XXXXInativo|NORMAL=XXXXAtivo [Estatística]";
inline constexpr const char* kXml = "<cteProc versao=\"3.00\"><CTe><infCte Id=\"CTe1\"/></CTe></cteProc>";

/// The key of CT-e number n of the fixture's carrier.
inline std::string chave(int n) {
  std::string num = std::to_string(n);
  num = std::string(9 - num.size(), '0') + num;
  return "5026017788899900010557001" + num + "1" + "00000700" + "3";
}

inline DocumentoFalso desfecho(const std::string& palavra, const std::string& motivo) {
  DocumentoFalso d;
  d.situacao = palavra;
  d.motivo = motivo;
  d.cstat = palavra == "AUTORIZADA" ? "100" : "999";
  d.protocolo = "150260000001234";
  d.dtAutorizacao = "06/01/2026 08:20:05";
  if (palavra == "AUTORIZADA") d.xml = kXml;
  if (palavra == "CANCELADA") {
    d.dtCancelamento = "06/01/2026 09:00:00";
    d.xmlCancelamento = "<procEventoCTe><evento/></procEventoCTe>";
  }
  return d;
}

class CTeGerenciadorSuite : public CTeSuite {
 protected:
  void SetUp() override {
    CTeSuite::SetUp();
    Configura(fake.Host(), fake.Porta());
    Exec("UPDATE TALVO_NFE.PARAMETROS SET VERSAO_CTE_MODAL = '3.00', IDENTIFICACAO_AMBIENTE_NFE = 1");
    fake.Ajusta("|", "NORMAL", kStatus);
    Exec("INSERT INTO TALVO_FIS.CTE_VEICULO (ID_CTE_VEICULO, ID_CTE, PLACA, CAPACIDADE_KG, TIPO_RODADO, UF) "
         "VALUES (1, 700, 'ABC1D23', 30000, '00', 'MS')");
  }
  /// CT-e id (number id) as a copy of 700 with its own key, listed.
  void copia(int id) {
    cte(id, 0, chave(id));
    Exec("INSERT INTO TALVO_FIS.CTE_VEICULO (ID_CTE_VEICULO, ID_CTE, PLACA, CAPACIDADE_KG, TIPO_RODADO, UF) "
         "VALUES (:id, :id, 'ABC1D23', 30000, '00', 'MS')",
         {{"id", Variant(id)}});
  }
  std::string sit(int id) {
    return Valor("SELECT SITUACAO FROM TALVO_FIS.CTE WHERE ID_CTE = :id", {{"id", Variant(id)}}).AsString();
  }
  Variant col(int id, const char* c) {
    return Valor(std::string("SELECT ") + c + " FROM TALVO_FIS.CTE WHERE ID_CTE = :id", {{"id", Variant(id)}});
  }
  /// The CT-e tab open on these CT-e; `acao` runs on the shown form.
  void naTela(const std::function<void(TF_eDoc&)>& acao, const std::vector<int>& ids = {700}) {
    Exec("DELETE FROM TALVO.CLAUSULA_IN WHERE CHAVE = 15");
    for (int id : ids) Exec("INSERT INTO TALVO.CLAUSULA_IN (CHAVE, NUMERO) VALUES (15, :id)", {{"id", Variant(id)}});
    Application->CreateForm(F_eDoc);
    TScriptedDriver script;
    script.AutoOk = true;
    script.On("F_eDoc", [&](TCustomForm& f) {
      acao(static_cast<TF_eDoc&>(f));
      UserClick(f, "B_Sair");
    });
    F_eDoc->gerenciarCTe();
    FreeAndNil(F_eDoc);
    EXPECT_TRUE(script.Done()) << script.Pending() << script.Error();
  }
  static std::vector<std::string> log(TF_eDoc& f) { return f.RichProgresso->Lines().Lines(); }
  ManagerFalso fake;
};

}  // namespace edoc::teste
