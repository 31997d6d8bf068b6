// PkgCte.cpp - TALVO_FIS.PKG_CTE's state routine of the document manager.
//
//   CANCELAR_CTE(ID_CTE, DATA, TIPO)
//       the suite's side of a CT-e the tax authority cancelled (TIPO 'C') or
//       denied ('G'): SITUACAO becomes TIPO; a cancelled CT-e without a
//       cancellation date takes DATA (a date, or text 'DD/MM/YYYY'). Any
//       other TIPO raises ORA-20001.
//   DESFATURAR_CTE(ID_VIAGEM, ID_CTE)
//       a CT-e in typing taken off the trip: the trip's orders that name it
//       let it go, and it leaves its trip order and is open again
//       (FECHADO 0). A CT-e in any other state raises ORA-20001.
//   DESFATURAR_CTE_ROMANEIO(0, ID_CTE)
//       the same over every trip (the form serves a shipping manifest).
//   GERAR_NOTA_ENTRADA_CARTA_FRETE(ID_CTE)
//       an entry invoice in typing (species 'CF', the carta frete's number and
//       freight value, the CT-e's company, dated today) for each carta frete
//       of the CT-e that no entry invoice names yet.
#include "suite/Registry.h"

#include "platform/Exception.h"
#include "platform/SysUtils.h"
#include "platform/oracle/Session.h"

#include <vector>

namespace suite {

using platform::Variant;

void PkgCte(RoutineList& list) {
  list.push_back(Procedure("TALVO_FIS.PKG_CTE.CANCELAR_CTE", [](Session& s, Args& a) {
    if (a.size() < 3) throw platform::Exception("ORA-06553: PLS-306: wrong number of arguments to CANCELAR_CTE");
    const std::string tipo = a[2].IsClear() ? std::string() : platform::Trim(a[2].AsString());
    if (tipo != "C" && tipo != "G")
      throw platform::Exception("ORA-20001: Tipo de cancelamento de CTe inválido: " + tipo);
    const bool texto = a[1].Type() == platform::VarType::String;
    platform::oracle::Binds b{{"t", Variant(tipo)}, {"d", a[1]}, {"id", a[0]}};
    s.Execute(std::string("UPDATE TALVO_FIS.CTE SET SITUACAO = :t, DATA_CANCELAMENTO = CASE WHEN :t = 'C' "
                          "THEN NVL(DATA_CANCELAMENTO, ") +
                  (texto ? "TO_DATE(:d, 'DD/MM/YYYY')" : ":d") + ") ELSE DATA_CANCELAMENTO END WHERE ID_CTE = :id",
              b);
  }));
  // ID_VIAGEM null: every trip
  const auto desfatura = [](Session& s, const Variant& viagem, const Variant& id) {
    platform::oracle::Binds b{{"v", viagem}, {"id", id}};
    auto c = s.Query("SELECT SITUACAO FROM TALVO_FIS.CTE WHERE ID_CTE = :id", b);
    if (!c->Next() || c->Value(0).IsClear() || c->Value(0).AsString() != "D")
      throw platform::Exception("ORA-20001: Somente é permitido desfazer o faturamento de CTe em digitação.");
    s.Execute("UPDATE TALVO_FIS.CTE SET ID_CTE_VIAGEM_PEDIDO = NULL, FECHADO = 0 WHERE ID_CTE = :id "
              "AND (:v IS NULL OR ID_CTE_VIAGEM_PEDIDO IS NULL OR ID_CTE_VIAGEM_PEDIDO IN "
              "(SELECT VP.ID_CTE_VIAGEM_PEDIDO FROM TALVO_FIS.CTE_VIAGEM_PEDIDO VP WHERE VP.ID_CTE_VIAGEM = :v))",
              b);
    s.Execute("UPDATE TALVO_FIS.CTE_VIAGEM_PEDIDO SET ID_CTE = NULL WHERE ID_CTE = :id "
              "AND (:v IS NULL OR ID_CTE_VIAGEM = :v)",
              b);
  };
  list.push_back(Procedure("TALVO_FIS.PKG_CTE.DESFATURAR_CTE", [desfatura](Session& s, Args& a) {
    if (a.size() < 2) throw platform::Exception("ORA-06553: PLS-306: wrong number of arguments to DESFATURAR_CTE");
    desfatura(s, a[0], a[1]);
  }));
  list.push_back(Procedure("TALVO_FIS.PKG_CTE.DESFATURAR_CTE_ROMANEIO", [desfatura](Session& s, Args& a) {
    if (a.size() < 2)
      throw platform::Exception("ORA-06553: PLS-306: wrong number of arguments to DESFATURAR_CTE_ROMANEIO");
    desfatura(s, Variant::Null(), a[1]);
  }));
  list.push_back(Procedure("TALVO_FIS.PKG_CTE.GERAR_NOTA_ENTRADA_CARTA_FRETE", [](Session& s, Args& a) {
    if (a.empty())
      throw platform::Exception("ORA-06553: PLS-306: wrong number of arguments to GERAR_NOTA_ENTRADA_CARTA_FRETE");
    platform::oracle::Binds b{{"id", a[0]}};
    auto c = s.Query("SELECT CF.SEQUENCIAL_CARTA_FRETE FROM TALVO_FIS.CTE_CARTA_FRETE CF WHERE CF.ID_CTE = :id "
                     "AND NOT EXISTS (SELECT 1 FROM TALVO_MAT.NOTA_ENTRADA NE "
                     "WHERE NE.SEQUENCIAL_CARTA_FRETE = CF.SEQUENCIAL_CARTA_FRETE) ORDER BY CF.SEQUENCIAL_CARTA_FRETE",
                     b);
    std::vector<Variant> cartas;
    while (c->Next()) cartas.push_back(c->Value(0));
    for (const Variant& carta : cartas) {
      platform::oracle::Binds bc{{"id", a[0]}, {"cf", carta}};
      s.Execute("INSERT INTO TALVO_MAT.NOTA_ENTRADA (SEQUENCIAL_NOTA_ENTRADA, CODIGO_EMPRESA, NOTA_ENTRADA, ESPECIE, "
                "DATA_EMISSAO, DATA_ENTRADA, VALOR_TOTAL, SITUACAO, DATA_CRIACAO, SEQUENCIAL_CARTA_FRETE) "
                "SELECT TALVO_MAT.SQ_NOTA_ENTRADA.NEXTVAL, CT.CODIGO_EMPRESA, CF.SEQUENCIAL_CARTA_FRETE, 'CF', "
                "TRUNC(SYSDATE), TRUNC(SYSDATE), CF.VALOR_FRETE, 'D', SYSDATE, CF.SEQUENCIAL_CARTA_FRETE "
                "FROM TALVO_FIS.CTE_CARTA_FRETE CF, TALVO_FIS.CTE CT "
                "WHERE CF.SEQUENCIAL_CARTA_FRETE = :cf AND CT.ID_CTE = :id",
                bc);
    }
  }));
}

}  // namespace suite
