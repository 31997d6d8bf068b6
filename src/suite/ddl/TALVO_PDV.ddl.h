// TALVO_PDV schema. Append CREATE statements inside the raw string, each ended by ";".
R"SQL(
-- From which date a technical note applies, per company, document model,
-- layout version and environment letter (DATAVIGENCIANOTATECNICA reads it).
CREATE TABLE TALVO_PDV.VIGENCIA_NOTA_TECNICA (
  CODIGO_TECNICO   VARCHAR2(10),
  CODIGO_EMPRESA   NUMBER(10),
  MODELO_DOCUMENTO VARCHAR2(2),
  VERSAO           VARCHAR2(5),
  AMBIENTE         VARCHAR2(1),
  DATA_VIGENCIA    DATE
);
)SQL"
