// U_ExportacaoProdutosExpedidos.cpp - the transfer of shipped products: the
// order and item entry (local first, then through the link MASTER), the box
// lists, the four move buttons, the transfer of the chosen boxes in one
// transaction, the control rows and the cancellation and undo modes.
//
// A transfer (transferirCaixas):
//   1. the scratch lists of former and receiving items emptied (keys 61 and
//      62 of TALVO.CLAUSULA_IN: key 1 holds the manager's work set);
//   2. every chosen box whose product the destination order has (itself or
//      as a part of a composition, two levels deep) moves by the statement of
//      the two databases (table kMovimentos); the others stay and are listed;
//   3. the items touched are recounted, the receiving ones marked shipped;
//   4. without missing products each moved box gets its control row, or loses
//      the one that recorded the opposite move;
//   5. commit; any failure rolls all of it back and is raised again.
// Every statement carries the tag "/*PRG #6174*/".
#include "edoc/dialogs/U_ExportacaoProdutosExpedidos.h"

#include "core/RotinasBanco.h"
#include "core/forms/CriaControle.h"
#include "core/forms/NumEdit.h"
#include "core/forms/U_PesquisaGlobal.h"
#include "platform/Exception.h"
#include "platform/SysUtils.h"
#include "platform/db/Database.h"
#include "platform/db/Query.h"
#include "platform/vcl/DBCtrls.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/cxGrid.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace edoc {

using namespace platform::vcl;
using core::CriaControle;
using platform::Variant;
using platform::db::TQuery;

// The destructor resets this pointer when it still names the form being destroyed, so a test
// against null stays meaningful after the form is gone.
TF_ExportacaoProdutosExpedidos* F_ExportacaoProdutosExpedidos = nullptr;

namespace {

// The two keys must differ: transferirCaixas fills both lists in the same loop and atualizaItens
// reads each by its key. With a shared key the former items would also be marked as shipped.
constexpr int kChaveItensOrigem = 61;
constexpr int kChaveItensDestino = 62;
// These texts serve as the value of the link fields in Impl and as the TIPO column of the box
// lists. An empty link field is the third state: no order found yet.
constexpr const char* kLocal = "LOCAL";
constexpr const char* kRemoto = "REMOTO";

/// The statement with every linked name of the master database: "@MASTER" for
/// "{L}" when remote, nothing when local.
std::string noBanco(std::string sql, bool remoto) {
  const std::string marca = "{L}";
  // The search resumes at the same position, which ends because the replacement does not contain
  // the marker. For example PEDIDO{L} P becomes PEDIDO@MASTER P when remote and PEDIDO P when
  // local.
  for (std::size_t p = sql.find(marca); p != std::string::npos; p = sql.find(marca, p))
    sql.replace(p, marca.size(), remoto ? "@MASTER" : "");
  return sql;
}

// The (+) keeps an order whose client is missing, with a null name. A null situation is read as
// '-' and so passes as not billed. CANCELAMENTO = 1 lets an order in situation F through, which
// the cancellation mode needs because it works on billed orders.
constexpr const char* kPedidoOrigem =
    "SELECT /*PRG #6174*/ P.SEQUENCIAL_PEDIDO, C.RAZAO_SOCIAL\n"
    "  FROM TALVO_VEN.PEDIDO{L} P, TALVO_FIN.CLIENTE{L} C\n"
    " WHERE C.CODIGO_CLIENTE(+) = P.CODIGO_CLIENTE\n"
    "   AND P.SEQUENCIAL_PEDIDO = :SEQUENCIAL_PEDIDO\n"
    "   AND (NVL(P.SITUACAO, '-') <> 'F' OR :CANCELAMENTO = 1)";
// Stricter than the origin's query: situation C is refused as well as F, and there is no parameter
// that lifts the test in cancellation mode.
constexpr const char* kPedidoDestino =
    "SELECT /*PRG #6174*/ P.SEQUENCIAL_PEDIDO, C.RAZAO_SOCIAL\n"
    "  FROM TALVO_VEN.PEDIDO{L} P, TALVO_FIN.CLIENTE{L} C\n"
    " WHERE C.CODIGO_CLIENTE(+) = P.CODIGO_CLIENTE\n"
    "   AND P.SEQUENCIAL_PEDIDO = :SEQUENCIAL_PEDIDO\n"
    "   AND NVL(P.SITUACAO, '-') NOT IN ('F', 'C')";
// The order's item of a product code (0: its first item, for "<Todos>").
constexpr const char* kItemPedido =
    "SELECT /*PRG #6174*/ I.SEQUENCIAL_ITEM_PEDIDO, PR.DESCRICAO\n"
    "  FROM TALVO_VEN.ITEM_PEDIDO{L} I, TALVO_VEN.PRODUTO{L} PR\n"
    " WHERE PR.SEQUENCIAL_PRODUTO = I.SEQUENCIAL_PRODUTO\n"
    "   AND I.SEQUENCIAL_PEDIDO = :SEQUENCIAL_PEDIDO\n"
    "   AND (:CODIGO_PRODUTO = 0 OR PR.CODIGO_PRODUTO = :CODIGO_PRODUTO)\n"
    " ORDER BY I.SEQUENCIAL_ITEM_PEDIDO";
// Counts the order's items whose product is composed, either by its own flag or by the function's
// answer for its material. Edt_ItemOrigemExit refuses to open such an order as a whole, and
// SetarPedidoOrigemDestino uses the count to choose between the automatic and the manual way.
constexpr const char* kVerificaComposto =
    "SELECT /*PRG #6174*/ COUNT(*) QTDE\n"
    "  FROM TALVO_VEN.ITEM_PEDIDO{L} I, TALVO_VEN.PRODUTO{L} PR\n"
    " WHERE PR.SEQUENCIAL_PRODUTO = I.SEQUENCIAL_PRODUTO\n"
    "   AND I.SEQUENCIAL_PEDIDO = :SEQUENCIAL_PEDIDO\n"
    "   AND (NVL(PR.ROMANEIO_COMPOSICAO, 0) = 1 OR TALVO_MAT.COMPOSICAO_VIRTUAL(PR.CODIGO_MATERIAL) = 1)";
// An item counts when its product stands on either side of a GRUPO_PRODUTO row, as the product
// itself or as the one replaced. EXISTS keeps an item that has several such rows from being
// counted more than once.
constexpr const char* kVerificaSimilar =
    "SELECT /*PRG #6174*/ COUNT(*) QTDE\n"
    "  FROM TALVO_VEN.ITEM_PEDIDO{L} I\n"
    " WHERE I.SEQUENCIAL_PEDIDO = :SEQUENCIAL_PEDIDO\n"
    "   AND EXISTS (SELECT 1 FROM TALVO_VEN.GRUPO_PRODUTO{L} G\n"
    "                WHERE G.SEQUENCIAL_PRODUTO = I.SEQUENCIAL_PRODUTO OR G.PRODUTO_SUBSTITUIDO = I.SEQUENCIAL_PRODUTO)";
// Q_Pedido_Normal and Q_Pedido_DBLink: the inspection service is read locally.
constexpr const char* kCaixas =
    "SELECT /*PRG #6174*/ '{T}' TIPO, L.ID_ITEM_PEDIDO_LOTE, L.SEQUENCIAL_ITEM_PEDIDO, L.NUMERO_CAIXA,\n"
    "       L.SEQUENCIAL_PRODUTO, L.PESO, L.DATA_PRODUCAO, L.QUANTIDADE,\n"
    "       SUBSTR(LPAD(PE.CODIGO_PRODUTO, 8, '0') || ' - ' || PE.DESCRICAO, 1, 250) PRODUTO,\n"
    "       I.SEQUENCIAL_PRODUTO PRODUTO_PEDIDO, L.SEQUENCIAL_PRODUTO PRODUTO_EXPEDIDO,\n"
    "       (SELECT MAX(NVL((SELECT IT.SIF FROM TALVO_PCP.ITEM_TABELA_PCP IT\n"
    "                         WHERE IT.ID_ITEM_TABELA_PCP = LE.ID_ITEM_TABELA_PCP), LE.CODIGO_SIF))\n"
    "          FROM TALVO_PCP.LOTE_ENTRADA LE WHERE LE.NUMERO_CAIXA = L.NUMERO_CAIXA) CODIGO_SIF\n"
    "  FROM TALVO_VEN.ITEM_PEDIDO_LOTE{L} L, TALVO_VEN.ITEM_PEDIDO{L} I, TALVO_VEN.PRODUTO{L} PI,\n"
    "       TALVO_VEN.PRODUTO{L} PE\n"
    " WHERE I.SEQUENCIAL_ITEM_PEDIDO = L.SEQUENCIAL_ITEM_PEDIDO\n"
    "   AND PI.SEQUENCIAL_PRODUTO(+) = I.SEQUENCIAL_PRODUTO\n"
    "   AND PE.SEQUENCIAL_PRODUTO(+) = L.SEQUENCIAL_PRODUTO\n"
    "   AND I.SEQUENCIAL_PEDIDO = :SEQUENCIAL_PEDIDO\n"
    "   AND (:CODIGO_PRODUTO = 0 OR PI.CODIGO_PRODUTO = :CODIGO_PRODUTO)\n"
    " ORDER BY L.NUMERO_CAIXA, L.ID_ITEM_PEDIDO_LOTE";
// Q_Item_Pedido_DestinoLocal / Remoto: an item of the product, or of a composition of it (two levels).
constexpr const char* kItemDestino =
    "SELECT /*PRG #6174*/ I.SEQUENCIAL_ITEM_PEDIDO\n"
    "  FROM TALVO_VEN.ITEM_PEDIDO{L} I\n"
    " WHERE I.SEQUENCIAL_PEDIDO = :SEQUENCIAL_PEDIDO\n"
    "   AND (:SEQUENCIAL_ITEM_PEDIDO = 0 OR I.SEQUENCIAL_ITEM_PEDIDO = :SEQUENCIAL_ITEM_PEDIDO)\n"
    "   AND (I.SEQUENCIAL_PRODUTO = :SEQUENCIAL_PRODUTO_EXPEDIDO\n"
    "        OR EXISTS (SELECT 1 FROM TALVO_VEN.PRODUTO{L} PI, TALVO_VEN.COMPOSICAO{L} C, TALVO_VEN.PRODUTO{L} PB\n"
    "                    WHERE PI.SEQUENCIAL_PRODUTO = I.SEQUENCIAL_PRODUTO\n"
    "                      AND C.CODIGO_PRODUTO = PI.CODIGO_PRODUTO\n"
    "                      AND PB.SEQUENCIAL_PRODUTO = :SEQUENCIAL_PRODUTO_EXPEDIDO\n"
    "                      AND (C.CODIGO_PRODUTO_COMPOSICAO = PB.CODIGO_PRODUTO\n"
    "                           OR EXISTS (SELECT 1 FROM TALVO_VEN.COMPOSICAO{L} C2\n"
    "                                       WHERE C2.CODIGO_PRODUTO = C.CODIGO_PRODUTO_COMPOSICAO\n"
    "                                         AND C2.CODIGO_PRODUTO_COMPOSICAO = PB.CODIGO_PRODUTO))))\n"
    " ORDER BY I.SEQUENCIAL_ITEM_PEDIDO";

// The copy of a box in the other database: a new id there, the receiving item, the rest as the
// columns say (null, copied, 1, the database user).
constexpr const char* kCopia =
    "  INSERT INTO TALVO_VEN.ITEM_PEDIDO_LOTE{D} (ID_ITEM_PEDIDO_LOTE, SEQUENCIAL_ITEM_PEDIDO, ID_LOTE, PESO,\n"
    "         NUMERO_CAIXA, DATA_PRODUCAO, SEQUENCIAL_PRODUTO, SEQUENCIAL_CONTA_CORRENTE, QUANTIDADE,\n"
    "         DATA_MOVIMENTACAO, PESO_EMBALAGEM, DATA_DEVOLUCAO, ID_ITEM_RECEPCAO_PRODUTO, DISTRIBUIDO,\n"
    "         ID_ITEM_SAIDA_PRODUTO, CONTA_CORRENTE_CANCELADA, LIBERADO, ID_LOTE_VALIDADE, USUARIO_CRIACAO,\n"
    "         ID_ITEM_PRATELEIRA, CODIGO_ALMOXARIFADO)\n"
    "  SELECT TALVO_VEN.SQ_ITEM_PEDIDO_LOTE.NEXTVAL{D}, :SEQ_ITEM_PEDIDO_DESTINO, ID_LOTE, PESO, NUMERO_CAIXA,\n"
    "         DATA_PRODUCAO, SEQUENCIAL_PRODUTO, NULL, QUANTIDADE, DATA_MOVIMENTACAO, PESO_EMBALAGEM, NULL, NULL,\n"
    "         DISTRIBUIDO, NULL, NULL, 1, ID_LOTE_VALIDADE, USER, ID_ITEM_PRATELEIRA, CODIGO_ALMOXARIFADO\n"
    "    FROM TALVO_VEN.ITEM_PEDIDO_LOTE{O} WHERE ID_ITEM_PEDIDO_LOTE = :ID_ITEM_PEDIDO_LOTE;\n"
    "  DELETE FROM TALVO_VEN.ITEM_PEDIDO_LOTE{O} WHERE ID_ITEM_PEDIDO_LOTE = :ID_ITEM_PEDIDO_LOTE;\n";

// Replaces every occurrence and goes on after the inserted text, so a replacement that contains
// the searched text does not loop. The searched text must not be empty, because an empty one is
// found at every position.
std::string troca(std::string s, const std::string& de, const std::string& para) {
  for (std::size_t p = s.find(de); p != std::string::npos; p = s.find(de, p + para.size())) s.replace(p, de.size(), para);
  return s;
}

/// The move statement for origin and destination kinds (one block each).
std::string movimento(bool origemRemota, bool destinoRemoto) {
  // Within one database the box keeps its row and its id; just the item it belongs to changes. The
  // package call after the UPDATE works from the box's new item, so the order of the two matters.
  if (!origemRemota && !destinoRemoto)
    return "BEGIN /*PRG #6174*/\n"
           "  UPDATE TALVO_VEN.ITEM_PEDIDO_LOTE SET SEQUENCIAL_ITEM_PEDIDO = :SEQ_ITEM_PEDIDO_DESTINO\n"
           "   WHERE ID_ITEM_PEDIDO_LOTE = :ID_ITEM_PEDIDO_LOTE;\n"
           "  TALVO_VEN.PKG_ITEM_PEDIDO_LOTE.ATUALIZA_CONSIST_ITEM_RECEPCAO(:ID_ITEM_PEDIDO_LOTE);\n"
           "END;";
  // Same change as the local one, made on the master. Replication mode is switched on there for
  // the duration, and the handler switches it off before raising again, so a failed move does not
  // leave it on.
  if (origemRemota && destinoRemoto)
    return "BEGIN /*PRG #6174*/\n"
           "  TALVO.PKG_RPL.ENABLE_REPLICATION_MODE@MASTER;\n"
           "  UPDATE TALVO_VEN.ITEM_PEDIDO_LOTE@MASTER SET SEQUENCIAL_ITEM_PEDIDO = :SEQ_ITEM_PEDIDO_DESTINO\n"
           "   WHERE ID_ITEM_PEDIDO_LOTE = :ID_ITEM_PEDIDO_LOTE;\n"
           "  TALVO_VEN.PKG_ITEM_PEDIDO_LOTE.ATUALIZA_CONSIST_ITEM_RECEPCAO@MASTER(:ID_ITEM_PEDIDO_LOTE);\n"
           "  TALVO.PKG_RPL.DISABLE_REPLICATION_MODE@MASTER;\n"
           "EXCEPTION\n"
           "  WHEN OTHERS THEN\n"
           "    TALVO.PKG_RPL.DISABLE_REPLICATION_MODE@MASTER;\n"
           "    RAISE;\n"
           "END;";
  // Across databases the box is copied and then deleted. {D} is the receiving side and {O} the
  // giving one: from local to remote the INSERT, and the sequence that supplies the id, carry
  // @MASTER, while the SELECT and the DELETE stay local. The INSERT has to come first because it
  // reads the row that the DELETE removes. The box gets a new id, so an id read before the move no
  // longer finds it.
  const std::string copia = troca(troca(kCopia, "{D}", destinoRemoto ? "@MASTER" : ""), "{O}",
                                  origemRemota ? "@MASTER" : "");
  // Both databases are written to, so replication mode is switched on and off in both, on the
  // normal path and in the handler. The handler raises again, which lets transferirCaixas roll
  // back.
  return "BEGIN /*PRG #6174*/\n"
         "  TALVO.PKG_RPL.ENABLE_REPLICATION_MODE;\n"
         "  TALVO.PKG_RPL.ENABLE_REPLICATION_MODE@MASTER;\n" +
         copia +
         "  TALVO.PKG_RPL.DISABLE_REPLICATION_MODE;\n"
         "  TALVO.PKG_RPL.DISABLE_REPLICATION_MODE@MASTER;\n"
         "EXCEPTION\n"
         "  WHEN OTHERS THEN\n"
         "    TALVO.PKG_RPL.DISABLE_REPLICATION_MODE;\n"
         "    TALVO.PKG_RPL.DISABLE_REPLICATION_MODE@MASTER;\n"
         "    RAISE;\n"
         "END;";
}

// The caller owns the open query, and the fields it hands out must be read while the pointer
// lives. Values are bound by name, which is why a parameter that a statement uses twice, such as
// CODIGO_PRODUTO, is given once.
std::unique_ptr<TQuery> consulta(const std::string& sql, std::initializer_list<std::pair<const char*, Variant>> ps) {
  auto q = core::NovaQuery();
  q->SQL.SetText(sql);
  for (const auto& [n, v] : ps) q->ParamByName(n).SetValue(v);
  q->Open();
  return q;
}

/// The first column of the statement's first row (null without a row).
Variant valor(const std::string& sql, std::initializer_list<std::pair<const char*, Variant>> ps) {
  auto q = consulta(sql, ps);
  // A missing row and a null column both come back as null, so a caller can't tell them apart.
  return q->IsEmpty() ? Variant::Null() : q->Fields(0).Value();
}

// For statements that return no rows. It makes a new query for each call; the statements repeated
// for each box go through Comando instead.
void executa(const std::string& sql, std::initializer_list<std::pair<const char*, Variant>> ps) {
  auto q = core::NovaQuery();
  q->SQL.SetText(sql);
  for (const auto& [n, v] : ps) q->ParamByName(n).SetValue(v);
  q->ExecSQL();
}

/// A statement of a transfer, its text set once and run for each box with that box's values.
class Comando {
 public:
  explicit Comando(const std::string& sql) : m_q(core::NovaQuery()) { m_q->SQL.SetText(sql); }
  TQuery& abre(std::initializer_list<std::pair<const char*, Variant>> ps) {
    // The query is closed before the new values are bound, so that opening it runs the statement
    // again for the next box. The reference returned shows the rows of the latest call: what is
    // needed from it must be read before the next one.
    m_q->Close();
    liga(ps);
    m_q->Open();
    return *m_q;
  }
  void executa(std::initializer_list<std::pair<const char*, Variant>> ps) {
    liga(ps);
    m_q->ExecSQL();
  }

 private:
  void liga(std::initializer_list<std::pair<const char*, Variant>> ps) {
    for (const auto& [n, v] : ps) m_q->ParamByName(n).SetValue(v);
  }
  // Owned for the life of the Comando, which keeps the statement's text in place from one box to
  // the next.
  std::unique_ptr<TQuery> m_q;
};

/// The control rows of a transfer (always local): a box that comes back between the move's two
/// orders loses the row that recorded the opposite move; any other move gets one.
class Controle {
 public:
  void registra(const Variant& caixa, int origem, int destino) {
    // Only the first row is looked at, the one with the lowest id, as the query orders them.
    TQuery& q = m_le.abre({{"NUMERO_CAIXA", caixa}});
    if (!q.IsEmpty()) {
      const int o = q.FieldByName("SEQUENCIAL_PEDIDO_ORIGEM").AsInteger();
      const int d = q.FieldByName("SEQUENCIAL_PEDIDO_DESTINO").AsInteger();
      // The row's two orders are compared with the move's in either direction. Example: a box goes
      // from order 100 to 200 and gets a row 100/200; when it comes back, origem is 200 and
      // destino 100, the second half of the test matches and the row is deleted, leaving no trace
      // of the round trip.
      if ((o == origem && d == destino) || (o == destino && d == origem)) {
        m_apaga.executa({{"ID", q.FieldByName("ID_CONTROLE_ETIQUETA").Value()}});
        return;
      }
    }
    // Reached when the box has no row, or when its first row names another pair of orders; in the
    // second case the old row stays and this one is added. The date is the program's clock, while
    // the user is the one of the database session.
    m_insere.executa({{"NUMERO_CAIXA", caixa},
                      {"ORIGEM", Variant(origem)},
                      {"DESTINO", Variant(destino)},
                      {"DATA", Variant::FromDate(platform::Now())}});
  }

 private:
  Comando m_le{"SELECT /*PRG #6174*/ ID_CONTROLE_ETIQUETA, SEQUENCIAL_PEDIDO_ORIGEM, SEQUENCIAL_PEDIDO_DESTINO\n"
               "  FROM TALVO_VEN.CONTROLE_ETIQUETA WHERE NUMERO_CAIXA = :NUMERO_CAIXA\n"
               " ORDER BY ID_CONTROLE_ETIQUETA"};
  Comando m_apaga{"DELETE /*PRG #6174*/ FROM TALVO_VEN.CONTROLE_ETIQUETA WHERE ID_CONTROLE_ETIQUETA = :ID"};
  Comando m_insere{
      "INSERT /*PRG #6174*/ INTO TALVO_VEN.CONTROLE_ETIQUETA (ID_CONTROLE_ETIQUETA, NUMERO_CAIXA,\n"
      "       SEQUENCIAL_PEDIDO_ORIGEM, SEQUENCIAL_PEDIDO_DESTINO, DATA_TRANSFERENCIA, USUARIO_TRANSFERENCIA)\n"
      "VALUES (TALVO_VEN.SQ_CONTROLE_ETIQUETA.NEXTVAL, :NUMERO_CAIXA, :ORIGEM, :DESTINO, :DATA, USER)"};
};

/// The error box, then a silent stop of the action.
[[noreturn]] void recusa(const std::string& texto) {
  // The message comes first because Abort leaves by an exception that shows nothing of its own.
  // Callers rely on this not returning: the code after a recusa assumes that the refused condition
  // does not hold.
  MessageDlg(texto, TMsgDlgType::mtError, mbOK);
  platform::Abort();
}

// Blank text and text that is not a number both give 0, which the item queries read as the whole
// order. So " 12 " gives 12, while an empty edit and "abc" give 0.
int numero(const std::string& texto) {
  const std::string t = platform::Trim(texto);
  return t.empty() ? 0 : platform::StrToIntDef(t, 0);
}

}  // namespace

struct TF_ExportacaoProdutosExpedidos::Impl {
  // The last order number accepted on each side. -1 differs from 0 and from any real order, so the
  // first exit from an edit takes the path for a changed number.
  double pedidoOrigemAntigo = -1, pedidoDestinoAntigo = -1;
  // The item chosen on each side, 0 meaning the whole order. The receiving side's value goes into
  // kItemDestino, where 0 lifts the restriction to one item.
  double nSeqItemPedidoOrigem = 0, nSeqItemPedidoDestino = 0;
  double nTodos = 0;
  // Where each order was found: kLocal, kRemoto or empty. transferirCaixas picks the move
  // statement from the pair, so the link must belong to the number now in the edit; the order
  // exits clear it before looking a new number up.
  std::string link_PedidoOrigem, link_PedidoDestino;
  // True when the origin order has composed or similar products, which have to be moved item by
  // item. In cancellation mode false starts the automatic transfer and true leaves the controls to
  // the user.
  bool vSimilarComposicao = true;
  // Undo runs without showing the form: SetarPedidoOrigemDestino stops before ShowModal,
  // preparaExibicao skips its automatic part, and an empty list ends a transfer quietly instead of
  // with an error.
  bool vDesfazerTransferenciaPedido = false;
  // Guards the SetActiveControl calls in the exit handlers, which also run from code while the
  // form is not on screen in undo mode.
  bool mostrando = false;
};

TF_ExportacaoProdutosExpedidos::TF_ExportacaoProdutosExpedidos(TComponent* owner)
    : TF_Single_Form(owner), d(std::make_unique<Impl>()) {
  SetName("F_ExportacaoProdutosExpedidos");
  SetCaption("Exportação de Produtos Expedidos");
  WindowState = TWindowState::wsMaximized;
  SetBounds(0, 0, 1000, 600);
  for (auto* q : {&Q_Origem, &Q_Destino}) *q = core::NovaQuery();
  DS_Origem = std::make_unique<platform::db::TDataSource>();
  DS_Origem->SetDataSet(Q_Origem.get());
  DS_Destino = std::make_unique<platform::db::TDataSource>();
  DS_Destino->SetDataSet(Q_Destino.get());

  // One row per side, holding the addresses of the form's own members. The loop below builds both
  // sides from it, so a control added to the table exists on both and the two can't drift apart.
  struct Lado {
    const char* grupo;
    const char* caption;
    int x;
    TGroupBox** g;
    core::TNumEdit** pedido;
    const char* nomePedido;
    TBitBtn** psq;
    const char* nomePsq;
    TLabel** lblPedido;
    const char* nomeLblPedido;
    TEdit** item;
    const char* nomeItem;
    TBitBtn** psqItem;
    const char* nomePsqItem;
    TLabel** lblItem;
    const char* nomeLblItem;
    TcxGrid** grid;
    const char* nomeGrid;
    TcxGridDBTableView** visao;
    const char* nomeVisao;
    platform::db::TDataSource* ds;
  } lados[] = {
      {"GroupOrigem", " Origem ", 0, &GroupOrigem, &nedtPedOrigem, "nedtPedOrigem", &btnPsqPedOrigem,
       "btnPsqPedOrigem", &lblPedidoOrigem, "lblPedidoOrigem", &Edt_ItemOrigem, "Edt_ItemOrigem", &b_item_origem,
       "b_item_origem", &lb_ItemOrigem, "lb_ItemOrigem", &cxGridOrigem, "cxGridOrigem", &cxGridOrigemDBTableView1,
       "cxGridOrigemDBTableView1", DS_Origem.get()},
      {"GroupDestino", " Destino ", 540, &GroupDestino, &nedtPedDestino, "nedtPedDestino", &btnPsqPedDestino,
       "btnPsqPedDestino", &lblPedidoDestino, "lblPedidoDestino", &Edt_ItemDestino, "Edt_ItemDestino",
       &b_item_destino, "b_item_destino", &Lb_ItemDestino, "Lb_ItemDestino", &cxGridDestino, "cxGridDestino",
       &cxGridDestinoDBTableView1, "cxGridDestinoDBTableView1", DS_Destino.get()},
  };
  Panel4 = CriaControle<TPanel>(this, this, "Panel4", 0, 40, 1000, 80);
  for (const Lado& l : lados) {
    *l.g = CriaControle<TGroupBox>(this, Panel4, l.grupo, l.x, 0, 460, 80);
    (*l.g)->SetCaption(l.caption);
    auto* rp = CriaControle<TLabel>(this, *l.g, (std::string("lbl") + l.nomePedido).c_str(), 8, 18, 50, 16);
    rp->SetCaption("Pedido");
    *l.pedido = CriaControle<core::TNumEdit>(this, *l.g, l.nomePedido, 60, 16, 90, 21);
    (*l.pedido)->SetDecimals(0);
    (*l.pedido)->SetHint("Pedido");
    *l.psq = CriaControle<TBitBtn>(this, *l.g, l.nomePsq, 152, 16, 24, 21);
    (*l.psq)->SetHint("Pesquisa Pedido");
    *l.lblPedido = CriaControle<TLabel>(this, *l.g, l.nomeLblPedido, 180, 18, 270, 16);
    (*l.lblPedido)->SetCaption("-");
    auto* ri = CriaControle<TLabel>(this, *l.g, (std::string("lbl") + l.nomeItem).c_str(), 8, 48, 50, 16);
    ri->SetCaption("Produto");
    *l.item = CriaControle<TEdit>(this, *l.g, l.nomeItem, 60, 46, 90, 21);
    (*l.item)->SetHint("Produto");
    *l.psqItem = CriaControle<TBitBtn>(this, *l.g, l.nomePsqItem, 152, 46, 24, 21);
    (*l.psqItem)->SetHint("Pesquisa Produto");
    *l.lblItem = CriaControle<TLabel>(this, *l.g, l.nomeLblItem, 180, 48, 270, 16);
    *l.grid = CriaControle<TcxGrid>(this, this, l.nomeGrid, l.x, 124, 460, 460);
    // The view is created with the form as its owner, and the grid receives it as a level further
    // down.
    auto* v = new TcxGridDBTableView(this);
    v->SetName(l.nomeVisao);
    v->DataController.DataSource = l.ds;
    v->OptionsView.GroupByBox = false;
    v->OptionsData.Editing = false;
    v->OptionsData.Inserting = false;
    v->OptionsData.Deleting = false;
    // Needed by transferirCaixas, which takes the selected rows as the boxes to move and can be
    // given several at once.
    v->OptionsSelection.MultiSelect = true;
    const std::string n = l.nomeVisao;
    // Column names start with the view's name, so the two sides do not clash within the form. The
    // ID_ITEM_PEDIDO_LOTE column is more than display: transferirCaixas finds it by field name and
    // reads from it which box a selected row stands for.
    for (const auto& [campo, titulo] :
         std::initializer_list<std::pair<const char*, const char*>>{{"NUMERO_CAIXA", "Número Caixa"},
                                                                    {"PRODUTO", "Produto"},
                                                                    {"DATA_PRODUCAO", "Data Produção"},
                                                                    {"PESO", "Peso"},
                                                                    {"QUANTIDADE", "Qtde"},
                                                                    {"CODIGO_SIF", "SIF"},
                                                                    {"ID_ITEM_PEDIDO_LOTE", "Seq Item Lote"}}) {
      TcxGridDBColumn* c = v->CreateColumn(n + campo, titulo, campo, false);
      if (std::string_view(campo) == "PESO") c->Properties.DisplayFormat = "##,###,##0.0";
    }
    (*l.grid)->AddLevel(v);
    *l.visao = v;
  }
  Panel3 = CriaControle<TPanel>(this, this, "Panel3", 0, 584, 1000, 16);
  Panel5 = CriaControle<TPanel>(this, this, "Panel5", 464, 200, 72, 200);
  const struct {
    const char* nome;
    const char* caption;
    const char* dica;
    TBitBtn** alvo;
    void (TF_ExportacaoProdutosExpedidos::*acao)(TObject*);
  } botoes[] = {
      {"btnOrigemDestino", ">", "Transferir as caixas selecionadas para o destino", &btnOrigemDestino,
       &TF_ExportacaoProdutosExpedidos::btnOrigemDestinoClick},
      {"btnOrigemDestinoTodos", ">>", "Transferir todas as caixas para o destino", &btnOrigemDestinoTodos,
       &TF_ExportacaoProdutosExpedidos::btnOrigemDestinoTodosClick},
      {"btnDestinoOrigem", "<", "Devolver as caixas selecionadas para a origem", &btnDestinoOrigem,
       &TF_ExportacaoProdutosExpedidos::btnDestinoOrigemClick},
      {"btnDestinoOrigemTodos", "<<", "Devolver todas as caixas para a origem", &btnDestinoOrigemTodos,
       &TF_ExportacaoProdutosExpedidos::btnDestinoOrigemTodosClick},
  };
  int y = 8;
  // Each handler keeps its own copy of the member pointer, because the table is local to the
  // constructor and is gone by the time a button is clicked. The buttons start disabled and wait
  // for atualizaBotoes.
  for (const auto& b : botoes) {
    *b.alvo = CriaControle<TBitBtn>(this, Panel5, b.nome, 8, y, 56, 25);
    (*b.alvo)->SetCaption(b.caption);
    (*b.alvo)->SetHint(b.dica);
    (*b.alvo)->OnClick = [this, acao = b.acao](TObject* s) { (this->*acao)(s); };
    (*b.alvo)->SetEnabled(false);
    y += 32;
  }
  // Leaving an edit is what drives the form: the order exits find the database, the item exits
  // open the lists. The search buttons and preparaExibicao call the same handlers directly with a
  // null sender, which the handlers ignore.
  nedtPedOrigem->OnExit = [this](TObject* s) { nedtPedOrigemExit(s); };
  nedtPedDestino->OnExit = [this](TObject* s) { nedtPedDestinoExit(s); };
  Edt_ItemOrigem->OnExit = [this](TObject* s) { Edt_ItemOrigemExit(s); };
  Edt_ItemDestino->OnExit = [this](TObject* s) { Edt_ItemDestinoExit(s); };
  btnPsqPedOrigem->OnClick = [this](TObject* s) { btnPsqPedOrigemClick(s); };
  btnPsqPedDestino->OnClick = [this](TObject* s) { btnPsqPedDestinoClick(s); };
  b_item_origem->OnClick = [this](TObject* s) { b_item_origemClick(s); };
  b_item_destino->OnClick = [this](TObject* s) { b_item_destinoClick(s); };
  // F3 in an order or item edit runs its search button.
  for (auto [edit, botao] : {std::pair<TWinControl*, TBitBtn*>{nedtPedOrigem, btnPsqPedOrigem},
                             {nedtPedDestino, btnPsqPedDestino},
                             {Edt_ItemOrigem, b_item_origem},
                             {Edt_ItemDestino, b_item_destino}})
    edit->OnKeyDown = [botao = botao](TObject*, WORD& key, TShiftState) {
      // A disabled search button makes F3 do nothing, so the key does not get round the locked
      // state. Setting key to 0 marks it as handled.
      if (key == VK_F3 && botao->Enabled()) {
        key = 0;
        botao->Click();
      }
    };
}

TF_ExportacaoProdutosExpedidos::~TF_ExportacaoProdutosExpedidos() {
  if (F_ExportacaoProdutosExpedidos == this) F_ExportacaoProdutosExpedidos = nullptr;
}

// ---- the two sides ---------------------------------------------------------------------------

namespace {

/// The list's rows for (order, product code) from the template of its database.
void abreLista(TQuery& q, bool remoto, int pedido, int codigo) {
  q.Close();
  // {T} is put in before {L}; the two markers differ, so neither replacement disturbs the other.
  // TIPO in the rows then tells which database the list came from.
  q.SQL.SetText(noBanco(troca(kCaixas, "{T}", remoto ? kRemoto : kLocal), remoto));
  q.ParamByName("SEQUENCIAL_PEDIDO").SetValue(Variant(pedido));
  q.ParamByName("CODIGO_PRODUTO").SetValue(Variant(codigo));
  q.Open();
}

int contagem(const char* sql, bool remoto, int pedido) {
  // COUNT gives one row even for an order without items, so the field can be read without an
  // emptiness test. The query lives until the end of the expression, after the number has been
  // taken.
  return consulta(noBanco(sql, remoto), {{"SEQUENCIAL_PEDIDO", Variant(pedido)}})->FieldByName("QTDE").AsInteger();
}

}  // namespace

void TF_ExportacaoProdutosExpedidos::nedtPedOrigemExit(TObject*) {
  const double v = std::round(double(nedtPedOrigem->Value()));
  if (v == 0) lblPedidoOrigem->SetCaption("-");
  // An unchanged number skips the lookup and leaves the open list alone. A changed one closes the
  // list first, so boxes of the former order can't be moved under the new number; opening the list
  // again is the item exit's work.
  if (v != d->pedidoOrigemAntigo) {
    Q_Origem->Close();
    d->link_PedidoOrigem.clear();
    if (v != 0) {
      const Variant cancelamento(executandoCancelamentoNFe ? 1 : 0);
      // Local first, then the master: a number that exists in both is taken as local, because the
      // loop stops at the first hit.
      for (bool remoto : {false, true}) {
        auto q = consulta(noBanco(kPedidoOrigem, remoto),
                          {{"SEQUENCIAL_PEDIDO", Variant(int(v))}, {"CANCELAMENTO", cancelamento}});
        if (q->IsEmpty()) continue;
        d->link_PedidoOrigem = remoto ? kRemoto : kLocal;
        lblPedidoOrigem->SetCaption(q->FieldByName("RAZAO_SOCIAL").AsString());
        break;
      }
      if (d->link_PedidoOrigem.empty()) {
        lblPedidoOrigem->SetCaption("");
        if (d->mostrando) SetActiveControl(nedtPedOrigem);
        recusa("Pedido Inexistente ou já Faturado!");
      }
    }
  }
  // Reached when the number was accepted or is 0. After a refusal the exception skips it, so
  // leaving the edit again with the same number repeats the lookup instead of taking it as known.
  d->pedidoOrigemAntigo = v;
}

void TF_ExportacaoProdutosExpedidos::nedtPedDestinoExit(TObject*) {
  const double v = std::round(double(nedtPedDestino->Value()));
  if (v == 0) lblPedidoDestino->SetCaption("-");
  if (v != d->pedidoDestinoAntigo) {
    // Same steps as on the origin's side: the list and the link go before the new number is looked
    // up, local first, with the query that also refuses cancelled orders.
    Q_Destino->Close();
    d->link_PedidoDestino.clear();
    if (v != 0) {
      for (bool remoto : {false, true}) {
        auto q = consulta(noBanco(kPedidoDestino, remoto), {{"SEQUENCIAL_PEDIDO", Variant(int(v))}});
        if (q->IsEmpty()) continue;
        d->link_PedidoDestino = remoto ? kRemoto : kLocal;
        lblPedidoDestino->SetCaption(q->FieldByName("RAZAO_SOCIAL").AsString());
        break;
      }
      if (d->link_PedidoDestino.empty()) {
        lblPedidoDestino->SetCaption("");
        if (d->mostrando) SetActiveControl(nedtPedDestino);
        recusa("Pedido Inexistente, Cancelado ou já Faturado!");
      }
    }
  }
  // Stands outside the test for a changed number, since the origin may have been edited after the
  // destination was accepted. When it refuses, the former number is not stored and the next exit
  // looks the order up again.
  if (v == std::round(double(nedtPedOrigem->Value()))) recusa("Pedido de Origem e Destino iguais, verifique!");
  d->pedidoDestinoAntigo = v;
}

void TF_ExportacaoProdutosExpedidos::Edt_ItemOrigemExit(TObject*) {
  const int pedido = int(std::round(double(nedtPedOrigem->Value())));
  if (pedido == 0) return;
  const int codigo = numero(Edt_ItemOrigem->Text());
  // Shared end for each refusal of this handler. It does not return, because recusa raises; the
  // two calls inside the branch below depend on that to keep the list from opening.
  auto falha = [&](const std::string& texto) {
    lb_ItemOrigem->SetCaption("");
    if (d->mostrando) SetActiveControl(Edt_ItemOrigem);
    recusa(texto);
  };
  for (bool remoto : {false, true}) {
    auto q = consulta(noBanco(kItemPedido, remoto),
                      {{"SEQUENCIAL_PEDIDO", Variant(pedido)}, {"CODIGO_PRODUTO", Variant(codigo)}});
    // No item of this product in this database, so the next one is tried. With code 0 the query
    // gives the order's items whatever their product, so an order with no items there also moves
    // on.
    if (q->IsEmpty()) continue;
    if (codigo != 0) {
      lb_ItemOrigem->SetCaption(q->FieldByName("DESCRICAO").AsString());
      d->nSeqItemPedidoOrigem = q->FieldByName("SEQUENCIAL_ITEM_PEDIDO").AsFloat();
    } else {
      // Opening the whole order is allowed when it holds neither composed nor similar products.
      // Both counts run in the database where the items were found.
      if (contagem(kVerificaComposto, remoto, pedido) > 0)
        falha("O Pedido Origem possui itens com produto composto! É necessário transferir item a item!");
      if (contagem(kVerificaSimilar, remoto, pedido) > 0)
        falha("O Pedido Origem possui itens com produto similar! É necessário transferir item a item!");
      lb_ItemOrigem->SetCaption("<Todos>");
      d->nSeqItemPedidoOrigem = 0;
    }
    abreLista(*Q_Origem, remoto, pedido, codigo);
    if (d->mostrando && nedtPedDestino->CanFocus()) SetActiveControl(nedtPedDestino);
    atualizaBotoes();
    return;
  }
  falha("Item Pedido inexistente!");
}

void TF_ExportacaoProdutosExpedidos::Edt_ItemDestinoExit(TObject*) {
  const int pedido = int(std::round(double(nedtPedDestino->Value())));
  if (pedido == 0) return;
  const int codigo = numero(Edt_ItemDestino->Text());
  // True when the destination order was found locally and no product was typed. In that case an
  // order without items is accepted and opens as an empty list, while with a product code an empty
  // result means that the item does not exist.
  const bool localVazio = d->link_PedidoDestino == kLocal && codigo == 0;
  for (bool remoto : {false, true}) {
    if (remoto && localVazio) break;
    auto q = consulta(noBanco(kItemPedido, remoto),
                      {{"SEQUENCIAL_PEDIDO", Variant(pedido)}, {"CODIGO_PRODUTO", Variant(codigo)}});
    if (q->IsEmpty() && !(localVazio && !remoto)) continue;
    if (codigo != 0) {
      Lb_ItemDestino->SetCaption(q->FieldByName("DESCRICAO").AsString());
      d->nSeqItemPedidoDestino = q->FieldByName("SEQUENCIAL_ITEM_PEDIDO").AsFloat();
    } else {
      Lb_ItemDestino->SetCaption("<Todos>");
      d->nSeqItemPedidoDestino = 0;
    }
    abreLista(*Q_Destino, remoto, pedido, codigo);
    atualizaBotoes();
    return;
  }
  Lb_ItemDestino->SetCaption("");
  if (d->mostrando) SetActiveControl(Edt_ItemDestino);
  recusa("Item Pedido inexistente!");
}

void TF_ExportacaoProdutosExpedidos::atualizaBotoes() {
  const bool origem = Q_Origem->Active(), destino = Q_Destino->Active();
  // A direction is open when its source has boxes and the other side's list is open, even if
  // empty. An active list stands for an order and item that have been accepted, so the buttons
  // can't run against a half-filled side.
  const bool daOrigem = origem && !Q_Origem->IsEmpty() && destino;
  const bool doDestino = destino && !Q_Destino->IsEmpty() && origem;
  btnOrigemDestino->SetEnabled(daOrigem);
  btnOrigemDestinoTodos->SetEnabled(daOrigem);
  btnDestinoOrigem->SetEnabled(doDestino);
  btnDestinoOrigemTodos->SetEnabled(doDestino);
}

// ---- the move buttons ------------------------------------------------------------------------

namespace {

bool confirma(const char* texto) {
  return Application->MessageBox(texto, ".:: Confirmação ::.", MB_YESNO | MB_ICONQUESTION) == IDYES;
}

constexpr const char* kPerguntaSelecionadas =
    "Deseja transferir as caixas selecionadas e atualizar as quantidades dos itens de pedido origem/destino ?";
constexpr const char* kPerguntaTodas =
    "Deseja transferir todas caixas e atualizar as quantidades dos itens de pedido origem/destino ?";

}  // namespace

void TF_ExportacaoProdutosExpedidos::btnOrigemDestinoClick(TObject*) {
  d->nTodos = 0;
  if (confirma(kPerguntaSelecionadas)) transferirCaixas(true, false);
}

void TF_ExportacaoProdutosExpedidos::btnOrigemDestinoTodosClick(TObject*) {
  d->nTodos = 1;
  // In cancellation mode the question is left out, since preparaExibicao and the undo press this
  // kind of button from code. The buttons for selected boxes do ask in every mode.
  if (executandoCancelamentoNFe || confirma(kPerguntaTodas)) transferirCaixas(true, true);
}

void TF_ExportacaoProdutosExpedidos::btnDestinoOrigemClick(TObject*) {
  d->nTodos = 0;
  if (confirma(kPerguntaSelecionadas)) transferirCaixas(false, false);
}

void TF_ExportacaoProdutosExpedidos::btnDestinoOrigemTodosClick(TObject*) {
  d->nTodos = 2;
  if (executandoCancelamentoNFe || confirma(kPerguntaTodas)) transferirCaixas(false, true);
}

// ---- the transfer ----------------------------------------------------------------------------

void TF_ExportacaoProdutosExpedidos::transferirCaixas(bool paraDestino, bool todas) {
  // From here on origem and destino follow the direction of the move, not the screen. With
  // paraDestino false the boxes leave the right-hand list, so pedidoOrigem is the number in
  // nedtPedDestino and itemRecebe is the item chosen on the left.
  TQuery& fonte = paraDestino ? *Q_Origem : *Q_Destino;
  TcxGridDBTableView& grade = paraDestino ? *cxGridOrigemDBTableView1 : *cxGridDestinoDBTableView1;
  const int pedidoOrigem = int(std::round(double((paraDestino ? nedtPedOrigem : nedtPedDestino)->Value())));
  const int pedidoDestino = int(std::round(double((paraDestino ? nedtPedDestino : nedtPedOrigem)->Value())));
  const bool origemRemota = (paraDestino ? d->link_PedidoOrigem : d->link_PedidoDestino) == kRemoto;
  const bool destinoRemoto = (paraDestino ? d->link_PedidoDestino : d->link_PedidoOrigem) == kRemoto;
  const double itemRecebe = paraDestino ? d->nSeqItemPedidoDestino : d->nSeqItemPedidoOrigem;

  // Both lists are emptied before the checks, so rows left by an earlier transfer can't make
  // atualizaItens recount items that this one does not touch.
  core::LimpaClausulaIn(kChaveItensOrigem);
  core::LimpaClausulaIn(kChaveItensDestino);
  if (!fonte.Active() || fonte.IsEmpty()) {
    // In undo mode an empty list means there is nothing to give back, which is not an error.
    if (d->vDesfazerTransferenciaPedido) return;
    recusa("Nenhum Registro encontrado para transferir !");
  }
  // When the origin was narrowed to one product, the receiving item has to be named too. The test
  // reads the two edits as they stand on screen, so it applies to both directions.
  if (numero(Edt_ItemOrigem->Text()) != 0 && numero(Edt_ItemDestino->Text()) == 0)
    recusa("Selecione o item de destino!");
  if (todas)
    for (int i = 0; i < grade.RecordCount(); ++i) grade.SelectRecord(i, true);
  // Row positions in the grid, not box ids. They hold for the list as it is now, which is why they
  // are turned into ids before anything moves.
  const std::vector<int> selecionadas = grade.SelectedRecords();
  if (selecionadas.empty())
    recusa("Selecione a(s) etiqueta(s) mantendo a tecla CTRL pressionada e clicando na linha desejada !");
  if (pedidoOrigem == 0) recusa("É necessário selecionar o pedido onde se encontram as etiquetas !");
  if (pedidoDestino == 0) recusa("É necessário selecionar o pedido para onde serão movidas as etiquetas !");
  // Cancellation and return work on orders that may be in situation F, so they skip this test.
  // Otherwise the situation is read again at this point, since it may have changed after the order
  // was entered.
  if (!executandoCancelamentoNFe && !executandoDevolucao) {
    const Variant s = valor("SELECT /*PRG #6174*/ SITUACAO FROM TALVO_VEN.PEDIDO WHERE SEQUENCIAL_PEDIDO = :P",
                            {{"P", Variant(pedidoOrigem)}});
    if (!s.IsClear() && s.AsString() == "F") recusa("Não é permitido exportar caixas de Pedidos já Faturados!");
  }
  // The chosen boxes, read before anything moves: id, number and product.
  struct Caixa {
    // Copies of the values, taken so that they outlast the changes in the tables. The item matters
    // most: it is the one the box leaves, and after the move the row no longer tells it.
    Variant id, numero, produto, descricao, item;
  };
  // Each chosen row's box located in the list by its id (the first row holding it), the list read
  // once in place.
  std::unordered_map<std::int64_t, Caixa> naLista;
  {
    using platform::db::TField;
    // The fields are looked up once and read at each row of the walk. Their order here has to
    // match the positions used in the lambda below. try_emplace keeps the first row when an id
    // repeats, so a box is not described by two rows.
    TField* campos[] = {&fonte.FieldByName("ID_ITEM_PEDIDO_LOTE"), &fonte.FieldByName("NUMERO_CAIXA"),
                        &fonte.FieldByName("PRODUTO_EXPEDIDO"), &fonte.FieldByName("PRODUTO"),
                        &fonte.FieldByName("SEQUENCIAL_ITEM_PEDIDO")};
    platform::vcl::WalkDataSet(fonte, [&](int) {
      const Variant id = campos[0]->Value();
      if (!id.IsClear())
        naLista.try_emplace(id.AsInt64(),
                            Caixa{id, campos[1]->Value(), campos[2]->Value(), campos[3]->Value(), campos[4]->Value()});
    });
  }
  // Follows the order of the selection. A row without an id, or with an id that the walk did not
  // meet, is left out instead of being moved on partial data.
  std::vector<Caixa> caixas;
  TcxGridColumn* colId = grade.GetColumnByFieldName("ID_ITEM_PEDIDO_LOTE");
  for (int i : selecionadas) {
    const Variant id = grade.Values(i, colId);
    if (id.IsClear()) continue;
    if (const auto it = naLista.find(id.AsInt64()); it != naLista.end()) caixas.push_back(it->second);
  }

  platform::db::TDatabase& banco = *fonte.Database();
  fonte.DisableControls();
  // A transaction that is already open belongs to the caller: it is not started here, and the
  // commit is left to the caller as well.
  const bool propria = !banco.InTransaction();
  struct Retoma {
    TF_ExportacaoProdutosExpedidos& f;
    TQuery& fonte;
    // The object is declared before the try block, so this runs after the commit or the rollback,
    // on both paths, and the lists show the final state. The catch is essential: an exception
    // leaving a destructor while another one is under way would end the program.
    ~Retoma() {
      fonte.EnableControls();
      try {
        f.reabreListas();
      } catch (const std::exception&) {
        // the transfer's own error (or none) is the one reported; the lists reopen at the next entry
      }
    }
  } retoma{*this, fonte};
  try {
    if (propria) banco.StartTransaction();
    // Every box of a transfer goes the same way, so one move statement serves them all. The search
    // for the receiving item runs in the destination's database.
    Comando mover(movimento(origemRemota, destinoRemoto));
    Comando itemDestino(noBanco(kItemDestino, destinoRemoto));
    // the origin order's category: its boxes' consistency rows go with them
    const Variant gera = valor("SELECT /*PRG #6174*/ NVL(C.GERA_CONSISTENCIA_ENTRADA, 0)\n"
                               "  FROM TALVO_VEN.PEDIDO P, TALVO_VEN.CATEGORIA_PEDIDO C\n"
                               " WHERE C.SEQUENCIAL_CATEGORIA_PEDIDO = P.SEQUENCIAL_CATEGORIA_PEDIDO\n"
                               "   AND P.SEQUENCIAL_PEDIDO = :P",
                               {{"P", Variant(pedidoOrigem)}});
    // Filled when the order's category asks for it. An order without a category gives null, and
    // its consistency rows are left alone.
    std::optional<Comando> consistencia;
    if (!gera.IsClear() && gera.AsInteger() == 1)
      consistencia.emplace("DELETE /*PRG #6174*/ FROM TALVO_VEN.CONSISTENCIA_ITEM_RECEPCAO\n"
                           " WHERE NUMERO_CAIXA = :NUMERO_CAIXA AND SEQUENCIAL_PEDIDO = :SEQUENCIAL_PEDIDO");
    // Products missing from the destination, named for the message. Comparing with the last name
    // alone merges neighbours: boxes of A, A, B, A give the names A, B, A.
    std::string faltantes, ultimo;
    std::vector<Caixa> movidas;
    for (const Caixa& c : caixas) {
      TQuery& item = itemDestino.abre({{"SEQUENCIAL_PRODUTO_EXPEDIDO", c.produto},
                                       {"SEQUENCIAL_PEDIDO", Variant(pedidoDestino)},
                                       {"SEQUENCIAL_ITEM_PEDIDO", Variant(itemRecebe)}});
      // The box stays where it is and the loop goes on: one missing product does not stop the
      // others.
      if (item.IsEmpty()) {
        const std::string p = c.descricao.AsString();
        if (p != ultimo) {
          faltantes += (faltantes.empty() ? "" : "\r") + p;
          ultimo = p;
        }
        continue;
      }
      // The first matching item by sequence receives the box when the order has several. The value
      // is kept in a variable because the next abre changes the query's rows.
      const Variant recebe = item.FieldByName("SEQUENCIAL_ITEM_PEDIDO").Value();
      mover.executa({{"ID_ITEM_PEDIDO_LOTE", c.id}, {"SEQ_ITEM_PEDIDO_DESTINO", recebe}});
      // The item the box came from is taken from the copy made before the move. An item is added
      // once for every box, and atualizaItens removes the repeats with DISTINCT.
      core::InsereClausulaIn(kChaveItensOrigem, c.item);
      core::InsereClausulaIn(kChaveItensDestino, recebe);
      if (consistencia)
        consistencia->executa({{"NUMERO_CAIXA", c.numero}, {"SEQUENCIAL_PEDIDO", Variant(pedidoOrigem)}});
      movidas.push_back(c);
    }
    // Runs inside the same transaction, after the last move, so each item is recounted once with
    // its final boxes, and a failure here undoes the moves too.
    if (!movidas.empty()) atualizaItens(origemRemota, destinoRemoto);
    // A partial transfer is still committed. With ten boxes of which three have no item in the
    // destination, seven move, the message names the products, and no control row is written or
    // removed for the seven.
    if (!faltantes.empty()) {
      MessageDlg("Os seguintes produtos não estão cadastrados no pedido destino e não puderam ser transferidos.\r" +
                     faltantes,
                 TMsgDlgType::mtInformation, mbOK);
    } else {
      Controle controle;
      for (const Caixa& c : movidas) controle.registra(c.numero, pedidoOrigem, pedidoDestino);
    }
    if (propria && banco.InTransaction()) banco.Commit();
  } catch (...) {
    // On failure the transaction is rolled back even if the caller opened it, so the caller's own
    // earlier changes are lost with it. Rethrowing tells the caller so.
    if (banco.InTransaction()) banco.Rollback();
    throw;
  }
}

// The former items recounted where they are (local moves outside cancellation and return), the
// receiving ones marked shipped and recounted in the destination's database.
void TF_ExportacaoProdutosExpedidos::atualizaItens(bool origemRemota, bool destinoRemoto) {
  // Reads the whole list into memory before the first recount, so no cursor is left open on the
  // scratch table while the package calls run.
  auto itens = [](int chave) {
    std::vector<Variant> r;
    auto q = consulta("SELECT /*PRG #6174*/ DISTINCT NUMERO FROM TALVO.CLAUSULA_IN WHERE CHAVE = :CHAVE ORDER BY 1",
                      {{"CHAVE", Variant(chave)}});
    for (; !q->Eof(); q->Next()) r.push_back(q->FieldByName("NUMERO").Value());
    return r;
  };
  if (!origemRemota && !executandoCancelamentoNFe && !executandoDevolucao)
    for (const Variant& item : itens(kChaveItensOrigem))
      executa("BEGIN /*PRG #6174*/ TALVO_VEN.PKG_ITEM_PEDIDO_LOTE.ATUALIZA_ITEM_PEDIDO(:ITEM); END;",
              {{"ITEM", item}});
  // The suffix goes on both the UPDATE and the package call, so that the item is marked and
  // recounted in the same database. The text joined in is one of two constants; the item itself is
  // bound.
  const std::string link = destinoRemoto ? "@MASTER" : "";
  for (const Variant& item : itens(kChaveItensDestino))
    executa("BEGIN /*PRG #6174*/\n"
            "  UPDATE TALVO_VEN.ITEM_PEDIDO" + link + " SET EXPEDIDO = 1 WHERE SEQUENCIAL_ITEM_PEDIDO = :ITEM;\n"
            "  TALVO_VEN.PKG_ITEM_PEDIDO_LOTE.ATUALIZA_ITEM_PEDIDO" + link + "(:ITEM);\n"
            "END;",
            {{"ITEM", item}});
}

void TF_ExportacaoProdutosExpedidos::reabreListas() {
  // Reopens with the text and the parameters already set by abreLista. A list that is closed stays
  // closed, because its order or item has not been accepted.
  for (TQuery* q : {Q_Origem.get(), Q_Destino.get()})
    if (q->Active()) {
      q->Close();
      q->Open();
    }
  // The selection refers to row positions of the former rows, which may now show other boxes, so
  // it is dropped before the buttons are set again.
  cxGridOrigemDBTableView1->ClearSelection();
  cxGridDestinoDBTableView1->ClearSelection();
  atualizaBotoes();
}

// ---- showing, cancellation and undo ----------------------------------------------------------

void TF_ExportacaoProdutosExpedidos::FormShow(TObject* Sender) {
  TF_Single_Form::FormShow(Sender);
  // Set before preparaExibicao, whose exit handlers look at it to decide whether the focus may be
  // moved.
  d->mostrando = !d->vDesfazerTransferenciaPedido;
  preparaExibicao();
}

void TF_ExportacaoProdutosExpedidos::preparaExibicao() {
  for (TBitBtn* b : {btnOrigemDestino, btnOrigemDestinoTodos, btnDestinoOrigem, btnDestinoOrigemTodos})
    b->SetEnabled(false);
  // Runs the exit handler for an order number that was set from code, which finds its database and
  // client, and then locks the edit. If the handler refuses the number, its exception leaves this
  // method and nothing below is done.
  for (auto [edit, sair] : {std::pair{nedtPedOrigem, &TF_ExportacaoProdutosExpedidos::nedtPedOrigemExit},
                            {nedtPedDestino, &TF_ExportacaoProdutosExpedidos::nedtPedDestinoExit}})
    if (std::round(double(edit->Value())) != 0) {
      (this->*sair)(nullptr);
      edit->SetEnabled(false);
    }
  // Ordinary use ends here with the order edits prepared. Undo ends here as well, since
  // DesfazerTransferenciaPedidoOrigemDestino opens the lists and presses the button itself.
  if (!executandoCancelamentoNFe || d->vDesfazerTransferenciaPedido) return;
  // The automatic way: without composed or similar products the whole order is opened on both
  // sides and all boxes are moved at once, with no question asked.
  if (!d->vSimilarComposicao) {
    Edt_ItemOrigem->SetEnabled(true);
    Edt_ItemOrigem->SetText("0");
    Edt_ItemOrigemExit(nullptr);
    btnOrigemDestinoTodos->SetEnabled(true);
    if (Q_Origem->Active() && !Q_Origem->IsEmpty()) {
      // the destination's list first, so that the move finds both sides open
      Edt_ItemDestino->SetEnabled(true);
      Edt_ItemDestinoExit(nullptr);
      btnOrigemDestinoTodos->Click();
    }
    Edt_ItemDestino->SetEnabled(true);
    // Run again after the click so that the destination's list is opened even when the origin had
    // no boxes and the block above was skipped.
    Edt_ItemDestinoExit(nullptr);
  }
  // After the automatic transfer manual is false and everything is locked, leaving the form as a
  // display of the result. With composed or similar products the controls stay usable, so that the
  // user can go item by item.
  const bool manual = d->vSimilarComposicao;
  for (TWinControl* c : std::initializer_list<TWinControl*>{nedtPedOrigem, nedtPedDestino, Edt_ItemOrigem,
                                                          Edt_ItemDestino, b_item_origem, b_item_destino, Panel4,
                                                          Panel3, Panel5, btnDestinoOrigemTodos, btnDestinoOrigem,
                                                          btnOrigemDestinoTodos})
    c->SetEnabled(manual);
  // Both orders are fixed by the caller in cancellation mode, so their searches stay off in the
  // manual way too.
  btnPsqPedOrigem->SetEnabled(false);
  btnPsqPedDestino->SetEnabled(false);
}

void TF_ExportacaoProdutosExpedidos::SetarPedidoOrigemDestino(int AOrigem, int ADestino) {
  // A missing order number ends the call with the modes and vFinalizadaTransferencia unchanged.
  if (AOrigem == 0 || ADestino == 0) return;
  executandoCancelamentoNFe = true;
  d->vSimilarComposicao = false;
  // Just fills the edits. The orders are looked up later by preparaExibicao, from FormShow or from
  // the undo.
  nedtPedOrigem->SetText(platform::IntToStr(AOrigem));
  nedtPedDestino->SetText(platform::IntToStr(ADestino));
  Edt_ItemOrigem->SetText("0");
  Edt_ItemDestino->SetText("0");
  // Counted in the local tables, and before ShowModal, because preparaExibicao reads the flag
  // while the form is being shown.
  d->vSimilarComposicao =
      contagem(kVerificaComposto, false, AOrigem) > 0 || contagem(kVerificaSimilar, false, AOrigem) > 0;
  if (d->vDesfazerTransferenciaPedido) return;
  ShowModal();
  // closing: is any box left on the origin order?
  vFinalizadaTransferencia = false;
  // With composed or similar products the boxes are checked product by product. The answer starts
  // as true if the order has items, and the loop stops at the first product that still has a box.
  // An order without items therefore counts as not finished.
  if (d->vSimilarComposicao) {
    auto itens = consulta("SELECT /*PRG #6174*/ PR.CODIGO_PRODUTO, PR.DESCRICAO\n"
                          "  FROM TALVO_VEN.ITEM_PEDIDO I, TALVO_VEN.PRODUTO PR\n"
                          " WHERE PR.SEQUENCIAL_PRODUTO = I.SEQUENCIAL_PRODUTO AND I.SEQUENCIAL_PEDIDO = :P\n"
                          " ORDER BY I.SEQUENCIAL_ITEM_PEDIDO",
                          {{"P", Variant(AOrigem)}});
    vFinalizadaTransferencia = !itens->IsEmpty();
    for (; !itens->Eof() && vFinalizadaTransferencia; itens->Next()) {
      abreLista(*Q_Origem, d->link_PedidoOrigem == kRemoto, AOrigem, itens->FieldByName("CODIGO_PRODUTO").AsInteger());
      vFinalizadaTransferencia = Q_Origem->IsEmpty();
    }
  } else {
    // The whole order in one list: finished means that no box is left on it. The link is the one
    // found while the form was shown, so the check reads the database the boxes were taken from.
    abreLista(*Q_Origem, d->link_PedidoOrigem == kRemoto, AOrigem, 0);
    vFinalizadaTransferencia = Q_Origem->IsEmpty();
  }
}

bool TF_ExportacaoProdutosExpedidos::DesfazerTransferenciaPedidoOrigemDestino(int AOrigem, int ADestino) {
  if (AOrigem == 0 || ADestino == 0) return true;
  // Must be set before SetarPedidoOrigemDestino, which then fills the edits and sets
  // vSimilarComposicao but returns without showing the form.
  d->vDesfazerTransferenciaPedido = true;
  executandoCancelamentoNFe = true;
  SetarPedidoOrigemDestino(AOrigem, ADestino);
  // Gives the edits back after an earlier cancellation locked them. preparaExibicao then runs the
  // order exits and locks the two orders again.
  for (TWinControl* c : std::initializer_list<TWinControl*>{nedtPedOrigem, nedtPedDestino, Edt_ItemOrigem,
                                                          Edt_ItemDestino})
    c->SetEnabled(true);
  preparaExibicao();
  if (d->vSimilarComposicao) {
    // These orders were moved item by item by hand, so the undo can't return them by itself. It
    // counts the boxes still on the destination order: with any left it explains and returns
    // false, and with none the caller may go on.
    const Variant caixas = valor("SELECT /*PRG #6174*/ COUNT(*)\n"
                                 "  FROM TALVO_VEN.ITEM_PEDIDO I, TALVO_VEN.ITEM_PEDIDO_LOTE L\n"
                                 " WHERE L.SEQUENCIAL_ITEM_PEDIDO = I.SEQUENCIAL_ITEM_PEDIDO\n"
                                 "   AND I.SEQUENCIAL_PEDIDO = :P",
                                 {{"P", Variant(ADestino)}});
    if (!caixas.IsClear() && caixas.AsInteger() > 0) {
      MessageDlg("Não é possível prosseguir com o Cancelamento porque restaram itens da expedição pra serem "
                 "transferidos para o Pedido de Destino! Por favor, clique novamente em \"Transferência "
                 "Expedição\" de todos os Pedidos de Destino",
                 TMsgDlgType::mtError, mbOK);
      return false;
    }
    return true;
  }
  // The origin's list is opened before the destination's because transferirCaixas reads both item
  // edits and sides. Code 0 on both means that the boxes may return to whichever item of the
  // origin order fits their product.
  Edt_ItemOrigem->SetText("0");
  Edt_ItemOrigemExit(nullptr);
  Edt_ItemDestino->SetText("0");
  Edt_ItemDestinoExit(nullptr);
  // atualizaBotoes leaves this button disabled when the destination list is empty, so it is
  // enabled by hand before the click. With no boxes the transfer then returns quietly, as undo
  // mode asks. A failure leaves by exception, so reaching the return means that none was raised.
  btnDestinoOrigemTodos->SetEnabled(true);
  btnDestinoOrigemTodos->Click();
  return true;
}

// ---- searches --------------------------------------------------------------------------------

namespace {

Variant pesquisa(const std::string& sql) {
  // The search form is created at the first search and kept in the shared pointer for the
  // following ones.
  if (!core::F_PesquisaGlobal2) core::F_PesquisaGlobal2 = Create<core::TF_PesquisaGlobal2>(nullptr);
  return core::F_PesquisaGlobal2->Open(sql, 1, 1, 4, core::pgStyle::pgWordSearch);
}

}  // namespace

void TF_ExportacaoProdutosExpedidos::btnPsqPedOrigemClick(TObject*) {
  if (Showing()) SetActiveControl(nedtPedOrigem);
  // The situation filter matches what kPedidoOrigem accepts: orders in situation F are offered in
  // cancellation mode and hidden otherwise. The search reads the local tables, so an order that
  // exists just on the master has to be typed.
  const Variant v = pesquisa(std::string("SELECT /*PRG #6174*/ P.SEQUENCIAL_PEDIDO \"Pedido\", P.NUMERO_PEDIDO \"Nr. "
                                         "Pedido\", P.DATA_EMISSAO \"Data Emissão\", C.RAZAO_SOCIAL \"Cliente\"\n"
                                         "  FROM TALVO_VEN.PEDIDO P, TALVO_FIN.CLIENTE C\n"
                                         " WHERE C.CODIGO_CLIENTE(+) = P.CODIGO_CLIENTE") +
                             (executandoCancelamentoNFe ? "" : "\n   AND NVL(P.SITUACAO, '-') <> 'F'"));
  // Null means that nothing was chosen; the edit and the list stay as they were.
  if (v.IsClear()) return;
  nedtPedOrigem->SetText(v.AsString());
  nedtPedOrigemExit(nullptr);
}

void TF_ExportacaoProdutosExpedidos::btnPsqPedDestinoClick(TObject*) {
  if (Showing()) SetActiveControl(nedtPedDestino);
  // Filters out F but not C, so a cancelled order can appear in the search and is then refused by
  // nedtPedDestinoExit.
  const Variant v = pesquisa("SELECT /*PRG #6174*/ P.SEQUENCIAL_PEDIDO \"Pedido\", P.DATA_EMISSAO \"Data Emissão\",\n"
                             "       C.RAZAO_SOCIAL \"Cliente\"\n"
                             "  FROM TALVO_VEN.PEDIDO P, TALVO_FIN.CLIENTE C\n"
                             " WHERE C.CODIGO_CLIENTE(+) = P.CODIGO_CLIENTE AND NVL(P.SITUACAO, '-') <> 'F'");
  if (v.IsClear()) return;
  nedtPedDestino->SetText(v.AsString());
  nedtPedDestinoExit(nullptr);
}

namespace {

// The product codes of the order's local items; the order is a number, bound as text of digits only.
std::string sqlItens(int pedido) {
  return "SELECT /*PRG #6174*/ PR.CODIGO_PRODUTO \"Produto\", PR.DESCRICAO \"Descrição\"\n"
         "  FROM TALVO_VEN.ITEM_PEDIDO I, TALVO_VEN.PRODUTO PR\n"
         " WHERE PR.SEQUENCIAL_PRODUTO = I.SEQUENCIAL_PRODUTO AND I.SEQUENCIAL_PEDIDO = " +
         platform::IntToStr(pedido);
}

}  // namespace

void TF_ExportacaoProdutosExpedidos::b_item_origemClick(TObject*) {
  if (Showing()) SetActiveControl(Edt_ItemOrigem);
  // The order comes from the numeric edit and passes through int, so the text joined into the
  // statement is a plain number. The items are those of the local tables.
  const Variant v = pesquisa(sqlItens(int(std::round(double(nedtPedOrigem->Value())))));
  if (v.IsClear()) return;
  Edt_ItemOrigem->SetText(v.AsString());
  Edt_ItemOrigemExit(nullptr);
}

void TF_ExportacaoProdutosExpedidos::b_item_destinoClick(TObject*) {
  if (Showing()) SetActiveControl(Edt_ItemDestino);
  const Variant v = pesquisa(sqlItens(int(std::round(double(nedtPedDestino->Value())))));
  if (v.IsClear()) return;
  Edt_ItemDestino->SetText(v.AsString());
  // Called directly so that the chosen product is checked and its list opened at once, without
  // waiting for the user to leave the edit.
  Edt_ItemDestinoExit(nullptr);
}

}  // namespace edoc
