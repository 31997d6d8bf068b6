// TALVO_RH schema. Append CREATE statements inside the raw string, each ended by ";".
R"SQL(
CREATE TABLE TALVO_RH.FUNCIONARIO (
  USERNAME             VARCHAR2(30) PRIMARY KEY,
  CTE_PERMITIR_FATURAR NUMBER(1)
);
)SQL"
