// U_Titulo_Pagar_Vencimentos_Notas_Entrada.cpp - the due dates of an entry invoice.
#include "payables/U_Titulo_Pagar_Vencimentos_Notas_Entrada.h"

#include "core/forms/CriaControle.h"
#include "platform/db/Query.h"
#include "platform/vcl/cxGrid.h"

namespace payables {

using namespace platform::vcl;

// Fills a read-only grid with the titles behind one entry invoice's due dates. The constructor
// connects query, data source and grid view but opens nothing; FormShow binds
// pb_Sequencial_Nota_Entrada and runs the query, so the invoice number has to be set before the
// form is shown. The two halves of the UNION meet in one list, sorted by issue date and then due
// date. The pointer below is reset by the destructor when it still names the form going away.
TF_Titulo_Pagar_Vencimentos_Notas_Entrada* F_Titulo_Pagar_Vencimentos_Notas_Entrada = nullptr;

namespace {

/// The titles of the invoice that no invoice lists as due dates, and the titles linked to it.
constexpr const char* kVencimentos =
    "SELECT /* PRG #7927 */ X.* FROM (\n"
    "SELECT DECODE(T.ORIGEM, 'M', 'Notas de Entradas', 'T', 'Contatos', 'A', 'Adiantamentos', 'D', 'Outras Despesas',\n"
    "              'P', 'Previsões', 'C', 'Acadêmico', 'O', 'Conversão', 'L', 'Folha de Pagamento') ORIGEM,\n"
    "       T.SEQUENCIAL_TITULO_PAGAR, E.CODIGO_ESPECIE, E.DESCRICAO, T.NUMERO_TITULO, T.DATA_EMISSAO,\n"
    "       T.DATA_VENCIMENTO, T.VALOR, TALVO_FIN.PKG_TITULO_PAGAR.VALOR_ABERTO(T.SEQUENCIAL_TITULO_PAGAR) VALOR_ABERTO,\n"
    "       TALVO_FIN.PKG_TITULO_PAGAR.VALOR_PAGO(T.SEQUENCIAL_TITULO_PAGAR) VALOR_LIQUIDADO\n"
    "  FROM TALVO_FIN.TITULO_PAGAR T, TALVO_FIN.ESPECIE_TITULO E\n"
    " WHERE T.SEQUENCIAL_NOTA_ENTRADA = :SEQUENCIAL_NOTA_ENTRADA\n"
    "   AND E.SEQUENCIAL_ESPECIE_TITULO(+) = T.SEQUENCIAL_ESPECIE_TITULO\n"
    "   AND NOT EXISTS (SELECT 1 FROM TALVO_MAT.VENCIMENTOS_NOTA V\n"
    "                    WHERE V.SEQUENCIAL_TITULO_PAGAR = T.SEQUENCIAL_TITULO_PAGAR)\n"
    "UNION\n"
    "SELECT DECODE(T.ORIGEM, 'M', 'Notas de Entradas', 'T', 'Contatos', 'A', 'Adiantamentos', 'D', 'Outras Despesas',\n"
    "              'P', 'Previsões', 'C', 'Acadêmico', 'O', 'Conversão', 'L', 'Folha de Pagamento'),\n"
    "       T.SEQUENCIAL_TITULO_PAGAR, E.CODIGO_ESPECIE, E.DESCRICAO, T.NUMERO_TITULO, T.DATA_EMISSAO,\n"
    "       T.DATA_VENCIMENTO, T.VALOR, TALVO_FIN.PKG_TITULO_PAGAR.VALOR_ABERTO(T.SEQUENCIAL_TITULO_PAGAR),\n"
    "       TALVO_FIN.PKG_TITULO_PAGAR.VALOR_PAGO(T.SEQUENCIAL_TITULO_PAGAR)\n"
    "  FROM TALVO_MAT.VENCIMENTOS_NOTA V, TALVO_FIN.TITULO_PAGAR T, TALVO_FIN.ESPECIE_TITULO E\n"
    " WHERE V.SEQUENCIAL_NOTA_ENTRADA = :SEQUENCIAL_NOTA_ENTRADA\n"
    "   AND T.SEQUENCIAL_TITULO_PAGAR = V.SEQUENCIAL_TITULO_PAGAR\n"
    "   AND E.SEQUENCIAL_ESPECIE_TITULO(+) = T.SEQUENCIAL_ESPECIE_TITULO) X\n"
    " ORDER BY X.DATA_EMISSAO, X.DATA_VENCIMENTO";

}  // namespace

struct TF_Titulo_Pagar_Vencimentos_Notas_Entrada::Impl {
  platform::db::TQuery vencimentos;
  // Declared after vencimentos because it takes that member's address: this order builds the query
  // first and destroys it last.
  platform::db::TDataSource ds{&vencimentos};
};

TF_Titulo_Pagar_Vencimentos_Notas_Entrada::TF_Titulo_Pagar_Vencimentos_Notas_Entrada(TComponent* owner)
    : TF_Single_Form5(owner), d(std::make_unique<Impl>()) {
  SetName("F_Titulo_Pagar_Vencimentos_Notas_Entrada");
  SetCaption("Vencimentos da Nota de Entrada");
  SetBounds(0, 0, 860, 320);
  // The public pointer is an alias of the query inside Impl, which d owns; callers may read its
  // rows but must not delete it.
  Q_VencimentosNotaEntrada = &d->vencimentos;
  Q_VencimentosNotaEntrada->Name = "Q_VencimentosNotaEntrada";
  Q_VencimentosNotaEntrada->DatabaseName = "Data_Base";
  Q_VencimentosNotaEntrada->SQL.SetText(kVencimentos);
  // Fields exist once the query is open, so the formats are set on each opening rather than here.
  // The pattern groups thousands and keeps two decimals: 1234.5 shows as 1.234,50 with Brazilian
  // separators.
  Q_VencimentosNotaEntrada->AfterOpen = [this](platform::db::TDataSet&) {
    for (const char* c : {"VALOR", "VALOR_ABERTO", "VALOR_LIQUIDADO"})
      Q_VencimentosNotaEntrada->FieldByName(c).DisplayFormat = ",0.00";
  };
  cxGrid1 = core::CriaControle<TcxGrid>(this, this, "cxGrid1", 0, 40, 860, 280);
  // Each pair is a caption and a field name. The names must match the column names of the first
  // SELECT, which a UNION gives to its whole result; DESCRICAO is fetched but has no column here.
  cxGrid1DBTableView1 = core::CriaVisao(this, *cxGrid1, "cxGrid1DBTableView1", &d->ds,
                                        {{"Origem", "ORIGEM"},
                                         {"Chave", "SEQUENCIAL_TITULO_PAGAR"},
                                         {"Espécie", "CODIGO_ESPECIE"},
                                         {"Número Título", "NUMERO_TITULO"},
                                         {"Emissão", "DATA_EMISSAO"},
                                         {"Vencimento", "DATA_VENCIMENTO"},
                                         {"Valor", "VALOR"},
                                         {"Aberto", "VALOR_ABERTO"},
                                         {"Liquidado", "VALOR_LIQUIDADO"}});
  cxGrid1DBTableView1->OptionsData.Editing = false;
}

TF_Titulo_Pagar_Vencimentos_Notas_Entrada::~TF_Titulo_Pagar_Vencimentos_Notas_Entrada() {
  // The comparison keeps a newer form's pointer intact when an older instance is destroyed after
  // it.
  if (F_Titulo_Pagar_Vencimentos_Notas_Entrada == this) F_Titulo_Pagar_Vencimentos_Notas_Entrada = nullptr;
}

void TF_Titulo_Pagar_Vencimentos_Notas_Entrada::FormShow(TObject* Sender) {
  TF_Single_Form5::FormShow(Sender);
  // Closed first so that a second showing reads the titles again, with whatever invoice number is
  // set by then.
  Q_VencimentosNotaEntrada->Close();
  Q_VencimentosNotaEntrada->ParamByName("SEQUENCIAL_NOTA_ENTRADA").SetAsInteger(pb_Sequencial_Nota_Entrada);
  Q_VencimentosNotaEntrada->Open();
}

}  // namespace payables
