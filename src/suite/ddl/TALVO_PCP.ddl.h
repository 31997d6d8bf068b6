// TALVO_PCP schema. Append CREATE statements inside the raw string, each ended by ";".
R"SQL(
-- What closing, reopening and settling an entry invoice read and write.
-- Inventories: finished ones (SITUACAO 2) forbid closing or reopening earlier invoices.
CREATE TABLE TALVO_PCP.INVENTARIO (
  ID_INVENTARIO       NUMBER(10) PRIMARY KEY,
  CODIGO_ALMOXARIFADO NUMBER(10),
  SITUACAO            NUMBER(1),
  DATA_BASE_ESTOQUE   DATE,
  DATA_FIM_CONTAGEM   DATE
);
CREATE TABLE TALVO_PCP.INVENTARIO_PRODUTO (
  ID_INVENTARIO  NUMBER(10) NOT NULL,
  CODIGO_PRODUTO NUMBER(10) NOT NULL
);
CREATE TABLE TALVO_PCP.PARAMETROS (
  CODIGO_EMPRESA               NUMBER(10) PRIMARY KEY,
  UTILIZA_DATA_BASE_INVENTARIO NUMBER(1)
);
)SQL"
