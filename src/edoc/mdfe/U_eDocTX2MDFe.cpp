// U_eDocTX2MDFe.cpp - the MDF-e TX2 builder (layout 3.00): the batch number,
// the header and the fourteen blocks of one MDF-e, built from the tag queries
// of U_eDocTX2MDFe_p.h, and the text stored on the MDF-e row.
//
// Order of one MDF-e:
//   incluirenviMDFe, idLote, versao, header, salvarenviMDFe;
//   infMunCarrega, infPercurso, infMunDescarga (infCTe, infCT, infNFe, infNF
//   of that municipality inside), lacres, Rodo, INFCIOT, condutor,
//   veicReboque, disp, INFCONTRATANTE, seg (NAVER inside), infPag, Comp,
//   infPrazo.
// A block without rows writes no line, not even its words.
//
// The responsible technician's hash is the SHA-1 of the technician's code
// (setting CodigoResponsavelTecnico) followed by this MDF-e's own key.
#include "edoc/U_eDoc.h"

#include "core/RotinasBanco.h"
#include "core/utils/SHA1.h"
#include "edoc/mdfe/U_eDocTX2MDFe_p.h"
#include "platform/SysUtils.h"
#include "platform/db/Query.h"
#include "platform/os/Settings.h"
#include "platform/vcl/Controls.h"
#include "platform/vcl/StdCtrls.h"

#include <cctype>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace edoc {

using platform::Variant;
using platform::db::TQuery;
using platform::vcl::clRed;

namespace {

using Parametros = std::initializer_list<std::pair<const char*, Variant>>;

// The value is a TDateTime day number, so notaTecnicaVigente can compare it directly with dates
// held as doubles. The comparison there is strict: a start date of exactly 44197.0 still counts as
// not in force.
constexpr double kInicio2021 = 44197.0;  // 01/01/2021

/// The form's query of this text, opened with its parameters.
TQuery& abre(TF_eDoc& f, const std::string& sql, Parametros ps) {
  TQuery& q = f.consultaTX2(sql);
  // The parameters are bound before the open, so the names in the list must match those in the SQL
  // text.
  for (const auto& [nome, valor] : ps) q.ParamByName(nome).SetValue(valor);
  q.Open();
  return q;
}

/// Every row of the query as one block between its two words; the query closed also on failure.
void blocos(TF_eDoc& f, TMDFe& m, const std::string& sql, Parametros ps, const char* inclui, const char* salva) {
  TQuery& q = abre(f, sql, ps);
  try {
    // Two rows give inclui, fields, salva, inclui, fields, salva. The lines go to the end of
    // m.MDFe, so a block lands wherever the caller stands in the text.
    for (q.First(); !q.Eof(); q.Next()) {
      m.MDFe.push_back(inclui);
      TF_eDoc::adicionarCamposTX2(m.MDFe, q);
      m.MDFe.push_back(salva);
    }
  } catch (...) {
    q.Close();
    throw;
  }
  q.Close();
}

Variant id(const TMDFe& m) { return Variant(m.id_mdfe); }

}  // namespace

double TF_eDoc::gerarNumeroLoteMDFe() { return core::BuscaSequencia("talvo_fis.sq_mdfe_numero_lote"); }

// Answers 1 or 0 rather than a bool because callers bind the result as an NT_ parameter of a tag
// query. The start date is looked up by the MDF-e's own company and model and by the environment
// on the form.
int TF_eDoc::notaTecnicaVigente(const std::string& codigo, const std::string& versao, int id_mdfe) {
  TQuery& q = abre(*this,
                   "SELECT M.CODIGO_EMPRESA, NVL(M.MODELO, '58') MODELO FROM TALVO_FIS.MDFE M WHERE M.ID_MDFE = :ID_MDFE",
                   {{"ID_MDFE", Variant(id_mdfe)}});
  // Without a row or a company there is no key to look a start date up by, so the technical note
  // counts as not in force.
  if (q.IsEmpty() || q.FieldByName("CODIGO_EMPRESA").IsNull()) return 0;
  const int empresa = q.FieldByName("CODIGO_EMPRESA").AsInteger();
  const std::string modelo = q.FieldByName("MODELO").AsString();
  q.Close();
  std::string ambiente = platform::Trim(lblAmbiente->Caption());
  // The environment is the first character of the label's caption, so changing that caption can
  // change the lookup. A caption starting with "H" gives "H"; a blank one gives "P".
  ambiente = ambiente.empty() ? "P" : ambiente.substr(0, 1);
  const double vigencia = buscarVigenciaNotaTecnica(codigo, modelo, ambiente, versao, empresa);
  // A start date of 0, or any up to 01/01/2021, gives 0, and so does one later than the server's
  // date. A date equal to the server's gives 1.
  return vigencia > kInicio2021 && vigencia <= core::BuscaDataServidor() ? 1 : 0;
}

int TF_eDoc::notaTecnica2021Vigente(int id_mdfe) { return notaTecnicaVigente("2021.001", "1.01", id_mdfe); }

// Rebuilds the whole text in m.MDFe, sets m.chave_acesso and stores the result. A missing access
// key ends the run by exception with m.MDFe empty; a failure in a later block leaves the lines
// added so far.
void TF_eDoc::gerarTX2MDFe(TMDFe& m, double lote) {
  m.MDFe.clear();
  // The hash keeps this value when the setting is off, the technician's code is missing or the key
  // is null. The header query has a hashCSRT parameter to fill in all those cases.
  Variant hash(std::string{});
  if (!Q_Parametros->Active()) Q_Parametros->Open();
  if (!Q_Parametros->IsEmpty() && Q_Parametros->FieldByName("ENVIA_HASH_RESP_TECNICO").AsInteger() == 1) {
    const std::string codigo = platform::os::Setting("CodigoResponsavelTecnico");
    TQuery& k = abre(*this, "SELECT M.CHAVE_ACESSO FROM TALVO_FIS.MDFE M WHERE M.ID_MDFE = :ID_MDFE", {{"ID_MDFE", id(m)}});
    // The key is copied out before the close, and a missing row is treated like a null key: no
    // hash is computed.
    const Variant chave = k.IsEmpty() ? Variant::Null() : k.Fields(0).Value();
    k.Close();
    if (codigo.empty()) {
      exibirLog("Código do Responsável Técnico não configurado: MDF-e enviado sem o hash do CSRT.", clRed);
    } else if (!chave.IsClear()) {
      core::DigestSHA1 digest;
      core::CalculaSHA1(codigo + chave.AsString(), digest);
      hash = Variant(core::SHA1ParaHex(digest));
    }
  }

  TQuery& cabecalho = abre(*this, tx2mdfe::kSqlTagsMDFe, {{"ID_MDFE", id(m)}, {"hashCSRT", hash}});
  try {
    const std::string id3 = cabecalho.IsEmpty() ? std::string() : cabecalho.FieldByName("id_3").AsString();
    // The first four characters of id_3 are skipped and up to 44 taken, so a 48-character value
    // yields a 44-character key. The size test also keeps substr in range, since a value shorter
    // than four characters would make it throw.
    m.chave_acesso = id3.size() > 4 ? platform::Trim(id3.substr(4, 44)) : std::string();
    // This check comes before the first push_back, so an MDF-e without a key gets no lines at all.
    if (m.chave_acesso.empty()) throw platform::Exception("Atenção! A Chave de acesso não foi gerada corretamente!");
    m.MDFe.push_back("incluirenviMDFe");
    m.MDFe.push_back("idLote=" + platform::FloatToStr(lote));
    m.MDFe.push_back("versao=3.00");
    adicionarCamposTX2(m.MDFe, cabecalho);
    m.MDFe.push_back("salvarenviMDFe");
  } catch (...) {
    cabecalho.Close();
    throw;
  }
  cabecalho.Close();

  // Each of these calls appends to the end of m.MDFe, so the order of the calls is the order of
  // the blocks in the text. Storing comes last because it needs the finished list.
  incluirMunicipioCarregamentoMDFe(m);
  incluirPercursoMDFe(m);
  incluirMunicipioDescargaMDFe(m);
  incluirLacresMDFe(m);
  incluirRodoviarioMDFe(m);
  incluirCIOTMDFe(m);
  incluirCondutoresMDFe(m);
  incluirReboquesMDFe(m);
  incluirValePedagioMDFe(m);
  incluirContratanteMDFe(m);
  incluirSeguroMDFe(m);
  incluirPagamentoMDFe(m);
  incluirComponentesMDFe(m);
  incluirPrazoMDFe(m);
  gravarTX2MDFe(m);
}

void TF_eDoc::incluirMunicipioCarregamentoMDFe(TMDFe& m) {
  blocos(*this, m, tx2mdfe::kSqlMunicipioCarregamento, {{"ID_MDFE", id(m)}}, "incluirinfMunCarrega",
         "salvarinfMunCarrega");
}

void TF_eDoc::incluirPercursoMDFe(TMDFe& m) {
  blocos(*this, m, tx2mdfe::kSqlPercurso, {{"ID_MDFE", id(m)}}, "incluirinfPercurso", "salvarinfPercurso");
}

void TF_eDoc::incluirMunicipioDescargaMDFe(TMDFe& m) {
  TQuery& q = abre(*this, tx2mdfe::kSqlMunicipioDescarga, {{"ID_MDFE", id(m)}});
  try {
    for (q.First(); !q.Eof(); q.Next()) {
      // The code of the current municipality selects its documents in the four inner queries. They
      // run while this cursor is still open, and their blocks must be added before
      // salvarinfMunDescarga to stay inside it.
      const std::string municipio = q.FieldByName("cMunDescarga_46").AsString();
      m.MDFe.push_back("incluirinfMunDescarga");
      adicionarCamposTX2(m.MDFe, q);
      incluirCTeMDFe(m, municipio);
      incluirCTMDFe(m, municipio);
      incluirNFeMDFe(m, municipio);
      incluirNFMDFe(m, municipio);
      m.MDFe.push_back("salvarinfMunDescarga");
    }
  } catch (...) {
    q.Close();
    throw;
  }
  q.Close();
}

void TF_eDoc::incluirCTeMDFe(TMDFe& m, const std::string& municipio) {
  blocos(*this, m, tx2mdfe::kSqlCTe, {{"ID_MDFE", id(m)}, {"CODIGO_MUNICIPIO_IBGE", Variant(municipio)}},
         "incluirinfCTe", "salvarinfCTe");
}

void TF_eDoc::incluirCTMDFe(TMDFe& m, const std::string& municipio) {
  blocos(*this, m, tx2mdfe::kSqlCT, {{"ID_MDFE", id(m)}, {"CODIGO_MUNICIPIO_IBGE", Variant(municipio)}},
         "incluirinfCT", "salvarinfCT");
}

void TF_eDoc::incluirNFeMDFe(TMDFe& m, const std::string& municipio) {
  blocos(*this, m, tx2mdfe::kSqlNFe, {{"ID_MDFE", id(m)}, {"CODIGO_MUNICIPIO_IBGE", Variant(municipio)}},
         "incluirinfNFe", "salvarinfNFe");
}

void TF_eDoc::incluirNFMDFe(TMDFe& m, const std::string& municipio) {
  blocos(*this, m, tx2mdfe::kSqlNF, {{"ID_MDFE", id(m)}, {"CODIGO_MUNICIPIO_IBGE", Variant(municipio)}},
         "incluirinfNF", "salvarinfNF");
}

void TF_eDoc::incluirLacresMDFe(TMDFe& m) {
  blocos(*this, m, tx2mdfe::kSqlLacre, {{"ID_MDFE", id(m)}}, "incluirlacres", "salvarlacres");
}

void TF_eDoc::incluirRodoviarioMDFe(TMDFe& m) {
  // The flag is worked out for each MDF-e and handed to the SQL, so any difference the technical
  // note makes lies in the query and not in this code.
  const int nt = notaTecnica2021Vigente(m.id_mdfe);
  blocos(*this, m, tx2mdfe::kSqlRodoviario, {{"ID_MDFE", id(m)}, {"NT_2021_001", Variant(nt)}}, "incluirRodo",
         "salvarRodo");
}

void TF_eDoc::incluirCIOTMDFe(TMDFe& m) {
  blocos(*this, m, tx2mdfe::kSqlCiot, {{"ID_MDFE", id(m)}}, "INCLUIRINFCIOT", "SALVARINFCIOT");
}

void TF_eDoc::incluirCondutoresMDFe(TMDFe& m) {
  blocos(*this, m, tx2mdfe::kSqlCondutor, {{"ID_MDFE", id(m)}}, "incluircondutor", "salvarcondutor");
}

void TF_eDoc::incluirReboquesMDFe(TMDFe& m) {
  blocos(*this, m, tx2mdfe::kSqlReboque, {{"ID_MDFE", id(m)}}, "incluirveicReboque", "salvarveicReboque");
}

void TF_eDoc::incluirValePedagioMDFe(TMDFe& m) {
  const int nt = notaTecnica2021Vigente(m.id_mdfe);
  blocos(*this, m, tx2mdfe::kSqlValePedagio, {{"ID_MDFE", id(m)}, {"NT_2021_001", Variant(nt)}}, "incluirdisp",
         "salvardisp");
}

void TF_eDoc::incluirContratanteMDFe(TMDFe& m) {
  const int nt = notaTecnicaVigente("2022.001", "1.00", m.id_mdfe);
  blocos(*this, m, tx2mdfe::kSqlContratante, {{"ID_MDFE", id(m)}, {"NT_2022_001", Variant(nt)}},
         "INCLUIRINFCONTRATANTE", "SALVARINFCONTRATANTE");
}

void TF_eDoc::incluirSeguroMDFe(TMDFe& m) {
  TQuery& q = abre(*this, tx2mdfe::kSqlSeguro, {{"ID_MDFE", id(m)}});
  try {
    for (q.First(); !q.Eof(); q.Next()) {
      m.MDFe.push_back("incluirseg");
      adicionarCamposTX2(m.MDFe, q);
      // The insurance row's own key, not the MDF-e's, selects the endorsements, so each seg block
      // holds those of its row. They are written before salvarseg closes it.
      blocos(*this, m, tx2mdfe::kSqlAverbacao, {{"ID_MDFE_SEGURO", q.FieldByName("ID_MDFE_SEGURO").Value()}},
             "INCLUIRNAVER", "SALVARNAVER");
      m.MDFe.push_back("salvarseg");
    }
  } catch (...) {
    q.Close();
    throw;
  }
  q.Close();
}

void TF_eDoc::incluirPagamentoMDFe(TMDFe& m) {
  // Three technical notes bear on the payment block, and each is looked up on its own, so any
  // combination of the three flags can reach the query.
  const int nt1 = notaTecnica2021Vigente(m.id_mdfe);
  const int nt2 = notaTecnicaVigente("2021.002", "1.02", m.id_mdfe);
  const int nt3 = notaTecnicaVigente("2022.001", "1.00", m.id_mdfe);
  blocos(*this, m, tx2mdfe::kSqlInfPag,
         {{"ID_MDFE", id(m)}, {"NT_2021_001", Variant(nt1)}, {"NT_2021_002", Variant(nt2)},
          {"NT_2022_001", Variant(nt3)}},
         "incluirinfPag", "salvarinfPag");
}

void TF_eDoc::incluirComponentesMDFe(TMDFe& m) {
  blocos(*this, m, tx2mdfe::kSqlComp, {{"ID_MDFE", id(m)}}, "incluirComp", "salvarComp");
}

void TF_eDoc::incluirPrazoMDFe(TMDFe& m) {
  blocos(*this, m, tx2mdfe::kSqlInfPrazo, {{"ID_MDFE", id(m)}}, "incluirinfPrazo", "salvarinfPrazo");
}

// Storing is a side step: a platform exception is dropped and the caller goes on with the lines in
// m.MDFe. Exceptions of other types still leave.
void TF_eDoc::gravarTX2MDFe(const TMDFe& m) {
  try {
    std::string texto;
    // Each line gets its own CR LF, the last one included: the lines "a" and "b" become six
    // characters.
    for (const std::string& l : m.MDFe) texto += l + "\r\n";
    auto q = core::NovaQuery();
    // The COMMIT inside the block ends the session's current transaction, so other pending changes
    // of the same session are made permanent with this update.
    q->SQL.SetText(
        "BEGIN\n"
        "  UPDATE TALVO_FIS.MDFE SET ARQUIVO_TX2 = :ARQUIVO WHERE ID_MDFE = :ID_MDFE;\n"
        "  COMMIT;\n"
        "END;");
    q->ParamByName("ARQUIVO").SetValue(Variant(texto));
    q->ParamByName("ID_MDFE").SetValue(id(m));
    q->ExecSQL();
  } catch (const platform::Exception&) {
    // the MDF-e is sent all the same
  }
}

}  // namespace edoc
