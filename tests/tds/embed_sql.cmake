# Turns sample_erp.sql into a C++ source holding it as a raw string.
file(READ "${IN}" content)
file(WRITE "${OUT}.tmp" "// Generated from sample_erp.sql; edit that file.\nnamespace tds {\nconst char *sampleErpSql()\n{\n    return R\"SQL(${content})SQL\";\n}\n}\n")
file(COPY_FILE "${OUT}.tmp" "${OUT}" ONLY_IF_DIFFERENT)
