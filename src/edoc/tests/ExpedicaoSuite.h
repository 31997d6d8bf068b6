// ExpedicaoSuite.h - shipped boxes for the transfer and cancellation tests:
// products, sales orders with their items and boxes, here or on the master
// database (the link MASTER's copy), and what the tests read back; on the
// manifest fixture (notes of manifest 500, the fake manager).
//
//   products 97001 (seq 9711) "ALCATRA", 97002 (seq 9712) "PICANHA"
//   pedido(seq, onde) an approved order of company 1, customer 20, manifest 9600
//   item(pedido, item, produto, onde) an item shipped by reader ('L')
//   caixa(id, item, numero, produto, onde) a box of 10 kg
//   Escuta e(*session, trecho, f)  f called with every statement the
//                                  connection runs whose text holds trecho
#pragma once

#include "core/RotinasBanco.h"
#include "edoc/tests/ManifestoSuite.h"
#include "platform/db/Query.h"
#include "platform/oracle/Session.h"

#include <sqlite3.h>

#include <functional>
#include <string>
#include <tuple>
#include <utility>

namespace edoc::teste {

/// While it lives, every statement the session's connection runs (routines' own ones
/// included) whose text holds `trecho` is handed to `f` as it starts, on the same thread.
class Escuta {
 public:
  Escuta(platform::oracle::Session& s, std::string trecho, std::function<void(const std::string&)> f)
      : m_db(s.NativeHandle()), m_trecho(std::move(trecho)), m_f(std::move(f)) {
    sqlite3_trace_v2(
        m_db, SQLITE_TRACE_STMT,
        [](unsigned, void* ctx, void*, void* x) {
          auto& e = *static_cast<Escuta*>(ctx);
          const std::string texto = static_cast<const char*>(x);
          if (texto.find(e.m_trecho) != std::string::npos) e.m_f(texto);
          return 0;
        },
        this);
  }
  ~Escuta() { sqlite3_trace_v2(m_db, 0, nullptr, nullptr); }
  Escuta(const Escuta&) = delete;
  Escuta& operator=(const Escuta&) = delete;

 private:
  sqlite3* m_db;
  std::string m_trecho;
  std::function<void(const std::string&)> m_f;
};

class ExpedicaoSuite : public ManifestoSuite {
 protected:
  static constexpr bool kMaster = true;
  void SetUp() override {
    ManifestoSuite::SetUp();
    for (bool m : {false, true})
      for (auto [codigo, seq, nome] : {std::tuple{97001, 9711, "ALCATRA"}, std::tuple{97002, 9712, "PICANHA"}})
        Exec("INSERT INTO TALVO_VEN.PRODUTO" + l(m) + " (CODIGO_PRODUTO, SEQUENCIAL_PRODUTO, DESCRICAO) "
             "VALUES (:c, :s, :n)",
             {{"c", platform::Variant(codigo)}, {"s", platform::Variant(seq)}, {"n", platform::Variant(nome)}});
    Exec("INSERT INTO TALVO_FIN.CLIENTE@MASTER (CODIGO_CLIENTE, RAZAO_SOCIAL) VALUES (20, 'CLIENTE DA MATRIZ')");
    Exec("INSERT INTO TALVO_VEN.ROMANEIO (SEQUENCIAL_ROMANEIO, CODIGO_EMPRESA, EXPEDIDO) VALUES (9600, 1, 0)");
  }
  static std::string l(bool master) { return master ? "@MASTER" : ""; }
  void pedido(int seq, bool master = false, const char* situacao = "A") {
    Exec("INSERT INTO TALVO_VEN.PEDIDO" + l(master) + " (NUMERO_PEDIDO, SEQUENCIAL_PEDIDO, SITUACAO, CODIGO_EMPRESA, "
         "CODIGO_CLIENTE, SEQUENCIAL_ROMANEIO, DATA_EMISSAO) VALUES (:s, :s, :sit, 1, 20, 9600, SYSDATE)",
         {{"s", platform::Variant(seq)}, {"sit", platform::Variant(situacao)}});
  }
  void item(int pedido, int item, int produto, bool master = false) {
    Exec("INSERT INTO TALVO_VEN.ITEM_PEDIDO" + l(master) + " (NUMERO_PEDIDO, CODIGO_PRODUTO, SEQUENCIAL_ITEM_PEDIDO, "
         "SEQUENCIAL_PEDIDO, SEQUENCIAL_PRODUTO, MODO_EMBARQUE) VALUES (:p, :c, :i, :p, :s, 'L')",
         {{"p", platform::Variant(pedido)}, {"i", platform::Variant(item)},
          {"c", platform::Variant(produto == 9711 ? 97001 : 97002)}, {"s", platform::Variant(produto)}});
  }
  void caixa(int id, int item, const std::string& numero, int produto, bool master = false) {
    Exec("INSERT INTO TALVO_VEN.ITEM_PEDIDO_LOTE" + l(master) + " (ID_ITEM_PEDIDO_LOTE, SEQUENCIAL_ITEM_PEDIDO, "
         "NUMERO_CAIXA, SEQUENCIAL_PRODUTO, PESO, QUANTIDADE, LIBERADO) VALUES (:id, :i, :n, :s, 10, 1, 0)",
         {{"id", platform::Variant(id)}, {"i", platform::Variant(item)}, {"n", platform::Variant(numero)},
          {"s", platform::Variant(produto)}});
  }
  /// The first column of every row joined by ",".
  static std::string junta(const std::string& sql, int p = 0) {
    auto q = core::NovaQuery();
    q->SQL.SetText(sql);
    if (q->Params().FindParam("p")) q->ParamByName("p").SetValue(platform::Variant(p));
    std::string r;
    for (q->Open(); !q->Eof(); q->Next()) r += (r.empty() ? "" : ",") + q->Fields(0).AsString();
    return r;
  }
  /// The box numbers on the order's items, in order.
  std::string caixas(int pedido, bool master = false) {
    return junta("SELECT L.NUMERO_CAIXA FROM TALVO_VEN.ITEM_PEDIDO_LOTE" + l(master) + " L, TALVO_VEN.ITEM_PEDIDO" +
                     l(master) + " I WHERE I.SEQUENCIAL_ITEM_PEDIDO = L.SEQUENCIAL_ITEM_PEDIDO AND "
                     "I.SEQUENCIAL_PEDIDO = :p ORDER BY L.NUMERO_CAIXA",
                 pedido);
  }
  /// "box:origin>destination" of every control row, by box.
  std::string controles() {
    return junta("SELECT NUMERO_CAIXA || ':' || SEQUENCIAL_PEDIDO_ORIGEM || '>' || SEQUENCIAL_PEDIDO_DESTINO FROM "
                 "TALVO_VEN.CONTROLE_ETIQUETA ORDER BY NUMERO_CAIXA");
  }
};

}  // namespace edoc::teste
