// TALVO_MAT schema. Append CREATE statements inside the raw string, each ended by ";".
R"SQL(
)SQL"
