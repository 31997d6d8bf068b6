// U_eDocTX2CTe.cpp - the CT-e TX2 builder and batch of the document manager:
// the batch header, one incluirCTe .. salvarCTe block per CT-e with its
// sub-blocks (keywords in lower case, as the manager's CT-e layout names
// them), the checks that keep a CT-e out of a batch and the state-code check.
//
// Block order: incluirCTe, header, salvarCTe; documents (InfNFe / InfNF,
// InfOutros), components, cargo, insurance, previous documents, multimodal,
// complement (with its components), toll vouchers, vehicles, drivers, and
// the line emaildestinatario=.
//
// The responsible technician's hash is the SHA-1 (lower-case hex, radix-64)
// of the technician's code (setting CodigoResponsavelTecnico) followed by
// this CT-e's own key, read before the header query opens.
#include "edoc/U_eDoc.h"

#include "core/RotinasBanco.h"
#include "core/utils/Radix64.h"
#include "core/utils/SHA1.h"
#include "edoc/cte/U_eDocTX2CTe_p.h"
#include "platform/SysUtils.h"
#include "platform/db/Query.h"
#include "platform/os/Settings.h"
#include "platform/vcl/Controls.h"

#include <cctype>
#include <string>
#include <string_view>
#include <vector>

namespace edoc {

using platform::Variant;
using platform::db::TQuery;
using platform::vcl::clBlack;
using platform::vcl::clRed;

namespace tx2cte {
namespace {

// ---- the header query, one branch per layout ------------------------------------------------

constexpr const char* kColunas =
    "versao_2 id_3 cUF_5 cCT_6 CFOP_7 natOp_8 forpag_9 mod_10 serie_11 nCT_12 dhEmi_13 tpImp_14 tpEmis_15 cDV_16 "
    "tpAmb_17 tpCTE_18 chCTE_1414 procEmi_19 verProc_20 RefCTE_21 cMunEnv_672 xMunEnv_673 UFEnv_674 modal_25 "
    "tpServ_26 cMunIni_27 xMunIni_28 UFini_29 cMunFim_30 xMunFim_31 UFFim_32 retira_33 indIEToma_1406 toma_36 "
    "toma_38 cnpj_39 cpf_40 IE_41 xNome_42 xFant_43 fone_44 xlgr_46 nro_47 xcpl_48 xBairro_49 cMun_50 xMun_51 "
    "cep_52 uf_53 cPais_54 xPais_55 Email_601 dhCont_602 xJust_603 xObs_87 cnpj_95 ie_96 xNome_97 xFant_98 "
    "xLgr_100 nro_101 xCpl_102 xBairro_103 cMun_104 xMun_105 cep_106 uf_107 fone_110 CRT_1573 cnpj_112 cpf_113 "
    "ie_114 xNome_115 xFant_116 fone_117 xLgr_119 nro_120 xCpl_121 xBairro_122 cMun_123 xMun_124 cep_125 uf_126 "
    "cPais_127 xPais_128 email_604 cnpj_165 cpf_166 ie_167 xNome_168 fone_169 xLgr_171 nro_172 xCpl_173 "
    "xBairro_174 cMun_175 xMun_176 CEP_177 UF_178 cpais_179 xPais_180 cnpj_182 cpf_183 ie_184 xNome_185 "
    "fone_186 xLgr_188 nro_189 xCpl_190 xBairro_191 cMun_192 xMun_193 CEP_194 UF_195 cpais_196 xPais_197 "
    "cnpj_199 cpf_200 ie_201 xNome_202 fone_203 isuf_204 xLgr_206 nro_207 xCpl_208 xBairro_209 cMun_210 "
    "xMun_211 cep_212 uf_213 cPais_214 xPais_215 email_608 cnpj_217 xNome_219 xLgr_220 nro_221 xBairro_223 "
    "cMun_224 xMun_225 uf_226 vTPrest_228 vRec_229 cst_609 vBC_610 pICMS_611 vICMS_612 cst_613 pRedBC_614 "
    "vBC_615 pICMS_616 vICMS_617 cst_618 cst_619 vBCSTRet_620 vICMSSTRet_621 pICMSSTRet_622 cst_624 pRedBC_625 "
    "vBC_626 pICMS_627 vICMS_628 cst_630 pRedBCOutraUF_631 vBCOutraUF_632 pICMSOutraUF_633 vICMSOutraUF_634 "
    "indSN_635 infAdFisco_267 vCarga_671 proPred_271 versaoModal_636 nfat_637 vOrig_638 vDesc_639 vLiq_640 "
    "chcte_452 refNFe_454 refCTe_463 cnpj_456 mod_457 serie_458 nro_460 valor_461 dEmi_462 refCTeAnu_465 "
    "chCTe_509 dEmi_510 rntrc_305 dPrev_306 lota_307 CIOT_1001 xNome_354 cpf_355 chave_467 vBCUFFim_676 "
    "pICMSUFFim_677 pICMSInter_678 pICMSInterPart_679 vICMSUFFim_680 vICMSUFIni_681 pFCPUFFim_682 "
    "vFCPUFFim_683 CNPJ_471 xContato_472 email_473 fone_474 idCSRT_475 hashCSRT_476 id_cte";

// L200 is also the fallback for a company whose version is empty or unknown; see the condition in
// ramo.
enum Leiaute { L200, L300, L400 };

// CTE_V2 is a string literal joined in at compile time and holds the number format. A NULL amount
// stays NULL, which is what the empty-field checks of validarCTeEnvio rely on.
std::string v2(const std::string& e) { return "TO_CHAR(" + e + ", " CTE_V2 ")"; }
// There is no ELSE, so the column is NULL when the condition is false or unknown. The condition
// stands alone between WHEN and THEN, so it may hold an OR without brackets.
std::string quando(const std::string& cond, const std::string& e) { return "CASE WHEN " + cond + " THEN " + e + " END"; }
std::string data(const std::string& e) { return "TO_CHAR(" + e + ", 'YYYY-MM-DD')"; }
// In Oracle, || takes NULL as empty text, so a NULL date would give a bare T instead of NULL; the
// contingency column therefore tests its date before using this.
std::string dataHora(const std::string& e) { return data(e) + " || 'T' || TO_CHAR(" + e + ", 'HH24:MI:SS')"; }

// A missing environment counts as 2, the same default tpAmb_17 uses, so names and environment code
// agree.
const std::string kHomologacao = "NVL(P.IDENTIFICACAO_AMBIENTE_NFE, 2) <> 1";

/// A party's name: the homologation text outside production (`comDocumento`: only a party with CNPJ or CPF).
std::string nome(Leiaute l, const char* x, bool comDocumento) {
  // Layout 4.00 spells the text with CTE, the others with CT-E; the two must not be merged.
  const std::string texto = l == L400 ? "'CTE EMITIDO EM AMBIENTE DE HOMOLOGACAO - SEM VALOR FISCAL'"
                                      : "'CT-E EMITIDO EM AMBIENTE DE HOMOLOGACAO - SEM VALOR FISCAL'";
  const std::string X(x);
  // A party that was not found takes the ELSE branch and gives NULL, not the homologation text.
  return "CASE WHEN " + X + ".ID_ENTIDADE IS NOT NULL AND " + kHomologacao +
         (comDocumento ? " AND " + X + ".CPF_CNPJ IS NOT NULL" : std::string()) + " THEN " + texto + " ELSE " + X +
         ".NOME END";
}
// The counterpart of cpf: type F fills the CPF and any other type the CNPJ, so the two are not
// both filled. A party that was not found has a NULL type and gets neither.
std::string cnpj(const char* x) { return quando(std::string(x) + ".TIPO_ENTIDADE <> 'F'", "TALVO.SO_NUMERO(" + std::string(x) + ".CPF_CNPJ)"); }
std::string cpf(const char* x) { return quando(std::string(x) + ".TIPO_ENTIDADE = 'F'", "TALVO.SO_NUMERO(" + std::string(x) + ".CPF_CNPJ)"); }
/// A state registration: "ISENTO" kept, else its digits.
std::string ie(const char* x) {
  const std::string X(x);
  // The word is kept because SO_NUMERO would reduce ISENTO to nothing, and the exemption would be
  // lost.
  return "DECODE(TRIM(" + X + ".RG_INSCRICAO), 'ISENTO', 'ISENTO', TALVO.SO_NUMERO(" + X + ".RG_INSCRICAO))";
}
// MIN picks one address of type FA, so the subquery yields a single value even when a party has
// several, and NULL when it has none.
std::string email(const char* x) {
  return "(SELECT MIN(EE.EMAIL) FROM TALVO_VEN.ENTIDADE_EMAIL EE WHERE EE.ID_ENTIDADE = " + std::string(x) +
         ".ID_ENTIDADE AND EE.TIPO_MAIL = 'FA')";
}
/// A constant of a party's group, only when the party exists.
std::string daParte(const char* x, const std::string& e) { return quando(std::string(x) + ".ID_ENTIDADE IS NOT NULL", e); }

/// The ICMS indicator of the party the taker role names.
std::string indIE(const char* x) {
  const std::string X(x);
  // The order decides: a non-contributor gets 9 even when the registration says ISENTO; 2 is for
  // an exempt party that is not flagged so, and 1 for the rest.
  return "CASE WHEN NVL(" + X + ".NAO_CONTRIBUINTE_ICMS, 0) = 1 THEN '9' WHEN TRIM(" + X +
         ".RG_INSCRICAO) = 'ISENTO' THEN '2' ELSE '1' END";
}

/// The expression of one column in one layout; NULL when the layout leaves it out.
std::string expressao(Leiaute l, const std::string& c) {
  // Looks a column up by its exact name, case included, and returns SQL text, not a value. A name
  // from kColunas without a branch, such as vDesc_639, ends as NULL, so the column still exists in
  // the select; the three branches of the UNION need the same columns in the same order.
  const bool l2 = l == L200, l3 = l == L300, l4 = l == L400;
  const std::string tipo = "NVL(CT.TIPO_CTE, 0)";
  const std::string normalOuSubst = tipo + " IN (0, 3)";
  // Left open on purpose: each use appends the quoted CST code. The Simples Nacional test comes
  // along every time, so such a CT-e fills indSN_635 and none of the CST groups.
  const std::string icms = "NVL(CT.ICMS_SIMPLES_NACIONAL, 0) <> 1 AND CT.CST_ICMS = ";
  // CST 90 is split by where the service starts. Start SP with issuer SP fills cst_624 and its
  // amounts; start MG with issuer SP fills cst_630 and its own. The NVL in the second test sends a
  // CT-e with just one of the two states known to the second group.
  const std::string cst90Ini = icms + "'90' AND CT.UF_INICIO = EM.UF";
  const std::string cst90Outra = icms + "'90' AND NVL(CT.UF_INICIO, '-') <> NVL(EM.UF, '-')";
  // Conditions for a substitute CT-e (type 3) whose taker is an ICMS contributor. The taker's
  // document type then picks one form: an NF-e key, a CT-e key, or the separate paper fields of
  // docTomador.
  const std::string tomaPagaIcms = "CT.TIPO_CTE = 3 AND CT.TOMADOR_CONTRIBUINTE_ICMS = 1";
  const std::string docTomador = tomaPagaIcms + " AND CT.TOMADOR_DOCUMENTO_TIPO IN ('NF', 'CT')";
  // A missing destination rate counts as zero, and zero leaves the whole interstate group NULL,
  // not filled with zeros.
  const std::string difa = "TO_NUMBER(NVL(CT.DIFA_ALIQUOTA_UF_DESTINO, '0')) > 0";
  const std::string hash = "NVL(P.ENVIA_HASH_RESP_TECNICO, 0) = 1";
  // MIN keeps this to one key when the CT-e complements several; without it the scalar subquery
  // would fail on the second row.
  const std::string chaveComplementada =
      "(SELECT MIN(CC.CHAVE_ACESSO) FROM TALVO_FIS.CTE_COMPLEMENTO CC WHERE CC.ID_CTE = CT.ID_CTE)";
  // Needs both a mode other than normal and a date. setarFormaEmissaoCTe writes the date only for
  // FS-DA, so the SVC modes send neither date nor reason.
  const std::string contingencia = "NVL(CT.FORMA_EMISSAO, 1) <> 1 AND CT.CONTINGENCIA_DATA IS NOT NULL";
  // Builds the offset from sign and two digits: -3, also the default for NULL, gives -03:00, and 0
  // gives +00:00. Layout 2.00 leaves the offset out of dhEmi_13.
  const std::string fuso =
      " || CASE WHEN NVL(CT.FUSO_HORARIO, -3) < 0 THEN '-' ELSE '+' END || LPAD(TO_CHAR(ABS(NVL(CT.FUSO_HORARIO, -3))), 2, '0') || ':00'";
  auto so = [](const char* x, const char* col) { return "TALVO.SO_NUMERO(" + std::string(x) + "." + col + ")"; };

  // A party's alias with its columns, each paired with the SQL that fills it.
  struct Grupo {
    const char* x;
    std::vector<std::pair<const char*, std::string>> campos;
  };
  // Role 4 is a taker who is none of the other parties. For roles 0 to 3 the taker is the sender,
  // expeditor, receiver or recipient, already written in its own group, so the TM columns stay
  // NULL.
  const std::string X4 = "CT.TOMADOR_PAPEL = 4";
  if (c == "versao_2") return l2 ? "'2.00'" : "TRIM(P.VERSAO_CTE_MODAL)";
  // gerarTX2CTe cuts this three-letter prefix off again to get the key. With a NULL key the column
  // holds the prefix alone, and that is how a missing key is noticed.
  if (c == "id_3") return "'CTe' || CT.CHAVE_ACESSO";
  if (c == "cUF_5") return "SUBSTR(CT.CHAVE_ACESSO, 1, 2)";
  // Without a stored code it is taken from the key, characters 36 to 43. In the same way cUF_5 is
  // characters 1 and 2 and cDV_16 is character 44, so all three follow the key.
  if (c == "cCT_6") return "NVL(CT.CODIGO_NUMERICO, SUBSTR(CT.CHAVE_ACESSO, 36, 8))";
  if (c == "CFOP_7") return "CT.CFOP";
  if (c == "natOp_8") return "CT.NATUREZA_OPERACAO";
  if (c == "forpag_9") return l2 ? "TO_CHAR(NVL(CT.FORMA_PAGAMENTO, 0))" : "NULL";
  if (c == "mod_10") return "NVL(CT.MODELO_DOCUMENTO_FISCAL, '57')";
  if (c == "serie_11") return "TO_CHAR(CT.SERIE)";
  if (c == "nCT_12") return "TO_CHAR(CT.NUMERO_DOCUMENTO)";
  if (c == "dhEmi_13") return dataHora("CT.DATA_EMISSAO") + (l2 ? "" : fuso);
  if (c == "tpImp_14") return "'1'";
  if (c == "tpEmis_15") return "TO_CHAR(NVL(CT.FORMA_EMISSAO, 1))";
  if (c == "cDV_16") return "SUBSTR(CT.CHAVE_ACESSO, 44, 1)";
  if (c == "tpAmb_17") return "TO_CHAR(NVL(P.IDENTIFICACAO_AMBIENTE_NFE, 2))";
  if (c == "tpCTE_18") return "TO_CHAR(" + tipo + ")";
  // The complemented key changes column with the layout: here in 3.00, chave_467 in 2.00, neither
  // of them in 4.00.
  if (c == "chCTE_1414") return l3 ? quando("CT.TIPO_CTE = 1", chaveComplementada) : "NULL";
  if (c == "procEmi_19") return "'0'";
  if (c == "RefCTE_21") return l2 ? quando(tipo + " = 0", "CT.CHAVE_CTE_REFERENCIADO") : "NULL";
  if (c == "cMunEnv_672") return "CT.MUNICIPIO_ENVIO_CODIGO";
  if (c == "xMunEnv_673") return "CT.MUNICIPIO_ENVIO_NOME";
  if (c == "UFEnv_674") return "CT.UF_ENVIO";
  if (c == "modal_25") return "NVL(CT.MODAL, '01')";
  if (c == "tpServ_26") return "TO_CHAR(NVL(CT.TIPO_SERVICO, 0))";
  if (c == "cMunIni_27") return "CT.MUNICIPIO_INICIO_CODIGO";
  if (c == "xMunIni_28") return "CT.MUNICIPIO_INICIO_NOME";
  if (c == "UFini_29") return "CT.UF_INICIO";
  if (c == "cMunFim_30") return "CT.MUNICIPIO_FIM_CODIGO";
  if (c == "xMunFim_31") return "CT.MUNICIPIO_FIM_NOME";
  if (c == "UFFim_32") return "CT.UF_FIM";
  if (c == "retira_33") return "TO_CHAR(NVL(CT.RETIRA, 1))";
  if (c == "indIEToma_1406")
    return l2 ? "NULL"
              : "CASE CT.TOMADOR_PAPEL WHEN 0 THEN " + indIE("RE") + " WHEN 1 THEN " + indIE("EX") + " WHEN 2 THEN " +
                    indIE("RC") + " WHEN 3 THEN " + indIE("DE") + " WHEN 4 THEN " + indIE("TM") + " END";
  // toma_36 and toma_38 exclude each other: roles 0 to 3 fill the first, role 4 the second.
  if (c == "toma_36") return quando("CT.TOMADOR_PAPEL BETWEEN 0 AND 3", "TO_CHAR(CT.TOMADOR_PAPEL)");
  if (c == "toma_38") return quando(X4, "'4'");
  if (c == "dhCont_602") return quando(contingencia, dataHora("CT.CONTINGENCIA_DATA"));
  if (c == "xJust_603") return quando(contingencia, "CT.CONTINGENCIA_JUSTIFICATIVA");
  if (c == "xObs_87") return "CT.OBSERVACOES_GERAIS";
  // Only Simples Nacional equal to 1 gives 1; every other value, NULL included, gives 3.
  if (c == "CRT_1573") return l4 ? "DECODE(EM.SIMPLES_NACIONAL, 1, '1', '3')" : "NULL";
  if (c == "vTPrest_228") return v2("CT.VALOR_PRESTACAO_SERVICO_TOTAL");
  // The total of the service stands in when no amount to receive was recorded.
  if (c == "vRec_229") return v2("NVL(CT.VALOR_RECEBER, CT.VALOR_PRESTACAO_SERVICO_TOTAL)");
  // ICMS
  if (c == "cst_609") return quando(icms + "'00'", "'00'");
  if (c == "vBC_610") return quando(icms + "'00'", v2("CT.BASE_ICMS"));
  if (c == "pICMS_611") return quando(icms + "'00'", v2("CT.ALIQUOTA_ICMS"));
  if (c == "vICMS_612") return quando(icms + "'00'", v2("CT.VALOR_ICMS"));
  if (c == "cst_613") return quando(icms + "'20'", "'20'");
  if (c == "pRedBC_614") return quando(icms + "'20'", v2("CT.REDUCAO_BASE_ICMS"));
  if (c == "vBC_615") return quando(icms + "'20'", v2("CT.BASE_ICMS"));
  if (c == "pICMS_616") return quando(icms + "'20'", v2("CT.ALIQUOTA_ICMS"));
  if (c == "vICMS_617") return quando(icms + "'20'", v2("CT.VALOR_ICMS"));
  // The condition is repeated whole for each code because AND binds tighter than OR; with the
  // Simples test written once it would guard only the first code. The code itself is sent, since
  // three share this column.
  if (c == "cst_618") return quando(icms + "'40' OR " + icms + "'41' OR " + icms + "'51'", "CT.CST_ICMS");
  if (c == "cst_619") return quando(icms + "'60'", "'60'");
  if (c == "vBCSTRet_620") return quando(icms + "'60'", v2("CT.BASE_ICMS"));
  if (c == "vICMSSTRet_621") return quando(icms + "'60'", v2("CT.VALOR_ICMS"));
  if (c == "pICMSSTRet_622") return quando(icms + "'60'", v2("CT.ALIQUOTA_ICMS"));
  if (c == "cst_624") return quando(cst90Ini, "'90'");
  // A missing reduction is sent as zero for CST 90, whereas pRedBC_614 leaves it NULL for CST 20
  // so that validarCTeEnvio can refuse it.
  if (c == "pRedBC_625") return quando(cst90Ini, v2("NVL(CT.REDUCAO_BASE_ICMS, 0)"));
  if (c == "vBC_626") return quando(cst90Ini, v2("CT.BASE_ICMS"));
  if (c == "pICMS_627") return quando(cst90Ini, v2("CT.ALIQUOTA_ICMS"));
  if (c == "vICMS_628") return quando(cst90Ini, v2("CT.VALOR_ICMS"));
  if (c == "cst_630") return quando(cst90Outra, "'90'");
  if (c == "pRedBCOutraUF_631") return quando(cst90Outra, v2("NVL(CT.REDUCAO_BASE_ICMS, 0)"));
  if (c == "vBCOutraUF_632") return quando(cst90Outra, v2("CT.BASE_ICMS"));
  if (c == "pICMSOutraUF_633") return quando(cst90Outra, v2("CT.ALIQUOTA_ICMS"));
  if (c == "vICMSOutraUF_634") return quando(cst90Outra, v2("CT.VALOR_ICMS"));
  if (c == "indSN_635") return quando("CT.ICMS_SIMPLES_NACIONAL = 1", "'1'");
  if (c == "infAdFisco_267") return "CT.INFORMACAO_ADICIONAL_FISCO";
  // normal and substitute CT-e
  if (c == "vCarga_671") return quando(normalOuSubst, v2("CT.VALOR_TOTAL_CARGA"));
  if (c == "proPred_271") return quando(normalOuSubst, "CT.PRODUTO_PREDOMINANTE");
  if (c == "versaoModal_636") return quando(normalOuSubst, l2 ? "'2.00'" : "TRIM(P.VERSAO_CTE_MODAL)");
  if (c == "nfat_637") return quando(normalOuSubst, "TO_CHAR(CT.NUMERO_DOCUMENTO)");
  // Original and net amount are the same total, as no discount is sent: vDesc_639 has no
  // expression and stays NULL.
  if (c == "vOrig_638" || c == "vLiq_640") return quando(normalOuSubst, v2("CT.VALOR_PRESTACAO_SERVICO_TOTAL"));
  if (c == "rntrc_305") return quando(normalOuSubst, "CT.RNTRC");
  if (c == "dPrev_306") return l2 ? quando(normalOuSubst, data("CT.DATA_PREVISTA_ENTREGA")) : "NULL";
  if (c == "lota_307") return l2 ? quando(normalOuSubst, "TO_CHAR(NVL(CT.LOTACAO, 0))") : "NULL";
  if (c == "chcte_452") return quando("CT.TIPO_CTE = 3", "CT.CHAVE_CTE_REFERENCIADO");
  if (c == "refNFe_454") return quando(tomaPagaIcms + " AND CT.TOMADOR_DOCUMENTO_TIPO = 'NFE'", "CT.TOMADOR_DOCUMENTO_CHAVE");
  if (c == "refCTe_463")
    return l4 ? "NULL" : quando(tomaPagaIcms + " AND CT.TOMADOR_DOCUMENTO_TIPO = 'CTE'", "CT.TOMADOR_DOCUMENTO_CHAVE");
  if (c == "cnpj_456") return quando(docTomador, "CT.TOMADOR_DOCUMENTO_CNPJ");
  if (c == "mod_457") return quando(docTomador, "CT.TOMADOR_DOCUMENTO_MODELO");
  if (c == "serie_458") return quando(docTomador, "CT.TOMADOR_DOCUMENTO_SERIE");
  if (c == "nro_460") return quando(docTomador, "CT.TOMADOR_DOCUMENTO_NUMERO");
  if (c == "valor_461") return quando(docTomador, v2("CT.TOMADOR_DOCUMENTO_VALOR"));
  if (c == "dEmi_462") return quando(docTomador, data("CT.TOMADOR_DOCUMENTO_DATA"));
  // The case left over from tomaPagaIcms: a substitute CT-e whose taker is not a contributor, sent
  // in layout 2.00 only.
  if (c == "refCTeAnu_465")
    return l2 ? quando("CT.TIPO_CTE = 3 AND NVL(CT.TOMADOR_CONTRIBUINTE_ICMS, 0) <> 1", "CT.TOMADOR_DOCUMENTO_CHAVE")
              : "NULL";
  if (c == "chCTe_509") return l4 ? "NULL" : quando("CT.TIPO_CTE = 2", "CT.CHAVE_CTE_REFERENCIADO");
  if (c == "dEmi_510") return l4 ? "NULL" : quando("CT.TIPO_CTE = 2", data("CT.DATA_EMISSAO_REFERENCIADO"));
  if (c == "CIOT_1001") return l2 ? "CT.CIOT" : "NULL";
  if (c == "chave_467") return l2 ? quando("CT.TIPO_CTE = 1", chaveComplementada) : "NULL";
  // interstate difference
  if (c == "vBCUFFim_676") return quando(difa, v2("CT.DIFA_BASE"));
  if (c == "pICMSUFFim_677") return quando(difa, v2("TO_NUMBER(CT.DIFA_ALIQUOTA_UF_DESTINO)"));
  if (c == "pICMSInter_678") return quando(difa, v2("CT.DIFA_ALIQUOTA_INTERESTADUAL"));
  if (c == "pICMSInterPart_679") return quando(difa, v2("CT.DIFA_PERCENTUAL_PARTILHA"));
  if (c == "vICMSUFFim_680") return quando(difa, v2("CT.DIFA_VALOR_UF_DESTINO"));
  if (c == "vICMSUFIni_681") return quando(difa, v2("CT.DIFA_VALOR_UF_INICIO"));
  if (c == "pFCPUFFim_682") return quando(difa, v2("NVL(CT.DIFA_ALIQUOTA_FCP, 0)"));
  if (c == "vFCPUFFim_683") return quando(difa, v2("NVL(CT.DIFA_VALOR_FCP, 0)"));
  // responsible technician
  if (c == "CNPJ_471") return "P.CNPJ_RESP_TECNICO";
  if (c == "xContato_472") return "P.CONTATO_RESP_TECNICO";
  if (c == "email_473") return "P.EMAIL_RESP_TECNICO";
  if (c == "fone_474") return "P.FONE_RESP_TECNICO";
  if (c == "idCSRT_475") return quando(hash, "P.ID_CSRT_RESP_TECNICO");
  // A bind, not a value, because the hash is calculated in C++. The name appears in all three
  // branches, so it must be set each time the query opens, even to NULL as validarCTeEnvio does.
  if (c == "hashCSRT_476") return quando(hash, ":hashCSRT");
  if (c == "id_cte") return "CT.ID_CTE";

  // the party groups: taker (role 4), issuer, sender, expeditor, receiver, recipient
  const Grupo grupos[] = {
      {"TM",
       {{"cnpj_39", quando(X4, cnpj("TM"))}, {"cpf_40", quando(X4, cpf("TM"))}, {"IE_41", quando(X4, ie("TM"))},
        {"xNome_42", quando(X4, "TM.NOME")}, {"xFant_43", quando(X4, "TM.FANTASIA")},
        {"fone_44", quando(X4, so("TM", "FONE"))}, {"xlgr_46", quando(X4, "TM.ENDERECO")},
        {"nro_47", quando(X4, "TM.NUMERO")}, {"xBairro_49", quando(X4, "TM.BAIRRO")},
        {"cMun_50", quando(X4, "TM.CODIGO_MUNICIPIO_IBGE")}, {"xMun_51", quando(X4, "TM.CIDADE")},
        {"cep_52", quando(X4, so("TM", "CEP"))}, {"uf_53", quando(X4, "TM.UF")},
        {"cPais_54", quando(X4 + " AND TM.ID_ENTIDADE IS NOT NULL", "'1058'")},
        {"xPais_55", quando(X4 + " AND TM.ID_ENTIDADE IS NOT NULL", "'BRASIL'")}, {"Email_601", quando(X4, email("TM"))}}},
      {"EM",
       {{"cnpj_95", so("EM", "CPF_CNPJ")}, {"ie_96", ie("EM")}, {"xNome_97", nome(l, "EM", false)},
        {"xFant_98", "EM.FANTASIA"}, {"xLgr_100", "EM.ENDERECO"}, {"nro_101", "EM.NUMERO"}, {"xBairro_103", "EM.BAIRRO"},
        {"cMun_104", "EM.CODIGO_MUNICIPIO_IBGE"}, {"xMun_105", "EM.CIDADE"}, {"cep_106", so("EM", "CEP")},
        {"uf_107", "EM.UF"}, {"fone_110", so("EM", "FONE")}}},
      {"RE",
       {{"cnpj_112", cnpj("RE")}, {"cpf_113", cpf("RE")}, {"ie_114", ie("RE")}, {"xNome_115", nome(l, "RE", false)},
        {"xFant_116", "RE.FANTASIA"}, {"fone_117", so("RE", "FONE")}, {"xLgr_119", "RE.ENDERECO"}, {"nro_120", "RE.NUMERO"},
        {"xBairro_122", "RE.BAIRRO"}, {"cMun_123", "RE.CODIGO_MUNICIPIO_IBGE"}, {"xMun_124", "RE.CIDADE"},
        {"cep_125", so("RE", "CEP")}, {"uf_126", "RE.UF"}, {"cPais_127", daParte("RE", "'1058'")},
        {"xPais_128", daParte("RE", "'BRASIL'")}, {"email_604", email("RE")}}},
      {"EX",
       {{"cnpj_165", cnpj("EX")}, {"cpf_166", cpf("EX")}, {"ie_167", ie("EX")}, {"xNome_168", nome(l, "EX", true)},
        {"fone_169", so("EX", "FONE")}, {"xLgr_171", "EX.ENDERECO"}, {"nro_172", "EX.NUMERO"}, {"xBairro_174", "EX.BAIRRO"},
        {"cMun_175", "EX.CODIGO_MUNICIPIO_IBGE"}, {"xMun_176", "EX.CIDADE"}, {"CEP_177", so("EX", "CEP")},
        {"UF_178", "EX.UF"}, {"cpais_179", daParte("EX", "'1058'")}, {"xPais_180", daParte("EX", "'BRASIL'")}}},
      {"RC",
       {{"cnpj_182", cnpj("RC")}, {"cpf_183", cpf("RC")}, {"ie_184", ie("RC")}, {"xNome_185", nome(l, "RC", true)},
        {"fone_186", so("RC", "FONE")}, {"xLgr_188", "RC.ENDERECO"}, {"nro_189", "RC.NUMERO"}, {"xBairro_191", "RC.BAIRRO"},
        {"cMun_192", "RC.CODIGO_MUNICIPIO_IBGE"}, {"xMun_193", "RC.CIDADE"}, {"CEP_194", so("RC", "CEP")},
        {"UF_195", "RC.UF"}, {"cpais_196", daParte("RC", "'1058'")}, {"xPais_197", daParte("RC", "'BRASIL'")}}},
      {"DE",
       {{"cnpj_199", cnpj("DE")}, {"cpf_200", cpf("DE")}, {"ie_201", ie("DE")}, {"xNome_202", nome(l, "DE", false)},
        {"fone_203", so("DE", "FONE")}, {"xLgr_206", "DE.ENDERECO"}, {"nro_207", "DE.NUMERO"}, {"xBairro_209", "DE.BAIRRO"},
        {"cMun_210", "DE.CODIGO_MUNICIPIO_IBGE"}, {"xMun_211", "DE.CIDADE"}, {"cep_212", so("DE", "CEP")},
        {"uf_213", "DE.UF"}, {"cPais_214", daParte("DE", "'1058'")}, {"xPais_215", daParte("DE", "'BRASIL'")},
        {"email_608", email("DE")}}},
  };
  // Reached only by names that matched nothing above. The comparison is exact, so an entry here
  // has to be spelt as in kColunas or its column silently turns into NULL.
  for (const Grupo& g : grupos)
    for (const auto& [nomeCampo, e] : g.campos)
      if (c == nomeCampo) return e;
  // the pickup place (2.00): the sender's, when the cargo is picked up
  if (l2) {
    // Only an explicit 0 means picked up; NULL counts as 1, in line with retira_33.
    const std::string retira = "NVL(CT.RETIRA, 1) = 0";
    if (c == "cnpj_217") return quando(retira, so("RE", "CPF_CNPJ"));
    if (c == "xNome_219") return quando(retira, "RE.NOME");
    if (c == "xLgr_220") return quando(retira, "RE.ENDERECO");
    if (c == "nro_221") return quando(retira, "RE.NUMERO");
    if (c == "xBairro_223") return quando(retira, "RE.BAIRRO");
    if (c == "cMun_224") return quando(retira, "RE.CODIGO_MUNICIPIO_IBGE");
    if (c == "xMun_225") return quando(retira, "RE.CIDADE");
    if (c == "uf_226") return quando(retira, "RE.UF");
  }
  // A column that does not belong to this layout, or that has no source, keeps its place in the
  // select.
  return "NULL";
}

// Writes one complete SELECT for a layout: each name of kColunas becomes its expression plus the
// name as alias, followed by the common joins and the version test that lets only this layout
// answer.
std::string ramo(Leiaute l) {
  std::string s = "SELECT ";
  // Names are cut at each single space. A doubled space, for instance where two literals of the
  // list meet, would give an empty name and break the SQL.
  std::string_view lista(kColunas);
  bool primeira = true;
  while (!lista.empty()) {
    const std::size_t fim = lista.find(' ');
    const std::string coluna(lista.substr(0, fim));
    // After the last name find returns npos: substr(0, npos) has already taken the whole rest, and
    // the view is emptied to end the loop.
    lista = fim == std::string_view::npos ? std::string_view() : lista.substr(fim + 1);
    if (!primeira) s += ",\n       ";
    primeira = false;
    s += expressao(l, coluna) + " " + coluna;
  }
  // The three tests exclude each other, so a given version matches one branch only. The NVL is
  // needed because NOT IN on a NULL version is unknown and would leave the CT-e with no row at
  // all.
  const char* condicao = l == L200   ? "NVL(TRIM(P.VERSAO_CTE_MODAL), '-') NOT IN ('3.00', '4.00')"
                         : l == L300 ? "TRIM(P.VERSAO_CTE_MODAL) = '3.00'"
                                     : "TRIM(P.VERSAO_CTE_MODAL) = '4.00'";
  // The company's parameters are an inner join, so without them the query gives no row. The
  // parties are outer joins: a CT-e with no expeditor, for example, keeps its row, with those
  // columns NULL.
  s += "\n  FROM TALVO_FIS.V_CTE CT\n"
       "  JOIN TALVO_NFE.PARAMETROS P ON P.CODIGO_EMPRESA = CT.CODIGO_EMPRESA\n"
       "  LEFT JOIN TALVO_VEN.ENTIDADE EM ON EM.ID_ENTIDADE = CT.EMITENTE_ID_ENTIDADE\n"
       "  LEFT JOIN TALVO_VEN.ENTIDADE RE ON RE.ID_ENTIDADE = CT.REMETENTE_ID_ENTIDADE\n"
       "  LEFT JOIN TALVO_VEN.ENTIDADE EX ON EX.ID_ENTIDADE = CT.EXPEDIDOR_ID_ENTIDADE\n"
       "  LEFT JOIN TALVO_VEN.ENTIDADE RC ON RC.ID_ENTIDADE = CT.RECEBEDOR_ID_ENTIDADE\n"
       "  LEFT JOIN TALVO_VEN.ENTIDADE DE ON DE.ID_ENTIDADE = CT.DESTINATARIO_ID_ENTIDADE\n"
       "  LEFT JOIN TALVO_VEN.ENTIDADE TM ON TM.ID_ENTIDADE = CT.TOMADOR_ID_ENTIDADE\n"
       " WHERE CT.ID_CTE = :id_cte\n"
       "   AND ";
  s += condicao;
  return s;
}

}  // namespace

// The text is built on the first call and copied out afterwards. Oracle takes the column names
// from the first SELECT and matches the others by position, which holds because all three walk the
// same list.
std::string kSqlTagsCTe() {
  static const std::string sql = ramo(L200) + "\nUNION ALL\n" + ramo(L300) + "\nUNION ALL\n" + ramo(L400);
  return sql;
}

}  // namespace tx2cte

namespace {

using Ps = std::initializer_list<std::pair<const char*, Variant>>;

// Sets the parameters before opening and returns the query open. It belongs to the form, so the
// caller closes it but does not free it; most callers leave that to Fecha.
TQuery& abreCTe(TF_eDoc& f, const std::string& sql, Ps ps) {
  TQuery& q = f.consultaTX2(sql);
  for (const auto& [n, v] : ps) q.ParamByName(n).SetValue(v);
  q.Open();
  return q;
}

/// Closes the query on every way out.
struct Fecha {
  // A reference, not ownership: the query has to outlive this object, as the form's queries do.
  TQuery& q;
  ~Fecha() { q.Close(); }
};

/// One block per row of q: abre, the fields, fecha.
void blocos(std::vector<std::string>& lista, TQuery& q, const char* abre, const char* fecha) {
  // Each row gives its own pair of markers, so a query without rows adds nothing to the list.
  for (q.First(); !q.Eof(); q.Next()) {
    lista.push_back(abre);
    TF_eDoc::adicionarCamposTX2(lista, q);
    lista.push_back(fecha);
  }
}

// NULL becomes an empty string, which is why the checks below can test for a missing field with
// empty().
std::string campoTexto(TQuery& q, const char* nome) {
  const Variant v = q.FieldByName(nome).Value();
  return v.IsClear() ? std::string() : v.AsString();
}

Variant idCTe(const TCTe& r) { return Variant(r.id_cte); }

}  // namespace

// ---- the batch ------------------------------------------------------------------------------

double TF_eDoc::gerarLoteCTe(std::vector<std::string>& lista) {
  // The number is drawn and returned for every layout, because the caller uses it to consult the
  // batch even when no header carries it.
  const double lote = core::BuscaSequencia("talvo_fis.sq_cte_numero_lote");
  if (!Q_Parametros->Active()) Q_Parametros->Open();
  const Variant versao =
      Q_Parametros->IsEmpty() ? Variant::Null() : Q_Parametros->FieldByName("VERSAO_CTE_MODAL").Value();
  const std::string texto = versao.IsClear() ? std::string() : versao.AsString();
  // Layout 4.00 goes without the batch header. A missing version is not 4.00 either, so it gets
  // the header, just as it falls to L200 in ramo.
  if (platform::Trim(texto) != "4.00") {
    lista.push_back("incluirenviCTe");
    lista.push_back("idLote=" + platform::FloatToStr(lote));
    lista.push_back("versao=" + texto);
    lista.push_back("salvarenviCTe");
  }
  return lote;
}

// ---- the block --------------------------------------------------------------------------------

void TF_eDoc::gerarTX2CTe(TCTe& r) {
  // The caller passes the same r for each CT-e; without this the lines of the previous one would
  // be sent again.
  r.CTe.clear();
  if (!Q_Parametros->Active()) Q_Parametros->Open();

  // The technician's hash covers this CT-e's own key.
  Variant hash = Variant::Null();
  const bool enviaHash = !Q_Parametros->IsEmpty() && Q_Parametros->FieldByName("ENVIA_HASH_RESP_TECNICO").AsInteger() == 1;
  if (enviaHash) {
    const std::string codigo = platform::os::Setting("CodigoResponsavelTecnico");
    // The key is read with a small query of its own because the hash has to be known as a
    // parameter before the header query opens.
    TQuery& k = abreCTe(*this, "SELECT CHAVE_ACESSO FROM TALVO_FIS.CTE WHERE ID_CTE = :id_cte", {{"id_cte", idCTe(r)}});
    const std::string chave = k.IsEmpty() ? std::string() : campoTexto(k, "CHAVE_ACESSO");
    k.Close();
    if (codigo.empty()) {
      // A missing setting is reported but does not stop the CT-e: the hash stays NULL and the
      // block is built without it.
      exibirLog("Código do Responsável Técnico não configurado: CT-e enviado sem o hash do CSRT.", clRed);
    } else if (!chave.empty()) {
      core::DigestSHA1 digest;
      // The code comes first and the key second; swapping them would give a different digest.
      core::CalculaSHA1(codigo + chave, digest);
      hash = Variant(core::CodificaRadix64(core::SHA1ParaHex(digest)));
    }
  }

  TQuery& q = abreCTe(*this, tx2cte::kSqlTagsCTe(), {{"id_cte", idCTe(r)}, {"hashCSRT", hash}});
  Fecha fecha{q};
  // With a 44-character key the column has 47 characters and substr(3, 44) returns the key. A NULL
  // key leaves just the 3-character prefix, and a query without rows leaves nothing; both give an
  // empty key and end in the exception below.
  const std::string id3 = q.IsEmpty() ? std::string() : campoTexto(q, "ID_3");
  r.chave_acesso = id3.size() > 3 ? id3.substr(3, 44) : std::string();
  if (platform::Trim(r.chave_acesso).empty())
    throw platform::Exception("Atenção! A Chave de acesso não foi gerada corretamente!");
  // The header's own block is closed before the sub-blocks, which follow it in the list and are
  // not nested in it.
  r.CTe.push_back("incluirCTe");
  adicionarCamposTX2(r.CTe, q);
  r.CTe.push_back("salvarCTe");

  gerarTX2CTeDocumentos(r);
  gerarTX2CTeComponentes(r);
  gerarTX2CTeCarga(r);
  gerarTX2CTeSeguro(r);
  gerarTX2CTeDocAnterior(r);
  gerarTX2CTeMultimodal(r);
  gerarTX2CTeComplemento(r);
  gerarTX2CTeValePedagio(r);
  gerarTX2CTeVeiculos(r);
  gerarTX2CTeMotoristas(r);
  gerarTX2CTeEmail(r);
  // Last, so that the stored text includes every sub-block and the e-mail line.
  gravarTX2CTe(r);
}

void TF_eDoc::gerarTX2CTeDocumentos(TCTe& r) {
  {
    TQuery& q = abreCTe(*this, tx2cte::kSqlInfNFe, {{"id_cte", idCTe(r)}});
    Fecha f{q};
    for (q.First(); !q.Eof(); q.Next()) {
      // One query brings both kinds of document; a row with a model in mod_605 is a paper note and
      // goes in an InfNF block, the others in InfNFe.
      const bool papel = !q.FieldByName("mod_605").IsNull();
      r.CTe.push_back(papel ? "incluirInfNF" : "incluirInfNFe");
      adicionarCamposTX2(r.CTe, q);
      r.CTe.push_back(papel ? "salvarInfNF" : "salvarInfNFe");
    }
  }
  TQuery& q = abreCTe(*this, tx2cte::kSqlInfOutros, {{"id_cte", idCTe(r)}});
  Fecha f{q};
  blocos(r.CTe, q, "incluirInfOutros", "salvarInfOutros");
}

void TF_eDoc::gerarTX2CTeComponentes(TCTe& r) {
  TQuery& q = abreCTe(*this, tx2cte::kSqlCompPrest, {{"id_cte", idCTe(r)}});
  Fecha f{q};
  blocos(r.CTe, q, "incluirComp", "salvarComp");
}

void TF_eDoc::gerarTX2CTeCarga(TCTe& r) {
  TQuery& q = abreCTe(*this, tx2cte::kSqlCarga, {{"id_cte", idCTe(r)}});
  Fecha f{q};
  blocos(r.CTe, q, "incluirinfQ", "salvarinfQ");
}

void TF_eDoc::gerarTX2CTeSeguro(TCTe& r) {
  TQuery& q = abreCTe(*this, tx2cte::kSqlSeguro, {{"id_cte", idCTe(r)}});
  Fecha f{q};
  blocos(r.CTe, q, "incluirseg", "salvarseg");
}

void TF_eDoc::gerarTX2CTeDocAnterior(TCTe& r) {
  TQuery& e = abreCTe(*this, tx2cte::kSqlDocAnteriorEmissor, {{"id_cte", idCTe(r)}});
  Fecha fe{e};
  // Without a previous issuer there is no block at all, not an empty pair of markers.
  if (e.IsEmpty()) return;
  e.First();
  // Here the blocks are nested: the issuer's fields come first, then one idDocAntEle block for
  // each previous document, and only then the closing marker. The issuer is taken from the first
  // row alone.
  r.CTe.push_back("incluiremiDocAnt");
  adicionarCamposTX2(r.CTe, e);
  {
    TQuery& q = abreCTe(*this, tx2cte::kSqlDocAnterior, {{"id_cte", idCTe(r)}});
    Fecha f{q};
    blocos(r.CTe, q, "incluiridDocAntEle", "salvaridDocAntEle");
  }
  r.CTe.push_back("salvaremiDocAnt");
}

void TF_eDoc::gerarTX2CTeMultimodal(TCTe& r) {
  TQuery& q = abreCTe(*this, tx2cte::kSqlMultimodal, {{"id_cte", idCTe(r)}});
  Fecha f{q};
  blocos(r.CTe, q, "incluirinfCTeMultimodal", "salvarinfCTeMultimodal");
}

void TF_eDoc::gerarTX2CTeComplemento(TCTe& r) {
  // the complements read first: their components reuse the form's queries
  std::vector<std::pair<std::vector<std::string>, int>> complementos;
  {
    TQuery& q = abreCTe(*this, tx2cte::kSqlComplemento, {{"id_cte", idCTe(r)}});
    Fecha f{q};
    for (q.First(); !q.Eof(); q.Next()) {
      std::vector<std::string> campos;
      adicionarCamposTX2(campos, q);
      // The id travels with the fields because the query is closed by the time the second loop
      // needs it.
      complementos.emplace_back(std::move(campos), q.FieldByName("id_cte_complemento").AsInteger());
    }
  }
  for (const auto& [campos, id] : complementos) {
    r.CTe.push_back("incluirinfCTeComp");
    r.CTe.insert(r.CTe.end(), campos.begin(), campos.end());
    r.CTe.push_back("salvarinfCTeComp");
    // The components come after the closing marker of their complement, not inside it, so this
    // order is what ties them together. Without a valid id there is nothing to look them up by.
    if (id > 0) gerarTX2CTeComponentesComplemento(r, id);
  }
}

void TF_eDoc::gerarTX2CTeComponentesComplemento(TCTe& r, int id_cte_complemento) {
  TQuery& q = abreCTe(*this, tx2cte::kSqlComplementoCompPrest, {{"id_cte_complemento", Variant(id_cte_complemento)}});
  Fecha f{q};
  blocos(r.CTe, q, "incluircompComp", "salvarcompComp");
}

void TF_eDoc::gerarTX2CTeValePedagio(TCTe& r) {
  TQuery& q = abreCTe(*this, tx2cte::kSqlValePedagio, {{"id_cte", idCTe(r)}});
  Fecha f{q};
  blocos(r.CTe, q, "incluirvalePed", "salvarvalePed");
}

namespace {
/// Vehicles and drivers: a row with xCampo_89 is a free observation of that
/// field and its text alone (the vehicle's other columns serve the checks).
void veiculosOuMotoristas(std::vector<std::string>& lista, TQuery& q, const char* abre, const char* fecha) {
  for (q.First(); !q.Eof(); q.Next()) {
    // The vehicle and driver queries must both offer xCampo_89, since it is read for every row to
    // choose the kind of block.
    platform::db::TField& campo = q.FieldByName("xCampo_89");
    if (campo.IsNull()) {
      lista.push_back(abre);
      TF_eDoc::adicionarCamposTX2(lista, q);
      lista.push_back(fecha);
      continue;
    }
    platform::db::TField& texto = q.FieldByName("xTexto_90");
    lista.push_back("incluirObsCont");
    // The field's own name serves as the keyword, so the line follows the name the query reports.
    // A row with field X and text Y gives four lines: the opening marker, the field line, the text
    // line and the closing marker; a NULL text drops the third.
    lista.push_back(campo.FieldName() + "=" + platform::Trim(campo.AsString()));
    if (!texto.IsNull()) lista.push_back(texto.FieldName() + "=" + platform::Trim(texto.AsString()));
    lista.push_back("salvarObsCont");
  }
}
}  // namespace

void TF_eDoc::gerarTX2CTeVeiculos(TCTe& r) {
  TQuery& q = abreCTe(*this, tx2cte::kSqlVeiculos, {{"id_cte", idCTe(r)}});
  Fecha f{q};
  // Vehicle blocks and observations stay in the order of the rows, mixed as the query returns
  // them.
  veiculosOuMotoristas(r.CTe, q, "incluirveic", "salvarveic");
}

void TF_eDoc::gerarTX2CTeMotoristas(TCTe& r) {
  TQuery& q = abreCTe(*this, tx2cte::kSqlMotoristas, {{"id_cte", idCTe(r)}});
  Fecha f{q};
  veiculosOuMotoristas(r.CTe, q, "incluirmoto", "salvarmoto");
}

void TF_eDoc::gerarTX2CTeEmail(TCTe& r) {
  TQuery& q = abreCTe(*this, tx2cte::kSqlEnvEmail, {{"id_cte", idCTe(r)}});
  Fecha f{q};
  std::string enderecos;
  for (q.First(); !q.Eof(); q.Next()) {
    const std::string email = platform::Trim(campoTexto(q, "EMAIL"));
    // A party without an address is reported in three red lines, with its id and name so that the
    // register can be completed, and the others still receive theirs.
    if (email.empty()) {
      const std::string entidade = campoTexto(q, "ENTIDADE");
      exibirLog("Email não enviado ao " + entidade, clRed);
      exibirLog("Informe o email do tipo Faturamento no cadastro de Entidade - Aba \"Email\"", clRed);
      exibirLog(entidade + ": " + campoTexto(q, "ID_ENTIDADE") + " - " + campoTexto(q, "NOME"), clRed);
      continue;
    }
    // Addresses are joined with a comma and no space; the first goes in alone, so the list has no
    // leading comma.
    enderecos = enderecos.empty() ? email : platform::Trim(enderecos) + "," + email;
  }
  // Written even when no address was found, with nothing after the equals sign.
  r.CTe.push_back("emaildestinatario=" + enderecos);
}

void TF_eDoc::gravarTX2CTe(const TCTe& r) {
  try {
    std::string texto;
    // The lines are joined as enviarLoteCTe joins them for the manager, so the column holds this
    // CT-e's part of the batch text, without the batch header.
    for (const std::string& l : r.CTe) texto += l + "\r\n";
    auto q = core::NovaQuery();
    q->SQL.SetText("UPDATE TALVO_FIS.CTE SET ARQUIVO_TX2 = :ARQUIVO WHERE ID_CTE = :ID");
    q->ParamByName("ARQUIVO").SetValue(Variant(texto));
    q->ParamByName("ID").SetValue(Variant(r.id_cte));
    q->ExecSQL();
  } catch (const platform::Exception&) {
    // the block is sent all the same
  }
}

// ---- checks -------------------------------------------------------------------------------

bool TF_eDoc::validaUF(const std::string& uf) {
  // An empty state passes, so a vehicle with no state on record does not keep the CT-e out; only a
  // wrong one does.
  if (uf.empty()) return true;
  // Two letters per code with no separator, so a code is genuine only at an even position: MG is
  // found at 2, while PM is found at 1, across SP and MG. The order matters, because find stops at
  // the first match: MA also occurs across AM and AP, but its own pair comes earlier. Moving AM
  // and AP in front of it would make MA invalid.
  static constexpr std::string_view kUFs = "SPMGRJRSSCPRESDFMTMSGOTOBASEALPBPEMARNCEPIPAAMAPFNACRRRO";
  std::string u = uf;
  for (char& c : u) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  // a two-letter code on a code's boundary; "FN" (Fernando de Noronha) is no state
  if (u.size() != 2 || u == "FN") return false;
  const std::size_t p = kUFs.find(u);
  return p != std::string_view::npos && p % 2 == 0;
}

// Logs each problem it finds and returns false if one of them came through falha. The caller runs
// it before writing to the CT-e, and it only reads, so a refused CT-e can be corrected and sent
// again.
bool TF_eDoc::validarCTeEnvio(const std::string& numero, double id) {
  bool ok = true;
  auto falha = [&](const std::string& linha) {
    // The blank line separates this CT-e's errors from the log above and is written for the first
    // error only.
    if (ok) exibirLog("", clRed);
    ok = false;
    exibirLog(linha, clRed);
  };
  const std::string erro = "ERRO TAG CTe " + numero;
  {
    TQuery& v = abreCTe(*this, tx2cte::kSqlVeiculos, {{"id_cte", Variant(id)}});
    Fecha f{v};
    // Logged directly and not through falha, so a CT-e without a vehicle is mentioned but stays in
    // the batch.
    if (v.IsEmpty()) exibirLog("ERRO CTE: " + numero + ". É necessário informar um veículo.", clBlack);
    for (v.First(); !v.Eof(); v.Next()) {
      const std::string placa = campoTexto(v, "placa_334");
      // Counts the characters of the field as text: 999999 passes, 1000000 does not.
      if (campoTexto(v, "capKG_336").size() > 6)
        falha(erro + ".O campo Capacidade (KG) do Veículo " + placa + " ultrapassou 6 caracteres.");
      // The state of the plate and, below, that of the owner are tested apart, so each gets its
      // own message.
      if (!validaUF(campoTexto(v, "uf_342"))) falha(erro + ".O campo UF Placa do Veículo " + placa + " está incorreto.");
      if (!validaUF(campoTexto(v, "UF_349")))
        falha(erro + ".O campo UF do Proprietário do Veículo " + placa + " está incorreto.");
    }
  }
  // The same header query that builds the block, so the checks see the values that would be sent.
  // The hash is bound as NULL because no check looks at it.
  TQuery& q = abreCTe(*this, tx2cte::kSqlTagsCTe(), {{"id_cte", Variant(id)}, {"hashCSRT", Variant::Null()}});
  Fecha f{q};
  // With no header row there is no ICMS to test, and the result of the vehicle checks stands.
  if (q.IsEmpty()) return ok;
  const std::string B = erro + ".O campo Base de Cálculo ICMS deverá ser preenchido.";
  const std::string R = erro + ".O campo Alíquota ICMS deverá ser preenchido.";
  const std::string V = erro + ".O campo Valor Imposto ICMS deverá ser preenchido.";
  auto vazio = [&](const char* c) { return campoTexto(q, c).empty(); };
  // The CST column says which group applies: it is NULL unless the CT-e has that code, so at most
  // one of these three tests is entered. CST 40, 41, 51 and 90 and Simples Nacional are not
  // checked here.
  if (!q.FieldByName("cst_609").IsNull()) {
    if (vazio("vBC_610")) falha(B);
    if (vazio("pICMS_611")) falha(R);
    if (vazio("vICMS_612")) falha(V);
  }
  if (!q.FieldByName("cst_613").IsNull()) {
    const std::string red = campoTexto(q, "pRedBC_614");
    // A reduction of zero counts as missing, since CST 20 is the case with a reduced base. The
    // other fields are refused only when empty, so a zero amount passes there.
    if (red.empty() || red == "0.00") falha(erro + ".O campo Alíquota Redução ICMS deverá ser preenchido.");
    if (vazio("vBC_615")) falha(B);
    if (vazio("pICMS_616")) falha(R);
    if (vazio("vICMS_617")) falha(V);
  }
  // CST 60 keeps its amounts in the columns of the retained tax, but the same three messages are
  // used.
  if (!q.FieldByName("cst_619").IsNull()) {
    if (vazio("vBCSTRet_620")) falha(B);
    if (vazio("pICMSSTRet_622")) falha(R);
    if (vazio("vICMSSTRet_621")) falha(V);
  }
  return ok;
}

}  // namespace edoc
