// TALVO_ACAD schema. Append CREATE statements inside the raw string, each ended by ";".
R"SQL(
-- Enrolments of the academic subsystem: what a payable title of origin "C" names in DOCUMENTO.
CREATE TABLE TALVO_ACAD.CURSO (
  ID_CURSO       NUMBER(10) PRIMARY KEY,
  DESCRICAO      VARCHAR2(100),
  CODIGO_EMPRESA NUMBER(10)
);
CREATE TABLE TALVO_ACAD.SERIE (
  ID_SERIE  NUMBER(10) PRIMARY KEY,
  ID_CURSO  NUMBER(10),
  DESCRICAO VARCHAR2(100)
);
-- An enrolment of a student (PESSOA) in a year of a course's series; SITUACAO as the academic area keeps it.
CREATE TABLE TALVO_ACAD.MATRICULA (
  ID_MATRICULA          NUMBER(10) PRIMARY KEY,
  ID_SERIE              NUMBER(10),
  NOME_ALUNO            VARCHAR2(100),
  ANO                   NUMBER(4),
  ID_PESSOA_MATRICULADA NUMBER(10),
  SITUACAO              VARCHAR2(30)
);
CREATE TABLE TALVO_ACAD.PESSOA (
  ID_PESSOA NUMBER(10) PRIMARY KEY,
  NOME      VARCHAR2(100)
);
)SQL"
