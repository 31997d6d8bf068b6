// MDFeSuite.h - the MDF-e fixture of the builder and tab tests: company 1
// issuing in homologation with the manager at the fake, and MDF-e rows of
// IN-list key 16:
//   mdfe(id, numero, situacao)  a closed (F) MDF-e with its issuer, trip,
//        cargo (gross weight 1000), traction vehicle of another owner and
//        one trailer
//   completa(id)  everything the builder writes: two loading places (one
//        twice), route, two unloading municipalities (3550308 with a CT-e of
//        the suite, a typed CT, an NF-e in FS-DA and a typed NF; 3304557 with
//        one NF-e only), seals, a complete CIOT and an incomplete one, two
//        drivers, a toll voucher, a contractor, insurance with two
//        endorsements and a blank one, a payment by PIX and one in two
//        instalments with two components (one of an unknown kind)
//   notas(on)  the three technical notes in force (or none)
#pragma once

#include "edoc/U_eDoc.h"
#include "edoc/tests/EDocSuite.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace edoc::teste {

class MDFeSuite : public EDocSuite {
 protected:
  void SetUp() override {
    EDocSuite::SetUp();
    Configura(fake.Host(), fake.Porta());
    Exec("UPDATE TALVO_NFE.PARAMETROS SET IDENTIFICACAO_AMBIENTE_NFE = 2 WHERE CODIGO_EMPRESA = 1");
  }
  /// The requests to the fake whose path holds `trecho`, in order.
  std::vector<Pedido> pedidos(const std::string& trecho) {
    std::vector<Pedido> r;
    for (const Pedido& p : fake.Pedidos())
      if (p.caminho.find(trecho) != std::string::npos) r.push_back(p);
    return r;
  }
  /// The send clicked (`envia`) under each transport fault of its batch, the request whose path holds `envio`:
  /// refused (503), 500, garbage, and the manager's exception `excecao`. `prepara` puts the document back
  /// before each round, `confere` checks it after; the other requests go to `demais`, then on to the fake.
  void FalhaCadaTransporteDoEnvio(const std::string& envio, const std::string& excecao,
                                  const std::function<void()>& prepara, const std::function<void()>& envia,
                                  const std::function<void()>& confere,
                                  std::function<std::optional<Resposta>(const Pedido&)> demais = nullptr) {
    for (const std::string falha : {"recusa", "500", "lixo", "excecao"}) {
      SCOPED_TRACE(falha);
      prepara();
      fake.Roteiro([=](const Pedido& p) -> std::optional<Resposta> {
        if (p.caminho.find(envio) == std::string::npos) return demais ? demais(p) : std::nullopt;
        if (falha == "500") return Resposta{500, "erro interno"};
        if (falha == "lixo") return Resposta{200, "\x01\x02 sem sentido"};
        if (falha == "excecao") return Resposta{200, "EXCEPTION|" + excecao + "|lote recusado"};
        return Resposta{503, ""};
      });
      envia();
      confere();
    }
  }
  /// Some line of the progress log kept in `log` holds `t`.
  bool logTem(const std::string& t) const {
    for (const std::string& l : log)
      if (l.find(t) != std::string::npos) return true;
    return false;
  }
  std::vector<std::string> log;
  /// The access key of MDF-e `id` (three digits).
  static std::string chaveMDFe(int id) { return "3526031234567800019558001000000" + std::to_string(id) + "1000077770"; }

  void mdfe(int id, int numero, const char* situacao) {
    Exec("INSERT INTO TALVO_FIS.MDFE (ID_MDFE, NUMERO_MDFE, SERIE, CHAVE_ACESSO, CODIGO_EMPRESA, TIPO_EMITENTE, "
         "EMITENTE_NOME, EMITENTE_CNPJ, EMITENTE_UF_CODIGO_IBGE, EMITENTE_MUNICIPIO_CODIGO, VEICULO1_PLACA, "
         "DATA_EMISSAO, TOTAL_VALOR_MERCADORIA_TRANSP, TOTAL_QUANTIDADE_CTE, TOTAL_QUANTIDADE_CT, "
         "TOTAL_QUANTIDADE_NFE, TOTAL_QUANTIDADE_NF, SITUACAO_FECHAMENTO, SITUACAO_MDFE, FORMA_EMISSAO, "
         "USUARIO_CRIACAO, MODAL, TIPO_TRANSPORTADOR, VERSAO_PROCESSO, UF_INICIO, UF_FIM, RNTRC, EMITENTE_IE, "
         "EMITENTE_FANTASIA, EMITENTE_ENDERECO, EMITENTE_NUMERO, EMITENTE_BAIRRO, EMITENTE_MUNICIPIO, EMITENTE_CEP, "
         "EMITENTE_UF, EMITENTE_FONE, EMITENTE_EMAIL, UNIDADE_PESO, PESO_BRUTO, TIPO_CARGA, PRODUTO_PREDOMINANTE, "
         "CEP_CARREGAMENTO, CEP_DESCARREGAMENTO, VEICULO1_CODIGO, VEICULO1_TARA, VEICULO1_CAPACIDADE_KG, "
         "VEICULO1_TIPO_RODADO, VEICULO1_TIPO_CARROCERIA, VEICULO1_UF, VEICULO1_OUTRO_PROPRIETARIO, "
         "VEICULO1_PROPRIETARIO_TIPO, VEICULO1_PROPRIETARIO_DOCUMENTO, VEICULO1_PROPRIETARIO_RNTRC, "
         "VEICULO1_PROPRIETARIO_NOME, VEICULO1_PROPRIETARIO_UF, VEICULO2_CODIGO, VEICULO2_PLACA, VEICULO2_TARA, "
         "VEICULO2_CAPACIDADE_KG, VEICULO2_TIPO_CARROCERIA, VEICULO2_UF, VEICULO2_OUTRO_PROPRIETARIO, "
         "VEICULO2_PROPRIETARIO_TIPO, VEICULO2_PROPRIETARIO_DOCUMENTO) VALUES (:id, :n, 1, :k, 1, 1, "
         "'FRIGORIFICO TALVO LTDA', '12345678000195', 35, 3550308, 'ABC1D23', "
         "TO_DATE('10/03/2026 08:30:00', 'DD/MM/YYYY HH24:MI:SS'), 12500.5, 1, 1, 2, 1, 'F', :s, 1, 'CRIADOR', 1, "
         "'ETC', 'TALVO 1.0', 'SP', 'RJ', '12345', '123456789110', 'TALVO', 'RUA DAS CARNES', '100', 'CENTRO', "
         "'SAO PAULO', '01001-000', 'SP', '1133334444', 'fiscal@talvo.com.br', '01', 1000, 5, 'CARNE BOVINA', "
         "'01001-000', '20040-002', 'CAV01', 8000, 20000, 3, 2, 'SP', 1, 'F', '12345678909', '777', "
         "'JOAO TRANSPORTES', 'SP', 'REB01', 'XYZ9K87', 5000, 25000, 2, 'SP', 1, 'J', '11222333000181')",
         {{"id", platform::Variant(id)}, {"n", platform::Variant(numero)}, {"s", platform::Variant(situacao)},
          {"k", platform::Variant(chaveMDFe(id))}});
    Exec("INSERT INTO TALVO.CLAUSULA_IN (CHAVE, NUMERO) VALUES (16, :id)", {{"id", platform::Variant(id)}});
  }
  void completa(int id) {
    const platform::Variant m(id);
    for (const char* sql : {
             "INSERT INTO TALVO_FIN.CIDADE (ID_CIDADE, DESCRICAO, UF, CODIGO_MUNICIPIO_IBGE) VALUES "
             "(97001, 'SAO PAULO', 'SP', '3550308')",
             "INSERT INTO TALVO_FIN.CIDADE (ID_CIDADE, DESCRICAO, UF, CODIGO_MUNICIPIO_IBGE) VALUES "
             "(97002, 'RIO DE JANEIRO', 'RJ', '3304557')",
             "INSERT INTO TALVO_FIS.CTE (ID_CTE, CHAVE_ACESSO) VALUES (97101, '35260312345678000195570010000001011000001010')",
             "INSERT INTO TALVO_NFE.NOTA_FISCAL (ID_NOTA_FISCAL, EMITENTE, SITUACAO, FORMA_EMISSAO, CODIGO_EMPRESA, "
             "CHAVE_ACESSO, DOCUMENTO_DEST, VALOR_TOTAL, DATA_EMISSAO) VALUES (97201, 0, 'A', 5, 1, "
             "'35260312345678000195550010000002015000002011', '98765432000110', 1500.5, DATE '2026-03-09')",
             "INSERT INTO TALVO_NFE.NOTA_FISCAL (ID_NOTA_FISCAL, EMITENTE, SITUACAO, FORMA_EMISSAO, CODIGO_EMPRESA, "
             "CHAVE_ACESSO) VALUES (97202, 0, 'A', 1, 1, '35260312345678000195550010000002021000002022')",
         })
      Exec(sql);
    for (const char* sql : {
             "INSERT INTO TALVO_FIS.MDFE_LOCAL_CARREGAMENTO VALUES (:m * 10 + 1, :m, '3550308', 'SAO PAULO')",
             "INSERT INTO TALVO_FIS.MDFE_LOCAL_CARREGAMENTO VALUES (:m * 10 + 2, :m, '3550308', 'SAO PAULO')",
             "INSERT INTO TALVO_FIS.MDFE_LOCAL_CARREGAMENTO VALUES (:m * 10 + 3, :m, '3509502', "
             "'CAMPINAS DE UM NOME MUITO LONGO QUE PASSA DOS SESSENTA CARACTERES DO LEIAUTE')",
             "INSERT INTO TALVO_FIS.MDFE_UF_PERCURSO VALUES (:m * 10 + 2, :m, 'MG')",
             "INSERT INTO TALVO_FIS.MDFE_UF_PERCURSO VALUES (:m * 10 + 1, :m, 'SP')",
             "INSERT INTO TALVO_FIS.MDFE_DOCUMENTO (ID_MDFE_DOCUMENTO, ID_MDFE, ID_CTE, MODELO_TIPO, "
             "MUNICIPIO_DESCARREGAMENTO_ID) VALUES (:m * 10 + 1, :m, 97101, 1, 97001)",
             "INSERT INTO TALVO_FIS.MDFE_DOCUMENTO (ID_MDFE_DOCUMENTO, ID_MDFE, MODELO_TIPO, "
             "MUNICIPIO_DESCARREGAMENTO_ID, NUMERO_DOCUMENTO, SERIE, DATA_EMISSAO, VALOR) "
             "VALUES (:m * 10 + 2, :m, 2, 97001, 555, '1', DATE '2026-03-08', 800)",
             "INSERT INTO TALVO_FIS.MDFE_DOCUMENTO (ID_MDFE_DOCUMENTO, ID_MDFE, ID_NOTA_FISCAL, MODELO_TIPO, "
             "MUNICIPIO_DESCARREGAMENTO_ID) VALUES (:m * 10 + 3, :m, 97201, 3, 97001)",
             "INSERT INTO TALVO_FIS.MDFE_DOCUMENTO (ID_MDFE_DOCUMENTO, ID_MDFE, MODELO_TIPO, "
             "MUNICIPIO_DESCARREGAMENTO_ID, EMITENTE_CNPJ, EMITENTE_UF, NUMERO_DOCUMENTO, SERIE, DATA_EMISSAO, VALOR, "
             "PIN) VALUES (:m * 10 + 4, :m, 4, 97001, '55666777000199', 'SP', 12, '2', DATE '2026-03-07', 99.9, "
             "'123456789')",
             "INSERT INTO TALVO_FIS.MDFE_DOCUMENTO (ID_MDFE_DOCUMENTO, ID_MDFE, ID_NOTA_FISCAL, MODELO_TIPO, "
             "MUNICIPIO_DESCARREGAMENTO_ID) VALUES (:m * 10 + 5, :m, 97202, 3, 97002)",
             "INSERT INTO TALVO_FIS.MDFE_LACRE VALUES (:m * 10 + 1, :m, 'L-001')",
             "INSERT INTO TALVO_FIS.MDFE_CIOT VALUES (:m * 10 + 1, :m, '12345', '12345678000195')",
             "INSERT INTO TALVO_FIS.MDFE_CIOT VALUES (:m * 10 + 2, :m, '999', NULL)",
             "INSERT INTO TALVO_FIS.MDFE_MOTORISTA VALUES (:m * 10 + 1, :m, NULL, 'JOSE MOTORISTA', '11144477735')",
             "INSERT INTO TALVO_FIS.MDFE_MOTORISTA VALUES (:m * 10 + 2, :m, NULL, 'ANA MOTORISTA', '52998224725')",
             "INSERT INTO TALVO_FIS.MDFE_VALE_PEDAGIO VALUES (:m * 10 + 1, :m, '11111111000111', '12345678000195', "
             "'C-77', 150.75, 1, 7)",
             "INSERT INTO TALVO_FIS.MDFE_CONTRATANTE VALUES (:m * 10 + 1, :m, NULL, '98765432000110', "
             "'CLIENTE CONTRATANTE', NULL, 'CT-2026', 9000)",
             "INSERT INTO TALVO_FIS.MDFE_SEGURO VALUES (:m * 10 + 1, :m, 4, '12345678000195', 'SEGURADORA X', "
             "'33444555000166', 'AP-1')",
             "INSERT INTO TALVO_FIS.MDFE_SEGURO_AVERBACAO VALUES (:m * 10 + 1, :m * 10 + 1, ' AV-1 ')",
             "INSERT INTO TALVO_FIS.MDFE_SEGURO_AVERBACAO VALUES (:m * 10 + 2, :m * 10 + 1, '   ')",
             "INSERT INTO TALVO_FIS.MDFE_SEGURO_AVERBACAO VALUES (:m * 10 + 3, :m * 10 + 1, 'AV-2')",
             "INSERT INTO TALVO_VEN.ENTIDADE (ID_ENTIDADE, NOME, TIPO_ENTIDADE, CPF_CNPJ) VALUES "
             "(:m * 10 + 1, 'PAGADOR DO FRETE', 'J', '98.765.432/0001-10')",
             "INSERT INTO TALVO_FIS.MDFE_PAGAMENTO_FRETE VALUES (:m * 10 + 1, :m, :m * 10 + 1, 3000, 1, 0, "
             "'pix@talvo.com.br', '1', '1234', '5', '44555666000177', NULL, NULL)",
             "INSERT INTO TALVO_FIS.MDFE_PAGAMENTO_FRETE VALUES (:m * 10 + 2, :m, :m * 10 + 1, 2000, 0, 1, NULL, "
             "'237', '0001', NULL, NULL, 500, 1)",
             "INSERT INTO TALVO_FIS.MDFE_COMPONENTES_PAG_FRETE VALUES (:m * 10 + 1, :m * 10 + 2, 1, 150.75, "
             "'VALE PEDAGIO')",
             "INSERT INTO TALVO_FIS.MDFE_COMPONENTES_PAG_FRETE VALUES (:m * 10 + 2, :m * 10 + 2, 50, 10, 'DESCONHECIDO')",
             "INSERT INTO TALVO_FIS.MDFE_PAGAMENTO_PRAZO VALUES (:m * 10 + 1, :m * 10 + 2, DATE '2026-05-10', 750)",
             "INSERT INTO TALVO_FIS.MDFE_PAGAMENTO_PRAZO VALUES (:m * 10 + 2, :m * 10 + 2, DATE '2026-04-10', 750)",
         })
      Exec(sql, {{"m", m}});
  }
  /// The three technical notes of the MDF-e in force from 01/02/2021 in homologation, or none.
  void notas(bool emVigor) {
    Exec("DELETE FROM TALVO_PDV.VIGENCIA_NOTA_TECNICA WHERE MODELO_DOCUMENTO = '58'");
    if (!emVigor) return;
    for (const char* sql : {"INSERT INTO TALVO_PDV.VIGENCIA_NOTA_TECNICA VALUES ('2021.001', 1, '58', '1.01', 'H', "
                            "DATE '2021-02-01')",
                            "INSERT INTO TALVO_PDV.VIGENCIA_NOTA_TECNICA VALUES ('2021.002', 1, '58', '1.02', 'H', "
                            "DATE '2021-02-01')",
                            "INSERT INTO TALVO_PDV.VIGENCIA_NOTA_TECNICA VALUES ('2022.001', NULL, '58', '1.00', 'H', "
                            "DATE '2022-02-01')"})
      Exec(sql);
  }

  ManagerFalso fake;
};

}  // namespace edoc::teste
