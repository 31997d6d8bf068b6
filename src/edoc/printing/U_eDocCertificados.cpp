// U_eDocCertificados.cpp - the certificates of the selected NF-e.
#include "edoc/printing/U_eDocCertificados.h"

#include "edoc/U_eDoc.h"

#include "core/RotinasBanco.h"
#include "core/forms/Contratos.h"
#include "platform/db/Query.h"
#include "platform/vcl/Forms.h"

namespace edoc {

// Opens the certificate form once for each selected NF-e, in selection order. The selection is
// checked as a whole before the first form opens. One query, given a new invoice id on each pass,
// then finds the outgoing note, and its number goes with the invoice's number, company and city to
// the function held by the core contract.
void ImprimeCertificados(TF_eDoc& form, platform::vcl::TObject*) {
  platform::db::TQuery& w = form.selecionarNFe();
  w.First();
  form.verificaSelecaoAutorizada(w);
  auto nota = core::NovaQuery("Q_NotaSaidaCertificado",
                              "SELECT NS.SEQUENCIAL_NOTA_SAIDA FROM TALVO_MAT.NOTA_SAIDA NS\n"
                              " WHERE NS.ID_NOTA_FISCAL = :ID_NOTA_FISCAL");
  for (w.First(); !w.Eof(); w.Next()) {
    // The query is closed before its parameter changes, so Open reads the note of the current
    // invoice and not the previous one.
    nota->Close();
    nota->ParamByName("ID_NOTA_FISCAL").SetValue(w.FieldByName("ID_NOTA_FISCAL").Value());
    nota->Open();
    core::TNFeCertificado nfe;
    nfe.sequencialNota = nota->FieldByName("SEQUENCIAL_NOTA_SAIDA").AsFloat();
    nfe.numeroDocumento = w.FieldByName("NUMERO_DOCUMENTO").AsFloat();
    nfe.codigoEmpresa = w.FieldByName("CODIGO_EMPRESA").AsInteger();
    nfe.nomeEmpresa = w.FieldByName("NOME_EMPRESA").AsString();
    nfe.cidade = w.FieldByName("CIDADE").AsString();
    core::ImprimeCertificadoInspecao()(platform::vcl::Application, nfe);
  }
}

}  // namespace edoc
