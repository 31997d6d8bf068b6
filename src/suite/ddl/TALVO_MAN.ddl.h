// TALVO_MAN schema. Append CREATE statements inside the raw string, each ended by ";".
R"SQL(
-- The entry items, the automatic entry-tax rules and what the item dataset joins.
CREATE TABLE TALVO_MAN.OBJETO_INDUSTRIA (
  ID_OBJETO_INDUSTRIA NUMBER(10) PRIMARY KEY,
  ID_BEM              NUMBER(10)
);
CREATE TABLE TALVO_MAN.ORDEM_SERVICO (
  SEQUENCIAL_ORDEM_SERVICO NUMBER(10) PRIMARY KEY,
  DESCRICAO_ORDEM_SERVICO  VARCHAR2(255),
  DATA_ABERTURA            DATE,
  DATA_ENCERRAMENTO        DATE
);
)SQL"
