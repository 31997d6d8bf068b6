#!/usr/bin/python3
# le_planilha.py - reads a spreadsheet back with independent readers
# (openpyxl for .xlsx, xlrd for .xls) and prints every cell, one a line:
#   row;col;kind;value;number format;bold     (rows and columns from 0)
# kind: s text, n number, d date, b boolean. Numbers as %.10g, dates ISO.
# With --resumo only: sheet name, cells, sum of the numbers, characters of the texts.
import sys


def linhas_xlsx(nome):
    import openpyxl
    wb = openpyxl.load_workbook(nome)
    ws = wb.worksheets[0]
    yield ("aba", ws.title)
    for row in ws.iter_rows():
        for c in row:
            if c.value is None:
                continue
            v = c.value
            if isinstance(v, bool):
                k, t = "b", str(v)
            elif hasattr(v, "isoformat"):
                k, t = "d", v.isoformat(sep=" ")
            elif isinstance(v, (int, float)):
                k, t = "n", "%.10g" % v
            else:
                k, t = "s", v
            yield (c.row - 1, c.column - 1, k, t, c.number_format, bool(c.font and c.font.b))


def linhas_xls(nome):
    import xlrd
    wb = xlrd.open_workbook(nome, formatting_info=True)
    ws = wb.sheet_by_index(0)
    yield ("aba", ws.name)
    for r in range(ws.nrows):
        for col in range(ws.ncols):
            c = ws.cell(r, col)
            if c.ctype == xlrd.XL_CELL_EMPTY:
                continue
            xf = wb.xf_list[c.xf_index]
            fmt = wb.format_map[xf.format_key].format_str
            bold = wb.font_list[xf.font_index].bold
            if c.ctype == xlrd.XL_CELL_DATE:
                k, t = "d", xlrd.xldate_as_datetime(c.value, wb.datemode).isoformat(sep=" ")
            elif c.ctype == xlrd.XL_CELL_NUMBER:
                k, t = "n", "%.10g" % c.value
            elif c.ctype == xlrd.XL_CELL_BOOLEAN:
                k, t = "b", str(bool(c.value))
            else:
                k, t = "s", c.value
            yield (r, col, k, t, fmt, bool(bold))


def main():
    resumo = "--resumo" in sys.argv
    nome = [a for a in sys.argv[1:] if a != "--resumo"][0]
    gen = linhas_xls(nome) if nome.lower().endswith(".xls") else linhas_xlsx(nome)
    aba = next(gen)
    out = sys.stdout
    if not resumo:
        out.write("aba;%s\n" % aba[1])
        for l in gen:
            out.write("%d;%d;%s;%s;%s;%d\n" % (l[0], l[1], l[2], l[3], l[4], 1 if l[5] else 0))
        return
    celulas, soma, caracteres = 0, 0.0, 0
    for l in gen:
        celulas += 1
        if l[2] == "n":
            soma += float(l[3])
        elif l[2] == "s":
            caracteres += len(l[3])
    out.write("aba=%s celulas=%d soma=%.10g caracteres=%d\n" % (aba[1], celulas, soma, caracteres))


main()
