// TALVO_COOP schema. Append CREATE statements inside the raw string, each ended by ";".
R"SQL(
-- The cooperative's rural properties of its members (entities), as the print dialog and the
-- Felisca layouts read them.
CREATE TABLE TALVO_COOP.PROPRIEDADE_RURAL (
  ID_PROPRIEDADE_RURAL NUMBER(10) PRIMARY KEY,
  ID_ENTIDADE          NUMBER(10),
  DESCRICAO            VARCHAR2(100),
  ENDERECO             VARCHAR2(100),
  BAIRRO               VARCHAR2(60),
  CEP                  VARCHAR2(8),
  CIDADE               VARCHAR2(60),
  UF                   VARCHAR2(2),
  CNPJ                 VARCHAR2(20),
  INSCRICAO_ESTADUAL   VARCHAR2(20),
  INSCRICAO_PRODUTOR   VARCHAR2(20)
);
CREATE INDEX TALVO_COOP.IX_PROPRIEDADE_RURAL_ENTIDADE ON TALVO_COOP.PROPRIEDADE_RURAL (ID_ENTIDADE);
-- The phone of a member's property (the NF-e's recipient phone after the member's).
ALTER TABLE TALVO_COOP.PROPRIEDADE_RURAL ADD TELEFONE VARCHAR2(20);
)SQL"
